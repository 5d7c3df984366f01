/*
 * Pins down the wire format: CBOR values, dates as text, length-prefixed frames, requests, answers
 * and record streams. Many tests encode, decode and compare; others use fixed hex or CBOR written
 * by hand, because a mistake shared by encoder and decoder would pass a round trip unseen.
 * Malformed input has to surface as EProtocolError, while a fault sent by the server surfaces with
 * the server's own text. The stream tests collect the frames of a RecordsWriter in memory and feed
 * them in order to a RecordsReader. A writer needs its fields before its rows, and Finish after
 * the last row.
 */
#include "remote/Protocol.h"

#include <QCborStreamWriter>

#include <gtest/gtest.h>

#include <limits>

using namespace Wire;

namespace {

// Gives the day number counted from 1899-12-30, with the time as a fraction of a day. Before the
// base the fraction is subtracted, because its size is the time of day whatever the sign:
// 1899-12-29 06:00 is day -1 with 21600000 / 86400000 = 0.25, so -1.25 and not -0.75.
TDateTime Date(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    const double days = double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
    const double frac = double(((h * 60 + mi) * 60 + s) * 1000 + ms) / 86400000.0;
    return TDateTime(days >= 0 ? days + frac : days - frac);
}

QString Hex(const QByteArray& b) {
    return QString::fromLatin1(b.toHex());
}

} // namespace

TEST(ProtocolValues, RoundTripKeepsTypeAndValue) {
    struct Case {
        const char* what;
        Variant value;
    };
    // The neighbours matter as much as the values: null and unassigned must stay apart, 2.0 must
    // not turn into an integer, and -0.0001 is the smallest step a currency has. The bytes with
    // zeros are given with their length, since the zero byte would otherwise end the literal at
    // once.
    const Case cases[] = {
        {"unassigned", Variant()},
        {"null", Variant::Null()},
        {"true", Variant(true)},
        {"false", Variant(false)},
        {"zero", Variant(0)},
        {"negative int", Variant(-1)},
        {"int max", Variant(std::numeric_limits<int>::max())},
        {"int min", Variant(std::numeric_limits<int>::min())},
        {"int64 above int", Variant(qint64(1) << 40)},
        {"int64 max", Variant(std::numeric_limits<qint64>::max())},
        {"int64 min", Variant(std::numeric_limits<qint64>::min())},
        {"double", Variant(1.5)},
        {"whole double stays double", Variant(2.0)},
        {"currency", Variant::Currency(12.3456)},
        {"negative currency", Variant::Currency(-0.0001)},
        {"empty text", Variant(QString())},
        {"accented text", Variant(QStringLiteral("Año, ñandú, pingüino"))},
        {"bytes with zeros", Variant(QByteArray("\x00\x01\xff", 3))},
        {"empty bytes", Variant(QByteArray())},
        {"empty array", Variant(VariantList())},
        {"nested array", Variant({Variant(1), Variant({Variant::Null(), Variant("x")}), Variant()})},
        {"date without ms", Variant(Date(2024, 2, 29, 13, 45, 10))},
        {"date with ms", Variant(Date(2024, 2, 29, 13, 45, 10, 7))},
        {"zero date", Variant(TDateTime(0))},
        {"date before the base", Variant(Date(1899, 12, 29, 6))},
    };
    for (const Case& c : cases) {
        const Variant back = DecodeValue(EncodeValue(c.value));
        // The type is checked apart from the value, so a failure tells which of the two was lost.
        EXPECT_EQ(back.VarType(), c.value.VarType()) << c.what;
        EXPECT_TRUE(back.SameAs(c.value)) << c.what << ": " << back.AsString().toStdString();
    }
}

TEST(ProtocolValues, WireFormOfNullDatesAndMoney) {
    struct Case {
        const char* what;
        Variant value;
        const char* hex;
    };
    // f6 and f7 are the null and undefined of CBOR. In the currency, 23 stands for -1 - 3 = -4 and
    // 1a0001e240 for 123456, which gives 123456 x 10^-4 = 12.3456. Negative integers travel as the
    // distance below -1: -500 becomes 499, hex 01f3.
    const Case cases[] = {
        {"null", Variant::Null(), "f6"},
        {"unassigned", Variant(), "f7"},
        // tag 0, text of 19 characters "2024-02-29T13:45:10"
        {"date", Variant(Date(2024, 2, 29, 13, 45, 10)), "c073323032342d30322d32395431333a34353a3130"},
        // tag 0, text of 23 characters "...T13:45:10.007"
        {"date ms", Variant(Date(2024, 2, 29, 13, 45, 10, 7)),
         "c077323032342d30322d32395431333a34353a31302e303037"},
        // tag 4, [-4, 123456]
        {"currency", Variant::Currency(12.3456), "c482231a0001e240"},
        {"small int", Variant(10), "0a"},
        {"negative int", Variant(-500), "3901f3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(EncodeValue(c.value)), QLatin1String(c.hex)) << c.what;
}

TEST(ProtocolValues, SmallInt64ArrivesAsIntegerOfSameValue) {
    // An integer on the wire carries no C++ type, only its value, so 5 comes back in the smaller
    // type that holds it. Code that receives values must not expect the 64-bit type for small
    // numbers.
    const Variant back = DecodeValue(EncodeValue(Variant(qint64(5))));
    EXPECT_EQ(back.VarType(), TVarType::Integer);
    EXPECT_EQ(back, Variant(qint64(5)));
}

TEST(ProtocolValues, DateTextBothWays) {
    struct Case {
        TDateTime value;
        const char* text;
    };
    // -1.25 is day -1, 1899-12-29, plus a quarter of a day counted forward, so 06:00.
    // 36526.999999999 lies about 86 microseconds before midnight, less than half a millisecond, so
    // rounding the time has to carry into the date as well.
    const Case cases[] = {
        {TDateTime(0), "1899-12-30T00:00:00"},
        {TDateTime(36526.5), "2000-01-01T12:00:00"},
        {Date(2000, 1, 1, 1, 0, 0, 1), "2000-01-01T01:00:00.001"},
        {TDateTime(-1.25), "1899-12-29T06:00:00"},
        {TDateTime(36526.999999999), "2000-01-02T00:00:00"}, // rounds to the next midnight
        {Date(2000, 2, 29), "2000-02-29T00:00:00"},
        {Date(1, 1, 1), "0001-01-01T00:00:00"},
        {Date(9999, 12, 31, 23, 59, 59, 999), "9999-12-31T23:59:59.999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateToWire(c.value), QLatin1String(c.text));
        const auto back = DateFromWire(QLatin1String(c.text));
        ASSERT_TRUE(back.has_value()) << c.text;
        // Half a millisecond is the most that rounding to whole milliseconds can move a value, so
        // a larger difference is a real error. An exact comparison would fail on the value that
        // rounds up to midnight.
        EXPECT_NEAR(back->Val(), c.value.Val(), 0.5 / 86400000.0) << c.text;
    }
    // Only the exact form is read: no missing time, no blank in place of the T, no zone letter and
    // no one-digit fraction. The calendar is checked too: 2023 is not a leap year, and neither is
    // 1900, which divides by 100 but not by 400.
    for (const char* bad : {"2000-01-01", "2000-01-01 00:00:00", "2000-13-01T00:00:00", "2000-02-30T00:00:00",
                            "2023-02-29T00:00:00", "1900-02-29T00:00:00", "2000-01-01T24:00:00",
                            "2000-01-01T00:00:00Z", "2000-01-01T00:00:00.1", ""})
        EXPECT_FALSE(DateFromWire(QLatin1String(bad)).has_value()) << bad;
}

TEST(ProtocolValues, DateTextAgreesWithTheCalendarAcrossTheRange) {
    const QDate base(1899, 12, 30);
    // Qt's calendar serves as the independent reference. A step of 37 days is longer than any
    // month, so each sample lands in a later month and the day of the month keeps shifting; the
    // range of over 3.6 million days is covered with fewer than 100000 samples.
    for (qint64 day = base.daysTo(QDate(1, 1, 1)); day <= base.daysTo(QDate(9999, 12, 31)); day += 37) {
        const QDate d = base.addDays(day);
        const QString expected = d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00");
        // ASSERT stops at the first wrong date; a broken formula would otherwise report thousands
        // of them.
        ASSERT_EQ(DateToWire(TDateTime(double(day))), expected) << day;
        ASSERT_EQ(DateFromWire(expected)->Val(), double(day)) << day;
    }
    // A day number this large fits no 64-bit integer, so it has to be refused before any
    // conversion to whole days.
    EXPECT_THROW(DateToWire(TDateTime(1e300)), EConvertError);
}

TEST(ProtocolValues, RefusedValues) {
    // Writes CBOR item by item, without going through EncodeValue, so that a case can hold forms
    // this protocol does not accept.
    auto encoded = [](auto write) {
        QByteArray b;
        QCborStreamWriter w(&b);
        write(w);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray cbor;
    };
    // Being well-formed CBOR is not enough: the empty map and tag 1 with a number are valid there
    // and still refused. 2^63 is one more than the largest signed 64-bit integer. 82 01 announces
    // two items and holds one, and 01 02 is a whole value with another behind it.
    const Case cases[] = {
        {"map", encoded([](QCborStreamWriter& w) {
             w.startMap(0);
             w.endMap();
         })},
        {"bad date text", encoded([](QCborStreamWriter& w) {
             w.append(QCborKnownTags::DateTimeString);
             w.append(QLatin1String("ayer"));
         })},
        {"unknown tag", encoded([](QCborStreamWriter& w) {
             w.append(QCborTag(1));
             w.append(qint64(0));
         })},
        {"integer beyond 64 bits", encoded([](QCborStreamWriter& w) { w.append(quint64(1) << 63); })},
        {"truncated", QByteArray::fromHex("82 01")},
        {"trailing bytes", QByteArray::fromHex("01 02")},
    };
    for (const Case& c : cases)
        EXPECT_THROW(DecodeValue(c.cbor), EProtocolError) << c.what;
}

TEST(ProtocolValues, AcceptsTheOtherFormsOfOtherEncoders) {
    struct Case {
        const char* what;
        const char* hex;
        Variant value;
    };
    // CBOR can spell one value in several ways, and the decoder may not insist on the spelling its
    // own encoder picks. 7f opens a text of unknown length: 62 6162 is "ab", 61 63 is "c" and ff
    // closes it, giving "abc". In the last case 21 is -2 and 04d2 is 1234, so 1234 x 10^-2 =
    // 12.34.
    const Case cases[] = {
        {"half float", "f93e00", Variant(1.5)},
        {"single float", "fa3fc00000", Variant(1.5)},
        {"text in chunks", "7f62616261 63ff", Variant("abc")},
        {"bytes in chunks", "5f4101420203ff", Variant(QByteArray("\x01\x02\x03", 3))},
        {"array of unknown length", "9f0102ff", Variant({Variant(1), Variant(2)})},
        {"long head for a small number", "1b0000000000000005", Variant(5)},
        {"currency with another exponent", "c482211904d2", Variant::Currency(12.34)},
    };
    for (const Case& c : cases) {
        const Variant v = DecodeValue(QByteArray::fromHex(QByteArray(c.hex).replace(' ', "")));
        EXPECT_TRUE(v.SameAs(c.value)) << c.what << ": " << v.AsString().toStdString();
    }
    // A request written with containers of unknown length.
    QByteArray b;
    QCborStreamWriter w(&b);
    // With no count given, the decoder learns where the map and the "in" array end only from their
    // closing marks.
    w.startMap();
    w.append(QLatin1String("id"));
    w.append(qint64(3));
    w.append(QLatin1String("op"));
    w.append(QLatin1String("call"));
    w.append(QLatin1String("method"));
    w.append(QLatin1String("Eco"));
    w.append(QLatin1String("in"));
    w.startArray();
    w.append(QLatin1String("x"));
    w.endArray();
    w.endMap();
    const TRequest q = DecodeRequest(b);
    EXPECT_EQ(q.method, QStringLiteral("Eco"));
    ASSERT_EQ(q.in.size(), 1);
    EXPECT_EQ(q.in[0].AsString(), QStringLiteral("x"));
}

TEST(ProtocolValues, DamagedPayloadsAreRefusedNeverMisread) {
    // One row mixes integers, a date, accented text and money, so the cuts and changed bytes below
    // fall on tagged items, text and plain numbers alike.
    std::vector<TDeltaRow> delta(1);
    delta[0].kind = TUpdateKind::ukModify;
    delta[0].oldValues = {{QStringLiteral("COD"), Variant(1)},
                          {QStringLiteral("F"), Variant(TDateTime(45000.5))}};
    delta[0].newValues = {{QStringLiteral("NOM"), Variant("Año")},
                          {QStringLiteral("V"), Variant::Currency(3.5)}};
    const QByteArray good = EncodeApplyRequest(12, QStringLiteral("DtsPNmEncar"), delta);
    // Starting at 0 covers the empty payload too. The loop stops one byte short of the full size,
    // because the whole payload is valid.
    for (qsizetype n = 0; n < good.size(); ++n) // every truncation
        EXPECT_THROW(DecodeRequest(good.left(n)), EProtocolError) << n;
    for (qsizetype i = 0; i < good.size(); ++i) { // every byte changed: refused or read, never a crash
        // 0xff flips the whole byte. On the first byte of an item, 0x1f changes the length or
        // small value but keeps the kind of item, and 0x80 changes the kind but keeps the length
        // bits.
        for (const char x : {char(0xff), char(0x1f), char(0x80)}) {
            QByteArray bad = good;
            bad[i] = char(bad[i] ^ x);
            try {
                // Some changes only turn one valid value into another, so returning normally is as
                // acceptable as an Exception. A throw of another type escapes the handler and
                // fails the test.
                DecodeRequest(bad);
            } catch (const Exception&) {
            }
        }
    }
}

TEST(ProtocolFrames, SplitsAStreamAndRefusesOversizedLengths) {
    const QByteArray a = Frame(EncodeCallRequest(1, QStringLiteral("A"), {})), b = Frame(QByteArray("xy"));
    // A frame begins with four bytes, high byte first, that give the payload's length without
    // counting themselves.
    EXPECT_EQ(Hex(a.left(4)), QString::asprintf("%08x", int(a.size() - 4)));
    const QByteArray stream = a + b;
    FrameReader reader;
    QList<QByteArray> got;
    // Three bytes are fewer than the length prefix has, so even the prefix arrives in two pieces
    // and the reader has to keep what it got between calls.
    for (qsizetype i = 0; i < stream.size(); i += 3) { // arrives in small pieces
        reader.Append(stream.mid(i, 3));
        QByteArray p;
        // A loop and not a single call, because one piece can complete a frame while more of the
        // stream is already buffered.
        while (reader.Next(p))
            got.append(p);
    }
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], a.mid(4));
    EXPECT_EQ(got[1], QByteArray("xy"));
    EXPECT_FALSE(reader.HasPartial());

    FrameReader small(100);
    small.Append(QByteArray::fromHex("00000065")); // 101 bytes announced: refused before they arrive
    QByteArray p;
    EXPECT_THROW(small.Next(p), EProtocolError);
}

TEST(ProtocolRequests, EachOpRoundTrips) {
    // Null and unassigned stand last on purpose: arguments are matched by position, so empty ones
    // may not be dropped from the end of the list.
    const VariantList in{Variant("USR"), Variant({Variant(1), Variant(Date(2024, 1, 2))}), Variant::Null(),
                         Variant()};
    TRequest call = DecodeRequest(EncodeCallRequest(7, QStringLiteral("ProgramLogin"), in));
    EXPECT_EQ(call.id, 7);
    EXPECT_EQ(call.op, TOp::Call);
    EXPECT_EQ(call.method, QStringLiteral("ProgramLogin"));
    ASSERT_EQ(call.in.size(), in.size());
    for (int i = 0; i < in.size(); ++i)
        EXPECT_TRUE(call.in[i].SameAs(in[i])) << i;
    EXPECT_TRUE(call.invalid.isEmpty());

    const QList<TProviderParam> params{{QStringLiteral("PSM_COD_EMPR"), Variant(3)},
                                       {QStringLiteral("P_FECHA"), Variant::Null()}};
    // Null and unassigned are told apart as arguments but not as command text: both come back as
    // Null.
    for (const Variant& text : {Variant(QStringLiteral("select 1")), Variant::Null(), Variant()}) {
        TRequest rec = DecodeRequest(EncodeRecordsRequest(8, QStringLiteral("DtsGnEmpre"), params, text));
        EXPECT_EQ(rec.op, TOp::Records);
        EXPECT_EQ(rec.provider, QStringLiteral("DtsGnEmpre"));
        ASSERT_EQ(rec.params.size(), 2);
        EXPECT_EQ(rec.params[0].name, QStringLiteral("PSM_COD_EMPR"));
        EXPECT_TRUE(rec.params[0].value.SameAs(Variant(3)));
        EXPECT_TRUE(rec.params[1].value.IsNull());
        if (text.IsEmptyOrNull())
            EXPECT_TRUE(rec.commandText.IsNull()); // no text of its own travels as null
        else
            EXPECT_EQ(rec.commandText.AsString(), QStringLiteral("select 1"));
    }

    // An insert has only new values, a delete only old ones, and a modify has both, the new ones
    // naming just the changed field.
    std::vector<TDeltaRow> delta(3);
    delta[0].kind = TUpdateKind::ukInsert;
    delta[0].newValues = {{QStringLiteral("COD"), Variant(1)}, {QStringLiteral("NOM"), Variant("Ana")}};
    delta[1].kind = TUpdateKind::ukModify;
    // NOM stands before COD, against the alphabet, so a decoder that sorted its keys would fail
    // the order check below.
    delta[1].oldValues = {{QStringLiteral("NOM"), Variant("B")}, {QStringLiteral("COD"), Variant(2)}};
    delta[1].newValues = {{QStringLiteral("NOM"), Variant::Null()}};
    delta[2].kind = TUpdateKind::ukDelete;
    delta[2].oldValues = {{QStringLiteral("COD"), Variant(3)}};
    TRequest ap = DecodeRequest(EncodeApplyRequest(9, QStringLiteral("DtsPNmEncar"), delta));
    EXPECT_EQ(ap.op, TOp::Apply);
    ASSERT_EQ(ap.delta.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ap.delta[i].kind, delta[i].kind) << i;
        // The sizes are asserted first because the loops below index both lists by the original's
        // length.
        ASSERT_EQ(ap.delta[i].oldValues.size(), delta[i].oldValues.size()) << i;
        ASSERT_EQ(ap.delta[i].newValues.size(), delta[i].newValues.size()) << i;
        for (int k = 0; k < delta[i].oldValues.size(); ++k) { // field order is kept
            EXPECT_EQ(ap.delta[i].oldValues[k].first, delta[i].oldValues[k].first);
            EXPECT_TRUE(ap.delta[i].oldValues[k].second.SameAs(delta[i].oldValues[k].second));
        }
        for (int k = 0; k < delta[i].newValues.size(); ++k) {
            EXPECT_EQ(ap.delta[i].newValues[k].first, delta[i].newValues[k].first);
            EXPECT_TRUE(ap.delta[i].newValues[k].second.SameAs(delta[i].newValues[k].second));
        }
    }
}

TEST(ProtocolRequests, ApplyLimitAndCommandTextAreOptionalKeys) {
    std::vector<TDeltaRow> delta(1);
    delta[0].kind = TUpdateKind::ukModify;
    delta[0].oldValues = {{QStringLiteral("COD_EMPR"), Variant(1)},
                          {QStringLiteral("NOM_EMPR"), Variant("Norte")}};
    delta[0].newValues = {{QStringLiteral("NOM_EMPR"), Variant("Sur")}};

    // Without a limit or a text the request is the one servers without these keys read (the
    // worked example of the protocol document).
    EXPECT_EQ(Hex(EncodeApplyRequest(4, QStringLiteral("DtsGnEmpre"), delta)),
              QStringLiteral("a462696404626f70656170706c796870726f76696465726a447473476e456d70726565"
                             "64656c746181a3646b696e64666d6f6469667963"
                             "6f6c64a268434f445f454d505201684e4f4d5f454d5052654e6f72746563"
                             "6e6577a1684e4f4d5f454d505263537572"));
    // Passing the "none" values outright has to give the same bytes as leaving the arguments off.
    EXPECT_EQ(EncodeApplyRequest(4, QStringLiteral("DtsGnEmpre"), delta, -1, Variant::Null()),
              EncodeApplyRequest(4, QStringLiteral("DtsGnEmpre"), delta));

    struct Case {
        int maxErrors;
        Variant text;
        int decodedMax;
        QString decodedText; // empty: travels as no text (Null)
    };
    // 0 is a real limit and must not be mistaken for a missing one; only negative numbers mean no
    // limit, and they all come back as -1, as -7 shows.
    const Case cases[] = {
        {-1, Variant(), -1, {}},
        {0, Variant::Null(), 0, {}},
        {3, Variant(QStringLiteral("SELECT * FROM GN_NOTAS")), 3, QStringLiteral("SELECT * FROM GN_NOTAS")},
        {-1, Variant(QStringLiteral("select año from gn_empre")), -1,
         QStringLiteral("select año from gn_empre")},
        {std::numeric_limits<int>::max(), Variant(QString()), std::numeric_limits<int>::max(), {}},
        {-7, Variant(), -1, {}}, // any negative limit is no limit
    };
    for (const Case& c : cases) {
        const TRequest q =
            DecodeRequest(EncodeApplyRequest(9, QStringLiteral("DtsPTemporal"), delta, c.maxErrors, c.text));
        EXPECT_EQ(q.op, TOp::Apply);
        EXPECT_EQ(q.maxErrors, c.decodedMax) << c.maxErrors;
        if (c.decodedText.isEmpty())
            EXPECT_TRUE(q.commandText.IsNull()) << c.maxErrors;
        else
            EXPECT_EQ(q.commandText.AsString(), c.decodedText);
        ASSERT_EQ(q.delta.size(), 1u);
        EXPECT_EQ(q.delta[0].newValues[0].first, QStringLiteral("NOM_EMPR"));
    }

    // Written by another client: null is no limit, a limit past 32 bits is no limit, a text
    // for a limit is no request.
    auto apply = [](auto writeLimit) {
        QByteArray b;
        QCborStreamWriter w(&b);
        w.startMap(5);
        w.append(QLatin1String("id"));
        w.append(qint64(11));
        w.append(QLatin1String("op"));
        w.append(QLatin1String("apply"));
        w.append(QLatin1String("provider"));
        w.append(QLatin1String("DtsPTemporal"));
        w.append(QLatin1String("maxErrors"));
        writeLimit(w);
        w.append(QLatin1String("delta"));
        w.startArray(0);
        w.endArray();
        w.endMap();
        return b;
    };
    // A value the decoder cannot use as a limit is treated in two ways: null and 2^40, which does
    // not fit an int, fall back to -1, while a value of the wrong type refuses the whole request.
    EXPECT_EQ(DecodeRequest(apply([](QCborStreamWriter& w) { w.append(nullptr); })).maxErrors, -1);
    EXPECT_EQ(DecodeRequest(apply([](QCborStreamWriter& w) { w.append(qint64(1) << 40); })).maxErrors, -1);
    EXPECT_EQ(DecodeRequest(apply([](QCborStreamWriter& w) { w.append(qint64(2)); })).maxErrors, 2);
    EXPECT_THROW(DecodeRequest(apply([](QCborStreamWriter& w) { w.append(QLatin1String("2")); })),
                 EProtocolError);
}

TEST(ProtocolRequests, BrokenFramesAndInvalidRequests) {
    auto map = [](auto write) {
        QByteArray b;
        QCborStreamWriter w(&b);
        write(w);
        return b;
    };
    // Frames that do not decode: the connection is closed.
    const QByteArray broken[] = {
        QByteArray("hello"),
        map([](QCborStreamWriter& w) {
            w.startArray(0);
            w.endArray();
        }),
        map([](QCborStreamWriter& w) {
            w.startMap(1);
            w.append(QLatin1String("op"));
            w.append(QLatin1String("call"));
            w.endMap();
        }), // no id
        EncodeCallRequest(1, QStringLiteral("A"), {}) + QByteArray("\x01", 1),
        map([](QCborStreamWriter& w) {
            w.startMap(3);
            w.append(QLatin1String("id"));
            w.append(qint64(4));
            w.append(QLatin1String("op"));
            w.append(QLatin1String("call"));
            w.append(QLatin1String("in"));
            w.startArray(1);
            w.startMap(0);
            w.endMap();
            w.endArray();
            w.endMap();
        }), // a map as an argument
    };
    for (const QByteArray& b : broken)
        EXPECT_THROW(DecodeRequest(b), EProtocolError) << Hex(b).toStdString();

    // Case 4 fails at the map inside "in", after its id was read, so the id is set although the
    // call throws. The index depends on the order of the list above.
    std::optional<qint64> id;
    EXPECT_THROW(DecodeRequest(broken[4], &id), EProtocolError);
    EXPECT_EQ(id, 4); // the fault can still name the request

    // Requests that decode but cannot be served: answered with a fault, the connection stays.
    const TRequest unknown = DecodeRequest(map([](QCborStreamWriter& w) {
        w.startMap(2);
        w.append(QLatin1String("id"));
        w.append(qint64(5));
        w.append(QLatin1String("op"));
        w.append(QLatin1String("drop"));
        w.endMap();
    }));
    EXPECT_EQ(unknown.id, 5);
    EXPECT_EQ(unknown.invalid, QStringLiteral("Operación desconocida \"drop\""));
    EXPECT_EQ(DecodeRequest(EncodeRecordsRequest(6, QString(), {}, Variant())).invalid,
              QStringLiteral("Falta el nombre del proveedor"));
}

TEST(ProtocolAnswers, EachAnswerRoundTrips) {
    // The error text travels as part of an answer, next to the result and the output values, and
    // raises nothing when decoded. A fault, by contrast, is thrown.
    TCallResult call{
        Variant(1), {Variant("a"), Variant(Date(2023, 5, 6, 7, 8, 9))}, QStringLiteral("Clave errónea")};
    const TCallResult c = DecodeCallAnswer(EncodeCallAnswer(3, call), 3);
    EXPECT_TRUE(c.result.SameAs(Variant(1)));
    ASSERT_EQ(c.out.size(), 2);
    EXPECT_TRUE(c.out[1].SameAs(call.out[1]));
    EXPECT_EQ(c.error, call.error);

    TProviderRecords rec;
    rec.fields = {{QStringLiteral("COD_EMPR"), TFieldType::ftInteger, 0, true, true},
                  {QStringLiteral("NOM_EMPR"), TFieldType::ftString, 60, false, false},
                  {QStringLiteral("BMP_REPO"), TFieldType::ftBlob, 0, false, false},
                  {QStringLiteral("VAL"), TFieldType::ftCurrency, 0, false, false}};
    // The second row is null in all columns but the first: a null has to stay null under a text,
    // blob or currency field and not become an empty value of that type.
    rec.rows = {{Variant(1), Variant("Uno"), Variant(QByteArray("\x89PNG", 4)), Variant::Currency(10.5)},
                {Variant(2), Variant::Null(), Variant::Null(), Variant::Null()}};
    const TProviderRecords r = DecodeRecordsAnswer(EncodeRecordsAnswer(4, rec), 4);
    ASSERT_EQ(r.fields.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.fields[i].name, rec.fields[i].name);
        EXPECT_EQ(r.fields[i].type, rec.fields[i].type);
        EXPECT_EQ(r.fields[i].size, rec.fields[i].size);
        EXPECT_EQ(r.fields[i].required, rec.fields[i].required);
        EXPECT_EQ(r.fields[i].key, rec.fields[i].key);
    }
    ASSERT_EQ(r.rows.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_TRUE(r.rows[i][k].SameAs(rec.rows[i][k])) << i << "," << k;

    // An error names its row by number, so the number has to survive along with the text for the
    // client to find the refused row.
    TApplyResult ap{1, {{1, QStringLiteral("El registro fue modificado por otro usuario")}}};
    const TApplyResult a = DecodeApplyAnswer(EncodeApplyAnswer(5, ap), 5);
    EXPECT_EQ(a.applied, 1);
    ASSERT_EQ(a.errors.size(), 1);
    EXPECT_EQ(a.errors[0].row, 1);
    EXPECT_EQ(a.errors[0].message, ap.errors[0].message);
}

TEST(ProtocolAnswers, FaultsIdsAndRowWidth) {
    try {
        DecodeCallAnswer(EncodeFault(8, QStringLiteral("Proveedor desconocido: DtsPX")), 8);
        // Reached only if decoding returned. FAIL leaves the test at once, so the checks below it
        // do not run after that.
        FAIL() << "no fault raised";
    } catch (const EClosingFault&) {
        FAIL() << "a fault with an id does not close";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Proveedor desconocido: DtsPX"));
    }
    // A fault without an id cannot be matched to a request, so it gets its own exception type,
    // which tells the client that the connection is over.
    EXPECT_THROW(DecodeApplyAnswer(EncodeFault(std::nullopt, QStringLiteral("Trama no válida")), 8),
                 EClosingFault);
    // The second argument is the id the client waits for: an answer to request 9 is not accepted
    // in place of 8, even though it is well formed.
    EXPECT_THROW(DecodeCallAnswer(EncodeCallAnswer(9, {}), 8), EProtocolError);

    TProviderRecords rec;
    rec.fields = {{QStringLiteral("A"), TFieldType::ftInteger, 0, false, false}};
    // Two values under a single field: values are matched to fields by position, so the second
    // would belong to none.
    rec.rows = {{Variant(1), Variant(2)}};
    EXPECT_THROW(DecodeRecordsAnswer(EncodeRecordsAnswer(1, rec), 1), EProtocolError);
}

// Rows read packed give back the values the value decoder gives, fixed texts blank-padded.
TEST(ProtocolAnswers, PackedRecordsKeepTheValuesAndPadFixedTexts) {
    TProviderRecords rec;
    rec.fields = {{QStringLiteral("COD_EMPR"), TFieldType::ftInteger, 0, true, true},
                  {QStringLiteral("NOM_EMPR"), TFieldType::ftString, 60, false, false},
                  {QStringLiteral("TIP_EMPR"), TFieldType::ftFixedChar, 3, false, false},
                  {QStringLiteral("FEC_ALTA"), TFieldType::ftDateTime, 0, false, false},
                  {QStringLiteral("BMP_REPO"), TFieldType::ftBlob, 0, false, false},
                  {QStringLiteral("VAL"), TFieldType::ftCurrency, 0, false, false}};
    // Padding counts characters, not UTF-8 bytes: "Ñ" takes two bytes but is one character, so a
    // field of size 3 adds two blanks. "ABCD" is longer than its field and comes back whole,
    // neither cut nor padded. The large integer in the second row also keeps its value under a
    // field declared ftInteger.
    rec.rows = {{Variant(1), Variant("Peña Ñandú"), Variant("Ñ"), Variant(Date(1899, 12, 29, 6)),
                 Variant(QByteArray("\x89PNG", 4)), Variant::Currency(10.5)},
                {Variant(qint64(1) << 40), Variant::Null(), Variant("ABCD"), Variant::Null(), Variant::Null(),
                 Variant::Null()}};
    const TPackedRecords r = DecodePackedRecordsAnswer(EncodeRecordsAnswer(4, rec), 4);
    ASSERT_EQ(r.fields.size(), 6);
    EXPECT_EQ(r.fields[2].size, 3);
    ASSERT_EQ(r.rows.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        for (int k = 0; k < 6; ++k) {
            // The original row is the reference, except for the one text that gains blanks.
            Variant expected = rec.rows[i][size_t(k)];
            if (i == 0 && k == 2)
                expected = QStringLiteral("Ñ  ");
            EXPECT_TRUE(r.rows[i].Get(k).SameAs(expected)) << i << "," << k;
        }

    // Five values for six fields: a short row is refused just as a wide one is, and not filled up
    // with nulls.
    rec.rows = {{Variant(1), Variant("x"), Variant("A"), Variant::Null(), Variant::Null()}};
    EXPECT_THROW(DecodePackedRecordsAnswer(EncodeRecordsAnswer(1, rec), 1), EProtocolError);
}

namespace {

// The frames a writer sends, as the client would read them.
struct TSentFrames {
    std::vector<QByteArray> frames;
    // The returned function keeps a pointer to this object, so the object has to outlive the
    // writer and stay where it is. The tests declare it before the writer for that reason.
    RecordsWriter::Send Sink() {
        return [this](const QByteArray& p) { frames.push_back(p); };
    }
};

// Writes `rows` through a records writer, texts of strings as UTF-8.
void WriteRows(RecordsWriter& w, const QList<TProviderField>& fields,
               const std::vector<std::vector<Variant>>& rows) {
    // The fields go first: the writer needs them to know how many values make a row.
    w.SetFields(fields);
    for (const auto& row : rows) {
        for (const Variant& v : row) {
            // The choice follows the value and not the field, so a null in a text column goes
            // through Value and stays a null. Text takes a pointer and a length, and the buffer
            // lives until that call returns.
            if (v.VarType() == TVarType::String) {
                const QByteArray t = v.AsString().toUtf8();
                w.Text(t.constData(), t.size());
            } else {
                w.Value(v);
            }
        }
        w.EndRow();
    }
}

} // namespace

TEST(ProtocolStream, ChunkedAnswerDecodesWholeAndRightAndSmallOnesStayOneFrame) {
    const QList<TProviderField> fields = {{QStringLiteral("COD"), TFieldType::ftLargeint, 0, true, true},
                                          {QStringLiteral("NOM"), TFieldType::ftString, 40, false, false},
                                          {QStringLiteral("TIP"), TFieldType::ftFixedChar, 3, false, false},
                                          {QStringLiteral("FEC"), TFieldType::ftDateTime, 0, false, false},
                                          {QStringLiteral("BMP"), TFieldType::ftBlob, 0, false, false},
                                          {QStringLiteral("VAL"), TFieldType::ftCurrency, 0, false, false},
                                          {QStringLiteral("POR"), TFieldType::ftFloat, 0, false, false},
                                          {QStringLiteral("ACT"), TFieldType::ftBoolean, 0, false, false}};
    std::vector<std::vector<Variant>> rows;
    // Odd rows hold integers beyond 32 bits, row 1 being 2^33, and even rows small ones, so one
    // column mixes both sizes. Days stay at 28 or less, which makes them valid in every month, and
    // one date in three carries milliseconds. The money steps by 0.0125, so it never needs more
    // than four decimals.
    for (int i = 0; i < 5000; ++i) {
        // Rows 3, 10, 17 and so on are null in all columns but the first, so nulls fall at various
        // places within the chunks.
        const bool nulls = i % 7 == 3;
        rows.push_back({i % 2 ? Variant(qint64(i) << 33) : Variant(i),
                        nulls ? Variant::Null() : Variant(QStringLiteral("Peña Ñandú ü %1").arg(i)),
                        nulls ? Variant::Null() : Variant(QStringLiteral("Ñ")),
                        nulls ? Variant::Null()
                              : Variant(Date(2024, 1 + i % 12, 1 + i % 28, i % 24, 5, 7, i % 3 ? 0 : 250)),
                        nulls ? Variant::Null() : Variant(QByteArray("\x00\xff\x10", 3)),
                        nulls ? Variant::Null() : Variant::Currency(double(i * 125) / 10000.0),
                        nulls ? Variant::Null() : Variant(i / 3.0),
                        nulls ? Variant::Null() : Variant(i % 2 == 0)});
    }

    TSentFrames sent;
    // Request 9, streaming allowed, chunks of about 8 KB. The frame limit is a separate and higher
    // bound, and each finished frame goes to the sink.
    RecordsWriter w(9, true, 8 * 1024, kDefaultMaxFrameBytes, sent.Sink());
    WriteRows(w, fields, rows);
    w.Finish();
    ASSERT_GT(sent.frames.size(), 10u) << "header, many chunks, end mark";
    RecordsReader reader(9);
    // Feed must answer false for the header and the chunks, and true only for the last frame. A
    // client that stopped at an earlier true would lose rows.
    for (size_t k = 0; k < sent.frames.size(); ++k)
        EXPECT_EQ(reader.Feed(sent.frames[k]), k + 1 == sent.frames.size()) << k;
    EXPECT_TRUE(reader.Streamed());
    const TPackedRecords got = reader.Take();
    ASSERT_EQ(got.rows.size(), rows.size());
    ASSERT_EQ(got.fields.size(), fields.size());
    for (size_t i = 0; i < rows.size(); ++i)
        for (int k = 0; k < fields.size(); ++k) {
            Variant expected = rows[i][size_t(k)];
            if (k == 2 && !expected.IsNull())
                expected = QStringLiteral("Ñ  "); // a fixed-width text as the dataset keeps it
            ASSERT_TRUE(got.rows[i].Get(k).SameAs(expected)) << i << "," << k;
        }

    // The same rows to a client that asked for no stream, and a few rows to one that did: one
    // classic frame, which the old decoders read as before.
    for (const bool stream : {false, true}) {
        TSentFrames one;
        RecordsWriter small(3, stream, 8 * 1024, kDefaultMaxFrameBytes, one.Sink());
        // Twenty rows stay under the 8 KB chunk size, so even a client that accepts streams gets a
        // single frame. Without streaming the chunk size has no say, and all 5000 rows go out
        // together.
        const std::vector<std::vector<Variant>> few(rows.begin(), rows.begin() + (stream ? 20 : 5000));
        WriteRows(small, fields, few);
        small.Finish();
        ASSERT_EQ(one.frames.size(), 1u);
        const TProviderRecords classic = DecodeRecordsAnswer(one.frames[0], 3);
        ASSERT_EQ(classic.rows.size(), few.size());
        // Row 4 has all its values, while row 3 is one of those with nulls, since 3 % 7 is 3.
        EXPECT_TRUE(classic.rows[4][1].SameAs(few[4][1]));
        EXPECT_TRUE(classic.rows[4][3].SameAs(few[4][3]));
        EXPECT_TRUE(classic.rows[3][1].IsNull());
    }
}

TEST(ProtocolStream, EndMarkSettlesTypesAndBrokenStreamsAreRefused) {
    // The size starts at 1, far too small for the texts below, to stand for a width not yet known
    // when the header is sent.
    QList<TProviderField> fields = {{QStringLiteral("X"), TFieldType::ftString, 1, false, false}};
    std::vector<std::vector<Variant>> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back({Variant(QStringLiteral("texto largo número %1").arg(i))});
    TSentFrames sent;
    // Chunks of 2 KB make 2000 rows spill into many frames, so the header with size 1 is long gone
    // when the size changes.
    RecordsWriter w(5, true, 2048, kDefaultMaxFrameBytes, sent.Sink());
    WriteRows(w, fields, rows);
    fields[0].size = 24; // settled on the rows, after the header went out
    // Has to come before Finish, which sends the end mark: the mark carries the final fields, and
    // the reader lets them replace those of the header.
    w.SetFields(fields);
    w.Finish();
    RecordsReader reader(5);
    bool done = false;
    for (const QByteArray& f : sent.frames)
        done = reader.Feed(f);
    ASSERT_TRUE(done);
    EXPECT_EQ(reader.Take().fields[0].size, 24);

    // A stream cut short, an end mark whose count disagrees, a fault in the middle, another id.
    auto feedAll = [](const std::vector<QByteArray>& frames, qint64 id) {
        RecordsReader r(id);
        for (const QByteArray& f : frames)
            if (r.Feed(f))
                return true;
        return false;
    };
    std::vector<QByteArray> cut(sent.frames.begin(), sent.frames.end() - 1);
    // A missing end raises nothing by itself; the reader just never reports that it is done.
    // Whoever feeds it must not take the rows until Feed has returned true.
    EXPECT_FALSE(feedAll(cut, 5));
    std::vector<QByteArray> lost = sent.frames;
    lost.erase(lost.begin() + 2); // a chunk missing: the count tells
    EXPECT_THROW(feedAll(lost, 5), EProtocolError);
    // The header and two more frames come first, so the fault arrives when rows have already been
    // accepted.
    std::vector<QByteArray> fault(sent.frames.begin(), sent.frames.begin() + 3);
    fault.push_back(EncodeFault(5, QStringLiteral("La sentencia superó el tiempo máximo")));
    try {
        feedAll(fault, 5);
        ADD_FAILURE() << "no fault";
    } catch (const EProtocolError&) {
        ADD_FAILURE() << "a fault is the server's text";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La sentencia superó el tiempo máximo"));
    }
    EXPECT_THROW(feedAll(sent.frames, 6), EProtocolError);

    // A row wider than its fields is refused by the writer; a row over the frame limit too.
    TSentFrames none;
    // The values themselves are accepted; the width is checked when the row ends, so a caller has
    // to expect the exception from EndRow.
    RecordsWriter bad(1, true, 2048, 1024 * 1024, none.Sink());
    bad.SetFields(fields);
    bad.Value(Variant(1));
    bad.Value(Variant(2));
    EXPECT_THROW(bad.EndRow(), Exception);
    // A single row of 200 KB against a frame limit of 128 KB: splitting into chunks does not help,
    // because a row is not divided between frames.
    RecordsWriter big(1, true, 2048, 128 * 1024, none.Sink());
    big.SetFields(fields);
    big.Value(Variant(QByteArray(200 * 1024, 'x')));
    EXPECT_THROW(big.EndRow(), Exception);
    // An old client's answer over the frame limit is refused as it is built, not after.
    RecordsWriter classic(1, false, 2048, 128 * 1024, none.Sink());
    classic.SetFields(fields);
    // At 40 bytes of text each, the rows pass the limit of 131072 bytes by row 3277 at the latest,
    // so the exception has to come from inside the loop and long before 10000 rows are held in
    // memory.
    EXPECT_THROW(
        {
            for (int i = 0; i < 10000; ++i) {
                classic.Value(Variant(QString(40, u'x')));
                classic.EndRow();
            }
        },
        Exception);
    // The three writers share this sink, so an empty list shows that none of them sent part of an
    // answer before refusing.
    EXPECT_TRUE(none.frames.empty());
}
