/*
 * Drives bound controls with synthetic key and focus events over a small in-memory dataset and
 * checks the control and the field after each step. A test binds a control with SetDataSource and
 * SetDataField, focuses it, types, then leaves it or posts, because an edit or a combo holds the
 * user's input until the exit or a Post writes it to the field. A check box and a radio group
 * write at the click. Errors raised on the way land in the fixture's caught list, so a test that
 * expects one has to clear the list before it ends, or TearDown fails it.
 */
#include "UiTestSupport.h"

#include "platform/ui/DBControls.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

struct DBControlsTest : ::testing::Test {
    InstalledScriptedDialogs dialogs;
    CaughtExceptions caught;
    People people;
    // The controls are locals of each test with this widget as parent. They are destroyed when the
    // test body ends, before the fixture, and so have left the parent's child list by the time it
    // is destroyed.
    QWidget window;

    void TearDown() override {
        for (const auto& i : caught.items)
            ADD_FAILURE() << "error reached the handler: " << i.message.toStdString();
    }
};

} // namespace

TEST_F(DBControlsTest, TypingInBrowseStartsTheEditAndTheTextLandsOnExit) {
    TDBEdit edit(&window, "edtNombre");
    edit.SetDataSource(people.src);
    edit.SetDataField("NOMBRE");
    EXPECT_EQ(edit.text(), "Ana");
    EXPECT_TRUE(edit.isReadOnly()) << "browse: only a key starts the edit";

    FocusIn(&edit);
    // With the whole text selected the typed keys replace "Ana". The first key also moves the
    // dataset to dsEdit, and that change of state must not reload the text or drop the selection,
    // or "Eva" would not be the result.
    edit.selectAll();
    TypeText(&edit, "Eva");
    EXPECT_EQ(people.ds->State(), dsEdit);
    EXPECT_EQ(edit.text(), "Eva");
    EXPECT_EQ(people.F("NOMBRE")->AsString(), "Ana") << "nothing is written before the exit";
    EXPECT_TRUE(edit.Modified());

    FocusOut(&edit);
    EXPECT_EQ(people.F("NOMBRE")->AsString(), "Eva");
    EXPECT_FALSE(edit.Modified());
    // The exit has already written "Eva" to the field, so this Post finds nothing pending in the
    // control and only ends the edit.
    people.ds->Post();
    EXPECT_EQ(people.ds->State(), dsBrowse);
    EXPECT_EQ(edit.text(), "Eva");

    // A scroll shows the next record's value, from its start (a long name shows its beginning).
    people.ds->Next();
    EXPECT_EQ(edit.text(), "Beto");
    EXPECT_EQ(edit.cursorPosition(), 0);
}

TEST_F(DBControlsTest, PostWritesTheTextStillPendingInAControl) {
    TDBEdit edit(&window, "edtNombre");
    edit.SetDataSource(people.src);
    edit.SetDataField("NOMBRE");
    FocusIn(&edit);
    // Puts the cursor behind "Ana", so that typing "lia" gives "Analia".
    SendKey(&edit, Qt::Key_End);
    TypeText(&edit, "lia");
    // There is no FocusOut before this line: Post itself has to collect the text from the focused
    // control, as when a shortcut saves while the user is still in the field.
    people.ds->Post();
    EXPECT_EQ(people.F("NOMBRE")->AsString(), "Analia");
}

TEST_F(DBControlsTest, InputIsDroppedWithoutAutoEditOrWhenBeforeEditAborts) {
    TDBEdit edit(&window, "edtNombre");
    edit.SetDataSource(people.src);
    edit.SetDataField("NOMBRE");
    FocusIn(&edit);

    people.src->SetAutoEdit(false);
    TypeText(&edit, "x");
    EXPECT_EQ(people.ds->State(), dsBrowse);
    EXPECT_EQ(edit.text(), "Ana");

    people.src->SetAutoEdit(true);
    // Abort stops the edit without a report. The count of one error checked further down covers
    // this attempt too, so a reported abort would make it two.
    people.ds->BeforeEdit = [](TDataSet*) { Abort(); };
    TypeText(&edit, "x");
    EXPECT_EQ(people.ds->State(), dsBrowse);
    EXPECT_EQ(edit.text(), "Ana");

    people.ds->BeforeEdit = [](TDataSet*) { throw EDatabaseError("Periodo cerrado"); };
    TypeText(&edit, "x");
    EXPECT_EQ(edit.text(), "Ana");
    // ASSERT rather than EXPECT, because the next line reads items[0].
    ASSERT_EQ(caught.items.size(), 1u) << "an error in BeforeEdit is shown, the abort was not";
    EXPECT_EQ(caught.items[0].message, "Periodo cerrado");
    caught.items.clear();
}

TEST_F(DBControlsTest, ARefusedWriteKeepsTheOldValueAndTheUsersTextAndShowsTheMessage) {
    TDBEdit edit(&window, "edtCodigo");
    edit.SetDataSource(people.src);
    edit.SetDataField("CODIGO");
    // Runs while the field is being written: 150 is above 99, so the write throws and the field
    // stays at 1, but the record is already in dsEdit from the first key.
    people.F("CODIGO")->OnValidate = [](TField* f) {
        if (f->AsInteger() > 99)
            throw EDatabaseError("El código debe ser menor que 100");
    };
    FocusIn(&edit);
    edit.selectAll();
    TypeText(&edit, "150");
    FocusOut(&edit);
    ASSERT_EQ(caught.items.size(), 1u);
    EXPECT_EQ(caught.items[0].message, "El código debe ser menor que 100");
    EXPECT_EQ(people.F("CODIGO")->AsInteger(), 1);
    // The rejected text stays in the control and still counts as modified, so the user can correct
    // it instead of typing it again.
    EXPECT_EQ(edit.text(), "150");
    EXPECT_TRUE(edit.Modified());
    EXPECT_EQ(people.ds->State(), dsEdit);

    // A text that is no number: the conversion error reaches the handler the same way.
    edit.selectAll();
    TypeText(&edit, "abc");
    FocusOut(&edit);
    // The list was not cleared after the first error, so the conversion error is the second entry,
    // at index 1.
    ASSERT_EQ(caught.items.size(), 2u);
    EXPECT_EQ(caught.items[1].className, "EConvertError");
    EXPECT_EQ(caught.items[1].message, "'abc' no es un valor entero válido");
    EXPECT_EQ(people.F("CODIGO")->AsInteger(), 1);

    // Esc gives back the field's value.
    SendKey(&edit, Qt::Key_Escape);
    EXPECT_EQ(edit.text(), "1");
    EXPECT_FALSE(edit.Modified());
    caught.items.clear();
}

TEST_F(DBControlsTest, ARuleThatRewritesTheValueIsShownAfterTheExit) {
    TDBEdit edit(&window, "edtNombre");
    edit.SetDataSource(people.src);
    edit.SetDataField("NOMBRE");
    TDBText label(&window, "dbtNombre");
    label.SetDataSource(people.src);
    label.SetDataField("NOMBRE");
    // The rule writes to the field it is validating. It does so only when the text changes: "eva"
    // becomes "EVA", and for "EVA" the comparison is equal and nothing is set, which keeps the
    // handler from calling itself without end.
    people.F("NOMBRE")->OnValidate = [](TField* f) {
        if (const QString upper = f->AsString().toUpper(); upper != f->AsString())
            f->SetAsString(upper);
    };
    FocusIn(&edit);
    edit.selectAll();
    TypeText(&edit, "eva");
    FocusOut(&edit);
    EXPECT_EQ(people.F("NOMBRE")->AsString(), "EVA");
    EXPECT_EQ(edit.text(), "EVA");
    // The label never had the focus; it shows "EVA" because it follows the field through the data
    // source.
    EXPECT_EQ(label.text(), "EVA");
}

TEST_F(DBControlsTest, CheckBoxReadsAndWritesItsValueTexts) {
    TDBCheckBox check(&window, "chkActivo");
    check.SetDataSource(people.src);
    check.SetDataField("ACTIVO");
    EXPECT_TRUE(check.isChecked()) << "\"S\" reads as checked";
    people.ds->Next();
    EXPECT_FALSE(check.isChecked());
    // The second record holds "N". One click starts the edit and writes "S" straight away, with no
    // exit needed, and the Cancel below brings back "N" and the unchecked box.
    check.click();
    EXPECT_EQ(people.ds->State(), dsEdit);
    EXPECT_EQ(people.F("ACTIVO")->AsString(), "S");
    people.ds->Cancel();
    EXPECT_FALSE(check.isChecked());

    people.src->SetAutoEdit(false);
    // A click toggles a Qt check box by itself, so the control has to undo the toggle when no edit
    // can start.
    check.click();
    EXPECT_FALSE(check.isChecked()) << "no edit, no change";
    EXPECT_EQ(people.ds->State(), dsBrowse);
}

TEST_F(DBControlsTest, ComboAndRadioGroupMapTheFieldToTheirItems) {
    TDBComboBox combo(&window, "cmbNombre");
    combo.SetStyle(TDBComboBox::csDropDownList);
    combo.SetItems({"Ana", "Beto", "Carla", "Eva"});
    combo.SetDataSource(people.src);
    combo.SetDataField("NOMBRE");
    EXPECT_EQ(combo.ItemIndex(), 0);
    people.ds->Next();
    EXPECT_EQ(combo.Text(), "Beto");

    // A pick starts the edit; the value is written on exit.
    SendKey(&combo, Qt::Key_Down);
    EXPECT_EQ(people.ds->State(), dsEdit);
    EXPECT_EQ(combo.Text(), "Carla");
    EXPECT_EQ(people.F("NOMBRE")->AsString(), "Beto");
    FocusOut(&combo);
    EXPECT_EQ(people.F("NOMBRE")->AsString(), "Carla");
    people.ds->Post();

    // A value that is no item selects nothing.
    people.ds->Edit();
    // The value is set from code, not by a pick, so the combo has to look it up among its items
    // and finds none.
    people.F("NOMBRE")->SetAsString("Zoe");
    EXPECT_EQ(combo.ItemIndex(), -1);
    people.ds->Cancel();

    TDBRadioGroup radio(&window, "rgpActivo");
    radio.SetItems({"Activo", "Inactivo"});
    // Items and values pair up by position: "S" is item 0, "Activo", and "N" is item 1,
    // "Inactivo". Item and value lists must therefore keep the same order.
    radio.SetValues({"S", "N"});
    radio.SetDataSource(people.src);
    radio.SetDataField("ACTIVO");
    people.ds->First();
    EXPECT_EQ(radio.ItemIndex(), 0);
    people.ds->Next();
    EXPECT_EQ(radio.ItemIndex(), 1);
    radio.Button(0)->click();
    EXPECT_EQ(people.F("ACTIVO")->AsString(), "S");
    EXPECT_EQ(radio.Value(), "S");
}

TEST_F(DBControlsTest, MemoKeepsCrLfInTheField) {
    // The field definitions are extended while the dataset is closed. CreateDataSet then starts
    // with no rows, so the one record added below is the whole data.
    people.ds->Close();
    people.ds->FieldDefs().Add("NOTAS", TFieldType::ftMemo);
    people.ds->CreateDataSet();
    people.Add(1, "Ana", "S");
    TDBMemo memo(&window, "memNotas");
    memo.SetDataSource(people.src);
    memo.SetDataField("NOTAS");
    people.ds->Edit();
    people.F("NOTAS")->SetAsString("uno\r\ndos");
    // The text document of Qt has single line feeds, so CR LF is reduced to LF for display and has
    // to be put back on the way to the field.
    EXPECT_EQ(memo.toPlainText(), "uno\ndos");
    FocusIn(&memo);
    memo.moveCursor(QTextCursor::End);
    // The key carries "\r", as a real Return key does. The control turns it into a line break,
    // which reaches the field as "\r\n" like the one that was there before.
    SendKey(&memo, Qt::Key_Return, "\r");
    TypeText(&memo, "tres");
    FocusOut(&memo);
    EXPECT_EQ(people.F("NOTAS")->AsString(), "uno\r\ndos\r\ntres");
}
