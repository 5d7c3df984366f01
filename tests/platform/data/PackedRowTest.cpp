#include "platform/data/PackedRow.h"

#include <gtest/gtest.h>

#include <cstring>

// Packed records give back every value with its type: Null, Unassigned, 0 and "" stay four
// values, Integer 1 stays apart from Double 1.0, texts keep every character.

TEST(PackedRowTest, ValuesComeBackWithTheirTypes) {
    const std::vector<Variant> values{
        Variant::Null(),
        Variant(),
        Variant(0),
        Variant(QString()),
        Variant(1),
        Variant(1.0),
        Variant(qint64(1) << 40),
        Variant::Currency(12.5),
        Variant(true),
        Variant(TDateTime(-1.25)), // 1899-12-29 06:00
        Variant(QStringLiteral("Peña Ñandú 日本")),
        Variant(QByteArray("a\0b", 3)),
        VarArrayOf({1, QStringLiteral("x")}),
        Variant(QStringLiteral("plain ascii")),
    };
    const PackedRow row(values);
    ASSERT_EQ(row.Count(), int(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const Variant v = row.Get(int(i));
        EXPECT_EQ(v.VarType(), values[i].VarType());
        EXPECT_TRUE(v.SameAs(values[i]));
    }
    EXPECT_TRUE(row.SameAs(values));
    std::vector<Variant> changed = values;
    changed[5] = Variant(1); // Integer 1 in place of Double 1.0
    EXPECT_FALSE(row.SameAs(changed));
    EXPECT_TRUE(row.Get(99).IsNull());

    PackedRow copy(row);
    EXPECT_NE(copy.Serial(), row.Serial()); // readers caching values tell the copies apart
    const PackedRow moved(std::move(copy));
    EXPECT_TRUE(moved.SameAs(values));
    EXPECT_EQ(copy.Count(), 0); // NOLINT(bugprone-use-after-move): a moved-from row is empty
    EXPECT_TRUE(copy.Get(0).IsNull());
}

TEST(PackedRowTest, FixedWidthTextsArePaddedByCharacters) {
    struct Case {
        const char* utf8;
        const char* expected;
    };
    const Case cases[] = {
        {"A", "A  "},
        {"Ñu", "Ñu "},    // two characters, three bytes
        {"ABCD", "ABCD"}, // longer texts are left as they are
        {"", "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        PackedRowBuilder builder({0, 3});
        builder.AddText("free", 4);
        builder.AddText(c.utf8, std::strlen(c.utf8));
        const PackedRow row = builder.Take();
        EXPECT_EQ(row.Get(0).AsString(), QStringLiteral("free"));
        EXPECT_EQ(row.Get(1).AsString(), QString::fromUtf8(c.expected));
    }
}
