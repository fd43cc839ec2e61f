/*
 * Maps element day counts to dates and back, anchored at the day number of 1 January of the tax
 * year.
 */
#include "base/tax_year.h"

#include <cmath>

namespace libratex {
namespace {

const long kElementDayZero = DayNumber(kTaxYear, 1, 1);
constexpr double kMaxElementDays = 200.0 * 366;

}  // namespace

Date ElementDayToDate(double n) {
  if (!std::isfinite(n) || std::fabs(n) > kMaxElementDays) return Date{};
  return DateOfDay(kElementDayZero + static_cast<long>(n));
}

long DateToElementDay(const Date& d) { return DayNumber(d) - kElementDayZero; }

}  // namespace libratex
