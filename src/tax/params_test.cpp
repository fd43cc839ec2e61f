/*
 * Checks region lookup, the mapping between element days and dates for 2017, and DBF date parsing,
 * with emphasis on gaps, bounds and malformed text.
 */
#include "tax/params.h"

#include <gtest/gtest.h>

namespace libratex::tax {
namespace {

TEST(ParamsTest, RegionTable) {
  // Zero, the gaps 14 and 15, negatives and large codes are all absent from the table.
  for (int code : {0, 14, 15, 22, -1, 99}) EXPECT_EQ(FindRegion(code), nullptr) << code;
  ASSERT_NE(FindRegion(9), nullptr);
  EXPECT_EQ(FindRegion(9)->name,
            "CATALU\xA5"
            "A");
  // Code 18 uses scale 20 yet is resident. Code 21 is non-resident and keeps its own scale.
  EXPECT_EQ(FindRegion(18)->scale, 20);
  EXPECT_FALSE(FindRegion(18)->non_resident);
  EXPECT_TRUE(FindRegion(21)->non_resident);
  EXPECT_EQ(FindRegion(21)->scale, 21);
  EXPECT_TRUE(FindRegion(8)->caps_da_deductions);
  EXPECT_EQ(RegionsEnd() - RegionsBegin(), 19);
}

TEST(ParamsTest, PeriodAndElementDays) {
  EXPECT_EQ(kParams2017.PeriodDays(), 365);
  EXPECT_EQ(ElementDayToDate(0), (Date{2017, 1, 1}));
  EXPECT_EQ(ElementDayToDate(364), (Date{2017, 12, 31}));
  EXPECT_EQ(ElementDayToDate(-1), (Date{2016, 12, 31}));
  // 365 days of 2017, plus 31 for January and 28 for February, gives 424.
  EXPECT_EQ(DateToElementDay(Date{2018, 3, 1}), 424);
  // 1e12 is past the 200-year limit, so it yields an empty date instead of overflowing.
  EXPECT_TRUE(ElementDayToDate(1e12).empty());
}

TEST(ParamsTest, DbfDates) {
  EXPECT_TRUE(ParseDbfDate("20170229").empty());
  EXPECT_EQ(ParseDbfDate("20160229"), (Date{2016, 2, 29}));
  EXPECT_EQ(ParseDbfDate("19700517"), (Date{1970, 5, 17}));
  // Covers empty text, spaces, seven digits, month 13, letters and day 00.
  for (const char* bad : {"", "        ", "2017013", "20171301", "2017AB01", "20170100"}) {
    EXPECT_TRUE(ParseDbfDate(bad).empty()) << bad;
  }
}

}  // namespace
}  // namespace libratex::tax
