/*
 * Checks the welfare caps, the savings offsetting and the general offsetting on small hand-built
 * liquidations, mostly in table form. Each case sets only the inputs it needs and compares the
 * outputs in the per-person arrays and the A_LIQUI slots. The expected values follow from the 8000
 * general cap, the 5000 dependency cap, the 30 % income share and the 20 % and 25 % offsetting
 * shares.
 */
#include "tax/welfare.h"

#include <gtest/gtest.h>

namespace libratex::tax {
namespace {

// One person with income I (work) and the given contributions.
Liquidation OnePerson(double income) {
  // Work income only; A_EMP stays at its reset value.
  Liquidation liq;
  liq.ResetPersons(1);
  liq.A_TRA_REG[1] = income;
  return liq;
}

TEST(WelfareLimitsTest, GeneralContributions) {
  struct Case {
    const char* name;
    double income, own, employer, dependency, employer_dependency;
    double dedu;
  };
  // Second case: dependency 6000 is cut to 5000 and added to the 8000, giving 13000, well under 30
  // % of 100000. Third case: employer dependency gets 5000 less 3000, which is 2000.
  const Case cases[] = {
      {"9000 capped at 8000 then at 30 % of 20000", 20000, 9000, 0, 0, 0, 6000},
      {"dependency insurance on top of the 8000", 100000, 8000, 0, 6000, 0, 13000},
      {"employer dependency shares the 5000", 100000, 0, 0, 3000, 4000, 5000},
      {"employer and own plans share the 8000", 100000, 5000, 5000, 0, 0, 8000},
      {"30 % of the income", 10000, 8000, 0, 0, 0, 3000},
      {"negative income: nothing", -1, 8000, 0, 0, 0, 0},
      {"no income: nothing", 0, 8000, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Liquidation liq = OnePerson(c.income);
    liq.A_PLAN4[1] = c.own;
    liq.A_PLAN1[1] = c.employer;
    liq.A_PLAND[1] = c.dependency;
    liq.A_PLAND1[1] = c.employer_dependency;
    WelfareLimits(liq);
    EXPECT_DOUBLE_EQ(liq.A_DEDU[1], c.dedu) << c.name;
    // With one person, the return-wide general total equals that person's A_DEDU.
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[kWelfareReduction], c.dedu) << c.name;
  }
}

TEST(WelfareLimitsTest, ThirtyPercentIsRoundedToCents) {
  // Income 1000.05 gives a 30 % share of 300.015, which must round to cents before it caps the
  // 8000.
  Liquidation liq = OnePerson(1000.05);
  liq.A_PLAN4[1] = 8000;
  WelfareLimits(liq);
  EXPECT_DOUBLE_EQ(liq.A_DEDU[1], 300.02);  // 300.015 -> 300.02
}

TEST(WelfareLimitsTest, DisabledPlansShareTheirCapWithTheGeneralOnes) {
  // PLAN9 20000 leaves 4250 of the 24250 disabled cap for PLAN2, and then nothing for the 8000
  // general plans.
  Liquidation liq = OnePerson(200000);
  liq.A_PLAN9[1] = 20000;
  liq.A_PLAN2[1] = 6000;
  liq.A_PLAN4[1] = 8000;
  WelfareLimits(liq);
  EXPECT_DOUBLE_EQ(liq.A_PLAN2[1], 4250);
  EXPECT_DOUBLE_EQ(liq.A_DEDU[1], 0);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kDisabledWelfareReduction], 24250);
}

TEST(WelfareLimitsTest, SportsmenAreCappedByIncomeOnlyWhenItIsPositive) {
  // Income -5000 skips the income cap: PLANM 30000 falls to the 24250 cap, and PLAN6 gets nothing.
  Liquidation neg = OnePerson(-5000);
  neg.A_PLANM[1] = 30000;
  neg.A_PLAN6[1] = 1000;
  WelfareLimits(neg);
  EXPECT_DOUBLE_EQ(neg.A_LIQUI[kSportsmenReduction], 24250);
  EXPECT_DOUBLE_EQ(neg.A_DEDU[1], 0);

  // Income 5000: PLANM 4000 fits, PLAN6 is cut to 5000 less 4000, which is 1000.
  Liquidation pos = OnePerson(5000);
  pos.A_PLANM[1] = 4000;
  pos.A_PLAN6[1] = 3000;
  WelfareLimits(pos);
  EXPECT_DOUBLE_EQ(pos.A_PLANM[1], 4000);
  EXPECT_DOUBLE_EQ(pos.A_PLAN6[1], 1000);
  EXPECT_DOUBLE_EQ(pos.A_LIQUI[kSportsmenReduction], 5000);
}

// Each person's 8000 plus 3000 protected assets hits the 10000 per-person cap, and the two 10000
// totals are cut again to 10000 for the return. Relatives' plans of 7000 plus 7000 hit 10000 per
// person, and their 20000 total stays under the disabled cap.
TEST(WelfareLimitsTest, PerPersonAndFamilyCaps) {
  Liquidation liq;
  liq.ResetPersons(2);
  for (int k = 1; k <= 2; ++k) {
    liq.A_TRA_REG[k] = 50000;
    liq.A_PLAN0[k] = 8000;  // protected assets
    liq.A_PLAN8[k] = 3000;
    liq.A_PLAN5[k] = 3000;  // spouse's plans
    liq.A_PLANP[k] = 7000;  // relatives' plans for a disabled person
    liq.A_PLAN3[k] = 7000;
  }
  WelfareLimits(liq);
  EXPECT_DOUBLE_EQ(liq.A_PLAN8[1], 2000);
  EXPECT_DOUBLE_EQ(liq.A_PLAN3[2], 3000);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kProtectedAssetsReduction], 10000);  // the family's total
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kSpouseWelfareReduction], 5000);     // 2500 each
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kDisabledWelfareReduction], 20000);
}

// Savings offsetting from the accumulated gains, losses and income.
Liquidation Savings(double gains, double losses, double income) {
  Liquidation liq;
  liq.A_LIQUI[kSavingsGains] = gains;
  liq.A_LIQUI[kSavingsLosses] = losses;
  liq.A_LIQUI[kSavingsCapitalNet] = income;
  // Forms the gains balance floored at 0, the precondition SavingsOffsetting states.
  liq.A_LIQUI[kSavingsGainsBalance] = gains > losses ? gains - losses : 0;
  return liq;
}

TEST(SavingsOffsettingTest, TwentyPercentEachWay) {
  // Gains 1000 and income -2000: only 20 % of 1000, which is 200, offsets, so the base is 800.
  Liquidation a = Savings(1000, 0, -2000);
  SavingsOffsetting(a);
  EXPECT_DOUBLE_EQ(a.A_LIQUI[kIncomeLossOnGains], 200);
  EXPECT_DOUBLE_EQ(a.A_LIQUI[kSavingsTaxableBase], 800);

  // A gains balance of -2000 against income 1000 is limited to 20 % of the income, which is 200.
  Liquidation b = Savings(0, 2000, 1000);
  SavingsOffsetting(b);
  EXPECT_DOUBLE_EQ(b.A_LIQUI[kGainsLossOnIncome], 200);
  EXPECT_DOUBLE_EQ(b.A_LIQUI[kSavingsTaxableBase], 800);

  // A loss of 50 is under the 200 share, so it offsets in full.
  Liquidation c = Savings(500, 0, -50);  // loss below the 20 %
  SavingsOffsetting(c);
  EXPECT_DOUBLE_EQ(c.A_LIQUI[kIncomeLossOnGains], 50);
  EXPECT_DOUBLE_EQ(c.A_LIQUI[kSavingsTaxableBase], 450);
}

TEST(SavingsOffsettingTest, EarlierYearsInOrder) {
  // Gains 1000 absorb 147 (300) then 185 (900 -> 700 of it); 146 gets nothing.
  Liquidation liq = Savings(1000, 0, 0);
  // After 300 and 700 are applied, the gains are spent, so slot 146 keeps its 100 and the base is
  // 0.
  liq.A_LIQUI[147] = 300;
  liq.A_LIQUI[185] = 900;
  liq.A_LIQUI[146] = 100;
  SavingsOffsetting(liq);
  const auto& L = liq.A_LIQUI;
  EXPECT_DOUBLE_EQ(L[147], 300);
  EXPECT_DOUBLE_EQ(L[kApplied185OnGains], 700);
  EXPECT_DOUBLE_EQ(L[185], 200);
  EXPECT_DOUBLE_EQ(L[kApplied146OnGains], 0);
  EXPECT_DOUBLE_EQ(L[146], 100);
  EXPECT_DOUBLE_EQ(L[kSavingsTaxableBase], 0);
}

TEST(SavingsOffsettingTest, CrossOffsetsShareTheTwentyPercent) {
  // Income -100 takes 100 of the 20 % of 2000 (400); 152 then gets 300.
  Liquidation liq = Savings(2000, 0, -100);
  liq.A_LIQUI[152] = 1000;
  liq.A_LIQUI[222] = 1000;
  SavingsOffsetting(liq);
  const auto& L = liq.A_LIQUI;
  EXPECT_DOUBLE_EQ(L[kIncomeLossOnGains], 100);
  EXPECT_DOUBLE_EQ(L[kApplied152OnGains], 300);
  EXPECT_DOUBLE_EQ(L[kApplied222OnGains], 0);
  EXPECT_DOUBLE_EQ(L[152], 700);
  EXPECT_DOUBLE_EQ(L[kSavingsTaxableBase], 1600);

  // Positive income 1000: 146 against the income is limited to 200 less 192.
  Liquidation inc = Savings(0, 50, 1000);
  inc.A_LIQUI[146] = 500;
  inc.A_LIQUI[221] = 500;
  SavingsOffsetting(inc);
  EXPECT_DOUBLE_EQ(inc.A_LIQUI[kGainsLossOnIncome], 50);
  EXPECT_DOUBLE_EQ(inc.A_LIQUI[kApplied146OnIncome], 150);
  EXPECT_DOUBLE_EQ(inc.A_LIQUI[kApplied221OnIncome], 0);
  EXPECT_DOUBLE_EQ(inc.A_LIQUI[kSavingsTaxableBase], 800);
}

TEST(SavingsOffsettingTest, NegativeCarryForwardAppliesNothing) {
  Liquidation liq = Savings(1000, 0, 0);
  // A negative amount is floored to nothing applied and cannot raise the gains.
  liq.A_LIQUI[185] = -300;
  SavingsOffsetting(liq);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kApplied185OnGains], 0);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kSavingsTaxableBase], 1000);
}

Liquidation General(double income, double gains, double losses, double prior) {
  Liquidation liq;
  liq.A_LIQUI[kGeneralIncome] = income;
  liq.A_LIQUI[kGeneralGainsF2] = gains;
  liq.A_LIQUI[kGeneralLosses] = losses;
  liq.A_LIQUI[kGeneralGainsBalance] = gains - losses;
  liq.A_LIQUI[kPriorGeneralNegative] = prior;
  return liq;
}

TEST(GeneralOffsettingTest, TwentyFivePercentLimit) {
  struct Case {
    const char* name;
    double income, gains, losses, prior;
    double s197, s199, s198, base, remaining145;
  };
  // Second case: the loss of 1000 leaves 1500 of the 2500 share for prior, so 3500 of the 5000
  // remains. Third case: prior takes 3000 from the gains and its last 2000 from the income. Last
  // case: negative income leaves only the 200 against the gains, and the base is -500.
  const Case cases[] = {
      {"losses take the whole 25 %", 10000, 0, 5000, 1000, 0, 2500, 0, 7500, 1000},
      {"losses below 25 %, prior takes the rest", 10000, 0, 1000, 5000, 0, 1000, 1500, 7500, 3500},
      {"prior against gains, then the income", 10000, 3000, 0, 5000, 3000, 0, 2000, 8000, 0},
      {"no income: nothing against it", 0, 0, 5000, 1000, 0, 0, 0, 0, 1000},
      {"negative income", -500, 200, 0, 1000, 200, 0, 0, -500, 800},
  };
  for (const Case& c : cases) {
    Liquidation liq = General(c.income, c.gains, c.losses, c.prior);
    GeneralOffsetting(liq);
    const auto& L = liq.A_LIQUI;
    EXPECT_DOUBLE_EQ(L[kApplied145OnGains], c.s197) << c.name;
    EXPECT_DOUBLE_EQ(L[kGeneralLossOnIncome], c.s199) << c.name;
    EXPECT_DOUBLE_EQ(L[kApplied145OnIncome], c.s198) << c.name;
    EXPECT_DOUBLE_EQ(L[kGeneralTaxableBase], c.base) << c.name;
    EXPECT_DOUBLE_EQ(L[kPriorGeneralNegative], c.remaining145) << c.name;
    EXPECT_GE(L[kGeneralGainsBalance], 0) << c.name;
  }
}

}  // namespace
}  // namespace libratex::tax
