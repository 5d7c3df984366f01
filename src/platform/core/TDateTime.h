#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <compare>

// A point in time as the number of days since 1899-12-30, the fraction being the time of day.
// The value 0 is the zero date (1899-12-30 00:00).
class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : FVal(days) {}

    constexpr double Val() const { return FVal; }
    constexpr bool IsZero() const { return FVal == 0.0; }

    // Whole days and time of day, as the platform splits them (negative values keep the time positive).
    double DatePart() const;
    double TimePart() const;

    QDate ToQDate() const;
    QTime ToQTime() const;
    QDateTime ToQDateTime() const;
    static TDateTime FromQDate(const QDate& d);
    static TDateTime FromQDateTime(const QDateTime& dt);
    static TDateTime FromQTime(const QTime& t);
    // Date and time of day without going through QDateTime, whose local-time handling reads the
    // zone data on every call (hot in row decoding).
    static TDateTime FromDateAndTime(const QDate& d, const QTime& t);

    constexpr auto operator<=>(const TDateTime&) const = default;
    constexpr TDateTime operator+(double days) const { return TDateTime(FVal + days); }
    constexpr TDateTime operator-(double days) const { return TDateTime(FVal - days); }
    constexpr double operator-(const TDateTime& o) const { return FVal - o.FVal; }

private:
    double FVal = 0.0;
};
