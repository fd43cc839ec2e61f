#include "tax/liquidation.h"

#include <gtest/gtest.h>

#include "tax/base_stage.h"
#include "tax/finishing.h"
#include "tax/liquidation_slots.h"
#include "tax/snapshot_fixture.h"

namespace libratex::tax {
namespace {

using testing::FamilyBuilder;

// A person born in 1970 (no age increments); the region goes on every
// record by Individual().
FamilyBuilder Single() {
  FamilyBuilder b(1);
  b.Person(1);
  return b;
}

FamilySnapshot InRegion(FamilyBuilder& b, int region) {
  FamilySnapshot family = b.Build();
  for (ListaRecord& r : family.lista) r.SetNumber("COMUNIDAD", region);
  return family;
}

// Runs the finishing computation and returns the first individual return.
Liquidation Individual(FamilyBuilder& b, int region = 7) {
  FamilySnapshot family = InRegion(b, region);
  FinishResult r = FinishIncomeTax(family);
  return r.declarations.at(0).liq;
}

// Work income: col 4 gross, col 10 social security (a deductible expense).
// C1 col 8 is savings interest, C2 col 8 general-base capital income.
struct WorkCase {
  const char* what;
  double gross;
  double savings;
  double reduction;  // slot 7
  double allowance;  // slot 153
  double net;        // slot 6 afterwards
};

TEST(Liquidation, ReductionForObtainingWorkIncome) {
  const WorkCase cases[] = {
      {"full reduction", 11250, 0, 3700, 2000, 5550},
      // 3700 - 1750 x 1.15625 = 3700 - 2023.44.
      {"phase-out", 13000, 0, 1676.56, 2000, 9323.44},
      // 3700 - 0.16 x 1.15625 = 3700 - 0.185, a half cent rounded away from
      // zero: 3700 - 0.19.
      {"half cent in the phase-out", 11250.16, 0, 3699.81, 2000, 5550.35},
      // 3700 - 3200 x 1.15625 = 0.
      {"end of the phase-out", 14450, 0, 0, 2000, 12450},
      {"above it", 14450.01, 0, 0, 2000, 12450.01},
      // Other income: BASEGEN + BASEESP less the work income net of the
      // allowance, here just the savings.
      {"other income at the limit", 11250, 6500, 3700, 2000, 5550},
      {"other income above it", 11250, 6500.01, 0, 2000, 9250},
      // The allowance takes the whole net, nothing is left for the reduction.
      {"small net", 1500, 0, 0, 1500, 0},
      // The reduction takes what the allowance left.
      {"reduction cut to the net", 4000, 0, 2000, 2000, 0},
  };
  for (const WorkCase& c : cases) {
    FamilyBuilder b = Single();
    b.Element(1, "A ", {{4, c.gross}});
    if (c.savings > 0) b.Element(1, "C1", {{8, c.savings}});
    Liquidation liq = Individual(b);
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[kWorkReduction], c.reduction) << c.what;
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[kOtherWorkExpenses], c.allowance) << c.what;
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[kNetWorkIncome], c.net) << c.what;
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[kGeneralIncome], c.net) << c.what;
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[kGeneralTaxableBase], c.net) << c.what;
  }
}

TEST(Liquidation, AnnuitiesForChildrenAreTaxedApartBelowTheBase) {
  // Annuities equal to the base: taxed with the rest, no increase of the
  // minimum.  3000 x 9.5 % = 285.00 on both the base and the minimum.
  FamilyBuilder low = Single();
  low.Element(1, "C2", {{8, 3000}}).Element(1, "J3", {{1, 3000}});
  Liquidation a = Individual(low);
  EXPECT_DOUBLE_EQ(a.A_LIQUI[kStateQuotaAnnuities], 0);
  EXPECT_DOUBLE_EQ(a.A_LIQUI[kStateQuotaGeneral], 285.00);
  EXPECT_DOUBLE_EQ(a.A_LIQUI[kStateQuotaOnMinimum], 285.00);
  EXPECT_DOUBLE_EQ(a.A_LIQUI[kFullQuota], 0);

  // Base 30000: 285.00 on the annuities, the scale on 27000 (2112.75 +
  // 6800 x 15 % = 3132.75) and on the minimum plus 1980 (7530 x 9.5 % =
  // 715.35).  Region 7 uses the same figures, so the full quota is twice
  // 285.00 + 3132.75 - 715.35 = 2 x 2702.40.
  FamilyBuilder high = Single();
  high.Element(1, "C2", {{8, 30000}}).Element(1, "J3", {{1, 3000}});
  Liquidation b = Individual(high);
  const auto& v = b.A_LIQUI;
  EXPECT_DOUBLE_EQ(v[kStateQuotaAnnuities], 285.00);
  EXPECT_DOUBLE_EQ(v[slot::kStateLowerQuotaAnnuities], 0);
  EXPECT_DOUBLE_EQ(v[slot::kStateRateAnnuities], 0.095);
  EXPECT_DOUBLE_EQ(v[kStateQuotaGeneral], 3132.75);
  EXPECT_DOUBLE_EQ(v[slot::kStateLowerQuotaGeneral], 2112.75);
  EXPECT_DOUBLE_EQ(v[slot::kStateLowerBound], 20200);
  EXPECT_DOUBLE_EQ(v[slot::kStateRateGeneral], 0.15);
  EXPECT_DOUBLE_EQ(v[kStateQuotaOnMinimum], 715.35);
  EXPECT_DOUBLE_EQ(v[kRegionalQuotaAnnuities], 285.00);
  EXPECT_DOUBLE_EQ(v[kRegionalQuotaGeneral], 3132.75);
  EXPECT_DOUBLE_EQ(v[kRegionalQuotaOnMinimum], 715.35);
  EXPECT_DOUBLE_EQ(v[kFullQuota], 5404.80);
  // 2702.40 / 30000 = 9.008 %, truncated.
  EXPECT_DOUBLE_EQ(b.MTIPMEDA, 9.00);
  EXPECT_DOUBLE_EQ(b.MTIPMEDC, 18.01);
}

TEST(Liquidation, JointReductionLargerThanTheGeneralBase) {
  // 1000 of the 3400 reduce the general base, 2400 the savings base.
  FamilyBuilder b(1);
  b.Person(1).Person(2).Couple();
  b.Element(1, "C2", {{8, 1000}}).Element(1, "C1", {{8, 5000}});
  FamilySnapshot family = InRegion(b, 7);
  FinishResult r = FinishIncomeTax(family);
  ASSERT_TRUE(r.hasJoint);
  const DeclarationResult& joint = r.declarations.back();
  ASSERT_TRUE(joint.joint);
  const auto& v = joint.liq.A_LIQUI;
  EXPECT_DOUBLE_EQ(v[kJointReductionClaimed], 3400);
  EXPECT_DOUBLE_EQ(v[kJointReductionGeneral], 1000);
  EXPECT_DOUBLE_EQ(v[kJointReductionSavings], 2400);
  EXPECT_DOUBLE_EQ(v[kGeneralLiquidableBase], 0);
  EXPECT_DOUBLE_EQ(v[kSavingsLiquidableBase], 2600);
  // The minimum does not fit the general base and goes to the savings one.
  EXPECT_DOUBLE_EQ(v[kStateMinimumGeneral], 0);
  EXPECT_DOUBLE_EQ(v[kStateMinimumSavings], 2600);
  EXPECT_DOUBLE_EQ(v[kStateQuotaSavings], 247.00);
  EXPECT_DOUBLE_EQ(v[slot::kStateSavingsQuotaOnMinimum], 247.00);
  EXPECT_DOUBLE_EQ(v[kFullQuota], 0);
}

TEST(Liquidation, NonResidentPaysTheWholeTaxToTheState) {
  // Base 30000: 3582.75 (2112.75 + 9800 x 15 %) twice, less the minimum's
  // 527.25 twice; the savings base of 1000 at 19 %.
  FamilyBuilder b = Single();
  b.Element(1, "C2", {{8, 30000}}).Element(1, "C1", {{8, 1000}});
  Liquidation liq = Individual(b, 20);
  const auto& v = liq.A_LIQUI;
  EXPECT_DOUBLE_EQ(v[kStateQuotaGeneral], 7165.50);
  EXPECT_DOUBLE_EQ(v[kStateQuotaOnMinimum], 1054.50);
  EXPECT_DOUBLE_EQ(v[kRegionalQuotaGeneral], 0);
  EXPECT_DOUBLE_EQ(v[kRegionalQuotaOnMinimum], 0);
  EXPECT_DOUBLE_EQ(v[kStateQuotaSavings], 190.00);
  EXPECT_DOUBLE_EQ(v[kRegionalQuotaSavings], 0);
  EXPECT_DOUBLE_EQ(v[kFullQuota], 6301.00);
  EXPECT_DOUBLE_EQ(v[kRegionalLiquidQuota], 0);
  EXPECT_DOUBLE_EQ(v[kStateLiquidQuota], 6301.00);
}

TEST(Liquidation, UnknownRegionHasNoRegionalQuota) {
  FamilyBuilder b = Single();
  b.Element(1, "C2", {{8, 30000}}).Element(1, "C1", {{8, 1000}});
  Liquidation liq = Individual(b, 14);
  const auto& v = liq.A_LIQUI;
  EXPECT_DOUBLE_EQ(v[kStateQuotaGeneral], 3582.75);
  EXPECT_DOUBLE_EQ(v[kRegionalQuotaGeneral], 0);
  EXPECT_DOUBLE_EQ(v[kRegionalQuotaSavings], 0);
  // 3582.75 - 527.25 + 95.00.
  EXPECT_DOUBLE_EQ(v[kFullQuota], 3150.50);
}

TEST(Liquidation, ExemptIncomeWithProgressionRaisesTheRateOnly) {
  // Base 20000 and exempt income 10000 (DC col 9): the scale on 30000 gives
  // 3582.75, less 527.25 on the minimum: 3055.50, an average rate of
  // 0.10185 truncated to 0.1018, times 20000 = 2036.00 (state and region 7).
  FamilyBuilder b = Single();
  b.Element(1, "C2", {{8, 20000}}).Element(1, "DC", {{9, 10000}});
  Liquidation liq = Individual(b);
  const auto& v = liq.A_LIQUI;
  EXPECT_DOUBLE_EQ(v[kExemptWithProgression], 10000);
  EXPECT_DOUBLE_EQ(v[kStateQuotaGeneral], 2036.00);
  EXPECT_DOUBLE_EQ(v[kRegionalQuotaGeneral], 2036.00);
  for (int s : {kStateQuotaAnnuities, kRegionalQuotaAnnuities, kStateQuotaOnMinimum,
                kRegionalQuotaOnMinimum}) {
    EXPECT_DOUBLE_EQ(v[s], 0) << s;
  }
  EXPECT_DOUBLE_EQ(v[kFullQuota], 4072.00);
  EXPECT_DOUBLE_EQ(liq.MTIPMEDA, 10.18);
  EXPECT_DOUBLE_EQ(liq.MTIPMEDC, 20.36);
}

TEST(Liquidation, ReductionsModeChoosesWhereTheWelfareReductionsComeFrom) {
  // Own pension-plan contributions of 3000 (J1 col 1) against a work income
  // of 30000 (30 % limit 8400): the base stage computes slot 30 = 3000.
  FamilyBuilder b = Single();
  b.Element(1, "A ", {{4, 30000}}).Element(1, "J1", {{1, 3000}});
  FamilySnapshot family = InRegion(b, 7);

  Liquidation from_slots;
  F_REDCALRE(family, "1", from_slots);
  ASSERT_DOUBLE_EQ(from_slots.A_LIQUI[kWelfareReduction], 3000);
  family.MutableDeclarant(1)->SetNumber("BASEGEN", from_slots.A_LIQUI[kGeneralTaxableBase]);
  family.MutableDeclarant(1)->SetNumber("REDULIM", 1234);
  F_CALCUDED(family, "1", false, ReductionsMode::kFromBaseStage, from_slots);
  EXPECT_DOUBLE_EQ(from_slots.A_LIQUI[kWelfareReduction], 3000);
  // 30000 - 2000 = 28000 less 3000.
  EXPECT_DOUBLE_EQ(from_slots.A_LIQUI[kGeneralLiquidableBase], 25000);

  Liquidation stored;
  F_REDCALRE(family, "1", stored);
  F_CALCUDED(family, "1", false, ReductionsMode::kFromStoredFields, stored);
  EXPECT_DOUBLE_EQ(stored.A_LIQUI[kWelfareReduction], 1234);
  EXPECT_DOUBLE_EQ(stored.A_LIQUI[kGeneralLiquidableBase], 28000 - 1234);
}

TEST(Liquidation, ReductionsOfTheBaseInTheirOrder) {
  // General base 4000 (C2), savings base 5000 (C1), compensatory pensions
  // 3000 (J2, reduction 6); stored welfare reductions 2000 (REDULIM,
  // reduction 2) and sportsmen's 500 (REDULIQ, reduction 7).
  // General base: 2000 of welfare, then 2000 of the pensions; nothing is
  // left for the sportsmen.  Savings base: only the pensions' remaining 1000
  // go there (never the welfare or sportsmen's reductions): 5000 - 1000.
  // The minimum 5550 finds no general base and takes 4000 of the savings
  // base: 4000 x 9.5 % = 380.00 on both, so the full quota is 0.
  FamilyBuilder b = Single();
  b.Element(1, "C2", {{8, 4000}}).Element(1, "C1", {{8, 5000}}).Element(1, "J2", {{1, 3000}});
  FamilySnapshot family = InRegion(b, 7);
  Liquidation liq;
  F_REDCALRE(family, "1", liq);
  ListaRecord* own = family.MutableDeclarant(1);
  own->SetNumber("BASEGEN", liq.A_LIQUI[kGeneralTaxableBase]);
  own->SetNumber("BASEESP", liq.A_LIQUI[kSavingsTaxableBase]);
  own->SetNumber("REDULIM", 2000);
  own->SetNumber("REDULIQ", 500);
  F_CALCUDED(family, "1", false, ReductionsMode::kFromStoredFields, liq);
  const auto& v = liq.A_LIQUI;
  EXPECT_DOUBLE_EQ(v[kGeneralTaxableBase], 4000);
  EXPECT_DOUBLE_EQ(v[kCompensatoryPensions], 3000);
  EXPECT_DOUBLE_EQ(v[kJointReductionGeneral], 0);
  EXPECT_DOUBLE_EQ(v[kWelfareReduction], 2000);
  EXPECT_DOUBLE_EQ(v[kCompensatoryOnGeneral], 2000);
  EXPECT_DOUBLE_EQ(v[kSportsmenReduction], 0);
  EXPECT_DOUBLE_EQ(v[kCompensatoryOnSavings], 1000);
  EXPECT_DOUBLE_EQ(v[kGeneralLiquidableBase], 0);
  EXPECT_DOUBLE_EQ(v[kSavingsLiquidableBase], 4000);
  EXPECT_DOUBLE_EQ(v[kStateMinimumGeneral], 0);
  EXPECT_DOUBLE_EQ(v[kStateMinimumSavings], 4000);
  EXPECT_DOUBLE_EQ(v[kRegionalMinimumSavings], 4000);
  EXPECT_DOUBLE_EQ(v[kStateQuotaSavings], 380.00);
  EXPECT_DOUBLE_EQ(v[slot::kStateSavingsQuotaOnMinimum], 380.00);
  EXPECT_DOUBLE_EQ(v[kFullQuota], 0);
}

TEST(Liquidation, ClearsTheBaseStageCopiesAndKeepsItsBases) {
  // Earlier-year savings amounts: the base stage copies them into 203..209,
  // the liquidation clears that range; the savings base comes back from the
  // stored BASEESP.
  FamilyBuilder b = Single();
  b.Element(1, "F4", {{11, 500}, {27, 800}}).Element(1, "C1", {{8, 900}});
  FamilySnapshot family = InRegion(b, 7);
  Liquidation liq;
  F_REDCALRE(family, "1", liq);
  ASSERT_DOUBLE_EQ(liq.A_LIQUI[kCopy147], 500);
  ASSERT_DOUBLE_EQ(liq.A_LIQUI[kCopy150], 800);
  family.MutableDeclarant(1)->SetNumber("BASEESP", 123.45);
  F_CALCUDED(family, "1", false, ReductionsMode::kFromStoredFields, liq);
  for (int s = 198; s <= 219; ++s) EXPECT_DOUBLE_EQ(liq.A_LIQUI[s], 0) << s;
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kSavingsTaxableBase], 123.45);
  // No general base: the earlier years' negative bases apply nothing.
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kPriorNegativeLiquidable], 0);
  EXPECT_EQ(liq.MCOMUNIDAD, 7);
  EXPECT_DOUBLE_EQ(liq.MPART, 0.50);
}

TEST(Liquidation, AFamilyWithoutDataHasOnlyTheMinimums) {
  // A single parent whose only child does not count (lives elsewhere).
  FamilyBuilder b(1);
  b.Person(1);
  FamilySnapshot family = InRegion(b, 7);
  family.MutableDeclarant(0)->SetText("HIJO1CLA", "-");
  family.MutableDeclarant(0)->SetText("HIJO1CON", "-");
  FinishResult r = FinishIncomeTax(family);
  ASSERT_EQ(r.declarations.size(), 2u);
  for (const DeclarationResult& d : r.declarations) {
    for (int s = 1; s <= 238; ++s) {
      double expected = 0;
      if (s == kPersonalMinimumState || s == kPersonalMinimumRegional) expected = 5550;
      if (s == kJointReductionClaimed && d.joint) expected = 2150;
      EXPECT_DOUBLE_EQ(d.liq.A_LIQUI[s], expected) << "slot " << s << (d.joint ? " joint" : "");
    }
    EXPECT_DOUBLE_EQ(d.quota, 0);
  }
}

}  // namespace
}  // namespace libratex::tax
