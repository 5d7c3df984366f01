#include "platform/core/TDateTime.h"

#include <cmath>

namespace {

// Julian day of 1899-12-30, the zero date.
constexpr qint64 kZeroJulianDay = 2415019;
constexpr qint64 kMSecsPerDay = 86400000;

// Splits a value into whole days and milliseconds of the day, rounding to the nearest millisecond
// so that 0.9999999999 becomes the next midnight instead of 23:59:59.999. Negative values count
// days backwards and keep the time of day positive (-1.25 is 1899-12-29 06:00).
bool Split(double value, qint64& days, qint64& msecs) {
    days = 0;
    msecs = 0;
    // Far beyond any calendar date (and NaN): no date at all rather than an overflow.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return false;
    const double total = std::llround(std::fabs(value) * static_cast<double>(kMSecsPerDay));
    const auto whole = static_cast<qint64>(total);
    days = whole / kMSecsPerDay;
    msecs = whole % kMSecsPerDay;
    if (value < 0)
        days = -days;
    return true;
}

double Compose(qint64 days, qint64 msecs) {
    const double time = static_cast<double>(msecs) / static_cast<double>(kMSecsPerDay);
    return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

} // namespace

double TDateTime::DatePart() const {
    return std::trunc(FVal);
}

double TDateTime::TimePart() const {
    return std::fabs(FVal - std::trunc(FVal));
}

QDate TDateTime::ToQDate() const {
    qint64 days = 0, msecs = 0;
    if (!Split(FVal, days, msecs))
        return QDate();
    return QDate::fromJulianDay(kZeroJulianDay + days);
}

QTime TDateTime::ToQTime() const {
    qint64 days = 0, msecs = 0;
    Split(FVal, days, msecs);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
}

QDateTime TDateTime::ToQDateTime() const {
    return QDateTime(ToQDate(), ToQTime());
}

TDateTime TDateTime::FromQDate(const QDate& d) {
    if (!d.isValid())
        return TDateTime();
    return TDateTime(static_cast<double>(d.toJulianDay() - kZeroJulianDay));
}

TDateTime TDateTime::FromQDateTime(const QDateTime& dt) {
    if (!dt.isValid())
        return TDateTime();
    const QTime t = dt.time();
    return TDateTime(
        Compose(dt.date().toJulianDay() - kZeroJulianDay, t.isValid() ? t.msecsSinceStartOfDay() : 0));
}

TDateTime TDateTime::FromDateAndTime(const QDate& d, const QTime& t) {
    if (!d.isValid())
        return TDateTime();
    return TDateTime(Compose(d.toJulianDay() - kZeroJulianDay, t.isValid() ? t.msecsSinceStartOfDay() : 0));
}

TDateTime TDateTime::FromQTime(const QTime& t) {
    if (!t.isValid())
        return TDateTime();
    return TDateTime(Compose(0, t.msecsSinceStartOfDay()));
}
