/*
 * Builds a master/detail form around one dataset and keeps guards between the user and that
 * dataset. Construction creates the components, then the menus, then the click handlers; the
 * session start runs once, at the first show. ConectarEventosMaestro later puts the form's
 * handlers in front of the ones the dataset already has, so rights are checked before a
 * descendant's handler runs. The rights come from the user type, are stored in the session and are
 * read again at each edit, insert or delete. Copy, cut and paste share one record buffer that
 * works by field position, and a flag for a user without companies closes the dataset and blocks
 * its opening.
 */
#include "framework/forms/Ugnnorma.h"

#include "framework/controls/QPField.h"
#include "framework/data/USClientDataSet.h"
#include "framework/data/USDCOMConnection.h"
#include "framework/data/USDataSource.h"
#include "framework/forms/UGnLibre.h"
#include "framework/forms/USessionWrites.h"
#include "framework/translation/UQLngDefi.h"
#include "platform/core/IniFiles.h"
#include "platform/ui/NotAvailable.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

// Layout of the master form, its components, the handlers it puts in front of the master
// dataset's, the rights on the controls, hints, modal windows and the two views.

namespace {

// The letter that denies a right. The basic rights are tested against it alone, so another value,
// a missing one included, leaves the right granted.
const QString kN = QStringLiteral("N");

// Made on first use and kept for the whole run. The entries are QPointers, so a module that is
// destroyed turns into a null entry and stays in the list; ModulosDatos skips those.
QList<QPointer<QObject>>& DataModuleRegistry() {
    static QList<QPointer<QObject>> modules;
    return modules;
}

TSpeedButton* Boton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new TSpeedButton(parent, QString::fromLatin1(name));
    b->SetCaption(caption);
    b->SetHint(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumHeight(28);
    return b;
}

TPanel* Panel(QWidget* parent, const char* name, const QString& hint) {
    auto* p = new TPanel(parent, QString::fromLatin1(name));
    p->SetHint(hint);
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setMinimumHeight(20);
    return p;
}

// Constructing the item with its parent does not put it into the menu; Add does, and the order of
// the calls is the order of the items. A caption of "-" makes a separator.
TMenuItem* Item(TMenuItem* parent, const char* name, const QString& caption) {
    auto* item = new TMenuItem(parent, QString::fromLatin1(name), caption);
    parent->Add(item);
    return item;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent, const QString& name) : TFrmCliAncestro(parent, name) {
    SetCaption(QStringLiteral("Forma Maestra"));
    resize(1024, 700);
    // The order matters: CrearMenus hangs its items on MMnFrm and PpMGrilla, which
    // CrearComponentes makes, and ConectarHandlers dereferences buttons and menu items from both.
    CrearComponentes();
    CrearMenus();
    ConectarHandlers();
    OnCreate = [this](QObject* s) { GnNormaFormCreate(s); };
    // The session starts when the host first shows the form; later shows leave it alone.
    OnShow = [this](QObject* s) {
        if (FMostrada)
            return;
        // Set before FormCreate runs, so a second show from inside the session start does not
        // begin it again. If FormCreate raises, a later show does not retry it either.
        FMostrada = true;
        FormCreate(s);
    };
    OnCloseQuery = [this](QObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    OnClose = [this](QObject* s, TCloseAction& a) { FormClose(s, a); };
    OnDestroy = [this](QObject* s) { FormDestroy(s); };
}

TfrmFormaMaestro::~TfrmFormaMaestro() {
    // Called at this level because members such as FServidor are still alive here; in the
    // ancestor's destructor they would already be gone.
    Destroying();
}

void TfrmFormaMaestro::CrearComponentes() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Data-access components.
    DCOMCnction = new SDCOMConnection(this, QStringLiteral("DCOMCnction"));
    // The datasets made below talk to this wrapper and not to the connection itself, and
    // Servidor() hands out the same object. The wrapper must exist before the lambda is first
    // called, since the lambda passes its raw pointer on.
    FServidor = std::make_unique<TWriteCountingAppServer>(DCOMCnction->AppServer());
    auto dataset = [this](const char* name, const char* provider) {
        auto* ds = new SClientDataSet(this);
        ds->setObjectName(QString::fromLatin1(name));
        ds->SetProviderName(QString::fromLatin1(provider));
        ds->SetRemoteServer(FServidor.get());
        return ds;
    };
    CdsGnEmpre = dataset("CdsGnEmpre", "DtsGnEmpre");
    CdsGnEmpre->Params().CreateParam(TFieldType::ftSmallint, QStringLiteral("PSM_COD_EMPR"));
    CdsTemporal = dataset("CdsTemporal", "DtsPTemporal");
    CdsGnUempr = dataset("CdsGnUempr", "DtsPGnUempr");
    CdsGnUempr->SetCommandText(QStringLiteral("select * from gn_uempr where cod_usua = :P_COD_USUA"));
    CdsTmpExpExcel = dataset("CdsTmpExpExcel", "DtsPExpExcel");
    dtsFrm = new SDataSource(this);
    dtsFrm->setObjectName(QStringLiteral("dtsFrm"));
    dtsGnEmpre = new SDataSource(this);
    dtsGnEmpre->setObjectName(QStringLiteral("dtsGnEmpre"));
    dtsGnEmpre->SetDataSet(CdsGnEmpre);
    // This source only feeds the company name in the status bar, so a control bound to it must not
    // put the company dataset into edit.
    dtsGnEmpre->SetAutoEdit(false);
    QDtstLgFrm = new TQDatasetLog(this, QStringLiteral("QDtstLgFrm"));
    PpMGrilla = new TPopupMenu(this, QStringLiteral("PpMGrilla"));
    PpFiltro = new TPopupMenu(this, QStringLiteral("PpFiltro"));

    // Main menu (its items come in CrearMenus).
    MMnFrm = new TMenuItem(this, QStringLiteral("MMnFrm"));
    // The bar is built while MMnFrm is still empty. Code that adds main menu items afterwards has
    // to call Actualizar, as CrearMenus and GnNormaFormCreate do.
    MnuBarra = new TMenuPrincipal(this, MMnFrm);
    MnuBarra->setObjectName(QStringLiteral("MnuBarra"));
    root->setMenuBar(MnuBarra);

    // Tool bar with the command buttons, the navigator, the query and notes buttons and the
    // company box.
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* tools = new QHBoxLayout(Panel2);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->setSpacing(2);
    ImgTervix = new TLabel(Panel2, QStringLiteral("ImgTervix"), QStringLiteral("<b>TERVIX</b>"));
    SetControlHint(ImgTervix, QStringLiteral("Acerca de Tervix"));
    tools->addWidget(ImgTervix);
    SpeedButton1 =
        Boton(Panel2, "SpeedButton1", QStringLiteral("Forma / Tabla"), QStringLiteral("Forma / Tabla"));
    tools->addWidget(SpeedButton1);
    QNvgdrFrm = new TQNavegador(Panel2, QStringLiteral("QNvgdrFrm"));
    QNvgdrFrm->SetDataSource(dtsFrm);
    QNvgdrFrm->SetFlat(true);
    tools->addWidget(QNvgdrFrm);
    DBQbe1 = new TQSDBQbe(Panel2, QStringLiteral("DBQbe1"));
    DBQbe1->SetPermiteFiltro(true);
    tools->addWidget(DBQbe1);
    NotasTervix = new TQNotas(Panel2, QStringLiteral("NotasTervix"));
    NotasTervix->TituloForma = Caption();
    tools->addWidget(NotasTervix);
    spbReporte = Boton(Panel2, "spbReporte", QStringLiteral("Imprimir"), QStringLiteral("Imprimir"));
    spbPreview = Boton(Panel2, "spbPreview", QStringLiteral("Presentación"),
                       QStringLiteral("Presentación Preliminar"));
    SpdBttnReportes =
        Boton(Panel2, "SpdBttnReportes", QStringLiteral("Reportes"), QStringLiteral("Reportes Dinámicos"));
    SpdBttnGraph = Boton(Panel2, "SpdBttnGraph", QStringLiteral("Gráficas"), QStringLiteral("Gráficas"));
    SpBAyuda = Boton(Panel2, "SpBAyuda", QStringLiteral("Word"), QStringLiteral("Combinación con Word"));
    SpExportaExcel =
        Boton(Panel2, "SpExportaExcel", QStringLiteral("Excel"), QStringLiteral("Exportar a Excel"));
    spAccessExport =
        Boton(Panel2, "spAccessExport", QStringLiteral("Access"), QStringLiteral("Exportar a MS Access"));
    SpdBttnCorreo = Boton(Panel2, "SpdBttnCorreo", QStringLiteral("Correo"), QStringLiteral("Correo"));
    SpeedButton2 = Boton(Panel2, "SpeedButton2", QStringLiteral("Copiar"), QStringLiteral("Copiar Registro"));
    SpeedButton4 = Boton(Panel2, "SpeedButton4", QStringLiteral("Pegar"), QStringLiteral("Pegar Registro"));
    SpFiltroFecha = Boton(Panel2, "SpFiltroFecha", QStringLiteral("Fechas"),
                          QStringLiteral("Filtro por Fecha de Auditoría"));
    // The command buttons share the width left by the company box: those that do not fit are
    // listed in the drop-down menu at the row's end instead of pushing the company box out of
    // the window.
    TlBrComandos = new TBarraComandos(Panel2);
    TlBrComandos->setObjectName(QStringLiteral("TlBrComandos"));
    for (TSpeedButton* b : {spbReporte, spbPreview, SpdBttnReportes, SpdBttnGraph, SpBAyuda, SpExportaExcel,
                            spAccessExport, SpdBttnCorreo, SpeedButton2, SpeedButton4, SpFiltroFecha})
        TlBrComandos->Agregar(b, b);
    ToolBar1 = new QToolBar(Panel2);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { border: none; }"));
    TBtnFiltro = Boton(ToolBar1, "TBtnFiltro", QStringLiteral("Filtros"), QStringLiteral("Ejecutar Filtros"));
    ToolBar1->addWidget(TBtnFiltro);
    // Here the widget placed in the row and the command behind it differ: the tool bar takes the
    // space, the button inside it is the command. For the buttons added in the loop above both are
    // the same object.
    TlBrComandos->Agregar(ToolBar1, TBtnFiltro);
    tools->addWidget(TlBrComandos, 1);
    auto* empresa = new QLabel(QStringLiteral("Empresa:"), Panel2);
    tools->addWidget(empresa);
    cmbEmpresa = new TQsCmbCodigo(Panel2, QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setMinimumWidth(220);
    tools->addWidget(cmbEmpresa);
    root->addWidget(Panel2);

    // The date-filter panel waits hidden in PnlMenu until the date filter shows it.
    PnlMenu = new QFrame(this);
    PnlMenu->setObjectName(QStringLiteral("PnlMenu"));
    PnlMenu->hide();
    PnlFecFilt = new QFrame(PnlMenu);
    PnlFecFilt->setObjectName(QStringLiteral("PnlFecFilt"));
    PnlFecFilt->hide();

    // Grid over the detail panel.
    DBGFrm = new TTervixDBgrid(this, QStringLiteral("DBGFrm"));
    DBGFrm->SetColorFilaA(ColorEntero(16514043));
    DBGFrm->SetColorFilaB(QApplication::palette().color(QPalette::ToolTipBase));
    DBGFrm->SetColorFoco(ColorEntero(16744448));
    DBGFrm->SetDataSource(dtsFrm);
    root->addWidget(DBGFrm, 1);
    ScBFrm = new QScrollArea(this);
    ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
    ScBFrm->setWidgetResizable(true);
    // Made without a parent because QScrollArea::setWidget takes ownership. Detail controls belong
    // inside this widget; AplicarPermisosControles finds their navigators by searching down from
    // ScBFrm.
    auto* detalle = new QWidget;
    detalle->setObjectName(QStringLiteral("ScBFrmContenido"));
    ScBFrm->setWidget(detalle);
    // Grid and detail panel have the same stretch, so they share the height equally when both are
    // visible. AplicarVista shows one at a time, while Tabla1Click can bring the panel up under
    // the grid.
    root->addWidget(ScBFrm, 1);

    // Status bar.
    PnlStatus = new QFrame(this);
    PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    auto* status = new QHBoxLayout(PnlStatus);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(1);
    Panel4 = Panel(PnlStatus, "Panel4", QStringLiteral("Registros"));
    Panel4->setMinimumWidth(60);
    PD = Panel(PnlStatus, "PD", {});
    PD->SetCaption(TextoReposoHint());
    PD->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlEmpresa = Panel(PnlStatus, "pnlEmpresa", QStringLiteral("Empresa"));
    dbtEmpresa = new TDBText(pnlEmpresa, QStringLiteral("dbtEmpresa"));
    dbtEmpresa->SetDataSource(dtsGnEmpre);
    dbtEmpresa->SetDataField(QStringLiteral("NOM_EMPR"));
    // Relies on TPanel having set up a layout of its own; the result of layout() is not checked
    // here.
    pnlEmpresa->layout()->addWidget(dbtEmpresa);
    pnlUsuario = Panel(PnlStatus, "pnlUsuario", QStringLiteral("Usuario"));
    pnlPrograma = Panel(PnlStatus, "pnlPrograma", QStringLiteral("Programa"));
    pnlMotor = Panel(PnlStatus, "pnlMotor", QStringLiteral("Motor de Base de Datos"));
    pnlMotor->setMinimumWidth(70);
    status->addWidget(Panel4);
    // Spare width is divided by the stretch factors 3, 2, 1 and 1: of 700 pixels PD gets about
    // 300, the company 200, the user and the program 100 each. The record count and the engine
    // panel have no stretch and stay near their own size.
    status->addWidget(PD, 3);
    status->addWidget(pnlEmpresa, 2);
    status->addWidget(pnlUsuario, 1);
    status->addWidget(pnlPrograma, 1);
    status->addWidget(pnlMotor);
    root->addWidget(PnlStatus);
}

void TfrmFormaMaestro::CrearMenus() {
    Archivo1 = Item(MMnFrm, "Archivo1", QStringLiteral("&Archivo"));
    Imprimir3 = Item(Archivo1, "Imprimir3", QStringLiteral("Presentación &Preliminar"));
    Imprimir1 = Item(Archivo1, "Imprimir1", QStringLiteral("&Imprimir"));
    PrepararPgina1 = Item(Archivo1, "PrepararPgina1", QStringLiteral("Preparar Pá&gina"));
    Item(Archivo1, "N1", QStringLiteral("-"));
    Exportar1 = Item(Archivo1, "Exportar1", QStringLiteral("E&xportar"));
    Texto1 = Item(Exportar1, "Texto1", QStringLiteral("Texto"));
    XML1 = Item(Exportar1, "XML1", QStringLiteral("XML"));

    Edicion1 = Item(MMnFrm, "Edicion1", QStringLiteral("&Edición"));
    Copiar1 = Item(Edicion1, "Copiar1", QStringLiteral("&Copiar Registro"));
    Cortar1 = Item(Edicion1, "Cortar1", QStringLiteral("Cor&tar Registro"));
    // Hidden but still wired: ConectarHandlers gives it SpbCortarClick, so making it visible is
    // enough to offer the command.
    Cortar1->SetVisible(false);
    Pegar1 = Item(Edicion1, "Pegar1", QStringLiteral("&Pegar Registro"));
    Item(Edicion1, "N2", QStringLiteral("-"));
    ActualizacionenGrupo1 =
        Item(Edicion1, "ActualizacionenGrupo1", QStringLiteral("Actualización en &Grupo"));
    LogRegistro2 = Item(ActualizacionenGrupo1, "LogRegistro2", QStringLiteral("Por &Registro"));
    LogGeneral2 = Item(ActualizacionenGrupo1, "LogGeneral2", QStringLiteral("&General"));
    BorradoenGrupo1 = Item(Edicion1, "BorradoenGrupo1", QStringLiteral("&Borrado en Grupo"));
    LogRegistro1 = Item(BorradoenGrupo1, "LogRegistro1", QStringLiteral("Por &Registro"));
    LogGeneral1 = Item(BorradoenGrupo1, "LogGeneral1", QStringLiteral("&General"));

    Ver1 = Item(MMnFrm, "Ver1", QStringLiteral("&Ver"));
    Tabla1 = Item(Ver1, "Tabla1", QStringLiteral("&Tabla"));
    QBE1 = Item(Ver1, "QBE1", QStringLiteral("&Consulta por Ejemplo"));

    Correo1 = Item(MMnFrm, "Correo1", QStringLiteral("&Herramientas"));
    GenerarReportes1 = Item(Correo1, "GenerarReportes1", QStringLiteral("Generar Reportes"));
    N4 = Item(Correo1, "N4", QStringLiteral("-"));
    N4->SetVisible(false);
    zzz1 = Item(Correo1, "zzz1", QStringLiteral("Calculadora"));
    zzz1->SetVisible(false);

    // The grid's pop-up: the colours, then (at the session start) one item per column.
    TMenuItem* grilla = PpMGrilla->Items();
    // This item and the next differ only in the first argument of EstablecerColores. Like
    // ColorGrillaClick, both set gBoColoresCambiados, and a new colour command must do so too if
    // its change is to be noticed.
    Item(grilla, "DesactivarColores1", QStringLiteral("Desactivar Colores"))->OnClick = [this](QObject*) {
        DBGFrm->EstablecerColores(true, u'G');
        gBoColoresCambiados = true;
    };
    Item(grilla, "ColoresDefault1", QStringLiteral("Colores Default"))->OnClick = [this](QObject*) {
        DBGFrm->EstablecerColores(false, u'G');
        gBoColoresCambiados = true;
    };
    Item(grilla, "ColorFoco1", QStringLiteral("Color Foco"))->OnClick = [this](QObject*) {
        ColorGrillaClick(u'F');
    };
    Item(grilla, "ColorFilaA1", QStringLiteral("Color Fila A"))->OnClick = [this](QObject*) {
        ColorGrillaClick(u'A');
    };
    Item(grilla, "ColorFilaB1", QStringLiteral("Color Fila B"))->OnClick = [this](QObject*) {
        ColorGrillaClick(u'B');
    };

    // Added last among the main menus, and needed by GnNormaFormCreate, which looks up its index
    // to place the parameters menu in front of it.
    Interrogacion1 = Item(MMnFrm, "Interrogacion1", QStringLiteral("&?"));
    Ayuda1 = Item(Interrogacion1, "Ayuda1", QStringLiteral("Ay&uda"));
    InfoBde = Item(Interrogacion1, "InfoBde", QStringLiteral("Información"));
    AcercadeTervix1 = Item(Interrogacion1, "AcercadeTervix1", QStringLiteral("&Acerca de Tervix"));
    MnuBarra->Actualizar();
}

void TfrmFormaMaestro::ConectarHandlers() {
    SpeedButton1->OnClick = [this](QObject* s) { SpeedButton1Click(s); };
    Tabla1->OnClick = [this](QObject* s) { Tabla1Click(s); };
    DBGFrm->OnDblClick = [this](QObject* s) { DBGFrmDblClick(s); };
    QBE1->OnClick = [this](QObject* s) { QBE1Click(s); };
    DBQbe1->OnClick = [this](QObject* s) { DBQbe1Click(s); };
    NotasTervix->OnClick = [this](QObject* s) { NotasTervixClick(s); };
    SpdBttnReportes->OnClick = [this](QObject* s) { SpdBttnReportesClick(s); };
    AcercadeTervix1->OnClick = [this](QObject* s) { AcercadeTervix1Click(s); };
    cmbEmpresa->OnChange = [this](QObject* s) { cmbEmpresaChange(s); };
    dtsFrm->OnDataChange = [this](TDataSource* s, TField* f) { dtsFrmDataChange(s, f); };
    dtsFrm->OnRowsAppended = [this](TDataSource*) { ActualizarConteoRegistros(); };
    // The two casts give the braced list a single element type; without them the list type cannot
    // be deduced, because DBQbe1 and NotasTervix are of derived classes.
    for (TSpeedButton* b :
         {SpeedButton1, spbReporte, spbPreview, SpBAyuda, SpdBttnCorreo, SpeedButton2, SpeedButton4,
          SpdBttnGraph, SpdBttnReportes, SpExportaExcel, spAccessExport, SpFiltroFecha, TBtnFiltro,
          static_cast<TSpeedButton*>(DBQbe1), static_cast<TSpeedButton*>(NotasTervix)}) {
        b->OnMouseEnter = [this](QObject* s) { ObjectMouseEnter(s); };
        b->OnMouseLeave = [this](QObject* s) { ObjectMouseLeave(s); };
    }
    // Commands whose feature is not built yet say so; each is wired to its feature when it lands.
    // The print buttons belong to the descendant's reports; without them they say so.
    for (TSpeedButton* b : {spbReporte, spbPreview})
        b->OnClick = NotAvailableHandler(b->Hint());
    // These are placeholders. A descendant replaces them with its report handlers, and it must do
    // so before ConectarEventosMaestro, which keeps whatever it finds and puts EventoClickReportes
    // in front. A handler assigned later would overwrite that front and skip the dataset state
    // check.
    for (TMenuItem* m : {Imprimir3, Imprimir1, PrepararPgina1})
        m->OnClick = NotAvailableHandler(m->Caption());
    SpdBttnGraph->OnClick = [this](QObject* s) { SpdBttnGraphClick(s); };
    SpdBttnCorreo->OnClick = [this](QObject* s) { SpdBttnCorreoClick(s); };
    SpFiltroFecha->OnClick = [this](QObject* s) { SpFiltroFechaClick(s); };
    TBtnFiltro->OnClick = [this](QObject* s) { TBtnFiltroClick(s); };
    LogRegistro1->OnClick = [this](QObject* s) { LogRegistro1Click(s); };
    LogGeneral1->OnClick = [this](QObject* s) { LogGeneral1Click(s); };
    LogRegistro2->OnClick = [this](QObject* s) { LogRegistro2Click(s); };
    GenerarReportes1->OnClick = [this](QObject* s) { GenerarReportes1Click(s); };
    zzz1->OnClick = [this](QObject* s) { zzz1Click(s); };
    Ayuda1->OnClick = [this](QObject* s) { Ayuda1Click(s); };
    SpBAyuda->OnClick = [this](QObject* s) { SpBAyudaClick(s); };
    SpExportaExcel->OnClick = [this](QObject* s) { SpBExcelClick(s); };
    spAccessExport->OnClick = [this](QObject* s) { spAccessExportClick(s); };
    Texto1->OnClick = [this](QObject* s) { Texto1Click(s); };
    XML1->OnClick = [this](QObject* s) { MnuIExportXMLClick(s); };
    SpeedButton2->OnClick = [this](QObject* s) { SpeedButton2Click(s); };
    Copiar1->OnClick = [this](QObject* s) { SpeedButton2Click(s); };
    Cortar1->OnClick = [this](QObject* s) { SpbCortarClick(s); };
    SpeedButton4->OnClick = [this](QObject* s) { SpeedButton4Click(s); };
    Pegar1->OnClick = [this](QObject* s) { SpeedButton4Click(s); };
    // The command is looked up at the click, not when the form is wired, so it may be registered
    // after the form exists. While it is empty, the item reports itself as not available.
    LogGeneral2->OnClick = [this](QObject*) {
        if (const TComandoForma& comando = ActualizacionGrupoGeneral())
            comando(this);
        else
            ShowNotAvailable(LogGeneral2->Caption());
    };
    DBGFrm->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view Qt reports this point in viewport coordinates, so it has to be mapped
    // from the viewport; mapping from the grid itself would shift the menu by the headers and the
    // frame.
    Connect(DBGFrm, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PpMGrilla->Popup(DBGFrm->viewport()->mapToGlobal(p)); });
    ImgTervix->installEventFilter(this);
    ConectarFiltrosYTeclas();
    // The application events of the form: modal windows disable it while they are up.
    QPointer<TfrmFormaMaestro> self(this);
    // The application object outlives the form, so the handlers hold a QPointer and do nothing
    // once the form is gone. A captured plain pointer would dangle.
    Application().OnModalBegin = [self](QObject* s) {
        if (self)
            self->ApplicationEventsModalBegin(s);
    };
    Application().OnModalEnd = [self](QObject* s) {
        if (self)
            self->ApplicationEventsModalEnd(s);
    };
}

// Gives the logo label the hover and click behaviour that the buttons get from their own events.
// The handlers run inside Guarded because an exception must not travel through Qt's event
// dispatch.
bool TfrmFormaMaestro::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImgTervix) {
        if (event->type() == QEvent::Enter)
            Guarded([&] { ObjectMouseEnter(watched); });
        else if (event->type() == QEvent::Leave)
            Guarded([&] { ObjectMouseLeave(watched); });
        else if (event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Guarded([&] { ImgTervixClick(watched); });
    }
    // The ancestor decides whether the event is swallowed, so the label still receives what was
    // handled above.
    return TFrmCliAncestro::eventFilter(watched, event);
}

// Makes the run-time menu items and the dataset log list. It needs the finished main menu, since
// the parameters menu is placed relative to an existing item.
void TfrmFormaMaestro::GnNormaFormCreate(QObject*) {
    // Run-time components: the session's list is made by the first master form; any later one
    // keeps its own, so its menu items never mix with another form's.
    TQListComponents* list;
    if (!gListComponents) {
        gListComponents = std::make_unique<TQListComponents>();
        // Remembers that this form made the shared list; ListComponents uses the flag to choose
        // between the shared list and the form's own.
        FCreoListComponents = true;
        list = gListComponents.get();
    } else {
        FListComponentsPropia = std::make_unique<TQListComponents>();
        list = FListComponentsPropia.get();
    }
    auto* parametros = new TMenuItem(nullptr, QStringLiteral("MnuParametros"), QStringLiteral("&Parámetros"));
    list->Add(parametros);
    auto* brenf = new TMenuItem(nullptr, QStringLiteral("MnuIGnBrenf"), QStringLiteral("Bren&Flags"));
    parametros->Add(brenf);
    list->Add(brenf);
    auto* depend = new TMenuItem(nullptr, QStringLiteral("MnuParametrosDependInfo"),
                                 QStringLiteral("Librerías Vinculadas"));
    parametros->Add(depend);
    list->Add(depend);
    depend->OnClick = [this](QObject* s) { MostrarLibreriasVinculadas(s); };
    brenf->OnClick = [this](QObject* s) { MnuIGnBrenfClick(s); };
    auto* traductor = new TQLngDefi(nullptr, QStringLiteral("QLngDefiTervix"));
    list->Add(traductor);
    // "&Parámetros" goes where the "?" menu stands.
    MMnFrm->Insert(MMnFrm->IndexOf(Interrogacion1), parametros);
    // CrearMenus leaves five main menus, with "?" at index 4, so the new menu takes 4 and "?"
    // moves to 5. The bar has to be refreshed after that insertion.
    MnuBarra->Actualizar();
    // AsignarPermisos and AplicarPermisosControles use this list without a null check, so they may
    // run only after this step.
    gDatasetLogList = std::make_unique<TQDatasetLogList>(this, Sesion().gStCodiUsua);
}

TQListComponents* TfrmFormaMaestro::ListComponents() const {
    return FCreoListComponents ? gListComponents.get() : FListComponentsPropia.get();
}

// The query button's dataset takes precedence over the one on dtsFrm. The result is null as long
// as neither is set, which is why callers test it before use.
TDataSet* TfrmFormaMaestro::MasterDataSet() const {
    if (DBQbe1 && DBQbe1->Dataset())
        return DBQbe1->Dataset();
    return dtsFrm ? dtsFrm->DataSet() : nullptr;
}

// The form keeps ownership; callers must not delete the pointer or hold it longer than the form
// lives.
IAppServer* TfrmFormaMaestro::Servidor() const {
    return FServidor.get();
}

QString TfrmFormaMaestro::TextoReposoHint() {
    return QStringLiteral("Tervix");
}

// Null and repeated modules are ignored, so a module may register itself more than once. The order
// of registration is kept.
void TfrmFormaMaestro::RegistrarModuloDatos(QObject* dataModule) {
    if (dataModule && !DataModuleRegistry().contains(dataModule))
        DataModuleRegistry().append(dataModule);
}

// Lists DtmGnLibre first when it exists, then the registered modules still alive, in order. If
// DtmGnLibre has registered itself as well, the contains test keeps it from appearing twice.
QList<QObject*> TfrmFormaMaestro::ModulosDatos() {
    QList<QObject*> out;
    if (DtmGnLibre)
        out << DtmGnLibre;
    for (const QPointer<QObject>& m : DataModuleRegistry())
        if (m && !out.contains(m.data()))
            out << m.data();
    return out;
}

// One handler shared by all master forms. It is returned by reference so that a host can replace
// it, or empty it, before a form refuses to start.
TfrmFormaMaestro::TTerminarEvent& TfrmFormaMaestro::OnTerminarAplicacion() {
    // The refusal comes while the form is being shown (the session starts at its first show): a
    // close from inside that show would be undone by the show itself, so it waits for the event
    // loop.
    static TTerminarEvent handler = [](TfrmFormaMaestro* form) {
        // The form is the timer's context object: if it is destroyed before the event loop gets
        // here, the call is dropped and the captured pointer is not touched.
        QTimer::singleShot(0, form, [form] {
            form->close();
            form->deleteLater();
        });
    };
    return handler;
}

void TfrmFormaMaestro::TerminarAplicacion() {
    // Set before the handler is called, so code the handler reaches already sees the form as
    // finished. With an empty handler the flag is the only effect.
    FTerminado = true;
    if (OnTerminarAplicacion())
        OnTerminarAplicacion()(this);
}

// ---------------------------------------------------------------------------------------------
// The master handlers, in front of the master dataset's own

void TfrmFormaMaestro::ConectarEventosMaestro() {
    // Has to run after the descendant has set its own handlers on the dataset and the print
    // controls, because whatever is present at this moment is what gets kept and called later. The
    // application handlers below stand before the once-only check, so a repeated call points them
    // at this form again.
    QPointer<TfrmFormaMaestro> self(this);
    Application().OnHint = [self](QObject* s) {
        if (self)
            self->MostrarAyuda(s);
    };
    Application().OnException = [self](const Exception& e) {
        if (self)
            self->AppException(&e);
        else
            Application().ShowException(e);
    };
    // BeforeDeleteMaestro asks for confirmation itself; with the navigator's question left on, the
    // user would be asked twice.
    QNvgdrFrm->SetConfirmDelete(false);
    // Once per form and dataset: a second call must not keep the master handler as the
    // dataset's own, or it would call itself.
    if (FEventosConectados)
        return;
    FEventosConectados = true;
    // The dataset must be in place at the first call. The flag is already set, so a later call
    // with a dataset would return before reaching this point and no rights would be checked on it.
    if (TDataSet* ds = MasterDataSet()) {
        FMaestroConectado = ds;
        // The previous handlers are kept twice: in these members, for the form's own methods, and
        // in the captures below, for the time after the form is gone.
        FAfterOpen = ds->AfterOpen;
        FBeforeDelete = ds->BeforeDelete;
        FBeforeEdit = ds->BeforeEdit;
        FBeforeInsert = ds->BeforeInsert;
        // A handler outliving the form passes straight to the one it was put in front of.
        ds->AfterOpen = [self, kept = FAfterOpen](TDataSet* d) {
            if (self)
                self->AfterOpenMaestro(d);
            else if (kept)
                kept(d);
        };
        ds->BeforeDelete = [self, kept = FBeforeDelete](TDataSet* d) {
            if (self)
                self->BeforeDeleteMaestro(d);
            else if (kept)
                kept(d);
        };
        ds->BeforeEdit = [self, kept = FBeforeEdit](TDataSet* d) {
            if (self)
                self->BeforeEditMaestro(d);
            else if (kept)
                kept(d);
        };
        ds->BeforeInsert = [self, kept = FBeforeInsert](TDataSet* d) {
            if (self)
                self->BeforeInsertMaestro(d);
            else if (kept)
                kept(d);
        };
    }
    auto keepClick = [&](QObject* component, TNotifyEvent& onClick) {
        // The existing handler is stored before it is overwritten on the next line. The key is the
        // component itself, since EventoClickReportes serves all these controls and tells them
        // apart by its Sender.
        FClickReportes.insert(component, onClick);
        onClick = [self](QObject* s) {
            if (self)
                self->EventoClickReportes(s);
        };
    };
    keepClick(spbPreview, spbPreview->OnClick);
    keepClick(spbReporte, spbReporte->OnClick);
    keepClick(Imprimir3, Imprimir3->OnClick);
    keepClick(Imprimir1, Imprimir1->OnClick);
    keepClick(PrepararPgina1, PrepararPgina1->OnClick);
}

void TfrmFormaMaestro::AfterOpenMaestro(TDataSet* DataSet) {
    // The right is applied first and an empty result then overrides it: with nothing to edit,
    // typing in a control must not start an edit. The dataset's own handler comes last and so
    // sees, and may change, the final state.
    dtsFrm->SetAutoEdit(Sesion().gStPermEditar != kN);
    if (DataSet->IsEmpty()) {
        QNvgdrFrm->Button(nbEdit)->setEnabled(false);
        dtsFrm->SetAutoEdit(false);
    }
    ActualizarConteoRegistros();
    if (FAfterOpen)
        FAfterOpen(DataSet);
}

// The right is tested before the question, so a user who may not delete is not asked. The
// dataset's own handler runs only after a yes, so its side effects do not happen for a refused
// delete; Abort stops the operation by raising.
void TfrmFormaMaestro::BeforeDeleteMaestro(TDataSet* DataSet) {
    if (Sesion().gStPermBorrar == kN)
        Abort();
    if (Dialogs().MessageBox(QStringLiteral("Eliminar Registro ?"), Application().Title(),
                             MB_YESNO | MB_ICONQUESTION) != IDYES)
        Abort();
    if (FBeforeDelete)
        FBeforeDelete(DataSet);
}

// Guards every way into edit, not just the navigator: the Edit call in SpbCortarClick passes
// through here as well.
void TfrmFormaMaestro::BeforeEditMaestro(TDataSet* DataSet) {
    if (Sesion().gStPermEditar == kN)
        Abort();
    if (FBeforeEdit)
        FBeforeEdit(DataSet);
}

// Also guards pasting, because SpeedButton4Click calls Insert on the dataset. The right and the
// company are both tested before the dataset's own handler can fill in any values.
void TfrmFormaMaestro::BeforeInsertMaestro(TDataSet* DataSet) {
    if (Sesion().gStPermInsertar == kN)
        Abort();
    // Under "all companies" (company 0) or without any company a new record would belong to no
    // company the user chose: no insert reaches the server.
    if (Application().Tag == 0 || FSinEmpresas)
        Abort();
    if (FBeforeInsert)
        FBeforeInsert(DataSet);
}

void TfrmFormaMaestro::BeforePostMaestro(TDataSet*) {}

void TfrmFormaMaestro::EventoClickReportes(QObject* Sender) {
    // Comes before the report so that a raise from the state check keeps the report from starting
    // on a record still being edited.
    ValidarDtsState(MasterDataSet());
    // A copy, so the handler stays valid even if it changes the map while running. A Sender that
    // was not registered gives an empty handler and nothing happens.
    const TNotifyEvent kept = FClickReportes.value(Sender);
    if (kept)
        kept(Sender);
}

void TfrmFormaMaestro::ActualizarConteoRegistros() {
    TDataSet* ds = MasterDataSet();
    // While the rest of a large answer arrives the panel counts the rows held so far, marked as
    // not final, and follows them as they come: asking for the count would wait for every row
    // before the grid could paint.
    const bool llegando = ds && ds->RowsPending();
    // With 500 rows held and more to come the panel shows "500…"; once all 1200 are in,
    // RecordCount gives "1200". No dataset, or a closed one, shows 0.
    const int conteo = !ds || !ds->Active() ? 0 : llegando ? ds->RowsHeld() : ds->RecordCount();
    const QString texto = QString::number(conteo) + (llegando ? QStringLiteral("…") : QString());
    // This runs at each data change and each batch of rows, so an unchanged text is not set again.
    if (Panel4->Caption() != texto)
        Panel4->SetCaption(texto);
}

// True means the caller may go on because nothing is left pending; false means the user wants to
// keep editing. A failed save does neither: the exception passes through to the caller.
bool TfrmFormaMaestro::ResolverCambiosPendientes() {
    TDataSet* ds = MasterDataSet();
    if (!ds || !ds->Active() || (ds->State() != dsEdit && ds->State() != dsInsert))
        return true;
    // Text still pending in a control counts as a change; a record put into edit or insert and
    // not touched loses nothing.
    ds->UpdateRecord();
    if (!ds->Modified()) {
        ds->Cancel();
        return true;
    }
    switch (Dialogs().MessageBox(TextoCambiosPendientes(), Application().Title(),
                                 MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        // A refused post raises and leaves the record in edit with the user's values.
        ds->Post();
        return true;
    case IDNO:
        ds->Cancel();
        return true;
    // The cancel answer, and any other result of the box, counts as staying; the record is left in
    // edit with its values.
    default:
        return false;
    }
}

// The second paragraph spells out what each answer does, so it has to change together with the
// switch in ResolverCambiosPendientes. The \r characters are the line breaks of the message box.
QString TfrmFormaMaestro::TextoCambiosPendientes() {
    return QStringLiteral("El registro tiene cambios sin guardar.\r¿Desea guardarlos?\r\r"
                          "Sí: guardar los cambios. No: descartarlos. Cancelar: seguir editando.");
}

void TfrmFormaMaestro::FormCloseQuery(QObject*, bool& CanClose) {
    CanClose = ResolverCambiosPendientes();
}

void TfrmFormaMaestro::dtsFrmDataChange(TDataSource*, TField*) {
    ActualizarConteoRegistros();
    TDataSet* ds = MasterDataSet();
    // Set again from the right at every change, not just at opening. Otherwise automatic edit,
    // switched off for an empty dataset, would stay off after the first record is inserted.
    dtsFrm->SetAutoEdit(Sesion().gStPermEditar != kN);
    if (ds && ds->Active() && ds->IsEmpty()) {
        QNvgdrFrm->Button(nbEdit)->setEnabled(false);
        dtsFrm->SetAutoEdit(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Rights on the controls

void TfrmFormaMaestro::AplicarPermisosControles(QWidget* pContainer, const QStringList& pPermisos) {
    // pPermisos holds edit, insert, delete and query, in that order, and a missing position counts
    // as granted. Rights are only taken away here: {"N", "S", "S", "S"} hides the edit button and
    // stops automatic edit, but a later call with "S" would not bring them back.
    if (!pContainer)
        return;
    const bool editar = pPermisos.value(0) != kN, insertar = pPermisos.value(1) != kN,
               borrar = pPermisos.value(2) != kN, consultar = pPermisos.value(3) != kN;
    // Only the suite's own navigator takes the rights: a navigator of another class placed in
    // the detail panel is left as its form set it.
    for (TDBNavigator* nav : pContainer->findChildren<TDBNavigator*>()) {
        // Compares the exact class. A qobject_cast would also accept classes derived from
        // TQNavegador, which are left alone here.
        if (nav->metaObject() != &TQNavegador::staticMetaObject)
            continue;
        try {
            TDataSet* ds = nav->DataSet();
            // The master dataset has the form's own logger (QDtstLgFrm): one logger per dataset.
            auto* sds = qobject_cast<SClientDataSet*>(ds);
            // Only client datasets that name a main table are logged; one without a table name is
            // passed over.
            if (sds && !sds->SMainTable().trimmed().isEmpty() && ds != MasterDataSet())
                gDatasetLogList->Add(ds);
            if (!consultar)
                for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbLast})
                    nav->SetButtonVisible(b, false);
            if (!editar) {
                if (nav->DataSource())
                    nav->DataSource()->SetAutoEdit(false);
                nav->SetButtonVisible(nbEdit, false);
            }
            if (!insertar)
                nav->SetButtonVisible(nbInsert, false);
            if (!borrar)
                nav->SetButtonVisible(nbDelete, false);
            // Post and cancel are still needed while any change is allowed, and read-only would
            // block deleting too. So a user with the delete right alone keeps both buttons and a
            // writable dataset.
            if (!editar && !insertar && !borrar) {
                nav->SetButtonVisible(nbPost, false);
                nav->SetButtonVisible(nbCancel, false);
                if (ds)
                    ds->SetReadOnly(true);
            }
        } catch (const std::exception&) {
            // One navigator that cannot take its rights leaves the others as they are.
        }
    }
}

// Translates the user type into rights, applies them to the master controls and the detail panel,
// and leaves them in the session for the dataset handlers. It only hides and disables, and it
// needs gDatasetLogList, so it comes after GnNormaFormCreate.
void TfrmFormaMaestro::AsignarPermisos() {
    TSesion& s = Sesion();
    const TDerechos d = DerechosDeTipoUsuario(SessionArgs().gStArgTipoUsua);
    s.gBoAuditor = d.auditor;
    if (d.consultar == kN) {
        for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbLast})
            QNvgdrFrm->SetButtonVisible(b, false);
        DBQbe1->setEnabled(false);
        QBE1->SetEnabled(false);
    }
    if (d.editar == kN) {
        dtsFrm->SetAutoEdit(false);
        QNvgdrFrm->SetButtonVisible(nbEdit, false);
    }
    if (d.insertar == kN)
        QNvgdrFrm->SetButtonVisible(nbInsert, false);
    if (d.borrar == kN)
        QNvgdrFrm->SetButtonVisible(nbDelete, false);
    // The print right also covers the commands that take data out of the form, such as graphs, the
    // Word merge and the Excel and Access exports.
    if (d.imprimir == kN) {
        for (TSpeedButton* b : {spbReporte, spbPreview, SpdBttnGraph, SpdBttnReportes, SpBAyuda,
                                SpExportaExcel, spAccessExport})
            b->SetEnabled(false);
        Imprimir3->SetEnabled(false);
        Imprimir1->SetEnabled(false);
    }
    // The order of this list is fixed by AplicarPermisosControles, which reads it by position;
    // swapping two entries would apply the wrong right without any error.
    AplicarPermisosControles(ScBFrm, {d.editar, d.insertar, d.borrar, d.consultar});
    gDatasetLogList->SetUsua(s.gStCodiUsua);
    if (d.editar == kN && d.insertar == kN && d.borrar == kN) {
        QNvgdrFrm->SetButtonVisible(nbPost, false);
        QNvgdrFrm->SetButtonVisible(nbCancel, false);
        if (TDataSet* ds = MasterDataSet())
            ds->SetReadOnly(true);
    }
    const QString S = QStringLiteral("S");
    // The group commands work the other way round from the rights above: they need an explicit
    // "S". A value that is neither "S" nor "N" grants a basic right but keeps a group command
    // hidden. The parent items below disappear when neither of their children is allowed.
    LogRegistro2->SetVisible(d.grupoActRegistro == S);
    LogGeneral2->SetVisible(d.grupoActGeneral == S);
    LogRegistro1->SetVisible(d.grupoBorRegistro == S);
    LogGeneral1->SetVisible(d.grupoBorGeneral == S);
    ActualizacionenGrupo1->SetVisible(d.grupoActRegistro == S || d.grupoActGeneral == S);
    BorradoenGrupo1->SetVisible(d.grupoBorRegistro == S || d.grupoBorGeneral == S);
    // The Before... handlers and the automatic edit logic read these values at each event, so a
    // change in the session takes effect without connecting anything again.
    s.gStPermBorrar = d.borrar;
    s.gStPermEditar = d.editar;
    s.gStPermInsertar = d.insertar;
    s.gStPermConsultar = d.consultar;
    s.gStPermImprimir = d.imprimir;
    // Taken after all the hiding above, so it holds the set of buttons this user is allowed to
    // see.
    BtnNavigator = QNvgdrFrm->VisibleButtons();
}

// The search covers every descendant of the form, including lookup fields and notes buttons that a
// derived form placed in the detail panel. Run it after those controls exist and after the user
// code and application title are set, because the notes take both from here.
void TfrmFormaMaestro::AsignarServidorComponentes() {
    for (TQPField* lupa : findChildren<TQPField*>())
        lupa->Servidor = DCOMCnction;
    for (TQNotas* notas : findChildren<TQNotas*>()) {
        notas->SetServidor(DCOMCnction);
        notas->Usuario = Sesion().gStCodiUsua;
        notas->Forma = objectName();
        notas->SetHint(QStringLiteral("Notas ") + Application().Title());
    }
}

// The picture is chosen at the moment of the call and does not follow later changes, so call it
// again after notes are added or removed.
void TfrmFormaMaestro::ActualizarIconoNotas() {
    NotasTervix->SetGlyph(
        NotasGlyph(NotasTervix->ExistenNotas() ? QStringLiteral("NOTASB") : QStringLiteral("NOTAS")));
}

// ---------------------------------------------------------------------------------------------
// Hints, modal windows and views

void TfrmFormaMaestro::ObjectMouseEnter(QObject* Sender) {
    // A control without a hint leaves the panel as it was. MostrarAyuda behaves differently and
    // falls back to the resting text when the hint is empty.
    const QString hint = GetLongHint(ControlHint(Sender));
    if (!hint.isEmpty())
        PD->SetCaption(hint);
}

void TfrmFormaMaestro::ObjectMouseLeave(QObject*) {
    PD->SetCaption(TextoReposoHint());
}

void TfrmFormaMaestro::MostrarAyuda(QObject*) {
    const QString hint = Application().Hint();
    PD->SetCaption(hint.isEmpty() ? TextoReposoHint() : hint);
}

void TfrmFormaMaestro::ApplicationEventsModalBegin(QObject*) {
    // The modal window is a child of this form; disabling the form itself would disable it too.
    for (QWidget* w : {Panel2, static_cast<QWidget*>(ScBFrm), PnlStatus, static_cast<QWidget*>(MnuBarra)})
        w->setEnabled(false);
    // The search also finds grids inside a modal window that is a child of this form; comparing
    // the top-level windows keeps those usable.
    for (TDBGrid* grid : findChildren<TDBGrid*>())
        if (grid->window() == window())
            grid->setEnabled(false);
    // A modal window owned by a control of the form (the notes form of its button) would be
    // disabled with its owner: windows stay usable.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->isWindow())
            w->setEnabled(true);
    Application().ProcessMessages();
}

void TfrmFormaMaestro::ApplicationEventsModalEnd(QObject*) {
    // Enabling a container does not enable children that were disabled on their own, so buttons
    // switched off by AsignarPermisos stay off.
    for (QWidget* w : {Panel2, static_cast<QWidget*>(ScBFrm), PnlStatus, static_cast<QWidget*>(MnuBarra)})
        w->setEnabled(true);
    for (TDBGrid* grid : findChildren<TDBGrid*>())
        grid->setEnabled(true);
    // The lines above enable the grid and the detail panel without conditions. For a user without
    // companies they have to be switched off again, and that is why DeshabilitarDatos must bear
    // being called repeatedly.
    if (FSinEmpresas)
        DeshabilitarDatos();
    Application().ProcessMessages();
}

void TfrmFormaMaestro::AplicarVista(bool tabla) {
    FVistaTabla = tabla;
    // The view change toggles the grid's tab stop only: a click always focuses the grid.
    DBGFrm->setFocusPolicy((DBGFrm->focusPolicy() & Qt::TabFocus) ? Qt::ClickFocus : Qt::StrongFocus);
    if (tabla) {
        // The outgoing view is hidden before the other appears, so the two do not split the height
        // between them during the change.
        ScBFrm->hide();
        DBGFrm->show();
        DBGFrm->setFocus();
        DBGFrm->viewport()->update();
    } else {
        DBGFrm->hide();
        ScBFrm->show();
        ScBFrm->setFocus();
    }
}

void TfrmFormaMaestro::SpeedButton1Click(QObject*) {
    AplicarVista(!FVistaTabla);
}

void TfrmFormaMaestro::Tabla1Click(QObject*) {
    // Touches the detail panel alone and leaves FVistaTabla as it is: from the table view the
    // first click shows the panel below the grid and the second hides it. isHidden reports the
    // panel's own state, even while the form is not on screen.
    ScBFrm->setVisible(ScBFrm->isHidden());
}

void TfrmFormaMaestro::DBGFrmDblClick(QObject* Sender) {
    SpeedButton1Click(Sender);
}

void TfrmFormaMaestro::QBE1Click(QObject*) {
    DBQbe1->Click();
}

void TfrmFormaMaestro::DBQbe1Click(QObject*) {
    ValidarDtsState(MasterDataSet());
    // The dynamic-report and Word-merge menus are built on the first query of the session.
    if (Bandera) {
        // Cleared before the menus are built, so if one of them raises, the next query does not
        // add the earlier ones a second time.
        Bandera = false;
        ConstruirMenuReportes();
        ConstruirMenuWord();
        ConstruirMenuGraficas();
    }
    AplicarVista(true);
}

void TfrmFormaMaestro::NotasTervixClick(QObject*) {
    ValidarDtsState(MasterDataSet());
}

// ---------------------------------------------------------------------------------------------
// Grid pop-up

void TfrmFormaMaestro::ColorGrillaClick(QChar pChItem) {
    // F is the focus colour, A the first row colour and anything else the second. The present
    // colour is the starting value of the dialog, which changes the variable in place.
    QColor color = pChItem == u'F'   ? DBGFrm->ColorFoco()
                   : pChItem == u'A' ? DBGFrm->ColorFilaA()
                                     : DBGFrm->ColorFilaB();
    // Cancelling leaves both the colours and the changed mark untouched.
    if (!Dialogs().ChooseColor(color))
        return;
    DBGFrm->EstablecerColores(false, pChItem, color);
    gBoColoresCambiados = true;
}

// The separator and the column items all carry the same object name, which is how a later run
// finds and removes them without touching the colour items.
void TfrmFormaMaestro::CrearMenuColumnasGrilla() {
    TMenuItem* grilla = PpMGrilla->Items();
    // Built again at every session start of the form: the column items of an earlier one go.
    for (TMenuItem* viejo :
         grilla->findChildren<TMenuItem*>(QStringLiteral("MnuColumnaGrilla"), Qt::FindDirectChildrenOnly)) {
        // Taken out of the menu at once but deleted from the event loop, so an item whose click is
        // still being handled is not destroyed under its own handler.
        grilla->Remove(viejo);
        viejo->deleteLater();
    }
    TDBGridModel* model = DBGFrm->GridModel();
    QStringList titulos;
    for (int c = 0; c < model->columnCount(); ++c)
        titulos << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
    // After sorting, an item's place in the menu no longer matches its column number, so
    // SetupColumnaGrilla looks the column up by title.
    titulos.sort(Qt::CaseInsensitive);
    // Leaves before the separator is added; a grid without columns would otherwise end its menu
    // with a bare line.
    if (titulos.isEmpty())
        return;
    auto* separador = new TMenuItem(grilla, QStringLiteral("MnuColumnaGrilla"), QStringLiteral("-"));
    grilla->Add(separador);
    for (const QString& titulo : titulos) {
        auto* item = new TMenuItem(grilla, QStringLiteral("MnuColumnaGrilla"), titulo);
        item->OnClick = [this](QObject* s) { SetupColumnaGrilla(s); };
        grilla->Add(item);
    }
}

void TfrmFormaMaestro::SetupColumnaGrilla(QObject* Sender) {
    auto* item = qobject_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    QString caption = item->Caption().trimmed();
    // The menu may have put an access-key mark into the caption that the column header lacks:
    // "&Nombre" has to become "Nombre" to match.
    const qsizetype amp = caption.indexOf(u'&');
    if (amp >= 0)
        caption.remove(amp, 1);
    TDBGridModel* model = DBGFrm->GridModel();
    // Both sides are trimmed, as they were when the item was made. With equal titles the first
    // column is selected, and if none matches the selection stays where it is.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().trimmed() == caption) {
            DBGFrm->SetSelectedIndex(c);
            return;
        }
}

QString TfrmFormaMaestro::ArchivoTextosGrilla() {
    // Works before the data module exists as well, by using the default version folder in its
    // place.
    const QString carpeta =
        DtmGnLibre ? DtmGnLibre->gStCarpetaVersion : TDtmGnLibre::CarpetaVersionPorDefecto();
    return QDir(carpeta).filePath(QStringLiteral("textos.ini"));
}

// ---------------------------------------------------------------------------------------------
// Record clipboard

VariantList& TfrmFormaMaestro::RegistroCopiado() {
    // One buffer for all master forms, so a record copied in one can be pasted in another. It
    // holds values only, without field names, so position is what links a value to its field.
    static VariantList registro(2);
    return registro;
}

void TfrmFormaMaestro::SpeedButton2Click(QObject*) {
    TDataSet* ds = MasterDataSet();
    ValidarDtsState(ds);
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    VariantList& r = RegistroCopiado();
    // Emptied first, so the buffer ends with exactly one value per field. Calculated fields are
    // stored too, since leaving them out would shift the positions that pasting relies on. The
    // returns above keep the previous copy when there is no record to take.
    r.clear();
    for (int i = 0; i < ds->FieldCount(); ++i)
        r.append(ds->Fields()[i]->Value());
}

void TfrmFormaMaestro::SpbCortarClick(QObject*) {
    TDataSet* ds = MasterDataSet();
    ValidarDtsState(ds);
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    // Passes through BeforeEditMaestro: without the edit right this raises before the buffer or
    // the record is touched.
    ds->Edit();
    // The clipboard grows to the whole record, so a record wider than the last copy fits.
    VariantList& r = RegistroCopiado();
    if (r.size() < ds->FieldCount())
        r.resize(ds->FieldCount());
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields()[i];
        r[i] = f->Value();
        // Calculated and read-only fields are copied but not cleared. The record stays in edit, so
        // nothing is gone from the server until the user saves, and cancelling brings the values
        // back.
        if (f->FieldKind() == fkData && !f->ReadOnly())
            f->Clear();
    }
    // If the focus is in a text box, its selected text also goes to the system clipboard, which is
    // separate from the record buffer.
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        edit->cut();
}

void TfrmFormaMaestro::SpeedButton4Click(QObject*) {
    TDataSet* ds = MasterDataSet();
    if (!ds || !ds->Active())
        return;
    // Changes pending in the current record are dropped here without a question, so that they are
    // not saved as a side effect of the paste.
    if (ds->State() == dsEdit || ds->State() == dsInsert)
        ds->Cancel();
    // Runs BeforeInsertMaestro, so a missing right or company stops the paste before any field is
    // filled.
    ds->Insert();
    const VariantList& r = RegistroCopiado();
    // A value the field refuses (or none at its position) leaves it empty and the paste goes on.
    // A field's rule may depend on fields pasted after it (an employee needs the start date), so
    // the fields refused in the first pass are tried again once all the others hold their
    // values; those still refused are named to the clerk, each with its rule's reason.
    QString motivo;
    // Returns false only when the field refused its value, with the reason left in motivo. A
    // position beyond the end of the buffer is not a refusal: with 5 values stored, an ordinary
    // field at index 7 returns true and is left alone.
    const auto pegar = [&](TField* f, int i) {
        const QString name = f->FieldName().toUpper();
        try {
            if (name == QLatin1String("ACT_USUA")) {
                // The audit fields do not take the copied values: the new record gets the current
                // user, the server's time and its own status, whatever the source record held.
                f->SetAsString(Sesion().gStCodiUsua);
            } else if (name == QLatin1String("ACT_HORA")) {
                // The time comes from the server, not from the workstation's clock. A failed call
                // is raised as an Exception and caught below, so it counts as a refusal of this
                // one field and is tried again in the second pass.
                const TCallResult t = Servidor()->AS_Call(QStringLiteral("BuscarFechaServidor"), {});
                if (!t.error.isEmpty())
                    throw Exception(t.error);
                f->SetAsDateTime(t.result.AsDateTime());
            } else if (name == QLatin1String("ACT_ESTA")) {
                f->SetAsString(QStringLiteral("A"));
            } else if (i < r.size()) {
                f->SetValue(r[i]);
            }
            return true;
        } catch (const EAbort&) {
            // An abort ends the whole paste. This handler has to stand before the general one,
            // which would otherwise take the abort for a refused value and carry on.
            throw;
        } catch (const Exception& e) {
            // Removes anything the failed assignment may have left behind. motivo is overwritten
            // by each refusal, so it must be read straight after the call it belongs to.
            f->Clear();
            motivo = e.Message();
            return false;
        }
    };
    QList<int> rechazados;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields()[i];
        // Only stored fields are pasted, but the index still counts the others, which keeps field
        // and value aligned with what SpeedButton2Click stored.
        if (f->FieldKind() == fkData && !pegar(f, i))
            rechazados.append(i);
    }
    QStringList vacios;
    // Say field 3 depends on field 5: the first pass refuses 3 because 5 is still empty, then
    // fills 5, and the value of 3 is accepted here.
    for (int i : rechazados) {
        TField* f = ds->Fields()[i];
        // A refused null is not reported, as the field was empty in the source too. The size test
        // comes first to protect r[i]; beyond the buffer only an audit field can fail, for example
        // when the server time is not available, and that one is reported.
        if (!pegar(f, i) && (i >= r.size() || !r[i].IsNull()))
            vacios.append(f->DisplayLabel() + QStringLiteral(": ") + motivo);
    }
    if (!vacios.isEmpty())
        Dialogs().MessageBox(QStringLiteral("Estos campos quedaron vacíos al pegar el registro:\r") +
                                 vacios.join(QStringLiteral("\r")),
                             Caption(), MB_OK | MB_ICONWARNING);
}

TFrmCliAncestro::TDialogFactory& TfrmFormaMaestro::AboutDialogFactory() {
    // Empty until the application registers a dialog; until then AcercadeTervix1Click says the
    // command is not available.
    static TDialogFactory factory;
    return factory;
}

void TfrmFormaMaestro::ImgTervixClick(QObject* Sender) {
    AcercadeTervix1Click(Sender);
}

TfrmFormaMaestro::TComandoForma& TfrmFormaMaestro::ActualizacionGrupoGeneral() {
    static TComandoForma comando;
    return comando;
}

void TfrmFormaMaestro::AcercadeTervix1Click(QObject*) {
    const TDialogFactory& factory = AboutDialogFactory();
    if (!factory) {
        ShowNotAvailable(AcercadeTervix1->Caption());
        return;
    }
    // The form is passed as parent, but this pointer deletes the dialog on return, so closed
    // dialogs do not pile up as children of the form. A factory that returns null shows nothing.
    std::unique_ptr<QDialog> dlg(factory(this));
    if (dlg)
        Dialogs().ShowModal(dlg.get());
}

void TfrmFormaMaestro::CambiarAltura(int Alto) {
    // Sets an upper limit, not a size: with Alto at 700 the form may be at most 682 high. A value
    // below 18 would go negative and is held at 0.
    setMaximumHeight(std::max(0, Alto - 18));
}

void TfrmFormaMaestro::CambiarTamano(int Alto, int Ancho) {
    // Uses the same height margin as CambiarAltura, so the two have to change together. An Ancho
    // of 1024 limits the width to 1022.
    setMaximumHeight(std::max(0, Alto - 18));
    setMaximumWidth(std::max(0, Ancho - 2));
}

void TfrmFormaMaestro::ColorearPaneles(bool otraEmpresa) {
    const QColor color =
        QApplication::palette().color(otraEmpresa ? QPalette::ToolTipBase : QPalette::Button);
    // pnlMotor is not in the list and keeps its colour whichever company is chosen.
    for (TPanel* p : {Panel4, PD, pnlUsuario, pnlPrograma, pnlEmpresa})
        p->SetColor(color);
}

void TfrmFormaMaestro::DeshabilitarDatos() {
    // Set before the dataset is touched, because BeforeInsertMaestro and the opening guard below
    // both read it, and ApplicationEventsModalEnd uses it to apply this state again.
    FSinEmpresas = true;
    if (TDataSet* ds = MasterDataSet()) {
        ds->Close();
        // Without a company no query may run: it would read the rows of every company.
        if (!FAperturaBloqueada) {
            // This method runs again after every modal window. Without the flag each run would
            // wrap the guard of the one before in another layer.
            FAperturaBloqueada = true;
            QPointer<TfrmFormaMaestro> self(this);
            // The capture copies the old handler before the assignment replaces it. The flag is
            // read at each opening, so if FSinEmpresas were cleared, openings would go through to
            // the kept handler again.
            ds->BeforeOpen = [self, kept = ds->BeforeOpen](TDataSet* d) {
                if (self && self->FSinEmpresas)
                    Abort();
                if (kept)
                    kept(d);
            };
        }
    }
    for (QWidget* w :
         {static_cast<QWidget*>(DBGFrm), static_cast<QWidget*>(ScBFrm), static_cast<QWidget*>(QNvgdrFrm),
          static_cast<QWidget*>(DBQbe1), static_cast<QWidget*>(cmbEmpresa)})
        w->setEnabled(false);
    // Listed one by one, though disabling Panel2 would reach them as well: the logo and the view
    // button stay usable, and the buttons remain off when ApplicationEventsModalEnd enables
    // Panel2.
    for (TSpeedButton* b :
         {spbReporte, spbPreview, SpdBttnGraph, SpdBttnReportes, SpBAyuda, SpExportaExcel, spAccessExport,
          SpdBttnCorreo, SpeedButton2, SpeedButton4, SpFiltroFecha, TBtnFiltro})
        b->SetEnabled(false);
    for (TMenuItem* m :
         {QBE1, Imprimir3, Imprimir1, Exportar1, Copiar1, Pegar1, ActualizacionenGrupo1, BorradoenGrupo1})
        m->SetEnabled(false);
    // The commands' run-time menus, once the session made them.
    for (TMenuItem* m : {MnuCorreo, MnuReportes, MnuGraficas, MnuWord, MnuSumatoria})
        if (m)
            m->SetEnabled(false);
}
