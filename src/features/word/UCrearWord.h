#pragma once

#include "platform/core/Strings.h"
#include "platform/ui/Form.h"

class IAppServer;
class QLineEdit;
class SClientDataSet;
class TDataSet;
class TLabel;
class TQsListCodigo;
class TSpeedButton;

namespace CWord {
// Opens `ds` on provider "DtsPCWord" with the merges of program `programa`.
void AbrirCombinaciones(SClientDataSet& ds, IAppServer* servidor, const QString& programa);
// Fills a code list with the program's merges: text NOM_CWOR, code RMT_CWOR.
void LlenarLista(SClientDataSet& ds, TQsListCodigo& lista);
} // namespace CWord

// The Word mail-merge creator: the user picks fields of the master form's selection; the
// creator writes them to a tab-separated data file, makes an empty template document, opens it
// in the word processor and keeps the pair in GN_CWORD under a name. Created hidden, it also
// runs a kept merge (EjecutarCombinacion).
class TFrmCrearWord : public TForm {
    Q_OBJECT
public:
    TFrmCrearWord(QWidget* AOwner, IAppServer* pServidor);
    ~TFrmCrearWord() override;

    // Set by the master form before use.
    qint16 gSmCodiEmpr = 0;
    QString gStCodiUsua;
    QString gStNombProg;
    bool gBoUsuaAudi = false;
    QString gStForma;
    TDataSet* gQrPrinc = nullptr;
    bool gBoCreoReporte = false;
    bool gBoGeneroReporte = false;

    // Opens CdsCWord with the program's merges.
    void AbrirCombinaciones();
    void CargarCampos();
    void GenerarArchivoPlano(const QString& pStArchivo, const QStringList& pStlCodigos,
                             const QStringList& pStlTitulos);
    // Splits a CAM_GENE value into field names and their display labels; names that are no
    // longer fields of the dataset are dropped from both lists, so they stay in step.
    void GenerarListas(QStringList& pStlCodigos, QStringList& pStlTitulos,
                       const QString& pStListaCampos) const;
    void AbrirAplicacionWord(const QString& pStArchivoPlantilla);
    void GuardarReporte();
    int MaximoForma(const QString& pStForma);
    QString ListaCamposGenerados() const;
    // The kept merge `pInRmt`: rewrites its data file from the current selection and opens its
    // template.
    void EjecutarCombinacion(int pInRmt);

    // The folder of the user's merges: "Tervix Combinacion Word" on the desktop (created).
    static QString CarpetaCombinaciones();
    // The word processor and its arguments (setting ZEL_WORD_PROCESSOR, a command line;
    // "libreoffice --writer" by default); the file goes last.
    static QStringList ProcesadorTexto();

    void FormShow(QObject* Sender);
    void SeleccionarCampo(bool todos);
    void DisponerCampo(bool todos);
    void BtnGenerarClick(QObject* Sender);
    void BtnPlantillaClick(QObject* Sender);

    TQsListCodigo *QLCDisp = nullptr, *QLCSele = nullptr;
    QLineEdit *EdtNomRepo = nullptr, *EdtFileDatos = nullptr, *EdtFilePlantilla = nullptr;
    TLabel *LblDireDatos = nullptr, *LblDirePlantilla = nullptr;
    TSpeedButton *SBFileData = nullptr, *SBFilePlantilla = nullptr;
    TSpeedButton *BtnSeleccionar = nullptr, *BtnSeleccionarTodos = nullptr, *BtnDisponer = nullptr,
                 *BtnDisponerTodos = nullptr;
    TSpeedButton *BtnGenerar = nullptr, *BtnPlantilla = nullptr, *BtnGuardar = nullptr, *BtnCerrar = nullptr;
    SClientDataSet *CdsCWord = nullptr, *CdsTemporal = nullptr;

private:
    void HabilitarBotones(bool on);
    QString RutaDatos() const;
    QString RutaPlantilla() const;
    IAppServer* FServidor = nullptr;
};
