/*
 * Checks whether a date is open for registration through a chain of queries, each feeding the
 * next. ValidarPeriodo first finds the period that holds the date, going back from period kind to
 * prototype group to contract where a code is still -1. It then weighs the block flag read on the
 * way against the rows set up for the period and the user. The queries share one lent dataset, so
 * a result lasts only until the next query. Refusals are thrown, and the codes found stay in the
 * members for the next call.
 */
#include "framework/forms/UQBOPeriodos.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Application.h"

namespace {

// Raised when the contract exists but its COD_GPRO is null. kGrupoNoExiste is for a code without a
// row in NM_GPROT, which includes the -1 that remains when there is no contract.
const QString kSinGrupo = QStringLiteral("No Existe Grupo de Prototipos Definido Para Este Empleado");
const QString kGrupoNoExiste =
    QStringLiteral("Grupo de Prototipos Definido para éste Empleado NO existe en La Base de Datos");
const QString kSinFecha =
    QStringLiteral("ERROR [TQBOPeriodos.ConsultarPeriodo]. No ha definido fecha para validación");
const QString kSinPeriodo =
    QStringLiteral("Periodo de Registro no se ha definido. Consulte al Administrador del Sistema!!!");
// Differs from kBloqueado by a single exclamation mark: this text means NM_PEXUS has no row for
// the date, the other that NM_DPEUS has none for the user or that the flag is S in spite of one.
const QString kBloqueadoSinMaestro =
    QStringLiteral("Periodo de Registro se encuentra bloqueado!!.Consulte al Administrador del Sistema!!!");
const QString kBloqueado =
    QStringLiteral("Periodo de Registro se encuentra bloqueado!!!.Consulte al Administrador del Sistema!!!");
const QString kNoParametrizado = QStringLiteral(
    "El Periodo no ha sido parametrizado en el maestro de Periodos por Usuario - QNmPexus, ó la "
    "Fecha límite para cargue de novedades ya venció…");
const QString kFechaLimite =
    QStringLiteral("La Fecha de Registro supera la fecha máxima de inserciones permitida para el usuario!!!. "
                   "Consulte al Administrador del Sistema!!!");

const QString kBloqueadoS = QStringLiteral("S");
const QString kBloqueadoP = QStringLiteral("P");

} // namespace

// The codes start at 0 while the lookups start only from -1, so Inicializar has to run before a
// check that should find group and period by itself. The dataset is not owned: once it is
// destroyed the QPointer reads as null and Consulta throws.
TQBOPeriodos::TQBOPeriodos(QObject* owner, TClientDataSet* pDataSet) : QObject(owner), FDataset(pDataSet) {}

TQBOPeriodos::~TQBOPeriodos() = default;

// Limits are compared as whole days, so a time of day would push the date past a limit on the same
// day: 45000.75 is stored as 45000, which still equals a limit of 45000.
void TQBOPeriodos::SetFechaValida(TDateTime v) {
    FFechaValida = TDateTime(v.DatePart());
}

TQBOPeriodos& TQBOPeriodos::setCodEmpresa(int pCod_Empr) {
    SetCodEmpresa(pCod_Empr);
    return *this;
}

TQBOPeriodos& TQBOPeriodos::setEmpleado(double pCod_Empl, const QString& pNro_Cont) {
    SetCodEmpleado(pCod_Empl);
    SetNroContrato(pNro_Cont);
    return *this;
}

TQBOPeriodos& TQBOPeriodos::setCodGrupoPrototipos(int pCod_Gpro) {
    SetCodGrupoPrototipos(pCod_Gpro);
    return *this;
}

TQBOPeriodos& TQBOPeriodos::setCodPeriodo(int pCod_Pare) {
    SetCodPeriodo(pCod_Pare);
    return *this;
}

TQBOPeriodos& TQBOPeriodos::setCodUsuario(const QString& pCod_Usua) {
    SetCodUsuario(pCod_Usua);
    return *this;
}

TQBOPeriodos& TQBOPeriodos::setFechaValida(TDateTime pFecha) {
    SetFechaValida(pFecha);
    return *this;
}

TQBOPeriodos& TQBOPeriodos::setDataset(TClientDataSet* pDataSet) {
    SetDataset(pDataSet);
    return *this;
}

TQBOPeriodos& TQBOPeriodos::Inicializar() {
    FCodEmpresa = -1;
    FCodEmpleado = -1;
    FNroContrato.clear();
    FCodGrupoPrototipos = -1;
    FCodPeriodo = -1;
    FFechaValida = TDateTime();
    FBloqueoNovedades.clear();
    return *this;
}

// ---------------------------------------------------------------------------------------------

TClientDataSet& TQBOPeriodos::Consulta(const QString& sql) {
    // Each caller gets a reference to the same dataset, and closing it here ends the previous
    // result. A method must therefore read the fields it needs before it calls another one that
    // queries.
    if (!FDataset)
        throw Exception(QStringLiteral("ERROR [TQBOPeriodos]. No se ha asignado el conjunto de datos de las "
                                       "consultas"));
    FDataset->Close();
    FDataset->SetCommandText(sql);
    return *FDataset;
}

// ConsultarPeriodo must come first, since it fills FCodPeriodo and FBloqueoNovedades, which the
// user check reads. The result is never false: a refusal leaves by exception.
bool TQBOPeriodos::ValidarPeriodo() {
    // The session company is stored in the member, so later checks keep it until Inicializar or a
    // setter changes it.
    if (FCodEmpresa == -1)
        FCodEmpresa = int(Application().Tag);
    ConsultarPeriodo();
    ConsultarPeriodosUsuario();
    return true;
}

void TQBOPeriodos::ConsultarPeriodo() {
    // Cleared before anything can throw, so a refused check does not leave the flag of an earlier
    // period readable through BloqueoNovedades.
    FBloqueoNovedades.clear();
    // A known period kind skips the group and contract queries, even one found for an earlier
    // employee; that is why Inicializar belongs between two employees.
    if (FCodPeriodo == -1)
        ConsultarGrupoPrototipos();
    // Tested after the group lookup, so an employee without a group is told of that before a
    // missing date.
    if (FFechaValida.IsZero())
        throw Exception(kSinFecha);
    TClientDataSet& q =
        Consulta(QStringLiteral("SELECT NUM_PERI, FEC_DESD, FEC_HAST, BLO_NOVE, PER_CIER FROM NM_PERIO WHERE "
                                "COD_EMPR = :pCOD_EMPR AND "
                                "COD_PARE = :pCOD_PARE AND FEC_DESD <= :pFECHA AND FEC_HAST >= :pFECHA"));
    q.ParamByName(QStringLiteral("pCOD_EMPR"))->SetAsSmallInt(FCodEmpresa);
    q.ParamByName(QStringLiteral("pCOD_PARE"))->SetAsFloat(FCodPeriodo);
    q.ParamByName(QStringLiteral("pFECHA"))->SetAsDate(FFechaValida);
    q.Open();
    if (q.IsEmpty())
        throw Exception(kSinPeriodo);
    // If several periods cover the date, the first row returned decides. The trimming lets a
    // blank-padded flag match the one-letter constants.
    q.First();
    FBloqueoNovedades = q.FieldByName(QStringLiteral("BLO_NOVE"))->AsString().trimmed();
}

void TQBOPeriodos::ConsultarGrupoPrototipos() {
    if (FCodGrupoPrototipos == -1)
        ConsultarContrato();
    TClientDataSet& q = Consulta(QStringLiteral(
        "SELECT COD_PARE FROM NM_GPROT WHERE COD_EMPR = :pCOD_EMPR AND COD_GPRO = :pCOD_GPRO"));
    q.ParamByName(QStringLiteral("pCOD_EMPR"))->SetAsSmallInt(FCodEmpresa);
    q.ParamByName(QStringLiteral("pCOD_GPRO"))->SetAsFloat(FCodGrupoPrototipos);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        // Back to unknown, so the next check reads the contract again instead of repeating the
        // code that had no row.
        FCodGrupoPrototipos = -1;
        throw Exception(kGrupoNoExiste);
    }
    FCodPeriodo = q.FieldByName(QStringLiteral("COD_PARE"))->AsInteger();
    q.Close();
}

void TQBOPeriodos::ConsultarContrato() {
    TClientDataSet& q =
        Consulta(QStringLiteral("SELECT COD_GPRO FROM NM_CONTR WHERE COD_EMPR = :pCOD_EMPR AND "
                                "COD_EMPL = :pCOD_EMPL AND NRO_CONT = :pNRO_CONT"));
    q.ParamByName(QStringLiteral("pCOD_EMPR"))->SetAsSmallInt(FCodEmpresa);
    q.ParamByName(QStringLiteral("pCOD_EMPL"))->SetAsFloat(FCodEmpleado);
    q.ParamByName(QStringLiteral("pNRO_CONT"))->SetAsString(FNroContrato);
    q.Open();
    // No contract: the group stays unknown and its lookup refuses it.
    if (!q.IsEmpty()) {
        TField* grupo = q.FieldByName(QStringLiteral("COD_GPRO"));
        if (grupo->IsNull()) {
            q.Close();
            FCodGrupoPrototipos = -1;
            throw Exception(kSinGrupo);
        }
        FCodGrupoPrototipos = grupo->AsInteger();
    }
    q.Close();
}

// Returns quietly for a flag other than S or P: an open period needs no row for the user, and the
// check passes. With S the caller's own text is thrown, with P both callers share one.
void TQBOPeriodos::RechazoSinFila(const QString& bloqueado) const {
    if (FBloqueoNovedades == kBloqueadoS)
        throw Exception(bloqueado);
    if (FBloqueoNovedades == kBloqueadoP)
        throw Exception(kNoParametrizado);
}

void TQBOPeriodos::ConsultarPeriodosUsuario() {
    TClientDataSet& q = Consulta(QStringLiteral("SELECT COD_PARE, FEC_PDES, FEC_PHAS FROM NM_PEXUS WHERE "
                                                "COD_EMPR = :pCOD_EMPR AND COD_PARE = :pCOD_PARE "
                                                "AND FEC_PDES <= :pFECHA AND FEC_PHAS >= :pFECHA"));
    q.ParamByName(QStringLiteral("pCOD_EMPR"))->SetAsSmallInt(FCodEmpresa);
    q.ParamByName(QStringLiteral("pCOD_PARE"))->SetAsInteger(FCodPeriodo);
    q.ParamByName(QStringLiteral("pFECHA"))->SetAsDate(FFechaValida);
    q.Open();
    // Nothing is set up for the date, so the flag alone decides and NM_DPEUS is not read.
    if (q.IsEmpty()) {
        RechazoSinFila(kBloqueadoSinMaestro);
        return;
    }
    ConsultarDetallePeriodosUsuario();
}

void TQBOPeriodos::ConsultarDetallePeriodosUsuario() {
    TClientDataSet& q = Consulta(QStringLiteral(
        "SELECT COD_USUA, FEC_HAST FROM NM_DPEUS WHERE COD_EMPR = :pCOD_EMPR AND COD_PARE = "
        ":pCOD_PARE AND COD_USUA = :pCOD_USUA AND FEC_PDES <= :pFECHA AND FEC_PHAS >= :pFECHA"));
    q.ParamByName(QStringLiteral("pCOD_EMPR"))->SetAsSmallInt(FCodEmpresa);
    q.ParamByName(QStringLiteral("pCOD_PARE"))->SetAsInteger(FCodPeriodo);
    q.ParamByName(QStringLiteral("pCOD_USUA"))->SetAsString(FCodUsuario);
    q.ParamByName(QStringLiteral("pFECHA"))->SetAsDate(FFechaValida);
    q.Open();
    if (q.IsEmpty()) {
        RechazoSinFila(kBloqueado);
        return;
    }
    q.First();
    TField* limite = q.FieldByName(QStringLiteral("FEC_HAST"));
    // The limit day itself still counts: with a limit of 45010 the date 45010 passes and 45011 is
    // refused. A null limit sets none.
    if (!limite->IsNull() && limite->AsDateTime().DatePart() < FFechaValida.Val())
        throw Exception(kFechaLimite);
    // S holds even for a listed user. With P, getting this far means the user's row was found, so
    // the check passes.
    if (FBloqueoNovedades == kBloqueadoS)
        throw Exception(kBloqueado);
}
