/*
 * Checks how the host's load arguments become the session's variables. The filter text is cut into
 * pieces, of which at most one becomes the query condition, and the version text is split into
 * version and date. SessionArgsFromLoad joins both results with the arguments it passes on and
 * with fixed server identities. The last tests cover the shared session object, which has to be
 * cleared to forget the password, and the reading of process arguments by index.
 */
#include "module/SessionArgs.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A filter text with the pieces it is cut into and the condition chosen from them; an empty filter
// means that no piece qualifies.
struct FilterCase {
    const char* name;
    const char* text;
    QStringList pieces;
    const char* filter;
};

// Blanks and tabs separate words, and double quotes hold a phrase together. The condition is the
// last piece that starts with AND, in either case, and goes on with something other than a letter:
// in the second row the three pieces are abc, AND COD_EMPL = 5 and xyz, and the middle one is
// taken. Unquoted, the same condition falls into four pieces and a bare AND is none. The row with
// R"x( needs its own delimiter because its text contains a parenthesis followed by a quote.
const FilterCase kFilterCases[] = {
    {"one word", "AND", {"AND"}, ""},
    {"quoted condition among words",
     R"(abc "AND COD_EMPL = 5" xyz)",
     {"abc", "AND COD_EMPL = 5", "xyz"},
     "AND COD_EMPL = 5"},
    {"two quoted conditions keep the second",
     R"("AND A = 1" otro "and B = 2")",
     {"AND A = 1", "otro", "and B = 2"},
     "and B = 2"},
    {"no piece beginning with AND", "uno dos tres", {"uno", "dos", "tres"}, ""},
    {"unquoted words are separate pieces", "AND COD_EMPL = 5", {"AND", "COD_EMPL", "=", "5"}, ""},
    {"a name that only starts with AND is no condition", "ANDRADE", {"ANDRADE"}, ""},
    {"condition right after AND without a blank",
     R"x("AND(COD_EMPL=5)")x",
     {"AND(COD_EMPL=5)"},
     "AND(COD_EMPL=5)"},
    {"blanks around and inside the quotes",
     R"(   "  AND X = 'a b'  "   )",
     {"AND X = 'a b'"},
     "AND X = 'a b'"},
    {"a quote in the middle of a word opens a phrase",
     R"(ab"AND X = 1" c)",
     {"ab", "AND X = 1", "c"},
     "AND X = 1"},
    {"an unclosed quote runs to the end", R"(x "AND Y = 2)", {"x", "AND Y = 2"}, "AND Y = 2"},
    {"an empty phrase adds nothing", R"(a "" b)", {"a", "b"}, ""},
    {"tabs separate like blanks", "a\tb", {"a", "b"}, ""},
    {"repeated word", "AND AND", {"AND", "AND"}, ""},
};

TEST(SessionArgs, FilterParse) {
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.name);
        const TFiltroInicial f = ParseFiltroInicial(QString::fromUtf8(c.text));
        EXPECT_EQ(f.piezas, c.pieces);
        EXPECT_EQ(f.filtro, QString::fromUtf8(c.filter));
    }
}

TEST(SessionArgs, VersionSplit) {
    struct Case {
        const char* text;
        const char* version;
        const char* date;
    };
    // The text before the first semicolon is the version and the text up to the next one is the
    // date. Further parts are dropped, and a missing part is empty.
    const Case cases[] = {
        {"1.0;2026-12-27", "1.0", "2026-12-27"},
        {"1.0", "1.0", ""},
        {"1.0;2026-12-27;extra", "1.0", "2026-12-27"},
        {";2026-12-27", "", "2026-12-27"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TVersionCliente v = SplitVersionCliente(QString::fromUtf8(c.text));
        EXPECT_EQ(v.version, QString::fromUtf8(c.version));
        EXPECT_EQ(v.fecha, QString::fromUtf8(c.date));
    }
}

// Fills the load arguments by position, so the order here must follow the fields of
// TLoadArguments. The values differ from one another, so a swapped pair shows up, and the accented
// letter checks that text beyond ASCII survives.
TLoadArguments Arguments(const QString& filter, const QString& version = QStringLiteral("2.3;2026-01-31")) {
    return {QStringLiteral("anything at all"),
            QStringLiteral("SOCKET"),
            QStringLiteral("dato"),
            QStringLiteral("srv:47110"),
            QStringLiteral("DEMO"),
            QStringLiteral("sécret"),
            QStringLiteral("1CSSSSSNNNN"),
            filter,
            version};
}

TEST(SessionArgs, LoadArgumentsMapToTheirVariables) {
    const TSessionArgs s = SessionArgsFromLoad(Arguments(QStringLiteral(R"(x "AND COD_EMPL = 5")")));
    EXPECT_EQ(s.gStTipoConexion, "SOCKET");
    EXPECT_EQ(s.gStDatoLogin, "dato");
    EXPECT_EQ(s.gStServidor, "srv:47110");
    EXPECT_EQ(s.gStArgCodiUsua, "DEMO");
    EXPECT_EQ(s.gStArgPassWord, QStringLiteral("sécret"));
    EXPECT_EQ(s.gStArgTipoUsua, "1CSSSSSNNNN");
    // The list is optional: it has a value only when the filter text holds more than blanks.
    ASSERT_TRUE(s.gSlFiltro.has_value());
    EXPECT_EQ(*s.gSlFiltro, QStringList({"x", "AND COD_EMPL = 5"}));
    EXPECT_EQ(s.gStFiltro, "AND COD_EMPL = 5");
    EXPECT_EQ(s.gStCliVersion, "2.3");
    EXPECT_EQ(s.gStCliDate, "2026-01-31");
    // The server identities do not come from the arguments; they are the same for every load.
    EXPECT_EQ(s.gStServerGUID, "{45A118D2-AAB9-4867-B9E3-5F29926A8275}");
    EXPECT_EQ(s.gStServerName, "QNmEncar.QNmEncarDmr");
    EXPECT_EQ(s.gStServerGUIDNet, "{352BF8CF-5981-4E2C-9BAD-4CCAC93E56E8}");
    EXPECT_EQ(s.gStServerNameNet, "QNmEncarBD.QNmEncar");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(s.gStPublicKeyToken).hasMatch())
        << s.gStPublicKeyToken.toStdString();
}

TEST(SessionArgs, BlankFilterLeavesTheListUnmade) {
    for (const char* filter : {"", "   ", " \t "}) {
        SCOPED_TRACE(filter);
        const TSessionArgs s = SessionArgsFromLoad(Arguments(QString::fromUtf8(filter), QStringLiteral("7")));
        // No list at all, which is not the same as an empty list.
        EXPECT_FALSE(s.gSlFiltro.has_value());
        EXPECT_TRUE(s.gStFiltro.isEmpty());
        // Without a semicolon the whole text "7" is the version, and the date stays empty.
        EXPECT_EQ(s.gStCliVersion, "7");
        EXPECT_TRUE(s.gStCliDate.isEmpty());
    }
}

TEST(SessionArgs, FilterWithoutConditionIsEmptyButListed) {
    const TSessionArgs s = SessionArgsFromLoad(Arguments(QStringLiteral("uno dos")));
    ASSERT_TRUE(s.gSlFiltro.has_value());
    // Both words are kept in the list although neither begins with AND, so a filled list does not
    // imply a condition.
    EXPECT_EQ(s.gSlFiltro->size(), 2);
    EXPECT_TRUE(s.gStFiltro.isEmpty());
}

TEST(SessionArgs, ClearForgetsThePassword) {
    // SessionArgs() gives a reference to the one shared object, so this assignment replaces the
    // session for all later readers until it is cleared.
    SessionArgs() = SessionArgsFromLoad(Arguments({}));
    ASSERT_FALSE(SessionArgs().gStArgPassWord.isEmpty());
    ClearSessionArgs();
    EXPECT_TRUE(SessionArgs().gStArgPassWord.isEmpty());
    // Clearing resets the whole object, the fixed server identities included, and not just the
    // password.
    EXPECT_TRUE(SessionArgs().gStServerGUIDNet.isEmpty());
}

TEST(SessionArgs, HostArgumentReadsTheProcessArguments) {
    EXPECT_EQ(HostArgument(0), QCoreApplication::arguments().value(0));
    // An index past the end or below zero gives empty text rather than an error.
    EXPECT_TRUE(HostArgument(1000).isEmpty());
    EXPECT_TRUE(HostArgument(-1).isEmpty());
}

} // namespace
