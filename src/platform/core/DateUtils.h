#pragma once

#include "platform/core/SysUtils.h"

// Calendar helpers over TDateTime (days since 1899-12-30); the basic encode/decode, format and
// parse routines are in SysUtils.h.

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& value);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
bool IsValidDate(int year, int month, int day);

int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int HourOf(TDateTime value);
int MinuteOf(TDateTime value);
int SecondOf(TDateTime value);
int MilliSecondOf(TDateTime value);
int DayOfTheWeek(TDateTime value); // ISO: 1 = Monday ... 7 = Sunday
int DayOfTheYear(TDateTime value);
int DaysInMonth(TDateTime value);
int DaysInYear(TDateTime value);
int DaysInAYear(int year);

TDateTime DateOf(TDateTime value); // midnight of the same day
TDateTime TimeOf(TDateTime value); // the time of day only
TDateTime Today();
TDateTime Yesterday();
TDateTime Tomorrow();

TDateTime IncYear(TDateTime value, int years = 1);
TDateTime IncWeek(TDateTime value, int weeks = 1);
TDateTime IncDay(TDateTime value, int days = 1);
TDateTime IncHour(TDateTime value, qint64 hours = 1);
TDateTime IncMinute(TDateTime value, qint64 minutes = 1);
TDateTime IncSecond(TDateTime value, qint64 seconds = 1);
TDateTime IncMilliSecond(TDateTime value, qint64 msecs = 1);

TDateTime StartOfTheMonth(TDateTime value);
TDateTime EndOfTheMonth(TDateTime value); // last day, 23:59:59.999
TDateTime StartOfTheYear(TDateTime value);
TDateTime EndOfTheYear(TDateTime value);
TDateTime StartOfAMonth(int year, int month);
TDateTime EndOfAMonth(int year, int month);

// Whole days, months or years between the two, never negative.
int DaysBetween(TDateTime a, TDateTime b);
int MonthsBetween(TDateTime a, TDateTime b);
int YearsBetween(TDateTime a, TDateTime b);
qint64 MilliSecondsBetween(TDateTime a, TDateTime b);
qint64 SecondsBetween(TDateTime a, TDateTime b);
qint64 MinutesBetween(TDateTime a, TDateTime b);

bool SameDate(TDateTime a, TDateTime b);
bool IsSameDay(TDateTime value, TDateTime basis);
int CompareDate(TDateTime a, TDateTime b); // -1, 0, 1 on the day only
int CompareDateTime(TDateTime a, TDateTime b);
