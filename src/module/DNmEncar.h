#pragma once

#include "module/DNmEncarVista.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class IAppServer;
class SClientDataSet;
class TDataSet;
class TQBOPeriodos;
class TStringList;

// Where a contract, or the replaced side of an assignment, sits: cost centre, organisation tree,
// tree identifier, the unit codes of levels 1 to 7 and the node's record number.
struct TUbicacion {
    qint16 COD_CCOS = 0;
    qint16 COD_ARBO = 0;
    QString IDE_ARBO;
    std::array<qint32, 7> COD_NIV{}; // COD_NIV[0] is level 1
    qint32 RMT_NIVE = 0;
};

// Module state shared by the rules of the assignments (one set per loaded module; the data
// module's constructor starts them afresh).
extern TUbicacion gUbicacionContrato;  // the employee's contract, kept by the employee validation
extern TUbicacion gUbicacionReemplazo; // the replaced side, kept by the replaced-employee copy
extern bool gBoCalcNombres;            // the calculated fields look names up
extern bool gBoRechazoAusentismo;      // the user declined an employee because of absences
extern QChar gChTipEnca;               // the assignment type last applied by the main form

// The data module of the temporary job assignments: the assignment record QryNmEncar, its
// satellite datasets with their providers and queries, and the module's services. Every
// dataset reaches the application server given by SetRemoteServer (the main form's connection);
// the rules talk to the form only through the view (INmEncarVista).
class TDtmNmEncar : public QObject {
    Q_OBJECT
public:
    explicit TDtmNmEncar(QObject* owner = nullptr);
    ~TDtmNmEncar() override;

    // ---- connection and view
    // Gives every dataset of the module the application server (nullptr: none).
    void SetRemoteServer(IAppServer* server);
    IAppServer* RemoteServer() const { return FRemoteServer; }
    // The main form's view; nullptr returns to the built-in view without a form. The lookup
    // field DtfNmbEmpresa follows the view's company dataset.
    void SetVista(INmEncarVista* vista);
    INmEncarVista& Vista() const { return FVista ? *FVista : *FVistaSinForma; }
    // The view used while no form is attached (its values can be set by the caller).
    TNmEncarVistaSinForma& VistaSinForma() const { return *FVistaSinForma; }
    // The session company (the application object's tag).
    static qint16 Empresa();

    // ---- services
    // Creation handler, run by the constructor once the components exist.
    void DataModuleCreate(QObject* Sender);
    // Runs one statement through the server method EjecutarSQL: the text first, then the values
    // in the order of the parameters' first appearance in it. A refusal raises an Exception with
    // the server's error text.
    void EjecutarSQL(const QString& pStSQL, const VariantList& pParams = {});
    // The lines of `pSQL`, each followed by a line break, as one statement.
    void EjecutarSQL(const TStringList& pSQL, const VariantList& pParams = {});
    // Reads key COD_ESCA of section "QNMENCAR" of "nomina.ini" in the version folder into
    // gStCodEsca. A missing folder is created (nothing is read), then a missing file is created
    // empty (nothing is read); answers true when the key was read. A file without the key fails
    // with "Error En La Lectura Del Archivo .INI", a carriage return and the reason.
    bool AbrirIni();
    // The installation's version folder (where "nomina.ini" lives). Defaults to the folder that
    // ZEL_VERSION_DIR names, else "tervix/version" in the user's data folder.
    QString CarpetaVersion() const { return FCarpetaVersion; }
    void SetCarpetaVersion(const QString& folder) { FCarpetaVersion = folder; }

    // The company parameter `columna` of NM_PAREN (QryNmParen); Null when the dataset is closed,
    // has no row, or has no such column.
    Variant ParametroEncargo(const QString& columna) const;

    // ---- reconcile handlers of the datasets that have their own: each hands its arguments to
    // the default handler of its dataset (the update-error dialog; the row goes back into edit
    // unless the user cancels).
    void QryNmEncarReconcileError(TClientDataSet* DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                  TReconcileAction& Action);
    void QryAcPlantReconcileError(TClientDataSet* DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                  TReconcileAction& Action);
    void QryBiEmpleReconcileError(TClientDataSet* DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                  TReconcileAction& Action);
    void QryNmDeencReconcileError(TClientDataSet* DataSet, EReconcileError& E, TUpdateKind UpdateKind,
                                  TReconcileAction& Action);

    // ---- events of the record bound at creation
    void QryNmEncarAfterScroll(TDataSet* DataSet);

    // ---- a new assignment, the start of an edit, a cancel and the assignment type
    // (DNmEncar_Nuevo.cpp). BeforeInsert refuses a company without assignment parameters;
    // NewRecord writes the defaults and the next assignment number; AfterEdit stamps the audit
    // columns; AfterCancel empties the form's tree views. The type accepts A C D F O P S T (and L
    // when NM_PAREN.VAL_TIEM is "S"); changing it on a saved assignment asks first, and No keeps
    // the previous type (the rest of the edit stays).
    void QryNmEncarBeforeInsert(TDataSet* DataSet);
    void QryNmEncarNewRecord(TDataSet* DataSet);
    void QryNmEncarAfterEdit(TDataSet* DataSet);
    void QryNmEncarAfterCancel(TDataSet* DataSet);
    void QryNmEncarTIP_ENCAValidate(TField* Sender);
    void QryNmEncarTIP_ENCAChange(TField* Sender);
    // The server's date and time (server method BuscarFechaServidor); its error text raises.
    TDateTime FechaServidor() const;

    // ---- the record check before post (DNmEncar_Grabar.cpp): refuses an incomplete or
    // contradictory assignment with its message (the record stays in insert or edit with the
    // user's values), completes derived fields, and only once every check has passed writes the
    // rows that go with it (plan-position mark, chain row, end dates down the chain, contract and
    // novelty clean-up).
    void QryNmEncarBeforePost(TDataSet* DataSet);
    // The chain header of `pFlSecCade` on QryNmCenca (re-opened only for another company or
    // chain), standing on the header with the latest FEC_FINA.
    void AbrirCadena(double pFlSecCade);
    // RMT_ENCA of an assignment of the replaced employee (as assignee, with that contract) whose
    // period overlaps pDtFecIni..pDtFecFin; 0 when there is none.
    qint32 BuscarEncargoAnterior(double pFlCodEmre, const QString& pStNroConr, TDateTime pDtFecIni,
                                 TDateTime pDtFecFin);
    // The key of the detail row that the record check kept (employee, contract, FEC_IENC).
    double CodEmplDeenc() const { return gExCodEmplDeenc; }
    QString NroContDeenc() const { return gStNroContDeenc; }
    TDateTime FecIEncDeenc() const { return gDtFecIEncDeenc; }

    // ---- rules of the module that the new-record and the record check call and that live with
    // the replaced-employee validation, the contract and novelty clean-up and the flags. Until
    // they are bound, an empty slot means: not replaced yet / nothing to clean up / no active
    // tree (COD_ARBR stays empty).
    std::function<bool(double pFlCodEmpl, qint32 pInRmtPlar, TDateTime pDtFecIni, TDateTime pDtFecFin)>
        CargoYaEncargado;
    std::function<void()> BorradoActualizaContratos;
    std::function<void()> BorradoActualizaNovedades;
    std::function<Variant()> BuscarArbolActivo;

    // ---- the columns of the record and of the company parameters, in the order of their queries
    static const QStringList& ColumnasNmEncar(); // the 133 data columns of NM_ENCAR
    static const QStringList& ColumnasNmParen(); // the 45 columns of QryNmParen

    // ---- state of the data module
    TDataSetState gVrStateEncar = dsInactive; // QryNmEncar's state at its last before-handler
    std::vector<qint32> gNiveles;             // level codes 1 to 7 of the placement's level walk
    TQBOPeriodos* QBOPeriodos = nullptr;      // payroll-period checker (runs on QryTemporal)
    // FEC_FINA, FEC_FENC, FEC_IENC, FEC_INIC, FEC_RMOV as they were when editing began, or at the
    // start of the check of an inserted record.
    TDateTime gDtFecFina, gDtFecFenc, gDtFecIenc, gDtFecInic, gDtFecRmov;
    QString gStTipActu, gStCodMovi, gStResMovi, gStNroCont; // captured with the dates
    double gDoCodEmpl = 0;                                  // COD_EMPL, captured with the dates
    bool gBoEdit = false;     // false from a new record on, true from the start of an edit on
    QString gStIndDian;       // configuration flag "Q0000017"
    bool gBoBrenf220 = false; // configuration flag "Q0000220" is "S"
    QString gStBrenf224;      // configuration flag "Q0000224"
    QString gStCodEsca;       // the position-state code AbrirIni read

    // ---- datasets, in the order of the module
    SClientDataSet* QryBiEmple = nullptr;
    SClientDataSet* QryPlanta = nullptr;
    SClientDataSet* QryCargos = nullptr;
    SClientDataSet* QryNiveles = nullptr;
    SClientDataSet* QryCCos = nullptr;
    SClientDataSet* QryHVInt = nullptr;
    SClientDataSet* QryNmContr = nullptr;
    SClientDataSet* QryConce = nullptr;
    SClientDataSet* QryEscar = nullptr;
    SClientDataSet* QryEscarR = nullptr;
    SClientDataSet* QryBusEncar = nullptr;
    SClientDataSet* QryBorrar = nullptr;
    SClientDataSet* QryNmGprot = nullptr;
    SClientDataSet* QryNmOcofi1 = nullptr;
    SClientDataSet* QryNmPocof = nullptr;
    SClientDataSet* QryNmHOCOF = nullptr;
    SClientDataSet* QryNmParen = nullptr;
    SClientDataSet* QryBiAcarg = nullptr;
    SClientDataSet* QryNmDeenc = nullptr;
    SClientDataSet* QryActualizaDeenc = nullptr;
    SClientDataSet* QryConsecutivo = nullptr;
    SClientDataSet* QryActOcup = nullptr;
    SClientDataSet* QryValReemp = nullptr;
    SClientDataSet* QryValReempN = nullptr;
    SClientDataSet* QryValReempNs = nullptr;
    SClientDataSet* QryVacantes = nullptr;
    SClientDataSet* QryInsDeenc = nullptr;
    SClientDataSet* QryAcPlant = nullptr;
    SClientDataSet* QryValVaca = nullptr;
    SClientDataSet* QryNmAusen = nullptr;
    SClientDataSet* QryMdeja = nullptr;
    SClientDataSet* QryNmCenca = nullptr;
    SClientDataSet* QryAcarg = nullptr;
    SClientDataSet* QryUpdNmEncar = nullptr;
    SClientDataSet* QryNmEparc = nullptr;
    SClientDataSet* QryBiHvint1 = nullptr;
    SClientDataSet* QryValCadEnc = nullptr;
    SClientDataSet* QryBiHvint = nullptr;
    SClientDataSet* QryEmplTipcarg = nullptr;
    SClientDataSet* QryEmplTipcargPeru = nullptr;
    SClientDataSet* QryGnInfno = nullptr;
    SClientDataSet* QryGnCorno = nullptr;
    SClientDataSet* QryInsAcMreno = nullptr;
    SClientDataSet* QryGnBrenf = nullptr;
    SClientDataSet* QryNmEscar = nullptr;
    SClientDataSet* QryNmEscarError = nullptr;
    SClientDataSet* QryGnWebse = nullptr;
    SClientDataSet* CdsTempo = nullptr;
    SClientDataSet* QryNmEncar = nullptr;
    SClientDataSet* QryNmParenVPVAC = nullptr;
    SClientDataSet* QryNmEscarVal = nullptr;
    SClientDataSet* QryNmAcPlantVal = nullptr;
    SClientDataSet* QryGnEmpre = nullptr;
    SClientDataSet* QryBiEmpleR = nullptr;
    TClientDataSet* QryTemporal = nullptr;
    SClientDataSet* QryNmCarel = nullptr;
    SClientDataSet* QryValNmAusen = nullptr;
    SClientDataSet* QryValNmAusenFgn = nullptr;
    SClientDataSet* QryNmContrActiv = nullptr;
    SClientDataSet* QryNmParco = nullptr;
    SClientDataSet* QryNmAusenEncar = nullptr;
    SClientDataSet* QryNmComisEncar = nullptr;
    SClientDataSet* QryEncarReempl = nullptr;
    SClientDataSet* QryNmComisPror = nullptr;
    SClientDataSet* QryGnAnive = nullptr;
    SClientDataSet* QryGnArbol = nullptr;
    SClientDataSet* QryGnNivel = nullptr;
    SClientDataSet* QryNmEncarAnte = nullptr;
    SClientDataSet* QryAcPlantReem = nullptr;
    SClientDataSet* QryBiCargo = nullptr;
    SClientDataSet* QryNmEncarExist = nullptr;
    SClientDataSet* QryNmEncarExistRmt = nullptr;
    SClientDataSet* QryNmEncarActivo = nullptr;
    SClientDataSet* QryNmEncarFgn = nullptr;
    SClientDataSet* QryBpSinda = nullptr;
    SClientDataSet* QryNmVarig = nullptr;
    SClientDataSet* QryAcPlantNro = nullptr;
    SClientDataSet* QryGnMoned = nullptr;

    // The client datasets in the order above (78).
    QList<TClientDataSet*> Datasets() const;

    // ---- the assignment report and its links, named for the report engine that fills them in
    // (the links carry the report's user name of their dataset in the property "UserName" and
    // the dataset in "DataSet").
    QObject* frxRNmEncar = nullptr;
    QObject* frxPDFExport1 = nullptr;
    QObject* frxDBQryNmEncar = nullptr;
    QObject* frxDBQryGnEmpre = nullptr;
    QObject* frxDBQryBiEmpleR = nullptr;

private:
    // Components as the module's description makes them (DNmEncar_Fields.cpp, DNmEncar_Datasets.cpp).
    void CrearCamposNmEncar();
    void CrearDatasets();
    void CrearReportes();

    // A parameterised dataset re-run through the general library (positional values); forced
    // re-runs read the server again.
    void ReConsultarDs(TClientDataSet* DataSet, const VariantList& Values, bool Force = false);
    // Steps of the record check (DNmEncar_Grabar.cpp).
    void VerificarCruce(TDataSet* DataSet);
    void VerificarQ0000008(TDataSet* DataSet, TDateTime pDtUltimoPago, bool pBoUltimoPago);
    void InsertarEnCadena(TDataSet* DataSet);
    void FinalizarCadena(TDataSet* DataSet);
    void ControlDeTiempos(TDataSet* DataSet);
    void UbicacionDePlanta(TDataSet* DataSet);

    // Key of the detail row: the record last handled by the before-post rules.
    double gExCodEmplDeenc = 0;
    QString gStNroContDeenc;
    TDateTime gDtFecIEncDeenc;

    IAppServer* FRemoteServer = nullptr;
    INmEncarVista* FVista = nullptr;
    std::unique_ptr<TNmEncarVistaSinForma> FVistaSinForma;
    QString FCarpetaVersion;
};

// The module's instance (set by the constructor, cleared by the destructor).
extern TDtmNmEncar* DtmNmEncar;
