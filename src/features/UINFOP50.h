#pragma once

#include "platform/core/TDateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QColor>

class QGroupBox;
class QProgressBar;

// "Información del Proceso": the small window a long loop over records keeps informed. The
// loop calls Inicializar, then for every item NombreItemActual (or EmpleadoActual), optionally
// MensajeDelProceso and UltimoError, then ItemActualTerminado (or EmpleadoActualTerminado), and
// reads ContinuarProceso before the next item; Finalizar at the end. "Detener Proceso" only asks
// the loop to stop; the loop itself decides when. Times come from the session clock.
class TFrmInfoP50 : public TForm {
    Q_OBJECT
public:
    explicit TFrmInfoP50(QWidget* parent = nullptr, const QString& name = QStringLiteral("FrmInfoP50"));
    ~TFrmInfoP50() override;

    // Whether the loop may go on (false once the user stopped it).
    bool ContinuarProceso() const { return FContinuarProceso; }

    void Inicializar(int pCantidadDeRegistros, bool pResetAll);
    // Shows the item and advances the counter, or sets it to pInRegActu.
    void NombreItemActual(const QString& pNombre);
    void NombreItemActual(const QString& pNombre, int pInRegActu);
    // The item text "<identification>   <name>".
    void EmpleadoActual(double pIdentificacion, const QString& pNombre);
    void EmpleadoActual(double pIdentificacion, const QString& pNombre, int pInRegActu);
    // Shown only while the loop may continue, so "DETENIENDO EL PROCESO..." stays after a stop.
    void MensajeDelProceso(const QString& pMensaje);
    // A non-empty text is shown after the item's name and counted; an empty one clears the line.
    void UltimoError(const QString& pError);
    void ItemActualTerminado();
    void EmpleadoActualTerminado();
    // Sets the bar's position to pInRegActu instead of advancing it.
    void EmpleadoActualTerminado(int pInRegActu);
    void Finalizar();

    // While a run is going the window does not close (its "&Salir" is off too): a hidden window
    // would leave the loop running with no way to stop it.
    void FormCloseQuery(QObject* Sender, bool& CanClose);

    // Button handlers.
    void BDetenerProcesoClick(QObject* Sender);
    void BSalirClick(QObject* Sender);
    void BVerDetallesClick(QObject* Sender);

    // State for the callers that show or log it.
    int ItemActual() const { return FItemActual; }
    int ItemsAProcesar() const { return FItemsAProcesar; }
    int NumeroDeErroresProducidos() const { return FNumeroDeErroresProducidos; }
    bool VerDetalles() const { return FVerDetalles; }
    double ColorRojo() const { return FColorRojo; }
    double ColorVerde() const { return FColorVerde; }
    double PasosDeColor() const { return FPasosDeColor; }
    int PosicionBarra() const { return FPosicionBarra; }
    // The bar's colour: red and green parts truncated, blue once finished.
    QColor ColorBarra() const { return FColorBarra; }

    // Components.
    QWidget* PnlDetalles = nullptr; // item, message and error lines
    QWidget* PnlTiempos = nullptr;  // the time lines
    QGroupBox* GBEstadisticas = nullptr;
    TLabel *LNombreItemActual = nullptr, *LItemActual = nullptr, *LMensajeDelProceso = nullptr,
           *LUltimoError = nullptr, *LNumeroDeErroresProducidos = nullptr, *LUltimoTiempo = nullptr,
           *LTiempoTranscurrido = nullptr;
    QProgressBar* GBarraDeAvance = nullptr;
    TSpeedButton *BVerDetalles = nullptr, *BDetenerProceso = nullptr, *BSalir = nullptr;

    // "3m:7s:250ms": minutes, seconds and milliseconds of a span, without leading zeros.
    static QString TextoDuracion(double pDias);
    // "1h:02m:05s".
    static QString TextoTranscurrido(double pDias);

private:
    void MostrarContador();
    void MostrarTiempos();
    void AvanzarColor();
    void PintarBarra(const QColor& color);

    bool FContinuarProceso = true;
    bool FEnProceso = false; // between Inicializar with reset and Finalizar
    int FItemActual = 0;
    int FItemsAProcesar = 0;
    TDateTime FHoraDeInicioTrans;
    bool FHoraDeInicioTransAsignada = false;
    TDateTime FHoraDeInicioItem;
    int FNumeroDeErroresProducidos = 0;
    bool FVerDetalles = true;
    double FColorRojo = 0;
    double FColorVerde = 255;
    double FPasosDeColor = 0;
    int FPosicionBarra = 0;
    QColor FColorBarra;
};
