/*
 * Fixes the value rules of Variant: the difference between Unassigned and Null, conversions to and
 * from text, numbers and dates, equality between types, arrays, and the exchange with QVariant.
 * Conversions fail in two ways, and the tests keep them apart: EConvertError for text that can't
 * be parsed, EVariantError for a Null, a number out of range or a wrong use of an array. Where the
 * wording of a message matters, MessageOf catches the exception and hands back its text for
 * comparison.
 */
#include "platform/core/Variant.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include "Print.h"

#include <gtest/gtest.h>

#include <limits>

#include <functional>

namespace {

// Runs f and returns the message of the exception of type E it raises ("" when none).
template <typename E> QString MessageOf(const std::function<void()>& f) {
    // Only E is caught; an exception of another type goes on to the test framework and fails the
    // test. When nothing is raised the result is "", which never matches the non-empty messages
    // the callers expect.
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return QString();
}

TEST(Variant, UnassignedAndNullAreDistinct) {
    // A default-constructed Variant is Unassigned; Null has to be asked for.
    const Variant empty, null = Variant::Null();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(null.IsNull());
    // Each of the two equals only its own kind, not the other, nor zero, nor an empty text, even
    // though Unassigned converts to both of those.
    EXPECT_TRUE(empty == Variant());
    EXPECT_TRUE(null == Variant::Null());
    EXPECT_FALSE(empty == null);
    EXPECT_FALSE(null == Variant(0));
    EXPECT_FALSE(null == Variant(""));
    EXPECT_FALSE(empty == Variant(0));
    EXPECT_FALSE(empty == Variant(""));

    // Unassigned reads as nothing; Null only as an empty text.
    EXPECT_EQ(empty.AsInteger(), 0);
    EXPECT_EQ(empty.AsFloat(), 0.0);
    EXPECT_EQ(empty.AsString(), "");
    EXPECT_FALSE(empty.AsBoolean());
    EXPECT_TRUE(empty.AsDateTime().IsZero());
    EXPECT_EQ(null.AsString(), "");
}

TEST(Variant, NullToNumberDateOrBooleanRaises) {
    const Variant null = Variant::Null();
    // The message names the target type, not the method: AsFloat reports Double and AsDateTime
    // reports Date.
    EXPECT_EQ(MessageOf<EVariantError>([&] { (void)null.AsInteger(); }),
              "Could not convert variant of type (Null) into type (Integer)");
    EXPECT_EQ(MessageOf<EVariantError>([&] { (void)null.AsFloat(); }),
              "Could not convert variant of type (Null) into type (Double)");
    EXPECT_EQ(MessageOf<EVariantError>([&] { (void)null.AsDateTime(); }),
              "Could not convert variant of type (Null) into type (Date)");
    EXPECT_EQ(MessageOf<EVariantError>([&] { (void)null.AsBoolean(); }),
              "Could not convert variant of type (Null) into type (Boolean)");
}

TEST(Variant, TextConversions) {
    EXPECT_EQ(Variant("42").AsInteger(), 42);
    EXPECT_EQ(Variant(" -7 ").AsInteger(), -7);
    EXPECT_EQ(Variant("2,5").AsFloat(), 2.5); // session decimal separator
    // Text with a fraction is read as a number and then rounded, so it does not raise here,
    // whereas StrToIntDef refuses such text.
    EXPECT_EQ(Variant("2,5").AsInteger(), 2); // half to even
    EXPECT_EQ(Variant("3,5").AsInteger(), 4);
    EXPECT_TRUE(Variant("TRUE").AsBoolean());
    EXPECT_FALSE(Variant("false").AsBoolean());
    EXPECT_EQ(Variant("15/03/2024").AsDateTime(), EncodeDate(2024, 3, 15));

    EXPECT_EQ(MessageOf<EConvertError>([] { (void)Variant("abc").AsInteger(); }),
              "'abc' no es un valor entero válido");
    // An empty text is an error, unlike an Unassigned value, which reads as 0.
    EXPECT_EQ(MessageOf<EConvertError>([] { (void)Variant("").AsInteger(); }),
              "'' no es un valor entero válido");
    EXPECT_EQ(MessageOf<EConvertError>([] { (void)Variant("x").AsFloat(); }), "'x' no es un número válido");
    // The text has the right form, but February has no day 31.
    EXPECT_EQ(MessageOf<EConvertError>([] { (void)Variant("31/02/2024").AsDateTime(); }),
              "'31/02/2024' no es una fecha válida");
    EXPECT_EQ(MessageOf<EConvertError>([] { (void)Variant("si").AsBoolean(); }),
              "'si' no es un valor lógico válido");
}

TEST(Variant, NumbersToTextAndBack) {
    EXPECT_EQ(Variant(2.5).AsString(), "2,5");
    EXPECT_EQ(Variant(12).AsString(), "12");
    // The cast comes before the shift because shifting a plain int by 40 bits is undefined.
    EXPECT_EQ(Variant(qint64(1) << 40).AsString(), "1099511627776");
    EXPECT_EQ(Variant(true).AsString(), "True");
    EXPECT_EQ(Variant::Currency(1234.5).AsString(), "1234,5");
    EXPECT_EQ(Variant(EncodeDate(2024, 3, 15)).AsString(), "15/03/2024");
    // Half a day is noon. The time is printed only when the date has one, as the line above shows.
    EXPECT_EQ(Variant(EncodeDate(2024, 3, 15) + 0.5).AsString(), "15/03/2024 12:00:00");
    EXPECT_EQ(Variant(2.5).AsInteger(), 2);
    // Ties go to the even neighbour on both sides of zero: 2.5 gives 2 and -2.5 gives -2.
    EXPECT_EQ(Variant(-2.5).AsInteger(), -2);
    // A value beyond 32 bits raises instead of being cut; the same number fits in AsInt64.
    EXPECT_THROW((void)Variant(1e12).AsInteger(), EVariantError);
    EXPECT_EQ(Variant(1e12).AsInt64(), 1000000000000LL);
    // 2^63 is past the largest 64-bit integer; -2^63 is its smallest.
    EXPECT_THROW((void)Variant(9223372036854775808.0).AsInt64(), EVariantError);
    EXPECT_EQ(Variant(-9223372036854775808.0).AsInt64(), std::numeric_limits<qint64>::min());
    // One past the largest 32-bit integer raises, and the largest itself converts.
    EXPECT_THROW((void)Variant(2147483648.0).AsInteger(), EVariantError);
    EXPECT_EQ(Variant(2147483647.0).AsInteger(), 2147483647);
}

TEST(Variant, EqualityAcrossTypes) {
    struct Case {
        const char* name;
        Variant a, b;
        bool equal;
    };
    // When the types differ, text is converted to the type of the other side: "12" equals 12. Text
    // that can't be converted makes the two unequal and raises nothing. Two texts are compared as
    // they are, so case counts. Arrays are compared element by element.
    const Case cases[] = {
        {"int and double by value", Variant(1), Variant(1.0), true},
        {"int and int64", Variant(5), Variant(qint64(5)), true},
        {"currency and double", Variant::Currency(2.5), Variant(2.5), true},
        {"texts exactly", Variant("a"), Variant("A"), false},
        {"number text against number", Variant("12"), Variant(12), true},
        {"text that is no number is not equal", Variant("abc"), Variant(0), false},
        {"date and date", Variant(EncodeDate(2024, 1, 1)), Variant(EncodeDate(2024, 1, 1)), true},
        {"date text against date", Variant("01/01/2024"), Variant(EncodeDate(2024, 1, 1)), true},
        {"booleans", Variant(true), Variant(true), true},
        {"arrays by element", Variant({1, "a"}), Variant({1, "a"}), true},
        {"arrays differ", Variant({1, "a"}), Variant({1, "b"}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        // Swapping the operands must not change the answer, whichever side needs the conversion.
        EXPECT_EQ(c.b == c.a, c.equal) << c.name << " (swapped)";
    }
    // SameAs also wants the same type, so 1 and 1.0 are equal but not the same.
    EXPECT_FALSE(Variant(1).SameAs(Variant(1.0)));
}

TEST(Variant, ArraysAreValuesWithHighBound) {
    // The argument is the highest index, not the size: ArrayOf(2) has elements 0, 1 and 2, all
    // Unassigned at first. This is why a[3] raises below.
    Variant a = Variant::ArrayOf(2);
    EXPECT_EQ(a.HighBound(), 2);
    EXPECT_TRUE(a[0].IsEmpty());
    Variant b = a;
    b[1] = 7;
    EXPECT_TRUE(a[1].IsEmpty()) << "a copy is written without touching the original";
    EXPECT_EQ(b[1].AsInteger(), 7);
    // An empty array reports -1, so a loop from 0 up to HighBound does not run.
    EXPECT_EQ(VarArrayOf({}).HighBound(), -1);
    EXPECT_THROW((void)a[3], EVariantError);
    EXPECT_THROW((void)Variant(1).HighBound(), EVariantError);
}

TEST(Variant, QVariantEdges) {
    // Unassigned maps to an invalid QVariant, and Null to one that is valid but null. Keeping
    // these apart lets both survive the way back.
    EXPECT_FALSE(Variant().ToQVariant().isValid());
    const QVariant qnull = Variant::Null().ToQVariant();
    EXPECT_TRUE(qnull.isValid());
    EXPECT_TRUE(qnull.isNull());
    EXPECT_TRUE(Variant::FromQVariant(qnull).IsNull());
    EXPECT_TRUE(Variant::FromQVariant(QVariant()).IsEmpty());
    // A null QDate turns into Null, but a null QString stays a text.
    EXPECT_TRUE(Variant::FromQVariant(QVariant(QDate())).IsNull());
    EXPECT_EQ(Variant::FromQVariant(QVariant(QString())).VarType(), TVarType::String);

    // One value of each kind to send through QVariant and back, including an integer too big for
    // 32 bits, a date with a time (0.75 of a day is 18:00) and an array with a Null inside.
    const Variant values[] = {Variant(true),
                              Variant(3),
                              Variant(qint64(1) << 40),
                              Variant(2.25),
                              Variant("texto ñ"),
                              Variant(QByteArray("\x01\x02", 2)),
                              Variant(EncodeDate(2024, 2, 29) + 0.75),
                              Variant({1, Variant::Null(), "x"})};
    // Compared with SameAs because == would accept a changed type, such as 3 coming back as 3.0.
    for (const Variant& v : values)
        EXPECT_TRUE(Variant::FromQVariant(v.ToQVariant()).SameAs(v)) << v.ToQVariant().typeName();
}

} // namespace
