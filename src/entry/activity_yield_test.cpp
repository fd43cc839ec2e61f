/*
 * Checks the yield functions against worked cases on elements that EmptyElement builds for
 * sections D1, D2, D4 and D5. Activity fills chosen columns of a fresh element. Reference builds a
 * small set of module headings and product-group coefficients for the D4 and D5 cases. Each
 * table-driven test recomputes an element the way the screens do, leaving columns in the order
 * typed. It then compares stored columns and returned figures, naming the failing case.
 */
#include "entry/activity_yield.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tax/sections.h"

namespace libratex::entry {
namespace {

using Cols = std::map<int, double>;

// Sets MELEMENTO to 1 and each listed column; the other columns stay as EmptyElement leaves them.
Element Activity(std::string_view code, const Cols& cols) {
  Element e = EmptyElement(*tax::FindSection(code));
  e.MELEMENTO = 1;
  for (const auto& [k, v] : cols) e.Col(k) = v;
  return e;
}

TEST(ActivityYieldTest, SmallIncomeReductionAtItsThresholds) {
  // Each pair is (other income, reduction). 9,000.00 is 1,000.00 over 8,000.00, so 405.00 comes
  // off 1,620.00, giving 1,215.00. At 11,999.99 the remaining 0.00405 rounds to 0.00. At 8,000.01
  // the loss is only 0.00405, which rounds back to 1,620.00.
  const std::pair<double, double> cases[] = {
      {8000.00, 1620.00}, {9000.00, 1215.00}, {10000.00, 810.00}, {12000.00, 0.00},
      {12000.01, 0.00},   {0.00, 0.00},       {-10.00, 0.00},     {7999.99, 1620.00},
      {0.01, 1620.00},    {11000.00, 405.00}, {8000.01, 1620.00}, {11999.99, 0.00},
  };
  for (const auto& [sum, reduction] : cases)
    EXPECT_DOUBLE_EQ(SmallIncomeReduction(sum), reduction) << sum;
}

namespace d = tax::col::D;

TEST(ActivityYieldTest, DirectEstimationProvisionAndReductions) {
  struct Case {
    std::string name;
    std::string code;
    Cols cols;
    int left;
    std::string key, raised;
    double provision, after_provision, net;
    int rate;
  };
  // Each case gives name, section, columns, column left, key, flag, then the expected provision,
  // yield after provision, net yield and rate. 'income below expenses': 1,000.00 less 3,000.00 is
  // -2,000.00, so there is no provision and the rate is 0. 'raised rate': 10 % of 10,000.00 is
  // 1,000.00. 'typed provision kept': leaving column 27 keeps the typed 300.00, while leaving
  // column 1 or 31 recomputes it to 500.00.
  const Case cases[] = {
      {"capped provision", "D2", {{1, 50000}}, 1, "1", " ", 2000, 48000, 48000, 5},
      {"income below expenses", "D2", {{1, 1000}, {5, 3000}}, 5, "1", " ", 0, -2000, -2000, 0},
      {"reduction excluding the provision",
       "D2",
       {{1, 10000}, {24, 100}},
       1,
       "1",
       " ",
       0,
       10000,
       9900,
       5},
      {"raised rate", "D2", {{1, 10000}}, 1, "2", "+", 1000, 9000, 9000, 10},
      {"raised flag without the agricultural key",
       "D2",
       {{1, 10000}},
       1,
       "1",
       "+",
       500,
       9500,
       9500,
       5},
      {"typed provision capped",
       "D2",
       {{1, 100000}, {21, 3000}},
       27,
       "1",
       " ",
       2000,
       98000,
       98000,
       5},
      {"typed provision kept when a withholding is left",
       "D2",
       {{1, 10000}, {21, 300}},
       27,
       "1",
       " ",
       300,
       9700,
       9700,
       5},
      {"typed provision recomputed when an income is left",
       "D2",
       {{1, 10000}, {21, 300}},
       1,
       "1",
       " ",
       500,
       9500,
       9500,
       5},
      {"fourth income line recomputes",
       "D2",
       {{31, 10000}, {21, 300}},
       31,
       "1",
       " ",
       500,
       9500,
       9500,
       5},
      {"normal method has no provision",
       "D1",
       {{1, 10000}, {20, 1000}},
       1,
       "1",
       " ",
       0,
       9000,
       9000,
       0},
      {"reductions never below 0",
       "D1",
       {{1, 1000}, {23, 500}, {24, 500}, {29, 500}},
       1,
       "1",
       " ",
       0,
       1000,
       0,
       0},
      {"reductions below the yield",
       "D1",
       {{1, 5000}, {23, 500}, {24, 500}, {29, 500}},
       1,
       "1",
       " ",
       0,
       5000,
       3500,
       0},
      {"the 30 % reduction alone can go negative",
       "D1",
       {{1, 1000}, {25, 5000}},
       25,
       "1",
       " ",
       0,
       1000,
       -500,
       0},
  };
  // Only D2 runs the simplified method. The rate is checked only there, because D1 never sets it.
  for (const Case& k : cases) {
    Element e = Activity(k.code, k.cols);
    const DirectFigures f = F_EMPRD1(e, k.code == "D2", k.left, k.key, k.raised);
    EXPECT_DOUBLE_EQ(e.Col(d::kProvision), k.provision) << k.name;
    EXPECT_DOUBLE_EQ(f.after_provision, k.after_provision) << k.name;
    EXPECT_DOUBLE_EQ(e.Col(d::kNetYield), k.net) << k.name;
    if (k.code == "D2") {
      EXPECT_EQ(f.rate, k.rate) << k.name;
    }
  }
  // The 30 % reduction is worked out only when its base is left.
  Element e = Activity("D1", {{1, 1000}, {25, 5000}, {26, 10}});
  F_EMPRD1(e, false, 1, "1", " ");
  EXPECT_DOUBLE_EQ(e.Col(d::kIrregularReduction), 10);
  F_EMPRD1(e, false, 25, "1", " ");
  EXPECT_DOUBLE_EQ(e.Col(d::kIrregularReduction), 1500);
}

ActivityReference Reference() {
  ActivityReference r;
  auto heading = [](std::string iae, double threshold, std::vector<double> units) {
    ModuleHeading h{.iae = std::move(iae), .threshold = threshold};
    for (std::size_t i = 0; i < units.size(); ++i) {
      h.labels.push_back("Modulo " + std::to_string(i + 1));
      h.unit_amounts.push_back(units[i]);
    }
    return h;
  };
  // The headings cover the 314 group, two codes sharing a prefix (653.2 and 653.21), a two-module
  // heading 641 with threshold 5,000.00, and 721.2 with no threshold. Fourteen natural figures
  // leave groups 15 and 16 without one; the transformed zeros add groups 10, 12 and 14.
  r.modules = {heading("---", 40000, {5500}), heading("314.1", 1000, {1}),
               heading("314.21", 2000, {2}),  heading("641", 5000, {3000, 50}),
               heading("653.2", 3000, {4}),   heading("653.21", 4000, {5}),
               heading("721.2", 0, {1000})};
  r.natural = {0.13, 0.13, 0.13, 0.13, 0.20, 0.26, 0.26, 0.26, 0.32, 0.32, 0.37, 0.37, 0.42, 0.56};
  r.transformed = {0.23, 0.23, 0.23, 0.23, 0.30, 0.36, 0.36, 0.36, 0.42, 0, 0.47, 0, 0.52, 0};
  return r;
}

TEST(ActivityYieldTest, ModuleHeadingsAreSoughtByTheirCode) {
  const ActivityReference r = Reference();
  // '314.21' resolves to '314.1' because the group key '314.' takes the first 314 record. '641.'
  // loses its trailing dot, and '  641' is trimmed.
  const std::pair<std::string, std::string> cases[] = {
      {"314.21", "314.1"},  // the group's first record
      {"314.9", "314.1"},  {"653.21", "653.21"}, {"653.2", "653.2"}, {"641.", "641"},
      {"641", "641"},      {"---.", "---"},      {"  641", "641"},
  };
  for (const auto& [typed, found] : cases) {
    const ModuleHeading* h = FindHeading(r, typed);
    ASSERT_NE(h, nullptr) << typed;
    EXPECT_EQ(h->iae, found) << typed;
  }
  // '64' and '653.22' fail because a padded six-character key must equal the padded code. Blanks
  // and a lone '.' give an empty key.
  for (std::string typed : {"", "      ", ".", "999.99", "64", "653.22"})
    EXPECT_EQ(FindHeading(r, typed), nullptr) << typed;
}

namespace m = tax::col::D4;

TEST(ActivityYieldTest, ModuleYieldWithItsCorrectingIndices) {
  const ActivityReference r = Reference();
  struct Case {
    std::string name;
    std::string heading;
    Cols cols;
    int left;
    double module_net, general, net;
    bool excess;
    double new_activity;
  };
  // Expected are the modules net yield, general reduction, net yield, excess flag and new-activity
  // index. 'small size': 6,000.00 × 0.80 = 4,800.00, with no excess because that index is not 1.
  // 'module 2': 10 units at 50.00 give 500.00, less 25.00 gives 475.00. 'deductions': 3,000.00
  // less 500.00 and 100.00 is 2,400.00. 'final reductions': 2,850.00 less 100.00 and 50.00 plus
  // 30.00 is 2,730.00, less 2,000.00 gives 730.00.
  const Case cases[] = {
      // 2 x 3,000.00 = 6,000.00 over the threshold 5,000.00: the excess
      // 1,000.00 is raised by 30 %.
      {"excess index", "641", {{1, 2}}, 1, 6300, 315, 5985, true, 1},
      // The small-size index takes the excess index away.
      {"small size", "641", {{1, 2}, {8, 0.80}}, 1, 4800, 240, 4560, false, 1},
      {"seasonal and new activity",
       "641",
       {{1, 2}, {9, 0.80}, {10, 0.90}},
       1,
       4800,
       240,
       4560,
       false,
       1},
      {"new activity alone", "641", {{1, 1}, {10, 0.80}}, 1, 2400, 120, 2280, false, 0.80},
      {"deductions from the yield",
       "641",
       {{1, 1}, {19, 500}, {20, 100}},
       19,
       2400,
       120,
       2280,
       false,
       1},
      {"module 2", "641", {{2, 10}}, 2, 500, 25, 475, false, 1},
      {"no threshold, no excess", "721.2", {{1, 3}}, 1, 3000, 150, 2850, false, 1},
      {"final reductions",
       "641",
       {{1, 1}, {31, 100}, {23, 50}, {27, 30}, {24, 2000}},
       1,
       3000,
       150,
       730,
       false,
       1},
      {"small-income reduction never below 0",
       "641",
       {{1, 1}, {24, 5000}},
       1,
       3000,
       150,
       0,
       false,
       1},
      {"30 % reduction", "641", {{1, 1}, {25, 1000}}, 25, 3000, 150, 2550, false, 1},
  };
  // Each case builds A_BASE as the heading's threshold followed by its unit amounts, then fixes
  // the indices with ModuleDefaults before any recompute.
  for (const Case& k : cases) {
    Element e = Activity("D4", k.cols);
    const ModuleHeading* h = FindHeading(r, k.heading);
    ASSERT_NE(h, nullptr) << k.name;
    e.A_BASE = {h->threshold};
    e.A_BASE.insert(e.A_BASE.end(), h->unit_amounts.begin(), h->unit_amounts.end());
    ModuleDefaults(e);
    F_EMPRS1(e, 0);  // the module's yield is worked out from its units
    // Leaving unit column i sets its module yield to the units times A_BASE[i]. Without these
    // calls the module yields would stay at their typed value, 0 here.
    for (int i = 1; i <= 7; ++i)
      if (k.cols.contains(i)) F_EMPRS1(e, i);
    const ModuleFigures f = F_EMPRS1(e, k.left);
    EXPECT_DOUBLE_EQ(e.Col(m::kModulesNetYield), k.module_net) << k.name;
    EXPECT_DOUBLE_EQ(e.Col(m::kGeneralReduction), k.general) << k.name;
    EXPECT_DOUBLE_EQ(e.Col(m::kNetYield), k.net) << k.name;
    EXPECT_EQ(f.excess, k.excess) << k.name;
    EXPECT_DOUBLE_EQ(e.Col(m::kNewActivityIndex), k.new_activity) << k.name;
  }
}

TEST(ActivityYieldTest, ModuleDefaultsFixTheIndicesAndTheModulesTheHeadingLacks) {
  // A_BASE {1000, 10, 20} gives two modules. Column 2 and module yield 12 survive and unit column
  // 3 is zeroed. The indices 1.5, 0, 0 and 0.75 all fall back to 1.
  Element e = Activity("D4", {{2, 5}, {12, 50}, {3, 7}, {18, 1.5}, {8, 0}, {9, 0}, {10, 0.75}});
  e.A_BASE = {1000, 10, 20};  // two modules
  ModuleDefaults(e);
  EXPECT_DOUBLE_EQ(e.Col(2), 5);
  EXPECT_DOUBLE_EQ(e.Col(12), 50);
  EXPECT_DOUBLE_EQ(e.Col(3), 0);
  for (int k : {m::kCorrectingIndex, m::kSmallSizeIndex, m::kSeasonalIndex, m::kNewActivityIndex})
    EXPECT_DOUBLE_EQ(e.Col(k), 1) << k;
}

namespace a = tax::col::D5;

TEST(ActivityYieldTest, AgriculturalIndicesByFlags) {
  const ActivityReference r = Reference();
  std::vector<int> unconfirmed;
  // Natural products, not reduced: groups 1 and 6 take 0.13 and 0.26, and groups 15 and 16 lie
  // past the fourteen figures.
  std::vector<double> coef = AgriculturalIndices(r, false, false, 0, &unconfirmed);
  ASSERT_EQ(coef.size(), 17u);
  EXPECT_DOUBLE_EQ(coef[0], 0.13);
  EXPECT_DOUBLE_EQ(coef[5], 0.26);
  EXPECT_EQ(unconfirmed, (std::vector<int>{15, 16}));
  // Transformed products: the groups without a transformed index are named.
  coef = AgriculturalIndices(r, true, true, 0.50, &unconfirmed);
  EXPECT_DOUBLE_EQ(coef[0], 0.23);
  EXPECT_EQ(unconfirmed, (std::vector<int>{10, 12, 14, 15, 16}));
  // Coefficients reduced for extraordinary causes: every group at the
  // modified coefficient.
  coef = AgriculturalIndices(r, false, true, 0.50, &unconfirmed);
  // Group 17 also takes 0.50, so no group is unconfirmed.
  for (double c : coef) EXPECT_DOUBLE_EQ(c, 0.50);
  EXPECT_TRUE(unconfirmed.empty());
}

TEST(ActivityYieldTest, AgriculturalYieldWithItsIndex) {
  const ActivityReference r = Reference();
  struct Case {
    std::string name;
    Cols cols;
    std::vector<std::pair<int, std::string>> indices;  // which (0-6), text
    std::vector<int> left;                             // in the order typed
    double previous, corrected, general, young, net;
  };
  // Expected are the previous, corrected, general, young-farmer and net yields. 'two groups':
  // 10,000.00 × 0.13 + 1,000.00 × 0.26 = 1,560.00, general 78.00. 'indices': 5 % of 877.50 is
  // 43.875, expected as 43.88. 'deduction': 300.00 comes off before the indices, giving 1,000.00.
  // 'small income': 2,000.00 exceeds 1,235.00, so the net is 0.
  const Case cases[] = {
      // 10,000.00 of pork at 0.13.
      {"one group", {{1, 10000}}, {}, {1}, 1300, 1300, 65, 0, 1235},
      {"two groups", {{1, 10000}, {6, 1000}}, {}, {1, 6}, 1560, 1560, 78, 0, 1482},
      {"young farmer", {{1, 10000}, {23, 25}}, {}, {1, 23}, 1300, 1300, 65, 308.75, 926.25},
      {"indices",
       {{1, 10000}},
       {{0, "0.75"}, {1, "0.90"}},
       {1, kLeftIndex},
       1300,
       877.50,
       43.88,
       0,
       833.62},
      {"deduction", {{1, 10000}, {19, 300}}, {}, {1, 19}, 1300, 1000, 50, 0, 950},
      {"small income", {{1, 10000}, {31, 2000}}, {}, {1, 31}, 1300, 1300, 65, 0, 0},
      {"30 % reduction", {{1, 10000}, {25, 1000}}, {}, {1, 25}, 1300, 1300, 65, 0, 935},
  };
  // Indices are written as text before D5DefaultIndices, so only the untyped ones become '1.00'.
  // The first call with 0 comes before the columns left in the order typed.
  for (const Case& k : cases) {
    Element e = Activity("D5", k.cols);
    e.A_COEF = AgriculturalIndices(r, false, false, 0);
    for (const auto& [which, text] : k.indices) e.Part(kD5IndexParts[which]) = text;
    D5DefaultIndices(e);
    F_EMPRD51(e, 0);
    AgriculturalFigures f;
    for (int left : k.left) f = F_EMPRD51(e, left);
    EXPECT_DOUBLE_EQ(e.Col(a::kPreviousYield), k.previous) << k.name;
    EXPECT_DOUBLE_EQ(e.Col(a::kCorrectedYield), k.corrected) << k.name;
    EXPECT_DOUBLE_EQ(e.Col(a::kGeneralReduction), k.general) << k.name;
    EXPECT_DOUBLE_EQ(e.Col(a::kYoungFarmerReduction), k.young) << k.name;
    EXPECT_DOUBLE_EQ(e.Col(a::kNetYield), k.net) << k.name;
  }
}

TEST(ActivityYieldTest, BlankIndicesBecomeOne) {
  Element e = Activity("D5", {});
  // Only the index typed as 0.90 survives. The other six are blank, read as 0, and become '1.00'.
  e.Part(kD5IndexParts[1]) = "0.90";
  D5DefaultIndices(e);
  for (int which = 0; which < 7; ++which)
    EXPECT_EQ(e.Part(kD5IndexParts[which]), which == 1 ? "0.90" : "1.00") << which;
}

}  // namespace
}  // namespace libratex::entry
