#pragma once

#include "platform/core/Strings.h"
#include "platform/ui/Application.h"

#include <QComboBox>
#include <QStringList>

// A combo box that shows descriptions and keeps their codes in Codigos, line for line with the
// items: line i of Codigos is the code of item i. Users read the code at the selected index
// (CodigoActual does it for them).
class TQsCmbCodigo : public QComboBox {
    Q_OBJECT
public:
    explicit TQsCmbCodigo(QWidget* parent = nullptr, const QString& name = {});

    QStringList Items() const;
    // Replaces the items; the selection is cleared without running OnChange.
    void SetItems(const QStringList& items);
    TStringList& Codigos() { return FCodigos; }
    const TStringList& Codigos() const { return FCodigos; }
    // Copies the lines.
    void SetCodigos(const QStringList& codigos) { FCodigos.Assign(codigos); }
    void SetCodigos(const TStringList& codigos) { FCodigos.Assign(codigos); }
    // Adds a description with its code.
    void AddItem(const QString& item, const QString& codigo);
    int ItemIndex() const { return currentIndex(); }
    // Selects without running OnChange, as setting the index in code does.
    void SetItemIndex(int index);
    QString Text() const { return currentText(); }
    // The code of the selected item ("" when none is selected or the item has no code).
    QString CodigoActual() const;
    // Empties the items and the codes.
    void Clear();
    int Tag = 0;

    // Runs when the user picks an item.
    TNotifyEvent OnChange;

private:
    TStringList FCodigos;
};
