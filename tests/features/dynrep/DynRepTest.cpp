/*
 * Exercises the user-made reports of a program from choosing fields to editing and deleting what
 * was kept, against a real test server. A generator is started on a master dataset, fields move
 * from the available to the chosen list, Generar builds the layout, and GuardarReporte stores it
 * as a row of GN_DREPO, which AbrirReporteDinamico can run later. Dialogs are scripted: each test
 * queues the answers and handlers before the call that opens them. Rows are written and checked
 * through separate connections, so the tests judge the table and not the dialog's own dataset.
 */
#include "features/dynrep/UDReport.h"
#include "features/dynrep/UEditarDRepo.h"
#include "features/dynrep/UEliminarDRepo.h"

#include "../FeaturesTestSupport.h"
#include "../report/ReportTestSupport.h"

#include "features/MontoEscrito.h"
#include "features/report/BandReport.h"
#include "features/report/ReportDesigner.h"
#include "features/report/ReportErrors.h"
#include "features/report/ReportPreview.h"
#include "features/report/ReportQuery.h"
#include "framework/controls/QsLsCod.h"
#include "framework/data/USClientDataSet.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DialogService.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Mixed case on purpose: the rows are stored in upper case, and every search for the program must
// ignore case.
const QString kProg = QStringLiteral("QNmEncar");
const QString kTitulo = QStringLiteral("Encargos Temporales");
const QString kPregGuardar = QStringLiteral("Desea Guardar Este Diseño de Reporte?");

class DynRepTest : public ServerDbTest {
protected:
    // The server comes first and the scripted dialogs on top of it; TearDown takes them apart in
    // the reverse order.
    void SetUp() override {
        ServerDbTest::SetUp();
        FDialogs = std::make_unique<InstalledScriptedDialogs>();
    }
    void TearDown() override {
        FDialogs.reset();
        ServerDbTest::TearDown();
    }

    // The master dataset with the 14 business columns, the audit columns and two never offered.
    TClientDataSet& Master() {
        // Built on first use and owned by the fixture, so every generator of a test works on the
        // same dataset and none outlives it.
        if (!FFull) {
            FFull =
                MakeMaster(60, 11, {"COD_EMPR", "ACT_USUA", "ACT_ESTA", "ACT_HORA", "CAS_CONT", "OCULTO"});
            // A field marked invisible is not offered even to auditors.
            FFull->FieldByName(QStringLiteral("OCULTO"))->SetVisible(false);
        }
        return *FFull;
    }

    std::unique_ptr<TFrmUDRepor> Generador(bool audit = false, qint16 company = 1) {
        auto f = std::make_unique<TFrmUDRepor>();
        // The generator needs its connection, company, user and title before the fields are
        // loaded. Company 1 is the default here; auditing decides whether the audit columns are
        // offered.
        f->IniciarReporteDinamico(&Conn(), company, kProg, QStringLiteral("DEMO"), kTitulo, audit, &Master());
        f->CargarCampos(&Master());
        return f;
    }
    // Takes the first n fields of those still available. The argument false moves just the marked
    // ones; true would move the whole list.
    static void Elegir(TFrmUDRepor& f, int n) {
        for (int i = 0; i < n; ++i)
            f.QLCDisp->SetSelected(i, true);
        f.SeleccionarCampo(false);
    }
    // Puts a report into the table without any dialog. An empty plan is stored as null, for
    // reports without a definition. The fixed old date and the state 'A' let a test see whether a
    // later save really wrote the audit columns.
    void InsertRow(const QString& prog, int rmt, const QString& name, const QByteArray& plan = {}) {
        auto db = Server().OpenDb();
        Db::Exec(*db,
                 QStringLiteral(
                     "INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, "
                     "RUT_DREP, REP_PLAN) VALUES ('DEMO', :H, 'A', :F, :R, :N, :U, :P)"),
                 {{QStringLiteral("H"), Variant(EncodeDate(2026, 1, 2))},
                  {QStringLiteral("F"), prog},
                  {QStringLiteral("R"), rmt},
                  {QStringLiteral("N"), name},
                  {QStringLiteral("U"), DynRep::kRutDrep},
                  {QStringLiteral("P"), plan.isEmpty() ? Variant::Null() : Variant(plan)}});
    }
    // Tests read the columns by position: 0 program, 1 number, 2 name, 3 state, 4 user, 5 route, 6
    // definition, 7 time. The condition goes into the SQL as it is, so pass fixed text only.
    Db::TRows Rows(const QString& where = QStringLiteral("1=1")) {
        auto db = Server().OpenDb();
        return Db::Query(*db,
                         QStringLiteral("SELECT FOR_DREP, RMT_DREP, NOM_DREP, ACT_ESTA, ACT_USUA, RUT_DREP, "
                                        "REP_PLAN, ACT_HORA FROM GN_DREPO WHERE ") +
                             where + QStringLiteral(" ORDER BY RMT_DREP"));
    }

    std::unique_ptr<InstalledScriptedDialogs> FDialogs;
    std::unique_ptr<TClientDataSet> FFull;
};

TEST_P(DynRepTest, FieldChooserOffersVisibleFieldsAndAuditOnlyToAuditors) {
    auto f = Generador(false);
    EXPECT_EQ(f->Caption(), QStringLiteral("Tervix - ") + kTitulo);
    ASSERT_EQ(f->QLCDisp->Count(), 14);
    EXPECT_EQ(f->QLCDisp->Codigo(0), QStringLiteral("CODIGO"));
    EXPECT_EQ(f->QLCDisp->item(0)->text(), QStringLiteral("Código"));
    auto g = Generador(true);
    QStringList codes;
    for (int i = 0; i < g->QLCDisp->Count(); ++i)
        codes << g->QLCDisp->Codigo(i);
    // The 14 business columns keep positions 0 to 13, and the audit columns follow them.
    EXPECT_EQ(codes.mid(14), (QStringList{"COD_EMPR", "ACT_USUA", "ACT_ESTA", "ACT_HORA"}));
    // Moving keeps list order and appends to the end of the other list.
    g->QLCDisp->SetSelected(2, true);
    g->QLCDisp->SetSelected(0, true);
    g->SeleccionarCampo(false);
    EXPECT_EQ(g->QLCSele->Codigo(0), QStringLiteral("CODIGO"));
    EXPECT_EQ(g->QLCSele->Codigo(1), QStringLiteral("VALOR"));
    g->DisponerCampo(true);
    EXPECT_EQ(g->QLCSele->Count(), 0);
    // Fields given back land at the end of the available list and not at their old place; only a
    // save restores the dataset's order.
    EXPECT_EQ(g->QLCDisp->Codigo(g->QLCDisp->Count() - 1), QStringLiteral("VALOR"));
}

TEST_P(DynRepTest, GeneratedLayoutFollowsTheFieldCount) {
    struct Case {
        int fields;
        bool landscape;
        double bandWidth;
    };
    // Nine fields are the last to fit in portrait and ten the first to turn the page; 13 is the
    // most allowed and 1 the least.
    for (const Case c :
         {Case{9, false, 740.41}, Case{10, true, 980.41}, Case{13, true, 980.41}, Case{1, false, 740.41}}) {
        auto f = Generador();
        Elegir(*f, c.fields);
        f->Generar();
        EXPECT_TRUE(f->GeneroReporte());
        EXPECT_TRUE(f->BtnPreview->isEnabled() && f->BtnDiseno->isEnabled() && f->BtnGuardar->isEnabled());
        TReportDefinition& d = f->frxRptDesign->Definition();
        EXPECT_EQ(d.page.orientation == TReportOrientation::Landscape, c.landscape) << c.fields;
        const TReportBand* h = d.FindBand(QStringLiteral("Header1"));
        const TReportBand* m = d.FindBand(QStringLiteral("MasterData1"));
        EXPECT_NEAR(h->width, c.bandWidth, 0.01);
        EXPECT_NEAR(m->width, c.bandWidth, 0.01);
        EXPECT_TRUE(h->stretch && m->stretch);
        EXPECT_EQ(m->dataSet, QStringLiteral("QryDatos"));
        ASSERT_EQ(int(h->objects.size()), c.fields + 1); // the silver strip stays first
        ASSERT_EQ(int(m->objects.size()), c.fields);
        QSet<QString> names;
        // The band is shared out evenly: 9 fields on 740.41 get about 82.27 each, 13 on 980.41
        // about 75.42. With left = w * i the last column ends at the band's right edge.
        const double w = h->width / c.fields;
        for (int i = 0; i < c.fields; ++i) {
            // The title is one place further on, because the strip holds index 0 of the header.
            const TReportObject& t = h->objects[size_t(i + 1)];
            const TReportObject& v = m->objects[size_t(i)];
            EXPECT_EQ(t.text, f->QLCSele->item(i)->text());
            EXPECT_EQ(v.dataField, f->QLCSele->Codigo(i).toUpper());
            EXPECT_EQ(v.dataSet, QStringLiteral("QryDatos"));
            for (const TReportObject* o : {&t, &v}) {
                EXPECT_DOUBLE_EQ(o->width, w);
                EXPECT_DOUBLE_EQ(o->left, w * i);
                EXPECT_DOUBLE_EQ(o->height, 15.12);
                EXPECT_DOUBLE_EQ(o->top, 0);
                EXPECT_EQ(o->font.sizePt, 8);
                EXPECT_EQ(o->vAlign, TReportVAlign::Center);
                EXPECT_EQ(o->stretch, TReportStretch::MaxHeight);
                names.insert(o->name);
            }
            EXPECT_TRUE(t.font.bold);
            EXPECT_EQ(t.hAlign, TReportHAlign::Center);
            EXPECT_FALSE(v.font.bold);
            EXPECT_EQ(v.hAlign, TReportHAlign::Justify);
        }
        // A set drops repeats, so this size proves that titles and values all have different
        // names, which FindObject needs to tell them apart.
        EXPECT_EQ(names.size(), 2 * c.fields);
        EXPECT_EQ(d.FindObject(QStringLiteral("Memo8"))->fill, QColor(0xC0, 0xC0, 0xC0));
    }
}

TEST_P(DynRepTest, NoFieldOrMoreThanThirteenAreRefused) {
    auto f = Generador();
    try {
        f->Generar();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No Ha Seleccionado ningún Campo."));
    }
    // One field above the limit of 13.
    Elegir(*f, 14);
    try {
        f->Generar();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral(
                      "Para un correcto diseño automático del reporte, solo se permite seleccionar un "
                      "máximo de 13 campos. Durante el diseño del mismo podrá modificar la presentación y "
                      "cantidad de campos."));
    }
    // Both refusals happen before anything is built: no bands, no generated flag and no button
    // that would act on a layout.
    EXPECT_FALSE(f->GeneroReporte());
    EXPECT_FALSE(f->BtnGuardar->isEnabled());
    EXPECT_TRUE(f->frxRptDesign->Definition().bands.empty());
}

TEST_P(DynRepTest, VariablesAndTheAmountInWords) {
    auto f = Generador();
    Variant v;
    // The result tells whether the generator knows the variable; its value comes back in v.
    ASSERT_TRUE(f->frxRptDesignGetValue(QStringLiteral("gStTitulo"), v));
    EXPECT_EQ(v.AsString(), QStringLiteral("Reporte Dinámico ") + kTitulo);
    ASSERT_TRUE(f->frxRptDesignGetValue(QStringLiteral("gStCodUsua"), v));
    EXPECT_EQ(v.AsString(), QStringLiteral("DEMO"));
    ASSERT_TRUE(f->frxRptDesignGetValue(QStringLiteral("gStNomProg"), v));
    EXPECT_EQ(v.AsString(), kProg);
    ASSERT_TRUE(f->frxRptDesignGetValue(QStringLiteral("gStDefinicion"), v));
    EXPECT_EQ(v.AsString(), QString());
    // These two names are not served here, and the false result says so instead of giving an empty
    // value.
    EXPECT_FALSE(f->frxRptDesignGetValue(QStringLiteral("gStDateFormat"), v));
    EXPECT_FALSE(f->frxRptDesignGetValue(QStringLiteral("gSmCodEmpr"), v));
    Elegir(*f, 3);
    f->Generar();
    // The function is declared in mixed case and called in lower case, so names match in any case.
    // 1234.5 is exact in binary, so passing through the report's number type cannot change the
    // words.
    EXPECT_EQ(f->frxRptDesign->Calc(QStringLiteral("valorescrito(1234.5)")).AsString(),
              ValorEscrito(1234.5L));
    ASSERT_EQ(f->frxRptDesign->Functions().size(), 1u);
    EXPECT_EQ(f->frxRptDesign->Functions()[0].declaration,
              QStringLiteral("Function ValorEscrito(pExValor:Extended):string;"));
    EXPECT_EQ(f->frxRptDesign->Functions()[0].category, QStringLiteral("Funciones Tervix"));
}

TEST_P(DynRepTest, DefaultNameAndNextNumberAreComputedApart) {
    {
        auto f = Generador();
        f->NombrePorDefecto();
        // With no rows of the program, both the default name and the next number start at 1.
        EXPECT_EQ(f->EdtNomRepo->text(), QStringLiteral("Reporte Dinámico 1"));
        EXPECT_EQ(f->MaximoForma(kProg), 1);
    }
    InsertRow(QStringLiteral("QNMENCAR"), 1, QStringLiteral("Uno"));
    InsertRow(QStringLiteral("qnmencar"), 2, QStringLiteral("Dos"));
    InsertRow(QStringLiteral("QNMENCAR"), 5, QStringLiteral("Cinco"));
    InsertRow(QStringLiteral("OTRO"), 9, QStringLiteral("Ajeno"));
    auto f = Generador();
    f->NombrePorDefecto();
    // The name counts the program's rows, here 3 in either case, plus one. The number is the
    // highest plus one, 5 + 1 = 6, so a gap in the numbers makes them differ. The row of OTRO
    // counts for neither.
    EXPECT_EQ(f->EdtNomRepo->text(), QStringLiteral("Reporte Dinámico 4"));
    // Writes a list as code=text in its current order, so that one comparison covers contents and
    // order.
    const auto codigos = [](TQsListCodigo* l) {
        QStringList out;
        for (int i = 0; i < l->Count(); ++i)
            out << l->Codigo(i) + u'=' + l->item(i)->text();
        return out;
    };
    const QStringList todos = codigos(f->QLCDisp);
    // Chosen out of order, with one given back by hand (it went to the end of the list).
    for (int i : {5, 1, 3, 0})
        f->QLCDisp->SetSelected(i, true);
    // The marked fields arrive as 0, 1, 3, 5 of the original list. Field 1 is then given back,
    // goes to the end of the available ones and is chosen again, which leaves 0, 3, 5, 1. Both
    // lists are now out of the dataset's order, so the check after the save shows a real
    // restoring.
    f->SeleccionarCampo(false);
    f->QLCSele->SetSelected(1, true);
    f->DisponerCampo(false);
    f->QLCDisp->SetSelected(f->QLCDisp->Count() - 1, true);
    f->SeleccionarCampo(false);
    ASSERT_EQ(f->QLCSele->Count(), 4);
    f->Generar();
    // The question is asked inside GuardarReporte, so its answer has to be waiting already.
    FDialogs->QueueMessageAnswer(IDYES);
    f->GuardarReporte();
    EXPECT_EQ(FDialogs->Texts(),
              (QStringList{kPregGuardar,
                           QStringLiteral("El Reporte Dinámico \"Reporte Dinámico 4\" quedó guardado.")}));
    EXPECT_EQ(FDialogs->History().back().caption, kTitulo);
    EXPECT_TRUE(f->CreoReporte());
    // Every field is offered again, in the dataset's order.
    EXPECT_EQ(f->QLCSele->Count(), 0);
    EXPECT_EQ(codigos(f->QLCDisp), todos);
    // The save discards the layout along with the choice; the buttons stay off until Generar runs
    // again.
    EXPECT_FALSE(f->BtnGuardar->isEnabled() || f->BtnPreview->isEnabled() || f->BtnDiseno->isEnabled());
    // The name in the box is not worked out again after a save.
    EXPECT_EQ(f->EdtNomRepo->text(), QStringLiteral("Reporte Dinámico 4"));
    const Db::TRows rows = Rows(QStringLiteral("RMT_DREP = 6"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].AsString(), QStringLiteral("QNMENCAR"));
    EXPECT_EQ(rows[0][2].AsString(), QStringLiteral("Reporte Dinámico 4"));
    EXPECT_EQ(rows[0][3].AsString().trimmed(), QStringLiteral("A"));
    EXPECT_EQ(rows[0][4].AsString().trimmed(), QStringLiteral("DEMO"));
    EXPECT_EQ(rows[0][5].AsString(), DynRep::kRutDrep);
    // Dates are counted in days, so this allows one hour between the stored time and the test's
    // clock.
    EXPECT_LT(std::abs(rows[0][7].AsDateTime() - Now()), 1.0 / 24);
    // The stored bytes must load again as a definition, with one value for each of the 4 chosen
    // fields.
    TReportDefinition back = TReportDefinition::Load(rows[0][6].AsBytes());
    EXPECT_EQ(back.FindBand(QStringLiteral("MasterData1"))->objects.size(), 4u);

    // Answering No saves nothing and says nothing, but gives the choice back all the same.
    Elegir(*f, 2);
    f->Generar();
    FDialogs->QueueMessageAnswer(IDNO);
    f->GuardarReporte();
    // Still the three inserted rows and the one saved; the third text is the question itself.
    EXPECT_EQ(Rows(QStringLiteral("UPPER(FOR_DREP) = 'QNMENCAR'")).size(), 4u);
    EXPECT_EQ(FDialogs->Texts().size(), 3);
    EXPECT_EQ(f->QLCSele->Count(), 0);
    EXPECT_EQ(codigos(f->QLCDisp), todos);
}

// The flag tells that some report was saved while the dialog was open, so a later failure must not
// clear it.
TEST_P(DynRepTest, FailedSaveLeavesTheDialogAsItWasAndKeepsTheSavedFlag) {
    auto f = Generador();
    f->NombrePorDefecto();
    Elegir(*f, 2);
    f->Generar();
    FDialogs->QueueMessageAnswer(IDYES);
    f->GuardarReporte();
    ASSERT_TRUE(f->CreoReporte());
    Elegir(*f, 3);
    f->Generar();
    f->EdtNomRepo->setText(QString()); // NOM_DREP is required: the row is refused
    FDialogs->QueueMessageAnswer(IDYES);
    try {
        f->GuardarReporte();
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error al guardar el Reporte Dinámico: ")))
            << e.what();
    }
    EXPECT_TRUE(f->CreoReporte());
    // The choice and the save button stay, so the user can correct the name and try again without
    // generating anew.
    EXPECT_EQ(f->QLCSele->Count(), 3);
    EXPECT_TRUE(f->BtnGuardar->isEnabled());
    // The refused row is taken out of the dataset: no edit is left open and no change is pending
    // that the next save would send again.
    EXPECT_EQ(f->QrDRepo->State(), dsBrowse);
    EXPECT_EQ(f->QrDRepo->ChangeCount(), 0);
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_P(DynRepTest, SavedReportRunsAndPrintsEveryRowToPdf) {
    auto f = Generador();
    f->NombrePorDefecto();
    Elegir(*f, 4);
    f->Generar();
    FDialogs->QueueMessageAnswer(IDYES);
    f->GuardarReporte();

    // Run the kept report as the menu entry does: a fresh generator, no dialog shown.
    auto run = Generador(false, 0); // company 0: the default company's header
    QString pdf;
    QTemporaryDir dir;
    int pages = 0;
    // The page count is taken while the preview is open, because it belongs to the call below and
    // may be gone after it.
    FDialogs->QueueModal(mrOk, [&](QDialog* d) {
        auto* preview = qobject_cast<TReportPreview*>(d);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->windowTitle(), Application().Title());
        EXPECT_FALSE(preview->windowFlags() & Qt::WindowMinimizeButtonHint);
        pages = preview->PageCount();
    });
    // Number 1 is the one the first save got in an empty table.
    run->AbrirReporteDinamico(1);
    EXPECT_GE(pages, 2);
    pdf = dir.filePath(QStringLiteral("reporte.pdf"));
    run->frxRptDesign->ExportPdf(pdf);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Reporte Dinámico ") + kTitulo));
    EXPECT_TRUE(text.contains(QStringLiteral("COMPAÑIA DE DEMOSTRACION UNO S.A.")));
    for (const char* col : {"Código", "Nombre", "Valor", "Col4"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(col))) << col;
    // The names are numbered with three digits, from NOMBRE 001 to NOMBRE 060. Finding all of them
    // shows that no row is lost where the pages break.
    for (int r = 1; r <= 60; ++r)
        EXPECT_TRUE(text.contains(QStringLiteral("NOMBRE %1").arg(r, 3, 10, QLatin1Char('0')))) << r;
    EXPECT_TRUE(text.contains(QStringLiteral("Página: 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Página: %1").arg(pages)));
    EXPECT_TRUE(text.contains(QStringLiteral("Usuario: DEMO")));
    // The extracted text has one form feed per page, which ties the PDF to the page count of the
    // preview.
    EXPECT_EQ(text.count(QLatin1Char('\f')), pages);
    // Setting this variable to a path keeps a copy of the PDF to look at; it does not change the
    // test's result.
    if (qEnvironmentVariableIsSet("ZEL_REPORT_SAMPLE"))
        QFile::copy(pdf, qEnvironmentVariable("ZEL_REPORT_SAMPLE"));

    // A missing number or an empty definition does nothing.
    InsertRow(kProg.toUpper(), 7, QStringLiteral("Vacío"));
    const size_t shown = FDialogs->History().size();
    run->AbrirReporteDinamico(99);
    run->AbrirReporteDinamico(7);
    EXPECT_EQ(FDialogs->History().size(), shown);
}

TEST_P(DynRepTest, ForeignDefinitionIsRefusedWithAMessage) {
    // A well-formed report of another format, so the refusal has to come from recognising the
    // contents and not from a parsing error alone.
    InsertRow(
        kProg.toUpper(), 3, QStringLiteral("Antiguo"),
        QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9\"></TfrxReport>"));
    auto f = Generador();
    try {
        f->AbrirReporteDinamico(3);
        ADD_FAILURE();
    } catch (const EReportFormat& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no es un reporte de este sistema"))) << e.what();
    }
    // The definition is refused while it loads, before a preview opens.
    EXPECT_TRUE(FDialogs->History().empty());
}

TEST_P(DynRepTest, EditorChecksNamesAndWritesTheAudit) {
    // The bare skeleton is already a definition that can be stored, which is enough to enable the
    // design button on its row.
    TReportDefinition d = TFrmUDRepor::Esqueleto();
    InsertRow(kProg.toUpper(), 1, QStringLiteral("Primero"), d.Save());
    InsertRow(kProg.toUpper(), 2, QStringLiteral("Segundo"));
    {
        // No change: closes without a question.
        TFrmEditarDRepo ed;
        // The handlers are queued with mrNone because they end the dialog themselves through
        // Aceptar or Cancelar, whose result the call returns.
        FDialogs->QueueModal(mrNone, [&](QDialog*) {
            EXPECT_TRUE(ed.BtnDiseno->isVisible());
            EXPECT_TRUE(ed.BtnDiseno->isEnabled());
            ed.QrDRepo->Next();
            EXPECT_FALSE(ed.BtnDiseno->isEnabled()); // no definition in the second row
            ed.Aceptar();
        });
        EXPECT_EQ(ed.EditarReporteDinamico(&Conn(), &Master(), 1, kProg, QStringLiteral("DEMO"), kTitulo),
                  mrCancel);
        // Accepting without changes counts as cancelling: no question, no write.
        EXPECT_TRUE(FDialogs->Texts(ScriptedDialogs::Kind::MessageBox).isEmpty());
        EXPECT_FALSE(ed.QrDRepo->Active());
    }
    {
        TFrmEditarDRepo ed;
        // Only a real change makes Aceptar ask, so this block needs an answer where the previous
        // one needed none.
        FDialogs->QueueMessageAnswer(IDYES);
        FDialogs->QueueModal(mrNone, [&](QDialog*) {
            ed.QrDRepo->Edit();
            // Blanks are not empty to the database; the dialog's own check on Post has to catch
            // them.
            ed.QrDRepo->FieldByName(QStringLiteral("NOM_DREP"))->SetAsString(QStringLiteral("   "));
            try {
                ed.QrDRepo->Post();
                ADD_FAILURE() << "blank name posted";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Nuevo Nombre del Reporte Inválido."));
            }
            // The refused Post leaves the row in edit mode, so the name can be set again without
            // another Edit.
            ed.QrDRepo->FieldByName(QStringLiteral("NOM_DREP"))->SetAsString(QStringLiteral("Renombrado"));
            // The new name has not been posted yet, so Aceptar has to post the open edit before it
            // looks for changes.
            ed.Aceptar();
        });
        EXPECT_EQ(ed.EditarReporteDinamico(&Conn(), &Master(), 1, kProg, QStringLiteral("EDITOR"), kTitulo),
                  mrOk);
        EXPECT_EQ(FDialogs->Texts(ScriptedDialogs::Kind::MessageBox),
                  QStringList{QStringLiteral(
                      "Está Seguro que Desea Cambiar la Información del Reporte Dinámico?.\rLos "
                      "cambios realizados al diseño serán irreversibles y solo podrán "
                      "modificarse mediante la opción de Edición.")});
    }
    const Db::TRows rows = Rows(QStringLiteral("RMT_DREP = 1"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][2].AsString(), QStringLiteral("Renombrado"));
    // The state goes from 'A' to 'M', and user and time are those of this edit. Row 2 keeps its
    // 'A', so only the changed row is written.
    EXPECT_EQ(rows[0][3].AsString().trimmed(), QStringLiteral("M"));
    EXPECT_EQ(rows[0][4].AsString().trimmed(), QStringLiteral("EDITOR"));
    EXPECT_LT(std::abs(rows[0][7].AsDateTime() - Now()), 1.0 / 24);
    EXPECT_EQ(Rows(QStringLiteral("RMT_DREP = 2"))[0][3].AsString().trimmed(), QStringLiteral("A"));

    {
        // Cancelling with changes asks; Yes drops them.
        TFrmEditarDRepo ed;
        FDialogs->QueueMessageAnswer(IDYES);
        FDialogs->QueueModal(mrNone, [&](QDialog*) {
            ed.QrDRepo->Edit();
            ed.QrDRepo->FieldByName(QStringLiteral("NOM_DREP"))->SetAsString(QStringLiteral("Descartado"));
            // Posting changes just the dialog's dataset; the table is written by Aceptar, so
            // Cancelar can still drop the change after its question.
            ed.QrDRepo->Post();
            ed.Cancelar();
        });
        EXPECT_EQ(ed.EditarReporteDinamico(&Conn(), &Master(), 1, kProg, QStringLiteral("DEMO"), kTitulo),
                  mrCancel);
        EXPECT_TRUE(FDialogs->Texts(ScriptedDialogs::Kind::MessageBox)
                        .last()
                        .startsWith(QStringLiteral("Ésto realizará la cancelación")));
    }
    EXPECT_EQ(Rows(QStringLiteral("RMT_DREP = 1"))[0][2].AsString(), QStringLiteral("Renombrado"));
}

TEST_P(DynRepTest, DeleteDialogRemovesTheChosenReports) {
    for (int i = 1; i <= 3; ++i)
        InsertRow(kProg.toUpper(), i, QStringLiteral("R%1").arg(i));
    // Starts as true, so the cancelled call must set it to false itself and cannot just leave it
    // alone.
    bool elimino = true;
    {
        TFrmEliminarDRepo dlg;
        FDialogs->QueueModal(mrNone, [&](QDialog*) { dlg.BtnCancelar->Click(); });
        dlg.EliminarReporteDinamico(&Conn(), kProg, kTitulo, elimino);
        EXPECT_FALSE(elimino);
    }
    {
        TFrmEliminarDRepo dlg;
        FDialogs->QueueMessageAnswer(IDYES);
        FDialogs->QueueModal(mrNone, [&](QDialog*) {
            dlg.Seleccionar({QStringLiteral("R1"), QStringLiteral("R3")});
            dlg.Aceptar();
        });
        // The program is given in lower case while its rows are stored in upper case.
        dlg.EliminarReporteDinamico(&Conn(), QStringLiteral("qnmencar"), kTitulo, elimino);
        EXPECT_TRUE(elimino);
        EXPECT_FALSE(dlg.QrDRepo->Active());
    }
    // One question in the whole test: cancelling asked nothing.
    EXPECT_EQ(
        FDialogs->Texts(ScriptedDialogs::Kind::MessageBox),
        QStringList{QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?")});
    const Db::TRows rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][2].AsString(), QStringLiteral("R2"));
}

TEST_P(DynRepTest, DesignerAddsColumnsAndQueriesThatRunOnTheServer) {
    auto f = Generador();
    Elegir(*f, 2);
    f->Generar();
    // The handler works on the designer's own copy. FormaQuickDesigner takes it over when the
    // dialog is accepted, then the report is checked below.
    FDialogs->QueueModal(QDialog::Accepted, [&](QDialog* d) {
        auto* designer = qobject_cast<TReportDesigner*>(d);
        ASSERT_NE(designer, nullptr);
        designer->AddFieldMemo(QStringLiteral("C04"));
        // Only reading is allowed in a report's query. The refused text must not reach the server
        // or leave a query behind.
        EXPECT_THROW(designer->SetQuery(QStringLiteral("QryEmp"), QStringLiteral("DELETE FROM GN_EMPRE")),
                     EDatabaseError);
        designer->SetQuery(QStringLiteral("QryEmp"),
                           QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :EMP"));
        // The designer finds the parameter in the text by its colon. The reference points into the
        // list of queries, so use it before another query is added.
        auto& q = designer->Working().queries.back();
        ASSERT_EQ(q.params.size(), 1u);
        q.params[0].dataType = QStringLiteral("smallint");
        // The parameter's value is an expression worked out at run time: 1 + 1 = 2 picks the
        // second company, whose name is expected in the footer.
        q.params[0].expression = QStringLiteral("1 + 1");
        designer->AddMemo(TReportBandType::PageFooter);
        // AddMemo leaves the new memo selected, and this call and the next two act on the
        // selection.
        designer->SetSelectedText(QStringLiteral("Empresa: [QryEmp.\"NOM_EMPR\"]"));
        designer->MoveSelected(300, 0);
        designer->ResizeSelected(400, 15.12);
        EXPECT_EQ(designer->Working().FindObject(designer->SelectedName())->left, 300);
    });
    f->FormaQuickDesigner();
    const TReportDefinition& d = f->frxRptDesign->Definition();
    // The two generated columns and the one added; adding a field puts its title in the header as
    // well as its value in the data band.
    EXPECT_EQ(d.FindBand(QStringLiteral("MasterData1"))->objects.size(), 3u);
    EXPECT_EQ(d.FindBand(QStringLiteral("MasterData1"))->objects.back().dataField, QStringLiteral("C04"));
    EXPECT_EQ(d.FindBand(QStringLiteral("Header1"))->objects.back().text, QStringLiteral("Col4"));
    // The query ran through the generic provider with its typed parameter, on the dialog's connection.
    TBmFrxDataSet* q = f->frxRptDesign->Query(QStringLiteral("QryEmp"));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->Connected());
    // The prepared pages hold the texts after evaluation, so they show the company's name in place
    // of the bracketed expression.
    const TPreparedReport& p = f->frxRptDesign->Prepared();
    QStringList texts;
    for (const TPreparedItem& it : p.pages.at(0).items)
        texts << it.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Empresa: SERVICIOS DE DEMOSTRACION DOS LTDA")))
        << texts.join(u'|').toStdString();
    // The value of the added column C04 in the first row.
    EXPECT_TRUE(texts.contains(QStringLiteral("v1-4")));
    // The query travels with the saved definition.
    const TReportDefinition back = TReportDefinition::Load(f->frxRptDesign->SaveToBytes());
    ASSERT_EQ(back.queries.size(), 1u);
    EXPECT_EQ(back.queries[0].params[0].expression, QStringLiteral("1 + 1"));
}

// Cases written with TEST_P do not run until their suite is instantiated, so a new suite in this
// file needs a line like this one.
ZEL_SERVER_DB_TESTS(DynRepTest);

} // namespace
