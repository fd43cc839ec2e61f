/*
 * Converts between calendar dates, day numbers counted from 1 January 1970 and dBASE date texts.
 * DayNumber and DateOfDay are inverses, working in March-based eras of 400 years, 146097 days
 * each. ParseDbfDate accepts only what ValidDate accepts.
 */
#include "base/date.h"

#include <cstdio>

namespace libratex {

bool ValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap only when divisible by 400: 1900 is not, 2000 is.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Years are counted from March, so that the leap day ends a year and every
// month's first day is a fixed number of days into it.
long DayNumber(int year, int month, int day) {
  const long y = year - (month <= 2 ? 1 : 0);
  // Floor division, so years below 0 still fall into the era beneath them.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Days from 1 March to the month's first day: January has index 10, giving (1530 + 2) / 5 = 306.
  const long doy = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1 January 1970, era 4 and doe 135080 make 719468, so the shift gives that day 0.
  return era * 146097 + doe - 719468;
}

Date DateOfDay(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

Date ParseDbfDate(std::string_view text) {
  if (text.size() < 8) return Date{};
  int v[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < widths[i]; ++j, ++pos) {
      const char c = text[pos];
      // A blank in any of the eight places gives the empty date.
      if (c < '0' || c > '9') return Date{};
      v[i] = v[i] * 10 + (c - '0');
    }
  }
  if (!ValidDate(v[0], v[1], v[2])) return Date{};
  return Date{v[0], v[1], v[2]};
}

std::string DbfDateText(const Date& d) {
  if (d.empty()) return std::string(8, ' ');
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
  return buf;
}

}  // namespace libratex
