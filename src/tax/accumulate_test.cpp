/*
 * Tests the accumulation stage. Each test builds a family snapshot with FamilyBuilder from
 * persons, an optional couple and element records keyed by declarant number, section code, column
 * values and a type character. It then runs F_REDCALRE for a declarant string such as "1", "2" or
 * "12" and checks the Liquidation that call fills: A_LIQUI slots, A_APARTADO section flags,
 * per-declarant arrays and marks such as MOBLDEC. Other tests call LiquidationWalk,
 * GeneralOffsetting or SetPageFlags on their own or after F_REDCALRE. A randomized test with a
 * fixed seed sends absurd records through all three stages and requires finite results.
 */
#include "tax/accumulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "tax/base_stage.h"
#include "tax/snapshot_fixture.h"
#include "tax/welfare.h"

namespace libratex::tax {
namespace {

using testing::FamilyBuilder;

// One element of one kind of income, and the slot and section flag it feeds.
struct KindCase {
  // Section code given to Element(); one-letter codes carry a trailing blank, as in "A ".
  const char* section;
  // Column number and value pairs set on the element; the expected figure of a case is the sum or
  // difference these columns make in the slot.
  std::vector<std::pair<int, double>> cols;
  // Type character passed to Element(); only the F3 cases vary it, and it chooses which F3 slot
  // and flag are fed.
  char type;
  // Index into A_LIQUI that the element must feed.
  int slot;
  double expected;
  // Index into A_APARTADO that must read 1; zero skips the flag check.
  int flag;
};

// Lets gtest print a failing parameter as its section code and slot number instead of raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.section << "->" << c.slot; }

class IncomeKindTest : public ::testing::TestWithParam<KindCase> {};

// Builds declarant 1 with the single element, accumulates for declarant string "1" and checks the
// slot total and, when asked, the section flag.
TEST_P(IncomeKindTest, ElementFeedsItsSlotAndFlag) {
  const KindCase& c = GetParam();
  FamilySnapshot f = FamilyBuilder().Person(1).Element(1, c.section, c.cols, c.type).Build();
  Liquidation liq;
  F_REDCALRE(f, "1", liq);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[c.slot], c.expected) << c.section << " slot " << c.slot;
  if (c.flag) {
    EXPECT_EQ(liq.A_APARTADO[c.flag], 1) << c.section;
  }
}

// Expected totals trace the columns through each slot's formula. C1 net is 500 + 100 - 20 - 5 =
// 575, so cols 8 and 21 add and cols 23 and 15 subtract. C2 net is 400 + 100 - 50 = 450. D1 gross
// is 10000 + 1 + 2 + 3 = 10006. F2 unwithheld takes cols 6, 17 and 25 (1 + 4 + 5 = 10) of the five
// columns that make 15 in kGeneralGainsOther. The F3 type '9' and F5 cases expect 0: they raise
// their flag but add nothing to the slot checked.
INSTANTIATE_TEST_SUITE_P(
    Kinds, IncomeKindTest,
    ::testing::Values(
        // Work income.
        KindCase{"A ", {{4, 30000}}, ' ', kWorkCash, 30000, kSecWork},
        KindCase{"A ", {{2, 4000}, {3, 100.5}}, ' ', kWithholdingWork, 4100.5, kSecWork},
        KindCase{
            "A ", {{10, 1000}, {11, 50}, {12, 400}, {13, 300}}, ' ', kWorkExpenses, 1750, kSecWork},
        KindCase{"A ", {{6, 500}}, ' ', kWorkEmployerPlans, 500, kSecPlans},
        // Real estate.
        KindCase{"B ", {{1, 300.45}}, ' ', kImputedRealEstate, 300.45, kSecRealEstate},
        KindCase{"B ", {{9, 7200}, {5, 1}}, ' ', kRentalGross, 7200, kSecRentedProperty},
        KindCase{"B ", {{19, 2500}}, ' ', kRentalNetReduced, 2500, kSecRealEstate},
        KindCase{"B ", {{8, 120}}, ' ', kWithholdingRealEstate, 120, kSecRealEstate},
        // Movable capital.
        KindCase{
            "C1", {{8, 500}, {21, 100}, {23, 20}, {15, 5}}, ' ', kSavingsCapitalNet, 575, kSecC1},
        KindCase{"C1", {{8, 500}, {19, 1}}, ' ', kSavingsCapitalGross, 501, kSecC1},
        KindCase{"C1", {{1, 10}, {7, 1}, {18, 2}, {20, 3}}, ' ', kWithholdingCapital, 16, kSecC1},
        KindCase{"C2", {{8, 400}, {12, 100}, {23, 50}}, ' ', kGeneralCapitalNet, 450, kSecC2},
        KindCase{"C2", {{5, 95}}, ' ', kWithholdingCapital, 95, kSecC2},
        // Activities.
        KindCase{
            "D1", {{1, 10000}, {2, 1}, {3, 2}, {31, 3}}, ' ', kDirectActivityGross, 10006, kSecD1},
        KindCase{"D2", {{30, 8000}}, ' ', kDirectActivityNet, 8000, kSecD2},
        // What the screens take as a withholding is a withholding (col 27,
        // D4 col 29), col 28 an instalment payment.
        KindCase{"D1", {{27, 700}}, ' ', kWithholdingActivities, 700, kSecD1},
        KindCase{"D2", {{28, 710}}, ' ', kInstalmentsActivities, 710, kSecD2},
        KindCase{"D4", {{28, 80}}, ' ', kInstalmentsActivities, 80, kSecD4},
        KindCase{"D4", {{30, 6000}}, ' ', kObjectiveActivityNet, 6000, kSecD4},
        KindCase{"D4", {{29, 90}}, ' ', kWithholdingActivities, 90, kSecD4},
        KindCase{"D5", {{1, 100}, {16, 200}}, ' ', kAgriculturalGross, 300, kSecD5},
        KindCase{"D5", {{30, 4000}}, ' ', kAgriculturalNet, 4000, kSecD5},
        KindCase{"D5", {{28, 40}}, ' ', kInstalmentsActivities, 40, kSecD5},
        KindCase{"D5", {{27, 45}}, ' ', kWithholdingActivities, 45, kSecD5},
        // Attributions and imputations.
        KindCase{"D6", {{5, 1500}}, ' ', kAttributedCapitalIncome, 1500, kSecD6},
        KindCase{"D6", {{6, 80}}, ' ', kAttributedSavingsIncome, 80, kSecD6},
        KindCase{"D6", {{7, 70}}, ' ', kAttributedSavingsIncomeOther, 70, kSecD6},
        KindCase{"D6", {{11, 60}}, ' ', kAttributedRealEstateIncome, 60, kSecD6},
        KindCase{"D6", {{15, 50}}, ' ', kAttributedActivityIncome, 50, kSecD6},
        KindCase{"D6", {{16, 40}}, ' ', kGeneralGainsOther, 40, kSecD6},
        KindCase{"D6", {{27, 30}}, ' ', kD6PaymentOnAccount, 30, kSecD6},
        KindCase{"D6", {{28, 35}}, ' ', kInstalmentsActivities, 35, kSecD6},
        KindCase{"E2", {{1, 900}}, ' ', kAttributedIncomeE2, 900, kSecE2},
        KindCase{"E2", {{7, 90}}, ' ', kWithholdingAttributed, 90, kSecE2},
        KindCase{"E3", {{3, 800}}, ' ', kImputedE3, 800, kSecE3},
        KindCase{"E4", {{1, 700}}, ' ', kImputedE4, 700, kSecE4},
        KindCase{"E4", {{2, 70}}, ' ', kE4QuotaCredit, 70, kSecE4},
        KindCase{"E5", {{3, 600}}, ' ', kImputedE5, 600, kSecE5},
        // Gains and losses.
        KindCase{"F2", {{24, 100}, {19, 20}, {23, 3}}, ' ', kGeneralGainsF2, 123, kSecF2},
        KindCase{
            "F2", {{6, 1}, {7, 2}, {8, 3}, {17, 4}, {25, 5}}, ' ', kGeneralGainsOther, 15, kSecF2},
        KindCase{"F2", {{6, 1}, {17, 4}, {25, 5}}, ' ', kUnwithheldAndAids, 10, kSecF2},
        KindCase{"F2", {{9, 250}}, ' ', kGeneralLosses, 250, kSecF2},
        KindCase{"F2", {{11, 1}, {14, 2}, {18, 3}, {21, 4}}, ' ', kWithholdingGains, 10, kSecF2},
        KindCase{"F3", {{15, 2000}}, '0', kF3Type0Gains, 2000, kSecF3Type0},
        KindCase{"F3", {{15, 2000}}, '1', kSavingsGains, 2000, kSecF3Other},
        KindCase{"F3", {{5, 300}}, '0', kF3Type0Losses, 300, kSecF3Type0},
        KindCase{"F3", {{6, 400}}, '8', kF3PrizeLikeGains, 400, kSecF3Type8},
        KindCase{"F3", {{6, 400}}, 'D', kF3PrizeLikeGains, 400, kSecF3TypeD},
        KindCase{"F3", {{30, 1}}, '9', kF3PrizeLikeGains, 0, kSecF3Type9},
        KindCase{"F4", {{7, 100}}, ' ', kGeneralGainsF4, 100, kSecF4General},
        KindCase{"F4", {{2, 100}}, ' ', kSavingsGains, 100, kSecF4Savings},
        KindCase{"F4", {{23, 1}, {24, 2}, {25, 3}, {26, 4}}, ' ', kCopy145, 10, kSecCarry145},
        KindCase{"F4", {{27, 5}, {30, 5}}, ' ', kCopy150, 10, kSecCarry150},
        KindCase{"F4", {{11, 5}, {12, 5}}, ' ', kCopy147, 10, kSecF4Carry},
        // Reductions and other sections.
        KindCase{"J2", {{1, 1000}, {2, 200}}, ' ', kCompensatoryPensions, 1200, kSecJ2},
        KindCase{"J3", {{1, 3000}}, ' ', kChildAnnuities, 3000, kSecJ3},
        KindCase{"DC", {{9, 10000}}, ' ', kExemptWithProgression, 10000, kSecDC},
        KindCase{"DC", {{19, 15}}, ' ', kDCPaymentOnAccount19, 15, kSecDC},
        KindCase{"DC", {{30, 25}}, ' ', kDCPaymentOnAccount30, 25, kSecDC},
        KindCase{"F5", {{1, 1}}, ' ', kWorkCash, 0, kSecF5}));

TEST(AccumulateTest, SectionFlagsWithoutSlots) {
  // Elements whose columns are zero or absent still raise their section flag. The DA text carries
  // '+' as its 23rd character, which sets kRegionalMark to 1, and a single F5 element raises both
  // of its flags.
  FamilySnapshot f = FamilyBuilder()
                         .Person(1)
                         .Element(1, "J4", {{1, 0}, {2, 0}, {3, 1}})
                         .Element(1, "M4", {{47, 1}})
                         .Element(1, "M5", {})
                         .Element(1, "OD", {{9, 1}})
                         .Element(1, "DA", {}, ' ', std::string(22, 'X') + "+")
                         .Element(1, "F5", {})
                         .Element(1, "M6", {{1, 999}})
                         .Build();
  Liquidation liq;
  F_REDCALRE(f, "1", liq);
  for (int flag : {kSecJ4, kSecM4, kSecM5, kSecOD, kSecDA, kSecF5, kSecF5Too})
    EXPECT_EQ(liq.A_APARTADO[flag], 1) << flag;
  EXPECT_EQ(liq.A_LIQUI[kRegionalMark], 1);
}

// A J4 whose columns cancel (5 - 5), an M4 value in col 48 and an OD value in col 7 raise no flag,
// and a negative J1 column leaves the plans flag down.
TEST(AccumulateTest, EmptyOrZeroTotalsRaiseNoFlag) {
  FamilySnapshot f = FamilyBuilder()
                         .Person(1)
                         .Element(1, "J4", {{1, 5}, {2, -5}})
                         .Element(1, "M4", {{48, 7}})  // outside the columns that count
                         .Element(1, "OD", {{7, 7}})
                         .Element(1, "J1", {{1, -1}})
                         .Build();
  Liquidation liq;
  F_REDCALRE(f, "1", liq);
  for (int flag : {kSecJ4, kSecM4, kSecOD, kSecPlans}) EXPECT_EQ(liq.A_APARTADO[flag], 0) << flag;
}

// Records of declarant 0 belong to the couple. Each spouse's return takes half of each amount, and
// the joint return "12" adds the two rounded halves. So 100.01 imputed gives 50.01 per spouse and
// 100.02 jointly, not 100.01, and C1 333.33 gives 166.67 per spouse.
TEST(AccumulateTest, SharedRecordsCountHalfPerSpouseAndWholeInTheJointReturn) {
  FamilySnapshot f = FamilyBuilder()
                         .Couple()
                         .Person(1)
                         .Person(2)
                         .Element(0, "B ", {{9, 1000}, {1, 100.01}})
                         .Element(0, "C1", {{8, 333.33}})
                         .Element(1, "B ", {{9, 200}})
                         .Element(2, "C1", {{8, 10}})
                         .Build();
  // Holds the premise of every check below: the family lists declarants 0, 1 and 2.
  ASSERT_EQ(f.MMENUDECLA, "012");
  Liquidation one, two, joint;
  F_REDCALRE(f, "1", one);
  F_REDCALRE(f, "2", two);
  F_REDCALRE(f, "12", joint);
  EXPECT_DOUBLE_EQ(one.A_LIQUI[kRentalGross], 700);  // 500 shared + 200 own
  EXPECT_DOUBLE_EQ(two.A_LIQUI[kRentalGross], 500);
  EXPECT_DOUBLE_EQ(joint.A_LIQUI[kRentalGross], 1200);
  // Each half is rounded to cents on its own (50.005 -> 50.01).
  EXPECT_DOUBLE_EQ(one.A_LIQUI[kImputedRealEstate], 50.01);
  EXPECT_DOUBLE_EQ(joint.A_LIQUI[kImputedRealEstate], 100.02);
  EXPECT_DOUBLE_EQ(one.A_LIQUI[kSavingsCapitalGross], 166.67);
  // Spouse 2 adds its own 10 to the shared half: 166.67 + 10.
  EXPECT_DOUBLE_EQ(two.A_LIQUI[kSavingsCapitalGross], 176.67);
  // Two rounded halves plus spouse 2's own record: 166.67 + 166.67 + 10.
  EXPECT_DOUBLE_EQ(joint.A_LIQUI[kSavingsCapitalGross], 343.34);
  // A net of two close columns is the decimal 0.05, whose half 0.025 rounds
  // up to 0.03 in each spouse's return, whatever binary error 1000.12 -
  // 1000.07 carries (here just below 0.05).
  FamilySnapshot h = FamilyBuilder()
                         .Couple()
                         .Person(1)
                         .Person(2)
                         .Element(0, "C2", {{8, 1000.12}, {15, 1000.07}})
                         .Element(0, "D6", {{12, 1000.12}, {31, 1000.07}})
                         .Build();
  Liquidation half_cent;
  F_REDCALRE(h, "1", half_cent);
  EXPECT_DOUBLE_EQ(half_cent.A_LIQUI[kGeneralCapitalNet], 0.03);
  // A_EMP takes the D6 element's col 12 less col 31, halved and rounded the same way.
  EXPECT_DOUBLE_EQ(half_cent.A_EMP[1], 0.03);
  // A child's return never sees the couple's records.
  FamilySnapshot g =
      FamilyBuilder().Couple().Person(1).Person(2).Person(3).Element(0, "B ", {{9, 1000}}).Build();
  Liquidation child;
  F_REDCALRE(g, "3", child);
  EXPECT_DOUBLE_EQ(child.A_LIQUI[kRentalGross], 0);
}

TEST(AccumulateTest, RentedPropertyCount) {
  struct Case {
    int shared, own;
    const char* decl;
    double expected;
  };
  // A B element with col 2 set counts as one rented property. One shared record counts 0.5 in a
  // spouse's return and 1 in the joint return, and one shared plus one own record gives 1.5.
  for (const Case& c : {Case{1, 0, "1", 0.5}, Case{2, 0, "1", 2}, Case{1, 0, "12", 1},
                        Case{1, 1, "1", 1.5}, Case{0, 1, "1", 1}}) {
    FamilyBuilder b;
    b.Couple().Person(1).Person(2);
    for (int i = 0; i < c.shared; ++i) b.Element(0, "B ", {{2, 1}});
    for (int i = 0; i < c.own; ++i) b.Element(1, "B ", {{2, 1}});
    // Every case also adds an own element with col 2 at zero, which must not count.
    b.Element(1, "B ", {{2, 0}});
    FamilySnapshot f = b.Build();
    Liquidation liq;
    F_REDCALRE(f, c.decl, liq);
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[kRentedPropertyCount], c.expected)
        << c.shared << "/" << c.own << " " << c.decl;
  }
}

TEST(AccumulateTest, MobilityCandidateIsTheLastQualifyingRecord) {
  // Only A elements with col 15 set qualify. The last of them, 1500 cash less 100 expenses, gives
  // 1400. All three records count as payers, and MTRABAUNO keeps 10800, the first and largest
  // amount.
  FamilySnapshot f = FamilyBuilder()
                         .Person(1)
                         .Element(1, "A ", {{4, 10800}, {15, 1}})
                         .Element(1, "A ", {{4, 1500}, {10, 100}, {15, 1}})
                         .Element(1, "A ", {{4, 9000}})
                         .Build();
  Liquidation liq;
  F_REDCALRE(f, "1", liq);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kMobilityExpenses], 1400);
  EXPECT_EQ(liq.MTRABAJOS, 3);
  EXPECT_DOUBLE_EQ(liq.MTRABAUNO, 10800);
}

TEST(AccumulateTest, DisabilityCandidateAndCaps) {
  struct Case {
    char dis;
    char type;
    double expected47;
    double asismax;
  };
  // Disability code '1' gives 3500, and '3' or '4' give 7750, both in the slot and in M_ASISMAX. A
  // blank code gives nothing, and so does a type '1' element even with code '2'.
  for (const Case& c : {Case{'3', ' ', 7750, 7750}, Case{'1', ' ', 3500, 3500},
                        Case{'4', ' ', 7750, 7750}, Case{' ', ' ', 0, 0}, Case{'2', '1', 0, 0}}) {
    FamilySnapshot f =
        FamilyBuilder().Person(1, c.dis).Element(1, "A ", {{4, 30000}}, c.type).Build();
    Liquidation liq;
    F_REDCALRE(f, "1", liq);
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[kDisabledWorkerExpenses], c.expected47) << c.dis << c.type;
    EXPECT_DOUBLE_EQ(liq.M_ASISMAX, c.asismax) << c.dis << c.type;
  }
}

TEST(AccumulateTest, PersonArraysOfWorkAndPlans) {
  // Net 20000 - 1000 expenses = 19000; allowance 2000; plus cols 17, 18 again.
  FamilySnapshot f = FamilyBuilder()
                         .Person(1)
                         .Element(1, "A ", {{4, 19000}, {6, 500}, {17, 100}, {18, 400}, {10, 1000}})
                         .Element(1, "J1", {{1, 1}, {2, 2}, {6, 6}, {7, 7}, {35, 35}, {26, 26}})
                         .Element(1, "D1", {{30, 1000}, {26, 1}, {24, 2}, {29, 3}, {23, 4}})
                         .Build();
  Liquidation liq;
  F_REDCALRE(f, "1", liq);
  // The work figure less the allowance, with cols 17 and 18 added back: 17500.
  EXPECT_DOUBLE_EQ(liq.A_TRA_REG[1], 19000 - 2000 + 100 + 400);
  // D1 col 30 plus cols 26, 24, 29 and 23: 1000 + 1 + 2 + 3 + 4.
  EXPECT_DOUBLE_EQ(liq.A_EMP[1], 1010);
  // From A col 6.
  EXPECT_DOUBLE_EQ(liq.A_PLAN1[1], 500);
  // From A col 18.
  EXPECT_DOUBLE_EQ(liq.A_PLAND1[1], 400);
  EXPECT_DOUBLE_EQ(liq.A_PLAN[1], 1);
  // J1 cols 2 and 6 together: 2 + 6.
  EXPECT_DOUBLE_EQ(liq.A_PLAN4[1], 8);
  EXPECT_DOUBLE_EQ(liq.A_PLAND[1], 7);
  EXPECT_DOUBLE_EQ(liq.A_PLANM[1], 35);
  EXPECT_DOUBLE_EQ(liq.A_PLAN0[1], 26);
  EXPECT_EQ(liq.A_APARTADO[kSecPlans], 1);
  EXPECT_EQ(liq.MOBLDEC, '+');  // plan contributions oblige
}

TEST(AccumulateTest, PayersPensionsAndTheNonPayerMark) {
  FamilySnapshot f = FamilyBuilder()
                         .Person(1)
                         .Element(1, "A ", {{4, 5000}, {9, 100}})
                         .Element(1, "A ", {{4, 4000}}, '%')
                         .Element(1, "A ", {{4, 300}}, '2')
                         .Build();
  Liquidation liq;
  F_REDCALRE(f, "1", liq);
  // Three work records yield two payers; the '%' type is the non-payer mark in the test's name.
  EXPECT_EQ(liq.MTRABAJOS, 2);
  EXPECT_DOUBLE_EQ(liq.MTRABAUNO, 5100);  // col 9 counts in the payer's amount
  // The type '2' record is a pension and sets MPENSION.
  EXPECT_EQ(liq.MPENSION, '+');
}

// One obligation scenario: elements for declarant 1 as (code, columns, type) and the MOBLDEC mark
// they must produce.
struct ObligationCase {
  const char* name;
  std::vector<std::tuple<const char*, std::vector<std::pair<int, double>>, char>> elements;
  char expected;
};

TEST(AccumulateTest, ObligationToDeclare) {
  // Cases test each threshold from both sides: a single payer's work above 22000, a second payer
  // above 1500, a pension above 12000, capital above 1600, and losses of 500 against 1000 of gains
  // income. A D4 element, any rent or an F3 element obliges at once, while imputed real estate
  // alone does not.
  const ObligationCase cases[] = {
      {"work 22000 one payer", {{"A ", {{4, 22000}}, ' '}}, '-'},
      {"work 22000.01", {{"A ", {{4, 22000.01}}, ' '}}, '+'},
      {"two payers second above 1500", {{"A ", {{4, 10000}}, ' '}, {"A ", {{4, 3000}}, ' '}}, '+'},
      {"two payers second 1500", {{"A ", {{4, 11000}}, ' '}, {"A ", {{4, 1500}}, ' '}}, '-'},
      {"pension above 12000", {{"A ", {{4, 12000.01}}, '2'}}, '+'},
      {"pension 12000", {{"A ", {{4, 12000}}, '2'}}, '-'},
      {"income 1000 losses 499.99 with gains", {{"F2", {{24, 1000}, {9, 499.99}}, ' '}}, '-'},
      {"income 1000 losses 500 with gains", {{"F2", {{24, 1000}, {9, 500}}, ' '}}, '+'},
      {"D4 with no amounts", {{"D4", {}, ' '}}, '+'},
      {"imputed above 1000 alone is small income", {{"B ", {{1, 1000.01}}, ' '}}, '-'},
      {"imputed above 1000 with other income",
       {{"B ", {{1, 1000.01}}, ' '}, {"C1", {{8, 1001}}, ' '}},
       '+'},
      {"capital 1600", {{"C1", {{8, 1600}}, ' '}}, '-'},
      {"capital above 1600", {{"C1", {{8, 1600.01}}, ' '}}, '+'},
      {"any rent", {{"B ", {{9, 1001}}, ' '}}, '+'},
      {"F3 type 0", {{"F3", {{6, 1001}}, '0'}}, '+'},
      {"F3 type 9 only", {{"F3", {{6, 1001}}, '9'}}, '+'},
      {"nothing", {}, '-'},
  };
  for (const ObligationCase& c : cases) {
    FamilyBuilder b;
    b.Person(1);
    for (const auto& [code, cols, type] : c.elements) b.Element(1, code, cols, type);
    FamilySnapshot f = b.Build();
    Liquidation liq;
    F_REDCALRE(f, "1", liq);
    EXPECT_EQ(liq.MOBLDEC, c.expected) << c.name;
  }
}

TEST(AccumulateTest, OddInputGivesDefinedResults) {
  // A one-letter code still counts as work, and col 71 is outside the columns that count. The
  // record with a blank APARTADO and CLAVE set adds nothing, so declarant 1 sees only the -500.
  ElementRecord shorttext;
  shorttext.DECLANUM = 1;
  shorttext.APARTADO = "A";  // code without its trailing blank
  shorttext.TEXTO = "";
  shorttext.SetCol(4, -500);
  shorttext.SetCol(71, 1e9);  // ignored
  ElementRecord wealth;
  wealth.DECLANUM = 1;
  wealth.APARTADO = "  ";
  wealth.CLAVE = "A ";
  wealth.SetCol(4, 1e6);
  FamilySnapshot f =
      FamilyBuilder().Person(1, '3').Raw(shorttext).Raw(wealth).Element(1, "ZZ", {{1, 5}}).Build();
  // Every declarant string, whether empty, unknown, repeated or long, must succeed and size
  // A_TRA_REG to its length.
  for (const char* decl : {"", "0", "00", "9", "x1", "1", "11", "0123456789"}) {
    Liquidation liq;
    EXPECT_TRUE(F_REDCALRE(f, decl, liq)) << decl;
    EXPECT_EQ(liq.A_TRA_REG.size(), static_cast<int>(std::string_view(decl).size()));
    EXPECT_GE(liq.A_LIQUI[kWorkCash], -1000) << decl;
  }
  Liquidation liq;
  F_REDCALRE(f, "1", liq);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kWorkCash], -500);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kNetWorkIncome], -500);  // no allowance against a negative net
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kOtherWorkExpenses], 0);
  EXPECT_DOUBLE_EQ(liq.A_TRA_REG[1], -500);
  Liquidation walked;
  // LiquidationWalk on a fresh Liquidation reads the same one-letter record.
  LiquidationWalk(f, "1", walked);
  EXPECT_DOUBLE_EQ(walked.A_LIQUI[kWorkCash], -500);
}

// Families of random, partly absurd records (every section, unknown and
// blank codes, short and long texts, huge, negative and non-numeric
// amounts, declarants without records) computed for every kind of
// declarant string: the engine must finish with finite figures.
TEST(AccumulateTest, RandomOddFamiliesGiveFiniteFigures) {
  // Mixes known codes with a blank, a one-letter, an empty, an unknown and a high-byte code.
  const char* kCodes[] = {"A ", "B ", "C1", "C2", "D1", "D2", "D4", "D5", "D6", "DA",      "E2",
                          "E3", "E4", "E5", "F2", "F3", "F4", "F5", "J1", "J2", "J3",      "J4",
                          "M4", "M5", "M6", "OD", "DC", "  ", "A",  "",   "ZZ", "\xA5\xA5"};
  // Amounts cover half-cent values at the rounding edge, 1e12 extremes, NaN and infinity.
  const double kValues[] = {0,
                            0.005,
                            -0.005,
                            1,
                            -1,
                            12345.67,
                            -9876,
                            40,
                            35,
                            1e12,
                            -1e12,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
  const char kTextChars[] = " 0123456789D%+\xA5X";
  const char* kDeclarants[] = {"", "0", "1", "2", "12", "123", "3", "9", "x", "1111", "012"};
  // The fixed seed makes every run build the same 150 families, and each failure reports its
  // round.
  std::mt19937 rng(20170);
  // Draws a value from 0 to n - 1.
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int round = 0; round < 150; ++round) {
    FamilyBuilder b(round + 1);
    if (below(2)) b.Couple();
    for (int d = 1; d <= 4; ++d) {
      // Each of declarants 1 to 4 is present with chance three in four and gets a random
      // disability code.
      if (below(4)) b.Person(d, " 1234X"[below(6)]);
    }
    const std::size_t elements = below(40);
    for (std::size_t i = 0; i < elements; ++i) {
      ElementRecord e;
      // Declarant numbers run from 0 to 9, so some records belong to the couple and some to no
      // listed person.
      e.DECLANUM = static_cast<int>(below(10));
      e.APARTADO = kCodes[below(std::size(kCodes))];
      // Texts run from 0 to 79 characters.
      e.TEXTO.resize(below(80), ' ');
      // sizeof minus one leaves out the terminating null.
      for (char& c : e.TEXTO) c = kTextChars[below(sizeof kTextChars - 1)];
      for (int k = 1; k <= kElementColumns; ++k) {
        // About a third of the kElementColumns columns get a value.
        if (below(3) == 0) e.SetCol(k, kValues[below(std::size(kValues))]);
      }
      b.Raw(e);
    }
    const FamilySnapshot f = b.Build();
    for (const char* decl : kDeclarants) {
      Liquidation liq;
      // F_REDCALRE, then GeneralOffsetting, then LiquidationWalk on the same Liquidation.
      ASSERT_TRUE(F_REDCALRE(f, decl, liq));
      GeneralOffsetting(liq);
      LiquidationWalk(f, decl, liq);
      // Slots 1 to 238 are the valid A_LIQUI range, as BoundsCheckedSlots shows.
      for (int n = 1; n <= 238; ++n) {
        ASSERT_TRUE(std::isfinite(liq.A_LIQUI[n]))
            << "round " << round << " " << decl << " slot " << n;
      }
      for (int k = 1; k <= 81; ++k) ASSERT_TRUE(std::isfinite(liq.A_DED_SDO[k]));
      for (int k = 1; k <= 30; ++k) ASSERT_TRUE(std::isfinite(liq.A_DC[k]));
      // Per-declarant arrays are indexed from 1 to their size.
      for (int k = 1; k <= liq.A_DEDU.size(); ++k) {
        ASSERT_TRUE(std::isfinite(liq.A_DEDU[k]) && std::isfinite(liq.A_TRA_REG[k]));
      }
      ASSERT_TRUE(liq.MOBLDEC == '+' || liq.MOBLDEC == '-');
      ASSERT_TRUE(std::isfinite(liq.MTRABAUNO) && std::isfinite(liq.M_ASISMAX));
    }
  }
}

TEST(AccumulateTest, BoundsCheckedSlots) {
  // Slots 0 and 239 lie outside A_LIQUI's 1 to 238 range. Writes there are dropped, reads give 0,
  // and the valid slots stay zero. The per-declarant write at index 3 on a fresh Liquidation does
  // not stick either.
  Liquidation liq;
  liq.A_LIQUI[0] = 5;
  liq.A_LIQUI[239] = 5;
  liq.A_TRA_REG[3] = 7;
  EXPECT_EQ(liq.A_LIQUI[0], 0);
  EXPECT_EQ(liq.A_LIQUI[239], 0);
  EXPECT_EQ(liq.A_LIQUI.Sum(1, 238), 0);
  EXPECT_EQ(liq.A_TRA_REG[3], 0);
}

TEST(AccumulateTest, PaymentsOnAccountTotal) {
  // Each contributing column holds a distinct power of two, so the total 4095 = 2^12 - 1 proves
  // that all twelve columns count exactly once. They are A cols 2 and 3, C2 col 1, B col 8, D1
  // cols 27 and 28, F3 col 29, E2 col 7, E4 col 3, DC cols 19 and 30, and D6 col 27.
  FamilySnapshot f = FamilyBuilder()
                         .Person(1)
                         .Element(1, "A ", {{2, 1}, {3, 2}})
                         .Element(1, "C2", {{1, 4}})
                         .Element(1, "B ", {{8, 8}})
                         .Element(1, "D1", {{27, 16}, {28, 32}})
                         .Element(1, "F3", {{29, 64}}, '0')
                         .Element(1, "E2", {{7, 128}})
                         .Element(1, "E4", {{3, 256}})
                         .Element(1, "DC", {{19, 512}, {30, 1024}})
                         .Element(1, "D6", {{27, 2048}})
                         .Build();
  Liquidation liq;
  F_REDCALRE(f, "1", liq);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kPaymentsOnAccount], 4095);
}

TEST(AccumulateTest, PageFlags) {
  struct Case {
    std::vector<int> flags;
    char cls;
    double slot90, slot33;
    std::vector<int> pages;  // besides 1 and 11..16
  };
  // Pages 1 and 11 to 16 are always on, and each case lists its extra pages. Flag 1 gives page 2.
  // Class 'A' with slot 90 set gives page 3, 'S' gives page 7 and 'O' gives page 20. Flag 31 gives
  // pages 18 and 19, and a negative kGeneralLiquidableBase gives page 23.
  const Case cases[] = {
      {{}, 'O', 0, 0, {}},
      {{1}, 'O', 0, 0, {2}},
      {{3, 13}, 'O', 0, 0, {2, 3}},
      {{}, 'A', 5, 0, {3}},
      {{}, 'S', 5, 0, {7}},
      {{}, 'O', 5, 0, {20}},
      {{4, 7, 8, 9}, 'O', 0, 0, {4, 5, 6, 7}},
      {{17}, 'O', 0, 0, {8}},
      {{41}, 'O', 0, 0, {9}},
      {{39}, 'O', 0, 0, {10}},
      {{31}, 'O', 0, 0, {18, 19}},
      {{32}, 'O', 0, 0, {17, 18}},
      {{44}, 'O', 0, 0, {21}},
      {{27}, 'O', 0, 0, {22}},
      {{}, 'O', 0, -1, {23}},
  };
  for (const Case& c : cases) {
    Liquidation liq;
    // Flags and slots are set directly, so only SetPageFlags runs.
    for (int f : c.flags) liq.A_APARTADO[f] = 1;
    liq.MCLADEC = c.cls;
    liq.A_LIQUI[90] = c.slot90;
    liq.A_LIQUI[kGeneralLiquidableBase] = c.slot33;
    SetPageFlags(liq);
    for (int p = 1; p <= 23; ++p) {
      bool expected = p == 1 || (p >= 11 && p <= 16);
      for (int q : c.pages) expected = expected || q == p;
      // &c - cases numbers the failing case.
      EXPECT_EQ(liq.A_PAGINA[p], expected ? 1 : 0) << "page " << p << " case " << (&c - cases);
    }
  }
}

TEST(LiquidationWalkTest, AddsItsTenSections) {
  FamilySnapshot f = FamilyBuilder()
                         .Person(1, '4')
                         .Element(1, "A ", {{4, 20000}, {10, 1000}, {15, 1}})
                         .Element(1, "C1", {{25, 12}})
                         .Element(1, "E4", {{2, 13}})
                         .Element(1, "J2", {{1, 100}, {2, 1}})
                         .Element(1, "J4", {{1, 1200}, {2, 300}}, '1')
                         .Element(1, "J4", {{1, 1}, {2, 2}, {3, 3}}, '5')
                         .Element(1, "J4", {{1, 4}, {2, 5}}, '3')
                         .Element(1, "M4", {{1, 64}, {3, 1}, {65, 63}, {66, 66}, {50, 5}, {51, 6}})
                         .Element(1, "M5", {{1, 71}, {3, 74}, {4, 73}, {7, 77}})
                         .Element(1, "DA", {{1, 17}, {26, 42}})
                         .Element(1, "OD", {{1, 1}, {13, 13}, {27, 40}, {28, 34}})
                         .Element(1, "DC", {{30, 30}})
                         .Element(1, "B ", {{9, 999}})
                         .Build();
  Liquidation liq;
  // The walk returns a non-null pointer to a record of declarant 1.
  const ListaRecord* last = LiquidationWalk(f, "1", liq);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->DECLANUM(), 1);
  // Most values equal the index they must land in, so a wrong mapping shows as a mismatch. M4 col
  // 1 holds 64 for A_DED_SDO[64], col 3 holds 1 for [1] and col 65 holds 63 for [63].
  const auto& L = liq.A_LIQUI;
  EXPECT_DOUBLE_EQ(L[kWorkCash], 20000);
  EXPECT_DOUBLE_EQ(L[kWorkExpenses], 1000);
  EXPECT_DOUBLE_EQ(L[kMobilityExpenses], 19000);    // capped later by the liquidation
  EXPECT_DOUBLE_EQ(L[kDisabledWorkerExpenses], 0);  // code "4" does not count here
  EXPECT_DOUBLE_EQ(liq.M_ASISMAX, 0);
  EXPECT_DOUBLE_EQ(L[kC1QuotaCredit], 12);
  EXPECT_DOUBLE_EQ(L[kE4QuotaCredit], 13);
  // J2 cols 1 and 2: 100 + 1.
  EXPECT_DOUBLE_EQ(L[kCompensatoryPensions], 101);
  // J4 type '1' feeds 155 and 159, type '5' feeds 212, 213 and 219, and type '3' feeds 214 and
  // 215.
  EXPECT_DOUBLE_EQ(L[155], 1200);
  EXPECT_DOUBLE_EQ(L[159], 300);
  EXPECT_DOUBLE_EQ(L[212], 1);
  EXPECT_DOUBLE_EQ(L[213], 2);
  EXPECT_DOUBLE_EQ(L[219], 3);
  EXPECT_DOUBLE_EQ(L[214], 4);
  EXPECT_DOUBLE_EQ(L[215], 5);
  // M4 cols 50 and 51: 5 + 6.
  EXPECT_DOUBLE_EQ(L[kM4Deduction], 11);
  EXPECT_DOUBLE_EQ(liq.A_DED_SDO[1], 1);
  EXPECT_DOUBLE_EQ(liq.A_DED_SDO[63], 63);
  EXPECT_DOUBLE_EQ(liq.A_DED_SDO[64], 64);
  EXPECT_DOUBLE_EQ(liq.A_DED_SDO[66], 66);
  EXPECT_DOUBLE_EQ(liq.A_DED_SDO[71], 71);
  EXPECT_DOUBLE_EQ(liq.A_DED_SDO[73], 73);
  EXPECT_DOUBLE_EQ(liq.A_DED_SDO[74], 74);
  EXPECT_DOUBLE_EQ(liq.A_DED_SDO[77], 77);
  EXPECT_DOUBLE_EQ(liq.A_OD_BASE[17], 17);
  EXPECT_DOUBLE_EQ(liq.A_OD_BASE[42], 42);
  EXPECT_DOUBLE_EQ(liq.A_OD_BASE[1], 1);
  EXPECT_DOUBLE_EQ(liq.A_OD_BASE[13], 13);
  // OD col 27 lands in A_OD_BASE[14]; col 28 does not feed 15.
  EXPECT_DOUBLE_EQ(liq.A_OD_BASE[14], 40);
  EXPECT_DOUBLE_EQ(liq.A_OD_BASE[15], 0);
  EXPECT_DOUBLE_EQ(liq.A_DC[30], 30);
  EXPECT_DOUBLE_EQ(L[kRentalGross], 0);  // not one of its sections
}

TEST(LiquidationWalkTest, DisabilityCapsOfTheLiquidation) {
  // The walk sets M_ASISMAX from the disability code and overwrites the preset 99999: 3500 for
  // '1', 7750 for '2' or '3'. The whole 100 of work cash reaches the disabled worker slot.
  for (auto [dis, cap] : {std::pair{'1', 3500.0}, std::pair{'2', 7750.0}, std::pair{'3', 7750.0}}) {
    FamilySnapshot f = FamilyBuilder().Person(1, dis).Element(1, "A ", {{4, 100}}).Build();
    Liquidation liq;
    liq.M_ASISMAX = 99999;
    LiquidationWalk(f, "1", liq);
    EXPECT_DOUBLE_EQ(liq.M_ASISMAX, cap) << dis;
    EXPECT_DOUBLE_EQ(liq.A_LIQUI[kDisabledWorkerExpenses], 100) << dis;
  }
}

}  // namespace
}  // namespace libratex::tax
