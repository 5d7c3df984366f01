/*
 * Sets up the data module for job assignments and holds its general services. The constructor
 * resets the shared module state, creates datasets, fields and report objects, then binds the
 * record's events to the rule methods, so the rules run as side effects of dataset activity.
 * Server traffic goes through the one connection handed to SetRemoteServer, which has to arrive
 * before a statement is run. Screen updates go through the current view, with a built-in one
 * standing in while no form is attached.
 */
#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UQBOPeriodos.h"
#include "module/SessionArgs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/Strings.h"
#include "platform/ui/Application.h"
#include "remote/RemoteConnection.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

TDtmNmEncar* DtmNmEncar = nullptr;

// These values belong to the loaded module, not to one instance: constructing a second data module
// resets them for the first one as well.
TUbicacion gUbicacionContrato;
TUbicacion gUbicacionReemplazo;
bool gBoCalcNombres = false;
bool gBoRechazoAusentismo = false;
QChar gChTipEnca;

namespace {

// The environment is read once, at construction; an empty variable counts as unset.
// SetCarpetaVersion can still change the folder before AbrirIni uses it.
QString CarpetaVersionPorDefecto() {
    const QString env = qEnvironmentVariable("ZEL_VERSION_DIR");
    if (!env.isEmpty())
        return env;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("tervix/version"));
}

} // namespace

TDtmNmEncar::TDtmNmEncar(QObject* owner)
    : QObject(owner), FVistaSinForma(std::make_unique<TNmEncarVistaSinForma>()),
      FCarpetaVersion(CarpetaVersionPorDefecto()) {
    setObjectName(QStringLiteral("DtmNmEncar"));
    // The first living instance keeps the global pointer. A second one leaves it alone, and the
    // destructor clears it only for the instance it names.
    if (!DtmNmEncar)
        DtmNmEncar = this;
    // A new session starts from clean module state.
    gUbicacionContrato = {};
    gUbicacionReemplazo = {};
    gBoCalcNombres = false;
    gBoRechazoAusentismo = false;
    gChTipEnca = QChar();

    // The order matters: CrearReportes copies dataset pointers into its links, and
    // DataModuleCreate dereferences datasets and looks up fields by name, so both must follow the
    // creation steps.
    CrearDatasets();
    CrearCamposNmEncar();
    CrearReportes();
    EnviarNotificacion = [this](const QString& pStTipMail) { NotificarEncargo(pStTipMail); };
    // Loaded runs before DataModuleCreate, so whatever it triggers does not reach the handlers
    // bound there.
    for (TClientDataSet* ds : Datasets())
        ds->Loaded();
    DataModuleCreate(this);
}

TDtmNmEncar::~TDtmNmEncar() {
    if (DtmNmEncar == this)
        DtmNmEncar = nullptr;
}

void TDtmNmEncar::CrearReportes() {
    // Helper objects are parented to the data module, so Qt deletes them with it and no destructor
    // code is needed.
    auto nuevo = [this](const char* name) {
        auto* o = new QObject(this);
        o->setObjectName(QString::fromLatin1(name));
        return o;
    };
    frxRNmEncar = CrearReporteEncargos();
    frxPDFExport1 = nuevo("frxPDFExport1");
    auto enlace = [&](const char* name, const char* userName, TDataSet* ds) {
        QObject* o = nuevo(name);
        o->setProperty("UserName", QString::fromLatin1(userName));
        // The dataset is stored as a plain QObject pointer, so a reader must ask the property for
        // that type and cast it back. The link does not own the dataset.
        o->setProperty("DataSet", QVariant::fromValue(static_cast<QObject*>(ds)));
        return o;
    };
    frxDBQryNmEncar = enlace("frxDBQryNmEncar", "QryNmEncar", QryNmEncar);
    frxDBQryGnEmpre = enlace("frxDBQryGnEmpre", "QryGnEmpre", QryGnEmpre);
    frxDBQryBiEmpleR = enlace("frxDBQryBiEmpleR", "QryBiEmpleR", QryBiEmpleR);
}

void TDtmNmEncar::DataModuleCreate(QObject* Sender) {
    (void)Sender;
    QryNmEncar->AfterScroll = [this](TDataSet* ds) { QryNmEncarAfterScroll(ds); };
    QryNmEncar->BeforePost = [this](TDataSet* ds) { QryNmEncarBeforePost(ds); };
    QryNmEncar->SetSaveUnit(true); // the record check, the apply and its dependent rows commit as one
    QryNmEncar->BeforeInsert = [this](TDataSet* ds) { QryNmEncarBeforeInsert(ds); };
    QryNmEncar->OnNewRecord = [this](TDataSet* ds) { QryNmEncarNewRecord(ds); };
    QryNmEncar->AfterEdit = [this](TDataSet* ds) { QryNmEncarAfterEdit(ds); };
    QryNmEncar->AfterCancel = [this](TDataSet* ds) { QryNmEncarAfterCancel(ds); };
    QryNmEncar->BeforeEdit = [this](TDataSet* ds) { QryNmEncarBeforeEdit(ds); };
    QryNmEncar->BeforeDelete = [this](TDataSet* ds) { QryNmEncarBeforeDelete(ds); };
    QryNmEncar->BeforeApplyUpdates = [this](TClientDataSet* ds, Variant& o) {
        QryNmEncarBeforeApplyUpdates(ds, o);
    };
    QryNmEncar->AfterApplyUpdates = [this](TClientDataSet* ds, Variant& o) {
        QryNmEncarAfterApplyUpdates(ds, o);
    };
    // Field rules are set directly on the field object, so this column and TIP_ENCA below must
    // already exist.
    QryNmEncar->FieldByName(QStringLiteral("IND_ESTA"))->OnValidate = [this](TField* f) {
        QryNmEncarIND_ESTAValidate(f);
    };
    // Exact, case-sensitive match: "ac" leaves the personnel movement off.
    gBoMovimientoAC = HostArgument(4) == QLatin1String("AC");
    TField* tipEnca = QryNmEncar->FieldByName(QStringLiteral("TIP_ENCA"));
    tipEnca->OnValidate = [this](TField* f) { QryNmEncarTIP_ENCAValidate(f); };
    tipEnca->OnChange = [this](TField* f) { QryNmEncarTIP_ENCAChange(f); };

    QryNmEncar->OnReconcileError = [this](TClientDataSet* ds, EReconcileError& e, TUpdateKind k,
                                          TReconcileAction& a) { QryNmEncarReconcileError(ds, e, k, a); };
    QryAcPlant->OnReconcileError = [this](TClientDataSet* ds, EReconcileError& e, TUpdateKind k,
                                          TReconcileAction& a) { QryAcPlantReconcileError(ds, e, k, a); };
    QryBiEmple->OnReconcileError = [this](TClientDataSet* ds, EReconcileError& e, TUpdateKind k,
                                          TReconcileAction& a) { QryBiEmpleReconcileError(ds, e, k, a); };
    QryNmDeenc->OnReconcileError = [this](TClientDataSet* ds, EReconcileError& e, TUpdateKind k,
                                          TReconcileAction& a) { QryNmDeencReconcileError(ds, e, k, a); };
    // The payroll-period checker runs its queries on QryTemporal.
    QBOPeriodos = new TQBOPeriodos(this, QryTemporal);
}

void TDtmNmEncar::SetRemoteServer(IAppServer* server) {
    // The pointer is also kept here because EjecutarSQL calls the server directly instead of
    // through a dataset. It is not owned, so pass nullptr before the server object goes away.
    FRemoteServer = server;
    for (TClientDataSet* ds : Datasets())
        ds->SetRemoteServer(server);
}

void TDtmNmEncar::SetVista(INmEncarVista* vista) {
    // Assigned first because Vista() below must already resolve to the new view, or to the
    // built-in one for nullptr. The view is not owned, so a form must detach with nullptr before
    // it is destroyed.
    FVista = vista;
    if (TField* f = QryNmEncar->FindField(QStringLiteral("DtfNmbEmpresa")))
        f->SetLookupDataSet(Vista().CdsGnEmpre());
}

qint16 TDtmNmEncar::Empresa() {
    // The tag is narrowed to 16 bits, so company numbers have to stay within 32767.
    return qint16(Application().Tag);
}

// ---------------------------------------------------------------------------------------------
// Statements through the server

void TDtmNmEncar::EjecutarSQL(const QString& pStSQL, const VariantList& pParams) {
    if (!FRemoteServer)
        throw EDatabaseError(
            QStringLiteral("%1: no hay conexión con el servidor de aplicaciones").arg(objectName()));
    // The call takes one flat list with the statement at index 0: a statement with two values
    // sends three entries.
    VariantList in;
    in.reserve(pParams.size() + 1);
    in.append(pStSQL);
    in.append(pParams);
    Variant out;
    QString error;
    // Zero is the only result accepted as success. For anything else the server's text becomes the
    // exception message, with a general sentence when that text is empty.
    const Variant result = CallByName(*FRemoteServer, QStringLiteral("EjecutarSQL"), Variant(in), out, error);
    // A missing result is a failure too: nothing may pass as done that the server did not confirm.
    if (result.IsEmptyOrNull() || result.AsInteger() != 0)
        throw Exception(error.isEmpty()
                            ? QStringLiteral("El servidor no confirmó la ejecución de la instrucción.")
                            : error);
}

void TDtmNmEncar::EjecutarSQL(const TStringList& pSQL, const VariantList& pParams) {
    EjecutarSQL(pSQL.Text(), pParams);
}

// ---------------------------------------------------------------------------------------------
// The module's INI key

bool TDtmNmEncar::AbrirIni() {
    // Each call advances one step on a new installation: the first creates the folder and answers
    // false, the second creates an empty nomina.ini and answers false, and the third finds no key
    // and raises. gStCodEsca changes only when a value is read.
    try {
        QDir dir(FCarpetaVersion);
        if (!dir.exists()) {
            if (!QDir().mkpath(FCarpetaVersion))
                throw EInOutError(QStringLiteral("No se pudo crear la carpeta %1").arg(FCarpetaVersion));
            return false;
        }
        const QString file = dir.filePath(QStringLiteral("nomina.ini"));
        if (!QFile::exists(file)) {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly))
                throw EInOutError(QStringLiteral("No se pudo crear el archivo %1").arg(file));
            return false;
        }
        const TIniFile ini(file);
        const QString value =
            ini.ReadString(QStringLiteral("QNMENCAR"), QStringLiteral("COD_ESCA"), QStringLiteral("ERROR"));
        // "ERROR" is the default passed to ReadString, so a missing section, a missing key and a
        // key that literally holds ERROR all end here.
        if (value == QLatin1String("ERROR"))
            throw Exception(QStringLiteral("Sección Inexistente En El Archivo Plano."));
        gStCodEsca = value;
        return true;
    } catch (const EAbort&) {
        // A silent abort must pass through unchanged; the general handler below would turn it into
        // a visible error.
        throw;
    } catch (const Exception& e) {
        // Failures to create the folder or file are wrapped here too, so callers get a plain
        // Exception and can tell the causes apart only by the message.
        throw Exception(QStringLiteral("Error En La Lectura Del Archivo .INI") + u'\r' + e.Message());
    }
}

// ---------------------------------------------------------------------------------------------
// Company parameters

Variant TDtmNmEncar::ParametroEncargo(const QString& columna) const {
    // Reads the row the dataset currently stands on. The missing cases share one answer, so a
    // caller cannot tell a closed dataset from an unknown column.
    if (!QryNmParen->Active() || QryNmParen->IsEmpty())
        return Variant::Null();
    const TField* f = QryNmParen->FindField(columna);
    return f ? f->Value() : Variant::Null();
}

// ---------------------------------------------------------------------------------------------
// Reconcile handlers

void TDtmNmEncar::QryNmEncarReconcileError(TClientDataSet* DataSet, EReconcileError& E,
                                           TUpdateKind UpdateKind, TReconcileAction& Action) {
    // Action is passed on by reference, so the choice made by the default handler travels back to
    // the apply in progress. The three handlers below work the same way.
    QryNmEncar->NorvaReconcileError(DataSet, E, UpdateKind, Action);
}

void TDtmNmEncar::QryAcPlantReconcileError(TClientDataSet* DataSet, EReconcileError& E,
                                           TUpdateKind UpdateKind, TReconcileAction& Action) {
    QryAcPlant->NorvaReconcileError(DataSet, E, UpdateKind, Action);
}

void TDtmNmEncar::QryBiEmpleReconcileError(TClientDataSet* DataSet, EReconcileError& E,
                                           TUpdateKind UpdateKind, TReconcileAction& Action) {
    QryBiEmple->NorvaReconcileError(DataSet, E, UpdateKind, Action);
}

void TDtmNmEncar::QryNmDeencReconcileError(TClientDataSet* DataSet, EReconcileError& E,
                                           TUpdateKind UpdateKind, TReconcileAction& Action) {
    QryNmDeenc->NorvaReconcileError(DataSet, E, UpdateKind, Action);
}

// ---------------------------------------------------------------------------------------------
// Moving to another record

void TDtmNmEncar::QryNmEncarAfterScroll(TDataSet* DataSet) {
    (void)DataSet;
    // The replaced placement belongs to the record it was copied for.
    gUbicacionReemplazo = {};
    // The form's controls follow the shown record's type and state.
    auto texto = [this](const char* campo) {
        // A missing column, a null and a blank all read as empty text, and trimming lets a padded
        // "T " match "T". On an empty dataset no type matches, so the type-dependent controls are
        // switched off.
        const TField* f = QryNmEncar->FindField(QString::fromLatin1(campo));
        return f && !f->IsNull() ? f->AsString().trimmed() : QString();
    };
    const QString tipo = texto("TIP_ENCA");
    // For type T with ENC_ATRA "S", unicoYNovedad is true but tipoActualizacion false; with
    // ENC_ATRA "N" or null both are true. For type D both are false and porDiferencia is true.
    const bool totalOComision = tipo == QLatin1String("T") || tipo == QLatin1String("C");
    INmEncarVista::TControlesRegistro c;
    // A late assignment keeps the update type it was given.
    c.tipoActualizacion = totalOComision && texto("ENC_ATRA") != QLatin1String("S");
    c.unicoYNovedad = totalOComision;
    c.revocacion = texto("IND_ESTA") == QLatin1String("R");
    c.porDiferencia = tipo == QLatin1String("D");
    c.horasReemplazo = tipo == QLatin1String("L");
    Vista().ControlesRegistro(c);
    // A pass over the records with the controls disabled (an export, a group command) does not
    // load three trees per record.
    if (!QryNmEncar->ControlsDisabled())
        Vista().UbicarArboles();
}
