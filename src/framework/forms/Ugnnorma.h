#pragma once

#include "framework/controls/QsCmCod.h"
#include "framework/controls/UQNavegador.h"
#include "framework/controls/UTervixDBgrid.h"
#include "framework/data/USClientDataSet.h"
#include "framework/data/USDCOMConnection.h"
#include "framework/data/USDataSource.h"
#include "framework/forms/UCliAncestro.h"
#include "framework/forms/UQDatasetLog.h"
#include "framework/forms/Ugnnorma_Componentes.h"
#include "framework/forms/Ugnnorma_Variables.h"
#include "framework/notes/QNotas.h"
#include "framework/qbe/UQSDBQbe.h"
#include "platform/core/Library.h"
#include "platform/core/Strings.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"

#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolBar>

#include <functional>
#include <memory>

class TWriteCountingAppServer;

// The master form every module form derives from: a grid and a detail panel over one master
// dataset, a navigator, the query-by-example and notes buttons, the company box, a status bar, a
// main menu and a tool bar of command buttons. It owns the session: the login at the
// application server, the user's rights, the company switch, the first query and the handler of
// every exception nothing else caught.
//
// A descendant names its program code (Sesion().gStNombProg) and its master dataset (dtsFrm and
// DBQbe1) in its own FormCreate and then calls this one; it overrides cmbEmpresaChange and
// dtsFrmDataChange the same way, calling these first. The master form puts its rights checks in
// front of the master dataset's AfterOpen, BeforeDelete, BeforeEdit and BeforeInsert handlers
// that are set when the session starts, and runs them after its own check.
class TfrmFormaMaestro : public TFrmCliAncestro {
    Q_OBJECT
public:
    explicit TfrmFormaMaestro(QWidget* parent = nullptr,
                              const QString& name = QStringLiteral("frmFormaMaestro"));
    ~TfrmFormaMaestro() override;

    // ---- shared components (owned by the form)
    SDataSource* dtsFrm = nullptr;
    TTervixDBgrid* DBGFrm = nullptr;
    QScrollArea* ScBFrm = nullptr;
    TQNavegador* QNvgdrFrm = nullptr;
    TQSDBQbe* DBQbe1 = nullptr;
    TQNotas* NotasTervix = nullptr;
    TQsCmbCodigo* cmbEmpresa = nullptr;
    SDCOMConnection* DCOMCnction = nullptr;
    SClientDataSet* CdsGnEmpre = nullptr;     // "DtsGnEmpre": the current company's row
    SClientDataSet* CdsTemporal = nullptr;    // "DtsPTemporal": scratch queries of the form
    SClientDataSet* CdsGnUempr = nullptr;     // "DtsPGnUempr": declared, not opened here
    SClientDataSet* CdsTmpExpExcel = nullptr; // "DtsPExpExcel": the export dataset
    SDataSource* dtsGnEmpre = nullptr;
    TDBText* dbtEmpresa = nullptr;
    TQDatasetLog* QDtstLgFrm = nullptr; // the audit trail of the master dataset

    // Menus: the main menu's root item and bar, the grid and saved-filter pop-ups.
    TMenuItem* MMnFrm = nullptr;
    TMenuPrincipal* MnuBarra = nullptr;
    TPopupMenu* PpMGrilla = nullptr;
    TPopupMenu* PpFiltro = nullptr;
    TMenuItem *Archivo1 = nullptr, *Imprimir3 = nullptr, *Imprimir1 = nullptr, *PrepararPgina1 = nullptr,
              *Exportar1 = nullptr, *Texto1 = nullptr, *XML1 = nullptr;
    TMenuItem *Edicion1 = nullptr, *Copiar1 = nullptr, *Cortar1 = nullptr, *Pegar1 = nullptr,
              *ActualizacionenGrupo1 = nullptr, *LogRegistro2 = nullptr, *LogGeneral2 = nullptr,
              *BorradoenGrupo1 = nullptr, *LogRegistro1 = nullptr, *LogGeneral1 = nullptr;
    TMenuItem *Ver1 = nullptr, *Tabla1 = nullptr, *QBE1 = nullptr;
    TMenuItem *Correo1 = nullptr, *GenerarReportes1 = nullptr, *zzz1 = nullptr, *N4 = nullptr;
    TMenuItem *Interrogacion1 = nullptr, *Ayuda1 = nullptr, *InfoBde = nullptr, *AcercadeTervix1 = nullptr;

    // Status bar: record count, hint text, company, user, program, engine.
    QWidget* PnlStatus = nullptr;
    TPanel *Panel4 = nullptr, *PD = nullptr, *pnlEmpresa = nullptr, *pnlUsuario = nullptr,
           *pnlPrograma = nullptr, *pnlMotor = nullptr;

    // Tool bar and command buttons.
    QWidget* Panel2 = nullptr;
    // The command buttons' row, whose "»" menu lists those the width leaves out.
    TBarraComandos* TlBrComandos = nullptr;
    QWidget* PnlMenu = nullptr;
    QWidget* PnlFecFilt = nullptr;
    QToolBar* ToolBar1 = nullptr;
    TLabel* ImgTervix = nullptr;
    TSpeedButton *SpeedButton1 = nullptr, *spbReporte = nullptr, *spbPreview = nullptr, *SpBAyuda = nullptr,
                 *SpdBttnCorreo = nullptr, *SpeedButton2 = nullptr, *SpeedButton4 = nullptr,
                 *SpdBttnGraph = nullptr, *SpdBttnReportes = nullptr, *SpExportaExcel = nullptr,
                 *spAccessExport = nullptr, *SpFiltroFecha = nullptr, *TBtnFiltro = nullptr;

    // ---- session fields of the form
    QString gStSvrVersion; // login value 9
    QString gStSvrDate;    // login value 10
    bool TrazaActiva() const { return gBoTraza; }
    qint16 gSmCantHilos = 1;            // login value 14, at least 1
    QString gStMaquina;                 // the computer name
    qint32 gInSesionServidor = 0;       // login value 12, kept
    std::unique_ptr<TStringList> Lista; // the group-update structure of the master dataset
    std::unique_ptr<TStringList> ListaBeforePost;
    bool Bandera = false;             // the first query-by-example click builds the report menus
    bool gBoColoresCambiados = false; // the grid colours changed
    QString gStSqlBaseFiltro;         // base command text of the date and saved filters
    TNavButtonSet BtnNavigator = 0;   // the navigator's visible buttons after the rights
    HMODULE gHZelError = nullptr;     // the error library, loaded on first use
    // The report-manager, graph and mail libraries, loaded on first use and kept.
    HMODULE gHZelManRepo = nullptr, gHZelrGrafica = nullptr, gHZelCorreo = nullptr;
    // The user has no company of the system: the form shows no data.
    bool SinEmpresas() const { return FSinEmpresas; }
    // The session start ended with a refusal and the form was told to close.
    bool Terminado() const { return FTerminado; }

    // Run-time components (MnuParametros, MnuIGnBrenf, MnuParametrosDependInfo, QLngDefiTervix):
    // the session's list when this form made it, else a list of the form's own.
    TQListComponents* ListComponents() const;
    // The audit-trail list of the navigator-bound datasets.
    TQDatasetLogList* DatasetLogList() const { return gDatasetLogList.get(); }

    // The master dataset: the dataset of the query-by-example button (else of dtsFrm).
    TDataSet* MasterDataSet() const;
    // The application server as the form's datasets reach it (writes are counted for the
    // query re-run of the general library).
    IAppServer* Servidor() const;

    // ---- handlers bound by the form
    void GnNormaFormCreate(QObject* Sender);
    // The session start; runs once per form (the first show), whatever the host does after.
    virtual void FormCreate(QObject* Sender);
    virtual void cmbEmpresaChange(QObject* Sender);
    virtual void dtsFrmDataChange(TDataSource* Sender, TField* Field);
    // Closing with unsaved changes of the master dataset asks first (ResolverCambiosPendientes).
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void FormDestroy(QObject* Sender);
    // Every exception that no handler caught; nullptr when there is no exception object.
    void AppException(const Exception* E);
    void ObjectMouseEnter(QObject* Sender);
    void ObjectMouseLeave(QObject* Sender);
    void MostrarAyuda(QObject* Sender);
    void ApplicationEventsModalBegin(QObject* Sender);
    void ApplicationEventsModalEnd(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void Tabla1Click(QObject* Sender);
    void DBGFrmDblClick(QObject* Sender);
    void QBE1Click(QObject* Sender);
    void DBQbe1Click(QObject* Sender);
    void NotasTervixClick(QObject* Sender);
    // The dynamic-reports command; descendants that rewrite the query first override it and call
    // this one.
    virtual void SpdBttnReportesClick(QObject* Sender);
    // The record clipboard: Copy keeps every field's value by position, Cut keeps them and empties
    // the record, Paste inserts a new record with them (audit columns from the session).
    // The grid's pop-up: colours (each change is asked to be saved at close) and one item per
    // column, alphabetically, that selects the column.
    void SetupColumnaGrilla(QObject* Sender);
    void CrearMenuColumnasGrilla();
    void ColorGrillaClick(QChar pChItem);
    // textos.ini of the installation (section GRILLA keeps the colours).
    static QString ArchivoTextosGrilla();
    void SpeedButton2Click(QObject* Sender);
    void SpbCortarClick(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    static VariantList& RegistroCopiado();
    // The about box (the logo and the "?" menu item): shown modally through the dialog service.
    void ImgTervixClick(QObject* Sender);
    void AcercadeTervix1Click(QObject* Sender);

    // ---- master handlers installed in front of the master dataset's own
    void AfterOpenMaestro(TDataSet* DataSet);
    void BeforeDeleteMaestro(TDataSet* DataSet);
    void BeforeEditMaestro(TDataSet* DataSet);
    void BeforeInsertMaestro(TDataSet* DataSet);
    void BeforePostMaestro(TDataSet* DataSet); // published; bound to nothing
    void EventoClickReportes(QObject* Sender);

    // ---- steps of the session start
    void ConectarEventosMaestro();
    void AsignarParametrosSesion();
    bool ValidarUsuarioLogin(const QString& pStMensaje, bool pBoRechazo, bool pBoValor5);
    void AsignarPermisos();
    // Rights per navigator inside `pContainer` (recursively): [edit, insert, delete, consult].
    void AplicarPermisosControles(QWidget* pContainer, const QStringList& pPermisos);
    void AsignarServidorComponentes();
    void MostrarMotorBD(const QString& pStMotor, const QString& pStBase, const QString& pStServidor);
    void AsignarFormatoFecha(const QString& pStFormato);
    void AbrirConsultaInicial();
    void CargarIdioma();
    void ActualizarIconoNotas();
    // Unsaved changes of the master dataset before the company switch or the close: the user
    // saves (a refused post raises), discards them, or stays (false). An untouched new or
    // edited record is cancelled without a question.
    bool ResolverCambiosPendientes();
    static QString TextoCambiosPendientes();
    // The record count of the status bar follows the master dataset.
    void ActualizarConteoRegistros();
    // Table view (grid) or form view (detail panel).
    bool VistaTabla() const { return FVistaTabla; }
    // The resting text of the hint panel PD.
    static QString TextoReposoHint();

    static void HallarVariyValor(QString& pCadena, bool& pBoCade, QString& pStVari, QString& pStValo) {
        ::HallarVariyValor(pCadena, pBoCade, pStVari, pStValo);
    }

    void CambiarAltura(int Alto);
    void CambiarTamano(int Alto, int Ancho);

    // What ends the application after a refused login; by default the form closes and frees
    // itself (the host sees its window go). Hosts and tests may replace it.
    using TTerminarEvent = std::function<void(TfrmFormaMaestro* form)>;
    static TTerminarEvent& OnTerminarAplicacion();

    // The about box comes from the output features, above this layer: they install its factory.
    // Without one the about command does nothing.
    static TDialogFactory& AboutDialogFactory();
    // The group update of the whole selection comes from the output features too; without it the
    // command says it is not available.
    using TComandoForma = std::function<void(TfrmFormaMaestro* forma)>;
    static TComandoForma& ActualizacionGrupoGeneral();

    // The commands of the output features (reports, Word merge, exports, flags) live above this
    // layer: the module installs them at load. A command with none says it is not available.
    struct TComandosSalida {
        // Each answers whether the kept entries of its menu changed (the menu is then rebuilt).
        std::function<bool(TfrmFormaMaestro*)> reporteNuevo, reporteEditar, reporteEliminar;
        std::function<void(TfrmFormaMaestro*, int rmt)> reporteAbrir;
        std::function<bool(TfrmFormaMaestro*)> wordNuevo, wordEditar, wordEliminar;
        std::function<void(TfrmFormaMaestro*, int rmt)> wordAbrir;
        // The export field chooser on the dataset to export, with the user type.
        std::function<void(TfrmFormaMaestro*, TDataSet*)> exportarExcel, exportarAccess;
        // The flags dialog over the program's flags (Sesion().gSlVariablesBrenf).
        TDialogFactory brenflags;
    };
    static TComandosSalida& ComandosSalida();

    // ---- the commands' menus (Ugnnorma_Comandos.cpp)
    TMenuItem *MnuExportarExcel = nullptr, *MnuExportarAccess = nullptr, *MnuCorreo = nullptr,
              *MnuReportes = nullptr, *MnuGraficas = nullptr, *MnuWord = nullptr, *MnuSumatoria = nullptr,
              *MnuCalculadora = nullptr;
    // The run-time items of "E&xportar" and "Herramientas", enabled like their buttons.
    void CrearMenusComandos();
    // The kept dynamic reports and Word merges of the program under their menus.
    void ConstruirMenuReportes();
    void ConstruirMenuWord();
    // Rebuilds the kept entries of `menu` (after its three fixed items): a separator and one item
    // "&<number> <name>" per row of `sql` for the program, ordered by number, each clicking `click`.
    static void ConstruirEntradasMenu(TMenuItem* menu, SClientDataSet* cds, const QString& sql,
                                      const QString& param, const QString& numero, const QString& nombre,
                                      const TNotifyEvent& click);
    // The record number of a kept entry from its caption ("&12 Nombre" gives 12); -1 when none.
    static int NumeroEntradaMenu(const QString& caption);
    void ClickReporteDinamico(QObject* Sender);
    void EditarReporteDinamicos1Click(QObject* Sender);
    void EliminarReportesDinamicos1Click(QObject* Sender);
    void SpBAyudaClick(QObject* Sender);
    void ClickCombinacionWord(QObject* Sender);
    void EditarCombinacionWord1Click(QObject* Sender);
    void EliminarCombinacionWord1Click(QObject* Sender);
    void SpBExcelClick(QObject* Sender);
    void spAccessExportClick(QObject* Sender);
    // The selection as a tab-separated text file and as an XML data packet.
    void Texto1Click(QObject* Sender);
    void MnuIExportXMLClick(QObject* Sender);
    void MnuIGnBrenfClick(QObject* Sender);

    // ---- date filter, saved filters, keys, help, calculator, column sum (Ugnnorma_Filtros.cpp)
    // Installs the filter controls, the form's and the grid's key rules (end of ConectarHandlers).
    void ConectarFiltrosYTeclas();
    void SpFiltroFechaClick(QObject* Sender);
    void TBtnFiltroClick(QObject* Sender);
    void Ayuda1Click(QObject* Sender);
    void zzz1Click(QObject* Sender);
    void SumatoriaColumnaClick(QObject* Sender);
    // The date-filter controls inside PnlFecFilt: the first and last day, and the button that runs
    // the filter.
    QLineEdit *EdtFecIfil = nullptr, *EdtFecFfil = nullptr;
    TSpeedButton* SpFecFiltr = nullptr;
    void SpFecFiltrClick(QObject* Sender);
    // Leaving a date edit with a text that is not a date puts the focus back and raises.
    void EdtFecFiltExit(QObject* Sender);
    // Whether a date edit takes the typed character: control keys 7, 8, 9 and 13, digits and the
    // session's date separator.
    static bool EdtFecFiltKeyPress(QChar Key);
    // Until the date filter is first shown, moving the mouse over its panel resets both days.
    void PnlFecFiltMouseMove(QObject* Sender);
    void PpFiltroPopup(QObject* Sender);
    void MyPopupHandler(QObject* Sender);
    // The folder of the form's saved queries (the query-by-example dialog's folder of this form).
    QString CarpetaFiltros() const;
    // Tab outside the data grids moves to the next (Shift: previous) control; the key is used up.
    bool FormKeyPress(QWidget* Focused, QKeyEvent* Key);
    // The selected field has Tag 1: the letters typed in the grid become capitals.
    bool DBGFrmKeyPress(QObject* Receiver, QKeyEvent* Key);
    // Without the insert right, Down (or Tab on the last column) at the last record is used up.
    void DBGFrmKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    // The help settings file (help.ini of the version folder) and the page written when the
    // program's help is not found.
    static QString ArchivoAyudaIni();
    static QString PaginaErrorAyuda();
    // The local folder that stands for "c:\Tervix\<sub>" (under the user's data folder).
    static QString CarpetaTervix(const QString& sub);
    // The calculator program and its arguments: $ZEL_CALCULATOR, else the first desktop
    // calculator found on PATH (empty when there is none).
    static QStringList ProgramaCalculadora();
    // Closes the master dataset, gives it `texto` with the parameter values it had and then
    // `valores`, and opens it; a refused open puts the previous selection back and raises.
    void ReconsultarFiltro(SClientDataSet* cds, const QString& texto, const TParams& valores);
    // The event filter of the date edits, the form's Tab and the grid's capitals.
    void InstalarFiltroEventosMaestro();
    bool FFiltroFechaMostrado = false; // the date filter was shown once
    // The event filter of InstalarFiltroEventosMaestro: it goes with the form's own members,
    // before the widgets it looks at.
    std::unique_ptr<QObject> FFiltroEventos;
    // Runs `texto` on CdsTemporal with the parameters `parametros` sets and hands the open
    // dataset to `leer`; CdsTemporal is left closed and without a text, also on failure.
    void ConsultaTemporal(const QString& texto, const std::function<void(TParams&)>& parametros,
                          const std::function<void(TClientDataSet&)>& leer);

    // ---- group delete and group update by record (Ugnnorma_Grupo.cpp)
    void LogRegistro1Click(QObject* Sender);
    void LogGeneral1Click(QObject* Sender);
    void LogRegistro2Click(QObject* Sender);
    // The DELETE of the whole selection of the master dataset (an SClientDataSet; for any other
    // the list stays as it is), one line per item. Raises when the dataset names no main table
    // or when its query has no condition, is compound, grouped or limited.
    void GenerarSqlBorrado(TStringList* pLista);
    // The audit row ("D" delete, "E" update) of a group command's statement in GN_LOGBO, written
    // through CdsTemporal with the server's time; raises when the server refuses it.
    void RegistrarLogGrupo(const QString& pStTipo, const QString& pStSentencia);
    // The same through any server (the group update's feature writes it with its own dataset).
    static void RegistrarLogGrupo(SClientDataSet* pCds, IAppServer* pServidor, const QString& pStTipo,
                                  const QString& pStUsuario, const Variant& pFecha,
                                  const QString& pStSentencia);
    // The audit row's table text: the statement before WHERE or SET, upper case, without
    // DELETE, UPDATE and FROM, trimmed.
    static QString TablaLogGrupo(const QString& pStSentencia);
    // Runs `paso` as one save unit of `servidor`: committed when it returns, rolled back when it
    // raises (the exception goes on).
    static void EnUnidadGrabacion(IAppServer* servidor, const std::function<void()>& paso);
    // The group update by record comes from the output features (the dialog); without it the
    // command says it is not available.
    static TComandoForma& ActualizacionGrupoRegistro();
    // The special export query a descendant sets for the Excel export ("" for the usual export).
    QString gStSqlExcel;
    // Level names of the special export's current record through the organisation tree.
    void ExpExcelOnCalcFields(TDataSet* DataSet);
    // The special export's dataset over the master's selection (gStSqlExcel with the master's
    // condition and order), checked against the master's structure, with the level names.
    TClientDataSet* ConsultaExportacionExcel(TDataSet* maestro);

    // ---- commands of the suite's libraries: mail, graphs, report manager (Ugnnorma_Librerias.cpp)
    void SpdBttnCorreoClick(QObject* Sender);
    void SpdBttnGraphClick(QObject* Sender);
    void EditarGraficaDinamicaClick(QObject* Sender);
    void Eliminar2Click(QObject* Sender);
    void ClickGraficaDinamica(QObject* Sender);
    void ConstruirMenuGraficas();
    void GenerarReportes1Click(QObject* Sender);

    // ---- report preview (Ugnnorma_Preview.cpp): every report among `Components`, or owned by one
    // of them, previews in the window DwRptPreview sets up (system menu only, the application's
    // title as caption).
    void DwAsignarRptPreview(const QList<QObject*>& Components);
    static void DwRptPreview(QDialog* Preview);

    // Data modules whose texts the company switch translates and whose query-by-example buttons
    // take the session's date format (the general library's is always included).
    static void RegistrarModuloDatos(QObject* dataModule);
    static QList<QObject*> ModulosDatos();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The text of every status panel coloured for a company other than the user's own.
    void ColorearPaneles(bool otraEmpresa);
    void TerminarAplicacion();
    // Writes the grid's colours to the settings (at close, when the user says so).
    virtual void GuardarColoresGrilla();

private:
    void CrearComponentes();
    void CrearMenus();
    void ConectarHandlers();
    void AplicarVista(bool tabla);
    void DeshabilitarDatos();
    // Runs `ProgramLogin` and answers its out array; raises on refusal.
    VariantList IniciarSesionServidor();
    void LlenarEmpresas(const QString& codigos, const QString& nombres);
    void RecargarVariablesBrenf();
    void FiltroInicial(TDataSet* ds);

    bool FMostrada = false;
    bool FSesionIniciada = false;
    bool FEventosConectados = false;
    bool FSinEmpresas = false;
    bool FAperturaBloqueada = false;
    bool FSesionAbierta = false; // the server accepted the login
    bool FTerminado = false;
    int FIndiceEmpresa = -1; // the company box's entry of the company in use
    bool FVistaTabla = false;
    bool gBoTraza = false;
    std::unique_ptr<TWriteCountingAppServer> FServidor;
    std::unique_ptr<TQListComponents> FListComponentsPropia;
    bool FCreoListComponents = false;
    std::unique_ptr<TQDatasetLogList> gDatasetLogList;

    // Handlers found on the master dataset and on the report components when the session
    // started; kept per form and called after the form's own step.
    QPointer<TDataSet> FMaestroConectado;
    TDataSetNotifyEvent FAfterOpen, FBeforeDelete, FBeforeEdit, FBeforeInsert;
    QHash<QObject*, TNotifyEvent> FClickReportes;
};
