/*
 * Runs the criteria dialog against scripted answers and checks what it writes back to its caller.
 * Run queues a modal result and a callback, then opens a new TQQBE; the callback plays the user,
 * setting cells and calling handlers while the dialog is up. Data goes in and out through
 * TQbeDialogState, which remembers what was typed, and TQbeCriteria, which receives the condition,
 * parameters and order. Answers to message boxes and nested dialogs must be queued before the step
 * that shows them. The history of shown dialogs then tells which questions or warnings appeared.
 */
#include "framework/qbe/UQbeDialog.h"
#include "framework/qbe/UQbeDialogArchivo.h"
#include "platform/core/SysUtils.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The criteria dialog shown through the scripted dialog service: what it shows, the checks when
// it closes, the operator, date and order helpers, and the "Consultas" page.

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The tests address rows by number: 0 is text, 1 the employee code, 2 the date. COD_EMPL also
// decides whether the "Consultas" page appears, and PermiteFiltro must be true for it as well.
TQbeDialogState State() {
    TQbeDialogState st;
    st.PermiteFiltro = true;
    st.FStTabla = QStringLiteral("NM_ENCAR");
    st.FormatoFecha = QStringLiteral("dd/mm/yyyy");
    st.Campos = {{S("NOM_EMPL"), S("Nombre"), S("S"), {}},
                 {S("COD_EMPL"), S("Empleado"), S("I"), {}},
                 {S("FEC_INIC"), S("Fecha de Inicio"), S("D"), {}}};
    return st;
}

// Gives the callbacks access to the dialog's own controls. It uses EXPECT, since the ASSERT macros
// can only be used in functions that return void.
TQQBE* Qbe(QDialog* d) {
    auto* q = qobject_cast<TQQBE*>(d);
    EXPECT_NE(q, nullptr);
    return q;
}

// Members are destroyed in reverse order: the owner form first, then the scripted dialogs, and the
// temporary folder last.
class QbeDialogTest : public ::testing::Test {
protected:
    // The folder is set before any dialog is made, so that saved queries are looked for in an
    // empty temporary directory and not in the user's own.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetQbeCarpetaConsultas(dir.path());
        owner = std::make_unique<TForm>(nullptr, QStringLiteral("FrmPrueba"));
    }
    // The folder is set through a free function and outlives the fixture; without this, later
    // tests would keep the path of a directory that is deleted with it.
    void TearDown() override { SetQbeCarpetaConsultas(QString()); }

    // Runs the dialog once with `fill` acting on it before it is answered with `result`.
    bool Run(TQbeDialogState& st, TQbeCriteria& c, int result, ScriptedDialogs::ModalFill fill = {}) {
        // Queued first, because FboGn_LlamarQBE does not return until the dialog has been
        // answered.
        dialogs.QueueModal(result, std::move(fill));
        // A new dialog each time, so whatever a second run remembers can only have come through
        // the state.
        TQQBE dlg(owner.get());
        return dlg.FboGn_LlamarQBE(st, c);
    }

    QTemporaryDir dir;
    InstalledScriptedDialogs dialogs;
    std::unique_ptr<TForm> owner;
};

} // namespace

TEST_F(QbeDialogTest, AcceptedRowsComeBackAsBoundCriteriaAndKeepTheirExpressions) {
    TQbeDialogState st = State();
    st.Campos[1].lStValoCampo = QStringLiteral("7"); // typed at the last opening
    TQbeCriteria c;
    QStringList shown;
    ASSERT_TRUE(Run(st, c, mrOk, [&](QDialog* d) {
        TQQBE* q = Qbe(d);
        // The grid's columns are label, expression, type and column name; only column 1 is typed
        // in. The values are gathered before the edits below, so they show what the dialog opened
        // with.
        for (int i = 0; i < 3; ++i)
            shown << q->StringGrid1->Cell(i, 0) + QLatin1Char('|') + q->StringGrid1->Cell(i, 1) +
                         QLatin1Char('|') + q->StringGrid1->Cell(i, 2) + QLatin1Char('|') +
                         q->StringGrid1->Cell(i, 3);
        q->StringGrid1->SetCell(0, 1, QStringLiteral("abc"));
        q->StringGrid1->SetCell(1, 1, QStringLiteral("> 5"));
        // Enter in any control closes the dialog with OK.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(q->Edit1, &enter);
        EXPECT_FALSE(q->isVisible());
    }));
    // The 7 of the last opening is back in its row, and the date row shows the format as
    // placeholder although its stored expression is empty.
    EXPECT_EQ(shown, QStringList({S("Nombre||S|NOM_EMPL"), S("Empleado|7|I|COD_EMPL"),
                                  S("Fecha de Inicio|dd/mm/yyyy|D|FEC_INIC")}));
    EXPECT_EQ(c.Condition,
              S("(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1)) AND (NM_ENCAR.COD_EMPL > :QBE_2)"));
    EXPECT_EQ(c.Params.Count(), 2);
    EXPECT_EQ(c.Params.ParamByName(QStringLiteral("QBE_2"))->AsInteger(), 5);
    EXPECT_EQ(st.Campos[0].lStValoCampo, S("abc"));
    EXPECT_EQ(st.Campos[1].lStValoCampo, S("> 5"));
    EXPECT_EQ(st.Campos[2].lStValoCampo, QString()); // the placeholder is nothing typed
    EXPECT_EQ(dialogs.Count(ScriptedDialogs::Kind::Modal), 1);
    EXPECT_EQ(dialogs.Last().caption, S("TERVIX QBE - Query by Example Ver 22.0.4.1"));
    EXPECT_EQ(dialogs.Count(ScriptedDialogs::Kind::MessageBox), 0);

    // Cancelled: nothing comes back but the state as it was.
    TQbeCriteria none;
    // The same state is used again, so "abc" in row 0 is what the first run stored. The "zzz"
    // typed before cancelling must not replace it.
    EXPECT_FALSE(Run(st, none, mrCancel,
                     [](QDialog* d) { Qbe(d)->StringGrid1->SetCell(0, 1, QStringLiteral("zzz")); }));
    EXPECT_EQ(st.Campos[0].lStValoCampo, S("abc"));
    EXPECT_TRUE(none.Condition.isEmpty());
}

TEST_F(QbeDialogTest, NothingTypedAsksOrIsRefusedWhenRestricted) {
    // Finds the first message box, skipping the entry of the criteria dialog itself, which is in
    // the same history. With no box shown it returns an empty entry, and the comparisons fail with
    // a readable difference.
    const auto question = [&] {
        for (const auto& s : dialogs.History())
            if (s.kind == ScriptedDialogs::Kind::MessageBox)
                return s;
        return ScriptedDialogs::Shown();
    };
    // "No" keeps the dialog open: nothing is accepted.
    TQbeDialogState st = State();
    TQbeCriteria c;
    // The answer has to be waiting before the run: with nothing typed, accepting raises the
    // question at once.
    dialogs.QueueMessageAnswer(IDNO);
    EXPECT_FALSE(Run(st, c, mrOk));
    EXPECT_EQ(question().text, S("Consulta Todos los Registros ?"));
    EXPECT_EQ(question().caption, QString());
    EXPECT_EQ(question().flags, unsigned(MB_YESNO | MB_ICONQUESTION));

    // "Yes": every row, no condition; asked even when the button does not ask for it.
    dialogs.ClearHistory();
    st.PregTodo = false;
    dialogs.QueueMessageAnswer(IDYES);
    EXPECT_TRUE(Run(st, c, mrOk));
    EXPECT_TRUE(c.Condition.isEmpty());
    EXPECT_EQ(dialogs.Texts(ScriptedDialogs::Kind::MessageBox),
              QStringList{S("Consulta Todos los Registros ?")});

    // Restricted: the date placeholder is nothing typed either.
    dialogs.ClearHistory();
    st.Restingir = true;
    // Restricted mode gives a warning with just an OK button and refuses, so no yes or no answer
    // is queued.
    EXPECT_FALSE(Run(st, c, mrOk));
    EXPECT_EQ(dialogs.Texts(ScriptedDialogs::Kind::MessageBox),
              QStringList{S("Query Restringido a Filtrar Siempre")});
    EXPECT_EQ(question().flags, unsigned(MB_OK | MB_ICONWARNING));

    // A status box checked on the second page is a filter: no question.
    dialogs.ClearHistory();
    st.Restingir = false;
    EXPECT_TRUE(Run(st, c, mrOk, [](QDialog* d) {
        TQQBE* q = Qbe(d);
        q->CBIndActiA->setChecked(true);
        // Accept is clicked while the box is checked. The status counts as a filter although all
        // three rows are empty, and its letter comes back in FStValorIndicador.
        q->SpdBttnAceptar->Click();
    }));
    EXPECT_EQ(dialogs.Count(ScriptedDialogs::Kind::MessageBox), 0);
    EXPECT_EQ(st.FStValorIndicador, S("A"));
}

TEST_F(QbeDialogTest, ARowThatDoesNotReadKeepsTheDialogOpenOnThatRow) {
    TQbeDialogState st = State();
    TQbeCriteria c;
    int rowShown = -1;
    bool stayedOpen = false;
    // The queued answer is Cancel, so a true result can only come from the second click on Accept
    // inside the callback.
    ASSERT_TRUE(Run(st, c, mrCancel, [&](QDialog* d) {
        TQQBE* q = Qbe(d);
        q->StringGrid1->SetCell(0, 1, QStringLiteral("abc"));
        q->StringGrid1->SetCell(1, 1, QStringLiteral("1) OR (1=1"));
        // Puts the selection on row 0, so finding it on row 1 afterwards proves that the failed
        // check moved it.
        q->StringGrid1->setCurrentCell(0, 1);
        q->SpdBttnAceptar->Click();
        stayedOpen = q->isVisible();
        rowShown = q->StringGrid1->currentRow();
        q->StringGrid1->SetCell(1, 1, QStringLiteral("5"));
        q->SpdBttnAceptar->Click(); // mended: it closes
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(rowShown, 1);
    // Exactly one message: the first click is refused, and the second, with 5 in the row, raises
    // none.
    ASSERT_EQ(dialogs.Count(ScriptedDialogs::Kind::MessageBox), 1);
    EXPECT_EQ(dialogs.Texts(ScriptedDialogs::Kind::MessageBox).first(),
              S("El filtro de \"Empleado\" no es válido: 1) OR (1=1\rSe espera un número."));
    EXPECT_EQ(c.Condition,
              S("(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1)) AND (NM_ENCAR.COD_EMPL = :QBE_2)"));
}

// A bad value in the "Consultas" filters is refused while the dialog is open, on its row, as the
// criteria rows are; before, it failed only after the dialog had closed.
TEST_F(QbeDialogTest, ABadFilterValueKeepsTheDialogOpenOnItsRow) {
    TQbeDialogState st = State();
    TQbeCriteria c;
    bool stayedOpen = false;
    QWidget* page = nullptr;
    QWidget* filtros = nullptr;
    int rowShown = -1;
    // As above, the queued Cancel means that only a successful click on Accept can make this true.
    ASSERT_TRUE(Run(st, c, mrCancel, [&](QDialog* d) {
        TQQBE* q = Qbe(d);
        q->StringGrid1->SetCell(1, 1, QStringLiteral("5"));
        q->CBAdicContr->setChecked(true);
        // QAbstractButton does not emit clicked for setChecked, so the click handler is called by
        // hand to bring the grid in line with the box.
        q->CBAdicContrClick();
        q->SGAdicContr->SetCell(1, 1, QStringLiteral("abc")); // "Centro de Costo" is a number
        q->SGAdicContr->SetCell(0, 1, QStringLiteral("ger%"));
        // Leaves the filters page before accepting, so that the dialog has to return to it by
        // itself to show the bad value.
        q->PageControl1->setCurrentWidget(q->TSGeneral);
        q->SpdBttnAceptar->Click();
        stayedOpen = q->isVisible();
        page = q->PageControl1->currentWidget();
        filtros = q->PCFiltros->currentWidget();
        rowShown = q->SGAdicContr->currentRow();
        // Null stands for success here. If the dialog stayed on another page or tab, the pointers
        // remain set and the checks after the run fail.
        if (page == q->TSConsulta && filtros == q->TSContratos)
            page = filtros = nullptr; // as expected; the pointers are not kept past the dialog
        q->SGAdicContr->SetCell(1, 1, QStringLiteral("> 5"));
        q->SpdBttnAceptar->Click(); // mended: it closes
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(page, nullptr) << "not on the filters page";
    EXPECT_EQ(filtros, nullptr) << "not on the contract filters";
    EXPECT_EQ(rowShown, 1);
    ASSERT_EQ(dialogs.Count(ScriptedDialogs::Kind::MessageBox), 1);
    EXPECT_TRUE(dialogs.Texts(ScriptedDialogs::Kind::MessageBox).first().contains(S("Centro de Costo")))
        << dialogs.Texts(ScriptedDialogs::Kind::MessageBox).first().toStdString();
    EXPECT_TRUE(st.FBoFiltroAdicionalContr);
    // Index 1 of Valores matches row 1 of the contract grid, and the mended expression is stored
    // as typed.
    EXPECT_EQ(st.Valores[1], S("> 5"));
}

TEST_F(QbeDialogTest, OperatorDateAndSearchHelpersWriteIntoTheSelectedRow) {
    TQbeDialogState st = State();
    TQbeCriteria c;
    QStringList seen;
    ASSERT_TRUE(Run(st, c, mrOk, [&](QDialog* d) {
        TQQBE* q = Qbe(d);
        TQbeStringGrid* g = q->StringGrid1;
        // The menu: fourteen operators and the date formats.
        TMenuItem* root = q->PppMnExpresiones->Items();
        seen << QString::number(root->Count()) << root->Items(13)->objectName()
             << QString::number(q->MnuFormatoFecha->Count());
        // Search by description.
        q->Edit1Change(QStringLiteral("EMPL"));
        seen << QString::number(g->currentRow());
        // The combo replaces, the menu appends.
        q->QsCmbCodigo1Change(9);
        // Operators are added at the end of the cell, not merged, so the range text from the combo
        // is followed by a second "and".
        q->PruebaToken1Click(13);
        seen << g->Cell(1, 1);
        // Starts the cell over, dropping the range text. The next three calls then add "or", the
        // column name and "=", giving "> or COD_EMPL=".
        q->QsCmbCodigo1Change(2);
        q->PruebaToken1Click(11);
        q->StringGrid1DblClick(g, 1, 1); // the column's name
        q->PruebaToken1Click(0);
        seen << g->Cell(1, 1);
        g->SetCell(1, 1, QStringLiteral("> 3 or COD_EMPL = 9"));
        // The date pop-up: the placeholder goes, an operator stays in front of the quoted date.
        g->setCurrentCell(2, 1);
        // The cell still holds just the placeholder, so the date replaces it, with no quotes since
        // no operator stands before it.
        q->QsFchQBEClick(EncodeDate(2020, 2, 1));
        seen << g->Cell(2, 1);
        // The format arrives as a menu caption, where '&' marks the shortcut key. It has to be
        // removed, or it would end up in the format; the state returns "yyyy-mm-dd".
        q->SetupFechaQBEClick(QStringLiteral("yyyy-mm-&dd"));
        g->SetCell(2, 1, QStringLiteral(">="));
        q->QsFchQBEClick(EncodeDate(2020, 2, 1));
        seen << g->Cell(2, 1);
        // A double click on the type of a date row opens the calendar.
        g->SetCell(2, 1, QString());
        // Queued before the double click, because the calendar opens and is answered inside that
        // call, while the criteria dialog is still up.
        dialogs.QueueModal(mrOk, [](QDialog* cal) {
            cal->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2021, 3, 4));
        });
        q->StringGrid1DblClick(g, 2, 2);
        seen << g->Cell(2, 1);
        // Clean: every row empty, dates show the placeholder.
        g->SetCell(0, 1, QStringLiteral("x"));
        q->SpdBttnLimpiarClick();
        seen << g->Cell(0, 1) + QLatin1Char('|') + g->Cell(1, 1) + QLatin1Char('|') + g->Cell(2, 1);
        // Clean emptied the rows, so valid expressions are typed again for the final OK. Without
        // them the dialog would ask whether to fetch every record. An expression may also name its
        // own column, as this one does after "or".
        g->SetCell(1, 1, QStringLiteral("> 3 or COD_EMPL = 9"));
        g->SetCell(2, 1, QStringLiteral(">= '2020-02-01'"));
    }));
    EXPECT_EQ(seen, QStringList({S("15"), S("xyANDxz1"), S("8"), S("1"), S("between    and and "),
                                 S("> or COD_EMPL="), S("01/02/2020"), S(">= '2020-02-01'"), S("2021-03-04"),
                                 S("||dd/mm/yyyy")}));
    // The dates typed after the change of format read with it, and the format goes back out.
    EXPECT_EQ(c.Condition, S("(NM_ENCAR.COD_EMPL > :QBE_1 OR NM_ENCAR.COD_EMPL = :QBE_2) AND "
                             "(NM_ENCAR.FEC_INIC >= :QBE_3)"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd"),
                             c.Params.ParamByName(QStringLiteral("QBE_3"))->AsDateTime()),
              S("2020-02-01"));
    EXPECT_EQ(st.FormatoFecha, S("yyyy-mm-dd"));
}

TEST_F(QbeDialogTest, OrderListBuildsTheOrderOfTheCriteria) {
    TQbeDialogState st = State();
    TQbeCriteria c;
    QStringList seen;
    ASSERT_TRUE(Run(st, c, mrOk, [&](QDialog* d) {
        TQQBE* q = Qbe(d);
        // The button adds the column of the grid's current row, with the direction of the radio
        // buttons, which start on ascending.
        q->StringGrid1->setCurrentCell(1, 1);
        q->SpdBtnCriterioClick();
        q->SpdBtnCriterioClick(); // once only
        q->RdBttnDesc->setChecked(true);
        q->StringGrid1->setCurrentCell(0, 1);
        q->SpdBtnCriterioClick();
        seen << q->Ordenamiento().join(QLatin1Char(','));
        q->ListBoxO->setCurrentRow(0);
        q->RdGrpOrdenClick(); // COD_EMPL - ASC becomes DESC
        // The selection moves along with the entry: COD_EMPL goes from first to last, and the next
        // click finds it at the end and does nothing.
        q->SpbAbajoClick();
        seen << q->Ordenamiento().join(QLatin1Char(','));
        q->SpbAbajoClick(); // already last
        q->RdBttnAsc->setChecked(true);
        q->RdGrpOrdenClick();
        // Moves COD_EMPL, ascending again, back above NOM_EMPL, which returns the list to its
        // first order.
        q->SpbArribaClick();
        seen << q->Ordenamiento().join(QLatin1Char(','));
        q->StringGrid1->setCurrentCell(2, 1);
        q->SpdBtnCriterioClick();
        // The date column was added third, so index 2 selects it. It is removed again and must not
        // appear in the final order.
        q->ListBoxO->setCurrentRow(2);
        q->SpdBttnBorradoClick();
        // An order alone is not a filter; a value is typed so that accepting does not bring up the
        // question about all records.
        q->StringGrid1->SetCell(1, 1, QStringLiteral("5"));
    }));
    EXPECT_EQ(seen, QStringList({S("COD_EMPL - ASC,NOM_EMPL - DESC"), S("NOM_EMPL - DESC,COD_EMPL - DESC"),
                                 S("COD_EMPL - ASC,NOM_EMPL - DESC")}));
    EXPECT_EQ(c.OrderBy, S("NM_ENCAR.COD_EMPL ASC, NM_ENCAR.NOM_EMPL DESC"));
}

TEST_F(QbeDialogTest, ConsultasPageShowsTheFiltersTheQueryCanTake) {
    struct Shown {
        bool page, contracts, employees, status;
    };
    // Takes the state by value, so whatever a run writes back does not reach the next one.
    const auto look = [&](TQbeDialogState st) {
        Shown s{};
        TQbeCriteria c;
        // No row is filled, so each accept asks about fetching all records and needs a Yes
        // waiting.
        dialogs.QueueMessageAnswer(IDYES);
        Run(st, c, mrOk, [&](QDialog* d) {
            TQQBE* q = Qbe(d);
            s.page = q->PageControl1->isTabVisible(1);
            s.contracts = q->PCFiltros->isTabVisible(0);
            s.employees = q->PCFiltros->isTabVisible(1);
            // isHidden tells whether the group itself was hidden. isVisible would also be false
            // just because its page is not the current one.
            s.status = !q->GBIndi->isHidden();
        });
        return s;
    };
    TQbeDialogState st = State();
    Shown s = look(st);
    EXPECT_TRUE(s.page && s.contracts && s.employees && s.status);
    st.FBoBiEmple = true;
    s = look(st);
    EXPECT_TRUE(s.page && s.contracts && !s.employees && s.status);
    // FBoBiEmple is still true here, yet the employee tab is back: when both flags are set,
    // FBoNmContr decides, and it hides the contract tab and the status group.
    st.FBoNmContr = true;
    s = look(st);
    EXPECT_TRUE(s.page && !s.contracts && s.employees && !s.status);
    st = State();
    st.Campos.removeAt(1); // no employee code
    EXPECT_FALSE(look(st).page);
    st = State();
    st.PermiteFiltro = false;
    EXPECT_FALSE(look(st).page);
}

TEST_F(QbeDialogTest, ConsultasPageKeepsAndCollectsTheExtraFilters) {
    TQbeDialogState st = State();
    st.FStValorIndicador = QStringLiteral("AJ");
    st.FBoFiltroAdicionalContr = true;
    st.Valores.FCodCcos = QStringLiteral("5");
    // The employee flag is off, so this value should neither appear in the grid nor survive the
    // run.
    st.Valores.FNomEmpl = QStringLiteral("kept only while the box is on");
    TQbeCriteria c;
    QStringList seen;
    ASSERT_TRUE(Run(st, c, mrOk, [&](QDialog* d) {
        TQQBE* q = Qbe(d);
        seen << QString::number(q->CBIndActiA->isChecked()) + QString::number(q->CBIndActiI->isChecked()) +
                    QString::number(q->CBIndActiJ->isChecked())
             << q->SGAdicContr->Cell(1, 0) + QLatin1Char('=') + q->SGAdicContr->Cell(1, 1)
             << QString::number(q->SGAdicContr->isEnabled()) + QString::number(q->SGAdicEmple->isEnabled())
             << q->SGAdicEmple->Cell(0, 0) + QLatin1Char('=') + q->SGAdicEmple->Cell(0, 1);
        // The employee box on with nothing typed is no filter; the status letters go in order.
        q->CBAdicEmple->setChecked(true);
        q->CBAdicEmpleClick();
        q->CBIndActiB->setChecked(true);
        // Row 19 of the contract grid is the one stored in FFecCont.
        q->SGAdicContr->SetCell(19, 1, QStringLiteral("01/02/2020"));
        q->SpdBttnAceptar->Click();
    }));
    EXPECT_EQ(seen, QStringList({S("101"), S("Centro de Costo=5"), S("10"), S("Nombres=")}));
    // The letter of the newly checked box comes after the two already there, so the order is not
    // alphabetical.
    EXPECT_EQ(st.FStValorIndicador, S("AJB"));
    EXPECT_TRUE(st.FBoFiltroAdicionalContr);
    // Although its box was checked, the flag goes back to false because the employee grid was left
    // empty.
    EXPECT_FALSE(st.FBoFiltroAdicionalEmple);
    EXPECT_EQ(st.Valores.FCodCcos, S("5"));
    EXPECT_EQ(st.Valores.FFecCont, S("01/02/2020"));
    EXPECT_EQ(st.Valores.FNomEmpl, QString());
    EXPECT_EQ(dialogs.Count(ScriptedDialogs::Kind::MessageBox), 0);

    // Unchecking a box empties its grid.
    TQbeCriteria again;
    // With the contract filters gone, the status letters kept in the state still count as a
    // filter, so no answer needs to be queued.
    ASSERT_TRUE(Run(st, again, mrOk, [](QDialog* d) {
        TQQBE* q = Qbe(d);
        q->CBAdicContr->setChecked(false);
        q->CBAdicContrClick();
        q->SpdBttnAceptar->Click();
    }));
    EXPECT_FALSE(st.FBoFiltroAdicionalContr);
    EXPECT_EQ(st.Valores.FCodCcos, QString());
    EXPECT_EQ(st.FStValorIndicador, S("AJB"));
}

TEST_F(QbeDialogTest, InstalledFactoryMakesTheDialogForEveryButton) {
    // Keeps a copy of the factory, which is shared by the whole program, so that it can be put
    // back at the end and other tests do not get this dialog.
    TQbeDialogFactory previous = QbeCriteriaDialogFactory();
    InstallQbeDialog();
    ASSERT_TRUE(bool(QbeCriteriaDialogFactory()));
    std::unique_ptr<IQbeCriteriaDialog> dlg = QbeCriteriaDialogFactory()(owner.get());
    // The factory returns the interface, so a cast is needed to check that the object behind it is
    // the real dialog.
    auto* q = dynamic_cast<TQQBE*>(dlg.get());
    ASSERT_NE(q, nullptr);
    // The form is the Qt parent, but the unique_ptr deletes the dialog first, at the end of the
    // test. A deleted QObject leaves its parent's list of children, so it is not deleted twice.
    EXPECT_EQ(q->parentWidget(), owner.get());
    QbeCriteriaDialogFactory() = previous;
}
