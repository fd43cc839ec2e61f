// Tax-year parameters and the region table read by the computation.
#pragma once

#include <string_view>

namespace libratex::tax {

// The tax year every computation of this program is for.
inline constexpr int kTaxYear = 2017;

// A calendar date (no time).  Default: empty date.
struct Date {
  int year = 0, month = 0, day = 0;
  bool empty() const { return year == 0; }
  friend bool operator==(const Date&, const Date&) = default;
};

// Day number of a date counted from 1-1-1970 (negative before); 0 for the
// empty date is not distinguishable, so callers test empty() first.
long DaysFromCivil(const Date& d);
// The date of a day number from 1-1-1970.
Date CivilFromDays(long days);

// Element columns that hold dates keep a day count n meaning 1-1-2017 + n.
Date ElementDayToDate(double n);
// Inverse: the day count of `d` from 1-1-2017.
long DateToElementDay(const Date& d);

// Parses a dBASE date field ("YYYYMMDD"); blanks or garbage give the empty date.
Date ParseDbfDate(std::string_view text);

// Tax-year parameters, fixed at start-up and never changed by a computation.
struct TaxYearParams {
  Date MRENPERINI{2016, 12, 31};  // day before the first day of the period
  Date MRENPERFIN{2017, 12, 31};  // last day of the period (accrual)
  double MPATOBLBIE = 2000000;    // wealth-tax obligation threshold on gross assets
  double MPATDEDGEN = 700000;     // wealth-tax general exempt minimum
  // Days of a full period: MRENPERFIN - MRENPERINI (365).
  long PeriodDays() const { return DaysFromCivil(MRENPERFIN) - DaysFromCivil(MRENPERINI); }
};

// The 2017 parameters.
inline constexpr TaxYearParams kParams2017{};

// What the computation does with a region code (COMUNIDAD).
enum class WealthScale { kGeneral, kOwn };

struct Region {
  int code = 0;                     // COMUNIDAD
  std::string_view name;            // name, code page 850 bytes
  std::string_view short_name;      // short name of the cover data
  int scale = 0;                    // regional income scale F_CUOnn: 1..13, 16, 17, 20 or 21
  bool non_resident = false;        // 20, 21: regional quotas move into the state ones
  bool caps_da_deductions = false;  // 8: DA deductions capped at the regional liquid quota
  WealthScale wealth_scale = WealthScale::kGeneral;
};

// The region of `code`, or nullptr for a code the program does not know
// (0, 14, 15, anything out of range): such returns get no regional quota.
const Region* FindRegion(int code);

// All known regions in code order.
const Region* RegionsBegin();
const Region* RegionsEnd();

}  // namespace libratex::tax
