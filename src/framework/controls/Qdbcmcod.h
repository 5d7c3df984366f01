#pragma once

#include "platform/core/Strings.h"
#include "platform/ui/DBControls.h"

// A data-aware combo box over a code field: Items shows the descriptions, Codigos holds the code
// of each item line for line. It shows the item whose code is the field's text and writes the
// code of the item the user picks (nothing at all while the user picks nothing, so a stored code
// the list does not know stays as it is; it shows as the box's placeholder text).
//
// Edit state, keys and leaving the control behave as in the platform's data-aware combo box:
// a pick, a key that changes the value or opening the list starts the edit (AutoEdit); with a
// dataset that cannot be edited the arrows do nothing and the list does not open; Esc shows the
// stored value again; leaving the control writes the code, and a refusal keeps the focus.
// The style is a drop-down list unless set otherwise.
class TDBCmbCodigoBox : public TDBComboBox {
    Q_OBJECT
public:
    explicit TDBCmbCodigoBox(QWidget* parent = nullptr, const QString& name = {});

    // Assigning the codes shows the field's value again (as assigning Items does).
    TStringList& Codigos() { return FCodigos; }
    const TStringList& Codigos() const { return FCodigos; }
    void SetCodigos(const QStringList& codigos) { FCodigos.Assign(codigos); }
    void SetCodigos(const TStringList& codigos) { FCodigos.Assign(codigos); }
    // The code of the selected item ("" when none).
    QString CodigoActual() const { return CodigoDe(currentIndex()); }
    // Lines shown when the list opens (8 by default).
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int count) { setMaxVisibleItems(count); }

protected:
    // Field to control: the item whose code is the field's text, none for an empty text or an
    // unknown code.
    void DataChange() override;
    // Control to field: the code of the selected item, or an empty text when none is selected.
    void UpdateData() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString CodigoDe(int index) const;
    int IndiceDeCodigo(const QString& codigo) const;
    bool CaracterValido(QChar c) const;

    TStringList FCodigos;
};
