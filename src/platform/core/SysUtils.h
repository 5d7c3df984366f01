#pragma once

#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <initializer_list>

// Text, number and date routines with the platform's semantics: 1-based string positions, the
// platform's date and number patterns (not Qt's), and conversions that follow the session's format
// settings instead of the process locale.

// ---------------------------------------------------------------------------------------------
// Format settings

struct TFormatSettings {
    // Date patterns use the platform letters (d, m, yy, yyyy, h, n, s, z...); "/" and ":" in a
    // pattern stand for DateSeparator and TimeSeparator.
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("a.m.");
    QString TimePMString = QStringLiteral("p.m.");
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QChar ListSeparator = QLatin1Char(';');
    QString CurrencyString = QStringLiteral("$");
    int CurrencyDecimals = 2;
    // Two-digit years within this many years of the current year fall in the past: 50 means
    // "yy" is read in the window [this year - 50, this year + 49]. 0 means the current century.
    int TwoDigitYearCenturyWindow = 50;
    // January = index 0; Sunday = index 0.
    QStringList ShortMonthNames;
    QStringList LongMonthNames;
    QStringList ShortDayNames;
    QStringList LongDayNames;

    TFormatSettings();
    // Settings with '.' as decimal separator and no thousands, ISO-like dates: for texts that
    // travel between programs (files, SQL texts), never for what the user reads.
    static TFormatSettings Invariant();
};

// The settings of the running session. The session sets them once after login; nothing here
// touches the process locale.
TFormatSettings& FormatSettings();

// ---------------------------------------------------------------------------------------------
// Integers

QString IntToStr(int value);
QString IntToStr(qint64 value);
QString IntToHex(qint64 value, int digits);
// Decimal, or hexadecimal with a leading '$' or "0x"; blanks around are ignored.
bool TryStrToInt(const QString& s, int& value);
bool TryStrToInt64(const QString& s, qint64& value);
// EConvertError "'abc' no es un valor entero válido".
int StrToInt(const QString& s);
qint64 StrToInt64(const QString& s);
int StrToIntDef(const QString& s, int def);
qint64 StrToInt64Def(const QString& s, qint64 def);

// ---------------------------------------------------------------------------------------------
// Floats

// General form with 15 significant digits, exponent only for very large or small values.
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& fs);
QString CurrToStr(double value);
// Accepts the settings' decimal separator (not the thousands one), an optional exponent and
// blanks around. EConvertError "'x' no es un número válido".
bool TryStrToFloat(const QString& s, double& value);
bool TryStrToFloat(const QString& s, double& value, const TFormatSettings& fs);
double StrToFloat(const QString& s);
double StrToFloat(const QString& s, const TFormatSettings& fs);
double StrToFloatDef(const QString& s, double def);

// Pattern formatting as the platform does it: "0" digit, "#" optional digit, "." decimal point,
// "," thousands (anywhere before the point), "E+"/"E-"/"e+"/"e-" exponent, "'..'" and "\"..\""
// literals, up to three sections "positive;negative;zero". An empty pattern gives FloatToStr.
QString FormatFloat(const QString& pattern, double value);
QString FormatFloat(const QString& pattern, double value, const TFormatSettings& fs);
QString FormatCurr(const QString& pattern, double value);

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs);

// Rounding of the platform: half to even ("banker's").
qint64 Round(double value);
qint64 Trunc(double value);
double Frac(double value);
double Int(double value);

// ---------------------------------------------------------------------------------------------
// Booleans

QString BoolToStr(bool value, bool useBoolStrs = false); // "-1"/"0", or "True"/"False"
bool TryStrToBool(const QString& s, bool& value);        // "True"/"False" any case, or a number
bool StrToBool(const QString& s);                        // EConvertError "'x' no es un valor lógico válido"
bool StrToBoolDef(const QString& s, bool def);

// ---------------------------------------------------------------------------------------------
// Dates and times (days since 1899-12-30)

// EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);

TDateTime Date(); // today at midnight, from the session clock
TDateTime Time(); // the time of day only
TDateTime Now();

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DayOfWeek(TDateTime value);                      // 1 = Sunday ... 7 = Saturday
TDateTime IncMonth(TDateTime value, int months = 1); // the day is clamped to the month's end

// Pattern letters: c, d, dd, ddd, dddd, ddddd (short date), dddddd (long date), m, mm, mmm, mmmm,
// yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t (short time), tt (long time), am/pm, a/p, ampm, "/" and
// ":" (the settings' separators), '..' and ".." literals. "m" right after "h"/"hh" means minutes.
QString FormatDateTime(const QString& pattern, TDateTime value);
QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& fs);
QString DateToStr(TDateTime value);     // short date format
QString TimeToStr(TDateTime value);     // long time format
QString DateTimeToStr(TDateTime value); // short date, then the long time unless midnight
QString DateToStr(TDateTime value, const TFormatSettings& fs);
QString TimeToStr(TDateTime value, const TFormatSettings& fs);
QString DateTimeToStr(TDateTime value, const TFormatSettings& fs);

// Parsing follows the order of d, m and y in the short date format; separators are the date
// separator (also '/', '-' and '.'); a missing year is the current one; two-digit years use the
// century window; month names are accepted when the format has "mmm". Times: h[:n[:s[.z]]] with
// an optional am/pm. EConvertError "'x' no es una fecha válida" / "... hora ..." / "... fecha y hora ...".
bool TryStrToDate(const QString& s, TDateTime& value);
bool TryStrToDate(const QString& s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToTime(const QString& s, TDateTime& value);
bool TryStrToTime(const QString& s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToDateTime(const QString& s, TDateTime& value);
bool TryStrToDateTime(const QString& s, TDateTime& value, const TFormatSettings& fs);
TDateTime StrToDate(const QString& s);
TDateTime StrToDate(const QString& s, const TFormatSettings& fs);
TDateTime StrToDateDef(const QString& s, TDateTime def);
TDateTime StrToTime(const QString& s);
TDateTime StrToDateTime(const QString& s);
TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs);
TDateTime StrToDateTimeDef(const QString& s, TDateTime def);

// ---------------------------------------------------------------------------------------------
// Texts (positions are 1-based, as the platform counts them)

// 0 when not found or when sub is empty.
int Pos(const QString& sub, const QString& s);
int PosEx(const QString& sub, const QString& s, int offset = 1);
int AnsiPos(const QString& sub, const QString& s);
// A start below 1 counts from 1; a start past the end or a count <= 0 gives "".
QString Copy(const QString& s, int index, int count);
QString Copy(const QString& s, int index); // up to the end
void Delete(QString& s, int index, int count);
// Inserts at index (1-based); an index past the end appends, below 1 prepends.
void Insert(const QString& sub, QString& s, int index);
inline int Length(const QString& s) {
    return static_cast<int>(s.size());
}
QString LeftStr(const QString& s, int count);
QString RightStr(const QString& s, int count);
QString MidStr(const QString& s, int start, int count);
QString StringOfChar(QChar c, int count);
QString DupeString(const QString& s, int count);
QString ReverseString(const QString& s);

// Removes characters up to and including ' ' (control characters too), not Unicode spaces.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// UpperCase/LowerCase change only 'a'..'z'; the Ansi forms change every letter (accents too).
QString UpperCase(const QString& s);
QString LowerCase(const QString& s);
QString AnsiUpperCase(const QString& s);
QString AnsiLowerCase(const QString& s);
// <0, 0, >0. CompareText ignores the case of 'a'..'z' only; the Ansi form ignores all case.
int CompareStr(const QString& a, const QString& b);
int CompareText(const QString& a, const QString& b);
int AnsiCompareText(const QString& a, const QString& b);
int AnsiCompareStr(const QString& a, const QString& b);
bool SameText(const QString& a, const QString& b);
bool AnsiSameText(const QString& a, const QString& b);
bool AnsiStartsText(const QString& sub, const QString& s);
bool AnsiEndsText(const QString& sub, const QString& s);
bool AnsiContainsText(const QString& s, const QString& sub);
bool StartsStr(const QString& sub, const QString& s);
bool EndsStr(const QString& sub, const QString& s);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
// Written as the platform writes sets: {rfReplaceAll, rfIgnoreCase}, {rfReplaceAll} or {}.
class TReplaceFlags {
public:
    constexpr TReplaceFlags() = default;
    constexpr TReplaceFlags(TReplaceFlag f) : FBits(f) {}
    constexpr TReplaceFlags(std::initializer_list<TReplaceFlag> flags) {
        for (TReplaceFlag f : flags)
            FBits |= f;
    }
    constexpr bool Contains(TReplaceFlag f) const { return (FBits & f) != 0; }

private:
    unsigned FBits = 0;
};
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags = {});

// 'it''s' style quoting.
QString QuotedStr(const QString& s);
QString AnsiQuotedStr(const QString& s, QChar quote);
// Removes the quotes of a QuotedStr text; a text that does not start with the quote is returned as is.
QString AnsiDequotedStr(const QString& s, QChar quote);

// The platform's Format: %[index:][-][width][.precision]type with types d, u, e, f, g, n, m, p, s, x
// and %%; width and precision may be '*' (taken from the arguments). Numbers use the session's
// decimal and thousands separators. EConvertError "Format 'x' invalid or incompatible with
// argument" for a missing or mismatched argument.
QString Format(const QString& format, const VariantList& args);
QString Format(const QString& format, const VariantList& args, const TFormatSettings& fs);

// Splits at any of the delimiter characters, keeping empty pieces.
QStringList SplitString(const QString& s, const QString& delimiters);

// The calendar helpers (YearOf, IncDay, EncodeDateTime...) come with this header as well.
#include "platform/core/DateUtils.h"
