/*
 * Checks date and time values that are stored as a double, with whole days counted from 30
 * December 1899 and the time of day held in the fraction. The cases start with conversion to and
 * from Qt types, go on to calendar arithmetic and the current time, and end with formatting and
 * parsing text. Expected texts are Spanish, with day-first dates when no settings are passed.
 * Tests that depend on today's date install a fixed clock first, so results don't change with the
 * day they run.
 */
#include "platform/core/DateUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/System.h"

#include "Print.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TDateTime, DayCountsFromTheZeroDate) {
    struct Case {
        double value;
        QDateTime expected;
    };
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {1.0, QDateTime(QDate(1899, 12, 31), QTime(0, 0))},
        {2.5, QDateTime(QDate(1900, 1, 1), QTime(12, 0))},
        // Negative values count days back and keep the time of day positive.
        {-1.0, QDateTime(QDate(1899, 12, 29), QTime(0, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {-0.5, QDateTime(QDate(1899, 12, 30), QTime(12, 0))},
        {45366.0, QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
        {45366.999999999, QDateTime(QDate(2024, 3, 16), QTime(0, 0))}, // rounds to the millisecond
    };
    for (const Case& c : cases) {
        const TDateTime dt(c.value);
        EXPECT_EQ(dt.ToQDateTime(), c.expected) << c.value;
        // Two inputs can't come back unchanged, because each shares its moment with another value.
        // -0.5 is day 0 plus half a day, the same noon as 0.5, and 45366.999999999 is under 0.1 ms
        // short of midnight, so it becomes 45367.
        if (c.value != -0.5 && c.value != 45366.999999999) {
            EXPECT_DOUBLE_EQ(TDateTime::FromQDateTime(c.expected).Val(), c.value) << c.value;
        }
    }
    // The parts of a negative value don't add up to it: -1.25 gives -1 and 0.25, which is 06:00 on
    // 29 December, while their plain sum would be -0.75.
    EXPECT_EQ(TDateTime(-1.25).DatePart(), -1.0);
    EXPECT_EQ(TDateTime(-1.25).TimePart(), 0.25);
    EXPECT_TRUE(TDateTime::FromQDate(QDate()).IsZero());
    EXPECT_FALSE(TDateTime(std::nan("")).ToQDate().isValid()) << "no overflow on a value that is no date";
    EXPECT_FALSE(TDateTime(1e300).ToQDate().isValid());
    EXPECT_EQ(TDateTime::FromQTime(QTime(18, 0)).Val(), 0.75);
}

TEST(TDateTime, EncodeDecodeRoundTrip) {
    const TDateTime dt = EncodeDateTime(2100, 2, 28, 23, 59, 59, 999);
    int y, m, d, h, n, s, z;
    DecodeDateTime(dt, y, m, d, h, n, s, z);
    // The parentheses around the braces keep the macro from splitting the lists at their commas.
    EXPECT_EQ(QList<int>({y, m, d, h, n, s, z}), QList<int>({2100, 2, 28, 23, 59, 59, 999}));
    EXPECT_THROW(EncodeDate(2100, 2, 29), EConvertError); // 2100 is not a leap year
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 17)), 1); // a Sunday
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
    // Thirteen months before March 2024 is February 2023, which has no 31st, so the day is cut to
    // 28. The half day shows that the time survives the shift.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31) + 0.5, -13), EncodeDate(2023, 2, 28) + 0.5);
    EXPECT_EQ(YearOf(TDateTime()), 1899);
    // The earlier date comes second, yet the result is positive, so argument order doesn't set the
    // sign.
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 1, 1), EncodeDate(2023, 1, 1)), 365);
    // Not the inverse of IncMonth: adding a month to 31 January gives 29 February, but those 29
    // days don't count as a full month.
    EXPECT_EQ(MonthsBetween(EncodeDate(2024, 1, 31), EncodeDate(2024, 2, 29)), 0);
}

TEST(TDateTime, ClockCanBeInjected) {
    // The clock needs a name, since an unnamed temporary would be destroyed before the checks
    // below run.
    const TScopedClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 30)));
    EXPECT_EQ(Date(), EncodeDate(2024, 5, 6));
    EXPECT_EQ(Now(), EncodeDateTime(2024, 5, 6, 7, 30, 0, 0));
    EXPECT_EQ(Time(), EncodeTime(7, 30, 0, 0));
}

TEST(FormatDateTime, Patterns) {
    // Day, month, hour and minute all differ, so a mixed-up field shows. The single-digit ones
    // also tell padded codes from unpadded ones, as in 05 against 5.
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // An am/pm marker anywhere in the pattern moves the hour to the 12-hour clock, so 14 prints as
    // 02 or 2. The marker's own spelling picks the output: pm, PM, p or p.m.
    const Case cases[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"d/m/yy", "5/3/24"},
        {"DD/MM/YYYY", "05/03/2024"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"yyyy/mmm/dd", "2024/mar/05"},
        {"dddd d 'de' mmmm", "martes 5 de marzo"},
        {"ddd", "mar"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"hh:mm", "14:07"}, // m after h is minutes
        {"h:n:s z", "14:7:9 45"},
        {"hh:nn am/pm", "02:07 pm"},
        {"h AM/PM", "2 PM"},
        {"h a/p", "2 p"},
        {"hh ampm", "02 p.m."},
        {"\"Fecha:\" dd", "Fecha: 05"},
        {"c", "05/03/2024 14:07:09"},
        {"ddddd", "05/03/2024"},
        {"t", "14:07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, dt), c.expected) << c.pattern;

    // The slash and colon in a pattern stand for the configured separators and aren't copied
    // literally.
    TFormatSettings fs;
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", dt, fs), "05-03-2024 14.07");
    EXPECT_EQ(FormatDateTime("hh:nn am/pm", EncodeTime(0, 5, 0, 0)), "12:05 am");
    // A value at midnight prints as a date alone, with no 00:00:00 after it.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(DateToStr(TDateTime()), "30/12/1899");
    EXPECT_EQ(TimeToStr(dt), "14:07:09");
}

TEST(StrToDate, FollowsTheShortDateFormat) {
    const TScopedClock clock(QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
    struct Case {
        const char* format;
        const char* text;
        QDate expected; // invalid = refused
    };
    // Separators in the text may differ from those in the format, but the order of parts counts:
    // 15/03/2024 is refused under mm/dd/yyyy, not swapped, because 15 is no month.
    const Case cases[] = {
        {"dd/mm/yyyy", "15/03/2024", QDate(2024, 3, 15)},
        {"dd/mm/yyyy", " 5/3/2024 ", QDate(2024, 3, 5)},
        {"dd/mm/yyyy", "15-03-2024", QDate(2024, 3, 15)},
        {"dd/mm/yyyy", "15/03", QDate(2024, 3, 15)},    // current year
        {"dd/mm/yyyy", "15/03/24", QDate(2024, 3, 15)}, // century window
        {"dd/mm/yyyy", "15/03/80", QDate(1980, 3, 15)},
        {"dd/mm/yyyy", "2024-03-15", QDate(2024, 3, 15)}, // a four-digit first part is a year
        {"mm/dd/yyyy", "03/15/2024", QDate(2024, 3, 15)},
        {"mm/dd/yyyy", "15/03/2024", QDate()},
        {"yyyy/mm/dd", "2024/03/15", QDate(2024, 3, 15)},
        {"yyyy/mmm/dd", "2024/mar/15", QDate(2024, 3, 15)},
        {"yyyy-mmm-dd", "2024-Sept-15", QDate()},
        {"yyyy-mmm-dd", "2024-sep-15", QDate(2024, 9, 15)},
        {"dd/mm/yyyy", "31/04/2024", QDate()},
        {"dd/mm/yyyy", "29/02/2023", QDate()},
        {"dd/mm/yyyy", "15/03/2024x", QDate()},
        {"dd/mm/yyyy", "", QDate()},
        {"dd/mm/yyyy", "abc", QDate()},
    };
    for (const Case& c : cases) {
        TFormatSettings fs;
        fs.ShortDateFormat = c.format;
        TDateTime v;
        const bool ok = TryStrToDate(c.text, v, fs);
        // Success is compared before the value, and v is read only after a successful parse.
        EXPECT_EQ(ok, c.expected.isValid()) << c.format << " " << c.text;
        if (ok) {
            EXPECT_EQ(v.ToQDate(), c.expected) << c.format << " " << c.text;
        }
    }
    // The exception is caught by hand because its message is checked too. FAIL leaves the test at
    // once, so the check after the block is then skipped.
    try {
        StrToDate("32/01/2024");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'32/01/2024' no es una fecha válida");
    }
    EXPECT_EQ(StrToDateDef("nada", TDateTime(7)), TDateTime(7));
}

TEST(StrToDate, DateTimeAndTimeTexts) {
    EXPECT_EQ(StrToDateTime("15/03/2024 14:30"), EncodeDateTime(2024, 3, 15, 14, 30, 0, 0));
    EXPECT_EQ(StrToDateTime("15/03/2024 2:30:15 p.m."), EncodeDateTime(2024, 3, 15, 14, 30, 15, 0));
    EXPECT_EQ(StrToDateTime("2024-03-15T14:30:15.250"), EncodeDateTime(2024, 3, 15, 14, 30, 15, 250));
    // A time without a date lands on day zero, so it equals the bare EncodeTime value.
    EXPECT_EQ(StrToDateTime("08:15"), EncodeTime(8, 15, 0, 0));
    EXPECT_EQ(StrToTime("12:00 am"), EncodeTime(0, 0, 0, 0));
    // A valid date doesn't rescue a bad time; the whole text is refused.
    EXPECT_THROW(StrToDateTime("15/03/2024 25:00"), EConvertError);
    EXPECT_THROW(StrToTime("8:61"), EConvertError);
    // Round trip through the session's own text form.
    const TDateTime dt = EncodeDateTime(1950, 12, 31, 23, 59, 58, 0);
    // The milliseconds are 0 because the text stops at seconds, and any fraction would be lost on
    // the way back.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(dt)), dt);
}

} // namespace
