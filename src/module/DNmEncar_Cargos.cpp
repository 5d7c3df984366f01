// The positions of an assignment (the employee's own and the one to cover) and its eight position
// states: their existence in the catalogues, their names, and the replaced side's salary and fixed
// concepts that the position to cover brings.

#include "module/DNmEncar.h"
#include "module/DNmEncar_Apoyo.h"

#include "framework/data/USClientDataSet.h"

#include <cmath>

using namespace NmEncarApoyo;

namespace {

const QString kCargoNoExiste = QStringLiteral("Cargo no Existe en Base de Datos");
const QString kSinSindicato =
    QString::fromUtf8("El Cargo del Empleado que Reemplaza no se encuentra vinculado a ningún Sindicato ..");

// A code field that holds no code: null, or only blanks.
bool SinCodigo(TField* f) {
    return f->IsNull() || f->AsString().trimmed().isEmpty();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Positions

void TDtmNmEncar::QryNmEncarCOD_CARGValidate(TField* Sender) {
    // The handler works on the dataset that owns the field that fired, and a blank code is
    // accepted: it empties the name and returns before the catalogue is asked.
    TDataSet* ds = Sender->DataSet();
    if (SinCodigo(Sender)) {
        F(ds, "DtfNmbCargo")->SetAsString(QString());
        return;
    }
    Reabrir(QryCargos, {Empresa(), Sender->AsString().trimmed()});
    if (QryCargos->IsEmpty())
        Rechazar(kCargoNoExiste);
    const Variant nombre = Col(QryCargos, "NOM_CARG");
    if (!nombre.IsNull())
        F(ds, "DtfNmbCargo")->SetAsString(nombre.AsString().trimmed());
}

// Three steps share this rule: the name, the fixed concepts 4 to 8, and the replaced side's
// salary. QryCargos has to stay on the row opened here until SUE_BASI is read from it further
// down; the concepts come from QryAcarg, so that query does not disturb it.
void TDtmNmEncar::QryNmEncarCOD_CARRValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    if (SinCodigo(Sender)) {
        F(ds, "DtfNmbCargoR")->SetAsString(QString());
        return;
    }
    const qint16 empresa = Empresa();
    const QString cargo = Sender->AsString().trimmed();
    Reabrir(QryCargos, {empresa, cargo});
    if (QryCargos->IsEmpty())
        Rechazar(kCargoNoExiste);
    if (const Variant nombre = Col(QryCargos, "NOM_CARG"); !nombre.IsNull())
        F(ds, "DtfNmbCargoR")->SetAsString(nombre.AsString().trimmed());

    // The position's other fixed concepts; a concept the position has takes the payment period.
    Reabrir(QryAcarg, {empresa, cargo});
    // A position without a row in QryAcarg leaves the concept fields and their dates as they were.
    // With a row, n = 4 copies CON_FIJ4 to CON_FI4R and dates it in FEC_INI4 and FEC_FIN4.
    if (!QryAcarg->IsEmpty())
        for (int n = 4; n <= 8; ++n) {
            const Variant v = Col(QryAcarg, QStringLiteral("CON_FIJ%1").arg(n));
            F(ds, QStringLiteral("CON_FI%1R").arg(n))->SetAsFloat(v.IsNull() ? 0.0 : v.AsFloat());
            // Null is what marks a concept the position lacks: its amount is written as 0 and its
            // dates are not touched. A stored 0 still counts as a concept and receives the dates.
            if (!v.IsNull()) {
                F(ds, QStringLiteral("FEC_INI%1").arg(n))->SetValue(F(ds, "FEC_INIC")->Value());
                F(ds, QStringLiteral("FEC_FIN%1").arg(n))->SetValue(F(ds, "FEC_FINA")->Value());
            }
        }

    // This salary is provisional when the vacancy branch below also applies, because that branch
    // writes SUE_BASR again.
    if (gStIndDian == QLatin1String("S"))
        F(ds, "SUE_BASR")->SetAsFloat(Col(QryCargos, "SUE_BASI").AsFloat());

    // A vacancy under flag 224: the union agreement's salary and the hourly value of concept 3.
    if (gStBrenf224 == QLatin1String("S") && F(ds, "COD_EMRE")->AsFloat() == 0 &&
        F(ds, "COD_EMPL")->AsFloat() > 0) {
        // With no replaced employee to look at, the agreement is found through the assigned
        // employee's own contract together with the position to cover. The values are positional,
        // in the order company, employee, contract, position.
        Reabrir(QryBpSinda, {empresa, F(ds, "COD_EMPL")->Value(), T(ds, "NRO_CONT"), cargo});
        if (QryBpSinda->IsEmpty())
            Rechazar(kSinSindicato);
        const double sueBaco = Col(QryBpSinda, "SUE_BACO").AsFloat();
        const double sueBasi = F(ds, "SUE_BASI")->AsFloat();
        // The higher salary wins: with SUE_BASI 1500000 and SUE_BACO 1800000, SUE_BASR becomes
        // 1800000.
        F(ds, "SUE_BASR")->SetAsFloat(sueBasi >= sueBaco ? sueBasi : sueBaco);
        // The hourly value starts from the agreement's salary, even when SUE_BASI was the higher
        // one. For example, 1000000 over 240 hours is 4166.666..., stored as 4166.67; zero hours
        // give 0 instead of a division by zero.
        const double horas = HorasMes();
        // Two decimals, halves to the even neighbour (the rounding mode of the platform's default).
        F(ds, "CON_FI3R")->SetAsFloat(horas > 0 ? std::nearbyint(sueBaco / horas * 100) / 100 : 0.0);
    }
}

// Fills the replaced side's salary and concepts 1 to 3, for types C and P. It writes SUE_BASR and
// CON_FI3R, which the validation of COD_CARR can write too, so a change to either rule has to be
// checked against the other.
void TDtmNmEncar::QryNmEncarCOD_CARRChange(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    if (gChTipEnca != u'C' && gChTipEnca != u'P')
        return;
    // Without a position there is nothing to take the values from.
    if (SinCodigo(Sender))
        return;
    Reabrir(QryCargos, {Empresa(), Sender->AsString().trimmed()});
    // An unknown position is not reported here, since the validation of the same field rejects it;
    // the fields simply keep their values.
    if (QryCargos->IsEmpty())
        return;
    // The contract is read once and handed to the four calls below, which saves a query per
    // concept.
    const TContratoReemplazo contrato = ContratoReemplazo();
    // The two lists run in parallel, and their index is the k that ValorConceptoReemplazo expects:
    // 0 for the salary, 1 to 3 for the fixed concepts. Reordering one list alone would put amounts
    // in the wrong fields.
    static const char* const kOrigen[] = {"SUE_BASI", "GAS_REPR", "PRI_TECN", "PRI_ANTI"};
    static const char* const kDestino[] = {"SUE_BASR", "CON_FI1R", "CON_FI2R", "CON_FI3R"};
    // The four amounts are copied before the first field is written, so nothing a write sets off
    // can alter the ones still to come.
    double valores[4];
    for (int k = 0; k < 4; ++k)
        valores[k] = Col(QryCargos, kOrigen[k]).AsFloat();
    for (int k = 0; k < 4; ++k)
        F(ds, kDestino[k])->SetAsFloat(ValorConceptoReemplazo(k, valores[k], contrato));
}

// Reads its key from QryNmEncar. Without a replaced employee, a contract number or a matching row,
// the result goes back without Valido being set, and ValorConceptoReemplazo then keeps the
// position's own amount.
TDtmNmEncar::TContratoReemplazo TDtmNmEncar::ContratoReemplazo() {
    TDataSet* ds = QryNmEncar;
    TContratoReemplazo c;
    if (F(ds, "COD_EMRE")->AsFloat() == 0 || T(ds, "NRO_CONR").isEmpty())
        return c;
    Reabrir(QryNmContr, {Empresa(), F(ds, "COD_EMRE")->Value(), T(ds, "NRO_CONR")});
    if (QryNmContr->IsEmpty())
        return c;
    c.Valido = true;
    c.COD_EMPL = Col(QryNmContr, "COD_EMPL").AsFloat();
    c.NRO_CONT = Col(QryNmContr, "NRO_CONT").AsString().trimmed();
    c.SUE_BASI = Col(QryNmContr, "SUE_BASI").AsFloat();
    // The slots are zero-based: CON_FIJ1 goes to slot 0, which is why ValorConceptoReemplazo reads
    // slot k - 1.
    for (int i = 0; i < 3; ++i)
        c.CON_FIJ[std::size_t(i)] = Col(QryNmContr, QStringLiteral("CON_FIJ%1").arg(i + 1)).AsFloat();
    return c;
}

// Chooses between the position's amount, pFlValor, and the one in the replaced employee's
// contract. With 2000000 from the position and 2500000 from the contract, SUE_CONT "N" gives
// 2000000; another value, blank included, gives 2500000 when the contract was found.
double TDtmNmEncar::ValorConceptoReemplazo(int k, double pFlValor, const TContratoReemplazo& pContrato) {
    TDataSet* ds = QryNmEncar;
    const QString sueCont = ParametroEncargo(QStringLiteral("SUE_CONT")).AsString().trimmed().toUpper();
    if (sueCont == QLatin1String("N") || F(ds, "COD_EMRE")->AsFloat() == 0 || !pContrato.Valido)
        return pFlValor;
    double resultado = 0;
    if (k == 0) {
        resultado = pContrato.SUE_BASI;
    } else if (k <= 3) {
        resultado = pContrato.CON_FIJ[std::size_t(k - 1)];
    } else {
        // Concepts above 3 are not in the contract structure, so they are looked up as of the
        // assignment's start date, FEC_IENC. A missing, zero or negative answer becomes 0.
        const Variant v =
            ValorOtroConcepto(pContrato.NRO_CONT, k, F(ds, "FEC_IENC")->AsDateTime(), pContrato.COD_EMPL);
        resultado = v.IsEmptyOrNull() || v.AsFloat() <= 0 ? 0.0 : v.AsFloat();
    }
    // The union link and the monthly hours must be readable for the salary and concept 3.
    if (gStBrenf224 == QLatin1String("S") && F(ds, "COD_EMRE")->AsFloat() > 0 &&
        !T(ds, "COD_CARR").isEmpty() && resultado > 0 && (k == 0 || k == 3)) {
        // Nothing read in this block changes the result. It covers the case with a replaced
        // employee, while the validation of COD_CARR handles the vacancy, where COD_EMRE is 0.
        Reabrir(QryBpSinda, {Empresa(), F(ds, "COD_EMPL")->Value(), T(ds, "NRO_CONT"), T(ds, "COD_CARR")});
        if (QryBpSinda->IsEmpty())
            Rechazar(kSinSindicato);
        if (k == 3)
            HorasMes();
    }
    return resultado;
}

// ---------------------------------------------------------------------------------------------
// Position states

QString TDtmNmEncar::BuscarNombreEstadoDeCargo(const Variant& pVaValor, bool pBoValidar) {
    // A blank code gives an empty name without a query. For an unknown code, pBoValidar decides
    // between rejecting it and returning an empty name.
    const QString codigo = pVaValor.AsString().trimmed();
    if (pVaValor.IsEmptyOrNull() || codigo.isEmpty())
        return QString();
    Reabrir(QryEscar, {Empresa(), codigo});
    if (QryEscar->IsEmpty()) {
        if (pBoValidar)
            Rechazar(QStringLiteral("Estado de Cargo No Existe En Base de Datos"));
        return QString();
    }
    return Col(QryEscar, "NOM_ESCA").AsString().trimmed();
}

// Shared by the state fields, each passing the field that shows its name. Clearing a code clears
// that name as well, because the look-up returns an empty text.
void TDtmNmEncar::QryNmEncarEstadoCargoValidate(TField* Sender, const QString& pStCampoNombre) {
    Sender->DataSet()
        ->FieldByName(pStCampoNombre)
        ->SetAsString(BuscarNombreEstadoDeCargo(Sender->Value(), true));
}

// ---------------------------------------------------------------------------------------------
// The rules of the positions, states, levels, contract, movements, chain and flags on the record

void TDtmNmEncar::EnlazarReglasCodigos() {
    TDataSet* ds = QryNmEncar;
    // The stored handler copies this and h, because the locals captured by reference end with this
    // method while the handler lives on in the field.
    auto validar = [&](const char* campo, void (TDtmNmEncar::*h)(TField*)) {
        F(ds, campo)->OnValidate = [this, h](TField* f) { (this->*h)(f); };
    };
    validar("COD_CARG", &TDtmNmEncar::QryNmEncarCOD_CARGValidate);
    validar("COD_CARR", &TDtmNmEncar::QryNmEncarCOD_CARRValidate);
    F(ds, "COD_CARR")->OnChange = [this](TField* f) { QryNmEncarCOD_CARRChange(f); };
    // QryNmEncarCOD_ECPAValidate, ..._COD_EPRNValidate: each state code names its state.
    static const char* const kEstados[][2] = {{"COD_ECPA", "DtfNmbEscarPA"},  {"COD_ESCR", "DTfNMbEscarR"},
                                              {"COD_ECPN", "DtfNmbEscarPN"},  {"COD_ECRA", "DtfNmbEscarRA"},
                                              {"COD_EPRA", "DtfNmbEscarRPA"}, {"COD_ECRN", "DtfNmbEscarRN"},
                                              {"COD_EPRN", "DtfNmbEscarRPN"}};
    for (const auto& [codigo, nombre] : kEstados) {
        // Each handler keeps its own copy of the target field's name, so the seven states can
        // share one rule.
        const QString campoNombre = QString::fromLatin1(nombre);
        F(ds, codigo)->OnValidate = [this, campoNombre](TField* f) {
            QryNmEncarEstadoCargoValidate(f, campoNombre);
        };
    }
    validar("RMT_NIVG", &TDtmNmEncar::QryNmEncarRMT_NIVGValidate);
    validar("RMT_NIVR", &TDtmNmEncar::QryNmEncarRMT_NIVRValidate);
    validar("NRO_CONT", &TDtmNmEncar::QryNmEncarNRO_CONTValidate);
    validar("COD_MOVI", &TDtmNmEncar::QryNmEncarCOD_MOVIValidate);
    validar("COD_MOVF", &TDtmNmEncar::QryNmEncarCOD_MOVFValidate);
    validar("SEC_CADE", &TDtmNmEncar::QryNmEncarSEC_CADEValidate);
    validar("ENC_ATRA", &TDtmNmEncar::QryNmEncarENC_ATRAValidate);
    validar("EST_APRO", &TDtmNmEncar::QryNmEncarEST_APROValidate);

    QryNmEncar->OnCalcFields = [this](TDataSet* d) { QryNmEncarCalcFields(d); };
    // A new reading of the record reads the catalogues' names again too.
    auto antes = QryNmEncar->BeforeOpen;
    QryNmEncar->BeforeOpen = [this, antes](TDataSet* d) {
        LimpiarNombres();
        if (antes)
            antes(d);
    };
}
