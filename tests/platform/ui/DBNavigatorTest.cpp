/*
 * Checks a navigator bar bound to a dataset: which buttons are enabled in each state, what a click
 * does, and how the hooks and the delete question can stop it. Button states are compared as a
 * string with one character per button, so a whole bar fits in one table entry. The last test
 * covers the reconcile error form, whose result and chosen radio button together decide the action
 * returned; its answers come from the scripted dialog queue.
 */
#include "UiTestSupport.h"

#include "platform/ui/DBNavigator.h"
#include "platform/ui/ReconcileErrorForm.h"
#include "support/ScriptedDialogs.h"

#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// The enabled buttons in button order as letters, '-' for a disabled one.
QString EnabledButtons(const TDBNavigator& nav) {
    // Position i belongs to TNavigateBtn(i), so the letters must follow the order of the enum and
    // number kNavigateButtonCount.
    static const char letters[] = "FPNLIDESCRAU";
    QString out;
    for (int i = 0; i < kNavigateButtonCount; ++i)
        out += nav.Button(TNavigateBtn(i))->isEnabled() ? QLatin1Char(letters[i]) : QLatin1Char('-');
    return out;
}

struct DBNavigatorTest : ::testing::Test {
    InstalledScriptedDialogs dialogs;
    CaughtExceptions caught;
    People people;
    TDBNavigator nav{nullptr, "QNvgdrFrm"};

    void SetUp() override { nav.SetDataSource(people.src); }
};

} // namespace

TEST_F(DBNavigatorTest, ButtonsAreEnabledByTheDataSetsState) {
    // In "--NLIDE--R--" the first two buttons and positions 7, 8, 10 and 11 are disabled. The
    // position of the cursor decides the first four characters, and the dataset's state and
    // contents decide the rest.
    const struct {
        const char* name;
        std::function<void(People&)> act;
        const char* enabled;
    } cases[] = {
        {"at the first record", [](People& p) { p.ds->First(); }, "--NLIDE--R--"},
        {"in the middle", [](People& p) { p.ds->Next(); }, "FPNLIDE--R--"},
        {"at the end", [](People& p) { p.ds->Last(); }, "FP--IDE--R--"},
        {"editing", [](People& p) { p.ds->Edit(); }, "--NLID-SC---"},
        {"inserting", [](People& p) { p.ds->Insert(); }, "FPNLID-SC---"},
        {"read-only",
         [](People& p) {
             // Read-only leaves just the moves and R: the letters I, D, E, S and C are all off.
             p.ds->SetReadOnly(true);
             p.ds->First();
         },
         "--NL-----R--"},
        {"empty",
         [](People& p) {
             while (!p.ds->IsEmpty())
                 p.ds->Delete();
         },
         "----I-E--R--"},
        {"closed", [](People& p) { p.ds->Close(); }, "------------"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own dataset and navigator, because the actions delete records, close
        // the dataset or leave it in edit.
        People p;
        TDBNavigator n(nullptr, "n");
        n.SetDataSource(p.src);
        // The action runs after the navigator is bound, so the buttons have to follow the change
        // and not just be right at the start.
        c.act(p);
        EXPECT_EQ(EnabledButtons(n).toStdString(), c.enabled);
    }
}

TEST_F(DBNavigatorTest, ButtonsActAndHooksRunAroundTheAction) {
    QStringList calls;
    nav.BeforeAction = [&](QObject*, TNavigateBtn b) { calls << QString("before %1").arg(int(b)); };
    nav.OnClick = [&](QObject*, TNavigateBtn b) { calls << QString("click %1").arg(int(b)); };
    nav.Button(nbNext)->click();
    EXPECT_EQ(people.ds->RecNo(), 2);
    // nbNext has the value 2, and BeforeAction runs ahead of OnClick.
    EXPECT_EQ(calls, QStringList({"before 2", "click 2"}));

    // Delete asks first; Cancel keeps the record.
    dialogs.QueueMessageAnswer(mrCancel);
    nav.Button(nbDelete)->click();
    EXPECT_EQ(people.ds->RecordCount(), 3);
    EXPECT_EQ(dialogs.Last().text, "¿Eliminar el registro?");
    nav.SetConfirmDelete(false);
    // With the question switched off the record goes at once: the count falls from 3 to 2 and the
    // number of dialogs stays at 1.
    nav.Button(nbDelete)->click();
    EXPECT_EQ(people.ds->RecordCount(), 2);
    EXPECT_EQ(dialogs.Count(), 1);

    // An abort in BeforeAction stops the action silently.
    calls.clear();
    // OnClick is still set and would add to calls. The empty list therefore shows that the abort
    // skipped it along with the insert.
    nav.BeforeAction = [](QObject*, TNavigateBtn) { Abort(); };
    nav.Button(nbInsert)->click();
    EXPECT_EQ(people.ds->State(), dsBrowse);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(caught.items.empty());
}

TEST_F(DBNavigatorTest, VisibleButtonsAndHints) {
    EXPECT_TRUE(nav.ButtonVisible(nbRefresh));
    EXPECT_FALSE(nav.ButtonVisible(nbApplyUpdates));
    // Hints returns only the texts that were set, while the button already shows its default one.
    EXPECT_TRUE(nav.Hints().isEmpty());
    EXPECT_EQ(nav.Button(nbFirst)->Hint(), "Primero");
    nav.SetButtonVisible(nbInsert, false);
    // Tested with isHidden because the bar is never shown, so isVisible would be false for every
    // button.
    EXPECT_TRUE(nav.Button(nbInsert)->isHidden());
    // Fewer hints than buttons are accepted; the list keeps its two entries and is not padded.
    nav.SetHints({"Primer Registro", "Anterior"});
    EXPECT_EQ(nav.Button(nbFirst)->Hint(), "Primer Registro");
    EXPECT_EQ(nav.Hints().size(), 2);
}

TEST_F(DBNavigatorTest, ReconcileDialogAnswersThroughTheDialogService) {
    InstallUiHooks();
    const EReconcileError error("El registro fue modificado por otro usuario", 0);
    // OK with the preselected action: skip.
    dialogs.QueueModal(mrOk);
    // No fill function is queued, so the form is accepted with its own preselection.
    EXPECT_EQ(HandleReconcileError(people.ds, TUpdateKind::ukModify, error), raSkip);
    EXPECT_EQ(dialogs.Last().caption, "Error de actualización");
    // The user picks "Cancelar".
    dialogs.QueueModal(mrOk, [](QDialog* d) {
        // The cast is unchecked and relies on HandleReconcileError opening this form and no other.
        auto* form = static_cast<TReconcileErrorForm*>(d);
        EXPECT_EQ(form->FindComponentAs<QLabel>("lblMessage")->text(),
                  "El registro fue modificado por otro usuario");
        form->FindComponentAs<QRadioButton>("rbCancel")->setChecked(true);
    });
    EXPECT_EQ(HandleReconcileError(people.ds, TUpdateKind::ukInsert, error), raCancel);
    // Closing the dialog stops reconciling.
    dialogs.QueueModal(mrCancel);
    EXPECT_EQ(HandleReconcileError(people.ds, TUpdateKind::ukDelete, error), raAbort);
}
