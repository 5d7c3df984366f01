// The assignment report through the real assignment form on the real server: the print and
// preview commands show it in the master form's preview window, and its PDF, read back by
// poppler, carries the company, the code names and the report's variables.

#include "features/report/BandReport.h"
#include "features/report/ReportPreview.h"
#include "framework/data/USClientDataSet.h"
#include "module/DNmEncar.h"
#include "module/ModuleForms.h"
#include "module/ModuleLoad.h"
#include "module/UNmEncar.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/NotAvailable.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include "../features/report/ReportTestSupport.h"

#include <QDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ReporteEncargoTest : public ServerDbTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(FVersion.isValid());
        qputenv("ZEL_VERSION_DIR", FVersion.path().toLocal8Bit());
        ServerDbTest::SetUp();
    }

    void TearDown() override {
        UnloadModule();
        qunsetenv("ZEL_VERSION_DIR");
        FormatSettings().CurrencyString = QStringLiteral("$");
        ServerDbTest::TearDown();
    }

    void Sql(const QString& sql) {
        auto db = Server().OpenDb();
        Db::Exec(*db, sql);
    }

    // The module loaded as the host loads it and the session started as the first show starts it.
    TFrmNmEncar* Iniciar() {
        TLoadArguments args{QStringLiteral("x"),
                            QStringLiteral("DCOM"),
                            QString(),
                            QStringLiteral("127.0.0.1:%1").arg(Server().Port()),
                            QStringLiteral("DEMO"),
                            QStringLiteral("demo"),
                            QStringLiteral("1CSSSSSSSSS"),
                            QString(),
                            QStringLiteral("1.0;")};
        LoadModule(args);
        auto* form = qobject_cast<TFrmNmEncar*>(ModuleObjects().MainForm());
        if (form)
            form->FormCreate(form);
        return form;
    }

    // The selection, as the query by example makes it: the company's assignments 1 to 3 in order.
    static void Seleccionar(TFrmNmEncar* form) {
        form->DBQbe1->Qquery(QStringLiteral(" AND RMT_ENCA IN (1, 2, 3) ORDER BY RMT_ENCA"));
        SClientDataSet* q = DtmNmEncar->QryNmEncar;
        ASSERT_EQ(q->RecordCount(), 3);
        q->First();
        EXPECT_EQ(q->FieldByName(QStringLiteral("RMT_ENCA"))->AsInteger(), 1);
        q->Last();
        EXPECT_EQ(q->FieldByName(QStringLiteral("RMT_ENCA"))->AsInteger(), 3);
    }

    // The texts the prepared report gives object `name`, one per section, in order.
    static QStringList Textos(const QString& name) {
        QStringList out;
        for (const TPreparedPage& p : DtmNmEncar->frxRNmEncar->Prepared().pages)
            for (const TPreparedItem& it : p.items)
                if (it.style->name == name)
                    out << it.text.trimmed();
        return out;
    }

    InstalledScriptedDialogs FDialogs;
    QTemporaryDir FVersion;
};

// Both buttons and both menu items show the report of the selection, one section per assignment,
// in the master form's preview window: the application's title, the system menu only.
TEST_P(ReporteEncargoTest, PrintAndPreviewShowTheSelectionInThePreviewWindow) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    ASSERT_NO_FATAL_FAILURE(Seleccionar(form));
    ASSERT_TRUE(bool(DtmNmEncar->frxRNmEncar->OnPreview));
    const QList<std::pair<std::function<void()>, QString>> comandos{
        {[form] { form->spbReporte->click(); }, QStringLiteral("spbReporte")},
        {[form] { form->spbPreview->click(); }, QStringLiteral("spbPreview")},
        {[form] { form->Imprimir1->OnClick(form->Imprimir1); }, QStringLiteral("Imprimir1")},
        {[form] { form->Imprimir3->OnClick(form->Imprimir3); }, QStringLiteral("Imprimir3")},
    };
    for (const auto& [comando, nombre] : comandos) {
        SCOPED_TRACE(nombre.toStdString());
        FDialogs.ClearHistory();
        QString titulo;
        Qt::WindowFlags flags;
        int paginas = 0;
        FDialogs.QueueModal(QDialog::Rejected, [&](QDialog* d) {
            titulo = d->windowTitle();
            flags = d->windowFlags();
            if (auto* p = qobject_cast<TReportPreview*>(d))
                paginas = p->PageCount();
        });
        comando();
        ASSERT_EQ(FDialogs.Count(), 1) << FDialogs.Texts().join(u'|').toStdString();
        EXPECT_EQ(FDialogs.Last().kind, ScriptedDialogs::Kind::Modal);
        EXPECT_EQ(FDialogs.Last().objectName, "frxPreview");
        EXPECT_EQ(titulo, QStringLiteral("Maestro de Encargos"));
        EXPECT_EQ(titulo, Application().Title());
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_GE(paginas, 1);
        EXPECT_EQ(Textos(QStringLiteral("MemSeccion")), QStringList({"Encargo 1", "Encargo 2", "Encargo 3"}));
    }
    // A new record of the selection is in the next report: it is laid out again each time.
    Sql(QStringLiteral("UPDATE NM_ENCAR SET NRO_CONR = 'X-77' WHERE COD_EMPR = 1 AND RMT_ENCA = 2"));
    DtmNmEncar->QryNmEncar->Refresh();
    FDialogs.QueueModal(QDialog::Rejected);
    form->spbPreview->click();
    EXPECT_EQ(Textos(QStringLiteral("MemNRO_CONR")).value(1), "X-77");

    // The engine has no page set-up to open.
    FDialogs.ClearHistory();
    form->PrepararPgina1->OnClick(form->PrepararPgina1);
    ASSERT_EQ(FDialogs.Count(ScriptedDialogs::Kind::MessageBox), 1);
    EXPECT_EQ(FDialogs.Last().text, NotAvailableText(QStringLiteral("Preparar Página")));
}

// The PDF of three assignments: the company's name and tax number, each code's name, the Si/No
// texts and the variables; a code outside a name list prints empty, never another code's name.
TEST_P(ReporteEncargoTest, ThePdfShowsTheCompanyTheCodeNamesAndTheVariables) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    Sql(QStringLiteral("UPDATE NM_ENCAR SET TIP_ENCA = 'C', IND_PLAN = 'S', TOM_UBER = 'N', EST_APRO = 'AP', "
                       "GAS_PERS = 'P', GAS_PERR = 'T', IND_ESTA = 'I' WHERE COD_EMPR = 1 AND RMT_ENCA = 1"));
    Sql(QStringLiteral("UPDATE NM_ENCAR SET TIP_ENCA = 'L', IND_PLAN = 'N', TOM_UBER = 'S', EST_APRO = 'RE', "
                       "GAS_PERS = 'T', GAS_PERR = 'P', IND_ESTA = 'R' WHERE COD_EMPR = 1 AND RMT_ENCA = 2"));
    // "O" is a type of the form but not of the report's list; the other codes are nobody's.
    Sql(QStringLiteral(
        "UPDATE NM_ENCAR SET TIP_ENCA = 'O', IND_PLAN = 'X', TOM_UBER = 'Z', EST_APRO = 'ZZ', "
        "GAS_PERS = 'Q', GAS_PERR = NULL, IND_ESTA = 'Z' WHERE COD_EMPR = 1 AND RMT_ENCA = 3"));
    ASSERT_NO_FATAL_FAILURE(Seleccionar(form));

    TBandReport* r = DtmNmEncar->frxRNmEncar;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("encargos.pdf"));
    r->PrepareReport();
    r->ExportPdf(pdf);

    struct Caso {
        const char* objeto;
        QStringList textos; // per section
    };
    const Caso casos[] = {
        {"MemTIP_ENCA", {"Comisión", "Control de Tiempos", ""}},
        {"MemIND_PLAN", {"Si", "No", ""}},
        {"MemTOM_UBER", {"No", "Sí", ""}},
        {"MemEST_APRO", {"Aprobado", "Rechazado", ""}},
        {"MemGAS_PERS", {"Público", "Oficial", ""}},
        {"MemGAS_PERR", {"Oficial", "Público", ""}},
        {"MemIND_ESTA", {"Inactivo", "Revocado", ""}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Textos(QString::fromLatin1(c.objeto)), c.textos) << c.objeto;

    // Each section names its own replaced employee, read for its record.
    auto db = Server().OpenDb();
    const QStringList reemplazos = Textos(QStringLiteral("MemCOD_EMRE"));
    ASSERT_EQ(reemplazos.size(), 3);
    for (int n = 1; n <= 3; ++n) {
        const QString nombre =
            Db::Scalar(*db,
                       QStringLiteral("SELECT B.NOM_EMPL FROM NM_ENCAR E JOIN BI_EMPLE B ON B.COD_EMPR = "
                                      "E.COD_EMPR AND B.COD_EMPL = E.COD_EMRE WHERE E.COD_EMPR = 1 AND "
                                      "E.RMT_ENCA = %1")
                           .arg(n))
                .AsString()
                .trimmed();
        ASSERT_FALSE(nombre.isEmpty());
        EXPECT_TRUE(reemplazos[n - 1].contains(nombre)) << reemplazos[n - 1].toStdString();
    }

    const QString texto = PdfText(pdf);
    for (const char* esperado : {"COMPAÑIA DE DEMOSTRACION UNO S.A.", "Maestro de Encargos", "Comisión",
                                 "Control de Tiempos", "Aprobado", "Rechazado", "Público", "Oficial", "Sí",
                                 "Tipo Encargo:", "Estado Solicitud:", "Usuario: DEMO", "Programa: QNmEncar",
                                 "Empresa: 1", "Encargo 3"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;
    EXPECT_TRUE(texto.contains(FormatDateTime(FormatSettings().ShortDateFormat, Date())));
    for (const char* ajeno :
         {"Pendiente", "Porcentaje Cargos", "Diferencias de Cargos", "Por Funciones", "Total"})
        EXPECT_FALSE(texto.contains(QString::fromUtf8(ajeno))) << ajeno;
}

// A long position name wraps inside its column: every word of the PDF (poppler's word boxes) lies
// between the page's margins, and the whole name is printed; an active assignment says so.
TEST_P(ReporteEncargoTest, LongNamesStayInsideTheirColumn) {
    TFrmNmEncar* form = Iniciar();
    ASSERT_NE(form, nullptr);
    Sql(QStringLiteral("UPDATE NM_ENCAR SET COD_CARR = 'SD0001', COD_CARG = 'SD0001', IND_ESTA = 'A' "
                       "WHERE COD_EMPR = 1 AND RMT_ENCA IN (1, 2, 3)"));
    ASSERT_NO_FATAL_FAILURE(Seleccionar(form));
    auto db = Server().OpenDb();
    const QString cargo =
        Db::Scalar(*db,
                   QStringLiteral("SELECT NOM_CARG FROM BI_CARGO WHERE COD_EMPR = 1 AND COD_CARG = 'SD0001'"))
            .AsString()
            .trimmed();
    ASSERT_GT(cargo.size(), 30) << cargo.toStdString();

    TBandReport* r = DtmNmEncar->frxRNmEncar;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("encargos.pdf"));
    r->PrepareReport();
    r->ExportPdf(pdf);
    EXPECT_EQ(Textos(QStringLiteral("MemIND_ESTA")), QStringList({"Activo", "Activo", "Activo"}));
    EXPECT_EQ(Textos(QStringLiteral("MemCOD_CARR")).value(0), QStringLiteral("SD0001 ") + cargo);

    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression pagina(QStringLiteral("<page width=\"([0-9.]+)\""));
    const QRegularExpression palabra(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    const QRegularExpressionMatch m = pagina.match(html);
    ASSERT_TRUE(m.hasMatch());
    // 10 mm margins, in points.
    const double margen = 10 / 25.4 * 72, derecha = m.captured(1).toDouble() - margen;
    QStringList palabras;
    for (auto it = palabra.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch w = it.next();
        palabras << w.captured(3);
        EXPECT_GE(w.captured(1).toDouble(), margen - 1) << w.captured(3).toStdString();
        EXPECT_LE(w.captured(2).toDouble(), derecha + 1) << w.captured(3).toStdString();
    }
    // Each word of the name is printed, once per side and section.
    for (const QString& w : cargo.split(u' ', Qt::SkipEmptyParts))
        EXPECT_GE(palabras.count(w), 6) << w.toStdString();
    EXPECT_GE(palabras.count(QStringLiteral("Activo")), 3);
}

ZEL_SERVER_DB_TESTS(ReporteEncargoTest);

} // namespace
