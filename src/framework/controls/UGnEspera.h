#pragma once

#include "platform/core/TDateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QProgressBar>

// The wait form of the long exports: a moving bar and the time elapsed since it was shown,
// refreshed every second. The export runs on the user-interface thread, so the form processes
// the pending window events itself when it shows and on every tick.
class TFrmEspera : public TForm {
    Q_OBJECT
public:
    explicit TFrmEspera(QWidget* parent = nullptr, const QString& name = QStringLiteral("FrmEspera"));

    TLabel* Label1 = nullptr;
    TLabel* LblTimeEllapsed = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TTimer* Timer1 = nullptr;
    // When the form was shown.
    TDateTime gDtHorInic;

    void FormShow(QObject* Sender);
    void Timer1Timer(QObject* Sender);

    // The time from `inicio` to `ahora` as the label shows it: 0h:01m:05s (hours not bounded
    // to a day).
    static QString TiempoTranscurrido(TDateTime inicio, TDateTime ahora);
};
