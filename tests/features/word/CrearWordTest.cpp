/*
 * Drives the forms that create, edit and delete a Word merge, against a test database and a small
 * in-memory dataset. Creating runs in order: FormShow proposes names and folder, CargarCampos
 * offers the fields, some are selected, BtnGenerarClick writes the tab-separated data file,
 * BtnPlantillaClick makes the template and GuardarReporte stores a GN_CWORD row. Running, editing
 * and deleting then work from that row. The fixture moves HOME into a temporary folder and puts a
 * script in place of the word processor, so files and launches can be checked; scripted dialogs
 * answer the messages.
 */
#include "features/word/UCrearWord.h"
#include "features/word/UEditarWord.h"
#include "features/word/UEliminarWord.h"

#include "../FeaturesTestSupport.h"
#include "../export/ExportTestSupport.h"

#include "features/UINFOP50.h"
#include "framework/controls/QsLsCod.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Rows are kept per program in FOR_CWOR, so rows inserted by the tests must carry the same name as
// the one the forms are given.
const QString kProg = QStringLiteral("QNmEncar");

// Waits for the fake word processor to write its arguments, one per line.
QStringList ArgumentosLanzados(const QString& archivo) {
    QElapsedTimer t;
    t.start();
    // The launched program runs on its own, so its output is polled for up to ten seconds.
    while (t.elapsed() < 10000) {
        QFile f(archivo);
        if (f.open(QIODevice::ReadOnly)) {
            const QString s = QString::fromUtf8(f.readAll());
            // The script's redirection creates the file before printf fills it; text without a
            // final newline may be incomplete and is read again.
            if (s.endsWith(QLatin1Char('\n')))
                return s.trimmed().split(QLatin1Char('\n'));
        }
        QThread::msleep(20);
    }
    // After the time limit an empty list makes the caller's comparison fail instead of hanging the
    // run.
    return {};
}

// Saves the environment variables in SetUp and gives them back in TearDown. Owner holds the
// datasets, the form only points to them.
class CrearWordTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        // A skip in the base SetUp returns from that method only, so it has to be asked for here.
        if (IsSkipped())
            return;
        // Set before the environment is touched, so TearDown also restores it when an ASSERT below
        // ends SetUp early.
        FActivo = true;
        FDlg = std::make_unique<InstalledScriptedDialogs>();
        FHome = qgetenv("HOME");
        FXdg = qgetenv("XDG_CONFIG_HOME");
        FProcesador = qgetenv("ZEL_WORD_PROCESSOR");
        qputenv("HOME", Dir.path().toUtf8());
        // If set, it would take precedence over the configuration folder under the temporary HOME.
        qunsetenv("XDG_CONFIG_HOME");
        // A word processor that writes its arguments to a file.
        Lanzados = Dir.filePath(QStringLiteral("args.txt"));
        const QString fake = Dir.filePath(QStringLiteral("fakeword"));
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // printf repeats its format for each argument, which gives one line per argument, and the
        // quoted "$@" keeps a path with spaces in one piece.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(Lanzados).toUtf8());
        f.close();
        // Without the execute permission the script could not be started as a program.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The variable holds a command line, not just a path: the quoted program followed by an
        // argument of its own, which has to arrive before the document.
        qputenv("ZEL_WORD_PROCESSOR", (QLatin1Char('"') + fake + QStringLiteral("\" --writer")).toUtf8());
        Application().SetTitle(QStringLiteral("Encargos Temporales"));

        Owner = std::make_unique<QObject>();
        // The first four columns have a title, CAS_CONT and ACT_USUA have none; the tests on the
        // offered fields rely on this difference.
        Datos = DatasetPrueba(Owner.get(), QStringLiteral("QryNmEncar"),
                              {{"COD_EMPL", TFieldType::ftInteger, 0, "Empleado"},
                               {"NOM_EMPL", TFieldType::ftString, 40, "Nombre"},
                               {"FEC_INIC", TFieldType::ftDate, 0, "Fecha"},
                               {"SAL_BASI", TFieldType::ftFloat, 0, "Salario"},
                               {"CAS_CONT", TFieldType::ftString, 5},
                               {"ACT_USUA", TFieldType::ftString, 8}});
        // The tab inside the name would split the column in a tab-separated file, so it must come
        // out as a space.
        AgregarFila(Datos, {7, QStringLiteral("Peña\tAna"), EncodeDate(2026, 3, 2), 1234.5});
        // Nulls in a text and in a date column have to give empty columns, not missing ones.
        AgregarFila(Datos, {8, Variant::Null(), Variant::Null(), 10.0});
        Frm = std::make_unique<TFrmCrearWord>(nullptr, &Conn());
        Frm->gStCodiUsua = QStringLiteral("DEMO");
        Frm->gStNombProg = kProg;
        Frm->gStForma = QStringLiteral("FrmNmEncar");
        Frm->gQrPrinc = Datos;
    }
    void TearDown() override {
        // Nothing was saved in this case, and going on would overwrite HOME with an empty value.
        if (!FActivo)
            return ServerDbTest::TearDown();
        // The form goes first because gQrPrinc points to a dataset that Owner deletes.
        Frm.reset();
        Owner.reset();
        qputenv("HOME", FHome);
        // An empty saved value is taken as not set, so the variable is removed rather than left
        // empty.
        FXdg.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", FXdg);
        FProcesador.isEmpty() ? qunsetenv("ZEL_WORD_PROCESSOR") : qputenv("ZEL_WORD_PROCESSOR", FProcesador);
        FDlg.reset();
        ServerDbTest::TearDown();
    }

    // The stored paths 'p' and 'd' name no real files, which a later test uses to provoke the
    // missing template error.
    void InsertRow(int rmt, const QString& nombre) {
        auto db = Server().OpenDb();
        Db::Exec(*db,
                 QStringLiteral(
                     "INSERT INTO GN_CWORD (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_CWOR, RMT_CWOR, NOM_CWOR, "
                     "RUT_PLAN, RUT_DATA, CAM_GENE) VALUES ('OTRO', :H, 'A', :F, :R, :N, 'p', 'd', 'X')"),
                 {{QStringLiteral("H"), Variant(EncodeDate(2026, 1, 2))},
                  {QStringLiteral("F"), kProg},
                  {QStringLiteral("R"), rmt},
                  {QStringLiteral("N"), nombre}});
    }
    // Picks the fields at these positions of the available list.
    void Elegir(std::initializer_list<int> filas) {
        // All positions are marked before the single move, so they refer to the untouched list and
        // the order given does not matter.
        for (int i : filas)
            Frm->QLCDisp->SetSelected(i, true);
        Frm->SeleccionarCampo(false);
    }
    QByteArray Leer(const QString& archivo) {
        QFile f(archivo);
        // ASSERT cannot be used in a function that returns a value; a file that fails to open is
        // reported and read as empty.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << archivo.toStdString();
        return f.readAll();
    }

    QTemporaryDir Dir;
    QString Lanzados;
    std::unique_ptr<InstalledScriptedDialogs> FDlg;
    std::unique_ptr<QObject> Owner;
    // Deleted by Owner, not by the fixture.
    TClientDataSet* Datos = nullptr;
    std::unique_ptr<TFrmCrearWord> Frm;
    QByteArray FHome, FXdg, FProcesador;
    bool FActivo = false;
};

TEST_P(CrearWordTest, ProposesTheNextNamesAndOffersTheFields) {
    Frm->FormShow(nullptr);
    const QString carpeta = Dir.filePath(QStringLiteral("Desktop/Tervix Combinacion Word/"));
    EXPECT_TRUE(QDir(carpeta).exists());
    EXPECT_EQ(Frm->LblDireDatos->Caption(), carpeta);
    EXPECT_EQ(Frm->EdtNomRepo->text(), QStringLiteral("Combinación Word 1"));
    EXPECT_EQ(Frm->EdtFileDatos->text(), QStringLiteral("CW_Data01_FrmNmEncar.txt"));
    EXPECT_EQ(Frm->EdtFilePlantilla->text(), QStringLiteral("CW_Plan01_FrmNmEncar.docx"));
    InsertRow(1, QStringLiteral("Uno"));
    InsertRow(3, QStringLiteral("Tres"));
    Frm->FormShow(nullptr);
    // Two rows: 3 is taken, so 4.
    EXPECT_EQ(Frm->EdtNomRepo->text(), QStringLiteral("Combinación Word 4"));
    EXPECT_EQ(Frm->EdtFileDatos->text(), QStringLiteral("CW_Data04_FrmNmEncar.txt"));
    // Despite its name the result is the next number to use, 4, and not the highest one stored, 3.
    EXPECT_EQ(Frm->MaximoForma(kProg), 4);

    Frm->CargarCampos();
    EXPECT_EQ(Frm->QLCDisp->Codigos().ToStringList(),
              (QStringList{"COD_EMPL", "NOM_EMPL", "FEC_INIC", "SAL_BASI"}));
    Frm->gBoUsuaAudi = true;
    Frm->CargarCampos();
    // Five and not nine: loading again replaces the four fields listed before.
    EXPECT_EQ(Frm->QLCDisp->Count(), 5);
    // A field the form added for the merge is dropped when moved back.
    Frm->QLCSele->AddItem(QStringLiteral("Nombre Empleado"), QStringLiteral("DtfNmbEmpleado"));
    Frm->DisponerCampo(true);
    EXPECT_EQ(Frm->QLCSele->Count(), 0);
    EXPECT_EQ(Frm->QLCDisp->Count(), 5);
}

TEST_P(CrearWordTest, GeneratesTheDataFileTheTemplateAndStoresTheMerge) {
    Frm->FormShow(nullptr);
    Frm->CargarCampos();
    // No field has been selected yet, and a data file without columns is refused.
    EXPECT_THROW(Frm->BtnGenerarClick(nullptr), Exception);
    Elegir({3, 0, 1, 2}); // list order: COD_EMPL, NOM_EMPL, FEC_INIC, SAL_BASI
    Frm->BtnGenerarClick(nullptr);
    EXPECT_TRUE(Frm->BtnGuardar->Enabled());
    // The folder in the label already ends in a slash, so the file name is simply appended.
    const QString datos = Frm->LblDireDatos->Caption() + Frm->EdtFileDatos->text();
    // The file starts with the UTF-8 mark, and each line ends in a tab before CR LF. Dates are
    // day/month/year, 1234.5 gets a decimal comma and 10.0 becomes 10. The literals are split
    // where the next letter, E or a, would be read as a further hex digit of the escape.
    EXPECT_EQ(Leer(datos), QByteArray("\xEF\xBB\xBF"
                                      "Empleado\tNombre\tFecha\tSalario\t\r\n"
                                      "7\tPe\xC3\xB1"
                                      "a Ana\t02/03/2026\t1234,5\t\r\n"
                                      "8\t\t\t10\t\r\n"));

    // Answered No, the file keeps its content and the buttons still come on.
    QFile::remove(datos);
    {
        // The block closes the file, so its content is on disk before the form looks at it.
        QFile f(datos);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mio");
    }
    // The answer has to be queued before the click, which asks its question and returns only when
    // it is answered.
    FDlg->QueueMessageAnswer(IDNO);
    Frm->BtnGenerarClick(nullptr);
    EXPECT_EQ(FDlg->Last().text, QStringLiteral("Desea Sobreescribir el Archivo de Datos Existente?"));
    EXPECT_EQ(FDlg->Last().caption, QStringLiteral("Encargos Temporales"));
    EXPECT_EQ(Leer(datos), QByteArray("mio"));
    FDlg->QueueMessageAnswer(IDYES);
    Frm->BtnGenerarClick(nullptr);
    EXPECT_TRUE(Leer(datos).startsWith("\xEF\xBB\xBF"
                                       "Empleado\t"));

    // The template: a real document, opened in the word processor without a shell.
    Frm->BtnPlantillaClick(nullptr);
    const QString plantilla = Frm->LblDirePlantilla->Caption() + Frm->EdtFilePlantilla->text();
    // The folder name contains spaces, yet the template has to arrive as a single argument.
    EXPECT_EQ(ArgumentosLanzados(Lanzados), (QStringList{"--writer", plantilla}));
    // Opening the file with python-docx shows that it is a readable document, not just a file with
    // the right extension.
    const QJsonObject doc =
        PythonJson(
            QStringLiteral("import json,sys,docx\nd=docx.Document(sys.argv[1])\ns=d.sections[0]\n"
                           "print(json.dumps({'p':[p.text for p in d.paragraphs],'w':s.page_width.twips,"
                           "'h':s.page_height.twips}))\n"),
            {plantilla})
            .object();
    EXPECT_EQ(doc[QStringLiteral("p")].toArray(), QJsonArray{QString()});
    // At 1440 twips an inch, 12240 by 15840 is 8.5 by 11 inches, the Letter size.
    EXPECT_EQ(doc[QStringLiteral("w")].toInt(), 12240);
    EXPECT_EQ(doc[QStringLiteral("h")].toInt(), 15840);

    // The form proposed number 1 before this row existed. The number is worked out again on
    // saving, so the merge is stored as 6, while its files keep the 01 in their names.
    InsertRow(5, QStringLiteral("Otra"));
    Frm->EdtNomRepo->setText(QStringLiteral("  Cartas de encargo  "));
    Frm->GuardarReporte();
    EXPECT_TRUE(Frm->gBoCreoReporte);
    EXPECT_FALSE(Frm->BtnGuardar->Enabled());
    EXPECT_EQ(Frm->QLCSele->Count(), 0);
    auto db = Server().OpenDb();
    const Db::TRows filas =
        Db::Query(*db, QStringLiteral("SELECT ACT_USUA, ACT_ESTA, FOR_CWOR, RMT_CWOR, NOM_CWOR, "
                                      "RUT_PLAN, RUT_DATA, CAM_GENE FROM GN_CWORD WHERE RMT_CWOR = 6"));
    ASSERT_EQ(filas.size(), 1u);
    const QStringList esperado{"DEMO",
                               "A",
                               kProg,
                               "6",
                               "Cartas de encargo",
                               plantilla,
                               datos,
                               "COD_EMPL,NOM_EMPL,FEC_INIC,SAL_BASI"};
    // Trim removes the blanks that a character column may be padded with.
    for (int i = 0; i < esperado.size(); ++i)
        EXPECT_EQ(Trim(filas[0][std::size_t(i)].AsString()), esperado[i]) << i;

    // Running the kept merge rewrites the data file from the current selection.
    Datos->First();
    // Changing 7 to 70 tells a rewritten data file from the one left by the earlier steps.
    Datos->Edit();
    Datos->FieldByName(QStringLiteral("COD_EMPL"))->SetAsInteger(70);
    Datos->Post();
    // Otherwise the arguments of the first launch would be read as those of the second.
    QFile::remove(Lanzados);
    // This form is never shown: the program name, the dataset and the stored row are enough to run
    // a merge.
    TFrmCrearWord oculto(nullptr, &Conn());
    oculto.gStNombProg = kProg;
    oculto.gQrPrinc = Datos;
    oculto.EjecutarCombinacion(6);
    EXPECT_TRUE(Leer(datos).contains("\r\n70\tPe"));
    EXPECT_EQ(ArgumentosLanzados(Lanzados), (QStringList{"--writer", plantilla}));
    try {
        // Row 5 came from InsertRow, so its template path is the plain 'p' that the message
        // quotes.
        oculto.EjecutarCombinacion(5);
        FAIL() << "ran a merge without its template";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Archivo de Plantilla de Word p no Encontrato."));
    }
}

TEST_P(CrearWordTest, StoppingTheProgressWindowKeepsTheLinesWritten) {
    auto* cien =
        DatasetPrueba(Owner.get(), QStringLiteral("QryCien"), {{"NUM", TFieldType::ftInteger, 0, "Número"}});
    for (int i = 1; i <= 100; ++i)
        AgregarFila(cien, {i});
    int movidas = 0;
    // The user presses "Detener Proceso" once ten records are written.
    cien->AfterScroll = [&movidas](TDataSet*) {
        // The handler is set after the rows were appended, so only the moves of the export count:
        // the eleventh reaches record 11 with ten written. Testing for exactly 11 presses the
        // button once, and the later return to the first record does not press it again.
        if (++movidas != 11)
            return;
        // The form gives no access to its progress window, so it is looked up by type among the
        // visible top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFrmInfoP50*>(w); p && p->isVisible())
                p->BDetenerProcesoClick(nullptr);
    };
    Frm->gQrPrinc = cien;
    const QString datos = Dir.filePath(QStringLiteral("cien.txt"));
    // Called directly with column names and titles, without the selection lists or a proposed file
    // name.
    Frm->GenerarArchivoPlano(datos, {QStringLiteral("NUM")}, {QStringLiteral("Número")});
    QByteArray esperado("\xEF\xBB\xBF"
                        "N\xC3\xBAmero\t\r\n");
    for (int i = 1; i <= 10; ++i)
        esperado += QByteArray::number(i) + "\t\r\n";
    EXPECT_EQ(Leer(datos), esperado);
    // Back on its first record.
    EXPECT_EQ(cien->RecNo(), 1);
}

TEST_P(CrearWordTest, MissingWordProcessorAndStoreChecks) {
    qputenv("ZEL_WORD_PROCESSOR", "/no/existe/procesador --writer");
    Frm->FormShow(nullptr);
    Frm->BtnPlantillaClick(nullptr);
    EXPECT_EQ(
        FDlg->Last().text,
        QStringLiteral("No Fue Posible Abrir la Aplicación Word\rPosiblemente No se encuentra instalado."));
    EXPECT_EQ(FDlg->Last().caption, QStringLiteral("Encargos Temporales"));
    // The template was made all the same.
    EXPECT_TRUE(QFileInfo::exists(Frm->LblDirePlantilla->Caption() + Frm->EdtFilePlantilla->text()));

    try {
        // No data file was generated in this test. The cause reaches the user behind a prefix that
        // tells which step failed.
        Frm->GuardarReporte();
        FAIL() << "stored a merge without its data file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Ocurrió un error al momento de guardar la plantilla: Archivo de Datos no "
                                 "Existe o no ha sido Generado."));
    }
    EXPECT_FALSE(Frm->gBoCreoReporte);
    auto db = Server().OpenDb();
    // The check comes before the insert, so a refused merge leaves no row.
    EXPECT_TRUE(Db::Query(*db, QStringLiteral("SELECT RMT_CWOR FROM GN_CWORD")).empty());
}

TEST_P(CrearWordTest, EditorRenamesAndDeleteKeepsFilesOutsideTheUsersFolder) {
    // QFile creates no folders, so the merge folder has to exist once this call returns; FormShow
    // is not run here.
    const QString carpeta = TFrmCrearWord::CarpetaCombinaciones();
    const QString propio = carpeta + QStringLiteral("CW_Plan01_FrmNmEncar.docx");
    // Inside the temporary home but outside the merge folder, which is what decides whether a
    // delete may remove it.
    const QString ajeno = Dir.filePath(QStringLiteral("ajeno.txt"));
    for (const QString& f : {propio, ajeno}) {
        QFile a(f);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    }
    {
        auto db = Server().OpenDb();
        // Written out here because InsertRow stores fixed paths, and this row needs two files that
        // exist.
        Db::Exec(*db,
                 QStringLiteral(
                     "INSERT INTO GN_CWORD (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_CWOR, RMT_CWOR, NOM_CWOR, "
                     "RUT_PLAN, RUT_DATA, CAM_GENE) VALUES ('OTRO', :H, 'A', :F, 1, 'Cartas', :P, :D, 'X')"),
                 {{QStringLiteral("H"), Variant(EncodeDate(2026, 1, 2))},
                  {QStringLiteral("F"), kProg},
                  {QStringLiteral("P"), propio},
                  {QStringLiteral("D"), ajeno}});
    }
    InsertRow(2, QStringLiteral("Otra"));

    TFrmEditarWord editor(nullptr, &Conn());
    editor.CargarCombinaciones(kProg);
    EXPECT_EQ(editor.QLC->Items(), (QStringList{"Cartas", "Otra"}));
    editor.QLCClick(0);
    EXPECT_EQ(editor.EdtNombre->text(), QStringLiteral("Cartas"));
    EXPECT_EQ(editor.LblDirePlantilla->Caption(), carpeta);
    EXPECT_EQ(editor.EdtFilePlantilla->text(), QStringLiteral("CW_Plan01_FrmNmEncar.docx"));
    editor.EdtNombre->setText(QString());
    try {
        // The question comes before the check of the name. No answer is queued, and the scripted
        // dialog's default lets the click go on.
        editor.BtnActualizarClick(nullptr);
        FAIL() << "accepted an empty name";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nuevo Nombre del Reporte Inválido."));
    }
    EXPECT_EQ(FDlg->Last().text,
              QStringLiteral("Esta Seguro Desea Cambiar la Información de la Combinación con Word?"));
    editor.EdtNombre->setText(QStringLiteral("Cartas 2026"));
    editor.EdtFileDatos->setText(QStringLiteral("otro.txt"));
    editor.BtnActualizarClick(nullptr);
    EXPECT_FALSE(editor.BtnActualizar->Enabled());
    EXPECT_EQ(editor.QLC->Items().at(0), QStringLiteral("Cartas 2026"));
    {
        auto db = Server().OpenDb();
        const Db::TRows r = Db::Query(
            *db, QStringLiteral("SELECT NOM_CWOR, RUT_DATA, ACT_USUA FROM GN_CWORD WHERE RMT_CWOR = 1"));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(Trim(r[0][0].AsString()), QStringLiteral("Cartas 2026"));
        // Only the file name was edited, so the new path keeps the folder of the old data file
        // instead of moving to the merge folder.
        EXPECT_EQ(Trim(r[0][1].AsString()), Dir.path() + QStringLiteral("/otro.txt"));
        // Editing does not change the user recorded in the row.
        EXPECT_EQ(Trim(r[0][2].AsString()), QStringLiteral("OTRO"));
    }

    // The delete asks first; the template in the user's folder goes, the file elsewhere stays.
    TFrmEliminarWord borrar(nullptr, &Conn());
    borrar.CargarCombinaciones(kProg);
    FDlg->QueueMessageAnswer(IDNO);
    borrar.BtnAceptarClick(nullptr);
    EXPECT_FALSE(borrar.gBoEliminoPlantilla);
    EXPECT_EQ(FDlg->Last().text,
              QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"));
    // Confirmed by the default answer. The test has selected no row so far; the flag goes on all
    // the same.
    borrar.BtnAceptarClick(nullptr);
    EXPECT_TRUE(borrar.gBoEliminoPlantilla);
    // The row points to the data file it had before the edit.
    borrar.CargarCombinaciones(kProg);
    borrar.QLC->SetSelected(0, true);
    {
        auto db = Server().OpenDb();
        // The edit left the path at otro.txt, which was never created; the delete has to meet an
        // existing file outside the folder.
        Db::Exec(*db, QStringLiteral("UPDATE GN_CWORD SET RUT_DATA = :D WHERE RMT_CWOR = 1"),
                 {{QStringLiteral("D"), ajeno}});
    }
    borrar.CargarCombinaciones(kProg);
    // The list was filled again, so the row is selected again.
    borrar.QLC->SetSelected(0, true);
    EXPECT_TRUE(borrar.EliminarSeleccionadas());
    EXPECT_FALSE(QFileInfo::exists(propio));
    EXPECT_TRUE(QFileInfo::exists(ajeno));
    // The user is told which file was kept.
    EXPECT_TRUE(FDlg->Last().text.contains(ajeno));
    auto db = Server().OpenDb();
    const Db::TRows quedan = Db::Query(*db, QStringLiteral("SELECT RMT_CWOR FROM GN_CWORD"));
    ASSERT_EQ(quedan.size(), 1u);
    EXPECT_EQ(quedan[0][0].AsInteger(), 2);
}

// A TEST_P body runs only for an instantiated suite, which is what this line provides.
ZEL_SERVER_DB_TESTS(CrearWordTest);

} // namespace
