// The master form's commands that run the suite's libraries: mail, graphs and the report manager.

#include "framework/forms/Ugnnorma.h"
#include "platform/ui/NotAvailable.h"

void TfrmFormaMaestro::SpdBttnCorreoClick(QObject*) {
    ShowNotAvailable(QStringLiteral("Correo"));
}

void TfrmFormaMaestro::SpdBttnGraphClick(QObject*) {
    ShowNotAvailable(QStringLiteral("Gráficas"));
}

void TfrmFormaMaestro::EditarGraficaDinamicaClick(QObject*) {
    ShowNotAvailable(QStringLiteral("Gráficas"));
}

void TfrmFormaMaestro::Eliminar2Click(QObject*) {
    ShowNotAvailable(QStringLiteral("Gráficas"));
}

void TfrmFormaMaestro::ClickGraficaDinamica(QObject*) {
    ShowNotAvailable(QStringLiteral("Gráficas"));
}

void TfrmFormaMaestro::ConstruirMenuGraficas() {}

void TfrmFormaMaestro::GenerarReportes1Click(QObject*) {
    ShowNotAvailable(GenerarReportes1->Caption());
}
