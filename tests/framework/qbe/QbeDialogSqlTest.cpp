/*
 * Checks how typed filter expressions become a SQL condition, a list of bound parameters and an
 * order clause, with no dialog opened. Each test fills the expression of one or more offered
 * columns, passes the list to QbeAsignarSQL with a table prefix, a date format and format
 * settings, and compares the text and the parameters that come back. Params flattens the
 * parameters into strings so that name, value, type and order are compared at once. Input that
 * cannot be read is expected as an EQbeCriterio carrying the row. The helpers build fresh data at
 * each call, so no state passes from one test to another.
 */
#include "framework/qbe/UQbeDialogSql.h"

#include <gtest/gtest.h>

// What the criteria dialog makes of the expressions typed in its rows: the condition text, whose
// only inputs are the offered columns and a fixed set of operators, and the bound values.

namespace {

// Literals such as "Inés" and "Se espera un número." hold accented letters, so they must be
// decoded as UTF-8 to match what the code returns.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The fourth value is the expression typed in the row; left out, it is empty and the row gives no
// condition.
TArCampos Campo(const char* name, const char* label, const char* type, const QString& e = {}) {
    return {S(name), S(label), S(type), e};
}

// The order matters: Case::row and Refusal::row are indexes into this list, so a new column
// belongs at the end. Text, integer, date and memo types are each present, and the last column
// already carries a qualifier, to show that the table prefix is not put before it.
QList<TArCampos> Campos() {
    return {Campo("NOM_EMPL", "Nombre", "S"), Campo("COD_EMPL", "Empleado", "I"),
            Campo("FEC_INIC", "Inicio", "D"), Campo("OBS_ERVA", "Observaciones", "M"),
            Campo("E.TIP_ENCA", "Tipo", "S")};
}

// The decimal comma is what makes "1,5" in a number row read as 1.5. The date separator is taken
// from the format, so that both agree.
TFormatSettings Fs(const char* dateFormat = "dd/mm/yyyy") {
    TFormatSettings fs; // decimal comma, as the session of the demo
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    fs.ShortDateFormat = S(dateFormat);
    // The first character that is not a letter becomes the separator: '-' for "yyyy-mm-dd", '/'
    // for "dd/mm/yyyy". A format such as "yyyymmdd" has none, and the separator then keeps the
    // value TFormatSettings gave it.
    for (QChar c : fs.ShortDateFormat)
        if (!c.isLetter()) {
            fs.DateSeparator = c;
            break;
        }
    return fs;
}

// "name=value" of each parameter; dates as yyyy-mm-dd, and the value's type after a colon.
QStringList Params(const TParams& params) {
    QStringList out;
    for (const auto& p : params) {
        QString v;
        QString type;
        // The type is part of the result because a number bound as text would otherwise look the
        // same as one bound as an integer. Any type without a case of its own is reported as
        // "int".
        switch (p->DataType()) {
        case TFieldType::ftDate:
            // One fixed format, whatever the row was typed in, lets the expected values stay the
            // same across date formats.
            v = FormatDateTime(QStringLiteral("yyyy-mm-dd"), p->AsDateTime());
            type = QStringLiteral("date");
            break;
        case TFieldType::ftString:
            v = p->AsString();
            type = QStringLiteral("text");
            break;
        case TFieldType::ftFloat:
            // QString::number writes a decimal point whatever the session's separator, so "1,5"
            // typed is expected as "QBE_1=1.5:float".
            v = QString::number(p->AsFloat());
            type = QStringLiteral("float");
            break;
        default:
            v = p->AsString();
            type = QStringLiteral("int");
        }
        out << p->Name() + QLatin1Char('=') + v + QLatin1Char(':') + type;
    }
    return out;
}

struct Case {
    const char* name;
    int row; // index in Campos()
    const char* expression;
    const char* condition; // "" when the row gives none
    // Compared as a whole list with the output of Params, so count and order matter too; empty
    // means that nothing may be bound.
    std::vector<const char*> params;
};

// Each condition is wrapped in its own parentheses and its parameters are numbered from QBE_1 in
// the order they appear. For "(= 5 or = 7) and not = 6", the values 5, 7 and 6 become QBE_1, QBE_2
// and QBE_3, and the typed group stays inside the outer pair. A comma depends on its place: "IN
// (1,2)" binds two integers, while "1,5" alone binds one float. A date that still holds mask
// letters, even at just one end of a range, drops the whole condition without an error.
const Case kCases[] = {
    // Text rows: a bare text is a search without regard to case; a numeric text compares exactly.
    {"text bare like", 0, "abc", "(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1))", {"QBE_1=abc:text"}},
    {"text wildcards stay", 0, "ger%", "(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1))", {"QBE_1=ger%:text"}},
    {"text equal", 0, "= 'X'", "(NM_ENCAR.NOM_EMPL = :QBE_1)", {"QBE_1=X:text"}},
    {"text numeric", 0, "123", "(NM_ENCAR.NOM_EMPL = :QBE_1)", {"QBE_1=123:text"}},
    {"text list",
     0,
     "in ('A','B')",
     "(NM_ENCAR.NOM_EMPL IN (:QBE_1, :QBE_2))",
     {"QBE_1=A:text", "QBE_2=B:text"}},
    {"text not equal", 0, "<> 'A'", "(NM_ENCAR.NOM_EMPL <> :QBE_1)", {"QBE_1=A:text"}},
    {"text null any case", 0, "is null", "(NM_ENCAR.NOM_EMPL IS NULL)", {}},
    {"text like", 0, "LIKE 'ab%'", "(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1))", {"QBE_1=ab%:text"}},
    {"text not like",
     0,
     "not like 'ab%'",
     "(UPPER(NM_ENCAR.NOM_EMPL) NOT LIKE UPPER(:QBE_1))",
     {"QBE_1=ab%:text"}},
    {"text or",
     0,
     "= 'A' or = 'B'",
     "(NM_ENCAR.NOM_EMPL = :QBE_1 OR NM_ENCAR.NOM_EMPL = :QBE_2)",
     {"QBE_1=A:text", "QBE_2=B:text"}},
    // Quotes, keywords and words that begin like an operator are only values.
    {"quote bound", 0, "O'BRIEN", "(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1))", {"QBE_1=O'BRIEN:text"}},
    {"doubled quote in quotes", 0, "= 'O''BRIEN'", "(NM_ENCAR.NOM_EMPL = :QBE_1)", {"QBE_1=O'BRIEN:text"}},
    {"injection is a value",
     0,
     "x' OR '1'='1",
     "(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1))",
     {"QBE_1=x' OR '1'='1:text"}},
    {"statement is a value",
     0,
     "a'; DROP TABLE NM_ENCAR; --",
     "(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1))",
     {"QBE_1=a'; DROP TABLE NM_ENCAR; --:text"}},
    {"word with a keyword inside",
     0,
     "ALTERNO",
     "(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1))",
     {"QBE_1=ALTERNO:text"}},
    {"word starting with in",
     0,
     "Inés",
     "(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1))",
     {"QBE_1=Inés:text"}},
    {"text with and",
     0,
     "Juan and Pedro",
     "(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1))",
     {"QBE_1=Juan and Pedro:text"}},
    // Number rows.
    {"number", 1, "5", "(NM_ENCAR.COD_EMPL = :QBE_1)", {"QBE_1=5:int"}},
    {"number operator", 1, "> 100", "(NM_ENCAR.COD_EMPL > :QBE_1)", {"QBE_1=100:int"}},
    {"number range",
     1,
     "between 1 and 5",
     "(NM_ENCAR.COD_EMPL BETWEEN :QBE_1 AND :QBE_2)",
     {"QBE_1=1:int", "QBE_2=5:int"}},
    {"number not range",
     1,
     "not between 1 and 5",
     "(NM_ENCAR.COD_EMPL NOT BETWEEN :QBE_1 AND :QBE_2)",
     {"QBE_1=1:int", "QBE_2=5:int"}},
    {"number list", 1, "IN (1,2)", "(NM_ENCAR.COD_EMPL IN (:QBE_1, :QBE_2))", {"QBE_1=1:int", "QBE_2=2:int"}},
    {"number decimal comma", 1, "1,5", "(NM_ENCAR.COD_EMPL = :QBE_1)", {"QBE_1=1.5:float"}},
    {"number or",
     1,
     "5 or 7",
     "(NM_ENCAR.COD_EMPL = :QBE_1 OR NM_ENCAR.COD_EMPL = :QBE_2)",
     {"QBE_1=5:int", "QBE_2=7:int"}},
    {"number interval",
     1,
     ">= 5 and <= 9",
     "(NM_ENCAR.COD_EMPL >= :QBE_1 AND NM_ENCAR.COD_EMPL <= :QBE_2)",
     {"QBE_1=5:int", "QBE_2=9:int"}},
    {"number groups",
     1,
     "(= 5 or = 7) and not = 6",
     "((NM_ENCAR.COD_EMPL = :QBE_1 OR NM_ENCAR.COD_EMPL = :QBE_2) AND NOT NM_ENCAR.COD_EMPL = :QBE_3)",
     {"QBE_1=5:int", "QBE_2=7:int", "QBE_3=6:int"}},
    {"number not null", 1, "IS NOT NULL", "(NM_ENCAR.COD_EMPL IS NOT NULL)", {}},
    {"number blanks", 1, "   ", "", {}},
    // Date rows, read with the dialog's format and bound as dates.
    {"date", 2, "01/02/2020", "(NM_ENCAR.FEC_INIC = :QBE_1)", {"QBE_1=2020-02-01:date"}},
    {"date operator quoted", 2, "> '01/02/2020'", "(NM_ENCAR.FEC_INIC > :QBE_1)", {"QBE_1=2020-02-01:date"}},
    {"date range",
     2,
     "between 01/01/2020 and 31/01/2020",
     "(NM_ENCAR.FEC_INIC BETWEEN :QBE_1 AND :QBE_2)",
     {"QBE_1=2020-01-01:date", "QBE_2=2020-01-31:date"}},
    {"date placeholder", 2, "dd/mm/yyyy", "", {}},
    {"date mask left", 2, "01/MM/YYYY", "", {}},
    {"date mask in range", 2, "between 01/01/2020 and DD/MM/2020", "", {}},
    // Memo rows: a plain LIKE.
    {"memo like", 3, "abc", "(NM_ENCAR.OBS_ERVA LIKE :QBE_1)", {"QBE_1=abc:text"}},
    {"memo null", 3, "IS NULL", "(NM_ENCAR.OBS_ERVA IS NULL)", {}},
    // A qualified column keeps its own qualifier.
    {"qualified column", 4, "V", "(UPPER(E.TIP_ENCA) LIKE UPPER(:QBE_1))", {"QBE_1=V:text"}},
    // EXPR( ): the same grammar over the offered columns.
    {"expr over columns",
     1,
     "expr(COD_EMPL > 5 OR NOM_EMPL = 'X')",
     "(NM_ENCAR.COD_EMPL > :QBE_1 OR NM_ENCAR.NOM_EMPL = :QBE_2)",
     {"QBE_1=5:int", "QBE_2=X:text"}},
    {"expr qualified column",
     0,
     "EXPR(E.TIP_ENCA = 'V' AND FEC_INIC >= 01/01/2020)",
     "(E.TIP_ENCA = :QBE_1 AND NM_ENCAR.FEC_INIC >= :QBE_2)",
     {"QBE_1=V:text", "QBE_2=2020-01-01:date"}},
};

} // namespace

// One row is filled at a time, so the condition and the numbering from QBE_1 belong to that row
// alone. The case name is printed on failure, since the whole table runs in one test.
TEST(QbeDialogSqlTest, EachRowBecomesABoundCondition) {
    for (const Case& c : kCases) {
        // A new list for each case; reusing one would leave the previous expression in its row and
        // join it to this condition.
        QList<TArCampos> campos = Campos();
        campos[c.row].lStValoCampo = S(c.expression);
        const TQbeCriteria r =
            QbeAsignarSQL(campos, {}, QStringLiteral("NM_ENCAR."), QStringLiteral("dd/mm/yyyy"), Fs());
        EXPECT_EQ(r.Condition, S(c.condition)) << c.name;
        QStringList want;
        for (const char* p : c.params)
            want << S(p);
        EXPECT_EQ(Params(r.Params), want) << c.name;
        EXPECT_TRUE(r.OrderBy.isEmpty()) << c.name;
    }
}

// A refused expression must throw, not give an empty condition, which would mean no filter and
// return more rows than asked for.
TEST(QbeDialogSqlTest, ExpressionsThatDoNotReadNameTheirRow) {
    struct Refusal {
        int row;
        const char* expression;
        const char* hint; // part of the message
    };
    // Some of these differ little from accepted input. A bare O'BRIEN in a text row is taken whole
    // as a value, but after "=" it is refused. One level of parentheses reads in a number row, but
    // the deep nesting of the last entry does not. In "1) OR (1=1" the parenthesis cannot close
    // the one that the condition adds around the row.
    const Refusal kRefusals[] = {
        {1, "abc", "Se espera un número."},
        {1, "1) OR (1=1", "Se espera un número."},
        {1, "5; DELETE FROM NM_ENCAR", "Se espera un número."},
        {1, "= ", "Se espera un número."},
        {1, "(5", "Se espera un número."},
        {1, "not between   and 9", "Se espera un número."},
        {1, "expr(X.Y = 1)", "Se espera un número."},
        {2, "31/02/2020", "Las fechas se escriben con el formato dd/mm/yyyy."},
        {2, "> 2020-02-01 OR 1=1", "Las fechas se escriben con el formato dd/mm/yyyy."},
        {0, "= O'BRIEN", "\"Nombre\""},
        {0, "IN ('A',)", "\"Nombre\""},
        {1, "((((((((((((((((((((((((((((((((((((((((5))))))))))))))))))))))))))))))))))))))))",
         "Se espera un número."},
    };
    for (const Refusal& r : kRefusals) {
        QList<TArCampos> campos = Campos();
        campos[0].lStValoCampo = QStringLiteral("abc"); // a good row before it changes nothing
        // For the refusals of row 0 this replaces the good "abc" set just above, so they run with
        // no other row filled.
        campos[r.row].lStValoCampo = S(r.expression);
        try {
            QbeAsignarSQL(campos, {}, QStringLiteral("NM_ENCAR."), QStringLiteral("dd/mm/yyyy"), Fs());
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << r.expression << " was accepted";
        } catch (const EQbeCriterio& e) {
            // The row is the zero-based index in the list, which lets the dialog go back to the
            // row at fault.
            EXPECT_EQ(e.Row, r.row) << r.expression;
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("El filtro de \"")))
                << e.Message().toStdString();
            // For the text rows the hint is just the quoted label, so those cases check that the
            // message names the column, not the reason it gives.
            EXPECT_TRUE(e.Message().contains(S(r.hint))) << e.Message().toStdString();
        }
    }
}

// Parameter numbers run on across rows: "abc" takes QBE_1 and 5 takes QBE_2. The row with the
// placeholder takes no number and leaves no stray AND.
TEST(QbeDialogSqlTest, RowsAreJoinedWithAndAndTheOrderNamesOfferedColumnsOnly) {
    QList<TArCampos> campos = Campos();
    campos[0].lStValoCampo = QStringLiteral("abc");
    campos[1].lStValoCampo = QStringLiteral("5");
    campos[2].lStValoCampo = QStringLiteral("dd/mm/yyyy"); // placeholder: no condition
    // Order entries have the form "column - direction". BOGUS is not offered, the entry with a
    // statement in it matches no column name, and the last one has no direction, so these three
    // are dropped silently. The two left keep their order, and only the unqualified one gets the
    // prefix.
    const TQbeCriteria r = QbeAsignarSQL(campos,
                                         {S("COD_EMPL - ASC"), S("E.TIP_ENCA - DESC"), S("BOGUS - ASC"),
                                          S("NOM_EMPL; DROP TABLE X - ASC"), S("NOM_EMPL")},
                                         QStringLiteral("NM_ENCAR."), QStringLiteral("dd/mm/yyyy"), Fs());
    EXPECT_EQ(r.Condition,
              S("(UPPER(NM_ENCAR.NOM_EMPL) LIKE UPPER(:QBE_1)) AND (NM_ENCAR.COD_EMPL = :QBE_2)"));
    EXPECT_EQ(Params(r.Params), QStringList({S("QBE_1=abc:text"), S("QBE_2=5:int")}));
    EXPECT_EQ(r.OrderBy, S("NM_ENCAR.COD_EMPL ASC, E.TIP_ENCA DESC"));

    // Nothing typed: no condition at all.
    const TQbeCriteria none = QbeAsignarSQL(Campos(), {}, QString(), QStringLiteral("dd/mm/yyyy"), Fs());
    EXPECT_TRUE(none.Condition.isEmpty());
    EXPECT_EQ(none.Params.Count(), 0);
}

// The prefix is the table name and a dot, given only for a single table and when COD_EMPL is among
// the columns. "A, B" names two tables, so no one prefix would suit, and the result is empty.
TEST(QbeDialogSqlTest, PrefixComesFromTheTableWhenTheEmployeeCodeIsOffered) {
    EXPECT_EQ(QbePrefijoTabla(QStringLiteral("NM_ENCAR"), Campos()), S("NM_ENCAR."));
    EXPECT_EQ(QbePrefijoTabla(QStringLiteral("E"), Campos()), S("E."));
    EXPECT_EQ(QbePrefijoTabla(QStringLiteral("A, B"), Campos()), QString());
    EXPECT_EQ(QbePrefijoTabla(QString(), Campos()), QString());
    QList<TArCampos> noEmployee = {Campo("NOM_EMPL", "Nombre", "S")};
    EXPECT_EQ(QbePrefijoTabla(QStringLiteral("NM_ENCAR"), noEmployee), QString());
    // Unqualified columns then go as they are.
    noEmployee[0].lStValoCampo = QStringLiteral("= 'A'");
    // With no prefix the column name is written bare. The date format can be empty here because no
    // date row is offered.
    EXPECT_EQ(QbeAsignarSQL(noEmployee, {}, QString(), QString(), Fs()).Condition, S("(NOM_EMPL = :QBE_1)"));
}

// Every entry stands for 1 March 2020, a day on which swapping day and month still gives a valid
// date. Read as yyyymmdd, the "20200103" of the last entry would be 3 January, so a wrong order
// shows in the bound value instead of raising an error.
TEST(QbeDialogSqlTest, DatesReadInEveryFormatOfTheMenu) {
    struct DateCase {
        const char* format;
        const char* typed;
    };
    // Month names of the session (Spanish): "mar", "may" and "dic" hold mask letters and are
    // still dates.
    const DateCase kDates[] = {{"mm/dd/yyyy", "03/01/2020"}, {"dd/mm/yyyy", "01/03/2020"},
                               {"yyyy/mm/dd", "2020/03/01"}, {"yyyy-mm-dd", "2020-03-01"},
                               {"yyyymmdd", "20200301"},     {"yyyyddmm", "20200103"}};
    for (const DateCase& d : kDates) {
        QList<TArCampos> campos = {Campo("FEC_INIC", "Inicio", "D", S(d.typed))};
        // The settings are built from the same format that is passed to QbeAsignarSQL, so the
        // separator and the field order agree.
        const TFormatSettings fs = Fs(d.format);
        const TQbeCriteria r = QbeAsignarSQL(campos, {}, QString(), S(d.format), fs);
        EXPECT_EQ(r.Condition, S("(FEC_INIC = :QBE_1)")) << d.format;
        EXPECT_EQ(Params(r.Params), QStringList({S("QBE_1=2020-03-01:date")})) << d.format;
        // The untouched placeholder of that format gives nothing.
        campos[0].lStValoCampo = S(d.format);
        EXPECT_TRUE(QbeAsignarSQL(campos, {}, QString(), S(d.format), fs).Condition.isEmpty()) << d.format;
    }
    TFormatSettings fs = Fs("yyyy/mmm/dd");
    // The typed text comes from the formatter itself, so it uses whatever month name the settings
    // hold and the test only checks that it reads back.
    const QString march = FormatDateTime(QStringLiteral("yyyy/mmm/dd"), EncodeDate(2020, 3, 1), fs);
    QList<TArCampos> campos = {Campo("FEC_INIC", "Inicio", "D", march)};
    // A month name can share letters with the mask, as "mar" does with "mmm". If the check for a
    // mask left unfilled took it for one, the row would be ignored and the filter lost.
    EXPECT_FALSE(QbeMascaraPendiente(march)) << march.toStdString();
    const TQbeCriteria r = QbeAsignarSQL(campos, {}, QString(), QStringLiteral("yyyy/mmm/dd"), fs);
    EXPECT_EQ(Params(r.Params), QStringList({S("QBE_1=2020-03-01:date")})) << march.toStdString();
}
