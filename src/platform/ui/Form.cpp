/*
 * Drives a form from creation to destruction and fires its handlers on the way. Created() and
 * Destroying() may be reached from several places, so flags keep OnCreate and OnDestroy to one run
 * each. Closing with a result passes through done(), which lets OnCloseQuery and OnClose keep the
 * form open.
 */
#include "platform/ui/Form.h"

#include <QKeyEvent>
#include <QPointer>

TForm::TForm(QWidget* parent, const QString& name) : QDialog(parent) {
    setObjectName(name);
}

TForm::~TForm() {
    Destroying();
}

int TForm::ShowModal() {
    Created();
    return Dialogs().ShowModal(this);
}

void TForm::SetModalResult(int r) {
    setResult(r);
    if (r != mrNone)
        done(r);
}

void TForm::SetEmbedded(QWidget* host) {
    setParent(host, Qt::Widget);
    setModal(false);
}

QObject* TForm::FindComponent(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    for (QObject* o : findChildren<QObject*>())
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

QList<QObject*> TForm::Components() const {
    QList<QObject*> out;
    for (QObject* o : findChildren<QObject*>()) {
        const QString n = o->objectName();
        if (!n.isEmpty() && !n.startsWith(QLatin1String("qt_")))
            out << o;
    }
    return out;
}

void TForm::Created() {
    if (FCreated)
        return;
    // Set before the handler runs, so a handler that shows the form does not start OnCreate again.
    FCreated = true;
    FireGuarded(OnCreate, this);
}

void TForm::Destroying() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    FireGuarded(OnDestroy, this);
}

void TForm::Free() {
    Destroying();
    delete this;
}

void TForm::done(int r) {
    if (FClosing)
        return;
    // QDialog::Rejected is 0, the same number as mrNone, so a rejected dialog would look as if it
    // had no answer; it answers mrCancel (2) instead.
    if (r == QDialog::Rejected)
        r = mrCancel;
    FClosing = true;
    bool canClose = true;
    TCloseAction action = TCloseAction::caHide;
    const bool ok = Guarded([&] {
        if (OnCloseQuery)
            OnCloseQuery(this, canClose);
        if (canClose && OnClose)
            OnClose(this, action);
    });
    FClosing = false;
    if (!ok || !canClose || action == TCloseAction::caNone) {
        // SetModalResult has already stored the result, so a refused close must clear it.
        setResult(mrNone);
        return;
    }
    if (action == TCloseAction::caMinimize) {
        showMinimized();
        return;
    }
    QDialog::done(r);
    if (action == TCloseAction::caFree) {
        // OnDestroy runs while the derived parts still exist; the deletion waits for the event
        // loop because callers may still be using the form.
        Destroying();
        deleteLater();
    }
}

void TForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Created();
    FireGuarded(OnShow, this);
}

void TForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FireGuarded(OnHide, this);
}

void TForm::keyPressEvent(QKeyEvent* event) {
    // An embedded form is a page of its host: Esc must not close it.
    if (event->key() == Qt::Key_Escape && !isWindow()) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
