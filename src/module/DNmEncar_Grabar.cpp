// The record check before an assignment is saved: the refusals of incomplete or contradictory
// records, the derived fields, and the rows that go with the assignment (plan-position mark, chain
// row, end dates down the chain, contract and novelty clean-up). Those rows are written only once
// every check has passed, inside the record's save unit, so a refused record leaves nothing
// behind on the server.

#include "module/DNmEncar.h"

#include "module/DNmEncar_Borrado.h"
#include "module/DNmEncar_Catalogo.h"
#include "remote/RemoteConnection.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Strings.h"
#include "platform/data/Params.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <QSet>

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
bool Nulo(TDataSet* ds, const char* campo) {
    return F(ds, campo)->IsNull();
}
TDateTime Fecha(TDataSet* ds, const char* campo) {
    return F(ds, campo)->AsDateTime();
}
TDateTime SoloFecha(TDateTime d) {
    return TDateTime(d.DatePart());
}

[[noreturn]] void Rechazar(const QString& mensaje) {
    throw Exception(mensaje);
}

using TValores = QList<QPair<QString, Variant>>;

// Runs an ad-hoc query on a dataset of the generic providers: filter cleared, the text, the
// values bound by parameter name.
void Consultar(TClientDataSet* ds, const QStringList& lineas, const TValores& valores) {
    ds->Close();
    ds->SetFiltered(false);
    ds->SetFilter(QString());
    ds->SetCommandText(lineas.join(u'\n'));
    for (const auto& [nombre, valor] : valores)
        if (TParam* p = ds->ParamByName(nombre))
            p->SetValue(valor);
    ds->Open();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The check

void TDtmNmEncar::QryNmEncarBeforePost(TDataSet* DataSet) {
    TDataSet* ds = DataSet;
    gVrStateEncar = ds->State();
    const bool insertando = gVrStateEncar == dsInsert;
    const qint16 empresa = Empresa();
    INmEncarVista& vista = Vista();
    const bool nitFijo = vista.EmpresaNitFijo();
    const bool varBrenf = vista.VarBrenf() == QLatin1String("S");
    auto param = [this](const char* c) {
        return ParametroEncargo(QString::fromLatin1(c)).AsString().trimmed();
    };

    // 2. The values the clean-up and the apply compare with: for a new record, as it stands now;
    // for an edit, as they were when editing began.
    if (insertando) {
        gDtFecFina = Fecha(ds, "FEC_FINA");
        gDtFecFenc = Fecha(ds, "FEC_FENC");
        gDtFecIenc = Fecha(ds, "FEC_IENC");
        gStTipActu = T(ds, "TIP_ACTU");
        gStCodMovi = T(ds, "COD_MOVI");
        gStResMovi = T(ds, "RES_MOVI");
        gDtFecRmov = Fecha(ds, "FEC_RMOV");
        gDtFecInic = Fecha(ds, "FEC_INIC");
        gDoCodEmpl = F(ds, "COD_EMPL")->AsFloat();
        gStNroCont = T(ds, "NRO_CONT");
    }

    // 3-4. The two people, each with its own message (before the generic required check).
    if (Nulo(ds, "COD_EMPL")) {
        vista.MostrarPestana(INmEncarVista::TPestana::Empleado);
        Rechazar(QStringLiteral("Debe seleccionar un empleado que haga el reemplazo..."));
    }
    if (Nulo(ds, "COD_EMRE")) {
        vista.MostrarPestana(INmEncarVista::TPestana::Reemplazo);
        Rechazar(QStringLiteral("Debe seleccionar un empleado para ser reemplazado..."));
    }

    const QString tipo = T(ds, "TIP_ENCA");
    const double codEmpl = F(ds, "COD_EMPL")->AsFloat();
    const double codEmre = F(ds, "COD_EMRE")->AsFloat();

    // 5. Administrative career.
    if (tipo == QLatin1String("C") && param("VAL_TIPC") == QLatin1String("S")) {
        const QString carrera = QStringLiteral("El empleado no pertenece a Carrera Administrativa...");
        if (vista.PaisEmpresa() == 6) {
            if (!param("TIP_CARG").isEmpty()) {
                ReConsultarDs(QryEmplTipcargPeru, {empresa, codEmre, param("TIP_CARG")}, true);
                if (QryEmplTipcargPeru->IsEmpty())
                    Rechazar(carrera);
            }
        } else if (!param("COD_CARR").isEmpty()) {
            ReConsultarDs(QryEmplTipcarg, {QStringLiteral("A"), empresa, codEmpl, param("COD_CARR")}, true);
            if (QryEmplTipcarg->IsEmpty())
                Rechazar(carrera);
        }
    }

    // 6. The same employee and contract paid twice for a period.
    VerificarCruce(ds);

    // 7. The employee is already replaced by someone else.
    if (CargoYaEncargado && param("EMP_UNIC") == QLatin1String("S") &&
        CargoYaEncargado(codEmpl, F(ds, "RMT_PLAR")->AsInteger(), Fecha(ds, "FEC_INIC"),
                         Fecha(ds, "FEC_FINA")))
        Rechazar(QStringLiteral("El Empleado ya se Encuentra Encargado por Otra Persona"));

    // 8. The employee and the contract stay as they are from now on.
    vista.HabilitarEmpleado(false);

    // 9. End of the assignment from the length of the payment period (both inclusive: a period
    // of 1 to 31 January starting on 1 January ends on 31 January).
    if (!Nulo(ds, "FEC_IENC") && !Nulo(ds, "FEC_INIC") && !Nulo(ds, "FEC_FINA") && Nulo(ds, "FEC_FENC")) {
        const double dias = SoloFecha(Fecha(ds, "FEC_FINA")) - SoloFecha(Fecha(ds, "FEC_INIC"));
        F(ds, "FEC_FENC")->SetAsDateTime(Fecha(ds, "FEC_IENC") + dias);
    }

    // 10. Replacing oneself is only possible on a position in a transitory state.
    if (codEmre == codEmpl && T(ds, "NRO_CONR") == T(ds, "NRO_CONT")) {
        bool transitorio = false;
        if (!Nulo(ds, "RMT_PLAR")) {
            ReConsultarDs(QryAcPlant, {empresa, F(ds, "RMT_PLAR")->AsInteger()}, true);
            const QString escaPlanta =
                QryAcPlant->IsEmpty() ? QString() : QryAcPlant->FieldByName("COD_ESCA")->AsString().trimmed();
            if (!escaPlanta.isEmpty()) {
                if (!TieneConsulta(QryEscar, {empresa, escaPlanta}))
                    ReConsultarDs(QryEscar, {empresa, escaPlanta}, true);
                transitorio = !QryEscar->IsEmpty() &&
                              QryEscar->FieldByName("IND_ESCA")->AsString().trimmed() == QLatin1String("T");
            }
        }
        if (!transitorio)
            Rechazar(QStringLiteral("No Se Puede Realizar El Encargo Sobre El Mismo Empleado."));
    }

    // 11. The payment date comes after the contract's last payroll payment (the first eight
    // characters of its observation, yyyymmdd). An unknown last payment checks nothing.
    TDateTime ultimoPago;
    bool hayUltimoPago = false;
    if (param("VAL_ULPA") == QLatin1String("S") && insertando) {
        ReConsultarDs(QryNmContr, {empresa, codEmpl, T(ds, "NRO_CONT")}, true);
        if (!QryNmContr->IsEmpty()) {
            const QDate d = QDate::fromString(QryNmContr->FieldByName("OBS_ERVA")->AsString().left(8),
                                              QStringLiteral("yyyyMMdd"));
            if (d.isValid()) {
                ultimoPago = TDateTime::FromQDate(d);
                hayUltimoPago = true;
            }
        }
        const bool aplica = !varBrenf || !QStringLiteral("FSA").contains(tipo.left(1));
        if (hayUltimoPago && aplica && SoloFecha(Fecha(ds, "FEC_NOMI")) <= ultimoPago)
            Rechazar(QStringLiteral("La fecha de pago debe ser mayor al ultimo pago de nómina"));
    }

    // 12. Rules of flag "Q0000008" for new records (the plan-position mark is written at the end).
    if (varBrenf && insertando)
        VerificarQ0000008(ds, ultimoPago, hayUltimoPago);

    // 13. Percentage and the update kind of time control.
    if (tipo == QLatin1String("T") || tipo == QLatin1String("C") || tipo == QLatin1String("O")) {
        if (Nulo(ds, "POR_ENCA"))
            F(ds, "POR_ENCA")->SetAsFloat(100);
    } else if (param("VAL_TIEM") == QLatin1String("S") && tipo == QLatin1String("L")) {
        F(ds, "TIP_ACTU")->SetAsString(QStringLiteral("N"));
    }

    // A percentage is of the whole position: outside 0 to 100 it is no percentage.
    if (!Nulo(ds, "POR_ENCA") && (F(ds, "POR_ENCA")->AsFloat() < 0 || F(ds, "POR_ENCA")->AsFloat() > 100))
        Rechazar(QStringLiteral("El Porcentaje del Encargo debe estar entre 0 y 100."));

    // 14-17. Position states.
    const QString codEsca = T(ds, "COD_ESCA");
    if (!codEsca.isEmpty()) {
        // The position states are a catalogue: read once per company and state.
        if (!TieneConsulta(QryEscar, {empresa, codEsca}))
            ReConsultarDs(QryEscar, {empresa, codEsca}, true);
        if (QryEscar->IsEmpty() && !nitFijo)
            Rechazar(QStringLiteral("Estado De Cargo No Existente."));
    }
    if (Nulo(ds, "COD_ESCR") && !nitFijo)
        Rechazar(QStringLiteral("No Ha Especificado El Nuevo Estado de Cargo de Contratos del Empleado."));
    if (Nulo(ds, "COD_ECRN") && codEmre != 0 && !nitFijo && empresa == 311 &&
        T(ds, "COD_EPRA") != QLatin1String("4") && T(ds, "COD_EPRA") != QLatin1String("3"))
        Rechazar(QStringLiteral(
            "No Ha Especificado El Nuevo Estado de Cargo de Contratos del Empleado a Reemplazar."));
    if (T(ds, "IND_PLAN") == QLatin1String("S") && !nitFijo) {
        if (Nulo(ds, "COD_ECPN"))
            Rechazar(QStringLiteral("No Ha Especificado El Nuevo Estado de Cargo de Planta del Empleado."));
        if (Nulo(ds, "COD_EPRN"))
            Rechazar(QStringLiteral(
                "No Ha Especificado El Nuevo Estado de Cargo de Planta del Empleado a Reemplazar."));
    }

    // 18. The late-assignment flag.
    const QString encAtra = T(ds, "ENC_ATRA");
    if (encAtra != QLatin1String("S") && encAtra != QLatin1String("N"))
        Rechazar(QStringLiteral("Valor del Campo \"Encargo Atrasado\" No Válido"));

    // 19. A late assignment does not start before the replaced employee joined.
    if (encAtra == QLatin1String("S") && !nitFijo) {
        ReConsultarDs(QryNmContr, {empresa, codEmre, T(ds, "NRO_CONR")}, true);
        if (!QryNmContr->IsEmpty() && !QryNmContr->FieldByName("FEC_INGR")->IsNull()) {
            const TDateTime ingreso = SoloFecha(QryNmContr->FieldByName("FEC_INGR")->AsDateTime());
            const QList<QPair<const char*, const char*>> fechas{
                {"FEC_INIC", "Fecha Inicial de Pago Menor a la Fecha de Ingreso del Empleado"},
                {"FEC_FINA", "Fecha Final de Pago Menor a la Fecha de Ingreso del Empleado"},
                {"FEC_IENC", "Fecha Inicial de Encargo Menor a la Fecha de Ingreso del Empleado"},
                {"FEC_FENC", "Fecha Final de Encargo Menor a la Fecha de Ingreso del Empleado"}};
            for (const auto& [campo, mensaje] : fechas)
                if (!Nulo(ds, campo) && SoloFecha(Fecha(ds, campo)) < ingreso)
                    Rechazar(QString::fromUtf8(mensaje));
        }
    }

    // 20. The destination unit may be left out only on purpose.
    if (param("CAM_DEPE") == QLatin1String("S") && insertando && Nulo(ds, "RMT_NIVG")) {
        if (Dialogs().MessageBox(
                QStringLiteral("No ha seleccionado la Dependencia Destino del Encargo.  ¿Desea continuar?"),
                vista.TituloForma(), MB_YESNO | MB_ICONWARNING) != IDYES) {
            vista.MostrarPestana(INmEncarVista::TPestana::Destino);
            Abort();
        }
    }

    // 21. The replaced employee's own assignment in the period.
    if (codEmre != 0)
        F(ds, "RMT_ANTE")
            ->SetAsInteger(BuscarEncargoAnterior(codEmre, T(ds, "NRO_CONR"), Fecha(ds, "FEC_IENC"),
                                                 Fecha(ds, "FEC_FENC")));

    // 22. The key of the detail row.
    gExCodEmplDeenc = codEmpl;
    gStNroContDeenc = T(ds, "NRO_CONT");
    gDtFecIEncDeenc = Fecha(ds, "FEC_IENC");

    // 23. A new member of a chain needs the chain's header (the member row is written at the end).
    const bool enCadena = insertando && !Nulo(ds, "SEC_CADE") && !nitFijo;
    if (enCadena) {
        AbrirCadena(F(ds, "SEC_CADE")->AsFloat());
        if (QryNmCenca->IsEmpty())
            Rechazar(QStringLiteral("El Secuencial de la Cadena Asoaciado al Encargo no es Válido"));
    }

    // 25. The replaced side's salary.
    if (Nulo(ds, "SUE_BASR") || F(ds, "SUE_BASR")->AsFloat() == 0)
        Rechazar(QStringLiteral("No existe Sueldo Básico para [%1 - %2] !")
                     .arg(T(ds, "COD_CARR"), T(ds, "DtfNmbCargoR")));

    // 26. Paid from before the payroll date and not started yet: a late assignment.
    if (!Nulo(ds, "FEC_NOMI") && Fecha(ds, "FEC_INIC") < Fecha(ds, "FEC_NOMI") &&
        T(ds, "IND_INIC") != QLatin1String("S"))
        F(ds, "ENC_ATRA")->SetAsString(QStringLiteral("S"));

    // 28. Time control.
    if (tipo == QLatin1String("L") && param("VAL_TIEM") == QLatin1String("S"))
        ControlDeTiempos(ds);

    // 29. An empty related position is no related position.
    if (!Nulo(ds, "CRG_REMR") && T(ds, "CRG_REMR").trimmed().isEmpty())
        F(ds, "CRG_REMR")->Clear();

    // 30. Placement from the staffing plan.
    if (insertando && param("ACT_DEPL") == QLatin1String("S"))
        UbicacionDePlanta(ds);

    // The post's own required-field check, run here as well so that a record it would refuse
    // writes nothing below.
    for (TField* f : ds->Fields())
        if (f->FieldKind() == fkData && f->Required() && !f->ReadOnly() && f->IsNull()) {
            f->FocusControl();
            throw EDatabaseError(DataMessages::FieldRequired(f->DisplayName()));
        }

    // Every check passed: the rows that go with the assignment. They are written inside the
    // record's save unit (SClientDataSet::SaveUnit), with the record's own apply, its dependent
    // rows and its audit row: all of it is committed together or nothing is. The chain's question
    // comes first, so that no write waits for the user.
    const bool cambiaFin = gBoEdit && !Nulo(ds, "SEC_CADE") &&
                           (Fecha(ds, "FEC_FINA") != gDtFecFina || Fecha(ds, "FEC_FENC") != gDtFecFenc);
    const bool finalizarCadena = cambiaFin && ConfirmarFinCadena();

    // The assignment's number, drawn by the server inside the unit (the one shown so far was
    // provisional), so that clerks saving at once never take the same.
    if (insertando)
        F(ds, "RMT_ENCA")->SetAsInteger(NumeroEncargo());

    // 12.5. The plan position of a difference or total assignment on the employee's own position.
    if (varBrenf && insertando && (tipo == QLatin1String("D") || tipo == QLatin1String("T")) &&
        !Nulo(ds, "RMT_PLAN") && F(ds, "RMT_PLAN")->AsInteger() == F(ds, "RMT_PLAR")->AsInteger()) {
        ReConsultarDs(QryAcPlant, {empresa, F(ds, "RMT_PLAN")->AsInteger()}, true);
        if (!QryAcPlant->IsEmpty()) {
            QryAcPlant->Edit();
            QryAcPlant->FieldByName("MOV_RTEM")
                ->SetAsString(tipo == QLatin1String("D") ? QStringLiteral("19") : QStringLiteral("33"));
            QryAcPlant->FieldByName("COD_RTEM")->SetAsFloat(codEmpl);
            QryAcPlant->FieldByName("act_usua")->SetAsString(T(ds, "ACT_USUA"));
            QryAcPlant->FieldByName("act_esta")->SetAsString(QStringLiteral("M"));
            QryAcPlant->FieldByName("act_hora")->SetAsDateTime(FechaServidor());
            QryAcPlant->Post();
        }
    }
    // 23. The chain member row.
    if (enCadena)
        InsertarEnCadena(ds);
    // 24. Changed end dates go down the chain.
    if (finalizarCadena)
        FinalizarCadena(ds);
    // 27. The contract and novelty effects the server writes again with the assignment (a rule
    // bound in the slot replaces the module's own).
    if (gStTipActu == QLatin1String("C") && T(ds, "IND_INIC") == QLatin1String("N")) {
        if (BorradoActualizaContratos)
            BorradoActualizaContratos();
        else
            ::BorradoActualizaContratos(*this);
    } else if (gStTipActu == QLatin1String("N")) {
        if (BorradoActualizaNovedades)
            BorradoActualizaNovedades();
        else
            ::BorradoActualizaNovedades(*this);
    }
}

qint32 TDtmNmEncar::NumeroEncargo() {
    if (!FRemoteServer)
        throw EDatabaseError(
            QStringLiteral("%1: no hay conexión con el servidor de aplicaciones").arg(objectName()));
    Variant out;
    QString error;
    const Variant r = CallByName(
        *FRemoteServer, QStringLiteral("GenerarRMT"),
        Variant(VariantList{Empresa(), QStringLiteral("NM_ENCAR"), QStringLiteral("RMT_ENCA")}), out, error);
    const VariantList valores = out.IsArray() ? out.Elements() : VariantList{};
    if (r.IsEmptyOrNull() || r.AsInteger() != 0 || valores.isEmpty() || valores[0].IsEmptyOrNull())
        throw Exception(error.isEmpty() ? QStringLiteral("El servidor no entregó el consecutivo del encargo.")
                                        : error);
    return valores[0].AsInteger();
}

// ---------------------------------------------------------------------------------------------
// Steps

void TDtmNmEncar::VerificarCruce(TDataSet* ds) {
    // Another active, unfinished assignment of the same employee and contract whose payment period
    // overlaps this one's, where the company forbids concurrent assignments: other assignments in
    // the period (PER_ENEM "N"), or one assignment per employee (EMP_UNIC "S") for the types it
    // applies to (not F, A or L). The record's own saved row (by its number) is not a conflict;
    // several time-control assignments on one day are checked by their hours instead.
    const QString tipo = T(ds, "TIP_ENCA");
    auto param = [this](const char* c) {
        return ParametroEncargo(QString::fromLatin1(c)).AsString().trimmed();
    };
    const bool unico = param("EMP_UNIC") == QLatin1String("S") && !QStringList{"F", "A", "L"}.contains(tipo);
    if (param("PER_ENEM") != QLatin1String("N") && !unico)
        return;
    QStringList sql{QStringLiteral(" SELECT FEC_IENC, FEC_FENC"),
                    QStringLiteral(" FROM NM_ENCAR"),
                    QStringLiteral(" WHERE COD_EMPR = :COD_EMPR"),
                    QStringLiteral("   AND COD_EMPL = :COD_EMPL"),
                    QStringLiteral("   AND NRO_CONT = :NRO_CONT"),
                    QStringLiteral("   AND FEC_INIC <= :FEC_FINA"),
                    QStringLiteral("   AND FEC_FINA >= :FEC_INIC"),
                    QStringLiteral("   AND IND_ESTA = 'A'"),
                    QStringLiteral("   AND (IND_FINA IS NULL OR IND_FINA <> 'S')")};
    TValores valores{{QStringLiteral("COD_EMPR"), Empresa()},
                     {QStringLiteral("COD_EMPL"), F(ds, "COD_EMPL")->Value()},
                     {QStringLiteral("NRO_CONT"), T(ds, "NRO_CONT")},
                     {QStringLiteral("FEC_INIC"), F(ds, "FEC_INIC")->Value()},
                     {QStringLiteral("FEC_FINA"), F(ds, "FEC_FINA")->Value()}};
    if (Nulo(ds, "FEC_INIC") || Nulo(ds, "FEC_FINA") || T(ds, "NRO_CONT").isEmpty())
        return;
    const Variant propio = ds->State() == dsEdit ? F(ds, "RMT_ENCA")->OldValue() : Variant::Null();
    if (!propio.IsEmptyOrNull()) {
        sql << QStringLiteral("   AND RMT_ENCA <> :RMT_ENCA");
        valores.append({QStringLiteral("RMT_ENCA"), propio});
    }
    if (tipo == QLatin1String("L"))
        sql << QStringLiteral("   AND TIP_ENCA <> 'L'");
    Consultar(CdsTempo, sql, valores);
    const bool cruce = !CdsTempo->IsEmpty();
    CdsTempo->Close();
    if (cruce)
        Rechazar(QStringLiteral("El Encargo se Cruza con Otro Registro Existente."));
}

void TDtmNmEncar::VerificarQ0000008(TDataSet* ds, TDateTime pDtUltimoPago, bool pBoUltimoPago) {
    const qint16 empresa = Empresa();
    for (const char* campo : {"COD_ECRA", "COD_ECRN", "COD_EPRA", "COD_EPRN"})
        if (Nulo(ds, campo))
            F(ds, campo)->SetAsString(QStringLiteral("8"));
    if (pBoUltimoPago && T(ds, "IND_ESTA") == QLatin1String("A") &&
        SoloFecha(Fecha(ds, "FEC_FENC")) <= pDtUltimoPago &&
        SoloFecha(Fecha(ds, "FEC_IENC")) <= pDtUltimoPago)
        F(ds, "ENC_ATRA")->SetAsString(QStringLiteral("S"));
    const QString tipo = T(ds, "TIP_ENCA");
    if (tipo != QLatin1String("A") && tipo != QLatin1String("D") && tipo != QLatin1String("F") &&
        tipo != QLatin1String("T"))
        Rechazar(
            QStringLiteral("ESTE TIPO DE ENCARGO NO APLICA PARA LA QUORVIA, VALIDE QUE SEA ASIGNACION DE "
                           "FUNCIONES,DIFERENCIA,TOTAL=LICENCIA ESPECIAL"));
    if (tipo != QLatin1String("D") && tipo != QLatin1String("T"))
        return;
    const bool total = tipo == QLatin1String("T");
    ReConsultarDs(QryNmEncarExist,
                  {empresa, F(ds, "COD_EMPL")->Value(), tipo, QStringLiteral("A"), F(ds, "FEC_IENC")->Value(),
                   F(ds, "FEC_FENC")->Value()},
                  true);
    if (!QryNmEncarExist->IsEmpty() && QryNmEncarExist->FieldByName("CONTEO")->AsInteger() > 0)
        Rechazar(
            total ? QStringLiteral("ESTE FUNCIONARIO YA TIENE UNA LICENCIA ESPECIAL ACTIVO , PROCEDER A "
                                   "TERMINAR EL ENCARGO, PARA PODER INGRESAR ESTA LICENCIA")
                  : QStringLiteral("ESTE FUNCIONARIO YA TIENE UN ENCARGO ACTIVO POR DIFERENCIA, PROCEDER A "
                                   "TERMINAR EL ENCARGO, PARA PODER INGRESAR ESTE ENCARGO"));
    ReConsultarDs(QryNmEncarExistRmt,
                  {empresa, tipo, QStringLiteral("A"), F(ds, "RMT_PLAR")->Value(), F(ds, "FEC_IENC")->Value(),
                   F(ds, "FEC_FENC")->Value()},
                  true);
    if (!QryNmEncarExistRmt->IsEmpty() && QryNmEncarExistRmt->FieldByName("CONTEO")->AsInteger() > 0)
        Rechazar(
            total
                ? QStringLiteral("ESTE ID DE PLANTA YA ESTA SIENDO UTILIZADO POR OTRO ENCARGO DE LICENCIA "
                                 "ESPECIAL ACTIVO, PROCEDER A TERMINAR EL ENCARGO, PARA PODER INGRESAR "
                                 "ESTE LICENCIA ESPECIAL")
                : QStringLiteral("ESTE ID DE PLANTA YA ESTA SIENDO UTILIZADO POR OTRO ENCARGO DE DIFERENCIA "
                                 "ACTIVO, PROCEDER A TERMINAR EL ENCARGO, PARA PODER INGRESAR ESTE ENCARGO"));
}

void TDtmNmEncar::InsertarEnCadena(TDataSet* ds) {
    const QStringList columnas{"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "FEC_INIC",
                               "FEC_FINA", "SEC_CADE", "NOM_CADE", "COD_EMPL", "NRO_CONT",
                               "COD_CARG", "RMT_PLAN", "COD_EMRE", "NRO_CONR", "COD_CARR",
                               "RMT_PLAR", "SUE_BASI", "CON_FIJ1", "CON_FIJ2", "CON_FIJ3",
                               "SUE_BASR", "CON_FI1R", "CON_FI2R", "CON_FI3R", "IND_ESEN"};
    const QStringList parametros{"PSTACT_USUA", "PDTACT_HORA", "PSTACT_ESTA", "PSMCOD_EMPR", "PDTFEC_INIC",
                                 "PDTFEC_FINA", "PFLSEC_CADE", "PSTNOM_CADE", "PFLCOD_EMPL", "PSTNRO_CONT",
                                 "PSMCOD_CARG", "PINRMT_PLAN", "PFLCOD_EMRE", "PSTNRO_CONR", "PSMCOD_CARR",
                                 "PINRMT_PLAR", "P_SUE_BASI",  "P_CON_FIJ1",  "P_CON_FIJ2",  "P_CON_FIJ3",
                                 "P_SUE_BASR",  "P_CON_FI1R",  "P_CON_FI2R",  "P_CON_FI3R",  "P_IND_ESEN"};
    const QString sql = QStringLiteral("INSERT INTO NM_CENCA (") + columnas.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (:") + parametros.join(QStringLiteral(", :")) + u')';
    auto v = [ds](const char* c) { return F(ds, c)->Value(); };
    // The position codes are texts (the names' "SM" notwithstanding); the time is the server's.
    const VariantList valores{Vista().CodUsua(),
                              FechaServidor(),
                              QStringLiteral("A"),
                              Empresa(),
                              SoloFecha(Fecha(ds, "FEC_IENC")),
                              SoloFecha(Fecha(ds, "FEC_FENC")),
                              v("SEC_CADE"),
                              QryNmCenca->FieldByName("NOM_CADE")->Value(),
                              v("COD_EMPL"),
                              T(ds, "NRO_CONT"),
                              T(ds, "COD_CARG"),
                              v("RMT_PLAN"),
                              v("COD_EMRE"),
                              T(ds, "NRO_CONR"),
                              T(ds, "COD_CARR"),
                              v("RMT_PLAR"),
                              v("SUE_BASI"),
                              v("CON_FIJ1"),
                              v("CON_FIJ2"),
                              v("CON_FIJ3"),
                              v("SUE_BASR"),
                              v("CON_FI1R"),
                              v("CON_FI2R"),
                              v("CON_FI3R"),
                              T(ds, "IND_ESTA")};
    try {
        EjecutarSQL(sql, valores);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(
            QStringLiteral("Se Presentó un Problema Insertando en el Detalle del Secuencial de la "
                           "Cadena, verifique los datos.\r") +
            e.Message());
    }
}

bool TDtmNmEncar::ConfirmarFinCadena() {
    if (!QryNmParen->Active()) {
        QryNmParen->Close();
        TDtmGnLibre::AsignarParametro(QryNmParen->Params()[0], Empresa());
        QryNmParen->Open();
    }
    if (ParametroEncargo(QStringLiteral("TER_ENAU")).AsString().trimmed() != QLatin1String("S"))
        return false;
    return Dialogs().MessageDlg(
               QStringLiteral("El Empleado Pertenece a una Escalera, a los Empleados Siguientes en la "
                              "Misma se les Finalizará, ¿Desea Continuar?"),
               TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
}

void TDtmNmEncar::FinalizarCadena(TDataSet* ds) {
    const qint16 empresa = Empresa();
    const Variant fina = F(ds, "FEC_FINA")->Value();
    const Variant fenc = F(ds, "FEC_FENC")->Value();
    Variant empleado = F(ds, "COD_EMPL")->Value();
    Variant cadena = F(ds, "SEC_CADE")->Value();
    // Each employee is visited once: a chain that comes back to someone (the record's own
    // employee included) ends there instead of going round for ever.
    QSet<double> visitados{empleado.AsFloat()};
    ReConsultarDs(QryUpdNmEncar, {empresa, empleado, cadena}, true);
    while (QryUpdNmEncar->RecordCount() == 1) {
        const Variant siguiente = QryUpdNmEncar->FieldByName("COD_EMPL")->Value();
        if (visitados.contains(siguiente.AsFloat()))
            break;
        visitados.insert(siguiente.AsFloat());
        cadena = QryUpdNmEncar->FieldByName("SEC_CADE")->Value();
        QryUpdNmEncar->Edit();
        QryUpdNmEncar->FieldByName("FEC_FINA")->SetValue(fina);
        QryUpdNmEncar->FieldByName("FEC_FENC")->SetValue(fenc);
        QryUpdNmEncar->Post();
        ReConsultarDs(QryUpdNmEncar, {empresa, siguiente, cadena}, true);
    }
}

void TDtmNmEncar::ControlDeTiempos(TDataSet* ds) {
    const qint16 empresa = Empresa();
    // 28.1 Salary categories of both sides (no row: 0).
    auto categoria = [&](const Variant& empleado, const QString& contrato, const QString& error) {
        Consultar(CdsTempo,
                  {QStringLiteral(
                      "SELECT VAL_VARI FROM NM_DECON WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL "
                      "AND NRO_CONT = :NRO_CONT AND COD_VARI = :COD_VARI ")},
                  {{QStringLiteral("COD_EMPR"), empresa},
                   {QStringLiteral("COD_EMPL"), empleado},
                   {QStringLiteral("NRO_CONT"), contrato},
                   {QStringLiteral("COD_VARI"), QStringLiteral("CAT_SALA")}});
        int valor = 0;
        if (!CdsTempo->IsEmpty()) {
            bool ok = false;
            valor = CdsTempo->Fields()[0]->AsString().trimmed().toInt(&ok);
            if (!ok)
                Rechazar(error);
        }
        CdsTempo->Close();
        return valor;
    };
    const int catEmpl = categoria(
        F(ds, "COD_EMPL")->Value(), T(ds, "NRO_CONT"),
        QStringLiteral(
            "Error en la conversión del valor de la variable CAT_SALA, desde NM_DECON para el empleado.  "
            "Verifique que la categoria salarial tiene un valor válido en NM_DECON."));
    const int catEmre = categoria(
        F(ds, "COD_EMRE")->Value(), T(ds, "NRO_CONR"),
        QStringLiteral(
            "Error en la conversión del valor de la variable CAT_SALA, desde NM_DECON para el empleado a "
            "reemplazar.  Verifique que la categoria salarial tiene un valor válido en NM_DECON."));
    // 28.2 Their salaries.
    if (catEmpl > 0 && catEmre > 0) {
        auto valorCategoria = [&](int cat) {
            Consultar(CdsTempo,
                      {QStringLiteral(
                          "SELECT VAL_CADO FROM NM_DCADO WHERE COD_EMPR=:COD_EMPR AND COD_CADO= :COD_CADO ")},
                      {{QStringLiteral("COD_EMPR"), empresa}, {QStringLiteral("COD_CADO"), cat}});
            const double v = CdsTempo->IsEmpty() ? 0 : CdsTempo->Fields()[0]->AsFloat();
            CdsTempo->Close();
            return v;
        };
        const double salEmpl = valorCategoria(catEmpl), salEmre = valorCategoria(catEmre);
        if (salEmpl > 0 && salEmre > 0) {
            F(ds, "SUE_BASI")->SetAsFloat(salEmpl);
            F(ds, "SUE_BASR")->SetAsFloat(salEmre);
        }
    }
    // 28.3 Another time-control assignment of the employee on the same payment days whose hours
    // cross these, in this company; the record's own saved row is not a conflict.
    TClientDataSet* cds = Vista().CdsTemporal() ? Vista().CdsTemporal() : QryTemporal;
    QStringList sql{QStringLiteral(
        "SELECT * FROM NM_ENCAR WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL AND TIP_ENCA = :TIP_ENCA "
        "AND FEC_INIC = :FEC_INIC AND FEC_FINA = :FEC_FINA AND (((HOR_INIC BETWEEN :HOR_INIC AND "
        ":HOR_FINA)OR "
        "(HOR_FINA BETWEEN :HOR_INIC AND :HOR_FINA)) OR  ((:HOR_INIC BETWEEN HOR_INIC AND HOR_FINA) OR "
        "(:HOR_FINA "
        "BETWEEN HOR_INIC AND HOR_FINA)))")};
    TValores valores{{QStringLiteral("COD_EMPR"), empresa},
                     {QStringLiteral("COD_EMPL"), F(ds, "COD_EMPL")->Value()},
                     {QStringLiteral("TIP_ENCA"), T(ds, "TIP_ENCA")},
                     {QStringLiteral("FEC_INIC"), F(ds, "FEC_INIC")->Value()},
                     {QStringLiteral("FEC_FINA"), F(ds, "FEC_FINA")->Value()},
                     {QStringLiteral("HOR_INIC"), F(ds, "HOR_INIC")->AsInteger()},
                     {QStringLiteral("HOR_FINA"), F(ds, "HOR_FINA")->AsInteger()}};
    const Variant propio = ds->State() == dsEdit ? F(ds, "RMT_ENCA")->OldValue() : Variant::Null();
    if (!propio.IsEmptyOrNull()) {
        sql << QStringLiteral(" AND RMT_ENCA <> :RMT_ENCA");
        valores.append({QStringLiteral("RMT_ENCA"), propio});
    }
    Consultar(cds, sql, valores);
    const bool cruce = !cds->IsEmpty();
    cds->Close();
    if (cruce)
        Rechazar(QStringLiteral(
            "Existe otro encargo para este empleado, el mismo día, y presenta un cruce de "
            "horarios con el registro que se esta grabando. Verifique la informacion e intente "
            "de nuevo."));
}

void TDtmNmEncar::UbicacionDePlanta(TDataSet* ds) {
    const qint16 empresa = Empresa();
    auto copiar = [&](const char* plan, const char* arbo, const char* ide, const char* nivel, const char* rmt,
                      const char* mensaje) {
        ReConsultarDs(QryAcPlant, {empresa, F(ds, plan)->AsInteger()}, true);
        if (QryAcPlant->IsEmpty())
            Rechazar(QString::fromUtf8(mensaje));
        F(ds, arbo)->SetValue(QryAcPlant->FieldByName("cod_arbo")->Value());
        F(ds, ide)->SetValue(QryAcPlant->FieldByName("ide_arbo")->Value());
        for (int n = 1; n <= 7; ++n)
            ds->FieldByName(QString::fromLatin1(nivel).replace(u'#', QString::number(n)))
                ->SetValue(QryAcPlant->FieldByName(QStringLiteral("cod_niv%1").arg(n))->Value());
        F(ds, rmt)->SetValue(QryAcPlant->FieldByName("rmt_nive")->Value());
    };
    if (Nulo(ds, "COD_ARBO") && !Nulo(ds, "RMT_PLAN"))
        copiar("RMT_PLAN", "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE",
               "El Empleado NO se encuentra en Planta y el Parámetro de PAREN esta Actualizar de Planta");
    if (Nulo(ds, "COD_ARBR") && !Nulo(ds, "RMT_PLAR"))
        copiar(
            "RMT_PLAR", "COD_ARBR", "IDE_ARBR", "COD_NI#R", "RMT_NIVR",
            "El Empleado a Reemplazar NO se encuentra en Planta y el Parámetro de PAREN esta Actualizar de "
            "Planta");
}

// ---------------------------------------------------------------------------------------------
// Chain header and the replaced employee's own assignment

void TDtmNmEncar::AbrirCadena(double pFlSecCade) {
    const qint16 empresa = Empresa();
    TParam* pEmpr = QryNmCenca->ParamByName(QStringLiteral("PSMCOD_EMPR"));
    TParam* pCade = QryNmCenca->ParamByName(QStringLiteral("PFLSEC_CAD"));
    if (!QryNmCenca->Active() || pEmpr->AsInteger() != empresa || pCade->AsFloat() != pFlSecCade) {
        QryNmCenca->Close();
        pEmpr->SetValue(empresa);
        pCade->SetValue(pFlSecCade);
        QryNmCenca->Open();
    }
    if (QryNmCenca->RecordCount() > 1)
        QryNmCenca->Last();
}

qint32 TDtmNmEncar::BuscarEncargoAnterior(double pFlCodEmre, const QString& pStNroConr, TDateTime pDtFecIni,
                                          TDateTime pDtFecFin) {
    // The company, the employee and the contract are bound like the dates (never pasted into the
    // text); the lowest number is taken when several overlap.
    Consultar(CdsTempo,
              {QStringLiteral("select rmt_enca from nm_encar"), QStringLiteral("where cod_empr = :codempr"),
               QStringLiteral("  and cod_empl = :codempl"), QStringLiteral("  and nro_cont = :nrocont"),
               QStringLiteral("  and ((fec_ienc between :fecinic and :fecfina)"),
               QStringLiteral("    or (fec_fenc between :fecinic and :fecfina)"),
               QStringLiteral("    or (fec_ienc < :fecinic and fec_fenc > :fecfina))"),
               QStringLiteral("order by rmt_enca")},
              {{QStringLiteral("codempr"), Empresa()},
               {QStringLiteral("codempl"), pFlCodEmre},
               {QStringLiteral("nrocont"), pStNroConr},
               {QStringLiteral("fecinic"), pDtFecIni},
               {QStringLiteral("fecfina"), pDtFecFin}});
    const qint32 r = CdsTempo->IsEmpty() ? 0 : CdsTempo->Fields()[0]->AsInteger();
    CdsTempo->Close();
    return r;
}
