/*
 * Turns values, requests and answers into CBOR payloads and back, and cuts a byte stream into
 * frames that start with a 4-byte length. Writing runs from the Encode functions or RecordsWriter
 * through WriteValue to CborWriter; reading runs from the Decode functions or RecordsReader
 * through ReadMap and ReadValueAt to CborReader. A large records answer may travel as a header,
 * chunks of rows and an end mark, in that order. Malformed bytes raise EProtocolError, while a
 * readable request that cannot be carried out returns with `invalid` set. Keys may come in any
 * order, so checks across members wait for the map's end.
 */
#include "remote/Protocol.h"

#include <QtCore/qcborcommon.h>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace Wire {

namespace {

constexpr qint64 kMsPerDay = 86400000;
// The readers of lists and of skipped items call themselves for each level, so this limit also
// bounds the stack a payload can use.
constexpr int kMaxDepth = 64; // nested arrays inside one value
// What an announced length may reserve at once: a list grows past it only as its elements arrive,
// so a frame that announces much and holds little costs little.
constexpr quint64 kMaxReserve = 4096;
// Items one request may hold (each becomes a value of 32 bytes or more in memory): a request of
// more is refused as it is read, before it costs more than a few hundred megabytes.
constexpr quint64 kMaxRequestItems = 4 * 1024 * 1024;

// CBOR writer for the hot path (every row of every answer): heads and payloads appended straight
// to the frame's byte array. CborWriter goes through a QIODevice per item, which made the
// encoding of a large answer cost as much as reading it from the database.
class CborWriter {
public:
    // Holds a reference to the caller's array, which must outlive the writer. The writer has no
    // other state, so several writers may append to the same array one after another.
    explicit CborWriter(QByteArray* out) : b(*out) {}

    // Lengths are written ahead of the elements and nothing checks them afterwards: the caller
    // must append exactly `n` elements, or `n` key-value pairs for a map, or the reader loses its
    // place. The matching end calls write no bytes and just mark the end of the container for
    // whoever reads the calls.
    void startArray(quint64 n) { Head(4, n); }
    void endArray() {}
    void startMap(quint64 n) { Head(5, n); }
    void endMap() {}
    // CBOR stores a negative number as -1 minus the value. Adding 1 before changing the sign keeps
    // the smallest 64-bit integer from overflowing: -500 is stored as 499, and -2^63 as 2^63 - 1.
    void append(qint64 v) {
        if (v >= 0)
            Head(0, quint64(v));
        else
            Head(1, quint64(-(v + 1)));
    }
    void append(bool v) { b.append(char(v ? 0xf5 : 0xf4)); }
    void append(std::nullptr_t) { b.append(char(0xf6)); }
    void append(QCborSimpleType t) { b.append(char(0xe0 | quint8(t))); } // simple values below 24
    void append(QCborKnownTags t) { Head(6, quint64(t)); }
    // Doubles are written in full as 0xfb and eight big-endian bytes, even when a shorter form
    // would hold them. For example 1.5 becomes fb 3f f8 followed by six zero bytes.
    void append(double d) {
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        bits = qToBigEndian(bits);
        char buf[9];
        buf[0] = char(0xfb);
        std::memcpy(buf + 1, &bits, 8);
        b.append(buf, 9);
    }
    void append(QLatin1String key) { // keys: ASCII
        Head(3, quint64(key.size()));
        b.append(key.data(), key.size());
    }
    void append(QStringView s) {
        // The head needs the length in UTF-8 bytes, not in UTF-16 units. For pure ASCII the two
        // are equal and the characters are narrowed in place; otherwise the text is converted
        // first, since "año" has 3 units but takes 4 bytes.
        const qsizetype n = s.size();
        const char16_t* p = s.utf16();
        qsizetype i = 0;
        while (i < n && p[i] < 0x80)
            ++i;
        if (i == n) { // ASCII: one byte a character
            Head(3, quint64(n));
            const qsizetype at = b.size();
            b.resize(at + n);
            char* dst = b.data() + at;
            for (qsizetype k = 0; k < n; ++k)
                dst[k] = char(p[k]);
            return;
        }
        const QByteArray utf8 = s.toUtf8();
        Head(3, quint64(utf8.size()));
        b.append(utf8);
    }
    // `n` counts bytes, not characters, and the bytes are copied unchecked, so the caller answers
    // for their being UTF-8.
    void appendAscii(const char* p, qsizetype n) { // text already in UTF-8 bytes
        Head(3, quint64(n));
        b.append(p, n);
    }
    void append(const QByteArray& bytes) {
        Head(2, quint64(bytes.size()));
        b.append(bytes);
    }

private:
    // The top three bits of the first byte hold the major type. The low five hold the value itself
    // below 24, or 24 to 27 to announce 1, 2, 4 or 8 bytes that follow. A map of 3 pairs is the
    // single byte a3, a text of 30 bytes starts 78 1e, and the number 500 is 19 01 f4.
    void Head(quint8 major, quint64 v) {
        char buf[9];
        const char m = char(major << 5);
        if (v < 24) {
            b.append(char(m | char(v)));
            return;
        }
        int n;
        if (v <= 0xff) {
            buf[0] = char(m | 24);
            buf[1] = char(v);
            n = 2;
        } else if (v <= 0xffff) {
            buf[0] = char(m | 25);
            qToBigEndian(quint16(v), buf + 1);
            n = 3;
        } else if (v <= 0xffffffffu) {
            buf[0] = char(m | 26);
            qToBigEndian(quint32(v), buf + 1);
            n = 5;
        } else {
            buf[0] = char(m | 27);
            qToBigEndian(v, buf + 1);
            n = 9;
        }
        b.append(buf, n);
    }

    QByteArray& b;
};

[[noreturn]] void Fail(const QString& what) {
    throw EProtocolError(what);
}

// Days from 1970-01-01 to a proleptic Gregorian date, and back (H. Hinnant's civil algorithms),
// so the hot path needs no calendar object.
qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end of the year, where it does not shift the other months.
    y -= m <= 2;
    // The calendar repeats every 400 years, or 146097 days; the adjustment for negative years
    // makes the division round down. For 1970-01-01 the counted year is 1969, so era is 4, yoe
    // 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 0 gives era 4 and doe 135080; taking out the leap days leaves
// yoe 369 and doy 306, so mp is 10, which is January 1st. The year is then raised by one for
// January and February, which brings 1969 back to 1970.
void CivilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = qint64(yoe) + era * 400 + (m <= 2);
}

constexpr qint64 kBaseFromEpoch = -25569; // 1899-12-30 counted from 1970-01-01

// Fills the field from its last digit backwards, so short numbers get leading zeros: 7 in two
// places is "07". A number with more than `n` digits would lose its leading ones; the callers pass
// values that fit. No terminator is written.
void Digits(char* at, unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) {
        at[i] = char('0' + v % 10);
        v /= 10;
    }
}

// Writes the protocol text of a date into `buf` (23 bytes at most); returns its length.
int FormatWireDate(TDateTime d, char* buf) {
    const double v = d.Val();
    // This must come before the conversion to an integer, which is undefined for NaN, infinity or
    // huge values. The bound is just wide enough for that purpose; the year test further down sets
    // the real limits, 1 to 9999.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e6)
        throw EConvertError(QStringLiteral("Fecha fuera del rango admitido por el protocolo"));
    double whole = 0;
    // modf cuts toward zero, and the fraction is a time of day that counts forward on either side
    // of the base date, hence the absolute value. For -2.5 the day is -2 and the time is 12:00,
    // which gives 1899-12-28T12:00:00.
    const double frac = std::modf(v, &whole);
    qint64 days = qint64(whole);
    qint64 ms = std::llround(std::fabs(frac) * double(kMsPerDay));
    if (ms >= kMsPerDay) { // rounding reached midnight of the next day
        ms -= kMsPerDay;
        ++days;
    }
    qint64 y;
    unsigned mo, da;
    CivilFromDays(days + kBaseFromEpoch, y, mo, da);
    if (y < 1 || y > 9999)
        throw EConvertError(QStringLiteral("Fecha fuera del rango admitido por el protocolo"));
    const unsigned t = unsigned(ms);
    Digits(buf, unsigned(y), 4);
    buf[4] = '-';
    Digits(buf + 5, mo, 2);
    buf[7] = '-';
    Digits(buf + 8, da, 2);
    buf[10] = 'T';
    Digits(buf + 11, t / 3600000, 2);
    buf[13] = ':';
    Digits(buf + 14, (t / 60000) % 60, 2);
    buf[16] = ':';
    Digits(buf + 17, (t / 1000) % 60, 2);
    // Whole seconds use the short form, so the length varies between 19 and 23. The returned
    // length is the only mark of where the text ends.
    if (t % 1000 == 0)
        return 19;
    buf[19] = '.';
    Digits(buf + 20, t % 1000, 3);
    return 23;
}

// Works on the bytes of a frame and on the UTF-16 units of a QString alike. Bad text gives nullopt
// and no exception, so the caller picks the error. The length test comes first because every fixed
// position read below depends on it.
template <class Char> std::optional<TDateTime> ParseWireDate(const Char* p, qsizetype n) {
    // YYYY-MM-DDTHH:MM:SS or YYYY-MM-DDTHH:MM:SS.zzz
    if (n != 19 && n != 23)
        return std::nullopt;
    auto digits = [&](int from, int count, unsigned& out) {
        out = 0;
        for (int i = from; i < from + count; ++i) {
            // A byte above 0x7f may be negative as a char; as unsigned it becomes a very large
            // number and fails the digit test.
            const unsigned c = unsigned(p[i]);
            if (c < '0' || c > '9')
                return false;
            out = out * 10 + (c - '0');
        }
        return true;
    };
    unsigned y, mo, da, h, mi, s, z = 0;
    if (!digits(0, 4, y) || p[4] != '-' || !digits(5, 2, mo) || p[7] != '-' || !digits(8, 2, da) ||
        p[10] != 'T' || !digits(11, 2, h) || p[13] != ':' || !digits(14, 2, mi) || p[16] != ':' ||
        !digits(17, 2, s))
        return std::nullopt;
    if (n == 23 && (p[19] != '.' || !digits(20, 3, z)))
        return std::nullopt;
    // February has 29 here, and the 29th of a common year is refused by a test of its own: 1900 is
    // not a leap year, 2000 is. The month is checked before it is used as an index.
    static constexpr unsigned kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1 || mo < 1 || mo > 12 || da < 1 || da > kMonthDays[mo - 1] || (mo == 2 && da == 29 && !leap) ||
        h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    // Moves the day count from 1970 to the 1899-12-30 base: 1970-01-02 is day 1 since 1970, so it
    // becomes 25570. A time of 06:00 is 21600000 ms, which adds 0.25.
    const qint64 days = DaysFromCivil(y, mo, da) - kBaseFromEpoch;
    const double frac = double(((h * 60 + mi) * 60 + s) * 1000 + z) / double(kMsPerDay);
    // Before the base date the time of day still counts forward: -1.25 is the day before at 06:00.
    return TDateTime(days >= 0 ? double(days) + frac : double(days) - frac);
}

QLatin1String Key(const char* k) {
    return QLatin1String(k);
}

void WriteText(CborWriter& w, const QString& s) {
    w.append(QStringView(s));
}

void WriteKey(CborWriter& w, const char* k) {
    w.append(QLatin1String(k));
}

// CBOR reader over a whole frame payload, checked at every step against the payload's end: a
// hostile length or a truncated item raises EProtocolError, never reads past the bytes.
// Hand-written for the same reason as the writer: the rows of a large answer.
class CborReader {
public:
    enum Major : quint8 {
        Unsigned = 0,
        Negative = 1,
        Bytes = 2,
        Text = 3,
        Array = 4,
        Map = 5,
        Tag = 6,
        Simple = 7
    };

    // The reader points into the payload without copying it, so the array must stay alive and
    // unchanged while the reader is in use. A `maxItems` of 0 turns the item budget off.
    explicit CborReader(const QByteArray& payload, quint64 maxItems = 0)
        : p(reinterpret_cast<const uchar*>(payload.constData())), end(p + payload.size()), begin(p),
          itemsLeft(maxItems) {}

    bool AtEnd() const { return p == end; }
    qsizetype Offset() const { return p - begin; }
    qsizetype Remaining() const { return end - p; }

    quint8 PeekMajor() const {
        Need(1);
        return *p >> 5;
    }
    quint8 PeekByte() const {
        Need(1);
        return *p;
    }
    // At the end of the payload this answers false and does not raise; the read that follows then
    // reports the truncation.
    bool PeekIsNullOrUndefined() const { return p < end && (*p == 0xf6 || *p == 0xf7); }
    bool PeekIsBreak() const { return p < end && *p == 0xff; }

    // Reads an item's head: its major type and argument; `indefinite` for the 0x1f form.
    struct Head {
        quint8 major;
        quint8 info;
        quint64 value;
        bool indefinite;
    };
    Head ReadHead() {
        Need(1);
        // The budget fails on reaching zero, so a reader given N accepts N - 1 heads;
        // DecodeRequest adds one for that reason. Everything with a head counts, including
        // containers, keys, tags, chunks of a string and items that are skipped.
        if (itemsLeft > 0 && --itemsLeft == 0)
            Fail(QStringLiteral("la solicitud tiene más de %1 elementos").arg(kMaxRequestItems));
        const quint8 b = *p++;
        Head h{quint8(b >> 5), quint8(b & 0x1f), 0, false};
        // Lengths and numbers share one form. For 39 03 e7 the major type is 1 and `info` is 25,
        // so two bytes follow and hold 999, which IntegerFrom turns into -1000. Each branch checks
        // that its bytes are there before it reads them.
        if (h.info < 24) {
            h.value = h.info;
        } else if (h.info == 24) {
            Need(1);
            h.value = *p++;
        } else if (h.info == 25) {
            Need(2);
            h.value = qFromBigEndian<quint16>(p);
            p += 2;
        } else if (h.info == 26) {
            Need(4);
            h.value = qFromBigEndian<quint32>(p);
            p += 4;
        } else if (h.info == 27) {
            Need(8);
            h.value = qFromBigEndian<quint64>(p);
            p += 8;
        } else if (h.info == 31 && h.major >= Bytes && h.major <= Map) {
            h.indefinite = true;
        } else if (!(h.major == Simple && h.info == 31)) {
            // Reached by the reserved codes 28 to 30, and by code 31 on a type that has no
            // open-ended form, such as an integer or a tag. A lone 0xff, which ends an open list,
            // goes to the other message when it stands where an item should start.
            Fail(QStringLiteral("CBOR no válido (cabecera reservada)"));
        } else {
            Fail(QStringLiteral("CBOR no válido (fin de lista inesperado)"));
        }
        return h;
    }
    // Steps over one byte without looking at it, so callers first make sure with PeekIsBreak that
    // it is the end mark.
    void SkipBreak() {
        Need(1);
        ++p;
    }
    // `n` bytes of a string payload.
    const uchar* Take(quint64 n) {
        // The length is compared with what is left and never added to the pointer first: an
        // announced length near 2^64 would overflow. The pointer returned lies inside the payload
        // and is valid as long as the payload is.
        if (n > quint64(end - p))
            Fail(QStringLiteral("CBOR truncado"));
        const uchar* at = p;
        p += n;
        return at;
    }

private:
    void Need(qsizetype n) const {
        if (end - p < n)
            Fail(QStringLiteral("CBOR truncado"));
    }

    const uchar* p;
    const uchar* end;
    const uchar* begin;
    quint64 itemsLeft; // 0: no budget
};

// The bytes of a text or byte string (`major`), definite or in chunks.
QByteArray ReadStringBytes(CborReader& r, quint8 major, const CborReader::Head& h) {
    // The head must be the one just read. Take checks the length against the payload before it is
    // narrowed to a signed size or used to allocate.
    if (!h.indefinite) {
        const uchar* at = r.Take(h.value);
        return QByteArray(reinterpret_cast<const char*>(at), qsizetype(h.value));
    }
    QByteArray all;
    while (!r.PeekIsBreak()) {
        const CborReader::Head c = r.ReadHead();
        // Chunks must be of the same type as the whole and have a known length, so open-ended
        // strings cannot be nested. If the payload stops without an end mark, reading the next
        // chunk's head raises.
        if (c.major != major || c.indefinite)
            Fail(QStringLiteral("CBOR no válido (trozo de texto)"));
        all.append(reinterpret_cast<const char*>(r.Take(c.value)), qsizetype(c.value));
    }
    r.SkipBreak();
    return all;
}

QString TextFrom(CborReader& r, const CborReader::Head& h) {
    if (!h.indefinite) {
        const uchar* at = r.Take(h.value);
        return QString::fromUtf8(reinterpret_cast<const char*>(at), qsizetype(h.value));
    }
    // Chunks are joined before decoding, because the bytes of one character may be divided between
    // two of them.
    return QString::fromUtf8(ReadStringBytes(r, CborReader::Text, h));
}

QString ReadText(CborReader& r) {
    const CborReader::Head h = r.ReadHead();
    if (h.major != CborReader::Text)
        Fail(QStringLiteral("se esperaba un texto"));
    return TextFrom(r, h);
}

qint64 IntegerFrom(const CborReader::Head& h) {
    // The head holds an unsigned 64-bit number but the result is signed, so both signs refuse a
    // stored value above 2^63 - 1. At that limit the negative branch gives exactly -2^63. The
    // caller must have checked that the head belongs to an integer.
    if (h.major == CborReader::Unsigned) {
        if (h.value > quint64(std::numeric_limits<qint64>::max()))
            Fail(QStringLiteral("entero fuera del rango de 64 bits"));
        return qint64(h.value);
    }
    // A negative integer holds -1 - value.
    if (h.value > quint64(std::numeric_limits<qint64>::max()))
        Fail(QStringLiteral("entero fuera del rango de 64 bits"));
    return -1 - qint64(h.value);
}

qint64 ReadInteger(CborReader& r) {
    const CborReader::Head h = r.ReadHead();
    if (h.major != CborReader::Unsigned && h.major != CborReader::Negative)
        Fail(QStringLiteral("se esperaba un entero"));
    return IntegerFrom(h);
}

bool ReadBool(CborReader& r) {
    // Looks at the byte before consuming it, so only the two one-byte booleans pass. Null is
    // refused as well; members that may be null are tested for it before this call.
    const quint8 b = r.PeekByte();
    if (b != 0xf4 && b != 0xf5)
        Fail(QStringLiteral("se esperaba un valor lógico"));
    r.ReadHead();
    return b == 0xf5;
}

bool IsNullOrUndefined(const CborReader& r) {
    return r.PeekIsNullOrUndefined();
}

void SkipItem(CborReader& r, int depth);

void SkipValue(CborReader& r) {
    SkipItem(r, 0);
}

// Calls `each()` for every element (or key-value pair) of the container whose head was read.
template <class F> void ForEachIn(CborReader& r, const CborReader::Head& h, F&& each) {
    // `each` must consume at least one item, or this loop would never move on. If the end mark is
    // missing, the read inside `each` fails at the end of the payload and stops the loop.
    if (h.indefinite) {
        while (!r.PeekIsBreak())
            each();
        r.SkipBreak();
        return;
    }
    // Every element takes a byte at least: a count beyond the rest of the payload is refused
    // before anything is reserved or read.
    if (h.value > quint64(r.Remaining()))
        Fail(QStringLiteral("CBOR truncado"));
    for (quint64 i = 0; i < h.value; ++i)
        each();
}

// Consumes one whole item, with everything nested in it, so a key this side does not know can be
// passed over and the reader is left at the next one. Integers and simple values are finished once
// their head is read, since the head includes their bytes.
void SkipItem(CborReader& r, int depth) {
    if (depth > kMaxDepth)
        Fail(QStringLiteral("anidamiento excesivo"));
    const CborReader::Head h = r.ReadHead();
    switch (h.major) {
    case CborReader::Bytes:
    case CborReader::Text:
        ReadStringBytes(r, h.major, h);
        break;
    case CborReader::Array:
        ForEachIn(r, h, [&] { SkipItem(r, depth + 1); });
        break;
    case CborReader::Map:
        ForEachIn(r, h, [&] {
            SkipItem(r, depth + 1);
            SkipItem(r, depth + 1);
        });
        break;
    case CborReader::Tag:
        // A tag is a prefix to exactly one item, which has to be skipped along with it.
        SkipItem(r, depth + 1);
        break;
    default:
        break;
    }
}

// Calls `member(key)` for every key of the map at the reader; `member` reads or skips the value.
template <class F> void ReadMap(CborReader& r, F&& member) {
    const CborReader::Head h = r.ReadHead();
    if (h.major != CborReader::Map)
        Fail(QStringLiteral("se esperaba un mapa"));
    // `member` must consume exactly one value, or the next key would be read from the middle of
    // it. Repeated keys are not refused: the callback simply runs again, so for a member that is
    // assigned the last value stays.
    ForEachIn(r, h, [&] {
        const QString key = ReadText(r);
        member(key);
    });
}

// Calls `element()` for every element of the array at the reader; `element` reads the element.
// `reserve(n)` first receives the announced length, capped by what the payload can hold.
template <class R, class F> void ReadArray(CborReader& r, R&& reserve, F&& element) {
    const CborReader::Head h = r.ReadHead();
    if (h.major != CborReader::Array)
        Fail(QStringLiteral("se esperaba una lista"));
    // An open-ended list announces nothing, so it reserves nothing. A list that announces a
    // million elements reserves 4096 at most and grows from there as the elements are read.
    reserve(h.indefinite ? qsizetype(0)
                         : qsizetype(std::min({h.value, quint64(r.Remaining()), kMaxReserve})));
    ForEachIn(r, h, element);
}

template <class F> void ReadArray(CborReader& r, F&& element) {
    ReadArray(
        r, [](qsizetype) {}, element);
}

void CheckEnd(const CborReader& r) {
    if (!r.AtEnd())
        Fail(QStringLiteral("datos sobrantes tras el mapa de la trama"));
}

double PowerOfTen(int e) {
    // Repeated multiplication stays exact here: callers ask for 10^18 at most, and powers of ten
    // up to 10^22 fit a double without rounding.
    double p = 1.0;
    for (int i = 0; i < e; ++i)
        p *= 10.0;
    return p;
}

double HalfToDouble(quint16 h) {
    // One sign bit, five exponent bits and ten mantissa bits. For 0x3e00 the exponent is 15 and
    // the mantissa 512, so the result is 1536 * 2^-10 = 1.5. Exponent 0 marks zero and the very
    // small numbers, which lack the implied leading 1024; exponent 31 marks infinity or NaN.
    const int exp = (h >> 10) & 0x1f, mant = h & 0x3ff;
    double v;
    if (exp == 0)
        v = std::ldexp(mant, -24);
    else if (exp != 31)
        v = std::ldexp(mant + 1024, exp - 25);
    else
        v = mant == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    return (h & 0x8000) ? -v : v;
}

Variant ReadValueAt(CborReader& r, int depth);

VariantList ReadValueList(CborReader& r, int depth) {
    // The depth starts at 0 and grows by one with each list inside a list. ReadValueAt passes it
    // through unchanged, so the two functions share one count.
    if (depth > kMaxDepth)
        Fail(QStringLiteral("listas anidadas en exceso"));
    VariantList list;
    const CborReader::Head h = r.ReadHead();
    if (h.major != CborReader::Array)
        Fail(QStringLiteral("se esperaba una lista"));
    if (!h.indefinite)
        list.reserve(qsizetype(std::min({h.value, quint64(r.Remaining()), kMaxReserve})));
    ForEachIn(r, h, [&] { list.append(ReadValueAt(r, depth + 1)); });
    return list;
}

Variant ReadValueAt(CborReader& r, int depth) {
    // The first byte is only peeked, because ReadValueList reads a list's head itself. For the
    // other kinds the head is consumed here.
    const quint8 first = r.PeekByte();
    const quint8 major = first >> 5;
    if (major == CborReader::Array)
        return Variant(ReadValueList(r, depth));
    const CborReader::Head h = r.ReadHead();
    switch (h.major) {
    case CborReader::Unsigned:
    case CborReader::Negative: {
        const qint64 v = IntegerFrom(h);
        // The sender's integer width does not survive the trip: a number that fits an int comes
        // back as an int, even when it was written from a 64-bit variant. Larger ones stay 64-bit.
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return Variant(int(v));
        return Variant(v);
    }
    case CborReader::Bytes:
        return Variant(ReadStringBytes(r, CborReader::Bytes, h));
    case CborReader::Text:
        return Variant(TextFrom(r, h));
    case CborReader::Map:
        Fail(QStringLiteral("un mapa no es un valor admitido"));
    case CborReader::Tag: {
        // A date is a tag followed by a text, so a plain text that happens to look like a date
        // stays a string. The usual form is parsed straight from the payload; just the chunked
        // form needs a joined copy.
        if (h.value == quint64(QCborKnownTags::DateTimeString)) {
            const CborReader::Head t = r.ReadHead();
            if (t.major != CborReader::Text)
                Fail(QStringLiteral("fecha no válida (se espera un texto)"));
            std::optional<TDateTime> d;
            if (!t.indefinite) {
                d = ParseWireDate(reinterpret_cast<const char*>(r.Take(t.value)), qsizetype(t.value));
            } else {
                const QByteArray text = ReadStringBytes(r, CborReader::Text, t);
                d = ParseWireDate(text.constData(), text.size());
            }
            // The text is not quoted back: the message also goes to the server's log.
            if (!d)
                Fail(QStringLiteral("fecha no válida (se espera AAAA-MM-DDTHH:MM:SS[.zzz])"));
            return Variant(*d);
        }
        if (h.value == quint64(QCborKnownTags::Decimal)) {
            qint64 exponent = 0, mantissa = 0;
            int n = 0;
            // A decimal is a pair, exponent first and then mantissa. A third element fails at
            // once, a missing one is caught by the count afterwards. The pair -4 and 125000 stands
            // for 12.5.
            ReadArray(r, [&] {
                if (n == 0)
                    exponent = ReadInteger(r);
                else if (n == 1)
                    mantissa = ReadInteger(r);
                else
                    Fail(QStringLiteral("fracción decimal no válida"));
                ++n;
            });
            if (n != 2 || exponent < -18 || exponent > 18)
                Fail(QStringLiteral("fracción decimal no válida"));
            const double m = double(mantissa);
            // A negative exponent divides by the exact power of ten and does not multiply by a
            // fraction such as 0.0001, which a double cannot hold exactly.
            return Variant::Currency(exponent < 0 ? m / PowerOfTen(int(-exponent))
                                                  : m * PowerOfTen(int(exponent)));
        }
        Fail(QStringLiteral("etiqueta CBOR %1 no admitida").arg(h.value));
    }
    case CborReader::Simple:
        // Here `info` tells the kind. Null and undefined remain apart: null gives a Null variant
        // and undefined an unassigned one, as WriteValue writes them. The three float widths all
        // end up as double.
        switch (h.info) {
        case 20:
            return Variant(false);
        case 21:
            return Variant(true);
        case 22:
            return Variant::Null();
        case 23:
            return Variant();
        case 25:
            return Variant(HalfToDouble(quint16(h.value)));
        case 26: {
            // ReadHead has already put the bytes in the machine's order, so the bits only need to
            // be copied into a float.
            const quint32 bits = quint32(h.value);
            float f;
            std::memcpy(&f, &bits, 4);
            return Variant(double(f));
        }
        case 27: {
            const quint64 bits = h.value;
            double d;
            std::memcpy(&d, &bits, 8);
            return Variant(d);
        }
        default:
            Fail(QStringLiteral("valor simple CBOR no admitido"));
        }
    default:
        break;
    }
    Fail(QStringLiteral("valor no válido"));
}

// Map of field name to value, in the order sent.
QList<QPair<QString, Variant>> ReadFieldValues(CborReader& r) {
    // A list and not a hash, so that the order sent is kept; a name sent twice gives two entries.
    // A null in place of the map means no values.
    QList<QPair<QString, Variant>> values;
    if (IsNullOrUndefined(r)) {
        SkipValue(r);
        return values;
    }
    ReadMap(r, [&](const QString& name) { values.append({name, ReadValueAt(r, 0)}); });
    return values;
}

void WriteValue(CborWriter& w, const Variant& v);

void WriteFieldValues(CborWriter& w, const QList<QPair<QString, Variant>>& values) {
    w.startMap(values.size());
    for (const auto& [name, value] : values) {
        WriteText(w, name);
        WriteValue(w, value);
    }
    w.endMap();
}

QByteArray ReserveFor(qsizetype n) {
    QByteArray b;
    b.reserve(n);
    return b;
}

// Reads the members common to every answer. Returns true when the member was one of them.
struct AnswerHead {
    // Together with `idNull` this tells three cases apart: a number was sent, null was sent, or
    // the key was absent.
    std::optional<qint64> id;
    bool idNull = false;
    std::optional<QString> fault;

    // When this answers true the value has been consumed, so the caller must return without
    // reading or skipping it again.
    bool Read(CborReader& r, const QString& key) {
        if (key == Key("id")) {
            if (IsNullOrUndefined(r)) {
                idNull = true;
                SkipValue(r);
            } else {
                id = ReadInteger(r);
            }
            return true;
        }
        if (key == Key("fault")) {
            fault = ReadText(r);
            return true;
        }
        return false;
    }

    // A fault is raised as the server's text; an answer to another request breaks the stream.
    void Finish(qint64 expectedId) const {
        // Must run after the whole map is read, since the id may follow the fault. A fault without
        // a number belongs to no request and raises EClosingFault; a fault with the expected
        // number is that request's own error. What remains is a missing or foreign number,
        // including a fault meant for another request, and raises EProtocolError.
        if (fault && (idNull || !id))
            throw EClosingFault(*fault);
        if (fault && *id == expectedId)
            throw Exception(*fault);
        if (!id)
            Fail(QStringLiteral("respuesta sin número de petición"));
        if (*id != expectedId)
            Fail(QStringLiteral("respuesta a la petición %1 cuando se esperaba la %2")
                     .arg(*id)
                     .arg(expectedId));
    }
};

QString ReadTextOrEmpty(CborReader& r) {
    if (IsNullOrUndefined(r)) {
        SkipValue(r);
        return {};
    }
    return ReadText(r);
}

} // namespace

// --- values --------------------------------------------------------------------------------

QString DateToWire(TDateTime d) {
    // 23 bytes is the long form with milliseconds. A date outside the years 1 to 9999 raises
    // EConvertError before any text is built.
    char buf[23];
    const int n = FormatWireDate(d, buf);
    return QString::fromLatin1(buf, n);
}

std::optional<TDateTime> DateFromWire(const QString& text) {
    return ParseWireDate(text.utf16(), text.size());
}

namespace {

void WriteValue(CborWriter& w, const Variant& v) {
    const auto& raw = v.Raw();
    switch (v.VarType()) {
    case TVarType::Empty:
        // Unassigned and null are written differently so that ReadValueAt can restore each as it
        // was.
        w.append(QCborSimpleType::Undefined);
        break;
    case TVarType::Null:
        w.append(nullptr);
        break;
    case TVarType::Boolean:
        w.append(std::get<bool>(raw));
        break;
    case TVarType::Integer:
        w.append(qint64(std::get<int>(raw)));
        break;
    case TVarType::Int64:
        w.append(std::get<qint64>(raw));
        break;
    case TVarType::Double:
        w.append(std::get<double>(raw));
        break;
    case TVarType::Currency: {
        // Amounts travel as whole ten-thousandths: 12.5 becomes 125000 with exponent -4. Digits
        // past the fourth decimal are rounded. The limit lies just under 2^63 and has to be tested
        // first, because llround has no defined result beyond it.
        const double scaled = std::get<Variant::CurrencyTag>(raw).value * 10000.0;
        if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
            throw EConvertError(QStringLiteral("Importe fuera del rango de moneda"));
        w.append(QCborKnownTags::Decimal);
        w.startArray(2);
        w.append(qint64(-4));
        w.append(qint64(std::llround(scaled)));
        w.endArray();
        break;
    }
    case TVarType::Date: {
        char buf[23];
        const int n = FormatWireDate(std::get<TDateTime>(raw), buf);
        w.append(QCborKnownTags::DateTimeString);
        w.appendAscii(buf, n);
        break;
    }
    case TVarType::String:
        WriteText(w, std::get<QString>(raw));
        break;
    case TVarType::Bytes:
        w.append(std::get<QByteArray>(raw));
        break;
    case TVarType::Array: {
        const VariantList& list = v.Elements();
        w.startArray(list.size());
        // Elements are written by the same function, so a list may hold any kind of value, other
        // lists included. The reader's depth limit applies when they are decoded.
        for (const Variant& e : list)
            WriteValue(w, e);
        w.endArray();
        break;
    }
    }
}

} // namespace

QByteArray EncodeValue(const Variant& v) {
    QByteArray out;
    CborWriter w(&out);
    WriteValue(w, v);
    return out;
}

Variant DecodeValue(const QByteArray& cbor) {
    CborReader r(cbor);
    Variant v = ReadValueAt(r, 0);
    // The input must be exactly one value; bytes left after it raise EProtocolError.
    CheckEnd(r);
    return v;
}

// --- frames --------------------------------------------------------------------------------

QByteArray FrameHeader(qsizetype payloadSize) {
    QByteArray h(4, Qt::Uninitialized);
    // The length counts the payload without these four bytes: 300 bytes give 00 00 01 2c. It is
    // cut to 32 bits, so payloads have to stay below 4 GiB.
    qToBigEndian(quint32(payloadSize), h.data());
    return h;
}

QByteArray Frame(const QByteArray& payload) {
    QByteArray f;
    f.reserve(payload.size() + 4);
    f.append(FrameHeader(payload.size()));
    f.append(payload);
    return f;
}

void FrameReader::ReadFrom(QIODevice& device) {
    // Takes what has already arrived and never waits, so a call may add part of a frame or several
    // frames. Next() sorts that out.
    const qint64 available = device.bytesAvailable();
    if (available <= 0)
        return;
    const qsizetype at = FBuf.size();
    FBuf.resize(at + qsizetype(available));
    const qint64 got = device.read(FBuf.data() + at, available);
    // The buffer was grown by what the device announced; it is cut back to what was really read. A
    // failed read returns a negative number and adds nothing.
    FBuf.resize(at + qsizetype(std::max<qint64>(got, 0)));
}

// Gives out one frame per call. One read may bring several, so call it until it answers false; an
// incomplete frame stays in the buffer for the next ReadFrom.
bool FrameReader::Next(QByteArray& payload) {
    if (FBuf.size() < 4)
        return false;
    const quint32 n = qFromBigEndian<quint32>(FBuf.constData());
    // Checked as soon as the four length bytes are there, before room is reserved for the rest, so
    // an oversized announcement costs no memory.
    if (qint64(n) > FMax)
        throw EProtocolError(
            QStringLiteral("trama de %1 bytes, por encima del máximo de %2 bytes").arg(n).arg(FMax));
    const qsizetype whole = 4 + qsizetype(n);
    if (FBuf.size() < whole) {
        if (FReserveAhead && FBuf.capacity() < whole) // the rest arrives without regrowing the buffer
            FBuf.reserve(whole);
        return false;
    }
    if (FBuf.size() == whole) { // the usual case: the buffer holds this frame only
        // The buffer itself is handed over and loses its first four bytes, which saves a second
        // allocation for a large payload. It is then replaced by a new one, because a moved-from
        // buffer should not be relied on.
        payload = std::move(FBuf);
        FBuf = QByteArray();
        payload.remove(0, 4);
        return true;
    }
    payload = FBuf.mid(4, n);
    FBuf.remove(0, whole);
    return true;
}

// --- requests ------------------------------------------------------------------------------

QString OpName(TOp op) {
    switch (op) {
    case TOp::Call:
        return QStringLiteral("call");
    case TOp::Records:
        return QStringLiteral("records");
    case TOp::Apply:
        return QStringLiteral("apply");
    }
    return {};
}

QString UpdateKindName(TUpdateKind k) {
    switch (k) {
    case TUpdateKind::ukInsert:
        return QStringLiteral("insert");
    case TUpdateKind::ukModify:
        return QStringLiteral("modify");
    case TUpdateKind::ukDelete:
        return QStringLiteral("delete");
    }
    return {};
}

QByteArray EncodeCallRequest(qint64 id, const QString& method, const VariantList& in) {
    QByteArray out;
    CborWriter w(&out);
    // This number must match the keys written below: id, op, method and in. Adding a key means
    // raising it.
    w.startMap(4);
    WriteKey(w, "id");
    w.append(id);
    WriteKey(w, "op");
    WriteKey(w, "call");
    WriteKey(w, "method");
    WriteText(w, method);
    WriteKey(w, "in");
    w.startArray(in.size());
    for (const Variant& v : in)
        WriteValue(w, v);
    w.endArray();
    w.endMap();
    return out;
}

QByteArray EncodeRecordsRequest(qint64 id, const QString& provider, const QList<TProviderParam>& params,
                                const Variant& commandText, bool stream) {
    QByteArray out;
    CborWriter w(&out);
    // The "stream" key is left out unless streaming is asked for, so the count depends on it.
    w.startMap(stream ? 6 : 5);
    if (stream) {
        WriteKey(w, "stream");
        w.append(true);
    }
    WriteKey(w, "id");
    w.append(id);
    WriteKey(w, "op");
    WriteKey(w, "records");
    WriteKey(w, "provider");
    WriteText(w, provider);
    WriteKey(w, "params");
    w.startArray(params.size());
    for (const TProviderParam& p : params) {
        w.startMap(2);
        WriteKey(w, "name");
        WriteText(w, p.name);
        WriteKey(w, "value");
        WriteValue(w, p.value);
        w.endMap();
    }
    w.endArray();
    WriteKey(w, "commandText");
    if (commandText.IsEmptyOrNull())
        w.append(nullptr);
    else
        WriteText(w, commandText.AsString());
    w.endMap();
    return out;
}

QByteArray EncodeApplyRequest(qint64 id, const QString& provider, const std::vector<TDeltaRow>& delta,
                              int maxErrors, const Variant& commandText) {
    QByteArray out;
    CborWriter w(&out);
    // -1 stands for no limit. It is expressed by leaving the key out, and DecodeRequest also turns
    // a null or a negative number into -1.
    const bool limit = maxErrors != -1;
    const bool text = !commandText.IsEmptyOrNull() && !commandText.AsString().isEmpty();
    // The optional keys have to be counted before anything is written. With a limit and no command
    // text the map has 4 + 1 + 0 = 5 members. Both flags are used again below, so the count and
    // the keys cannot disagree.
    w.startMap(4 + (limit ? 1 : 0) + (text ? 1 : 0));
    WriteKey(w, "id");
    w.append(id);
    WriteKey(w, "op");
    WriteKey(w, "apply");
    WriteKey(w, "provider");
    WriteText(w, provider);
    WriteKey(w, "delta");
    w.startArray(delta.size());
    for (const TDeltaRow& row : delta) {
        w.startMap(3);
        WriteKey(w, "kind");
        WriteText(w, UpdateKindName(row.kind));
        // Both maps are written for every kind of change; one with no values is an empty map, not
        // a missing key.
        WriteKey(w, "old");
        WriteFieldValues(w, row.oldValues);
        WriteKey(w, "new");
        WriteFieldValues(w, row.newValues);
        w.endMap();
    }
    w.endArray();
    if (limit) {
        WriteKey(w, "maxErrors");
        w.append(qint64(maxErrors));
    }
    if (text) {
        WriteKey(w, "commandText");
        WriteText(w, commandText.AsString());
    }
    w.endMap();
    return out;
}

TRequest DecodeRequest(const QByteArray& payload, std::optional<qint64>* idOut) {
    // One more than the limit, because the reader fails when its budget reaches zero. The answers'
    // decoders give no budget.
    CborReader r(payload, kMaxRequestItems + 1);
    TRequest q;
    bool haveId = false;
    QString op;
    q.commandText = Variant::Null();
    ReadMap(r, [&](const QString& key) {
        if (key == Key("id")) {
            q.id = ReadInteger(r);
            haveId = true;
            // Stored at once and not at the end, so a caller that catches an error from a later
            // member still knows which request to answer.
            if (idOut)
                *idOut = q.id;
        } else if (key == Key("op")) {
            op = ReadText(r);
        } else if (key == Key("method")) {
            q.method = ReadText(r);
        } else if (key == Key("in")) {
            q.in = ReadValueList(r, 0);
        } else if (key == Key("provider")) {
            q.provider = ReadText(r);
        } else if (key == Key("params")) {
            ReadArray(
                r, [&](qsizetype n) { q.params.reserve(n); },
                [&] {
                    TProviderParam p;
                    p.value = Variant::Null();
                    ReadMap(r, [&](const QString& k) {
                        if (k == Key("name"))
                            p.name = ReadText(r);
                        else if (k == Key("value"))
                            p.value = ReadValueAt(r, 0);
                        else
                            SkipValue(r);
                    });
                    q.params.append(std::move(p));
                });
        } else if (key == Key("commandText")) {
            if (IsNullOrUndefined(r))
                SkipValue(r);
            else
                q.commandText = Variant(ReadText(r));
        } else if (key == Key("stream")) {
            if (IsNullOrUndefined(r))
                SkipValue(r);
            else
                q.stream = ReadBool(r);
        } else if (key == Key("maxErrors")) {
            // Null is the same as leaving the key out; a limit beyond int is no limit at all.
            if (IsNullOrUndefined(r)) {
                SkipValue(r);
                q.maxErrors = -1;
            } else {
                const qint64 n = ReadInteger(r);
                q.maxErrors = n < 0 || n > std::numeric_limits<int>::max() ? -1 : int(n);
            }
        } else if (key == Key("delta")) {
            ReadArray(
                r, [&](qsizetype n) { q.delta.reserve(size_t(n)); },
                [&] {
                    TDeltaRow row;
                    QString kind;
                    ReadMap(r, [&](const QString& k) {
                        if (k == Key("kind"))
                            kind = ReadText(r);
                        else if (k == Key("old"))
                            row.oldValues = ReadFieldValues(r);
                        else if (k == Key("new"))
                            row.newValues = ReadFieldValues(r);
                        else
                            SkipValue(r);
                    });
                    // The kind is judged after its map is complete, as it may come after the
                    // values. An unknown or missing kind does not raise: the first one is noted in
                    // `invalid` and reading goes on, so that the payload is read to its end. The
                    // row number in the message counts from 0, because the row has not been added
                    // yet.
                    if (kind == Key("insert"))
                        row.kind = TUpdateKind::ukInsert;
                    else if (kind == Key("modify"))
                        row.kind = TUpdateKind::ukModify;
                    else if (kind == Key("delete"))
                        row.kind = TUpdateKind::ukDelete;
                    else if (q.invalid.isEmpty())
                        q.invalid =
                            QStringLiteral("Tipo de cambio desconocido \"%1\" en la fila %2 del delta")
                                .arg(kind)
                                .arg(q.delta.size());
                    q.delta.push_back(std::move(row));
                });
        } else {
            SkipValue(r);
        }
    });
    CheckEnd(r);
    if (!haveId)
        Fail(QStringLiteral("falta el número de la petición (\"id\")"));

    // From here on the payload was readable, so problems go to `invalid` and not into an
    // exception. An earlier text, such as one about a delta row, is kept when a name is missing.
    if (op == Key("call")) {
        q.op = TOp::Call;
        if (q.method.isEmpty() && q.invalid.isEmpty())
            q.invalid = QStringLiteral("Falta el nombre del método");
    } else if (op == Key("records") || op == Key("apply")) {
        q.op = op == Key("records") ? TOp::Records : TOp::Apply;
        if (q.provider.isEmpty() && q.invalid.isEmpty())
            q.invalid = QStringLiteral("Falta el nombre del proveedor");
    } else {
        // This one replaces any earlier text, since without a known operation the other complaints
        // mean nothing.
        q.invalid = QStringLiteral("Operación desconocida \"%1\"").arg(op);
    }
    return q;
}

// --- answers -------------------------------------------------------------------------------

QByteArray EncodeCallAnswer(qint64 id, const TCallResult& res) {
    QByteArray out;
    CborWriter w(&out);
    w.startMap(4);
    WriteKey(w, "id");
    w.append(id);
    WriteKey(w, "result");
    WriteValue(w, res.result);
    WriteKey(w, "out");
    w.startArray(res.out.size());
    for (const Variant& v : res.out)
        WriteValue(w, v);
    w.endArray();
    WriteKey(w, "error");
    WriteText(w, res.error);
    w.endMap();
    return out;
}

namespace {

// The "fields" member of a records answer.
void WriteFields(CborWriter& w, const QList<TProviderField>& fields) {
    // Writes the key together with its list, so the caller counts this call as one member of its
    // map.
    WriteKey(w, "fields");
    w.startArray(fields.size());
    for (const TProviderField& f : fields) {
        w.startMap(5);
        WriteKey(w, "name");
        WriteText(w, f.name);
        WriteKey(w, "type");
        WriteText(w, FieldTypeWireName(f.type));
        WriteKey(w, "size");
        w.append(qint64(f.size));
        WriteKey(w, "required");
        w.append(f.required);
        WriteKey(w, "key");
        w.append(f.key);
        w.endMap();
    }
    w.endArray();
}

} // namespace

QByteArray EncodeRecordsAnswer(qint64 id, const TProviderRecords& res) {
    // A guess that saves regrowing: 64 bytes, 48 for each field and 8 for each value. With 10
    // fields and 1000 rows it is 80544 bytes. The array still grows when long texts need more.
    QByteArray out =
        ReserveFor(qsizetype(64 + res.fields.size() * 48 + res.rows.size() * res.fields.size() * 8));
    CborWriter w(&out);
    w.startMap(3);
    WriteKey(w, "id");
    w.append(id);
    WriteFields(w, res.fields);
    WriteKey(w, "rows");
    w.startArray(res.rows.size());
    for (const auto& row : res.rows) {
        w.startArray(row.size());
        for (const Variant& v : row)
            WriteValue(w, v);
        w.endArray();
    }
    w.endArray();
    w.endMap();
    return out;
}

QByteArray EncodeApplyAnswer(qint64 id, const TApplyResult& res) {
    QByteArray out;
    CborWriter w(&out);
    w.startMap(3);
    WriteKey(w, "id");
    w.append(id);
    WriteKey(w, "applied");
    w.append(qint64(res.applied));
    WriteKey(w, "errors");
    w.startArray(res.errors.size());
    for (const TApplyError& e : res.errors) {
        w.startMap(2);
        WriteKey(w, "row");
        w.append(qint64(e.row));
        WriteKey(w, "message");
        WriteText(w, e.message);
        w.endMap();
    }
    w.endArray();
    w.endMap();
    return out;
}

QByteArray EncodeFault(std::optional<qint64> id, const QString& text) {
    QByteArray out;
    CborWriter w(&out);
    w.startMap(2);
    WriteKey(w, "id");
    // A null number is for a request whose own number could not be read. AnswerHead raises such a
    // fault as EClosingFault, not as the error of a single request.
    if (id)
        w.append(*id);
    else
        w.append(nullptr);
    WriteKey(w, "fault");
    WriteText(w, text);
    w.endMap();
    return out;
}

TCallResult DecodeCallAnswer(const QByteArray& payload, qint64 expectedId) {
    CborReader r(payload);
    AnswerHead head;
    TCallResult res;
    ReadMap(r, [&](const QString& key) {
        // The shared members are offered to `head` first. The values read so far are discarded if
        // Finish raises, so an answer that carries a fault never returns a partial result.
        if (head.Read(r, key))
            return;
        if (key == Key("result"))
            res.result = ReadValueAt(r, 0);
        else if (key == Key("out"))
            res.out = IsNullOrUndefined(r) ? (SkipValue(r), VariantList()) : ReadValueList(r, 0);
        else if (key == Key("error"))
            res.error = ReadTextOrEmpty(r);
        else
            SkipValue(r);
    });
    CheckEnd(r);
    head.Finish(expectedId);
    return res;
}

namespace {
// The "fields" list of a records answer.
QList<TProviderField> ReadFields(CborReader& r) {
    QList<TProviderField> fields;
    ReadArray(r, [&] {
        TProviderField f;
        QString type;
        ReadMap(r, [&](const QString& k) {
            if (k == Key("name"))
                f.name = ReadText(r);
            else if (k == Key("type"))
                type = ReadText(r);
            else if (k == Key("size"))
                f.size = int(ReadInteger(r));
            else if (k == Key("required"))
                f.required = ReadBool(r);
            else if (k == Key("key"))
                f.key = ReadBool(r);
            else
                SkipValue(r);
        });
        // Resolved after the map is complete, because the name that the message quotes may come
        // after the type. No field leaves here with an unknown type.
        f.type = FieldTypeFromWireName(type);
        if (f.type == TFieldType::ftUnknown)
            Fail(QStringLiteral("tipo de campo desconocido \"%1\" en el campo %2").arg(type, f.name));
        fields.append(std::move(f));
    });
    return fields;
}

void CheckRowWidth(std::size_t row, std::size_t values, std::size_t width) {
    if (values != width)
        Fail(QStringLiteral("la fila %1 trae %2 valores para %3 campos").arg(row).arg(values).arg(width));
}

// Reads a records answer: its fields into `fields`; `rows(reader)` reads the list of rows.
template <class F>
void ReadRecordsAnswer(const QByteArray& payload, qint64 expectedId, QList<TProviderField>& fields,
                       F&& rows) {
    CborReader r(payload);
    AnswerHead head;
    ReadMap(r, [&](const QString& key) {
        if (head.Read(r, key))
            return;
        if (key == Key("fields"))
            fields = ReadFields(r);
        else if (key == Key("rows"))
            rows(r);
        else
            SkipValue(r);
    });
    // Stray bytes are reported before the fault or the id is looked at: a damaged frame is a
    // protocol error whatever it says. Row widths are left to the caller.
    CheckEnd(r);
    head.Finish(expectedId);
}
} // namespace

TProviderRecords DecodeRecordsAnswer(const QByteArray& payload, qint64 expectedId) {
    TProviderRecords res;
    ReadRecordsAnswer(payload, expectedId, res.fields, [&](CborReader& r) {
        ReadArray(
            r, [&](qsizetype n) { res.rows.reserve(size_t(n)); },
            [&] {
                std::vector<Variant> row;
                ReadArray(
                    r, [&](qsizetype n) { row.reserve(size_t(n)); },
                    [&] { row.push_back(ReadValueAt(r, 0)); });
                res.rows.push_back(std::move(row));
            });
    });
    // Checked after everything is read, since the rows may come before the fields. Each row must
    // have one value per field, so later code can index a row by field position.
    const size_t width = size_t(res.fields.size());
    for (size_t i = 0; i < res.rows.size(); ++i)
        CheckRowWidth(i, res.rows[i].size(), width);
    return res;
}

namespace {

// Appends the rows of a "rows" list to `rows`, packed as they are read: texts go from the frame's
// UTF-8 straight into the rows.
void ReadPackedRows(CborReader& r, std::vector<int> widths, std::vector<PackedRow>& rows) {
    // One builder serves all the rows. Empty widths are passed when no padding is wanted or while
    // the fields are still unknown.
    PackedRowBuilder builder(std::move(widths));
    ReadArray(
        r,
        [&](qsizetype n) {
            // Grown by doubling: the chunks of a streamed answer each announce only their own rows.
            if (rows.capacity() < rows.size() + size_t(n))
                rows.reserve(std::max(rows.size() + size_t(n), 2 * rows.capacity()));
        },
        [&] {
            ReadArray(r, [&] {
                // Texts are told apart by a peek so that their bytes go to the builder directly,
                // without a QString and a Variant for each cell. Other kinds take the general
                // path.
                if ((r.PeekByte() >> 5) != CborReader::Text) {
                    builder.Add(ReadValueAt(r, 0));
                    return;
                }
                const CborReader::Head h = r.ReadHead();
                if (!h.indefinite) {
                    builder.AddText(reinterpret_cast<const char*>(r.Take(h.value)), std::size_t(h.value));
                } else {
                    const QByteArray text = ReadStringBytes(r, CborReader::Text, h);
                    builder.AddText(text.constData(), std::size_t(text.size()));
                }
            });
            // Closes the row. It must run once per row, after its last value and before the first
            // value of the next.
            rows.push_back(builder.Take());
        });
}

// Pads the texts of rows packed before their fields were known (or under other fields).
void Repack(const QList<TProviderField>& fields, std::vector<PackedRow>& rows) {
    PackedRowBuilder builder(FixedTextWidths(fields));
    for (PackedRow& row : rows) {
        // The widths are applied while packing, so a row has to be unpacked to its values and
        // packed again. It is replaced in place and keeps its position.
        std::vector<Variant> values = row.Unpack();
        row = builder.Pack(values, size_t(fields.size()));
    }
}

void CheckRowWidths(const std::vector<PackedRow>& rows, std::size_t from, std::size_t width) {
    // Starts at `from` so that rows checked with an earlier frame are not checked again, and the
    // message still gives the row's index in the list held.
    for (std::size_t i = from; i < rows.size(); ++i)
        CheckRowWidth(i, size_t(rows[i].Count()), width);
}

bool SameFields(const QList<TProviderField>& a, const QList<TProviderField>& b) {
    if (a.size() != b.size())
        return false;
    // Compares position by position: the same fields in another order count as different, because
    // the values of a row follow the order of the fields.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].size != b[i].size ||
            a[i].required != b[i].required || a[i].key != b[i].key)
            return false;
    return true;
}

} // namespace

TPackedRecords DecodePackedRecordsAnswer(const QByteArray& payload, qint64 expectedId) {
    RecordsReader reader(expectedId);
    // Feed answers false when the frame is merely the header of a streamed answer. Here there is a
    // single frame, so that is an error.
    if (!reader.Feed(payload))
        Fail(QStringLiteral("se esperaba una respuesta de filas completa en una trama"));
    return reader.Take();
}

std::vector<int> RecordsReader::Widths(const QList<TProviderField>& fields) const {
    return FPad ? FixedTextWidths(fields) : std::vector<int>();
}

void RecordsReader::TakeRows(std::vector<PackedRow>& rows) {
    // Rows given away are still counted, because the end mark announces the total. With 500 taken
    // and 120 still held, an end mark of 620 is right.
    FTaken += qint64(FOut.rows.size());
    if (rows.empty()) {
        // An empty target takes over the whole vector. Otherwise the rows are moved one by one
        // after those already there, which keeps their order.
        rows = std::move(FOut.rows);
    } else {
        rows.reserve(rows.size() + FOut.rows.size());
        for (PackedRow& row : FOut.rows)
            rows.push_back(std::move(row));
    }
    // A moved-from vector has no guaranteed content; clearing it makes the next frame start from
    // an empty list.
    FOut.rows.clear();
}

// Takes one frame and answers true once the answer is complete. The first frame settles which form
// it has: all rows at once, or a header with chunks to follow. After true, a further frame is an
// error.
bool RecordsReader::Feed(const QByteArray& payload) {
    if (FDone)
        Fail(QStringLiteral("trama de filas tras el fin de la respuesta"));
    CborReader r(payload);
    AnswerHead head;
    std::optional<QList<TProviderField>> fields;
    bool stream = false, end = false, paddedAsRead = true;
    std::optional<qint64> count;
    // Rows of earlier frames may still be here if nobody took them, so this marks where the new
    // ones begin.
    const std::size_t before = FOut.rows.size();
    ReadMap(r, [&](const QString& key) {
        if (head.Read(r, key))
            return;
        if (key == Key("fields")) {
            fields = ReadFields(r);
        } else if (key == Key("rows")) {
            // The fields come first in every answer this server writes; rows read before them are
            // padded once the fields are known.
            if (!FStarted)
                paddedAsRead = fields.has_value();
            // Rows are packed straight onto the end of the list. Their widths come from the fields
            // of this frame, if already read, and otherwise from those kept from the header.
            ReadPackedRows(r, Widths(fields ? *fields : FOut.fields), FOut.rows);
        } else if (key == Key("stream")) {
            if (IsNullOrUndefined(r))
                SkipValue(r);
            else
                stream = ReadBool(r);
        } else if (key == Key("end")) {
            end = ReadBool(r);
        } else if (key == Key("count")) {
            count = ReadInteger(r);
        } else {
            SkipValue(r);
        }
    });
    CheckEnd(r);
    // Raises the server's fault or a mismatched number before the fields and the stage of the
    // answer are updated.
    head.Finish(FId);
    if (!FStarted) {
        FStarted = true;
        if (fields)
            FOut.fields = std::move(*fields);
        if (stream) {
            // A header: the rows follow in chunks.
            FStreamed = true;
            if (!FOut.rows.empty())
                Fail(QStringLiteral("la cabecera de una respuesta por partes trae filas"));
            return false;
        }
        if (!paddedAsRead && FPad)
            Repack(FOut.fields, FOut.rows);
        // Width checks wait until here because the fields may have come after the rows.
        CheckRowWidths(FOut.rows, 0, size_t(FOut.fields.size()));
        FDone = true;
        return true;
    }
    if (!end) {
        // Chunks are checked against the header's fields, and just the rows this frame brought.
        CheckRowWidths(FOut.rows, before, size_t(FOut.fields.size()));
        return false;
    }
    // The end mark: the count of every row sent, and the fields again when the server settled the
    // types of some columns on the rows.
    if (fields && !SameFields(*fields, FOut.fields)) {
        // Both sets of widths are compared before the fields are replaced. Repacking is costly, so
        // it is done solely when the padding differs, and it covers the rows still held here; rows
        // already taken keep the form they had.
        const bool widthsChanged = Widths(*fields) != Widths(FOut.fields);
        FOut.fields = std::move(*fields);
        if (widthsChanged)
            Repack(FOut.fields, FOut.rows);
    }
    CheckRowWidths(FOut.rows, before, size_t(FOut.fields.size()));
    // A lost or repeated chunk would otherwise go unnoticed, as each chunk is valid by itself. The
    // total includes rows that were taken earlier. A missing count is refused too and appears as
    // -1 in the message.
    if (!count || *count != FTaken + qint64(FOut.rows.size()))
        Fail(QStringLiteral("el fin de la respuesta anuncia %1 filas y llegaron %2")
                 .arg(count ? *count : -1)
                 .arg(FTaken + qint64(FOut.rows.size())));
    FDone = true;
    return true;
}

// --- the writer ----------------------------------------------------------------------------

namespace {
constexpr qsizetype kCountBytes = 5; // a row count written as a 32-bit CBOR head, patched at the end
} // namespace

RecordsWriter::RecordsWriter(qint64 id, bool stream, qsizetype chunkBytes, qint64 maxFrameBytes, Send send)
    : FId(id), FStream(stream), FChunkBytes(std::max<qsizetype>(1024, chunkBytes)), FMaxFrame(maxFrameBytes),
      FSend(std::move(send)) {
    // A chunk is sent after the row that takes it over its size, so a streamed one gets a quarter
    // more room. With 65536 bytes asked for, 81920 are reserved.
    FChunk.reserve(FStream ? FChunkBytes + FChunkBytes / 4 : FChunkBytes);
    StartChunk();
}

void RecordsWriter::StartChunk() {
    // Resizing to zero, unlike clear(), lets the buffer keep its memory for the next chunk.
    FChunk.resize(0);
    CborWriter w(&FChunk);
    w.startMap(2);
    WriteKey(w, "id");
    w.append(FId);
    WriteKey(w, "rows");
    // The number of rows is not known yet, so a head of fixed width is written here and its
    // position kept. A head sized to fit the count would shift the rows behind it when filled in.
    FRowsAt = FChunk.size();
    FChunk.append(char(0x9a)); // array, 32-bit count
    FChunk.append(4, '\0');
    FChunkRows = 0;
    FRowStart = FChunk.size();
}

void RecordsWriter::SetFields(const QList<TProviderField>& fields) {
    // Has to be set before the first value, because each row announces as many values as there are
    // fields. A later call may settle types or sizes, and Finish then sends the fields again;
    // EndRow holds each row to the current number of fields.
    FFields = fields;
}

void RecordsWriter::Value(const Variant& v) {
    CborWriter w(&FChunk);
    // The row's own head is written with its first value, and it promises one value per field.
    // EndRow checks that the promise was kept.
    if (FRowValues++ == 0)
        w.startArray(quint64(FFields.size()));
    WriteValue(w, v);
}

void RecordsWriter::Text(const char* utf8, qsizetype bytes) {
    CborWriter w(&FChunk);
    // The same row start as in Value, so the two may be mixed within a row. This one takes the
    // UTF-8 bytes as they are, without building a variant.
    if (FRowValues++ == 0)
        w.startArray(quint64(FFields.size()));
    w.appendAscii(utf8, bytes);
}

void RecordsWriter::EndRow() {
    // A row without values is valid only when there are no fields; it is then written as 0x80, an
    // empty list, since no value came to start it.
    if (FRowValues == 0 && !FFields.isEmpty())
        throw Exception(QStringLiteral("Fila sin valores en la respuesta"));
    if (FRowValues == 0)
        FChunk.append(char(0x80));
    if (FRowValues != FFields.size())
        throw Exception(QStringLiteral("La fila %1 trae %2 valores para %3 campos")
                            .arg(FRows)
                            .arg(FRowValues)
                            .arg(FFields.size()));
    FRowValues = 0;
    ++FRows;
    ++FChunkRows;
    // Room for the header members a frame carries besides its rows.
    constexpr qint64 kFrameRoom = 64 * 1024;
    // A row is never split between frames, so it must fit in one by itself. With a maximum of
    // 1048576 bytes a row may take 983040, and the rest is kept for the other members.
    if (qint64(FChunk.size() - FRowStart) > FMaxFrame - kFrameRoom)
        throw Exception(QStringLiteral("Una fila de la respuesta (%1 bytes) supera el tamaño máximo de trama "
                                       "(%2 bytes)")
                            .arg(FChunk.size() - FRowStart)
                            .arg(FMaxFrame));
    if (!FStream) {
        // Without streaming, all the rows share one frame, so the limit applies to everything
        // written so far. It is tested at each row, which stops a too large answer early.
        if (qint64(FChunk.size()) > FMaxFrame - kFrameRoom)
            throw Exception(QStringLiteral("La respuesta supera el tamaño máximo de trama (%1 bytes); pida "
                                           "menos filas")
                                .arg(FMaxFrame));
    } else if (FChunk.size() >= FChunkBytes) {
        SendChunk();
    }
    // The next row is measured from here, whether it continues this chunk or starts a new one.
    FRowStart = FChunk.size();
}

void RecordsWriter::SendChunk() {
    // The header is held back until the first chunk has to go. An answer that never fills a chunk
    // is therefore sent as a single frame, even when streaming was allowed.
    if (!FHeaderSent) {
        QByteArray header;
        CborWriter w(&header);
        w.startMap(3);
        WriteKey(w, "id");
        w.append(FId);
        WriteKey(w, "stream");
        w.append(true);
        WriteFields(w, FFields);
        // Kept as sent, so Finish can tell whether the fields have changed since.
        FHeaderFields = FFields;
        FHeaderSent = true;
        FSend(header);
    }
    // Skips the 0x9a byte and fills in the four bytes after it: 300 rows give 9a 00 00 01 2c. This
    // must happen before the chunk is sent.
    qToBigEndian(quint32(FChunkRows), FChunk.data() + FRowsAt + 1);
    FSend(FChunk);
    StartChunk();
}

void RecordsWriter::Finish() {
    if (FRowValues != 0)
        throw Exception(QStringLiteral("La última fila de la respuesta está incompleta"));
    if (!FHeaderSent) {
        // Everything fits in one frame: the classic answer.
        const qsizetype rowsBytes = FChunk.size() - (FRowsAt + kCountBytes);
        // The fields go before the rows, so that the reader can pad texts while it reads. The
        // finished rows are copied in behind a new head, leaving out the five bytes of the old
        // one. No chunk was sent, so FChunkRows counts all the rows.
        QByteArray out;
        out.reserve(rowsBytes + 64 + FFields.size() * 48);
        CborWriter w(&out);
        w.startMap(3);
        WriteKey(w, "id");
        w.append(FId);
        WriteFields(w, FFields);
        WriteKey(w, "rows");
        w.startArray(quint64(FChunkRows));
        out.append(FChunk.constData() + FRowsAt + kCountBytes, rowsBytes);
        // Frees the rows before sending, so two copies of a large answer are not held during the
        // send.
        FChunk = QByteArray();
        FSend(out);
        return;
    }
    // The last row may have filled its chunk exactly and sent it; an empty chunk is not sent.
    if (FChunkRows > 0)
        SendChunk();
    // The fields travel again only when they changed after the header went out. RecordsReader then
    // replaces its own and repacks the rows it holds if the widths differ.
    const bool settled = !SameFields(FFields, FHeaderFields);
    QByteArray end;
    CborWriter w(&end);
    w.startMap(settled ? 4 : 3);
    WriteKey(w, "id");
    w.append(FId);
    WriteKey(w, "end");
    w.append(true);
    WriteKey(w, "count");
    // The total over all chunks, not the last chunk's rows; the reader compares it with what it
    // received.
    w.append(FRows);
    if (settled)
        WriteFields(w, FFields);
    FChunk = QByteArray();
    FSend(end);
}

TApplyResult DecodeApplyAnswer(const QByteArray& payload, qint64 expectedId) {
    CborReader r(payload);
    AnswerHead head;
    TApplyResult res;
    ReadMap(r, [&](const QString& key) {
        if (head.Read(r, key))
            return;
        if (key == Key("applied")) {
            res.applied = int(ReadInteger(r));
        } else if (key == Key("errors")) {
            ReadArray(r, [&] {
                TApplyError e;
                ReadMap(r, [&](const QString& k) {
                    if (k == Key("row"))
                        e.row = int(ReadInteger(r));
                    else if (k == Key("message"))
                        e.message = ReadTextOrEmpty(r);
                    else
                        SkipValue(r);
                });
                res.errors.append(std::move(e));
            });
        } else {
            SkipValue(r);
        }
    });
    CheckEnd(r);
    // A fault or a wrong number raises here, so the caller gets a result only for its own request.
    head.Finish(expectedId);
    return res;
}

} // namespace Wire
