/*
 * Works out the yields shown on the activity entry screens from the element's columns, using fixed
 * legal figures and rounding every stored result to cents. F_EMPRD1 covers direct estimation.
 * F_EMPRS1 covers the module method; ModuleDefaults fixes its indices first, and FindHeading
 * locates the heading through ModuleSearchKey. F_EMPRD51 covers the agricultural method, taking
 * its group coefficients from AgriculturalIndices and its seven text indices through D5Index. Each
 * recompute writes a computed column back only when the column just left feeds it, and returns the
 * figures the screen shows beside the columns.
 */
#include "entry/activity_yield.h"

#include <algorithm>
#include <cstdlib>

#include "base/money.h"
#include "base/text.h"
#include "store/fields.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

// Figures of the 2017 law the activity screens apply.
// Art. 30.2.4 RIRPF: the provision for hard-to-justify expenses of the
// simplified method, 5 % of the net yield (10 % for the agricultural
// activities that raise it), at most 2,000.00 for all activities together.
constexpr double kProvisionCap = 2000.00;
// Art. 32.1 LIRPF: 30 % of the yield generated over more than two years.
constexpr double kIrregularShare = 0.30;
// DA 1ª of the year's modules order: the general 5 % reduction of the
// module yield.
constexpr double kGeneralModuleReduction = 0.05;
// Art. 32.2.3 LIRPF.
constexpr double kSmallIncomeFull = 1620.00;
constexpr double kSmallIncomeFullUpTo = 8000.00;
constexpr double kSmallIncomeNoneAbove = 12000.00;
constexpr double kSmallIncomeSlope = 0.405;
// Instruction 2.3 of the modules annex: the excess over the threshold is
// raised by 30 % when the small-size index does not apply.
constexpr double kExcessRaise = 0.30;

// The range is inclusive. Each column is rounded before adding, so the sum equals the sum of the
// rounded figures.
double Sum(const Element& e, int first, int last) {
  double s = 0;
  for (int k = first; k <= last; ++k) s += Round2(e.Col(k));
  return Round2(s);
}

}  // namespace

// For example, 10,000.00 is 2,000.00 over 8,000.00; 2,000.00 × 0.405 = 810.00 off 1,620.00 leaves
// 810.00. At 12,000.00 the slope reaches exactly 0, and the max keeps a rounded remainder from
// going negative.
double SmallIncomeReduction(double other_income) {
  const double s = Round2(other_income);
  if (s <= 0 || s > kSmallIncomeNoneAbove) return 0;
  if (s <= kSmallIncomeFullUpTo) return kSmallIncomeFull;
  return std::max(0.0,
                  Round2(kSmallIncomeFull - Round2(s - kSmallIncomeFullUpTo) * kSmallIncomeSlope));
}

// The net yield column is rewritten in place at each step: income less expenses, less the
// provision, less the 30 % reduction, less the final reductions. Its end value therefore depends
// on the steps running in this order.
DirectFigures F_EMPRD1(Element& e, bool simplified, int left, std::string_view key,
                       std::string_view raised) {
  namespace c = tax::col::D;
  DirectFigures f;
  f.income = Round2(Round2(e.Col(c::kIncome1)) + Round2(e.Col(c::kIncome2)) +
                    Round2(e.Col(c::kIncome3)) + Round2(e.Col(c::kIncome4)));
  f.expenses = Sum(e, c::kExpenseFirst, c::kExpenseLast);
  double& net = e.Col(c::kNetYield);
  net = Round2(f.income - f.expenses);
  if (simplified) {
    f.difference = net;
    double& provision = e.Col(c::kProvision);
    if (net > 0) {
      // The 10 % rate needs both the key starting with '2' and the flag starting with '+'; either
      // alone gives 5 %. The rate stays 0 when the yield is not positive.
      f.rate = key.starts_with("2") && raised.starts_with("+") ? 10 : 5;
      // The provision is recomputed only when a column before it or the fourth income line was
      // left; otherwise a typed value is kept. Either way it is capped: 50,000.00 × 5 % = 2,500.00
      // drops to 2,000.00, and a typed 3,000.00 drops to 2,000.00.
      if (left < c::kProvision || left == c::kIncome4) provision = Round2(net * f.rate / 100);
      provision = std::min(provision, kProvisionCap);
    } else {
      provision = 0;
    }
    // A positive kNoProvisionReduction cancels the provision, so the two are never both taken.
    if (e.Col(c::kNoProvisionReduction) > 0) provision = 0;
    net = Round2(net - provision);
  }
  f.after_provision = net;
  // The 30 % reduction is worked out only when its base column is left; otherwise a typed value
  // stays. It is subtracted with no floor, so 1,000.00 less 1,500.00 gives -500.00.
  if (left == c::kIrregularYield)
    e.Col(c::kIrregularReduction) = Round2(e.Col(c::kIrregularYield) * kIrregularShare);
  net = Round2(net - e.Col(c::kIrregularReduction));
  const double reductions = Round2(e.Col(c::kNoProvisionReduction) + e.Col(c::kFurtherReduction) +
                                   e.Col(c::kSmallIncomeReduction));
  // The final reductions apply only to a positive yield and, taken together, never bring it below
  // 0. For example, 5,000.00 less 500.00 three times gives 3,500.00, while 1,000.00 less 1,500.00
  // gives 0.
  if (net > 0 && (e.Col(c::kNoProvisionReduction) > 0 || e.Col(c::kFurtherReduction) > 0 ||
                  e.Col(c::kSmallIncomeReduction) > 0))
    net = net > reductions ? Round2(net - reductions) : 0;
  return f;
}

std::string ModuleSearchKey(std::string_view heading) {
  std::string key(Trim(heading));
  // "641" typed through "###.##" comes back as "641.".
  if (key.ends_with(".")) key.pop_back();
  if (key.empty()) return "";
  // Group keys have four characters and match any sub-heading, taking the first in table order:
  // '314.9' finds '314.1'. Other keys have six characters and must equal a padded code, so '653.2'
  // finds '653.2' but not '653.21'.
  for (std::string_view group : {"314", "315", "463", "468"})
    if (key.starts_with(group)) return std::string(group) + ".";
  // Resizing also cuts a heading longer than six characters.
  key.resize(6, ' ');
  return key;
}

const ModuleHeading* FindHeading(const ActivityReference& ref, std::string_view heading) {
  const std::string key = ModuleSearchKey(heading);
  if (key.empty()) return nullptr;
  for (const ModuleHeading& h : ref.modules) {
    std::string iae = h.iae;
    // Codes are padded or cut to six characters so that a six-character key can only equal them.
    iae.resize(6, ' ');
    if (iae.starts_with(key)) return &h;
  }
  return nullptr;
}

void ModuleDefaults(Element& e) {
  namespace c = tax::col::D4;
  // A_BASE holds the threshold first, so its size less one is the number of modules. With {1000,
  // 10, 20}, slots 3 to 7 are zeroed and slots 1 and 2 keep their units and yields.
  const int n = e.A_BASE.empty() ? 0 : static_cast<int>(e.A_BASE.size()) - 1;
  for (int i = n + 1; i <= 7; ++i) {
    e.Col(c::kUnitsFirst + i - 1) = 0;
    e.Col(c::kModuleYieldFirst + i - 1) = 0;
  }
  double& special = e.Col(c::kCorrectingIndex);
  // A correcting index above 1 or not positive falls back to 1. The exact comparisons below accept
  // only the five listed new-activity values, so 0.75 becomes 1.
  if (special > 1 || special <= 0) special = 1;
  if (e.Col(c::kSmallSizeIndex) == 0) e.Col(c::kSmallSizeIndex) = 1;
  if (e.Col(c::kSeasonalIndex) == 0) e.Col(c::kSeasonalIndex) = 1;
  const double fresh = e.Col(c::kNewActivityIndex);
  if (fresh != 1 && fresh != 0.80 && fresh != 0.90 && fresh != 0.60 && fresh != 0.70)
    e.Col(c::kNewActivityIndex) = 1;
}

namespace {

// The module yield before the new-activity index: the reduced sum times the
// special, small-size and seasonal indices.
double IndexedYield(const Element& e, double reduced_sum) {
  namespace c = tax::col::D4;
  return Round2(reduced_sum * e.Col(c::kCorrectingIndex) * e.Col(c::kSmallSizeIndex) *
                e.Col(c::kSeasonalIndex));
}

// A heading without a threshold (721.2) takes no excess index.
bool ExcessApplies(const Element& e, double yield) {
  // With an empty A_BASE the threshold is 0 and the excess never applies. The excess also needs
  // the small-size index to be exactly 1.
  const double threshold = e.A_BASE.empty() ? 0 : e.A_BASE[0];
  return threshold > 0 && yield > threshold && e.Col(tax::col::D4::kSmallSizeIndex) == 1;
}

}  // namespace

ModuleFigures F_EMPRS1(Element& e, int left) {
  namespace c = tax::col::D4;
  ModuleFigures f;
  auto sums = [&] {
    f.module_sum = Sum(e, c::kModuleYieldFirst, c::kModuleYieldLast);
    f.reduced_sum = Round2(f.module_sum - e.Col(c::kFirstDeduction) - e.Col(c::kSecondDeduction));
    f.excess = ExcessApplies(e, IndexedYield(e, f.reduced_sum));
  };
  auto before_final = [&] {
    return Round2(e.Col(c::kModulesNetYield) - e.Col(c::kGeneralReduction) -
                  e.Col(c::kSubtracted1) - e.Col(c::kSubtracted2) + e.Col(c::kAdded));
  };
  // Leaving the net yield itself refreshes only the returned figures. No column is written, so a
  // typed net yield stays.
  if (left == c::kNetYield) {
    sums();
    f.before_final = before_final();
    return f;
  }
  if (left < c::kGeneralReduction) {
    // Unit slot k pairs with A_BASE[k] because A_BASE[0] is the threshold; a slot past the
    // heading's modules gets 0. For example, 2 units at 3,000.00 give 6,000.00.
    if (left >= c::kUnitsFirst && left <= c::kUnitsLast) {
      const std::size_t slot = static_cast<std::size_t>(left);
      const double unit = slot < e.A_BASE.size() ? e.A_BASE[slot] : 0;
      e.Col(c::kModuleYieldFirst + left - 1) = Round2(unit * e.Col(left));
    }
    sums();
    // On the first call (left 0) the stored modules net yield is kept. Every later call that
    // leaves a column before the general reduction recomputes it.
    if (left > 0) {
      double yield = IndexedYield(e, f.reduced_sum);
      // For example, 6,000.00 over a 5,000.00 threshold adds 30 % of 1,000.00, giving 6,300.00.
      if (f.excess) yield = Round2(yield + Round2(yield - e.A_BASE[0]) * kExcessRaise);
      // A seasonal index other than 1 resets a new-activity index other than 1 to 1, so the two
      // never multiply together. Seasonal 0.80 with new-activity 0.90 gives 6,000.00 × 0.80 =
      // 4,800.00.
      if (e.Col(c::kSeasonalIndex) != 1 && e.Col(c::kNewActivityIndex) != 1)
        e.Col(c::kNewActivityIndex) = 1;
      e.Col(c::kModulesNetYield) = Round2(yield * e.Col(c::kNewActivityIndex));
    }
  } else {
    sums();
  }
  // The 5 % general reduction is recomputed only when a column before kSubtracted2 was left; from
  // there on a typed value stays. For example, 6,300.00 gives 315.00.
  if (left < c::kSubtracted2) {
    const double net = e.Col(c::kModulesNetYield);
    e.Col(c::kGeneralReduction) = net > 0 ? Round2(net * kGeneralModuleReduction) : 0;
  }
  double& out = e.Col(c::kNetYield);
  out = before_final();
  f.before_final = out;
  // The 30 % reduction follows its base only when that base is left. Only the small-income
  // reduction is floored at 0.
  if (left == c::kIrregularYield)
    e.Col(c::kIrregularReduction) = Round2(e.Col(c::kIrregularYield) * kIrregularShare);
  out = Round2(out - e.Col(c::kIrregularReduction));
  if (out > 0) {
    const double small = e.Col(c::kSmallIncomeReduction);
    out = out > small ? Round2(out - small) : 0;
  }
  return f;
}

// When transformed is set, reduced and modified are ignored. Groups past the chosen list get 0 and
// are reported. Group 17 is filled like the others but is never reported as unconfirmed.
std::vector<double> AgriculturalIndices(const ActivityReference& ref, bool transformed,
                                        bool reduced, double modified,
                                        std::vector<int>* unconfirmed) {
  std::vector<double> coef(17, 0.0);
  for (std::size_t g = 0; g < coef.size(); ++g) {
    if (!transformed && reduced) {
      coef[g] = modified;
    } else {
      const std::vector<double>& from = transformed ? ref.transformed : ref.natural;
      coef[g] = g < from.size() ? from[g] : 0;
    }
  }
  if (unconfirmed != nullptr) {
    unconfirmed->clear();
    for (int g = 1; g <= 16; ++g)
      if (coef[static_cast<std::size_t>(g - 1)] == 0) unconfirmed->push_back(g);
  }
  return coef;
}

// `which` indexes kD5IndexParts, 0 to 6. A text that does not parse reads as 0, which
// D5DefaultIndices turns into '1.00'.
double D5Index(const Element& e, int which) {
  const std::string& text = e.Part(kD5IndexParts[which]);
  return std::strtod(std::string(Trim(text)).c_str(), nullptr);
}

void D5DefaultIndices(Element& e) {
  for (int which = 0; which < 7; ++which)
    if (D5Index(e, which) == 0) e.Part(kD5IndexParts[which]) = "1.00";
}

// On the first call only the general reduction is refreshed, from the stored corrected yield.
// Later calls recompute the previous yield, the corrected yield and the young-farmer reduction
// only when a column they depend on was left. This keeps typed overrides of those columns.
AgriculturalFigures F_EMPRD51(Element& e, int left) {
  namespace c = tax::col::D5;
  AgriculturalFigures f;
  f.income_sum = Sum(e, c::kGroupIncomeFirst, c::kGroupIncomeLast);
  const bool initial = left == 0;
  const bool income = left >= c::kGroupIncomeFirst && left <= c::kGroupIncomeLast;
  auto general = [&e] {
    const double yield = e.Col(c::kCorrectedYield);
    e.Col(c::kGeneralReduction) = yield > 0 ? Round2(yield * kGeneralModuleReduction) : 0;
  };
  if (initial) general();
  if (income) {
    double products = 0;
    for (int g = c::kGroupIncomeFirst; g <= c::kGroupIncomeLast; ++g) {
      const std::size_t i = static_cast<std::size_t>(g - 1);
      // Each group's income is multiplied by A_COEF[g-1], or by 0 past its end. For example,
      // 10,000.00 at 0.13 gives 1,300.00.
      products += Round2(e.Col(g) * (i < e.A_COEF.size() ? e.A_COEF[i] : 0));
    }
    e.Col(c::kPreviousYield) = Round2(products);
  }
  f.reduced = Round2(e.Col(c::kPreviousYield) - e.Col(c::kFurtherDeduction1) -
                     e.Col(c::kFurtherDeduction2) - e.Col(c::kPreviousDeduction));
  if (!initial && (income || left == c::kPreviousYield || left == c::kPreviousDeduction ||
                   left == kLeftIndex)) {
    double indices = 1;
    // The seven indices multiply together: 0.75 × 0.90 × 1 … = 0.675 turns 1,300.00 into 877.50.
    for (int which = 0; which < 7; ++which) indices *= D5Index(e, which);
    e.Col(c::kCorrectedYield) = Round2(f.reduced * indices);
    general();
  }
  // An overwritten corrected yield takes its general reduction with it.
  if (left == c::kCorrectedYield) general();
  double yield = Round2(e.Col(c::kCorrectedYield) - e.Col(c::kGeneralReduction));
  if (!initial &&
      (income || left == c::kPreviousYield || left == c::kPreviousDeduction ||
       left == c::kCorrectedYield || left == c::kYoungFarmerPercent || left == kLeftIndex))
    e.Col(c::kYoungFarmerReduction) = Round2(yield * e.Col(c::kYoungFarmerPercent) / 100);
  yield = Round2(yield - Round2(e.Col(c::kYoungFarmerReduction) + e.Col(c::kFurtherReduction)));
  f.after_young = yield;
  if (left == c::kIrregularYield)
    e.Col(c::kIrregularReduction) = Round2(e.Col(c::kIrregularYield) * kIrregularShare);
  double& out = e.Col(c::kNetYield);
  out = Round2(yield - e.Col(c::kIrregularReduction));
  if (out > 0) {
    const double small = e.Col(c::kSmallIncomeReduction);
    // The small-income reduction never takes the yield below 0. A yield that is already zero or
    // negative is left as it is.
    out = out - small > 0 ? Round2(out - small) : 0;
  }
  return f;
}

}  // namespace libratex::entry
