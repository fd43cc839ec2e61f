#include "tax/deductions.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "base/money.h"
#include "tax/finishing.h"
#include "tax/liquidation.h"
#include "tax/liquidation_slots.h"
#include "tax/sections.h"
#include "tax/snapshot_fixture.h"

namespace libratex::tax {
namespace {

using testing::FamilyBuilder;
using Cols = std::vector<std::pair<int, double>>;

// One declarant in `region` whose only income is savings interest (C1 col
// 8), so that the taxable and liquidable bases are exactly that amount, plus
// the deduction elements given.
Liquidation Compute(double savings, const std::vector<std::pair<const char*, Cols>>& elements,
                    int region = 7) {
  FamilyBuilder b(1);
  b.Person(1);
  if (savings != 0) b.Element(1, "C1", {{8, savings}});
  for (const auto& [code, cols] : elements) b.Element(1, code, cols);
  FamilySnapshot family = b.Build();
  for (ListaRecord& r : family.lista) r.SetNumber("COMUNIDAD", region);
  return FinishIncomeTax(family).declarations.at(0).liq;
}

// The slots of a work-income family in `region`: 40000 gross gives a
// regional quota well above the small deductions below.
Liquidation ComputeWork(int region, const Cols& da) {
  FamilyBuilder b(1);
  b.Person(1);
  b.Element(1, "A ", {{4, 40000}});
  b.Element(1, "DA", da);
  FamilySnapshot family = b.Build();
  for (ListaRecord& r : family.lista) r.SetNumber("COMUNIDAD", region);
  return FinishIncomeTax(family).declarations.at(0).liq;
}

struct RentCase {
  double taxable;
  double rent;
  double deduction;
};

TEST(Deductions, RentOfTheHabitualDwellingShrinksWithTheTaxableBase) {
  const RentCase cases[] = {
      // Below the threshold the base is capped at 9040: 9040 x 10.05 %.
      {17707.20, 10000, 908.52},
      {17707.20, 5000, 502.50},
      // 3200 above it: 9040 - 3200 x 1.4125 = 4520, x 10.05 % = 454.26.
      {20907.20, 10000, 454.26},
      // A rent below the shrunken base keeps its own amount.
      {20907.20, 4000, 402.00},
      {24107.20, 10000, 0},
      {24107.19, 10000, 0},  // 9040 - 6399.99 x 1.4125 = 0.01 -> 0.00
      {30000, 10000, 0},
  };
  for (const RentCase& c : cases) {
    Liquidation liq = Compute(c.taxable, {{"OD", {{col::OD::kRent, c.rent}}}});
    ASSERT_DOUBLE_EQ(liq.A_LIQUI[kSavingsTaxableBase], c.taxable);
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[slot::kRentDeduction], c.deduction) << c.taxable << " " << c.rent;
    // The rent is shared half and half with the region.
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[slot::kHalfAndHalfDeductions], c.deduction) << c.taxable;
  }
}

struct DonationCase {
  const char* what;
  double liquidable;
  Cols od;
  double d67, d68, d49, d115;
};

TEST(Deductions, DonationsShareTheirLimitInOrder) {
  namespace c = col::OD;
  const DonationCase cases[] = {
      {"small donation", 100000, {{c::kDonations12, 100}}, 80.00, 0, 0, 0},
      {"above 150", 100000, {{c::kDonations12, 1150}}, 470.00, 0, 0, 0},
      {"repeated donations", 100000, {{c::kDonations12, 1150}, {c::kRate12, 40}}, 520.00, 0, 0, 0},
      {"second line", 100000, {{c::kDonations13, 1150}}, 0, 412.50, 0, 0},
      {"second line repeated",
       100000,
       {{c::kDonations13, 1150}, {c::kRate13, 35}},
       0,
       462.50,
       0,
       0},
      // 15 % of 10000 = 1500 cuts line 12: 120 + 1350 x 35 %; the 10 % room
      // (1000 - 1500) is gone, so line 13 gets 112.50 + (0 - 150) x 30 %.
      {"line 12 past 15 %",
       10000,
       {{c::kDonations12, 2000},
        {c::kDonations13, 500},
        {c::kPolitical, 100},
        {c::kOtherDonations, 100}},
       592.50,
       67.50,
       0,
       0},
      // Room 1000 - 800 = 200, then 100 after line 13; the party dues take
      // the 100 left at 20 % and nothing remains for line 10.
      {"room used up in order",
       10000,
       {{c::kDonations12, 800},
        {c::kDonations13, 100},
        {c::kPolitical, 300},
        {c::kOtherDonations, 50}},
       347.50,
       75.00,
       20.00,
       0},
      {"party dues capped at 600", 100000, {{c::kPolitical, 1000}}, 0, 0, 120.00, 0},
      {"other donations", 100000, {{c::kOtherDonations, 1000}}, 0, 0, 0, 100.00},
  };
  for (const DonationCase& dc : cases) {
    Liquidation liq = Compute(dc.liquidable, {{"OD", dc.od}});
    ASSERT_DOUBLE_EQ(liq.A_LIQUI[kSavingsLiquidableBase], dc.liquidable) << dc.what;
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[67], dc.d67) << dc.what;
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[68], dc.d68) << dc.what;
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[49], dc.d49) << dc.what;
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[115], dc.d115) << dc.what;
  }
}

struct OtherCase {
  const char* what;
  double liquidable;
  Cols od;
  int slot;
  double expected;
};

TEST(Deductions, DwellingAndBaseLimitedDeductions) {
  namespace c = col::OD;
  const Cols three_lines{{c::kDwelling2, 5000}, {c::kDwelling3, 5000}, {c::kDwelling4, 5000}};
  const OtherCase cases[] = {
      // Lines 2 to 4 share 9040: 5000, then 4040, then nothing.
      {"dwelling line 2", 100000, three_lines, 122, 750.00},
      {"dwelling line 3", 100000, three_lines, 124, 606.00},
      {"dwelling line 4", 100000, three_lines, 59, 0},
      {"adaptation works capped", 100000, {{c::kAdaptationWorks, 15000}}, 135, 2416.00},
      {"adaptation works", 100000, {{c::kAdaptationWorks, 1000}}, 135, 200.00},
      {"new companies capped",
       100000,
       {{c::kNewCompanies, 60000}},
       slot::kStateOnlyDeduction60,
       10000.00},
      {"heritage within 10 %", 100000, {{c::kHeritage, 5000}}, 62, 750.00},
      {"heritage past 10 %", 100000, {{c::kHeritage, 20000}}, 62, 1500.00},
  };
  for (const OtherCase& oc : cases) {
    Liquidation liq = Compute(oc.liquidable, {{"OD", oc.od}});
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[oc.slot], oc.expected) << oc.what;
  }
}

TEST(Deductions, DwellingAndDonationsReduceTheLiquidQuota) {
  const Liquidation plain = Compute(100000, {});
  const Liquidation with =
      Compute(100000, {{"OD", {{col::OD::kDwelling2, 5000}, {col::OD::kDonations12, 100}}}});
  EXPECT_DOUBLE_EQ(with.A_LIQUI[slot::kHalfAndHalfDeductions], 830.00);
  EXPECT_DOUBLE_EQ(with.A_LIQUI[kLiquidQuota], plain.A_LIQUI[kLiquidQuota] - 830.00);
  EXPECT_DOUBLE_EQ(with.A_LIQUI[kFullQuota], plain.A_LIQUI[kFullQuota]);
}

struct RegionCase {
  int region;
  int counted;  // DA columns that count
};

// A deduction in col 1 and in the last counted column count; one in the
// next column does not.
TEST(Deductions, RegionalDeductionsCountTheRegionsColumns) {
  const RegionCase cases[] = {
      {1, 15},
      {2, 17},  // its screen has no col 18: one typed elsewhere never counts
      {3, 15},
      {4, 11},
      {5, 17},  // the screen's 17th column counts too
      {6, 9},
      {7, 13},
      {8, 20},
      {9, 11},
      {10, 12},
      {11, 13},
      {12, 11},
      {13, 9},
      {16, 7},
      // Region 17 enters col 27, kept apart from the other 26.
      {17, 27},
  };
  for (const RegionCase& c : cases) {
    Cols da{{1, 100}, {c.counted, 10}};
    if (c.counted < col::DA::kDeductionLast) da.push_back({c.counted + 1, 1000});
    Liquidation liq = ComputeWork(c.region, da);
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[kRegionalDeductionsDA], 110.00) << "region " << c.region;
    EXPECT_EQ(liq.A_PAGINA[20], 1) << "region " << c.region;
  }
  for (int region : {18, 19, 20, 21}) {
    Liquidation liq = ComputeWork(region, {{1, 100}});
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[kRegionalDeductionsDA], 0) << "region " << region;
  }
}

TEST(Deductions, RegionalDeductionsMoveTheRegionalQuota) {
  const Liquidation plain = ComputeWork(17, {});
  const Liquidation with = ComputeWork(17, {{27, 250}});
  EXPECT_DOUBLE_EQ(with.A_OD_BASE[od_base::kDACol27], 250);
  EXPECT_DOUBLE_EQ(with.A_LIQUI[kRegionalLiquidQuota], plain.A_LIQUI[kRegionalLiquidQuota] - 250);
  EXPECT_DOUBLE_EQ(with.A_LIQUI[kStateLiquidQuota], plain.A_LIQUI[kStateLiquidQuota]);
  // Elsewhere col 27 is not a deduction.
  EXPECT_DOUBLE_EQ(ComputeWork(7, {{27, 250}}).A_LIQUI[kRegionalDeductionsDA], 0);
}

TEST(Deductions, RegionEightCapsTheRegionalDeductionsAtItsQuota) {
  const Liquidation plain = ComputeWork(8, {});
  ASSERT_GT(plain.A_LIQUI[kRegionalLiquidQuota], 0);
  const Liquidation with = ComputeWork(8, {{1, 1000000}});
  EXPECT_DOUBLE_EQ(with.A_LIQUI[kRegionalDeductionsDA], plain.A_LIQUI[kRegionalLiquidQuota]);
  EXPECT_DOUBLE_EQ(with.A_LIQUI[kRegionalLiquidQuota], 0);
}

// The general deductions on a full quota of 10000 with nothing else
// deducted, so that the room of the percentages and of the quota is 10000.
struct GeneralCase {
  const char* what;
  std::vector<std::pair<int, double>> entered;  // A_DED_SDO position, amount
  std::vector<std::pair<int, double>> applied;  // A_DED_APL position, amount
  double slot63, slot64;
};

TEST(Deductions, GeneralDeductionsWithinTheirLimits) {
  const GeneralCase cases[] = {
      {"investment at 25 %", {{1, 3000}}, {{1, 2500}}, 2500, 0},
      {"col 70 above 10 % raises it to 50 %",
       {{1, 3000}, {70, 1000.01}},
       {{1, 3000}, {70, 0}},
       3000,
       0},
      {"col 70 at 10 % does not", {{1, 3000}, {70, 1000}}, {{1, 2500}}, 2500, 0},
      {"the group shares its limit", {{1, 2000}, {2, 2000}}, {{1, 2000}, {2, 500}}, 2500, 0},
      {"positions 64 to 70 are not applied", {{64, 100}, {66, 100}}, {{64, 0}, {66, 0}}, 0, 0},
      {"M5 lines 1 and 2 at 60 %", {{71, 4000}, {72, 4000}}, {{71, 4000}, {72, 2000}}, 0, 6000},
      {"M5 lines 4-6 at 60 %", {{73, 7000}}, {{73, 6000}}, 0, 6000},
      {"M5 lines 4-6 at 90 %", {{73, 7000}, {70, 1000.01}}, {{73, 7000}}, 0, 7000},
      {"M5 line 7 at 50 %", {{77, 6000}}, {{77, 5000}}, 0, 5000},
      // Position 3 passes the percentages whole, then the quota cuts it.
      {"position 3 cut by the quota", {{3, 20000}}, {{3, 10000}}, 10000, 0},
      // The quota goes 1, 71, ... and the two whole ones last.
      {"quota order",
       {{1, 2500}, {71, 6000}, {3, 5000}, {74, 100}},
       {{1, 2500}, {71, 6000}, {3, 1500}, {74, 0}},
       4000,
       6000},
  };
  for (const GeneralCase& c : cases) {
    Liquidation liq;
    liq.A_LIQUI[kFullQuota] = 10000;
    liq.A_LIQUI[kGeneralLiquidableBase] = 50000;
    for (auto [k, amount] : c.entered) liq.A_DED_SDO[k] = amount;
    DeductionsOnFullQuota(liq);
    for (auto [k, amount] : c.applied) {
      EXPECT_DOUBLE_EQ(liq.A_DED_APL[k], amount) << c.what << " position " << k;
    }
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[63], c.slot63) << c.what;
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[64], c.slot64) << c.what;
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[slot::kHalfAndHalfDeductions], c.slot63 + c.slot64) << c.what;
    // What was entered stays as entered.
    for (auto [k, amount] : c.entered) EXPECT_DOUBLE_EQ(liq.A_DED_SDO[k], amount) << c.what;
  }
}

// The amounts entered on M4 and M5 reach their positions and are cut by the
// quota: M4 col 5 (position 3) and M5 col 3 (position 74) pass the
// percentages whole, so between them they take the whole full quota.
TEST(Deductions, EnteredGeneralDeductionsTakeAtMostTheQuota) {
  const Liquidation liq =
      Compute(100000, {{"M4", {{5, 1000000}}}, {"M5", {{col::M5::kAmount3, 500}}}});
  const double full = liq.A_LIQUI[kFullQuota];
  ASSERT_GT(full, 500);
  EXPECT_DOUBLE_EQ(liq.A_DED_SDO[3], 1000000);
  EXPECT_DOUBLE_EQ(liq.A_DED_SDO[74], 500);
  EXPECT_DOUBLE_EQ(liq.A_DED_APL[3], full);
  EXPECT_DOUBLE_EQ(liq.A_DED_APL[74], 0);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[slot::kHalfAndHalfDeductions], full);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kLiquidQuota], 0);
}

// Each OD line within its own limits, as the OD screen shows it beside the
// base; on lines 1 to 5 the return takes exactly this.
TEST(Deductions, EachODLineWithinItsOwnLimits) {
  struct Case {
    const char* what;
    Cols bases;  // A_OD_BASE places
    int line;
    double deduction;
  };
  const Case cases[] = {
      {"adaptation works beyond 12080", {{1, 15000}}, 1, 2416.00},
      {"dwelling line 2", {{2, 5000}, {3, 5000}, {4, 5000}}, 2, 750.00},
      {"line 3 on what line 2 left", {{2, 5000}, {3, 5000}, {4, 5000}}, 3, 606.00},
      {"line 4 on nothing left", {{2, 5000}, {3, 5000}, {4, 5000}}, 4, 0},
      {"new companies beyond 50000", {{5, 60000}}, 5, 10000.00},
      {"new companies below 0", {{5, -100}}, 5, 0},
      {"rent beyond 9040", {{6, 10000}}, 6, 908.52},
      {"heritage", {{9, 1000}}, 9, 150.00},
      {"other donations", {{10, 0.05}}, 10, 0.01},
      {"political beyond 600", {{11, 1000}}, 11, 120.00},
      {"donations 12 repeated", {{12, 250}, {od_base::kRaisedRate12, 40}}, 12, 160.00},
      {"donations 13 above 150", {{13, 300}}, 13, 157.50},
      {"line 8 is never entered", {{8, 1000}}, 8, 0},
  };
  for (const Case& c : cases) {
    SlotVector<45> bases;
    for (auto [k, v] : c.bases) bases[k] = v;
    EXPECT_DOUBLE_EQ(ODLineDeduction(c.line, bases), c.deduction) << c.what;
  }
  // The return's own lines 1 to 5.
  const Liquidation liq = Compute(100000, {{"OD", {{1, 15000}, {2, 5000}, {3, 5000}, {5, 60000}}}});
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[135], 2416.00);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[122], 750.00);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[124], 606.00);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[slot::kStateOnlyDeduction60], 10000.00);
}

// Every M4 and M5 column the walk carries into A_DED_SDO stands where
// M4Position and M5Position say, which the screens' limits read.
TEST(Deductions, EveryGeneralDeductionColumnHasItsPosition) {
  for (const char* section : {"M4", "M5"}) {
    const bool m4 = section == std::string_view("M4");
    const int columns = m4 ? 70 : 30;
    for (int k = 1; k <= columns; ++k) {
      const Liquidation liq = Compute(1000, {{section, {{k, 1}}}});
      const int pos = m4 ? M4Position(k) : M5Position(k);
      int at = 0;
      for (int n = 1; n <= 81; ++n)
        if (liq.A_DED_SDO[n] == 1) at = n;
      EXPECT_EQ(at, pos) << section << " col " << k;
    }
  }
}

// The room of the general deductions as the return leaves it, and the
// limits applied on it alone give what the return applies.
TEST(Deductions, GeneralRoomOfAComputedReturn) {
  const Liquidation liq = Compute(
      100000,
      {{"OD", {{col::OD::kDwelling2, 5000}, {col::OD::kDonations12, 100}}}, {"M4", {{3, 50000}}}});
  const GeneralDeductionRoom room = GeneralRoomOf(liq);
  EXPECT_DOUBLE_EQ(room.shares, Round2(liq.A_LIQUI[kFullQuota] - 750));
  EXPECT_DOUBLE_EQ(room.taken, 830.00);
  EXPECT_DOUBLE_EQ(room.quota, Round2(liq.A_LIQUI[kFullQuota] - 830));
  const SlotVector<81> applied = ApplyGeneralDeductions(liq.A_DED_SDO, room);
  EXPECT_DOUBLE_EQ(applied[1], liq.A_DED_APL[1]);
  EXPECT_LT(applied[1], 50000);
}

TEST(Deductions, TheDwellingNarrowsTheRoomOfTheGeneralDeductions) {
  Liquidation liq;
  liq.A_LIQUI[kFullQuota] = 10000;
  liq.A_LIQUI[kGeneralLiquidableBase] = 50000;
  liq.A_OD_BASE[col::OD::kDwelling2] = 5000;  // 750
  liq.A_LIQUI[kM4Deduction] = 40;
  liq.A_DED_SDO[1] = 3000;
  DeductionsOnFullQuota(liq);
  EXPECT_DOUBLE_EQ(liq.A_DED_APL[1], 2312.50);  // (10000 - 750) x 25 %
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[slot::kHalfAndHalfDeductions], 750 + 2312.50 + 40);
}

TEST(Deductions, QuotaDeductionsOfSectionDC) {
  Liquidation liq;
  liq.A_LIQUI[kFullQuota] = 10000;
  liq.A_LIQUI[kGeneralLiquidableBase] = 40000;
  liq.A_LIQUI[kSavingsLiquidableBase] = 10000;
  liq.MTIPMEDC = 20;
  liq.A_DC[col::DC::kHalfRateBase] = 1000;         // 1000 x 10000 / 50000 / 2
  liq.A_DC[col::DC::kAverageRateBase] = 1000;      // 1000 x 20 % = 200 ...
  liq.A_DC[col::DC::kAverageRateCapIncome] = 500;  // ... cut to 500 x 0.2 x 0.8 = 80
  liq.A_DC[col::DC::kHalfRateBase14] = 1000;       // 1000 x 9920 / 50000 / 2
  DeductionsOnFullQuota(liq);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kHalfRateDeductionDC], 100.00);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[116], 80.00);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[117], 99.20);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[slot::kHalfAndHalfDeductions], 279.20);
  EXPECT_EQ(liq.A_PAGINA[18], 1);
}

TEST(Deductions, DoubleTaxationAtTheRateOfEachPartOfTheBase) {
  Liquidation liq;
  auto& v = liq.A_LIQUI;
  v[kFullQuota] = 12000;
  v[kStateQuotaGeneral] = 10000;
  v[kStateQuotaSavings] = 2000;
  v[kLiquidQuota] = 9600;  // 80 % of the full quota
  v[kGeneralLiquidableBase] = 50000;
  v[kStateMinimumGeneral] = 5000;
  v[kSavingsLiquidableBase] = 10000;
  // General: 8000 on 45000 = 17.78 %; savings: 1600 on 10000 = 16 %.
  liq.A_DC[col::DC::kForeignGeneralIncome] = 1000;  // 177.80, capped at 100
  liq.A_DC[col::DC::kForeignGeneralTax] = 100;
  liq.A_DC[col::DC::kForeignSavingsIncome] = 1000;  // 160.00
  liq.A_DC[col::DC::kForeignSavingsTax] = 500;
  liq.A_DC[col::DC::kForeignIncome24] = 500;  // 88.90
  liq.A_DC[col::DC::kForeignTax25] = 1000;
  liq.A_DC[col::DC::kQuotaAddition7] = 7;
  liq.A_DC[col::DC::kQuotaAddition8] = 8;
  liq.A_DC[21] = 21;
  liq.A_DC[col::DC::kResultAdjustment] = 26;
  DeductionsOnLiquidQuota(liq);
  EXPECT_DOUBLE_EQ(v[slot::kDoubleTaxation], 260.00);
  EXPECT_DOUBLE_EQ(v[slot::kDoubleTaxation140], 88.90);
  EXPECT_DOUBLE_EQ(v[slot::kQuotaAddition76], 7);
  EXPECT_DOUBLE_EQ(v[slot::kQuotaAddition77], 8);
  EXPECT_DOUBLE_EQ(v[slot::kQuotaAddition137], 21);
  EXPECT_DOUBLE_EQ(v[kResultAdjustment], 26);
}

TEST(Deductions, ResultAdjustmentOfSectionDCMovesTheStoredQuota) {
  const Liquidation plain = Compute(100000, {});
  const Liquidation with = Compute(100000, {{"DC", {{col::DC::kResultAdjustment, 300}}}});
  EXPECT_DOUBLE_EQ(with.A_LIQUI[kResultAdjustment], 300);
  EXPECT_DOUBLE_EQ(ReturnQuota(with), ReturnQuota(plain) - 300);
}

}  // namespace
}  // namespace libratex::tax
