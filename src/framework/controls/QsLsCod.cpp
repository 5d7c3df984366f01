/*
 * Keeps a list box and a parallel list of codes in step, so that a row number finds both the
 * description and its code. The codes may be fewer than the rows: lookups then give an empty code,
 * while AddItem and MoveItem first pad the list with blanks. SetItems replaces only the
 * descriptions, so the caller sets matching codes separately.
 */
#include "framework/controls/QsLsCod.h"

TQsListCodigo::TQsListCodigo(QWidget* parent, const QString& name) : QListWidget(parent) {
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    Connect(this, &QListWidget::itemClicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
    Connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        if (OnDblClick)
            OnDblClick(this);
    });
}

QStringList TQsListCodigo::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << item(i)->text();
    return items;
}

void TQsListCodigo::SetItems(const QStringList& items) {
    const QSignalBlocker block(this);
    clear();
    addItems(items);
}

void TQsListCodigo::AddItem(const QString& text, const QString& codigo) {
    // A list whose codes fell short of its items is padded so the new code lands on its line.
    while (FCodigos.Count() < count())
        FCodigos.Add(QString());
    addItem(text);
    FCodigos.Add(codigo);
}

void TQsListCodigo::DeleteItem(int index) {
    if (index < 0 || index >= count())
        return;
    // takeItem hands ownership to the caller, so the item must be deleted here.
    delete takeItem(index);
    // A row past the end of a short code list has no code to remove.
    if (index < FCodigos.Count())
        FCodigos.Delete(index);
}

void TQsListCodigo::MoveItem(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    // Padding gives both positions a line in FCodigos before the move below.
    while (FCodigos.Count() < count())
        FCodigos.Add(QString());
    QListWidgetItem* moved = takeItem(from);
    // The target is the row after removal: moving 0 to 2 in A, B, C gives B, C, A, and the codes
    // are moved with the same two numbers.
    insertItem(to, moved);
    FCodigos.Move(from, to);
}

void TQsListCodigo::SetItemIndex(int index) {
    // Selecting from code emits none of this widget's signals.
    const QSignalBlocker block(this);
    setCurrentRow(index);
}

QString TQsListCodigo::Codigo(int index) const {
    return index >= 0 && index < FCodigos.Count() ? FCodigos[index] : QString();
}

QString TQsListCodigo::CodigoActual() const {
    return Codigo(currentRow());
}

void TQsListCodigo::SetMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TQsListCodigo::Selected(int index) const {
    // item() returns null outside the list, so such an index reads as not selected.
    const QListWidgetItem* it = item(index);
    return it && it->isSelected();
}

void TQsListCodigo::SetSelected(int index, bool selected) {
    if (QListWidgetItem* it = item(index))
        it->setSelected(selected);
}

QStringList TQsListCodigo::CodigosSeleccionados() const {
    QStringList codes;
    // Walking the rows gives list order, whatever order the user selected them in; a selected row
    // without a code adds an empty string.
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            codes << Codigo(i);
    return codes;
}

void TQsListCodigo::Clear() {
    SetItems({});
    FCodigos.Clear();
}
