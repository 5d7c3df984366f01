// The assignment form's print, preview and page set-up commands.

#include "features/report/BandReport.h"
#include "module/DNmEncar.h"
#include "module/UNmEncar.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/NotAvailable.h"

// The report engine has no page set-up of its own to open.
void TFrmNmEncar::PrepararPgina1Click(QObject*) {
    ShowNotAvailable(PrepararPgina1->Caption());
}

// Print and preview both show the assignment report of the current selection in the preview,
// from which it is printed or saved as PDF; it is laid out again each time, so it shows the
// records as they are now.
void TFrmNmEncar::BitBtnReporteClick(QObject*) {
    TDtmNmEncar* d = Dtm();
    if (!d || !d->frxRNmEncar)
        throw Exception(QStringLiteral("Maestro de Encargos: no existe el reporte de encargos."));
    d->frxRNmEncar->PrepareReport();
    d->frxRNmEncar->ShowPreparedReport(this);
}
