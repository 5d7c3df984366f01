/*
 * Translates between the code stored in a field and the position of its description in the combo
 * box. DataChange goes from field text to index through IndiceDeCodigo, and UpdateData goes back
 * from index to code through CodigoDe. Both rely on line i of FCodigos belonging to item i. Key
 * presses are filtered by the field's type before the base class sees them.
 */
#include "framework/controls/Qdbcmcod.h"

#include "platform/core/SysUtils.h"

#include <QApplication>
#include <QKeyEvent>

TDBCmbCodigoBox::TDBCmbCodigoBox(QWidget* parent, const QString& name) : TDBComboBox(parent, name) {
    setMaxVisibleItems(8);
    // The codes may arrive after the field's value, so a change in them looks the item up again.
    FCodigos.OnChange = [this](TStringList*) { DataChange(); };
    SetStyle(csDropDownList);
}

QString TDBCmbCodigoBox::CodigoDe(int index) const {
    return index >= 0 && index < FCodigos.Count() ? FCodigos[index] : QString();
}

int TDBCmbCodigoBox::IndiceDeCodigo(const QString& codigo) const {
    // An empty field selects nothing, even if the code list holds a blank line.
    if (codigo.isEmpty())
        return -1;
    int index = FCodigos.IndexOf(codigo);
    // Fixed-length fields come back padded with blanks.
    if (index < 0 && codigo.trimmed() != codigo && !codigo.trimmed().isEmpty())
        index = FCodigos.IndexOf(codigo.trimmed());
    return index < count() ? index : -1;
}

void TDBCmbCodigoBox::DataChange() {
    if (FLink.KeepsPendingText())
        return;
    FLink.Loaded();
    TField* f = FLink.Field();
    const QString text = f ? f->Text() : QString();
    // When the current item already has this code the index is left alone, so of two items sharing
    // a code the picked one stays selected.
    if (currentIndex() < 0 || CodigoDe(currentIndex()) != text) {
        // The drop-down styles repaint once, after the index settled.
        setUpdatesEnabled(false);
        ShowIndex(IndiceDeCodigo(text));
        setUpdatesEnabled(true);
        update();
    }
    const int index = currentIndex();
    setPlaceholderText(index < 0 ? text.trimmed() : QString());
    if (Style() == csDropDown) {
        FLoading = true;
        setEditText(index >= 0 ? itemText(index) : text);
        FLoading = false;
    }
}

void TDBCmbCodigoBox::UpdateData() {
    TField* f = FLink.Field();
    if (!f)
        return;
    int index = currentIndex();
    // In the editable style the user may have typed a description.
    if (Style() == csDropDown)
        index = currentText().isEmpty() ? -1 : findText(currentText(), Qt::MatchFixedString);
    // An index of -1 becomes an empty text here.
    f->SetText(CodigoDe(index));
}

bool TDBCmbCodigoBox::CaracterValido(QChar c) const {
    const TField* f = FLink.Field();
    if (!f)
        return true;
    switch (f->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
        return c.isDigit() || c == u'+' || c == u'-';
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        // The separator follows the format settings: where it is a comma, a typed point is
        // refused.
        return c.isDigit() || c == u'+' || c == u'-' || c == u'e' || c == u'E' ||
               c == FormatSettings().DecimalSeparator;
    default:
        return true;
    }
}

void TDBCmbCodigoBox::keyPressEvent(QKeyEvent* event) {
    const QString t = event->text();
    // Backspace (8), Enter (13) and Esc (27) fall below 32, so they reach the base class whatever
    // the field's type, as do Ctrl and Meta combinations.
    const bool printable = t.size() == 1 && t.at(0).unicode() >= 32 && t.at(0).unicode() <= 255 &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (printable && !CaracterValido(t.at(0))) {
        QApplication::beep();
        event->accept();
        return;
    }
    TDBComboBox::keyPressEvent(event);
}
