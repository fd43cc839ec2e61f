/*
 * Converts civil dates to and from serial day counts, and builds the tax year's element day
 * numbers on top of that: element day 0 is 1 January of kTaxYear. It also parses eight-digit DBF
 * date text with a full calendar check, and it holds the region table with a lookup by code.
 * kElementEpoch is computed once, at static initialisation, from DaysFromCivil, and both
 * element-day functions depend on it. No function here reports an error; bad input gives an empty
 * Date{}.
 */
#include "tax/params.h"

#include <array>
#include <cmath>

namespace libratex::tax {

// Days from civil, proleptic Gregorian calendar.
long DaysFromCivil(const Date& d) {
  // Counts years from March, so February and its leap day end the counted year. January and
  // February belong to the previous year, so 2017-01-01 is handled as year 2016.
  long y = d.year;
  const long m = d.month;
  y -= m <= 2;
  // Each era is a 400-year cycle. Subtracting 399 before dividing turns C++ truncation into a
  // floor for negative years.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Day of the year counted from 1 March: March gives (0 + 2) / 5 = 0, and January gives (153 * 10
  // + 2) / 5 = 306, so 1 January is day 306.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset makes 1 January 1970 day 0 of the serial count.
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil. Adding the offset makes 1 March of year 0 day 0, and era is floored
// for negative counts in the same way.
Date CivilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Removes the leap days inside the era to get the year of era, 0..399. The doe / 146096 term
  // handles the last day of the cycle.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp + (mp < 10 ? 3 : -9);
  const long y = yoe + era * 400 + (m <= 2);
  return Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

namespace {
// The serial day of 1 January of the tax year. Every element day is an offset from it.
const long kElementEpoch = DaysFromCivil(Date{kTaxYear, 1, 1});
// A day count beyond this many years either side is garbage, not a date.
constexpr double kMaxElementDays = 200.0 * 366;
}  // namespace

Date ElementDayToDate(double n) {
  // NaN, infinities and anything beyond 200 years either way give an empty Date. The cast
  // truncates toward zero, so 1.9 is day 1 and -0.5 is day 0.
  if (!std::isfinite(n) || std::fabs(n) > kMaxElementDays) return Date{};
  return CivilFromDays(kElementEpoch + static_cast<long>(n));
}

// Not validated: whatever Date it is given goes straight through DaysFromCivil.
long DateToElementDay(const Date& d) { return DaysFromCivil(d) - kElementEpoch; }

// Reads only the first eight characters as YYYYMMDD and ignores the rest. Shorter text, a
// non-digit, year 0, a month outside 1..12, day 0 or a day past the month's end all give Date{}.
Date ParseDbfDate(std::string_view text) {
  if (text.size() < 8) return Date{};
  int v[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    // pos runs on across the three fields, from 0 to 7, which the size check keeps in range.
    for (int j = 0; j < widths[i]; ++j, ++pos) {
      const char c = text[pos];
      if (c < '0' || c > '9') return Date{};
      v[i] = v[i] * 10 + (c - '0');
    }
  }
  static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (v[0] == 0 || v[1] < 1 || v[1] > 12 || v[2] < 1) return Date{};
  // Gregorian leap rule: 2016 is a leap year, 2017 is not, 1900 is not and 2000 is.
  const bool leap = (v[0] % 4 == 0 && v[0] % 100 != 0) || v[0] % 400 == 0;
  if (v[2] > kMonthDays[v[1] - 1] + (v[1] == 2 && leap ? 1 : 0)) return Date{};
  return Date{v[0], v[1], v[2]};
}

namespace {

using WS = WealthScale;
// Region table of the computation, in code order.
const std::array<Region, 19> kRegions = {{
    {1, "ANDALUCIA", "ANDALUCIA", 1, false, false, WS::kOwn},
    {2, "ARAGON", "ARAGON", 2, false, false, WS::kGeneral},
    {3, "ASTURIAS", "ASTURIAS", 3, false, false, WS::kOwn},
    {4, "ILLES BALEARS", "ILLES BALEARS", 4, false, false, WS::kOwn},
    {5, "CANARIAS", "CANARIAS", 5, false, false, WS::kGeneral},
    {6, "CANTABRIA", "CANTABRIA", 6, false, false, WS::kGeneral},
    {7, "CASTILLA-LA MANCHA", "CASTILLA-LA MANCHA", 7, false, false, WS::kGeneral},
    {8, "CASTILLA-LEON", "CASTILLA-LEON", 8, false, true, WS::kGeneral},
    {9,
     "CATALU\xA5"
     "A",
     "CATALU\xA5"
     "A",
     9, false, false, WS::kOwn},
    {10, "EXTREMADURA", "EXTREMADURA", 10, false, false, WS::kOwn},
    {11, "GALICIA", "GALICIA", 11, false, false, WS::kOwn},
    {12, "MADRID", "MADRID", 12, false, false, WS::kGeneral},
    {13, "REGION DE MURCIA", "REGION DE MURCIA", 13, false, false, WS::kOwn},
    {16, "LA RIOJA", "LA RIOJA", 16, false, false, WS::kGeneral},
    {17, "COMUNIDAD VALENCIANA", "C. VALENCIANA", 17, false, false, WS::kOwn},
    {18, "CIUDAD DE CEUTA", "CIUDAD DE CEUTA", 20, false, false, WS::kGeneral},
    {19, "CIUDAD DE MELILLA", "CIUDAD DE MELILLA", 20, false, false, WS::kGeneral},
    {20, "NO RESIDENTE(OBL.PERS)", "NO RESIDENTE", 20, true, false, WS::kGeneral},
    {21, "TRASLADO REDIDENCIA", "TRASLADO RESIDEN.", 21, true, false, WS::kGeneral},
}};

}  // namespace

// Linear search over the 19 entries. Codes 0, 14, 15 and any value outside the table give nullptr.
// The pointer refers to static storage and stays valid for the whole program.
const Region* FindRegion(int code) {
  for (const Region& r : kRegions) {
    if (r.code == code) return &r;
  }
  return nullptr;
}

// RegionsBegin and RegionsEnd form a half-open range over the table in code order.
const Region* RegionsBegin() { return kRegions.data(); }
const Region* RegionsEnd() { return kRegions.data() + kRegions.size(); }

}  // namespace libratex::tax
