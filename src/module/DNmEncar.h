#pragma once

#include "module/DNmEncarVista.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class IAppServer;
class SClientDataSet;
class TBandReport;
class TDataSet;
class TQBOPeriodos;
class TStringList;
class TLdapDirectory;
class TNombresCalculados;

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
extern TUbicacion gUbicacionContrato; // the employee's contract, kept by the employee validation
// The placement of the replaced side of the assignment being edited: written by the copy of the
// replaced employee's data (from his contract, then from the plan position), read by the detail
// row that the apply writes. It belongs to the current record only: it starts empty (all zero)
// when another record becomes current or a new one is inserted, when the replaced employee is
// cleared, and a refused replaced employee leaves it as it was before; so an apply never receives
// the placement of another assignment. An empty placement means "none chosen in this edit".
extern TUbicacion gUbicacionReemplazo;
extern bool gBoCalcNombres;       // the calculated fields look names up
extern bool gBoRechazoAusentismo; // the user declined an employee because of absences
extern QChar gChTipEnca;          // the assignment type last applied by the main form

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

    // ---- edit and delete rules (DNmEncar_Editar.cpp). Editing and deleting first check that the
    // payroll period of the server's date is open for the employee and the user (the checker's
    // own message refuses them). The edit keeps the values the record had before it; the delete
    // refuses an active assignment that started and a finished one, updates the directory
    // service, and once the row's own deletion was applied removes its detail row and its chain
    // member row.
    void QryNmEncarBeforeEdit(TDataSet* DataSet);
    void QryNmEncarBeforeDelete(TDataSet* DataSet);
    // IND_ESTA accepts "A" and "I" only.
    void QryNmEncarIND_ESTAValidate(TField* Sender);
    // Names fixed concepts 1 to 8 of side pStTipEmpl ("E" employee, "R" replaced) on the form
    // from the concept parameters (NM_PARCO 1-3, NM_POCOF 4-8) and hides those without one.
    void NombresOtrosConceptos(const QString& pStTipEmpl);
    // ---- flags and the directory service (DNmEncar_Directorio.cpp)
    // The company's value of a configuration flag of GN_BRENF (trimmed), "N" without a row.
    QString VerBrenFlags(const QString& pStCodVari);
    // COD_ARBO of the first tree of fixed structure (CAP_FIJA "S") of the tree data module, 0
    // when there is none.
    Variant BuscarArbolActivo();
    // What the directory update needs of an assignment being deleted, kept while it is current.
    struct TDatosDirectorio {
        bool Valido = false;
        qint16 Empresa = 0;
        Variant CodEmpl;
        QString NroCont, CodCarr;
    };
    static TDatosDirectorio DatosDirectorio(TDataSet* DataSet);
    // After the server accepted the delete: the employee's directory entry (found by the
    // employee's e-mail) gets the position, "Ext. " + the work telephone and the cost centre.
    // Settings in textos.ini, section "ACTIVEDIRECTORY": ACTIVO (S/N, default S), EMPRESA (the
    // company whose deletes update the directory, 107), DOMINIO (the directory's ldap:// or
    // ldaps:// address; empty: nothing is sent), USUARIO (bind DN), ARCHIVOCONTRASENA (a file
    // readable by its owner only whose first line is the password), BASE (search base),
    // CERTIFICADOS (authorities to trust) and TIEMPO (seconds per operation, 10). A failure is
    // shown and never undoes the delete; an answer of the directory is shown as information.
    void ActualizarDirectorioActivo(const TDatosDirectorio& pDatos);
    struct TAjustesDirectorio {
        bool Activo = false;
        qint16 Empresa = 107;
        QString Dominio, Usuario, ArchivoContrasena, Base, Certificados;
        int Segundos = 10;
        QString LeerContrasena() const;
    };
    static TAjustesDirectorio LeerAjustesDirectorio(const QString& pStArchivo);
    // The integration with the directory: a session opened with the account, then the entry of
    // an e-mail modified; the answer is empty on success, otherwise a text for the user.
    class TDirectorioActivo {
    public:
        explicit TDirectorioActivo(const TAjustesDirectorio& pAjustes);
        ~TDirectorioActivo();
        void CrearEntradaDirectorio(const QString& pDominio, const QString& pUsuario, const QString& pContrasena);
        QString ModificarActiveDirectory(const QString& pCorreo, const QString& pCorreo2, const QString& pCargo,
                                         const QString& pTelefono, const QString& pCentro, const QString& pCargo2,
                                         const QString& pCentro2);

    private:
        TAjustesDirectorio FAjustes;
        std::unique_ptr<TLdapDirectory> FLdap;
    };

    // ---- after an apply of the assignment (DNmEncar_Aplicar.cpp): the previous assignment's
    // occupancy mark (VAL_OCUP "S"), the detail row and the notification of a new assignment, the
    // personnel movement when the host runs with "AC"; after a deletion, the dependent deletes.
    // Nothing runs when the server refused the row.
    void QryNmEncarBeforeApplyUpdates(TClientDataSet* DataSet, Variant& OwnerData);
    void QryNmEncarAfterApplyUpdates(TClientDataSet* DataSet, Variant& OwnerData);
    // Writes the personnel movement (AC_MRENO) of the current assignment.
    void InsertMReno();
    // Writes an internal curriculum row (BI_HVINT) from the current assignment's contract; nothing
    // when the contract does not exist. A failure raises "Error En La Inserción de Hoja de Vida
    // Interna." with the reason on a second line.
    void InsertHojaVidaInterna();
    // Sends the notification of mail type pStTipMail for the current assignment; bound to
    // NotificarEncargo by the constructor (a caller may replace it, empty: none).
    std::function<void(const QString& pStTipMail)> EnviarNotificacion;
    // The company's template of pStTipMail for the module (GN_INFNO) filled with the current
    // record and handed to the server's EnviarCorreo; no template: nothing. The server's refusal
    // is shown in an error box (the save stands); a failure of the query or the call raises.
    void NotificarEncargo(const QString& pStTipMail);
    // Every placeholder "<<name>>" of the text (any letter case) replaced by the current record's
    // value: texts as they are, amounts as "##,##0,00", dates in the short date format (empty
    // when null), flags and types by their names.
    QString ArmarTextoNotificacion(const QString& pStTexto);
    // The host process was started with "AC" as its fourth argument (read at creation).
    bool gBoMovimientoAC = false;

    // ---- rules of the module that the new-record and the record check call and that live with
    // the replaced-employee validation, the contract and novelty clean-up and the flags. Until
    // they are bound, an empty slot means: not replaced yet / nothing to clean up.
    std::function<bool(double pFlCodEmpl, qint32 pInRmtPlar, TDateTime pDtFecIni, TDateTime pDtFecFin)>
        CargoYaEncargado;
    std::function<void()> BorradoActualizaContratos;
    std::function<void()> BorradoActualizaNovedades;

    // ---- the employee who takes the assignment (DNmEncar_Empleado.cpp). The validation refuses
    // the employee with its message (the field keeps its previous value) or, when the user
    // declines because of absences, clears the employee's fields and ends silently; it fills the
    // contract, position, salary, fixed concepts, states, plan position and placement.
    void QryNmEncarCOD_EMPLValidate(TField* Sender);
    void QryNmEncarCOD_EMPLChange(TField* Sender); // BuscarRmtPlan, then ValidaFecTran
    void QryNmEncarNRO_CONTChange(TField* Sender); // BuscarRmtPlan
    // RMT_PLAN, COD_ECPA and COD_ECPN from the staffing plan; raises "Empleado No Existe En
    // Planta." when the company works with the plan and the employee holds no position.
    void BuscarRmtPlan();
    // True when an active, unfinished assignment of the employee overlaps pDtFecIni..pDtFecFin.
    bool EmpleadoConEncargo(double pFlCodEmpl, TDateTime pDtFecIni, TDateTime pDtFecFin);
    // Values of the employee's active, unfinished assignment (0, empty and Null when none).
    struct TDatosEncargo {
        QString CodCarg;
        double SueBasi = 0;
        std::array<double, 3> ConFij{};  // fixed concepts 1 to 3
        std::array<Variant, 5> ConFijOtros; // fixed concepts 4 to 8 (Null when absent)
    };
    TDatosEncargo DatosEncargoActivo(double pFlCodEmpl);
    // The contract's value of fixed concept pInNumConc (4 to 8) at pDtFecha, Null when none or 0.
    Variant ValorOtroConcepto(const QString& pStNroCont, int pInNumConc, TDateTime pDtFecha, double pFlCodEmpl);

    // Installs the field rules of the employee, of the dates and hours and of the replaced side on
    // QryNmEncar's fields (COD_EMPL, NRO_CONT, FEC_INIC, FEC_FINA, FEC_IENC, FEC_FENC, FEC_NOMI,
    // HOR_INIC, HOR_FINA, COD_EMRE, NRO_CONR, RMT_PLAR) and binds CargoYaEncargado.
    void EnlazarReglasCampos() {
        EnlazarReglasEmpleado();
        EnlazarReglasFechas();
        EnlazarReglasReemplazo();
        EnlazarReglasCodigos();
    }

    // ---- positions and position states (DNmEncar_Cargos.cpp). The two position codes must exist
    // in BI_CARGO ("Cargo no Existe en Base de Datos") and the seven state codes COD_ECPA,
    // COD_ESCR, COD_ECPN, COD_ECRA, COD_EPRA, COD_ECRN, COD_EPRN in NM_ESCAR ("Estado de Cargo No
    // Existe En Base de Datos"); each fills its name. The position to cover also fills the
    // replaced side's fixed concepts 4 to 8 from BI_ACARG and, by company settings, its salary.
    void QryNmEncarCOD_CARGValidate(TField* Sender);
    void QryNmEncarCOD_CARRValidate(TField* Sender);
    void QryNmEncarCOD_CARRChange(TField* Sender);
    // The validation of a state code whose name goes into pStCampoNombre.
    void QryNmEncarEstadoCargoValidate(TField* Sender, const QString& pStCampoNombre);
    // NOM_ESCA of state pVaValor ("" for Null or an empty code or a state without a name); with
    // pBoValidar an unknown state raises "Estado de Cargo No Existe En Base de Datos".
    QString BuscarNombreEstadoDeCargo(const Variant& pVaValor, bool pBoValidar);
    // The replaced employee's contract that the replaced side's values come from.
    struct TContratoReemplazo {
        bool Valido = false; // the contract exists
        double COD_EMPL = 0;
        QString NRO_CONT;
        double SUE_BASI = 0;
        std::array<double, 3> CON_FIJ{}; // fixed concepts 1 to 3
    };
    // The contract (COD_EMRE, NRO_CONR) of the current record, read from NM_CONTR.
    TContratoReemplazo ContratoReemplazo();
    // The replaced side's value of kind k (0 base salary, 1 to 3 fixed concepts 1 to 3, 4 to 8 the
    // other fixed concepts at FEC_IENC): pFlValor (the position's value) unless the company takes
    // the replaced side from the contract (SUE_CONT not "N") and there is a replaced employee, then
    // the contract's value. Raises the union refusal and the HOR_MESS refusal; writes nothing.
    double ValorConceptoReemplazo(int k, double pFlValor, const TContratoReemplazo& pContrato);

    // ---- organisation levels (DNmEncar_Niveles.cpp). Walks up from node pInRmtNive of tree
    // pInCodArbo/pStIdeArbo and writes slot n of the walk into the field named pStNameCamp with
    // "#" replaced by n (1 to 7): level codes for pStTipCalc "N" (0 where none), level names for "M"
    // (empty where none). An unknown node writes nothing; a node that says it sits below level 7
    // fills the seventh slot, and a missing parent ends the walk. While the record calculates its fields the nodes come from the cached
    // look-ups of the calculated names.
    void CalculaNiveles(int pInCodArbo, int pInRmtNive, const QString& pStIdeArbo, const QString& pStTipCalc,
                        const QString& pStNameCamp);
    void QryNmEncarRMT_NIVGValidate(TField* Sender);
    void QryNmEncarRMT_NIVRValidate(TField* Sender);

    // ---- calculated names (DNmEncar_Calculados.cpp): the names of the codes of every record the
    // record or the grid calculates, each looked up by the record's company through a look-up of
    // its own (never a dataset the rules read) that asks the server once per distinct key.
    void QryNmEncarCalcFields(TDataSet* DataSet);
    // Server queries the calculated names have sent, and dropping what they keep (a company change
    // or a new catalogue).
    int ConsultasNombres() const;
    void LimpiarNombres();
    // The assignment report's variables: "gStDateFormat" (the session's short date format),
    // "gSmCodEmpr" (the session company), "gStCodUsua" (the session user), "gStNomProg"
    // ("QNmEncar"); false, the value untouched, for any other name.
    bool frxRNmEncarGetValue(const QString& VarName, Variant& Value) const;

    // ---- contract, movement, chain, late-assignment and request-state rules (DNmEncar_Contrato.cpp)
    void QryNmEncarNRO_CONTValidate(TField* Sender);
    void QryNmEncarCOD_MOVIValidate(TField* Sender);
    void QryNmEncarCOD_MOVFValidate(TField* Sender);
    void QryNmEncarSEC_CADEValidate(TField* Sender);
    // ENC_ATRA takes "S" or "N" in either case and stores it in upper case; anything else is refused.
    void QryNmEncarENC_ATRAValidate(TField* Sender);
    void QryNmEncarEST_APROValidate(TField* Sender);
    // The date of accumulated payments a contract's OBS_ERVA begins with (year, month and day in
    // eight digits); an invalid date when the note does not start with one.
    static QDate FechaPagosAcumulados(const QString& pStObserva);

    // ---- the replaced employee or vacancy (DNmEncar_Reemplazo.cpp, DNmEncar_Vacantes.cpp). The
    // validation of COD_EMRE refuses a replaced employee who may not be replaced in this assignment
    // with its message and leaves the record as it was before the write; otherwise it copies the
    // replaced side's contract, position, salary, fixed concepts, states, plan position and
    // placement. A vacancy (COD_EMRE 0) without a plan record opens the vacancy picker through the
    // view; a cancelled picker ends the write silently and changes nothing.
    void QryNmEncarCOD_EMREValidate(TField* Sender);
    void QryNmEncarCOD_EMREChange(TField* Sender); // BuscarRmtPlar
    void QryNmEncarNRO_CONRValidate(TField* Sender);
    void QryNmEncarNRO_CONRChange(TField* Sender); // BuscarRmtPlar
    void QryNmEncarRMT_PLARValidate(TField* Sender);
    void QryNmEncarRMT_PLARGetText(TField* Sender, QString& Text, bool DisplayText);
    void QryNmEncarNRO_CONRGetText(TField* Sender, QString& Text, bool DisplayText);
    // The replaced employee's plan position (RMT_PLAR, COD_EPRA, COD_EPRN) and, with "Q0000008",
    // the previous assignment's position and salaries. Raises "Empleado A Reemplazar No Existe En
    // Planta." when the company works with the plan and the employee holds no position.
    void BuscarRmtPlar();
    // Empties the replaced side (in edit or insert only).
    void LimpiarCamposReemplazo();
    // Names of the level, the position and the cost centre of a row of the vacancy list.
    void QryVacantesCalcFields(TDataSet* DataSet);
    // True when an active assignment other than the current record names pVrCodEmre as replaced
    // employee (and pVrRmtPlar as plan record, when not null) in a period that meets
    // pDtFecIni..pDtFecFin. False for a null employee, and for a vacancy without plan record.
    bool EsCargoYaEncargado(const Variant& pVrCodEmre, const Variant& pVrRmtPlar, TDateTime pDtFecIni,
                            TDateTime pDtFecFin);
    // True when the replaced employee holds an active assignment without separation of functions
    // (type S) with that contract in the period (the current record left out).
    bool EncargoSinSeparacion(const Variant& pVrCodEmre, const Variant& pVrNroConr, const Variant& pVrRmtPlar,
                              TDateTime pDtFecIni, TDateTime pDtFecFin);
    // NM_EPARC.VAL_CAAX is "S": the second form of the replaced-employee checks and copy.
    bool UsaLlenadoReemplazo();
    // The vacancy list's query for the company's settings, with the parameters it binds (the
    // vacancy picker runs it on QryVacantes).
    struct TConsultaVacantes {
        QStringList lineas;
        bool conPeriodo = false; // binds FECINIC and FECFINA
        bool conCarrera = false; // binds TIPCARG
        QString tipCarg;
    };
    TConsultaVacantes ConsultaVacantes() const;
    // What the stages of one replaced-employee validation share (DNmEncar_Reemplazo.cpp).
    struct TReemplazo;
    // Companies whose replaced employee is not looked up in the plan by BuscarRmtPlar: the numbers
    // that ZEL_NM_EMPRESAS_SIN_PLANTA_REEMPLAZO lists (comma separated), "311" when unset.
    QList<qint16> gEmpresasSinPlantaReemplazo = EmpresasSinPlantaReemplazoPorDefecto();
    static QList<qint16> EmpresasSinPlantaReemplazoPorDefecto();
    // Clears the names the vacancy list keeps for its cost centres (the picker calls it each time
    // it lists the positions).
    void LimpiarNombresVacantes() { FNombresCCos.clear(); }

    // ---- dates and hours (DNmEncar_Fechas.cpp)
    void QryNmEncarFEC_INICChange(TField* Sender);
    void QryNmEncarFEC_INICValidate(TField* Sender);
    void QryNmEncarFEC_FINAChange(TField* Sender);
    void QryNmEncarFEC_FINAValidate(TField* Sender);
    void QryNmEncarFEC_IENCChange(TField* Sender);
    void QryNmEncarFEC_IENCValidate(TField* Sender);
    void QryNmEncarFEC_FENCChange(TField* Sender);
    void QryNmEncarFEC_FENCValidate(TField* Sender);
    void QryNmEncarFEC_NOMIValidate(TField* Sender);
    void QryNmEncarHOR_INICValidate(TField* Sender);
    void QryNmEncarHOR_FINAValidate(TField* Sender);
    // Tells the user (a message, no refusal) when the payment period passes the end of the
    // employee's transitory plan position, and shows the first tab.
    void ValidaFecTran();
    // False when both dates are in the same month and the end is not the 31st; otherwise true
    // when the start's month has 31 days.
    static bool MesInicialDe31Dias(TDateTime pDtFecIni, TDateTime pDtFecFin);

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
    TBandReport* frxRNmEncar = nullptr; // DNmEncar_Reporte.cpp
    QObject* frxPDFExport1 = nullptr;
    QObject* frxDBQryNmEncar = nullptr;
    QObject* frxDBQryGnEmpre = nullptr;
    QObject* frxDBQryBiEmpleR = nullptr;

private:
    // Components as the module's description makes them (DNmEncar_Fields.cpp, DNmEncar_Datasets.cpp).
    void CrearCamposNmEncar();
    void CrearDatasets();
    void CrearReportes();
    TBandReport* CrearReporteEncargos();

    // A parameterised dataset re-run through the general library (positional values); forced
    // re-runs read the server again.
    void ReConsultarDs(TClientDataSet* DataSet, const VariantList& Values, bool Force = false);
    void EnlazarReglasEmpleado();
    void EnlazarReglasFechas();
    void EnlazarReglasReemplazo();
    void EnlazarReglasCodigos();
    TNombresCalculados* FNombres = nullptr; // the calculated names' look-ups (a child object)
    TNombresCalculados& Nombres();
    // Steps of the replaced-employee validation (DNmEncar_Reemplazo.cpp).
    void ValidarReemplazo(TField* Sender, TReemplazo& r);
    void LlenarDatosReemplazo(TField* Sender, TReemplazo& r);
    void RevisarCadenaReemplazo(TReemplazo& r, const QString& pStNoPertenece);
    void CopiarLadoReemplazo(TField* Sender, TReemplazo& r, bool segundaForma, bool conContrato);
    void CopiarContratoReemplazo(TReemplazo& r, bool segundaForma);
    void CopiarCargoReemplazo(TReemplazo& r, bool segundaForma);
    void CopiarOtrosConceptosReemplazo(TReemplazo& r, bool segundaForma);
    bool CopiarVacante(TReemplazo& r, bool segundaForma);
    void CopiarPlantaReemplazo(TReemplazo& r, bool segundaForma);
    void EtapasFinalesReemplazo(TReemplazo& r);
    void RevisarOcupacion(TField* Sender);
    bool ConceptoPorNivel(int k, const Variant& pVrCargo, const Variant& pVrCargoR, bool& Permitido);
    bool ConceptoEnCargo(int k, const QString& pStCargo);
    bool ConceptoEnCargoRegimen(bool Regimen, int k, const QString& pStCargo);
    Variant ValorConceptoCargo(bool Regimen, int k, const QString& pStCargo);
    bool ExisteCargoAcarg(const QString& pStCargo);
    QString NombreConcepto(const Variant& pVrCodConc);
    void FechasOtroEncargo(TDateTime& pDtInicio, TDateTime& pDtFin, double pFlCodEmpl, TDateTime pDtFecIni,
                           TDateTime pDtFecFin);
    double ValorConceptoReemplazo(int k, double pFlValor);
    bool ExisteContrato(const QString& pStNroCont, double pFlCodEmpl);
    // The monthly hours of variable HOR_MESS (0 when empty); raises when the text is no number.
    double HorasMes();
    // Depth of the replaced-employee validations in progress (the plan check of NRO_CONR is left
    // to the outer one).
    int FValidandoReemplazo = 0;
    QHash<qint32, QString> FNombresCCos; // cost-centre names of the vacancy list
    // Raises when the payment period of a chained assignment with a replaced employee does not
    // fit the chain (DNmEncar_Fechas.cpp).
    void ValidaFechasCadena();
    // Steps of the record check (DNmEncar_Grabar.cpp).
    void VerificarCruce(TDataSet* DataSet);
    void VerificarQ0000008(TDataSet* DataSet, TDateTime pDtUltimoPago, bool pBoUltimoPago);
    void InsertarEnCadena(TDataSet* DataSet);
    void FinalizarCadena(TDataSet* DataSet);
    bool ConfirmarFinCadena(); // TER_ENAU "S" and the user's Yes
    qint32 NumeroEncargo();    // the next RMT_ENCA, drawn by the server (GenerarRMT)
    void ControlDeTiempos(TDataSet* DataSet);
    void UbicacionDePlanta(TDataSet* DataSet);

    // The assignment a delete is about to remove (kept by the delete rule for the dependent
    // deletes), and what the running apply of QryNmEncar carries.
    struct TBorradoEncargo {
        bool valido = false;
        Variant COD_EMPL, NRO_CONT, FEC_IENC, SEC_CADE, COD_EMRE;
        TDatosDirectorio Directorio;
    };
    TBorradoEncargo FBorrado;
    enum class TAplicacion { Ninguna, Insercion, Cambio, Borrado };
    TAplicacion FAplicacion = TAplicacion::Ninguna;
    void PeriodoAbierto(TDataSet* DataSet);
    void BorrarDependientes(const TBorradoEncargo& b);
    void InsertarDetalle(TDataSet* DataSet);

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
