// The assignment form's print, preview and page set-up commands.

#include "module/UNmEncar.h"
#include "platform/ui/NotAvailable.h"

// The page set-up belongs to the report output, which is not built yet.
void TFrmNmEncar::PrepararPgina1Click(QObject*) {
    ShowNotAvailable(PrepararPgina1->Caption());
}

void TFrmNmEncar::BitBtnReporteClick(QObject* Sender) {
    if (auto* item = qobject_cast<TMenuItem*>(Sender))
        ShowNotAvailable(item->Caption());
    else if (auto* boton = qobject_cast<TSpeedButton*>(Sender))
        ShowNotAvailable(boton->Hint());
}
