/*
 * Feeds literal SQL to the parser and to the code built on it, and compares the results with
 * expectations written out beside the input. SqlText::Parse gives a TParsed that Rewrite and
 * SingleFromTable then take, so a parsing mistake also shows in their tests. ClientSql::Check and
 * Adapt take the raw text instead: Check answers by throwing, Adapt by returning the text for a
 * dialect. Date texts and password hashes are covered at the end. No database is opened, as a
 * dialect is built from its kind alone.
 */
#include "server/db/SqlText.h"
#include "server/ClientSql.h"
#include "server/Passwords.h"
#include "server/db/DbConnection.h"

#include <gtest/gtest.h>

namespace {

// Parameter names come out in upper case, once each, in the order of first appearance: :P_A, :p_b,
// :P_A gives P_A, P_B. A colon inside quotes, a comment or a $$ body starts no name, and neither
// does the double colon of a cast.
TEST(SqlTextTest, NamedParametersSkipQuotesCommentsAndCasts) {
    struct Case {
        const char* sql;
        QStringList names;
        int statements;
        const char* first;
    };
    // A closing semicolon adds no statement, while text after one does, so "UPDATE ...; DELETE
    // ..." counts 2. Empty text counts 0 and has no keyword. An opening parenthesis is passed over
    // to find the first keyword.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :P_A AND B = :p_b OR A = :P_A", {"P_A", "P_B"}, 1, "SELECT"},
        {"SELECT ':NO', \":NO2\" FROM T -- :NO3\n WHERE X = :YES /* :NO4 */", {"YES"}, 1, "SELECT"},
        {"SELECT X::text, 'it''s :NO' FROM T WHERE Y = :Y;", {"Y"}, 1, "SELECT"},
        {"UPDATE T SET A = 1; DELETE FROM T", {}, 2, "UPDATE"},
        {"  (SELECT 1)", {}, 1, "SELECT"},
        {"", {}, 0, ""},
        {"SELECT $$ ; :NO $$ FROM T", {}, 1, "SELECT"},
    };
    for (const Case& c : cases) {
        const SqlText::TParsed p = SqlText::Parse(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.paramNames, c.names) << c.sql;
        EXPECT_EQ(p.statementCount, c.statements) << c.sql;
        EXPECT_EQ(p.firstKeyword, QString::fromLatin1(c.first)) << c.sql;
    }
}

TEST(SqlTextTest, RewriteGivesARepeatedNameOnePlaceholder) {
    const SqlText::TParsed p = SqlText::Parse(QStringLiteral("A = :X OR B = :Y OR C = :x"));
    // The callback gets the zero-based index of the distinct name, not of the occurrence. :X is 0
    // and becomes $1, :Y is 1 and becomes $2, and :x folds to X, so it gets $1 again.
    EXPECT_EQ(SqlText::Rewrite(p, [](int i) { return QStringLiteral("$%1").arg(i + 1); }),
              QStringLiteral("A = $1 OR B = $2 OR C = $1"));
}

// The table name comes back in upper case and without its alias. A comma list, a join or a missing
// FROM gives an empty text. A FROM inside a subquery of the select list does not count, so the
// fourth case gives A and not B.
TEST(SqlTextTest, SingleFromTableOnlyForOneTable) {
    struct Case {
        const char* sql;
        const char* table;
    };
    const Case cases[] = {
        {"SELECT * FROM GN_LOGBO WHERE 1 = 0", "GN_LOGBO"},
        {"select cod_usua from gn_usuar", "GN_USUAR"},
        {"SELECT E.* FROM NM_ENCAR E WHERE E.COD_EMPR = 1 ORDER BY 1", "NM_ENCAR"},
        {"SELECT (SELECT MAX(X) FROM B) FROM A", "A"},
        {"SELECT * FROM GN_ANIVE AN, GN_NIVEL NV WHERE 1 = 1", ""},
        {"SELECT * FROM A JOIN B ON A.X = B.X", ""},
        {"SELECT 1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlText::SingleFromTable(SqlText::Parse(QString::fromUtf8(c.sql))),
                  QString::fromLatin1(c.table))
            << c.sql;
}

TEST(SqlTextTest, ClientTextRules) {
    const QStringList reserved{QStringLiteral("GN_USCLA")};
    const QStringList readOnly{QStringLiteral("GN_USUAR")};
    struct Case {
        const char* sql;
        // Records admits only queries, WITH included, whereas Execute also takes the statements
        // that change data.
        ClientSql::TUse use;
        const char* refusal; // empty: accepted
    };
    using U = ClientSql::TUse;
    // A reserved table is refused even for reading and in lower case. A read-only table may be
    // selected from but not changed, and DELETE is caught there with or without the word FROM.
    const Case cases[] = {
        {"SELECT * FROM GN_EMPRE", U::Records, ""},
        {"WITH X AS (SELECT 1 A) SELECT * FROM X", U::Records, ""},
        {"DELETE FROM GN_NOTAS", U::Records, "Solo se permiten consultas (SELECT) para leer registros."},
        {"SELECT 1; SELECT 2", U::Records, "Solo se permite una sentencia SQL por solicitud."},
        {"   ", U::Execute, "La sentencia SQL está vacía."},
        {"UPDATE GN_NOTAS SET TEM_NOTA = :T", U::Execute, ""},
        {"CREATE TABLE X (A INTEGER)", U::Execute,
         "La sentencia SQL no está permitida: solo se admiten SELECT, INSERT, UPDATE y DELETE."},
        {"DROP TABLE GN_NOTAS", U::Execute,
         "La sentencia SQL no está permitida: solo se admiten SELECT, INSERT, UPDATE y DELETE."},
        {"PRAGMA writable_schema = 1", U::Execute,
         "La sentencia SQL no está permitida: solo se admiten SELECT, INSERT, UPDATE y DELETE."},
        {"ATTACH DATABASE 'x.db' AS X", U::Execute,
         "La sentencia SQL no está permitida: solo se admiten SELECT, INSERT, UPDATE y DELETE."},
        {"SELECT * FROM gn_uscla", U::Records,
         "La sentencia SQL no está permitida: la tabla GN_USCLA es de uso reservado del servidor."},
        {"UPDATE GN_USUAR SET PER_USUA = 'SSSSSSSSS'", U::Execute,
         "La sentencia SQL no está permitida: la tabla GN_USUAR solo se modifica desde el servidor."},
        {"DELETE GN_USUAR WHERE 1 = 1", U::Execute,
         "La sentencia SQL no está permitida: la tabla GN_USUAR solo se modifica desde el servidor."},
        {"SELECT NOM_USUA FROM GN_USUAR", U::Execute, ""},
    };
    for (const Case& c : cases) {
        // Stays empty when Check returns without throwing, so the one comparison below covers
        // accepted and refused statements alike.
        QString refusal;
        try {
            ClientSql::Check(QString::fromUtf8(c.sql), c.use, reserved, readOnly);
        } catch (const Exception& e) {
            refusal = e.Message();
        }
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal)) << c.sql;
    }
}

// A DELETE without FROM gains it in both dialects. A table alias gains AS only for SQLite, whose
// grammar demands the word in UPDATE and DELETE; PostgreSQL takes the alias bare. Line breaks in
// the statement are kept.
TEST(SqlTextTest, DialectAdaptsDeleteAndUpdateForms) {
    const TDialect sqlite(TDialectKind::Sqlite), pg(TDialectKind::Postgres);
    struct Case {
        const char* sql;
        const char* sqliteForm;
        const char* pgForm;
    };
    const Case cases[] = {
        {"DELETE\r\nNM_ENCAR WHERE COD_EMPR = :A", "DELETE\r\nFROM NM_ENCAR WHERE COD_EMPR = :A",
         "DELETE\r\nFROM NM_ENCAR WHERE COD_EMPR = :A"},
        {"DELETE FROM NM_ENCAR MNTB\r\nWHERE EXISTS(SELECT 1)",
         "DELETE FROM NM_ENCAR AS MNTB\r\nWHERE EXISTS(SELECT 1)",
         "DELETE FROM NM_ENCAR MNTB\r\nWHERE EXISTS(SELECT 1)"},
        {"UPDATE NM_ENCAR E SET X = 1", "UPDATE NM_ENCAR AS E SET X = 1", "UPDATE NM_ENCAR E SET X = 1"},
        {"UPDATE NM_ENCAR SET X = 1", "UPDATE NM_ENCAR SET X = 1", "UPDATE NM_ENCAR SET X = 1"},
        {"SELECT 1", "SELECT 1", "SELECT 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClientSql::Adapt(QString::fromUtf8(c.sql), sqlite), QString::fromUtf8(c.sqliteForm))
            << c.sql;
        EXPECT_EQ(ClientSql::Adapt(QString::fromUtf8(c.sql), pg), QString::fromUtf8(c.pgForm)) << c.sql;
    }
}

TEST(SqlTextTest, DateTextsRoundTrip) {
    // A leap day one second and a bit before midnight, so a slip in the calendar or a rounding up
    // would change the date.
    const TDateTime d = TDateTime::FromQDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    EXPECT_EQ(TDialect::DateTimeText(d), QStringLiteral("2024-02-29 23:59:58"));
    TDateTime back;
    // A fraction of a second is accepted on reading and does not show when the value is written
    // back: 58.123456 gives 58.
    ASSERT_TRUE(TDialect::ParseDateTimeText(QStringLiteral("2024-02-29 23:59:58.123456"), back));
    EXPECT_EQ(TDialect::DateTimeText(back), QStringLiteral("2024-02-29 23:59:58"));
    ASSERT_TRUE(TDialect::ParseDateTimeText(QStringLiteral("2024-02-29"), back));
    EXPECT_EQ(back, TDateTime::FromQDate(QDate(2024, 2, 29)));
    // Has the right shape but names no real day, so checking the digits alone would not be enough.
    // The day-first form after it is refused as well.
    EXPECT_FALSE(TDialect::ParseDateTimeText(QStringLiteral("2024-02-30"), back));
    EXPECT_FALSE(TDialect::ParseDateTimeText(QStringLiteral("29/02/2024"), back));
}

TEST(PasswordsTest, HashIsSaltedAndVerifies) {
    const QString a = Passwords::Hash(QStringLiteral("clave"), 1000);
    const QString b = Passwords::Hash(QStringLiteral("clave"), 1000);
    // The salt makes two hashes of one password differ, so a stored hash can be checked only
    // through Verify, never by hashing again and comparing.
    EXPECT_NE(a, b);
    EXPECT_TRUE(Passwords::Verify(QStringLiteral("clave"), a));
    EXPECT_FALSE(Passwords::Verify(QStringLiteral("Clave"), a));
    // A stored value that is not in the hash format fails even when it equals the password. One
    // with the right prefix but unreadable fields gives false too, rather than an exception.
    EXPECT_FALSE(Passwords::Verify(QStringLiteral("clave"), QStringLiteral("clave")));
    EXPECT_FALSE(Passwords::Verify(QStringLiteral("clave"), QStringLiteral("pbkdf2-sha256$x$y$z")));
}

} // namespace
