#pragma once

#include "platform/core/Exceptions.h"
#include "platform/core/Strings.h"
#include "platform/core/SysUtils.h"
#include "platform/data/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TField;

// Asking for a column beyond the limit of the workbook format.
ZEL_DECLARE_EXCEPTION(EMaxColumnsReached, Exception)

// Limits of a workbook: rows (the title row included), columns and text length.
struct RecRestriccionesExcel {
    qint32 MaxNumRows = 1048576;
    qint32 MaxNumCols = 16384;
    qint32 MaxStringLength = 99999;
};

// Writes chosen fields of a dataset to an .xlsx workbook: a title row with the fields' display
// names, one row per record with typed cells (numbers, dates, texts), and number formats that
// follow the field types and the session's regional settings. The file is written row by row
// (constant memory) into a temporary file beside the target and renamed over it only when
// complete, so a failure or a cancel never leaves a partial workbook behind.
class TscExcelExport : public QObject {
    Q_OBJECT
public:
    explicit TscExcelExport(QObject* owner = nullptr, const QString& name = QStringLiteral("scExcelExport1"));
    ~TscExcelExport() override;

    // ---- properties (the writers only store the value)
    TDataSet* Dataset() const { return FDataset.data(); }
    void SetDataset(TDataSet* ds) { FDataset = ds; }
    TStringList& Campos() { return FCampos; }
    const TStringList& Campos() const { return FCampos; }
    void SetCampos(const QStringList& campos) { FCampos.Assign(campos); }
    // Workbook to write; empty: a save dialog asks for it.
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& name) { FFileName = name; }
    // Empty: "Tervix - " + the dataset's component name.
    const QString& WorkSheetTitle() const { return FWorkSheetTitle; }
    void SetWorkSheetTitle(const QString& title) { FWorkSheetTitle = title; }
    // Opens the written workbook with the desktop's program for .xlsx files.
    bool ShowExcelAfterExport() const { return FShowExcelAfterExport; }
    void SetShowExcelAfterExport(bool v) { FShowExcelAfterExport = v; }
    // Kept for form descriptions: no spreadsheet program runs during the export.
    bool ExcelVisible() const { return FMostrarExcel; }
    void SetExcelVisible(bool v) { FMostrarExcel = v; }

    // The workbook format version whose limits apply: 99, the current .xlsx format (no office
    // installation is probed). A lower version keeps the older limits, e.g. for files that must
    // open in an old spreadsheet program.
    int ExcelVersion() const { return FIntExcelVersion; }
    void SetExcelVersion(int version);
    const RecRestriccionesExcel& Restricciones() const { return FRecExcelRestrictions; }
    static RecRestriccionesExcel RestriccionesVersion(int version);

    // Runs the export. Raises on every failure; a cancel by the user is the silent abort.
    void ExportDataSet();

    // Opens a written file (the desktop's default program unless a test replaces it); answers
    // whether it could be started.
    std::function<bool(const QString& path)> OnAbrirArchivo;
    // Runs once the wait form is up and on every refresh during the rows, with the rows written
    // so far (tests cancel through it).
    std::function<void(int filas)> OnProgreso;

    // Asks a running export to stop (the wait form's "Cancelar").
    void Cancelar() { FCancelado = true; }

    // ---- rules, public for the callers that need them
    // The letters of column n (from 1): 1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA; above `maxCols`,
    // EMaxColumnsReached "El número máximo de columnas (%d) ha sido alcanzado.".
    static QString LetraColumna(int n, int maxCols);
    // The number format code of a field's cells. `conHora` picks the date-and-time pattern of a
    // date-time field without display format. Empty: no format (general).
    static QString FormatoCampo(const TField* f, const TFormatSettings& fs, bool conHora);
    // A date pattern of the platform (d m y h n s z, am/pm, "/" and ":" separators, quoted
    // literals) as a workbook date code.
    static QString FormatoFechaExcel(const QString& pattern, const TFormatSettings& fs);
    // A number pattern of the platform as a workbook number code (quoted literals).
    static QString FormatoNumeroExcel(const QString& pattern);
    // A worksheet name the format accepts: invalid characters replaced, at most 31 characters.
    static QString NombreHoja(const QString& title);

private:
    void Escribir(const QString& archivo, TDataSet* ds, const QList<TField*>& campos);

    QPointer<TDataSet> FDataset;
    TStringList FCampos;
    QString FFileName;
    QString FWorkSheetTitle;
    bool FShowExcelAfterExport = true;
    bool FMostrarExcel = false;
    int FIntExcelVersion = 99;
    RecRestriccionesExcel FRecExcelRestrictions;
    bool FCancelado = false;
};
