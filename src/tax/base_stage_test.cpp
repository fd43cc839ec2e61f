/*
 * Tests the base stage end to end. Each case builds a family with FamilyBuilder, runs F_REDCALRE
 * for one declarant, for both spouses or for the joint menu value, and checks the slots, section
 * marks, page flags, MOBLDEC and MCLADEC that it leaves. Elements given to declarant 0 are the
 * couple's shared records. Some tests reuse one Liquidation to show that each run starts from
 * cleared vectors.
 */
#include "tax/base_stage.h"

#include <gtest/gtest.h>

#include "tax/snapshot_fixture.h"

namespace libratex::tax {
namespace {

using testing::FamilyBuilder;

TEST(BaseStageTest, FamilyWithoutDataGivesZerosAndTheFixedPages) {
  FamilySnapshot f = FamilyBuilder().Person(1).Build();
  Liquidation liq;
  // Values planted before the call show that the stage clears A_LIQUI and A_APARTADO rather than
  // adding to them.
  liq.A_LIQUI[kReturnResult] = 5;  // left from an earlier return
  liq.A_APARTADO[1] = 1;
  ASSERT_TRUE(F_REDCALRE(f, "1", liq));
  for (int n = 1; n <= 238; ++n) {
    if (n == kOtherWorkExpenses) continue;
    EXPECT_EQ(liq.A_LIQUI[n], 0) << "slot " << n;
  }
  EXPECT_EQ(liq.A_LIQUI[kOtherWorkExpenses], 0);  // limited by a zero net
  EXPECT_EQ(liq.A_APARTADO.Sum(1, 46), 0);
  for (int p = 1; p <= 23; ++p)
    EXPECT_EQ(liq.A_PAGINA[p], (p == 1 || (p >= 11 && p <= 16)) ? 1 : 0) << p;
  EXPECT_EQ(liq.MOBLDEC, '-');
  EXPECT_EQ(liq.MCLADEC, 'O');
}

TEST(BaseStageTest, WorkAllowancesAreLimitedByTheNet) {
  struct Case {
    const char* name;
    double cash;
    char dis;
    bool mobility;
    double s153, s156, s47, net;
  };
  // Other work expenses take up to 2000 of the cash first, and mobility or disability take what is
  // left. With disability 3 at 10000, 10000 - 2000 - 7750 leaves 250, while at 9000 the disability
  // amount shrinks to the 7000 left and the net is 0. Mobility shrinks to 1000 at 3000 but stops
  // at 2000 at 30000, which gives a net of 26000.
  const Case cases[] = {
      {"net 1500", 1500, ' ', false, 1500, 0, 0, 0},
      {"net 3000 with mobility", 3000, ' ', true, 2000, 1000, 0, 0},
      {"mobility capped at 2000", 30000, ' ', true, 2000, 2000, 0, 26000},
      {"disability 3", 10000, '3', false, 2000, 0, 7750, 250},
      {"disability 3 short net", 9000, '3', false, 2000, 0, 7000, 0},
      {"disability 1", 30000, '1', false, 2000, 0, 3500, 24500},
      {"zero net", 0, ' ', true, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    FamilySnapshot f = FamilyBuilder()
                           .Person(1, c.dis)
                           .Element(1, "A ", {{4, c.cash}, {15, c.mobility ? 1.0 : 0.0}})
                           .Build();
    Liquidation liq;
    F_REDCALRE(f, "1", liq);
    const auto& L = liq.A_LIQUI;
    EXPECT_DOUBLE_EQ(L[kOtherWorkExpenses], c.s153) << c.name;
    EXPECT_DOUBLE_EQ(L[kMobilityExpenses], c.s156) << c.name;
    EXPECT_DOUBLE_EQ(L[kDisabledWorkerExpenses], c.s47) << c.name;
    EXPECT_DOUBLE_EQ(L[kNetWorkIncome], c.net) << c.name;
    EXPECT_DOUBLE_EQ(L[kWorkReduction], 0) << c.name;
  }
}

TEST(BaseStageTest, BasesOfAnOrdinaryReturn) {
  FamilySnapshot f = FamilyBuilder()
                         .Person(1)
                         .Element(1, "A ", {{4, 30000}, {2, 4000}, {10, 1900}, {6, 1000}})
                         .Element(1, "B ", {{19, 3000}, {9, 6000}, {8, 100}})
                         .Element(1, "C1", {{8, 1000}, {1, 190}})
                         .Element(1, "C2", {{8, 200}})
                         .Element(1, "F2", {{24, 500}, {9, 1500}})
                         .Element(1, "F3", {{15, 800}, {5, 300}}, '0')
                         .Element(1, "J1", {{2, 2000}})
                         .Element(1, "DC", {{19, 11}, {30, 22}})
                         .Build();
  Liquidation liq;
  F_REDCALRE(f, "1", liq);
  const auto& L = liq.A_LIQUI;
  // The A element's 30000 and 1000, less its 1900 and the 2000 other expenses, give 27100. Adding
  // 200 and 3000 gives a general income of 30300, and the gains balance of -1000 leaves a taxable
  // base of 29300.
  EXPECT_DOUBLE_EQ(L[kNetWorkIncome], 30000 + 1000 - 1900 - 2000);
  EXPECT_DOUBLE_EQ(L[kGeneralIncome], 27100 + 200 + 3000);
  EXPECT_DOUBLE_EQ(L[kGeneralGainsBalance], -1000);
  EXPECT_DOUBLE_EQ(L[kGeneralTaxableBase], 29300);
  EXPECT_DOUBLE_EQ(L[kWelfareReduction], 3000);  // 2000 own + 1000 employer
  EXPECT_DOUBLE_EQ(L[kSavingsGainsBalance], 500);
  EXPECT_DOUBLE_EQ(L[kSavingsTaxableBase], 1500);
  // The A, B, C1 and DC elements give 4000, 100, 190, 11 and 22, which sum to 4323.
  EXPECT_DOUBLE_EQ(L[kPaymentsOnAccount], 4000 + 100 + 190 + 11 + 22);
  EXPECT_EQ(liq.MOBLDEC, '+');
  for (int p : {2, 3, 9, 22}) EXPECT_EQ(liq.A_PAGINA[p], 1) << p;
  for (int p : {4, 5, 6, 7, 17, 23}) EXPECT_EQ(liq.A_PAGINA[p], 0) << p;
}

TEST(BaseStageTest, CopiesBeforeOffsetting) {
  FamilySnapshot f =
      FamilyBuilder()
          .Person(1)
          .Element(1, "F3", {{15, 1000}}, '1')
          .Element(1, "F4", {{11, 400}, {15, 100}, {17, 50}, {21, 60}, {23, 70}, {27, 80}})
          .Build();
  Liquidation liq;
  F_REDCALRE(f, "1", liq);
  const auto& L = liq.A_LIQUI;
  // Each copy keeps the F4 amount as entered. The savings base of 440 is the F3 1000 less the
  // applied 400, 100 and 60.
  EXPECT_DOUBLE_EQ(L[kCopy147], 400);
  EXPECT_DOUBLE_EQ(L[kCopy185], 100);
  EXPECT_DOUBLE_EQ(L[kCopy174], 50);
  EXPECT_DOUBLE_EQ(L[kCopy186], 60);
  EXPECT_DOUBLE_EQ(L[kCopy145], 70);
  EXPECT_DOUBLE_EQ(L[kCopy150], 80);
  EXPECT_DOUBLE_EQ(L[147], 400);  // applied part
  EXPECT_DOUBLE_EQ(L[kApplied185OnGains], 100);
  EXPECT_DOUBLE_EQ(L[kApplied186OnGains], 60);
  EXPECT_DOUBLE_EQ(L[kSavingsTaxableBase], 440);
  for (int p : {10, 21, 22, 23}) EXPECT_EQ(liq.A_PAGINA[p], 1) << p;
}

TEST(BaseStageTest, JointReturnOfACoupleWithSharedRecords) {
  FamilySnapshot f = FamilyBuilder()
                         .Couple()
                         .Person(1)
                         .Person(2)
                         .Element(0, "B ", {{19, 5000.01}, {2, 1}})
                         .Element(0, "C1", {{8, 2000}, {1, 380}})
                         .Element(0, "J1", {{2, 3000}})
                         .Element(1, "A ", {{4, 20000}})
                         .Element(2, "A ", {{4, 12000}})
                         .Build();
  Liquidation one, two, joint;
  F_REDCALRE(f, "1", one);
  F_REDCALRE(f, "2", two);
  F_REDCALRE(f, "12", joint);
  // Shared records are halved per spouse, so 5000.01 gives 2500.01 to each. The joint return sums
  // the two halves to 5000.02 rather than taking 5000.01 once, and the rented-property count
  // splits the same way.
  EXPECT_DOUBLE_EQ(one.A_LIQUI[kRentalNetReduced], 2500.01);
  EXPECT_DOUBLE_EQ(two.A_LIQUI[kRentalNetReduced], 2500.01);
  EXPECT_DOUBLE_EQ(joint.A_LIQUI[kRentalNetReduced], 5000.02);
  EXPECT_DOUBLE_EQ(one.A_LIQUI[kRentedPropertyCount], 0.5);
  EXPECT_DOUBLE_EQ(joint.A_LIQUI[kRentedPropertyCount], 1);
  EXPECT_DOUBLE_EQ(one.A_LIQUI[kSavingsTaxableBase], 1000);
  EXPECT_DOUBLE_EQ(joint.A_LIQUI[kSavingsTaxableBase], 2000);
  EXPECT_DOUBLE_EQ(joint.A_LIQUI[kWithholdingCapital], 380);
  // Each spouse's plan half is limited against his own income.
  ASSERT_EQ(joint.A_DEDU.size(), 2);
  EXPECT_DOUBLE_EQ(joint.A_PLAN4[1], 1500);
  EXPECT_DOUBLE_EQ(joint.A_PLAN4[2], 1500);
  EXPECT_DOUBLE_EQ(joint.A_LIQUI[kWelfareReduction], 3000);
  // The joint return takes the 2000 other expenses once against 32000, while each individual
  // return takes them against its own income: 20000 - 2000 and 12000 - 2000.
  EXPECT_DOUBLE_EQ(joint.A_LIQUI[kNetWorkIncome], 20000 + 12000 - 2000);
  EXPECT_DOUBLE_EQ(one.A_LIQUI[kNetWorkIncome], 18000);
  EXPECT_DOUBLE_EQ(two.A_LIQUI[kNetWorkIncome], 10000);
}

TEST(BaseStageTest, SectionMarksForTheIncomeMenu) {
  FamilySnapshot f = FamilyBuilder()
                         .Couple()
                         .Person(1)
                         .Person(2)
                         .Element(1, "A ", {{4, 1}})
                         .Element(2, "C2", {{8, 1}})
                         .Element(0, "E4", {{1, 1}})
                         .Build();
  Liquidation liq;
  // MenuVal gives the joint return's digits, so the marks cover both spouses and the shared E4
  // record.
  F_REDCALRE(f, f.MenuVal(), liq);
  EXPECT_EQ(liq.A_APARTADO[kSecWork], 1);
  EXPECT_EQ(liq.A_APARTADO[kSecC2], 1);
  EXPECT_EQ(liq.A_APARTADO[kSecE4], 1);
  EXPECT_EQ(liq.A_APARTADO[kSecC1], 0);
}

TEST(BaseStageTest, RunsAgainCleanOnTheSameVectors) {
  FamilySnapshot a = FamilyBuilder()
                         .Person(1)
                         .Element(1, "J1", {{2, 3000}})
                         .Element(1, "A ", {{4, 50000}})
                         .Build();
  FamilySnapshot b = FamilyBuilder().Person(1).Build();
  Liquidation liq;
  // The first run sets MOBLDEC to '+' and fills A_PLAN4. The second run, on a family without data
  // and with the same Liquidation, must find none of that left.
  F_REDCALRE(a, "1", liq);
  EXPECT_EQ(liq.MOBLDEC, '+');
  F_REDCALRE(b, "1", liq);
  EXPECT_EQ(liq.MOBLDEC, '-');
  EXPECT_EQ(liq.A_LIQUI[kWelfareReduction], 0);
  EXPECT_EQ(liq.A_PLAN4[1], 0);
}

}  // namespace
}  // namespace libratex::tax
