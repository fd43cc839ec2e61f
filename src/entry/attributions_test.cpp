/*
 * Checks the attribution routines against worked figures. Of builds an element of a named section
 * holding chosen columns. Each test runs F_E3, F_ATRIB or F_ATRIB2 on it and compares the columns
 * they fill.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "entry/elements.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

// The code must be one FindSection knows, because its result is dereferenced unchecked. Columns
// missing from the map keep what EmptyElement gave them.
Element Of(std::string_view code, const std::map<int, double>& cols) {
  Element e = EmptyElement(*tax::FindSection(code));
  for (const auto& [k, v] : cols) e.Col(k) = v;
  return e;
}

TEST(AttributionsTest, ImputedIncomeOfE3AndE5) {
  struct Case {
    std::string code;
    double income, subtracted, imputed;
  };
  // E5 imputes the larger of the difference and 15 % of column 2: 12,000 minus 10,000 gives 2,000,
  // above 1,500. E3 imputes the plain difference, which is negative when column 2 exceeds column
  // 1.
  const Case cases[] = {
      // 500.00 is below 15 % of 10,000.00.
      {"E5", 10500, 10000, 1500}, {"E5", 12000, 10000, 2000}, {"E5", 1000, 0, 1000},
      {"E3", 10500, 10000, 500},  {"E3", 1000, 1500, -500},
  };
  for (const Case& k : cases) {
    Element e = Of(k.code, {{1, k.income}, {2, k.subtracted}});
    F_E3(e, k.code == "E5" ? 3 : 2);
    EXPECT_DOUBLE_EQ(e.Col(3), k.imputed) << k.code << " " << k.income;
  }
  Element e2 = Of("E2", {{7, 300}, {8, 20}});
  F_E3(e2, 1);
  EXPECT_DOUBLE_EQ(e2.Col(tax::col::E2::kAlwaysFour), 4);
  EXPECT_DOUBLE_EQ(e2.Col(tax::col::E2::kWithholdingsTotal), 320);
}

namespace c = tax::col::D6;

TEST(AttributionsTest, EntityNetsAndGains) {
  // Real-estate income 10,000.00, expenses 2,000.00, reductions 1,000.00
  // and 500.00 in its window.
  Element e = Of("D6", {{8, 10000}, {9, 2000}, {10, 1000}, {14, 500}});
  F_ATRIB(e, c::kRealEstateExpenses);
  EXPECT_DOUBLE_EQ(e.Col(c::kRealEstateNet), 6500);
  // 9,000 less 1,000, 100, 200, 300 and 400 leaves 7,000.
  e = Of("D6", {{12, 9000}, {13, 1000}, {31, 100}, {32, 200}, {33, 300}, {34, 400}});
  F_ATRIB(e, c::kActivityGross);
  EXPECT_DOUBLE_EQ(e.Col(c::kActivityNet), 7000);
  e = Of("D6", {{2, 500}, {3, 100}, {4, 50}});
  F_ATRIB(e, c::kCapitalGross);
  EXPECT_DOUBLE_EQ(e.Col(c::kCapitalNet), 350);
  // The reduced gain, and column 29 with it; an overwritten column 25 is
  // taken as typed.
  e = Of("D6", {{18, 10000}, {21, 1000}, {22, 500}, {35, 250}, {24, 250}});
  // 10,000 less 1,000, 500, 250 and 250 gives 8,000, which the savings gains receive too.
  F_ATRIB2(e, c::kGain);
  EXPECT_DOUBLE_EQ(e.Col(c::kReducedGain), 8000);
  EXPECT_DOUBLE_EQ(e.Col(c::kSavingsGains), 8000);
  e.Col(c::kReducedGain) = 1234.56;
  F_ATRIB2(e, c::kReducedGain);
  EXPECT_DOUBLE_EQ(e.Col(c::kSavingsGains), 1234.56);
  // Other columns leave both as they are.
  F_ATRIB2(e, c::kSavingsLosses);
  EXPECT_DOUBLE_EQ(e.Col(c::kReducedGain), 1234.56);
}

}  // namespace
}  // namespace libratex::entry
