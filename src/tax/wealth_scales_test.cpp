#include "tax/wealth_scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/money.h"
#include "base/region.h"

namespace libratex::tax {
namespace {

// The quota at each bound must follow from the bracket below it: the quota
// there plus the bracket's width at its rate.  The wealth tables were
// published with each quota rounded on its own, so a bound may stand up to a
// cent (plus the half cent of that rounding) off; a mistyped bound or rate
// moves it by euros (a Balearic bound of 1363739.51 by 335, a Murcian first
// rate of 0.25 % by 16.71).
TEST(WealthScaleTables, QuotaAtEveryBoundFollowsFromTheBracketBelow) {
  for (const ScaleTable* table : AllWealthScaleTables()) {
    SCOPED_TRACE(std::string(table->name));
    ASSERT_EQ(table->brackets.size(), 8u);
    EXPECT_EQ(table->brackets.front().lower, 0.0);
    EXPECT_EQ(table->brackets.front().quota, 0.0);
    EXPECT_EQ(table->on_bound, BoundSide::kUpperBracket);
    for (std::size_t i = 1; i < table->brackets.size(); ++i) {
      const Bracket& prev = table->brackets[i - 1];
      const Bracket& cur = table->brackets[i];
      EXPECT_GT(cur.lower, prev.lower) << "bracket " << i;
      EXPECT_GT(cur.rate, prev.rate) << "bracket " << i;
      const long double expected =
          prev.quota + (static_cast<long double>(cur.lower) - prev.lower) * prev.rate;
      EXPECT_LE(std::fabs(static_cast<double>(expected) - cur.quota), 0.015)
          << "bracket " << i << ": " << static_cast<double>(expected) << " against " << cur.quota;
    }
  }
}

// The regions that the region table says have a wealth scale of their own
// are the ones that get one; every other code, known or not, gets the state
// scale.
TEST(WealthScaleTables, OwnScaleExactlyWhereTheRegionTableSaysSo) {
  const ScaleTable& state = WealthScaleTable(0);
  EXPECT_EQ(state.number, 200);
  for (int code = -1; code <= 22; ++code) {
    const Region* region = FindRegion(code);
    const bool own = region != nullptr && region->wealth_scale == libratex::WealthScale::kOwn;
    const ScaleTable& table = WealthScaleTable(code);
    if (own) {
      EXPECT_EQ(table.number, 200 + code) << code;
    } else {
      EXPECT_EQ(&table, &state) << code;
    }
  }
  EXPECT_EQ(AllWealthScaleTables().size(), 9u);
}

// On every bound of every table the scale gives the published quota, and a
// cent below it the bracket below, worked in whole numbers: the cents of the
// excess times the rate in millionths, rounded half away from zero.  Where a
// published quota stands a cent off the bracket below, only the bound itself
// tells which bracket a base on it takes.
TEST(WealthScaleTables, OnEachBoundTheUpperBracketACentBelowTheLower) {
  for (const ScaleTable* table : AllWealthScaleTables()) {
    for (std::size_t i = 1; i < table->brackets.size(); ++i) {
      const Bracket& prev = table->brackets[i - 1];
      const Bracket& cur = table->brackets[i];
      EXPECT_DOUBLE_EQ(ApplyBrackets(*table, cur.lower).quota, cur.quota)
          << table->name << " on " << cur.lower;
      const long below = std::lround(cur.lower * 100) - 1;
      const long excess = below - std::lround(prev.lower * 100);
      const long rate = std::lround(prev.rate * 1000000);
      const long expected = std::lround(prev.quota * 100) + (excess * rate + 500000) / 1000000;
      const double base = static_cast<double>(below) / 100;
      EXPECT_EQ(std::lround(ApplyBrackets(*table, base).quota * 100), expected)
          << table->name << " at " << base;
    }
  }
}

struct WealthScaleCase {
  const char* what;
  int region;
  double base;
  double quota;
};

// Figures worked by hand: the quota at the bound plus the excess at the
// bracket's rate, the product rounded to cents half away from zero.
TEST(WealthScaleTables, QuotasAtAndAroundTheBounds) {
  const WealthScaleCase cases[] = {
      // A base on a bound takes the bracket that starts there.
      {"state at its first bound", 0, 167129.45, 334.26},
      // 167129.44 x 0.2 % = 334.25888.
      {"state a cent below", 0, 167129.44, 334.26},
      {"state at 1336999.51", 0, 1336999.51, 8523.36},
      // 8523.36 + 963000.49 x 1.3 % (12519.00637).
      {"state at 2300000", 0, 2300000, 21042.37},
      // 334.26 + 132870.55 x 0.3 % (398.61165).
      {"state at 300000", 8, 300000, 732.87},
      // 183670.29 + 1304003.94 x 2.5 % (32600.0985).
      {"state in the top bracket", 12, 12000000, 216270.39},
      // Where the published quota is a cent off the bracket below, the bound
      // decides: the lower bracket would give 29397.26 + 2673999.02 x 1.97 %
      // = 82075.04, the table says 82075.05.
      {"Asturias on its sixth bound", 3, 5347998.03, 82075.05},
      // ... and a cent below the bound the lower bracket gives 82075.04.
      {"Asturias a cent below", 3, 5347998.02, 82075.04},
      // 501.39 + 167123.43 x 0.45 % = 1253.45; the bound itself is 1253.44.
      {"Extremadura on its second bound", 10, 334252.88, 1253.44},
      {"Extremadura a cent below", 10, 334252.87, 1253.45},
      // 2632.21 + 621500.25 x 0.945 % (5873.177).
      {"Catalonia at 1290000", 9, 1290000, 8505.39},
      // Galicia's third bound a cent above Andalusia's.
      {"Galicia on its second bound", 11, 334252.88, 1002.76},
      {"Andalusia on its second bound", 1, 334252.88, 1002.75},
      // 167129.45 x 0.24 % = 401.11 (0.25 % would give 417.82).
      {"Murcia a cent below its first bound", 13, 167129.44, 401.11},
      // 3528.67 + 654869.75 x 1.24 % (8120.3849) up to the true bound ...
      {"Balearic at 1336739.50", 4, 1336739.50, 11649.05},
      {"Balearic on its fourth bound", 4, 1336739.51, 11649.06},
      // ... and above it the 1.79 % rate: 11649.06 + 13260.49 x 1.79 %.
      {"Balearic at 1350000", 4, 1350000, 11886.42},
      // 1036.18 + 65747.12 x 0.62 % (407.632144).
      {"Valencia at 400000", 17, 400000, 1443.81},
      // Regions 18 to 21 are not wealth regions of their own.
      {"code 20 on the state scale", 20, 300000, 732.87},
      {"zero base", 9, 0, 0},
      {"negative base", 0, -10, 0},
  };
  for (const WealthScaleCase& c : cases) {
    EXPECT_DOUBLE_EQ(ApplyBrackets(WealthScaleTable(c.region), c.base).quota, c.quota) << c.what;
  }
}

}  // namespace
}  // namespace libratex::tax
