/*
 * Holds the bracket tables as constexpr data and applies them. ApplyBrackets finds the bracket
 * that a base reaches and computes its quota; every other function only chooses a table and calls
 * it. RegionalScale maps region codes to general tables. StateSavingsQuota and
 * RegionalSavingsQuota split the savings tax according to StateCarriesWholeTax. The F_CUO routines
 * write a hit into A_LIQUI slots of a Liquidation. All tables live in static storage, so the
 * references, pointers and spans handed out stay valid for the whole program. Within each table
 * the lower bounds must ascend, because the bracket search relies on that order.
 */
#include "tax/scales.h"

#include <array>

#include "base/money.h"

namespace libratex::tax {
namespace {

// The scales are the 2017 law's own tables, kept here rather than in
// law2017.h: the state scale of Ley 35/2006 art. 63.1, each region's scale
// of its own law for 2017 (the state's where a region has none), the
// savings scales of arts. 66 and 76, and the whole-state scales that apply
// after a change of residence abroad.
//
// The quota at each lower bound is the one the 2017 laws publish: the sum of
// the unrounded bracket taxes below it, rounded to cents once.  It is kept
// as a fixed number and never recomputed, so the scale gives the published
// figure at every bound.

constexpr Bracket kCuo00[] = {
    {0.00, 0.00, 0.095},        {12450.00, 1182.75, 0.12},  {20200.00, 2112.75, 0.15},
    {35200.00, 4362.75, 0.185}, {60000.00, 8950.75, 0.225},
};
// Worked bound: 12450 x 10 % = 1245.00, the second quota.
constexpr Bracket kCuo01[] = {
    {0.00, 0.00, 0.10},         {12450.00, 1245.00, 0.12},    {20200.00, 2175.00, 0.15},
    {28000.00, 3345.00, 0.165}, {35200.00, 4533.00, 0.19},    {50000.00, 7345.00, 0.195},
    {60000.00, 9295.00, 0.235}, {120000.00, 23395.00, 0.255},
};
constexpr Bracket kCuo02[] = {
    {0.00, 0.00, 0.10},          {12450.00, 1245.00, 0.125},  {20200.00, 2213.75, 0.155},
    {34000.00, 4352.75, 0.19},   {50000.00, 7392.75, 0.21},   {60000.00, 9492.75, 0.22},
    {70000.00, 11692.75, 0.225}, {90000.00, 16192.75, 0.235}, {130000.00, 25592.75, 0.245},
    {150000.00, 30492.75, 0.25},
};
// Worked bound: 1245.00 + (17707.20 - 12450.00) x 12 % = 1245.00 + 630.864, which rounds to
// 1875.86.
constexpr Bracket kCuo03[] = {
    {0.00, 0.00, 0.10},         {12450.00, 1245.00, 0.12},    {17707.20, 1875.86, 0.14},
    {33007.20, 4017.86, 0.185}, {53407.20, 7791.86, 0.215},   {70000.00, 11359.32, 0.225},
    {90000.00, 15859.32, 0.25}, {175000.00, 37109.32, 0.255},
};
// Worked bound: 10000 x 9.5 % = 950.00, and 950.00 + 8000 x 11.75 % = 1890.00.
constexpr Bracket kCuo04[] = {
    {0.00, 0.00, 0.095},         {10000.00, 950.00, 0.1175},  {18000.00, 1890.00, 0.1475},
    {30000.00, 3660.00, 0.1775}, {48000.00, 6855.00, 0.1925}, {70000.00, 11090.00, 0.22},
    {90000.00, 15490.00, 0.23},  {120000.00, 22390.00, 0.24}, {175000.00, 35590.00, 0.25},
};
// The Canary Islands publish their bounds one cent above the state ones.
constexpr Bracket kCuo05[] = {
    {0.00, 0.00, 0.095},        {12450.01, 1182.75, 0.12},  {17707.21, 1813.61, 0.14},
    {33007.21, 3955.61, 0.185}, {53407.21, 7729.61, 0.235}, {90000.01, 16328.92, 0.24},
};
// Worked bound: 2112.75 + 13800 x 15 % = 4182.75.
constexpr Bracket kCuo06[] = {
    {0.00, 0.00, 0.095},         {12450.00, 1182.75, 0.12},  {20200.00, 2112.75, 0.15},
    {34000.00, 4182.75, 0.185},  {46000.00, 6402.75, 0.195}, {60000.00, 9132.75, 0.245},
    {90000.00, 16482.75, 0.255},
};
// Same brackets as the state scale kCuo00.
constexpr Bracket kCuo07[] = {
    {0.00, 0.00, 0.095},        {12450.00, 1182.75, 0.12},  {20200.00, 2112.75, 0.15},
    {35200.00, 4362.75, 0.185}, {60000.00, 8950.75, 0.225},
};
// Worked bound: 4212.75 + 18207.20 x 18.5 % = 4212.75 + 3368.332, which rounds to 7581.08.
constexpr Bracket kCuo08[] = {
    {0.00, 0.00, 0.095},        {12450.00, 1182.75, 0.12},  {20200.00, 2112.75, 0.14},
    {35200.00, 4212.75, 0.185}, {53407.20, 7581.08, 0.215},
};
// Catalonia's two top bounds carry twenty cents.
constexpr Bracket kCuo09[] = {
    {0.00, 0.00, 0.12},         {17707.20, 2124.86, 0.14},    {33007.20, 4266.86, 0.185},
    {53407.20, 8040.86, 0.215}, {120000.20, 22358.36, 0.235}, {175000.20, 35283.36, 0.255},
};
// Worked bound: 12450 x 10.5 % = 1307.25.
constexpr Bracket kCuo10[] = {
    {0.00, 0.00, 0.105},        {12450.00, 1307.25, 0.125},  {20200.00, 2276.00, 0.155},
    {24200.00, 2896.00, 0.165}, {35200.00, 4711.00, 0.205},  {60000.00, 9795.00, 0.235},
    {80200.00, 14542.00, 0.24}, {99200.00, 19102.00, 0.245}, {120200.00, 24247.00, 0.25},
};
// Worked bound: 1182.75 + 7750 x 11.75 % = 2093.375, a half cent that rounds up to 2093.38.
constexpr Bracket kCuo11[] = {
    {0.00, 0.00, 0.095},        {12450.00, 1182.75, 0.1175}, {20200.00, 2093.38, 0.155},
    {27700.00, 3255.88, 0.17},  {35200.00, 4530.88, 0.185},  {47600.00, 6824.88, 0.205},
    {60000.00, 9366.88, 0.225},
};
// Worked bound: 1182.75 + 5257.20 x 11.2 % = 1771.5564, which rounds to 1771.56.
constexpr Bracket kCuo12[] = {
    {0.00, 0.00, 0.095},        {12450.00, 1182.75, 0.112}, {17707.20, 1771.56, 0.133},
    {33007.20, 3806.46, 0.179}, {53407.20, 7458.06, 0.21},
};
constexpr Bracket kCuo13[] = {
    {0.00, 0.00, 0.10},         {12450.00, 1245.00, 0.125}, {20200.00, 2213.75, 0.155},
    {34000.00, 4352.75, 0.195}, {60000.00, 9422.75, 0.235},
};
// Worked bound: 4362.75 + 14800 x 19 % = 7174.75.
constexpr Bracket kCuo16[] = {
    {0.00, 0.00, 0.095},          {12450.00, 1182.75, 0.12},  {20200.00, 2112.75, 0.15},
    {35200.00, 4362.75, 0.19},    {50000.00, 7174.75, 0.195}, {60000.00, 9124.75, 0.235},
    {120000.00, 23224.75, 0.255},
};
// Worked bound: 1245.00 + 4550 x 11 % = 1745.50.
constexpr Bracket kCuo17[] = {
    {0.00, 0.00, 0.10},         {12450.00, 1245.00, 0.11},    {17000.00, 1745.50, 0.139},
    {30000.00, 3552.50, 0.18},  {50000.00, 7152.50, 0.235},   {65000.00, 10677.50, 0.245},
    {80000.00, 14352.50, 0.25}, {120000.00, 24352.50, 0.255},
};
// Same brackets as the state scale kCuo00. It serves codes 18, 19 and 20.
constexpr Bracket kCuo20[] = {
    {0.00, 0.00, 0.095},        {12450.00, 1182.75, 0.12},  {20200.00, 2112.75, 0.15},
    {35200.00, 4362.75, 0.185}, {60000.00, 8950.75, 0.225},
};
// Two brackets only: 600000 x 24 % = 144000.00.
constexpr Bracket kCuo21[] = {
    {0.00, 0.00, 0.24},
    {600000.00, 144000.00, 0.45},
};

// Worked bounds: 6000 x 9.5 % = 570.00, and 570.00 + 44000 x 10.5 % = 5190.00.
constexpr Bracket kSavings[] = {
    {0.00, 0.00, 0.095},
    {6000.00, 570.00, 0.105},
    {50000.00, 5190.00, 0.115},
};
// Non-residents and a change of residence pay the whole savings tax to the
// state, at twice the state rates.
constexpr Bracket kSavingsWhole[] = {
    {0.00, 0.00, 0.19},
    {6000.00, 1140.00, 0.21},
    {50000.00, 10380.00, 0.23},
};

// Every general table uses product-only rounding and both savings tables round as a whole. No
// table here sets on_bound, so each keeps a base on a bound in the lower bracket.
constexpr auto P = ScaleRounding::kProductOnly;
// Each general table's number equals the region code that RegionalScale returns it for, except
// that 18 and 19 also get table 20.
constexpr ScaleTable kT00{0, "F_CUO00 ESTATAL", kCuo00, P};
constexpr ScaleTable kT01{1, "F_CUO01 ANDALUCIA", kCuo01, P};
constexpr ScaleTable kT02{2, "F_CUO02 ARAGON", kCuo02, P};
constexpr ScaleTable kT03{3, "F_CUO03 ASTURIAS", kCuo03, P};
constexpr ScaleTable kT04{4, "F_CUO04 ILLES BALEARS", kCuo04, P};
constexpr ScaleTable kT05{5, "F_CUO05 CANARIAS", kCuo05, P};
constexpr ScaleTable kT06{6, "F_CUO06 CANTABRIA", kCuo06, P};
constexpr ScaleTable kT07{7, "F_CUO07 CASTILLA-LA MANCHA", kCuo07, P};
constexpr ScaleTable kT08{8, "F_CUO08 CASTILLA-LEON", kCuo08, P};
constexpr ScaleTable kT09{9, "F_CUO09 CATALUNA", kCuo09, P};
constexpr ScaleTable kT10{10, "F_CUO10 EXTREMADURA", kCuo10, P};
constexpr ScaleTable kT11{11, "F_CUO11 GALICIA", kCuo11, P};
constexpr ScaleTable kT12{12, "F_CUO12 MADRID", kCuo12, P};
constexpr ScaleTable kT13{13, "F_CUO13 REGION DE MURCIA", kCuo13, P};
constexpr ScaleTable kT16{16, "F_CUO16 LA RIOJA", kCuo16, P};
constexpr ScaleTable kT17{17, "F_CUO17 COMUNIDAD VALENCIANA", kCuo17, P};
constexpr ScaleTable kT20{20, "F_CUO20 CEUTA, MELILLA, NO RESIDENTE", kCuo20, P};
constexpr ScaleTable kT21{21, "F_CUO21 TRASLADO RESIDENCIA", kCuo21, P};
// Savings tables take 100 and 101, outside the region range.
constexpr ScaleTable kSavingsTable{100, "AHORRO", kSavings, ScaleRounding::kWhole};
constexpr ScaleTable kSavingsWholeTable{101, "AHORRO NO RESIDENTE", kSavingsWhole,
                                        ScaleRounding::kWhole};

// The 18 general tables in number order, then the two savings tables.
constexpr std::array<const ScaleTable*, 20> kAll = {
    &kT00, &kT01, &kT02, &kT03, &kT04, &kT05, &kT06, &kT07, &kT08,          &kT09,
    &kT10, &kT11, &kT12, &kT13, &kT16, &kT17, &kT20, &kT21, &kSavingsTable, &kSavingsWholeTable,
};

}  // namespace

// Any base that is not greater than 0, NaN included, and an empty table both return the all-zero
// hit. For example, 30000 on the state scale selects the 20200 bracket and gives 2112.75 + 9800 x
// 15 % = 3582.75.
BracketHit ApplyBrackets(const ScaleTable& table, double base) {
  BracketHit hit;
  if (!(base > 0) || table.brackets.empty()) return hit;
  // The bracket is the last one whose lower bound lies below the base (or
  // reaches it, for tables that move a base on a bound up).
  const bool upper = table.on_bound == BoundSide::kUpperBracket;
  const Bracket* b = &table.brackets.front();
  for (const Bracket& candidate : table.brackets) {
    // Every bracket is scanned and the last match wins, which works only because lower bounds
    // ascend. With kLowerBracket, 12450.00 stays in the first bracket: 12450 x 9.5 % = 1182.75,
    // the same as the next bracket's quota.
    if (candidate.lower < base || (upper && candidate.lower == base)) b = &candidate;
  }
  hit.lower_quota = b->quota;
  hit.lower_bound = b->lower;
  hit.rate = b->rate;
  // The excess is taken back to its decimal value first.  Neither the base
  // nor a bound such as 20200.10 or 17707.20 is exact in binary, and their
  // raw difference carries that error into a product far smaller than the
  // operands, where it decides a half cent: 20200.10 on the state scale
  // must give 0.10 x 15 % = 0.015 -> 0.02, not 0.01.
  const double excess = RoundTo(base - b->lower, 6);
  // For the savings tables the quota and the product are rounded once, together. With base 10000:
  // 570 + 4000 x 10.5 % = 990.00.
  if (table.rounding == ScaleRounding::kWhole) {
    hit.quota = Round2(b->quota + excess * b->rate);
  } else {
    // Only the product is rounded; the sum of two cent figures is cleaned of
    // binary noise, which leaves its value unchanged.
    hit.quota = Round2(b->quota + Round2(excess * b->rate));
  }
  // lower_quota, lower_bound and rate come from the chosen bracket as stored, without rounding.
  return hit;
}

const ScaleTable& StateScale() { return kT00; }

// Codes 18, 19 and 20 all yield kT20, whose number stays 20. Codes 0, 14, 15 and any other code
// get nullptr, so callers must check.
const ScaleTable* RegionalScale(int region) {
  switch (region) {
    case 1:
      return &kT01;
    case 2:
      return &kT02;
    case 3:
      return &kT03;
    case 4:
      return &kT04;
    case 5:
      return &kT05;
    case 6:
      return &kT06;
    case 7:
      return &kT07;
    case 8:
      return &kT08;
    case 9:
      return &kT09;
    case 10:
      return &kT10;
    case 11:
      return &kT11;
    case 12:
      return &kT12;
    case 13:
      return &kT13;
    case 16:
      return &kT16;
    case 17:
      return &kT17;
    case 18:
    case 19:
    case 20:
      return &kT20;
    case 21:
      return &kT21;
    default:
      return nullptr;
  }
}

// Only 20 and 21; Ceuta and Melilla (18, 19) keep the split.
bool StateCarriesWholeTax(int region) { return region == 20 || region == 21; }

// The state takes the doubled rates for 20 and 21 and the ordinary rates otherwise, so the total
// stays the same. With base 10000, a split region pays 990 + 990, while region 20 pays 1140 + 4000
// x 21 % = 1980 to the state alone. Unknown codes are treated as split.
double StateSavingsQuota(int region, double base) {
  return ApplyBrackets(StateCarriesWholeTax(region) ? kSavingsWholeTable : kSavingsTable, base)
      .quota;
}

double RegionalSavingsQuota(int region, double base) {
  // Zero for 20 and 21, because the state quota already covers the whole savings tax there.
  if (StateCarriesWholeTax(region)) return 0;
  return ApplyBrackets(kSavingsTable, base).quota;
}

std::span<const ScaleTable* const> AllScaleTables() { return kAll; }

// quota_slot is always written. The other three are written only when greater than 0, so slot 0
// can receive only the quota. No slot is range-checked here, so callers must pass indices that are
// valid for A_LIQUI. A non-positive amount stores zeros.
bool F_CUO(const ScaleTable& table, double amount, int quota_slot, int lower_quota_slot,
           int lower_bound_slot, int rate_slot, Liquidation& liq) {
  const BracketHit hit = ApplyBrackets(table, amount);
  liq.A_LIQUI[quota_slot] = hit.quota;
  if (lower_quota_slot > 0) liq.A_LIQUI[lower_quota_slot] = hit.lower_quota;
  if (lower_bound_slot > 0) liq.A_LIQUI[lower_bound_slot] = hit.lower_bound;
  if (rate_slot > 0) liq.A_LIQUI[rate_slot] = hit.rate;
  return true;
}

// Each F_CUO routine binds one fixed table and passes its arguments unchanged to F_CUO.
bool F_CUO00(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT00, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO01(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT01, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO02(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT02, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO03(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT03, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO04(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT04, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO05(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT05, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO06(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT06, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO07(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT07, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO08(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT08, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO09(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT09, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO10(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT10, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO11(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT11, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO12(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT12, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO13(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT13, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO16(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT16, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

bool F_CUO17(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT17, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

// Uses kT20, the table for codes 18, 19 and 20.
bool F_CUO20(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT20, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

// Uses kT21, the two-bracket table for code 21.
bool F_CUO21(double amount, int quota_slot, int lower_quota_slot, int lower_bound_slot,
             int rate_slot, Liquidation& liq) {
  return F_CUO(kT21, amount, quota_slot, lower_quota_slot, lower_bound_slot, rate_slot, liq);
}

}  // namespace libratex::tax
