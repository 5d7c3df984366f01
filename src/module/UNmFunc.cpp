/*
 * Runs a modal picker over the data module's QryVacantes and hands the keys of the accepted row
 * back through reference parameters. ListaPlanta drives each run: it stores the period and the
 * query's description in the form, opens the dataset, attaches it to the grid and shows the
 * dialog. QSDBQbe1SetupParametros reads that stored state, both for the first open and when the
 * query-by-example button calls back, so the state must be set before any parameter is bound. The
 * controls are built once in the constructor, and the data source's events keep Aceptar in step
 * with the list.
 */
#include "module/UNmFunc.h"

#include "framework/controls/UTervixDBgrid.h"
#include "framework/data/USClientDataSet.h"
#include "framework/data/USDataSource.h"
#include "framework/qbe/UQSDBQbe.h"
#include "module/DNmEncar_Apoyo.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

TFrmFunciones* FrmFunciones = nullptr;

TFrmFunciones::TFrmFunciones(QWidget* owner, TDtmNmEncar* dtm)
    : TForm(owner, QStringLiteral("FrmFunciones")), FDtm(dtm) {
    // The first instance registers itself; a later one leaves the global pointer alone.
    if (!FrmFunciones)
        FrmFunciones = this;
    CrearComponentes();
}

TFrmFunciones::~TFrmFunciones() {
    // Destroying an instance that is not the registered one must not clear the pointer to the one
    // that is.
    if (FrmFunciones == this)
        FrmFunciones = nullptr;
}

void TFrmFunciones::CrearComponentes() {
    SetCaption(QStringLiteral("NOMINA - Cargo a Reemplazar de Planta"));
    // A fixed-size dialog without border icons, centred on the screen.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setSizeGripEnabled(false);
    setFixedSize(721, 296);

    DtsFunciones = new SDataSource(this);
    DtsFunciones->setObjectName(QStringLiteral("DtsFunciones"));
    DtsFunciones->SetAutoEdit(false);
    // Both events lead to the same test, so opening, closing and refilling the list are covered.
    // The test uses BitBtn1, which therefore has to exist before a dataset is attached.
    DtsFunciones->OnStateChange = [this](TDataSource*) { ActualizarAceptar(); };
    DtsFunciones->OnDataChange = [this](TDataSource*, TField*) { ActualizarAceptar(); };

    auto* fondo = new QVBoxLayout(this);
    fondo->setContentsMargins(0, 0, 0, 0);
    Panel1 = new TPanel(this, QStringLiteral("Panel1"));
    fondo->addWidget(Panel1);
    auto* layout = new QVBoxLayout();
    // A Qt widget holds one layout only, so when the panel already has one the new layout is
    // nested in it instead of replacing it.
    if (QLayout* l = Panel1->layout())
        l->addItem(layout);
    else
        Panel1->setLayout(layout);

    DBGrid1 = new TTervixDBgrid(Panel1, QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSource(DtsFunciones);
    DBGrid1->SetReadOnly(true);
    DBGrid1->SetEditing(false);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette paleta = DBGrid1->palette();
    paleta.setColor(QPalette::Base, paleta.color(QPalette::ToolTipBase));
    DBGrid1->setPalette(paleta);
    DBGrid1->OnDblClick = [this](QObject* s) { DBGrid1DblClick(s); };
    TDBGridModel* modelo = DBGrid1->GridModel();
    // The names have no caption of their own: they take the one of the code they name.
    modelo->AddColumn(QStringLiteral("RMT_PLAN"));
    modelo->AddColumn(QStringLiteral("DtfNmbDependencia"), QStringLiteral("Dependencia")).Width = 600;
    modelo->AddColumn(QStringLiteral("COD_CARG"));
    modelo->AddColumn(QStringLiteral("DtfNmbCargos"), QStringLiteral("Nombre Cargo")).Width = 337;
    modelo->AddColumn(QStringLiteral("COD_CCOS"));
    modelo->AddColumn(QStringLiteral("DtfNmbCcost"), QStringLiteral("Nombre Centro de Costo"));
    modelo->ColumnsChanged();
    layout->addWidget(DBGrid1, 1);

    auto* botones = new QHBoxLayout();
    BitBtn1 = new QPushButton(QStringLiteral("&Aceptar"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Enter accepts, but the button starts disabled because no list is attached yet.
    BitBtn1->setDefault(true);
    BitBtn1->setEnabled(false);
    Connect(BitBtn1, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    QSDBQbe1 = new TQSDBQbe(Panel1, QStringLiteral("QSDBQbe1"));
    QSDBQbe1->SetCaption(QString::fromUtf8("Selección"));
    QSDBQbe1->SetHint(QStringLiteral("Query By Example"));
    QSDBQbe1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QSDBQbe1->setFixedSize(96, 28);
    QSDBQbe1->SetPermiteFiltro(false);
    QSDBQbe1->Tag = 1;
    QSDBQbe1->OnSetupParametros = [this] { QSDBQbe1SetupParametros(); };
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Without this, Cancelar would take over the default role from Aceptar while it has the focus.
    BitBtn2->setAutoDefault(false);
    Connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(BitBtn2); });
    botones->addStretch(1);
    botones->addWidget(BitBtn1);
    botones->addWidget(QSDBQbe1);
    botones->addWidget(BitBtn2);
    layout->addLayout(botones);
}

// Aceptar needs an open dataset with at least one record; a detached data source counts as no
// list. DBGrid1DblClick relies on the button's state, so this is the one place where the rule is
// kept.
void TFrmFunciones::ActualizarAceptar() {
    TDataSet* ds = DtsFunciones->DataSet();
    BitBtn1->setEnabled(ds && ds->Active() && ds->RecordCount() > 0);
}

bool TFrmFunciones::ListaPlanta(TDateTime pDtFecInic, TDateTime pDtFecFina, qint32& pSmRmtPlan,
                                QString& pStCodCarg, QString& pStCodEsca, double& pReCodEmpl) {
    // FDtm is a QPointer and turns null if the data module is destroyed before the form, so it is
    // tested on each call.
    if (!FDtm)
        throw Exception(QStringLiteral("La lista de vacantes no tiene módulo de datos."));
    TDtmNmEncar& dtm = *FDtm;
    SClientDataSet* vacantes = dtm.QryVacantes;
    // 1. - 2. The period for the query-by-example hook, and the level names.
    gDtFecInic1 = pDtFecInic;
    gDtFecFina1 = pDtFecFina;
    NmEncarApoyo::Reabrir(dtm.QryNiveles, {TDtmNmEncar::Empresa()});
    dtm.LimpiarNombresVacantes();
    // The handler stays on the dataset after this call, so it captures the data module and not the
    // form. One that is already installed is kept.
    if (!vacantes->OnCalcFields)
        vacantes->OnCalcFields = [&dtm](TDataSet* ds) { dtm.QryVacantesCalcFields(ds); };

    // 3. - 4. The list for the company's settings.
    DtsFunciones->SetDataSet(nullptr);
    // The data source is detached while the query changes and attached again once the list is
    // ready, so the grid does not follow the steps in between.
    vacantes->Close();
    // The description is kept in a member because later rebinding needs its flags and position
    // type. The text goes in before the values, as parameters are looked up by name in the
    // dataset's own list.
    FConsulta = dtm.ConsultaVacantes();
    vacantes->SetCommandText(FConsulta.lineas.join(u'\n'));
    QSDBQbe1SetupParametros();
    vacantes->Open();

    // 5. The query-by-example button over the list; with "Q0000008" the list opens empty and a
    // selection fills it.
    QSDBQbe1->SetDataset(vacantes);
    QSDBQbe1->Inicializar(false);
    if (dtm.Vista().VarBrenf() == QLatin1String("S"))
        QSDBQbe1->Qquery(QStringLiteral(" AND 1=0"));

    // 6. - 7. The dialog.
    DtsFunciones->SetDataSet(vacantes);
    ActualizarAceptar();
    // The dataset is tested again after the dialog because the list may have been rebuilt while it
    // was up. The output parameters are written only past this point.
    if (ShowModal() != mrOk || !vacantes->Active() || vacantes->IsEmpty())
        return false;
    // The answer comes from the dataset's current record, and the two codes lose their surrounding
    // blanks.
    pSmRmtPlan = NmEncarApoyo::Ent(NmEncarApoyo::Col(vacantes, "RMT_PLAN"));
    pStCodCarg = NmEncarApoyo::Col(vacantes, "COD_CARG").AsString().trimmed();
    pStCodEsca = NmEncarApoyo::Col(vacantes, "COD_ESCA").AsString().trimmed();
    pReCodEmpl = NmEncarApoyo::Num(NmEncarApoyo::Col(vacantes, "COD_EMPL"));
    return true;
}

void TFrmFunciones::BitBtn2Click(QObject* Sender) {
    (void)Sender;
    SetModalResult(mrCancel);
}

void TFrmFunciones::DBGrid1DblClick(QObject* Sender) {
    (void)Sender;
    // A double click on an empty list does nothing, since Aceptar is then disabled.
    if (BitBtn1->isEnabled())
        SetModalResult(mrOk);
}

void TFrmFunciones::QSDBQbe1SetupParametros() {
    if (!FDtm)
        return;
    SClientDataSet* vacantes = FDtm->QryVacantes;
    // A parameter missing from the present query text is skipped, so the same routine serves the
    // query with or without its optional conditions.
    auto poner = [&](const char* nombre, const Variant& valor) {
        if (TParam* p = vacantes->Params().FindParam(QString::fromLatin1(nombre)))
            p->SetValue(valor);
    };
    poner("CODEMPR", TDtmNmEncar::Empresa());
    // The current assignment's number, or -1 when the dataset is closed or the field is null, as
    // on a record that has no number yet.
    poner("RMTENCA", [&] {
        const TField* f = FDtm->QryNmEncar->FindField(QStringLiteral("RMT_ENCA"));
        return f && FDtm->QryNmEncar->Active() && !f->IsNull() ? Variant(f->AsInteger()) : Variant(-1);
    }());
    // The callback takes no arguments, so the period comes from the members ListaPlanta filled.
    if (FConsulta.conPeriodo) {
        poner("FECINIC", gDtFecInic1);
        poner("FECFINA", gDtFecFina1);
    }
    if (FConsulta.conCarrera)
        poner("TIPCARG", FConsulta.tipCarg);
}
