/*
 * Exports small in-memory datasets to Access files with TQAccessExport and reads the results back
 * with the mdb-tools programs, so the check does not rest on the exporter's own code. The fixture
 * holds a temporary folder, scripted answers for the dialogs, and an owner for the dataset and the
 * exporter. A test sets the dataset and field list, queues the file dialog's answer, and then
 * starts the export, because the dialog opens inside that call. The failure and cancel tests look
 * at the folder afterwards to see which files are left.
 */
#include "features/jet/UQAccessExport.h"

#include "../FeaturesTestSupport.h"
#include "ExportTestSupport.h"
#include "features/export/UGnExcex.h"
#include "support/ScriptedDialogs.h"

#include "platform/core/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives the table as text lines with the column names first. Dates use one fixed pattern and
// binary data is written as hex, so the bytes ca fe read as CAFE. A value with a line break inside
// would be split over two entries.
QStringList Exportar(const QString& archivo, const QString& tabla) {
    QStringList lineas =
        QString::fromUtf8(Ejecutar(QStringLiteral("mdb-export"),
                                   {QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                                    QStringLiteral("-b"), QStringLiteral("hex"), archivo, tabla}))
            .split(QLatin1Char('\n'));
    // The output ends in a line break, which leaves an empty last entry after the split. A
    // trailing record whose one column is null would be dropped here too, so compare such tables
    // with care.
    while (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return lineas;
}

class AccessExportTest : public ::testing::Test {
protected:
    AccessExportTest() {
        Owner = std::make_unique<QObject>();
        // Eleven of these fourteen fields reach the file. The time, boolean and calculated fields
        // at the end are there to be left out, and DES_LARG, with 300 characters, is too long for
        // a 255-character text column.
        Ds = DatasetPrueba(Owner.get(), QStringLiteral("QryNmEncar"),
                           {{"NOM_EMPL", TFieldType::ftString, 10, "Nombre"},
                            {"COD_CARG", TFieldType::ftFixedChar, 4, "Cargo"},
                            {"NUM_DIAS", TFieldType::ftSmallint},
                            {"COD_EMPL", TFieldType::ftInteger},
                            {"SAL_BASI", TFieldType::ftFloat},
                            {"VAL_TOTA", TFieldType::ftCurrency},
                            {"FEC_INIC", TFieldType::ftDate},
                            {"FEC_REGI", TFieldType::ftDateTime},
                            {"FOT_EMPL", TFieldType::ftBlob},
                            {"OBS_ENCA", TFieldType::ftMemo},
                            {"DES_LARG", TFieldType::ftString, 300},
                            {"HOR_INIC", TFieldType::ftTime},
                            {"IND_ACTI", TFieldType::ftBoolean},
                            {"NOM_CALC", TFieldType::ftString, 20, "", fkCalculated}});
        // Thirteen values for fourteen fields: the calculated one gets none. Adding 0.75 of a day
        // gives 18:00, and the blanks in "A1  " fill the fixed width of 4 and must come back.
        AgregarFila(Ds, {QStringLiteral("Peña Ñuño"), QStringLiteral("A1  "), 30, 79123456, 1234.5, 99.25,
                         EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 2) + 0.75, QByteArray::fromHex("cafe"),
                         QString(10000, QChar(u'á')), QString(300, QLatin1Char('z')), TDateTime(0.5), true});
        // The zero date and nulls stay empty.
        AgregarFila(Ds, {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
                         Variant::Null(), TDateTime(0), TDateTime(0), Variant::Null(), Variant::Null(),
                         Variant::Null(), Variant::Null(), false});
        // Puts the cursor on record 2, so that finding it on record 1 after an export shows that
        // the export moved it.
        Ds->Last();
        Exp = new TQAccessExport(Owner.get());
    }

    // Members are destroyed in reverse order, so the owner goes before the scripted dialogs and
    // the temporary folder.
    QTemporaryDir Dir;
    InstalledScriptedDialogs Dlg;
    std::unique_ptr<QObject> Owner;
    TClientDataSet* Ds = nullptr;
    TQAccessExport* Exp = nullptr;
};

TEST_F(AccessExportTest, EveryFieldTypeRoundTripsThroughMdbTools) {
    Exp->SetDataset(Ds);
    Exp->SetCampos(Ds->FieldNames());
    // Every field was passed in, yet the statement omits the last three. A declared size of 10
    // gives VARCHAR (10), while 300 gives MEMO.
    EXPECT_EQ(Exp->SentenciaCreateTable(),
              QStringLiteral(
                  "CREATE TABLE QryNmEncar (NOM_EMPL VARCHAR (10),COD_CARG VARCHAR (4),NUM_DIAS SMALLINT,"
                  "COD_EMPL INTEGER,SAL_BASI DOUBLE,VAL_TOTA DOUBLE,FEC_INIC DATETIME,FEC_REGI DATETIME,"
                  "FOT_EMPL LONGBINARY,OBS_ENCA MEMO,DES_LARG MEMO)"));
    int scrolls = 0;
    Ds->AfterScroll = [&scrolls](TDataSet*) { ++scrolls; };
    // The first name has no extension and gets .accdb, that of the first filter. The second keeps
    // the .mdb it came with.
    for (const char* nombre : {"encargos", "encargos2.mdb"}) {
        SCOPED_TRACE(nombre);
        Dlg.QueueFile(Dir.filePath(QString::fromLatin1(nombre)));
        Exp->ExportarDataSet();
    }
    EXPECT_EQ(Dlg.History().at(0).caption, QStringLiteral("Guardar Como"));
    EXPECT_EQ(Dlg.History().at(0).filter,
              QStringLiteral("Base de Datos Microsoft Access 2007 - 2013 (*.accdb);;"
                             "Base de Datos Microsoft Access 2002-2003 (*.mdb)"));
    EXPECT_EQ(Dlg.Count(), 2); // no closing message
    // Handlers back, and the dataset on its first record.
    EXPECT_EQ(Ds->RecNo(), 1);
    // Walking two records in two exports with the handler attached would count more scrolls. A
    // total of 2 shows it was detached while the rows were read.
    EXPECT_EQ(scrolls, 2);
    EXPECT_FALSE(Ds->ControlsDisabled());
    EXPECT_EQ(ArchivosEn(Dir.path()), (QStringList{"encargos.accdb", "encargos2.mdb"}));

    for (const QString& archivo :
         {Dir.filePath(QStringLiteral("encargos.accdb")), Dir.filePath(QStringLiteral("encargos2.mdb"))}) {
        SCOPED_TRACE(archivo.toStdString());
        // Both files must report the same format: the .accdb extension changes the name, not the
        // layout written.
        EXPECT_EQ(QString::fromUtf8(Ejecutar(QStringLiteral("mdb-ver"), {archivo})).trimmed(),
                  QStringLiteral("JET4"));
        EXPECT_EQ(QString::fromUtf8(Ejecutar(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), archivo}))
                      .trimmed(),
                  QStringLiteral("QryNmEncar"));
        const QString esquema =
            QString::fromUtf8(Ejecutar(QStringLiteral("mdb-schema"), {archivo, QStringLiteral("access")}));
        // Access has its own type names: the SMALLINT column shows as Integer and the INTEGER one
        // as Long Integer.
        for (const char* c :
             {"[NOM_EMPL]\t\t\tText (10)", "[NUM_DIAS]\t\t\tInteger", "[COD_EMPL]\t\t\tLong Integer",
              "[SAL_BASI]\t\t\tDouble", "[FEC_REGI]\t\t\tDateTime", "[FOT_EMPL]\t\t\tOLE (255)",
              "[OBS_ENCA]\t\t\tMemo/Hyperlink", "[DES_LARG]\t\t\tMemo/Hyperlink"})
            EXPECT_TRUE(esquema.contains(QString::fromLatin1(c))) << c;
        EXPECT_FALSE(esquema.contains(QStringLiteral("HOR_INIC")) ||
                     esquema.contains(QStringLiteral("IND_ACTI")) ||
                     esquema.contains(QStringLiteral("NOM_CALC")));

        const QStringList filas = Exportar(archivo, QStringLiteral("QryNmEncar"));
        ASSERT_EQ(filas.size(), 3);
        EXPECT_EQ(filas[0],
                  QStringLiteral("NOM_EMPL,COD_CARG,NUM_DIAS,COD_EMPL,SAL_BASI,VAL_TOTA,FEC_INIC,FEC_REGI,"
                                 "FOT_EMPL,OBS_ENCA,DES_LARG"));
        // EXPECT_TRUE is used in place of EXPECT_EQ so that a failure prints the first 200
        // characters and not the whole 10000-character memo.
        EXPECT_TRUE(filas[1] ==
                    QStringLiteral("\"Peña Ñuño\",\"A1  \",30,79123456,1234.5,99.25,\"2026-03-02 00:00:00\","
                                   "\"2026-03-02 18:00:00\",\"CAFE\",\"") +
                        QString(10000, QChar(u'á')) + QStringLiteral("\",\"") +
                        QString(300, QLatin1Char('z')) + QLatin1Char('"'))
            << filas[1].left(200).toStdString();
        // Eleven empty columns give ten commas. The two zero dates of this record are therefore
        // stored as nulls, not as a date in 1899.
        EXPECT_EQ(filas[2], QStringLiteral(",,,,,,,,,,"));
    }
}

TEST_F(AccessExportTest, TheChooserOffersDataFieldsOnly) {
    TFrmExcelex frm;
    // The form is modal, so its clicks are queued before AccessExport is called and run while it
    // is open.
    Dlg.QueueModal(mrOk, [&frm](QDialog*) {
        EXPECT_FALSE(frm.LstCdgDatos->Codigos().ToStringList().contains(QStringLiteral("NOM_CALC")));
        // Item 3 is selected before item 0, yet the file has NOM_EMPL before COD_EMPL: the columns
        // follow the list, not the order of selection.
        frm.LstCdgDatos->SetSelected(3, true);
        frm.LstCdgDatos->SetSelected(0, true);
        frm.SpdBttnAsociaUno->Click();
        frm.BtnAceptar->Click();
    });
    // Answers the file dialog that follows once the form has been accepted.
    Dlg.QueueFile(Dir.filePath(QStringLiteral("sel.mdb")));
    frm.AccessExport(Ds, QStringLiteral("A"));
    EXPECT_EQ(Exportar(Dir.filePath(QStringLiteral("sel.mdb")), QStringLiteral("QryNmEncar")),
              (QStringList{"NOM_EMPL,COD_EMPL", "\"Peña Ñuño\",79123456", ","}));
}

TEST_F(AccessExportTest, FailuresLeaveNoFileAndKeepThePreviousOne) {
    Exp->SetDataset(Ds);
    Exp->SetCampos({});
    try {
        Exp->ExportarDataSet();
        FAIL() << "exported no field";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Los campos a Exportar no han sido asignados."));
    }
    // Cancelled dialog: nothing.
    Exp->SetCampos({QStringLiteral("NOM_EMPL"), QStringLiteral("OBS_ENCA")});
    // An empty answer stands for a cancelled dialog. The export then returns normally, without an
    // exception.
    Dlg.QueueFile({});
    Exp->ExportarDataSet();
    EXPECT_TRUE(ArchivosEn(Dir.path()).isEmpty());

    // A folder that does not exist.
    Dlg.QueueFile(Dir.filePath(QStringLiteral("no/hay/x.mdb")));
    try {
        Exp->ExportarDataSet();
        FAIL() << "wrote into a missing folder";
    } catch (const EInOutError& e) {
        // The message goes on with the path, which differs between runs, so just its start is
        // compared.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No fue posible escribir el archivo ")))
            << e.Message().toStdString();
    }

    // A value the column cannot hold stops the export with its message; the old file stays.
    const QString archivo = Dir.filePath(QStringLiteral("previo.mdb"));
    {
        // The inner block closes the file, and so flushes its contents, before the export tries to
        // replace it.
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previo");
    }
    // A text of no declared size gets the widest text column; a longer value stops the export.
    auto* sinTamano =
        DatasetPrueba(Owner.get(), QStringLiteral("QryLibre"), {{"TXT", TFieldType::ftString, 0}});
    AgregarFila(sinTamano, {QStringLiteral("corto")});
    // The first record fits and the second does not, so the failure comes after a row has already
    // been accepted.
    AgregarFila(sinTamano, {QString(300, QLatin1Char('x'))});
    Exp->SetDataset(sinTamano);
    Exp->SetCampos({QStringLiteral("TXT")});
    // Size 0 becomes VARCHAR (255), unlike a declared 300, which becomes MEMO. The limit thus
    // shows up while writing the data, not while creating the table.
    EXPECT_EQ(Exp->SentenciaCreateTable(), QStringLiteral("CREATE TABLE QryLibre (TXT VARCHAR (255))"));
    Dlg.QueueFile(archivo);
    try {
        Exp->ExportarDataSet();
        FAIL() << "wrote a text longer than its column";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El texto de 300 caracteres no cabe en la columna TXT (255)."));
    }
    // One name in the folder also means that no temporary file was left beside the old one.
    EXPECT_EQ(ArchivosEn(Dir.path()), QStringList{QStringLiteral("previo.mdb")});
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("previo"));
    EXPECT_FALSE(sinTamano->ControlsDisabled());
}

TEST_F(AccessExportTest, CancelLeavesNoFile) {
    auto* muchos = DatasetPrueba(Owner.get(), QStringLiteral("QryMuchos"), {{"NUM", TFieldType::ftInteger}});
    for (int i = 0; i < 300; ++i)
        AgregarFila(muchos, {i});
    Exp->SetDataset(muchos);
    Exp->SetCampos({QStringLiteral("NUM")});
    // Relies on a progress report at exactly 128 rows. If the reporting interval changes so that
    // 128 is skipped, nothing cancels the export and the EAbort check below fails.
    Exp->OnProgreso = [this](int filas) {
        if (filas == 128)
            Exp->Cancelar();
    };
    Dlg.QueueFile(Dir.filePath(QStringLiteral("c.mdb")));
    EXPECT_THROW(Exp->ExportarDataSet(), EAbort);
    EXPECT_TRUE(ArchivosEn(Dir.path()).isEmpty());
}

} // namespace
