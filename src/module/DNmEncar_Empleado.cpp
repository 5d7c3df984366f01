// The employee who takes the assignment: the check of the identification against the payroll
// data (contract, career, entry date, absences, other assignments, probation, existence), the
// values the contract gives the assignment, its placement and its position in the staffing plan.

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

// A column the dataset does not have gives null instead of an error, so a caller needs one null
// test for both a missing column and an empty value.
Variant Columna(TDataSet* ds, const char* campo) {
    const TField* f = ds->FindField(QString::fromLatin1(campo));
    return f ? f->Value() : Variant::Null();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The validation of the employee

void TDtmNmEncar::QryNmEncarCOD_EMPLValidate(TField* Sender) {
    // The work goes in three stages: the checks that can refuse the employee, the values taken
    // from the contract or from a running assignment, and last the placement. The stages share
    // QryNmContr, so the contract number has to be settled in the record before the later reads.
    TDataSet* ds = Sender->DataSet();
    const qint16 empresa = Empresa();
    const double codEmpl = Sender->AsFloat();
    auto param = [this](const char* c) { return ParametroEncargo(QString::fromLatin1(c)); };
    // Parameters compared as codes go through here, so a padded "S " still equals "S". COD_PROT,
    // NUM_DIAS and EMP_UNIC are read through param instead, because for them null is a case of its
    // own.
    auto paramTxt = [&](const char* c) { return param(c).AsString().trimmed(); };

    // No employee (the user cleared the field, or the absence question's No cleared it): nothing
    // to check; the declined state stays for the clearing of the other fields.
    if (Sender->IsNull())
        return;
    // The reset has to stay below the null test. Clearing the employee after a declined question
    // comes back through this rule with null, and a reset above the test would wipe the declined
    // state too early.
    gBoRechazoAusentismo = false;

    if (Editando(ds)) {
        // Both dates are required first because they bound the search for a running assignment,
        // and the initial one also dates the lookup of concepts 4 to 8.
        if (Nulo(ds, "FEC_IENC"))
            Rechazar(QStringLiteral("Debe seleccionar la Fecha Inicial del encargo."));
        if (Nulo(ds, "FEC_FENC"))
            Rechazar(QStringLiteral("Debe seleccionar la Fecha Final del encargo."));

        // An identification that is not in the employee master is refused before anything is
        // written or looked up for it (without a contract it would otherwise pass unchecked).
        Reabrir(QryBiEmple, {empresa, codEmpl});
        if (QryBiEmple->IsEmpty())
            Rechazar(QString::fromUtf8("Identificación No Existe En La Base De Datos!!!"));

        // A contract number already in the record is kept. Otherwise the one found by
        // QryNmContrActiv is written, or an empty text when it finds none, which then normally
        // leads to the branch without contract below.
        if (T(ds, "NRO_CONT").isEmpty()) {
            Reabrir(QryNmContrActiv, {empresa, codEmpl});
            F(ds, "NRO_CONT")
                ->SetAsString(QryNmContrActiv->IsEmpty()
                                  ? QString()
                                  : QryNmContrActiv->FieldValue("NRO_CONT").AsString().trimmed());
        }

        // This row is the source of the contract checks and values that follow. It is searched by
        // the number now in the record, so it must come after the number is filled in.
        Reabrir(QryNmContr, {empresa, codEmpl, T(ds, "NRO_CONT")});
        const bool conContrato = !QryNmContr->IsEmpty();
        if (conContrato) {
            // A blank COD_CARE leaves CRG_REML as it was, while GAS_PERS is copied as it comes,
            // null included.
            const QString care = QryNmContr->FieldValue("COD_CARE").AsString().trimmed();
            if (!care.isEmpty())
                F(ds, "CRG_REML")->SetAsString(care);
            F(ds, "GAS_PERS")->SetValue(QryNmContr->FieldValue("GAS_PERS"));
        } else {
            // With VAL_PLAN "N" an employee without a contract row is refused. With another value,
            // an empty one included, the employee goes on, but the whole contract block below is
            // skipped, with its checks and its values.
            if (paramTxt("VAL_PLAN") == QLatin1String("N"))
                Rechazar(QStringLiteral("Empleado No Tiene Contratos Activos"));
        }

        if (conContrato) {
            const QString tipEnca = T(ds, "TIP_ENCA");
            const QString contEmpl = QryNmContr->FieldValue("COD_EMPL").AsString();
            // The key is taken from the contract row that was found, so the absence, probation and
            // concept queries use the number without padding.
            const double contCodEmpl = QryNmContr->FieldValue("COD_EMPL").AsFloat();
            const QString contNro = QryNmContr->FieldValue("NRO_CONT").AsString().trimmed();
            (void)contEmpl;

            // Administrative career.
            if (paramTxt("VAL_TIPC") == QLatin1String("S") && !paramTxt("COD_CARR").isEmpty() &&
                tipEnca == QLatin1String("C")) {
                // The check applies to assignment type "C" when VAL_TIPC is "S" and a career code
                // is configured; a blank COD_CARR switches it off. One row for the employee in
                // that career is enough to pass.
                Reabrir(QryEmplTipcarg, {QStringLiteral("A"), empresa, codEmpl, paramTxt("COD_CARR")});
                if (QryEmplTipcarg->IsEmpty())
                    Rechazar(QStringLiteral("El empleado no pertenece a Carrera Administrativa..."));
            }

            // Entry date.
            const Variant ingreso = QryNmContr->FieldValue("FEC_INGR");
            // Starting on the entry date itself is accepted: with an entry on 10 March, a start on
            // 9 March is refused and one on 10 March passes. If either date is missing there is no
            // comparison.
            if (!Nulo(ds, "FEC_INIC") && !ingreso.IsEmptyOrNull() &&
                SoloFecha(F(ds, "FEC_INIC")->AsDateTime()) < SoloFecha(ingreso.AsDateTime()))
                Rechazar(
                    QStringLiteral("Fecha de Ingreso del Empleado Mayor a la Fecha de Inicio del Encargo"));

            if (!QryNmParen->Active())
                Reabrir(QryNmParen, {empresa});

            // Two pairs of dates are in use here. The absence, overlap and probation checks work
            // on FEC_INIC and FEC_FINA, while the search for a running assignment further down
            // works on FEC_IENC and FEC_FENC.
            const Variant fecInic = F(ds, "FEC_INIC")->Value();
            const Variant fecFina = F(ds, "FEC_FINA")->Value();

            // Absences in the payment period.
            const QString utiAuse = paramTxt("UTI_AUSE");
            // An empty UTI_AUSE counts as "N", so this check runs unless the parameter holds some
            // other value.
            if (utiAuse.isEmpty() || utiAuse == QLatin1String("N")) {
                const Variant codProt = param("COD_PROT");
                QStringList sql;
                // The three pairs cover the ways a period can touch an absence. For an absence
                // from 10 to 15, a period 12 to 20 starts inside it, 5 to 12 ends inside it and 5
                // to 20 encloses it. Each date is repeated under several parameter names because
                // every place in the statement has its own. The %1 takes the table alias.
                const QStringList condiciones{QStringLiteral("       ((:PDTFEC_INI1 >= %1FEC_DESD AND"),
                                              QStringLiteral("         :PDTFEC_INI2 <= %1FEC_HAST) OR"),
                                              QStringLiteral("        (:PDTFEC_FIN1 >= %1FEC_DESD AND"),
                                              QStringLiteral("         :PDTFEC_FIN2 <= %1FEC_HAST) OR"),
                                              QStringLiteral("        (:PDTFEC_INI3 < %1FEC_DESD AND"),
                                              QStringLiteral("         :PDTFEC_FIN3 > %1FEC_HAST))")};
                const QString a = codProt.IsNull() ? QString() : QStringLiteral("A.");
                if (codProt.IsNull()) {
                    sql << QStringLiteral("SELECT *") << QStringLiteral("  FROM NM_AUSEN")
                        << QStringLiteral(" WHERE COD_EMPR = :CODEMPR AND")
                        << QStringLiteral("       COD_EMPL = :PFLCOD_EMPL AND")
                        << QStringLiteral("       NRO_CONT = :PSTNRO_CONT AND");
                } else {
                    // NM_PAREN is joined by company alone and gives no columns to the result. The
                    // day total below therefore counts each absence once as long as the company
                    // has a single row there.
                    sql << QStringLiteral("SELECT A.*") << QStringLiteral("  FROM NM_AUSEN A, NM_PAREN B")
                        << QStringLiteral(" WHERE A.COD_EMPR = B.COD_EMPR AND")
                        << QStringLiteral("       A.COD_EMPR = :CODEMPR AND")
                        << QStringLiteral("       A.COD_EMPL = :PFLCOD_EMPL AND")
                        << QStringLiteral("       A.NRO_CONT = :PSTNRO_CONT AND");
                }
                for (const QString& c : condiciones)
                    sql << c.arg(a);
                // The last condition closes the parenthesis of the whole overlap group, so the AND
                // that joins the concept exclusion can be added only after it. The exclusion drops
                // the absences whose concept is listed in NM_PROTO for COD_PROT.
                if (!codProt.IsNull())
                    sql.last().append(QStringLiteral(" AND"));
                if (!codProt.IsNull())
                    sql << QStringLiteral("       A.COD_CONC NOT IN (SELECT COD_CONC FROM NM_PROTO")
                        << QStringLiteral("                           WHERE COD_EMPR = :PCODEMPR")
                        << QStringLiteral("                             AND COD_PROT = :PCODPROT)");
                QryNmAusen->Close();
                QryNmAusen->SetCommandText(sql.join(u'\n'));
                TValores v{
                    {QStringLiteral("CODEMPR"), empresa},     {QStringLiteral("PFLCOD_EMPL"), contCodEmpl},
                    {QStringLiteral("PSTNRO_CONT"), contNro}, {QStringLiteral("PDTFEC_INI1"), fecInic},
                    {QStringLiteral("PDTFEC_INI2"), fecInic}, {QStringLiteral("PDTFEC_FIN1"), fecFina},
                    {QStringLiteral("PDTFEC_FIN2"), fecFina}, {QStringLiteral("PDTFEC_INI3"), fecInic},
                    {QStringLiteral("PDTFEC_FIN3"), fecFina}, {QStringLiteral("PCODEMPR"), empresa},
                    {QStringLiteral("PCODPROT"), codProt}};
                // The list is the same for both forms of the statement. PCODEMPR and PCODPROT
                // appear only in the form with COD_PROT, so a name without a parameter is skipped.
                for (const auto& [nombre, valor] : v)
                    if (TParam* p = QryNmAusen->ParamByName(nombre))
                        p->SetValue(valor);
                QryNmAusen->Open();
                if (!QryNmAusen->IsEmpty()) {
                    // Without NUM_DIAS any absence found raises the question. With it, the days of
                    // all the absences found are added and must exceed the limit: 3 and 2 days
                    // against a limit of 5 raise no question, against a limit of 4 they do.
                    const Variant numDias = param("NUM_DIAS");
                    bool preguntar = numDias.IsNull();
                    if (!preguntar) {
                        double suma = 0;
                        // CAN_AUSE is added whole, so an absence that overlaps the period by one
                        // day still counts with its full number of days.
                        for (QryNmAusen->First(); !QryNmAusen->Eof(); QryNmAusen->Next())
                            suma += QryNmAusen->FieldByName(QStringLiteral("CAN_AUSE"))->AsFloat();
                        preguntar = suma > numDias.AsFloat();
                    }
                    if (preguntar &&
                        Dialogs().MessageDlg(QStringLiteral("El empleado/a tiene registros de ausentismo que "
                                                            "coinciden con la fecha del encargo \r que esta "
                                                            "registrando... Desea Continuar?."),
                                             TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) {
                        // The flag is raised before the form clears the employee data, so that the
                        // rules run by that clearing already see the refusal. Abort then ends the
                        // validation without a further message, and none of the later checks or
                        // writes take place.
                        gBoRechazoAusentismo = true;
                        Vista().BorrarDatEmple();
                        Abort();
                    }
                }
            }

            // Absences and other assignments of the employee in the period.
            if (paramTxt("PER_ENEM") == QLatin1String("N")) {
                // With VarBrenf other than "S", absences and active assignments are checked for
                // every assignment type. With "S", types F, S and A skip both checks, and the
                // remaining types use QryNmEncarFgn, which is given no state, in place of
                // QryNmEncarActivo.
                const bool varBrenf = Vista().VarBrenf() == QLatin1String("S");
                const bool otroTipo =
                    !QStringList{QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("A")}.contains(
                        tipEnca);
                auto revisarAusencias = [&] {
                    // Unlike the earlier absence question, a match here refuses the employee
                    // outright. The message names the concept and dates of the row on which the
                    // query opens.
                    Reabrir(QryNmAusenEncar, {F(ds, "COD_EMPR")->Value(), codEmpl, T(ds, "NRO_CONT"), fecInic,
                                              fecFina, param("COD_PROT")});
                    if (!QryNmAusenEncar->IsEmpty())
                        Rechazar(
                            QStringLiteral(
                                "El empleado tiene ausentismo que coinciden con las fechas del encargo, ") +
                            QryNmAusenEncar->FieldValue("NOM_CONC").AsString().trimmed() +
                            QStringLiteral(" del ") +
                            DateToStr(QryNmAusenEncar->FieldValue("FEC_DESD").AsDateTime()) +
                            QStringLiteral(" hasta ") +
                            DateToStr(QryNmAusenEncar->FieldValue("FEC_HAST").AsDateTime()));
                };
                if (!varBrenf) {
                    revisarAusencias();
                    Reabrir(QryNmEncarActivo, {F(ds, "COD_EMPR")->Value(), codEmpl, T(ds, "NRO_CONT"),
                                               QStringLiteral("A"), fecInic, fecFina});
                    if (!QryNmEncarActivo->IsEmpty())
                        Rechazar(QStringLiteral("Empleado con Encargo Activo, Fecha Inicial : ") +
                                 DateToStr(QryNmEncarActivo->FieldValue("FEC_IENC").AsDateTime()) +
                                 QStringLiteral("  Fecha Final:  ") +
                                 DateToStr(QryNmEncarActivo->FieldValue("FEC_FENC").AsDateTime()));
                } else if (otroTipo) {
                    revisarAusencias();
                    Reabrir(QryNmEncarFgn,
                            {F(ds, "COD_EMPR")->Value(), codEmpl, T(ds, "NRO_CONT"), fecInic, fecFina});
                    if (!QryNmEncarFgn->IsEmpty())
                        Rechazar(QStringLiteral("Empleado con Encargo , Fecha Inicial : ") +
                                 DateToStr(QryNmEncarFgn->FieldValue("FEC_IENC").AsDateTime()) +
                                 QStringLiteral("  Fecha Final:  ") +
                                 DateToStr(QryNmEncarFgn->FieldValue("FEC_FENC").AsDateTime()));
                }
            }

            // Probation.
            Reabrir(QryNmEscar, {empresa, contCodEmpl, contNro});
            // The last day of probation still counts as probation: with FEC_PPRU on 31 May, a
            // start on 31 May is refused and one on 1 June passes. The rule needs IND_ESCA "U" and
            // both dates, and it is off when gStIndDian is "S".
            const Variant prueba = QryNmContr->FieldValue("FEC_PPRU");
            if (gStIndDian != QLatin1String("S") && !QryNmEscar->IsEmpty() &&
                QryNmEscar->FieldValue("IND_ESCA").AsString().trimmed() == QLatin1String("U") &&
                !prueba.IsEmptyOrNull() && !fecInic.IsEmptyOrNull() &&
                SoloFecha(prueba.AsDateTime()) >= SoloFecha(fecInic.AsDateTime()))
                Rechazar(QStringLiteral("El Empleado esta en Periodo de Prueba "));

            // The values of the assignment.
            if (!gBoRechazoAusentismo) {
                // The values are collected in locals first and written together further down, so a
                // refusal on the way leaves these fields of the record untouched.
                QString codCarg;
                double sueBasi = 0;
                std::array<double, 3> fijos{};
                std::array<Variant, 5> otros{Variant::Null(), Variant::Null(), Variant::Null(),
                                             Variant::Null(), Variant::Null()};
                if (EmpleadoConEncargo(codEmpl, F(ds, "FEC_IENC")->AsDateTime(),
                                       F(ds, "FEC_FENC")->AsDateTime())) {
                    const Variant unico = param("EMP_UNIC");
                    // EMP_UNIC "S" refuses a second assignment on an insert alone, and not for
                    // types F, A and L. The search does not leave out the record in hand, so
                    // during an edit the match may be its own saved row.
                    if (ds->State() == dsInsert && !unico.IsNull() &&
                        unico.AsString().trimmed() == QLatin1String("S") &&
                        !QStringList{QStringLiteral("F"), QStringLiteral("A"), QStringLiteral("L")}.contains(
                            tipEnca))
                        Rechazar(QStringLiteral("Empleado Ya Se Encuentra Encargado de Otro Cargo"));
                    // An employee who already holds an assignment brings the position, salary and
                    // concepts of that assignment, not those of the contract.
                    const TDatosEncargo d = DatosEncargoActivo(codEmpl);
                    codCarg = d.CodCarg;
                    sueBasi = d.SueBasi;
                    fijos = d.ConFij;
                    otros = d.ConFijOtros;
                } else {
                    codCarg = QryNmContr->FieldValue("COD_CARG").AsString().trimmed();
                    sueBasi = QryNmContr->FieldValue("SUE_BASI").AsFloat();
                    for (int i = 0; i < 3; ++i)
                        fijos[i] = QryNmContr->FieldByName(QStringLiteral("CON_FIJ%1").arg(i + 1))->AsFloat();
                    // The contract row gives concepts 1 to 3; concepts 4 to 8 are looked up one by
                    // one for the initial date. Concept n sits at index n - 4, so 4 goes to 0 and
                    // 8 to 4.
                    for (int n = 4; n <= 8; ++n)
                        otros[n - 4] =
                            ValorOtroConcepto(contNro, n, F(ds, "FEC_IENC")->AsDateTime(), contCodEmpl);
                }

                Reabrir(QryBiEmple, {empresa, codEmpl});
                if (QryBiEmple->IsEmpty())
                    Rechazar(QString::fromUtf8("Identificación No Existe En La Base De Datos!!!"));

                // The contract's values are read before writing: writing NRO_CONT re-runs
                // QryNmContr inside its own rules.
                const QString codEsca = QryNmContr->FieldValue("COD_ESCA").AsString().trimmed();
                // The placement is held in a local and handed to gUbicacionContrato only after all
                // the writes below have succeeded, so a failed write leaves the previous one in
                // place.
                TUbicacion ubicacion;
                ubicacion.COD_CCOS = qint16(QryNmContr->FieldValue("COD_CCOS").AsInteger());
                ubicacion.COD_ARBO = qint16(QryNmContr->FieldValue("COD_ARBO").AsInteger());
                ubicacion.IDE_ARBO = QryNmContr->FieldValue("IDE_ARBO").AsString().trimmed();
                for (int i = 0; i < 7; ++i)
                    ubicacion.COD_NIV[i] =
                        QryNmContr->FieldByName(QStringLiteral("COD_NIV%1").arg(i + 1))->AsInteger();
                ubicacion.RMT_NIVE = QryNmContr->FieldValue("RMT_NIVE").AsInteger();

                // The flag stays down while the group of fields is written and must come back up
                // on both ways out. An exception that left it down would affect later edits too,
                // since it belongs to the module and not to this call.
                gBoCalcNombres = false;
                try {
                    // This write can run the change rule of NRO_CONT, and with it BuscarRmtPlan,
                    // which may set the plan position and its status codes or refuse the employee.
                    F(ds, "NRO_CONT")->SetAsString(contNro);
                    F(ds, "COD_CARG")->SetAsString(codCarg);
                    F(ds, "SUE_BASI")->SetAsFloat(sueBasi);
                    for (int i = 0; i < 3; ++i)
                        ds->FieldByName(QStringLiteral("CON_FIJ%1").arg(i + 1))->SetAsFloat(fijos[i]);
                    // COD_ESCA and COD_ESCR both start from the contract's COD_ESCA.
                    F(ds, "COD_ESCA")->SetAsString(codEsca);
                    F(ds, "COD_ESCR")->SetAsString(codEsca);
                    for (int n = 4; n <= 8; ++n)
                        ds->FieldByName(QStringLiteral("CON_FIJ%1").arg(n))->SetValue(otros[n - 4]);
                } catch (...) {
                    gBoCalcNombres = true;
                    throw;
                }
                gUbicacionContrato = ubicacion;
                gBoCalcNombres = true;
            }

            // The plan position, when the assignment has none yet.
            if (!Nulo(ds, "COD_EMPL") && !T(ds, "NRO_CONT").isEmpty() &&
                (Nulo(ds, "RMT_PLAN") || F(ds, "RMT_PLAN")->AsInteger() == 0)) {
                // Here the position is searched by employee alone and the first row is used; no
                // row, a null or a zero leaves the field as it was. The value is needed at this
                // point for the placement below, because BuscarRmtPlan runs later, from the change
                // rule, and sets the position to 0 when VAL_PLAN is not "S".
                Consultar(CdsTempo,
                          {QStringLiteral("SELECT RMT_PLAN FROM AC_PLANT"),
                           QStringLiteral("WHERE COD_EMPR = :CODEMPR"),
                           QStringLiteral("  AND COD_EMPL = :CODEMPL")},
                          {{QStringLiteral("CODEMPR"), empresa}, {QStringLiteral("CODEMPL"), codEmpl}});
                // The value is copied out before CdsTempo is closed, since that dataset is shared
                // with the helpers at the end.
                const Variant plan = CdsTempo->IsEmpty() ? Variant::Null() : CdsTempo->Fields()[0]->Value();
                CdsTempo->Close();
                if (!plan.IsEmptyOrNull() && plan.AsInteger() != 0)
                    F(ds, "RMT_PLAN")->SetAsInteger(plan.AsInteger());
            }
        }
    }

    // The placement of the assignment (only a record being edited can take values).
    if (!Editando(ds) || T(ds, "NRO_CONT").isEmpty())
        return;
    // The tree, its identifier, the seven levels and RMT_NIVE are copied as one set, nulls
    // included, so that the record does not mix levels of two placements.
    auto copiar = [&](TDataSet* origen, bool minusculas) {
        auto col = [&](const char* c) {
            QString n = QString::fromLatin1(c);
            return origen->FieldByName(minusculas ? n.toLower() : n)->Value();
        };
        F(ds, "COD_ARBO")->SetValue(col("COD_ARBO"));
        F(ds, "IDE_ARBO")->SetValue(col("IDE_ARBO"));
        for (int i = 1; i <= 7; ++i) {
            // The name is kept in a variable because F takes a plain character pointer, which has
            // to stay valid through both uses on the next line.
            const QByteArray n = QStringLiteral("COD_NIV%1").arg(i).toLatin1();
            F(ds, n.constData())->SetValue(col(n.constData()));
        }
        F(ds, "RMT_NIVE")->SetValue(col("RMT_NIVE"));
    };
    // Unless ACT_DEPL is "S" the placement comes from the contract, which is opened again because
    // the writes above may have re-run the query. With "S" it comes from the plan position, and a
    // record without one keeps the placement it has.
    if (paramTxt("ACT_DEPL") != QLatin1String("S")) {
        Reabrir(QryNmContr, {empresa, codEmpl, T(ds, "NRO_CONT")});
        if (!QryNmContr->IsEmpty())
            copiar(QryNmContr, false);
    } else if (!Nulo(ds, "RMT_PLAN")) {
        Reabrir(QryAcPlant, {F(ds, "COD_EMPR")->Value(), F(ds, "RMT_PLAN")->Value()});
        if (!QryAcPlant->IsEmpty())
            copiar(QryAcPlant, false);
    }
    // This must follow the copy above, because it takes the tree values just written to the
    // record.
    if (gStBrenf224 == QLatin1String("S")) {
        F(ds, "COD_ARBR")->SetValue(F(ds, "COD_ARBO")->Value());
        F(ds, "IDE_ARBR")->SetValue(F(ds, "IDE_ARBO")->Value());
    }
}

void TDtmNmEncar::QryNmEncarCOD_EMPLChange(TField* Sender) {
    (void)Sender;
    // The position search goes first; if it refuses the employee, the date rule is not reached.
    BuscarRmtPlan();
    ValidaFecTran();
}

void TDtmNmEncar::QryNmEncarNRO_CONTChange(TField* Sender) {
    (void)Sender;
    BuscarRmtPlan();
}

// Fills the plan position and the two status codes, COD_ECPA and COD_ECPN, from the contract or
// from the staffing plan, as VAL_PLAN decides. It is run by the change rules of both COD_EMPL and
// NRO_CONT and writes neither of them, so it does not set itself off again.
void TDtmNmEncar::BuscarRmtPlan() {
    TDataSet* ds = QryNmEncar;
    const bool editando = Editando(ds);
    if (ParametroEncargo(QStringLiteral("VAL_PLAN")).AsString().trimmed() != QLatin1String("S")) {
        if (!editando)
            return;
        // The change rules can arrive here before any contract was read, so a closed or empty
        // QryNmContr gives null status codes instead of a failed read.
        const Variant esca = QryNmContr->Active() && !QryNmContr->IsEmpty()
                                 ? QryNmContr->FieldValue("COD_ESCA")
                                 : Variant::Null();
        F(ds, "RMT_PLAN")->SetAsInteger(0);
        F(ds, "COD_ECPA")->SetValue(esca);
        F(ds, "COD_ECPN")->SetValue(esca);
        return;
    }
    const double codEmpl = F(ds, "COD_EMPL")->AsFloat();
    // With gStBrenf224 "S" or an employee number of 0, the position and status codes are left
    // alone and presence in the plan is not required.
    if (gStBrenf224 == QLatin1String("S") || codEmpl == 0)
        return;
    // The plan is opened once for the company and searched in memory afterwards, so rows changed
    // on the server later are not seen until it is opened again.
    if (!QryPlanta->Active())
        Reabrir(QryPlanta, {Empresa()});
    // The check comes before the editing test, so it applies even when nothing can be written. The
    // lines below read the row found here, so a failed search must end the method.
    if (!QryPlanta->Locate(QStringLiteral("COD_EMPL"), codEmpl))
        Rechazar(QStringLiteral("Empleado No Existe En Planta."));
    if (!editando)
        return;
    auto tomar = [&](const Variant& plan, const Variant& esca) {
        F(ds, "RMT_PLAN")->SetValue(plan);
        F(ds, "COD_ECPA")->SetValue(esca);
        F(ds, "COD_ECPN")->SetValue(esca);
    };
    const Variant planta = QryPlanta->FieldValue("RMT_PLAN");
    const Variant estado = QryPlanta->FieldValue("COD_ESCA");
    if (Vista().VarBrenf() == QLatin1String("S") && QryNmContr->Active() && !QryNmContr->IsEmpty() &&
        QryNmContr->FieldValue("IND_ACTI").AsString().trimmed() == QLatin1String("A")) {
        // An employee may hold several positions. With fewer than two rows the one already located
        // is used; with more, the contract's own decides: for rows 10 and 20 and a contract with
        // 20, 20 is taken. If the contract has no position or none matches, the record keeps its
        // values.
        const Variant planContrato = QryNmContr->FieldValue("RMT_PLAN");
        Reabrir(QryAcPlantNro, {Empresa(), codEmpl});
        if (QryAcPlantNro->RecordCount() < 2) {
            tomar(planta, estado);
            return;
        }
        for (QryAcPlantNro->First(); !QryAcPlantNro->Eof(); QryAcPlantNro->Next())
            if (!planContrato.IsNull() &&
                QryAcPlantNro->FieldValue("RMT_PLAN").AsInteger() == planContrato.AsInteger())
                tomar(QryAcPlantNro->FieldValue("RMT_PLAN"), QryAcPlantNro->FieldValue("COD_ESCA"));
        return;
    }
    tomar(planta, estado);
}

// ---------------------------------------------------------------------------------------------
// Helpers on the employee's assignments and fixed concepts

bool TDtmNmEncar::EmpleadoConEncargo(double pFlCodEmpl, TDateTime pDtFecIni, TDateTime pDtFecFin) {
    // Tells whether an active, unfinished assignment shares at least one day with the given
    // period, both ends included. Against one from 10 to 20, a period 20 to 25 matches by its
    // final date and 12 to 15 by enclosure, while 21 to 25 does not match. The contract number
    // plays no part.
    Consultar(
        CdsTempo,
        {QStringLiteral("SELECT COD_EMPL FROM NM_ENCAR"), QStringLiteral("WHERE COD_EMPR = :CODEMPR"),
         QStringLiteral("  AND COD_EMPL = :CODEMPL"), QStringLiteral("  AND IND_FINA = 'N'"),
         QStringLiteral("  AND IND_ESTA = 'A'"), QStringLiteral("  AND ((FEC_IENC >= :FECINI1"),
         QStringLiteral("    AND FEC_IENC <= :FECFIN1) OR"), QStringLiteral("       (FEC_FENC >= :FECINI2"),
         QStringLiteral("    AND FEC_FENC <= :FECFIN2) OR"), QStringLiteral("       (FEC_IENC <= :FECINI3"),
         QStringLiteral("    AND FEC_FENC >= :FECFIN3))")},
        {{QStringLiteral("CODEMPR"), Empresa()},
         {QStringLiteral("CODEMPL"), pFlCodEmpl},
         {QStringLiteral("FECINI1"), pDtFecIni},
         {QStringLiteral("FECFIN1"), pDtFecFin},
         {QStringLiteral("FECINI2"), pDtFecIni},
         {QStringLiteral("FECFIN2"), pDtFecFin},
         {QStringLiteral("FECINI3"), pDtFecIni},
         {QStringLiteral("FECFIN3"), pDtFecFin}});
    // The answer is taken before closing. CdsTempo is reused by several methods, so it must not be
    // left open, nor may this be called while a caller is still reading rows from it.
    const bool hay = !CdsTempo->IsEmpty();
    CdsTempo->Close();
    return hay;
}

TDtmNmEncar::TDatosEncargo TDtmNmEncar::DatosEncargoActivo(double pFlCodEmpl) {
    TDatosEncargo d;
    // Concepts 4 to 8 start as null, so without a row they reach the assignment as empty and not
    // as 0.
    d.ConFijOtros.fill(Variant::Null());
    Consultar(CdsTempo,
              {QStringLiteral("SELECT COD_EMPL, SUE_BASI, CON_FIJ1, CON_FIJ2, CON_FIJ3, COD_CARG,"),
               QStringLiteral("       CON_FIJ4, CON_FIJ5, CON_FIJ6, CON_FIJ7, CON_FIJ8"),
               QStringLiteral("FROM NM_ENCAR"), QStringLiteral("WHERE COD_EMPR = :CODEMPR"),
               QStringLiteral("  AND COD_EMPL = :CODEMPL"), QStringLiteral("  AND IND_FINA = 'N'"),
               QStringLiteral("  AND IND_ESTA = 'A'")},
              {{QStringLiteral("CODEMPR"), Empresa()}, {QStringLiteral("CODEMPL"), pFlCodEmpl}});
    if (!CdsTempo->IsEmpty()) {
        CdsTempo->First();
        auto v = [&](const char* c) { return Columna(CdsTempo, c); };
        if (!v("SUE_BASI").IsNull())
            d.SueBasi = v("SUE_BASI").AsFloat();
        // Concepts 1 to 3 are plain numbers and cannot hold null, so a null column leaves the
        // initial value of the structure. Concepts 4 to 8 are Variants and keep the null.
        for (int i = 0; i < 3; ++i) {
            const Variant x = CdsTempo->FieldByName(QStringLiteral("CON_FIJ%1").arg(i + 1))->Value();
            if (!x.IsNull())
                d.ConFij[i] = x.AsFloat();
        }
        if (!v("COD_CARG").IsNull())
            d.CodCarg = v("COD_CARG").AsString().trimmed();
        for (int n = 4; n <= 8; ++n)
            d.ConFijOtros[n - 4] = CdsTempo->FieldByName(QStringLiteral("CON_FIJ%1").arg(n))->Value();
    }
    CdsTempo->Close();
    return d;
}

Variant TDtmNmEncar::ValorOtroConcepto(const QString& pStNroCont, int pInNumConc, TDateTime pDtFecha,
                                       double pFlCodEmpl) {
    // No row, a null and a zero all come back as null, so the caller stores an empty concept and
    // not a 0; another amount is returned unchanged.
    Reabrir(QryNmHOCOF, {Empresa(), pFlCodEmpl, pStNroCont, pInNumConc, pDtFecha});
    if (QryNmHOCOF->IsEmpty())
        return Variant::Null();
    const Variant v = QryNmHOCOF->FieldValue("VAL_CONC");
    if (v.IsNull() || v.AsFloat() == 0)
        return Variant::Null();
    return v;
}

void TDtmNmEncar::EnlazarReglasEmpleado() {
    // The rules take effect from this call on, so it has to run before the first value is written
    // to these fields. For COD_EMPL the validation runs before the value is accepted and the
    // change rule after it. The handlers hold a pointer to this module, which must outlive their
    // use.
    TField* codEmpl = QryNmEncar->FieldByName(QStringLiteral("COD_EMPL"));
    codEmpl->OnValidate = [this](TField* f) { QryNmEncarCOD_EMPLValidate(f); };
    codEmpl->OnChange = [this](TField* f) { QryNmEncarCOD_EMPLChange(f); };
    TField* nroCont = QryNmEncar->FieldByName(QStringLiteral("NRO_CONT"));
    nroCont->OnChange = [this](TField* f) { QryNmEncarNRO_CONTChange(f); };
}
