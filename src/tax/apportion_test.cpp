#include "tax/apportion.h"

#include <gtest/gtest.h>

#include <string>

namespace libratex::tax {
namespace {

// Contributions of one kind for up to three declarants.
struct Row {
  PersonVector Liquidation::*array;
  double person[3];
};

struct Case {
  const char* name;
  Variant variant;
  double slot;
  Row rows[4];
  double dedu[3];      // A_DEDU, read by the general variant only
  double expected[8];  // A_PROV entries 1..8
};

Liquidation Build(const Case& c) {
  Liquidation liq;
  liq.ResetPersons(3);
  liq.A_LIQUI[SlotOf(c.variant)] = c.slot;
  for (const Row& row : c.rows) {
    if (row.array == nullptr) continue;
    for (int k = 0; k < 3; ++k) (liq.*row.array)[k + 1] = row.person[k];
  }
  for (int k = 0; k < 3; ++k) liq.A_DEDU[k + 1] = c.dedu[k];
  return liq;
}

using L = Liquidation;

TEST(ApportionTest, SharesTheSlotBetweenTwoPersons) {
  const Case cases[] = {
      // One person: own plan 3000 (A_PLAN) and employer's 1000 (A_PLAN4), slot
      // 4000, limit 8000.  Employer first (entry 1), own plan next (entry 2).
      {"one person, all reduced",
       Variant::kGeneral,
       4000,
       {{&L::A_PLAN4, {1000, 0, 0}}, {&L::A_PLAN, {3000, 0, 0}}},
       {8000, 0, 0},
       {1000, 3000, 0, 0, 0, 0, 0, 0}},
      // One person whose slot is below the contributions (30 % of income):
      // the employer's 1000 first, then 2500 - 1000 of the 3000.
      {"one person, the slot binds",
       Variant::kGeneral,
       2500,
       {{&L::A_PLAN4, {1000, 0, 0}}, {&L::A_PLAN, {3000, 0, 0}}},
       {2500, 0, 0},
       {1000, 1500, 0, 0, 0, 0, 0, 0}},
      // Two persons (declarants 1 and 3; 2 gave nothing) within the slot:
      // each keeps his own, the second person's in entries 3, 8, 4, 6.
      {"two persons within the slot",
       Variant::kGeneral,
       5500,
       {{&L::A_PLAN, {2000, 0, 3000}}, {&L::A_PLAND, {0, 0, 500}}},
       {8000, 0, 8000},
       {0, 2000, 0, 3000, 0, 500, 0, 0}},
      // Two persons over the slot: 1000 + 2000 asked of 1000 left.  First:
      // ROUND(1000 * 1000 / 3000) = 333.33; second: 1000 - 333.33 = 666.67.
      {"two persons over the slot, pro rata",
       Variant::kDisabled,
       1000,
       {{&L::A_PLAN2, {1000, 2000, 0}}},
       {0, 0, 0},
       {0, 333.33, 0, 666.67, 0, 0, 0, 0}},
      // The slot is used up by the first kind (A_PLAN9 1200 + 800 = 2000 of
      // 2000); the second kind (A_PLANP, entries 7/8) gets nothing.
      {"slot used up by the first kind",
       Variant::kDisabled,
       2000,
       {{&L::A_PLAN9, {1200, 800, 0}}, {&L::A_PLANP, {300, 300, 0}}},
       {0, 0, 0},
       {1200, 0, 800, 0, 0, 0, 0, 0}},
      // The personal limit binds: person 1 may take 1500 in all.  Employer
      // 1000 (entry 1) leaves 500 of his limit for his own 2000 (entry 2);
      // person 2, limit 8000, keeps his 1000 (entry 4).  Slot 2500 suffices.
      {"a personal limit binds",
       Variant::kGeneral,
       2500,
       {{&L::A_PLAN4, {1000, 0, 0}}, {&L::A_PLAN1, {2000, 1000, 0}}},
       {1500, 8000, 0},
       {1000, 500, 0, 1000, 0, 0, 0, 0}},
      // Dependency insurance sums A_PLAND and A_PLAND1 into entries 5/6, and
      // the second person's employer share goes to entry 8 (A_PLAN7).
      {"kinds summing two arrays, entries 5-8",
       Variant::kGeneral,
       10000,
       {{&L::A_PLAN7, {0, 400, 0}}, {&L::A_PLAND, {100, 0, 0}}, {&L::A_PLAND1, {200, 0, 0}}},
       {8000, 8000, 0},
       {0, 0, 0, 0, 300, 0, 0, 400}},
      // Protected wealth: two kinds only, A_PLAN0 (1/3) and A_PLAN8 (2/4);
      // 600 + 600 asked of 900: 450 each.  Nothing left for A_PLAN8.
      {"protected wealth, split then nothing left",
       Variant::kProtectedWealth,
       900,
       {{&L::A_PLAN0, {600, 600, 0}}, {&L::A_PLAN8, {100, 0, 0}}},
       {0, 0, 0},
       {450, 0, 450, 0, 0, 0, 0, 0}},
      // Sportsmen: a third person is never considered; 100 / 3 pro rata of
      // 100 asked 300: ROUND(100 * 100 / 300) = 33.33, second 66.67.
      {"sportsmen, third person ignored",
       Variant::kSportsmen,
       100,
       {{&L::A_PLANM, {100, 200, 700}}},
       {0, 0, 0},
       {33.33, 0, 66.67, 0, 0, 0, 0, 0}},
      {"nobody contributed", Variant::kGeneral, 500, {}, {0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Provision prov = Apportion(Build(c), c.variant);
    for (int e = 1; e <= 8; ++e) EXPECT_DOUBLE_EQ(prov[e], c.expected[e - 1]) << "entry " << e;
  }
}

TEST(ApportionTest, PersonsAreTheFirstTwoWithContributions) {
  Liquidation liq;
  liq.ResetPersons(4);
  liq.A_PLAN8[2] = 10;  // protected wealth only: not a plan contributor
  liq.A_PLAN3[3] = 20;
  liq.A_PLAND1[4] = 30;
  EXPECT_EQ(PersonsOf(liq, Variant::kGeneral).first, 4);
  EXPECT_EQ(PersonsOf(liq, Variant::kGeneral).second, 0);
  EXPECT_EQ(PersonsOf(liq, Variant::kDisabled).first, 3);
  EXPECT_EQ(PersonsOf(liq, Variant::kProtectedWealth).first, 2);
}

}  // namespace
}  // namespace libratex::tax
