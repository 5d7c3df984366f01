#pragma once

#include "framework/controls/QInfoAyuda.h"
#include "framework/controls/QPField.h"
#include "framework/controls/Qdbcmcod.h"
#include "framework/controls/QsFecha.h"
#include "framework/forms/Ugnnorma.h"
#include "framework/tree/QsNivel.h"
#include "module/DNmEncar.h"

#include <QColor>
#include <QGroupBox>
#include <QHash>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>

#include <array>
#include <memory>

class INmEncarVista;
class SClientDataSet;

// Values of the session company that the main form sets at each company change and the data
// module's rules read (through the form's view).
extern bool gBoEmpresaNitFijo; // the company's tax number is the installation's fixed one
extern qint16 gSmPaisEmpresa;  // country code PAI_EMPR of the company

// The fixed tax number of the installation: key NIT_FIJO of section "QNMENCAR" of "nomina.ini" in
// the module's version folder (an integer). 0, the default, is no company's tax number.
qint64 NitFijoInstalacion(const QString& carpetaVersion);

// The employee-by-position-type query for the company's country: for country 6 the contract-state
// condition is negated (different from :P_IND_ACTI), for every other country it is the data
// module's own text. `textoBase` is that own text.
QString ConsultaEmplTipcargPais(const QString& textoBase, qint16 pais);

// The main window of the temporary job assignments: the master form over the assignment record
// QryNmEncar of the data module, with the grid on top and, below it, the tabs of the record.
// Creation names the program code and the master dataset and then starts the session; the
// company change loads everything that depends on the company (parameters, flags, reference
// data, trees, assignment types, the links of the info labels).
class TFrmNmEncar : public TfrmFormaMaestro {
    Q_OBJECT
public:
    // `dtm` is the module's assignment data module (created before the form); the form gives it
    // its connection and its view and takes its master dataset.
    explicit TFrmNmEncar(QWidget* parent = nullptr, TDtmNmEncar* dtm = nullptr);
    ~TFrmNmEncar() override;

    TDtmNmEncar* Dtm() const { return FDtm.data(); }
    // The view of the form that the data module's rules use.
    INmEncarVista* Vista() const { return FVista.get(); }

    // ---- fields of the form
    QString FStNombProg; // program code of the module
    QString gStVarBrenf; // configuration flag "Q0000008" of the company
    // The fixed tax number in use (read from the installation's setting when the form is made).
    qint64 gInNitFijo = 0;
    // The session's currency string before any company set its own; a company without a
    // currency symbol returns to it.
    QString gStMonedaSesion;

    // ---- components (named as the form's description names them)
    QTabWidget* PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet6 = nullptr,
            *TsDepeDestino = nullptr;
    // Inner tabs: start, end and extension of the general tab; data and classification of the
    // employee and of the replaced employee; the replaced employee's fixed concepts 4 to 8.
    QTabWidget *PageControl2 = nullptr, *PageControl3 = nullptr, *PageControl4 = nullptr,
               *PageControl5 = nullptr;
    QWidget *TSInicio = nullptr, *TSFinalizacion = nullptr, *TSProrroga = nullptr;
    QWidget *TSDatosEmpleado = nullptr, *TSClasificacionEmpleado = nullptr;
    QWidget *TSDatosReemplazo = nullptr, *TSClasificacionReemplazo = nullptr;
    QWidget *TSConFij4 = nullptr, *TSConFij5 = nullptr, *TSConFij6 = nullptr, *TSConFij7 = nullptr,
            *TSConFij8 = nullptr;

    TDBRadioGroup *DBRdoGrpTIP_ENCA = nullptr, *RGTIP_ACTU = nullptr, *RGIND_ESTA = nullptr,
                  *DBRGIND_PLAN = nullptr, *DBRGIND_INIC = nullptr, *DBRGIND_FINA = nullptr,
                  *RGEST_APRO = nullptr;
    TDBCheckBox *DBCBNOV_EMRE = nullptr, *DBCBENC_ATRA = nullptr, *DBCBENC_UNIC = nullptr,
                *DBCBPOR_DIEN = nullptr, *DBCBOCU_PADO = nullptr, *DBCBTOM_UBER = nullptr;
    QGroupBox *GrpPorcentaje = nullptr, *GrpFechasPago = nullptr, *GrpFechasEncargo = nullptr,
              *GroupBox8 = nullptr, *GroupBox11 = nullptr, *GrpContratoE = nullptr, *GrpPlantaE = nullptr,
              *GrpContratoR = nullptr, *GrpPlantaR = nullptr;
    TDBCmbCodigoBox *DBCmbGAS_PERS = nullptr, *DBCmbGAS_PERR = nullptr;
    TDBCmbCodigoBox* DBLCmbCOD_ARBG = nullptr; // trees of the company (NOM_ARBO by COD_ARBO)
    TDBMemo* DBMmOBS_REVO = nullptr;
    TDBEdit* DBErmt_nive = nullptr; // level record RMT_NIVG of the destination

    // Lookup buttons.
    TQPField *QPFSecCade = nullptr, *QPFCod_Movi = nullptr, *QPFCod_Movf = nullptr;
    TQPField *QPField1 = nullptr, *QPFldCOD_CARG = nullptr, *QPFldCOD_ESCR = nullptr,
             *QPFldCOD_ECPN = nullptr;
    TQPField *QPFldReemplazo = nullptr, *QPFNmEncar = nullptr, *QPFContratos = nullptr,
             *QPFldCOD_CARR = nullptr, *QPFieldCrgRemr = nullptr, *QPFldCOD_ECRN = nullptr,
             *QPFCOD_ECRA = nullptr, *QPFldCOD_EPRN = nullptr;
    TQPField *QPFieldAutRevo = nullptr, *QPField2 = nullptr;
    // Date buttons: payment period, then the start and end of each fixed concept 4 to 8 of the
    // replaced employee (QsFechaIni4, QsFechaFin4, ...).
    TQsFecha *QsFecha1 = nullptr, *QsFecha2 = nullptr;
    QList<TQsFecha*> QsFechasConceptos;
    TSpeedButton* SBVacantes = nullptr;
    TQNotas *QNotas1 = nullptr, *QNotas2 = nullptr;
    TQNivel *QNivel1 = nullptr, *QNivel2 = nullptr;
    QTreeWidget *VirtualStringTree1 = nullptr, *VirtualStringTree2 = nullptr, *VirtualStringTree3 = nullptr;
    TQInfoAyuda* QInfoAyuda1 = nullptr;
    // Labels the info links use.
    TLabel *LblSecCade = nullptr, *LblCOD_EMPL = nullptr, *LblNRO_CONT = nullptr, *LblCOD_CARG = nullptr,
           *LblCOD_EMRE = nullptr, *LblNRO_CORE = nullptr, *LblCOD_CARR = nullptr, *LblCRGREML = nullptr,
           *LblCRGREMR = nullptr, *LblCodAute = nullptr, *Label5 = nullptr;

    // The data-aware edit of a field of QryNmEncar ("DBEdt" + the field's name), or nullptr.
    TDBEdit* Edt(const QString& campo) const;
    // The caption of a field's edit, or nullptr.
    TLabel* Lbl(const QString& campo) const;
    // The info labels in the order their links are given.
    QList<TLabel*> EtiquetasInformacion() const;

    // ---- handlers
    void FormCreate(QObject* Sender) override;
    void cmbEmpresaChange(QObject* Sender) override;
    void dtsFrmDataChange(TDataSource* Sender, TField* Field) override;
    void dtsFrmStateChange(TDataSource* Sender);
    void PageControl1Change(QObject* Sender);
    void PrepararPgina1Click(QObject* Sender);
    // The print and preview commands: the data module's assignment report (UNmEncar_Reporte.cpp).
    void BitBtnReporteClick(QObject* Sender);
    // The vacancy button: the replaced side from a vacancy chosen in the picker (edit or insert).
    void SBVacantesClick(QObject* Sender);
    // The lookups of the employee and of the replaced employee (the session company's rows only).
    void QPField1Click(QObject* Sender);
    void QPFldReemplazoClick(QObject* Sender);
    void QPFNmEncarClick(QObject* Sender);
    void QPFContratosClick(QObject* Sender);
    // The level buttons: the unit chosen in the level selector becomes the destination's level
    // record, or the replaced employee's (UNmEncar_Botones.cpp).
    void QNivel1Click(QObject* Sender);
    void QNivel2Click(QObject* Sender);
    // The focused node of the destination or the replaced tree taken as the record's level.
    void VirtualStringTree1DblClick(QObject* Sender);
    void VirtualStringTree3DblClick(QObject* Sender);
    // The three tree views loaded with the shown record's trees and levels (after every move).
    void UbicarArbolesRegistro();
    // The destination's level record typed into its edit must be a node of the destination tree.
    void DBErmt_niveExit(QObject* Sender);
    // The lookups of positions, states, movements, chains, related positions and persons.
    void EnlazarLupasCodigos();
    // The type radio (the user's own choice): the defaults of a new record for its type, the
    // controls the type enables, and the replaced side emptied (UNmEncar_Tipos.cpp).
    void DBRdoGrpTIP_ENCAChange(QObject* Sender);
    // A new record's own type (the default one it was created with): the same defaults and
    // controls as the user's choice of that type, with no replaced side to empty.
    void TipoNuevoRegistro();
    void DiferenciasCargos();
    void PorFunciones();
    void Total();
    void Comision();
    void Porcentaje();
    void Otros();
    void SinSeparacionDeFunciones();
    void AsignacionDeFunciones();
    void DBEdtPOR_ENCAChange(QObject* Sender);
    void DBEdtVAL_ENCAChange(QObject* Sender);
    void DBCBENC_ATRAClick(QObject* Sender);
    void RGIND_ESTAChange(QObject* Sender);
    // The shown record's assignment type (the last applied letter while the record has none).
    QChar TipoActual() const;

    // ---- helpers of the form
    QString CodUsua() const;
    QString CodiUsua() const;
    // The edits of COD_EMPL, COD_CARG, COD_EMRE and COD_CARR bound to their fields again.
    void InicializarCampos();
    void NombrarConceptosFijos();
    // Index of the first grid column of `campo` (-1 when none).
    int BuscarColumnaGrilla(const QString& campo) const;
    void ConfigurarColumnasGrilla(const QStringList& campos, const QColor& color, bool soloLectura);
    // The lock and colour of the percentage and value that each type handler applies.
    void AplicarTipoEncargo(bool pBoSoloLectura, const QColor& pColor);
    void EnlazarTipos();
    // The type of index `i` applied to the current record; the user's change empties the
    // replaced side as well.
    void AplicarTipo(int i, bool limpiarReemplazo);
    void ActivarDbEdit(QWidget* pDbEdit, bool pBoActivar, const QColor& pColor);

    // ---- control states that follow the company's parameters
    void ValidarParametros();
    void ActivarEmpleado(bool pBoActivar);
    void ActivarEmpleadoR(bool pBoActivar);
    void HabilitarConceptoFijo(int numero, const QString& nombre, bool visible, const QString& tipEmpl);
    void BorrarDatEmple();

    // ---- steps of the company change
    // Opens the company's organisation trees of module "BI" and keeps those of fixed structure.
    void AbrirArbolesEmpresa(qint16 empresa);
    // Asks the server for the paths of the related programs and links the info labels to them.
    void AsignarInfoLabels();
    // The company's currency symbol as the session's currency string.
    void AsignarMoneda();
    // The assignment types the company offers (the ninth only with VAL_TIEM "S").
    void LlenarTiposEncargo();
    // gBoEmpresaNitFijo for the company.
    void ValidarNitFijo(qint16 empresa);
    // gSmPaisEmpresa and the employee-by-position-type query of the country.
    void AsignarPaisEmpresa();
    // The four configuration flags of the company.
    void LeerBanderas();
    // The configuration flag `codigo` of the company ("N" when it is not defined).
    QString VerBrenFlags(const QString& codigo);

    // Colours of editable and locked controls and of locked grid columns.
    static QColor ColorVentana();
    static QColor ColorInfo();
    static QColor ColorBordeInactivo();
    static QColor ColorGrisClaro();

private:
    // Layout (UNmEncar_Layout.cpp).
    void CrearComponentes();
    void CrearPestanaGeneral(QWidget* page);
    void CrearPestanaEmpleado(QWidget* page);
    void CrearPestanaReemplazo(QWidget* page);
    void CrearPestanaAdicionales(QWidget* page);
    void CrearPestanaDestino(QWidget* page);
    void CrearColumnasGrilla();
    TDBEdit* NuevoEdit(QWidget* parent, const QString& campo, int caracteres, bool soloLectura = false);
    TLabel* NuevoLabel(QWidget* parent, const QString& campo, const QString& caption,
                       const QString& nombre = {});
    TDBRadioGroup* NuevoRadio(QWidget* parent, const QString& nombre, const QString& caption,
                              const QString& campo, const QStringList& items, const QStringList& values,
                              int columnas);
    TDBCheckBox* NuevoCheck(QWidget* parent, const QString& campo, const QString& caption);
    TQPField* NuevaLupa(QWidget* parent, const QString& nombre, int tag = 0);
    QTreeWidget* NuevoArbol(QWidget* parent, const QString& nombre);

    // A tree view with the record's fields of its tree, level record and tree identifier, and the
    // handler of its double click.
    struct TVistaArbol {
        const char *arbol, *nivel, *identificador;
        QTreeWidget* vista;
        TNotifyEvent dobleClick;
    };
    std::array<TVistaArbol, 3> VistasArbol();

    // Puts the data module's dataset under the form's controls and its server under the dataset.
    void EnlazarModuloDatos();
    // The page of the page control that holds `page`'s tab, with its index.
    static QTabWidget* PaginaDe(QWidget* page, int* index);

    QPointer<TDtmNmEncar> FDtm;
    std::unique_ptr<INmEncarVista> FVista;
    QHash<QString, TDBEdit*> FEdits; // by upper-case field name
    QHash<QString, TLabel*> FLabels; // by upper-case field name
    QString FConsultaEmplTipcarg;    // the data module's own text of QryEmplTipcarg
    bool FConsultaGuardada = false;
};
