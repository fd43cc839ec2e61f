// Exact-enough money arithmetic for amounts held in doubles.
//
// Amounts are euros with two decimals.  Every product or quotient that forms
// an amount is rounded to cents at the step that forms it, half away from
// zero, and the rounding follows the decimal value the figure was written
// with: 1.005 rounds to 1.01 although the nearest double is 1.00499999...
#pragma once

namespace libratex {

// Rounds `x` to `decimals` places (0..6), half away from zero, taking `x` as
// the decimal number of at most 15 significant digits that it stands for.
// Non-finite values come back as 0.
double RoundTo(double x, int decimals);

// Rounds to cents.  The one rounding every amount goes through.
inline double Round2(double x) { return RoundTo(x, 2); }

// Truncates towards zero to `decimals` places, with the same decimal reading
// of `x` (average rates are truncated, not rounded).
double TruncTo(double x, int decimals);

// `amount * weight`, rounded to cents.
inline double MulRound2(double amount, double weight) { return Round2(amount * weight); }

}  // namespace libratex
