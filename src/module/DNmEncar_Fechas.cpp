// The dates and hours of an assignment: the payment period FEC_INIC..FEC_FINA, the assignment
// period FEC_IENC..FEC_FENC (the chain's period when the assignment belongs to a chain), the
// payroll payment date and the replacement hours of time control.

#include "module/DNmEncar.h"
#include "module/DNmEncar_Apoyo.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Params.h"
#include "platform/ui/DialogService.h"

using namespace NmEncarApoyo;

namespace {

// Callers test the column with Nulo first, because the returned date cannot tell an empty column
// from a stored one.
TDateTime Fecha(TDataSet* ds, const char* campo) {
    return F(ds, campo)->AsDateTime();
}
// True when `d` lies outside ini..fin, bounds included.
bool Fuera(TDateTime d, TDateTime ini, TDateTime fin) {
    return d < ini || d > fin;
}

// The date of an accumulated-payment note: eight digits year, month, day; anything else is no date.
QDate FechaAcumulada(const QString& texto) {
    // "20240315" is read as one number and split into year 2024, month 315 / 100 = 3 and day 15.
    // An impossible day such as "20240231" comes back as an invalid QDate, so the caller tests
    // isValid.
    const QString t = texto.trimmed();
    if (t.size() != 8)
        return {};
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // A minus sign counts toward the eight characters, so "-2024031" gets this far and is stopped
    // here.
    if (!ok || v < 0)
        return {};
    return QDate(int(v / 10000), int((v % 10000) / 100), int(v % 100));
}

const QString kFueraCadenaIni =
    QStringLiteral("La Fecha Inicial del Encargo debe Encontrarse Entre las Fechas de la Cadena.");
const QString kFueraCadenaFin =
    QStringLiteral("La Fecha Final del Encargo debe Encontrarse Entre las Fechas de la Cadena.");
const QString kInconsistente = QStringLiteral("Fecha de Inicio de Encargo Es Inconsistente Con La Final!!!");

} // namespace

// Only the starting month is measured, with one exception: a period that begins and ends in the
// same month must reach day 31. So 10 to 20 January gives false, 10 to 31 January and 10 January
// to 5 February give true, and 10 April to 5 May gives false because April has 30 days.
bool TDtmNmEncar::MesInicialDe31Dias(TDateTime pDtFecIni, TDateTime pDtFecFin) {
    const QDate ini = pDtFecIni.ToQDate();
    const QDate fin = pDtFecFin.ToQDate();
    if (ini.year() == fin.year() && ini.month() == fin.month() && fin.day() != 31)
        return false;
    return ini.daysInMonth() == 31;
}

// ---------------------------------------------------------------------------------------------
// Payment period

void TDtmNmEncar::QryNmEncarFEC_INICChange(TField* Sender) {
    // Writing FEC_IENC sets off that field's own handlers, and on a new record those clear the
    // replaced employee's columns. On an existing record this handler leaves the assignment period
    // alone.
    TDataSet* ds = Sender->DataSet();
    if (gStBrenf224 != QLatin1String("S") && !Sender->IsNull() && ds->State() == dsInsert)
        F(ds, "FEC_IENC")->SetAsDateTime(Sender->AsDateTime());
}

// The checks read the dataset, not Sender, so they rely on FEC_INIC already showing the new value
// while validation runs. They also rely on Rechazar not returning, since later steps write other
// columns.
void TDtmNmEncar::QryNmEncarFEC_INICValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    if (!Nulo(ds, "FEC_INIC")) {
        if (!Nulo(ds, "FEC_FINA") && Fecha(ds, "FEC_INIC") > Fecha(ds, "FEC_FINA"))
            Rechazar(kInconsistente);
        ValidaFechasCadena();
        // A start later than the server's current date and time is refused (the server's clock is
        // the one the payroll periods are locked by, not the workstation's).
        if (Vista().VarBrenf() == QLatin1String("S") && Fecha(ds, "FEC_INIC") > FechaServidor())
            Rechazar(QStringLiteral("La fecha de inicio del encargo es superior a la fecha de registro"));
    }
    // When MesInicialDe31Dias holds, the payment end may be recalculated so that payment lasts as
    // long as the assignment: for 10 January to 5 February, 26 days, a start of 10 January gives 5
    // February. An old FEC_FINA earlier than the new start was already refused above. Writing
    // FEC_FINA runs its own validation against the new start.
    if (!Nulo(ds, "FEC_IENC") && !Nulo(ds, "FEC_INIC") && !Nulo(ds, "FEC_FENC") &&
        MesInicialDe31Dias(Fecha(ds, "FEC_IENC"), Fecha(ds, "FEC_FENC"))) {
        // Code 0 means nobody is replaced, and the employee's own contract is looked up instead.
        // Contract numbers are fixed-width text, trimmed so that padding does not spoil the match.
        const bool reemplazo = F(ds, "COD_EMRE")->AsFloat() != 0;
        Reabrir(QryNmContr, {Empresa(), reemplazo ? F(ds, "COD_EMRE")->Value() : F(ds, "COD_EMPL")->Value(),
                             F(ds, reemplazo ? "NRO_CONR" : "NRO_CONT")->AsString().trimmed()});
        const int grupo = QryNmContr->IsEmpty() ? 0 : QryNmContr->FieldValue("COD_GPRO").AsInteger();
        // Without a contract, group 0 is asked for. The end moves only when a group row exists and
        // its dia_toma is empty.
        ReConsultarDs(QryNmGprot, {Empresa(), grupo}, true);
        if (!QryNmGprot->IsEmpty() && QryNmGprot->FieldByName(QStringLiteral("dia_toma"))->IsNull())
            F(ds, "FEC_FINA")
                ->SetAsDateTime(Fecha(ds, "FEC_INIC") + (Fecha(ds, "FEC_FENC") - Fecha(ds, "FEC_IENC")));
    }
    if (!Nulo(ds, "FEC_INIC")) {
        // Every concept slot follows the payment period, the eighth included (as the end of
        // payment does).
        for (int n = 4; n <= 8; ++n)
            if (!F(ds, QStringLiteral("CON_FI%1R").arg(n))->IsNull()) {
                // Slots 1 to 3 have no dates of their own, so counting begins at 4: with CON_FI4R
                // filled, FEC_INI4 and FEC_FIN4 are written. Copying Value lets an empty FEC_FINA
                // pass through as empty.
                F(ds, QStringLiteral("FEC_INI%1").arg(n))->SetValue(F(ds, "FEC_INIC")->Value());
                F(ds, QStringLiteral("FEC_FIN%1").arg(n))->SetValue(F(ds, "FEC_FINA")->Value());
            }
    }
    // The bounds are read this late because writing FEC_FINA above can replace FEC_IENC and
    // FEC_FENC on a record without a chain.
    if (!Nulo(ds, "FEC_INIC") && !Nulo(ds, "FEC_IENC") && !Nulo(ds, "FEC_FENC") &&
        Fuera(Fecha(ds, "FEC_INIC"), Fecha(ds, "FEC_IENC"), Fecha(ds, "FEC_FENC")))
        Rechazar(QStringLiteral("La Fecha Inicio del Pago debe Encontrarse Entre las Fechas del Encargo."));
}

// Besides checking the end, this carries it into the concept slots and, without a chain, into the
// assignment period. An empty FEC_FINA skips the checks but still reaches the slots, so filled
// slots lose their end date.
void TDtmNmEncar::QryNmEncarFEC_FINAValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    if (!Nulo(ds, "FEC_INIC")) {
        if (!Nulo(ds, "FEC_FINA")) {
            if (Fecha(ds, "FEC_INIC") > Fecha(ds, "FEC_FINA"))
                Rechazar(kInconsistente);
            ValidaFechasCadena();
            // OBS_ERVA of the employee's own contract may hold the date up to which payments have
            // accumulated. Text that is no date, or a missing contract, puts no limit on the end.
            if (!Nulo(ds, "COD_EMPL") && !F(ds, "NRO_CONT")->AsString().trimmed().isEmpty()) {
                Consultar(CdsTempo,
                          {QStringLiteral("SELECT OBS_ERVA FROM NM_CONTR"),
                           QStringLiteral("WHERE COD_EMPR = :CODEMPR"),
                           QStringLiteral("  AND COD_EMPL = :CODEMPL"),
                           QStringLiteral("  AND NRO_CONT = :NROCONT")},
                          {{QStringLiteral("CODEMPR"), Empresa()},
                           {QStringLiteral("CODEMPL"), F(ds, "COD_EMPL")->Value()},
                           {QStringLiteral("NROCONT"), F(ds, "NRO_CONT")->AsString().trimmed()}});
                const QDate acumulada =
                    CdsTempo->IsEmpty() ? QDate() : FechaAcumulada(CdsTempo->Fields()[0]->AsString());
                // CdsTempo is a scratch dataset that ValidaFechasCadena uses too, so the note is
                // copied out before closing it.
                CdsTempo->Close();
                // Whole days are compared: a note of "20240331" objects to an end of 15 March 2024
                // but accepts 31 March.
                if (acumulada.isValid() &&
                    TDateTime::FromQDate(acumulada) > SoloFecha(Fecha(ds, "FEC_FINA"))) {
                    if (gStIndDian != QLatin1String("S"))
                        Rechazar(QString::fromUtf8(
                            "No se Permite la Edición del Registro para este Encargo que ya "
                            "Tiene Pagos Acumulados"));
                    if (Dialogs().MessageDlg(
                            QString::fromUtf8("El Registro para este Encargo ya Tiene Pagos "
                                              "Acumulados, Desea Actualizar la Fecha de Finalización "),
                            TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
                        Abort();
                }
            }
        }
        for (int n = 4; n <= 8; ++n)
            if (!F(ds, QStringLiteral("CON_FI%1R").arg(n))->IsNull()) {
                F(ds, QStringLiteral("FEC_INI%1").arg(n))->SetValue(F(ds, "FEC_INIC")->Value());
                F(ds, QStringLiteral("FEC_FIN%1").arg(n))->SetValue(F(ds, "FEC_FINA")->Value());
            }
    }
    if (!Nulo(ds, "SEC_CADE") && !Nulo(ds, "FEC_FINA") && !Nulo(ds, "FEC_IENC") && !Nulo(ds, "FEC_FENC") &&
        Fuera(Fecha(ds, "FEC_FINA"), Fecha(ds, "FEC_IENC"), Fecha(ds, "FEC_FENC")))
        Rechazar(kFueraCadenaFin);
    // Without a chain the assignment period is a copy of the payment period. FEC_IENC goes first
    // because validating FEC_FENC tests the payment start against it, and an old, later FEC_IENC
    // would cause a refusal.
    if (!Nulo(ds, "FEC_INIC") && !Nulo(ds, "FEC_FINA") && Nulo(ds, "SEC_CADE")) {
        F(ds, "FEC_IENC")->SetValue(F(ds, "FEC_INIC")->Value());
        F(ds, "FEC_FENC")->SetValue(F(ds, "FEC_FINA")->Value());
    }
}

// With FEC_INIC or a chain present, validation has already refused a date outside the assignment
// or aligned the assignment with it. What reaches Clear is an end entered on a record with
// neither. Clear fires the field's events again, and the empty value stops the repetition.
void TDtmNmEncar::QryNmEncarFEC_FINAChange(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    if (!Nulo(ds, "FEC_FINA") && !Nulo(ds, "FEC_IENC") && !Nulo(ds, "FEC_FENC") &&
        Fuera(Fecha(ds, "FEC_FINA"), Fecha(ds, "FEC_IENC"), Fecha(ds, "FEC_FENC")))
        Sender->Clear();
}

// ---------------------------------------------------------------------------------------------
// Assignment period

void TDtmNmEncar::QryNmEncarFEC_IENCChange(TField* Sender) {
    // The date rules write these fields too: once FEC_INIC is filled, entering the payment end on
    // a new record without a chain rewrites both assignment dates and so empties the replaced
    // side. The replaced employee therefore has to be picked after the dates.
    TDataSet* ds = Sender->DataSet();
    if (ds->State() != dsInsert)
        return;
    // The replaced side must be chosen again for the new period.
    for (const char* campo : {"COD_EMRE", "NRO_CONR", "RMT_PLAR", "COD_CARR"})
        F(ds, campo)->Clear();
}

void TDtmNmEncar::QryNmEncarFEC_FENCChange(TField* Sender) {
    QryNmEncarFEC_IENCChange(Sender);
}

void TDtmNmEncar::QryNmEncarFEC_IENCValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    if (Nulo(ds, "SEC_CADE"))
        return;
    // Payment is given the length of the chain's period, replacing any earlier end. For 1 to 31
    // March a start of 1 March gives 31 March; a start of 5 March gives 4 April, which falls
    // outside and is refused.
    if (!Nulo(ds, "FEC_IENC") && !Nulo(ds, "FEC_INIC") && !Nulo(ds, "FEC_FENC"))
        F(ds, "FEC_FINA")
            ->SetAsDateTime(Fecha(ds, "FEC_INIC") + (Fecha(ds, "FEC_FENC") - Fecha(ds, "FEC_IENC")));
    if (!Nulo(ds, "FEC_INIC") && !Nulo(ds, "FEC_FINA") && !Nulo(ds, "FEC_IENC") && !Nulo(ds, "FEC_FENC")) {
        if (Fuera(Fecha(ds, "FEC_INIC"), Fecha(ds, "FEC_IENC"), Fecha(ds, "FEC_FENC")))
            Rechazar(kFueraCadenaIni);
        if (Fuera(Fecha(ds, "FEC_FINA"), Fecha(ds, "FEC_IENC"), Fecha(ds, "FEC_FENC")))
            Rechazar(kFueraCadenaFin);
    }
}

void TDtmNmEncar::QryNmEncarFEC_FENCValidate(TField* Sender) {
    // Unlike the rule for FEC_IENC, this one works with or without a chain and fills FEC_FINA only
    // when it is empty, so an end already entered is kept and merely checked.
    TDataSet* ds = Sender->DataSet();
    if (!Nulo(ds, "FEC_IENC") && !Nulo(ds, "FEC_INIC") && !Nulo(ds, "FEC_FENC") && Nulo(ds, "FEC_FINA"))
        F(ds, "FEC_FINA")
            ->SetAsDateTime(Fecha(ds, "FEC_INIC") + (Fecha(ds, "FEC_FENC") - Fecha(ds, "FEC_IENC")));
    if (!Nulo(ds, "FEC_INIC") && !Nulo(ds, "FEC_FINA") && !Nulo(ds, "FEC_IENC") && !Nulo(ds, "FEC_FENC")) {
        if (Fuera(Fecha(ds, "FEC_INIC"), Fecha(ds, "FEC_IENC"), Fecha(ds, "FEC_FENC")))
            Rechazar(kFueraCadenaIni);
        if (Fuera(Fecha(ds, "FEC_FINA"), Fecha(ds, "FEC_IENC"), Fecha(ds, "FEC_FENC")))
            Rechazar(kFueraCadenaFin);
    }
    if (!Nulo(ds, "FEC_FENC")) {
        const TDateTime fenc = Fecha(ds, "FEC_FENC");
        // A row for this company and end date while SEC_CADE is empty leads to a question, and an
        // answer other than Yes aborts the entry. A chosen chain suppresses the question.
        Reabrir(QryValCadEnc, {Empresa(), fenc});
        if (!QryValCadEnc->IsEmpty() && Nulo(ds, "SEC_CADE") &&
            Dialogs().MessageBox(QStringLiteral("La Fecha ") + DateTimeToStr(fenc) +
                                     QString::fromUtf8(" está asociada a una Cadena de Encargo y no ha sido "
                                                       "seleccionada.") +
                                     u'\r' + QStringLiteral("Desea Continuar?"),
                                 QStringLiteral("Maestro de Encargos"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            Abort();
    }
}

void TDtmNmEncar::QryNmEncarFEC_NOMIValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    // With a payment start of 10 March, a payroll date of 15 March writes "S", while 10 March
    // leaves ENC_ATRA untouched. The state test keeps the handler from writing to a record that is
    // not being edited.
    if ((ds->State() == dsEdit || ds->State() == dsInsert) && !Sender->IsNull() && !Nulo(ds, "FEC_INIC") &&
        Sender->AsDateTime() > Fecha(ds, "FEC_INIC"))
        F(ds, "ENC_ATRA")->SetAsString(QStringLiteral("S"));
}

// ---------------------------------------------------------------------------------------------
// Hours of time control

namespace {

// finalNulo travels apart from the hour because a missing end would otherwise look like hour 0.
// With start 8, an end of 16 passes and 17 is refused (9 hours). A span past midnight such as 22
// to 6 is refused because its end is the smaller number; equal hours pass.
void RevisarHoras(int inicio, bool finalNulo, int final) {
    auto fuera = [](int h) { return h < 0 || h > 24; };
    if (fuera(inicio))
        Rechazar(QString::fromUtf8("La hora inicial debe ser un número entre 0 y 24."));
    if (finalNulo)
        return;
    if (fuera(final))
        Rechazar(QString::fromUtf8("La hora final debe ser un número entre 0 y 24."));
    if (final < inicio)
        Rechazar(QStringLiteral("La hora final no puede ser menor que la hora inicial"));
    if (final - inicio > 8)
        Rechazar(
            QStringLiteral("La diferencia entre la hora final y la hora inicial no pude superar 8 horas."));
}

} // namespace

void TDtmNmEncar::QryNmEncarHOR_INICValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    RevisarHoras(Sender->AsInteger(), Nulo(ds, "HOR_FINA"), F(ds, "HOR_FINA")->AsInteger());
}

void TDtmNmEncar::QryNmEncarHOR_FINAValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    // A cleared end hour is accepted, as the start hour's rule accepts a start without an end.
    if (Sender->IsNull())
        return;
    if (Nulo(ds, "HOR_INIC"))
        Rechazar(QString::fromUtf8(
            "No se puede colocar la hora final sin la hora inicial.  Digite la información de "
            "la hora inicial antes de digitar la hora final."));
    const int final = Sender->AsInteger();
    // This comes before RevisarHoras, which looks at the start first, so an end of 30 is reported
    // as a bad end even if the stored start is out of range too.
    if (final < 0 || final > 24)
        Rechazar(QString::fromUtf8("La hora final debe ser un número entre 0 y 24."));
    RevisarHoras(F(ds, "HOR_INIC")->AsInteger(), false, final);
}

// ---------------------------------------------------------------------------------------------
// Chain dates and the transitory plan position

void TDtmNmEncar::ValidaFechasCadena() {
    // Two sources are tried in turn: the row of the replaced employee and contract in NM_CENCA
    // and, only when there is none, that employee's own assignments in the same chain. A missing
    // key or date skips the check. The validations of both payment dates call this, so either one
    // can complete the pair.
    TDataSet* ds = QryNmEncar;
    if (Nulo(ds, "COD_EMRE") || Nulo(ds, "NRO_CONR") || Nulo(ds, "FEC_INIC") || Nulo(ds, "FEC_FINA") ||
        Nulo(ds, "SEC_CADE"))
        return;
    const TDateTime inic = SoloFecha(Fecha(ds, "FEC_INIC"));
    const TDateTime fina = SoloFecha(Fecha(ds, "FEC_FINA"));
    const Variant codEmre = F(ds, "COD_EMRE")->Value();
    const QString nroConr = F(ds, "NRO_CONR")->AsString().trimmed();
    Consultar(CdsTempo,
              {QStringLiteral("SELECT FEC_INIC, FEC_FINA FROM NM_CENCA"),
               QStringLiteral("WHERE COD_EMPR = :CODEMPR"), QStringLiteral("  AND SEC_CADE = :SECCADE"),
               QStringLiteral("  AND COD_EMOC = :CODEMOC"), QStringLiteral("  AND NRO_CTOC = :NROCTOC")},
              {{QStringLiteral("CODEMPR"), Empresa()},
               {QStringLiteral("SECCADE"), F(ds, "SEC_CADE")->Value()},
               {QStringLiteral("CODEMOC"), codEmre},
               {QStringLiteral("NROCTOC"), nroConr}});
    if (!CdsTempo->IsEmpty()) {
        CdsTempo->First();
        const TDateTime ini = SoloFecha(CdsTempo->Fields()[0]->AsDateTime());
        const TDateTime fin = SoloFecha(CdsTempo->Fields()[1]->AsDateTime());
        CdsTempo->Close();
        // For a chain row of 1 to 31 March, 5 to 20 March passes and 5 March to 2 April is
        // refused. Either way the second query is not reached.
        if (!Fuera(inic, ini, fin) && !Fuera(fina, ini, fin))
            return;
        Rechazar(
            QString::fromUtf8("La Fecha de Inicio y Fecha Final de Encargo, no están en el rango de la Fecha "
                              "Inicial y Fecha Final de la Cadena Seleccionada. "));
    }
    // The replaced employee is searched here as the assigned one. A single row has to contain both
    // dates: rows of 1 to 15 and 16 to 31 March do not admit 10 to 20 March.
    Consultar(CdsTempo,
              {QStringLiteral("SELECT FEC_INIC, FEC_FINA FROM NM_ENCAR"),
               QStringLiteral("WHERE COD_EMPR = :CODEMPR"), QStringLiteral("  AND COD_EMPL = :CODEMPL"),
               QStringLiteral("  AND NRO_CONT = :NROCONT"), QStringLiteral("  AND SEC_CADE = :SECCADE"),
               QStringLiteral("  AND ((:P_FEC_INIC BETWEEN FEC_INIC AND FEC_FINA) AND (:P_FEC_FINA BETWEEN "
                              "FEC_INIC AND FEC_FINA))")},
              {{QStringLiteral("CODEMPR"), Empresa()},
               {QStringLiteral("CODEMPL"), codEmre},
               {QStringLiteral("NROCONT"), nroConr},
               {QStringLiteral("SECCADE"), F(ds, "SEC_CADE")->Value()},
               {QStringLiteral("P_FEC_INIC"), inic},
               {QStringLiteral("P_FEC_FINA"), fina}});
    const bool hay = !CdsTempo->IsEmpty();
    CdsTempo->Close();
    if (!hay)
        Rechazar(QString::fromUtf8(
                     "Las Fechas del encargo, no están dentro del rango de las fechas del Empleado : ") +
                 F(ds, "COD_EMRE")->AsString().trimmed());
}

void TDtmNmEncar::ValidaFecTran() {
    // This only warns: the dates are kept and the first tab is shown. Each lookup can end the
    // method quietly, so the message needs both parameters at "S", an IND_ESCA of "T" and a
    // transitory end date.
    TDataSet* ds = QryNmEncar;
    // The parameter query is left open, so later calls reuse its rows until it is closed.
    if (!QryNmParenVPVAC->Active())
        Reabrir(QryNmParenVPVAC, {Empresa()});
    if (QryNmParenVPVAC->IsEmpty() ||
        QryNmParenVPVAC->FieldValue("VAL_PLAN").AsString().trimmed() != QLatin1String("S") ||
        QryNmParenVPVAC->FieldValue("VAL_PVAC").AsString().trimmed() != QLatin1String("S"))
        return;
    Reabrir(QryNmEscarVal, {Empresa(), F(ds, "COD_ESCA")->AsString().trimmed()});
    if (QryNmEscarVal->IsEmpty() ||
        QryNmEscarVal->FieldValue("IND_ESCA").AsString().trimmed() != QLatin1String("T"))
        return;
    Reabrir(QryNmAcPlantVal, {Empresa(), F(ds, "COD_EMPL")->Value(), F(ds, "RMT_PLAN")->Value()});
    // Without a transitory end there is nothing to compare with: no message.
    if (QryNmAcPlantVal->IsEmpty() || QryNmAcPlantVal->FieldValue("FEC_FINT").IsNull())
        return;
    const TDateTime fint = QryNmAcPlantVal->FieldValue("FEC_FINT").AsDateTime();
    if ((!Nulo(ds, "FEC_INIC") && Fecha(ds, "FEC_INIC") > fint) ||
        (!Nulo(ds, "FEC_FINA") && Fecha(ds, "FEC_FINA") > fint)) {
        ShowMessage(
            QStringLiteral("Fecha de transitoriedad (") + DateToStr(fint) +
            QStringLiteral(")en planta de personal es inferior a la fecha de  inicial o final del encargo."));
        Vista().MostrarPestana(INmEncarVista::TPestana::Primera);
    }
}

void TDtmNmEncar::EnlazarReglasFechas() {
    // The record's fields must already exist, because the handlers are attached to the field
    // objects. Writes from code fire them just as typing does, which is how the date rules set one
    // another off.
    TDataSet* ds = QryNmEncar;
    // The stored lambda keeps its own copy of h and the module pointer, so it works after this
    // call ends but must not outlive the module.
    auto validar = [&](const char* campo, void (TDtmNmEncar::*h)(TField*)) {
        F(ds, campo)->OnValidate = [this, h](TField* f) { (this->*h)(f); };
    };
    auto cambiar = [&](const char* campo, void (TDtmNmEncar::*h)(TField*)) {
        F(ds, campo)->OnChange = [this, h](TField* f) { (this->*h)(f); };
    };
    validar("FEC_INIC", &TDtmNmEncar::QryNmEncarFEC_INICValidate);
    cambiar("FEC_INIC", &TDtmNmEncar::QryNmEncarFEC_INICChange);
    validar("FEC_FINA", &TDtmNmEncar::QryNmEncarFEC_FINAValidate);
    cambiar("FEC_FINA", &TDtmNmEncar::QryNmEncarFEC_FINAChange);
    validar("FEC_IENC", &TDtmNmEncar::QryNmEncarFEC_IENCValidate);
    cambiar("FEC_IENC", &TDtmNmEncar::QryNmEncarFEC_IENCChange);
    validar("FEC_FENC", &TDtmNmEncar::QryNmEncarFEC_FENCValidate);
    cambiar("FEC_FENC", &TDtmNmEncar::QryNmEncarFEC_FENCChange);
    validar("FEC_NOMI", &TDtmNmEncar::QryNmEncarFEC_NOMIValidate);
    validar("HOR_INIC", &TDtmNmEncar::QryNmEncarHOR_INICValidate);
    validar("HOR_FINA", &TDtmNmEncar::QryNmEncarHOR_FINAValidate);
}
