// The master form's group delete and group update by record.

#include "framework/forms/Ugnnorma.h"
#include "platform/ui/NotAvailable.h"

void TfrmFormaMaestro::LogRegistro1Click(QObject*) {
    ShowNotAvailable(LogRegistro1->Caption());
}

void TfrmFormaMaestro::LogGeneral1Click(QObject*) {
    ShowNotAvailable(LogGeneral1->Caption());
}

void TfrmFormaMaestro::LogRegistro2Click(QObject*) {
    ShowNotAvailable(LogRegistro2->Caption());
}
