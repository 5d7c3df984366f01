/*
 * Each test scripts what a user does in the criteria dialog, then checks the list, the grid, the
 * resulting criteria and the .qqb files on disk, which it reads as plain ini files. The fixture
 * points the saved-query folder at a temporary directory, and every run opens a new dialog on a
 * fresh state, so a query can pass from one opening to the next only through its file. A callback
 * must be queued before the dialog opens, because it runs while the dialog is modal. The last test
 * leaves the dialog out and works on the store directly.
 */
#include "framework/qbe/UQbeDialog.h"
#include "framework/qbe/UQbeDialogArchivo.h"
#include "platform/core/IniFiles.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The saved queries of the criteria dialog: files of the user's own, one folder per form, saved,
// listed, loaded, renamed and deleted from the dialog's history.

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The order of the columns gives the grid rows the tests write to: row 0 is NOM_EMPL, row 1
// COD_EMPL and row 2 FEC_INIC. The expression goes in cell column 1.
TQbeDialogState State() {
    TQbeDialogState st;
    st.FStTabla = QStringLiteral("NM_ENCAR");
    st.FormatoFecha = QStringLiteral("dd/mm/yyyy");
    st.Campos = {{S("NOM_EMPL"), S("Nombre"), S("S"), {}},
                 {S("COD_EMPL"), S("Empleado"), S("I"), {}},
                 {S("FEC_INIC"), S("Fecha de Inicio"), S("D"), {}}};
    return st;
}

QStringList Captions(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class QbeDialogConsultasTest : public ::testing::Test {
protected:
    // The folder's path is only worked out here, not created: the first test expects it to be
    // absent until a query is saved.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetQbeCarpetaConsultas(dir.path());
        owner = std::make_unique<TForm>(nullptr, QStringLiteral("FrmPrueba"));
        folder = QDir(dir.path()).filePath(QStringLiteral("TForm")); // the owner's class
    }
    // The folder setting outlives the fixture but the temporary directory does not, so it is
    // cleared after each test.
    void TearDown() override { SetQbeCarpetaConsultas(QString()); }

    // Opens the dialog once: `fill` acts as the user, then the dialog closes with `result`. The
    // criteria come back in `c`, and tests that accept with mrOk expect true.
    bool Run(TQbeCriteria& c, int result, const std::function<void(TQQBE*)>& fill) {
        dialogs.QueueModal(result, [fill](QDialog* d) { fill(qobject_cast<TQQBE*>(d)); });
        TQbeDialogState st = State();
        TQQBE dlg(owner.get());
        return dlg.FboGn_LlamarQBE(st, c);
    }
    QString File(const char* name) const { return QDir(folder).filePath(S(name) + QStringLiteral(".qqb")); }

    QTemporaryDir dir;
    QString folder;
    InstalledScriptedDialogs dialogs;
    std::unique_ptr<TForm> owner;
};

} // namespace

TEST_F(QbeDialogConsultasTest, SavedQueryComesBackThroughItsFile) {
    TQbeCriteria c;
    QStringList before;
    // The run is cancelled on purpose: the query is written when the new-query button is clicked,
    // so it must survive without the dialog being accepted.
    Run(c, mrCancel, [&](TQQBE* q) {
        before << QString::number(q->LstVwConsulta->count()) << QString::number(QFileInfo::exists(folder));
        q->StringGrid1->SetCell(0, 1, QStringLiteral("O'BRIEN"));
        // An ini value has to fit on one line. The run of two line breaks becomes a single space,
        // which joins the one already before "or" and gives "5  or 7" with two spaces.
        q->StringGrid1->SetCell(1, 1, QStringLiteral("5\r\n\r\n or 7")); // typed over two lines
        // The order button works on the current row, so selecting row 1 is what makes the entry
        // "COD_EMPL - ASC".
        q->StringGrid1->setCurrentCell(1, 1);
        q->SpdBtnCriterioClick();
        q->SpdBttnNuevaClick();
        before << Captions(q->LstVwConsulta).join(QLatin1Char(',')) << QString::number(q->Consultas());
    });
    EXPECT_EQ(before, QStringList({S("0"), S("0"), S("SQL001"), S("1")}));

    // The file: one line per criterion, the order under its positions, no date placeholder.
    ASSERT_TRUE(QFileInfo::exists(File("SQL001")));
    {
        TIniFile ini(File("SQL001"));
        // FEC_INIC is missing because its cell held nothing but the date mask.
        EXPECT_EQ(ini.ReadSection(QStringLiteral("SQL")), QStringList({S("NOM_EMPL"), S("COD_EMPL")}));
        EXPECT_EQ(ini.ReadString(QStringLiteral("SQL"), QStringLiteral("NOM_EMPL"), {}), S("O'BRIEN"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("SQL"), QStringLiteral("COD_EMPL"), {}), S("5  or 7"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("ORDER"), QStringLiteral("0"), {}), S("COD_EMPL - ASC"));
    }

    // Listed at the next opening; loading it fills the grid and the order, and runs nothing until
    // accepted.
    QStringList after;
    ASSERT_TRUE(Run(c, mrOk, [&](TQQBE* q) {
        after << Captions(q->LstVwConsulta).join(QLatin1Char(',')) << q->StringGrid1->Cell(0, 1);
        q->LstVwConsultaClick(q->LstVwConsulta->item(0));
        after << q->StringGrid1->Cell(0, 1) << q->StringGrid1->Cell(1, 1) << q->StringGrid1->Cell(2, 1)
              << q->Ordenamiento().join(QLatin1Char(','))
              << q->LstVwConsulta->item(0)->data(Qt::UserRole + 1).toString();
    }));
    EXPECT_EQ(after, QStringList({S("SQL001"), QString(), S("O'BRIEN"), S("5  or 7"), S("dd/mm/yyyy"),
                                  S("COD_EMPL - ASC"), S("1")}));
    // Parameters are numbered across the columns: the name takes QBE_1, and "5  or 7" splits into
    // QBE_2 and QBE_3. The date row, still showing its mask, adds no condition.
    EXPECT_EQ(c.Condition, S("(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1)) AND "
                             "(NM_ENCAR.COD_EMPL = :QBE_2 OR NM_ENCAR.COD_EMPL = :QBE_3)"));
    EXPECT_EQ(c.Params.ParamByName(QStringLiteral("QBE_1"))->AsString(), S("O'BRIEN"));
    EXPECT_EQ(c.OrderBy, S("NM_ENCAR.COD_EMPL ASC"));
}

TEST_F(QbeDialogConsultasTest, LoadingRewritesTheMaskOfAnotherDateFormat) {
    // No query has been saved yet, so the folder has to be made before a file can be written into
    // it by hand.
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        TIniFile ini(File("SQL001"));
        ini.WriteString(QStringLiteral("SQL"), QStringLiteral("FEC_INIC"), QStringLiteral("yyyy/mm/dd"));
        // FEC_OTRA is not among the columns of State(), so both its criterion and its order entry
        // must be ignored.
        ini.WriteString(QStringLiteral("SQL"), QStringLiteral("FEC_OTRA"), QStringLiteral("not offered"));
        ini.WriteString(QStringLiteral("ORDER"), QStringLiteral("0"), QStringLiteral("NOM_EMPL - DESC"));
        ini.WriteString(QStringLiteral("ORDER"), QStringLiteral("1"), QStringLiteral("FEC_OTRA - ASC"));
    }
    TQbeCriteria c;
    QString shown;
    dialogs.QueueMessageAnswer(IDYES); // only placeholders: nothing typed
    ASSERT_TRUE(Run(c, mrOk, [&](TQQBE* q) {
        q->LstVwConsultaClick(q->LstVwConsulta->item(0));
        shown = q->StringGrid1->Cell(2, 1);
    }));
    EXPECT_EQ(shown, S("dd/mm/yyyy"));
    // The file itself must hold the new mask as well, not just the grid.
    EXPECT_EQ(TIniFile(File("SQL001")).ReadString(QStringLiteral("SQL"), QStringLiteral("FEC_INIC"), {}),
              S("dd/mm/yyyy"));
    EXPECT_TRUE(c.Condition.isEmpty());
    // Entries of columns that are no longer offered take no part in the order.
    EXPECT_EQ(c.OrderBy, S("NM_ENCAR.NOM_EMPL DESC"));
}

TEST_F(QbeDialogConsultasTest, HistoryRenamesDeletesAndMovesThroughTheQueries) {
    TQbeCriteria c;
    QStringList seen;
    Run(c, mrCancel, [&](TQQBE* q) {
        q->StringGrid1->SetCell(0, 1, QStringLiteral("a"));
        q->SpdBttnNuevaClick();
        q->StringGrid1->SetCell(0, 1, QStringLiteral("b"));
        q->SpdBttnNuevaClick();
        q->StringGrid1->SetCell(0, 1, QStringLiteral("c"));
        q->SpdBttnNuevaClick();
        // Moving: none focused shows the first; past the ends nothing moves.
        q->SpdBttnAnteriorClick(q->SpdBttnSiguiente);
        seen << q->StringGrid1->Cell(0, 1);
        // From "a" the three moves go to "b", to "c", and then nowhere, so the cell still reads
        // "c".
        q->SpdBttnAnteriorClick(q->SpdBttnSiguiente);
        q->SpdBttnAnteriorClick(q->SpdBttnSiguiente);
        q->SpdBttnAnteriorClick(q->SpdBttnSiguiente);
        seen << q->StringGrid1->Cell(0, 1);
        // One handler serves both buttons; the button passed in decides the direction.
        q->SpdBttnAnteriorClick(q->SpdBttnAnterior);
        seen << q->StringGrid1->Cell(0, 1);

        // Renamed in place; names that would leave the folder or take another query's are refused.
        QListWidgetItem* first = q->LstVwConsulta->item(0);
        // Changing the item's text is what renames the query, and the surrounding spaces are
        // trimmed.
        first->setText(QStringLiteral("  Mis ingenieros "));
        // After each refusal the item must already show its former name again, so "Mis ingenieros"
        // is expected four times.
        for (const char* bad : {"../fuera", "SQL002", "a/b", ""}) {
            first->setText(S(bad));
            seen << first->text();
        }
        seen << Captions(q->LstVwConsulta).join(QLatin1Char(','));

        // Deleted: the next new query does not take the name of one still there.
        q->LstVwConsulta->setCurrentRow(1);
        q->SpdBttnBorraConsultaClick();
        seen << Captions(q->LstVwConsulta).join(QLatin1Char(',')) << QString::number(q->Consultas());
        q->StringGrid1->SetCell(0, 1, QStringLiteral("d"));
        // Two queries are left, but SQL003 is still in use and the freed SQL002 is not given out
        // again, so the new one is SQL004.
        q->SpdBttnNuevaClick();
        seen << Captions(q->LstVwConsulta).join(QLatin1Char(','));
    });
    EXPECT_EQ(seen, QStringList({S("a"), S("c"), S("b"), S("Mis ingenieros"), S("Mis ingenieros"),
                                 S("Mis ingenieros"), S("Mis ingenieros"), S("Mis ingenieros,SQL002,SQL003"),
                                 S("Mis ingenieros,SQL003"), S("2"), S("Mis ingenieros,SQL003,SQL004")}));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.qqb")}, QDir::Files, QDir::Name),
              QStringList({S("Mis ingenieros.qqb"), S("SQL003.qqb"), S("SQL004.qqb")}));
    // Taken as a path from the form's folder, "../fuera" would have landed one level up, directly
    // in the temporary directory.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("fuera.qqb"))));
    EXPECT_EQ(TIniFile(File("SQL004")).ReadSection(QStringLiteral("SQL")), QStringList{S("NOM_EMPL")});
    const QStringList refusals = dialogs.Texts(ScriptedDialogs::Kind::MessageBox);
    // Four bad names, four messages. The assertion stops the test before a shorter list is
    // indexed.
    ASSERT_EQ(refusals.size(), 4);
    EXPECT_EQ(refusals[0], S("El nombre \"../fuera\" no es válido para una consulta."));
    EXPECT_EQ(refusals[1], S("Ya existe una consulta con el nombre \"SQL002\"."));
}

TEST_F(QbeDialogConsultasTest, SavingAQueryReplacesTheWholeFile) {
    const TQbeConsultasGuardadas store(QStringLiteral("TFrmNmEncar"));
    EXPECT_EQ(store.Carpeta(), QDir(dir.path()).filePath(QStringLiteral("TFrmNmEncar")));
    EXPECT_TRUE(store.Lista().isEmpty());
    QList<TArCampos> campos = State().Campos;
    campos[0].lStValoCampo = QStringLiteral("a");
    campos[1].lStValoCampo = QStringLiteral("5");
    store.Guardar(QStringLiteral("SQL001"), campos, {S("COD_EMPL - ASC"), S("NOM_EMPL - DESC")});
    // The second save has one criterion and one order entry fewer. Had it merged with the old
    // file, the "5" of COD_EMPL and a second order entry would come back on loading.
    campos[1].lStValoCampo.clear();
    store.Guardar(QStringLiteral("SQL001"), campos, {S("NOM_EMPL - ASC")});
    // Starts from blank columns, so whatever value is found afterwards was read from the file.
    QList<TArCampos> loaded = State().Campos;
    QStringList orden;
    store.Cargar(QStringLiteral("SQL001"), loaded, orden, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(loaded[0].lStValoCampo, S("a"));
    EXPECT_EQ(loaded[1].lStValoCampo, QString());
    EXPECT_EQ(orden, QStringList{S("NOM_EMPL - ASC")});
    // SQL001 is taken, so the next free name is SQL002.
    EXPECT_EQ(store.NombreNuevo(1), S("SQL002"));
    EXPECT_FALSE(TQbeConsultasGuardadas::NombreValido(S("..")));
    EXPECT_FALSE(TQbeConsultasGuardadas::NombreValido(QString(65, QLatin1Char('x'))));
    EXPECT_TRUE(TQbeConsultasGuardadas::NombreValido(S("Ingenieros año 2020")));
    EXPECT_TRUE(store.Borrar(QStringLiteral("SQL001")));
    // The file went with the first call, so deleting it again reports false.
    EXPECT_FALSE(store.Borrar(QStringLiteral("SQL001")));
}
