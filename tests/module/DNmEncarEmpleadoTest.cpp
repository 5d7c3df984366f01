#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>

#include <functional>

// The employee who takes an assignment, checked through the real dataset engine against the demo
// payroll data of the first company (plan required, absences checked with prototype 1 and three
// tolerated days, other assignments refused, one assignment per employee).

namespace {

TDateTime Day(int y, int m, int d) {
    return TDateTime::FromQDate(QDate(y, m, d));
}

const double kDirector = 79456123;      // contract 2015-0012, DG0001, plan position 1 (state 2)
const double kTechnician = 79888111;    // contract 2014-0019, covers vacancy 16 from 13 Jan to 30 Jun 2026
const double kTechnician2 = 1015222333; // contract 2018-0050, TA3124, sick leave 5 to 30 Jan 2026
const double kProbation = 52987654;     // contract 2025-0102 since 4 Nov 2025, probation until 3 May 2026
const double kEnded = 1018444555;       // contract 2021-0033 ended 31 Dec 2025, no plan position

class DNmEncarEmpleadoTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        FLibre = std::make_unique<TDtmGnLibre>();
        FDtm = std::make_unique<TDtmNmEncar>();
        FDtm->SetRemoteServer(&Conn());
        FDtm->VistaSinForma().FCodUsua = QStringLiteral("DEMO");
        FDtm->EnlazarReglasCampos();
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

    // A new assignment with its payment (and so assignment) period.
    void Nuevo(TDateTime inicio, TDateTime fin) {
        Q()->Insert();
        F("FEC_INIC")->SetAsDateTime(inicio);
        F("FEC_FINA")->SetAsDateTime(fin);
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

TEST_P(DNmEncarEmpleadoTest, AnEmployeeFillsTheAssignmentFromTheContract) {
    Nuevo(Day(2026, 10, 1), Day(2026, 10, 31));
    EXPECT_EQ(Failure([&] { F("COD_EMPL")->SetAsFloat(kDirector); }), "(no error)");
    EXPECT_EQ(F("COD_EMPL")->AsFloat(), kDirector);
    EXPECT_EQ(Txt("NRO_CONT"), "2015-0012");
    EXPECT_EQ(Txt("COD_CARG"), "DG0001");
    EXPECT_DOUBLE_EQ(F("SUE_BASI")->AsFloat(), 14800000);
    EXPECT_DOUBLE_EQ(F("CON_FIJ1")->AsFloat(), 2200000);
    EXPECT_EQ(Txt("COD_ESCA"), "2");
    EXPECT_EQ(Txt("COD_ESCR"), "2");
    EXPECT_TRUE(F("CON_FIJ4")->IsNull());
    EXPECT_EQ(Txt("GAS_PERS"), "P");
    // The plan position and its state, and the contract's placement.
    EXPECT_EQ(F("RMT_PLAN")->AsInteger(), 1);
    EXPECT_EQ(Txt("COD_ECPA"), "2");
    EXPECT_FALSE(F("COD_ARBO")->IsNull());
    EXPECT_FALSE(F("RMT_NIVE")->IsNull());
    EXPECT_EQ(gUbicacionContrato.COD_CCOS, 100);
    EXPECT_EQ(gUbicacionContrato.RMT_NIVE, F("RMT_NIVE")->AsInteger());
    EXPECT_TRUE(gBoCalcNombres);
    EXPECT_EQ(FDialogs.Count(), 0);

    // A technician takes the latest value of fixed concept 4 on or before the start.
    Q()->Cancel();
    Nuevo(Day(2026, 10, 1), Day(2026, 10, 31));
    F("COD_EMPL")->SetAsFloat(kTechnician2);
    EXPECT_EQ(Txt("NRO_CONT"), "2018-0050");
    EXPECT_DOUBLE_EQ(F("CON_FIJ4")->AsFloat(), 175000);
    EXPECT_EQ(F("RMT_PLAN")->AsInteger(), 10);
}

TEST_P(DNmEncarEmpleadoTest, RefusalsKeepThePreviousEmployee) {
    // Without dates the employee is refused first.
    Q()->Insert();
    EXPECT_EQ(Failure([&] { F("COD_EMPL")->SetAsFloat(kDirector); }),
              "Debe seleccionar la Fecha Inicial del encargo.");
    EXPECT_TRUE(F("COD_EMPL")->IsNull());
    F("FEC_INIC")->SetAsDateTime(Day(2026, 10, 1));
    F("FEC_FENC")->Clear();
    EXPECT_EQ(Failure([&] { F("COD_EMPL")->SetAsFloat(kDirector); }),
              "Debe seleccionar la Fecha Final del encargo.");
    Q()->Cancel();

    struct Caso {
        double empleado;
        TDateTime inicio, fin;
        QString mensaje;
    };
    const Caso casos[] = {
        {123456789, Day(2026, 10, 1), Day(2026, 10, 31),
         QString::fromUtf8("Identificación No Existe En La Base De Datos!!!")},
        {kProbation, Day(2025, 10, 1), Day(2025, 10, 31),
         "Fecha de Ingreso del Empleado Mayor a la Fecha de Inicio del Encargo"},
        {kProbation, Day(2026, 4, 1), Day(2026, 4, 30), "El Empleado esta en Periodo de Prueba "},
        {kTechnician, Day(2026, 3, 1), Day(2026, 3, 31),
         "Empleado con Encargo Activo, Fecha Inicial : 13/01/2026  Fecha Final:  30/06/2026"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensaje.toStdString());
        Nuevo(c.inicio, c.fin);
        F("COD_EMPL")->SetAsFloat(kDirector);
        // The clerk clears the contract to take the new employee's active one.
        F("NRO_CONT")->Clear();
        EXPECT_EQ(Failure([&] { F("COD_EMPL")->SetAsFloat(c.empleado); }), c.mensaje);
        EXPECT_EQ(F("COD_EMPL")->AsFloat(), kDirector);
        Q()->Cancel();
    }
}

TEST_P(DNmEncarEmpleadoTest, AnEndedContractHasNoActiveContractNorPlanPosition) {
    Nuevo(Day(2026, 10, 1), Day(2026, 10, 31));
    // The company works with the plan: no refusal for the missing contract, but writing the
    // (empty) contract number looks the employee up in the plan, where she holds no position.
    EXPECT_EQ(Failure([&] { F("COD_EMPL")->SetAsFloat(kEnded); }), "Empleado No Existe En Planta.");
    EXPECT_TRUE(F("COD_EMPL")->IsNull());
    EXPECT_EQ(Txt("NRO_CONT"), "");
    EXPECT_TRUE(F("COD_CARG")->IsNull());
    Q()->Cancel();

    // A company that requires a contract refuses the employee.
    Nuevo(Day(2026, 10, 1), Day(2026, 10, 31));
    FDtm->QryNmParen->Edit();
    FDtm->QryNmParen->FieldByName(QStringLiteral("VAL_PLAN"))->SetAsString(QStringLiteral("N"));
    EXPECT_EQ(Failure([&] { F("COD_EMPL")->SetAsFloat(kEnded); }), "Empleado No Tiene Contratos Activos");
    EXPECT_TRUE(F("COD_EMPL")->IsNull());
}

TEST_P(DNmEncarEmpleadoTest, AbsencesAreAskedAndRefused) {
    // 26 days of sick leave in January exceed the three tolerated days.
    const QString pregunta =
        QStringLiteral("El empleado/a tiene registros de ausentismo que coinciden con la fecha "
                       "del encargo \r que esta registrando... Desea Continuar?.");
    Nuevo(Day(2026, 1, 1), Day(2026, 1, 31));
    FDialogs.QueueMessageAnswer(mrNo);
    EXPECT_EQ(Failure([&] { F("COD_EMPL")->SetAsFloat(kTechnician2); }), "(abort)");
    ASSERT_EQ(FDialogs.Count(), 1);
    EXPECT_EQ(FDialogs.Last().text, pregunta);
    EXPECT_TRUE(gBoRechazoAusentismo);
    EXPECT_TRUE(FDtm->VistaSinForma().Llamadas.contains(QStringLiteral("BorrarDatEmple")));
    EXPECT_TRUE(F("COD_EMPL")->IsNull());

    // Yes goes on to the company's refusal of absences in the period.
    FDialogs.QueueMessageAnswer(mrYes);
    EXPECT_EQ(
        Failure([&] { F("COD_EMPL")->SetAsFloat(kTechnician2); }),
        "El empleado tiene ausentismo que coinciden con las fechas del encargo, INCAPACIDAD POR ENFERMEDAD "
        "GENERAL del 05/01/2026 hasta 30/01/2026");
    EXPECT_FALSE(gBoRechazoAusentismo);
    EXPECT_EQ(FDialogs.Count(), 2);
    Q()->Cancel();

    // One day in February is within the tolerance: no question, but still refused.
    Nuevo(Day(2026, 2, 1), Day(2026, 2, 28));
    EXPECT_EQ(
        Failure([&] { F("COD_EMPL")->SetAsFloat(kTechnician2); }),
        "El empleado tiene ausentismo que coinciden con las fechas del encargo, INCAPACIDAD POR ENFERMEDAD "
        "GENERAL del 16/02/2026 hasta 16/02/2026");
    EXPECT_EQ(FDialogs.Count(), 2);
}

TEST_P(DNmEncarEmpleadoTest, HelpersOnTheEmployeesAssignments) {
    EXPECT_TRUE(FDtm->EmpleadoConEncargo(kTechnician, Day(2026, 6, 1), Day(2026, 7, 31)));  // ends inside
    EXPECT_TRUE(FDtm->EmpleadoConEncargo(kTechnician, Day(2026, 1, 1), Day(2026, 1, 20)));  // starts inside
    EXPECT_TRUE(FDtm->EmpleadoConEncargo(kTechnician, Day(2026, 3, 1), Day(2026, 3, 31)));  // covers
    EXPECT_FALSE(FDtm->EmpleadoConEncargo(kTechnician, Day(2026, 7, 1), Day(2026, 7, 31))); // after
    EXPECT_FALSE(FDtm->EmpleadoConEncargo(kDirector, Day(2026, 1, 1), Day(2026, 12, 31)));
    const TDtmNmEncar::TDatosEncargo d = FDtm->DatosEncargoActivo(kTechnician);
    EXPECT_FALSE(d.CodCarg.isEmpty());
    const TDtmNmEncar::TDatosEncargo n = FDtm->DatosEncargoActivo(kDirector);
    EXPECT_TRUE(n.CodCarg.isEmpty());
    EXPECT_EQ(n.SueBasi, 0);
    EXPECT_TRUE(n.ConFijOtros[0].IsNull());
    EXPECT_DOUBLE_EQ(
        FDtm->ValorOtroConcepto(QStringLiteral("2018-0050"), 4, Day(2025, 6, 1), kTechnician2).AsFloat(),
        160000);
    EXPECT_TRUE(
        FDtm->ValorOtroConcepto(QStringLiteral("2018-0050"), 4, Day(2024, 6, 1), kTechnician2).IsNull());
    EXPECT_TRUE(
        FDtm->ValorOtroConcepto(QStringLiteral("2018-0050"), 5, Day(2026, 6, 1), kTechnician2).IsNull());
}

TEST_P(DNmEncarEmpleadoTest, APeriodPastTheTransitoryPositionIsToldNotRefused) {
    // Plan position 19 (state 5, transitory) ends its transitory period on 31 Oct 2026.
    const double kTransitory = 1026777888;
    Nuevo(Day(2026, 10, 1), Day(2026, 10, 31));
    F("COD_EMPL")->SetAsFloat(kTransitory);
    EXPECT_EQ(F("RMT_PLAN")->AsInteger(), 19);
    EXPECT_EQ(FDialogs.Count(), 0);
    Q()->Cancel();

    Nuevo(Day(2026, 11, 1), Day(2026, 11, 30));
    FDtm->VistaSinForma().Llamadas.clear();
    EXPECT_EQ(Failure([&] { F("COD_EMPL")->SetAsFloat(kTransitory); }), "(no error)");
    EXPECT_EQ(F("COD_EMPL")->AsFloat(), kTransitory);
    ASSERT_EQ(FDialogs.Count(), 1);
    EXPECT_EQ(FDialogs.Last().text,
              "Fecha de transitoriedad (31/10/2026)en planta de personal es inferior a la "
              "fecha de  inicial o final del encargo.");
    EXPECT_TRUE(FDtm->VistaSinForma().Llamadas.contains(QStringLiteral("MostrarPestana Primera")));
}

ZEL_SERVER_DB_TESTS(DNmEncarEmpleadoTest);

} // namespace
