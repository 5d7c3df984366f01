/*
 * Keeps the state shared by the whole user interface in one object: main form, title, current
 * hint, modal depth and error handling. Exceptions are brought to a common type and go through
 * Dispatch to the OnException handler or, without one, to a message box. Once InstallHintWatcher
 * has run, the object filters the application's events and turns mouse movement over widgets into
 * hint changes.
 */
#include "platform/ui/Application.h"

#include "platform/core/QtTranslations.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

#include <new>

TApplication::TApplication() {
    setObjectName(QStringLiteral("Application"));
    // The module may run in a host that did not load Qt's Spanish texts.
    InstallQtTranslations();
}

void TApplication::SetMainForm(QWidget* form) {
    FMainForm = form;
    // Made before the application object existed, the constructor could not install them.
    InstallQtTranslations();
}

TApplication::~TApplication() = default;

TApplication& Application() {
    // Created by the first call and shared by later ones; the language makes this initialization
    // thread-safe.
    static TApplication app;
    return app;
}

void TApplication::SetTitle(const QString& title) {
    FTitle = title;
}

WId TApplication::Handle() const {
    // winId creates the native window if the form has none yet, so asking for the handle can have
    // that effect. Without a main form the result is 0.
    return FMainForm ? FMainForm->winId() : WId(0);
}

void TApplication::SetHint(const QString& hint) {
    if (hint == FHint)
        return;
    // Stored before the event fires, so a handler reads the new text, and setting the same text
    // again from inside it returns at once.
    FHint = hint;
    FireGuarded(OnHint, this);
}

void TApplication::SetHintColor(const QColor& color) {
    FHintColor = color;
    // The color is remembered in any case, but the tooltip palette is touched only with a valid
    // color and a running application.
    if (color.isValid() && qApp) {
        QPalette p = QToolTip::palette();
        p.setColor(QPalette::ToolTipBase, color);
        QToolTip::setPalette(p);
    }
}

void TApplication::ProcessMessages() {
    // Pending events are handled inside this call, so other handlers may run, and change state,
    // before it returns.
    QCoreApplication::processEvents();
}

void TApplication::HandleException(const std::exception& e) noexcept {
    // EAbort ends an operation silently: no handler is called and nothing is shown.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    try {
        if (auto* ex = dynamic_cast<const Exception*>(&e)) {
            // Passed by reference without a copy, so the handler can still tell the derived
            // exception type.
            Dispatch(*ex);
        } else if (dynamic_cast<const std::bad_alloc*>(&e)) {
            Dispatch(EOutOfMemory(QStringLiteral("Memoria insuficiente")));
        } else {
            Dispatch(Exception(QString::fromUtf8(e.what())));
        }
    } catch (...) {
        // Building the message failed (out of memory): nothing more can be shown.
    }
}

void TApplication::HandleUnknownException() noexcept {
    try {
        Dispatch(Exception(QStringLiteral("Error desconocido")));
    } catch (...) {
    }
}

void TApplication::Dispatch(const Exception& e) noexcept {
    // A handler whose own dialogs raise again comes back here; past a few levels the error is
    // only logged, so a faulty handler cannot recurse without end.
    if (FHandling > 8) {
        qWarning("Unhandled exception while handling another: %s", e.what());
        return;
    }
    ++FHandling;
    if (!OnException) {
        ShowException(e);
    } else {
        try {
            OnException(e);
        } catch (const EAbort&) {
        } catch (const Exception& inner) {
            // An error raised by the handler is shown in place of the one it was handling. An
            // EAbort from it shows nothing, and something that is not a std::exception falls back
            // to the original error.
            ShowException(inner);
        } catch (const std::bad_alloc&) {
            ShowException(EOutOfMemory(QStringLiteral("Memoria insuficiente")));
        } catch (const std::exception& inner) {
            ShowException(Exception(QString::fromUtf8(inner.what())));
        } catch (...) {
            ShowException(e);
        }
    }
    // Reached on each path that raised the counter, because the handler's exceptions are caught
    // above and ShowException lets none out.
    --FHandling;
}

void TApplication::ShowException(const Exception& e) noexcept {
    try {
        Dialogs().MessageBox(e.Message(), FTitle, MB_OK | MB_ICONERROR);
    } catch (...) {
        qWarning("Could not show the error: %s", e.what());
    }
}

void TApplication::ModalStarted() {
    // Only the outermost modal level is announced: going from 1 to 2 fires nothing, and OnModalEnd
    // waits until the count is back at 0.
    if (++FModalLevel == 1)
        FireGuarded(OnModalBegin, this);
}

void TApplication::ModalFinished() {
    // A finish without a matching start is ignored, which keeps the level from going below zero.
    if (FModalLevel == 0)
        return;
    if (--FModalLevel == 0)
        FireGuarded(OnModalEnd, this);
}

void TApplication::InstallHintWatcher() {
    // Repeated calls install a single filter. Before the QApplication exists nothing is marked, so
    // a later call can still succeed.
    if (FWatching || !qApp)
        return;
    qApp->installEventFilter(this);
    FWatching = true;
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
        if (auto* w = qobject_cast<QWidget*>(watched))
            Guarded([&] { SetHint(GetLongHint(ControlHint(w))); });
        break;
    case QEvent::Leave:
        if (qobject_cast<QWidget*>(watched))
            Guarded([&] { SetHint(QString()); });
        break;
    case QEvent::ToolTip:
        // Returning true consumes the event, so the widget does not get to show its tooltip.
        if (!FShowHint)
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QString ControlHint(const QObject* control) {
    // The property comes first because SetControlHint leaves just the short half in the tooltip. A
    // property set to an empty text also counts and hides the tooltip text.
    const QVariant hint = control->property(kHintProperty);
    if (hint.isValid())
        return hint.toString();
    if (auto* w = qobject_cast<const QWidget*>(control))
        return w->toolTip();
    return {};
}

void SetControlHint(QObject* control, const QString& hint) {
    control->setProperty(kHintProperty, hint);
    if (auto* w = qobject_cast<QWidget*>(control))
        w->setToolTip(GetShortHint(hint));
}

// "Save|Stores the record" gives "Stores the record" here and "Save" from GetShortHint. Without a
// bar both return the whole text, and with several the first one divides.
QString GetLongHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString GetShortHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}
