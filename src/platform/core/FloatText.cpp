/*
 * Converts doubles to text and text back to doubles, with separators and currency text taken from
 * a TFormatSettings. Going out, a value becomes a TDecimal of digits and exponent, is rounded
 * there, and is then cut into integer and fraction digits that the callers dress with sign,
 * grouping and exponent. FormatFloat puts a pattern in front of that path: it splits off a
 * section, measures it, rounds to the measured places and only then renders, so rendering relies
 * on the earlier steps. Parsing goes the other way, rewriting the input with a plain point before
 * Qt converts it.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <cmath>
#include <cstdio>

// Floats as text. Every routine first takes the value's 15 significant decimal digits, then
// rounds that decimal form half away from zero: 2.675 shows as "2,68" and 1.005 as "1,01", as
// clerks expect of money, instead of what the nearest binary double would give.

namespace {

// A double carries any decimal of up to 15 significant digits faithfully. Asking for no more hides
// the binary error: 1.005 is stored slightly low but still prints as 1.00500000000000, so the
// later rounding sees a real 5.
constexpr int kSignificant = 15;

// value = 0.Digits * 10^Exponent; Digits has no leading or trailing zeros and is empty for 0.
struct TDecimal {
    // Cleared together with the digits when rounding leaves nothing, so a small negative amount
    // does not end up as "-0".
    bool Negative = false;
    QString Digits;
    // Position of the decimal point relative to the start of Digits: 1234.5 is "12345" with 4,
    // 0.05 is "5" with -1, and 1200 is "12" with 4.
    int Exponent = 0;
};

// Lets snprintf do the binary to decimal conversion in exponent form and picks the digits out of
// its text. NaN and infinity come back with empty digits, just like zero, so a caller that must
// tell them apart has to test the value first.
TDecimal ToDecimal(double value, int precision = kSignificant) {
    TDecimal r;
    r.Negative = std::signbit(value) && value != 0.0;
    if (value == 0.0 || !std::isfinite(value))
        return r;
    if (precision < 1)
        precision = 1;
    // 17 digits are enough to identify any double, and the limit also keeps the printed text far
    // below the size of buf.
    if (precision > 17)
        precision = 17;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    // buf is "d.ddddde[+-]xx"
    QString digits;
    const char* p = buf;
    // Only digit characters are copied, so whatever decimal point the C locale prints is skipped
    // without being recognised.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += QLatin1Char(*p);
    const int exp10 = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    r.Digits = digits;
    // The printed form is d.ddd while TDecimal means 0.dddd, which moves the point by one: 1234.5
    // prints with e+03 and gets Exponent 4.
    r.Exponent = exp10 + 1;
    if (r.Digits.isEmpty())
        r.Negative = false;
    return r;
}

// Keeps `count` significant digits, rounding half away from zero.
void RoundToDigits(TDecimal& d, int count) {
    if (count >= d.Digits.size())
        return;
    if (count < 0) {
        d.Digits.clear();
        d.Negative = false;
        return;
    }
    // The first dropped digit alone decides, since anything after it can only add to a half. The
    // digits carry no sign, so rounding up here means away from zero for negatives too. With
    // "2675", Exponent 1 and count 3, the 5 turns "267" into "268", which is 2.68.
    const bool up = d.Digits[count] >= QLatin1Char('5');
    QString kept = d.Digits.left(count);
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == QLatin1Char('9')) {
            kept[i] = QLatin1Char('0');
            --i;
        }
        // The carry ran through every kept digit. "999" with Exponent 1 and count 2 becomes "00",
        // then "100" with Exponent 2, which is 10; the surplus zeros are stripped below.
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            ++d.Exponent;
        } else {
            kept[i] = QChar(kept[i].unicode() + 1);
        }
    }
    // A carry or the cut itself can leave zeros at the end, and the other routines count on Digits
    // having none.
    while (kept.endsWith(QLatin1Char('0')))
        kept.chop(1);
    d.Digits = kept;
    if (d.Digits.isEmpty()) {
        d.Negative = false;
        d.Exponent = 0;
    }
}

// Keeps `decimals` digits after the point.
void RoundToDecimals(TDecimal& d, int decimals) {
    if (d.Digits.isEmpty())
        return;
    // Number of digits from the first one down to the last wanted place: 1.005 at two decimals
    // keeps 1 + 2 = 3. A negative result means the value is below a tenth of the last place and so
    // rounds to zero.
    const int keep = d.Exponent + decimals;
    if (keep < 0) {
        d = TDecimal();
        return;
    }
    if (keep == 0) {
        // Only the rounding digit remains: 0.5 and above becomes one unit of the last place.
        if (d.Digits[0] >= QLatin1Char('5')) {
            // 0.005 at two decimals has Exponent -2, so keep is 0 and the 5 rounds up to "1" with
            // Exponent -1, which is 0.01. The sign stays as it was.
            d.Digits = QStringLiteral("1");
            d.Exponent = 1 - decimals;
        } else {
            d = TDecimal();
        }
        return;
    }
    RoundToDigits(d, keep);
}

// Integer and fraction digits of a decimal.
QString IntegerDigits(const TDecimal& d) {
    // A value below 1 gives an empty string, not "0"; each caller decides whether a leading zero
    // is shown.
    if (d.Exponent <= 0 || d.Digits.isEmpty())
        return QString();
    if (d.Digits.size() >= d.Exponent)
        return d.Digits.left(d.Exponent);
    // Trailing zeros are not stored, so they are put back here: "12" with Exponent 4 gives "1200".
    return d.Digits + QString(d.Exponent - d.Digits.size(), QLatin1Char('0'));
}

QString FractionDigits(const TDecimal& d) {
    if (d.Digits.isEmpty())
        return QString();
    if (d.Exponent >= d.Digits.size())
        return QString();
    if (d.Exponent >= 0)
        return d.Digits.mid(d.Exponent);
    // Restores the zeros between the point and the first digit: "5" with Exponent -1 gives "05".
    return QString(-d.Exponent, QLatin1Char('0')) + d.Digits;
}

// A separator follows a digit when the count of digits still to come is a multiple of three, so
// 1234567 breaks after the 1 and the 4. A null separator turns grouping off.
QString GroupThousands(const QString& intDigits, QChar sep) {
    if (sep.isNull())
        return intDigits;
    QString r;
    const qsizetype n = intDigits.size();
    for (qsizetype i = 0; i < n; ++i) {
        r += intDigits[i];
        const qsizetype left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            r += sep;
    }
    return r;
}

// minDigits is only a minimum: 5 with two digits gives "05", while 123 keeps all three.
QString ExponentText(int exp, bool alwaysSign, int minDigits) {
    QString digits = QString::number(std::abs(exp)).rightJustified(minDigits, QLatin1Char('0'));
    if (exp < 0)
        return QLatin1Char('-') + digits;
    return alwaysSign ? QLatin1Char('+') + digits : digits;
}

QString NonFinite(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

// Chooses between plain and scientific notation. The precision is both the number of digits kept
// and the largest count of integer digits shown plainly, so at 15 digits 1e14 is written out and
// 1e15 becomes "1E15". At the small end 0.00001 stays plain and 0.000001 becomes "1E-6".
QString General(double value, int precision, int expDigits, const TFormatSettings& fs) {
    if (!std::isfinite(value))
        return NonFinite(value);
    if (precision <= 0 || precision > kSignificant)
        precision = kSignificant;
    TDecimal d = ToDecimal(value, precision);
    if (d.Digits.isEmpty())
        return QStringLiteral("0");
    const QString sign = d.Negative ? QStringLiteral("-") : QString();
    if (d.Exponent > precision || d.Exponent < -4) {
        QString mantissa = d.Digits.left(1);
        if (d.Digits.size() > 1)
            mantissa += fs.DecimalSeparator + d.Digits.mid(1);
        return sign + mantissa + QLatin1Char('E') + ExponentText(d.Exponent - 1, false, expDigits);
    }
    QString intPart = IntegerDigits(d);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    const QString frac = FractionDigits(d);
    return sign + intPart + (frac.isEmpty() ? QString() : fs.DecimalSeparator + frac);
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString FloatToStr(double value) {
    return FloatToStr(value, FormatSettings());
}

QString FloatToStr(double value, const TFormatSettings& fs) {
    return General(value, kSignificant, 0, fs);
}

// Rounds to four decimals and drops trailing zeros. It does not go through General, so a large
// amount is written out in full and not in scientific notation.
QString CurrToStr(double value) {
    TDecimal d = ToDecimal(value);
    RoundToDecimals(d, 4);
    const QString intPart = IntegerDigits(d);
    const QString frac = FractionDigits(d);
    if (d.Digits.isEmpty())
        return QStringLiteral("0");
    return (d.Negative ? QStringLiteral("-") : QString()) +
           (intPart.isEmpty() ? QStringLiteral("0") : intPart) +
           (frac.isEmpty() ? QString() : FormatSettings().DecimalSeparator + frac);
}

bool TryStrToFloat(const QString& s, double& value) {
    return TryStrToFloat(s, value, FormatSettings());
}

// Accepts the whole trimmed text or nothing, and leaves value untouched on failure. A thousands
// separator stops the scan and so makes the text invalid.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs) {
    const QString s = Trim(text);
    if (s.isEmpty())
        return false;
    // sign, digits with at most one decimal separator and at least one digit, optional exponent
    QString normal;
    normal.reserve(s.size());
    qsizetype i = 0;
    if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))
        normal += s[i++];
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            normal += c;
            digits = true;
        } else if (c == fs.DecimalSeparator && !point) {
            normal += QLatin1Char('.');
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        normal += QLatin1Char('e');
        ++i;
        if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            normal += s[i++];
        bool expDigits = false;
        for (; i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9'; ++i) {
            normal += s[i];
            expDigits = true;
        }
        // An exponent mark needs at least one digit after it, so "1E" and "1E+" are rejected.
        if (!expDigits)
            return false;
    }
    if (i != s.size())
        return false;
    bool ok = false;
    const double v = normal.toDouble(&ok);
    // A number too large for a double, such as 1E999, is refused here.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString& s) {
    return StrToFloat(s, FormatSettings());
}

double StrToFloat(const QString& s, const TFormatSettings& fs) {
    double v = 0;
    if (!TryStrToFloat(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' no es un número válido").arg(s));
    return v;
}

double StrToFloatDef(const QString& s, double def) {
    double v = 0;
    return TryStrToFloat(s, v) ? v : def;
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(value, format, precision, digits, FormatSettings());
}

// The meaning of digits depends on the format: minimum exponent digits, limited to 0 to 4, for
// ffGeneral and ffExponent, and decimal places, limited to 0 to 18, for the others.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
    if (!std::isfinite(value))
        return NonFinite(value);
    if (precision <= 0 || precision > 18)
        precision = kSignificant;
    // A precision of 16 to 18 is accepted, but no more than 15 digits are taken from the value;
    // ffExponent fills the rest with zeros.
    const int sig = std::min(precision, kSignificant);
    switch (format) {
    case TFloatFormat::ffGeneral:
        return General(value, precision, std::clamp(digits, 0, 4), fs);
    case TFloatFormat::ffExponent: {
        TDecimal d = ToDecimal(value, sig);
        // Padding also covers zero, whose digits are empty. 1234.5 with precision 5 and two
        // exponent digits gives mantissa "12345" and exponent 3, shown as 1,2345E+03 with a comma
        // as separator.
        QString mantissa = d.Digits.leftJustified(precision, QLatin1Char('0'));
        const int exp = d.Digits.isEmpty() ? 0 : d.Exponent - 1;
        return (d.Negative ? QStringLiteral("-") : QString()) + mantissa.left(1) + fs.DecimalSeparator +
               mantissa.mid(1) + QLatin1Char('E') + ExponentText(exp, true, std::clamp(digits, 0, 4));
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
        digits = std::clamp(digits, 0, 18);
        TDecimal d = ToDecimal(value, sig);
        // More integer digits than the precision allows cannot be shown in fixed form, so the
        // general form takes over: 123456789 with precision 7 becomes scientific.
        if (d.Exponent > precision)
            return General(value, precision, 0, fs);
        RoundToDecimals(d, digits);
        QString intPart = IntegerDigits(d);
        if (intPart.isEmpty())
            intPart = QStringLiteral("0");
        if (format != TFloatFormat::ffFixed)
            intPart = GroupThousands(intPart, fs.ThousandSeparator);
        QString text = intPart;
        if (digits > 0)
            text +=
                fs.DecimalSeparator + FractionDigits(d).leftJustified(digits, QLatin1Char('0')).left(digits);
        if (format == TFloatFormat::ffCurrency)
            text = fs.CurrencyString + text;
        // The sign is added last and so stands before the currency text. It is read after
        // rounding, which is why -0.001 at two decimals shows no minus.
        return d.Negative ? QLatin1Char('-') + text : text;
    }
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// FormatFloat

namespace {

// Splits a pattern into its sections at ';' outside quotes.
QStringList Sections(const QString& pattern) {
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            // Quotes stay in the section text because Analyse and Render each scan it again and
            // must recognise the same literals.
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    sections.append(current);
    return sections;
}

// Measurements of one section, needed before writing starts: rounding depends on the decimal
// places, and the first placeholder must know how many integer places follow it.
struct TSectionInfo {
    int IntPlaces = 0; // placeholders before the point
    int MinInt = 0;    // digits forced by '0' before the point
    int DecPlaces = 0; // placeholders after the point
    int MinDec = 0;    // digits forced by '0' after the point
    bool Thousands = false;
    bool HasPoint = false;
    bool Scientific = false;
    bool AnyPlaceholder = false;
};

// An E counts as an exponent only with a sign right after it, so unquoted text such as "EUR" stays
// literal.
bool IsExponentAt(const QString& s, qsizetype i) {
    return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size() &&
           (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

TSectionInfo Analyse(const QString& s) {
    TSectionInfo info;
    int firstZero = -1, lastDecZero = -1;
    QChar quote;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            info.AnyPlaceholder = true;
            if (info.HasPoint) {
                if (c == QLatin1Char('0'))
                    lastDecZero = info.DecPlaces;
                ++info.DecPlaces;
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = info.IntPlaces;
                ++info.IntPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            if (!info.HasPoint)
                info.HasPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!info.HasPoint)
                info.Thousands = true;
        } else if (IsExponentAt(s, i)) {
            if (info.AnyPlaceholder) {
                info.Scientific = true;
                // Stops before the zeros of the exponent, which would otherwise be counted as
                // digit places.
                break;
            }
        }
    }
    // A '0' forces its own place and every integer place to its right, and after the point every
    // place to its left. "#,##0.0#" has four integer places with the first zero at index 3, giving
    // MinInt 1, and two decimal places with the last zero at index 0, giving MinDec 1.
    info.MinInt = firstZero < 0 ? 0 : info.IntPlaces - firstZero;
    info.MinDec = lastDecZero + 1;
    return info;
}

// Writes one section for an already rounded decimal.
QString Render(const QString& s, const TSectionInfo& info, const TDecimal& d, int exponent, bool minus,
               const TFormatSettings& fs) {
    QString intDigits = IntegerDigits(d);
    // Zero-fills on the left for forced places: 5 under "000" becomes "005".
    if (intDigits.size() < info.MinInt)
        intDigits = QString(info.MinInt - intDigits.size(), QLatin1Char('0')) + intDigits;
    QString fracDigits = FractionDigits(d);
    if (fracDigits.size() > info.DecPlaces)
        fracDigits.truncate(info.DecPlaces);
    while (fracDigits.endsWith(QLatin1Char('0')) && fracDigits.size() > info.MinDec)
        fracDigits.chop(1);
    // Rounding removed trailing zeros, so forced decimals are added again: 2.5 keeps "5" under
    // "0.##" but gets "50" under "0.00".
    if (fracDigits.size() < info.MinDec)
        fracDigits = fracDigits.leftJustified(info.MinDec, QLatin1Char('0'));

    QString out;
    if (minus)
        out += QLatin1Char('-');
    int intSeen = 0, decSeen = 0;
    bool inFraction = false, pointDone = false;
    const int nInt = static_cast<int>(intDigits.size());
    // Positions count from the right, so grouping does not depend on how many digits the pattern
    // foresaw.
    auto emitIntDigit = [&](int posFromRight) {
        out += intDigits[nInt - 1 - posFromRight];
        if (info.Thousands && posFromRight > 0 && posFromRight % 3 == 0)
            out += fs.ThousandSeparator;
    };
    QChar quote;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !inFraction) {
            // The first placeholder takes every digit the pattern has no place for.
            const int place = info.IntPlaces - 1 - intSeen;
            // 1234567 under "#,##0" has seven digits for four places: positions 6, 5 and 4 are
            // written here, position 3 just below, and the remaining placeholders take one digit
            // each.
            if (intSeen == 0)
                for (int p = nInt - 1; p > place; --p)
                    emitIntDigit(p);
            // A place beyond the available digits writes nothing, which is how '#' leaves no gap.
            if (place < nInt)
                emitIntDigit(place);
            ++intSeen;
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && inFraction) {
            if (decSeen < fracDigits.size())
                out += fracDigits[decSeen];
            ++decSeen;
        } else if (c == QLatin1Char('.')) {
            if (!pointDone) {
                // With no placeholder before the point the integer digits would be lost, so they
                // are written here: 12.5 under ".00" still shows its 12.
                if (intSeen == 0 && info.IntPlaces == 0)
                    for (int p = nInt - 1; p >= 0; --p)
                        emitIntDigit(p);
                pointDone = true;
                inFraction = true;
                intSeen = info.IntPlaces;
                // The separator appears only when decimals follow, so 3 under "0.##" is just "3".
                if (!fracDigits.isEmpty())
                    out += fs.DecimalSeparator;
            }
        } else if (c == QLatin1Char(',')) {
            // grouping is done while writing digits
        } else if (info.Scientific && IsExponentAt(s, i)) {
            const bool alwaysSign = s[i + 1] == QLatin1Char('+');
            int minDigits = 0;
            qsizetype j = i + 2;
            while (j < s.size() && s[j] == QLatin1Char('0') && minDigits < 4) {
                ++minDigits;
                ++j;
            }
            out += c;
            out += ExponentText(exponent, alwaysSign, minDigits);
            // The loop increment then lands on the first character after the exponent zeros.
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString FormatFloat(const QString& pattern, double value) {
    return FormatFloat(pattern, value, FormatSettings());
}

QString FormatFloat(const QString& pattern, double value, const TFormatSettings& fs) {
    if (pattern.isEmpty() || !std::isfinite(value))
        return FloatToStr(value, fs);
    const QStringList sections = Sections(pattern);
    // A section that is absent reads as empty, so both cases fall back in the same way.
    auto section = [&](int i) { return i < sections.size() ? sections[i] : QString(); };

    const bool negative = value < 0;
    int chosen = 0;
    if (negative && !section(1).isEmpty())
        chosen = 1;
    if (value == 0.0 && !section(2).isEmpty())
        chosen = 2;

    // Captures value by reference; the fallback below changes it before calling again. isZero
    // reports the state after rounding, which the section choice above could not know.
    auto format = [&](int index, bool& isZero) {
        const QString s = section(index);
        const TSectionInfo info = Analyse(s);
        TDecimal d = ToDecimal(value);
        int exponent = 0;
        if (info.Scientific) {
            // The significant digits equal all the places of the mantissa. 12345 under "0.00E+00"
            // keeps "123", then exponent becomes 5 - 1 = 4 and the point moves behind one digit,
            // giving 1.23E+04. Rounding comes first so that a carry is already in the exponent.
            RoundToDigits(d, std::max(1, info.IntPlaces + info.DecPlaces));
            if (!d.Digits.isEmpty()) {
                exponent = d.Exponent - info.IntPlaces;
                d.Exponent = info.IntPlaces;
            }
        } else {
            RoundToDecimals(d, info.DecPlaces);
        }
        isZero = d.Digits.isEmpty();
        // A negative value uses the minus sign only in the first section.
        const bool minus = d.Negative && index == 0 && info.AnyPlaceholder;
        return Render(s, info, d, exponent, minus, fs);
    };

    bool isZero = false;
    QString text = format(chosen, isZero);
    // A value that rounds to zero shows as zero: the zero section when there is one.
    if (isZero && chosen != 2 && value != 0.0) {
        if (!section(2).isEmpty()) {
            text = format(2, isZero);
        } else if (chosen == 1) {
            // -0.001 under "0.00;(0.00)" would show as "(0.00)"; formatting a true zero with the
            // first section gives "0.00".
            value = 0.0;
            text = format(0, isZero);
        }
    }
    return text;
}

QString FormatCurr(const QString& pattern, double value) {
    // Money keeps four decimals before the pattern rounds it.
    TDecimal d = ToDecimal(value);
    // This first rounding can change the result: 1.00495 becomes 1.005 and shows as 1.01 under a
    // two-decimal pattern, where FormatFloat alone would give 1.00.
    RoundToDecimals(d, 4);
    // The rounded decimal is rebuilt as text such as "0.12345e4" and parsed, so the double is the
    // nearest one to it and yields the same digits again inside FormatFloat.
    return FormatFloat(pattern,
                       (d.Negative ? -1.0 : 1.0) *
                           (d.Digits.isEmpty() ? 0.0
                                               : QString(QStringLiteral("0.") + d.Digits +
                                                         QStringLiteral("e") + QString::number(d.Exponent))
                                                     .toDouble()));
}
