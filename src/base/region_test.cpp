/*
 * Checks that lookup finds exactly the tabled codes and that the table is strictly ascending, with
 * non-empty names and short names of at most 20 bytes. It also checks the flags the computation
 * reads.
 */
#include "base/region.h"

#include <gtest/gtest.h>

namespace libratex {
namespace {

TEST(RegionTest, KnownCodesOnly) {
  for (int code : {0, 14, 15, 22, -1, 99}) EXPECT_EQ(FindRegion(code), nullptr) << code;
  int previous = 0;
  for (const Region& r : Regions()) {
    EXPECT_GT(r.code, previous) << "table in code order";
    previous = r.code;
    // Pointer identity: FindRegion must return the table row itself, not a copy.
    EXPECT_EQ(FindRegion(r.code), &r);
    EXPECT_FALSE(r.name.empty());
    EXPECT_FALSE(r.short_name.empty());
    EXPECT_LE(r.short_name.size(), 20u) << r.code;
  }
  EXPECT_EQ(Regions().size(), 19u);
}

TEST(RegionTest, WhatTheScreensAndTheComputationRead) {
  ASSERT_NE(FindRegion(9), nullptr);
  EXPECT_EQ(FindRegion(9)->name,
            "CATALU\xA5"
            "A");
  EXPECT_EQ(FindRegion(9)->short_name,
            "CATALU\xA5"
            "A");
  EXPECT_EQ(FindRegion(17)->short_name, "C. VALENCIANA");
  // Ceuta takes the non-resident scale yet stays resident.
  EXPECT_EQ(FindRegion(18)->scale, 20);
  EXPECT_FALSE(FindRegion(18)->non_resident);
  EXPECT_TRUE(FindRegion(21)->non_resident);
  EXPECT_EQ(FindRegion(21)->scale, 21);
  EXPECT_TRUE(FindRegion(8)->caps_da_deductions);
}

}  // namespace
}  // namespace libratex
