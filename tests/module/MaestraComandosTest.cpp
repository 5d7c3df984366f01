// The master form's commands wired to the output features as the module installs them, each run
// through the real form against the real server, dialogs answered by the scripted service.

#include "features/deps/UDlgDependInfo.h"
#include "features/dynrep/UDReport.h"
#include "features/dynrep/UEliminarDRepo.h"
#include "features/excel/scExcelExport.h"
#include "features/export/UGnExcex.h"
#include "features/flags/UDlgBrenflags.h"
#include "features/report/ReportPreview.h"
#include "features/word/UCrearWord.h"
#include "features/word/UEliminarWord.h"
#include "framework/forms/UgnnormaServidor.h"
#include "module/ModuleComandos.h"
#include "platform/data/Fields.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

namespace {

// Wraps a literal as a QString built at compile time, so the argument has to be a string literal,
// never a variable. Adjacent literals join into one, which is how the long SQL and the Python
// script are written.
#define S QStringLiteral

// The standard output of a reader nobody here wrote; the test fails when it does not run.
QByteArray Ejecutar(const QString& programa, const QStringList& args) {
    // Uses EXPECT instead of ASSERT because the function returns a value. A reader that fails or
    // takes over two minutes marks the test as failed, and the caller goes on with whatever output
    // there is, possibly none.
    QProcess p;
    p.start(programa, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << programa.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Fixture shared by both suites here. A test queues its answers in Dialogos first and only then
// clicks, because the dialogs come up and close inside the click. What the queued lambdas collect
// by reference can therefore be read on the next line.
class MaestraComandos : public UgnnormaServidor {
protected:
    void SetUp() override {
        UgnnormaServidor::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // again here before the commands are installed.
        if (IsSkipped())
            return;
        InstalarComandosMaestro();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order. GoogleTest runs TearDown after a skipped SetUp too, so
        // this call can also come with nothing installed by this fixture.
        DesinstalarComandosMaestro();
        UgnnormaServidor::TearDown();
    }

    // The form after the user's first query: the company's cost centres, the menus built.
    TFrmPrueba& Abrir() {
        TFrmPrueba& f = Start();
        f.DBQbe1->Qquery(QString());
        f.DBQbe1Click(&f);
        // A function that returns a reference cannot use ASSERT, so a query that fails to open
        // marks the test as failed but lets it go on.
        EXPECT_TRUE(f.Qry->Active());
        return f;
    }

    // The captions of a menu's items as the user sees them (separators have none).
    static QStringList Entradas(TMenuItem* menu) {
        QStringList out;
        // A separator comes out as "|" followed by its own text. The lists below expect a bare
        // "|", so a separator that carried a label would break the comparison.
        for (QAction* a : menu->SubMenu()->actions())
            out << (a->isSeparator() ? S("|") + a->text() : a->text());
        return out;
    }

    // The caption must match exactly, mnemonic included: "&1 Centros" is found, "1 Centros" is
    // not. Gives null when there is no such entry, so callers check it before using an entry that
    // is made at run time.
    static TMenuItem* Entrada(TMenuItem* menu, const QString& caption) {
        for (QAction* a : menu->SubMenu()->actions())
            if (a->text() == caption)
                return qobject_cast<TMenuItem*>(a);
        return nullptr;
    }

    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder; it
    // is deleted with its contents when the fixture is destroyed, after TearDown.
    QTemporaryDir Dir;
};

TEST_P(MaestraComandos, LinkedLibrariesAndFlagsOpenFromTheParametersMenu) {
    {
        // The flag has to be in the database before Start, since the state of the menu item is
        // checked on the form as it opens. The block also drops this database handle before the
        // form starts.
        auto db = FServer->OpenDb();
        // Bound as a parameter, so neither statement spells a date in the syntax of one engine;
        // the suite runs on both SQLite and PostgreSQL.
        const Variant hora(TDateTime::FromQDateTime(QDateTime::currentDateTime()));
        // The flag takes two rows joined by COD_VARI: this one ties it to the program, whose code
        // is stored in upper case, and the next one gives its value.
        Db::Exec(*db,
                 S("INSERT INTO GN_DBRENF (COD_PROG, COD_VARI, ACT_USUA, ACT_HORA, ACT_ESTA) "
                   "VALUES (:P, 'PRUFLAG', 'TEST', :H, 'A')"),
                 {{S("P"), kProgram.toUpper()}, {S("H"), hora}});
        Db::Exec(*db,
                 S("INSERT INTO GN_BRENF (COD_VARI, EMP_VARI, PAI_VARI, DES_VARI, VAL_VARI, TIP_DATO, "
                   "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES ('PRUFLAG', 0, 0, 'Bandera de prueba', 'S', 'C', "
                   "'TEST', :H, 'A')"),
                 {{S("H"), hora}});
    }
    TFrmPrueba& f = Start();
    auto* libs = qobject_cast<TMenuItem*>(f.ListComponents()->ItemByName(S("MnuParametrosDependInfo")));
    auto* flags = qobject_cast<TMenuItem*>(f.ListComponents()->ItemByName(S("MnuIGnBrenf")));
    ASSERT_TRUE(libs && flags);
    ASSERT_TRUE(flags->Enabled()) << "the program has a flag";

    QStringList librerias;
    // An ASSERT inside the lambda leaves only the lambda, not the test. If another dialog came up,
    // librerias would stay empty and the check after the click would fail as well.
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        auto* dlg = qobject_cast<TDlgDependInfo*>(d);
        ASSERT_TRUE(dlg);
        for (dlg->cdsMain->First(); !dlg->cdsMain->Eof(); dlg->cdsMain->Next())
            librerias << dlg->cdsMain->FieldByName(S("LIB_NOMB"))->AsString();
    });
    libs->OnClick(libs);
    // Matches part of the name, so libQt6Core.so.6 would count. Exactly one match is asked for: a
    // missing library and one listed twice both fail.
    EXPECT_TRUE(librerias.filter(S("Qt6Core")).size() == 1) << librerias.join(u',').toStdString();

    QStringList filas;
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        auto* dlg = qobject_cast<TDlgBrenflags*>(d);
        ASSERT_TRUE(dlg);
        SClientDataSet& ds = *dlg->QryGnBrenf;
        // Each row becomes one "name=value" text, trimmed on both sides so that a padded column
        // compares the same on either server. The two rows inserted above give PRUFLAG=S.
        for (ds.First(); !ds.Eof(); ds.Next())
            filas << ds.FieldByName(S("COD_VARI"))->AsString().trimmed() + u'=' +
                         ds.FieldByName(S("VAL_VARI"))->AsString().trimmed();
    });
    flags->OnClick(flags);
    EXPECT_EQ(filas, QStringList{S("PRUFLAG=S")});
    // Nothing left in the queue means both dialogs really opened.
    EXPECT_EQ(Dialogos.Pending(), 0);
}

TEST_P(MaestraComandos, DynamicReportIsCreatedListedOpenedAndDeletedThroughTheMenu) {
    TFrmPrueba& f = Abrir();
    // With a single record, the first and the last would be the same, and the checks on the
    // starting record and on the restored position would prove nothing.
    ASSERT_GT(f.Qry->RecordCount(), 1);
    const QStringList fijas{S("&Insertar"), S("&Eliminar"), S("E&ditar")};
    EXPECT_EQ(Entradas(f.MnuReportes), fijas);
    f.Qry->Last();
    const int ultimo = f.Qry->FieldByName(S("COD_CCOS"))->AsInteger();

    int registroAlMostrar = 0;
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        auto* r = qobject_cast<TFrmUDRepor*>(d);
        ASSERT_TRUE(r);
        // Read while the dialog is up, because by the time the click returns the form is back on
        // its former record.
        registroAlMostrar = f.Qry->RecNo();
        r->SeleccionarCampo(true);
        r->EdtNomRepo->setText(S("Centros"));
        r->Generar();
        r->GuardarReporte();
    });
    // The question is raised while the click is still running, so its answer has to be waiting
    // before Click is called.
    Dialogos.QueueMessageAnswer(IDYES); // "Desea Guardar Este Diseño de Reporte?"
    f.SpdBttnReportes->Click();
    EXPECT_EQ(registroAlMostrar, 1) << "the report starts from the first record";
    EXPECT_EQ(f.Qry->FieldByName(S("COD_CCOS"))->AsInteger(), ultimo) << "the position comes back";
    // The separator appears together with the first kept report. The caption is a numbered
    // mnemonic plus the saved name, so "Centros" becomes "&1 Centros".
    EXPECT_EQ(Entradas(f.MnuReportes), (fijas + QStringList{S("|"), S("&1 Centros")}));
    {
        // Asks the database itself, so an entry that had only been added to the menu would not
        // pass.
        auto db = FServer->OpenDb();
        EXPECT_EQ(Db::Scalar(*db, S("SELECT NOM_DREP FROM GN_DREPO WHERE FOR_DREP = :P AND RMT_DREP = 1"),
                             {{S("P"), kProgram.toUpper()}})
                      .AsString()
                      .trimmed(),
                  S("Centros"));
    }

    // Pictures of the menus for the reviewers when asked for.
    if (qEnvironmentVariableIsSet("ZEL_MENU_SHOTS")) {
        // The variable names a folder that must already exist; a picture that cannot be saved is
        // passed over without failing the test.
        const QDir carpeta(qEnvironmentVariable("ZEL_MENU_SHOTS"));
        for (auto [menu, nombre] :
             {std::pair{f.Correo1, "herramientas"}, std::pair{f.MnuReportes, "reportes"},
              std::pair{f.Exportar1, "exportar"}}) {
            QMenu* m = menu->SubMenu();
            // These menus have not been popped up, so they must be given their style and size
            // before grab can draw them whole.
            m->ensurePolished();
            m->adjustSize();
            m->grab().save(carpeta.filePath(QString::fromLatin1(nombre) + S(".png")));
        }
    }

    // The entry opens the kept report on the selection, without the generator.
    int paginas = 0;
    // The page count is taken while the preview exists. If no preview opened, paginas would keep
    // its 0 and fail the check below.
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        auto* preview = qobject_cast<TReportPreview*>(d);
        ASSERT_TRUE(preview);
        paginas = preview->PageCount();
    });
    // Looked up only now, because the entry did not exist until the report was saved.
    TMenuItem* entrada = Entrada(f.MnuReportes, S("&1 Centros"));
    ASSERT_TRUE(entrada);
    entrada->OnClick(entrada);
    EXPECT_GE(paginas, 1);
    EXPECT_EQ(f.Qry->FieldByName(S("COD_CCOS"))->AsInteger(), ultimo);

    // Deleting it takes it off the menu.
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        auto* dlg = qobject_cast<TFrmEliminarDRepo*>(d);
        ASSERT_TRUE(dlg);
        dlg->Seleccionar({S("Centros")});
        dlg->Aceptar();
    });
    Dialogos.QueueMessageAnswer(IDYES);
    TMenuItem* eliminar = Entrada(f.MnuReportes, S("&Eliminar"));
    eliminar->OnClick(eliminar);
    // The separator has to go along with the last entry, leaving just the three fixed ones.
    EXPECT_EQ(Entradas(f.MnuReportes), fijas);
}

TEST_P(MaestraComandos, ExcelAndAccessExportTheSelectionsChosenFields) {
    TFrmPrueba& f = Abrir();
    const int filas = f.Qry->RecordCount();
    ASSERT_GT(filas, 0);
    QStringList nombres;
    // The walk leaves the query at its end. An export that began at the current record would come
    // out short and fail the row count.
    for (f.Qry->First(); !f.Qry->Eof(); f.Qry->Next())
        nombres << f.Qry->FieldByName(S("NOM_CCOS"))->AsString().trimmed();

    const QString xlsx = Dir.filePath(S("centros.xlsx"));
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        auto* x = qobject_cast<TFrmExcelex*>(d);
        ASSERT_TRUE(x);
        // Replaces the step that opens the finished file, so no spreadsheet program starts. It
        // must be set before BtnAceptar, whose click runs the export.
        x->scExcelExport1->OnAbrirArchivo = [](const QString&) { return true; };
        x->SpdBttnAsociaTodo->Click();
        x->BtnAceptar->Click();
    });
    Dialogos.QueueFile(xlsx);
    f.SpExportaExcel->Click();
    // The script prints the first sheet as a JSON array of rows, each an array of cell values. If
    // it fails, the output does not parse, the array is empty and the size check stops the test.
    const QJsonArray hoja =
        QJsonDocument::fromJson(
            Ejecutar(S("/usr/bin/python3"),
                     {S("-c"),
                      S("import json,sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                        "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()]))\n"),
                      xlsx}))
            .array();
    ASSERT_EQ(hoja.size(), filas + 1) << "a title row and one row per record";
    QStringList leidos;
    // Row 0 holds the titles, so reading starts at 1. Column 2, counted from 0, is NOM_CCOS, after
    // COD_EMPR and COD_CCOS.
    for (int i = 1; i < hoja.size(); ++i)
        leidos << hoja.at(i).toArray().at(2).toString().trimmed();
    EXPECT_EQ(leidos, nombres);

    const QString mdb = Dir.filePath(S("centros.mdb"));
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        auto* x = qobject_cast<TFrmExcelex*>(d);
        ASSERT_TRUE(x);
        EXPECT_EQ(x->Caption(), S("Tervix HCM - Exportar MS Access"));
        x->SpdBttnAsociaTodo->Click();
        x->BtnAceptar->Click();
    });
    Dialogos.QueueFile(mdb);
    f.spAccessExport->Click();
    // The option prints one table name per line. The file is expected to hold a single table,
    // since the whole trimmed output is passed on as its name.
    const QString tabla = QString::fromUtf8(Ejecutar(S("mdb-tables"), {S("-1"), mdb})).trimmed();
    ASSERT_FALSE(tabla.isEmpty());
    const QString csv = QString::fromUtf8(Ejecutar(S("mdb-export"), {mdb, tabla}));
    // One heading line plus one line per record: 3 records give 4 lines. Trimming drops the final
    // line break, which would otherwise count as one more.
    EXPECT_EQ(csv.trimmed().split(u'\n').size(), filas + 1);
    for (const QString& n : nombres)
        EXPECT_TRUE(csv.contains(n)) << n.toStdString();

    // With a detail registered the user chooses first; cancelling the choice exports nothing.
    f.ExportarConDetalle_Agregar(f.CdsTemporal, S("Detalle de prueba"));
    QStringList opciones;
    // The choice lists the standard export first and then the registered detail, under the caption
    // it was registered with.
    Dialogos.QueueModal(mrCancel, [&](QDialog* d) {
        for (QRadioButton* r : d->findChildren<QRadioButton*>())
            opciones << r->text();
    });
    Dialogos.ClearHistory();
    f.SpExportaExcel->Click();
    // Taken out again so that the clicks further down are not met by the choice dialog.
    f.ExportarConDetalle_Eliminar(f.CdsTemporal);
    EXPECT_EQ(opciones, (QStringList{S("Exportación estándar"), S("Detalle de prueba")}));
    EXPECT_EQ(Dialogos.Count(), 1) << "no field chooser after the cancelled choice";

    // A closed selection has nothing to export: the message, no chooser.
    f.Qry->Close();
    Dialogos.ClearHistory();
    // The refusal arrives as an exception out of Click. ADD_FAILURE throws nothing, so a click
    // that returns normally is reported and the loop still tries the other button.
    for (TSpeedButton* b : {f.SpExportaExcel, f.spAccessExport}) {
        try {
            b->Click();
            ADD_FAILURE() << "no refusal";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), S("No ha seleccionado registros para Exportar."));
        }
    }
    EXPECT_EQ(Dialogos.Count(), 0);
}

TEST_P(MaestraComandos, TextAndXmlExportsWriteTheSelectionToRealFiles) {
    TFrmPrueba& f = Abrir();
    ASSERT_GT(f.Qry->RecordCount(), 1);
    // Stands on the second record, so that an export which went back to the first one instead of
    // restoring the position would be noticed.
    f.Qry->First();
    f.Qry->Next();
    const int posicion = f.Qry->RecNo();
    QStringList esperadas;
    // Builds the lines the file should hold from the displayed text of the three fields, joined by
    // tabs.
    for (f.Qry->First(); !f.Qry->Eof(); f.Qry->Next())
        esperadas << QStringList{f.Qry->FieldByName(S("COD_EMPR"))->DisplayText(),
                                 f.Qry->FieldByName(S("COD_CCOS"))->DisplayText(),
                                 f.Qry->FieldByName(S("NOM_CCOS"))->DisplayText()}
                         .join(u'\t');
    // The walk above ended past the last record; the position has to be put back before the export
    // for the later check to mean anything.
    f.Qry->SetRecNo(posicion);

    Dialogos.QueueFile(Dir.filePath(S("centros"))); // the default extension is added
    f.Texto1->OnClick(f.Texto1);
    QFile texto(Dir.filePath(S("centros.txt")));
    ASSERT_TRUE(texto.open(QIODevice::ReadOnly));
    // Lines end in CR LF. Skipping empty parts drops the piece after the last line end, so the
    // list has one element per record.
    const QStringList lineas = QString::fromUtf8(texto.readAll()).split(S("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lineas, esperadas) << "no audit columns for a user who is not an auditor";
    EXPECT_EQ(f.Qry->RecNo(), posicion);

    const QString xml = Dir.filePath(S("centros.xml"));
    Dialogos.QueueFile(xml);
    f.XML1->OnClick(f.XML1);
    QFile archivo(xml);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    QXmlStreamReader r(&archivo);
    QStringList campos;
    QList<QXmlStreamAttributes> filas;
    // Malformed XML also ends this loop, which is why hasError is asked afterwards. FIELD elements
    // give the columns as "name:type", and each ROW keeps its values as attributes.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("FIELD"))
            campos << r.attributes().value(S("attrname")).toString() + u':' +
                          r.attributes().value(S("fieldtype")).toString();
        else if (r.name() == QLatin1String("ROW"))
            filas << r.attributes();
    }
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    // Unlike the text export, the XML carries the three ACT_ audit columns for this same user.
    EXPECT_EQ(campos, (QStringList{S("COD_EMPR:i2"), S("COD_CCOS:i2"), S("NOM_CCOS:string"),
                                   S("ACT_USUA:string"), S("ACT_HORA:dateTime"), S("ACT_ESTA:string")}));
    ASSERT_EQ(filas.size(), f.Qry->RecordCount());
    // Moves to the second record, which matches filas[1] because the list counts from 0.
    f.Qry->First();
    f.Qry->Next();
    EXPECT_EQ(filas[1].value(S("NOM_CCOS")).toString(), f.Qry->FieldByName(S("NOM_CCOS"))->AsString());
    // The milliseconds follow the seconds with no separator: 5 March 2024, 14:07:09.250 is written
    // as 20240305T14:07:09250.
    EXPECT_EQ(
        filas[1].value(S("ACT_HORA")).toString(),
        f.Qry->FieldByName(S("ACT_HORA"))->AsDateTime().ToQDateTime().toString(S("yyyyMMdd'T'hh:mm:sszzz")));

    // A cancelled save dialog writes nothing.
    Dialogos.QueueFile(QString());
    f.Texto1->OnClick(f.Texto1);
    // Still just centros.txt and centros.xml.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_P(MaestraComandos, NavigatorFollowsAChangeMadeWhileAModalWindowWasUpAndSeparatorsHaveNoText) {
    TFrmPrueba& f = Abrir();
    ASSERT_GT(f.Qry->RecordCount(), 1);
    f.Qry->First();
    // The two handlers are called directly in place of a real dialog, with the move to the second
    // record between them. nbFirst and nbPrior tell the most: on the first record there was
    // nothing before it to go to.
    f.ApplicationEventsModalBegin(&f);
    f.Qry->Next(); // a lookup's pick moves or changes the record while its dialog is up
    f.ApplicationEventsModalEnd(&f);
    for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbEdit, nbRefresh})
        EXPECT_TRUE(f.QNvgdrFrm->Button(b)->isEnabled()) << int(b);

    // "-" items are separators without a label.
    QStringList separadores;
    for (TMenuItem* menu : {f.Archivo1, f.Edicion1, f.Correo1})
        for (QAction* a : menu->SubMenu()->actions())
            if (a->isSeparator())
                separadores << a->text();
    EXPECT_EQ(separadores.size(), 5) << "N1, N2, the two of the tools menu and N4";
    // The pattern matches a text of at least one character, so the filtered list is empty only if
    // every separator's text is.
    EXPECT_EQ(separadores.filter(QRegularExpression(S("."))), QStringList{});
}

TEST_P(MaestraComandos, RunTimeMenusTakeTheirButtonsStateAfterTheRights) {
    // The rights must be in place before Start, since the test looks at the menus as the form
    // opens with them. The single N stands in fifth place.
    Derechos(S("DEMO"), S("SSSSNSSSS")); // no print right
    TFrmPrueba& f = Start();
    EXPECT_EQ(Entradas(f.Exportar1),
              (QStringList{S("Texto"), S("XML"), S("&Exportar a Excel"), S("Exportar a MS Acces&s")}));
    // Compares only the first eight entries of this menu, so later ones may change without
    // breaking the test.
    EXPECT_EQ(Entradas(f.Correo1).mid(0, 8),
              (QStringList{S("&Correo"), S("|"), S("&Reportes"), S("&Graficas"), S("Combinación con &Word"),
                           S("|"), S("&Sumatoria Columna"), S("Calculadora")}));
    for (TMenuItem* m : {f.MnuExportarExcel, f.MnuExportarAccess, f.MnuReportes, f.MnuGraficas, f.MnuWord})
        EXPECT_FALSE(m->Enabled()) << m->Caption().toStdString();
    // Shows that the missing right turns off its own entries and not the whole tools menu.
    EXPECT_TRUE(f.MnuCorreo->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Db, MaestraComandos, ::testing::Values(TTestDb::Sqlite, TTestDb::Postgres),
                         TestDbName);

// The word processor stand-in writes its arguments to a file; HOME is a folder of the test, so
// the merges' folder on its desktop is too.
class MaestraWord : public MaestraComandos {
protected:
    void SetUp() override {
        MaestraComandos::SetUp();
        if (IsSkipped())
            return;
        // The three values are kept before anything is changed, so that TearDown can put them back
        // for the tests that follow in the same process.
        FHome = qgetenv("HOME");
        FXdg = qgetenv("XDG_CONFIG_HOME");
        FProcesador = qgetenv("ZEL_WORD_PROCESSOR");
        qputenv("HOME", Dir.path().toUtf8());
        // If set, it could lead to the user's own folder settings and so to the real desktop;
        // without it they are looked for under the new HOME.
        qunsetenv("XDG_CONFIG_HOME");
        Lanzados = Dir.filePath(S("args.txt"));
        const QString fake = Dir.filePath(S("fakeword"));
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes one argument per line. The quoted "$@" keeps a path with spaces on a single line,
        // and arg replaces only %1, leaving the %s for the shell's printf.
        f.write(S("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(Lanzados).toUtf8());
        // Closed before it is used, so the script is fully written and not held open for writing
        // when it is started.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The path goes in double quotes to stay one word if it has spaces; --writer follows as a
        // fixed argument, ahead of the file to open.
        qputenv("ZEL_WORD_PROCESSOR", (u'"' + fake + S("\" --writer")).toUtf8());
        FActivo = true;
    }
    void TearDown() override {
        // After a skipped SetUp the saved values were never read, and restoring them would
        // overwrite HOME with nothing.
        if (FActivo) {
            qputenv("HOME", FHome);
            // An empty saved value is taken as a variable that was not set, so it is removed
            // instead of being set to an empty text.
            FXdg.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", FXdg);
            FProcesador.isEmpty() ? qunsetenv("ZEL_WORD_PROCESSOR")
                                  : qputenv("ZEL_WORD_PROCESSOR", FProcesador);
        }
        MaestraComandos::TearDown();
    }
    // The arguments of the word processor's last start (waits for it).
    QStringList Lanzamiento() {
        // Waits up to 200 times 50 ms, about 10 seconds, and keeps events running meanwhile. If
        // the file never appears, the result is an empty list, which fails the caller's
        // comparison.
        for (int i = 0; i < 200 && !QFile::exists(Lanzados); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(50);
        }
        QFile f(Lanzados);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QStringList out = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        f.close();
        // Removed so that the next call waits for a new start instead of reading this one again.
        QFile::remove(Lanzados);
        return out;
    }

    QString Lanzados;
    QByteArray FHome, FXdg, FProcesador;
    bool FActivo = false;
};

TEST_P(MaestraWord, MergeIsCreatedRunFromItsEntryAndDeleted) {
    TFrmPrueba& f = Abrir();
    const QStringList fijas{S("&Insertar"), S("&Eliminar"), S("E&ditar")};
    EXPECT_EQ(Entradas(f.MnuWord), fijas);
    QString plantilla, datos;
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        auto* w = qobject_cast<TFrmCrearWord*>(d);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->gQrPrinc, f.Qry);
        EXPECT_EQ(w->gStNombProg, kProgram);
        w->SeleccionarCampo(true);
        w->BtnGenerarClick(nullptr);
        w->BtnPlantillaClick(nullptr);
        // The label holds the folder and the edit box the file name; joined as they are, they give
        // the full path. Both are copied here because the dialog's controls are only known to
        // exist while it is up.
        plantilla = w->LblDirePlantilla->Caption() + w->EdtFilePlantilla->text();
        datos = w->LblDireDatos->Caption() + w->EdtFileDatos->text();
        w->EdtNomRepo->setText(S("Cartas"));
        w->GuardarReporte();
    });
    // Despite its name, this is the button that opens the merge dialog.
    f.SpBAyuda->Click();
    EXPECT_EQ(Lanzamiento(), (QStringList{S("--writer"), plantilla}));
    EXPECT_EQ(Entradas(f.MnuWord), (fijas + QStringList{S("|"), S("&1 Cartas")}));

    // The entry writes the data file again from the selection and opens the template.
    {
        // Overwrites the data file with a marker, so its absence later proves that the entry wrote
        // the file anew. The block closes the file before the entry runs.
        QFile viejo(datos);
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        viejo.write("viejo");
    }
    TMenuItem* entrada = Entrada(f.MnuWord, S("&1 Cartas"));
    ASSERT_TRUE(entrada);
    entrada->OnClick(entrada);
    EXPECT_EQ(Lanzamiento(), (QStringList{S("--writer"), plantilla}));
    QFile archivo(datos);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    const QString contenido = QString::fromUtf8(archivo.readAll());
    EXPECT_FALSE(contenido.contains(S("viejo")));
    for (f.Qry->First(); !f.Qry->Eof(); f.Qry->Next())
        EXPECT_TRUE(contenido.contains(f.Qry->FieldByName(S("NOM_CCOS"))->AsString().trimmed()));
    archivo.close();

    // A kept merge whose template is gone: the message with the command's text in front.
    ASSERT_TRUE(QFile::remove(plantilla));
    try {
        entrada->OnClick(entrada);
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& e) {
        // Only the start is compared, as the rest of the message carries the cause.
        EXPECT_TRUE(e.Message().startsWith(
            S("Se produjo un error durante la apertura de la combinación de correspondencia: ")))
            << e.Message().toStdString();
    }

    // Deleting it takes its row, its data file and its menu entry.
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        auto* w = qobject_cast<TFrmEliminarWord*>(d);
        ASSERT_TRUE(w);
        // Makes sure that index 0 is the merge created above before it is selected for deletion.
        ASSERT_EQ(w->QLC->Count(), 1);
        w->QLC->SetSelected(0, true);
        w->BtnAceptarClick(nullptr);
    });
    Dialogos.QueueMessageAnswer(IDYES);
    TMenuItem* eliminar = Entrada(f.MnuWord, S("&Eliminar"));
    eliminar->OnClick(eliminar);
    EXPECT_EQ(Entradas(f.MnuWord), fijas);
    EXPECT_FALSE(QFile::exists(datos));
    auto db = FServer->OpenDb();
    // Counts the whole table without filtering by program, so a row left under any code would
    // fail.
    EXPECT_EQ(Db::Scalar(*db, S("SELECT COUNT(*) FROM GN_CWORD")).AsInteger(), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, MaestraWord, ::testing::Values(TTestDb::Sqlite, TTestDb::Postgres), TestDbName);

} // namespace
