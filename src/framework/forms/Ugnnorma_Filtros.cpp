// The master form's date filter, saved filters, key rules, help, calculator and column sum.

#include "framework/forms/Ugnnorma.h"
#include "platform/ui/NotAvailable.h"

void TfrmFormaMaestro::ConectarFiltrosYTeclas() {}

void TfrmFormaMaestro::SpFiltroFechaClick(QObject*) {
    ShowNotAvailable(SpFiltroFecha->Hint());
}

void TfrmFormaMaestro::TBtnFiltroClick(QObject*) {
    ShowNotAvailable(TBtnFiltro->Hint());
}

void TfrmFormaMaestro::Ayuda1Click(QObject*) {
    ShowNotAvailable(Ayuda1->Caption());
}

void TfrmFormaMaestro::zzz1Click(QObject*) {
    ShowNotAvailable(QStringLiteral("Calculadora"));
}

void TfrmFormaMaestro::SumatoriaColumnaClick(QObject*) {
    ShowNotAvailable(QStringLiteral("Sumatoria Columna"));
}
