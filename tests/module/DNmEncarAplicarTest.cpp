#include "module/DNmEncar.h"
#include "module/DNmEncar_Borrado.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "framework/forms/UQDatasetLog.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "server/db/DbConnection.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>

// What an applied assignment writes besides its own row, through the real dataset engine and the
// real server with the demo data: the detail row and the notification of a new assignment, the
// occupancy mark of the replaced employee's own assignment, the personnel movement, and nothing
// for a row the server refused.

namespace {

TDateTime Day(int y, int m, int d) {
    return TDateTime::FromQDate(QDate(y, m, d));
}

const double kDirector = 79456123; // contract 2015-0012, no assignments
const double kDiego = 1019876543;  // contract 2021-0027, on assignment 2 (Feb to May 2026)
const double kPaula = 1032456789;  // contract 2020-0011 (cost centre 200), assignment 3
const int kEncargoDeDiego = 2;

class DNmEncarAplicarTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        FLibre = std::make_unique<TDtmGnLibre>();
        FDtm = std::make_unique<TDtmNmEncar>();
        FDtm->SetRemoteServer(&Conn());
        FDtm->VistaSinForma().FCodUsua = QStringLiteral("DEMO");
        FDtm->EnviarNotificacion = [this](const QString& tipo) { FNotificaciones << tipo; };
        Application().Tag = 1;
        FDtm->QryNmEncar->Open();
    }
    void TearDown() override {
        FDtm.reset();
        FLibre.reset();
        Application().Tag = 0;
        ServerDbTest::TearDown();
    }

    void Parametros(const char* valOcup) {
        Sql(QStringLiteral("UPDATE NM_PAREN SET VAL_OCUP = '%1' WHERE COD_EMPR = 1")
                .arg(QLatin1String(valOcup)));
        DtmGnLibre->ReConsultar(FDtm->QryNmParen, {1}, true);
    }
    SClientDataSet* Q() const { return FDtm->QryNmEncar; }
    TField* F(const char* campo) const { return Q()->FieldByName(QString::fromLatin1(campo)); }
    Variant Valor(const QString& sql, const Db::TParams& params = {}) {
        auto db = Server().OpenDb();
        return Db::Scalar(*db, sql, params);
    }
    void Sql(const QString& sql) {
        auto db = Server().OpenDb();
        Db::Exec(*db, sql);
    }
    // The database refuses new rows of `tabla` from now on (as a constraint would).
    void Rechazar(const QString& tabla, const QString& evento = QStringLiteral("INSERT")) {
        auto db = Server().OpenDb();
        if (IsPg()) {
            db->ExecScript(
                QStringLiteral("CREATE OR REPLACE FUNCTION zel_rechazo() RETURNS trigger LANGUAGE plpgsql "
                               "AS $$ BEGIN RAISE EXCEPTION 'rechazado por la prueba'; END $$"));
            db->ExecScript(QStringLiteral("CREATE TRIGGER zel_rechazo BEFORE %2 ON %1 FOR EACH ROW EXECUTE "
                                          "FUNCTION zel_rechazo()")
                               .arg(tabla, evento));
        } else {
            db->ExecScript(QStringLiteral("CREATE TRIGGER zel_rechazo BEFORE %2 ON %1 BEGIN SELECT "
                                          "RAISE(ABORT, 'rechazado por la prueba'); END")
                               .arg(tabla, evento));
        }
        FRechazo = tabla;
    }
    void SinRechazos() {
        if (FRechazo.isEmpty())
            return;
        auto db = Server().OpenDb();
        db->ExecScript(IsPg() ? QStringLiteral("DROP TRIGGER zel_rechazo ON %1").arg(FRechazo)
                              : QStringLiteral("DROP TRIGGER zel_rechazo"));
        FRechazo.clear();
    }
    QString FRechazo;
    qint64 Movimientos(double empleado) {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM AC_MRENO WHERE COD_EMPR = 1 AND COD_EMPL = :E"),
                     {{QStringLiteral("E"), empleado}})
            .AsInteger();
    }
    QString Ocupado(int rmt) {
        return Valor(QStringLiteral("SELECT OCU_PADO FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = :R"),
                     {{QStringLiteral("R"), rmt}})
            .AsString()
            .trimmed();
    }
    // The director covers `reemplazado` (with contract and plan position) in the given month.
    void Nuevo(double reemplazado, const char* contrato, int planta, int mes) {
        Q()->Insert();
        // The dates come first: the employee's rules read them.
        F("FEC_IENC")->SetAsDateTime(Day(2026, mes, 1));
        F("FEC_FENC")->SetAsDateTime(Day(2026, mes, 28));
        F("FEC_INIC")->SetAsDateTime(Day(2026, mes, 1));
        F("FEC_FINA")->SetAsDateTime(Day(2026, mes, 28));
        F("COD_EMPL")->SetAsFloat(kDirector);
        F("NRO_CONT")->SetAsString(QStringLiteral("2015-0012"));
        F("COD_CARG")->SetAsString(QStringLiteral("DG0001"));
        F("SUE_BASI")->SetAsFloat(14800000);
        F("RMT_PLAN")->SetAsInteger(1);
        F("COD_ESCA")->SetAsString(QStringLiteral("2"));
        F("COD_EMRE")->SetAsFloat(reemplazado);
        F("NRO_CONR")->SetAsString(QString::fromLatin1(contrato));
        F("COD_CARR")->SetAsString(QStringLiteral("PU2044"));
        F("SUE_BASR")->SetAsFloat(4700000);
        F("RMT_PLAR")->SetAsInteger(planta);
        F("COD_ESCR")->SetAsString(QStringLiteral("5"));
        F("TIP_ACTU")->SetAsString(QStringLiteral("N"));
        F("COD_MOVI")->SetAsString(QStringLiteral("01"));
        F("RES_MOVI")->SetAsString(QStringLiteral("RES-0999"));
    }

    InstalledScriptedDialogs FDialogs;
    std::unique_ptr<TDtmGnLibre> FLibre;
    std::unique_ptr<TDtmNmEncar> FDtm;
    QStringList FNotificaciones;
};

TEST_P(DNmEncarAplicarTest, ANewAssignmentWritesItsDetailRowAndIsNotified) {
    Parametros("N");
    Nuevo(kDiego, "2021-0027", 7, 10);
    // The placements the employee's and the replaced employee's rules kept.
    gUbicacionContrato = {100, 1, QStringLiteral("BI"), {1, 10, 100, 0, 0, 0, 0}, 41};
    gUbicacionReemplazo = {300, 1, QStringLiteral("BI"), {1, 20, 0, 0, 0, 0, 0}, 42};
    F("COD_ARBO")->Clear();
    // The replaced side has its own placement on the record; the employee's comes from the contract.
    F("COD_ARBR")->SetAsInteger(1);
    F("IDE_ARBR")->SetAsString(QStringLiteral("BI"));
    F("COD_NI1R")->SetAsInteger(1);
    F("COD_NI2R")->SetAsInteger(30);
    F("RMT_NIVR")->SetAsInteger(43);
    Q()->Post();
    EXPECT_EQ(Q()->State(), dsBrowse);

    auto db = Server().OpenDb();
    const Db::TRows filas = Db::Query(
        *db,
        QStringLiteral(
            "SELECT COD_CCOS, COD_ARBO, IDE_ARBO, COD_NIV2, COD_NIV3, RMT_NIVE, COD_CCOR, COD_ARBR, "
            "COD_NI2R, RMT_NIVR, ACT_ESTA, ACT_USUA, NRO_CONT FROM NM_DEENC WHERE COD_EMPR = 1 AND "
            "COD_EMPL = :E AND FEC_IENC = :F"),
        {{QStringLiteral("E"), kDirector}, {QStringLiteral("F"), Day(2026, 10, 1)}});
    ASSERT_EQ(filas.size(), 1u);
    const auto& r = filas[0];
    EXPECT_EQ(r[0].AsInteger(), 100);
    EXPECT_EQ(r[1].AsInteger(), 1);
    EXPECT_EQ(r[2].AsString().trimmed(), "BI");
    EXPECT_EQ(r[3].AsInteger(), 10);
    EXPECT_EQ(r[4].AsInteger(), 100);
    EXPECT_EQ(r[5].AsInteger(), 41);
    EXPECT_EQ(r[6].AsInteger(), 300);
    EXPECT_EQ(r[7].AsInteger(), 1);
    EXPECT_EQ(r[8].AsInteger(), 30); // the record's, not the replaced contract's 20
    EXPECT_EQ(r[9].AsInteger(), 43);
    EXPECT_EQ(r[10].AsString().trimmed(), "A");
    EXPECT_EQ(r[11].AsString().trimmed(), "DEMO");
    EXPECT_EQ(r[12].AsString().trimmed(), "2015-0012");
    EXPECT_EQ(FNotificaciones, QStringList{"GE"});
    // Without "AC" no movement.
    EXPECT_EQ(Movimientos(kDirector), 0);

    // An edit of it writes no second detail row and sends nothing.
    Q()->Edit();
    F("NUM_OFIC")->SetAsString(QStringLiteral("OF-CAMBIO"));
    Q()->Post();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM NM_DEENC WHERE COD_EMPR = 1 AND COD_EMPL = :E"),
                    {{QStringLiteral("E"), kDirector}})
                  .AsInteger(),
              1);
    EXPECT_EQ(FNotificaciones.size(), 1);
}

TEST_P(DNmEncarAplicarTest, TheReplacedEmployeesOwnAssignmentIsMarkedOccupiedWhenTheParameterSaysSo) {
    struct Case {
        const char* valOcup;
        const char* esperado;
    };
    for (const Case c : {Case{"N", "N"}, Case{"S", "S"}}) {
        SCOPED_TRACE(c.valOcup);
        Sql(QStringLiteral("UPDATE NM_ENCAR SET OCU_PADO = 'N' WHERE COD_EMPR = 1 AND RMT_ENCA = 2"));
        Sql(QStringLiteral("DELETE FROM NM_ENCAR WHERE COD_EMPR = 1 AND COD_EMPL = 79456123"));
        Q()->Close();
        Q()->Open();
        Parametros(c.valOcup);
        Nuevo(kDiego, "2021-0027", 7, 3);
        Q()->Post();
        EXPECT_EQ(F("RMT_ANTE")->AsInteger(), kEncargoDeDiego);
        EXPECT_EQ(Ocupado(kEncargoDeDiego), QString::fromLatin1(c.esperado));
        EXPECT_EQ(Ocupado(F("RMT_ENCA")->AsInteger()), "N");
    }
}

TEST_P(DNmEncarAplicarTest, TheMovementIsWrittenOnlyWhenTheHostRunsWithAC) {
    Parametros("S");
    // An edit of Paula's assignment, with and without the host's "AC".
    ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 3})));
    Q()->Edit();
    F("NUM_OFIC")->SetAsString(QStringLiteral("OF-1"));
    Q()->Post();
    EXPECT_EQ(Movimientos(kPaula), 0);
    FDtm->gBoMovimientoAC = true;
    Q()->Edit();
    F("NUM_OFIC")->SetAsString(QStringLiteral("OF-2"));
    Q()->Post();
    ASSERT_EQ(Movimientos(kPaula), 1);
    auto db = Server().OpenDb();
    const Db::TRows filas = Db::Query(
        *db,
        QStringLiteral("SELECT TIP_REGI, COD_CCOS, COD_CARG, RMT_PLAN, COD_EMAP, ACT_ESTA, OBS_ERVA, "
                       "RES_ORDI FROM AC_MRENO WHERE COD_EMPR = 1 AND COD_EMPL = :E"),
        {{QStringLiteral("E"), kPaula}});
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0][0].AsString().trimmed(), "Y");
    EXPECT_EQ(filas[0][1].AsInteger(), 200); // Paula's own contract
    EXPECT_EQ(filas[0][2].AsString().trimmed(), F("COD_CARR")->AsString().trimmed());
    EXPECT_EQ(filas[0][3].AsInteger(), F("RMT_PLAN")->AsInteger());
    EXPECT_EQ(filas[0][4].AsInteger(), 0);
    EXPECT_EQ(filas[0][5].AsString().trimmed(), "A");
    EXPECT_TRUE(filas[0][6].IsEmptyOrNull());
    EXPECT_EQ(filas[0][7].AsString().trimmed(), F("COD_RESO")->AsString().trimmed());
    EXPECT_TRUE(FNotificaciones.isEmpty());

    // After a delete the neighbouring record gets no movement.
    const qint64 antes = Valor(QStringLiteral("SELECT COUNT(*) FROM AC_MRENO")).AsInteger();
    Q()->Delete();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM AC_MRENO")).AsInteger(), antes);
}

// A refusal anywhere in the save (the row itself, a dependent row, the connection) leaves the
// database as it was: no clean-up delete, occupancy mark, detail row or movement, and the record
// stays an insert with the user's values.
TEST_P(DNmEncarAplicarTest, ARefusedSaveLeavesTheDatabaseAsItWas) {
    Parametros("S");
    FDtm->gBoMovimientoAC = true;
    Sql(QStringLiteral("INSERT INTO NM_NOVED (COD_EMPR, RMT_NOVE, COD_EMPL, NRO_CONT, OBS_ERVA) VALUES "
                       "(1, 9901, 79456123, '2015-0012', 'MODULO DE ENCARGOS')"));
    const QString novedades = QStringLiteral("SELECT COUNT(*) FROM NM_NOVED WHERE RMT_NOVE = 9901");
    enum class TFallo { Registro, Movimiento, Conexion };
    for (const TFallo fallo : {TFallo::Registro, TFallo::Movimiento, TFallo::Conexion}) {
        SCOPED_TRACE(int(fallo));
        Sql(QStringLiteral("UPDATE NM_ENCAR SET OCU_PADO = 'N' WHERE COD_EMPR = 1 AND RMT_ENCA = 2"));
        FDtm->BorradoActualizaNovedades = nullptr;
        if (fallo == TFallo::Registro)
            Rechazar(QStringLiteral("NM_ENCAR"));
        if (fallo == TFallo::Movimiento)
            Rechazar(QStringLiteral("AC_MRENO"));
        if (fallo == TFallo::Conexion)
            // The clean-up is the last step of the record check: the connection drops there.
            FDtm->BorradoActualizaNovedades = [this] { Conn().Disconnect(); };
        Nuevo(kDiego, "2021-0027", 7, 3);
        EXPECT_THROW(Q()->Post(), Exception);
        if (fallo == TFallo::Conexion) // a new session logs in again, as the session start does
            ServerFixture::Login(Conn(), QStringLiteral("DEMO"), QStringLiteral("demo"));
        EXPECT_EQ(Q()->State(), dsInsert);
        EXPECT_EQ(F("COD_EMPL")->AsFloat(), kDirector);
        EXPECT_EQ(F("RES_MOVI")->AsString().trimmed(), "RES-0999");
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1 AND COD_EMPL = :E"),
                        {{QStringLiteral("E"), kDirector}})
                      .AsInteger(),
                  0);
        EXPECT_EQ(Ocupado(kEncargoDeDiego), "N");
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM NM_DEENC WHERE COD_EMPR = 1 AND COD_EMPL = :E"),
                        {{QStringLiteral("E"), kDirector}})
                      .AsInteger(),
                  0);
        EXPECT_EQ(Movimientos(kDirector), 0);
        EXPECT_EQ(Valor(novedades).AsInteger(), 1);
        EXPECT_TRUE(FNotificaciones.isEmpty());
        Q()->Cancel();
        SinRechazos();
    }
    // Nothing in the way: the same save goes through, clean-up included.
    FDtm->BorradoActualizaNovedades = nullptr;
    Nuevo(kDiego, "2021-0027", 7, 3);
    Q()->Post();
    EXPECT_EQ(Q()->State(), dsBrowse);
    EXPECT_EQ(Valor(novedades).AsInteger(), 0);
    EXPECT_EQ(Movimientos(kDirector), 1);
    EXPECT_EQ(FNotificaciones, QStringList{"GE"});
}

// Saving an edited assignment of the contract kind again clears what its earlier save left: the
// start movement's curriculum row (its active flag handed to the contract's latest row), the
// salary histories of the payment start, the module's novelties; the contract's salary comes from
// the history that remains. A refused save leaves all of it in place.
TEST_P(DNmEncarAplicarTest, TheContractCleanUpRunsInsideTheSave) {
    auto exec = [this](const QString& sql, const Db::TParams& p = {}) {
        auto db = Server().OpenDb();
        Db::Exec(*db, sql, p);
    };
    auto valor = [this](const QString& sql) { return Valor(sql, {{QStringLiteral("E"), kPaula}}); };
    exec(QStringLiteral("UPDATE NM_ENCAR SET TIP_ACTU = 'C', IND_INIC = 'N', COD_MOVI = '07', RES_MOVI = "
                        "'R-77', FEC_RMOV = :F WHERE COD_EMPR = 1 AND RMT_ENCA = 3"),
         {{QStringLiteral("F"), Day(2026, 2, 10)}});
    Q()->Close();
    Q()->Open();
    ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 3})));
    const QString contrato = F("NRO_CONT")->AsString().trimmed();
    const TDateTime inicio(F("FEC_INIC")->AsDateTime().DatePart());
    const Db::TParams llave{{QStringLiteral("E"), kPaula}, {QStringLiteral("C"), contrato}};
    auto con = [&](Db::TParams p) {
        p.append(llave);
        return p;
    };
    for (const char* tabla : {"BI_HVINT", "NM_HSUEL", "NM_HOCOF", "NM_NOVED"})
        exec(QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = 1 AND COD_EMPL = :E").arg(QLatin1String(tabla)),
             {llave[0]});
    exec(QStringLiteral("INSERT INTO BI_HVINT (COD_EMPR, COD_EMPL, NRO_CONT, COD_MDEJ, RES_DEJA, FEC_DEJA, "
                        "IND_ACTI, ACT_HORA) VALUES (1, :E, :C, '07', 'R-77', :F, 'A', :H)"),
         con({{QStringLiteral("F"), Day(2026, 2, 10)}, {QStringLiteral("H"), Day(2026, 2, 10)}}));
    exec(QStringLiteral("INSERT INTO BI_HVINT (COD_EMPR, COD_EMPL, NRO_CONT, COD_MDEJ, IND_ACTI, ACT_HORA) "
                        "VALUES (1, :E, :C, '01', 'I', :H)"),
         con({{QStringLiteral("H"), Day(2026, 3, 1)}}));
    struct Sueldo {
        TDateTime fecha;
        double sueldo;
    };
    for (const Sueldo x : {Sueldo{inicio, 9000}, Sueldo{inicio + 1, 9100}, Sueldo{Day(2025, 1, 1), 5000},
                           Sueldo{Day(2024, 1, 1), 4000}})
        exec(QStringLiteral(
                 "INSERT INTO NM_HSUEL (COD_EMPR, COD_EMPL, NRO_CONT, FEC_NOVE, SUE_BASI, CON_FIJ1, "
                 "CON_FIJ2, CON_FIJ3) VALUES (1, :E, :C, :F, :S, 1, 2, 3)"),
             con({{QStringLiteral("F"), x.fecha}, {QStringLiteral("S"), x.sueldo}}));
    exec(QStringLiteral(
             "INSERT INTO NM_HOCOF (COD_EMPR, RMT_HOCO, COD_EMPL, NRO_CONT, NUM_CONC, FEC_NOVE) VALUES "
             "(1, 9801, :E, :C, 4, :F)"),
         con({{QStringLiteral("F"), inicio + 1}}));
    exec(QStringLiteral(
             "INSERT INTO NM_NOVED (COD_EMPR, RMT_NOVE, COD_EMPL, NRO_CONT, OBS_ERVA) VALUES (1, 9811, "
             ":E, :C, 'MODULO DE ENCARGOS')"),
         llave);
    exec(QStringLiteral(
             "INSERT INTO NM_NOVED (COD_EMPR, RMT_NOVE, COD_EMPL, NRO_CONT, OBS_ERVA) VALUES (1, 9812, "
             ":E, :C, 'OTRA NOVEDAD')"),
         llave);
    auto filas = [&](const char* tabla) {
        return valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 1 AND COD_EMPL = :E")
                         .arg(QLatin1String(tabla)))
            .AsInteger();
    };

    // Refused by the database: the clean-up is undone with the change.
    Rechazar(QStringLiteral("NM_ENCAR"), QStringLiteral("UPDATE"));
    Q()->Edit();
    F("NUM_OFIC")->SetAsString(QStringLiteral("OF-LIMPIEZA"));
    EXPECT_THROW(Q()->Post(), Exception);
    EXPECT_EQ(Q()->State(), dsEdit);
    SinRechazos();
    EXPECT_EQ(filas("BI_HVINT"), 2);
    EXPECT_EQ(filas("NM_HSUEL"), 4);
    EXPECT_EQ(filas("NM_HOCOF"), 1);
    EXPECT_EQ(filas("NM_NOVED"), 2);

    Q()->Post();
    EXPECT_EQ(Q()->State(), dsBrowse);
    EXPECT_EQ(filas("BI_HVINT"), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT IND_ACTI FROM BI_HVINT WHERE COD_EMPR = 1 AND COD_EMPL = :E"))
                  .AsString()
                  .trimmed(),
              "A");
    EXPECT_EQ(filas("NM_HSUEL"), 2);
    EXPECT_EQ(filas("NM_HOCOF"), 0);
    EXPECT_EQ(filas("NM_NOVED"), 1); // the other novelty stays
    auto db = Server().OpenDb();
    const Db::TRows c = Db::Query(
        *db,
        QStringLiteral(
            "SELECT SUE_BASI, SUE_ANTE, CON_FIJ1, ANT_FIJ3, FEC_SUEL FROM NM_CONTR WHERE COD_EMPR = 1 "
            "AND COD_EMPL = :E AND NRO_CONT = :C"),
        llave);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_DOUBLE_EQ(c[0][0].AsFloat(), 5000);
    EXPECT_DOUBLE_EQ(c[0][1].AsFloat(), 4000);
    EXPECT_DOUBLE_EQ(c[0][2].AsFloat(), 1);
    EXPECT_DOUBLE_EQ(c[0][3].AsFloat(), 3);
    EXPECT_EQ(c[0][4].AsDateTime().DatePart(), Day(2025, 1, 1).DatePart());
}

// The audit row is part of the save: when it cannot be written, the change is not saved either.
TEST_P(DNmEncarAplicarTest, AnAuditRowThatCannotBeWrittenUndoesTheChange) {
    TQDatasetLogList logs(FDtm.get(), QStringLiteral("DEMO"));
    logs.Add(Q());
    ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 3})));
    const QString antes =
        Valor(QStringLiteral("SELECT NUM_OFIC FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = 3")).AsString();
    Rechazar(QStringLiteral("GN_LOGBO"));
    Q()->Edit();
    F("NUM_OFIC")->SetAsString(QStringLiteral("OF-SIN-PISTA"));
    try {
        Q()->Post();
        FAIL() << "the save must fail with its audit row";
    } catch (const EAbort&) {
        FAIL() << "not silent";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("pista de auditoría"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Q()->State(), dsEdit);
    EXPECT_EQ(F("NUM_OFIC")->AsString().trimmed(), "OF-SIN-PISTA");
    EXPECT_EQ(
        Valor(QStringLiteral("SELECT NUM_OFIC FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = 3")).AsString(),
        antes);
    SinRechazos();
    Q()->Post();
    EXPECT_EQ(Valor(QStringLiteral("SELECT NUM_OFIC FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = 3"))
                  .AsString()
                  .trimmed(),
              "OF-SIN-PISTA");
    EXPECT_EQ(
        Valor(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO WHERE LOG_TABL = 'NM_ENCAR' AND LOG_TIPO = 'E'"))
            .AsInteger(),
        1);
}

// Without the placements the employee rules keep (not found, or not built for the replaced side),
// the detail row leaves cost centre and placement empty instead of writing 0.
TEST_P(DNmEncarAplicarTest, ADetailRowWithoutKnownPlacementsWritesNoZeros) {
    Parametros("N");
    Nuevo(kDiego, "2021-0027", 7, 10);
    gUbicacionContrato = {};
    gUbicacionReemplazo = {};
    F("COD_ARBO")->Clear();
    F("COD_ARBR")->Clear();
    Q()->Post();
    auto db = Server().OpenDb();
    const Db::TRows filas = Db::Query(
        *db,
        QStringLiteral("SELECT COD_CCOS, COD_ARBO, COD_NIV1, RMT_NIVE, COD_CCOR, COD_ARBR, RMT_NIVR FROM "
                       "NM_DEENC WHERE COD_EMPR = 1 AND COD_EMPL = :E"),
        {{QStringLiteral("E"), kDirector}});
    ASSERT_EQ(filas.size(), 1u);
    for (std::size_t i = 0; i < filas[0].size(); ++i)
        EXPECT_TRUE(filas[0][i].IsNull()) << i;
}

// A delete whose dependent rows cannot be removed is undone whole: the assignment stays in the
// database with its detail row and comes back as the current record.
TEST_P(DNmEncarAplicarTest, ADeleteThatFailsInItsDependentRowsBringsTheRowBack) {
    Parametros("N");
    Nuevo(kDiego, "2021-0027", 10, 10);
    Q()->Post();
    const int numero = F("RMT_ENCA")->AsInteger();
    const QString encargo =
        QStringLiteral("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = %1").arg(numero);
    const QString detalle =
        QStringLiteral("SELECT COUNT(*) FROM NM_DEENC WHERE COD_EMPR = 1 AND COD_EMPL = 79456123");
    ASSERT_EQ(Valor(detalle).AsInteger(), 1);
    const int filas = Q()->RecordCount();
    Rechazar(QStringLiteral("NM_DEENC"), QStringLiteral("DELETE"));
    EXPECT_THROW(Q()->Delete(), Exception);
    SinRechazos();
    EXPECT_EQ(Q()->State(), dsBrowse);
    EXPECT_EQ(Q()->RecordCount(), filas);
    EXPECT_EQ(F("RMT_ENCA")->AsInteger(), numero);
    EXPECT_EQ(Q()->ChangeCount(), 0);
    EXPECT_EQ(Valor(encargo).AsInteger(), 1);
    EXPECT_EQ(Valor(detalle).AsInteger(), 1);
    // Nothing in the way: the delete goes through with its detail row.
    Q()->Delete();
    EXPECT_EQ(Valor(encargo).AsInteger(), 0);
    EXPECT_EQ(Valor(detalle).AsInteger(), 0);
}

// The placement row of an assignment: levels from the tree walk of its node, the previous
// placement from the employee's latest row, a number of its own for each row of the employee.
TEST_P(DNmEncarAplicarTest, ThePlacementRowTakesTheTreeWalkAndTheEmployeesLatestPlacement) {
    ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 3})));
    Sql(QStringLiteral("DELETE FROM AC_UBILA WHERE COD_EMPR = 1 AND COD_EMPL = 1032456789"));
    InsertUbila(*FDtm);
    InsertUbila(*FDtm);
    auto db = Server().OpenDb();
    const Db::TRows filas = Db::Query(
        *db,
        QStringLiteral(
            "SELECT RMT_UBIL, COD_ARBO, RMT_NIVE, ANT_CARB, ANT_RMTN, OBS_ERVA, NRO_RESO, COD_ESTA, "
            "COD_NIV1, ACT_USUA, NRO_CONT FROM AC_UBILA WHERE COD_EMPR = 1 AND COD_EMPL = :E ORDER BY "
            "RMT_UBIL"),
        {{QStringLiteral("E"), kPaula}});
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[0][0].AsInteger(), 1);
    EXPECT_EQ(filas[1][0].AsInteger(), 2);
    for (const auto& r : filas) {
        EXPECT_EQ(r[1].AsInteger(), F("COD_ARBO")->AsInteger());
        EXPECT_EQ(r[2].AsInteger(), F("RMT_NIVE")->AsInteger());
        EXPECT_EQ(r[5].AsString().trimmed(), "ENCARGO");
        EXPECT_EQ(r[7].AsString().trimmed(), "A");
        EXPECT_EQ(r[9].AsString().trimmed(), "DEMO");
        EXPECT_EQ(r[10].AsString().trimmed(), F("NRO_CONT")->AsString().trimmed());
        if (F("NUM_OFIC")->IsNull()) {
            EXPECT_EQ(r[6].AsString().trimmed(), "000");
        }
    }
    // The first row had no earlier placement: its own; the second names the first.
    EXPECT_EQ(filas[0][4].AsInteger(), F("RMT_NIVE")->AsInteger());
    EXPECT_EQ(filas[1][3].AsInteger(), filas[0][1].AsInteger());
    EXPECT_EQ(filas[1][4].AsInteger(), filas[0][2].AsInteger());
    // Level 1 comes from the walk up the tree (the node's own level or an ancestor's).
    ASSERT_FALSE(F("RMT_NIVE")->IsNull());
    EXPECT_NE(filas[0][8].AsInteger(), 0) << "node " << F("RMT_NIVE")->AsInteger();
    EXPECT_EQ(filas[0][8].AsInteger(), FDtm->gNiveles.at(0));
    EXPECT_EQ(FDtm->gNiveles.size(), 7u);
}

// Two clerks change the same assignment: the second save finds it changed and is refused, its
// values overwrite nothing, and the reconcile dialog is the one message.
TEST_P(DNmEncarAplicarTest, TheSecondOfTwoClerksChangingOneAssignmentIsRefused) {
    auto otraConexion = Server().Connect();
    TDtmNmEncar otro;
    otro.SetRemoteServer(otraConexion.get());
    otro.VistaSinForma().FCodUsua = QStringLiteral("DEMO");
    otro.QryNmEncar->Open();
    SClientDataSet* q2 = otro.QryNmEncar;
    ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 3})));
    ASSERT_TRUE(q2->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 3})));
    Q()->Edit();
    q2->Edit();
    F("NUM_OFIC")->SetAsString(QStringLiteral("OF-PRIMERO"));
    q2->FieldByName(QStringLiteral("NUM_OFIC"))->SetAsString(QStringLiteral("OF-SEGUNDO"));
    Q()->Post();
    int dialogos = 0;
    QString mensaje;
    ReconcileDialogHook() = [&](TClientDataSet*, TUpdateKind, const EReconcileError& e) {
        ++dialogos;
        mensaje = e.Message();
        return raCancel;
    };
    EXPECT_THROW(q2->Post(), EAbort); // the dialog said it: no second message
    ReconcileDialogHook() = nullptr;
    EXPECT_EQ(dialogos, 1);
    EXPECT_EQ(mensaje, QStringLiteral("El registro fue modificado o eliminado por otro usuario."));
    EXPECT_EQ(q2->State(), dsEdit);
    EXPECT_EQ(Valor(QStringLiteral("SELECT NUM_OFIC FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = 3"))
                  .AsString()
                  .trimmed(),
              "OF-PRIMERO");
    q2->Cancel();
}

TEST_P(DNmEncarAplicarTest, TheInternalCurriculumRowCopiesTheContract) {
    ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, 3})));
    FDtm->InsertHojaVidaInterna();
    auto db = Server().OpenDb();
    const Db::TRows filas = Db::Query(
        *db,
        QStringLiteral(
            "SELECT NRO_CONT, COD_CCOS, OBS_ERVA, ACT_ESTA, IND_CARG FROM BI_HVINT WHERE COD_EMPR = 1 "
            "AND COD_EMPL = :E"),
        {{QStringLiteral("E"), kPaula}});
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0][0].AsString().trimmed(), "2020-0011");
    EXPECT_EQ(filas[0][1].AsInteger(), 200);
    EXPECT_EQ(filas[0][2].AsString().trimmed(), "ENCARGOS");
    EXPECT_EQ(filas[0][3].AsString().trimmed(), "A");
    EXPECT_EQ(filas[0][4].AsInteger(), 0);
    EXPECT_FALSE(FDtm->QryHVInt->Active());
}

} // namespace

ZEL_SERVER_DB_TESTS(DNmEncarAplicarTest);
