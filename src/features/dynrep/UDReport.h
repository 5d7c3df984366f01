#pragma once

#include "platform/core/Variant.h"
#include "platform/ui/Form.h"

#include <memory>

class IAppServer;
class QLineEdit;
class SClientDataSet;
class TBandReport;
class TBmFrxDBComponents;
class TDataSet;
class TQsListCodigo;
class TReportDatabase;
class TReportDefinition;
class TSpeedButton;

// Shared by the three dynamic-report dialogs.
namespace DynRep {
// Every kept report row carries this text in RUT_DREP.
inline const QString kRutDrep = QStringLiteral("PLANTILLA DINAMICA FASTREPORTS");
inline const QString kSqlDRepo =
    QStringLiteral("SELECT * FROM GN_DREPO WHERE UPPER (FOR_DREP) = UPPER (:FORDREP)");
// The company header row: the given company, or the default one for company 0.
void AbrirEmpresa(SClientDataSet& cds, IAppServer* server, qint16 company);
// Opens QrDRepo for the program through `provider` (DtsPTemporal: with the text above).
void AbrirDRepo(SClientDataSet& ds, IAppServer* server, const QString& provider, const QString& program);
// The server's clock (BuscarFechaServidor).
Variant FechaServidor(IAppServer* server);
// A Yes/No question titled with the form title; true for Yes.
bool Pregunta(const QString& text, const QString& title);
} // namespace DynRep

// The dynamic-report generator: picks fields of the master form's dataset, lays out a list report
// around them from a fixed skeleton, previews or redesigns it and keeps it in GN_DREPO.
class TFrmUDRepor : public TForm {
    Q_OBJECT
public:
    explicit TFrmUDRepor(QWidget* parent = nullptr);
    ~TFrmUDRepor() override;

    void IniciarReporteDinamico(IAppServer* pDCServidor, qint16 pSmCodiEmpr, const QString& pStNombProg,
                                const QString& pStCodiUsua, const QString& pStTituloForma, bool pBoUsuaAudi,
                                TDataSet* pDataset);
    void CargarCampos(TDataSet* pDataset);
    void AbrirReporteDinamico(int pInRmt);
    // The next record number of a program: its highest plus one, 1 when it has none.
    int MaximoForma(const QString& pStForma);
    void FormaQuickDesigner();
    void GuardarReporte();
    // Fills the name box with the first free default name (done when the form shows).
    void NombrePorDefecto();

    // Button handlers.
    void SeleccionarCampo(bool todos);
    void DisponerCampo(bool todos);
    void Generar();
    void Preview();

    // The report's requests for variables and functions.
    bool frxRptDesignGetValue(const QString& name, Variant& value) const;
    bool frxRptDesignUserFunction(const QString& name, const VariantList& args, Variant& result) const;
    // Set on the working report before every preview.
    void PreviewHandler(QDialog* preview) const;

    bool CreoReporte() const { return gBoCreoReporte; }
    bool GeneroReporte() const { return gBoGeneroReporte; }

    // The skeleton every generated report starts from.
    static TReportDefinition Esqueleto();

    TQsListCodigo *QLCDisp = nullptr, *QLCSele = nullptr;
    QLineEdit* EdtNomRepo = nullptr;
    TSpeedButton *BtnSeleccionar = nullptr, *BtnSeleccionarTodos = nullptr, *BtnDisponer = nullptr,
                 *BtnDisponerTodos = nullptr;
    TSpeedButton *BtnGenerar = nullptr, *BtnPreview = nullptr, *BtnDiseno = nullptr, *BtnGuardar = nullptr,
                 *BtnCerrar = nullptr;
    SClientDataSet *QrDRepo = nullptr, *QrTemporal = nullptr, *CdsGnEmpre = nullptr;
    TBandReport *frxRptInicial = nullptr, *frxRptDesign = nullptr;
    TBmFrxDBComponents* BmFrxDBComponents1 = nullptr;

private:
    void HabilitarBotones(bool on);
    // Gives the chosen fields back to the available list, every field in the dataset's order.
    void DevolverCampos();
    void AgregarFila(int rmt, const QByteArray& plan);

    IAppServer* FServidor = nullptr;
    TReportDatabase* FDatabase = nullptr;
    TDataSet* FDatos = nullptr;
    QStringList FOrdenCampos; // the offered field names, in the dataset's order
    QString gStCodiUsua, gStNombProg, gStTituloForma;
    qint16 gSmCodiEmpr = 0;
    bool gBoUsuaAudi = false;
    bool gBoGeneroReporte = false;
    bool gBoCreoReporte = false;
};
