/*
 * Checks that RoundTo rounds half away from zero on the written decimal value rather than the
 * binary one, and that products round at their own step. It also checks that TruncTo cuts without
 * rounding and that non-finite input gives 0.
 */
#include "base/money.h"

#include <gtest/gtest.h>

namespace libratex {
namespace {

struct RoundCase {
  double in;
  int decimals;
  double out;
};

TEST(MoneyTest, RoundsHalfAwayFromZeroOnTheDecimalValue) {
  // Values such as 1.005 and 2.675 are stored just below the half, so a plain binary rounding
  // would go down; 1.0049 stays below the half.
  const RoundCase cases[] = {
      {1.005, 2, 1.01},
      {-1.005, 2, -1.01},
      {2.675, 2, 2.68},
      {1.015, 2, 1.02},
      {0.125, 2, 0.13},
      {-0.125, 2, -0.13},
      {1.0049, 2, 1.0},
      {1.00499999, 2, 1.0},
      {0.095 * 12.345, 2, 1.17},
      {1234567.895, 2, 1234567.9},
      {0.5, 0, 1},
      {-0.5, 0, -1},
      {2.5, 0, 3},
      {14450.005, 2, 14450.01},
      {0.045, 2, 0.05},
      {0.0, 2, 0.0},
      {100, 2, 100},
      {0.1 + 0.2, 2, 0.3},
      {8.325, 2, 8.33},
      {1.1172775, 6, 1.117278},
      {3000 * 0.19, 2, 570},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(RoundTo(c.in, c.decimals), c.out) << c.in << " to " << c.decimals;
  }
}

TEST(MoneyTest, ProductsRoundAtTheStepThatFormsThem) {
  // 0.095 × 12.345 = 1.172775 exactly; to four places that is a half.
  EXPECT_DOUBLE_EQ(RoundTo(0.095 * 12.345, 4), 1.1728);
  EXPECT_DOUBLE_EQ(MulRound2(1234.57, 0.5), 617.29);
  EXPECT_DOUBLE_EQ(MulRound2(-1234.57, 0.5), -617.29);
  EXPECT_DOUBLE_EQ(MulRound2(20.1, 0.15), 3.02);  // 3.015
}

TEST(MoneyTest, TruncatesWithoutRounding) {
  // 23.459999 stays 23.45 although it is within a millionth of 23.46.
  EXPECT_DOUBLE_EQ(TruncTo(23.459999, 2), 23.45);
  EXPECT_DOUBLE_EQ(TruncTo(0.29, 2), 0.29);  // 0.28999999... in binary
  EXPECT_DOUBLE_EQ(TruncTo(-4.567, 2), -4.56);
  EXPECT_DOUBLE_EQ(TruncTo(12.5, 0), 12);
}

TEST(MoneyTest, NonFiniteBecomesZero) {
  EXPECT_EQ(RoundTo(1.0 / 0.0, 2), 0);
  EXPECT_EQ(TruncTo(0.0 / 0.0, 2), 0);
}

}  // namespace
}  // namespace libratex
