// The assignment form's reaction to the assignment type and to a few controls of the first tab:
// which values the user may type (percentage, value, the replaced side), the defaults a new
// record takes for its type, and the replaced side emptied when the user changes the type.

#include "module/UNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "module/DNmEncar.h"
#include "module/DNmEncarVista.h"
#include "platform/ui/DBControls.h"

#include <QPointer>

namespace {

bool Editando(TDataSet* ds) {
    return ds->State() == dsEdit || ds->State() == dsInsert;
}

QString Tipo(TDataSet* ds) {
    if (!ds || !ds->Active())
        return {};
    const TField* f = ds->FindField(QStringLiteral("TIP_ENCA"));
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

} // namespace

void TFrmNmEncar::EnlazarTipos() {
    DBRdoGrpTIP_ENCA->OnChange = [this](QObject* s) { DBRdoGrpTIP_ENCAChange(s); };
    DBCBENC_ATRA->OnClick = [this](QObject* s) { DBCBENC_ATRAClick(s); };
    RGIND_ESTA->OnChange = [this](QObject* s) { RGIND_ESTAChange(s); };
    if (TDBEdit* e = Edt(QStringLiteral("POR_ENCA")))
        e->OnChange = [this](QObject* s) { DBEdtPOR_ENCAChange(s); };
    if (TDBEdit* e = Edt(QStringLiteral("VAL_ENCA")))
        e->OnChange = [this](QObject* s) { DBEdtVAL_ENCAChange(s); };
    // A new record takes its default type without the radio changing: its defaults are applied
    // once the record exists. The data module outlives the form, so the form's step runs only
    // while the form does, after whatever handler was there before.
    if (TDtmNmEncar* d = Dtm()) {
        QPointer<TFrmNmEncar> forma(this);
        d->QryNmEncar->AfterInsert = [forma, previo = d->QryNmEncar->AfterInsert](TDataSet* ds) {
            if (previo)
                previo(ds);
            if (forma)
                forma->TipoNuevoRegistro();
        };
    }
}

void TFrmNmEncar::TipoNuevoRegistro() {
    TDtmNmEncar* d = Dtm();
    if (!d || d->QryNmEncar->State() != dsInsert)
        return;
    const int i = DBRdoGrpTIP_ENCA->Values().indexOf(Tipo(d->QryNmEncar));
    if (i < 0)
        return;
    AplicarTipo(i, false);
    // The type locks the employee's placement edits; the new record's employee and contract stay
    // open, as the new record opened them.
    if (Vista())
        Vista()->HabilitarEmpleado(true);
}

// The radio fires this on the user's own choice only (never when another record is shown), so
// the replaced side is emptied only when the user changes the type.
void TFrmNmEncar::DBRdoGrpTIP_ENCAChange(QObject* Sender) {
    (void)Sender;
    TDtmNmEncar* d = Dtm();
    if (!d)
        return;
    const int i = DBRdoGrpTIP_ENCA->ItemIndex();
    // A type the record's own rule refused (the user kept the previous one) changes nothing.
    if (i < 0 || Tipo(d->QryNmEncar) != DBRdoGrpTIP_ENCA->Value())
        return;
    AplicarTipo(i, true);
}

void TFrmNmEncar::AplicarTipo(int i, bool limpiarReemplazo) {
    TDtmNmEncar* d = Dtm();
    SClientDataSet* q = d->QryNmEncar;
    auto f = [&](const char* c) { return q->FieldByName(QString::fromLatin1(c)); };
    const bool editando = Editando(q);
    const bool insertando = q->State() == dsInsert;
    const double porParametro = d->ParametroEncargo(QStringLiteral("POR_ENCA")).AsFloat();
    auto cadenaEscribible = [&](bool escribible) {
        QPFSecCade->SetEnabled(escribible);
        for (const QString& c :
             {QStringLiteral("POR_ENCA"), QStringLiteral("SEC_CADE"), QStringLiteral("DtfNmbCade")})
            if (TDBEdit* e = Edt(c))
                e->SetReadOnly(!escribible);
    };
    // 1. - 4.
    if (insertando && (i == 2 || i == 3 || i == 5)) {
        cadenaEscribible(true);
        f("POR_ENCA")->Clear();
        RGTIP_ACTU->setEnabled(true);
        DBCBENC_UNIC->setEnabled(true);
        DBCBNOV_EMRE->setEnabled(true);
        f("TIP_ACTU")->SetAsString(QStringLiteral("C"));
    } else {
        RGTIP_ACTU->setEnabled(false);
        if (insertando && (i == 0 || i == 1 || i == 4 || i == 6 || i == 7))
            f("TIP_ACTU")->SetAsString(QStringLiteral("N"));
        DBCBENC_UNIC->setEnabled(false);
        DBCBNOV_EMRE->setEnabled(false);
        if (insertando && i == 6) {
            cadenaEscribible(false);
            f("POR_ENCA")->SetAsFloat(porParametro > 0 ? porParametro : 100);
        } else {
            cadenaEscribible(true);
            if (insertando)
                f("POR_ENCA")->Clear();
        }
        if (insertando && (i == 0 || i == 4 || i == 6) && porParametro > 0)
            f("POR_ENCA")->SetAsFloat(porParametro);
        else if (insertando && i != 6)
            f("POR_ENCA")->Clear();
    }
    // 5. The type's own handler.
    switch (i) {
    case 0:
        DiferenciasCargos();
        break;
    case 1:
        PorFunciones();
        break;
    case 2:
        Total();
        break;
    case 3:
        Comision();
        break;
    case 4:
        Porcentaje();
        break;
    case 5:
        Otros();
        break;
    case 6:
        SinSeparacionDeFunciones();
        break;
    case 7:
        AsignacionDeFunciones();
        break;
    default:
        break;
    }
    // 6.
    if (limpiarReemplazo)
        d->LimpiarCamposReemplazo();
    // 7. - 9.
    if (editando && i != 2 && i != 3) {
        f("ENC_ATRA")->SetAsString(QStringLiteral("N"));
        f("ENC_UNIC")->SetAsString(QStringLiteral("N"));
    }
    DBCBPOR_DIEN->setEnabled(editando && i == 0);
    if (editando && i != 0)
        f("POR_DIEN")->SetAsString(QStringLiteral("N"));
    if (editando && i == 8 &&
        d->ParametroEncargo(QStringLiteral("VAL_TIEM")).AsString().trimmed() == QLatin1String("S")) {
        f("TIP_ACTU")->SetAsString(QStringLiteral("N"));
        GroupBox11->show();
    }
    // 10.
    ActivarDbEdit(Edt(QStringLiteral("VAL_ENCA")), i == 0, i == 0 ? ColorVentana() : ColorInfo());
}

void TFrmNmEncar::AplicarTipoEncargo(bool pBoSoloLectura, const QColor& pColor) {
    ActivarEmpleado(false);
    ActivarEmpleadoR(false);
    const double porParametro = Dtm() ? Dtm()->ParametroEncargo(QStringLiteral("POR_ENCA")).AsFloat() : 0;
    if (porParametro != 0)
        ActivarDbEdit(Edt(QStringLiteral("POR_ENCA")), false, ColorInfo());
    else
        ActivarDbEdit(Edt(QStringLiteral("POR_ENCA")), !pBoSoloLectura, pColor);
    ConfigurarColumnasGrilla({QStringLiteral("POR_ENCA"), QStringLiteral("VAL_ENCA")}, pColor,
                             pBoSoloLectura);
}

void TFrmNmEncar::DiferenciasCargos() {
    gChTipEnca = u'D';
    AplicarTipoEncargo(false, ColorVentana());
}
void TFrmNmEncar::PorFunciones() {
    gChTipEnca = u'F';
    AplicarTipoEncargo(true, ColorGrisClaro());
}
void TFrmNmEncar::Total() {
    gChTipEnca = u'T';
    AplicarTipoEncargo(true, ColorGrisClaro());
}
void TFrmNmEncar::Comision() {
    gChTipEnca = u'C';
    AplicarTipoEncargo(true, ColorGrisClaro());
}
void TFrmNmEncar::Porcentaje() {
    gChTipEnca = u'P';
    AplicarTipoEncargo(false, ColorVentana());
}
void TFrmNmEncar::Otros() {
    gChTipEnca = u'O';
    AplicarTipoEncargo(true, ColorGrisClaro());
}
void TFrmNmEncar::SinSeparacionDeFunciones() {
    gChTipEnca = u'S';
    AplicarTipoEncargo(false, ColorVentana());
}
void TFrmNmEncar::AsignacionDeFunciones() {
    gChTipEnca = u'A';
    AplicarTipoEncargo(true, ColorGrisClaro());
}

// Type D only: the percentage and the value exclude each other.
void TFrmNmEncar::DBEdtPOR_ENCAChange(QObject* Sender) {
    (void)Sender;
    if (TipoActual() != u'D')
        return;
    const bool vacio = Edt(QStringLiteral("POR_ENCA"))->text().isEmpty();
    ActivarDbEdit(Edt(QStringLiteral("VAL_ENCA")), vacio, vacio ? ColorVentana() : ColorInfo());
}

void TFrmNmEncar::DBEdtVAL_ENCAChange(QObject* Sender) {
    (void)Sender;
    if (TipoActual() != u'D' || !Dtm() || Dtm()->ParametroEncargo(QStringLiteral("POR_ENCA")).AsFloat() != 0)
        return;
    const bool vacio = Edt(QStringLiteral("VAL_ENCA"))->text().isEmpty();
    ActivarDbEdit(Edt(QStringLiteral("POR_ENCA")), vacio, vacio ? ColorVentana() : ColorInfo());
}

void TFrmNmEncar::DBCBENC_ATRAClick(QObject* Sender) {
    (void)Sender;
    const int i = DBRdoGrpTIP_ENCA->ItemIndex();
    RGTIP_ACTU->setEnabled(!DBCBENC_ATRA->isChecked() && (i == 2 || i == 3));
}

void TFrmNmEncar::RGIND_ESTAChange(QObject* Sender) {
    (void)Sender;
    const bool revocado = RGIND_ESTA->ItemIndex() == 2;
    if (TDBEdit* e = Edt(QStringLiteral("COD_PARV")))
        e->setEnabled(revocado);
    QPFieldAutRevo->SetEnabled(revocado);
}

QChar TFrmNmEncar::TipoActual() const {
    // The shown record's own type; the last applied letter only while the record has none.
    const QString tipo = Dtm() ? Tipo(Dtm()->QryNmEncar) : QString();
    return tipo.isEmpty() ? gChTipEnca : tipo.at(0);
}
