// The contract number of an assignment (its personnel-expense kind and the late mark of payments
// already accumulated), the movement codes, the chain and the two flags of the request: the late
// assignment and the request state.

#include "module/DNmEncar.h"
#include "module/DNmEncar_Apoyo.h"

#include "framework/data/USClientDataSet.h"

using namespace NmEncarApoyo;

QDate TDtmNmEncar::FechaPagosAcumulados(const QString& pStObserva) {
    const QString t = pStObserva.left(8);
    if (t.size() != 8)
        return {};
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return {};
    return QDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
}

void TDtmNmEncar::QryNmEncarNRO_CONTValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    const QString nroCont = Sender->AsString().trimmed();
    if (nroCont.isEmpty() || Nulo(ds, "COD_EMPL"))
        return;
    const Variant codEmpl = F(ds, "COD_EMPL")->Value();
    if (Editando(ds)) {
        Reabrir(QryNmContr, {Empresa(), codEmpl, nroCont});
        if (!QryNmContr->IsEmpty())
            F(ds, "GAS_PERS")->SetValue(Col(QryNmContr, "GAS_PERS"));
    }
    if (Nulo(ds, "FEC_NOMI"))
        return;
    // A payroll payment date before the date up to which the contract's payments were accumulated
    // makes the assignment late. A note that does not begin with a date names none.
    Consultar(CdsTempo,
              {QStringLiteral("SELECT OBS_ERVA FROM NM_CONTR"), QStringLiteral("WHERE COD_EMPR = :CODEMPR"),
               QStringLiteral("  AND COD_EMPL = :CODEMPL"), QStringLiteral("  AND NRO_CONT = :NROCONT")},
              {{QStringLiteral("CODEMPR"), Empresa()},
               {QStringLiteral("CODEMPL"), codEmpl},
               {QStringLiteral("NROCONT"), nroCont}});
    const QString nota = CdsTempo->IsEmpty() ? QString() : CdsTempo->Fields()[0]->AsString();
    CdsTempo->Close();
    const QDate acumulada = FechaPagosAcumulados(nota);
    if (acumulada.isValid() && Editando(ds) &&
        SoloFecha(F(ds, "FEC_NOMI")->AsDateTime()) < TDateTime::FromQDate(acumulada))
        F(ds, "ENC_ATRA")->SetAsString(QStringLiteral("S"));
}

namespace {

const QString kMovimientoNoExiste = QStringLiteral("Motivo de Movimiento no Existe en Base de Datos");

} // namespace

void TDtmNmEncar::QryNmEncarCOD_MOVIValidate(TField* Sender) {
    const QString codigo = Sender->AsString().trimmed();
    if (codigo.isEmpty())
        return;
    Reabrir(QryMdeja, {Empresa(), codigo});
    if (QryMdeja->IsEmpty())
        Rechazar(kMovimientoNoExiste);
}

void TDtmNmEncar::QryNmEncarCOD_MOVFValidate(TField* Sender) {
    QryNmEncarCOD_MOVIValidate(Sender);
}

void TDtmNmEncar::QryNmEncarSEC_CADEValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    TField* nombre = F(ds, "DtfNmbCade");
    if (Sender->IsNull()) {
        nombre->Clear();
        return;
    }
    AbrirCadena(Sender->AsFloat());
    if (QryNmCenca->IsEmpty()) {
        nombre->Clear();
        return;
    }
    // The header's values are read before the dates are written: their rules may use the chain.
    const Variant nom = Col(QryNmCenca, "NOM_CADE");
    const Variant inicio = Col(QryNmCenca, "FEC_INIC");
    const Variant fin = Col(QryNmCenca, "FEC_FINA");
    nombre->SetValue(nom);
    F(ds, "FEC_IENC")->SetValue(inicio);
    F(ds, "FEC_FENC")->SetValue(fin);
}

void TDtmNmEncar::QryNmEncarENC_ATRAValidate(TField* Sender) {
    if (Sender->IsNull())
        return;
    const QString valor = Sender->AsString();
    const QString mayuscula = valor.trimmed().toUpper();
    if (mayuscula.isEmpty())
        return;
    if (mayuscula != QLatin1String("S") && mayuscula != QLatin1String("N"))
        Rechazar(QStringLiteral("Valor No valido para Encargo Atrasado, debe ser S o N"));
    // Every rule reads the flag as an upper-case "S": a lower-case one is stored in upper case.
    if (valor != mayuscula)
        Sender->SetAsString(mayuscula);
}

void TDtmNmEncar::QryNmEncarEST_APROValidate(TField* Sender) {
    const QString valor = Sender->AsString();
    if (valor != QLatin1String("AP") && valor != QLatin1String("RE") && valor != QLatin1String("PE"))
        Rechazar(QStringLiteral("Valor No valido para Estado Solicitud"));
}
