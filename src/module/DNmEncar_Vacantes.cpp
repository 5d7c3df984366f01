// The replaced side's plan position and contract (the lookup in the staffing plan after a change
// of the replaced employee or his contract, the contract's personnel expenses, the covered-position
// check of the plan record, their display texts), the emptying of the replaced side and the vacancy
// list that the vacancy picker shows.

#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "module/DNmEncar_Apoyo.h"

using namespace NmEncarApoyo;

QList<qint16> TDtmNmEncar::EmpresasSinPlantaReemplazoPorDefecto() {
    QString texto = qEnvironmentVariable("ZEL_NM_EMPRESAS_SIN_PLANTA_REEMPLAZO");
    if (!qEnvironmentVariableIsSet("ZEL_NM_EMPRESAS_SIN_PLANTA_REEMPLAZO"))
        texto = QStringLiteral("311");
    QList<qint16> out;
    for (const QString& parte : texto.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = parte.trimmed().toInt(&ok);
        if (ok)
            out.append(qint16(n));
    }
    return out;
}

namespace {

// COD_EMPL set and NRO_CONT set and not empty: the replaced side's rules apply.
bool ConEmpleado(TDataSet* ds) {
    return !Nulo(ds, "COD_EMPL") && !T(ds, "NRO_CONT").isEmpty();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Plan position of the replaced employee

void TDtmNmEncar::QryNmEncarCOD_EMREChange(TField* Sender) {
    if (ConEmpleado(Sender->DataSet()))
        BuscarRmtPlar();
}

void TDtmNmEncar::QryNmEncarNRO_CONRChange(TField* Sender) {
    if (ConEmpleado(Sender->DataSet()))
        BuscarRmtPlar();
}

void TDtmNmEncar::BuscarRmtPlar() {
    TDataSet* ds = QryNmEncar;
    const qint16 empresa = Empresa();
    const bool editando = Editando(ds);
    const double emre = F(ds, "COD_EMRE")->AsFloat();

    // 1. The replaced employee's position in the plan.
    if (!gEmpresasSinPlantaReemplazo.contains(empresa) && emre != 0) {
        if (!QryPlanta->Active())
            Reabrir(QryPlanta, {empresa});
        if (QryPlanta->Locate(QStringLiteral("COD_EMPL"), emre)) {
            if (editando) {
                const Variant plan = Col(QryPlanta, "RMT_PLAN");
                const Variant estado = Col(QryPlanta, "COD_ESCA");
                F(ds, "RMT_PLAR")->SetValue(plan);
                F(ds, "COD_EPRA")->SetValue(estado);
                F(ds, "COD_EPRN")->SetValue(estado);
            }
        } else if (ParametroEncargo(QStringLiteral("VAL_PLAN")).AsString().trimmed() == QLatin1String("S")) {
            Rechazar(QStringLiteral("Empleado A Reemplazar No Existe En Planta."));
        } else if (editando) {
            const Variant estado = Col(QryNmContr, "COD_ESCA");
            F(ds, "RMT_PLAR")->SetAsInteger(0);
            F(ds, "COD_EPRA")->SetValue(estado);
            F(ds, "COD_EPRN")->SetValue(estado);
        }
    }

    // 2. The previous assignment of the replaced employee and the employee's own plan position.
    if (Vista().VarBrenf() != QLatin1String("S") || emre == 0 || !editando)
        return;
    const Variant codEmpr = F(ds, "COD_EMPR")->Value();
    const QString tipo = T(ds, "TIP_ENCA");
    qint32 p = 0;
    QString e, er, c;
    if (tipo == QLatin1String("A")) {
        Reabrir(QryNmEncarAnte,
                {codEmpr, emre, QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("T")});
        p = Ent(Col(QryNmEncarAnte, "RMT_PLAR"));
    } else if (tipo == QLatin1String("D")) {
        Reabrir(QryNmEncarAnte,
                {codEmpr, emre, QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("D")});
        p = Ent(Col(QryNmEncarAnte, "RMT_PLAN"));
        e = Col(QryNmEncarAnte, "COD_ESCA").AsString().trimmed();
        er = Col(QryNmEncarAnte, "COD_ESCR").AsString().trimmed();
        c = Col(QryNmEncarAnte, "COD_CARG").AsString().trimmed();
    }
    // The plan position held in position state 5, else in state 1.
    auto plantaEnEstado = [&](const Variant& empleado, qint32& plan, QString& cargo) {
        for (int estado : {5, 1}) {
            Reabrir(QryAcPlantReem, {codEmpr, empleado, estado});
            plan = Ent(Col(QryAcPlantReem, "RMT_PLAN"));
            if (plan != 0) {
                cargo = Col(QryAcPlantReem, "COD_CARG").AsString().trimmed();
                return;
            }
        }
    };
    if (p == 0)
        plantaEnEstado(emre, p, c);
    qint32 q = 0;
    QString ce;
    plantaEnEstado(F(ds, "COD_EMPL")->Value(), q, ce);
    // The employee's own plan position is written only when one was found (never wiped to 0).
    if (q > 0)
        F(ds, "RMT_PLAN")->SetAsInteger(q);
    if (p <= 0 || q <= 0)
        return;
    auto salarios = [&](const QString& cargo, const char* sueldo, const char* const fijos[3]) {
        Reabrir(QryBiCargo, {codEmpr, cargo});
        if (QryBiCargo->IsEmpty())
            return;
        const Variant v[4] = {Col(QryBiCargo, "SUE_BASI"), Col(QryBiCargo, "GAS_REPR"),
                              Col(QryBiCargo, "PRI_TECN"), Col(QryBiCargo, "PRI_ANTI")};
        F(ds, sueldo)->SetValue(v[0]);
        for (int i = 0; i < 3; ++i)
            F(ds, fijos[i])->SetValue(v[i + 1]);
    };
    static const char* const kFijosR[3] = {"CON_FI1R", "CON_FI2R", "CON_FI3R"};
    static const char* const kFijos[3] = {"CON_FIJ1", "CON_FIJ2", "CON_FIJ3"};
    F(ds, "RMT_PLAR")->SetAsInteger(p);
    F(ds, "COD_ECRA")->SetAsString(e);
    F(ds, "COD_CARR")->SetAsString(c);
    salarios(c, "SUE_BASR", kFijosR);
    F(ds, "COD_ECRN")->SetAsString(er);
    F(ds, "COD_CARG")->SetAsString(ce);
    salarios(ce, "SUE_BASI", kFijos);
}

// ---------------------------------------------------------------------------------------------
// The replaced contract and the plan record

void TDtmNmEncar::QryNmEncarNRO_CONRValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    if (!ConEmpleado(ds) || !Editando(ds) || Sender->IsNull() || Nulo(ds, "COD_EMRE"))
        return;
    const qint16 empresa = Empresa();
    Reabrir(QryNmContr, {empresa, F(ds, "COD_EMRE")->Value(), Sender->AsString().trimmed()});
    F(ds, "GAS_PERR")->SetValue(Col(QryNmContr, "GAS_PERS"));
    // A replaced employee outside the plan is refused here rather than told after the change;
    // the replaced-employee validation makes the same check once its copy is done.
    const double emre = F(ds, "COD_EMRE")->AsFloat();
    if (FValidandoReemplazo == 0 && emre != 0 && !gEmpresasSinPlantaReemplazo.contains(empresa) &&
        ParametroEncargo(QStringLiteral("VAL_PLAN")).AsString().trimmed() == QLatin1String("S")) {
        if (!QryPlanta->Active())
            Reabrir(QryPlanta, {empresa});
        if (!QryPlanta->Locate(QStringLiteral("COD_EMPL"), emre))
            Rechazar(QStringLiteral("Empleado A Reemplazar No Existe En Planta."));
    }
}

void TDtmNmEncar::QryNmEncarRMT_PLARValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    if (Sender->IsNull())
        return;
    if (EsCargoYaEncargado(F(ds, "COD_EMRE")->Value(), Sender->Value(), F(ds, "FEC_IENC")->AsDateTime(),
                           F(ds, "FEC_FENC")->AsDateTime()))
        Rechazar(QStringLiteral("Cargo o Vacante Ya Se Encuentra Encargo"));
}

void TDtmNmEncar::QryNmEncarRMT_PLARGetText(TField* Sender, QString& Text, bool DisplayText) {
    (void)DisplayText;
    Text = Sender->IsNull() || Sender->AsInteger() == 0 ? QString() : QString::number(Sender->AsInteger());
}

void TDtmNmEncar::QryNmEncarNRO_CONRGetText(TField* Sender, QString& Text, bool DisplayText) {
    (void)DisplayText;
    TDataSet* ds = Sender->DataSet();
    Text = ConEmpleado(ds) && !Sender->IsNull() && !Sender->AsString().isEmpty() ? Sender->AsString()
                                                                                 : QString();
}

void TDtmNmEncar::LimpiarCamposReemplazo() {
    TDataSet* ds = QryNmEncar;
    if (!Editando(ds))
        return;
    for (const char* campo : {"COD_EMRE", "NRO_CONR", "SUE_BASR", "CON_FI1R", "CON_FI2R", "CON_FI3R",
                              "COD_CARR", "RMT_PLAR", "COD_ESCR"})
        F(ds, campo)->Clear();
    if (TField* nombre = ds->FindField(QStringLiteral("DtfNmbEmpleadoR")))
        nombre->SetValue(Variant::Null());
}

// ---------------------------------------------------------------------------------------------
// The vacancy list

void TDtmNmEncar::QryVacantesCalcFields(TDataSet* DataSet) {
    const Variant nive = Col(DataSet, "RMT_NIVE");
    if (QryNiveles->Active() && !nive.IsNull()) {
        // Looked up in the rows without moving the level list's cursor.
        const TField* rmt = QryNiveles->FindField(QStringLiteral("RMT_ANIV"));
        const TField* nom = QryNiveles->FindField(QStringLiteral("NOM_NIVE"));
        if (rmt && nom)
            for (int i = 0; i < QryNiveles->RowCount(); ++i)
                if (Ent(QryNiveles->RecordValue(i, rmt)) == Ent(nive)) {
                    F(DataSet, "DtfNmbDependencia")->SetValue(QryNiveles->RecordValue(i, nom));
                    break;
                }
    }
    // The position's name comes with the row (the same BI_CARGO row of the company).
    F(DataSet, "DtfNmbCargos")->SetValue(Col(DataSet, "NOM_CARG"));
    const Variant ccos = Col(DataSet, "COD_CCOS");
    if (ccos.IsNull())
        return;
    const qint32 codigo = ccos.AsInteger();
    if (!FNombresCCos.contains(codigo)) {
        Reabrir(QryCCos, {Empresa(), codigo});
        FNombresCCos.insert(codigo, Col(QryCCos, "NOM_CCOS").AsString().trimmed());
    }
    F(DataSet, "DtfNmbCcost")->SetAsString(FNombresCCos.value(codigo));
}

TDtmNmEncar::TConsultaVacantes TDtmNmEncar::ConsultaVacantes() const {
    TConsultaVacantes c;
    const bool varBrenf = Vista().VarBrenf() == QLatin1String("S");
    const bool brenf224 = gStBrenf224 == QLatin1String("S");
    const QString tipo = QryNmEncar->Active() ? T(QryNmEncar, "TIP_ENCA") : QString();
    // The period filter applies.
    const bool d = !brenf224 && (!varBrenf || (tipo != QLatin1String("F") && tipo != QLatin1String("S") &&
                                               tipo != QLatin1String("A")));
    QStringList& l = c.lineas;
    l << QStringLiteral(
             "SELECT DISTINCT A.COD_EMPL, A.COD_CARG, B.NOM_CARG, A.RMT_PLAN, A.COD_CCOS, A.RMT_NIVE,")
      << QStringLiteral("A.COD_NIV1, A.COD_NIV2, A.COD_NIV3, A.COD_NIV4, A.COD_NIV5, A.COD_NIV6,")
      << QStringLiteral("A.COD_NIV7, A.COD_ESCA, A.COD_ARBO, A.IDE_ARBO")
      << QStringLiteral("FROM AC_PLANT A, BI_CARGO B, NM_ESCAR C")
      << QStringLiteral("WHERE A.COD_EMPR = B.COD_EMPR") << QStringLiteral("AND A.COD_CARG = B.COD_CARG")
      << QStringLiteral("AND A.COD_EMPR = C.COD_EMPR") << QStringLiteral("AND A.COD_ESCA = C.COD_ESCA")
      << QStringLiteral("AND A.COD_EMPR = :CODEMPR");
    if (!varBrenf)
        l << QStringLiteral("AND ((A.COD_EMPL = 0) OR (A.COD_EMPL <> 0 AND C.IND_ESCA = 'T'))");
    else
        l << QStringLiteral("AND (LTRIM(RTRIM(A.COD_ESCA)) IN (SELECT COD_ESCA FROM AC_PAESC")
          << QStringLiteral("WHERE COD_EMPR = :CODEMPR") << QStringLiteral("AND TIP_MOVI IN ('S','N','G'))")
          << QStringLiteral("OR (A.COD_EMPL = 0)  )");
    if (!brenf224) {
        // Positions covered in the period by an active assignment (other than the one being
        // edited), and those an active appointment holds, are left out. NOT EXISTS: a row without
        // plan record never empties the list.
        if (d) {
            c.conPeriodo = true;
            l << QStringLiteral("AND NOT EXISTS (SELECT 1") << QStringLiteral("FROM NM_ENCAR E")
              << QStringLiteral("WHERE E.COD_EMPR = :CODEMPR")
              << QStringLiteral("AND E.RMT_PLAR = A.RMT_PLAN") << QStringLiteral("AND E.IND_ESTA = 'A'")
              << QStringLiteral("AND (E.RMT_ENCA IS NULL OR E.RMT_ENCA <> :RMTENCA)");
            if (varBrenf)
                l << QStringLiteral("AND ((E.COD_MOVF <> '36') OR (E.COD_MOVF IS NULL))");
            l << QStringLiteral("AND ((E.FEC_INIC BETWEEN :FECINIC AND :FECFINA)")
              << QStringLiteral("OR (E.FEC_FINA BETWEEN :FECINIC AND :FECFINA)")
              << QStringLiteral("OR (E.FEC_INIC < :FECINIC AND E.FEC_FINA > :FECFINA)))");
        }
        l << QStringLiteral("AND NOT EXISTS (SELECT 1") << QStringLiteral("FROM NM_NOMEN N")
          << QStringLiteral("WHERE N.COD_EMPR = :CODEMPR") << QStringLiteral("AND N.RMT_PLAR = A.RMT_PLAN")
          << QStringLiteral("AND N.ACT_IVOS = 'S')");
        const QString tipCarg = ParametroEncargo(QStringLiteral("TIP_CARG")).AsString().trimmed();
        if (ParametroEncargo(QStringLiteral("VAL_TIPC")).AsString().trimmed() == QLatin1String("S") &&
            !tipCarg.isEmpty() && tipo == QLatin1String("C")) {
            // The career type is a bound value, never part of the text.
            l << QStringLiteral("AND A.TIP_CARG = :TIPCARG");
            c.conCarrera = true;
            c.tipCarg = tipCarg;
        }
    }
    return c;
}

// ---------------------------------------------------------------------------------------------

void TDtmNmEncar::EnlazarReglasReemplazo() {
    TField* codEmre = QryNmEncar->FieldByName(QStringLiteral("COD_EMRE"));
    codEmre->OnValidate = [this](TField* f) { QryNmEncarCOD_EMREValidate(f); };
    codEmre->OnChange = [this](TField* f) { QryNmEncarCOD_EMREChange(f); };
    TField* nroConr = QryNmEncar->FieldByName(QStringLiteral("NRO_CONR"));
    nroConr->OnValidate = [this](TField* f) { QryNmEncarNRO_CONRValidate(f); };
    nroConr->OnChange = [this](TField* f) { QryNmEncarNRO_CONRChange(f); };
    nroConr->OnGetText = [this](TField* f, QString& t, bool d) { QryNmEncarNRO_CONRGetText(f, t, d); };
    TField* rmtPlar = QryNmEncar->FieldByName(QStringLiteral("RMT_PLAR"));
    rmtPlar->OnValidate = [this](TField* f) { QryNmEncarRMT_PLARValidate(f); };
    rmtPlar->OnGetText = [this](TField* f, QString& t, bool d) { QryNmEncarRMT_PLARGetText(f, t, d); };
    QryVacantes->OnCalcFields = [this](TDataSet* ds) { QryVacantesCalcFields(ds); };
    // The record check asks whether the employee is already replaced by someone else (0: no plan
    // record named).
    CargoYaEncargado = [this](double pFlCodEmpl, qint32 pInRmtPlar, TDateTime pDtFecIni,
                              TDateTime pDtFecFin) {
        return EsCargoYaEncargado(pFlCodEmpl, pInRmtPlar == 0 ? Variant::Null() : Variant(pInRmtPlar),
                                  pDtFecIni, pDtFecFin);
    };
    // A cancelled edit leaves no replaced placement behind for the next one.
    auto anterior = QryNmEncar->AfterCancel;
    QryNmEncar->AfterCancel = [anterior](TDataSet* ds) {
        gUbicacionReemplazo = {};
        if (anterior)
            anterior(ds);
    };
}
