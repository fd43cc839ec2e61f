// Three complete families through the finishing computation.  The expected
// figures were worked out by hand from the 2017 rules; the working is in the
// comments, step by step, so that a change in any rule shows where it bites.
#include "tax/finishing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tax/snapshot_fixture.h"

namespace libratex::tax {
namespace {

using testing::FamilyBuilder;

std::map<std::string, double> Numbers(const DeclarationResult& r) {
  std::map<std::string, double> m;
  for (const auto* fields : {&r.baseFields, &r.liquidationFields}) {
    for (const StoredField& f : *fields) {
      if (!f.isText) m[f.name] = f.number;
    }
  }
  return m;
}

std::string TextOf(const DeclarationResult& r, const std::string& name) {
  for (const StoredField& f : r.baseFields) {
    if (f.isText && name == f.name) return f.text;
  }
  return "?";
}

void ExpectFields(const DeclarationResult& r, const std::map<std::string, double>& expected) {
  const auto got = Numbers(r);
  for (const auto& [name, value] : expected) {
    ASSERT_TRUE(got.count(name)) << name;
    EXPECT_DOUBLE_EQ(got.at(name), value) << "declarant " << r.DECLANUM << " " << name;
  }
}

// Single wage earner in Madrid (region 12), born 1980: gross salary 30000
// (A col 4), social security 1905 (col 10), withholdings 4000 (col 2).
//
// Base stage: net work income 30000 - 1905 = 28095, less the 2000 allowance
// = 26095 = general income = general taxable base (BASEGEN); no savings.
// Payments on account 4000.  Work income above 22000: obliged.
// Liquidation: the net before the allowance, 28095, is above 14450: no
// reduction for obtaining work income.  Liquidable base 26095.
// Minimum 5550 (state and Madrid), all of it against the general base.
// State scale on 26095: 2112.75 + 5895 x 15 % = 2112.75 + 884.25 = 2997.00;
// on the minimum 5550 x 9.5 % = 527.25; state quota 2469.75.
// Madrid scale on 26095: 1771.56 + 8387.80 x 13.3 % = 1771.56 + 1115.58
// (1115.5774) = 2887.14; on the minimum 527.25; regional quota 2359.89.
// Full quota = liquid quota = 2469.75 + 2359.89 = 4829.64; less 4000 paid:
// 829.64 to pay.  State average rate 2469.75 / 26095 = 9.4644 % -> 9.46.
TEST(FinishIncomeTax, SingleWageEarner) {
  FamilyBuilder b(7);
  b.Person(1, ' ', 12);
  b.Element(1, "A ", {{2, 4000}, {4, 30000}, {10, 1905}});
  FamilySnapshot family = b.Build();
  family.MutableDeclarant(1)->SetText("DECLANAC", "19800301");

  FinishResult r = FinishIncomeTax(family);
  ASSERT_EQ(r.declarations.size(), 1u);
  EXPECT_FALSE(r.hasJoint);
  EXPECT_FALSE(r.showsTotals);
  const DeclarationResult& one = r.declarations[0];
  EXPECT_EQ(one.DECLANUM, 1);
  EXPECT_EQ(TextOf(one, "OBLDEC"), "+");
  EXPECT_EQ(TextOf(one, "TIPDECLAR"), "O");
  EXPECT_EQ(TextOf(one, "RENIMPRES"), "- ");
  ExpectFields(one, {{"BASEREN", 26095},
                     {"GANAGEN", 0},
                     {"BASEGEN", 26095},
                     {"ANUHIJOS", 0},
                     {"REDULIM", 0},
                     {"REDULIQ", 0},
                     {"GANAESP", 0},
                     {"BASEESP", 0},
                     {"RETENCION", 4000},
                     {"PENSIEXE", 0},
                     {"TIPOMED", 9.46},
                     {"CUOTAREN", 4829.64},
                     {"CUOTALIQ", 4829.64},
                     {"CUOTA", 829.64},
                     {"PATGENER", 26095},
                     {"PATCUOTR", 4829.64}});
  EXPECT_DOUBLE_EQ(r.MTOTCUO, 829.64);
  // The stores went into the working copy of the family too.
  EXPECT_DOUBLE_EQ(family.Declarant(1)->Number("CUOTA"), 829.64);
}

// Married couple in Andalusia (region 1), born 1975 and 1977, two children
// born 2010 and 2015 who live with both and do not file.
// Declarant 1: salary 40000, social security 2540, withholdings 7000.
// Declarant 2: salary 9000, social security 571.50, withholdings 200.
//
// Declarant 1 alone: net 37460, less 2000 = 35460 (no reduction: 37460 >
// 14450).  Minimum: 5550 own; each child counts half in each parent's
// return: 2400 x 0.50 + 2700 x 0.50, and the child born 2015 is under 3:
// + 2800 x 0.50; descendants 3950; minimum 9500.
// State: 4362.75 + 260 x 18.5 % = 4410.85, on the minimum 902.50: 3508.35.
// Andalusia: 4533.00 + 260 x 19 % = 4582.40, on the minimum 950.00: 3632.40.
// Full quota 7140.75, less 7000 paid: 140.75.  Average rate 3508.35 /
// 35460 = 9.8938 % -> 9.89.
//
// Declarant 2 alone (her own record, region 1): net 8428.50, base stage
// 8428.50 - 2000 = 6428.50 (BASEREN, BASEGEN).  Liquidation: the net
// 8428.50 is below 11250 and the other income is 6428.50 + 0 - 6428.50 =
// 0: the reduction is 3700; base 8428.50 - 2000 - 3700 = 2728.50.  The
// minimum (5550 + 3950 = 9500) covers it all: 118 = 2728.50, and the scale
// gives 2728.50 x 9.5 % = 259.21 on the base and on the minimum alike
// (10 % = 272.85 twice in Andalusia): quota 0.  Result: 0 - 200 = -200.00
// (the withholdings come back).  Not obliged (work income of one payer
// below 22000).  Sum of the individual quotas: 140.75 - 200 = -59.25.
//
// Joint: work income 49000 - 3111.50 = 45888.50, less one allowance of 2000
// = 43888.50 (BASEGEN); no reduction (45888.50 > 14450); less the joint
// reduction 3400 = 40488.50.  Minimum: 5550 and
// the children whole: 2400 + 2700 + 2800 = 7900; 13450.
// State: 4362.75 + 5288.50 x 18.5 % = 4362.75 + 978.37 = 5341.12; on the
// minimum 1182.75 + 1000 x 12 % = 1302.75; 4038.37.
// Andalusia: 4533.00 + 5288.50 x 19 % = 4533.00 + 1004.82 = 5537.82; on the
// minimum 1245.00 + 1000 x 12 % = 1365.00; 4172.82.
// Full quota 4038.37 + 4172.82 = 8211.19, less 7000 + 200 paid: 1011.19.  Average rate 4038.37 /
// 40488.50 = 9.9741 % -> 9.97.
TEST(FinishIncomeTax, MarriedCoupleSeparatelyAndJointly) {
  FamilyBuilder b(21);
  b.Person(1, ' ', 1).Person(2, ' ', 1).Couple();
  b.Element(1, "A ", {{2, 7000}, {4, 40000}, {10, 2540}});
  b.Element(2, "A ", {{2, 200}, {4, 9000}, {10, 571.50}});
  FamilySnapshot family = b.Build();
  ListaRecord* fam = family.MutableDeclarant(0);
  fam->SetNumber("COMUNIDAD", 1);
  fam->SetText("DECLANAC", "19750101");
  fam->SetText("CONYUNAC", "19770101");
  family.MutableDeclarant(1)->SetText("DECLANAC", "19750101");
  family.MutableDeclarant(2)->SetText("DECLANAC", "19770101");
  const char* births[] = {"20100501", "20150501"};
  for (int n = 1; n <= 2; ++n) {
    const std::string p = "HIJO" + std::to_string(n);
    fam->SetText(p + "CLA", "-");
    fam->SetText(p + "FAM", "0");
    fam->SetText(p + "CON", "0");
    fam->SetText(p + "NAC", births[n - 1]);
  }

  FinishResult r = FinishIncomeTax(family);
  ASSERT_EQ(r.declarations.size(), 3u);
  EXPECT_TRUE(r.hasJoint);
  EXPECT_TRUE(r.showsTotals);
  EXPECT_FALSE(r.childNotObliged);

  const DeclarationResult& one = r.declarations[0];
  EXPECT_EQ(one.DECLANUM, 1);
  EXPECT_DOUBLE_EQ(one.liq.A_LIQUI[kDescendantMinimumState], 3950);
  ExpectFields(one, {{"BASEREN", 35460},
                     {"BASEGEN", 35460},
                     {"RETENCION", 7000},
                     {"TIPOMED", 9.89},
                     {"CUOTAREN", 7140.75},
                     {"CUOTALIQ", 7140.75},
                     {"CUOTA", 140.75},
                     {"PATGENER", 35460},
                     {"PATCUOTR", 7140.75}});

  const DeclarationResult& two = r.declarations[1];
  EXPECT_EQ(two.DECLANUM, 2);
  EXPECT_EQ(TextOf(two, "OBLDEC"), "-");
  EXPECT_DOUBLE_EQ(two.liq.A_LIQUI[kWorkReduction], 3700);
  EXPECT_DOUBLE_EQ(two.liq.A_LIQUI[kStateMinimumGeneral], 2728.50);
  ExpectFields(two, {{"BASEREN", 6428.50},
                     {"BASEGEN", 6428.50},
                     {"RETENCION", 200},
                     {"TIPOMED", 0},
                     {"CUOTAREN", 0},
                     {"CUOTALIQ", 0},
                     {"CUOTA", -200},
                     {"PATGENER", 2728.50},
                     {"PATCUOTR", 0}});
  EXPECT_DOUBLE_EQ(r.MTOTCUO, -59.25);

  const DeclarationResult& joint = r.declarations[2];
  EXPECT_TRUE(joint.joint);
  EXPECT_EQ(joint.DECLANUM, 0);
  EXPECT_DOUBLE_EQ(joint.liq.A_LIQUI[kJointReductionGeneral], 3400);
  EXPECT_DOUBLE_EQ(joint.liq.A_LIQUI[kDescendantMinimumState], 7900);
  ExpectFields(joint, {{"BASEREN", 43888.50},
                       {"BASEGEN", 43888.50},
                       {"RETENCION", 7200},
                       {"TIPOMED", 9.97},
                       {"CUOTAREN", 8211.19},
                       {"CUOTALIQ", 8211.19},
                       {"CUOTA", 1011.19},
                       {"PATGENER", 43888.50},
                       {"PATCUOTR", 8211.19},
                       {"CUOTAEFE", 0}});
  EXPECT_DOUBLE_EQ(family.FamilyRecord()->Number("CUOTA"), 1011.19);
}

// Pensioner in Madrid born 1945 (aged 72), living alone: a retirement
// pension of 12000 (type "1") with 300 withheld, and savings interest of
// 3000 (C1 col 8) with custody fees of 30 (col 15) and 570 withheld (col 1).
//
// Base stage: pension 12000 less the 2000 allowance = 10000 (BASEGEN);
// savings base 3000 - 30 = 2970 (BASEESP, no gains to offset); payments on
// account 300 + 570 = 870.  Obliged: capital income above 1600.
// Liquidation: the net before the allowance, 12000, lies between 11250 and
// 14450 and the other income is 10000 + 2970 - 10000 = 2970, not above 6500:
// reduction 3700 - 750 x 1.15625 = 3700 - 867.19 = 2832.81.  General base
// 10000 - 2832.81 = 7167.19.
// Minimum: 5550 + 1150 (65 or more, not 75) = 6700 state and Madrid, all
// against the general base (7167.19); nothing left for the savings base.
// State: 7167.19 x 9.5 % = 680.88, on the minimum 636.50: 44.38; Madrid the
// same first bracket: 44.38.
// Savings: 2970 x 9.5 % = 282.15, state and regional.
// Full quota 44.38 + 44.38 + 282.15 + 282.15 = 653.06; liquid quota the
// same; less 870 paid: -216.94, a refund.  Average rate 44.38 / 7167.19 =
// 0.619 % -> 0.61.
TEST(FinishIncomeTax, PensionerWithSavingsIncome) {
  FamilyBuilder b(300);
  b.Person(1, ' ', 12);
  b.Element(1, "A ", {{2, 300}, {4, 12000}}, '1');
  b.Element(1, "C1", {{1, 570}, {8, 3000}, {15, 30}});
  FamilySnapshot family = b.Build();
  family.MutableDeclarant(1)->SetText("DECLANAC", "19450610");

  FinishResult r = FinishIncomeTax(family);
  ASSERT_EQ(r.declarations.size(), 1u);
  const DeclarationResult& one = r.declarations[0];
  const auto& v = one.liq.A_LIQUI;
  EXPECT_DOUBLE_EQ(v[kWorkReduction], 2832.81);
  EXPECT_DOUBLE_EQ(v[kPersonalMinimumState], 6700);
  EXPECT_DOUBLE_EQ(v[kStateMinimumSavings], 0);
  EXPECT_DOUBLE_EQ(v[kStateQuotaSavings], 282.15);
  EXPECT_DOUBLE_EQ(v[kRegionalQuotaSavings], 282.15);
  EXPECT_EQ(TextOf(one, "OBLDEC"), "+");
  ExpectFields(one, {{"BASEREN", 10000},
                     {"BASEGEN", 10000},
                     {"GANAESP", 0},
                     {"BASEESP", 2970},
                     {"RETENCION", 870},
                     {"TIPOMED", 0.61},
                     {"CUOTAREN", 653.06},
                     {"CUOTALIQ", 653.06},
                     {"CUOTA", -216.94},
                     {"PATGENER", 10137.19},
                     {"PATCUOTR", 653.06}});
}

// Single parent in region 7 (the state figures), born 1970, with a son born
// 1998 who files his own return (declarant 3, living with the parent).
// Parent: salary 20000, social security 1270, withholdings 2500.
// Son: salary 10500, social security 666.75, nothing withheld.
//
// First pass: parent 18730 - 2000 = 16730; son 9833.25 - 2000 = 7833.25,
// stored as his BASEGEN before anyone's liquidation.  The son, with one
// payer below 22000, is not obliged.
// Parent alone: no reduction (18730 > 14450); base 16730.  Minimum 5550 and
// the son whole (he lives with the parent, his own base 7833.25 is at most
// 8000 and he is not obliged): 2400; 7950.  State 1182.75 + 4280 x 12 % =
// 1696.35, on the minimum 755.25: 941.10, the same regional; full quota
// 1882.20, less 2500: -617.80.  Average rate 941.10 / 16730 -> 5.62.
// Son alone: 9833.25 is below 11250 and he has no other income: reduction
// 3700, base 4133.25, all of it covered by his own minimum of 5550 (a
// child's return has no family minimums): quota 0, result 0.
// Joint (children, no spouse): 30500 - 1936.75 - 2000 = 26563.25, less the
// single-parent reduction 2150 = 24413.25.  Minimum 5550 + 2400 = 7950.
// State 2112.75 + 4213.25 x 15 % = 2112.75 + 631.99 = 2744.74, less 755.25:
// 1989.49, the same regional; full quota 3978.98, less 2500: 1478.98.
// Average rate 1989.49 / 24413.25 = 8.149 % -> 8.14.
TEST(FinishIncomeTax, SingleParentWithAFilingSon) {
  FamilyBuilder b(40);
  b.Person(1, ' ', 7).Person(3, ' ', 7);
  b.Element(1, "A ", {{2, 2500}, {4, 20000}, {10, 1270}});
  b.Element(3, "A ", {{4, 10500}, {10, 666.75}});
  FamilySnapshot family = b.Build();
  ListaRecord* fam = family.MutableDeclarant(0);
  fam->SetNumber("COMUNIDAD", 7);
  fam->SetText("HIJO1CLA", "+");
  fam->SetText("HIJO1FAM", "0");
  fam->SetText("HIJO1CON", "1");
  fam->SetText("HIJO1NAC", "19980101");
  family.MutableDeclarant(3)->SetText("DECLANAC", "19980101");
  ASSERT_EQ(family.MenuVal(), "13");

  FinishResult r = FinishIncomeTax(family);
  ASSERT_EQ(r.declarations.size(), 3u);
  EXPECT_TRUE(r.hasJoint);
  EXPECT_TRUE(r.showsTotals);
  EXPECT_TRUE(r.childNotObliged);

  const DeclarationResult& parent = r.declarations[0];
  EXPECT_DOUBLE_EQ(parent.liq.A_LIQUI[kDescendantMinimumState], 2400);
  ExpectFields(parent,
               {{"BASEGEN", 16730}, {"TIPOMED", 5.62}, {"CUOTAREN", 1882.20}, {"CUOTA", -617.80}});

  const DeclarationResult& son = r.declarations[1];
  EXPECT_EQ(son.DECLANUM, 3);
  EXPECT_EQ(TextOf(son, "OBLDEC"), "-");
  EXPECT_DOUBLE_EQ(son.liq.A_LIQUI[kDescendantMinimumState], 0);
  EXPECT_DOUBLE_EQ(son.liq.A_LIQUI[kWorkReduction], 3700);
  ExpectFields(son, {{"BASEGEN", 7833.25}, {"CUOTAREN", 0}, {"CUOTA", 0}, {"PATGENER", 4133.25}});
  EXPECT_DOUBLE_EQ(r.MTOTCUO, -617.80);

  const DeclarationResult& joint = r.declarations[2];
  EXPECT_EQ(joint.declarants, "13");
  EXPECT_DOUBLE_EQ(joint.liq.A_LIQUI[kJointReductionClaimed], 2150);
  EXPECT_DOUBLE_EQ(joint.liq.A_LIQUI[kDescendantMinimumState], 2400);
  ExpectFields(joint, {{"BASEGEN", 26563.25},
                       {"RETENCION", 2500},
                       {"TIPOMED", 8.14},
                       {"CUOTAREN", 3978.98},
                       {"CUOTA", 1478.98}});
}

// Odd and damaged data (negative and huge amounts, unknown codes, broken
// dates, out-of-range counts and regions) must never stop the computation
// or let a non-finite figure reach the stored fields.  A fixed generator
// keeps the families the same on every run.
// The finishing applies the welfare reductions as the one stored sum in
// slot 30; the review and the files show the same return box by box.  A
// wage earner pays 2000 into his own plan (J1 col 1) and 1500 into his
// disabled brother's (col 13), both well within the limits of a 30000
// salary: the review has 2000 in slot 30 and 1500 in slot 31, the
// finishing 3500 and 0, and both reach the same bases and result.
TEST(ReviewIncomeTax, ShowsEachWelfareReductionInItsOwnBoxWithTheSameResult) {
  FamilyBuilder b(8);
  b.Person(1, ' ', 12);
  b.Element(1, "A ", {{2, 4000}, {4, 30000}, {10, 1905}});
  b.Element(1, "J1", {{1, 2000}, {13, 1500}});
  FamilySnapshot finished = b.Build();
  FamilySnapshot reviewed = finished;
  const FinishResult f = FinishIncomeTax(finished);
  const FinishResult r = ReviewIncomeTax(reviewed);
  ASSERT_EQ(f.declarations.size(), 1u);
  ASSERT_EQ(r.declarations.size(), 1u);
  const auto& fv = f.declarations[0].liq.A_LIQUI;
  const auto& rv = r.declarations[0].liq.A_LIQUI;
  EXPECT_DOUBLE_EQ(fv[kWelfareReduction], 3500);
  EXPECT_DOUBLE_EQ(fv[kDisabledWelfareReduction], 0);
  EXPECT_DOUBLE_EQ(rv[kWelfareReduction], 2000);
  EXPECT_DOUBLE_EQ(rv[kDisabledWelfareReduction], 1500);
  for (int s : {28, 33, 39, 51, 52, 220}) EXPECT_DOUBLE_EQ(rv[s], fv[s]) << "slot " << s;
  EXPECT_DOUBLE_EQ(r.MTOTCUO, f.MTOTCUO);
}

TEST(FinishIncomeTax, OddInputNeverBreaksTheComputation) {
  std::uint64_t state = 20171231;
  auto next = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  const double amounts[] = {0, -1, -250000.75, 0.01, 1e12, -1e12, 14450, 6500.01, 60000};
  const char* sections[] = {"A ", "B ", "C1", "C2", "D1", "D4", "D5", "D6", "E2", "E4", "F2",
                            "F3", "F4", "J1", "J2", "J3", "J4", "M4", "DA", "DC", "ZZ"};
  const char codes[] = " 0123456789+-X";
  const char* dates[] = {"", "20171340", "19000101", "20170229", "20161231", "abcdefgh"};
  for (int round = 0; round < 150; ++round) {
    FamilyBuilder b(1 + round);
    const int region = static_cast<int>(next(25)) - 2;
    b.Person(1, codes[next(14)], region);
    if (next(2) != 0) b.Person(2, codes[next(14)], region).Couple();
    if (next(2) != 0) b.Person(3, codes[next(14)], region);
    if (next(3) == 0) b.Person(8, codes[next(14)], region);
    for (int e = 0; e < 12; ++e) {
      std::vector<std::pair<int, double>> cols;
      for (int k = 0; k < 6; ++k)
        cols.push_back({1 + static_cast<int>(next(40)), amounts[next(9)]});
      const int d = static_cast<int>(next(10));
      b.Element(d, sections[next(std::size(sections))], cols, codes[next(14)]);
    }
    FamilySnapshot family = b.Build();
    ListaRecord* fam = family.MutableDeclarant(0);
    for (int n = 1; n <= 6; ++n) {
      const std::string p = "HIJO" + std::to_string(n);
      fam->SetText(p + "CLA", std::string(1, codes[next(14)]));
      fam->SetText(p + "FAM", std::string(1, codes[next(14)]));
      fam->SetText(p + "CON", std::string(1, codes[next(14)]));
      fam->SetText(p + "DIS", std::string(1, codes[next(14)]));
      fam->SetText(p + "NAC", dates[next(6)]);
      fam->SetText(p + "FAL", dates[next(6)]);
    }
    for (int n = 1; n <= 4; ++n) {
      const std::string p = "OTRO" + std::to_string(n);
      fam->SetText(p + "DNI", next(2) != 0 ? "12345678Z" : "");
      fam->SetText(p + "FAM", std::string(1, codes[next(14)]));
      fam->SetText(p + "CON", std::string(1, codes[next(14)]));
      fam->SetNumber(p + "RED", amounts[next(9)]);
      fam->SetText(p + "NAC", dates[next(6)]);
    }
    fam->SetText("DECLANAC", dates[next(6)]);
    fam->SetNumber("DIAS", amounts[next(9)]);
    if (round % 7 == 0) {
      for (ListaRecord& rec : family.lista) rec.SetNumber("COMUNIDAD", 1e300);
    }

    const FinishResult r = FinishIncomeTax(family);
    ASSERT_TRUE(std::isfinite(r.MTOTCUO)) << "round " << round;
    for (const DeclarationResult& d : r.declarations) {
      for (int s = 1; s <= d.liq.A_LIQUI.size(); ++s) {
        ASSERT_TRUE(std::isfinite(d.liq.A_LIQUI[s])) << "round " << round << " slot " << s;
      }
      for (const auto* fields : {&d.baseFields, &d.liquidationFields}) {
        for (const StoredField& f : *fields) {
          ASSERT_TRUE(std::isfinite(f.number)) << "round " << round << " " << f.name;
        }
      }
      // The minimum is taxed at zero: its quota never exceeds the base's.
      const auto& v = d.liq.A_LIQUI;
      EXPECT_LE(v[kStateQuotaOnMinimum], v[kStateQuotaAnnuities] + v[kStateQuotaGeneral] + 0.001);
      EXPECT_GE(v[kDifferentialQuota], 0) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace libratex::tax
