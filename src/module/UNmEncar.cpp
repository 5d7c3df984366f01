/*
 * Drives the assignments master form on top of the generic one: the constructor builds the
 * controls and ties them to the data module, FormCreate opens the session, and a company change
 * reloads that company's queries, parameters, flags and trees and then locks or opens controls
 * from them. The data module's rules reach the widgets through the view object defined here, which
 * also hands them the country and fixed-tax-number globals. Dataset, remote server and view must
 * be in place before the base FormCreate, because that call already reaches the company change.
 * Afterwards, data source and tab events keep trees and controls in step with the record.
 */
#include "module/UNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/data/USDCOMConnection.h"
#include "framework/data/USDataSource.h"
#include "framework/forms/UGnLibre.h"
#include "framework/tree/DGnArbol.h"
#include "module/DNmEncar.h"
#include "module/DNmEncarVista.h"
#include "module/UNmFunc.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "remote/RemoteConnection.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>

// Both globals describe the current company and are rewritten on every completed company change,
// by ValidarNitFijo and AsignarPaisEmpresa. Until then they hold false and 0, which the view
// passes on as "not the fixed company" and "no country".
bool gBoEmpresaNitFijo = false;
qint16 gSmPaisEmpresa = 0;

namespace {

// Values are trimmed before they are compared with these. A blank parameter equals neither, so the
// form of the test decides the default: "!= kN" takes blank as yes (ACT_SUCF), "== kS" takes it as
// no (CAM_DEPE, VAL_TIEM).
const QString kS = QStringLiteral("S");
const QString kN = QStringLiteral("N");

// Returns an empty string for a null or closed dataset, an unknown field and a null value alike,
// so a caller cannot tell these apart. The company change relies on this: it may ask for a field
// of the record while the master query is still closed.
QString TextoCampo(TDataSet* ds, const QString& campo) {
    if (!ds || !ds->Active())
        return {};
    TField* f = ds->FindField(campo);
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

// The dataset is closed first so that the reopening runs with the new company code instead of
// keeping rows fetched for the former one. The parameter's name is passed in because the queries
// do not agree on it (PSM_COD_EMPR or P_COD_EMPR).
void AbrirConEmpresa(SClientDataSet* ds, const QString& parametro, qint16 empresa) {
    if (!ds)
        return;
    ds->Close();
    ds->ParamByName(parametro)->SetAsSmallInt(empresa);
    ds->Open();
}

// Browse, inactive and every other state count as not editing, and so does a null dataset.
bool Editando(TDataSet* ds) {
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Settings and the country's query

qint64 NitFijoInstalacion(const QString& carpetaVersion) {
    // An empty folder must stop here: QDir takes an empty path as the current directory, so a
    // nomina.ini lying in the process's working directory would be read instead.
    if (carpetaVersion.isEmpty())
        return 0;
    const TIniFile ini(QDir(carpetaVersion).filePath(QStringLiteral("nomina.ini")));
    bool ok = false;
    // The text must be a whole number once trimmed. " 12345 " gives 12345, while "12.345", an
    // empty value or a number too large for 64 bits clears ok and ends as 0, as does a negative
    // one. Zero is the value ValidarNitFijo takes as "no fixed number".
    const qint64 nit =
        ini.ReadString(QStringLiteral("QNMENCAR"), QStringLiteral("NIT_FIJO"), QStringLiteral("0"))
            .trimmed()
            .toLongLong(&ok);
    return ok && nit > 0 ? nit : 0;
}

QString ConsultaEmplTipcargPais(const QString& textoBase, qint16 pais) {
    // The base text goes back untouched for other countries, 0 included, which is what
    // AsignarPaisEmpresa gives for a company without a country.
    if (pais != 6)
        return textoBase;
    // The two groups keep the column, the parameter and the blanks around the sign, so only the
    // "=" between them changes: "IND_ACTI = :P_IND_ACTI" becomes "IND_ACTI <> :P_IND_ACTI". The
    // parameter keeps its name, so callers bind it the same way for both texts. A text that
    // already has "<>" does not match and stays as it is.
    static const QRegularExpression estado(QStringLiteral("(IND_ACTI\\s*)=(\\s*:P_IND_ACTI)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString texto = textoBase;
    texto.replace(estado, QStringLiteral("\\1<>\\2"));
    return texto;
}

// ---------------------------------------------------------------------------------------------
// The view of the form that the data module's rules see

namespace {

// Adapter between the data module's rules and the form's widgets. It holds a plain reference, so
// it must not be used after the form is gone; the form owns it and withdraws it from the data
// module in its destructor. The getters read form and globals at each call, so the rules see the
// present company's values without being told of a change.
class TVistaFrmNmEncar : public INmEncarVista {
public:
    explicit TVistaFrmNmEncar(TFrmNmEncar& form) : F(form) {}

    QString CodUsua() const override { return F.CodUsua(); }
    QString FStNombProg() const override { return F.FStNombProg; }
    QString TituloForma() const override { return F.NotasTervix->TituloForma; }
    qint16 PaisEmpresa() const override { return gSmPaisEmpresa; }
    bool EmpresaNitFijo() const override { return gBoEmpresaNitFijo; }
    QString VarBrenf() const override { return F.gStVarBrenf; }
    TClientDataSet* CdsTemporal() const override { return F.CdsTemporal; }
    TDataSet* CdsGnEmpre() const override { return F.CdsGnEmpre; }

    void MostrarPestana(TPestana pestana) override {
        QWidget* page = nullptr;
        switch (pestana) {
        case TPestana::Primera:
            F.PageControl1->setCurrentIndex(0);
            return;
        case TPestana::Empleado:
            page = F.TabSheet2;
            break;
        case TPestana::Reemplazo:
            page = F.TabSheet3;
            break;
        case TPestana::Destino:
            page = F.TsDepeDestino;
            break;
        }
        // The page is looked up instead of assuming a position. A page that is not in the tab
        // widget gives -1 and the current tab stays. A real change of tab also emits
        // currentChanged, so PageControl1Change runs as if the user had clicked.
        const int index = F.PageControl1->indexOf(page);
        if (index >= 0)
            F.PageControl1->setCurrentIndex(index);
    }
    void HabilitarEmpleado(bool habilitar) override {
        // Enabled state and background go together, so that a locked field is recognisable: window
        // colour when it can be typed in, information colour when it cannot.
        const QColor color = habilitar ? TFrmNmEncar::ColorVentana() : TFrmNmEncar::ColorInfo();
        F.ActivarDbEdit(F.Edt(QStringLiteral("NRO_CONT")), habilitar, color);
        F.ActivarDbEdit(F.Edt(QStringLiteral("COD_EMPL")), habilitar, color);
        F.QPField1->SetEnabled(habilitar);
    }
    void HabilitarNivelReemplazo(bool habilitar) override { F.QNivel2->SetEnabled(habilitar); }
    void LimpiarArboles() override {
        F.VirtualStringTree1->clear();
        F.VirtualStringTree2->clear();
        F.VirtualStringTree3->clear();
    }
    void HabilitarConceptoFijo(int numero, const QString& nombre, bool visible,
                               const QString& tipEmpl) override {
        F.HabilitarConceptoFijo(numero, nombre, visible, tipEmpl);
    }
    void BorrarDatEmple() override { F.BorrarDatEmple(); }
    void UbicarArboles() override { F.UbicarArbolesRegistro(); }
    // The rules decide and this only applies: each flag may drive several controls, as
    // unicoYNovedad does for two boxes and revocacion for an edit and its look-up button. The edit
    // is tested because Edt gives null when no edit is registered for the field.
    void ControlesRegistro(const TControlesRegistro& c) override {
        F.RGTIP_ACTU->setEnabled(c.tipoActualizacion);
        F.DBCBENC_UNIC->setEnabled(c.unicoYNovedad);
        F.DBCBNOV_EMRE->setEnabled(c.unicoYNovedad);
        if (TDBEdit* e = F.Edt(QStringLiteral("COD_PARV")))
            e->setEnabled(c.revocacion);
        F.QPFieldAutRevo->SetEnabled(c.revocacion);
        F.DBCBPOR_DIEN->setEnabled(c.porDiferencia);
        F.GroupBox11->setVisible(c.horasReemplazo);
    }
    bool ListaPlanta(TDateTime pDtFecInic, TDateTime pDtFecFina, qint32& pSmRmtPlan, QString& pStCodCarg,
                     QString& pStCodEsca, double& pReCodEmpl) override {
        // Without the module's picker (a form made on its own) nothing can be chosen.
        if (!FrmFunciones)
            throw Exception(QStringLiteral("La lista de vacantes no está disponible."));
        return FrmFunciones->ListaPlanta(pDtFecInic, pDtFecFina, pSmRmtPlan, pStCodCarg, pStCodEsca,
                                         pReCodEmpl);
    }

private:
    TFrmNmEncar& F;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

TFrmNmEncar::TFrmNmEncar(QWidget* parent, TDtmNmEncar* dtm)
    : TfrmFormaMaestro(parent, QStringLiteral("FrmNmEncar")), FDtm(dtm ? dtm : DtmNmEncar) {
    SetCaption(QStringLiteral("GESTION ADMON. DE REC. HUMANOS - Nómina - Maestro de Encargos"));
    NotasTervix->TituloForma = QStringLiteral("Maestro de Encargos");
    FStNombProg = QStringLiteral("QNmEncar");
    resize(1180, 780);
    // The view has to exist before EnlazarModuloDatos, which hands its address to the data module.
    FVista = std::make_unique<TVistaFrmNmEncar>(*this);
    // Everything below works on the controls made here; EnlazarModuloDatos in particular finds the
    // look-up buttons by searching the form's children.
    CrearComponentes();
    EnlazarModuloDatos();
    if (FDtm)
        gInNitFijo = NitFijoInstalacion(FDtm->CarpetaVersion());
    dtsFrm->OnStateChange = [this](TDataSource* s) { dtsFrmStateChange(s); };
    // Connected only once the controls exist. A QTabWidget emits currentChanged when its first tab
    // is added, and PageControl1Change should not run for tabs added while the form is being
    // built.
    Connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int) { PageControl1Change(PageControl1); });
    PrepararPgina1->OnClick = [this](QObject* s) { PrepararPgina1Click(s); };
    // The print and preview buttons and menu items show the assignment report.
    for (TSpeedButton* b : {spbReporte, spbPreview})
        b->OnClick = [this](QObject* s) { BitBtnReporteClick(s); };
    for (TMenuItem* m : {Imprimir1, Imprimir3})
        m->OnClick = [this](QObject* s) { BitBtnReporteClick(s); };
    SBVacantes->OnClick = [this](QObject* s) { SBVacantesClick(s); };
    QPField1->OnClick = [this](QObject* s) { QPField1Click(s); };
    QPFldReemplazo->OnClick = [this](QObject* s) { QPFldReemplazoClick(s); };
    QPFNmEncar->OnClick = [this](QObject* s) { QPFNmEncarClick(s); };
    QPFContratos->OnClick = [this](QObject* s) { QPFContratosClick(s); };
    QNivel1->OnClick = [this](QObject* s) { QNivel1Click(s); };
    QNivel2->OnClick = [this](QObject* s) { QNivel2Click(s); };
    DBErmt_nive->OnExit = [this](QObject* s) { DBErmt_niveExit(s); };
    EnlazarLupasCodigos();
    EnlazarTipos();
}

TFrmNmEncar::~TFrmNmEncar() {
    // The data module outlives the form: it must not keep the form's connection, company dataset
    // or view.
    if (FDtm) {
        // The query is closed while the view is still set, so that rules started by the closing
        // still find it.
        Guarded([&] {
            if (FDtm->QryNmEncar->Active())
                FDtm->QryNmEncar->Close();
            // FVista is destroyed after this body ends, so a pointer kept by the data module would
            // dangle from then on.
            FDtm->SetVista(nullptr);
        });
        FDtm->SetRemoteServer(nullptr);
    }
}

void TFrmNmEncar::EnlazarModuloDatos() {
    if (!FDtm)
        return;
    FDtm->SetRemoteServer(Servidor());
    FDtm->SetVista(FVista.get());
    RegistrarModuloDatos(FDtm);
    // findChildren searches at every depth but finds only buttons that exist at this moment. A
    // look-up button created later has to be given its dataset and server by hand.
    for (TQPField* b : findChildren<TQPField*>()) {
        b->SetDataSet(FDtm->QryNmEncar);
        b->SetRemoteServer(Servidor());
    }
    // The notes buttons chain their glyph refresh behind the data module's own AfterScroll and
    // AfterPost, which the data module set when it was created.
    QNotas1->SetDataSet(FDtm->QryNmEncar);
    QNotas2->SetDataSet(FDtm->QryNmEncar);
}

// Steps 1 to 3 come before the base call because that call ends in cmbEmpresaChange, which already
// reads the master query and the controls bound to it. Steps 5 to 10 come after it because they
// use what the session and the company change have loaded.
void TFrmNmEncar::FormCreate(QObject* Sender) {
    TDtmNmEncar* d = Dtm();
    if (!d)
        throw Exception(QStringLiteral("Maestro de Encargos: no existe el módulo de datos de encargos."));
    // 1-3. The master dataset, the program code and the name look-ups of the record.
    dtsFrm->SetDataSet(d->QryNmEncar);
    DBQbe1->SetDataset(d->QryNmEncar);
    Sesion().gStNombProg = QStringLiteral("QNmEncar");
    FStNombProg = QStringLiteral("QNmEncar");
    gBoCalcNombres = true;
    // BorrarDatEmple clears the employee only while this is true, so it starts false and the first
    // tab change leaves the record alone.
    gBoRechazoAusentismo = false;

    // 4. The session: connection, login, rights, companies and, through the company box, the
    // company change below.
    TfrmFormaMaestro::FormCreate(Sender);
    // Without a company the values needed below, such as flag 224 and the fixed concepts' names,
    // have not been loaded, so nothing more is set up.
    if (Terminado() || SinEmpresas())
        return;

    // 5, 6.
    QNotas1->Usuario = CodUsua();
    QNotas2->Usuario = CodUsua();
    InicializarCampos();
    // 7. The fixed concepts of both sides take their names; those without one are hidden.
    NombrarConceptosFijos();
    // 8. Group update is not offered for assignments.
    ActualizacionenGrupo1->SetVisible(false);
    // 9. Every report of the data module previews in the master form's window.
    DwAsignarRptPreview({d});

    // 10.
    if (d->gStBrenf224 == kS) {
        // gStBrenf224 is filled by LeerBanderas during the company change inside the base call, so
        // this choice cannot be moved ahead of that call. The same box serves for two contents:
        // the level button QNivel2 belongs to the payroll one and is hidden for the other.
        GroupBox8->setTitle(QStringLiteral(" Último Pago Nómina "));
        QNivel2->show();
    } else {
        GroupBox8->setTitle(QStringLiteral(" Oficio "));
        QNivel2->hide();
    }
}

QString TFrmNmEncar::CodUsua() const {
    return Sesion().gStCodiUsua;
}

QString TFrmNmEncar::CodiUsua() const {
    return Sesion().gStCodiUsua;
}

// Rebinds four code edits to the lower-case spelling of their fields. Edt finds them by the key in
// the form's own map, not by the bound field name, so later calls such as Edt("COD_EMPL") still
// work. A missing edit is skipped.
void TFrmNmEncar::InicializarCampos() {
    const QList<QPair<QString, QString>> campos{{QStringLiteral("COD_EMPL"), QStringLiteral("cod_empl")},
                                                {QStringLiteral("COD_CARG"), QStringLiteral("cod_carg")},
                                                {QStringLiteral("COD_EMRE"), QStringLiteral("cod_emre")},
                                                {QStringLiteral("COD_CARR"), QStringLiteral("cod_carr")}};
    for (const auto& [campo, nombre] : campos)
        if (TDBEdit* e = Edt(campo))
            e->SetDataField(nombre);
}

// ---------------------------------------------------------------------------------------------
// Company change

void TFrmNmEncar::cmbEmpresaChange(QObject* Sender) {
    // 1.
    TfrmFormaMaestro::cmbEmpresaChange(Sender);
    TDtmNmEncar* d = Dtm();
    // With no company chosen the queries and controls stay as they are.
    if (!d || cmbEmpresa->CodigoActual().trimmed().isEmpty())
        return;
    // Read after the base change has run, since the company code is taken from the application's
    // Tag. It is narrowed to qint16, so company codes must not exceed 32767.
    const qint16 empresa = qint16(Application().Tag);

    // 2.
    AbrirConEmpresa(d->QryGnEmpre, QStringLiteral("PSM_COD_EMPR"), empresa);
    AbrirConEmpresa(d->QryNmParenVPVAC, QStringLiteral("P_COD_EMPR"), empresa);
    // 3, 4, 5.
    AbrirArbolesEmpresa(empresa);
    AsignarInfoLabels();
    // Needs the QryGnEmpre row reopened in step 2, because the currency code comes from it.
    AsignarMoneda();

    // 6. Reference data of the company.
    if (DtmGnLibre) {
        DtmGnLibre->ReConsultar(d->QryNiveles, {Variant(int(empresa))});
        DtmGnLibre->ReConsultar(d->QryPlanta, {Variant(int(empresa))});
        DtmGnLibre->ReConsultar(d->QryConce, {Variant(int(empresa))});
        // A record without a position state looks for the empty code (no row), never for the
        // code of an earlier record.
        DtmGnLibre->ReConsultar(
            d->QryEscar,
            {Variant(int(empresa)), Variant(TextoCampo(d->QryNmEncar, QStringLiteral("COD_ESCA")))});
        for (SClientDataSet* ds : {d->QryEscarR, d->QryNmPocof, d->QryNmParen, d->QryNmDeenc})
            DtmGnLibre->ReConsultar(ds, {Variant(int(empresa))});
    }

    // 7, 8.
    LlenarTiposEncargo();
    ValidarParametros();
    // Both sides start locked for the new company. For the replaced employee false is only the
    // starting point: ActivarEmpleadoR still opens the fields that the record's type calls for.
    ActivarEmpleado(false);
    ActivarEmpleadoR(false);

    // 9, 10, 11.
    ValidarNitFijo(empresa);
    AsignarPaisEmpresa();
    // Has to precede step 12, which tests the gStVarBrenf read here. Moved below it, the locks
    // would follow the flag of the company chosen before.
    LeerBanderas();

    // 12. Flag 008 keeps the new contract and plan states of the employee locked.
    const bool bloquear = gStVarBrenf == kS;
    // Each state's code and its displayed name are locked together, so that the pair looks alike
    // on screen. ActivarDbEdit accepts null, so a field without an edit does no harm.
    for (const QString& campo : {QStringLiteral("COD_ESCR"), QStringLiteral("DTfNMbEscarR"),
                                 QStringLiteral("COD_ECPN"), QStringLiteral("DtfNmbEscarPN")})
        ActivarDbEdit(Edt(campo), !bloquear, bloquear ? ColorInfo() : ColorVentana());
    QPFldCOD_ESCR->SetEnabled(!bloquear);
    QPFldCOD_ECPN->SetEnabled(!bloquear);

    // 13, 14, 15.
    if (DtmGnLibre)
        DtmGnLibre->gSmCodigoEmpresa = empresa;
    ConfigurarColumnasGrilla({QStringLiteral("GAS_PERS"), QStringLiteral("GAS_PERR")}, ColorGrisClaro(),
                             true);
    AbrirConEmpresa(d->QryNmParco, QStringLiteral("P_COD_EMPR"), empresa);

    // 16. ACT_SUCF "N": the replaced employee's salary and fixed concepts are not typed.
    const bool sueldosR = d->ParametroEncargo(QStringLiteral("ACT_SUCF")).AsString().trimmed() != kN;
    // Collects nineteen fields: the base salary, CON_FI1R to CON_FI8R, and a start and an end date
    // for concepts 4 to 8 (FEC_INI4, FEC_FIN4 up to FEC_FIN8). Concepts 1 to 3 have no dates here.
    QStringList salarios{QStringLiteral("SUE_BASR")};
    for (int n = 1; n <= 8; ++n)
        salarios << QStringLiteral("CON_FI%1R").arg(n);
    for (int n = 4; n <= 8; ++n)
        salarios << QStringLiteral("FEC_INI%1").arg(n) << QStringLiteral("FEC_FIN%1").arg(n);
    // This runs after ActivarEmpleadoR(false), so for these edits ACT_SUCF has the last word in a
    // company change. Only an explicit "N" locks them; a blank parameter leaves them open.
    for (const QString& campo : salarios)
        ActivarDbEdit(Edt(campo), sueldosR, sueldosR ? ColorVentana() : ColorInfo());
    for (TQsFecha* b : QsFechasConceptos)
        b->SetEnabled(sueldosR);

    // 17. The destination unit is kept only by companies that use it.
    PageControl1->setTabVisible(PageControl1->indexOf(TsDepeDestino),
                                d->ParametroEncargo(QStringLiteral("CAM_DEPE")).AsString().trimmed() == kS);

    // 18.
    if (DtmGnLibre)
        DtmGnLibre->ReConsultar(d->QryGnNivel, {Variant(int(empresa))});

    // The fixed concepts are named after the new company's concept parameters (re-run above).
    NombrarConceptosFijos();
}

// "E" stands for the employee's side and "R" for the replaced one, the same letters
// HabilitarConceptoFijo uses to choose its controls. Without a data module nothing is named.
void TFrmNmEncar::NombrarConceptosFijos() {
    if (TDtmNmEncar* d = Dtm()) {
        d->NombresOtrosConceptos(QStringLiteral("E"));
        d->NombresOtrosConceptos(QStringLiteral("R"));
    }
}

// Fills the fixed-structure box and leaves QryGnArbol filtered and on its first row. A missing
// tree module raises an exception here, unlike in the record events, which just skip the trees.
void TFrmNmEncar::AbrirArbolesEmpresa(qint16 empresa) {
    // The company's trees come from the tree data module, which the tree views load from too;
    // the fixed-structure box lists only those with CAP_FIJA "S".
    if (!DtmGnArbol)
        throw Exception(QStringLiteral("Maestro de Encargos: no existe el módulo de datos de árboles."));
    DtmGnArbol->AbrirArbol(Servidor(), empresa, QStringLiteral("BI"));
    SClientDataSet* q = DtmGnArbol->QryGnArbol;
    // The filter is switched off while its text changes and on again afterwards, so a filter left
    // from earlier use is replaced before the rows are walked.
    q->SetFiltered(false);
    q->SetFilter(QStringLiteral("CAP_FIJA='S' "));
    q->SetFiltered(true);

    // Two parallel lists: the code at position i belongs to the name at position i. Both grow in
    // the same pass, so a tree with a blank name still holds its place and the codes after it do
    // not shift.
    QStringList nombres, codigos;
    for (q->First(); !q->Eof(); q->Next()) {
        codigos << q->FieldByName(QStringLiteral("COD_ARBO"))->AsString().trimmed();
        nombres << q->FieldByName(QStringLiteral("NOM_ARBO"))->AsString().trimmed();
    }
    // The loop ends past the last row; the cursor goes back to the first so that later readers
    // find a current record.
    q->First();
    DBLCmbCOD_ARBG->SetCodigos(codigos);
    DBLCmbCOD_ARBG->SetItems(nombres);
}

// The order is an agreement with AsignarInfoLabels: each label gets the path left at its own
// position once the entry without a label is taken out. The label at index 7, LblCRGREML, thus
// gets the path of program index 8, "QNmCarel". Inserting or moving a label here without the same
// change in that list links the labels after it to other programs.
QList<TLabel*> TFrmNmEncar::EtiquetasInformacion() const {
    return {LblSecCade,  LblCOD_EMPL, LblNRO_CONT, LblCOD_CARG, LblCOD_EMRE, LblNRO_CORE,
            LblCOD_CARR, LblCRGREML,  LblCRGREMR,  LblCodAute,  Label5};
}

void TFrmNmEncar::AsignarInfoLabels() {
    // One program per label, and one more: the server is asked for the twelve programs of the
    // suite's description of this form. The eighth ("QNmEncar") has no label of its own, so its
    // path is left out and the eleven labels get one path each.
    const VariantList programas{
        QStringLiteral("QNmCenca"), QStringLiteral("QBiEmple"), QStringLiteral("QNmContr"),
        QStringLiteral("QBiCargo"), QStringLiteral("QBiEmple"), QStringLiteral("QNmContr"),
        QStringLiteral("QBiCargo"), QStringLiteral("QNmEncar"), QStringLiteral("QNmCarel"),
        QStringLiteral("QNmCarel"), QStringLiteral("QBiEmple"), QStringLiteral("QNmEncar")};
    constexpr int kSinEtiqueta = 7;
    const TSesion& s = Sesion();
    // The server checks that the credentials are the session's own; they are sent, never shown
    // or written anywhere.
    const QString credenciales =
        s.gStCodiUsua + u' ' + s.gStPassWord + u' ' + s.gStPrefTipoUsua + s.gStTipoUsua;
    Variant out;
    QString error;
    const Variant resultado =
        CallByName(*Servidor(), QStringLiteral("BuscarPathProgramaArreglo"),
                   VarArrayOf({Variant(programas), credenciales, s.gStTipoUsua, s.gStCodiUsua}), out, error);

    // Stays empty unless the server answers 0 with at least one element. That element is one
    // comma-separated text, and split keeps empty parts, so a program without a path still holds
    // its position and the remaining paths keep matching their labels.
    VariantList rutas;
    if (!resultado.IsEmptyOrNull() && resultado.AsInteger() == 0 && out.IsArray() && out.Count() > 0) {
        const QStringList lista = out.Elements().at(0).AsString().split(u',');
        if (lista.size() == programas.size()) {
            for (int i = 0; i < lista.size(); ++i)
                if (i != kSinEtiqueta)
                    rutas.append(lista[i]);
        } else {
            // An answer of another length links nothing: no label may open the wrong program.
            for (const QString& r : lista)
                rutas.append(r);
        }
    }
    QInfoAyuda1->AsignarEventosMouseDown(EtiquetasInformacion(), Variant(rutas));

    // Each row pairs the field names of the program opened with those of this record, several
    // being separated by ";" in the same order: "cod_empl;nro_cont" goes with "COD_EMPL;NRO_CONT".
    // The names differ where one program serves two fields, as with COD_EMRE, whose value is
    // looked up as cod_empl. Label5 has no keys.
    const QList<std::tuple<TLabel*, const char*, const char*>> llaves{
        {LblCOD_EMPL, "cod_empl", "COD_EMPL"}, {LblNRO_CONT, "cod_empl;nro_cont", "COD_EMPL;NRO_CONT"},
        {LblCOD_CARG, "cod_carg", "COD_CARG"}, {LblCOD_EMRE, "cod_empl", "COD_EMRE"},
        {LblNRO_CORE, "cod_empl", "COD_EMRE"}, {LblCOD_CARR, "cod_carg", "COD_CARR"},
        {LblSecCade, "SEC_CADE", "SEC_CADE"},  {LblCRGREML, "COD_CARE", "CRG_REML"},
        {LblCRGREMR, "COD_CARE", "CRG_REMR"},  {LblCodAute, "cod_empl", "COD_AUTE"}};
    for (const auto& [label, campos, registro] : llaves)
        QInfoAyuda1->CrearLlavesInformacion(QString::fromLatin1(campos), QString::fromLatin1(registro),
                                            label);
}

// Sets the process-wide currency string for the chosen company. With "$" in the session, a company
// whose symbol is "EUR" shows "EUR", and one without a symbol chosen next shows "$" again.
void TFrmNmEncar::AsignarMoneda() {
    TDtmNmEncar* d = Dtm();
    // Saved once, before the first overwrite below. A later capture would take the symbol of some
    // company for the session's own. The test is isNull and not isEmpty, so a session string that
    // is empty but set is not captured again.
    if (gStMonedaSesion.isNull())
        gStMonedaSesion = FormatSettings().CurrencyString;
    QString simbolo;
    // A closed company query or a null currency code leaves simbolo empty, which ends in the
    // session's string.
    TField* moneda = d->QryGnEmpre->Active() ? d->QryGnEmpre->FindField(QStringLiteral("COD_MONE")) : nullptr;
    if (moneda && !moneda->IsNull() && DtmGnLibre) {
        DtmGnLibre->ReConsultar(d->QryGnMoned, {moneda->Value()});
        if (d->QryGnMoned->Active() && !d->QryGnMoned->IsEmpty()) {
            TField* sim = d->QryGnMoned->FieldByName(QStringLiteral("SIM_MONE"));
            if (!sim->IsNull())
                simbolo = sim->AsString().trimmed();
        }
    }
    // A company without a symbol of its own shows amounts with the session's currency string, not
    // with the symbol of the company chosen before it.
    FormatSettings().CurrencyString = simbolo.isEmpty() ? gStMonedaSesion : simbolo;
}

// Captions and values are matched by position, the fifth caption "Porcentaje Cargo" with the fifth
// value "P", so a type is added to both lists at the same place. The letters are the ones stored
// in the record and tested in ValidarParametros and ActivarEmpleadoR.
void TFrmNmEncar::LlenarTiposEncargo() {
    QStringList items{QStringLiteral("Diferencias de Cargos"),
                      QStringLiteral("Funciones/Comisión"),
                      QStringLiteral("Total"),
                      QStringLiteral("Comisión Cambio Sueldo"),
                      QStringLiteral("Porcentaje Cargo"),
                      QStringLiteral("Otros"),
                      QStringLiteral("Sin Separación de Funciones"),
                      QStringLiteral("Asignación de Funciones")};
    QStringList values{QStringLiteral("D"), QStringLiteral("F"), QStringLiteral("T"), QStringLiteral("C"),
                       QStringLiteral("P"), QStringLiteral("O"), QStringLiteral("S"), QStringLiteral("A")};
    // The ninth type is offered only when VAL_TIEM is "S". It goes at the end of both lists, so
    // the eight fixed pairs do not move.
    if (Dtm() && Dtm()->ParametroEncargo(QStringLiteral("VAL_TIEM")).AsString().trimmed() == kS) {
        items << QStringLiteral("Control de Tiempos");
        values << QStringLiteral("L");
    }
    DBRdoGrpTIP_ENCA->SetItems(items);
    DBRdoGrpTIP_ENCA->SetValues(values);
}

void TFrmNmEncar::ValidarNitFijo(qint16 empresa) {
    // Cleared before any early return, so that a result for the company chosen before is never
    // carried over to this one.
    gBoEmpresaNitFijo = false;
    gBoRechazoAusentismo = false;
    // Without a fixed tax number in the installation no company is the fixed one.
    if (gInNitFijo <= 0)
        return;
    // CdsTempo is a shared work dataset, so its former text is cleared first and it is closed at
    // the end. The query asks for code and tax number together: a row exists only if this company
    // has the fixed number, and only whether there is a row matters.
    SClientDataSet* t = Dtm()->CdsTempo;
    t->Close();
    t->SQL()->Clear();
    t->SQL()->Add(QStringLiteral("select nit_empr"));
    t->SQL()->Add(QStringLiteral("from gn_empre"));
    t->SQL()->Add(QStringLiteral("where cod_empr = :P_COD_EMPR"));
    t->SQL()->Add(QStringLiteral("and nit_empr = :P_NIT_EMPR"));
    t->ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(empresa);
    t->ParamByName(QStringLiteral("P_NIT_EMPR"))->SetAsLargeInt(gInNitFijo);
    t->Open();
    gBoEmpresaNitFijo = !t->IsEmpty();
    t->Close();
}

// A closed company dataset or a null country gives 0, which counts as a country other than 6. The
// employee query is always rebuilt from the saved text, never from the current one: after a
// company of country 6 the current text holds "<>" and the original "=" could not be told from it.
void TFrmNmEncar::AsignarPaisEmpresa() {
    TField* pais = CdsGnEmpre->Active() ? CdsGnEmpre->FindField(QStringLiteral("PAI_EMPR")) : nullptr;
    gSmPaisEmpresa = pais && !pais->IsNull() ? qint16(pais->AsInteger()) : qint16(0);
    // The data module's own text is kept the first time, so that a company of another country
    // finds it again after a company of country 6.
    SClientDataSet* q = Dtm()->QryEmplTipcarg;
    // A flag of its own marks the text as saved, so an empty text would not be taken for one not
    // yet saved.
    if (!FConsultaGuardada) {
        FConsultaEmplTipcarg = q->CommandText();
        FConsultaGuardada = true;
    }
    const QString texto = ConsultaEmplTipcargPais(FConsultaEmplTipcarg, gSmPaisEmpresa);
    // The query is closed only when its text really changes. Moving between two companies that
    // need the same text leaves it open or closed as it was, and it is not reopened here.
    if (q->CommandText() != texto) {
        q->Close();
        q->SetCommandText(texto);
    }
}

QString TFrmNmEncar::VerBrenFlags(const QString& codigo) {
    return Dtm()->VerBrenFlags(codigo);
}

// Flag 008 stays on the form and reaches the rules through the view's VarBrenf; the other three
// are stored in the data module. Flag 220 is reduced to a boolean that only "S" makes true, while
// the others keep their text for readers to compare.
void TFrmNmEncar::LeerBanderas() {
    TDtmNmEncar* d = Dtm();
    gStVarBrenf = VerBrenFlags(QStringLiteral("Q0000008"));
    d->gStIndDian = VerBrenFlags(QStringLiteral("Q0000017"));
    d->gBoBrenf220 = VerBrenFlags(QStringLiteral("Q0000220")) == kS;
    d->gStBrenf224 = VerBrenFlags(QStringLiteral("Q0000224"));
}

// ---------------------------------------------------------------------------------------------
// Data, state and tab changes

std::array<TFrmNmEncar::TVistaArbol, 3> TFrmNmEncar::VistasArbol() {
    // A double click on the destination or the replaced tree takes its node as the record's
    // level; the employee's tree takes nothing.
    return {{{"COD_ARBG", "RMT_NIVG", "IDE_ARBG", VirtualStringTree1,
              [this](QObject* s) { VirtualStringTree1DblClick(s); }},
             {"COD_ARBO", "RMT_NIVE", "IDE_ARBO", VirtualStringTree2, [](QObject*) {}},
             {"COD_ARBR", "RMT_NIVR", "IDE_ARBR", VirtualStringTree3,
              [this](QObject* s) { VirtualStringTree3DblClick(s); }}}};
}

// A data source passes a null Field when the whole record may have changed and a field when just
// that one did. The parameters are checked in both cases, because the record's type takes part in
// them. The trees follow single fields here; UbicarArbolesRegistro places them for a whole record.
void TFrmNmEncar::dtsFrmDataChange(TDataSource* Sender, TField* Field) {
    TfrmFormaMaestro::dtsFrmDataChange(Sender, Field);
    ValidarParametros();
    // The three tree views follow their tree code (loaded anew) and their level record (its node
    // selected) through the tree data module.
    if (!Field || !DtmGnArbol)
        return;
    const qint16 empresa = qint16(Application().Tag);
    const QString bi = QStringLiteral("BI");
    // A field touches just the view it belongs to: a new COD_ARBR reloads VirtualStringTree3, a
    // new RMT_NIVR selects a node in it. For the level, the tree code is read from the same
    // dataset, so that the node is sought in the record's own tree. A level set to null keeps the
    // current selection.
    for (const TVistaArbol& v : VistasArbol()) {
        if (Field->FieldName().compare(QLatin1String(v.arbol), Qt::CaseInsensitive) == 0) {
            DtmGnArbol->CargarArbol(0, Servidor(), bi, v.dobleClick, qint16(Field->AsInteger()), empresa,
                                    v.vista);
        } else if (Field->FieldName().compare(QLatin1String(v.nivel), Qt::CaseInsensitive) == 0 &&
                   !Field->IsNull()) {
            const TField* arbol = Field->DataSet()->FindField(QLatin1String(v.arbol));
            DtmGnArbol->UbicarNodo(Servidor(), v.vista, bi, Field->AsInteger(), v.dobleClick,
                                   arbol ? qint16(arbol->AsInteger()) : qint16(0), empresa);
        }
    }
}

// Places the three views for the whole current record. Each tree is loaded before its node is
// sought, since the node has to be there to be selected. Nothing happens while the master query is
// closed.
void TFrmNmEncar::UbicarArbolesRegistro() {
    TDataSet* q = Dtm() ? Dtm()->QryNmEncar : nullptr;
    if (!DtmGnArbol || !q || !q->Active())
        return;
    const qint16 empresa = qint16(Application().Tag);
    const QString bi = QStringLiteral("BI");
    for (const TVistaArbol& v : VistasArbol()) {
        const TField* arbol = q->FindField(QLatin1String(v.arbol));
        const TField* nivel = q->FindField(QLatin1String(v.nivel));
        const TField* ide = q->FindField(QLatin1String(v.identificador));
        const qint16 codArbo = arbol && !arbol->IsNull() ? qint16(arbol->AsInteger()) : qint16(0);
        // A record without a tree shows an empty view, never the tree of the record before it.
        DtmGnArbol->CargarArbol(0, Servidor(), bi, v.dobleClick, codArbo, empresa, v.vista);
        // The tree stays on view with no node sought, and the loop goes on, because the other two
        // views have levels of their own.
        if (!nivel || nivel->IsNull())
            continue;
        // The record's own identifier is preferred and "BI" is used when it is blank.
        const QString identificador = ide && !ide->IsNull() ? ide->AsString().trimmed() : QString();
        DtmGnArbol->UbicarNodo(Servidor(), v.vista, identificador.isEmpty() ? bi : identificador,
                               nivel->AsInteger(), v.dobleClick, codArbo, empresa);
    }
}

void TFrmNmEncar::dtsFrmStateChange(TDataSource*) {
    // A state change comes from inside the dataset's own work: nothing of it may escape.
    try {
        TDataSet* ds = Dtm() ? Dtm()->QryNmEncar : nullptr;
        if (!ds)
            return;
        const TDataSetState st = ds->State();
        // Outside editing the employee's code and contract are locked and the first tab is shown.
        // Edit state changes nothing here, so those fields stay as the rules left them.
        if (st == dsInactive || st == dsBrowse) {
            ActivarDbEdit(Edt(QStringLiteral("NRO_CONT")), false, ColorInfo());
            ActivarDbEdit(Edt(QStringLiteral("COD_EMPL")), false, ColorInfo());
            QPField1->SetEnabled(false);
            // This may run PageControl1Change, but harmlessly: BorrarDatEmple needs an edit or
            // insert state, and the period check needs a tab beyond the second.
            PageControl1->setCurrentIndex(0);
        } else if (st == dsInsert) {
            // A new record has no levels yet, so the nodes of the record shown before must not
            // stay on view.
            VirtualStringTree1->clear();
            VirtualStringTree2->clear();
            VirtualStringTree3->clear();
        }
    } catch (const std::exception& e) {
        qWarning("Maestro de Encargos: cambio de estado: %s", e.what());
    }
}

void TFrmNmEncar::PageControl1Change(QObject*) {
    // Does nothing unless the record is being edited and an absence rejection is pending. It comes
    // first so that the period check below works on the record after the clearing.
    BorrarDatEmple();
    // From the third tab on, the payment period is checked against the end of the employee's
    // transitory plan position (the check informs, it never refuses).
    TDtmNmEncar* d = Dtm();
    if (d && PageControl1->currentIndex() > 1 && d->QryNmEncar->Active())
        d->ValidaFecTran();
}

// ---------------------------------------------------------------------------------------------
// Controls and grid columns

QColor TFrmNmEncar::ColorVentana() {
    // This and the next two colours are read from the application's palette at each call, so they
    // follow a change of theme. Callers use them as signs: window for open fields, information for
    // locked ones.
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor TFrmNmEncar::ColorInfo() {
    return QApplication::palette().color(QPalette::Active, QPalette::ToolTipBase);
}

QColor TFrmNmEncar::ColorBordeInactivo() {
    return QApplication::palette().color(QPalette::Inactive, QPalette::Mid);
}

QColor TFrmNmEncar::ColorGrisClaro() {
    return QColor(0xE9, 0xE9, 0xE9);
}

// The name is upper-cased, so the map's keys must be upper case and callers may spell freely:
// "DTfNMbEscarR" finds DTFNMBESCARR. An unknown field gives null, which callers either test or
// pass to ActivarDbEdit.
TDBEdit* TFrmNmEncar::Edt(const QString& campo) const {
    return FEdits.value(campo.toUpper());
}

TLabel* TFrmNmEncar::Lbl(const QString& campo) const {
    return FLabels.value(campo.toUpper());
}

// Accepts a null widget, so an Edt result can be passed straight in. Only the background role is
// changed on a copy of the widget's palette, which keeps its other colours; an invalid colour
// changes the enabled state alone.
void TFrmNmEncar::ActivarDbEdit(QWidget* pDbEdit, bool pBoActivar, const QColor& pColor) {
    if (!pDbEdit)
        return;
    pDbEdit->setEnabled(pBoActivar);
    if (pColor.isValid()) {
        QPalette p = pDbEdit->palette();
        p.setColor(QPalette::Base, pColor);
        pDbEdit->setPalette(p);
    }
}

// Gives the column's index in the grid model, the first match without regard to case, or -1.
// Callers have to test for -1 before they use it as an index.
int TFrmNmEncar::BuscarColumnaGrilla(const QString& campo) const {
    const std::vector<TColumn>& columns = DBGFrm->GridModel()->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].FieldName.compare(campo, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Fields that are not in the grid are skipped, so the same lists can serve edits and columns. The
// model is told once, after the last column, and not once per field.
void TFrmNmEncar::ConfigurarColumnasGrilla(const QStringList& campos, const QColor& color, bool soloLectura) {
    TDBGridModel* model = DBGFrm->GridModel();
    for (const QString& campo : campos) {
        const int i = BuscarColumnaGrilla(campo);
        if (i < 0)
            continue;
        model->Column(i).ReadOnly = soloLectura;
        model->Column(i).Color = color;
    }
    model->ColumnsChanged();
}

void TFrmNmEncar::ValidarParametros() {
    TDtmNmEncar* d = Dtm();
    if (!d)
        return;
    auto par = [d](const char* c) { return d->ParametroEncargo(QString::fromLatin1(c)); };
    // The type comes from the shown record and is empty when the query is closed, in which case
    // only VAL_OCUP counts.
    const QString tipo = TextoCampo(d->QryNmEncar, QStringLiteral("TIP_ENCA"));
    const bool r = par("VAL_OCUP").AsString().trimmed() == kN || tipo == QLatin1String("F") ||
                   tipo == QLatin1String("L");
    const Variant usaNomb = par("USA_NOMB");
    const QString usa = usaNomb.IsEmptyOrNull() ? QString() : usaNomb.AsString().trimmed();
    // Exactly one of three look-up buttons is shown. With VAL_OCUP "N", or type "F" or "L",
    // USA_NOMB "N" shows QPFldReemplazo and USA_NOMB "S" shows QPFContratos. In the other cases, a
    // blank USA_NOMB included, QPFNmEncar stays.
    TQPField* visible = QPFNmEncar;
    if (usa == kN && r)
        visible = QPFldReemplazo;
    else if (usa == kS && r)
        visible = QPFContratos;
    for (TQPField* b : {QPFldReemplazo, QPFNmEncar, QPFContratos})
        b->SetVisible(b == visible);
    // Flag 224 only opens these buttons. Any other value leaves them as ActivarEmpleadoR set them
    // for the record's type.
    if (d->gStBrenf224 == kS)
        for (TQPField* b : {QPFldCOD_CARR, QPFieldCrgRemr, QPFCOD_ECRA})
            b->SetEnabled(true);

    const Variant manPlan = par("MAN_PLAN");
    // An empty or null MAN_PLAN counts as "S", so the plan's states stay open until the parameter
    // says otherwise.
    const bool b = manPlan.IsEmptyOrNull() || manPlan.AsString().trimmed() == kS;
    // The plan's states follow MAN_PLAN only while flag 008 leaves them free.
    if (gStVarBrenf == kN) {
        DBRGIND_PLAN->setEnabled(b);
        QPFldCOD_ECPN->SetEnabled(b);
        QPFldCOD_EPRN->SetEnabled(b);
        for (const QString& campo : {QStringLiteral("COD_ECPN"), QStringLiteral("COD_EPRN")})
            ActivarDbEdit(Edt(campo), b, b ? ColorVentana() : ColorBordeInactivo());
    }
}

// Form edits and grid columns show the same record, so both are set here and have to stay in
// agreement. The first group of edits changes only its enabled state and keeps its colour; the
// second takes the colour too. CRG_REML is read-only in the grid whatever the argument.
void TFrmNmEncar::ActivarEmpleado(bool pBoActivar) {
    const QColor k = pBoActivar ? ColorVentana() : ColorInfo();
    for (const QString& campo :
         {QStringLiteral("NRO_CONT"), QStringLiteral("SUE_BASI"), QStringLiteral("CON_FIJ1"),
          QStringLiteral("CON_FIJ2"), QStringLiteral("CON_FIJ3"), QStringLiteral("COD_ESCA")})
        if (TDBEdit* e = Edt(campo))
            e->setEnabled(pBoActivar);
    for (const QString& campo :
         {QStringLiteral("RMT_PLAN"), QStringLiteral("COD_CARG"), QStringLiteral("DtfNmbCargo")})
        ActivarDbEdit(Edt(campo), pBoActivar, k);
    QPFldCOD_CARG->SetEnabled(pBoActivar);
    ConfigurarColumnasGrilla({QStringLiteral("NRO_CONT"), QStringLiteral("RMT_PLAN"),
                              QStringLiteral("COD_CARG"), QStringLiteral("SUE_BASI"),
                              QStringLiteral("CON_FIJ1"), QStringLiteral("CON_FIJ2"),
                              QStringLiteral("CON_FIJ3"), QStringLiteral("COD_ESCA")},
                             k, !pBoActivar);
    ConfigurarColumnasGrilla({QStringLiteral("CRG_REML")}, ColorGrisClaro(), true);
}

// Works in layers, each overriding the one before: the general state by pBoActivar, then ACT_SUCF,
// then the record's type. The order must be kept, because type "C" undoes parts of step 1. Types
// without a branch ("S", "A", "L") keep the columns of steps 1 and 2, and their salary edits stay
// as they were.
void TFrmNmEncar::ActivarEmpleadoR(bool pBoActivar) {
    const QColor k = pBoActivar ? ColorVentana() : ColorInfo();
    // 1.
    QPFldReemplazo->SetEnabled(true);
    ActivarDbEdit(Edt(QStringLiteral("COD_EMRE")), true, ColorVentana());
    if (TDBEdit* e = Edt(QStringLiteral("NRO_CONR")))
        e->setEnabled(pBoActivar);
    for (const QString& campo :
         {QStringLiteral("RMT_PLAR"), QStringLiteral("COD_CARR"), QStringLiteral("DtfNmbCargoR")})
        ActivarDbEdit(Edt(campo), pBoActivar, k);
    QPFldCOD_CARR->SetEnabled(pBoActivar);
    QPFieldCrgRemr->SetEnabled(pBoActivar);
    ActivarDbEdit(Edt(QStringLiteral("CRG_REMR")), false, ColorInfo());
    QPFieldCrgRemr->SetEnabled(false);
    // 2.
    ConfigurarColumnasGrilla({QStringLiteral("CRG_REMR")}, ColorGrisClaro(), true);
    ConfigurarColumnasGrilla({QStringLiteral("NRO_CONR"), QStringLiteral("RMT_PLAR"),
                              QStringLiteral("COD_CARR"), QStringLiteral("SUE_BASR"),
                              QStringLiteral("CON_FI1R"), QStringLiteral("CON_FI2R"),
                              QStringLiteral("CON_FI3R"), QStringLiteral("DtfNmbCargoR")},
                             k, !pBoActivar);
    ConfigurarColumnasGrilla({QStringLiteral("COD_EMRE")}, ColorVentana(), false);

    const QStringList sueldos{QStringLiteral("SUE_BASR"), QStringLiteral("CON_FI1R"),
                              QStringLiteral("CON_FI2R"), QStringLiteral("CON_FI3R")};
    // 3.
    if (Dtm() && Dtm()->ParametroEncargo(QStringLiteral("ACT_SUCF")).AsString().trimmed() == kN) {
        // A company that does not type the replaced employee's salary stops here, so no type can
        // open these edits again.
        for (const QString& campo : sueldos)
            ActivarDbEdit(Edt(campo), false, ColorInfo());
        return;
    }
    // 4. By the shown record's type (never a letter left from another record).
    const QChar t = TipoActual();
    if (t == u'F' || t == u'O') {
        for (const QString& campo : sueldos)
            ActivarDbEdit(Edt(campo), pBoActivar, k);
    } else if (t == u'T') {
        // Type "T" locks the base salary and opens the three concepts even when pBoActivar is
        // false; mid(1) is the list without SUE_BASR, its first entry.
        ActivarDbEdit(Edt(QStringLiteral("SUE_BASR")), false, ColorInfo());
        for (const QString& campo : sueldos.mid(1))
            ActivarDbEdit(Edt(campo), true, ColorVentana());
        ConfigurarColumnasGrilla({QStringLiteral("SUE_BASR")}, ColorGrisClaro(), true);
        ConfigurarColumnasGrilla(sueldos.mid(1), ColorVentana(), false);
    } else if (t == u'D') {
        // Type "D" opens the salary and the three concepts, in form and grid, whatever pBoActivar
        // says.
        for (const QString& campo : sueldos)
            ActivarDbEdit(Edt(campo), true, ColorVentana());
        ConfigurarColumnasGrilla(sueldos, ColorVentana(), false);
    } else if (t == u'C') {
        // Type "C" turns the roles round: the position is entered directly, so its code, name and
        // CRG_REMR are opened and the replaced employee, opened in step 1, is locked together with
        // its look-up button.
        for (const QString& campo : sueldos)
            ActivarDbEdit(Edt(campo), true, ColorVentana());
        ConfigurarColumnasGrilla(
            {QStringLiteral("COD_CARR"), QStringLiteral("DtfNmbCargoR"), QStringLiteral("CRG_REMR")},
            ColorVentana(), false);
        ConfigurarColumnasGrilla({QStringLiteral("COD_EMRE")}, ColorGrisClaro(), true);
        QPFldReemplazo->SetEnabled(false);
        ActivarDbEdit(Edt(QStringLiteral("COD_EMRE")), false, ColorInfo());
        ActivarDbEdit(Edt(QStringLiteral("COD_CARR")), true, ColorVentana());
        for (TQPField* b : {QPFldCOD_CARR, QPFCOD_ECRA, QPFieldCrgRemr})
            b->SetEnabled(true);
        ActivarDbEdit(Edt(QStringLiteral("CRG_REMR")), true, ColorVentana());
    } else if (t == u'P') {
        // Type "P" is the opposite of "C": the replaced employee is chosen and the position is
        // locked along with its look-ups. Salary and concepts follow pBoActivar, as for "F" and
        // "O".
        for (const QString& campo : sueldos)
            ActivarDbEdit(Edt(campo), pBoActivar, k);
        ConfigurarColumnasGrilla(
            {QStringLiteral("COD_CARR"), QStringLiteral("DtfNmbCargoR"), QStringLiteral("CRG_REMR")},
            ColorGrisClaro(), true);
        ConfigurarColumnasGrilla({QStringLiteral("COD_EMRE")}, ColorVentana(), false);
        QPFldReemplazo->SetEnabled(true);
        ActivarDbEdit(Edt(QStringLiteral("COD_CARR")), false, ColorInfo());
        ActivarDbEdit(Edt(QStringLiteral("CRG_REMR")), false, ColorInfo());
        for (TQPField* b : {QPFieldCrgRemr, QPFldCOD_CARR, QPFCOD_ECRA})
            b->SetEnabled(false);
        ActivarDbEdit(Edt(QStringLiteral("COD_EMRE")), true, ColorVentana());
    }
}

// Returns null and sets the index to -1 for a null page or one that is not inside a tab widget.
// The index pointer itself may be null.
QTabWidget* TFrmNmEncar::PaginaDe(QWidget* page, int* index) {
    // A tab's page sits in the tab widget's stack.
    QWidget* stack = page ? page->parentWidget() : nullptr;
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (index)
        *index = tabs ? tabs->indexOf(page) : -1;
    return tabs;
}

// Controls are found by names built from the number: concept 5 of the employee uses LblCON_FIJ5
// and DBEdtCON_FIJ5, that of the replaced one LblCON_FI5R and DBEdtCON_FI5R. Renaming a component
// breaks the link silently, because one that is not found is skipped.
void TFrmNmEncar::HabilitarConceptoFijo(int numero, const QString& nombre, bool visible,
                                        const QString& tipEmpl) {
    const bool empleado = tipEmpl == QLatin1String("E");
    const QString label =
        empleado ? QStringLiteral("LblCON_FIJ%1").arg(numero) : QStringLiteral("LblCON_FI%1R").arg(numero);
    const QString edit = empleado ? QStringLiteral("DBEdtCON_FIJ%1").arg(numero)
                                  : QStringLiteral("DBEdtCON_FI%1R").arg(numero);
    if (auto* l = FindComponentAs<TLabel>(label)) {
        l->setVisible(visible);
        l->SetCaption(nombre);
    }
    if (auto* e = FindComponentAs<TDBEdit>(edit))
        e->setVisible(visible);
    // Only concepts 4 to 8 of the replaced employee have a tab of their own to name and to show or
    // hide.
    if (empleado || numero < 4 || numero > 8)
        return;
    if (auto* tab = qobject_cast<QWidget*>(FindComponent(QStringLiteral("TSConFij%1").arg(numero)))) {
        int index = -1;
        // The tab is hidden through its tab widget, which keeps the page's index, so a later call
        // can find the same page and show it again.
        if (QTabWidget* tabs = PaginaDe(tab, &index); tabs && index >= 0) {
            tabs->setTabVisible(index, visible);
            tabs->setTabText(index, nombre);
        }
    }
}

// Empties the employee's side after a rejected absence. Both conditions are needed; if the record
// is not being edited the flag stays set, and a later call during editing still clears the fields.
void TFrmNmEncar::BorrarDatEmple() {
    TDataSet* ds = Dtm() ? Dtm()->QryNmEncar : nullptr;
    if (!Editando(ds) || !gBoRechazoAusentismo)
        return;
    QStringList campos{QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"), QStringLiteral("COD_CARG"),
                       QStringLiteral("SUE_BASI")};
    for (int n = 1; n <= 8; ++n)
        campos << QStringLiteral("CON_FIJ%1").arg(n);
    // Codes are cleared together with the names shown for them, so that no name is left beside an
    // empty code. Fields the dataset does not have are skipped.
    campos << QStringLiteral("COD_ESCA") << QStringLiteral("COD_ESCR") << QStringLiteral("COD_ECPA")
           << QStringLiteral("COD_ECPN") << QStringLiteral("RMT_PLAN") << QStringLiteral("DtfNmbEmpleado")
           << QStringLiteral("DtfApeEmpleado") << QStringLiteral("DtfCodInte")
           << QStringLiteral("DtfNmbCargo") << QStringLiteral("DtfNmbEscar") << QStringLiteral("DTfNMbEscarR")
           << QStringLiteral("DtfNmbEscarPA") << QStringLiteral("DtfNmbEscarPN");
    for (const QString& campo : campos)
        if (TField* f = ds->FindField(campo))
            f->Clear();
    // Dropped only after the clearing, so that the next tab change does not wipe an employee
    // entered since.
    gBoRechazoAusentismo = false;
}
