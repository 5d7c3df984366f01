/*
 * Checks whether a payroll entry's date is accepted for an employee, and which message refuses it.
 * Server tests change the period, contract and user rows through the server's own SQL call, fill
 * `TQBOPeriodos` with its chained setters and run `ValidarPeriodo`, which returns true or throws.
 * A helper turns that into a string, empty for a pass, so whole tables of cases can be compared.
 * Inicializar comes before the setters of each new check, since it clears what the last one left.
 * A final test covers the setters without a server.
 */
#include "framework/forms/UQBOPeriodos.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "remote/RemoteConnection.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>

// The payroll-period check against the demo payrolls: monthly periods of 2026 open, those before
// 2026 and the pensioners' always blocked; the periods by user are set up by each test.

namespace {

const QString kSinGrupo = QStringLiteral("No Existe Grupo de Prototipos Definido Para Este Empleado");
const QString kGrupoNoExiste =
    QStringLiteral("Grupo de Prototipos Definido para éste Empleado NO existe en La Base de Datos");
const QString kSinFecha =
    QStringLiteral("ERROR [TQBOPeriodos.ConsultarPeriodo]. No ha definido fecha para validación");
const QString kSinPeriodo =
    QStringLiteral("Periodo de Registro no se ha definido. Consulte al Administrador del Sistema!!!");
// This message and `kBloqueado3` differ by a single exclamation mark. That mark is the only sign
// of which path refused the date: this one when there are no periods by user, the other when there
// are.
const QString kBloqueado2 =
    QStringLiteral("Periodo de Registro se encuentra bloqueado!!.Consulte al Administrador del Sistema!!!");
const QString kBloqueado3 =
    QStringLiteral("Periodo de Registro se encuentra bloqueado!!!.Consulte al Administrador del Sistema!!!");
const QString kNoParametrizado = QStringLiteral(
    "El Periodo no ha sido parametrizado en el maestro de Periodos por Usuario - QNmPexus, ó la "
    "Fecha límite para cargue de novedades ya venció…");
const QString kFechaLimite =
    QStringLiteral("La Fecha de Registro supera la fecha máxima de inserciones permitida para el usuario!!!. "
                   "Consulte al Administrador del Sistema!!!");

constexpr double kEmpleado = 79456123; // monthly payroll, contract 2015-0012
const QString kContrato = QStringLiteral("2015-0012");
constexpr double kPensionada = 39555666; // pensioners' payroll, contract 2010-0003

// The dataset and the checker are children of `form`, which deletes them with the fixture. The
// checker does its lookups through the dataset lent to it here, which reads from the server by way
// of the `DtsPTemporal` provider.
class QBOPeriodosServer : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        qry = new TClientDataSet(&form);
        qry->setObjectName(QStringLiteral("QryTemporal"));
        qry->SetProviderName(QStringLiteral("DtsPTemporal"));
        qry->SetRemoteServer(&Conn());
        per = new TQBOPeriodos(&form, qry);
    }
    // The server method takes one list, with the SQL first and the parameter values after it in
    // the order of their appearance. A result of 0 means success. A failed ASSERT leaves just this
    // helper, so the test goes on with the failure recorded.
    void Exec(const QString& sql, const VariantList& values = {}) {
        Variant out;
        QString error;
        VariantList in{sql};
        in << values;
        ASSERT_EQ(CallByName(Conn(), QStringLiteral("EjecutarSQL"), Variant(in), out, error).AsInteger(), 0)
            << error.toStdString();
    }
    // The check as the assignment data module runs it: "" when it passes.
    QString Validar(double empleado, const QString& contrato, TDateTime fecha) {
        // The user is set each time along with the rest, although Inicializar would keep the
        // previous one.
        per->Inicializar()
            .setCodEmpresa(1)
            .setEmpleado(empleado, contrato)
            .setCodUsuario(QStringLiteral("DEMO"));
        per->setFechaValida(fecha);
        return Resultado();
    }
    QString Resultado() {
        try {
            // The check reports refusals by throwing, so a plain false is recorded as a test
            // failure and not taken for a pass.
            EXPECT_TRUE(per->ValidarPeriodo());
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }
    // April 2026 of the monthly payroll: its block flag and the periods by user.
    void Abril(const char* bloqueo, bool maestro, const Variant& limiteDemo) {
        Exec(QStringLiteral(
                 "UPDATE NM_PERIO SET BLO_NOVE = :B WHERE COD_EMPR = 1 AND COD_PARE = 1 AND NUM_PERI = "
                 "202604"),
             {QString::fromLatin1(bloqueo)});
        // The periods by user are rebuilt from nothing on every call, so one case of a table
        // cannot influence the next.
        Exec(QStringLiteral("DELETE FROM NM_DPEUS WHERE COD_EMPR = 1"));
        Exec(QStringLiteral("DELETE FROM NM_PEXUS WHERE COD_EMPR = 1"));
        const TDateTime desde = EncodeDate(2026, 4, 1), hasta = EncodeDate(2026, 4, 30);
        if (maestro) {
            Exec(QStringLiteral(
                     "INSERT INTO NM_PEXUS (COD_EMPR, COD_PARE, FEC_PDES, FEC_PHAS) VALUES (1, 1, :D, :H)"),
                 {desde, hasta});
            // Another user's limit never counts for DEMO.
            Exec(QStringLiteral(
                     "INSERT INTO NM_DPEUS (COD_EMPR, COD_PARE, COD_USUA, FEC_PDES, FEC_PHAS, FEC_HAST) "
                     "VALUES (1, 1, 'OTRO', :D, :H, :L)"),
                 {desde, hasta, EncodeDate(2026, 4, 30)});
        }
        // Unassigned means no row for DEMO at all. A Null value is different: it stands for a row
        // that has no limit date.
        if (!limiteDemo.IsEmpty())
            Exec(QStringLiteral(
                     "INSERT INTO NM_DPEUS (COD_EMPR, COD_PARE, COD_USUA, FEC_PDES, FEC_PHAS, FEC_HAST) "
                     "VALUES (1, 1, 'DEMO', :D, :H, :L)"),
                 {desde, hasta, limiteDemo});
    }

    QObject form;
    TClientDataSet* qry = nullptr;
    TQBOPeriodos* per = nullptr;
};

TEST_P(QBOPeriodosServer, OpenPeriodPassesAndTheLookupsRefuse) {
    const TDateTime marzo = EncodeDate(2026, 3, 10) + 0.65; // with a time of day
    struct Case {
        const char* what;
        double empleado;
        const char* contrato;
        TDateTime fecha;
        QString message;
    };
    // These cases run without periods by user, so a blocked period gives the second of the blocked
    // messages. Each other refusal comes from one lookup or value that is missing.
    const Case cases[] = {
        {"open period of 2026", kEmpleado, "2015-0012", marzo, {}},
        {"period of 2025 is blocked", kEmpleado, "2015-0012", EncodeDate(2025, 6, 10), kBloqueado2},
        {"the pensioners' payroll is blocked", kPensionada, "2010-0003", marzo, kBloqueado2},
        {"no period holds the date", kEmpleado, "2015-0012", EncodeDate(2031, 1, 10), kSinPeriodo},
        {"no such contract", kEmpleado, "NO-EXISTE", marzo, kGrupoNoExiste},
        {"no date", kEmpleado, "2015-0012", TDateTime(), kSinFecha},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Validar(c.empleado, QString::fromLatin1(c.contrato), c.fecha), c.message);
    }
    // The table ended with a refused case, so the open one runs again before the values it found
    // are read.
    Validar(kEmpleado, kContrato, marzo);
    EXPECT_EQ(per->BloqueoNovedades(), "N");
    EXPECT_EQ(per->CodGrupoPrototipos(), 1);
    EXPECT_EQ(per->CodPeriodo(), 1);
    // The time of day, 0.65, is dropped and the plain date remains.
    EXPECT_EQ(per->FechaValida(), EncodeDate(2026, 3, 10));

    // A group that is not in NM_GPROT.
    per->Inicializar().setCodEmpresa(1).setCodGrupoPrototipos(99).setFechaValida(marzo);
    EXPECT_EQ(Resultado(), kGrupoNoExiste);
    // A group that was not found is not kept: 99 was set and -1 is read back.
    EXPECT_EQ(per->CodGrupoPrototipos(), -1);

    // A known period kind skips the contract and the group: no employee needed.
    per->Inicializar().setCodEmpresa(1).setCodPeriodo(1).setFechaValida(marzo);
    EXPECT_EQ(Resultado(), "");
    EXPECT_EQ(per->CodGrupoPrototipos(), -1);

    // Unknown company: the session's.
    Application().Tag = 1;
    per->Inicializar().setEmpleado(kEmpleado, kContrato).setFechaValida(marzo);
    // Inicializar left the company at -1, and the check took it from the application's Tag.
    EXPECT_EQ(Resultado(), "");
    EXPECT_EQ(per->CodEmpresa(), 1);
    // The application object is shared by all the tests in the process, so the Tag goes back to 0.
    Application().Tag = 0;

    // A contract without prototype group.
    Exec(QStringLiteral("UPDATE NM_CONTR SET COD_GPRO = NULL WHERE COD_EMPR = 1 AND COD_EMPL = :E"),
         {kEmpleado});
    // This case comes last because the earlier ones need the contract's group, which the update
    // has just removed.
    EXPECT_EQ(Validar(kEmpleado, kContrato, marzo), kSinGrupo);
    EXPECT_EQ(per->CodGrupoPrototipos(), -1);
}

TEST_P(QBOPeriodosServer, OutcomeByBlockFlagAndPeriodsByUser) {
    const TDateTime dia = EncodeDate(2026, 4, 15);
    const Variant antes = EncodeDate(2026, 4, 14), despues = EncodeDate(2026, 4, 20);
    struct Case {
        const char* bloqueo;
        bool maestro;
        Variant limite; // DEMO's row: unassigned for none
        QString message;
    };
    // The user's limit is looked at for every flag: with 14 April against an entry of 15 April it
    // refuses under S, P and N alike. A limit of 20 April is enough to open a period marked P but
    // not one marked S. Under P, a master row without a row for DEMO still refuses, even though
    // another user has a limit of 30 April.
    const Case cases[] = {
        {"S", false, Variant(), kBloqueado2},
        {"S", true, Variant(), kBloqueado3},
        {"S", true, antes, kFechaLimite},
        {"S", true, despues, kBloqueado3},
        {"P", false, Variant(), kNoParametrizado},
        {"P", true, Variant(), kNoParametrizado},
        {"P", true, antes, kFechaLimite},
        {"P", true, despues, {}},
        {"N", false, Variant(), {}},
        {"N", true, Variant(), {}},
        {"N", true, antes, kFechaLimite},
        {"N", true, despues, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bloqueo) + (c.maestro ? " with master" : " without master") + ", limit " +
                     c.limite.AsString().toStdString());
        Abril(c.bloqueo, c.maestro, c.limite);
        EXPECT_EQ(Validar(kEmpleado, kContrato, dia), c.message);
        // The flag can be read after a refusal too, so a caller can tell why the date was not
        // accepted.
        EXPECT_EQ(per->BloqueoNovedades(), c.bloqueo);
    }
}

TEST_P(QBOPeriodosServer, TheUsersDateLimitGoesByWholeDays) {
    // 0.35 of a day is 08:24. An entry of 15 April passes with a limit of 15 April and is refused
    // with one of 14 April, however late its hour.
    const TDateTime dia = EncodeDate(2026, 4, 15) + 0.35;
    struct Case {
        const char* what;
        Variant limite;
        QString message;
    };
    const Case cases[] = {
        {"no limit date", Variant::Null(), {}},
        {"the same day, later hour", EncodeDate(2026, 4, 15) + 0.75, {}},
        {"the day before, last minute", EncodeDate(2026, 4, 14) + 0.999, kFechaLimite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With the flag N nothing but the user's limit can refuse, so the outcome depends on the
        // dates alone.
        Abril("N", true, c.limite);
        EXPECT_EQ(Validar(kEmpleado, kContrato, dia), c.message);
    }
}

ZEL_SERVER_DB_TESTS(QBOPeriodosServer);

TEST(QBOPeriodos, SettersInicializarAndTheLentDataset) {
    TClientDataSet ds;
    // The dataset is lent, not owned. It is declared first, so it is destroyed after the checker
    // that points to it.
    TQBOPeriodos per(nullptr, &ds);
    // Before the first Inicializar the numbers are 0, not -1.
    EXPECT_EQ(per.CodEmpresa(), 0);
    EXPECT_EQ(per.CodPeriodo(), 0);
    EXPECT_EQ(per.Dataset(), &ds);
    TQBOPeriodos& mismo = per.setCodEmpresa(3)
                              .setEmpleado(12.0, QStringLiteral("C-1"))
                              .setCodGrupoPrototipos(4)
                              .setCodPeriodo(5)
                              .setCodUsuario(QStringLiteral("ANA"))
                              .setFechaValida(EncodeDate(2026, 2, 3) + 0.9);
    // Each setter returns the same object and not a copy, which is what makes the chain work.
    EXPECT_EQ(&mismo, &per);
    EXPECT_EQ(per.CodEmpleado(), 12.0);
    EXPECT_EQ(per.NroContrato(), "C-1");
    EXPECT_EQ(per.FechaValida(), EncodeDate(2026, 2, 3));
    // Numbers go to -1 and the date to zero, while the user and the dataset survive. Code that
    // reuses the object for another user has to set that user itself.
    per.Inicializar();
    EXPECT_EQ(per.CodEmpresa(), -1);
    EXPECT_EQ(per.CodEmpleado(), -1);
    EXPECT_EQ(per.NroContrato(), "");
    EXPECT_EQ(per.CodGrupoPrototipos(), -1);
    EXPECT_EQ(per.CodPeriodo(), -1);
    EXPECT_TRUE(per.FechaValida().IsZero());
    EXPECT_EQ(per.CodUsuario(), "ANA");
    EXPECT_EQ(per.Dataset(), &ds);

    // Without a dataset the check refuses instead of failing somewhere else.
    per.setDataset(nullptr).setCodEmpresa(1).setCodPeriodo(1).setFechaValida(EncodeDate(2026, 2, 3));
    // Company, period kind and date are all given, so the missing dataset is the one thing left to
    // refuse.
    EXPECT_THROW(per.ValidarPeriodo(), Exception);
}

} // namespace
