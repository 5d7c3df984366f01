// Exports of a client dataset to .xlsx and to a Jet 4 database, against a plain libxlsxwriter
// program writing the same values in the same run. Prints the times, the ratio, the peak memory
// each export added (at two row counts, to show that it does not grow with the rows) and the
// rows per second of both exports.
//
//   bench_export_formats [rows]      (100000 by default; 20 columns)
#include "features/excel/scExcelExport.h"
#include "features/jet/UQAccessExport.h"
#include "platform/core/SysUtils.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The data set, the plain writer and the titles share this count. The limits between the types (6,
// 11, 16 and 18) are written out in each function and must move together.
constexpr int kColumnas = 20;

// Answers the save dialogs with a fixed name and every other dialog with its default.
class DialogosBench : public IDialogService {
public:
    // Set by Correr before the Access export starts, and read again afterwards to find the size of
    // the file.
    QString archivo;
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons, const QString&) override { return mrOk; }
    int MessageBox(const QString&, const QString&, unsigned) override { return IDOK; }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return archivo; }
    bool ChooseColor(QColor&) override { return false; }
    int ShowModal(QDialog*) override { return mrCancel; }
};

// Resident memory now and at its peak since the last reset, in KiB.
long LeerStatus(const char* clave) {
    std::ifstream f("/proc/self/status");
    std::string linea;
    // The key carries its colon, so only the exact entry matches. stol skips the blanks and stops
    // at the unit: "VmRSS:   51234 kB" gives 51234.
    while (std::getline(f, linea))
        if (linea.rfind(clave, 0) == 0)
            return std::stol(linea.substr(std::strlen(clave)));
    // No line began with the key, or the file could not be opened.
    return -1;
}
// Writing 5 makes the kernel set VmHWM back to the current resident size. The temporary stream is
// flushed and closed at the end of the statement, so the reset has happened on return.
void ReiniciarPico() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Medida {
    double segundos;
    long picoKiB; // peak resident memory above what was resident before
};

// The peak is reset before the starting size is read, and the clock is stopped before the status
// file is read again, so that reading is not timed. From 200000 KiB before to a peak of 212288 KiB
// gives 12288, printed as 12.0 MiB.
Medida Medir(const std::function<void()>& fn) {
    ReiniciarPico();
    const long antes = LeerStatus("VmRSS:");
    QElapsedTimer t;
    t.start();
    fn();
    const double s = double(t.nsecsElapsed()) / 1e9;
    return {s, LeerStatus("VmHWM:") - antes};
}

// Both the data set and the plain writer take their texts from here. The accented letters need two
// bytes in UTF-8: "Encargo 0 área 11 ñandú" has 23 characters and 26 bytes.
QString Texto(int fila, int col) {
    return QStringLiteral("Encargo %1 área %2 ñandú").arg(fila).arg(col);
}

// 20 columns: 6 integers, 5 floats, 5 texts, 2 dates, 2 date-times.
TClientDataSet* Datos(QObject* owner, int filas) {
    // The owner deletes the data set, so the caller must not.
    auto* ds = new TClientDataSet(owner);
    ds->setObjectName(QStringLiteral("QryNmEncar"));
    for (int c = 0; c < kColumnas; ++c) {
        // Two digits with a leading zero: C00 to C19.
        const QString n = QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'));
        // The first limit that holds decides: column 11 fails c < 6 and c < 11 and becomes a
        // string. Only strings get a size, and 60 leaves room for Texto at any row number.
        const TFieldType t = c < 6    ? TFieldType::ftInteger
                             : c < 11 ? TFieldType::ftFloat
                             : c < 16 ? TFieldType::ftString
                             : c < 18 ? TFieldType::ftDate
                                      : TFieldType::ftDateTime;
        ds->FieldDefs().Add(n, t, t == TFieldType::ftString ? 60 : 0);
    }
    ds->CreateDataSet();
    const TDateTime base = EncodeDate(2020, 1, 1);
    for (int f = 0; f < filas; ++f) {
        ds->Append();
        for (int c = 0; c < kColumnas; ++c) {
            TField* campo = ds->Fields()[c];
            // These ranges must match the field types above and the formulas in PlanoXlsx. Dates
            // start again every 3000 rows, so row 3001 holds 2020-01-02, and the 0.5 of the last
            // two columns is half a day, noon.
            if (c < 6)
                campo->SetAsInteger(f * 7 + c);
            else if (c < 11)
                campo->SetAsFloat(f * 1.25 + c);
            else if (c < 16)
                campo->SetAsString(Texto(f, c));
            else if (c < 18)
                campo->SetAsDateTime(base + double(f % 3000));
            else
                campo->SetAsDateTime(base + double(f % 3000) + 0.5);
        }
        ds->Post();
    }
    return ds;
}

// The same values and formats written straight with libxlsxwriter.
void PlanoXlsx(const QString& archivo, int filas, const std::vector<std::string>& titulos,
               const std::vector<std::string>& textos) {
    // In constant memory mode libxlsxwriter writes a row out as soon as a later one begins, so
    // cells must come in ascending row order and a finished row cannot be changed.
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(archivo.toUtf8().constData(), &o);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Tervix - QryNmEncar");
    // One format per kind of column, shared by all its cells. The workbook owns the formats and
    // the sheet and frees them when it is closed.
    lxw_format* entero = workbook_add_format(wb);
    format_set_num_format(entero, "0");
    lxw_format* numero = workbook_add_format(wb);
    format_set_num_format(numero, "#,##0.00");
    lxw_format* texto = workbook_add_format(wb);
    format_set_num_format(texto, "@");
    lxw_format* fecha = workbook_add_format(wb);
    format_set_num_format(fecha, "dd/mm/yyyy");
    lxw_format* fechaHora = workbook_add_format(wb);
    format_set_num_format(fechaHora, "dd/mm/yyyy hh:mm");
    // The titles take row 0, which is why data row f is written at f + 1.
    for (int c = 0; c < kColumnas; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), titulos[std::size_t(c)].c_str(), nullptr);
    // Dates are written as numbers of days with the time as the fraction; only the cell format
    // makes them show as dates.
    const double base = EncodeDate(2020, 1, 1).Val();
    for (int f = 0; f < filas; ++f) {
        const lxw_row_t r = lxw_row_t(f + 1);
        for (int c = 0; c < kColumnas; ++c) {
            // The formulas repeat those of Datos, so both files hold equal values. The texts come
            // five to a row: row 2, column 13 is at 2 * 5 + 2 = 12.
            if (c < 6)
                worksheet_write_number(ws, r, lxw_col_t(c), f * 7 + c, entero);
            else if (c < 11)
                worksheet_write_number(ws, r, lxw_col_t(c), f * 1.25 + c, numero);
            else if (c < 16)
                worksheet_write_string(ws, r, lxw_col_t(c),
                                       textos[std::size_t(f) * 5 + std::size_t(c - 11)].c_str(), texto);
            else if (c < 18)
                worksheet_write_number(ws, r, lxw_col_t(c), base + double(f % 3000), fecha);
            else
                worksheet_write_number(ws, r, lxw_col_t(c), base + double(f % 3000) + 0.5, fechaHora);
        }
    }
    // Closing is what assembles the .xlsx file, so it has to stay inside the measured call.
    workbook_close(wb);
}

struct Corrida {
    Medida plano, excel, access;
};

Corrida Correr(int filas, const QString& dir, DialogosBench& dlg) {
    // Deletes the data set on return, so the small run's rows are gone before the large run is
    // measured. The two exporters are declared later and are destroyed before it.
    QObject owner;
    TClientDataSet* ds = Datos(&owner, filas);
    std::vector<std::string> titulos, textos;
    for (int c = 0; c < kColumnas; ++c)
        titulos.push_back(ds->Fields()[c]->DisplayName().toStdString());
    // The plain program gets its texts ready in memory, as a program that has the values would.
    textos.reserve(std::size_t(filas) * 5);
    // Row by row, then column 11 to 15: the order in which PlanoXlsx computes its index.
    for (int f = 0; f < filas; ++f)
        for (int c = 11; c < 16; ++c)
            textos.push_back(Texto(f, c).toStdString());

    Corrida r{};
    const QString plano = dir + QStringLiteral("/plano.xlsx");
    // The texts are already resident when the measurement starts, so they do not count in the
    // plain program's peak.
    r.plano = Medir([&] { PlanoXlsx(plano, filas, titulos, textos); });
    // clear keeps the capacity; shrink_to_fit asks for the buffer itself to be released, so the
    // exports do not run beside these texts.
    textos.clear();
    textos.shrink_to_fit();

    TscExcelExport excel(&owner);
    // Answers true at once and opens nothing itself, so no viewer adds to the time.
    excel.OnAbrirArchivo = [](const QString&) { return true; };
    excel.SetDataset(ds);
    excel.SetCampos(ds->FieldNames());
    excel.SetFileName(dir + QStringLiteral("/export.xlsx"));
    r.excel = Medir([&] { excel.ExportDataSet(); });

    TQAccessExport access(&owner);
    access.SetDataset(ds);
    access.SetCampos(ds->FieldNames());
    // This export is given no file name directly; SaveFileName answers with this path, so it must
    // be set before the export runs.
    dlg.archivo = dir + QStringLiteral("/export.mdb");
    r.access = Medir([&] { access.ExportarDataSet(); });
    // A file that does not exist has size 0, so an export that wrote nothing shows as 0.0 MB.
    std::printf("  %7d rows: files %.1f MB (xlsx plain), %.1f MB (xlsx export), %.1f MB (mdb)\n", filas,
                double(QFile(plano).size()) / 1e6,
                double(QFile(dir + QStringLiteral("/export.xlsx")).size()) / 1e6,
                double(QFile(dlg.archivo).size()) / 1e6);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads the variable while QApplication is constructed, so it is set before that, and only
    // if the user chose no platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int filas = argc > 1 ? std::atoi(argv[1]) : 100000;
    DialogosBench dlg;
    SetDialogService(&dlg);
    QTemporaryDir dir;

    std::printf("Export of %d rows x %d columns from a client dataset\n", filas, kColumnas);
    // With the default the runs have 25000 and 100000 rows. A peak that followed the rows would be
    // about four times as high in the second.
    const Corrida chica = Correr(filas / 4, dir.path(), dlg);
    const Corrida grande = Correr(filas, dir.path(), dlg);

    std::printf("\n%-28s %10s %12s %16s %16s\n", "", "seconds", "rows/s", "peak MiB (1/4)", "peak MiB (all)");
    // Time and rate come from b, the full run, because filas is its row count; a adds only its
    // peak.
    auto linea = [&](const char* nombre, const Medida& a, const Medida& b) {
        std::printf("%-28s %10.3f %12.0f %16.1f %16.1f\n", nombre, b.segundos, filas / b.segundos,
                    a.picoKiB / 1024.0, b.picoKiB / 1024.0);
    };
    linea("plain libxlsxwriter", chica.plano, grande.plano);
    linea("TscExcelExport (.xlsx)", chica.excel, grande.excel);
    linea("TQAccessExport (Jet 4)", chica.access, grande.access);
    std::printf("\nExcel export time / plain libxlsxwriter: %.2f (target <= 1.20)\n",
                grande.excel.segundos / grande.plano.segundos);
    // Both exports have the same rows, so the row count cancels and the ratio of the rates is the
    // inverse ratio of the times: 2 s for Excel and 4 s for Access give 0.50.
    std::printf("Access export rows/s / Excel export rows/s: %.2f\n",
                grande.excel.segundos / grande.access.segundos);
    // The service holds a pointer to the local dlg, so it is cleared before dlg goes out of scope.
    SetDialogService(nullptr);
    return 0;
}
