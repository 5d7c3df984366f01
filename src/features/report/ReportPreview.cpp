/*
 * Shows a prepared report in a modal dialog and sends it to a printer or a PDF file.
 * ShowPreparedReport prepares the report if needed, then builds and runs the dialog. The preview
 * widget asks for its pages through paintRequested, which ends in Paint, and Print calls the same
 * Paint with another printer; PDF output goes through the report's ExportPdf. The dialog keeps
 * only a reference to the report, so the report must outlive it.
 */
#include "features/report/ReportPreview.h"

#include "features/report/BandReport.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

TReportPreview::TReportPreview(const TPreparedReport& report, QWidget* parent)
    : QDialog(parent), FReport(report), FPrinter(new QPrinter(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("frxPreview"));
    FPrinter->setFullPage(true);
    FPrinter->setPageLayout(PageLayoutOf(report.definition->page));
    FPreview = new QPrintPreviewWidget(FPrinter, this);
    FPreview->setObjectName(QStringLiteral("PreviewWidget"));
    connect(FPreview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { Paint(p); });
    connect(FPreview, &QPrintPreviewWidget::previewChanged, this, [this] { UpdatePageLabel(); });

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    auto add = [&](const char* name, const QString& caption, auto fn) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, fn);
    };
    add("ActAcercar", QStringLiteral("Acercar"), [this] { FPreview->zoomIn(); });
    add("ActAlejar", QStringLiteral("Alejar"), [this] { FPreview->zoomOut(); });
    add("ActAncho", QStringLiteral("Ancho de página"), [this] { FPreview->fitToWidth(); });
    add("ActPagina", QStringLiteral("Página completa"), [this] { FPreview->fitInView(); });
    bar->addSeparator();
    add("ActPrimera", QStringLiteral("Primera"), [this] { GoToPage(1); });
    add("ActAnterior", QStringLiteral("Anterior"), [this] { GoToPage(CurrentPage() - 1); });
    FPageLabel = new QLabel(this);
    bar->addWidget(FPageLabel);
    add("ActSiguiente", QStringLiteral("Siguiente"), [this] { GoToPage(CurrentPage() + 1); });
    add("ActUltima", QStringLiteral("Última"), [this] { GoToPage(PageCount()); });
    bar->addSeparator();
    add("ActImprimir", QStringLiteral("Imprimir"), [this] { Print(); });
    add("ActGuardarPdf", QStringLiteral("Guardar como PDF"), [this] { SaveAsPdf(); });
    add("ActCerrar", QStringLiteral("Cerrar"), [this] { reject(); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(bar);
    lay->addWidget(FPreview, 1);
    resize(900, 700);
    // Must stay after FPageLabel is created: a refresh can emit previewChanged, and that handler
    // writes to the label.
    FPreview->updatePreview();
    UpdatePageLabel();
}

TReportPreview::~TReportPreview() {
    // The widget works on FPrinter, so it goes first; left to the QDialog base, it would be
    // deleted after the printer.
    delete FPreview;
    delete FPrinter;
}

int TReportPreview::CurrentPage() const {
    return FPreview->currentPage();
}

int TReportPreview::PageCount() const {
    return FPreview->pageCount();
}

void TReportPreview::GoToPage(int page) {
    // With 5 pages, 0 becomes 1 and 6 becomes 5, so the previous and next actions need no checks.
    // The inner max keeps the upper bound at 1 when there are no pages, as std::clamp needs low <=
    // high.
    FPreview->setCurrentPage(std::clamp(page, 1, std::max(1, PageCount())));
    UpdatePageLabel();
}

void TReportPreview::UpdatePageLabel() {
    FPageLabel->setText(QStringLiteral(" %1 de %2 ").arg(CurrentPage()).arg(PageCount()));
}

void TReportPreview::Paint(QPrinter* printer) {
    QPainter painter;
    if (!painter.begin(printer))
        return;
    // Device dots per report unit of 1/96 inch: at 600 dpi this is 6.25.
    const double scale = printer->resolution() / 96.0;
    for (int i = 0; i < FReport.PageCount(); ++i) {
        // The painter already starts on a first page, so three report pages need two breaks.
        if (i > 0)
            printer->newPage();
        FReport.PaintPage(painter, i, scale);
    }
    painter.end();
}

void TReportPreview::SaveAsPdf() {
    const QString file =
        Dialogs().SaveFileName(QStringLiteral("Guardar como PDF"), QString(), QStringLiteral("PDF (*.pdf)"));
    // An empty name means no file was chosen, so nothing is written.
    if (file.isEmpty())
        return;
    try {
        FReport.ExportPdf(file);
    } catch (const Exception& e) {
        Dialogs().MessageDlg(e.Message(), TMsgDlgType::mtError, mbOK);
    }
}

void TReportPreview::Print() {
    // A separate printer keeps the choices made in the print dialog away from the one the preview
    // uses.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(PageLayoutOf(FReport.definition->page));
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    Paint(&printer);
}

int TBandReport::ShowPreparedReport(QWidget* parent) {
    if (!FIsPrepared)
        PrepareReport();
    TReportPreview preview(FPrepared, parent);
    preview.setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    preview.setWindowTitle(Application().Title());
    // The hook runs before the dialog is shown and can still adjust it. The dialog lives on the
    // stack, so the hook must not keep the pointer.
    if (OnPreview)
        OnPreview(&preview);
    return Dialogs().ShowModal(&preview);
}
