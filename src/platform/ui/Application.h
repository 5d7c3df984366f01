#pragma once

#include "platform/core/Exceptions.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <concepts>
#include <exception>
#include <functional>
#include <utility>

// Handler of a component event that only names its sender.
using TNotifyEvent = std::function<void(QObject* Sender)>;
// The application's uncaught-exception handler.
using TExceptionEvent = std::function<void(const Exception& E)>;

// The application object: title, the session's company code in Tag, and the hooks the forms
// set for uncaught exceptions, hints and modal windows. One per process, reached through
// Application(). A library loaded into a foreign host cannot wrap QApplication::notify, so
// every slot and event entry of ours runs through Guarded() and reaches HandleException.
class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication();
    ~TApplication() override;

    QString Title() const { return FTitle; }
    void SetTitle(const QString& title);

    // The session's company code (0 = all companies).
    qint64 Tag = 0;

    // The main form, when there is one; dialogs are parented to it.
    QWidget* MainForm() const { return FMainForm.data(); }
    void SetMainForm(QWidget* form);
    // The window handle of the main form (0 without one).
    WId Handle() const;

    // Hooks: public slots that a form reads, keeps and replaces.
    TExceptionEvent OnException; // every exception no handler caught, except the silent abort
    TNotifyEvent OnHint;         // the application hint changed
    TNotifyEvent OnModalBegin;   // before a modal window or message box
    TNotifyEvent OnModalEnd;     // after it closed

    // The long hint of the control under the mouse ("short|long" hints give their long part).
    QString Hint() const { return FHint; }
    void SetHint(const QString& hint);
    // Whether controls show their hints as tool tips.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool show) { FShowHint = show; }
    QColor HintColor() const { return FHintColor; }
    void SetHintColor(const QColor& color);
    int HintPause() const { return FHintPause; } // milliseconds
    void SetHintPause(int ms) { FHintPause = ms; }

    // Runs the pending window events.
    void ProcessMessages();

    // Routes an exception caught at a slot or event entry: the silent abort ends there;
    // std::bad_alloc becomes EOutOfMemory; any other std::exception becomes an Exception with
    // its what(); the result goes to OnException, or to a default error box when it is unset.
    // Never throws: an exception raised by the handler itself is shown by the default box.
    void HandleException(const std::exception& e) noexcept;
    // For a catch (...) of something that is no std::exception.
    void HandleUnknownException() noexcept;
    // Shows an exception the way the application does when no handler is set.
    void ShowException(const Exception& e) noexcept;

    // Called by the dialog services around every modal window.
    void ModalStarted();
    void ModalFinished();
    int ModalLevel() const { return FModalLevel; }

    // Watches the mouse to keep Hint up to date and hides tool tips when ShowHint is off.
    void InstallHintWatcher();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Dispatch(const Exception& e) noexcept;

    QString FTitle;
    QPointer<QWidget> FMainForm;
    QString FHint;
    bool FShowHint = true;
    QColor FHintColor;
    int FHintPause = 500;
    int FModalLevel = 0;
    int FHandling = 0;
    bool FWatching = false;
};

TApplication& Application();

// A control's hint as written ("short|long"): kept in a property, the short part shown as the
// tool tip. Widgets without one answer their tool tip.
inline constexpr char kHintProperty[] = "zelHint";
QString ControlHint(const QObject* control);
void SetControlHint(QObject* control, const QString& hint);

// The long part of a hint written "short|long" (the whole text when there is no bar).
QString GetLongHint(const QString& hint);
QString GetShortHint(const QString& hint);

// Runs `f`; any exception ends there and goes to Application().HandleException. Answers
// whether `f` finished without one. Every slot and event entry of ours runs through it.
template <class F> bool Guarded(F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception& e) {
        Application().HandleException(e);
    } catch (...) {
        Application().HandleUnknownException();
    }
    return false;
}

// A slot functor that runs its callable guarded. It accepts exactly the argument lists the
// callable accepts, so Qt connects it to signals with more arguments than it takes.
template <class F> struct TGuardedSlot {
    F f;
    template <class... A>
    requires std::invocable<F&, A...>
    void operator()(A&&... a) {
        Guarded([&] { std::invoke(f, std::forward<A>(a)...); });
    }
};

template <class F> TGuardedSlot<std::decay_t<F>> GuardedSlot(F&& f) {
    return {std::forward<F>(f)};
}

// QObject::connect with the slot run guarded; `context` ends the connection when destroyed.
template <class Sender, class Signal, class F>
QMetaObject::Connection Connect(const Sender* sender, Signal signal, const QObject* context, F&& f,
                                Qt::ConnectionType type = Qt::AutoConnection) {
    return QObject::connect(sender, signal, context, GuardedSlot(std::forward<F>(f)), type);
}

// The same for a member function of `receiver`.
template <class Sender, class Signal, class Receiver, class R, class... A>
QMetaObject::Connection Connect(const Sender* sender, Signal signal, Receiver* receiver,
                                R (Receiver::*method)(A...), Qt::ConnectionType type = Qt::AutoConnection) {
    return QObject::connect(
        sender, signal, receiver,
        GuardedSlot([receiver, method](A... a) { (receiver->*method)(std::forward<A>(a)...); }), type);
}

// Calls a notify handler when it is set, guarded.
inline void FireGuarded(const TNotifyEvent& handler, QObject* sender) {
    if (handler)
        Guarded([&] { handler(sender); });
}

// Tells the application a modal window is up for the lifetime of the object.
class TModalScope {
public:
    TModalScope() { Application().ModalStarted(); }
    ~TModalScope() { Application().ModalFinished(); }
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;
};

// Installs the platform's user-interface hooks into the lower layers (the reconcile dialog of
// refused rows, the hint watcher). The module calls it once at load; calling it again is harmless.
void InstallUiHooks();
