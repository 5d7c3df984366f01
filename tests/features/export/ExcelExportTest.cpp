/*
 * Exports datasets to .xlsx workbooks with TscExcelExport and checks them by reading the files
 * back through a Python script that uses openpyxl. The fixture resets the global format settings,
 * which decide the currency and date formats, and replaces the step that opens the finished file
 * with one that records its path. Tests set the dataset, fields and usually a file name before
 * exporting; without a file name the save dialog is asked. Two further tests call the exporter's
 * static rules directly, with no dataset. The rest cover the checks made up front, the closing
 * messages, errors, row limits and cancelling.
 */
#include "features/excel/scExcelExport.h"

#include "../FeaturesTestSupport.h"
#include "ExportTestSupport.h"
#include "support/ScriptedDialogs.h"

#include "framework/controls/UGnEspera.h"
#include "platform/core/SysUtils.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads a workbook back with openpyxl: sheet names, the used cells of the first sheet (value,
// type, number format) and the column widths that were set.
const char* kLector = R"PY(
import json, sys, datetime
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def val(v):
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return v.isoformat()
    return v
rows = []
for row in ws.iter_rows():
    rows.append([{"v": val(c.value), "t": c.data_type, "f": c.number_format} for c in row])
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
print(json.dumps({"sheets": wb.sheetnames, "rows": rows, "widths": widths}))
)PY";

// Row 0 of the result holds the titles, so record n is at index n, and columns count from 0. JSON
// has no date type, so dates arrive as ISO text.
QJsonObject LeerLibro(const QString& archivo) {
    return PythonJson(QString::fromUtf8(kLector), {archivo}).object();
}

class ExcelExportTest : public ::testing::Test {
protected:
    // The settings are global to the program. They are copied in the initializer list, before the
    // body resets them, and the destructor puts the copy back, so a test may change them freely.
    ExcelExportTest() : FFormatos(FormatSettings()) {
        FormatSettings() = TFormatSettings();
        Owner = std::make_unique<QObject>();
        Exp = new TscExcelExport(Owner.get());
        // Returning true tells the exporter that the file was opened. Tests can then check which
        // path was handed over without starting a spreadsheet program.
        Exp->OnAbrirArchivo = [this](const QString& p) {
            Abiertos << p;
            return true;
        };
    }
    ~ExcelExportTest() override { FormatSettings() = FFormatos; }

    // The assignments-like dataset of most cases: identification, names with accents, money,
    // a number with its own format, integers, dates, date-times with and without time, a time,
    // a memo longer than a cell keeps, and a row of nulls.
    TClientDataSet* Datos() {
        auto* ds = DatasetPrueba(Owner.get(), QStringLiteral("QryNmEncar"),
                                 {{"COD_EMPL", TFieldType::ftFloat, 0, "Empleado"},
                                  {"NOM_EMPL", TFieldType::ftString, 40, "Nombre del Empleado"},
                                  {"SAL_BASI", TFieldType::ftFloat, 0, "Salario"},
                                  {"VAL_HORA", TFieldType::ftFloat, 0, "Valor Hora"},
                                  {"NUM_DIAS", TFieldType::ftInteger, 0, "Días"},
                                  {"FEC_INIC", TFieldType::ftDate, 0, "Fecha Inicial"},
                                  {"FEC_REGI", TFieldType::ftDateTime, 0, "Registro"},
                                  {"HOR_INIC", TFieldType::ftTime, 0, "Hora"},
                                  {"OBS_ENCA", TFieldType::ftMemo, 0, "Observaciones"},
                                  {"NUM_IDEN", TFieldType::ftFloat, 0, "Número de Identificación"}});
        // Two float fields leave the default format in different ways: this one by its currency
        // flag, the next by an explicit display format.
        ds->FieldByName(QStringLiteral("SAL_BASI"))->SetCurrency(true);
        ds->FieldByName(QStringLiteral("VAL_HORA"))->SetDisplayFormat(QStringLiteral("#,##0.000"));
        // Times are fractions of a day: 0.5 is 12:00 and 0.75 is 18:00. The memo has 40000 letters
        // before its blanks, so a cut at 30000 leaves no blank to trim.
        AgregarFila(ds, {79123456.0, QStringLiteral("  PEÑA ÁLVAREZ JOSÉ  "), 1234567.5, 8765.4321, 30,
                         EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 2) + 0.5, TDateTime(0.75),
                         QString(40000, QLatin1Char('x')) + QStringLiteral("   "), 52300100.0});
        // The one value here is a date-time with no time part, in a column whose first record does
        // have a time.
        AgregarFila(ds, {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
                         Variant::Null(), EncodeDate(2026, 12, 31), Variant::Null(), Variant::Null(),
                         Variant::Null()});
        return ds;
    }

    QString Archivo(const QString& nombre = QStringLiteral("export.xlsx")) const {
        return Dir.filePath(nombre);
    }

    TFormatSettings FFormatos;
    QTemporaryDir Dir;
    InstalledScriptedDialogs Dlg;
    std::unique_ptr<QObject> Owner;
    TscExcelExport* Exp = nullptr;
    QStringList Abiertos;
};

TEST_F(ExcelExportTest, WritesTitlesTypedCellsAndFormats) {
    TClientDataSet* ds = Datos();
    Exp->SetDataset(ds);
    Exp->SetCampos(ds->FieldNames());
    Exp->SetFileName(Archivo());
    Exp->ExportDataSet();

    ASSERT_EQ(Abiertos, QStringList{Archivo()});
    // With a file name set and the file reported as opened, neither the save dialog nor a closing
    // message is needed.
    EXPECT_EQ(Dlg.Count(), 0);
    EXPECT_EQ(ArchivosEn(Dir.path()), QStringList{QStringLiteral("export.xlsx")});
    // The workbook has the permissions of any new file, not those of the private temporary one.
    {
        // Comparing with a file created here, rather than with fixed bits, makes the check hold
        // under whatever umask the tests run with.
        QFile nuevo(Archivo(QStringLiteral("nuevo")));
        ASSERT_TRUE(nuevo.open(QIODevice::WriteOnly));
        nuevo.close();
        EXPECT_EQ(QFileInfo(Archivo()).permissions(), QFileInfo(nuevo.fileName()).permissions());
        nuevo.remove();
    }
    const QJsonObject libro = LeerLibro(Archivo());
    // No title was set, so the sheet name is built from the dataset's name.
    EXPECT_EQ(libro[QStringLiteral("sheets")].toArray().at(0).toString(),
              QStringLiteral("Tervix - QryNmEncar"));
    const QJsonArray filas = libro[QStringLiteral("rows")].toArray();
    ASSERT_EQ(filas.size(), 3);
    QStringList titulos;
    for (const auto& c : filas.at(0).toArray())
        titulos << c.toObject()[QStringLiteral("v")].toString();
    // Titles are the fields' display labels, not their names.
    EXPECT_EQ(titulos, (QStringList{"Empleado", "Nombre del Empleado", "Salario", "Valor Hora", "Días",
                                    "Fecha Inicial", "Registro", "Hora", "Observaciones",
                                    "Número de Identificación"}));

    // One expected cell: its 0-based column, the type letter openpyxl reports (n number, s text, d
    // date), the number format and the value.
    struct Esperado {
        int col;
        const char* tipo;
        const char* formato;
        QJsonValue valor;
    };
    // Column 8, the memo, is missing here because its long text is checked on its own below.
    const Esperado fila1[] = {
        {0, "n", "0", 79123456},                            // identification: plain digits
        {1, "s", "@", QStringLiteral("PEÑA ÁLVAREZ JOSÉ")}, // trimmed, accents kept
        {2, "n", "$ #,##0.00", 1234567.5},                  // currency flag
        {3, "n", "#,##0.000", 8765.4321},                   // the field's display format
        {4, "n", "0", 30},                                  // integer
        {5, "d", "dd/mm/yyyy", QStringLiteral("2026-03-02T00:00:00")},
        {6, "d", "dd/mm/yyyy hh:mm", QStringLiteral("2026-03-02T12:00:00")},
        {7, "d", "hh:mm", QStringLiteral("18:00:00")},
        {9, "n", "0", 52300100}, // label with "Identificación"
    };
    const QJsonArray r1 = filas.at(1).toArray();
    for (const Esperado& e : fila1) {
        const QJsonObject c = r1.at(e.col).toObject();
        SCOPED_TRACE(e.col);
        EXPECT_EQ(c[QStringLiteral("t")].toString(), QString::fromLatin1(e.tipo));
        EXPECT_EQ(c[QStringLiteral("f")].toString(), QString::fromLatin1(e.formato));
        EXPECT_EQ(c[QStringLiteral("v")], e.valor);
    }
    // The memo is cut to 30000 characters before trimming.
    EXPECT_EQ(r1.at(8).toObject()[QStringLiteral("v")].toString(), QString(30000, QLatin1Char('x')));

    // Nulls stay empty cells with the column's format; a date-time without time shows the date.
    const QJsonArray r2 = filas.at(2).toArray();
    // Column 6 is left out because it holds the one date of this record.
    for (int c : {0, 1, 2, 5, 7, 8}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(r2.at(c).toObject()[QStringLiteral("v")].isNull());
    }
    EXPECT_EQ(r2.at(1).toObject()[QStringLiteral("f")].toString(), QStringLiteral("@"));
    // The format is chosen per cell, not per column: the same column had "dd/mm/yyyy hh:mm" in the
    // first record.
    EXPECT_EQ(r2.at(6).toObject()[QStringLiteral("f")].toString(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(r2.at(6).toObject()[QStringLiteral("v")].toString(), QStringLiteral("2026-12-31T00:00:00"));
    // A text field wider than 30 gets its size as the column width.
    // (the file keeps the width with the cell padding added)
    const double ancho = libro[QStringLiteral("widths")].toObject()[QStringLiteral("B")].toDouble();
    EXPECT_GE(ancho, 40.0);
    EXPECT_LT(ancho, 41.0);
}

TEST_F(ExcelExportTest, ColumnOrderTitleAndRegionalSettings) {
    // The exporter reads these global settings when it works out formats, so they must be set
    // before the export runs.
    FormatSettings().CurrencyString = QStringLiteral("COP");
    FormatSettings().CurrencyDecimals = 0;
    FormatSettings().ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    // The slash in a pattern stands for the date separator. With '-' here, "yyyy/mm/dd" becomes
    // "yyyy-mm-dd", and the field's own display format below changes in the same way.
    FormatSettings().DateSeparator = QLatin1Char('-');
    TClientDataSet* ds = Datos();
    ds->FieldByName(QStringLiteral("FEC_REGI"))->SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn AMPM"));
    Exp->SetDataset(ds);
    // The order given here decides the columns: FEC_REGI comes first although it is the seventh
    // field of the dataset.
    Exp->SetCampos({QStringLiteral("FEC_REGI"), QStringLiteral("SAL_BASI"), QStringLiteral("FEC_INIC"),
                    QStringLiteral("COD_EMPL")});
    // The outer blanks go before the cut. The colon, slash and brackets each become an underscore,
    // and 31 characters then end at the "d" of "de".
    Exp->SetWorkSheetTitle(QStringLiteral("  Encargos: marzo/2026 [Nómina] de todas las empresas  "));
    Exp->SetFileName(Archivo());
    Exp->ExportDataSet();

    const QJsonObject libro = LeerLibro(Archivo());
    // Characters a sheet name cannot hold are replaced and the name cut to 31 characters.
    EXPECT_EQ(libro[QStringLiteral("sheets")].toArray().at(0).toString(),
              QStringLiteral("Encargos_ marzo_2026 _Nómina_ d"));
    const QJsonArray r1 = libro[QStringLiteral("rows")].toArray().at(1).toArray();
    EXPECT_EQ(r1.at(0).toObject()[QStringLiteral("f")].toString(), QStringLiteral("dd-mm-yyyy hh:mm AM/PM"));
    // A currency text of several letters is quoted so that it is taken literally, and zero
    // decimals drop the ".00".
    EXPECT_EQ(r1.at(1).toObject()[QStringLiteral("f")].toString(), QStringLiteral("\"COP\" #,##0"));
    EXPECT_EQ(r1.at(2).toObject()[QStringLiteral("f")].toString(), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(r1.at(3).toObject()[QStringLiteral("v")].toDouble(), 79123456.0);
}

TEST(ExcelExportRules, ColumnLettersAndTheirLimit) {
    // Letters count in base 26 without a zero: 702 is 26*26 + 26, so ZZ, and 703 is 676 + 26 + 1,
    // so AAA. The last case equals the limit passed in, which is still accepted.
    const std::pair<int, const char*> casos[] = {{1, "A"},    {26, "Z"},    {27, "AA"},
                                                 {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [n, letras] : casos)
        EXPECT_EQ(TscExcelExport::LetraColumna(n, 16384), QString::fromLatin1(letras)) << n;
    try {
        // One past the limit raises an exception and gives no letters. The limit is an argument
        // because it depends on the format version.
        TscExcelExport::LetraColumna(257, 256);
        FAIL() << "no limit";
    } catch (const EMaxColumnsReached& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El número máximo de columnas (256) ha sido alcanzado."));
    }
    EXPECT_EQ(TscExcelExport::RestriccionesVersion(11).MaxNumRows, 65536);
    EXPECT_EQ(TscExcelExport::RestriccionesVersion(12).MaxNumRows, 1048576);
    // A version newer than the known ones gets the largest limits instead of an error.
    EXPECT_EQ(TscExcelExport::RestriccionesVersion(99).MaxNumCols, 16384);
    // The text limit does not grow with the version: 9 allows 99999 and 10 allows 910. Do not
    // derive one version's limits from its neighbour's.
    EXPECT_EQ(TscExcelExport::RestriccionesVersion(9).MaxStringLength, 99999);
    EXPECT_EQ(TscExcelExport::RestriccionesVersion(10).MaxStringLength, 910);
}

TEST(ExcelExportRules, DatePatternsBecomeWorkbookCodes) {
    // A local object with default settings, so the result does not depend on the global ones.
    // "ddddd" stands for the short date format and is expanded from it.
    TFormatSettings fs;
    // In the source patterns "nn" is minutes and "mm" is months, while a workbook writes both as
    // "mm" and tells them apart by the hours or seconds beside them. Literal text changes from
    // single to double quotes.
    const std::pair<const char*, const char*> casos[] = {
        {"dd/mm/yyyy", "dd/mm/yyyy"},
        {"hh:nn:ss", "hh:mm:ss"},
        {"d/m/yy h:nn AMPM", "d/m/yy h:mm AM/PM"},
        {"dd/mm/yyyy hh:nn am/pm", "dd/mm/yyyy hh:mm AM/PM"},
        {"dd 'de' mmmm", "dd \"de\" mmmm"},
        {"ddddd", "dd/mm/yyyy"},
        {"hh:nn:ss.zzz", "hh:mm:ss.000"},
    };
    for (const auto& [p, e] : casos)
        EXPECT_EQ(TscExcelExport::FormatoFechaExcel(QString::fromLatin1(p), fs), QString::fromLatin1(e)) << p;
}

TEST_F(ExcelExportTest, ChecksBeforeAnythingIsShown) {
    // Returns the message of the exception, or an empty string if the export raised none, so a
    // check that did not fire shows up as a mismatch.
    auto mensaje = [this] {
        try {
            Exp->ExportDataSet();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(mensaje(), QStringLiteral("Propiedad Dataset no ha sido asignada."));
    TClientDataSet* vacio =
        DatasetPrueba(Owner.get(), QStringLiteral("QryVacio"),
                      {{"COD_EMPL", TFieldType::ftInteger}, {"FOT_EMPL", TFieldType::ftBlob}});
    // This dataset breaks several rules at once: no fields chosen, no records and a binary field.
    // Each step below repairs one, which also fixes the order of the checks.
    Exp->SetDataset(vacio);
    EXPECT_EQ(mensaje(), QStringLiteral("Los campos a Exportar no han sido asignados."));
    Exp->SetCampos({QStringLiteral("COD_EMPL"), QStringLiteral("FOT_EMPL")});
    EXPECT_EQ(mensaje(), QStringLiteral("La consulta no contiene registros para exportar."));
    // The binary value is null and the export is still refused: the field's type counts, not its
    // content.
    AgregarFila(vacio, {1, Variant::Null()});
    EXPECT_EQ(mensaje(),
              QStringLiteral("La consulta tiene campos Binarios los cuales no pueden ser exportados a MS "
                             "Excel.\rValide por favor."));
    // No file name was set either, so a count of 0 shows that the checks run before the save
    // dialog.
    EXPECT_EQ(Dlg.Count(), 0);
    EXPECT_TRUE(ArchivosEn(Dir.path()).isEmpty());
}

TEST_F(ExcelExportTest, SaveDialogWhenNoFileNameAndTheClosingMessage) {
    TClientDataSet* ds = Datos();
    Exp->SetDataset(ds);
    Exp->SetCampos({QStringLiteral("NOM_EMPL")});
    // Cancelled: nothing written, nothing shown.
    Dlg.QueueFile({});
    Exp->ExportDataSet();
    // The single entry is the save dialog itself; cancelling adds no message.
    EXPECT_EQ(Dlg.Count(), 1);
    EXPECT_EQ(Dlg.Last().caption, QStringLiteral("Guardar Como"));
    EXPECT_EQ(Dlg.Last().filter, QStringLiteral("Libro de Excel (*.xlsx)"));
    EXPECT_TRUE(ArchivosEn(Dir.path()).isEmpty());

    // The chosen name gets the extension; without showing, the information box closes the export.
    Exp->SetShowExcelAfterExport(false);
    Dlg.QueueFile(Dir.filePath(QStringLiteral("encargos")));
    // The cancelled run left no file name behind, so this call asks again and uses the second
    // queued answer.
    Exp->ExportDataSet();
    EXPECT_EQ(ArchivosEn(Dir.path()), QStringList{QStringLiteral("encargos.xlsx")});
    EXPECT_TRUE(Abiertos.isEmpty());
    EXPECT_EQ(Dlg.Last().kind, ScriptedDialogs::Kind::MessageBox);
    EXPECT_EQ(Dlg.Last().text,
              QStringLiteral("Se ha generado el archivo Excel correctamente.\rValide por favor."));
    EXPECT_EQ(Dlg.Last().flags, unsigned(MB_ICONINFORMATION));

    // Shown afterwards, but no program opens the file: the user is told where it is.
    Exp->SetShowExcelAfterExport(true);
    // Returning false means that no program took the file. The export still counts as done, and
    // the user gets a warning with the full path instead of an error.
    Exp->OnAbrirArchivo = [](const QString&) { return false; };
    Exp->SetFileName(Archivo(QStringLiteral("ver.xlsx")));
    Exp->ExportDataSet();
    EXPECT_EQ(Dlg.Last().type, TMsgDlgType::mtWarning);
    EXPECT_EQ(Dlg.Last().text,
              QStringLiteral("Se ha generado el archivo Excel ") + Archivo(QStringLiteral("ver.xlsx")) +
                  QStringLiteral(", pero no fue posible abrirlo con el programa predeterminado."));
}

TEST_F(ExcelExportTest, FailuresAreWrappedAndLeaveNoFile) {
    TClientDataSet* ds = Datos();
    Exp->SetDataset(ds);
    // The first field is valid and the second unknown. The failure therefore gets past the initial
    // checks and carries the prefix that those messages lack.
    Exp->SetCampos({QStringLiteral("NOM_EMPL"), QStringLiteral("NO_EXISTE")});
    Exp->SetFileName(Archivo());
    try {
        Exp->ExportDataSet();
        FAIL() << "exported an unknown field";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Se produjo un error durante la exportación: ")))
            << e.Message().toStdString();
        // The wrapped message must keep the inner text, since that is what names the missing
        // field.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NO_EXISTE")));
    }
    Exp->SetCampos({QStringLiteral("NOM_EMPL")});
    // The same exporter is used again after a failure, now with a valid field and a folder that is
    // not there.
    Exp->SetFileName(Dir.filePath(QStringLiteral("no/existe/export.xlsx")));
    try {
        Exp->ExportDataSet();
        FAIL() << "wrote into a missing folder";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral(
            "Se produjo un error durante la exportación: No fue posible escribir el archivo ")))
            << e.Message().toStdString();
    }
    EXPECT_TRUE(ArchivosEn(Dir.path()).isEmpty());
    EXPECT_TRUE(Abiertos.isEmpty());
    // The dataset got its handlers and controls back.
    EXPECT_FALSE(ds->ControlsDisabled());
}

TEST_F(ExcelExportTest, RowLimitOfTheFormatVersion) {
    TClientDataSet* ds =
        DatasetPrueba(Owner.get(), QStringLiteral("QryMuchos"), {{"NUM", TFieldType::ftInteger}});
    // With the title row this makes 65537 rows, one more than version 11 allows.
    for (int i = 0; i < 65536; ++i)
        AgregarFila(ds, {i});
    Exp->SetDataset(ds);
    Exp->SetCampos({QStringLiteral("NUM")});
    Exp->SetFileName(Archivo());
    Exp->SetExcelVersion(11);
    // 65536 records and the title do not fit in 65536 rows.
    try {
        Exp->ExportDataSet();
        FAIL() << "exported beyond the row limit";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Se produjo un error durante la exportación: Se ha sobrepasado la "
                                 "cantidad de registros permitidos para la versión de Excel."));
    }
    EXPECT_TRUE(ArchivosEn(Dir.path()).isEmpty());
    // Removing one record leaves 65535, which with the title fill the 65536 rows exactly. This
    // tests the limit from its allowed side, with the exporter that has just failed.
    ds->Last();
    ds->Delete();
    Exp->ExportDataSet();
    EXPECT_EQ(LeerLibro(Archivo())[QStringLiteral("rows")].toArray().size(), 65536);
}

TEST_F(ExcelExportTest, CancelOnTheWaitFormKeepsThePreviousFile) {
    TClientDataSet* ds =
        DatasetPrueba(Owner.get(), QStringLiteral("QryMuchos"), {{"NUM", TFieldType::ftInteger}});
    for (int i = 0; i < 500; ++i)
        AgregarFila(ds, {i});
    int scrolls = 0;
    // Set after the records are appended, so that filling the dataset does not count as scrolling.
    ds->AfterScroll = [&scrolls](TDataSet*) { ++scrolls; };
    {
        QFile previo(Archivo());
        ASSERT_TRUE(previo.open(QIODevice::WriteOnly));
        previo.write("previo");
    }
    Exp->SetDataset(ds);
    Exp->SetCampos({QStringLiteral("NUM")});
    Exp->SetFileName(Archivo());
    QString texto;
    // Reacts to the report with zero rows, made when the wait form is already up, so the cancel
    // comes before the 500 records are written.
    Exp->OnProgreso = [&texto](int filas) {
        if (filas > 0)
            return;
        // The user presses the wait form's cancel button.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* espera = qobject_cast<TFrmEspera*>(w); espera && espera->isVisible()) {
                // The text is read before the click, since cancelling may close the form.
                texto = espera->Label1->Caption();
                espera->findChild<QPushButton*>(QStringLiteral("BtnCancelar"))->click();
            }
    };
    // Cancelling comes out as EAbort and not as an export error, so callers can tell the two
    // apart.
    EXPECT_THROW(Exp->ExportDataSet(), EAbort);
    EXPECT_EQ(texto, QStringLiteral("Exportando a Excel, espere por favor."));
    // The old file must be the sole entry: a partly written temporary file in this folder would
    // show up here.
    EXPECT_EQ(ArchivosEn(Dir.path()), QStringList{QStringLiteral("export.xlsx")});
    QFile previo(Archivo());
    ASSERT_TRUE(previo.open(QIODevice::ReadOnly));
    EXPECT_EQ(previo.readAll(), QByteArray("previo"));
    EXPECT_TRUE(Abiertos.isEmpty());
    // The scroll handler was back after the export and never ran during it.
    EXPECT_EQ(scrolls, 0);
    // One move after the export must count once. Without it, a handler that was lost would also
    // give the 0 above.
    ds->First();
    EXPECT_EQ(scrolls, 1);
    // The wait form must be hidden even though the export ended in an exception.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TFrmEspera*>(w) && w->isVisible());
}

} // namespace
