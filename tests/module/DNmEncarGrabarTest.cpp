#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "framework/forms/USessionWrites.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "server/db/DbConnection.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>

#include <functional>

// The record check before an assignment is saved, through the real dataset engine and the real
// server with the demo data: the refusals with their messages (the record stays as the user left
// it and nothing reaches the server), the derived fields, and valid records that are applied.

namespace {

TDateTime Day(int y, int m, int d) {
    return TDateTime::FromQDate(QDate(y, m, d));
}

// People of the first demo company.
const double kDirector = 79456123;      // contract 2015-0012, plan position 1 (state 2), no assignments
const double kSubdirector = 52345678;   // contract 2017-0034 since 1 Aug 2017, plan position 2
const double kTechnician = 79888111;    // contract 2014-0019, covers vacancy 16 from 13 Jan to 30 Jun 2026
const double kTransitory = 1026777888;  // contract 2023-0009, time control on 16 Feb 2026 (8-12, 14-18)
const double kTechnician2 = 1015222333; // contract 2018-0050, plan position 10

// The connection as the data module sees it, every request it sends counted and named.
class TContados final : public IAppServer {
public:
    explicit TContados(IAppServer& s) : FS(s) {}
    QStringList vistos;
    TProviderRecords AS_GetRecords(const QString& p, const QList<TProviderParam>& params,
                                   const Variant& text) override {
        vistos << QStringLiteral("records ") + p;
        return FS.AS_GetRecords(p, params, text);
    }
    TPackedRecords AS_GetPackedRecords(const QString& p, const QList<TProviderParam>& params,
                                       const Variant& text) override {
        vistos << QStringLiteral("records ") + p;
        return FS.AS_GetPackedRecords(p, params, text);
    }
    TApplyResult AS_ApplyUpdates(const QString& p, const std::vector<TDeltaRow>& d) override {
        vistos << QStringLiteral("apply ") + p;
        return FS.AS_ApplyUpdates(p, d);
    }
    TApplyResult AS_ApplyUpdatesEx(const QString& p, const std::vector<TDeltaRow>& d, int maxErrors,
                                   const Variant& text) override {
        vistos << QStringLiteral("apply ") + p;
        return FS.AS_ApplyUpdatesEx(p, d, maxErrors, text);
    }
    TCallResult AS_Call(const QString& m, const VariantList& in) override {
        // A request that carries others says so.
        vistos << QStringLiteral("call ") + m +
                      (in.isEmpty() || m.startsWith(QLatin1String("Ejecutar"))
                           ? QString()
                           : QStringLiteral(" (con solicitudes)"));
        return FS.AS_Call(m, in);
    }

private:
    IAppServer& FS;
};

class DNmEncarGrabarTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        FLibre = std::make_unique<TDtmGnLibre>();
        FDtm = std::make_unique<TDtmNmEncar>();
        FDtm->SetRemoteServer(&Conn());
        FDtm->VistaSinForma().FCodUsua = QStringLiteral("DEMO");
        // The notification after a save is the mail's own business (and its own tests).
        FDtm->EnviarNotificacion = nullptr;
        Application().Tag = 1;
        DtmGnLibre->ReConsultar(FDtm->QryNmParen, {1}, true);
        FDtm->QryNmEncar->Open();
    }
    void TearDown() override {
        FDtm.reset();
        FLibre.reset();
        Application().Tag = 0;
        ServerDbTest::TearDown();
    }

public:
    SClientDataSet* Q() const { return FDtm->QryNmEncar; }
    TField* F(const char* campo) const { return Q()->FieldByName(QString::fromLatin1(campo)); }
    QString Txt(const char* campo) const { return F(campo)->AsString().trimmed(); }

    // A new assignment of the director covering the administrative subdirector in October 2026.
    void NuevoValido() {
        Q()->Insert();
        F("COD_EMPL")->SetAsFloat(kDirector);
        F("NRO_CONT")->SetAsString(QStringLiteral("2015-0012"));
        F("COD_CARG")->SetAsString(QStringLiteral("DG0001"));
        F("SUE_BASI")->SetAsFloat(14800000);
        F("RMT_PLAN")->SetAsInteger(1);
        F("COD_ESCA")->SetAsString(QStringLiteral("2"));
        F("COD_EMRE")->SetAsFloat(kSubdirector);
        F("NRO_CONR")->SetAsString(QStringLiteral("2017-0034"));
        F("COD_CARR")->SetAsString(QStringLiteral("SD0001"));
        F("SUE_BASR")->SetAsFloat(11200000);
        F("RMT_PLAR")->SetAsInteger(2);
        F("COD_ESCR")->SetAsString(QStringLiteral("5"));
        F("TIP_ACTU")->SetAsString(QStringLiteral("C"));
        F("FEC_INIC")->SetAsDateTime(Day(2026, 10, 1));
        F("FEC_FINA")->SetAsDateTime(Day(2026, 10, 31));
        F("FEC_IENC")->SetAsDateTime(Day(2026, 10, 1));
    }
    int Filas(const QString& where, const VariantList& valores) {
        FDtm->CdsTempo->Close();
        FDtm->CdsTempo->SetCommandText(QStringLiteral("SELECT COUNT(*) AS N FROM ") + where);
        for (int i = 0; i < valores.size(); ++i)
            FDtm->CdsTempo->Params()[i]->SetValue(valores[i]);
        FDtm->CdsTempo->Open();
        const int n = FDtm->CdsTempo->Fields()[0]->AsInteger();
        FDtm->CdsTempo->Close();
        return n;
    }
    int FilasDelDirector() {
        return Filas(QStringLiteral("NM_ENCAR WHERE COD_EMPR = :E AND COD_EMPL = :C"), {1, kDirector});
    }
    // The database refuses `evento` on rows of `tabla` (as a constraint would) until SinRechazo.
    void Rechazar(const QString& tabla, const QString& evento) {
        auto db = Server().OpenDb();
        if (IsPg()) {
            db->ExecScript(
                QStringLiteral("CREATE OR REPLACE FUNCTION zel_rechazo() RETURNS trigger LANGUAGE "
                               "plpgsql AS $$ BEGIN RAISE EXCEPTION 'rechazado por la prueba'; END $$"));
            db->ExecScript(QStringLiteral("CREATE TRIGGER zel_rechazo BEFORE %2 ON %1 FOR EACH ROW EXECUTE "
                                          "FUNCTION zel_rechazo()")
                               .arg(tabla, evento));
        } else {
            db->ExecScript(QStringLiteral("CREATE TRIGGER zel_rechazo BEFORE %2 ON %1 BEGIN SELECT "
                                          "RAISE(ABORT, 'rechazado por la prueba'); END")
                               .arg(tabla, evento));
        }
    }
    void SinRechazo(const QString& tabla) {
        auto db = Server().OpenDb();
        db->ExecScript(IsPg() ? QStringLiteral("DROP TRIGGER zel_rechazo ON %1").arg(tabla)
                              : QStringLiteral("DROP TRIGGER zel_rechazo"));
    }
    QString Failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const EAbort&) {
            return QStringLiteral("(abort)");
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    }

    InstalledScriptedDialogs FDialogs;
    std::unique_ptr<TDtmGnLibre> FLibre;
    std::unique_ptr<TDtmNmEncar> FDtm;
};

TEST_P(DNmEncarGrabarTest, AValidAssignmentIsCompletedAndApplied) {
    const int siguiente = [&] {
        Q()->Insert();
        const int n = F("RMT_ENCA")->AsInteger();
        Q()->Cancel();
        return n;
    }();
    NuevoValido();
    Q()->Post();
    EXPECT_EQ(Q()->State(), dsBrowse);
    EXPECT_EQ(Q()->ChangeCount(), 0);
    // Without a destination unit the user was asked, titled with the form's title.
    ASSERT_EQ(FDialogs.Count(), 1);
    EXPECT_EQ(FDialogs.Last().text,
              "No ha seleccionado la Dependencia Destino del Encargo.  ¿Desea continuar?");
    EXPECT_EQ(FDialogs.Last().caption, "Maestro de Encargos");
    // The end of the assignment follows the payment period, both days included.
    EXPECT_EQ(F("FEC_FENC")->AsDateTime(), Day(2026, 10, 31));
    EXPECT_EQ(F("RMT_ANTE")->AsInteger(), 0);
    EXPECT_EQ(FDtm->gVrStateEncar, dsInsert);
    EXPECT_EQ(FDtm->CodEmplDeenc(), kDirector);
    EXPECT_EQ(FDtm->NroContDeenc(), "2015-0012");
    EXPECT_EQ(FDtm->FecIEncDeenc(), Day(2026, 10, 1));
    EXPECT_EQ(FDtm->gStTipActu, "C");
    EXPECT_TRUE(FDtm->VistaSinForma().Llamadas.contains("HabilitarEmpleado N"));
    EXPECT_EQ(Filas(QStringLiteral("NM_ENCAR WHERE COD_EMPR = :E AND COD_EMPL = :C AND RMT_ENCA = :R AND "
                                   "FEC_FENC = :F"),
                    {1, kDirector, siguiente, Day(2026, 10, 31)}),
              1);
}

TEST_P(DNmEncarGrabarTest, RefusalsKeepTheRecordAsTheUserLeftIt) {
    struct Case {
        const char* nombre;
        std::function<void(DNmEncarGrabarTest&)> cambio;
        const char* mensaje;
        const char* pestana = nullptr;
    };
    const QList<Case> cases = {
        {"sin empleado", [](auto& t) { t.F("COD_EMPL")->Clear(); },
         "Debe seleccionar un empleado que haga el reemplazo...", "MostrarPestana Empleado"},
        {"sin reemplazado", [](auto& t) { t.F("COD_EMRE")->Clear(); },
         "Debe seleccionar un empleado para ser reemplazado...", "MostrarPestana Reemplazo"},
        // The director's plan position is not of the career type "CA".
        {"carrera", [](auto& t) { t.F("TIP_ENCA")->SetAsString(QStringLiteral("C")); },
         "El empleado no pertenece a Carrera Administrativa..."},
        {"sí mismo",
         [](auto& t) {
             t.F("COD_EMRE")->SetAsFloat(kDirector);
             t.F("NRO_CONR")->SetAsString(QStringLiteral("2015-0012"));
             t.F("RMT_PLAR")->SetAsInteger(1);
         },
         "No Se Puede Realizar El Encargo Sobre El Mismo Empleado."},
        {"estado inexistente", [](auto& t) { t.F("COD_ESCA")->SetAsString(QStringLiteral("99")); },
         "Estado De Cargo No Existente."},
        {"sin nuevo estado", [](auto& t) { t.F("COD_ESCR")->Clear(); },
         "No Ha Especificado El Nuevo Estado de Cargo de Contratos del Empleado."},
        {"planta sin estado", [](auto& t) { t.F("IND_PLAN")->SetAsString(QStringLiteral("S")); },
         "No Ha Especificado El Nuevo Estado de Cargo de Planta del Empleado."},
        {"planta del reemplazado sin estado",
         [](auto& t) {
             t.F("IND_PLAN")->SetAsString(QStringLiteral("S"));
             t.F("COD_ECPN")->SetAsString(QStringLiteral("5"));
         },
         "No Ha Especificado El Nuevo Estado de Cargo de Planta del Empleado a Reemplazar."},
        {"atrasado inválido", [](auto& t) { t.F("ENC_ATRA")->SetAsString(QStringLiteral("X")); },
         "Valor del Campo \"Encargo Atrasado\" No Válido"},
        {"antes del ingreso",
         [](auto& t) {
             t.F("ENC_ATRA")->SetAsString(QStringLiteral("S"));
             t.F("FEC_INIC")->SetAsDateTime(Day(2017, 7, 3));
             t.F("FEC_FINA")->SetAsDateTime(Day(2017, 8, 31));
             t.F("FEC_IENC")->SetAsDateTime(Day(2017, 8, 1));
         },
         "Fecha Inicial de Pago Menor a la Fecha de Ingreso del Empleado"},
        {"cadena inexistente", [](auto& t) { t.F("SEC_CADE")->SetAsFloat(99); },
         "El Secuencial de la Cadena Asoaciado al Encargo no es Válido"},
        {"sin sueldo", [](auto& t) { t.F("SUE_BASR")->SetAsFloat(0); },
         "No existe Sueldo Básico para [SD0001 - ] !"},
        // The post's required check refuses before the chain row is written.
        {"cadena sin tipo de actualización",
         [](auto& t) {
             t.F("SEC_CADE")->SetAsFloat(3);
             t.F("TIP_ACTU")->Clear();
         },
         "El campo 'Tipo Actualización' debe tener un valor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        FDtm->VistaSinForma().Llamadas.clear();
        NuevoValido();
        c.cambio(*this);
        EXPECT_EQ(Failure([&] { Q()->Post(); }), QString::fromUtf8(c.mensaje));
        EXPECT_EQ(Q()->State(), dsInsert);
        EXPECT_EQ(Txt("COD_CARR"), "SD0001");
        EXPECT_EQ(F("FEC_INIC")->IsNull(), false);
        if (c.pestana) {
            EXPECT_TRUE(FDtm->VistaSinForma().Llamadas.contains(QString::fromLatin1(c.pestana)));
        }
        Q()->Cancel();
    }
    EXPECT_EQ(FilasDelDirector(), 0);
    EXPECT_EQ(Filas(QStringLiteral("NM_CENCA WHERE COD_EMPR = :E AND COD_EMPL = :C"), {1, kDirector}), 0);
}

TEST_P(DNmEncarGrabarTest, TheDestinationQuestionAnsweredNoStopsSilently) {
    NuevoValido();
    FDialogs.QueueMessageAnswer(IDNO);
    EXPECT_EQ(Failure([&] { Q()->Post(); }), "(abort)");
    EXPECT_EQ(Q()->State(), dsInsert);
    EXPECT_EQ(FDtm->VistaSinForma().Llamadas.last(), "MostrarPestana Destino");
    EXPECT_EQ(FilasDelDirector(), 0);
    Q()->Cancel();
}

TEST_P(DNmEncarGrabarTest, OverlappingAssignmentsOfTheSameContractAreRefused) {
    // A new assignment of the technician paid for a month he is already paid for.
    Q()->Insert();
    F("COD_EMPL")->SetAsFloat(kTechnician);
    F("NRO_CONT")->SetAsString(QStringLiteral("2014-0019"));
    F("COD_EMRE")->SetAsFloat(kSubdirector);
    F("NRO_CONR")->SetAsString(QStringLiteral("2017-0034"));
    F("SUE_BASR")->SetAsFloat(11200000);
    F("FEC_INIC")->SetAsDateTime(Day(2026, 3, 1));
    F("FEC_FINA")->SetAsDateTime(Day(2026, 3, 31));
    EXPECT_EQ(Failure([&] { Q()->Post(); }), "El Encargo se Cruza con Otro Registro Existente.");
    EXPECT_EQ(Q()->State(), dsInsert);
    // After his current assignment the month is free (the next check is the next refusal).
    F("FEC_INIC")->SetAsDateTime(Day(2026, 7, 1));
    F("FEC_FINA")->SetAsDateTime(Day(2026, 7, 31));
    EXPECT_EQ(Failure([&] { Q()->Post(); }),
              "No Ha Especificado El Nuevo Estado de Cargo de Contratos del Empleado.");
    Q()->Cancel();

    // His saved assignment does not cross itself: an edit of it is saved.
    ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 4})));
    Q()->Edit();
    F("COD_RESO")->SetAsString(QStringLiteral("RES-7777"));
    Q()->Post();
    EXPECT_EQ(Q()->State(), dsBrowse);
    EXPECT_EQ(FDialogs.Count(), 0); // the destination question is for new records only
    EXPECT_EQ(Filas(QStringLiteral("NM_ENCAR WHERE COD_EMPR = :E AND RMT_ENCA = :R AND COD_RESO = :S"),
                    {1, 4, QStringLiteral("RES-7777")}),
              1);
}

TEST_P(DNmEncarGrabarTest, AMemberOfAChainIsAddedToIt) {
    NuevoValido();
    F("SEC_CADE")->SetAsFloat(3);
    Q()->Post();
    EXPECT_EQ(Filas(QStringLiteral("NM_CENCA WHERE COD_EMPR = :E AND SEC_CADE = :S AND COD_EMPL = :C AND "
                                   "COD_EMRE = :R AND NOM_CADE = :N AND FEC_FINA = :F AND IND_ESEN = :I"),
                    {1, 3, kDirector, kSubdirector, QStringLiteral("CADENA SECRETARIA GENERAL 2026-II"),
                     Day(2026, 10, 31), QStringLiteral("A")}),
              1);
    EXPECT_EQ(FilasDelDirector(), 1);
}

TEST_P(DNmEncarGrabarTest, TimeControlRefusesCrossingHoursOnTheSameDay) {
    auto nuevo = [&](int desde, int hasta) {
        Q()->Insert();
        F("TIP_ENCA")->SetAsString(QStringLiteral("L"));
        F("COD_EMPL")->SetAsFloat(kTransitory);
        F("NRO_CONT")->SetAsString(QStringLiteral("2023-0009"));
        F("RMT_PLAN")->SetAsInteger(19);
        F("SUE_BASI")->SetAsFloat(3100000);
        F("COD_EMRE")->SetAsFloat(kTechnician2);
        F("NRO_CONR")->SetAsString(QStringLiteral("2018-0050"));
        F("COD_CARR")->SetAsString(QStringLiteral("TA3124"));
        F("SUE_BASR")->SetAsFloat(3100000);
        F("RMT_PLAR")->SetAsInteger(10);
        F("COD_ESCR")->SetAsString(QStringLiteral("5"));
        F("TIP_ACTU")->SetAsString(QStringLiteral("C"));
        for (const char* f : {"FEC_INIC", "FEC_FINA", "FEC_IENC", "FEC_FENC"})
            F(f)->SetAsDateTime(Day(2026, 2, 16));
        F("HOR_INIC")->SetAsInteger(desde);
        F("HOR_FINA")->SetAsInteger(hasta);
    };
    nuevo(10, 15);
    EXPECT_EQ(Failure([&] { Q()->Post(); }),
              "Existe otro encargo para este empleado, el mismo día, y presenta un cruce de horarios con el "
              "registro que se esta grabando. Verifique la informacion e intente de nuevo.");
    Q()->Cancel();
    // The evening is free; time control is paid as a novelty.
    nuevo(19, 21);
    Q()->Post();
    EXPECT_EQ(Txt("TIP_ACTU"), "N");
    // The salaries of the two salary categories (III and IV).
    EXPECT_EQ(F("SUE_BASI")->AsFloat(), 3150000.0);
    EXPECT_EQ(F("SUE_BASR")->AsFloat(), 3700000.0);
    EXPECT_EQ(Filas(QStringLiteral("NM_ENCAR WHERE COD_EMPR = :E AND COD_EMPL = :C AND TIP_ENCA = 'L'"),
                    {1, kTransitory}),
              3);

    // A category that is not a number is refused for the side it belongs to.
    FDtm->EjecutarSQL(
        QStringLiteral("UPDATE NM_DECON SET VAL_VARI = :V WHERE COD_EMPR = :E AND COD_EMPL = :C AND "
                       "COD_VARI = :N"),
        {QStringLiteral("IV-B"), 1, kTechnician2, QStringLiteral("CAT_SALA")});
    nuevo(6, 7);
    EXPECT_EQ(Failure([&] { Q()->Post(); }),
              "Error en la conversión del valor de la variable CAT_SALA, desde NM_DECON para el empleado a "
              "reemplazar.  Verifique que la categoria salarial tiene un valor válido en NM_DECON.");
    EXPECT_EQ(Q()->State(), dsInsert);
    Q()->Cancel();
}

TEST_P(DNmEncarGrabarTest, TheSpecialLicenceFlagLimitsTypesAndMarksThePlanPosition) {
    FDtm->VistaSinForma().FVarBrenf = QStringLiteral("S");
    // Only assignment of functions, differences and totals.
    NuevoValido();
    F("TIP_ENCA")->SetAsString(QStringLiteral("O"));
    EXPECT_EQ(
        Failure([&] { Q()->Post(); }),
        "ESTE TIPO DE ENCARGO NO APLICA PARA LA QUORVIA, VALIDE QUE SEA ASIGNACION DE FUNCIONES,DIFERENCIA,"
        "TOTAL=LICENCIA ESPECIAL");
    Q()->Cancel();
    // The specialist already covers a difference from February to May (under another contract
    // here, so that the period check does not see it first).
    NuevoValido();
    F("COD_EMPL")->SetAsFloat(1020345678);
    F("NRO_CONT")->SetAsString(QStringLiteral("2019-9999"));
    F("FEC_INIC")->SetAsDateTime(Day(2026, 3, 1));
    F("FEC_FINA")->SetAsDateTime(Day(2026, 3, 31));
    F("FEC_IENC")->SetAsDateTime(Day(2026, 3, 1));
    EXPECT_EQ(
        Failure([&] { Q()->Post(); }),
        "ESTE FUNCIONARIO YA TIENE UN ENCARGO ACTIVO POR DIFERENCIA, PROCEDER A TERMINAR EL ENCARGO, PARA "
        "PODER INGRESAR ESTE ENCARGO");
    Q()->Cancel();
    EXPECT_EQ(Filas(QStringLiteral("AC_PLANT WHERE COD_EMPR = :E AND RMT_PLAN = :P AND MOV_RTEM = :M"),
                    {1, 1, QStringLiteral("19")}),
              0);
    // A difference on the employee's own plan position marks the position once saved; the
    // missing states become "8".
    NuevoValido();
    F("RMT_PLAR")->SetAsInteger(1);
    Q()->Post();
    for (const char* f : {"COD_ECRA", "COD_ECRN", "COD_EPRA", "COD_EPRN"})
        EXPECT_EQ(Txt(f), "8") << f;
    EXPECT_EQ(Filas(QStringLiteral("AC_PLANT WHERE COD_EMPR = :E AND RMT_PLAN = :P AND MOV_RTEM = :M AND "
                                   "COD_RTEM = :C AND ACT_ESTA = 'M'"),
                    {1, 1, QStringLiteral("19"), kDirector}),
              1);
}

TEST_P(DNmEncarGrabarTest, LastPaymentAndPlacementFromThePlan) {
    // The second company checks the last payroll payment and takes the placement from the plan.
    Application().Tag = 2;
    DtmGnLibre->ReConsultar(FDtm->QryNmParen, {2}, true);
    Q()->Insert();
    F("COD_EMPL")->SetAsFloat(43111222);
    F("NRO_CONT")->SetAsString(QStringLiteral("C2-0004"));
    F("SUE_BASI")->SetAsFloat(6900000);
    F("RMT_PLAN")->SetAsInteger(2);
    F("COD_EMRE")->SetAsFloat(71222333);
    F("NRO_CONR")->SetAsString(QStringLiteral("C2-0001"));
    F("COD_CARR")->SetAsString(QStringLiteral("GG0001"));
    F("SUE_BASR")->SetAsFloat(12500000);
    F("RMT_PLAR")->SetAsInteger(1);
    F("COD_ESCR")->SetAsString(QStringLiteral("5"));
    F("TIP_ACTU")->SetAsString(QStringLiteral("C"));
    F("FEC_INIC")->SetAsDateTime(Day(2026, 10, 1));
    F("FEC_FINA")->SetAsDateTime(Day(2026, 10, 31));
    F("FEC_IENC")->SetAsDateTime(Day(2026, 10, 1));
    // The contract's last payment is 31 January 2026 (its observation starts "20260131").
    for (const Variant& nomina : {Variant::Null(), Variant(Day(2026, 1, 31))}) {
        F("FEC_NOMI")->SetValue(nomina);
        EXPECT_EQ(Failure([&] { Q()->Post(); }), "La fecha de pago debe ser mayor al ultimo pago de nómina");
        EXPECT_EQ(Q()->State(), dsInsert);
    }
    F("FEC_NOMI")->SetAsDateTime(Day(2026, 10, 30));
    Q()->Post();
    EXPECT_EQ(FDialogs.Count(), 0); // this company does not ask for the destination unit
    // Paid from before the payroll date and not started: a late assignment.
    EXPECT_EQ(Txt("ENC_ATRA"), "S");
    FDtm->CdsTempo->Close();
    FDtm->CdsTempo->SetCommandText(QStringLiteral("SELECT RMT_PLAN, COD_ARBO, RMT_NIVE, COD_NIV1 FROM "
                                                  "AC_PLANT WHERE COD_EMPR = 2 AND RMT_PLAN IN (1, 2)"));
    FDtm->CdsTempo->Open();
    ASSERT_EQ(FDtm->CdsTempo->RecordCount(), 2);
    for (; !FDtm->CdsTempo->Eof(); FDtm->CdsTempo->Next()) {
        const bool propio = FDtm->CdsTempo->FieldByName("RMT_PLAN")->AsInteger() == 2;
        SCOPED_TRACE(propio);
        EXPECT_EQ(F(propio ? "COD_ARBO" : "COD_ARBR")->AsInteger(),
                  FDtm->CdsTempo->FieldByName("COD_ARBO")->AsInteger());
        EXPECT_EQ(F(propio ? "RMT_NIVE" : "RMT_NIVR")->AsInteger(),
                  FDtm->CdsTempo->FieldByName("RMT_NIVE")->AsInteger());
        EXPECT_EQ(F(propio ? "COD_NIV1" : "COD_NI1R")->AsInteger(),
                  FDtm->CdsTempo->FieldByName("COD_NIV1")->AsInteger());
    }
    FDtm->CdsTempo->Close();
}

TEST_P(DNmEncarGrabarTest, ChangedEndDatesGoDownTheChainWhenTheUserAgrees) {
    // Chain 1: the specialist covers the head of human resources, the professional covers him.
    const QString siguiente =
        QStringLiteral("NM_ENCAR WHERE COD_EMPR = :E AND RMT_ENCA = 2 AND FEC_FINA = :F");
    struct Case {
        int respuesta;
        int fin; // new end day in May
        bool baja;
    };
    for (const Case& c : {Case{mrNo, 22, false}, Case{mrYes, 15, true}}) {
        SCOPED_TRACE(c.fin);
        ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 1})));
        Q()->Edit();
        FDtm->gDtFecFina = F("FEC_FINA")->AsDateTime();
        FDtm->gDtFecFenc = F("FEC_FENC")->AsDateTime();
        F("FEC_FINA")->SetAsDateTime(Day(2026, 5, c.fin));
        FDialogs.QueueMessageAnswer(c.respuesta);
        Q()->Post();
        EXPECT_EQ(FDialogs.Last().text,
                  "El Empleado Pertenece a una Escalera, a los Empleados Siguientes en la "
                  "Misma se les Finalizará, ¿Desea Continuar?");
        EXPECT_EQ(Filas(siguiente, {1, Day(2026, 5, c.fin)}), c.baja ? 1 : 0);
    }
    // Unchanged end dates ask nothing.
    const int shown = FDialogs.Count();
    Q()->Edit();
    FDtm->gDtFecFina = F("FEC_FINA")->AsDateTime();
    FDtm->gDtFecFenc = F("FEC_FENC")->AsDateTime();
    F("COD_RESO")->SetAsString(QStringLiteral("RES-0001"));
    Q()->Post();
    EXPECT_EQ(FDialogs.Count(), shown);
}

TEST_P(DNmEncarGrabarTest, TheReplacedEmployeesOwnAssignmentIsLinked) {
    // The specialist covers the head of human resources from February to May (assignment 1).
    NuevoValido();
    F("COD_EMRE")->SetAsFloat(1020345678);
    F("NRO_CONR")->SetAsString(QStringLiteral("2019-0045"));
    F("FEC_INIC")->SetAsDateTime(Day(2026, 3, 1));
    F("FEC_FINA")->SetAsDateTime(Day(2026, 3, 31));
    F("FEC_IENC")->SetAsDateTime(Day(2026, 3, 1));
    Q()->Post();
    EXPECT_EQ(F("FEC_FENC")->AsDateTime(), Day(2026, 3, 31));
    EXPECT_EQ(F("RMT_ANTE")->AsInteger(), 1);
    EXPECT_EQ(FDtm->BuscarEncargoAnterior(1020345678, QStringLiteral("2019-0045"), Day(2026, 6, 1),
                                          Day(2026, 6, 30)),
              0);
    EXPECT_EQ(FDtm->BuscarEncargoAnterior(1020345678, QStringLiteral("2019-0'45"), Day(2026, 3, 1),
                                          Day(2026, 3, 31)),
              0);
}

TEST_P(DNmEncarGrabarTest, TheCareerCheckOfCountrySixLooksAtTheReplacedEmployee) {
    FDtm->VistaSinForma().FPaisEmpresa = 6;
    NuevoValido();
    F("TIP_ENCA")->SetAsString(QStringLiteral("C"));
    // The subdirector's plan position is of type "LN", not "CA".
    EXPECT_EQ(Failure([&] { Q()->Post(); }), "El empleado no pertenece a Carrera Administrativa...");
    // The professional's is "CA".
    F("COD_EMRE")->SetAsFloat(1019876543);
    F("NRO_CONR")->SetAsString(QStringLiteral("2021-0027"));
    F("RMT_PLAR")->SetAsInteger(7);
    Q()->Post();
    EXPECT_EQ(F("POR_ENCA")->AsFloat(), 100.0); // a null percentage of type C is the whole
}

// The overlap check counts only active, unfinished assignments and only where the company forbids
// concurrent ones (other assignments in the period, or one per employee for the types it binds).
TEST_P(DNmEncarGrabarTest, TheOverlapCheckFollowsTheCompanysRules) {
    const QString cruza = QStringLiteral("El Encargo se Cruza con Otro Registro Existente.");
    const QString siguiente =
        QStringLiteral("No Ha Especificado El Nuevo Estado de Cargo de Contratos del Empleado.");
    struct Case {
        const char* name;
        const char* perEnem; // other assignments in the period refused ("N")
        const char* empUnic; // one assignment per employee ("S")
        const char* estado;  // the technician's saved assignment 4
        const char* fina;
        const char* tipo; // of the new one
        bool refused;
    };
    const Case kCases[] = {
        {"forbidden, active row", "N", "S", "A", "N", "D", true},
        {"revoked row", "N", "S", "R", "N", "D", false},
        {"inactive row", "N", "S", "I", "N", "D", false},
        {"finished row", "N", "S", "A", "S", "D", false},
        {"company allows concurrent assignments", "S", "N", "A", "N", "D", false},
        {"one per employee binds type D", "S", "S", "A", "N", "D", true},
        {"one per employee leaves type F free", "S", "S", "A", "N", "F", false},
    };
    auto db = Server().OpenDb();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Db::Exec(*db, QStringLiteral("UPDATE NM_PAREN SET PER_ENEM = :P, EMP_UNIC = :U WHERE COD_EMPR = 1"),
                 {{QStringLiteral("P"), QString::fromLatin1(c.perEnem)},
                  {QStringLiteral("U"), QString::fromLatin1(c.empUnic)}});
        Db::Exec(*db,
                 QStringLiteral(
                     "UPDATE NM_ENCAR SET IND_ESTA = :E, IND_FINA = :F WHERE COD_EMPR = 1 AND RMT_ENCA = 4"),
                 {{QStringLiteral("E"), QString::fromLatin1(c.estado)},
                  {QStringLiteral("F"), QString::fromLatin1(c.fina)}});
        DtmGnLibre->ReConsultar(FDtm->QryNmParen, {1}, true);
        Q()->Insert();
        F("TIP_ENCA")->SetAsString(QString::fromLatin1(c.tipo));
        F("COD_EMPL")->SetAsFloat(kTechnician);
        F("NRO_CONT")->SetAsString(QStringLiteral("2014-0019"));
        F("COD_EMRE")->SetAsFloat(kSubdirector);
        F("NRO_CONR")->SetAsString(QStringLiteral("2017-0034"));
        F("SUE_BASR")->SetAsFloat(11200000);
        F("FEC_INIC")->SetAsDateTime(Day(2026, 3, 1));
        F("FEC_FINA")->SetAsDateTime(Day(2026, 3, 31));
        EXPECT_EQ(Failure([&] { Q()->Post(); }), c.refused ? cruza : siguiente);
        Q()->Cancel();
    }
}

TEST_P(DNmEncarGrabarTest, APercentageOutsideZeroToHundredIsRefused) {
    for (const double porcentaje : {-1.0, 100.5, 250.0}) {
        NuevoValido();
        F("POR_ENCA")->SetAsFloat(porcentaje);
        EXPECT_EQ(Failure([&] { Q()->Post(); }), "El Porcentaje del Encargo debe estar entre 0 y 100.")
            << porcentaje;
        EXPECT_EQ(Q()->State(), dsInsert);
        Q()->Cancel();
    }
    EXPECT_EQ(FilasDelDirector(), 0);
}

// Through the session's server as the forms give it (it carries the save unit's begin, its
// commit and the clean-up's statements): a new assignment on a warm session takes at most seven
// requests, its save six, and the save unit costs none of its own.
TEST_P(DNmEncarGrabarTest, AWarmNewAssignmentTakesAtMostSevenRequestsAndItsSaveSix) {
    TContados contados(Conn());
    TWriteCountingAppServer sesion(&contados);
    FDtm->SetRemoteServer(&sesion);
    qsizetype alGrabar = 0;
    auto nuevo = [&](int mes) {
        NuevoValido();
        F("TIP_ACTU")->SetAsString(QStringLiteral("N"));
        F("RMT_NIVG")->SetAsInteger(1);
        for (const char* campo : {"FEC_INIC", "FEC_IENC"})
            F(campo)->SetAsDateTime(Day(2026, mes, 1));
        F("FEC_FINA")->SetAsDateTime(Day(2026, mes, 28));
        alGrabar = contados.vistos.size();
        Q()->Post();
        EXPECT_EQ(Q()->State(), dsBrowse);
    };
    nuevo(10);
    contados.vistos.clear();
    nuevo(11);
    const QString vistos = contados.vistos.join(QStringLiteral(", "));
    EXPECT_LE(contados.vistos.size(), 7) << vistos.toStdString();
    EXPECT_LE(contados.vistos.size() - alGrabar, 6) << vistos.toStdString();
    EXPECT_FALSE(contados.vistos.contains(QStringLiteral("call IniciarTransaccion"))) << vistos.toStdString();
    EXPECT_FALSE(contados.vistos.contains(QStringLiteral("call ConfirmarTransaccion")))
        << vistos.toStdString();
    EXPECT_EQ(contados.vistos.count(QStringLiteral("call BuscarFechaServidor")), 0) << vistos.toStdString();
    EXPECT_EQ(contados.vistos.count(QStringLiteral("call EjecutarSQL")), 0) << vistos.toStdString();
    EXPECT_EQ(FilasDelDirector(), 2);
    EXPECT_EQ(Filas(QStringLiteral("NM_DEENC WHERE COD_EMPR = :E AND COD_EMPL = :C"), {1, kDirector}), 2);
    FDtm->SetRemoteServer(&Conn());
}

// The detail row's apply carries the save's commit: when the database refuses the row, nothing of
// the save is kept (the assignment applied before it in the same unit included) and the record
// stays as the user left it; once the row is taken, the same record is saved.
TEST_P(DNmEncarGrabarTest, ARefusedDetailRowKeepsNothingOfTheSaveItsCommitWentWith) {
    TWriteCountingAppServer sesion(&Conn());
    FDtm->SetRemoteServer(&sesion);
    Rechazar(QStringLiteral("NM_DEENC"), QStringLiteral("INSERT"));
    NuevoValido();
    F("RMT_NIVG")->SetAsInteger(1);
    const QString fallo = Failure([&] { Q()->Post(); });
    EXPECT_TRUE(fallo.contains(QStringLiteral("Problemas Insertando registro en Tabla de Detalle Encargos")))
        << fallo.toStdString();
    EXPECT_EQ(Q()->State(), dsInsert);
    EXPECT_EQ(FilasDelDirector(), 0);

    SinRechazo(QStringLiteral("NM_DEENC"));
    Q()->Post();
    EXPECT_EQ(Q()->State(), dsBrowse);
    EXPECT_EQ(FilasDelDirector(), 1);
    EXPECT_EQ(Filas(QStringLiteral("NM_DEENC WHERE COD_EMPR = :E AND COD_EMPL = :C"), {1, kDirector}), 1);
    FDtm->SetRemoteServer(&Conn());
}

// A clean-up statement that went with the assignment's apply and failed there stops the save with
// its step's own message, as when it is sent at once; nothing of the save is kept.
TEST_P(DNmEncarGrabarTest, ACarriedCleanUpStatementThatFailsKeepsItsStepsMessage) {
    auto db = Server().OpenDb();
    Db::Exec(*db, QStringLiteral("INSERT INTO NM_NOVED (COD_EMPR, RMT_NOVE, COD_EMPL, NRO_CONT, OBS_ERVA) "
                                 "VALUES (1, 99001, 79456123, '2015-0012', 'MODULO DE ENCARGOS')"));
    Rechazar(QStringLiteral("NM_NOVED"), QStringLiteral("DELETE"));
    auto grabar = [&] {
        NuevoValido();
        F("TIP_ACTU")->SetAsString(QStringLiteral("N"));
        F("RMT_NIVG")->SetAsInteger(1);
        const QString fallo = Failure([&] { Q()->Post(); });
        EXPECT_EQ(Q()->State(), dsInsert);
        return fallo;
    };
    const QString aLaVez = grabar();
    Q()->Cancel();
    TWriteCountingAppServer sesion(&Conn());
    FDtm->SetRemoteServer(&sesion);
    const QString llevada = grabar();
    EXPECT_TRUE(aLaVez.startsWith(QStringLiteral("Error Borrando Novedades.\r"))) << aLaVez.toStdString();
    EXPECT_EQ(llevada, aLaVez);
    EXPECT_EQ(FilasDelDirector(), 0);
    EXPECT_EQ(Filas(QStringLiteral("NM_NOVED WHERE COD_EMPR = :E AND RMT_NOVE = :R"), {1, 99001}), 1);

    SinRechazo(QStringLiteral("NM_NOVED"));
    Q()->Post();
    EXPECT_EQ(FilasDelDirector(), 1);
    EXPECT_EQ(Filas(QStringLiteral("NM_NOVED WHERE COD_EMPR = :E AND RMT_NOVE = :R"), {1, 99001}), 0);
    FDtm->SetRemoteServer(&Conn());
}

ZEL_SERVER_DB_TESTS(DNmEncarGrabarTest);

} // namespace
