// The tax year this program is for: its dates and thresholds, read by the
// screens and the tax engine alike, and the day numbers that element
// records keep their dates in.
#pragma once

#include "base/date.h"

namespace libratex {

// The tax year every computation of this program is for.
inline constexpr int kTaxYear = 2017;

// Tax-year parameters, fixed at start-up and never changed by a computation.
struct TaxYearParams {
  Date MRENPERINI{2016, 12, 31};  // day before the first day of the period
  Date MRENPERFIN{2017, 12, 31};  // last day of the period (accrual)
  double MPATOBLBIE = 2000000;    // wealth-tax obligation threshold on gross assets
  double MPATDEDGEN = 700000;     // wealth-tax general exempt minimum
  // Days of a full period: MRENPERFIN - MRENPERINI (365).
  long PeriodDays() const { return DayNumber(MRENPERFIN) - DayNumber(MRENPERINI); }
};

// The 2017 parameters.
inline constexpr TaxYearParams kParams2017{};

// Element columns that hold dates keep a day count n meaning 1 January of
// the tax year + n.  A count beyond two centuries either side, or not a
// number, is garbage and gives the empty date.
Date ElementDayToDate(double n);
// Inverse: the day count of `d` from 1 January of the tax year.
long DateToElementDay(const Date& d);

}  // namespace libratex
