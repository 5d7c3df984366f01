/*
 * Pairs each description in a plain combo box with a code held on the same line of a separate
 * list, and keeps selection changes made in code silent.
 */
#include "framework/controls/QsCmCod.h"

TQsCmbCodigo::TQsCmbCodigo(QWidget* parent, const QString& name) : QComboBox(parent) {
    setObjectName(name);
    setEditable(false);
    // Qt emits activated only for a user's choice, so OnChange needs no guard against changes from
    // code.
    Connect(this, &QComboBox::activated, this, [this](int) {
        if (OnChange)
            OnChange(this);
    });
}

QStringList TQsCmbCodigo::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TQsCmbCodigo::SetItems(const QStringList& items) {
    const QSignalBlocker block(this);
    QComboBox::clear();
    addItems(items);
    // Qt selects the first item added to an empty combo box; this undoes that. The codes are left
    // as they were.
    setCurrentIndex(-1);
}

void TQsCmbCodigo::AddItem(const QString& item, const QString& codigo) {
    const QSignalBlocker block(this);
    addItem(item);
    FCodigos.Add(codigo);
}

void TQsCmbCodigo::SetItemIndex(int index) {
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}

QString TQsCmbCodigo::CodigoActual() const {
    const int index = currentIndex();
    return index >= 0 && index < FCodigos.Count() ? FCodigos[index] : QString();
}

void TQsCmbCodigo::Clear() {
    SetItems({});
    FCodigos.Clear();
}
