#pragma once

#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"

#include <QDialog>
#include <QList>

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(QObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(QObject* Sender, bool& CanClose)>;

// The base of every form: a dialog that can also be embedded (SetEmbedded) or shown on its own,
// with the handlers forms bind by name as public slots. Components are its descendants, found by
// their object names without regard to case.
//
// OnCreate runs once the form is fully built: call Created() at the end of the most derived
// constructor (CreateForm<T>() does it), or it runs before the first show. OnDestroy runs from
// Free(), or from a derived destructor that calls Destroying() first; ~TForm runs it last only
// when neither did, when the derived parts are already gone.
class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr, const QString& name = {});
    ~TForm() override;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    int Tag = 0;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;

    // Shows the form modally through the dialog service and answers its modal result.
    int ShowModal();
    // Setting a result other than mrNone closes a modal form with it.
    int ModalResult() const { return result(); }
    void SetModalResult(int result);
    // Closes the form as its close button does (OnCloseQuery, OnClose).
    void Close() { close(); }

    // Shows the form inside another window instead of as a window of its own.
    void SetEmbedded(QWidget* host);

    // The component named `name` among the form's descendants (any case), or nullptr.
    QObject* FindComponent(const QString& name) const;
    template <class T> T* FindComponentAs(const QString& name) const {
        return qobject_cast<T*>(FindComponent(name));
    }
    // Every named component of the form, in creation order (Qt's internal children left out).
    QList<QObject*> Components() const;

    // Runs OnCreate once (guarded).
    void Created();
    // Runs OnDestroy once (guarded).
    void Destroying();
    // OnDestroy, then deletes the form.
    void Free();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool FCreated = false;
    bool FDestroyed = false;
    bool FClosing = false;
};

// Builds a form and runs its OnCreate, as the platform's form creation does.
template <class T, class... A> T* CreateForm(A&&... args) {
    T* form = new T(std::forward<A>(args)...);
    form->Created();
    return form;
}
