/*
 * Checks day numbers against known day counts and a sweep of every valid day from 1700 to 2099. It
 * also checks dBASE date-text parsing and formatting, the Julian-day offset and the tax year's
 * element-day mapping.
 */
#include "base/date.h"

#include <gtest/gtest.h>

#include "base/tax_year.h"

namespace libratex {
namespace {

TEST(DateTest, DayNumbersCountDaysBetweenDates) {
  struct Case {
    Date from, to;
    long days;
  };
  // The pairs around 28 February compare a leap year, a common year, 1900 (not leap) and 2000
  // (leap).
  const Case cases[] = {
      {{1970, 1, 1}, {1970, 1, 1}, 0},     {{2016, 12, 31}, {2017, 12, 31}, 365},
      {{2016, 2, 28}, {2016, 3, 1}, 2},    {{2017, 2, 28}, {2017, 3, 1}, 1},
      {{1900, 2, 28}, {1900, 3, 1}, 1},    {{2000, 2, 28}, {2000, 3, 1}, 2},
      {{1884, 1, 1}, {1970, 1, 1}, 31411}, {{1, 1, 1}, {1970, 1, 1}, 719162},
      {{1969, 12, 31}, {1970, 1, 1}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.to) - DayNumber(c.from), c.days) << c.from.year << " " << c.to.year;
    EXPECT_EQ(DateOfDay(DayNumber(c.from)), c.from);
    EXPECT_EQ(DateOfDay(DayNumber(c.to)), c.to);
  }
  EXPECT_EQ(DayNumber(Date{1970, 1, 1}), 0);
  EXPECT_EQ(DateOfDay(DayNumber(Date{2017, 1, 1}) + 58), (Date{2017, 2, 28}));
}

TEST(DateTest, EveryDayOfFourCenturiesRoundTrips) {
  // 1700-2099 crosses the century years that are and are not leap years.
  long n = DayNumber(Date{1700, 1, 1});
  for (int y = 1700; y < 2100; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= 31; ++d) {
        // Skipping impossible dates makes n advance once per real day, so consecutive dates must
        // get consecutive day numbers.
        if (!ValidDate(y, m, d)) continue;
        ASSERT_EQ(DayNumber(Date{y, m, d}), n) << y << "-" << m << "-" << d;
        ASSERT_EQ(DateOfDay(n), (Date{y, m, d}));
        ++n;
      }
}

TEST(DateTest, DbfDateTexts) {
  EXPECT_EQ(ParseDbfDate("20160229"), (Date{2016, 2, 29}));
  EXPECT_EQ(ParseDbfDate("19700517"), (Date{1970, 5, 17}));
  // Each bad text breaks one rule: too short, a non-digit, month 13, day 0, 29 February of a
  // common year, or year 0.
  for (const char* bad : {"", "        ", "2017013", "20171301", "2017AB01", "20170100", "20170229",
                          "20170230", "00000101", "2017 101"}) {
    EXPECT_TRUE(ParseDbfDate(bad).empty()) << bad;
  }
  EXPECT_EQ(DbfDateText(Date{2017, 1, 5}), "20170105");
  EXPECT_EQ(DbfDateText(Date{}), "        ");
  EXPECT_EQ(DbfDateText(ParseDbfDate("18840101")), "18840101");
}

TEST(DateTest, JulianDayOfTheFirstDay) {
  // dBASE indexes key 1 January 1970 as Julian day 2440588.
  EXPECT_EQ(DayNumber(Date{1970, 1, 1}) + kJulianDayOfDayZero, 2440588);
  EXPECT_EQ(DayNumber(Date{2000, 1, 1}) + kJulianDayOfDayZero, 2451545);
}

TEST(TaxYearTest, PeriodAndElementDays) {
  EXPECT_EQ(kParams2017.PeriodDays(), 365);
  EXPECT_EQ(ElementDayToDate(0), (Date{2017, 1, 1}));
  EXPECT_EQ(ElementDayToDate(364), (Date{2017, 12, 31}));
  EXPECT_EQ(ElementDayToDate(-1), (Date{2016, 12, 31}));
  // 1 March 2018 is the 365 days of 2017 plus 59 days of 2018.
  EXPECT_EQ(DateToElementDay(Date{2018, 3, 1}), 424);
  EXPECT_EQ(DateToElementDay(ElementDayToDate(59)), 59);
  // A count beyond two centuries from the tax year, or NaN, is garbage and gives the empty date.
  EXPECT_TRUE(ElementDayToDate(1e12).empty());
  EXPECT_TRUE(ElementDayToDate(0.0 / 0.0).empty());
}

}  // namespace
}  // namespace libratex
