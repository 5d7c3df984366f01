/*
 * Checks SqlClauses, which edits and takes apart SQL as plain text: it adds a condition to the
 * WHERE, replaces the ORDER BY list, and reads out tables, select items and form criteria. Larger
 * cases sit in local tables that a loop runs through, and the row's name or input is printed on
 * failure. Results are compared as whole strings, so blanks and line breaks are part of what is
 * expected. No database takes part and the tests share only the helper S, so they can run in any
 * order.
 */
#include "framework/data/SqlText.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

// The clauses of the queries that forms rebuild: a condition lands in the WHERE of the main
// statement, before GROUP BY / HAVING / ORDER BY / LIMIT, never inside texts, comments or
// sub-selects, and never so that an OR reaches past it.

namespace {

// Decodes as UTF-8, so the two bytes of the ñ used further down become one character. The source
// must stay saved as UTF-8 for the accented cases to hold.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

TEST(SqlClausesTest, InsertConditionPlacesTheConditionInTheMainWhere) {
    struct Case {
        const char* name;
        const char* sql;
        const char* condition;
        const char* expected;
    };
    // The condition goes directly after the last token of FROM or WHERE. In "lines kept" it
    // therefore follows T and the line break before ORDER BY stays, while a break with no clause
    // after it is dropped. AND binds tighter than OR: without the added parentheses, "A = 1 OR A =
    // 2 AND COD_EMPR = 1" would return the A = 1 rows of other companies. A condition holding OR
    // is wrapped even when it stands alone, and a blank one leaves the query as it was.
    const Case kCases[] = {
        {"plain select", "SELECT * FROM NM_ENCAR", "COD_EMPR = 1",
         "SELECT * FROM NM_ENCAR WHERE COD_EMPR = 1"},
        {"trailing line break of the SQL list", "SELECT * FROM NM_ENCAR\r\n", "COD_EMPR = 1",
         "SELECT * FROM NM_ENCAR WHERE COD_EMPR = 1"},
        {"alias", "SELECT * FROM NM_ENCAR E", "E.COD_EMPR = 1",
         "SELECT * FROM NM_ENCAR E WHERE E.COD_EMPR = 1"},
        {"existing WHERE", "SELECT * FROM NM_ENCAR E WHERE E.X = 1", "E.COD_EMPR = 3",
         "SELECT * FROM NM_ENCAR E WHERE E.X = 1 AND E.COD_EMPR = 3"},
        {"ORDER BY", "SELECT * FROM T ORDER BY A", "B = 1", "SELECT * FROM T WHERE B = 1 ORDER BY A"},
        {"lines kept", "SELECT A\r\nFROM T\r\nORDER BY A\r\n", "B = 1",
         "SELECT A\r\nFROM T WHERE B = 1\r\nORDER BY A\r\n"},
        {"lower case keywords", "select * from t order by a", "B = 1",
         "select * from t WHERE B = 1 order by a"},
        {"GROUP BY and HAVING",
         "SELECT A, COUNT(*) FROM T WHERE C = 2 GROUP BY A HAVING COUNT(*) > 1 ORDER BY A", "B = 1",
         "SELECT A, COUNT(*) FROM T WHERE C = 2 AND B = 1 GROUP BY A HAVING COUNT(*) > 1 ORDER BY A"},
        {"sub-select in WHERE", "SELECT * FROM T WHERE A IN (SELECT A FROM U WHERE X = 1 ORDER BY A)",
         "B = 1", "SELECT * FROM T WHERE A IN (SELECT A FROM U WHERE X = 1 ORDER BY A) AND B = 1"},
        {"sub-select in FROM", "SELECT * FROM (SELECT A FROM U WHERE X = 1) Q ORDER BY A", "B = 1",
         "SELECT * FROM (SELECT A FROM U WHERE X = 1) Q WHERE B = 1 ORDER BY A"},
        {"keywords inside a text", "SELECT * FROM T WHERE N = ' ORDER BY x'", "B = 1",
         "SELECT * FROM T WHERE N = ' ORDER BY x' AND B = 1"},
        {"keywords inside a comment", "SELECT * FROM T -- ORDER BY A", "B = 1",
         "SELECT * FROM T WHERE B = 1 -- ORDER BY A"},
        {"column named like a keyword", "SELECT E.ORDER_NO FROM T E ORDER BY E.ORDER_NO", "B = 1",
         "SELECT E.ORDER_NO FROM T E WHERE B = 1 ORDER BY E.ORDER_NO"},
        {"existing WHERE with OR", "SELECT * FROM T WHERE A = 1 OR A = 2", "COD_EMPR = 1",
         "SELECT * FROM T WHERE (A = 1 OR A = 2) AND COD_EMPR = 1"},
        {"condition with OR", "SELECT * FROM T", "A = 1 OR 1 = 1", "SELECT * FROM T WHERE (A = 1 OR 1 = 1)"},
        {"LIMIT", "SELECT * FROM T ORDER BY A LIMIT 5", "B = 1",
         "SELECT * FROM T WHERE B = 1 ORDER BY A LIMIT 5"},
        {"trailing semicolon", "SELECT * FROM T;", "B = 1", "SELECT * FROM T WHERE B = 1;"},
        {"update", "UPDATE T SET X = 1", "COD_EMPR = 1", "UPDATE T SET X = 1 WHERE COD_EMPR = 1"},
        {"empty condition", "SELECT * FROM T ORDER BY A", "  ", "SELECT * FROM T ORDER BY A"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(SqlClauses::InsertCondition(S(c.sql), S(c.condition)), S(c.expected)) << c.name;

    // A WHERE put at the end of a UNION would filter the second SELECT and not the first, so the
    // call must throw and not return a half-filtered query.
    EXPECT_THROW(SqlClauses::InsertCondition(S("SELECT A FROM T UNION SELECT A FROM U"), S("B = 1")),
                 Exception);
}

// A line comment before the next clause keeps the condition out of it: before, the condition
// landed behind "-- x" and every company's rows came back.
TEST(SqlClausesTest, CommentsNeverSwallowTheConditionAndUnsafeTextsAreRefused) {
    EXPECT_EQ(SqlClauses::InsertCondition(S("SELECT * FROM T -- x\nORDER BY A"), S("COD_EMPR = 1")),
              S("SELECT * FROM T WHERE COD_EMPR = 1 -- x\nORDER BY A"));
    // The same with an existing WHERE and a Windows line break: the comment and its \r\n stay
    // together after the condition.
    EXPECT_EQ(SqlClauses::InsertCondition(S("SELECT * FROM T WHERE A = 1 -- x\r\nORDER BY A"), S("B = 2")),
              S("SELECT * FROM T WHERE A = 1 AND B = 2 -- x\r\nORDER BY A"));
    EXPECT_EQ(SqlClauses::InsertCondition(S("SELECT * FROM T /* lista */ GROUP BY A"), S("B = 2")),
              S("SELECT * FROM T WHERE B = 2 /* lista */ GROUP BY A"));
    // Unlike InsertCondition, SetOrderBy is expected to drop a comment that stands between the
    // last token and the ORDER BY it replaces.
    EXPECT_EQ(SqlClauses::SetOrderBy(S("SELECT * FROM T -- x\nORDER BY A"), S("B")),
              S("SELECT * FROM T ORDER BY B"));
    // Quoted texts with comment marks, doubled quotes and accents are texts, not comments.
    EXPECT_EQ(
        SqlClauses::InsertCondition(S("SELECT * FROM T WHERE N = 'a -- b''c' ORDER BY A"), S("B = 'ñ'")),
        S("SELECT * FROM T WHERE N = 'a -- b''c' AND B = 'ñ' ORDER BY A"));

    struct Refused {
        const char* name;
        const char* sql;
        const char* condition;
    };
    // In these rows the end of a text, comment or parenthesis can't be settled, or the condition
    // would change what surrounds it. "1 = 1) OR (1 = 1" has as many opening as closing marks, so
    // counting isn't enough: it closes a parenthesis it never opened, and wrapped it would read (1
    // = 1) OR (1 = 1). "B = 1 --" would turn the ORDER BY behind it into a comment. In the E''
    // row, C++ yields a single backslash before the quote, which in PostgreSQL keeps the text
    // open.
    const Refused kRefused[] = {
        {"open text in the query", "SELECT * FROM T WHERE N = 'abc", "B = 1"},
        {"open block comment", "SELECT * FROM T /* ORDER BY A", "B = 1"},
        {"unbalanced parenthesis", "SELECT * FROM T WHERE (A = 1", "B = 1"},
        {"escape string", "SELECT * FROM T WHERE N = E'a\\' ORDER BY A", "B = 1"},
        {"dollar quote", "SELECT * FROM T WHERE N = $$a$$", "B = 1"},
        {"line comment in the condition", "SELECT * FROM T ORDER BY A", "B = 1 --"},
        {"closing parenthesis in the condition", "SELECT * FROM T WHERE A = 1", "1 = 1) OR (1 = 1"},
        {"open text in the condition", "SELECT * FROM T", "N = 'x"},
    };
    for (const Refused& r : kRefused)
        EXPECT_THROW(SqlClauses::InsertCondition(S(r.sql), S(r.condition)), Exception) << r.name;
    // An empty result means that no problem was found; the doubled quote is one quote inside the
    // text and doesn't end it.
    EXPECT_TRUE(SqlClauses::SafetyProblem(S("SELECT 'a''b' FROM T")).isEmpty());
    // Each comment is replaced by one blank, so words on both sides can't run together: the blanks
    // around the block comment plus its replacement make three. The line break that ends a line
    // comment stays.
    EXPECT_EQ(SqlClauses::StripComments(S("A = '--x' -- y\nAND /* z */ B = 1")),
              S("A = '--x'  \nAND   B = 1"));
}

TEST(SqlClausesTest, SetOrderByReplacesAddsOrRemovesTheList) {
    EXPECT_EQ(SqlClauses::SetOrderBy(S("SELECT * FROM T WHERE A = 1 ORDER BY A"), S("E.B DESC")),
              S("SELECT * FROM T WHERE A = 1 ORDER BY E.B DESC"));
    EXPECT_EQ(SqlClauses::SetOrderBy(S("SELECT * FROM T\r\n"), S("B")), S("SELECT * FROM T ORDER BY B"));
    // Only the list between ORDER BY and LIMIT is exchanged.
    EXPECT_EQ(SqlClauses::SetOrderBy(S("SELECT * FROM T ORDER BY A LIMIT 5"), S("B")),
              S("SELECT * FROM T ORDER BY B LIMIT 5"));
    // An empty list removes the whole clause together with the blank before it.
    EXPECT_EQ(SqlClauses::SetOrderBy(S("SELECT * FROM T ORDER BY A"), QString()), S("SELECT * FROM T"));
}

TEST(SqlClausesTest, FromTablesGivesEachTableAndItsAlias) {
    struct Case {
        const char* sql;
        QStringList expected; // table/alias
    };
    // The slash stays when one side is empty: "NM_ENCAR/" has no alias, and "/Q" is a sub-select
    // that has an alias but no table name. U and V inside that sub-select aren't reported, and
    // ORDER after a table must not be taken for its alias.
    const Case kCases[] = {
        {"SELECT * FROM NM_ENCAR", {"NM_ENCAR/"}},
        {"SELECT * FROM NM_ENCAR E WHERE E.X = 1", {"NM_ENCAR/E"}},
        {"SELECT * FROM NM_ENCAR AS E", {"NM_ENCAR/E"}},
        {"select a.cod_empl, b.nom_empl from nm_encar a, bi_emple b", {"nm_encar/a", "bi_emple/b"}},
        {"SELECT * FROM NM_ENCAR E INNER JOIN BI_EMPLE B ON (E.COD_EMPL = B.COD_EMPL) WHERE E.X = 1",
         {"NM_ENCAR/E", "BI_EMPLE/B"}},
        {"SELECT * FROM (SELECT A FROM U, V) Q", {"/Q"}},
        {"SELECT * FROM NM_ENCAR ORDER BY COD_EMPL", {"NM_ENCAR/"}},
        {"SELECT 1", {}},
    };
    for (const Case& c : kCases) {
        QStringList got;
        for (const SqlClauses::TTableRef& t : SqlClauses::FromTables(S(c.sql)))
            got << t.table + QLatin1Char('/') + t.alias;
        EXPECT_EQ(got, c.expected) << c.sql;
    }
}

TEST(SqlClausesTest, ListsItemsAndCriteriaTexts) {
    // Commas inside parentheses or quotes don't separate items, and the outer blanks of an item
    // are removed.
    EXPECT_EQ(SqlClauses::SplitList(S(" a.x, COALESCE(b, c) d, 'x,y' ")),
              (QStringList{S("a.x"), S("COALESCE(b, c) d"), S("'x,y'")}));
    // An empty text gives an empty list, not a list with one empty item as QString::split would.
    EXPECT_EQ(SqlClauses::SplitList(QString()), QStringList());
    // The FROM of the nested select doesn't end the list; the one outside the parentheses does.
    EXPECT_EQ(SqlClauses::SelectList(S("SELECT a, (SELECT MAX(b) FROM U) m FROM T")),
              S("a, (SELECT MAX(b) FROM U) m"));

    struct Item {
        const char* item;
        const char* expression;
    };
    // A leading DISTINCT and a trailing alias are cut off, with or without AS. The last word isn't
    // always an alias: END closes the CASE and NULL belongs to IS NULL, so both stay.
    const Item kItems[] = {
        {"DISTINCT a.cod_empl", "a.cod_empl"},
        {"a.cod_empl", "a.cod_empl"},
        {"x AS y", "x"},
        {"x y", "x"},
        {"COALESCE(a, b) c", "COALESCE(a, b)"},
        {"CASE WHEN a = 1 THEN 'x' ELSE 'y' END", "CASE WHEN a = 1 THEN 'x' ELSE 'y' END"},
        {"a IS NULL", "a IS NULL"},
    };
    for (const Item& i : kItems)
        EXPECT_EQ(SqlClauses::SelectItemExpression(S(i.item)), S(i.expression)) << i.item;

    struct Crit {
        const char* text;
        const char* condition;
        const char* orderBy;
    };
    // A leading WHERE or AND is removed in any case, and the text is divided at an ORDER BY
    // outside quotes. Parentheses stay as given, and a part that is absent comes back empty.
    const Crit kCrit[] = {
        {" where  (UPPER(NOM_EMPL) like UPPER('abc')) and (COD_EMPL=5) order by E.COD_EMPL ASC,E.NOM_EMPL "
         "DESC",
         "(UPPER(NOM_EMPL) like UPPER('abc')) and (COD_EMPL=5)", "E.COD_EMPL ASC,E.NOM_EMPL DESC"},
        {" AND 1=0", "1=0", ""},
        {" WHERE 1=0", "1=0", ""},
        {" order by A", "", "A"},
        {" and (N = 'order by')", "(N = 'order by')", ""},
        {"", "", ""},
    };
    for (const Crit& c : kCrit) {
        const SqlClauses::TCriteriaText t = SqlClauses::SplitCriteria(S(c.text));
        EXPECT_EQ(t.condition, S(c.condition)) << c.text;
        EXPECT_EQ(t.orderBy, S(c.orderBy)) << c.text;
    }

    // The first and last parentheses of "(a) and (b)" aren't a pair, so an outer pair is added.
    // "(a or b)" is already enclosed as a whole and only loses its outer blanks.
    EXPECT_EQ(SqlClauses::Parenthesize(S("(a) and (b)")), S("((a) and (b))"));
    EXPECT_EQ(SqlClauses::Parenthesize(S(" (a or b) ")), S("(a or b)"));
    EXPECT_TRUE(SqlClauses::HasTopLevelOr(S("a = 1 or b = 2")));
    // An OR inside parentheses or inside a text doesn't count, since it can't reach past its
    // surroundings.
    EXPECT_FALSE(SqlClauses::HasTopLevelOr(S("(a = 1 or b = 2) and N = ' or '")));
}
