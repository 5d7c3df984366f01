// The replaced employee of an assignment: the checks that may refuse him (career, probation,
// chain, covered position, absences, entry date, occupancy, assignment without separation) and the
// copy of his contract, position, salary, fixed concepts, states, plan position and placement into
// the record, in the two forms the company's NM_EPARC.VAL_CAAX chooses.

#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "module/DNmEncar_Apoyo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/DialogService.h"

#include <cmath>

using namespace NmEncarApoyo;

// What the stages of one validation share.
struct TDtmNmEncar::TReemplazo {
    // The dataset of the field being validated, borrowed and not owned. The validation sets it
    // together with empresa before the first stage runs, and the stages write straight into it.
    TDataSet* ds = nullptr;
    qint16 empresa = 0;
    // The replaced contract's columns as C1 read them (later writes re-run QryNmContr).
    QHash<QString, Variant> contrato;
    // True when the contract query gave a row, that is, when contrato holds at least one column.
    bool conContrato = false;
    bool regimen = false; // second form: the contract's salary regime REG_SALA is "N"

    // Keys are stored in upper case, so the name must be passed in upper case. A column that was
    // not read gives Null and not an error, which lets the stages run without a contract.
    Variant C(const char* campo) const { return contrato.value(QString::fromLatin1(campo), Variant::Null()); }
    QString CT(const char* campo) const { return C(campo).AsString().trimmed(); }
};

namespace {

// The user declined the replaced employee (no registered absences, country 6).
struct TDeclinado {};

// Appends a condition, so the lines received must already contain a WHERE, and the caller must
// supply :RMTENCA. The IS NULL part is needed because in SQL a null number compared with <> is not
// true, and such rows would otherwise drop out of the checks.
QStringList ExcluirActual(QStringList lineas) {
    lineas << QStringLiteral("  AND (RMT_ENCA IS NULL OR RMT_ENCA <> :RMTENCA)");
    return lineas;
}

// The lines of the overlap of columns `ini`..`fin` with the period :FECINIn..:FECFINn.
QStringList Cruce(const char* ini, const char* fin) {
    // Three ways of overlapping: the row starts inside the period, ends inside it, or covers it
    // whole. For a period from day 10 to 20, a row 5-15 meets the second, a row 1-30 the third,
    // and a row 21-30 none. The limits are included, so a row that starts on day 20 does overlap.
    const QString a = QString::fromLatin1(ini), b = QString::fromLatin1(fin);
    return {
        QStringLiteral("  AND ((%1 >= :FECINI1").arg(a), QStringLiteral("    AND %1 <= :FECFIN1) OR").arg(a),
        QStringLiteral("       (%1 >= :FECINI2").arg(b), QStringLiteral("    AND %1 <= :FECFIN2) OR").arg(b),
        QStringLiteral("       (%1 <= :FECINI3").arg(a), QStringLiteral("    AND %1 >= :FECFIN3)) ").arg(b)};
}
// Cruce names the same two dates with a different suffix in each of its three parts, so the period
// is bound three times: FECINI1 and FECFIN1 up to FECINI3 and FECFIN3.
TValores ConCruce(TValores v, TDateTime pDtFecIni, TDateTime pDtFecFin) {
    for (int i = 1; i <= 3; ++i) {
        v.append({QStringLiteral("FECINI%1").arg(i), pDtFecIni});
        v.append({QStringLiteral("FECFIN%1").arg(i), pDtFecFin});
    }
    return v;
}

// The current record's number, so that the checks never count the assignment being edited;
// -1 (no assignment has it) for a record without one.
Variant EncargoActual(TDataSet* ds) {
    const TField* f = ds->FindField(QStringLiteral("RMT_ENCA"));
    return f && !f->IsNull() ? Variant(f->AsInteger()) : Variant(-1);
}

// Clears the result before looking at the query, so a closed or empty query leaves no columns of
// an earlier contract; callers take an empty table as "no contract".
void LeerContrato(TClientDataSet* contr, QHash<QString, Variant>& out) {
    out.clear();
    if (!contr->Active() || contr->IsEmpty())
        return;
    // Upper-case keys match the names that TReemplazo::C looks up, whatever case the query gives
    // its columns.
    for (const TField* f : contr->Fields())
        out.insert(f->FieldName().toUpper(), f->Value());
}

// The 8 level columns of a placement, from a dataset in upper- or lower-case names.
TUbicacion UbicacionDe(TDataSet* ds) {
    TUbicacion u;
    // Tries the upper-case name first and the lower-case one when that gives null, so datasets
    // with either naming can be read.
    auto v = [&](const QString& c) {
        Variant x = Col(ds, c);
        if (x.IsNull())
            x = Col(ds, c.toLower());
        return x;
    };
    u.COD_CCOS = qint16(Ent(v(QStringLiteral("COD_CCOS"))));
    u.COD_ARBO = qint16(Ent(v(QStringLiteral("COD_ARBO"))));
    u.IDE_ARBO = v(QStringLiteral("IDE_ARBO")).AsString().trimmed();
    // The array starts at 0 and the columns at 1: i = 0 takes COD_NIV1 and i = 6 takes COD_NIV7.
    for (int i = 0; i < 7; ++i)
        u.COD_NIV[std::size_t(i)] = Ent(v(QStringLiteral("COD_NIV%1").arg(i + 1)));
    u.RMT_NIVE = Ent(v(QStringLiteral("RMT_NIVE")));
    return u;
}

} // namespace

// The placement of the replaced contract as C1 read it.
static TUbicacion UbicacionDeContrato(const TDtmNmEncar::TReemplazo& r);

// ---------------------------------------------------------------------------------------------
// The validation

void TDtmNmEncar::QryNmEncarCOD_EMREValidate(TField* Sender) {
    // Runs the stages directly on the record and relies on a snapshot to undo them: the stages
    // write as they go, and any exception puts the record back. A new check can therefore refuse
    // at any point without cleaning up after itself.
    TDataSet* ds = Sender->DataSet();
    // 1. Nothing is checked or copied before the assignment has its employee and contract.
    if (Nulo(ds, "COD_EMPL") || Nulo(ds, "NRO_CONT") || !Editando(ds))
        return;
    // A cleared replaced employee has nothing to check or copy; his placement goes with him.
    if (Sender->IsNull()) {
        // The placement is kept outside the record, so emptying the field would not clear it.
        gUbicacionReemplazo = {};
        if (gStBrenf224 == QLatin1String("S"))
            Vista().HabilitarNivelReemplazo(true);
        return;
    }
    // Taken before the first write of the stages; later it would keep values of the employee who
    // is about to be refused.
    TInstantanea antes(ds);
    TReemplazo r;
    r.ds = ds;
    r.empresa = Empresa();
    // A counter and not a flag, because validations can nest: CopiarVacante writes COD_EMRE while
    // this one is still running. Each way out of the try must lower it exactly once.
    ++FValidandoReemplazo;
    try {
        ValidarReemplazo(Sender, r);
    } catch (const TDeclinado&) {
        --FValidandoReemplazo;
        // The record goes back to how it was and the replaced side is emptied (COD_EMRE too): no
        // later stage runs on the declined employee's contract.
        antes.Restaurar();
        // Comes after the restore, which would otherwise bring the earlier replaced values back.
        // This path ends without rethrowing, so declining is not an error for whoever set the
        // field.
        LimpiarCamposReemplazo();
        return;
    } catch (const EAbort&) {
        // A silent cancel: the record is restored and the exception goes on, but the tab does not
        // change because there is no message to go with it. This handler has to stand before the
        // general one to be chosen.
        --FValidandoReemplazo;
        antes.Restaurar();
        throw;
    } catch (...) {
        --FValidandoReemplazo;
        // Nothing of the refused employee stays in the record, and the user sees the replaced
        // side the message is about.
        antes.Restaurar();
        Vista().MostrarPestana(INmEncarVista::TPestana::Reemplazo);
        throw;
    }
    --FValidandoReemplazo;
}

// Sets the order of the stages. The contract is read first because the later checks use its
// columns; career and probation come before the choice of form and so hold for both. From there
// the second form replaces the chain, date and copy stages with LlenarDatosReemplazo, and both end
// in EtapasFinalesReemplazo. Nothing is undone here: the caller restores the record when a stage
// refuses.
void TDtmNmEncar::ValidarReemplazo(TField* Sender, TReemplazo& r) {
    TDataSet* ds = r.ds;
    auto param = [this](const char* c) {
        return ParametroEncargo(QString::fromLatin1(c)).AsString().trimmed();
    };
    auto emre = [&] { return F(ds, "COD_EMRE")->Value(); };
    const bool pais6 = Vista().PaisEmpresa() == 6;
    const bool nitFijo = Vista().EmpresaNitFijo();

    // 2. The replaced contract.
    CopiarContratoReemplazo(r, false);

    // 3. Administrative career (a vacancy has no employee of its own: the picker lists the
    // positions of the career type instead).
    if (param("VAL_TIPC") == QLatin1String("S") && !param("TIP_CARG").isEmpty() &&
        T(ds, "TIP_ENCA") == QLatin1String("C") && Num(emre()) != 0) {
        // Country 6 has a query of its own without the leading "A" parameter. The values are bound
        // by position, so the two lists cannot be swapped.
        TClientDataSet* q = pais6 ? static_cast<TClientDataSet*>(QryEmplTipcargPeru) : QryEmplTipcarg;
        if (pais6)
            Reabrir(q, {r.empresa, emre(), param("TIP_CARG")});
        else
            Reabrir(q, {QStringLiteral("A"), r.empresa, emre(), param("TIP_CARG")});
        // The query looks for the employee within the career type of the parameter; no row means
        // he does not belong to it.
        if (q->IsEmpty())
            Rechazar(QStringLiteral("El empleado no pertenece a Carrera Administrativa..."));
    }

    // 4. Probation.
    Reabrir(QryNmEscar, {r.empresa, r.C("COD_EMPL"), r.CT("NRO_CONT")});
    // The refusal needs the state "U" and a FEC_PPRU on or after the start of the assignment,
    // compared by day without the time. With FEC_PPRU on 15 March, a start on 15 March is refused
    // and one on 16 March passes. If either date is missing the check is skipped.
    const Variant prueba = r.C("FEC_PPRU");
    if (gStIndDian != QLatin1String("S") && !QryNmEscar->IsEmpty() &&
        QryNmEscar->FieldValue("IND_ESCA").AsString().trimmed() == QLatin1String("U") &&
        !prueba.IsEmptyOrNull() && !Nulo(ds, "FEC_INIC") &&
        SoloFecha(prueba.AsDateTime()) >= SoloFecha(F(ds, "FEC_INIC")->AsDateTime()))
        Rechazar(QStringLiteral("El empleado a reemplazar esta en periodo de prueba "));

    // 5. The second form.
    if (UsaLlenadoReemplazo()) {
        // Covers the chain, the dates and the copy for this form, so the method must return after
        // the final stages; going on would run the first form over the values just written.
        LlenarDatosReemplazo(Sender, r);
        EtapasFinalesReemplazo(r);
        return;
    }

    // 6. - 7. The chain.
    RevisarCadenaReemplazo(r, QStringLiteral("La persona seleccionada no pertenece a la cadena"));

    // 8. Dates, covered position and absences.
    if (Nulo(ds, "FEC_INIC") || Nulo(ds, "FEC_FENC"))
        Rechazar(QStringLiteral("Debe seleccionar primero las fechas de encargo"));
    // With gStBrenf224 at "S" the covered position is checked just for a real employee whose
    // contract is not "0", so vacancies pass. In other companies the check also reaches vacancies
    // that have a plan position. A company with EmpresaNitFijo is not refused whatever the query
    // finds.
    if ((gStBrenf224 != QLatin1String("S") || (Num(emre()) > 0 && T(ds, "NRO_CONR") != QLatin1String("0"))) &&
        EsCargoYaEncargado(emre(), F(ds, "RMT_PLAR")->Value(), F(ds, "FEC_IENC")->AsDateTime(),
                           F(ds, "FEC_FENC")->AsDateTime()) &&
        !nitFijo)
        Rechazar(QStringLiteral("Cargo o Vacante Ya Se Encuentra Encargo"));
    // A vacancy has no person whose absences could be registered.
    if (Num(emre()) != 0 && !Nulo(ds, "NRO_CONR") && !Nulo(ds, "FEC_INIC") && !Nulo(ds, "FEC_FINA")) {
        ValidaFechasCadena();
        const Variant fecInic = F(ds, "FEC_INIC")->Value(), fecFina = F(ds, "FEC_FINA")->Value();
        Reabrir(QryValNmAusen, {r.empresa, emre(), T(ds, "NRO_CONR"), fecInic, fecFina});
        // No registered absence in the dates of the assignment does not refuse by itself: the
        // country and the UTI_AUSE parameter decide what follows.
        if (QryValNmAusen->IsEmpty()) {
            const QString sinAusencias =
                QStringLiteral("La Persona no Tiene Ausentismos Registrados Para las Fechas del Encargo.");
            if (pais6) {
                if (Dialogs().MessageDlg(sinAusencias + QString::fromUtf8(" ¿Desea continuar?"),
                                         TMsgDlgType::mtConfirmation, mbYesNo,
                                         QStringLiteral("Maestro de Encargos")) != mrYes) {
                    // Carries no message because the user has just answered the question. The
                    // validation catches it apart from real errors, restores the record and
                    // empties the replaced side.
                    throw TDeclinado();
                }
            } else {
                // Refuses when the parameter is empty or "N"; any other value lets the employee
                // through without a message.
                const QString utiAuse = param("UTI_AUSE");
                if (utiAuse.isEmpty() || utiAuse == QLatin1String("N"))
                    Rechazar(sinAusencias);
            }
        }
        // An additional requirement for these companies, checked even when the previous one was
        // met: an absence in the second query, or else a nonzero count in one of three more.
        if (Vista().VarBrenf() == QLatin1String("S")) {
            Reabrir(QryValNmAusenFgn, {r.empresa, emre(), T(ds, "NRO_CONR"), fecInic, fecFina});
            if (QryValNmAusenFgn->IsEmpty()) {
                bool alguno = false;
                // The three queries take the same five values in the same order. The first nonzero
                // CONTEO is enough, so the search stops there and the remaining queries are not
                // run.
                for (SClientDataSet* q : {QryNmComisEncar, QryNmComisPror, QryEncarReempl}) {
                    Reabrir(q, {F(ds, "COD_EMPR")->Value(), emre(), T(ds, "NRO_CONR"), fecInic, fecFina});
                    if (Ent(Col(q, "CONTEO")) != 0) {
                        alguno = true;
                        break;
                    }
                }
                if (!alguno)
                    Rechazar(QString::fromUtf8("El Servidor a Reemplazar no tiene Ausentismo, Licencia "
                                               "Especial, Comisión Especial ó Encargo"));
            }
        }
    }

    // 9. - 12. Contract and occupancy, assignment without separation, vacancy and plan record.
    CopiarLadoReemplazo(Sender, r, false, r.conContrato || ExisteContrato(T(ds, "NRO_CONR"), Num(emre())));

    // 13. The final stages.
    EtapasFinalesReemplazo(r);
}

// ---------------------------------------------------------------------------------------------
// The second form

void TDtmNmEncar::LlenarDatosReemplazo(TField* Sender, TReemplazo& r) {
    // Differs from the first form in three ways: the covered position is checked for vacancies
    // too, the contract is read again to learn its salary regime, and a contract counts as present
    // just when it belongs to the replaced employee or ExisteContrato finds it. The salary check
    // at the end runs before the final stages, so their fallback to the contract's salary cannot
    // help a record that has COD_CARR but no SUE_BASR.
    TDataSet* ds = r.ds;
    auto emre = [&] { return F(ds, "COD_EMRE")->Value(); };
    const bool nitFijo = Vista().EmpresaNitFijo();

    // 1. - 2. The chain.
    RevisarCadenaReemplazo(r, QStringLiteral("La persona seleccionada no pertenece a la cadena."));

    // 3. Dates and the covered position (always checked in this form).
    if (Nulo(ds, "FEC_INIC") || Nulo(ds, "FEC_FENC"))
        Rechazar(QStringLiteral("Debe seleccionar primero las fechas de encargo"));
    // Needs both limits of the period, hence the refusal of missing dates just before it.
    if (EsCargoYaEncargado(emre(), F(ds, "RMT_PLAR")->Value(), F(ds, "FEC_IENC")->AsDateTime(),
                           F(ds, "FEC_FENC")->AsDateTime()) &&
        !nitFijo)
        Rechazar(QStringLiteral("Cargo o Vacante Ya Se Encuentra Encargo"));

    // 4. C1b: the contract again and its salary regime.
    CopiarContratoReemplazo(r, true);

    // 5. - 9. Contract present: entry date, occupancy and the position's values; assignment
    // without separation; vacancy and plan record.
    CopiarLadoReemplazo(Sender, r, true,
                        (r.conContrato && Num(r.C("COD_EMPL")) == Num(emre())) ||
                            ExisteContrato(T(ds, "NRO_CONR"), Num(emre())));

    // 10. The replaced position must have a basic salary.
    if (!T(ds, "COD_CARR").isEmpty() && F(ds, "SUE_BASR")->AsFloat() == 0)
        Rechazar(QString::fromUtf8("No existe Sueldo Básico para [%1 - %2] !")
                     .arg(T(ds, "COD_CARR"), T(ds, "DtfNmbCargoR")));
}

// Reads the saved columns and not QryNmContr, which other stages may have moved to another
// contract by the time this is called.
static TUbicacion UbicacionDeContrato(const TDtmNmEncar::TReemplazo& r) {
    TUbicacion u;
    // Without a contract the result is a placement with its default values, not a partly filled
    // one.
    if (r.contrato.isEmpty())
        return u;
    u.COD_CCOS = qint16(Ent(r.C("COD_CCOS")));
    u.COD_ARBO = qint16(Ent(r.C("COD_ARBO")));
    u.IDE_ARBO = r.CT("IDE_ARBO");
    for (int i = 0; i < 7; ++i)
        u.COD_NIV[std::size_t(i)] =
            Ent(r.contrato.value(QStringLiteral("COD_NIV%1").arg(i + 1), Variant::Null()));
    u.RMT_NIVE = Ent(r.C("RMT_NIVE"));
    return u;
}

// ---------------------------------------------------------------------------------------------
// Steps both forms share

void TDtmNmEncar::RevisarCadenaReemplazo(TReemplazo& r, const QString& pStNoPertenece) {
    // Applies when there is a replaced employee and the assignment belongs to a chain. Three
    // conditions are checked in turn: he is part of the chain, nobody else's active assignment in
    // that chain already replaces him, and he holds no active assignment without separation in it.
    TDataSet* ds = r.ds;
    const Variant emre = F(ds, "COD_EMRE")->Value();
    if (emre.IsNull() || Nulo(ds, "SEC_CADE"))
        return;
    // One list serves all the queries below, including those whose text does not use :RMTENCA.
    const TValores v{{QStringLiteral("CODEMPR"), r.empresa},
                     {QStringLiteral("SECCADE"), F(ds, "SEC_CADE")->Value()},
                     {QStringLiteral("CODEMRE"), emre},
                     {QStringLiteral("RMTENCA"), EncargoActual(ds)}};
    // Takes the count out before closing CdsTempo, the dataset the ad hoc queries of this module
    // share; a result left open would be lost to the next one.
    auto contar = [&](const QStringList& lineas) {
        Consultar(CdsTempo, lineas, v);
        const int n = CdsTempo->IsEmpty() ? 0 : CdsTempo->Fields()[0]->AsInteger();
        CdsTempo->Close();
        return n;
    };
    // A member of the chain, or the chain is the employee's own.
    if (contar({QStringLiteral("SELECT COUNT(COD_EMPR) AS CAN_REGI FROM NM_CENCA"),
                QStringLiteral("WHERE COD_EMPR = :CODEMPR"), QStringLiteral("  AND SEC_CADE = :SECCADE"),
                QStringLiteral("  AND (COD_EMPL = :CODEMRE OR COD_EMOC = :CODEMRE)")}) == 0) {
        // Second chance for someone who is not a member: the first COD_EMOC read for the chain
        // must be the employee of this assignment. If the chain has no row or that column is null,
        // he is refused.
        Consultar(CdsTempo,
                  {QStringLiteral("SELECT COD_EMOC FROM NM_CENCA"),
                   QStringLiteral("WHERE COD_EMPR = :CODEMPR"), QStringLiteral("  AND SEC_CADE = :SECCADE")},
                  v);
        const Variant ocupante = CdsTempo->IsEmpty() ? Variant::Null() : CdsTempo->Fields()[0]->Value();
        CdsTempo->Close();
        if (ocupante.IsNull() || ocupante.AsFloat() != F(ds, "COD_EMPL")->AsFloat())
            Rechazar(pStNoPertenece);
    }
    // Looks for him as the replaced person (COD_EMRE) of another active assignment in the chain.
    // The assignment being edited is left out, otherwise saving it again would refuse itself.
    if (contar(ExcluirActual(
            {QStringLiteral("SELECT COUNT(COD_EMPR) AS CAN_REGI FROM NM_ENCAR"),
             QStringLiteral("WHERE COD_EMPR = :CODEMPR"), QStringLiteral("  AND SEC_CADE = :SECCADE"),
             QStringLiteral("  AND COD_EMRE = :CODEMRE"), QStringLiteral("  AND IND_ESTA = 'A'")})) != 0)
        Rechazar(QStringLiteral("La Persona Seleccionada ya Se Encuentra en un Encargo."));
    // Here he is looked for as the holder (COD_EMPL) of an assignment of type "S", not as the
    // person replaced.
    if (contar(ExcluirActual(
            {QStringLiteral("SELECT COUNT(COD_EMPR) AS CAN_REGI FROM NM_ENCAR"),
             QStringLiteral("WHERE COD_EMPR = :CODEMPR"), QStringLiteral("  AND COD_EMPL = :CODEMRE"),
             QStringLiteral("  AND SEC_CADE = :SECCADE"), QStringLiteral("  AND TIP_ENCA = 'S'"),
             QStringLiteral("  AND IND_ESTA = 'A'")})) > 0)
        Rechazar(QString::fromUtf8(
            "La Persona Seleccionada Se Encuentra en un Encargo sin Separación de Funciones."));
}

// Common copy for both forms: the contract part first, then the check of assignments without
// separation, the vacancy and the plan position. The order matters because the later steps read
// the fields that the earlier ones write, above all COD_CARR and RMT_PLAR.
void TDtmNmEncar::CopiarLadoReemplazo(TField* Sender, TReemplazo& r, bool segundaForma, bool conContrato) {
    TDataSet* ds = r.ds;
    auto emre = [&] { return F(ds, "COD_EMRE")->Value(); };
    // The caller decides this value, and it can be true through ExisteContrato while r holds no
    // columns. The entry date is then Null and its check is skipped.
    if (conContrato) {
        // The same day is accepted: with the assignment starting on 1 May, an entry on 1 May
        // passes and one on 2 May is refused.
        const Variant ingreso = r.C("FEC_INGR");
        if (!ingreso.IsEmptyOrNull() && !Nulo(ds, "FEC_IENC") &&
            SoloFecha(ingreso.AsDateTime()) > SoloFecha(F(ds, "FEC_IENC")->AsDateTime()))
            Rechazar(QStringLiteral(
                "Fecha de Ingreso del Empleado a Reemplazar Mayor a la Fecha de Inicio del Encargo"));
        if (Num(emre()) != 0)
            RevisarOcupacion(Sender);
        // C2 - C4.
        CopiarCargoReemplazo(r, segundaForma);
        // Must follow CopiarCargoReemplazo, since concepts 4 to 8 are decided with the COD_CARR
        // written there.
        CopiarOtrosConceptosReemplazo(r, segundaForma);
        // A first value for the placement; CopiarPlantaReemplazo replaces it when the plan has a
        // row for the position.
        gUbicacionReemplazo = UbicacionDeContrato(r);
        // CopiarCargoReemplazo switched this off at its start, so it is switched on again once the
        // contract's values are in place.
        gBoCalcNombres = true;
    }
    // Gives false for code 0 or without a plan position, so a vacancy goes on to its own step
    // below.
    if (EncargoSinSeparacion(emre(), F(ds, "NRO_CONR")->Value(), F(ds, "RMT_PLAR")->Value(),
                             F(ds, "FEC_IENC")->AsDateTime(), F(ds, "FEC_FENC")->AsDateTime()) &&
        !Vista().EmpresaNitFijo())
        Rechazar(QString::fromUtf8("NO Se puede Encargar por este Empleado, Ya se encuentra en Encargo sin "
                                   "Separaciòn de Funciones"));
    // C5 - C6.
    if (!emre().IsNull() && Num(emre()) == 0 && !CopiarVacante(r, segundaForma))
        Abort();
    // Runs last so that it sees the plan position which the vacancy picker may have just written.
    CopiarPlantaReemplazo(r, segundaForma);
}

// ---------------------------------------------------------------------------------------------
// Copy stages

void TDtmNmEncar::CopiarContratoReemplazo(TReemplazo& r, bool segundaForma) {
    // Finds the contract, keeps its columns in r and, in the first form alone, also fills CRG_REMR
    // and GAS_PERR. It leaves QryNmContr on the replaced contract, which ValorConceptoReemplazo
    // reads later.
    TDataSet* ds = r.ds;
    const Variant emre = F(ds, "COD_EMRE")->Value();
    // C1.1 / C1b: the replaced employee's active contract when none is given.
    if (Nulo(ds, "NRO_CONR") || (!segundaForma && T(ds, "NRO_CONR").isEmpty())) {
        // When no active contract is found the number is left as an empty text, and the read below
        // then decides whether there is a contract.
        Reabrir(QryNmContrActiv, {r.empresa, emre});
        F(ds, "NRO_CONR")
            ->SetAsString(QryNmContrActiv->IsEmpty() ? QString()
                                                     : Col(QryNmContrActiv, "NRO_CONT").AsString().trimmed());
    }
    // Reads NRO_CONR from the record again because the lines above may have just filled it.
    Reabrir(QryNmContr, {r.empresa, F(ds, "COD_EMRE")->Value(), T(ds, "NRO_CONR")});
    LeerContrato(QryNmContr, r.contrato);
    r.conContrato = !r.contrato.isEmpty();
    if (segundaForma) {
        // The regime counts just when the contract belongs to the replaced employee; a contract of
        // somebody else must not choose the salary columns.
        r.regimen =
            r.conContrato && Num(r.C("COD_EMPL")) == Num(emre) && r.CT("REG_SALA") == QLatin1String("N");
        return;
    }
    // C1.3 - C1.4: the related position and the personnel expenses.
    const qint32 rmtPlar = F(ds, "RMT_PLAR")->AsInteger();
    bool tomado = false;
    if (rmtPlar != 0) {
        if (!QryPlanta->Active())
            Reabrir(QryPlanta, {r.empresa});
        // Employee and plan number must both match, because an employee may have more than one row
        // in the plan. The position found here wins over the contract's COD_CARE, which is used
        // when the search finds nothing.
        for (QryPlanta->First(); !QryPlanta->Eof(); QryPlanta->Next())
            if (Num(Col(QryPlanta, "COD_EMPL")) == Num(emre) && Ent(Col(QryPlanta, "RMT_PLAN")) == rmtPlar) {
                F(ds, "CRG_REMR")->SetAsString(Col(QryPlanta, "COD_CARG").AsString().trimmed());
                tomado = true;
                break;
            }
    }
    if (!tomado && !r.CT("COD_CARE").isEmpty())
        F(ds, "CRG_REMR")->SetAsString(r.CT("COD_CARE"));
    // Written even without a contract; the value is then Null and clears what an earlier employee
    // left.
    F(ds, "GAS_PERR")->SetValue(r.C("GAS_PERS"));
}

// Fills the replaced position, salary and concepts 1 to 3 through one of three paths: type "O"
// takes the assignment's own amounts, an employee who already has another assignment in the period
// takes those of his plan position, and the rest are decided concept by concept.
void TDtmNmEncar::CopiarCargoReemplazo(TReemplazo& r, bool segundaForma) {
    TDataSet* ds = r.ds;
    const double emre = F(ds, "COD_EMRE")->AsFloat();
    auto cuanto = [](const Variant& v) { return v.IsNull() ? 0.0 : v.AsFloat(); };
    // The three lists run in parallel: index 0 is the basic salary and 1 to 3 are the fixed
    // concepts. For k = 2, CON_FI2R is filled from PRI_TECN of the position or from CON_FIJ2, a
    // name that the contract and the assignment share. A change in one list needs the same change
    // in the others.
    static const char* const kDestino[4] = {"SUE_BASR", "CON_FI1R", "CON_FI2R", "CON_FI3R"};
    static const char* const kCargo[4] = {"SUE_BASI", "GAS_REPR", "PRI_TECN", "PRI_ANTI"};
    static const char* const kPropio[4] = {"SUE_BASI", "CON_FIJ1", "CON_FIJ2", "CON_FIJ3"};
    // The first plan position of the replaced employee, on RMT_PLAR when `conPlan`.
    auto planta = [&](bool soloRmtPlar) {
        // Leaves QryPlanta on the row found, and callers read COD_CARG from there. With RMT_PLAR =
        // 0, planta(false) accepts any row of the employee, while planta(true) wants a row whose
        // RMT_PLAN is also 0. With a nonzero number both want that exact row.
        if (!QryPlanta->Active())
            Reabrir(QryPlanta, {r.empresa});
        const qint32 rmtPlar = F(ds, "RMT_PLAR")->AsInteger();
        for (QryPlanta->First(); !QryPlanta->Eof(); QryPlanta->Next())
            if (Num(Col(QryPlanta, "COD_EMPL")) == emre &&
                ((!soloRmtPlar && rmtPlar == 0) || Ent(Col(QryPlanta, "RMT_PLAN")) == rmtPlar))
                return true;
        return false;
    };
    // The position's values through V(k, x), from BI_CARGO or (by regime) BI_ACARG.
    auto valoresCargo = [&](const QString& cargo, bool acarg) {
        // Expects QryBiAcarg to stand on the position already, as ExisteCargoAcarg leaves it. The
        // four amounts are read before the first is written, so the writes do not depend on the
        // cursor staying there.
        if (acarg) {
            const double v[4] = {cuanto(Col(QryBiAcarg, "SUE_BAS2")), cuanto(Col(QryBiAcarg, "CON_FIA1")),
                                 cuanto(Col(QryBiAcarg, "CON_FIA2")), cuanto(Col(QryBiAcarg, "CON_FIA3"))};
            for (int k = 0; k < 4; ++k)
                F(ds, kDestino[k])->SetAsFloat(ValorConceptoReemplazo(k, v[k]));
            return;
        }
        Reabrir(QryCargos, {r.empresa, cargo});
        // A position that is not found leaves the four amounts as they were; it does not set them
        // to zero.
        if (QryCargos->IsEmpty())
            return;
        double v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = cuanto(Col(QryCargos, kCargo[k]));
        for (int k = 0; k < 4; ++k)
            F(ds, kDestino[k])->SetAsFloat(ValorConceptoReemplazo(k, v[k]));
    };

    // Off while the fields are being copied; CopiarLadoReemplazo switches it on again after the
    // contract's placement is set.
    gBoCalcNombres = false;
    if (T(ds, "TIP_ENCA") == QLatin1String("O")) {
        F(ds, "NRO_CONR")->SetAsString(r.CT("NRO_CONT"));
        F(ds, "COD_CARR")->SetAsString(r.CT("COD_CARG"));
        // For this type the replaced side mirrors the assignment: SUE_BASR takes its SUE_BASI and
        // CON_FI1R its CON_FIJ1. Nulls are copied as nulls.
        for (int k = 0; k < 4; ++k)
            F(ds, kDestino[k])->SetValue(F(ds, kPropio[k])->Value());
        return;
    }
    F(ds, "NRO_CONR")->SetAsString(r.CT("NRO_CONT"));
    // The second form sets COD_CARR further down, from the plan or from the contract according to
    // the path taken.
    if (!segundaForma)
        F(ds, "COD_CARR")->SetAsString(r.CT("COD_CARG"));

    if (EmpleadoConEncargo(emre, F(ds, "FEC_IENC")->AsDateTime(), F(ds, "FEC_FENC")->AsDateTime())) {
        // The new assignment may not start before the other one. If that starts on 10 June, a
        // start on 5 June is refused and one on 10 June passes. When no other assignment is found,
        // inicio keeps day 0 and an ordinary date is not refused.
        if (ParametroEncargo(QStringLiteral("VAL_OCUP")).AsString().trimmed() == QLatin1String("S")) {
            TDateTime inicio(0), fin(0);
            FechasOtroEncargo(inicio, fin, emre, F(ds, "FEC_IENC")->AsDateTime(),
                              F(ds, "FEC_FENC")->AsDateTime());
            if (F(ds, "FEC_IENC")->AsDateTime() < inicio)
                Rechazar(
                    QStringLiteral("Fecha de Inicio de Encargo es Menor que Fecha de Inicio del Otro Encargo "
                                   "del Empleado a Reemplazar."));
        }
        if (!segundaForma) {
            // These companies stop with the contract's position and no amounts written here; the
            // final stages take the salary from the contract if it is still zero.
            if (gStBrenf224 == QLatin1String("S"))
                return;
            // The first form demands a plan row here, whereas the second one, below, ends quietly
            // without it and keeps what the record has.
            if (!planta(false))
                Rechazar(QStringLiteral("El Empleado no Existe en Planta."));
            const QString cargo = Col(QryPlanta, "COD_CARG").AsString().trimmed();
            F(ds, "COD_CARR")->SetAsString(cargo);
            valoresCargo(cargo, false);
            return;
        }
        if (!planta(true))
            return;
        const QString cargo = Col(QryPlanta, "COD_CARG").AsString().trimmed();
        F(ds, "COD_CARR")->SetAsString(cargo);
        if (r.regimen) {
            // The call does more than test: it leaves QryBiAcarg on the row that valoresCargo
            // reads. If the position is not there, the amounts stay untouched.
            if (ExisteCargoAcarg(cargo))
                valoresCargo(cargo, true);
        } else {
            valoresCargo(cargo, false);
        }
        return;
    }

    if (!segundaForma) {
        // The plan's position replaces the contract's, written above, when the employee has a row
        // with this plan number.
        if (planta(true))
            F(ds, "COD_CARR")->SetAsString(Col(QryPlanta, "COD_CARG").AsString().trimmed());
    } else {
        F(ds, "COD_CARR")->SetAsString(r.CT("COD_CARG"));
    }
    for (int k = 0; k < 4; ++k) {
        TField* destino = F(ds, kDestino[k]);
        bool permitido = false;
        // Decides each amount separately. The level rule goes first and, when it applies, settles
        // the amount; otherwise the first form takes the contract's value and the second the
        // position's, by regime.
        if (ConceptoPorNivel(k, F(ds, "COD_CARG")->Value(), F(ds, "COD_CARR")->Value(), permitido)) {
            // The first form takes the salary from the replaced contract; concepts 1 to 3, and all
            // four amounts in the second form, come from the assignment's own fields. A level that
            // is not permitted gives 0, not null.
            const Variant fuente = (k == 0 && !segundaForma) ? r.C("SUE_BASI") : F(ds, kPropio[k])->Value();
            destino->SetAsFloat(permitido ? cuanto(fuente) : 0.0);
        } else if (!segundaForma) {
            destino->SetValue(r.C(kPropio[k]));
        } else if (r.regimen) {
            // Just the salary passes through ValorConceptoReemplazo, which may prefer the
            // contract's. The concepts are copied as they stand, nulls included.
            if (ExisteCargoAcarg(r.CT("COD_CARG"))) {
                if (k == 0)
                    destino->SetAsFloat(ValorConceptoReemplazo(0, cuanto(Col(QryBiAcarg, "SUE_BAS2"))));
                else
                    destino->SetValue(Col(QryBiAcarg, QStringLiteral("CON_FIA%1").arg(k)));
            }
        } else {
            // Opened again for each concept because ConceptoPorNivel uses the same query for its
            // own lookups and may have left it on another position.
            Reabrir(QryCargos, {r.empresa, r.CT("COD_CARG")});
            if (!QryCargos->IsEmpty()) {
                if (k == 0)
                    destino->SetAsFloat(ValorConceptoReemplazo(0, cuanto(Col(QryCargos, "SUE_BASI"))));
                else
                    destino->SetValue(Col(QryCargos, kCargo[k]));
            }
        }
    }
}

// Handles concepts 4 to 8, whose codes the company sets in NM_POCOF. For each one it finds a
// candidate amount, lets the level rule, the position or the user decide, and then gives the
// concept its dates. It needs COD_CARR already written.
void TDtmNmEncar::CopiarOtrosConceptosReemplazo(TReemplazo& r, bool segundaForma) {
    TDataSet* ds = r.ds;
    F(ds, "COD_ECRA")->SetAsString(r.CT("COD_ESCA"));
    F(ds, "COD_ECRN")->SetAsString(r.CT("COD_ESCA"));
    if (!QryNmPocof->Active())
        Reabrir(QryNmPocof, {r.empresa});
    const bool tipoO = T(ds, "TIP_ENCA") == QLatin1String("O");
    const QString titulo = Vista().TituloForma();
    for (int k = 4; k <= 8; ++k) {
        // A slot without a code is not in use by the company: its amount and its dates are left
        // alone.
        const Variant codigo = Col(QryNmPocof, QStringLiteral("CON_FIJ%1").arg(k));
        if (codigo.IsNull())
            continue;
        TField* destino = F(ds, QStringLiteral("CON_FI%1R").arg(k));
        TField* propio = F(ds, QStringLiteral("CON_FIJ%1").arg(k));
        // The candidate amount: the second form takes it from the position's row, the first from
        // the replaced contract at the start of the assignment. It may be Null.
        const Variant w = segundaForma
                              ? ValorConceptoCargo(r.regimen, k, T(ds, "COD_CARR"))
                              : ValorOtroConcepto(r.CT("NRO_CONT"), k, F(ds, "FEC_IENC")->AsDateTime(),
                                                  Num(r.C("COD_EMPL")));
        // Offers the candidate amount first and, without one, the amount the assignment already
        // has. With a candidate of 50000, Yes writes 50000 and No writes 0. With neither there is
        // no question and the result is 0, so this path does not leave the field null.
        auto preguntar = [&] {
            const QString nombre = NombreConcepto(codigo);
            if (Dado(w)) {
                const bool si = Dialogs().MessageDlg(QStringLiteral("Desea Asignar el Concepto ") + nombre +
                                                         QStringLiteral(" Al Empleado?"),
                                                     TMsgDlgType::mtConfirmation, mbYesNo, titulo) == mrYes;
                destino->SetAsFloat(si ? w.AsFloat() : 0.0);
            } else if (Dado(propio->Value())) {
                const bool si =
                    Dialogs().MessageDlg(QStringLiteral("El Empleado tiene asignado el Concepto ") + nombre +
                                             QStringLiteral(" Desea Actualizarlo?"),
                                         TMsgDlgType::mtConfirmation, mbYesNo, titulo) == mrYes;
                destino->SetAsFloat(si ? propio->AsFloat() : 0.0);
            } else {
                destino->SetAsFloat(0);
            }
        };
        // Type "O" goes straight to the question and skips the rest of the loop, including the
        // dates of the concept.
        if (tipoO) {
            preguntar();
            continue;
        }
        // The order of the three decisions counts: the level rule wins over the position, and the
        // user is asked when neither settles the amount.
        bool permitido = false;
        if (ConceptoPorNivel(k, F(ds, "COD_CARG")->Value(), F(ds, "COD_CARR")->Value(), permitido))
            destino->SetAsFloat(permitido ? propio->AsFloat() : 0.0);
        else if (segundaForma ? ConceptoEnCargoRegimen(r.regimen, k, T(ds, "COD_CARR"))
                              : ConceptoEnCargo(k, T(ds, "COD_CARR")))
            destino->SetValue(w);
        else
            preguntar();
        // The first form asks again with the contract number and employee now in the record, which
        // may differ from the contract's columns used for w.
        const Variant w2 = segundaForma
                               ? w
                               : ValorOtroConcepto(T(ds, "NRO_CONR"), k, F(ds, "FEC_IENC")->AsDateTime(),
                                                   F(ds, "COD_EMRE")->AsFloat());
        // An amount exists but the field ended up null: 0 makes the concept count as present, so
        // it gets its dates below.
        if (Dado(w2) && destino->IsNull())
            destino->SetAsFloat(0);
        // A concept takes the dates of the assignment: for k = 4, FEC_INI4 gets FEC_INIC and
        // FEC_FIN4 gets FEC_FINA.
        auto periodo = [&] {
            F(ds, QStringLiteral("FEC_INI%1").arg(k))->SetValue(F(ds, "FEC_INIC")->Value());
            F(ds, QStringLiteral("FEC_FIN%1").arg(k))->SetValue(F(ds, "FEC_FINA")->Value());
        };
        // Zero counts as an amount here, null does not. If just the assignment's own concept has a
        // value, the replaced one becomes 0 so that both sides share the period. With both null
        // the dates are not touched.
        if (!destino->IsNull()) {
            periodo();
        } else if (!propio->IsNull()) {
            destino->SetAsFloat(0);
            periodo();
        }
    }
}

// Returns false when the user picks no position or declines its holder; the caller then aborts
// silently and the validation restores the record. Otherwise it fills the amounts from the
// position, since a vacancy has no contract to take them from.
bool TDtmNmEncar::CopiarVacante(TReemplazo& r, bool segundaForma) {
    TDataSet* ds = r.ds;
    auto cuanto = [](const Variant& v) { return v.IsNull() ? 0.0 : v.AsFloat(); };
    // Contract "0" marks the vacancy; the covered-position check of the first form looks for this
    // same text.
    F(ds, "NRO_CONR")->SetAsString(QStringLiteral("0"));
    // The picker opens just when no plan position is set, so a position chosen earlier is not
    // asked for again.
    if (Nulo(ds, "RMT_PLAR")) {
        qint32 rmtPlan = 0;
        QString codCarg, codEsca;
        double codEmpl = 0;
        // A cancelled picker chooses nothing: the caller leaves the record as it was.
        if (!Vista().ListaPlanta(F(ds, "FEC_IENC")->AsDateTime(), F(ds, "FEC_FENC")->AsDateTime(), rmtPlan,
                                 codCarg, codEsca, codEmpl))
            return false;
        F(ds, "RMT_PLAR")->SetAsInteger(rmtPlan);
        F(ds, "COD_CARR")->SetAsString(codCarg.trimmed());
        F(ds, "COD_EPRA")->SetAsString(codEsca.trimmed());
        F(ds, "COD_EPRN")->SetAsString(codEsca.trimmed());
        // The chosen position's holder becomes the replaced employee (a vacant one keeps 0, which
        // the field already holds, without checking it again).
        if (codEmpl != F(ds, "COD_EMRE")->AsFloat()) {
            // This write starts a validation of COD_EMRE inside the current one. The plan number
            // and position are written before it so that the inner checks work with the position
            // just chosen.
            F(ds, "COD_EMRE")->SetAsFloat(codEmpl);
            // The user declined the position's holder: nothing is taken from the position.
            if (Nulo(ds, "COD_EMRE"))
                return false;
        }
    }
    // Read after the picker and the inner validation, both of which may have changed COD_CARR.
    const QString cargo = T(ds, "COD_CARR");
    static const char* const kDestino[4] = {"SUE_BASR", "CON_FI1R", "CON_FI2R", "CON_FI3R"};
    if (segundaForma && r.regimen) {
        // True also means that QryBiAcarg stands on the position's row, from which the next lines
        // read.
        if (ExisteCargoAcarg(cargo)) {
            const double v[4] = {cuanto(Col(QryBiAcarg, "SUE_BAS2")), cuanto(Col(QryBiAcarg, "CON_FIA1")),
                                 cuanto(Col(QryBiAcarg, "CON_FIA2")), cuanto(Col(QryBiAcarg, "CON_FIA3"))};
            for (int k = 0; k < 4; ++k)
                F(ds, kDestino[k])->SetAsFloat(ValorConceptoReemplazo(k, v[k]));
        }
    } else {
        Reabrir(QryCargos, {r.empresa, cargo});
        if (!QryCargos->IsEmpty()) {
            const double v[4] = {cuanto(Col(QryCargos, "SUE_BASI")), cuanto(Col(QryCargos, "GAS_REPR")),
                                 cuanto(Col(QryCargos, "PRI_TECN")), cuanto(Col(QryCargos, "PRI_ANTI"))};
            for (int k = 0; k < 4; ++k)
                F(ds, kDestino[k])->SetAsFloat(ValorConceptoReemplazo(k, v[k]));
        }
    }
    Reabrir(QryAcarg, {r.empresa, cargo});
    if (!QryAcarg->IsEmpty()) {
        // Indexed by concept number, so places 4 to 8 are used. All are read before the first
        // write.
        Variant v[9];
        for (int k = 4; k <= 8; ++k)
            v[k] = Col(QryAcarg, QStringLiteral("%1%2")
                                     .arg(segundaForma && r.regimen ? QStringLiteral("CON_FIA")
                                                                    : QStringLiteral("CON_FIJ"))
                                     .arg(k));
        for (int k = 4; k <= 8; ++k) {
            TField* destino = F(ds, QStringLiteral("CON_FI%1R").arg(k));
            // The second form keeps nulls, while the first turns them into 0 and passes them
            // through ValorConceptoReemplazo. With COD_EMRE at 0 that call returns the position's
            // amount unchanged.
            if (segundaForma)
                destino->SetValue(v[k]);
            else
                destino->SetAsFloat(ValorConceptoReemplazo(k, cuanto(v[k])));
        }
    }
    return true;
}

// Completes the plan number and takes the placement from the plan. The two steps run in a
// different order in each form, which changes the placement obtained, so they should not be
// merged.
void TDtmNmEncar::CopiarPlantaReemplazo(TReemplazo& r, bool segundaForma) {
    TDataSet* ds = r.ds;
    // Searches just for a real employee whose plan number is missing or 0, and so does not
    // overwrite a chosen position. If he has several rows in the plan, the first one returned is
    // used.
    auto buscarPlan = [&] {
        const Variant emre = F(ds, "COD_EMRE")->Value();
        if (emre.IsNull() || Num(emre) == 0 || (!Nulo(ds, "RMT_PLAR") && F(ds, "RMT_PLAR")->AsInteger() != 0))
            return;
        Consultar(CdsTempo,
                  {QStringLiteral("SELECT RMT_PLAN FROM AC_PLANT"),
                   QStringLiteral("WHERE COD_EMPR = :CODEMPR"), QStringLiteral("  AND COD_EMPL = :CODEMPL")},
                  {{QStringLiteral("CODEMPR"), r.empresa}, {QStringLiteral("CODEMPL"), emre}});
        const Variant plan = CdsTempo->IsEmpty() ? Variant::Null() : CdsTempo->Fields()[0]->Value();
        CdsTempo->Close();
        if (Dado(plan))
            F(ds, "RMT_PLAR")->SetAsInteger(plan.AsInteger());
    };
    // Without a plan row the placement already taken from the contract stays.
    auto ubicacionPlan = [&] {
        Reabrir(QryAcPlant, {r.empresa, F(ds, "RMT_PLAR")->Value()});
        if (!QryAcPlant->IsEmpty())
            gUbicacionReemplazo = UbicacionDe(QryAcPlant);
    };
    if (!segundaForma) {
        // In this form the placement is read with the number held on entry, a null counting as 0.
        // A number found afterwards by buscarPlan goes into the record but does not change the
        // placement.
        if (Nulo(ds, "RMT_PLAR"))
            F(ds, "RMT_PLAR")->SetAsInteger(0);
        ubicacionPlan();
        buscarPlan();
    } else {
        // Here the search comes first, so the placement belongs to the plan number it has just
        // found.
        buscarPlan();
        ubicacionPlan();
    }
}

// Closes both forms, working on what the earlier stages left in the record. The salary fallback
// must precede the difference of concept 3, which subtracts SUE_BASR, and the union rule comes
// after both because it overwrites SUE_BASR and CON_FI3R. It can still refuse at the end, and the
// caller then undoes everything.
void TDtmNmEncar::EtapasFinalesReemplazo(TReemplazo& r) {
    TDataSet* ds = r.ds;
    const Variant emre = F(ds, "COD_EMRE")->Value();
    // C7. The basic salary from the replaced contract when none was found.
    if (F(ds, "SUE_BASR")->AsFloat() == 0) {
        Reabrir(QryNmContr, {r.empresa, emre, T(ds, "NRO_CONR")});
        if (!QryNmContr->IsEmpty())
            F(ds, "SUE_BASR")->SetValue(Col(QryNmContr, "SUE_BASI"));
    }
    // C8. The replaced tree and levels.
    if (!emre.IsNull() && !Nulo(ds, "NRO_CONR")) {
        // Copies the tree and its levels from either source; the contract and the plan use the
        // same column names.
        auto copiar = [&](TDataSet* origen) {
            auto c = [&](const char* n) {
                Variant v = Col(origen, n);
                return v.IsNull() ? Col(origen, QString::fromLatin1(n).toLower()) : v;
            };
            F(ds, "COD_ARBR")->SetValue(c("COD_ARBO"));
            F(ds, "IDE_ARBR")->SetValue(c("IDE_ARBO"));
            for (int i = 1; i <= 7; ++i)
                F(ds, QStringLiteral("COD_NI%1R").arg(i))
                    ->SetValue(c(QStringLiteral("COD_NIV%1").arg(i).toLatin1().constData()));
            // Written last because its validation, QryNmEncarRMT_NIVRValidate, reads COD_ARBR and
            // IDE_ARBR to work out the level codes; with the old tree still in place it would walk
            // the wrong one.
            F(ds, "RMT_NIVR")->SetValue(c("RMT_NIVE"));
        };
        // ACT_DEPL at "S" takes the tree from the plan, any other value from the contract.
        if (ParametroEncargo(QStringLiteral("ACT_DEPL")).AsString().trimmed() != QLatin1String("S")) {
            // The query may stand on another contract by now, so it is opened again. A contract
            // without a tree leaves the record's levels as they are.
            Reabrir(QryNmContr, {r.empresa, emre, T(ds, "NRO_CONR")});
            if (!Col(QryNmContr, "COD_ARBO").IsNull())
                copiar(QryNmContr);
        } else if (!Nulo(ds, "RMT_PLAR")) {
            // A plan number of 0 is not null, so it reaches this query too and is refused when the
            // plan has no such row.
            Reabrir(QryAcPlant, {F(ds, "COD_EMPR")->Value(), F(ds, "RMT_PLAR")->Value()});
            if (QryAcPlant->IsEmpty())
                Rechazar(
                    QString::fromUtf8("El Empleado a Reemplazar NO se encuentra en Planta y el Parámetro "
                                      "de PAREN esta Actualizar de Planta"));
            copiar(QryAcPlant);
        }

        // C9. The difference of concept 3 for total assignments of area 1 and payroll 30; an
        // amount not given counts as 0.
        if (gBoBrenf220) {
            // Moves QryNmContr to the assignment's own employee. From here on it no longer holds
            // the replaced contract, so ValorConceptoReemplazo must not be called after this point
            // expecting it.
            Reabrir(QryNmContr, {r.empresa, F(ds, "COD_EMPL")->Value(), T(ds, "NRO_CONT")});
            if (T(ds, "TIP_ENCA") == QLatin1String("T") && Ent(Col(QryNmContr, "COD_AREA")) == 1 &&
                Ent(Col(QryNmContr, "COD_TNOM")) == 30) {
                // Own salary plus concept 3, less the same sum of the replaced side. With 2000000
                // + 300000 against 1900000 + 0 the difference is 400000 and goes to CON_FI3R. A
                // negative difference, or a concept 3 already given, changes nothing.
                const double d = (F(ds, "SUE_BASI")->AsFloat() + F(ds, "CON_FIJ3")->AsFloat()) -
                                 (F(ds, "SUE_BASR")->AsFloat() + F(ds, "CON_FI3R")->AsFloat());
                if (d > 0 && F(ds, "CON_FI3R")->AsFloat() == 0)
                    F(ds, "CON_FI3R")->SetAsFloat(d);
            }
        }
    }
    // C10. The union salary and the hourly value of concept 3.
    if (gStBrenf224 == QLatin1String("S") && Num(emre) > 0 && !Nulo(ds, "COD_CARR")) {
        // Looks up the assignment's own employee and contract with the replaced position; without
        // a row the replaced employee is refused.
        Reabrir(QryBpSinda, {r.empresa, F(ds, "COD_EMPL")->Value(), T(ds, "NRO_CONT"), T(ds, "COD_CARR")});
        if (QryBpSinda->IsEmpty())
            Rechazar(QString::fromUtf8(
                "El Cargo del Empleado que Reemplaza no se encuentra vinculado a ningún Sindicato .."));
        const double sueBaco = Num(Col(QryBpSinda, "SUE_BACO"));
        // Takes the larger of the own salary and SUE_BACO: 1500 against 1800 gives 1800. A
        // replaced salary that is still zero is not filled here.
        if (F(ds, "SUE_BASR")->AsFloat() > 0) {
            const double propio = F(ds, "SUE_BASI")->AsFloat();
            F(ds, "SUE_BASR")->SetAsFloat(propio >= sueBaco ? propio : sueBaco);
        }
        // Monthly hours turn SUE_BACO into an hourly value: 1000000 / 240 = 4166.666... is stored
        // as 4166.67. Zero hours give 0 and avoid the division. The result replaces whatever
        // concept 3 held.
        const double horas = HorasMes();
        // Rounded to cents, ties to even (the default rounding mode).
        F(ds, "CON_FI3R")->SetAsFloat(horas > 0 ? std::nearbyint(sueBaco / horas * 100) / 100 : 0.0);
    }
    // C11. The replaced level button.
    if (gStBrenf224 == QLatin1String("S"))
        Vista().HabilitarNivelReemplazo(!(Num(emre) > 0));

    // The replaced employee must stand in the plan when the company works with it: refused here so
    // that the record does not keep him (the plan lookup after the change only writes).
    if (Num(emre) != 0 && !gEmpresasSinPlantaReemplazo.contains(r.empresa) &&
        ParametroEncargo(QStringLiteral("VAL_PLAN")).AsString().trimmed() == QLatin1String("S")) {
        if (!QryPlanta->Active())
            Reabrir(QryPlanta, {r.empresa});
        // Looks for the employee anywhere in the plan, without comparing the plan number.
        if (!QryPlanta->Locate(QStringLiteral("COD_EMPL"), emre))
            Rechazar(QStringLiteral("Empleado A Reemplazar No Existe En Planta."));
    }
}

// ---------------------------------------------------------------------------------------------
// Checks shared with other rules

void TDtmNmEncar::RevisarOcupacion(TField* Sender) {
    // VAL_OCUP and USA_NOMB choose one of three queries, and an empty result refuses in all of
    // them. With VAL_OCUP at "S", types F and L are exempt; without it, USA_NOMB at "S" checks
    // whatever the type. With neither at "S" nothing is checked.
    TDataSet* ds = Sender->DataSet();
    const qint16 empresa = Empresa();
    const QString valOcup = ParametroEncargo(QStringLiteral("VAL_OCUP")).AsString().trimmed();
    const QString usaNomb = ParametroEncargo(QStringLiteral("USA_NOMB")).AsString().trimmed();
    const QString tipo = T(ds, "TIP_ENCA");
    const QString x = Sender->AsString();
    const bool otroTipo = tipo != QLatin1String("F") && tipo != QLatin1String("L");
    const QString prefijo = QStringLiteral("El Empleado a Reemplazar [") + x + QStringLiteral("] ... ");
    if (valOcup == QLatin1String("S") && otroTipo && usaNomb != QLatin1String("S")) {
        Reabrir(QryValReemp, {empresa, Sender->Value()});
        if (QryValReemp->IsEmpty())
            Rechazar(prefijo + QString::fromUtf8("Nó se Encuentra en Encargos o Ya esta Ocupado."));
    } else if (valOcup == QLatin1String("S") && otroTipo && usaNomb == QLatin1String("S")) {
        Reabrir(QryValReempN, {empresa, Sender->Value()});
        if (QryValReempN->IsEmpty())
            Rechazar(prefijo +
                     QString::fromUtf8("Nó Existe en Encargos o Ya esta Ocupado y/o En Nombramiento "
                                       "Encargos No esta Activo o No Existe."));
    } else if (valOcup != QLatin1String("S") && usaNomb == QLatin1String("S")) {
        Reabrir(QryValReempNs, {empresa, Sender->Value()});
        if (QryValReempNs->IsEmpty())
            Rechazar(prefijo + QString::fromUtf8("Nó Existe en Contratos, Esta Inactivo y/o En Nombramiento "
                                                 "Encargos No esta Activo o No Existe."));
    }
}

bool TDtmNmEncar::EsCargoYaEncargado(const Variant& pVrCodEmre, const Variant& pVrRmtPlar,
                                     TDateTime pDtFecIni, TDateTime pDtFecFin) {
    // A vacancy is recognised by its plan position, so code 0 without one cannot be looked up and
    // counts as free. A real employee without a position is still checked, by his code.
    if (pVrCodEmre.IsNull() || (pVrCodEmre.AsFloat() == 0 && pVrRmtPlar.IsNull()))
        return false;
    // In these companies the types F, S and A do not count the position as covered, so several may
    // fall on it.
    if (Vista().VarBrenf() == QLatin1String("S")) {
        const QString tipo = T(QryNmEncar, "TIP_ENCA");
        if (tipo == QLatin1String("F") || tipo == QLatin1String("S") || tipo == QLatin1String("A"))
            return false;
    }
    // Looks for the person as the one replaced (COD_EMRE) in active assignments. The overlap uses
    // the columns FEC_INIC and FEC_FINA, while EncargoSinSeparacion and FechasOtroEncargo use
    // FEC_IENC and FEC_FENC.
    QStringList sql{QStringLiteral("SELECT COD_EMPL FROM NM_ENCAR"),
                    QStringLiteral("WHERE COD_EMPR = :CODEMPR"), QStringLiteral("  AND COD_EMRE = :CODEMPL")};
    if (!pVrRmtPlar.IsNull())
        sql << QStringLiteral("  AND RMT_PLAR = :RMTPLAR");
    sql << QStringLiteral("  AND IND_ESTA = 'A' ") << Cruce("FEC_INIC", "FEC_FINA");
    const TValores v = ConCruce({{QStringLiteral("CODEMPR"), Empresa()},
                                 {QStringLiteral("CODEMPL"), pVrCodEmre},
                                 {QStringLiteral("RMTPLAR"), pVrRmtPlar},
                                 {QStringLiteral("RMTENCA"), EncargoActual(QryNmEncar)}},
                                pDtFecIni, pDtFecFin);
    Consultar(CdsTempo, ExcluirActual(sql), v);
    // The answer is taken before closing, because CdsTempo is shared with the other checks.
    const bool hay = !CdsTempo->IsEmpty();
    CdsTempo->Close();
    return hay;
}

bool TDtmNmEncar::EncargoSinSeparacion(const Variant& pVrCodEmre, const Variant& pVrNroConr,
                                       const Variant& pVrRmtPlar, TDateTime pDtFecIni, TDateTime pDtFecFin) {
    // The plan position just decides whether the check is made; the query does not filter by it.
    if (pVrCodEmre.IsNull() || pVrCodEmre.AsFloat() == 0 || pVrRmtPlar.IsNull())
        return false;
    // Here the replaced employee is looked for as the holder of an active assignment of type "S"
    // under the same contract. A null contract is searched as "0".
    Consultar(CdsTempo,
              ExcluirActual(QStringList{QStringLiteral("SELECT COD_EMPL FROM NM_ENCAR"),
                                        QStringLiteral("WHERE COD_EMPR = :CODEMPR"),
                                        QStringLiteral("  AND COD_EMPL = :CODEMPL"),
                                        QStringLiteral("  AND NRO_CONT = :NROCONT"),
                                        QStringLiteral("  AND IND_ESTA = 'A' "),
                                        QStringLiteral("  AND TIP_ENCA = 'S' ")}
                            << Cruce("FEC_IENC", "FEC_FENC")),
              ConCruce({{QStringLiteral("CODEMPR"), Empresa()},
                        {QStringLiteral("CODEMPL"), pVrCodEmre},
                        {QStringLiteral("NROCONT"),
                         pVrNroConr.IsNull() ? QStringLiteral("0") : pVrNroConr.AsString().trimmed()},
                        {QStringLiteral("RMTENCA"), EncargoActual(QryNmEncar)}},
                       pDtFecIni, pDtFecFin));
    const bool hay = !CdsTempo->IsEmpty();
    CdsTempo->Close();
    return hay;
}

bool TDtmNmEncar::UsaLlenadoReemplazo() {
    // Read again at each call, so a change of the parameter takes effect at the next validation
    // without reopening the form.
    Reabrir(QryNmEparc, {Empresa()});
    return Col(QryNmEparc, "VAL_CAAX").AsString().trimmed() == QLatin1String("S");
}

// ---------------------------------------------------------------------------------------------
// Concept helpers

bool TDtmNmEncar::ConceptoPorNivel(int k, const Variant& pVrCargo, const Variant& pVrCargoR,
                                   bool& Permitido) {
    // Gives two answers: the return value says whether the level rule applies to the concept, and
    // Permitido whether the amount may be given. Permitido is written just when the result is
    // true, so callers must look at the result first.
    Variant bandera;
    // The switch of each concept lives in a different place: VAL_NIVS for the salary, VAL_NIV1 to
    // VAL_NIV3 in the assignment parameters, and from 4 on in NM_POCOF.
    if (k == 0) {
        bandera = ParametroEncargo(QStringLiteral("VAL_NIVS"));
    } else if (k <= 3) {
        bandera = ParametroEncargo(QStringLiteral("VAL_NIV%1").arg(k));
    } else {
        if (!QryNmPocof->Active())
            Reabrir(QryNmPocof, {Empresa()});
        bandera = Col(QryNmPocof, QStringLiteral("VAL_NIV%1").arg(k));
    }
    if (bandera.IsNull() || bandera.AsString().trimmed() != QLatin1String("S"))
        return false;
    Permitido = true;
    // The class of a position is the first character of its COD_NIVE, or a null character when
    // there is none. Without trimming, a leading blank is itself the class and matches no digit.
    // It reopens QryCargos, so callers cannot count on the row they had.
    auto clase = [&](const Variant& cargo, bool recortar) {
        Reabrir(QryCargos, {Empresa(), cargo.AsString().trimmed()});
        QString c = Col(QryCargos, "COD_NIVE").AsString();
        if (recortar)
            c = c.trimmed();
        return c.isEmpty() ? QChar() : c.at(0);
    };
    const QChar propio = clase(pVrCargo, false);
    // The amount is denied when the own class is 3, 4 or 5 and the replaced one 0, 1 or 2. Own
    // "31" with replaced "12" is denied; own "21" is permitted without looking at the replaced
    // position.
    if (propio == u'3' || propio == u'4' || propio == u'5') {
        const QChar reemplazo = clase(pVrCargoR, true);
        if (reemplazo == u'0' || reemplazo == u'1' || reemplazo == u'2')
            Permitido = false;
    }
    return true;
}

bool TDtmNmEncar::ConceptoEnCargo(int k, const QString& pStCargo) {
    // The same test on the CON_FIJ columns, the ones used outside the special salary regime.
    return ConceptoEnCargoRegimen(false, k, pStCargo);
}

bool TDtmNmEncar::ConceptoEnCargoRegimen(bool Regimen, int k, const QString& pStCargo) {
    // A false result leaves no valid row; a true one leaves QryBiAcarg on the position, and the
    // read below depends on that. Regimen with k = 5 reads CON_FIA5, without it CON_FIJ5.
    if (!ExisteCargoAcarg(pStCargo))
        return false;
    return Dado(Col(
        QryBiAcarg,
        QStringLiteral("%1%2").arg(Regimen ? QStringLiteral("CON_FIA") : QStringLiteral("CON_FIJ")).arg(k)));
}

Variant TDtmNmEncar::ValorConceptoCargo(bool Regimen, int k, const QString& pStCargo) {
    // Null covers two cases, an unknown position and an amount not given; callers treat both as
    // "no amount".
    if (!ExisteCargoAcarg(pStCargo))
        return Variant::Null();
    const Variant w = Col(
        QryBiAcarg,
        QStringLiteral("%1%2").arg(Regimen ? QStringLiteral("CON_FIA") : QStringLiteral("CON_FIJ")).arg(k));
    return Dado(w) ? Variant(w.AsFloat()) : Variant::Null();
}

bool TDtmNmEncar::ExisteCargoAcarg(const QString& pStCargo) {
    // Besides answering, it places QryBiAcarg: on the position's row when true, past the last row
    // when false. Callers read the columns right after it, so nothing may move that dataset in
    // between.
    const qint16 empresa = Empresa();
    // Open on the session company (re-run when it was opened for another one).
    if (!QryBiAcarg->Active() || Ent(QryBiAcarg->Params()[0]->Value()) != empresa)
        Reabrir(QryBiAcarg, {empresa});
    for (QryBiAcarg->First(); !QryBiAcarg->Eof(); QryBiAcarg->Next())
        if (Ent(Col(QryBiAcarg, "COD_EMPR")) == empresa &&
            Col(QryBiAcarg, "COD_CARG").AsString().trimmed() == pStCargo.trimmed())
            return true;
    return false;
}

QString TDtmNmEncar::NombreConcepto(const Variant& pVrCodConc) {
    // The list of concepts stays open and is read again when the company changes. An unknown code
    // gives an empty name, and the question to the user is then shown without it.
    const qint16 empresa = Empresa();
    if (!QryConce->Active() || Ent(QryConce->Params()[0]->Value()) != empresa)
        Reabrir(QryConce, {empresa});
    if (!QryConce->Locate(QStringLiteral("cod_conc"), Variant(pVrCodConc.AsInteger())))
        return QString();
    return Col(QryConce, "nom_conc").AsString().trimmed();
}

void TDtmNmEncar::FechasOtroEncargo(TDateTime& pDtInicio, TDateTime& pDtFin, double pFlCodEmpl,
                                    TDateTime pDtFecIni, TDateTime pDtFecFin) {
    // Finds assignments whose holder is this employee and that overlap the period, apart from the
    // one being edited. If none is found the two output dates keep the caller's values, so they
    // must be initialised. With several, the first row counts, and the query sets no order.
    Consultar(CdsTempo,
              ExcluirActual(QStringList{QStringLiteral("SELECT FEC_IENC, FEC_FENC, COD_EMPL FROM NM_ENCAR"),
                                        QStringLiteral("WHERE COD_EMPR = :CODEMPR"),
                                        QStringLiteral("  AND COD_EMPL = :CODEMPL")}
                            << Cruce("FEC_IENC", "FEC_FENC")),
              ConCruce({{QStringLiteral("CODEMPR"), Empresa()},
                        {QStringLiteral("CODEMPL"), pFlCodEmpl},
                        {QStringLiteral("RMTENCA"), EncargoActual(QryNmEncar)}},
                       pDtFecIni, pDtFecFin));
    if (!CdsTempo->IsEmpty()) {
        CdsTempo->First();
        pDtInicio = Col(CdsTempo, "FEC_IENC").AsDateTime();
        pDtFin = Col(CdsTempo, "FEC_FENC").AsDateTime();
    }
    CdsTempo->Close();
}

// Chooses between the position's amount, which the caller passes, and that of the replaced
// contract. It works on QryNmEncar and on the row where QryNmContr stands, so that query must
// still hold the replaced contract when this is called.
double TDtmNmEncar::ValorConceptoReemplazo(int k, double pFlValor) {
    TDataSet* ds = QryNmEncar;
    double resultado = pFlValor;
    const QString sueCont = ParametroEncargo(QStringLiteral("SUE_CONT")).AsString().trimmed().toUpper();
    // The position's amount stays when SUE_CONT is "N", for a vacancy, or without a contract row.
    // An empty SUE_CONT is not "N", so the contract's amount is then used.
    if (sueCont == QLatin1String("N") || F(ds, "COD_EMRE")->AsFloat() == 0 || !QryNmContr->Active() ||
        QryNmContr->IsEmpty())
        return resultado;
    if (k == 0) {
        resultado = Num(Col(QryNmContr, "SUE_BASI"));
    } else if (k <= 3) {
        resultado = Num(Col(QryNmContr, QStringLiteral("CON_FIJ%1").arg(k)));
    } else {
        const Variant v =
            ValorOtroConcepto(Col(QryNmContr, "NRO_CONT").AsString().trimmed(), k,
                              F(ds, "FEC_IENC")->AsDateTime(), Num(Col(QryNmContr, "COD_EMPL")));
        // A missing or negative amount of concepts 4 to 8 becomes 0; the salary and concepts 1 to
        // 3 are taken as the contract has them.
        resultado = v.IsEmptyOrNull() || v.AsFloat() <= 0 ? 0.0 : v.AsFloat();
    }
    // Just a check for the salary and concept 3: the replaced position must have a row in
    // QryBpSinda. The amount is not changed here; EtapasFinalesReemplazo applies the union values.
    if (gStBrenf224 == QLatin1String("S") && F(ds, "COD_EMRE")->AsFloat() > 0 &&
        !T(ds, "COD_CARR").isEmpty() && resultado > 0 && (k == 0 || k == 3)) {
        Reabrir(QryBpSinda, {Empresa(), F(ds, "COD_EMPL")->Value(), T(ds, "NRO_CONT"), T(ds, "COD_CARR")});
        if (QryBpSinda->IsEmpty())
            Rechazar(QString::fromUtf8(
                "El Cargo del Empleado que Reemplaza no se encuentra vinculado a ningún Sindicato .."));
        // The hours are not used here; the call refuses at this early point when the stored value
        // is not a number.
        if (k == 3)
            HorasMes();
    }
    return resultado;
}

bool TDtmNmEncar::ExisteContrato(const QString& pStNroCont, double pFlCodEmpl) {
    // Outside country 6 the answer is false, so there the contract read by CopiarContratoReemplazo
    // alone decides whether one is present.
    if (Vista().PaisEmpresa() != 6)
        return false;
    // Searches by employee, number and company, with no condition on the state of the contract.
    Consultar(CdsTempo,
              {QStringLiteral("SELECT COD_EMPL FROM NM_CONTR"), QStringLiteral("WHERE COD_EMPL = :Param1"),
               QStringLiteral("  AND NRO_CONT = :Param2"), QStringLiteral("  AND COD_EMPR = :Param3")},
              {{QStringLiteral("Param1"), pFlCodEmpl},
               {QStringLiteral("Param2"), pStNroCont},
               {QStringLiteral("Param3"), Empresa()}});
    const bool hay = !CdsTempo->IsEmpty();
    CdsTempo->Close();
    return hay;
}

// Reads the monthly hours from a text variable. An empty text gives 0, which
// EtapasFinalesReemplazo takes as "do not divide".
double TDtmNmEncar::HorasMes() {
    Reabrir(QryNmVarig, {Empresa()});
    const QString texto = Col(QryNmVarig, "VAL_VARI").AsString().trimmed();
    if (texto.isEmpty())
        return 0;
    // "160,5" and "160.5" are the same hours whatever the session's decimal separator.
    QString normal = texto;
    // One separator is expected: "1.234,5" turns into "1.234.5", which is not a number, and is
    // refused below.
    normal.replace(u',', u'.');
    bool ok = false;
    const double h = normal.toDouble(&ok);
    if (!ok)
        Rechazar(QStringLiteral("Problemas al Leer el valor en VARIG de la variable HOR_MESS.. "));
    return h;
}
