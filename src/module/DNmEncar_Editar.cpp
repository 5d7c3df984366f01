// Rules that guard changes to saved assignments: the payroll-period lock of an edit and a delete,
// the values kept before an edit, the state rules of a delete and its dependent rows, the
// assignment state's validation and the names of the fixed concepts on the main form.

#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "framework/forms/UQBOPeriodos.h"
#include "platform/core/Exceptions.h"

namespace {

TField* F(TDataSet* ds, const char* campo) {
    return ds->FieldByName(QString::fromLatin1(campo));
}
// Text of a field without the blanks that pad fixed texts.
QString T(TDataSet* ds, const char* campo) {
    QString s = F(ds, campo)->AsString();
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}

} // namespace

// The payroll period of the server's date must be open for the record's employee and the user;
// the checker refuses with its own message.
void TDtmNmEncar::PeriodoAbierto(TDataSet* DataSet) {
    const TDateTime hoy = FechaServidor();
    QBOPeriodos->Inicializar()
        .setCodEmpresa(F(DataSet, "COD_EMPR")->AsInteger())
        .setEmpleado(F(DataSet, "COD_EMPL")->AsFloat(), T(DataSet, "NRO_CONT"))
        .setCodUsuario(Vista().CodUsua())
        .setFechaValida(hoy);
    QBOPeriodos->ValidarPeriodo();
}

void TDtmNmEncar::QryNmEncarBeforeEdit(TDataSet* DataSet) {
    PeriodoAbierto(DataSet);
    gVrStateEncar = DataSet->State();
    // The record as it was before the edit, for the record check and the clean-up.
    gDtFecFina = F(DataSet, "FEC_FINA")->AsDateTime();
    gDtFecFenc = F(DataSet, "FEC_FENC")->AsDateTime();
    gDtFecIenc = F(DataSet, "FEC_IENC")->AsDateTime();
    gStTipActu = T(DataSet, "TIP_ACTU");
    gStCodMovi = T(DataSet, "COD_MOVI");
    gStResMovi = T(DataSet, "RES_MOVI");
    gDtFecRmov = F(DataSet, "FEC_RMOV")->AsDateTime();
    gDtFecInic = F(DataSet, "FEC_INIC")->AsDateTime();
    gDoCodEmpl = F(DataSet, "COD_EMPL")->AsFloat();
    gStNroCont = T(DataSet, "NRO_CONT");
}

void TDtmNmEncar::QryNmEncarBeforeDelete(TDataSet* DataSet) {
    FBorrado = {};
    PeriodoAbierto(DataSet);
    gVrStateEncar = DataSet->State();
    if (T(DataSet, "IND_ESTA") == QLatin1String("A") && T(DataSet, "IND_INIC") == QLatin1String("S"))
        throw Exception(QStringLiteral("No Puede Eliminar un Encargo Activo que ya inicio"));
    if (T(DataSet, "IND_FINA") == QLatin1String("S"))
        throw Exception(QStringLiteral("No Puede Eliminar un Encargo que ya finalizó"));
    // The detail row and the chain member row are removed once the server has deleted the
    // assignment itself (after its apply), so that a refused delete loses nothing.
    FBorrado.valido = true;
    FBorrado.COD_EMPL = F(DataSet, "COD_EMPL")->Value();
    FBorrado.NRO_CONT = T(DataSet, "NRO_CONT");
    FBorrado.FEC_IENC = F(DataSet, "FEC_IENC")->Value();
    FBorrado.SEC_CADE = F(DataSet, "SEC_CADE")->Value();
    FBorrado.COD_EMRE = F(DataSet, "COD_EMRE")->Value();
    // The directory is told once the server has accepted the delete (after its apply), with the
    // values the record has now.
    FBorrado.Directorio = DatosDirectorio(DataSet);
}

void TDtmNmEncar::BorrarDependientes(const TBorradoEncargo& b) {
    const qint16 empresa = Empresa();
    try {
        EjecutarSQL(
            QStringLiteral("DELETE FROM NM_DEENC WHERE COD_EMPR = :COD_EMPR  AND COD_EMPL = :COD_EMPL  "
                           "AND NRO_CONT = :NRO_CONT  AND FEC_IENC = :FEC_IENC"),
            {empresa, b.COD_EMPL, b.NRO_CONT, b.FEC_IENC});
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Problemas actualizando Tabla de Detalle Encargos. Error : ") +
                        e.Message());
    }
    if (b.SEC_CADE.IsEmptyOrNull())
        return;
    try {
        EjecutarSQL(QStringLiteral(" DELETE FROM NM_CENCA  WHERE COD_EMPR = :PSMCOD_EMPR AND  SEC_CADE = "
                                   ":PFLSEC_CADE AND  COD_EMPL = :PFLCOD_EMPL AND  COD_EMRE = :PFLCOD_EMRE"),
                    {empresa, b.SEC_CADE, b.COD_EMPL, b.COD_EMRE});
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        throw Exception(QStringLiteral(
            "Se Presentó un Problema Borrando el Detalle del Secuencial de la Cadena, verifique los datos."));
    }
}

void TDtmNmEncar::QryNmEncarIND_ESTAValidate(TField* Sender) {
    const QString valor = Sender->AsString().trimmed();
    if (valor != QLatin1String("A") && valor != QLatin1String("I"))
        throw Exception(QStringLiteral("Dato de Indicador de Estado No Válido."));
}

void TDtmNmEncar::NombresOtrosConceptos(const QString& pStTipEmpl) {
    const qint16 empresa = Empresa();
    // The parameter datasets are read for the session company when nobody opened them yet.
    for (TClientDataSet* ds :
         {static_cast<TClientDataSet*>(QryNmParco), static_cast<TClientDataSet*>(QryNmPocof),
          static_cast<TClientDataSet*>(QryConce)})
        if (!ds->Active())
            ReConsultarDs(ds, {empresa}, true);
    auto nombre = [this](TClientDataSet* ds, const QString& columna) {
        if (ds->IsEmpty())
            return QString();
        const TField* f = ds->FindField(columna);
        if (!f || f->IsNull())
            return QString();
        const Variant abr =
            QryConce->Lookup(QStringLiteral("cod_conc"), f->Value(), QStringLiteral("abr_conc"));
        return abr.IsEmptyOrNull() ? QString() : abr.AsString().trimmed();
    };
    for (int n = 1; n <= 8; ++n) {
        const QString nombreConcepto = n <= 3 ? nombre(QryNmParco, QStringLiteral("COD_CON%1").arg(n))
                                              : nombre(QryNmPocof, QStringLiteral("CON_FIJ%1").arg(n));
        Vista().HabilitarConceptoFijo(n, nombreConcepto, !nombreConcepto.isEmpty(), pStTipEmpl);
    }
}
