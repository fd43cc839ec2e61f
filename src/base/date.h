// Calendar dates and day numbers.
//
// One day number for the whole program: days since 1 January 1970 (negative
// before), on the proleptic Gregorian calendar.  The difference of two day
// numbers is the number of days between the dates.  Tables, the settings
// file and the form editor keep dates as dBASE date texts "YYYYMMDD" (eight
// blanks: no date); the tax engine works on `Date` values.
#pragma once

#include <string>
#include <string_view>

namespace libratex {

// A calendar date without time.  Default: no date.
struct Date {
  int year = 0, month = 0, day = 0;
  bool empty() const { return year == 0; }
  friend bool operator==(const Date&, const Date&) = default;
};

// Whether day, month and year make a real date of years 1 to 9999.
bool ValidDate(int year, int month, int day);

// The day number of a date.  Days past the end of the month run on into the
// next (31 February is 3 March), so callers validate first where it matters.
long DayNumber(int year, int month, int day);
inline long DayNumber(const Date& d) { return DayNumber(d.year, d.month, d.day); }
// The date of a day number.
Date DateOfDay(long day_number);

// The date of a dBASE date text (its first eight characters); blanks,
// garbage or an impossible date give the empty date.
Date ParseDbfDate(std::string_view yyyymmdd);
// "YYYYMMDD", or eight blanks for the empty date.
std::string DbfDateText(const Date& d);

// dBASE keys a date in an index by its Julian day number.
inline constexpr long kJulianDayOfDayZero = 2440588;  // 1 January 1970

}  // namespace libratex
