/*
 * Converts integers and booleans to and from text, searches, cuts, compares and quotes strings,
 * and expands % format strings. Text parsing runs through TryStrToInt64 and TryStrToBool, which
 * report failure by returning false; the StrTo functions wrap them and either throw EConvertError
 * or return a default. Positions in the search and cut functions are 1-based, with 0 meaning not
 * found, and are shifted to Qt's 0-based indexes at the call. Format takes its arguments as
 * Variants, turns them into numbers or text with two local helpers, and reuses IntToHex and
 * FloatToStrF for the digits. The one piece of shared state is the settings object returned by
 * FormatSettings().
 */
#include "platform/core/SysUtils.h"

#include "platform/core/Exceptions.h"

#include <cmath>
#include <limits>

// Texts, integers, booleans and Format. Floats are in FloatText.cpp, dates in DateUtils.cpp.

TFormatSettings::TFormatSettings()
    : ShortMonthNames{QStringLiteral("ene"), QStringLiteral("feb"), QStringLiteral("mar"),
                      QStringLiteral("abr"), QStringLiteral("may"), QStringLiteral("jun"),
                      QStringLiteral("jul"), QStringLiteral("ago"), QStringLiteral("sep"),
                      QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dic")},
      LongMonthNames{QStringLiteral("enero"),   QStringLiteral("febrero"),   QStringLiteral("marzo"),
                     QStringLiteral("abril"),   QStringLiteral("mayo"),      QStringLiteral("junio"),
                     QStringLiteral("julio"),   QStringLiteral("agosto"),    QStringLiteral("septiembre"),
                     QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")},
      ShortDayNames{QStringLiteral("dom"), QStringLiteral("lun"), QStringLiteral("mar"),
                    QStringLiteral("mié"), QStringLiteral("jue"), QStringLiteral("vie"),
                    QStringLiteral("sáb")},
      LongDayNames{QStringLiteral("domingo"),   QStringLiteral("lunes"),  QStringLiteral("martes"),
                   QStringLiteral("miércoles"), QStringLiteral("jueves"), QStringLiteral("viernes"),
                   QStringLiteral("sábado")} {}

// Starts from a default-constructed object, so a field not assigned here keeps the constructor's
// value. The Spanish month and day names are all replaced by English ones.
TFormatSettings TFormatSettings::Invariant() {
    TFormatSettings fs;
    fs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.LongDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char(':');
    fs.ShortTimeFormat = QStringLiteral("hh:nn");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    fs.TimeAMString = QStringLiteral("AM");
    fs.TimePMString = QStringLiteral("PM");
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    fs.ListSeparator = QLatin1Char(',');
    fs.ShortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                          QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                          QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                          QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    fs.LongMonthNames = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                         QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
                         QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
                         QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    // Day lists start at Sunday, as in the constructor, so a weekday index means the same day in
    // both sets of names.
    fs.ShortDayNames = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                        QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                        QStringLiteral("Sat")};
    fs.LongDayNames = {QStringLiteral("Sunday"),    QStringLiteral("Monday"),   QStringLiteral("Tuesday"),
                       QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                       QStringLiteral("Saturday")};
    return fs;
}

// Built on the first call and then shared: the reference is writable, so a change made through it
// affects every later Format call that passes no settings of its own.
TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

// ---------------------------------------------------------------------------------------------
// Integers

QString IntToStr(int value) {
    return QString::number(value);
}
QString IntToStr(qint64 value) {
    return QString::number(value);
}

// The cast to unsigned makes a negative value print as its 64-bit two's complement, so -1 gives
// sixteen F's. The digits argument is a minimum: 255 with 4 gives 00FF, and with 1 it still gives
// FF, because nothing is cut.
QString IntToHex(qint64 value, int digits) {
    QString s = QString::number(static_cast<quint64>(value), 16).toUpper();
    if (value >= 0 || digits >= s.size())
        return s.rightJustified(digits, QLatin1Char('0'));
    return s;
}

// Accepts surrounding blanks, one sign, and an optional $ or 0x prefix for hexadecimal, so "-$10"
// gives -16. The output is written only on success; on failure the caller's variable keeps its old
// content.
bool TryStrToInt64(const QString& text, qint64& value) {
    const QString s = Trim(text);
    if (s.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) {
        negative = s[0] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == QLatin1Char('0') &&
               (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "$", is not a number.
    if (i >= s.size())
        return false;
    // Accumulate as a negative number so that the lowest value is representable.
    qint64 acc = 0;
    const qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < s.size(); ++i) {
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give
        // nonsense, hence the limit to codes below 128. Letters a to f count only in base 16;
        // anything else, inner blanks included, yields -1 and ends the parse.
        const int digit =
            s[i].isDigit() && s[i].unicode() < 128 ? s[i].unicode() - '0'
            : base == 16 && s[i].toLower() >= QLatin1Char('a') && s[i].toLower() <= QLatin1Char('f')
                ? s[i].toLower().unicode() - 'a' + 10
                : -1;
        if (digit < 0 || digit >= base)
            return false;
        // Tests for overflow before multiplying. Division truncates toward zero, which gives the
        // smallest acc that still fits: for base 10 and digit 8 the limit is -922337203685477580,
        // so the lowest value is reached exactly, while digit 9 raises the limit to
        // -922337203685477579 and the same acc is refused.
        if (acc < (lowest + digit) / base)
            return false;
        acc = acc * base - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so 9223372036854775808 without a minus
        // sign is out of range; negating it would overflow.
        if (acc == lowest)
            return false;
        acc = -acc;
    }
    value = acc;
    return true;
}

// Parses in 64 bits and then checks the int range, so "2147483648" returns false instead of
// wrapping. Hexadecimal is read as a magnitude too: "$FFFFFFFF" is 4294967295 and does not fit.
bool TryStrToInt(const QString& s, int& value) {
    qint64 v = 0;
    if (!TryStrToInt64(s, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

// Text that is malformed and text that is out of int range raise the same error, which quotes the
// text as passed, before trimming.
int StrToInt(const QString& s) {
    int v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(s));
    return v;
}

qint64 StrToInt64(const QString& s) {
    qint64 v = 0;
    if (!TryStrToInt64(s, v))
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(s));
    return v;
}

// The default also covers a well-formed number that does not fit an int.
int StrToIntDef(const QString& s, int def) {
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

qint64 StrToInt64Def(const QString& s, qint64 def) {
    qint64 v = 0;
    return TryStrToInt64(s, v) ? v : def;
}

qint64 Round(double value) {
    return static_cast<qint64>(std::nearbyint(value));
}
qint64 Trunc(double value) {
    return static_cast<qint64>(std::trunc(value));
}
// Keeps the sign of the value: -2.5 gives -0.5, so Int(x) + Frac(x) gives x back.
double Frac(double value) {
    return value - std::trunc(value);
}
double Int(double value) {
    return std::trunc(value);
}

// ---------------------------------------------------------------------------------------------
// Booleans

QString BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// Tries the words True and False first, in any case, then falls back to a number, where zero is
// false and any other value is true. Leaves the output untouched when neither form matches.
bool TryStrToBool(const QString& text, bool& value) {
    const QString s = Trim(text);
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    double f = 0;
    if (TryStrToFloat(s, f)) {
        value = f != 0.0;
        return true;
    }
    return false;
}

bool StrToBool(const QString& s) {
    bool v = false;
    if (!TryStrToBool(s, v))
        throw EConvertError(QStringLiteral("'%1' no es un valor lógico válido").arg(s));
    return v;
}

bool StrToBoolDef(const QString& s, bool def) {
    bool v = false;
    return TryStrToBool(s, v) ? v : def;
}

// ---------------------------------------------------------------------------------------------
// Texts

int Pos(const QString& sub, const QString& s) {
    return PosEx(sub, s, 1);
}

int AnsiPos(const QString& sub, const QString& s) {
    return PosEx(sub, s, 1);
}

// Returns a 1-based position counted from the start of the text, not from offset: "b" in "abcb"
// from offset 3 gives 4. When indexOf returns -1, adding 1 yields the 0 that means not found. An
// empty pattern or an offset outside the text also gives 0.
int PosEx(const QString& sub, const QString& s, int offset) {
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return 0;
    return static_cast<int>(s.indexOf(sub, offset - 1)) + 1;
}

// An index below 1 is moved to 1 without shortening count, so Copy("abc", -1, 2) gives "ab". A
// count that runs past the end is clipped by mid.
QString Copy(const QString& s, int index, int count) {
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return QString();
    return s.mid(index - 1, count);
}

QString Copy(const QString& s, int index) {
    return Copy(s, index, std::numeric_limits<int>::max());
}

// Unlike Copy and Insert, an index below 1 is not moved to 1: the text stays as it is.
void Delete(QString& s, int index, int count) {
    if (index < 1 || index > s.size() || count <= 0)
        return;
    s.remove(index - 1, count);
}

// An index beyond the last character appends, so Size + 1 and anything larger act alike.
void Insert(const QString& sub, QString& s, int index) {
    if (index < 1)
        index = 1;
    if (index > s.size())
        s.append(sub);
    else
        s.insert(index - 1, sub);
}

QString LeftStr(const QString& s, int count) {
    // The guard matters for negative counts, for which QString::left would return the whole text;
    // RightStr needs it for the same reason.
    return count <= 0 ? QString() : s.left(count);
}
QString RightStr(const QString& s, int count) {
    return count <= 0 ? QString() : s.right(count);
}
QString MidStr(const QString& s, int start, int count) {
    return Copy(s, start, count);
}

QString StringOfChar(QChar c, int count) {
    return count <= 0 ? QString() : QString(count, c);
}

QString DupeString(const QString& s, int count) {
    return count <= 0 ? QString() : s.repeated(count);
}

QString ReverseString(const QString& s) {
    QString r = s;
    std::reverse(r.begin(), r.end());
    return r;
}

// Strips every character up to and including the space, so tabs, line breaks and other control
// characters go too, while a non-breaking space stays. The second loop stops at b, so a text of
// blanks only ends up empty.
QString Trim(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString& s) {
    qsizetype b = 0;
    while (b < s.size() && s[b].unicode() <= ' ')
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && s[e - 1].unicode() <= ' ')
        --e;
    return s.left(e);
}

// Changes only the letters a to z, by their fixed distance of 32 from the capitals; "ñ" stays as
// it is. AnsiUpperCase covers the other letters.
QString UpperCase(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

QString LowerCase(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

QString AnsiUpperCase(const QString& s) {
    return s.toUpper();
}
QString AnsiLowerCase(const QString& s) {
    return s.toLower();
}

namespace {
// Reduces a comparison result to -1, 0 or 1, as QString::compare promises only the sign.
int Sign(int v) {
    return (v > 0) - (v < 0);
}
} // namespace

int CompareStr(const QString& a, const QString& b) {
    return Sign(QString::compare(a, b, Qt::CaseSensitive));
}
// Ignores case for A to Z only and then orders by character code, so "ñ" and "Ñ" differ here and
// in SameText, but are equal for AnsiSameText.
int CompareText(const QString& a, const QString& b) {
    return Sign(QString::compare(UpperCase(a), UpperCase(b)));
}
// Folds case for all letters and then orders by the rules of the user's locale, so the order can
// vary between machines.
int AnsiCompareText(const QString& a, const QString& b) {
    return Sign(QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()));
}
int AnsiCompareStr(const QString& a, const QString& b) {
    return Sign(QString::localeAwareCompare(a, b));
}
bool SameText(const QString& a, const QString& b) {
    return CompareText(a, b) == 0;
}
// Compares case-insensitively without locale collation, so it is not defined through
// AnsiCompareText the way SameText is through CompareText.
bool AnsiSameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
bool AnsiStartsText(const QString& sub, const QString& s) {
    return s.startsWith(sub, Qt::CaseInsensitive);
}
bool AnsiEndsText(const QString& sub, const QString& s) {
    return s.endsWith(sub, Qt::CaseInsensitive);
}
// Takes the searched text first, the reverse of the argument order in AnsiStartsText and
// AnsiEndsText.
bool AnsiContainsText(const QString& s, const QString& sub) {
    return s.contains(sub, Qt::CaseInsensitive);
}
bool StartsStr(const QString& sub, const QString& s) {
    return s.startsWith(sub);
}
bool EndsStr(const QString& sub, const QString& s) {
    return s.endsWith(sub);
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags) {
    // Qt would match an empty pattern at every position, so the text is returned unchanged.
    if (oldPattern.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = flags.Contains(rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Replaced text is not searched again, so replacing "a" with "aa" ends after one pass.
    if (flags.Contains(rfReplaceAll)) {
        QString r = s;
        return r.replace(oldPattern, newPattern, cs);
    }
    const qsizetype at = s.indexOf(oldPattern, 0, cs);
    if (at < 0)
        return s;
    QString r = s;
    return r.replace(at, oldPattern.size(), newPattern);
}

QString QuotedStr(const QString& s) {
    return AnsiQuotedStr(s, QLatin1Char('\''));
}

// Inner quotes are doubled before the outer ones are added, so it's becomes 'it''s'.
// AnsiDequotedStr reverses this.
QString AnsiQuotedStr(const QString& s, QChar quote) {
    QString r = s;
    r.replace(quote, QString(2, quote));
    return quote + r + quote;
}

// Text that does not begin with the quote comes back unchanged. Otherwise a doubled quote yields
// one quote and a single one ends the text, dropping whatever follows: 'a''b'c gives a'b.
QString AnsiDequotedStr(const QString& s, QChar quote) {
    if (s.isEmpty() || s[0] != quote)
        return s;
    QString r;
    qsizetype i = 1;
    for (; i < s.size(); ++i) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                r += quote;
                ++i;
                continue;
            }
            return r;
        }
        r += s[i];
    }
    // No closing quote: the text was not quoted after all.
    return s;
}

// Each character of delimiters separates on its own. Empty parts are kept, so there is one more
// part than separators: "a,,b" with "," gives "a", "" and "b", and an empty text gives one empty
// part.
QStringList SplitString(const QString& s, const QString& delimiters) {
    QStringList parts;
    QString current;
    for (QChar c : s) {
        if (delimiters.contains(c)) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    return parts;
}

// ---------------------------------------------------------------------------------------------
// Format

namespace {

// Marked noreturn so that callers need no return or fallback value after it.
[[noreturn]] void BadFormat(const QString& format) {
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// Used for number types and for '*' widths. Returns false for a type it cannot convert, dates
// included, and leaves the error to the caller.
bool ArgAsInteger(const Variant& v, qint64& out) {
    switch (v.VarType()) {
    case TVarType::Integer:
    case TVarType::Int64:
        out = v.AsInt64();
        return true;
    case TVarType::Boolean:
        out = v.AsBoolean() ? 1 : 0;
        return true;
    case TVarType::Double:
    case TVarType::Currency: {
        const double f = v.AsFloat();
        // Only whole numbers pass: 3.0 is accepted and 3.5 refused. Infinity equals its own
        // truncation, so it needs the separate finite test.
        if (std::trunc(f) != f || !std::isfinite(f))
            return false;
        out = static_cast<qint64>(f);
        return true;
    }
    case TVarType::String:
        return TryStrToInt64(v.AsString(), out);
    default:
        return false;
    }
}

// Accepts dates, which ArgAsInteger refuses, but not booleans, which ArgAsInteger takes as 0 or 1.
// Strings are parsed with the caller's settings.
bool ArgAsFloat(const Variant& v, double& out, const TFormatSettings& fs) {
    switch (v.VarType()) {
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Currency:
    case TVarType::Date:
        out = v.AsFloat();
        return true;
    case TVarType::String:
        return TryStrToFloat(v.AsString(), out, fs);
    default:
        return false;
    }
}

} // namespace

QString Format(const QString& format, const VariantList& args) {
    return Format(format, args, FormatSettings());
}

// Copies plain characters and expands each % specifier from the arguments in order. A malformed
// specifier, an unsuitable argument or too few arguments throws EConvertError; surplus arguments
// are ignored.
QString Format(const QString& format, const VariantList& args, const TFormatSettings& fs) {
    QString out;
    int argIndex = 0;
    const qsizetype n = format.size();
    auto nextArg = [&]() -> const Variant& {
        if (argIndex >= args.size())
            BadFormat(format);
        return args[argIndex++];
    };
    // Reads digits, or takes the number from the next argument when it finds '*'. Returns false
    // with value 0 when neither is present, which lets the caller tell a missing number from a
    // written zero.
    auto readNumber = [&](qsizetype& i, int& value) -> bool {
        if (i < n && format[i] == QLatin1Char('*')) {
            qint64 v = 0;
            if (!ArgAsInteger(nextArg(), v))
                BadFormat(format);
            value = static_cast<int>(v);
            ++i;
            return true;
        }
        bool any = false;
        value = 0;
        while (i < n && format[i].isDigit()) {
            value = value * 10 + (format[i].unicode() - '0');
            ++i;
            any = true;
        }
        return any;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        ++i;
        if (i >= n)
            BadFormat(format);
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // [index ":"] ["-"] [width] ["." prec] type
        int first = 0;
        // Digits after % may be an argument index or a width, and only a following ':' tells
        // which. In "%1:5d" the 1 selects args[1] and 5 is the width; in "%5d" the position
        // returns to mark and 5 is read again as the width. After an index, later specifiers go on
        // from there, so "%1:s %s" uses args[1] and args[2].
        const qsizetype mark = i;
        if (readNumber(i, first) && i < n && format[i] == QLatin1Char(':')) {
            argIndex = first;
            ++i;
        } else {
            i = mark;
            // A '*' read above consumed an argument; put it back and read again below.
            if (format[mark] == QLatin1Char('*'))
                --argIndex;
        }
        bool left = false;
        if (i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = 0;
        readNumber(i, width);
        // -1 means no precision was given, and each type then picks its own default. A '.' with no
        // number means 0, so "%.s" yields an empty text.
        int prec = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            if (!readNumber(i, prec))
                prec = 0;
        }
        if (i >= n)
            BadFormat(format);
        const QChar type = format[i].toLower();
        // Fetched only after width and precision, because each '*' takes its argument first:
        // "%*.*f" uses three arguments, in the order width, precision, value.
        const Variant& arg = nextArg();
        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            qint64 v = 0;
            if (!ArgAsInteger(arg, v))
                BadFormat(format);
            // A negative value is shown as its low 32 bits read as unsigned, so -1 gives
            // 4294967295.
            if (type == QLatin1Char('u') && v < 0)
                v = static_cast<qint64>(static_cast<quint32>(v));
            // Zeros are added to the digits before the sign, so precision counts digits only:
            // "%.5d" of -42 gives -00042. The width is applied later, to the signed text.
            text = QString::number(v < 0 ? -v : v);
            if (prec > 0)
                text = text.rightJustified(prec, QLatin1Char('0'));
            if (v < 0)
                text.prepend(QLatin1Char('-'));
            break;
        }
        case 'x': {
            qint64 v = 0;
            if (!ArgAsInteger(arg, v))
                BadFormat(format);
            text = IntToHex(v, prec > 0 ? prec : 0);
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            double v = 0;
            if (!ArgAsFloat(arg, v, fs))
                BadFormat(format);
            // For e and g the precision goes in the third argument, 15 by default. For f, n and m
            // that argument is fixed at 18 and the precision goes in the fourth, with 2 as
            // default, or fs.CurrencyDecimals for m.
            if (type == QLatin1Char('e'))
                text = FloatToStrF(v, TFloatFormat::ffExponent, prec < 0 ? 15 : prec, 3, fs);
            else if (type == QLatin1Char('f'))
                text = FloatToStrF(v, TFloatFormat::ffFixed, 18, prec < 0 ? 2 : prec, fs);
            else if (type == QLatin1Char('g'))
                text = FloatToStrF(v, TFloatFormat::ffGeneral, prec < 0 ? 15 : prec, 3, fs);
            else if (type == QLatin1Char('n'))
                text = FloatToStrF(v, TFloatFormat::ffNumber, 18, prec < 0 ? 2 : prec, fs);
            else
                text =
                    FloatToStrF(v, TFloatFormat::ffCurrency, 18, prec < 0 ? fs.CurrencyDecimals : prec, fs);
            break;
        }
        // Any value except an array is accepted through its text form. Precision is a maximum
        // length here: "%.3s" of "abcdef" gives "abc".
        case 's':
            if (arg.IsArray())
                BadFormat(format);
            text = arg.AsString();
            if (prec >= 0)
                text = text.left(prec);
            break;
        case 'p': {
            qint64 v = 0;
            if (!ArgAsInteger(arg, v))
                BadFormat(format);
            // Always sixteen digits; a precision in the specifier has no effect.
            text = IntToHex(v, 16);
            break;
        }
        default:
            BadFormat(format);
        }
        // Width is a minimum and never cuts. Padding is with blanks, on the right after '-' and on
        // the left otherwise: "%-5s" of "ab" adds three blanks after it.
        if (text.size() < width)
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        out += text;
    }
    return out;
}
