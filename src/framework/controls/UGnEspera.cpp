/*
 * Shows that a long job is still running by counting the time since the form appeared. Showing the
 * form records the start and switches on a one-second timer; its ticks rewrite the label from that
 * start. Ticks are delivered only while window events are being processed.
 */
#include "framework/controls/UGnEspera.h"

#include "platform/core/SysUtils.h"

#include <QVBoxLayout>

#include <cmath>

TFrmEspera::TFrmEspera(QWidget* parent, const QString& name) : TForm(parent, name) {
    SetCaption(QStringLiteral("Procesando"));
    setFixedSize(267, 75);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(3);
    Label1 = new TLabel(this, QStringLiteral("Label1"),
                        QStringLiteral("Exportando a Excel, espere un momento por favor."));
    layout->addWidget(Label1);
    LblTimeEllapsed = new TLabel(this, QStringLiteral("LblTimeEllapsed"));
    layout->addWidget(LblTimeEllapsed);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // An empty range makes the bar move on its own (marquee).
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);

    Timer1 = new TTimer(this, QStringLiteral("Timer1"));
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1000);
    Timer1->OnTimer = [this](QObject* s) { Timer1Timer(s); };
    OnShow = [this](QObject* s) { FormShow(s); };
}

QString TFrmEspera::TiempoTranscurrido(TDateTime inicio, TDateTime ahora) {
    // The difference of two TDateTime values is in days, hence the 86400. Rounding absorbs the
    // floating-point error that truncation would turn into a lost second, and a clock set back
    // gives zero. 90061 seconds come out as 25h:01m:01s.
    const qint64 segundos = std::max<qint64>(0, std::llround((ahora - inicio) * 86400.0));
    return QStringLiteral("%1h:%2m:%3s")
        .arg(segundos / 3600)
        .arg((segundos / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(segundos % 60, 2, 10, QLatin1Char('0'));
}

void TFrmEspera::FormShow(QObject*) {
    Application().ProcessMessages();
    // Taken again at each show, so a reused form counts from zero.
    gDtHorInic = Now();
    Timer1->SetEnabled(true);
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    Application().ProcessMessages();
}

void TFrmEspera::Timer1Timer(QObject*) {
    LblTimeEllapsed->setText(TiempoTranscurrido(gDtHorInic, Now()));
    // Paints at once instead of queuing the update.
    LblTimeEllapsed->repaint();
    Application().ProcessMessages();
}
