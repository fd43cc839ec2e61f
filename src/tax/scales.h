// Progressive scales of the 2017 income tax: the state scale, the regional
// scales and the savings scales, held as data, and the one routine that
// applies a bracket table to an amount.
#pragma once

#include <span>
#include <string_view>

#include "tax/vectors.h"

namespace libratex::tax {

// One bracket: the amounts above `lower` are taxed at `rate` (a fraction,
// 0.095 for 9.5 %) on top of `quota`, the tax of an amount equal to `lower`.
// The bracket ends where the next one starts; the last one has no end.
struct Bracket {
  double lower;
  double quota;
  double rate;
};

// How the bracket's quota and the product on the excess are rounded.
enum class ScaleRounding {
  kProductOnly,  // round (B - lower) x rate, add the quota as the table gives it
  kWhole,        // round quota + (B - lower) x rate as one figure
};

// Which bracket an amount exactly on a bound falls in.  The income-tax
// scales keep it in the bracket that ends there; the wealth-tax scales move
// it into the one that starts there.
enum class BoundSide {
  kLowerBracket,
  kUpperBracket,
};

// A bracket table under the number that names its routine (0 for the state
// scale `F_CUO00`, 1..21 for `F_CUO01`..`F_CUO21`; savings tables use 100+,
// wealth-tax tables 200+).
struct ScaleTable {
  int number;
  std::string_view name;
  std::span<const Bracket> brackets;
  ScaleRounding rounding;
  BoundSide on_bound = BoundSide::kLowerBracket;
};

// The bracket reached by an amount and the tax it yields.  All four are 0
// for an amount of 0 or less.  `lower_bound` and `rate` are what the old
// program left in M_RESTO and M_COEFI.
struct BracketHit {
  double quota = 0;
  double lower_quota = 0;
  double lower_bound = 0;
  double rate = 0;
};

// Applies `table` to `base`.  An amount exactly on a bound falls in the
// bracket the table's `on_bound` names.  Never fails.
BracketHit ApplyBrackets(const ScaleTable& table, double base);

// The state general scale (`F_CUO00`).
const ScaleTable& StateScale();

// The regional general scale of a region code (1..13, 16..21; 18 and 19 share
// table 20), or nullptr for a code that has none (0, 14, 15, unknown).
const ScaleTable* RegionalScale(int region);

// True for the regions whose whole tax goes to the state (non-residents and
// change of residence: 20 and 21).
bool StateCarriesWholeTax(int region);

// Savings-base quotas of a region: state and regional scale on `base`.
double StateSavingsQuota(int region, double base);
double RegionalSavingsQuota(int region, double base);

// Every table held, general and savings, for checks over all of them.
std::span<const ScaleTable* const> AllScaleTables();

// The scale routines: apply their table to `amount`, store the quota in slot
// `quota_slot` of A_LIQUI and, for each of the other slot numbers that is
// greater than 0, the quota at the lower bound of the bracket reached, that
// lower bound and its rate.  Return true.
bool F_CUO(const ScaleTable& table, double amount, int quota_slot, int lower_quota_slot,
           int lower_bound_slot, int rate_slot, Liquidation& liq);
bool F_CUO00(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO01(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO02(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO03(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO04(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO05(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO06(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO07(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO08(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO09(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO10(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO11(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO12(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO13(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO16(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO17(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO20(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);
bool F_CUO21(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq);

}  // namespace libratex::tax
