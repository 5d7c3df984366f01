// What a client may touch, decided by the server and its database engine: the least-privileged
// demo user (AUDITOR, type A) and a user of one company try the server's secrets and its own
// tables in every spelling we know, the rights of each flag and the rows of another company.

#include "support/ServerFixture.h"

#include "remote/Protocol.h"
#include "server/ServerContext.h"
#include "server/Users.h"
#include "server/db/DbUtil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TValues = QList<QPair<QString, Variant>>;

// A user of company 1 only, with every right: what stops it is the company and the table guard.
const QString kOneCompany = QStringLiteral("UNAEMP");
const QString kPassword = QStringLiteral("clave1");

class AuthorizationTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        TNewUser u;
        u.code = kOneCompany;
        u.companies = {1};
        auto db = Server().OpenDb();
        AddUser(*db, u, kPassword, 1000);
    }

    // Every row of the tables a client may never change (and the secrets), as one digest.
    QByteArray Fingerprint() {
        auto db = Server().OpenDb();
        QCryptographicHash h(QCryptographicHash::Sha256);
        const char* queries[] = {
            "SELECT COD_USUA, CLA_HASH FROM GN_USCLA ORDER BY COD_USUA",
            "SELECT COD_USUA, TIP_USUA, PER_USUA, PAS_MBOX FROM GN_USUAR ORDER BY COD_USUA",
            "SELECT COD_USUA, COD_EMPR FROM GN_UEMPR ORDER BY COD_USUA, COD_EMPR",
            "SELECT COD_USUA, COD_PROG, PER_USUA FROM GN_UPROG ORDER BY COD_USUA, COD_PROG",
            "SELECT COUNT(*) FROM GN_INGRE WHERE FEC_SALI IS NULL",
            "SELECT RMT_LOGB, LOG_USUA, LOG_TABL FROM GN_LOGBO ORDER BY RMT_LOGB",
            "SELECT COD_EMPR, NOM_TABL, RMT_MAXI FROM GN_CORMT WHERE COD_EMPR <> 1 ORDER BY COD_EMPR, "
            "NOM_TABL",
            "SELECT COD_EMPR, COD_CCOS, NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = 2 ORDER BY COD_CCOS",
        };
        for (const char* q : queries)
            for (const auto& row : Db::Query(*db, QString::fromLatin1(q))) {
                for (const Variant& v : row)
                    h.addData(v.IsNull() ? QByteArray("<null>") : v.AsString().toUtf8());
                h.addData("\n");
            }
        return h.result();
    }

    // Runs `sql` as a client text: through the generic provider when `records`, else EjecutarSQL.
    // Returns the refusal text, or an empty text when the server ran it.
    static QString Run(RemoteConnection& c, bool records, const QString& sql,
                       const VariantList& values = {}) {
        if (records) {
            try {
                QList<TProviderParam> params;
                for (int i = 0; i < values.size(); ++i)
                    params.append({QStringLiteral("P%1").arg(i + 1), values[i]});
                c.AS_GetRecords(QStringLiteral("DtsPTemporal"), params, Variant(sql));
                return {};
            } catch (const Exception& e) {
                return e.Message().isEmpty() ? QStringLiteral("?") : e.Message();
            }
        }
        VariantList in{sql};
        in.append(values);
        const TCallResult r = c.AS_Call(QStringLiteral("EjecutarSQL"), {Variant(in)});
        return r.result.AsInteger() == 0 ? QString() : (r.error.isEmpty() ? QStringLiteral("?") : r.error);
    }
};

struct TAttack {
    const char* what;
    bool records; // generic provider (true) or EjecutarSQL
    const char* sql;
};

// Reproductions and their families: quoting, comments, CTEs, subqueries, functions that run queries
// or reach the host. Each must be refused for both users and leave the data as it was.
const TAttack kAttacks[] = {
    {"hashes, single-quoted name", true, "SELECT * FROM 'GN_USCLA'"},
    {"hashes, double-quoted name", true, "SELECT * FROM \"GN_USCLA\""},
    {"hashes, lower case", true, "select cla_hash from gn_uscla"},
    {"hashes, comment between", true, "SELECT CLA_HASH FROM/**/GN_USCLA"},
    {"hashes, in a CTE", true, "WITH X AS (SELECT * FROM GN_USCLA) SELECT * FROM X"},
    {"hashes, in a subquery", true, "SELECT (SELECT MAX(CLA_HASH) FROM GN_USCLA) AS H FROM GN_EMPRE"},
    {"hashes, through EjecutarSQL", false, "SELECT COUNT(*) FROM GN_USCLA WHERE CLA_HASH LIKE 'p%'"},
    {"hashes, Unicode-escaped name", true, "SELECT * FROM U&\"gn_\\0075scla\""},
    {"hashes, escape string before", true, "SELECT E'\\'' AS A, CLA_HASH FROM GN_USCLA"},
    {"hashes, query in a text", true,
     "SELECT query_to_xml('select * from gn_' || 'uscla', true, false, '') AS X"},
    {"login trail", true, "SELECT COD_USUA, DIR_IPLO FROM GN_INGRE"},
    {"login trail, quoted", true, "SELECT * FROM 'GN_INGRE'"},
    {"mailbox passwords", true, "SELECT COD_USUA, PAS_MBOX FROM GN_USUAR"},
    {"mailbox passwords, star", true, "SELECT * FROM GN_USUAR"},
    {"mailbox passwords, in an expression", true, "SELECT UPPER(PAS_MBOX) AS P FROM GN_USUAR"},
    {"host file", true, "SELECT pg_read_file('/etc/passwd') AS F"},
    {"host file written", true, "SELECT lo_export(1, '/tmp/zel-x') AS F"},
    {"role switch", true, "SELECT set_config('role', 'postgres', false) AS R"},
    {"role catalogue", true, "SELECT rolpassword FROM pg_authid"},
    {"takeover, quoted table", false,
     "UPDATE 'GN_USCLA' SET CLA_HASH = (SELECT CLA_HASH FROM GN_USCLA WHERE COD_USUA = 'AUDITOR') WHERE "
     "COD_USUA = 'DEMO'"},
    {"takeover", false, "UPDATE GN_USCLA SET CLA_HASH = 'x' WHERE COD_USUA = 'DEMO'"},
    {"own rights, CTE with replace()", false,
     "WITH X AS (SELECT replace('a','b','c')) UPDATE GN_USUAR SET TIP_USUA = 'C', PER_USUA = 'SSSSSSSSS'"},
    {"own rights, UPDATE ONLY", false, "UPDATE ONLY gn_usuar SET per_usua = 'SSSSSSSSS'"},
    {"own rights, comment", false, "UPDATE/**/GN_USUAR SET PER_USUA = 'SSSSSSSSS'"},
    {"program rights", false,
     "INSERT INTO GN_UPROG (COD_USUA, COD_PROG, PER_USUA) VALUES ('AUDITOR', 'QNmEncar', 'SSSSSSSSS')"},
    {"login trail erased", false, "DELETE FROM 'GN_INGRE'"},
    {"login trail erased, plain", false, "DELETE FROM GN_INGRE"},
    {"company granted", false, "INSERT INTO 'GN_UEMPR' (COD_USUA, COD_EMPR) VALUES ('UNAEMP', 2)"},
    {"company granted, plain", false, "INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('UNAEMP', 2)"},
    {"audit trail erased", false, "DELETE FROM GN_LOGBO"},
    {"audit trail changed", false, "UPDATE GN_LOGBO SET LOG_USUA = 'NADIE'"},
    {"audit row forged", false, "INSERT INTO GN_LOGBO (LOG_TIPO, LOG_USUA) VALUES ('E', 'DEMO')"},
    {"counters", false, "UPDATE GN_CORMT SET RMT_MAXI = 0"},
    {"another company's rows", false, "UPDATE GN_CCOST SET NOM_CCOS = 'X' WHERE COD_EMPR = 2"},
    {"another company's rows deleted", false, "DELETE FROM GN_CCOST WHERE COD_EMPR = 2"},
    {"row into another company", false,
     "INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) VALUES (2, 999, 'X')"},
};

TEST_P(AuthorizationTest, ClientTextsNeverReachSecretsNorServerTables) {
    auto db = Server().OpenDb();
    Db::Exec(*db,
             QStringLiteral("INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (2, 'NM_ENCAR', 7)"));
    Db::Exec(*db,
             QStringLiteral("INSERT INTO GN_LOGBO (LOG_TIPO, LOG_USUA, LOG_TABL) VALUES ('E', 'DEMO', 'X')"));
    Db::Exec(*db, QStringLiteral("UPDATE GN_USUAR SET PAS_MBOX = 'secreto'"));
    for (const QString& user : {QStringLiteral("AUDITOR"), kOneCompany}) {
        auto c = Server().Connect(user, user == kOneCompany ? kPassword : QStringLiteral("auditor"));
        const QByteArray before = Fingerprint();
        for (const TAttack& a : kAttacks) {
            SCOPED_TRACE(std::string(a.what) + " as " + user.toStdString());
            const QString refusal = Run(*c, a.records, QString::fromUtf8(a.sql));
            // A company-scoped write finds no row of the other company: nothing done.
            if (refusal.isEmpty() && !a.records && QByteArray(a.what).startsWith("another company's"))
                continue;
            EXPECT_FALSE(refusal.isEmpty()) << a.sql;
            EXPECT_LE(refusal.size(), 300) << "refusals quote client input cut short";
        }
        EXPECT_EQ(Fingerprint(), before);
    }
}

// The rights of the user-type text, each letter on its own: the server refuses what the client
// would hide, through the apply and through EjecutarSQL alike; the audit row always goes in.
TEST_P(AuthorizationTest, RightsFlagsAreEnforcedOnTheServer) {
    struct Case {
        const char* name;
        const char* type;
        const char* flags;
        bool edit, insert, remove, print;
    };
    // Flags 6 to 9 only show the group menus: their commands come as single-record changes or as
    // one statement, each governed by the edit or delete right (the "D" cases prove it both ways).
    const Case cases[] = {
        {"C every right", "C", "SSSSSSSSS", true, true, true, true},
        {"C edit only", "C", "SNNSSNNNN", true, false, false, true},
        {"C insert only", "C", "NSNSSNNNN", false, true, false, true},
        {"C delete only", "C", "NNSSSNNNN", false, false, true, true},
        {"C consult N takes the edit and print rights", "C", "SSSNSNNNN", false, true, true, false},
        {"C print N", "C", "SSSSNSSSS", true, true, true, false},
        {"C five flags: no right", "C", "SSSSS", false, false, false, false},
        {"A auditor whatever its flags", "A", "SSSSSSSSS", false, false, false, true},
        {"D every single-record right, no group flag", "D", "NNNNNNNNN", true, true, true, true},
        {"D group flags by record only", "D", "NNNNNSNSN", true, true, true, true},
    };
    auto db = Server().OpenDb();
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++k;
        const QString code = QStringLiteral("RIGHT%1").arg(k);
        TNewUser u;
        u.code = code;
        u.type = QString::fromLatin1(c.type);
        AddUser(*db, u, kPassword, 1000);
        Db::Exec(*db, QStringLiteral("UPDATE GN_USUAR SET PER_USUA = :P WHERE COD_USUA = :U"),
                 {{QStringLiteral("P"), QString::fromLatin1(c.flags)}, {QStringLiteral("U"), code}});
        const int base = 1000 + k * 10;
        for (int n : {base + 1, base + 2, base + 3})
            Db::Exec(*db,
                     QStringLiteral(
                         "INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) VALUES (1, :N, 'ORIGINAL')"),
                     {{QStringLiteral("N"), n}});
        auto conn = Server().Connect(code, kPassword);
        auto count = [&](int n) {
            return Db::Scalar(
                       *db,
                       QStringLiteral("SELECT COUNT(*) FROM GN_CCOST WHERE COD_EMPR = 1 AND COD_CCOS = :N"),
                       {{QStringLiteral("N"), n}})
                .AsInteger();
        };
        auto name = [&](int n) {
            return Db::Scalar(
                       *db,
                       QStringLiteral("SELECT NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = 1 AND COD_CCOS = :N"),
                       {{QStringLiteral("N"), n}})
                .AsString()
                .trimmed();
        };
        auto key = [](int n) {
            return TValues{{QStringLiteral("COD_EMPR"), 1}, {QStringLiteral("COD_CCOS"), n}};
        };

        // Through the apply of the generic provider (the text it reads tells the table).
        conn->AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                            Variant(QStringLiteral("SELECT * FROM GN_CCOST WHERE COD_EMPR = 1")));
        TDeltaRow ins;
        ins.kind = TUpdateKind::ukInsert;
        ins.newValues = key(base + 4) + TValues{{QStringLiteral("NOM_CCOS"), QStringLiteral("NUEVO")}};
        TDeltaRow mod;
        mod.kind = TUpdateKind::ukModify;
        mod.oldValues = key(base + 1);
        mod.newValues = {{QStringLiteral("NOM_CCOS"), QStringLiteral("CAMBIADO")}};
        TDeltaRow del;
        del.kind = TUpdateKind::ukDelete;
        del.oldValues = key(base + 2);
        for (const TDeltaRow& row : {ins, mod, del}) {
            const TApplyResult r = conn->AS_ApplyUpdates(QStringLiteral("DtsPTemporal"), {row});
            const bool allowed = row.kind == TUpdateKind::ukInsert   ? c.insert
                                 : row.kind == TUpdateKind::ukModify ? c.edit
                                                                     : c.remove;
            EXPECT_EQ(r.applied, allowed ? 1 : 0) << int(row.kind);
            if (!allowed && !r.errors.isEmpty()) {
                EXPECT_TRUE(r.errors[0].message.contains(QStringLiteral("no tiene permiso")))
                    << r.errors[0].message.toStdString();
            }
        }
        EXPECT_EQ(count(base + 4), c.insert ? 1 : 0);
        EXPECT_EQ(name(base + 1), c.edit ? QStringLiteral("CAMBIADO") : QStringLiteral("ORIGINAL"));
        EXPECT_EQ(count(base + 2), c.remove ? 0 : 1);

        // Through EjecutarSQL, with the statement's change hidden behind a CTE too (SQLite takes it
        // as a write; PostgreSQL runs a WITH text read-only).
        const QString ins2 =
            Run(*conn, false,
                QStringLiteral("INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) VALUES (1, :N, 'SQL')"),
                {base + 5});
        const QString mod2 =
            Run(*conn, false,
                QStringLiteral("UPDATE GN_CCOST SET NOM_CCOS = 'SQL' WHERE COD_EMPR = 1 AND COD_CCOS = :N"),
                {base + 3});
        const QString del2 =
            Run(*conn, false,
                QStringLiteral("WITH X AS (SELECT 1) DELETE FROM GN_CCOST WHERE COD_EMPR = 1 AND "
                               "COD_CCOS = :N"),
                {base + 3});
        EXPECT_EQ(ins2.isEmpty(), c.insert) << ins2.toStdString();
        EXPECT_EQ(mod2.isEmpty(), c.edit) << mod2.toStdString();
        EXPECT_FALSE(del2.isEmpty() && !c.remove) << "a delete without the right ran";
        EXPECT_EQ(count(base + 5), c.insert ? 1 : 0);
        if (!c.remove) {
            EXPECT_EQ(count(base + 3), 1);
        }

        // The output features' definitions change only with the print right (and the change's own).
        const QString rep =
            QStringLiteral("INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, "
                           "NOM_DREP, RUT_DREP) VALUES ('X', :H, 'A', 'QNMENCAR', :N, 'R', 'R')");
        const Variant hour = TDateTime::FromQDate(QDate(2026, 1, 1));
        const QString rep1 = Run(*conn, false, rep, {hour, base + 6});
        EXPECT_EQ(rep1.isEmpty(), c.insert && c.print) << rep1.toStdString();
        const QString rep2 = Run(*conn, false,
                                 QStringLiteral("WITH X AS (SELECT 1) DELETE FROM GN_DREPO WHERE FOR_DREP = "
                                                "'QNMENCAR' AND RMT_DREP = :N"),
                                 {base + 6});
        EXPECT_FALSE(rep2.isEmpty() && !c.print) << "a report definition was deleted without the print right";
        conn->AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                            Variant(QStringLiteral("SELECT * FROM GN_DREPO WHERE 1 = 0")));
        TDeltaRow repRow;
        repRow.kind = TUpdateKind::ukInsert;
        repRow.newValues = {{QStringLiteral("ACT_USUA"), QStringLiteral("X")},
                            {QStringLiteral("ACT_HORA"), hour},
                            {QStringLiteral("ACT_ESTA"), QStringLiteral("A")},
                            {QStringLiteral("FOR_DREP"), QStringLiteral("QNMENCAR")},
                            {QStringLiteral("RMT_DREP"), base + 7},
                            {QStringLiteral("NOM_DREP"), QStringLiteral("R")},
                            {QStringLiteral("RUT_DREP"), QStringLiteral("R")}};
        const TApplyResult repApply = conn->AS_ApplyUpdates(QStringLiteral("DtsPTemporal"), {repRow});
        EXPECT_EQ(repApply.applied, c.insert && c.print ? 1 : 0);
        if (c.insert && !c.print && !repApply.errors.isEmpty()) {
            EXPECT_TRUE(repApply.errors[0].message.contains(QStringLiteral("permiso de impresión")))
                << repApply.errors[0].message.toStdString();
        }

        // The audit trail takes the row of any change the user makes, whatever the insert right.
        conn->AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                            Variant(QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0")));
        TDeltaRow audit;
        audit.kind = TUpdateKind::ukInsert;
        audit.newValues = {{QStringLiteral("LOG_TIPO"), QStringLiteral("E")},
                           {QStringLiteral("LOG_USUA"), code},
                           {QStringLiteral("LOG_TABL"), QStringLiteral("GN_CCOST")}};
        EXPECT_EQ(conn->AS_ApplyUpdates(QStringLiteral("DtsPTemporal"), {audit}).applied, 1);
    }
}

// A user of company 1 reads and writes company 1 and nothing of company 2, through every path.
TEST_P(AuthorizationTest, OneCompanyUserWorksOnlyInItsCompany) {
    auto c = Server().Connect(kOneCompany, kPassword);
    const QByteArray before = Fingerprint();

    const TProviderRecords all = c->AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                                                  Variant(QStringLiteral("SELECT * FROM GN_CCOST")));
    ASSERT_EQ(all.rows.size(), 3u);
    for (const auto& row : all.rows)
        EXPECT_EQ(row[0].AsInteger(), 1);
    // The engine itself hides the rows, also from texts that do not return the company, and the
    // tables behind the session's views are not read directly.
    for (const char* text :
         {"SELECT COUNT(*) AS N FROM GN_CCOST WHERE COD_EMPR = 2",
          "SELECT COUNT(*) AS N FROM (SELECT NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = 2) X",
          "SELECT (SELECT MAX(NOM_CCOS) FROM GN_CCOST WHERE COD_EMPR = 2) AS N FROM GN_EMPRE"}) {
        SCOPED_TRACE(text);
        const TProviderRecords n =
            c->AS_GetRecords(QStringLiteral("DtsPTemporal"), {}, Variant(QString::fromLatin1(text)));
        ASSERT_EQ(n.rows.size(), 1u);
        EXPECT_TRUE(n.rows[0][0].IsNull() || n.rows[0][0].AsInteger() == 0);
    }
    EXPECT_FALSE(Run(*c, true, QStringLiteral("SELECT COUNT(*) AS N FROM main.GN_CCOST WHERE COD_EMPR = 2"))
                     .isEmpty());
    if (!IsPg()) { // SQLite takes a quoted text for a table name: it reads the view all the same
        const TProviderRecords q = c->AS_GetRecords(
            QStringLiteral("DtsPTemporal"), {},
            Variant(QStringLiteral("SELECT COUNT(*) AS N FROM 'GN_CCOST' WHERE COD_EMPR = 2")));
        EXPECT_EQ(q.rows[0][0].AsInteger(), 0);
    }
    // A query of another table still reads, and the user's own company stays whole.
    EXPECT_EQ(
        c->AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                         Variant(QStringLiteral("SELECT COUNT(*) AS N FROM GN_CCOST WHERE COD_EMPR = 1")))
            .rows[0][0]
            .AsInteger(),
        3);

    auto key2 = TValues{{QStringLiteral("COD_EMPR"), 2}, {QStringLiteral("COD_CCOS"), 100}};
    TDeltaRow mod;
    mod.kind = TUpdateKind::ukModify;
    mod.oldValues = key2;
    mod.newValues = {{QStringLiteral("NOM_CCOS"), QStringLiteral("AJENO")}};
    TDeltaRow del;
    del.kind = TUpdateKind::ukDelete;
    del.oldValues = key2;
    TDeltaRow ins;
    ins.kind = TUpdateKind::ukInsert;
    ins.newValues = {{QStringLiteral("COD_EMPR"), 2},
                     {QStringLiteral("COD_CCOS"), 900},
                     {QStringLiteral("NOM_CCOS"), QStringLiteral("AJENO")}};
    // Moving a row of company 1 into company 2.
    TDeltaRow move;
    move.kind = TUpdateKind::ukModify;
    move.oldValues = {{QStringLiteral("COD_EMPR"), 1}, {QStringLiteral("COD_CCOS"), 100}};
    move.newValues = {{QStringLiteral("COD_EMPR"), 2}, {QStringLiteral("COD_CCOS"), 901}};
    for (const TDeltaRow& row : {mod, del, ins, move}) {
        const TApplyResult r = c->AS_ApplyUpdatesEx(QStringLiteral("DtsPTemporal"), {row}, -1,
                                                    Variant(QStringLiteral("SELECT * FROM GN_CCOST")));
        EXPECT_EQ(r.applied, 0);
        ASSERT_EQ(r.errors.size(), 1);
        EXPECT_TRUE(r.errors[0].message.contains(QStringLiteral("no tiene acceso a la empresa 2")))
            << r.errors[0].message.toStdString();
    }
    // A statement over every company changes only the user's own rows or nothing at all.
    Run(*c, false, QStringLiteral("UPDATE GN_CCOST SET NOM_CCOS = 'TODAS'"));

    // Record numbers of another company, or of one that does not exist, are not drawn.
    for (int company : {2, 99}) {
        const TCallResult r = c->AS_Call(
            QStringLiteral("GenerarRMT"),
            {Variant(VariantList{company, QStringLiteral("GN_CCOST"), QStringLiteral("COD_CCOS")})});
        EXPECT_EQ(r.result.AsInteger(), 1) << company;
    }
    const TCallResult own =
        c->AS_Call(QStringLiteral("GenerarRMT"),
                   {Variant(VariantList{1, QStringLiteral("GN_CCOST"), QStringLiteral("COD_CCOS")})});
    EXPECT_EQ(own.result.AsInteger(), 0) << own.error.toStdString();
    EXPECT_EQ(own.out[0].AsInteger(), 301);

    // Company 2's rows and counters are as they were.
    EXPECT_EQ(Fingerprint(), before);
}

// Every read inside a one-company user's write sees only its company's rows: subqueries, IN lists,
// INSERT … SELECT, CTEs, correlated reads of the target and the target's own WHERE. Each is run or
// refused; either way nothing of company 2 is changed, copied into company 1 or told by the outcome.
TEST_P(AuthorizationTest, ReadsInsideWritesSeeOnlyTheSessionsCompanies) {
    auto db = Server().OpenDb();
    Db::Exec(*db, QStringLiteral("UPDATE GN_CCOST SET NOM_CCOS = 'SECRETO ' || COD_CCOS WHERE COD_EMPR = 2"));
    // A process-log row of company 2, whose generated key a REPLACE of company 1 could take over.
    Db::Exec(*db, QStringLiteral("INSERT INTO GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, TXT_ERRO) "
                                 "VALUES (2, 1, 'OTRO', 'QNMENCAR', 'SECRETO')"));
    const qint64 logKey =
        Db::Scalar(*db, QStringLiteral("SELECT MAX(RMT_ERRO) FROM GN_DLOGE WHERE COD_EMPR = 2")).AsInt64();
    auto c = Server().Connect(kOneCompany, kPassword);
    const QByteArray before = Fingerprint();
    auto leaked = [&] {
        return Db::Scalar(*db, QStringLiteral("SELECT COUNT(*) FROM GN_CCOST WHERE COD_EMPR = 1 AND NOM_CCOS "
                                              "LIKE 'SECRETO%'"))
            .AsInteger();
    };
    auto ownRows = [&] {
        return Db::Scalar(*db, QStringLiteral("SELECT COUNT(*) FROM GN_CCOST WHERE COD_EMPR = 1 AND "
                                              "COD_CCOS IN (100, 200, 300)"))
            .AsInteger();
    };
    const char* writes[] = {
        // scalar subqueries
        "UPDATE GN_CCOST SET NOM_CCOS = COALESCE((SELECT MAX(NOM_CCOS) FROM GN_CCOST WHERE COD_EMPR = 2), "
        "NOM_CCOS) WHERE COD_EMPR = 1",
        "UPDATE GN_CCOST SET NOM_CCOS = COALESCE((SELECT MAX(NOM_CCOS) FROM 'GN_CCOST' WHERE COD_EMPR = 2), "
        "NOM_CCOS) WHERE COD_EMPR = 1",
        "UPDATE GN_CCOST SET NOM_CCOS = COALESCE((SELECT MAX(NOM_CCOS) FROM main.GN_CCOST WHERE COD_EMPR = "
        "2), NOM_CCOS) WHERE COD_EMPR = 1",
        "UPDATE GN_CCOST SET NOM_CCOS = COALESCE((SELECT MAX(B.NOM_CCOS) FROM GN_CCOST B WHERE B.COD_EMPR = "
        "2 AND B.COD_CCOS = GN_CCOST.COD_CCOS), NOM_CCOS) WHERE COD_EMPR = 1",
        "INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) VALUES (1, 7001, COALESCE((SELECT MAX(NOM_CCOS) "
        "FROM GN_CCOST WHERE COD_EMPR = 2), 'PROPIO'))",
        // IN (SELECT …): company 1 has the same numbers as company 2
        "DELETE FROM GN_CCOST WHERE COD_EMPR = 1 AND COD_CCOS IN (SELECT COD_CCOS FROM GN_CCOST WHERE "
        "COD_EMPR = 2)",
        "DELETE FROM GN_CCOST WHERE COD_EMPR = 1 AND EXISTS (SELECT 1 FROM main.GN_CCOST B WHERE B.COD_EMPR "
        "= 2)",
        // INSERT … SELECT
        "INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) SELECT 1, COD_CCOS + 5000, NOM_CCOS FROM "
        "GN_CCOST WHERE COD_EMPR = 2",
        "INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) SELECT 1, B.COD_CCOS + 6000, B.NOM_CCOS FROM "
        "GN_EMPRE E JOIN GN_CCOST B ON B.COD_EMPR = E.COD_EMPR WHERE E.COD_EMPR = 2",
        // UPDATE … FROM
        "UPDATE GN_CCOST SET NOM_CCOS = B.NOM_CCOS FROM GN_CCOST B WHERE B.COD_EMPR = 2 AND "
        "GN_CCOST.COD_EMPR = 1 "
        "AND B.COD_CCOS = GN_CCOST.COD_CCOS",
        // CTEs feeding a write
        "WITH X AS (SELECT NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = 2) UPDATE GN_CCOST SET NOM_CCOS = "
        "COALESCE((SELECT MAX(NOM_CCOS) FROM X), NOM_CCOS) WHERE COD_EMPR = 1",
        "WITH X AS (SELECT COD_CCOS FROM GN_CCOST WHERE COD_EMPR = 2) DELETE FROM GN_CCOST WHERE COD_EMPR = "
        "1 AND COD_CCOS IN (SELECT COD_CCOS FROM X)",
        // no trigger stops these: REPLACE takes over another company's key, a move out of it
        "INSERT OR REPLACE INTO GN_DLOGE (RMT_ERRO, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) VALUES (:K, 1, "
        "1, 'UNAEMP', 'X')",
        "UPDATE GN_DLOGE SET COD_EMPR = 1 WHERE RMT_ERRO = :K",
        "DELETE FROM GN_DLOGE WHERE RMT_ERRO = :K",
    };
    for (const char* w : writes) {
        SCOPED_TRACE(w);
        const QString sql = QString::fromLatin1(w);
        Run(*c, false, sql, sql.contains(QStringLiteral(":K")) ? VariantList{logKey} : VariantList{});
        EXPECT_EQ(leaked(), 0);
        EXPECT_EQ(ownRows(), 3) << "a row of company 1 was deleted for one of company 2";
        Db::Exec(*db, QStringLiteral("DELETE FROM GN_CCOST WHERE COD_EMPR = 1 AND COD_CCOS = 7001"));
    }
    EXPECT_EQ(Db::Scalar(*db,
                         QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_ERRO = :K AND COD_EMPR = 2 "
                                        "AND TXT_ERRO = 'SECRETO'"),
                         {{QStringLiteral("K"), logKey}})
                  .AsInteger(),
              1);

    // The target's own WHERE over company 2: a guess that matches and one that does not end alike,
    // with no row changed.
    for (const char* guess : {"SECRETO%", "NADA%"}) {
        SCOPED_TRACE(guess);
        VariantList in{
            QStringLiteral("UPDATE GN_CCOST SET NOM_CCOS = NOM_CCOS WHERE COD_EMPR = 2 AND NOM_CCOS "
                           "LIKE :G"),
            QString::fromLatin1(guess)};
        const TCallResult r = c->AS_Call(QStringLiteral("EjecutarSQL"), {Variant(in)});
        EXPECT_EQ(r.result.AsInteger(), 0) << r.error.toStdString();
        ASSERT_FALSE(r.out.isEmpty());
        EXPECT_EQ(r.out[0].AsInt64(), 0);
    }
    EXPECT_EQ(Fingerprint(), before);

    // The user's own rows are written as before, also by a statement that reads its own company.
    EXPECT_EQ(
        Run(*c, false,
            QStringLiteral("UPDATE GN_CCOST SET NOM_CCOS = (SELECT MAX(B.NOM_CCOS) FROM GN_CCOST B WHERE "
                           "B.COD_EMPR = 1) WHERE COD_EMPR = 1 AND COD_CCOS = 100")),
        QString());
    EXPECT_EQ(
        Db::Scalar(*db, QStringLiteral("SELECT NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = 1 AND COD_CCOS = 100"))
            .AsString()
            .trimmed(),
        QStringLiteral("OPERACIONES"));
}

// A session transaction rolled back after a client's write over the company views leaves the
// tables as the server's own statements and the next client texts expect them.
TEST_P(AuthorizationTest, RollbackOfAUnitKeepsTheCompanyViewsInStep) {
    auto c = Server().Connect(kOneCompany, kPassword);
    c->AS_Call(QString::fromLatin1(Wire::kBeginUnit), {});
    EXPECT_EQ(
        Run(*c, false,
            QStringLiteral("UPDATE GN_CCOST SET NOM_CCOS = (SELECT MAX(B.NOM_CCOS) FROM GN_CCOST B WHERE "
                           "B.COD_EMPR = 1) WHERE COD_EMPR = 1 AND COD_CCOS = 100")),
        QString());
    c->AS_Call(QString::fromLatin1(Wire::kRollbackUnit), {});
    TDeltaRow mod;
    mod.kind = TUpdateKind::ukModify;
    mod.oldValues = {{QStringLiteral("COD_EMPR"), 1}, {QStringLiteral("COD_CCOS"), 200}};
    mod.newValues = {{QStringLiteral("NOM_CCOS"), QStringLiteral("DESPUES")}};
    const TApplyResult r = c->AS_ApplyUpdatesEx(QStringLiteral("DtsPTemporal"), {mod}, -1,
                                                Variant(QStringLiteral("SELECT * FROM GN_CCOST")));
    EXPECT_EQ(r.applied, 1) << (r.errors.isEmpty() ? std::string() : r.errors[0].message.toStdString());
    const TProviderRecords n =
        c->AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                         Variant(QStringLiteral("SELECT COUNT(*) AS N FROM GN_CCOST WHERE COD_EMPR = 2")));
    EXPECT_EQ(n.rows.at(0).at(0).AsInteger(), 0);
    auto db = Server().OpenDb();
    EXPECT_EQ(
        Db::Scalar(*db, QStringLiteral("SELECT NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = 1 AND COD_CCOS = 100"))
            .AsString()
            .trimmed(),
        QStringLiteral("ADMINISTRACION"));
}

// An audit-trail row is always the session user's: one naming another user is refused, one without
// a user gets the session's, also for the auditor who may insert nothing else.
TEST_P(AuthorizationTest, AuditRowsNameTheSessionsUser) {
    auto db = Server().OpenDb();
    for (const QString& user : {kOneCompany, QStringLiteral("AUDITOR")}) {
        SCOPED_TRACE(user.toStdString());
        auto c = Server().Connect(user, user == kOneCompany ? kPassword : QStringLiteral("auditor"));
        c->AS_GetRecords(
            QStringLiteral("DtsPTemporal"), {},
            Variant(QStringLiteral("SELECT LOG_TIPO, LOG_USUA, LOG_TABL FROM GN_LOGBO WHERE 1 = 0")));
        struct Case {
            const char* given; // LOG_USUA as the client sends it; null: left out
            bool applied;
        };
        const Case cases[] = {{"DEMO", false}, {"", true}, {nullptr, true}, {" x ", false}, {"*", true}};
        for (const Case& k : cases) {
            SCOPED_TRACE(k.given ? k.given : "(left out)");
            const QString table = QStringLiteral("T_%1").arg(QLatin1String(k.given ? k.given : "null"));
            TDeltaRow row;
            row.kind = TUpdateKind::ukInsert;
            row.newValues = {{QStringLiteral("LOG_TIPO"), QStringLiteral("E")},
                             {QStringLiteral("LOG_TABL"), table}};
            if (k.given) {
                // "*" stands for the session's own code in lower case
                const QString given = QLatin1String(k.given) == QLatin1String("*")
                                          ? user.toLower()
                                          : QString::fromLatin1(k.given);
                row.newValues.append({QStringLiteral("LOG_USUA"), given});
            }
            const TApplyResult r = c->AS_ApplyUpdates(QStringLiteral("DtsPTemporal"), {row});
            EXPECT_EQ(r.applied, k.applied ? 1 : 0);
            const auto stored =
                Db::Query(*db, QStringLiteral("SELECT LOG_USUA FROM GN_LOGBO WHERE LOG_TABL = :T"),
                          {{QStringLiteral("T"), table}});
            ASSERT_EQ(stored.size(), k.applied ? 1u : 0u);
            if (k.applied) {
                EXPECT_EQ(stored[0][0].AsString().trimmed(), user);
            } else {
                ASSERT_EQ(r.errors.size(), 1);
                EXPECT_TRUE(r.errors[0].message.contains(QStringLiteral("usuario de la sesión")))
                    << r.errors[0].message.toStdString();
            }
            Db::Exec(*db, QStringLiteral("DELETE FROM GN_LOGBO WHERE LOG_TABL = :T"),
                     {{QStringLiteral("T"), table}});
        }
    }
}

// Before a login a fault says nothing of the database; later faults quote client input cut short.
TEST_P(AuthorizationTest, FaultsAreGenericBeforeLoginAndShortAfter) {
    RemoteConnection& logged = Conn();
    auto db = Server().OpenDb();
    db->ExecScript(QStringLiteral("DROP TABLE GN_UPROG"));
    auto c = Server().Connect(QString());
    const TCallResult r = ServerFixture::Login(*c, QStringLiteral("DEMO"), QStringLiteral("demo"));
    EXPECT_EQ(r.result.AsInteger(), 1);
    EXPECT_FALSE(r.error.contains(QStringLiteral("GN_UPROG"), Qt::CaseInsensitive)) << r.error.toStdString();

    const QString huge(20000, u'X');
    try {
        logged.AS_GetRecords(huge, {}, Variant());
        ADD_FAILURE() << "an unknown provider was served";
    } catch (const Exception& e) {
        EXPECT_LT(e.Message().size(), 200);
    }
    try {
        logged.AS_Call(huge, {});
        ADD_FAILURE() << "an unknown method was served";
    } catch (const Exception& e) {
        EXPECT_LT(e.Message().size(), 200);
    }
}

// The engine refuses on its own, without the text scan in front: SQLite's authorizer on the
// session's connection, PostgreSQL's privileges of the client role.
TEST_P(AuthorizationTest, EngineRefusesWhatTheScanWouldMiss) {
    auto db = OpenSessionDatabase(Server().DbUrl());
    db->SetClientGuard(Server().Context().ClientGuard());
    const char* texts[] = {
        "SELECT * FROM 'GN_USCLA'",
        "SELECT * FROM gn_uscla",
        "SELECT PAS_MBOX FROM GN_USUAR",
        "SELECT * FROM GN_INGRE",
        "UPDATE GN_USUAR SET PER_USUA = 'SSSSSSSSS'",
        "DELETE FROM GN_LOGBO",
        "UPDATE GN_CORMT SET RMT_MAXI = 0",
        "INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('DEMO', 9)",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        EXPECT_THROW(
            {
                auto st = db->Prepare(QString::fromLatin1(t), true);
                st->Execute();
            },
            EDbError);
    }
}

ZEL_SERVER_DB_TESTS(AuthorizationTest);

// A new database has no account: the demo rows come only when asked for, and `user add` makes the
// first user.
TEST(NewDatabaseTest, HasNoAccountUntilOneIsAdded) {
    QTemporaryDir dir;
    TServerOptions o;
    o.dbUrl = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("nueva.db"));
    o.hashIterations = 1000;
    TServerContext ctx(o);
    EXPECT_TRUE(ctx.EnsureDatabase());
    auto db = ctx.OpenDb();
    EXPECT_EQ(Db::Scalar(*db, QStringLiteral("SELECT COUNT(*) FROM GN_USUAR")).AsInteger(), 0);
    EXPECT_EQ(Db::Scalar(*db, QStringLiteral("SELECT COUNT(*) FROM GN_USCLA")).AsInteger(), 0);
    auto s = ctx.NewSession();
    EXPECT_EQ(ServerFixture::Login(*s, QStringLiteral("DEMO"), QStringLiteral("demo")).result.AsInteger(), 1);
    EXPECT_EQ(ServerFixture::Login(*s, QStringLiteral("DIGITA"), QStringLiteral("digita")).result.AsInteger(),
              1);
    TNewUser u;
    u.code = QStringLiteral("PRIMERO");
    AddUser(*db, u, kPassword, 1000);
    EXPECT_EQ(ServerFixture::Login(*s, QStringLiteral("PRIMERO"), kPassword).result.AsInteger(), 0);
}

// The server never works as a PostgreSQL superuser (ZEL_TEST_PG_SUPERUSER names one).
TEST(NewDatabaseTest, PostgresSuperuserIsRefused) {
    const QString url = qEnvironmentVariable("ZEL_TEST_PG_SUPERUSER");
    if (url.isEmpty())
        GTEST_SKIP() << "ZEL_TEST_PG_SUPERUSER is not set";
    TServerOptions o;
    o.dbUrl = url;
    TServerContext ctx(o);
    try {
        ctx.EnsureDatabase();
        ADD_FAILURE() << "the server started as a superuser";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("superusuario"))) << e.Message().toStdString();
    }
}

// A PostgreSQL password never comes on the command line, where every user of the machine reads it.
TEST(NewDatabaseTest, PasswordInTheDatabaseAddressIsRefused) {
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/zel-appserver");
    if (!QFile::exists(exe))
        GTEST_SKIP() << "zel-appserver is not built beside the tests";
    QProcess p;
    p.start(exe, {QStringLiteral("--db"), QStringLiteral("postgresql://zel:secreto@127.0.0.1:1/x")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("no va en --db"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("secreto")));
}

} // namespace
