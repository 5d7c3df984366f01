#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <functional>

class TfrmFormaMaestro;

// "Acerca de TERVIX HCM": the program's title and file, the dates and versions of the client
// and of the application server, and the machine's memory and free disk space. The caller fills
// it with PGn_Acercade and shows it modally.
class TFrmGnAcerc : public TForm {
    Q_OBJECT
public:
    explicit TFrmGnAcerc(QWidget* parent = nullptr, const QString& name = QStringLiteral("FrmGnAcerc"));
    ~TFrmGnAcerc() override;

    void PGn_Acercade(const QString& pApplicationName, const QString& pFileName, const QString& pFechaCliente,
                      const QString& pVersionCliente, const QString& pFechaServidor,
                      const QString& pVersionServidor);

    // Fills the lines from the stored values and the machine's readings; runs on every show.
    void FormShow(QObject* Sender);
    void BtnCerrarClick(QObject* Sender);

    // What the box reads from the machine; -1 where a value cannot be read.
    struct TEstadoSistema {
        qint64 memoriaTotal = -1; // physical memory, bytes
        int cargaMemoria = -1;    // memory in use, per cent
        qint64 discoLibre = -1;   // space the user may still use on the current drive, bytes
    };
    static TEstadoSistema LeerEstadoSistema();
    // The reader the box uses (LeerEstadoSistema unless replaced, e.g. by a test).
    static std::function<TEstadoSistema()>& LectorEstadoSistema();

    // The title shown for an application name: its part after the last "-", trimmed.
    static QString TituloDeAplicacion(const QString& pApplicationName);

    QString FApplicationName, FFileName, FFechaCliente, FVersionCliente, FFechaServidor, FVersionServidor;

    TLabel *ImgProducto = nullptr, *LTitulo = nullptr, *LNombreArchivo = nullptr, *LFechaCliente = nullptr,
           *LFechaServidor = nullptr, *LVersionCliente = nullptr, *LVersionServidor = nullptr,
           *LMemoriaSistema = nullptr, *LMemoriaUsada = nullptr, *LLibre = nullptr, *LDerechos = nullptr;
    TSpeedButton* BtnCerrar = nullptr;

protected:
    // Enter closes the box like its only button (a tool button is no dialog default button).
    void keyPressEvent(QKeyEvent* event) override;
};

// The about box of a master form, filled from the session: the form's title, the program code,
// the client's date and version and the server's date and version of the login. Its signature
// is the one of the framework's dialog factories; `owner` should be the master form (without
// one the session's values that need it stay empty).
QDialog* CrearAcercaDe(QWidget* owner);
// Builds the box for the master form and shows it modally through the dialog service.
void MostrarAcercaDe(TfrmFormaMaestro* form);
