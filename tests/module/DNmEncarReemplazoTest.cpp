#include "module/DNmEncar.h"

#include "framework/controls/UTervixDBgrid.h"
#include "framework/data/USClientDataSet.h"
#include "framework/data/USDataSource.h"
#include "framework/forms/UGnLibre.h"
#include "module/UNmFunc.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "server/db/DbConnection.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The replaced employee or vacancy of an assignment, through the real dataset engine and the real
// server with the demo payroll data: the first company checks absences and occupancy and copies in
// the first form; the second one uses the second form (NM_EPARC.VAL_CAAX "S"), appointments and the
// placement from the plan.

namespace {

TDateTime Day(int y, int m, int d) {
    return TDateTime::FromQDate(QDate(y, m, d));
}

// First company.
const double kDirector = 79456123;      // plan 1, absence 15-26 Jun 2026, assignee of nothing
const double kSubdirector = 52345678;   // replaced by a specialist in March 2026 (assignment 3)
const double kHeadHR = 43765432;        // plan 4, head of chain 1
const double kSpecialist = 1020345678;  // plan 5, covers the head in chain 1 and is covered in it
const double kProbation = 52987654;     // probation until 3 May 2026
const double kTechnician2 = 1015222333; // plan 10, type PR (not of the career)
const double kAssistant = 1022333444;   // plan 11, AA4044, absence 10-11 Feb 2026, assignee of assignment 6
const double kSecretary = 39555666;     // no absences in February 2026
const double kDriver = 80555777;        // plan 14, CO4103
const double kEnded = 1018444555;       // ended contract, no plan position
const double kAssistant3 = 1030111222;  // contract since 1 Jul 2024

class DNmEncarReemplazoTest : public ServerDbTest {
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
        Empresa(1);
        FDtm->QryNmEncar->Open();
    }
    void TearDown() override {
        FPicker.reset();
        FDtm.reset();
        FLibre.reset();
        Application().Tag = 0;
        ServerDbTest::TearDown();
    }

public:
    void Empresa(int empresa) {
        Application().Tag = empresa;
        DtmGnLibre->ReConsultar(FDtm->QryNmParen, {empresa}, true);
        FDtm->QryPlanta->Close();
    }
    // A company parameter changed for this test only (the dataset the rules read).
    void Parametro(const char* columna, const Variant& valor) {
        FDtm->QryNmParen->Edit();
        FDtm->QryNmParen->FieldByName(QString::fromLatin1(columna))->SetValue(valor);
    }
    SClientDataSet* Q() const { return FDtm->QryNmEncar; }
    TField* F(const char* campo) const { return Q()->FieldByName(QString::fromLatin1(campo)); }
    QString Txt(const char* campo) const { return F(campo)->AsString().trimmed(); }
    void Sql(const QString& sql) {
        auto db = Server().OpenDb();
        Db::Exec(*db, sql);
    }

    // A new assignment of `tipo` for `empleado` with its payment (and so assignment) period.
    void Nuevo(double empleado, TDateTime inicio, TDateTime fin, const char* tipo = "T") {
        Q()->Insert();
        F("TIP_ENCA")->SetAsString(QString::fromLatin1(tipo));
        F("FEC_INIC")->SetAsDateTime(inicio);
        F("FEC_FINA")->SetAsDateTime(fin);
        ASSERT_EQ(Failure([&] { F("COD_EMPL")->SetAsFloat(empleado); }), "(no error)");
        FDialogs.ClearHistory();
    }
    // The message of a refusal (as text, so that a failure prints it).
    static std::string Failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const EAbort&) {
            return "(abort)";
        } catch (const Exception& e) {
            return e.Message().toStdString();
        }
        return "(no error)";
    }
    static std::string U(const char* s) { return s; }
    // Every data value of the record, to prove a refusal changed nothing.
    QList<Variant> Valores() const {
        QList<Variant> out;
        for (TField* f : Q()->Fields())
            if (f->FieldKind() == fkData)
                out.append(f->Value());
        return out;
    }
    // The picker answers through the real form: the fill runs on the shown dialog.
    void UsarSelector() {
        FPicker.reset(new TFrmFunciones(nullptr, FDtm.get()));
        FDtm->VistaSinForma().FListaPlanta = [this](TDateTime a, TDateTime b, qint32& r, QString& c,
                                                    QString& e, double& x) {
            return FPicker->ListaPlanta(a, b, r, c, e, x);
        };
    }
    // RMT_PLAN of the vacancy list's rows, in order.
    QList<int> Vacantes() const {
        QList<int> out;
        TDataSet* v = FDtm->QryVacantes;
        for (int i = 0; i < v->RowCount(); ++i)
            out.append(v->RecordValue(i, v->FieldByName(QStringLiteral("RMT_PLAN"))).AsInteger());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Chooses the row of plan record `plan` and accepts it with Aceptar.
    static ScriptedDialogs::ModalFill Elegir(int plan) {
        return [plan](QDialog* d) {
            auto* f = static_cast<TFrmFunciones*>(d);
            TDataSet* v = f->DtsFunciones->DataSet();
            ASSERT_TRUE(v->Locate(QStringLiteral("RMT_PLAN"), plan));
            ASSERT_TRUE(f->BitBtn1->isEnabled());
            f->BitBtn1->click();
        };
    }

    InstalledScriptedDialogs FDialogs;
    std::unique_ptr<TDtmGnLibre> FLibre;
    std::unique_ptr<TDtmNmEncar> FDtm;
    std::unique_ptr<TFrmFunciones> FPicker;
};

TEST_P(DNmEncarReemplazoTest, AReplacedEmployeeFillsTheReplacedSide) {
    Nuevo(kDriver, Day(2026, 2, 1), Day(2026, 2, 28));
    EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(kAssistant); }), "(no error)");
    EXPECT_EQ(F("COD_EMRE")->AsFloat(), kAssistant);
    EXPECT_EQ(Txt("NRO_CONR"), "2022-0013");
    EXPECT_EQ(Txt("COD_CARR"), "AA4044");
    EXPECT_DOUBLE_EQ(F("SUE_BASR")->AsFloat(), 2200000);
    EXPECT_EQ(Txt("COD_ECRA"), "1");
    EXPECT_EQ(Txt("COD_ECRN"), "1");
    EXPECT_EQ(F("RMT_PLAR")->AsInteger(), 11);
    EXPECT_EQ(Txt("COD_EPRA"), "1");
    EXPECT_EQ(Txt("GAS_PERR"), "P");
    EXPECT_FALSE(F("COD_ARBR")->IsNull());
    EXPECT_FALSE(F("RMT_NIVR")->IsNull());
    EXPECT_EQ(gUbicacionReemplazo.COD_CCOS, 100);
    EXPECT_NE(gUbicacionReemplazo.RMT_NIVE, 0);
    EXPECT_TRUE(gBoCalcNombres);
    // Fixed concept 4 is valued by level: the employee's own value; the others are the company's
    // concepts without a value on either side: 0 without a question, for the payment period.
    EXPECT_EQ(FDialogs.Count(), 0);
    EXPECT_FALSE(F("CON_FI5R")->IsNull());
    EXPECT_DOUBLE_EQ(F("CON_FI5R")->AsFloat(), 0);
    EXPECT_EQ(F("FEC_INI5")->AsDateTime(), Day(2026, 2, 1));
    EXPECT_EQ(F("FEC_FIN5")->AsDateTime(), Day(2026, 2, 28));

    // The placement belongs to this record: a new one starts without it.
    Q()->Cancel();
    EXPECT_EQ(gUbicacionReemplazo.COD_CCOS, 0);
    Nuevo(kDriver, Day(2026, 2, 1), Day(2026, 2, 28));
    EXPECT_EQ(gUbicacionReemplazo.RMT_NIVE, 0);
}

TEST_P(DNmEncarReemplazoTest, RefusalsLeaveTheRecordAsItWas) {
    struct Caso {
        double empleado;
        TDateTime inicio, fin;
        const char* tipo;
        const char* parametro; // a company parameter for the case (nullptr: none)
        const char* valor;
        QString mensaje;
    };
    const Caso casos[] = {
        {kTechnician2, Day(2026, 1, 1), Day(2026, 1, 31), "C", nullptr, nullptr,
         "El empleado no pertenece a Carrera Administrativa..."},
        {kProbation, Day(2026, 4, 1), Day(2026, 4, 30), "T", nullptr, nullptr,
         "El empleado a reemplazar esta en periodo de prueba "},
        {kSubdirector, Day(2026, 3, 1), Day(2026, 3, 31), "T", nullptr, nullptr,
         "Cargo o Vacante Ya Se Encuentra Encargo"},
        {kSecretary, Day(2026, 2, 1), Day(2026, 2, 28), "T", nullptr, nullptr,
         "La Persona no Tiene Ausentismos Registrados Para las Fechas del Encargo."},
        {kAssistant3, Day(2024, 6, 1), Day(2024, 6, 30), "T", "UTI_AUSE", "S",
         "Fecha de Ingreso del Empleado a Reemplazar Mayor a la Fecha de Inicio del Encargo"},
        {kDirector, Day(2026, 6, 1), Day(2026, 6, 30), "T", nullptr, nullptr,
         QString::fromUtf8(
             "El Empleado a Reemplazar [79456123] ... Nó se Encuentra en Encargos o Ya esta Ocupado.")},
        {kDirector, Day(2026, 6, 1), Day(2026, 6, 30), "T", "USA_NOMB", "S",
         QString::fromUtf8(
             "El Empleado a Reemplazar [79456123] ... Nó Existe en Encargos o Ya esta Ocupado y/o "
             "En Nombramiento Encargos No esta Activo o No Existe.")},
        {kEnded, Day(2026, 2, 1), Day(2026, 2, 28), "T", nullptr, nullptr,
         "Empleado A Reemplazar No Existe En Planta."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensaje.toStdString());
        Nuevo(kDriver, c.inicio, c.fin, c.tipo);
        if (c.parametro)
            Parametro(c.parametro, QString::fromLatin1(c.valor));
        // Nothing of the refused employee (contract, related position, expenses...) stays.
        F("CRG_REMR")->SetAsString(QStringLiteral("PREVIO"));
        const QList<Variant> antes = Valores();
        const TUbicacion ubicacion = gUbicacionReemplazo;
        FDtm->VistaSinForma().Llamadas.clear();
        EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(c.empleado); }), c.mensaje.toStdString());
        EXPECT_TRUE(F("COD_EMRE")->IsNull());
        // Nor the refused employee's names on the screen.
        EXPECT_TRUE(F("DtfNmbEmpleadoR")->IsNull()) << F("DtfNmbEmpleadoR")->AsString().toStdString();
        EXPECT_TRUE(F("DtfApeEmpleadoR")->IsNull());
        EXPECT_TRUE(Valores() == antes);
        EXPECT_EQ(gUbicacionReemplazo.RMT_NIVE, ubicacion.RMT_NIVE);
        EXPECT_TRUE(gBoCalcNombres);
        EXPECT_TRUE(FDtm->VistaSinForma().Llamadas.contains(QStringLiteral("MostrarPestana Reemplazo")));
        Q()->Cancel();
        if (c.parametro)
            FDtm->QryNmParen->Cancel();
    }
}

TEST_P(DNmEncarReemplazoTest, WithoutAbsencesCountrySixAsks) {
    const QString pregunta = QString::fromUtf8(
        "La Persona no Tiene Ausentismos Registrados Para las Fechas del Encargo. ¿Desea continuar?");
    FDtm->VistaSinForma().FPaisEmpresa = 6;
    Nuevo(kDriver, Day(2026, 2, 1), Day(2026, 2, 28));
    F("COD_EMRE")->SetAsFloat(kAssistant);
    const QString cargoAntes = Txt("CRG_REMR");

    // No: the replaced side is emptied and nothing of the declined employee is taken.
    FDialogs.QueueMessageAnswer(mrNo);
    EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(kSecretary); }), "(no error)");
    ASSERT_EQ(FDialogs.Count(), 1);
    EXPECT_EQ(FDialogs.Last().text, pregunta);
    EXPECT_EQ(FDialogs.Last().caption, "Maestro de Encargos");
    for (const char* campo :
         {"COD_EMRE", "NRO_CONR", "SUE_BASR", "CON_FI1R", "COD_CARR", "RMT_PLAR", "COD_ESCR"})
        EXPECT_TRUE(F(campo)->IsNull()) << campo;
    EXPECT_EQ(Txt("CRG_REMR"), cargoAntes);
    EXPECT_EQ(gUbicacionReemplazo.RMT_NIVE, 0);

    // Yes goes on to the later stages and takes her contract.
    FDialogs.QueueMessageAnswer(mrYes);
    EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(kSecretary); }), "(no error)");
    EXPECT_EQ(FDialogs.Count(), 2);
    EXPECT_EQ(Txt("NRO_CONR"), "2010-0003");

    // Outside country 6 a company that does not require absences lets her pass without a question.
    Q()->Cancel();
    FDtm->VistaSinForma().FPaisEmpresa = 0;
    Nuevo(kDriver, Day(2026, 2, 1), Day(2026, 2, 28));
    Parametro("UTI_AUSE", QStringLiteral("S"));
    EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(kSecretary); }), "(no error)");
    EXPECT_EQ(FDialogs.Count(), 0);
    EXPECT_EQ(Txt("NRO_CONR"), "2010-0003");
}

TEST_P(DNmEncarReemplazoTest, ASavedAssignmentIsNotRefusedAgainstItself) {
    // Assignment 2: the professional replaces the specialist in chain 1 (February to May 2026).
    Parametro("VAL_OCUP", QStringLiteral("N"));
    ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 2})));
    Q()->Edit();
    EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(kSpecialist); }), "(no error)");
    EXPECT_EQ(F("COD_EMRE")->AsFloat(), kSpecialist);
    EXPECT_EQ(F("RMT_PLAR")->AsInteger(), 5);
    // In a new assignment of the chain after its period the same replaced employee is taken.
    Q()->Cancel();
    Nuevo(kDriver, Day(2026, 6, 1), Day(2026, 6, 30));
    // The chain is set without its own rule, which would move the record into the chain's period.
    const auto reglaCadena = F("SEC_CADE")->OnValidate;
    F("SEC_CADE")->OnValidate = nullptr;
    F("SEC_CADE")->SetAsFloat(1);
    F("SEC_CADE")->OnValidate = reglaCadena;
    EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(kSpecialist); }),
              "La Persona Seleccionada ya Se Encuentra en un Encargo.");
    // And somebody outside the chain does not belong to it.
    EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(kAssistant); }),
              "La persona seleccionada no pertenece a la cadena");
    // The check shared with the record check sees the other assignments only.
    EXPECT_TRUE(FDtm->EsCargoYaEncargado(kSpecialist, Variant::Null(), Day(2026, 3, 1), Day(2026, 3, 31)));
    EXPECT_FALSE(FDtm->EsCargoYaEncargado(Variant::Null(), 5, Day(2026, 3, 1), Day(2026, 3, 31)));
    EXPECT_FALSE(FDtm->EsCargoYaEncargado(0.0, Variant::Null(), Day(2026, 3, 1), Day(2026, 3, 31)));
    FDtm->VistaSinForma().FVarBrenf = QStringLiteral("S");
    F("TIP_ENCA")->SetAsString(QStringLiteral("F"));
    EXPECT_FALSE(FDtm->EsCargoYaEncargado(kSpecialist, Variant::Null(), Day(2026, 3, 1), Day(2026, 3, 31)));
}

TEST_P(DNmEncarReemplazoTest, AVacancyIsChosenInThePicker) {
    UsarSelector();
    Nuevo(kDriver, Day(2026, 7, 1), Day(2026, 7, 31));
    // A position covered by an inactive assignment and an appointment without plan record do not
    // hide vacancies.
    Sql(QStringLiteral("UPDATE NM_ENCAR SET IND_ESTA = 'I' WHERE COD_EMPR = 1 AND RMT_ENCA = 9"));
    Sql(QStringLiteral("INSERT INTO NM_NOMEN (COD_EMPR, RMT_NOME, COD_EMPL, NRO_CONT, COD_EMRE, RMT_PLAR, "
                       "ACT_IVOS) VALUES (1, 90, 80555777, '2013-0015', 0, NULL, 'S')"));

    // Cancel: nothing is chosen and the record stays as it was.
    F("CRG_REMR")->SetAsString(QStringLiteral("PREVIO"));
    const QList<Variant> antes = Valores();
    FDialogs.QueueModal(mrCancel);
    EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(0); }), "(abort)");
    ASSERT_EQ(FDialogs.Count(ScriptedDialogs::Kind::Modal), 1);
    EXPECT_EQ(FDialogs.Last().caption, "NOMINA - Cargo a Reemplazar de Planta");
    EXPECT_TRUE(Valores() == antes);
    // July: plan 15 is covered by a career assignment, 17 held by an appointment; 16's commission
    // has ended and 18's assignment is no longer active.
    EXPECT_EQ(Vacantes(), (QList<int>{16, 18, 19}));

    // Accept: the chosen vacancy's position, states, values and placement.
    FDialogs.QueueModal(mrOk, Elegir(16));
    EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(0); }), "(no error)");
    EXPECT_EQ(F("COD_EMRE")->AsFloat(), 0);
    EXPECT_EQ(Txt("NRO_CONR"), "0");
    EXPECT_EQ(F("RMT_PLAR")->AsInteger(), 16);
    EXPECT_EQ(Txt("COD_CARR"), "TA3124");
    EXPECT_EQ(Txt("COD_EPRA"), "6");
    EXPECT_EQ(Txt("COD_EPRN"), "6");
    EXPECT_DOUBLE_EQ(F("SUE_BASR")->AsFloat(), 3100000);
    EXPECT_EQ(gUbicacionReemplazo.COD_CCOS, 300);
    // The list's names: the level, the position and the cost centre of the row.
    TDataSet* v = FDtm->QryVacantes;
    EXPECT_EQ(v->FieldByName(QStringLiteral("DtfNmbCargos"))->AsString().trimmed(), "TECNICO ADMINISTRATIVO");
    EXPECT_FALSE(v->FieldByName(QStringLiteral("DtfNmbDependencia"))->AsString().isEmpty());
    EXPECT_FALSE(v->FieldByName(QStringLiteral("DtfNmbCcost"))->AsString().isEmpty());

    // A vacancy that an active assignment covers in the period is refused as a plan record.
    EXPECT_TRUE(FDtm->EsCargoYaEncargado(0.0, 15, Day(2026, 7, 1), Day(2026, 7, 31)));
    EXPECT_EQ(Failure([&] { F("RMT_PLAR")->SetAsInteger(15); }), "Cargo o Vacante Ya Se Encuentra Encargo");
    EXPECT_EQ(F("RMT_PLAR")->AsInteger(), 16);
}

TEST_P(DNmEncarReemplazoTest, ThePickersListFollowsTheCompanysSettings) {
    UsarSelector();
    qint32 plan = -7;
    QString cargo = QStringLiteral("X"), estado = QStringLiteral("Y");
    double empleado = -7;
    auto listar = [&](int resultado, ScriptedDialogs::ModalFill fill = {}) {
        FDialogs.QueueModal(resultado, std::move(fill));
        return FPicker->ListaPlanta(Day(2026, 1, 1), Day(2026, 1, 31), plan, cargo, estado, empleado);
    };
    Nuevo(kDriver, Day(2026, 1, 1), Day(2026, 1, 31), "C");
    // The career type is bound: a quote in it still gives a valid query (and no row).
    Parametro("TIP_CARG", QStringLiteral("C'A"));
    EXPECT_FALSE(
        listar(mrOk, [](QDialog* d) { EXPECT_FALSE(static_cast<TFrmFunciones*>(d)->BitBtn1->isEnabled()); }));
    EXPECT_EQ(Vacantes(), QList<int>());
    // An empty list answers no choice even when the dialog closes with OK; the values stay.
    EXPECT_EQ(plan, -7);
    EXPECT_EQ(cargo, "X");
    EXPECT_EQ(empleado, -7);
    FDtm->QryNmParen->Cancel();

    // The career positions of the period (plan 16 covered, 17 appointed).
    EXPECT_TRUE(listar(mrOk, Elegir(19)));
    EXPECT_EQ(Vacantes(), (QList<int>{15, 18, 19}));
    EXPECT_EQ(plan, 19);
    EXPECT_EQ(cargo, "TA3124");
    EXPECT_EQ(estado, "5");
    EXPECT_EQ(empleado, 1026777888);

    // Flag 224: covered and appointed positions are listed too, without the period.
    FDtm->gStBrenf224 = QStringLiteral("S");
    EXPECT_FALSE(listar(mrCancel));
    EXPECT_EQ(Vacantes(), (QList<int>{15, 16, 17, 18, 19}));
    EXPECT_FALSE(FDtm->ConsultaVacantes().conPeriodo);
    FDtm->gStBrenf224.clear();

    // Flag 008: the list opens empty until a selection fills it.
    FDtm->VistaSinForma().FVarBrenf = QStringLiteral("S");
    EXPECT_FALSE(listar(mrCancel, [this](QDialog*) { EXPECT_EQ(Vacantes(), QList<int>()); }));
    // A double click accepts the current row.
    FDtm->VistaSinForma().FVarBrenf.clear();
    EXPECT_TRUE(listar(mrCancel, [](QDialog* d) {
        auto* f = static_cast<TFrmFunciones*>(d);
        f->DtsFunciones->DataSet()->Locate(QStringLiteral("RMT_PLAN"), 18);
        f->DBGrid1DblClick(f->DBGrid1);
    }));
    EXPECT_EQ(plan, 18);
}

TEST_P(DNmEncarReemplazoTest, ThePlanLookupAndTheSmallRules) {
    Nuevo(kDriver, Day(2026, 2, 1), Day(2026, 2, 28));
    F("COD_EMRE")->SetAsFloat(kAssistant);
    // Display texts.
    EXPECT_EQ(F("RMT_PLAR")->DisplayText(), "11");
    EXPECT_EQ(F("NRO_CONR")->DisplayText().trimmed(), "2022-0013");
    F("RMT_PLAR")->SetAsInteger(0);
    EXPECT_EQ(F("RMT_PLAR")->DisplayText(), "");

    // A company listed as not looking the replaced employee up in the plan keeps its values.
    FDtm->gEmpresasSinPlantaReemplazo = {1};
    F("NRO_CONR")->SetAsString(QStringLiteral("2022-0013"));
    EXPECT_EQ(F("RMT_PLAR")->AsInteger(), 0);
    FDtm->gEmpresasSinPlantaReemplazo = {};
    F("NRO_CONR")->SetAsString(QStringLiteral("2022-0013"));
    EXPECT_EQ(F("RMT_PLAR")->AsInteger(), 11);

    // A new contract of somebody outside the plan is refused, not kept.
    Q()->Cancel();
    Nuevo(kDriver, Day(2026, 2, 1), Day(2026, 2, 28));
    Parametro("UTI_AUSE", QStringLiteral("S"));
    Parametro("VAL_PLAN", QStringLiteral("N"));
    F("COD_EMRE")->SetAsFloat(kEnded);
    EXPECT_EQ(F("RMT_PLAR")->AsInteger(), 0);
    Parametro("VAL_PLAN", QStringLiteral("S"));
    EXPECT_EQ(Failure([&] { F("NRO_CONR")->SetAsString(QStringLiteral("2021-0033")); }),
              "Empleado A Reemplazar No Existe En Planta.");
    EXPECT_TRUE(F("NRO_CONR")->IsNull());
    FDtm->QryNmParen->Cancel();

    // Emptying the replaced side.
    Q()->Cancel();
    Nuevo(kDriver, Day(2026, 2, 1), Day(2026, 2, 28));
    F("COD_EMRE")->SetAsFloat(kAssistant);
    FDtm->LimpiarCamposReemplazo();
    for (const char* campo : {"COD_EMRE", "NRO_CONR", "SUE_BASR", "CON_FI1R", "CON_FI2R", "CON_FI3R",
                              "COD_CARR", "RMT_PLAR", "COD_ESCR"})
        EXPECT_TRUE(F(campo)->IsNull()) << campo;
    EXPECT_EQ(gUbicacionReemplazo.RMT_NIVE, 0);
    EXPECT_EQ(F("NRO_CONR")->DisplayText(), "");

    // In browse state nothing is written.
    Q()->Cancel();
    ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 3})));
    const QList<Variant> antes = Valores();
    FDtm->LimpiarCamposReemplazo();
    FDtm->BuscarRmtPlar();
    EXPECT_EQ(Valores(), antes);
}

// With flag 008 the plan lookup also takes the replaced employee's previous assignment and the
// employee's own plan position with their salaries; an employee without a plan position in state
// 5 or 1 keeps the one he has.
TEST_P(DNmEncarReemplazoTest, ThePreviousAssignmentOfTheReplacedEmployee) {
    const double kSpecialist2 = 1032456789; // covers the subdirector (plan 2) with assignment 3, type T
    auto reemplazado = [&](double empleado) {
        // Only the plan lookup runs here: the validation of the replaced employee is left aside.
        const auto regla = F("COD_EMRE")->OnValidate;
        F("COD_EMRE")->OnValidate = nullptr;
        F("COD_EMRE")->SetAsFloat(empleado);
        F("COD_EMRE")->OnValidate = regla;
    };
    Nuevo(kDriver, Day(2026, 3, 1), Day(2026, 3, 31), "A");
    FDtm->VistaSinForma().FVarBrenf = QStringLiteral("S");
    reemplazado(kSpecialist2);
    EXPECT_EQ(F("RMT_PLAR")->AsInteger(), 2);
    EXPECT_EQ(F("RMT_PLAN")->AsInteger(), 14);
    EXPECT_EQ(Txt("COD_CARG"), "CO4103");
    EXPECT_DOUBLE_EQ(F("SUE_BASI")->AsFloat(), 2100000);
    Q()->Cancel();

    FDtm->VistaSinForma().FVarBrenf.clear();
    Nuevo(kTechnician2, Day(2026, 3, 1), Day(2026, 3, 31), "A");
    const int propio = F("RMT_PLAN")->AsInteger();
    ASSERT_NE(propio, 0);
    FDtm->VistaSinForma().FVarBrenf = QStringLiteral("S");
    reemplazado(kSpecialist2);
    EXPECT_EQ(F("RMT_PLAN")->AsInteger(), propio);
}

TEST_P(DNmEncarReemplazoTest, TheSecondFormTakesThePositionOfThePlan) {
    Empresa(2);
    const double kManager = 71222333, kAnalyst = 1037555444, kAssistant2 = 98765432;
    Nuevo(kAssistant2, Day(2026, 6, 1), Day(2026, 6, 30));
    EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(kAnalyst); }), "(no error)");
    EXPECT_EQ(Txt("NRO_CONR"), "C2-0011");
    EXPECT_EQ(Txt("COD_CARR"), "AN3001");
    EXPECT_GT(F("SUE_BASR")->AsFloat(), 0);
    EXPECT_EQ(F("RMT_PLAR")->AsInteger(), 3);
    // The replaced placement comes from the plan position (ACT_DEPL "S").
    EXPECT_EQ(F("RMT_NIVR")->AsInteger(), gUbicacionReemplazo.RMT_NIVE);
    // The covered position is checked in this form whatever flag 224 says: the manager is covered
    // from November.
    Q()->Cancel();
    Nuevo(kAssistant2, Day(2026, 11, 2), Day(2026, 11, 30));
    FDtm->gStBrenf224 = QStringLiteral("S");
    EXPECT_EQ(Failure([&] { F("COD_EMRE")->SetAsFloat(kManager); }),
              "Cargo o Vacante Ya Se Encuentra Encargo");
}

TEST_P(DNmEncarReemplazoTest, UnionSalaryAndMonthlyHours) {
    // With flag 224 the replaced position must be bound to a union for the employee's contract; the
    // replaced salary is the greater of his own and the union's, concept 3 its hourly value.
    auto reemplazar = [&](const char* horas) {
        Sql(QStringLiteral("UPDATE NM_VARIG SET VAL_VARI = '%1' WHERE COD_EMPR = 1 AND COD_VARI = 'HOR_MESS'")
                .arg(QString::fromLatin1(horas)));
        Nuevo(kDriver, Day(2026, 2, 1), Day(2026, 2, 28));
        FDtm->gStBrenf224 = QStringLiteral("S");
        const std::string r = Failure([&] { F("COD_EMRE")->SetAsFloat(kAssistant); });
        FDtm->gStBrenf224.clear();
        return r;
    };
    EXPECT_EQ(reemplazar("160"),
              U("El Cargo del Empleado que Reemplaza no se encuentra vinculado a ningún Sindicato .."));
    EXPECT_TRUE(F("COD_EMRE")->IsNull());
    Q()->Cancel();
    Sql(QStringLiteral("INSERT INTO BP_SINDA (COD_EMPR, COD_EMPL, NRO_CONT, COD_CARG, SUE_BACO) "
                       "VALUES (1, 80555777, '2013-0015', 'AA4044', 2500000)"));
    struct Caso {
        const char* horas;
        double conFi3r;
    };
    for (const Caso& c :
         {Caso{"160", 15625}, Caso{"160,5", 15576.32}, Caso{"160.5", 15576.32}, Caso{"", 0}}) {
        SCOPED_TRACE(c.horas);
        EXPECT_EQ(reemplazar(c.horas), "(no error)");
        EXPECT_DOUBLE_EQ(F("SUE_BASR")->AsFloat(), 2500000);
        EXPECT_DOUBLE_EQ(F("CON_FI3R")->AsFloat(), c.conFi3r);
        EXPECT_TRUE(FDtm->VistaSinForma().Llamadas.contains(QStringLiteral("HabilitarNivelReemplazo N")));
        Q()->Cancel();
    }
    EXPECT_EQ(reemplazar("ciento sesenta"), "Problemas al Leer el valor en VARIG de la variable HOR_MESS.. ");
    EXPECT_TRUE(F("COD_EMRE")->IsNull());
}

ZEL_SERVER_DB_TESTS(DNmEncarReemplazoTest);

} // namespace
