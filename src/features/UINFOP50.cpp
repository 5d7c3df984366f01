/*
 * Shows the progress of a long run in a window that stays open beside the working code. The caller
 * starts with Inicializar, then for each item names it with NombreItemActual or EmpleadoActual,
 * may report messages and errors, and marks it done with one of the Terminado methods; Finalizar
 * ends the run. These calls update labels, clock, bar and colour, and several of them process
 * pending messages so that the window repaints and its buttons react during the work. FEnProceso
 * blocks closing while the run lasts, and FContinuarProceso records a request to stop.
 */
#include "features/UINFOP50.h"

#include "platform/core/SysUtils.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

TLabel* Etiqueta(QWidget* parent, const QString& caption) {
    return new TLabel(parent, {}, caption);
}

} // namespace

TFrmInfoP50::TFrmInfoP50(QWidget* parent, const QString& name) : TForm(parent, name) {
    SetCaption(QStringLiteral("Información del Proceso"));
    // Not modal, because the caller's loop has to go on working while the window is visible.
    setModal(false);

    auto* raiz = new QVBoxLayout(this);

    PnlDetalles = new QWidget(this);
    PnlDetalles->setObjectName(QStringLiteral("PnlDetalles"));
    auto* det = new QGridLayout(PnlDetalles);
    det->setContentsMargins(0, 0, 0, 0);
    LNombreItemActual = new TLabel(PnlDetalles, QStringLiteral("LNombreItemActual"));
    LItemActual = new TLabel(PnlDetalles, QStringLiteral("LItemActual"));
    LItemActual->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LItemActual->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    LMensajeDelProceso = new TLabel(PnlDetalles, QStringLiteral("LMensajeDelProceso"));
    LUltimoError = new TLabel(PnlDetalles, QStringLiteral("LUltimoError"));
    LUltimoError->setWordWrap(true);
    LNumeroDeErroresProducidos = new TLabel(PnlDetalles, QStringLiteral("LNumeroDeErroresProducidos"));
    det->addWidget(LNombreItemActual, 0, 0);
    det->addWidget(LItemActual, 0, 1);
    det->addWidget(Etiqueta(PnlDetalles, QStringLiteral("Mensaje del Proceso:")), 1, 0, 1, 2);
    det->addWidget(LMensajeDelProceso, 2, 0, 1, 2);
    det->addWidget(Etiqueta(PnlDetalles, QStringLiteral("Ultimo Error:")), 3, 0, 1, 2);
    det->addWidget(LUltimoError, 4, 0, 1, 2);
    det->addWidget(Etiqueta(PnlDetalles, QStringLiteral("Número de errores producidos:")), 5, 0);
    det->addWidget(LNumeroDeErroresProducidos, 5, 1);
    raiz->addWidget(PnlDetalles);

    GBEstadisticas = new QGroupBox(QStringLiteral(" Estadísticas "), this);
    GBEstadisticas->setObjectName(QStringLiteral("GBEstadisticas"));
    auto* est = new QVBoxLayout(GBEstadisticas);
    PnlTiempos = new QWidget(GBEstadisticas);
    PnlTiempos->setObjectName(QStringLiteral("PnlTiempos"));
    auto* tie = new QGridLayout(PnlTiempos);
    tie->setContentsMargins(0, 0, 0, 0);
    LUltimoTiempo = new TLabel(PnlTiempos, QStringLiteral("LUltimoTiempo"));
    LTiempoTranscurrido = new TLabel(PnlTiempos, QStringLiteral("LTiempoTranscurrido"));
    tie->addWidget(Etiqueta(PnlTiempos, QStringLiteral("Ultimo tiempo Registrado:")), 0, 0);
    tie->addWidget(LUltimoTiempo, 0, 1);
    tie->addWidget(Etiqueta(PnlTiempos, QStringLiteral("Tiempo Transcurrido:")), 1, 0);
    tie->addWidget(LTiempoTranscurrido, 1, 1);
    est->addWidget(PnlTiempos);
    GBarraDeAvance = new QProgressBar(GBEstadisticas);
    GBarraDeAvance->setObjectName(QStringLiteral("GBarraDeAvance"));
    GBarraDeAvance->setTextVisible(false);
    est->addWidget(GBarraDeAvance);
    raiz->addWidget(GBEstadisticas);

    auto* botones = new QHBoxLayout;
    BVerDetalles = new TSpeedButton(this, QStringLiteral("BVerDetalles"));
    BVerDetalles->SetCaption(QStringLiteral("&Ver Detalles"));
    BDetenerProceso = new TSpeedButton(this, QStringLiteral("BDetenerProceso"));
    BDetenerProceso->SetCaption(QStringLiteral("Detener Proceso"));
    BSalir = new TSpeedButton(this, QStringLiteral("BSalir"));
    BSalir->SetCaption(QStringLiteral("&Salir"));
    for (TSpeedButton* b : {BVerDetalles, BDetenerProceso, BSalir}) {
        b->SetFlat(false);
        botones->addWidget(b);
    }
    raiz->addLayout(botones);

    BVerDetalles->OnClick = [this](QObject* s) { BVerDetallesClick(s); };
    BDetenerProceso->OnClick = [this](QObject* s) { BDetenerProcesoClick(s); };
    BSalir->OnClick = [this](QObject* s) { BSalirClick(s); };
    // Routes the closing question to FormCloseQuery, which is what keeps the window open during a
    // run.
    OnCloseQuery = [this](QObject* s, bool& canClose) { FormCloseQuery(s, canClose); };

    FColorBarra = QColor(0, 255, 0);
    PintarBarra(FColorBarra);
}

TFrmInfoP50::~TFrmInfoP50() = default;

QString TFrmInfoP50::TextoDuracion(double pDias) {
    int h = 0, m = 0, s = 0, ms = 0;
    // Times are fractions of a day: 0.001 is 86.4 seconds and reads "1m:26s:400ms". A negative
    // span, as when the clock is set back, counts as zero.
    DecodeTime(TDateTime(std::max(pDias, 0.0)), h, m, s, ms);
    return IntToStr(m) + QStringLiteral("m:") + IntToStr(s) + QStringLiteral("s:") + IntToStr(ms) +
           QStringLiteral("ms");
}

QString TFrmInfoP50::TextoTranscurrido(double pDias) {
    // 0.0625 days is an hour and a half and reads "1h:30m:00s". The quoted letters are literal
    // text, and nn stands for minutes.
    return FormatDateTime(QStringLiteral("h\"h\":nn\"m\":ss\"s\""), TDateTime(std::max(pDias, 0.0)));
}

void TFrmInfoP50::MostrarContador() {
    LItemActual->SetCaption(IntToStr(FItemActual) + QStringLiteral(" de ") + IntToStr(FItemsAProcesar));
}

void TFrmInfoP50::PintarBarra(const QColor& color) {
    // Each call replaces the bar's whole style sheet, so any further styling of the bar has to be
    // added here. QColor::name gives the #rrggbb form, for example "#ffff00" for yellow.
    GBarraDeAvance->setStyleSheet(
        QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(color.name()));
}

// With pResetAll a new run begins: errors, times and buttons are reset and the run flags are set.
// Without it a further stage of the same run begins: counter, bar and colour start again, while
// the error count and the elapsed time carry on.
void TFrmInfoP50::Inicializar(int pCantidadDeRegistros, bool pResetAll) {
    // A negative count is treated as an empty run.
    const int total = std::max(pCantidadDeRegistros, 0);
    LNombreItemActual->SetCaption({});
    FItemsAProcesar = total;
    FItemActual = 0;
    MostrarContador();
    if (pResetAll) {
        FNumeroDeErroresProducidos = 0;
        LNumeroDeErroresProducidos->SetCaption(IntToStr(0));
        LUltimoError->SetCaption({});
        LUltimoTiempo->SetCaption(QStringLiteral("00m:00s:00ms"));
        LTiempoTranscurrido->SetCaption(QStringLiteral("0h:00m:00s"));
        BSalir->SetEnabled(false);
        BDetenerProceso->SetEnabled(true);
        // Only marks the start time as unset. The clock starts when the first item is named, so
        // preparation before that is not counted.
        FHoraDeInicioTransAsignada = false;
        FContinuarProceso = true;
        FEnProceso = true;
    }
    LMensajeDelProceso->SetCaption({});
    // An empty run keeps a bar with a range (Qt shows a busy bar for a zero range) and a colour
    // that never moves: there is no item to finish.
    GBarraDeAvance->setRange(0, std::max(total, 1));
    FPosicionBarra = 0;
    GBarraDeAvance->setValue(0);
    FColorRojo = 0;
    FColorVerde = 255;
    // One half of the items raises red from 0 to 255 and the other lowers green from 255 to 0, so
    // each step is 255 divided by half the total. For 10 items that is 255 / 5 = 51.
    FPasosDeColor = total > 0 ? 255.0 / (total / 2.0) : 0.0;
    FColorBarra = QColor(0, 255, 0);
    PintarBarra(FColorBarra);
    show();
    Application().ProcessMessages();
}

void TFrmInfoP50::NombreItemActual(const QString& pNombre) {
    // Counts on from the last number shown, even one given explicitly: after item 5 the next one
    // is 6.
    NombreItemActual(pNombre, FItemActual + 1);
}

void TFrmInfoP50::NombreItemActual(const QString& pNombre, int pInRegActu) {
    LNombreItemActual->SetCaption(pNombre);
    FItemActual = pInRegActu;
    MostrarContador();
    const TDateTime ahora = Now();
    // Only the first item of a run sets the overall start; later items, and later stages begun
    // without a full reset, keep it.
    if (!FHoraDeInicioTransAsignada) {
        FHoraDeInicioTrans = ahora;
        FHoraDeInicioTransAsignada = true;
    }
    // MostrarTiempos measures the item from this moment, so an item has to be named before it is
    // marked as finished.
    FHoraDeInicioItem = ahora;
    Application().ProcessMessages();
}

void TFrmInfoP50::EmpleadoActual(double pIdentificacion, const QString& pNombre) {
    // The format "0" writes the number without decimals or exponent: 1234567 is shown as
    // "1234567", then three blanks and the name.
    NombreItemActual(FormatFloat(QStringLiteral("0"), pIdentificacion) + QStringLiteral("   ") + pNombre);
}

void TFrmInfoP50::EmpleadoActual(double pIdentificacion, const QString& pNombre, int pInRegActu) {
    NombreItemActual(FormatFloat(QStringLiteral("0"), pIdentificacion) + QStringLiteral("   ") + pNombre,
                     pInRegActu);
}

void TFrmInfoP50::MensajeDelProceso(const QString& pMensaje) {
    // After a stop request new messages are dropped, so the stopping notice stays visible, even
    // through Finalizar.
    if (FContinuarProceso)
        LMensajeDelProceso->SetCaption(pMensaje);
}

void TFrmInfoP50::UltimoError(const QString& pError) {
    // An empty text clears the line without counting an error.
    if (pError.isEmpty()) {
        LUltimoError->SetCaption({});
        return;
    }
    // The error is prefixed with the name shown at that moment, so it must be reported before the
    // next item is named.
    LUltimoError->SetCaption(LNombreItemActual->Caption() + QStringLiteral(": ") + pError);
    ++FNumeroDeErroresProducidos;
    LNumeroDeErroresProducidos->SetCaption(IntToStr(FNumeroDeErroresProducidos));
}

void TFrmInfoP50::MostrarTiempos() {
    const TDateTime ahora = Now();
    LUltimoTiempo->SetCaption(TextoDuracion(ahora - FHoraDeInicioItem));
    // Before any item is named there is no start time to subtract, so the elapsed time reads as
    // zero.
    LTiempoTranscurrido->SetCaption(
        TextoTranscurrido(FHoraDeInicioTransAsignada ? ahora - FHoraDeInicioTrans : 0.0));
}

void TFrmInfoP50::AvanzarColor() {
    const int maximo = FItemsAProcesar;
    // An empty run counts as complete here, and its step of 0 then leaves the colour unchanged.
    const double fraccion = maximo > 0 ? double(FPosicionBarra) / maximo : 1.0;
    // With 10 items, positions 1 to 5 raise red by 51 up to yellow (255, 255, 0), and 6 to 10
    // lower green to pure red. The limits absorb the excess of odd totals: with 5 items the step
    // is 102 and green goes 153, 51, 0. Each call moves one step, however far the position jumped.
    if (fraccion > 0.5)
        FColorVerde = std::max(FColorVerde - FPasosDeColor, 0.0);
    else
        FColorRojo = std::min(FColorRojo + FPasosDeColor, 255.0);
    FColorBarra = QColor(int(std::trunc(FColorRojo)), int(std::trunc(FColorVerde)), 0);
    PintarBarra(FColorBarra);
}

void TFrmInfoP50::ItemActualTerminado() {
    // The forms without a number all end here and advance one place from the bar's last position,
    // which is kept apart from the item counter.
    EmpleadoActualTerminado(FPosicionBarra + 1);
}

void TFrmInfoP50::EmpleadoActualTerminado() {
    ItemActualTerminado();
}

void TFrmInfoP50::EmpleadoActualTerminado(int pInRegActu) {
    MostrarTiempos();
    // Has to be stored before AvanzarColor, which reads it to tell which half of the run it is in.
    FPosicionBarra = pInRegActu;
    // QProgressBar ignores a value outside its range, so a number beyond the total is limited to
    // the end of the bar instead of leaving it where it was.
    GBarraDeAvance->setValue(
        std::clamp(FPosicionBarra, GBarraDeAvance->minimum(), GBarraDeAvance->maximum()));
    AvanzarColor();
    Application().ProcessMessages();
}

void TFrmInfoP50::Finalizar() {
    LTiempoTranscurrido->SetCaption(
        TextoTranscurrido(FHoraDeInicioTransAsignada ? Now() - FHoraDeInicioTrans : 0.0));
    MensajeDelProceso(QStringLiteral("PROCESO TERMINADO"));
    // The buttons swap roles: leaving becomes possible and stopping no longer makes sense.
    // Clearing FEnProceso is what lets FormCloseQuery accept the close.
    BSalir->SetEnabled(true);
    BDetenerProceso->SetEnabled(false);
    FEnProceso = false;
    // Blue marks the end of the run, a colour that the green to red scale does not produce. The
    // bar's position is left as it was.
    FColorBarra = QColor(0, 0, 255);
    PintarBarra(FColorBarra);
    Application().ProcessMessages();
}

void TFrmInfoP50::BDetenerProcesoClick(QObject* /*Sender*/) {
    // The notice goes first, because MensajeDelProceso drops texts once the flag is cleared. The
    // click only records the request: the run counts as active, and the window stays open, until
    // Finalizar.
    MensajeDelProceso(QStringLiteral("DETENIENDO EL PROCESO..."));
    FContinuarProceso = false;
}

void TFrmInfoP50::FormCloseQuery(QObject* /*Sender*/, bool& CanClose) {
    // Applies to other ways of closing that ask this question too, not just to the exit button.
    CanClose = !FEnProceso;
}

void TFrmInfoP50::BSalirClick(QObject* /*Sender*/) {
    Close();
}

void TFrmInfoP50::BVerDetallesClick(QObject* /*Sender*/) {
    FVerDetalles = !FVerDetalles;
    // The height to add or remove is the sum of both panels' hints: with 120 and 40, a window 400
    // high shrinks to 240 and later grows back to 400.
    const int alto = PnlDetalles->sizeHint().height() + PnlTiempos->sizeHint().height();
    PnlDetalles->setVisible(FVerDetalles);
    PnlTiempos->setVisible(FVerDetalles);
    GBEstadisticas->adjustSize();
    // Qt would otherwise recompute the layout later, and minimumSizeHint below could still count
    // the panels as they were before the switch.
    if (layout())
        layout()->activate();
    // The window keeps its width and grows or shrinks by the panels' heights.
    resize(width(), std::max(height() + (FVerDetalles ? alto : -alto), minimumSizeHint().height()));
}
