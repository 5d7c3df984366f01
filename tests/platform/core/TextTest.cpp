/*
 * Fixes the text side of SysUtils: number formatting and parsing, integer text, string functions
 * with 1-based positions, and Format. Most tests walk a table of inputs and expected texts, and
 * print the input when a row fails. Results depend on the session settings, here a decimal comma
 * and a thousands point, unless a call passes its own TFormatSettings. The limits matter as much
 * as the usual cases: out-of-range positions, overflow and malformed text each have a defined
 * result.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include "Print.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatFloat, Patterns) {
    struct Case {
        // Up to three sections split by ';': positive, negative and zero. The section for zero is
        // also used for a value that rounds to zero, such as -0.001 with two decimals.
        const char* pattern;
        double value;
        const char* expected;
    };
    // A '0' always prints a digit, while '#' prints one only when the number has it: 0.5 under
    // "#,###.##" gives ",5" and 0 gives nothing. Comma and point in the pattern mark grouping and
    // decimals; the printed characters come from the settings. The double 2.675 lies slightly
    // below that value, so rounding its binary form would give 2,67 and not 2,68. Rounding may
    // also add a group: 999999.5 becomes 1.000.000. A literal between digits keeps its place, so
    // 12345 under "000-000" is padded to 012345 and split as 012-345.
    const Case cases[] = {
        {"#,###.##", 0, ""},
        {"#,###.##", 1234567.891, "1.234.567,89"},
        {"#,###.##", 0.5, ",5"},
        {"#,###.##", 12, "12"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 2.675, "2,68"}, // rounds the decimal form, half away from zero
        {"#,##0.00", 1.005, "1,01"},
        {"#,##0.00", -0.001, "0,00"}, // no "-0,00"
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 1234, "1234"},
        {"00000", 42, "00042"},
        {"0.###", 1.5, "1,5"},
        {"0.0#", 1, "1,0"},
        {"#", 0, ""},
        {"#0", 0, "0"},
        {"000-000", 12345, "012-345"},
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.00E-00", 0.00012345, "1,23E-04"},
        {"0.0e+0", 1234.5, "1,2e+3"},
        {"'$' #,##0", 1500, "$ 1.500"},
        {"\"Total:\" 0.00", 3, "Total: 3,00"},
        {"0.00;(0.00)", -3.5, "(3,50)"},
        {"0.00;(0.00);'cero'", 0, "cero"},
        {"0.00;;'cero'", -0.001, "cero"}, // rounds to zero: zero section
        {"0.00;", -2, "-2,00"},           // empty negative section: first with minus
        {"#,##0", 999999.5, "1.000.000"},
        {"", 2.5, "2,5"},
        // A comma after the last '0' is still grouping: whole number, at least three figures.
        {"##,##0,00", 5, "005"},
        {"##,##0,00", 0, "000"},
        {"##,##0,00", 1234567.6, "1.234.568"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
    // The same pattern with other settings swaps the separators in the result.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, TFormatSettings::Invariant()), "1,234.50");
}

TEST(FloatText, GeneralFormAndParsing) {
    struct Case {
        double value;
        const char* expected;
    };
    // Fifteen significant digits are kept: 0.1 + 0.2 is 0.30000000000000004 as a double and prints
    // as 0,3. 123456789012345 has exactly fifteen digits and stays plain, while 1e15 would need
    // sixteen and goes to exponent form.
    const Case cases[] = {
        {0, "0"},           {2.5, "2,5"},
        {-1.25, "-1,25"},   {0.1 + 0.2, "0,3"},
        {1e15, "1E15"},     {123456789012345.0, "123456789012345"},
        {1.5e-7, "1,5E-7"}, {1.0 / 3, "0,333333333333333"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;

    EXPECT_EQ(StrToFloat("1234,5"), 1234.5);
    // Surrounding blanks and an exponent are accepted: -2,5 times 1000.
    EXPECT_EQ(StrToFloat(" -2,5E3 "), -2500.0);
    EXPECT_EQ(StrToFloatDef("1.234,5", -1), -1); // thousands separators are not accepted
    // With a decimal comma in force a point is an error, so the default comes back.
    EXPECT_EQ(StrToFloatDef("1.5", -1), -1);
    EXPECT_EQ(StrToFloat("1.5", TFormatSettings::Invariant()), 1.5);
    try {
        StrToFloat("x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x' no es un número válido");
    }
    // ffNumber groups the thousands and ffFixed does not. For ffExponent the 4 counts significant
    // digits, giving 1,235, and the 2 is the number of exponent digits.
    EXPECT_EQ(FloatToStrF(1234.567, TFloatFormat::ffNumber, 15, 2), "1.234,57");
    EXPECT_EQ(FloatToStrF(1234.567, TFloatFormat::ffFixed, 15, 1), "1234,6");
    EXPECT_EQ(FloatToStrF(1234.567, TFloatFormat::ffExponent, 4, 2), "1,235E+03");
}

TEST(IntText, ParsingAndHex) {
    EXPECT_EQ(StrToInt(" 12 "), 12);
    // Written as a subtraction because 2147483648 does not fit in an int before the minus sign is
    // applied.
    EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(StrToInt("$FF"), 255);
    // One past the largest 32-bit integer: the default is returned, with no wrap to a negative
    // number.
    EXPECT_EQ(StrToIntDef("2147483648", -1), -1);
    EXPECT_EQ(StrToIntDef("12a", -1), -1);
    EXPECT_EQ(StrToIntDef("1,5", -1), -1);
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_THROW(StrToInt("abc"), EConvertError);
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToStr(qint64(-5)), "-5");
}

TEST(Strings, OneBasedPositions) {
    // Positions start at 1, so 0 is free to mean not found. An empty search text is never found.
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("x", ""), 0);
    // The search starts at the third character, but the result still counts from the start of the
    // text. An offset below 1 or past the end finds nothing.
    EXPECT_EQ(PosEx("b", "abcb", 3), 4);
    EXPECT_EQ(PosEx("b", "abcb", 5), 0);
    EXPECT_EQ(PosEx("b", "abcb", 0), 0);

    struct CopyCase {
        const char* s;
        int index, count;
        const char* expected;
    };
    // An index below 1 counts as 1 and does not shorten the result: -5 with count 2 still gives
    // "ab". A count past the end is cut, and a start past the end or a count of zero or less gives
    // "".
    const CopyCase copies[] = {
        {"abcdef", 2, 3, "bcd"}, {"abcdef", 0, 2, "ab"}, {"abcdef", -5, 2, "ab"}, {"abcdef", 5, 100, "ef"},
        {"abcdef", 7, 1, ""},    {"abcdef", 2, 0, ""},   {"abcdef", 2, -1, ""},   {"", 1, 1, ""},
    };
    for (const CopyCase& c : copies)
        EXPECT_EQ(Copy(c.s, c.index, c.count), c.expected) << c.s << " " << c.index << " " << c.count;

    QString s = "abcdef";
    Delete(s, 2, 2);
    EXPECT_EQ(s, "adef");
    // Unlike Copy, Delete does not move an index below 1 up to 1; it leaves the text alone.
    Delete(s, 0, 2);
    EXPECT_EQ(s, "adef");
    // The count is cut at the end of the text, so only "ef" goes.
    Delete(s, 3, 99);
    EXPECT_EQ(s, "ad");
    Insert("XY", s, 2);
    EXPECT_EQ(s, "aXYd");
    // A position past the end appends.
    Insert("!", s, 99);
    EXPECT_EQ(s, "aXYd!");
    EXPECT_EQ(LeftStr("abc", 5), "abc");
    EXPECT_EQ(RightStr("abc", 2), "bc");
    EXPECT_EQ(StringOfChar('0', 3), "000");
}

TEST(Strings, TrimCaseReplaceQuote) {
    // Trimming removes control characters such as \x01 as well as blanks.
    EXPECT_EQ(Trim(QString("\t\r\n ab c \x01")), "ab c");
    EXPECT_EQ(Trim(QString::fromUtf8("\u00A0x\u00A0")), QString::fromUtf8("\u00A0x\u00A0")); // not a control
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    // UpperCase changes only ASCII letters and leaves the ñ; AnsiUpperCase converts it too.
    EXPECT_EQ(UpperCase("año"), "AñO");
    EXPECT_EQ(AnsiUpperCase("año"), "AÑO");
    EXPECT_TRUE(SameText("Abc", "aBC"));
    // By character code 'a' (97) comes after 'B' (66), so a negative result proves that case is
    // ignored.
    EXPECT_LT(CompareText("a", "B"), 0);
    // Without rfReplaceAll only the first match is replaced, and without rfIgnoreCase the "A" is
    // no match at all.
    EXPECT_EQ(StringReplace("a-b-A", "a", "x"), "x-b-A");
    EXPECT_EQ(StringReplace("a-b-A", "a", "x", {rfReplaceAll}), "x-b-A");
    EXPECT_EQ(StringReplace("a-b-A", "a", "x", {rfReplaceAll, rfIgnoreCase}), "x-b-x");
    EXPECT_EQ(StringReplace("a-b-A", "A", "x", rfIgnoreCase), "x-b-A");
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
}

TEST(Strings, Format) {
    struct Case {
        const char* format;
        VariantList args;
        const char* expected;
    };
    // Width pads with blanks on the left, or on the right with '-', while a precision on %d or %x
    // pads with zeros. A '*' takes the width from the arguments, so {4, 7} prints 7 in four
    // columns. An index such as "1:" picks an argument counted from 0. The %f row for 2.675 rounds
    // the decimal form, as FormatFloat does.
    const Case cases[] = {
        {"%d items", {3}, "3 items"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%.3d", {7}, "007"},
        {"%s=%s", {"a", 1}, "a=1"},
        {"%.2f", {2.675}, "2,68"},
        {"%f", {1.0}, "1,00"},
        {"%n", {1234567.891}, "1.234.567,89"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%*d", {4, 7}, "   7"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"100%%", {}, "100%"},
        {"%g", {0.5}, "0,5"},
        {"%m", {1500.0}, "$1.500,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
    // Too few arguments, text for %d and a fraction for %d all raise; 2.5 is not quietly rounded.
    EXPECT_THROW(Format("%d", {}), EConvertError);
    EXPECT_THROW(Format("%d", {"x"}), EConvertError);
    EXPECT_THROW(Format("%d", {2.5}), EConvertError);
}

} // namespace
