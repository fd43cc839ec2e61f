#include "tax/scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/money.h"

namespace libratex::tax {
namespace {

// The published tables give the quota at each bound as the sum of the full
// (unrounded) bracket taxes below it, rounded to cents once.  Recomputing that
// sum catches a mistyped bound, quota or rate in any table.
TEST(ScaleTables, QuotaAtEveryBoundFollowsFromTheBracketsBelow) {
  for (const ScaleTable* table : AllScaleTables()) {
    SCOPED_TRACE(std::string(table->name));
    ASSERT_FALSE(table->brackets.empty());
    EXPECT_EQ(table->brackets.front().lower, 0.0);
    EXPECT_EQ(table->brackets.front().quota, 0.0);
    long double exact = 0;
    for (std::size_t i = 1; i < table->brackets.size(); ++i) {
      const Bracket& prev = table->brackets[i - 1];
      const Bracket& cur = table->brackets[i];
      EXPECT_GT(cur.lower, prev.lower) << "bracket " << i;
      EXPECT_GT(cur.rate, prev.rate) << "bracket " << i;
      exact += (static_cast<long double>(cur.lower) - prev.lower) * prev.rate;
      EXPECT_DOUBLE_EQ(Round2(static_cast<double>(exact)), cur.quota) << "bracket " << i;
    }
  }
}

// The top bracket has no bound above it to check its rate against, so the
// published 2017 top rates and bracket counts are listed here on their own.
TEST(ScaleTables, TopRatesAndBracketCounts) {
  struct Expected {
    int number;
    std::size_t brackets;
    double top_rate;
  } expected[] = {
      {0, 5, 0.225},  {1, 8, 0.255},  {2, 10, 0.25}, {3, 8, 0.255},   {4, 9, 0.25},
      {5, 6, 0.24},   {6, 7, 0.255},  {7, 5, 0.225}, {8, 5, 0.215},   {9, 6, 0.255},
      {10, 9, 0.25},  {11, 7, 0.225}, {12, 5, 0.21}, {13, 5, 0.235},  {16, 7, 0.255},
      {17, 8, 0.255}, {20, 5, 0.225}, {21, 2, 0.45}, {100, 3, 0.115}, {101, 3, 0.23},
  };
  ASSERT_EQ(AllScaleTables().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ScaleTable& t = *AllScaleTables()[i];
    EXPECT_EQ(t.number, expected[i].number);
    EXPECT_EQ(t.brackets.size(), expected[i].brackets) << t.name;
    EXPECT_DOUBLE_EQ(t.brackets.back().rate, expected[i].top_rate) << t.name;
  }
}

// Figures worked out by hand from the 2017 state scale and savings scale.
struct ScaleCase {
  const char* what;
  const ScaleTable* table;
  double base;
  double quota;
};

class ScaleCases : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleCases, Quota) {
  const ScaleCase& c = GetParam();
  EXPECT_DOUBLE_EQ(ApplyBrackets(*c.table, c.base).quota, c.quota) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Published2017, ScaleCases,
    ::testing::Values(ScaleCase{"state at the first bound", &StateScale(), 12450.00, 1182.75},
                      // 0.01 x 12 % rounds to 0.00.
                      ScaleCase{"state one cent above", &StateScale(), 12450.01, 1182.75},
                      ScaleCase{"state at 20200", &StateScale(), 20200.00, 2112.75},
                      // 0.10 x 15 % = 0.015, a half cent rounded away from zero,
                      // although 20200.10 is not exact in binary.
                      ScaleCase{"state at 20200.10", &StateScale(), 20200.10, 2112.77},
                      // 5.00 x 13.3 % = 0.665 above Madrid's 17707.20.
                      ScaleCase{"Madrid at 17712.20", RegionalScale(12), 17712.20, 1772.23},
                      ScaleCase{"state at 35200", &StateScale(), 35200.00, 4362.75},
                      ScaleCase{"state at 60000", &StateScale(), 60000.00, 8950.75},
                      // 8950.75 + 40000 x 22.5 %.
                      ScaleCase{"state at 100000", &StateScale(), 100000.00, 17950.75},
                      // 2112.75 + 6800 x 15 % = 2112.75 + 1020.00.
                      ScaleCase{"state at 27000 (three brackets)", &StateScale(), 27000.00,
                                3132.75},
                      // 12450.01 x 9.5 % = 1182.75095: the Canary first bracket still.
                      ScaleCase{"Canary Islands at 12450.01", RegionalScale(5), 12450.01, 1182.75},
                      ScaleCase{"region 21 at 600000", RegionalScale(21), 600000.00, 144000.00},
                      ScaleCase{"region 21 one euro more", RegionalScale(21), 600001.00, 144000.45},
                      // On the bound the base stays below it: 7791.86 + 16592.80 x 21.5 %
                      // = 7791.86 + 3567.45; one cent above, the table's 11359.32 applies.
                      ScaleCase{"Asturias at 70000", RegionalScale(3), 70000.00, 11359.31},
                      ScaleCase{"Asturias at 70000.01", RegionalScale(3), 70000.01, 11359.32},
                      ScaleCase{"Catalonia at 120000.20", RegionalScale(9), 120000.20, 22358.36},
                      ScaleCase{"negative amount", &StateScale(), -500, 0},
                      ScaleCase{"zero", RegionalScale(1), 0, 0}));

// Every cent of the first 200 euros above each bound of every table, against
// the same figure worked in whole numbers: cents times the rate in units of
// 0.01 %, rounded half away from zero.  Bounds with cents (17707.20, 12450.01)
// are where binary arithmetic would otherwise misplace a half cent.
TEST(ScaleTables, EveryCentAboveEachBoundMatchesExactArithmetic) {
  for (const ScaleTable* table : AllScaleTables()) {
    for (std::size_t i = 0; i < table->brackets.size(); ++i) {
      const Bracket& b = table->brackets[i];
      const long lower = std::lround(b.lower * 100);
      const long quota = std::lround(b.quota * 100);
      const long rate = std::lround(b.rate * 10000);
      const long upper =
          i + 1 < table->brackets.size() ? std::lround(table->brackets[i + 1].lower * 100) : 0;
      for (long n = 1; n <= 20000 && (upper == 0 || lower + n <= upper); ++n) {
        const long cents = lower + n;
        const double base = std::stod(std::to_string(cents / 100) + "." +
                                      (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100));
        const long expected = quota + (n * rate + 5000) / 10000;
        const double got = ApplyBrackets(*table, base).quota;
        ASSERT_EQ(std::lround(got * 100), expected) << table->name << " at " << base;
      }
    }
  }
}

TEST(ScaleTables, RegionMapping) {
  for (int region : {18, 19, 20}) EXPECT_EQ(RegionalScale(region)->number, 20) << region;
  for (int region : {0, 14, 15, 22, -1}) EXPECT_EQ(RegionalScale(region), nullptr) << region;
  for (int region : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 21}) {
    EXPECT_EQ(RegionalScale(region)->number, region);
  }
}

TEST(SavingsScales, BoundsStayInTheLowerBracket) {
  struct Case {
    int region;
    double base, state, regional;
  } cases[] = {
      {1, 6000, 570.00, 570.00},
      {1, 50000, 5190.00, 5190.00},
      // 570 + 1000 x 10.5 % = 675.00.
      {12, 7000, 675.00, 675.00},
      // 5190 + 0.05 x 11.5 % = 5190.00575: the whole figure is rounded.
      {12, 50000.05, 5190.01, 5190.01},
      {20, 50000, 10380.00, 0},
      {21, 6000, 1140.00, 0},
      // 10380 + 10000 x 23 %.
      {20, 60000, 12680.00, 0},
      {7, -1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(StateSavingsQuota(c.region, c.base), c.state) << c.region << " " << c.base;
    EXPECT_DOUBLE_EQ(RegionalSavingsQuota(c.region, c.base), c.regional)
        << c.region << " " << c.base;
  }
}

TEST(ScaleRoutines, WriteTheGivenSlotsOnly) {
  Liquidation liq;
  for (int s : {1, 2, 3, 4}) liq.A_LIQUI[s] = 99;
  EXPECT_TRUE(F_CUO00(27000, 1, 2, 3, 0, liq));
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[1], 3132.75);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[2], 2112.75);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[3], 20200.00);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[4], 99);

  // A negative amount writes 0 into every slot given.
  EXPECT_TRUE(F_CUO12(-10, 1, 2, 3, 4, liq));
  for (int s : {1, 2, 3, 4}) EXPECT_DOUBLE_EQ(liq.A_LIQUI[s], 0) << s;

  EXPECT_TRUE(F_CUO09(20000, 1, 0, 0, 4, liq));
  // 2124.86 + 2292.80 x 14 % = 2124.86 + 320.99.
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[1], 2445.85);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[4], 0.14);
}

}  // namespace
}  // namespace libratex::tax
