/*
 * Calculates with, formats and parses TDateTime values: days counted from 30 December 1899 with
 * the time of day as the fraction. Clock-length steps and differences pass through whole
 * milliseconds, while month and year steps work on calendar fields. Formatting goes from
 * FormatDateTime into AppendFormat, which calls itself for the patterns held in the settings.
 * Parsing moves one TScanner through ScanDate and ScanTime; the Try functions wrap these, and the
 * throwing and default-value variants rest on the Try functions. Overloads without a settings
 * argument use FormatSettings().
 */
#include "platform/core/DateUtils.h"

#include "platform/core/Exceptions.h"
#include "platform/core/System.h"

#include <cmath>

namespace {

// 24 * 60 * 60 * 1000. The 64-bit type also widens products such as days * kMSecsPerDay, which
// would overflow an int from 25 days on.
constexpr qint64 kMSecsPerDay = 86400000;

// Milliseconds from the zero date, the time of day always counting forward within its day.
qint64 ToMSecs(TDateTime value) {
    // Before the zero date the fraction still counts forward from midnight: -1.25 is 29 December
    // 1899 at 06:00, which gives -86400000 + 21600000 = -64800000.
    const QDate d = value.ToQDate();
    const QTime t = value.ToQTime();
    return (d.toJulianDay() - QDate(1899, 12, 30).toJulianDay()) * kMSecsPerDay + t.msecsSinceStartOfDay();
}

// The inverse of ToMSecs. C++ division truncates towards zero, so a negative remainder is moved
// into the day before: -64800000 gives days 0 and rest -64800000, corrected to days -1 and rest
// 21600000. The time 0.25 is then subtracted from the negative day, giving -1.25 again.
TDateTime FromMSecs(qint64 ms) {
    qint64 days = ms / kMSecsPerDay;
    qint64 rest = ms % kMSecsPerDay;
    if (rest < 0) {
        rest += kMSecsPerDay;
        --days;
    }
    const double time = static_cast<double>(rest) / kMSecsPerDay;
    return TDateTime(days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time);
}

// Joins the day of one value with the time of another. On a negative day the time is subtracted,
// because the fraction there is a magnitude: day -1 with 0.25 becomes -1.25, not -0.75.
TDateTime WithTimeOf(TDateTime date, TDateTime time) {
    const double t = time.TimePart();
    const double d = date.DatePart();
    return TDateTime(d < 0 ? d - t : d + t);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Encode and decode

bool IsLeapYear(int year) {
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A month outside 1 to 12 answers 0, so no day can be valid in it; IncMonth and EndOfAMonth rely
// on this to end in a conversion error instead of reading past the table.
int DaysInAMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Accepts years 1 to 9999 and checks the day against the month's real length, so 29 February
// passes in 2024 and fails in 2023.
bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInAMonth(year, month);
}

// On failure the value is left as it was, which the other Try functions here also hold to.
bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
    if (!IsValidDate(year, month, day))
        return false;
    value = TDateTime::FromQDate(QDate(year, month, day));
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime v;
    if (!TryEncodeDate(year, month, day, v))
        throw EConvertError(QStringLiteral("Argumento no válido para formar una fecha"));
    return v;
}

// Hour 24 and second 60 are refused; nothing is carried over into the next unit.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    value = TDateTime::FromQTime(QTime(hour, min, sec, msec));
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime v;
    if (!TryEncodeTime(hour, min, sec, msec, v))
        throw EConvertError(QStringLiteral("Argumento no válido para formar una hora"));
    return v;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    const QDate d = value.ToQDate();
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
    const QTime t = value.ToQTime();
    hour = t.hour();
    min = t.minute();
    sec = t.second();
    msec = t.msec();
}

// Both halves are encoded into locals first, so a valid date with an invalid time leaves the
// caller's value untouched.
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& value) {
    TDateTime d, t;
    if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, min, sec, msec, t))
        return false;
    value = WithTimeOf(d, t);
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    TDateTime v;
    if (!TryEncodeDateTime(year, month, day, hour, min, sec, msec, v))
        throw EConvertError(QStringLiteral("Argumento no válido para formar una fecha"));
    return v;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

// ---------------------------------------------------------------------------------------------
// Clock

TDateTime Now() {
    return TDateTime::FromQDateTime(CurrentDateTime());
}
// Date and Time each read the clock on their own; around midnight the two can belong to different
// days, whereas Now takes both from one reading.
TDateTime Date() {
    return TDateTime::FromQDate(CurrentDateTime().date());
}
TDateTime Time() {
    return TDateTime::FromQTime(CurrentDateTime().time());
}
TDateTime Today() {
    return Date();
}
TDateTime Yesterday() {
    return Date() - 1;
}
TDateTime Tomorrow() {
    return Date() + 1;
}

// ---------------------------------------------------------------------------------------------
// Calendar

int DayOfWeek(TDateTime value) {
    // Qt numbers Monday 1 to Sunday 7. The remainder turns Sunday into 0, so the result runs from
    // Sunday 1 to Saturday 7.
    return value.ToQDate().dayOfWeek() % 7 + 1;
}
// Keeps Qt's own numbering, Monday 1 to Sunday 7, unlike DayOfWeek.
int DayOfTheWeek(TDateTime value) {
    return value.ToQDate().dayOfWeek();
}
int DayOfTheYear(TDateTime value) {
    return value.ToQDate().dayOfYear();
}
int YearOf(TDateTime value) {
    return value.ToQDate().year();
}
int MonthOf(TDateTime value) {
    return value.ToQDate().month();
}
int DayOf(TDateTime value) {
    return value.ToQDate().day();
}
int HourOf(TDateTime value) {
    return value.ToQTime().hour();
}
int MinuteOf(TDateTime value) {
    return value.ToQTime().minute();
}
int SecondOf(TDateTime value) {
    return value.ToQTime().second();
}
int MilliSecondOf(TDateTime value) {
    return value.ToQTime().msec();
}
int DaysInMonth(TDateTime value) {
    const QDate d = value.ToQDate();
    return DaysInAMonth(d.year(), d.month());
}
int DaysInAYear(int year) {
    return IsLeapYear(year) ? 366 : 365;
}
int DaysInYear(TDateTime value) {
    return DaysInAYear(YearOf(value));
}

// The round trip through QDate drops the time of day; TimeOf does the reverse and leaves a time on
// the zero date.
TDateTime DateOf(TDateTime value) {
    return TDateTime::FromQDate(value.ToQDate());
}
TDateTime TimeOf(TDateTime value) {
    return TDateTime::FromQTime(value.ToQTime());
}

// Counts months in one running number and clamps the day to the target month. 31 January 2024 plus
// 1 gives 2024 * 12 + 0 + 1 = 24289, which splits into year 2024 and month 2, with the day cut
// from 31 to 29. The cut is not undone by going back: minus 1 from there is 29 January. A result
// outside years 1 to 9999 throws EConvertError.
TDateTime IncMonth(TDateTime value, int months) {
    const QDate d = value.ToQDate();
    int total = d.year() * 12 + (d.month() - 1) + months;
    const int year = total / 12;
    const int month = total % 12 + 1;
    const int day = std::min(d.day(), DaysInAMonth(year, month));
    return WithTimeOf(EncodeDate(year, month, day), TimeOf(value));
}

// Inherits the clamping: 29 February 2024 plus one year is 28 February 2025.
TDateTime IncYear(TDateTime value, int years) {
    return IncMonth(value, years * 12);
}
TDateTime IncWeek(TDateTime value, int weeks) {
    return IncDay(value, weeks * 7);
}
TDateTime IncDay(TDateTime value, int days) {
    return FromMSecs(ToMSecs(value) + days * kMSecsPerDay);
}
TDateTime IncHour(TDateTime value, qint64 hours) {
    return FromMSecs(ToMSecs(value) + hours * 3600000);
}
TDateTime IncMinute(TDateTime value, qint64 minutes) {
    return FromMSecs(ToMSecs(value) + minutes * 60000);
}
TDateTime IncSecond(TDateTime value, qint64 seconds) {
    return FromMSecs(ToMSecs(value) + seconds * 1000);
}
TDateTime IncMilliSecond(TDateTime value, qint64 msecs) {
    return FromMSecs(ToMSecs(value) + msecs);
}

TDateTime StartOfAMonth(int year, int month) {
    return EncodeDate(year, month, 1);
}
// The last millisecond of the month, so it serves as an inclusive upper bound: February 2024 ends
// on the 29th at 23:59:59.999. An invalid month throws EConvertError.
TDateTime EndOfAMonth(int year, int month) {
    return EncodeDateTime(year, month, DaysInAMonth(year, month), 23, 59, 59, 999);
}
TDateTime StartOfTheMonth(TDateTime value) {
    return StartOfAMonth(YearOf(value), MonthOf(value));
}
TDateTime EndOfTheMonth(TDateTime value) {
    return EndOfAMonth(YearOf(value), MonthOf(value));
}
TDateTime StartOfTheYear(TDateTime value) {
    return EncodeDate(YearOf(value), 1, 1);
}
TDateTime EndOfTheYear(TDateTime value) {
    return EncodeDateTime(YearOf(value), 12, 31, 23, 59, 59, 999);
}

// The difference is absolute, so the order of the arguments does not matter. The larger units
// below divide it and drop the remainder: 1999 ms is 1 second.
qint64 MilliSecondsBetween(TDateTime a, TDateTime b) {
    return std::llabs(ToMSecs(a) - ToMSecs(b));
}
qint64 SecondsBetween(TDateTime a, TDateTime b) {
    return MilliSecondsBetween(a, b) / 1000;
}
qint64 MinutesBetween(TDateTime a, TDateTime b) {
    return MilliSecondsBetween(a, b) / 60000;
}
// Counts full 24-hour spans, not changes of date: from 23:00 to 01:00 the next morning is 0 days.
int DaysBetween(TDateTime a, TDateTime b) {
    return static_cast<int>(MilliSecondsBetween(a, b) / kMSecsPerDay);
}

// Counts completed calendar months in either argument order; the swap touches only the local
// copies. From 31 January to 1 March the fields differ by 2, but day 1 has not reached 31, so the
// answer is 1.
int MonthsBetween(TDateTime a, TDateTime b) {
    if (a > b)
        std::swap(a, b);
    const QDate da = a.ToQDate(), db = b.ToQDate();
    int months = (db.year() - da.year()) * 12 + db.month() - da.month();
    // A month is complete when the later day (and time) has reached the earlier one.
    if (months > 0 && (db.day() < da.day() || (db.day() == da.day() && b.ToQTime() < a.ToQTime())))
        --months;
    return months;
}

// Follows the same rule of completion: 29 February 2024 to 28 February 2025 is 11 months, so 0
// years.
int YearsBetween(TDateTime a, TDateTime b) {
    return MonthsBetween(a, b) / 12;
}

bool SameDate(TDateTime a, TDateTime b) {
    return a.ToQDate() == b.ToQDate();
}
bool IsSameDay(TDateTime value, TDateTime basis) {
    return SameDate(value, basis);
}
int CompareDate(TDateTime a, TDateTime b) {
    const QDate da = a.ToQDate(), db = b.ToQDate();
    return da < db ? -1 : da > db ? 1 : 0;
}
// Compares milliseconds, not the doubles, so rounding differences too small to change the
// millisecond count as equal.
int CompareDateTime(TDateTime a, TDateTime b) {
    const qint64 ma = ToMSecs(a), mb = ToMSecs(b);
    return ma < mb ? -1 : ma > mb ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// FormatDateTime

namespace {

// Near the end of the text mid() returns fewer characters, which then compare unequal, so callers
// need no bounds check.
bool StartsWithCI(const QString& s, qsizetype i, QLatin1String what) {
    return s.mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Whether an am/pm marker follows (outside quotes): the hours before it then count 1 to 12.
bool TwelveHourAhead(const QString& f, qsizetype from) {
    // The first unquoted "a" decides: if no marker starts there, the search ends with false. Only
    // the pattern after the hours is looked at, so a marker placed before them leaves them in
    // 24-hour form.
    QChar quote;
    for (qsizetype i = from; i < f.size(); ++i) {
        const QChar c = f[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char('a') || c == QLatin1Char('A'))
            return StartsWithCI(f, i, QLatin1String("am/pm")) || StartsWithCI(f, i, QLatin1String("a/p")) ||
                   StartsWithCI(f, i, QLatin1String("ampm"));
    }
    return false;
}

QString Pad2(int v) {
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// Walks the pattern once, taking each run of the same letter as one token whose length chooses the
// form. The tokens c, t, ddddd and longer runs of d expand a pattern from the settings through a
// nested call one level deeper. A caller's pattern starts at depth 0, so two nested levels are
// expanded and a third adds nothing.
void AppendFormat(QString& out, const QString& f, TDateTime value, const TFormatSettings& fs, int depth) {
    if (depth > 2)
        return; // a settings pattern that refers to itself
    const QDate date = value.ToQDate();
    const QTime time = value.ToQTime();
    const int hour = time.hour(), minute = time.minute(), second = time.second(), msec = time.msec();
    QChar lastLetter;
    const qsizetype n = f.size();
    qsizetype i = 0;
    // Consumes the run of the given letter in either case, moves i past it and returns its length.
    // The branches that use it depend on this to advance the loop.
    auto count = [&](QChar letter) {
        qsizetype j = i;
        while (j < n && f[j].toUpper() == letter)
            ++j;
        const int c = static_cast<int>(j - i);
        i = j;
        return c;
    };
    while (i < n) {
        const QChar c = f[i];
        const QChar up = c.toUpper();
        if (up.unicode() >= 'A' && up.unicode() <= 'Z') {
            // An m whose last preceding letter token was an hour means minutes. In "mm/dd hh:mm"
            // the first mm is the month and the second the minutes; separators and quoted text do
            // not reset the memory, other letters do.
            QChar token = up;
            if (token == QLatin1Char('M') && lastLetter == QLatin1Char('H'))
                token = QLatin1Char('N');
            lastLetter = token;
            switch (token.unicode()) {
            case 'C': {
                count(QLatin1Char('C'));
                AppendFormat(out, fs.ShortDateFormat, value, fs, depth + 1);
                // At exactly midnight only the date is written, so a pure date shows no time.
                if (hour || minute || second || msec) {
                    out += QLatin1Char(' ');
                    AppendFormat(out, fs.LongTimeFormat, value, fs, depth + 1);
                }
                continue;
            }
            case 'D': {
                const int k = count(QLatin1Char('D'));
                const int dow = date.dayOfWeek() % 7; // 0 = Sunday
                // One or two letters give the number, three and four the names, five the short
                // date pattern, six or more the long one.
                if (k == 1)
                    out += QString::number(date.day());
                else if (k == 2)
                    out += Pad2(date.day());
                else if (k == 3)
                    out += fs.ShortDayNames.value(dow);
                else if (k == 4)
                    out += fs.LongDayNames.value(dow);
                else if (k == 5)
                    AppendFormat(out, fs.ShortDateFormat, value, fs, depth + 1);
                else
                    AppendFormat(out, fs.LongDateFormat, value, fs, depth + 1);
                continue;
            }
            case 'M': {
                const int k = count(QLatin1Char('M'));
                if (k == 1)
                    out += QString::number(date.month());
                else if (k == 2)
                    out += Pad2(date.month());
                else if (k == 3)
                    out += fs.ShortMonthNames.value(date.month() - 1);
                else
                    out += fs.LongMonthNames.value(date.month() - 1);
                continue;
            }
            // The run is counted with the letter that stands in the pattern; counting the other
            // one would consume nothing and the loop would never move on.
            case 'N': {
                // "m" right after an hour is counted with the 'M' letters.
                const int k = count(c.toUpper() == QLatin1Char('M') ? QLatin1Char('M') : QLatin1Char('N'));
                out += k == 1 ? QString::number(minute) : Pad2(minute);
                continue;
            }
            case 'Y': {
                const int k = count(QLatin1Char('Y'));
                // Up to two letters give the last two digits, 2024 as 24; more give at least four,
                // so year 987 is written 0987.
                if (k <= 2)
                    out += Pad2(date.year() % 100);
                else
                    out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
                continue;
            }
            case 'H': {
                const int k = count(QLatin1Char('H'));
                int h = hour;
                // Here i already stands after the hour letters. With a marker ahead, hour 0
                // becomes 12, 12 stays 12 and 13 becomes 1.
                if (TwelveHourAhead(f, i)) {
                    h = hour % 12;
                    if (h == 0)
                        h = 12;
                }
                out += k == 1 ? QString::number(h) : Pad2(h);
                continue;
            }
            case 'S': {
                const int k = count(QLatin1Char('S'));
                out += k == 1 ? QString::number(second) : Pad2(second);
                continue;
            }
            case 'Z': {
                const int k = count(QLatin1Char('Z'));
                // 7 milliseconds are written as 7 for a single letter and as 007 for a longer run.
                out += k == 1 ? QString::number(msec)
                              : QString::number(msec).rightJustified(3, QLatin1Char('0'));
                continue;
            }
            case 'T': {
                const int k = count(QLatin1Char('T'));
                AppendFormat(out, k == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs, depth + 1);
                continue;
            }
            // The two slashed markers are cut out of the pattern itself, the pm half starting at
            // offset 3 in "am/pm" and 2 in "a/p". "ampm" takes its texts from the settings
            // instead, and an "a" that starts no marker is copied as it is.
            case 'A': {
                const bool pm = hour >= 12;
                if (StartsWithCI(f, i, QLatin1String("am/pm"))) {
                    // The case of the marker follows the pattern's.
                    const QString marker = pm ? f.mid(i + 3, 2) : f.mid(i, 2);
                    out += marker;
                    i += 5;
                } else if (StartsWithCI(f, i, QLatin1String("a/p"))) {
                    out += pm ? f[i + 2] : f[i];
                    i += 3;
                } else if (StartsWithCI(f, i, QLatin1String("ampm"))) {
                    out += pm ? fs.TimePMString : fs.TimeAMString;
                    i += 4;
                } else {
                    out += c;
                    ++i;
                }
                continue;
            }
            default:
                // A letter without a meaning is copied, yet it was already stored as the last
                // letter, so an m after it is a month again.
                out += c;
                ++i;
                continue;
            }
        }
        // Quoted text is copied without its quotes and without interpretation. If the closing
        // quote is missing, the rest of the pattern is taken as text and i ends past n, which
        // stops the loop.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n && f[j] != c)
                out += f[j++];
            i = j + 1;
            continue;
        }
        // Slash and colon stand for the separators of the settings; a pattern that needs the
        // characters themselves has to quote them.
        if (c == QLatin1Char('/'))
            out += fs.DateSeparator;
        else if (c == QLatin1Char(':'))
            out += fs.TimeSeparator;
        else
            out += c;
        ++i;
    }
}

} // namespace

QString FormatDateTime(const QString& pattern, TDateTime value) {
    return FormatDateTime(pattern, value, FormatSettings());
}

QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& fs) {
    QString out;
    // An empty pattern is treated as "c", the short date with the time when there is one.
    AppendFormat(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, value, fs, 0);
    return out;
}

QString DateToStr(TDateTime value) {
    return DateToStr(value, FormatSettings());
}
QString TimeToStr(TDateTime value) {
    return TimeToStr(value, FormatSettings());
}
QString DateTimeToStr(TDateTime value) {
    return DateTimeToStr(value, FormatSettings());
}
QString DateToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}
QString TimeToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}
// Goes through "c", so a value at midnight comes out as a date alone, while TimeToStr writes the
// time even then.
QString DateTimeToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

enum class TDateOrder { DMY, MDY, YMD };

// Notes d, m and y in the order they first appear outside quotes; the first of them settles the
// order. "yyyy-mm-dd" gives YMD, and a format with none of the three falls back to DMY.
TDateOrder OrderOf(const QString& format) {
    QString letters;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        const QChar up = c.toUpper();
        if ((up == QLatin1Char('D') || up == QLatin1Char('M') || up == QLatin1Char('Y')) &&
            !letters.contains(up))
            letters += up;
    }
    if (letters.startsWith(QLatin1Char('Y')))
        return TDateOrder::YMD;
    if (letters.startsWith(QLatin1Char('M')))
        return TDateOrder::MDY;
    return TDateOrder::DMY;
}

// Folds case and the Spanish accents so "Mié" matches "mie" and "sept" matches "septiembre".
QString Fold(const QString& s) {
    // Decomposition splits an accented letter into its base and a combining mark, and the loop
    // leaves the marks out, so case and accents no longer matter.
    QString r = s.normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : r)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    return out;
}

// Returns 1 to 12, or 0 when nothing matches. The whole folded text must equal the long or the
// short name of the settings; a mere beginning of a name is not enough. Empty text is refused
// first, since it would equal a name missing from the settings.
int MonthFromName(const QString& text, const TFormatSettings& fs) {
    const QString t = Fold(text);
    if (t.isEmpty())
        return 0;
    for (int m = 0; m < 12; ++m)
        if (Fold(fs.LongMonthNames.value(m)) == t || Fold(fs.ShortMonthNames.value(m)) == t)
            return m + 1;
    return 0;
}

// A cursor over the text that its methods move forward. The date and the time are read with the
// same scanner, so the time starts where the date stopped. It holds a reference, so the string
// must outlive it.
struct TScanner {
    const QString& s;
    qsizetype i = 0;

    void SkipBlanks() {
        while (i < s.size() && s[i].unicode() <= ' ')
            ++i;
    }
    bool AtEnd() const { return i >= s.size(); }
    // Up to maxDigits decimal digits; the number of digits read, 0 when none.
    int Number(int& value, int maxDigits = 9) {
        // The default limit of nine digits keeps the value within an int (999999999 at most).
        // Digits beyond the limit stay unread for the next step.
        qsizetype j = i;
        value = 0;
        while (j < s.size() && j - i < maxDigits && s[j].unicode() >= '0' && s[j].unicode() <= '9')
            value = value * 10 + (s[j++].unicode() - '0');
        const int len = static_cast<int>(j - i);
        i = j;
        return len;
    }
    // Reads a run of letters, possibly none. A point behind it is swallowed only if something
    // other than a digit follows, so in "15.sept.2024" the second point remains as the separator
    // before the year.
    QString Word() {
        qsizetype j = i;
        while (j < s.size() && s[j].isLetter())
            ++j;
        const QString w = s.mid(i, j - i);
        i = j;
        // A short name may be written with a closing point ("sept.").
        if (!w.isEmpty() && i < s.size() && s[i] == QLatin1Char('.') && i + 1 < s.size() &&
            !s[i + 1].isDigit())
            ++i;
        return w;
    }
    // Accepts the settings' separator as well as slash, hyphen and point, with blanks around it;
    // blanks alone do not separate. Blanks are consumed even when the answer is false, so the
    // caller has to restore the position if it needs them.
    bool Separator(const TFormatSettings& fs) {
        SkipBlanks();
        if (i < s.size() && (s[i] == fs.DateSeparator || s[i] == QLatin1Char('/') ||
                             s[i] == QLatin1Char('-') || s[i] == QLatin1Char('.'))) {
            ++i;
            SkipBlanks();
            return true;
        }
        return false;
    }
};

// Years of one or two digits are placed in a hundred-year window that starts
// TwoDigitYearCenturyWindow years before the current one. In 2024 with a window of 50 it starts at
// 1974, despite the variable's name: 80 becomes 1980, while 24 becomes 1924, lies before the start
// and moves to 2024. Without a window the current century is used.
int ExpandYear(int year, int digits, const TFormatSettings& fs) {
    if (digits > 2)
        return year;
    const int current = CurrentDateTime().date().year();
    int century = current - fs.TwoDigitYearCenturyWindow;
    year += century / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && year < century)
        year += 100;
    return year;
}

// Collects the parts in the order they are written and only then assigns them to day, month and
// year. A false answer may leave the scanner moved, so a caller that tries something else must
// start from a fresh one.
bool ScanDate(TScanner& sc, TDateTime& value, const TFormatSettings& fs) {
    TDateOrder order = OrderOf(fs.ShortDateFormat);
    sc.SkipBlanks();
    // Up to three parts; a month may be written as a name.
    int values[3] = {0, 0, 0}, lengths[3] = {0, 0, 0};
    bool named[3] = {false, false, false};
    int parts = 0;
    for (; parts < 3; ++parts) {
        if (parts > 0) {
            // Separator may have skipped blanks before finding nothing; the position goes back so
            // that the scan ends right after the last part.
            const qsizetype mark = sc.i;
            if (!sc.Separator(fs)) {
                sc.i = mark;
                break;
            }
        }
        int v = 0;
        const int len = sc.Number(v);
        if (len > 0) {
            values[parts] = v;
            lengths[parts] = len;
            continue;
        }
        const QString word = sc.Word();
        const int month = MonthFromName(word, fs);
        // This also refuses a text that ends in a separator, as in "12/03/", where neither a digit
        // nor a letter follows.
        if (month == 0)
            return false;
        values[parts] = month;
        named[parts] = true;
        // A name counts as two digits, so it is not mistaken for a long year in first place.
        lengths[parts] = 2;
    }
    // A single number is no date. This is what lets TryStrToDateTime go on to read "14:30" as a
    // time.
    if (parts < 2)
        return false;
    // A first part of three or four digits is a year whatever the format says (ISO texts).
    if (lengths[0] > 2 && parts == 3)
        order = TDateOrder::YMD;
    int year = 0, month = 0, day = 0, yearDigits = 4;
    // Day and month alone take the current year, and yearDigits stays 4 so ExpandYear leaves it
    // alone. In the YMD order the two parts are month and day.
    if (parts == 2) {
        year = CurrentDateTime().date().year();
        if (order == TDateOrder::MDY || order == TDateOrder::YMD) {
            month = values[0];
            day = values[1];
        } else {
            day = values[0];
            month = values[1];
        }
    } else if (order == TDateOrder::DMY) {
        day = values[0], month = values[1], year = values[2], yearDigits = lengths[2];
    } else if (order == TDateOrder::MDY) {
        month = values[0], day = values[1], year = values[2], yearDigits = lengths[2];
    } else {
        year = values[0], yearDigits = lengths[0], month = values[1], day = values[2];
    }
    // A named month must stand where the format puts the month.
    for (int k = 0; k < parts; ++k)
        if (named[k] && values[k] != month)
            return false;
    // The loop above compares numbers only: in "5/3/mar" the name also counts as 3 and passes it.
    // This test refuses a name in the year's place.
    if (parts == 3 && ((order == TDateOrder::YMD && named[0]) || (order != TDateOrder::YMD && named[2])))
        return false;
    year = ExpandYear(year, yearDigits, fs);
    return TryEncodeDate(year, month, day, value);
}

// Sets which to 1 for am or 2 for pm and moves past the marker; without one, only blanks are
// consumed. The two-letter forms come before the single letters, otherwise "AM" would match as "A"
// and leave the "M" unread. An empty settings text is skipped because every string starts with it.
bool ScanAmPm(TScanner& sc, const TFormatSettings& fs, int& which) {
    sc.SkipBlanks();
    const QString rest = sc.s.mid(sc.i);
    const struct {
        QString text;
        int kind;
    } markers[] = {{fs.TimeAMString, 1},      {fs.TimePMString, 2},     {QStringLiteral("AM"), 1},
                   {QStringLiteral("PM"), 2}, {QStringLiteral("A"), 1}, {QStringLiteral("P"), 2}};
    for (const auto& m : markers) {
        if (!m.text.isEmpty() && rest.startsWith(m.text, Qt::CaseInsensitive)) {
            sc.i += m.text.size();
            which = m.kind;
            return true;
        }
    }
    return false;
}

// Reads hour, then optionally minutes, seconds and a fraction, with an am/pm marker before or
// after. The hour alone is enough, so "14" is 14:00, but a separator must be followed by digits.
bool ScanTime(TScanner& sc, TDateTime& value, const TFormatSettings& fs) {
    int ampm = 0;
    ScanAmPm(sc, fs, ampm);
    sc.SkipBlanks();
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (sc.Number(hour, 2) == 0)
        return false;
    auto timeSep = [&]() {
        if (sc.i < sc.s.size() && (sc.s[sc.i] == fs.TimeSeparator || sc.s[sc.i] == QLatin1Char(':'))) {
            ++sc.i;
            return true;
        }
        return false;
    };
    if (timeSep()) {
        if (sc.Number(minute, 2) == 0)
            return false;
        if (timeSep()) {
            if (sc.Number(second, 2) == 0)
                return false;
            if (sc.i < sc.s.size() && (sc.s[sc.i] == QLatin1Char('.') || sc.s[sc.i] == fs.DecimalSeparator)) {
                ++sc.i;
                const int len = sc.Number(msec, 3);
                if (len == 0)
                    return false;
                // The digits are a decimal fraction of a second, so missing places are filled on
                // the right: ".5" is 500 ms and ".25" is 250.
                for (int k = len; k < 3; ++k)
                    msec *= 10;
            }
        }
    }
    // The marker is looked for at the end only if none stood at the front, so a second one stays
    // unread.
    if (ampm == 0)
        ScanAmPm(sc, fs, ampm);
    if (ampm != 0) {
        // With a marker the hour must lie within 1 to 12. 12 am becomes 0, 12 pm stays 12 and 3 pm
        // becomes 15, while "15 pm" is refused.
        if (hour < 1 || hour > 12)
            return false;
        if (ampm == 1 && hour == 12)
            hour = 0;
        else if (ampm == 2 && hour < 12)
            hour += 12;
    }
    return TryEncodeTime(hour, minute, second, msec, value);
}

} // namespace

bool TryStrToDate(const QString& s, TDateTime& value) {
    return TryStrToDate(s, value, FormatSettings());
}

namespace {
// The whole text read by one scanner, trailing blanks allowed; `value` is left as it was otherwise.
template <class Scan>
bool ScanWhole(const QString& s, TDateTime& value, const TFormatSettings& fs, Scan scan) {
    TScanner sc{s};
    TDateTime v;
    if (!scan(sc, v, fs))
        return false;
    sc.SkipBlanks();
    if (!sc.AtEnd())
        return false;
    value = v;
    return true;
}
} // namespace

bool TryStrToDate(const QString& s, TDateTime& value, const TFormatSettings& fs) {
    return ScanWhole(s, value, fs, ScanDate);
}

bool TryStrToTime(const QString& s, TDateTime& value) {
    return TryStrToTime(s, value, FormatSettings());
}

bool TryStrToTime(const QString& s, TDateTime& value, const TFormatSettings& fs) {
    return ScanWhole(s, value, fs, ScanTime);
}

bool TryStrToDateTime(const QString& s, TDateTime& value) {
    return TryStrToDateTime(s, value, FormatSettings());
}

// Tries a date first, optionally followed by a time. Once a date has been read, the remainder has
// to be a valid time up to the end of the text or the whole conversion fails. The value is written
// only on success.
bool TryStrToDateTime(const QString& s, TDateTime& value, const TFormatSettings& fs) {
    TScanner sc{s};
    TDateTime date;
    if (ScanDate(sc, date, fs)) {
        sc.SkipBlanks();
        if (sc.AtEnd()) {
            value = date;
            return true;
        }
        // The ISO form puts a 'T' between the date and the time.
        if (sc.s[sc.i] == QLatin1Char('T') || sc.s[sc.i] == QLatin1Char('t'))
            ++sc.i;
        TDateTime time;
        if (!ScanTime(sc, time, fs))
            return false;
        sc.SkipBlanks();
        if (!sc.AtEnd())
            return false;
        value = WithTimeOf(date, time);
        return true;
    }
    // No date was found, so the text is read again from its start by a new scanner, as the first
    // one may have moved. The result is a time on the zero date.
    return TryStrToTime(s, value, fs);
}

TDateTime StrToDate(const QString& s) {
    return StrToDate(s, FormatSettings());
}

// Takes the same texts as TryStrToDate and turns its refusal into an EConvertError that quotes the
// text.
TDateTime StrToDate(const QString& s, const TFormatSettings& fs) {
    TDateTime v;
    if (!TryStrToDate(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(s));
    return v;
}

TDateTime StrToDateDef(const QString& s, TDateTime def) {
    TDateTime v;
    return TryStrToDate(s, v) ? v : def;
}

TDateTime StrToTime(const QString& s) {
    TDateTime v;
    if (!TryStrToTime(s, v))
        throw EConvertError(QStringLiteral("'%1' no es una hora válida").arg(s));
    return v;
}

TDateTime StrToDateTime(const QString& s) {
    return StrToDateTime(s, FormatSettings());
}

TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs) {
    TDateTime v;
    if (!TryStrToDateTime(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(s));
    return v;
}

// Unreadable text, including an empty one, answers the default instead of throwing.
TDateTime StrToDateTimeDef(const QString& s, TDateTime def) {
    TDateTime v;
    return TryStrToDateTime(s, v) ? v : def;
}
