#pragma once

#include <QDialog>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class TPreparedReport;

// The modal preview of a prepared report: zoom, pages, print and save as PDF. It has no edit
// button: a shown report is not changed from here.
class TReportPreview : public QDialog {
    Q_OBJECT
public:
    TReportPreview(const TPreparedReport& report, QWidget* parent = nullptr);
    ~TReportPreview() override;

    QPrintPreviewWidget* PreviewWidget() const { return FPreview; }
    int CurrentPage() const;
    int PageCount() const;
    void GoToPage(int page);
    // Asks for a file and writes the report there as PDF.
    void SaveAsPdf();
    void Print();

private:
    void Paint(QPrinter* printer);
    void UpdatePageLabel();

    const TPreparedReport& FReport;
    QPrinter* FPrinter;
    QPrintPreviewWidget* FPreview;
    QLabel* FPageLabel;
};
