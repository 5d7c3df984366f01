#include "ControlsTestSupport.h"

#include "framework/controls/Qdbcmcod.h"
#include "framework/controls/QsCmCod.h"
#include "framework/controls/QsLsCod.h"
#include "platform/ui/UiTestSupport.h"

#include <QAbstractItemView>
#include <QWidget>

#include <gtest/gtest.h>

// The code boxes: descriptions shown, codes kept line for line and, for the data-aware combo,
// the field's code shown as its item and the picked item's code written back.

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

class CodigoComboTest : public ::testing::Test {
protected:
    CodigoComboTest() : combo(&window, "DBCmbGAS_PERS") {
        combo.SetItems({S("Público"), S("Oficial")});
        combo.SetCodigos(QStringList{"P", "T"});
        combo.SetDataSource(data.src);
        combo.SetDataField("GAS_PERS");
    }

    // A pick from the list, as the user makes it: the list opens (starting the edit) and an
    // item is chosen.
    void Pick(int index) {
        combo.showPopup();
        if (combo.view()->isVisible() || data.ds->State() != dsBrowse) {
            combo.setCurrentIndex(index);
            emit combo.activated(index);
        }
        combo.hidePopup();
    }

    CaughtExceptions caught;
    QWidget window;
    Encargos data;
    TDBCmbCodigoBox combo;
};

TEST_F(CodigoComboTest, ShowsTheItemOfTheFieldsCode) {
    struct Case {
        const char* stored; // nullptr: null field
        int index;
        const char* shown;
        const char* placeholder;
    } cases[] = {
        {"T", 1, "Oficial", ""}, {"P", 0, "Público", ""},
        {"t", 1, "Oficial", ""}, // codes compare without regard to case
        {"X", -1, "", "X"},      // a code the list does not know shows as itself, no item
        {nullptr, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "null");
        data.ds->Edit();
        if (c.stored)
            data.F("GAS_PERS")->SetAsString(c.stored);
        else
            data.F("GAS_PERS")->Clear();
        EXPECT_EQ(combo.ItemIndex(), c.index);
        EXPECT_EQ(combo.Text(), S(c.shown));
        EXPECT_EQ(combo.placeholderText(), S(c.placeholder));
        EXPECT_EQ(combo.CodigoActual(), c.index >= 0 ? S(c.stored).toUpper() : QString());
        data.ds->Cancel();
    }
    // Scrolling follows the record.
    data.ds->Next();
    EXPECT_EQ(combo.Text(), S("Público"));
    EXPECT_TRUE(caught.items.empty());
}

TEST_F(CodigoComboTest, WritesThePickedCodeOnlyWhenTheUserPicks) {
    Pick(0);
    EXPECT_EQ(data.ds->State(), dsEdit);
    EXPECT_EQ(data.F("GAS_PERS")->AsString(), "T"); // written on leaving the control
    FocusOut(&combo);
    EXPECT_EQ(data.F("GAS_PERS")->AsString(), "P");
    data.ds->Post();
    EXPECT_EQ(data.F("GAS_PERS")->AsString(), "P");

    // An unknown stored code survives editing and posting the record without a pick.
    data.ds->Edit();
    data.F("GAS_PERS")->SetAsString("X");
    data.ds->Post();
    data.ds->Edit();
    data.F("NOTA")->SetAsString("cambiada");
    FocusOut(&combo);
    data.ds->Post();
    EXPECT_EQ(data.F("GAS_PERS")->AsString(), "X");

    // A pick on that record writes the item's code.
    Pick(1);
    data.ds->Post();
    EXPECT_EQ(data.F("GAS_PERS")->AsString(), "T");
    EXPECT_TRUE(caught.items.empty());
}

TEST_F(CodigoComboTest, EscShowsTheStoredItemAgain) {
    Pick(0);
    EXPECT_EQ(combo.Text(), S("Público"));
    SendKey(&combo, Qt::Key_Escape);
    EXPECT_EQ(combo.Text(), S("Oficial"));
    EXPECT_FALSE(combo.Modified());
    data.ds->Post(); // the dataset asks its controls to write: nothing pending
    EXPECT_EQ(data.F("GAS_PERS")->AsString(), "T");
}

TEST_F(CodigoComboTest, ReadOnlyDatasetIgnoresArrowsAndPicks) {
    data.ds->SetReadOnly(true);
    SendKey(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.ItemIndex(), 1);
    SendKey(&combo, Qt::Key_Up);
    EXPECT_EQ(combo.ItemIndex(), 1);
    combo.showPopup();
    EXPECT_FALSE(combo.view()->isVisible());
    // A pick that reaches the box anyway is undone.
    combo.setCurrentIndex(0);
    emit combo.activated(0);
    EXPECT_EQ(combo.Text(), S("Oficial"));
    EXPECT_EQ(data.ds->State(), dsBrowse);
    EXPECT_EQ(data.F("GAS_PERS")->AsString(), "T");
}

TEST_F(CodigoComboTest, AssigningItemsOrCodesShowsTheFieldAgain) {
    combo.SetCodigos(QStringList{"T", "P"});
    EXPECT_EQ(combo.Text(), S("Público"));
    combo.Codigos().Clear();
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.Codigos().Add("A");
    combo.Codigos().Add("T");
    EXPECT_EQ(combo.Text(), S("Oficial"));
    combo.SetItems({"Alta", "Media"});
    EXPECT_EQ(combo.Text(), "Media");
    // A code without its item line selects nothing.
    combo.SetItems({"Alta"});
    EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST(DBCmbCodigoBoxTest, CharactersTheFieldRejectsAreDropped) {
    CaughtExceptions caught;
    People people;
    TDBCmbCodigoBox combo(nullptr, "DBCmbCodigo");
    combo.SetStyle(TDBComboBox::csDropDown);
    combo.SetItems({"Uno", "Dos"});
    combo.SetCodigos(QStringList{"1", "2"});
    combo.SetDataSource(people.src);
    combo.SetDataField("CODIGO");
    EXPECT_EQ(combo.Text(), "Uno");
    SendKey(&combo, Qt::Key_A, "a"); // no digit: the integer field rejects it
    EXPECT_EQ(people.ds->State(), dsBrowse);
    EXPECT_EQ(combo.Text(), "Uno");
    // Typing a description in the editable style writes its code.
    combo.lineEdit()->selectAll();
    SendKey(&combo, Qt::Key_Backspace);
    EXPECT_EQ(people.ds->State(), dsEdit);
    combo.lineEdit()->setText("dos");
    emit combo.lineEdit()->textEdited("dos");
    FocusOut(&combo);
    EXPECT_EQ(people.F("CODIGO")->AsInteger(), 2);
    EXPECT_TRUE(caught.items.empty());
}

TEST(QsCmbCodigoTest, CodeOfTheSelectedItemAndChangeOnlyOnUserPicks) {
    TQsCmbCodigo cmb(nullptr, "cmbEmpresa");
    int changes = 0;
    cmb.OnChange = [&](QObject* s) {
        EXPECT_EQ(s, &cmb);
        ++changes;
    };
    cmb.SetItems({"Empresa uno", "Empresa dos", "Sin código"});
    cmb.SetCodigos(QStringList{"1", "2"});
    EXPECT_EQ(cmb.ItemIndex(), -1);
    EXPECT_EQ(cmb.CodigoActual(), "");
    cmb.SetItemIndex(1);
    EXPECT_EQ(cmb.CodigoActual(), "2");
    EXPECT_EQ(changes, 0);
    cmb.setCurrentIndex(0);
    emit cmb.activated(0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(cmb.CodigoActual(), "1");
    cmb.SetItemIndex(2); // an item whose code line is missing
    EXPECT_EQ(cmb.CodigoActual(), "");
    cmb.AddItem("Empresa cuatro", "4");
    EXPECT_EQ(cmb.Codigos().Count(), 3);
    cmb.Clear();
    EXPECT_EQ(cmb.count(), 0);
    EXPECT_EQ(cmb.Codigos().Count(), 0);
}

TEST(QsListCodigoTest, CodesStayInLineWithTheItems) {
    TQsListCodigo list(nullptr, "LstCampos");
    list.SetItems({"Empleado", "Cargo", "Fecha inicial"});
    list.SetCodigos(QStringList{"COD_EMPL", "COD_CARG", "FEC_INIC"});
    list.SetItemIndex(1);
    EXPECT_EQ(list.CodigoActual(), "COD_CARG");

    list.MoveItem(2, 0);
    EXPECT_EQ(list.Items(), (QStringList{"Fecha inicial", "Empleado", "Cargo"}));
    EXPECT_EQ(list.Codigos().ToStringList(), (QStringList{"FEC_INIC", "COD_EMPL", "COD_CARG"}));
    list.DeleteItem(1);
    EXPECT_EQ(list.Codigos().ToStringList(), (QStringList{"FEC_INIC", "COD_CARG"}));
    list.AddItem("Nombre", "NOM_EMPL");
    EXPECT_EQ(list.Codigo(2), "NOM_EMPL");
    EXPECT_EQ(list.Codigo(7), "");

    list.SetMultiSelect(true);
    list.clearSelection();
    list.SetSelected(0, true);
    list.SetSelected(2, true);
    EXPECT_EQ(list.SelCount(), 2);
    EXPECT_EQ(list.CodigosSeleccionados(), (QStringList{"FEC_INIC", "NOM_EMPL"}));

    list.SetItemIndex(-1);
    EXPECT_EQ(list.CodigoActual(), "");
}

} // namespace
