#pragma once

#include "platform/core/Strings.h"
#include "platform/ui/Application.h"

#include <QListWidget>
#include <QStringList>

// A list box that shows descriptions and keeps their codes in Codigos, line for line with the
// items. Moving or deleting lines through AddItem, DeleteItem and MoveItem keeps both lists in
// line.
class TQsListCodigo : public QListWidget {
    Q_OBJECT
public:
    explicit TQsListCodigo(QWidget* parent = nullptr, const QString& name = {});

    QStringList Items() const;
    void SetItems(const QStringList& items);
    int Count() const { return count(); }
    TStringList& Codigos() { return FCodigos; }
    const TStringList& Codigos() const { return FCodigos; }
    void SetCodigos(const QStringList& codigos) { FCodigos.Assign(codigos); }
    void SetCodigos(const TStringList& codigos) { FCodigos.Assign(codigos); }

    void AddItem(const QString& item, const QString& codigo);
    void DeleteItem(int index);
    void MoveItem(int from, int to);

    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index);
    // The code of the current item ("" when none).
    QString CodigoActual() const;
    // The code of line `index` ("" outside the list or for a line without a code).
    QString Codigo(int index) const;

    bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void SetMultiSelect(bool on);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int SelCount() const { return int(selectedItems().size()); }
    // The codes of the selected lines, in list order.
    QStringList CodigosSeleccionados() const;

    void Clear();
    int Tag = 0;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

private:
    TStringList FCodigos;
};
