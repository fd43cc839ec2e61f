#include "base/money.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace libratex {
namespace {

constexpr double kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Reads |x| as a decimal of 15 significant digits and returns it scaled by
// 10^decimals, split into the integer part and whether the remaining digits
// are exactly half, above half or below half.
struct Scaled {
  double whole;  // integer part of |x| * 10^decimals
  int tail;      // -1 below half, 0 exactly half, +1 above half; -2 nothing left
};

Scaled ScaleDecimal(double ax, int decimals) {
  char buf[48];
  // d.dddddddddddddde±XX: 15 significant digits, correctly rounded (the
  // same text as printf's "%.14e", without its locale and its cost).
  const std::to_chars_result end =
      std::to_chars(buf, buf + sizeof buf - 1, ax, std::chars_format::scientific, 14);
  *end.ptr = '\0';
  char digits[16];
  int n = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits[n++] = *p;
  int exp10 = std::atoi(p + 1);
  // The digit string d0 d1 ... d14 means d0.d1d2... × 10^exp10.  The first
  // digit after the cut sits at index exp10 + decimals + 1.
  int cut = exp10 + decimals + 1;
  Scaled s{0, -2};
  if (cut <= 0) {
    s.whole = 0;
    if (cut < 0) {
      s.tail = (n > 0 && digits[0] != '0') ? -1 : -2;
      return s;
    }
  } else {
    double w = 0;
    for (int i = 0; i < cut; ++i) w = w * 10 + (i < n ? digits[i] - '0' : 0);
    s.whole = w;
    if (cut >= n) return s;
  }
  int first = digits[cut] - '0';
  bool rest = false;
  for (int i = cut + 1; i < n; ++i) rest |= digits[i] != '0';
  if (first > 5 || (first == 5 && rest))
    s.tail = 1;
  else if (first == 5)
    s.tail = 0;
  else
    s.tail = (first > 0 || rest) ? -1 : -2;
  return s;
}

int ClampDecimals(int d) { return d < 0 ? 0 : d > 6 ? 6 : d; }

}  // namespace

double RoundTo(double x, int decimals) {
  if (!std::isfinite(x) || x == 0) return 0;
  decimals = ClampDecimals(decimals);
  const double p = kPow10[decimals];
  const double y = x * p;
  // Far from a half, the binary error cannot change the result.
  if (std::fabs(y) < 1e15) {
    const double whole = std::trunc(y);
    const double frac = std::fabs(y - whole);
    // What std::round gives here (the sign of a zero included), without
    // its call: below 1e15 every whole number and its neighbours are exact.
    if (std::fabs(frac - 0.5) > 1e-6)
      return (frac > 0.5 ? whole + std::copysign(1.0, y) : whole) / p;
  } else {
    return x;
  }
  Scaled s = ScaleDecimal(std::fabs(x), decimals);
  double w = s.whole + (s.tail >= 0 ? 1 : 0);
  double r = w / p;
  return x < 0 ? -r : r;
}

double TruncTo(double x, int decimals) {
  if (!std::isfinite(x) || x == 0) return 0;
  decimals = ClampDecimals(decimals);
  const double p = kPow10[decimals];
  if (std::fabs(x * p) >= 1e15) return x;
  Scaled s = ScaleDecimal(std::fabs(x), decimals);
  double r = s.whole / p;
  return x < 0 ? -r : r;
}

}  // namespace libratex
