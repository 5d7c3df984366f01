#pragma once

#include "features/report/ReportModel.h"
#include "framework/forms/IRptPreview.h"
#include "platform/core/Variant.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPageLayout>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QPainter;
class QWidget;
class TDataSet;
class TBmFrxDataSet;

// One drawn object of a prepared page, in report units from the page's printable corner.
struct TPreparedItem {
    QRectF rect;
    const TReportObject* style = nullptr; // font, alignment, fill and frame
    QString text;
    QImage image;
};

struct TPreparedPage {
    std::vector<TPreparedItem> items;
};

// The report laid out into pages.
class TPreparedReport {
public:
    std::shared_ptr<const TReportDefinition> definition;
    std::vector<TPreparedPage> pages;

    int PageCount() const { return int(pages.size()); }
    // Draws page `index` with the painter's origin at the paper's corner; `unitsToDevice` turns
    // report units into the painter's units.
    void PaintPage(QPainter& painter, int index, double unitsToDevice) const;
    // Writes every page to a PDF file; raises Exception when the file cannot be written.
    void ExportPdf(const QString& fileName) const;
};

// The paper of a report page, without margins (the report draws them itself).
QPageLayout PageLayoutOf(const TReportPage& page);

// A registered report function as the designer lists it.
struct TReportFunctionInfo {
    QString declaration; // "Function Name(args):type;"
    QString category;
    QString description;
    QString Name() const;
};

// A band report: its definition, the datasets it reads by user name, the host's answers for
// variables and functions, its query objects, preparing, PDF output and the modal preview.
class TBandReport : public QObject, public IRptPreview {
    Q_OBJECT
public:
    explicit TBandReport(QObject* owner = nullptr, const QString& name = {});
    ~TBandReport() override;

    TReportDefinition& Definition() { return FDefinition; }
    const TReportDefinition& Definition() const { return FDefinition; }
    // Raises EReportFormat when the bytes are not a definition of ours.
    void LoadFromBytes(const QByteArray& bytes);
    QByteArray SaveToBytes() const;
    void Assign(const TReportDefinition& d);

    void SetDataSet(const QString& userName, TDataSet* ds);
    TDataSet* DataSetByName(const QString& userName) const;

    // The host's answer for a variable without expression (false: not answered).
    std::function<bool(const QString& name, Variant& value)> OnGetValue;
    // The host's answer for a registered function.
    std::function<bool(const QString& name, const VariantList& args, Variant& result)> OnUserFunction;
    void AddFunction(const QString& declaration, const QString& category, const QString& description);
    const std::vector<TReportFunctionInfo>& Functions() const { return FFunctions; }
    // Set on the preview window before it shows.
    std::function<void(QDialog* preview)> OnPreview;
    TPreviewEvent& PreviewEvent() override { return OnPreview; }
    // Runs before each record of the master band is laid out (the record's row of the master
    // dataset), so the host can position the datasets that detail it.
    std::function<void(TDataSet* master, int row)> OnMasterRecord;

    // The query objects of the definition (made on load).
    TBmFrxDataSet* Query(const QString& name) const;
    const std::vector<std::unique_ptr<TBmFrxDataSet>>& Queries() const { return FQueries; }
    // The definition's queries from the objects (after the designer changed them).
    void StoreQueries();

    // Lays out the pages; runs query objects first.
    void PrepareReport();
    const TPreparedReport& Prepared() const { return FPrepared; }
    bool IsPrepared() const { return FIsPrepared; }
    void ExportPdf(const QString& fileName);
    // The modal preview (prepares first when needed).
    int ShowPreparedReport(QWidget* parent = nullptr);

    // Evaluates an expression over the current records (used by query parameters and tests).
    Variant Calc(const QString& expression);

private:
    class Scope;
    friend class Scope;
    void BuildQueries();

    TReportDefinition FDefinition;
    QHash<QString, TDataSet*> FDataSets; // upper-case user name
    std::vector<TReportFunctionInfo> FFunctions;
    std::vector<std::unique_ptr<TBmFrxDataSet>> FQueries;
    TPreparedReport FPrepared;
    bool FIsPrepared = false;
};
