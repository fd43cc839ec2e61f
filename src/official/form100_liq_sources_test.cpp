// File pages 17 to 31: the family deductions of page 17, the deduction
// annexes and the regional pages, read back at the layout's positions.
#include "official/form100_liq_sources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "official/file_golden.h"
#include "official/form100_file.h"
#include "official/liq_test_families.h"
#include "official/ren_validator.h"
#include "tax/snapshot_fixture.h"

namespace libratex::official {
namespace {

using tax::testing::FamilyBuilder;
using testing::ExpectGolden;

void Identify(tax::FamilySnapshot& f) {
  tax::ListaRecord& fam = f.lista.front();
  fam.AddText("DECLANOM", "Prueba Prueba, Ana");
  fam.AddText("DECLADNI", "1234567Z");
  fam.AddText("NOMBRVIA", "Mayor");
  fam.AddText("NUMERVIA", "12");
  fam.AddText("CODIGPOS", "28013");
  fam.AddText("ELEDECLAR", "I");
  fam.AddText("PERIODO", "20171231", 'D');
  f.lista[1].AddText("DECLANOM", "Prueba Prueba, Ana");
  f.lista[1].AddText("DECLADNI", "1234567Z");
}

using testing::TextWith;
using testing::WithElement;

// The file of the joint return of `r`, or of declarant 1's own return.
std::string FileFrom(const tax::FamilySnapshot& f, const tax::FinishResult& r, bool joint = false) {
  for (const auto& d : r.declarations)
    if (joint ? d.joint : !d.joint && d.DECLANUM == 1) return Form100Text({&f, &d}, FileOrigin{});
  ADD_FAILURE() << (joint ? "no joint return" : "no return of declarant 1");
  return {};
}

std::string FileOf(tax::FamilySnapshot& f, bool joint = false) {
  return FileFrom(f, tax::ReviewIncomeTax(f), joint);
}

// The `n`-th record (1-based) of page `page` in `file`, or "".
std::string PageRecord(const std::string& file, int page, int n = 1) {
  char open[16], close[16];
  std::snprintf(open, sizeof open, "<T100%02d000>", page);
  std::snprintf(close, sizeof close, "</T100%02d000>", page);
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = file.find(open, i == 0 ? 0 : at + 1);
    if (at == std::string::npos) return {};
  }
  std::size_t end = file.find(close, at);
  return end == std::string::npos ? std::string() : file.substr(at, end + 12 - at);
}

// The field at 1-based position `pos` of a page record.
std::string At(const std::string& record, int pos, int len) {
  if (record.size() < static_cast<std::size_t>(pos - 1 + len)) return "<short>";
  return record.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(len));
}

// Two disabled descendants (J4 kind "4") give page 17 two sub-pages, one
// row each; the totals are on the first only.  The first: NIF 12345678 to 9
// digits, name cut at 15, from 1 January (day 0) to 30 June (day 180), one
// person, nobody transferred the right ("0": text 1-10 has the name, but
// the marks test the transferee's number: blank, so "2"), 1200.00 and
// 100.00 received in advance.
TEST(Form100LiqSources, FamilyDeductionRowsOnePerSubpage) {
  tax::FamilySnapshot f = testing::TwoDescendantsFamily();
  Identify(f);
  std::string file = FileOf(f);
  testing::ExpectValidRen(file);
  std::string first = PageRecord(file, 17, 1);
  std::string second = PageRecord(file, 17, 2);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty()) << "a second sub-page for the second descendant";
  EXPECT_EQ(first[11], ' ');
  EXPECT_EQ(second[11], 'C');
  EXPECT_EQ(At(first, 286, 9), "012345678");
  EXPECT_EQ(At(first, 295, 15), "HIJO PRIMERO CO");
  EXPECT_EQ(At(first, 310, 16), "0101201730062017");
  EXPECT_EQ(At(first, 326, 3), "012");
  EXPECT_EQ(At(first, 329, 10), "         2");
  EXPECT_EQ(At(first, 348, 26), "00000001200000000000010000");
  EXPECT_EQ(At(second, 286, 9), "X1234567L");
  EXPECT_EQ(At(second, 310, 16), "0102201731122017");
  EXPECT_EQ(At(second, 326, 3), "021");
  EXPECT_EQ(At(second, 329, 9), "087654321");
  EXPECT_EQ(At(second, 348, 13), "0000000100000");
  // 0552 and 0620 stand on the first sub-page only.
  EXPECT_NE(At(first, 664, 13), std::string(13, '0'));
  EXPECT_EQ(At(second, 13, 13), std::string(13, '0'));
  EXPECT_EQ(At(second, 664, 13), std::string(13, '0'));
}

// Dwelling bases of 5,000.00 on lines 2, 3 and 4 of OD: 750.00 (0647 375.00
// + 0648 375.00) on the acquisition, 606.00 on the construction's 4,040.00
// left of the shared 9,040.00, nothing on the rehabilitation; the total
// halves 0516 and 0517 678.00 each.
TEST(Form100LiqSources, DwellingDeductionsWithBasesAndHalves) {
  tax::FamilySnapshot f = FamilyBuilder(22)
                              .Person(1)
                              .Element(1, "A ", {{4, 40000}})
                              .Element(1, "OD", {{2, 5000}, {3, 5000}, {4, 5000}, {30, 2500}})
                              .Build();
  Identify(f);
  std::string page = PageRecord(FileOf(f), 19);
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(At(page, 13, 39), "000000050000000000000375000000000037500");
  EXPECT_EQ(At(page, 52, 39), "000000040400000000000303000000000030300");
  EXPECT_EQ(At(page, 91, 39), std::string(39, '0'));
  EXPECT_EQ(At(page, 169, 26), "00000000678000000000067800");
  EXPECT_EQ(At(page, 195, 13), "0000000250000");
}

// The dwellings of page 01 on a couple's joint return: their common home at
// 100 % writes half (05000) in both share fields with its cadastral
// reference; the wife's own rented flat, 50 % hers, goes in the second
// share field, and its landlord's number closes the block.  Rows 3 to 8 are
// empty ("0", eleven zeros, 20 blanks).
TEST(Form100LiqSources, DwellingsOfAJointReturn) {
  tax::FamilySnapshot f = testing::DwellingsFamily();
  Identify(f);
  f.lista.front().SetText("ELEDECLAR", "C");
  const std::string file = FileOf(f, true);
  testing::ExpectValidRen(file);
  std::string page = PageRecord(file, 1);
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(At(page, 534, 32), "1050000500019872023VH5797S0001WX");
  EXPECT_EQ(At(page, 566, 32), "300000050004" + std::string(20, ' '));
  for (int row = 3; row <= 8; ++row)
    EXPECT_EQ(At(page, 534 + 32 * (row - 1), 32), "000000000000" + std::string(20, ' ')) << row;
  EXPECT_EQ(At(page, 790, 29), "12345678Z" + std::string(20, ' '));
}

// A wage earner of Madrid (region 12) with 30,000.00 of wages and 4,500.00
// withheld, as the wage earner of form100_file_test, who claims two regional
// deductions on one DA element: 600.00 for a birth (column 1) and 1,000.00
// for the rent of a tenant under 35 (column 5), paying 7,200.00 of rent
// (columns 29 and 30) to the landlord 12345678Z.  Boxes worked out by hand:
//   page 26 (regions 9-12): Madrid's 0952 = 600.00, 0956 = 1000.00 and its
//            total 0534 = 1600.00 (slot 90: the first 11 columns count for
//            Madrid); every box of Cataluña, Extremadura and Galicia 0.
//   page 28: 1021 the landlord 12345678Z, 1022 "0" (a Spanish number), 1023
//            7200.00; 1024-1026 blank and zero (one landlord); 1027 the rent
//            paid 7200.00, 1028 with a right to deduct 7200.00, 1029 the rent
//            deduction (Madrid's column 5) 1000.00.
//   page 32: 0536 the regional liquid quota 2359.89 - 1600.00 = 759.89; the
//            result 329.64 - 1600.00 = -1270.36, a refund ("D" on page 01).
TEST(Form100LiqSources, MadridRegionalDeductionsGolden) {
  tax::FamilySnapshot f = testing::MadridFamily();
  Identify(f);
  std::string file = FileOf(f);
  testing::ExpectValidRen(file);
  ExpectGolden("100026_1.REN", file);
  std::string page26 = PageRecord(file, 26);
  ASSERT_FALSE(page26.empty());
  EXPECT_EQ(At(page26, 514, 13), "0000000060000");
  EXPECT_EQ(At(page26, 566, 13), "0000000100000");
  EXPECT_EQ(At(page26, 657, 13), "0000000160000");
  for (char c : At(page26, 13, 500)) ASSERT_TRUE(c == '0' || c == ' ') << "other regions' boxes";
  std::string page28 = PageRecord(file, 28);
  ASSERT_FALSE(page28.empty());
  EXPECT_EQ(At(page28, 13, 34), "12345678Z           00000000720000");
  EXPECT_EQ(At(page28, 81, 39), "000000072000000000007200000000000100000");
}

// A return of region 14 (not served by the state's regional scales) with a
// DA element: its regional page is page 27, all zeros and blanks, and no
// page 28 follows.
TEST(Form100LiqSources, Region14WritesPage27ZerosOnlyGolden) {
  tax::FamilySnapshot f =
      FamilyBuilder(27).Person(1, ' ', 14).Element(1, "A ", {{4, 18000}, {2, 1500}}).Build();
  f = WithElement(f, 1, "DA", {{1, 300}}, TextWith({{1, "DEDUCCION"}}));
  Identify(f);
  std::string file = FileOf(f);
  testing::ExpectValidRen(file);
  ExpectGolden("100027_1.REN", file);
  std::string page27 = PageRecord(file, 27);
  ASSERT_FALSE(page27.empty());
  for (char c : page27.substr(12, page27.size() - 24)) ASSERT_TRUE(c == '0' || c == ' ') << page27;
  EXPECT_EQ(PageRecord(file, 28), "");
}

// The joint file of a couple who both pay into pension plans (husband "2",
// wife "3" as their rows are labelled), worked out by hand:
//   husband: wages 40,000.00; plans 6,000.00 (J1 col 1) and 1,000.00 of
//            2013's excess (col 3); 2,000.00 into his own disability plan
//            (col 13), his number 12345678Z at text 46.
//   wife:    wages 50,000.00; plans 9,000.00 and 500.00 of dependency
//            insurance (col 7); 3,000.00 into a disabled relative's plan
//            (col 19) for 87654321X.
//   Limits: husband 1,000 + 6,000 = 7,000.00; wife 9,000 capped at
//   8,000.00, plus the insurance 8,500.00; both well under 30 % of their
//   net work income: 15,500.00 of general plans, the total 0443 (slot 30);
//   the disability plans 2,000.00 + 3,000.00 = 5,000.00, the total 0451
//   (slot 31), each in its own box as the files show the reductions.
//   Apportioning slot 30 kind by kind: the excesses give the husband
//   1,000.00; the plans ask 6,000.00 (his limit less the 1,000.00 given)
//   and 8,500.00 (hers), 14,500.00, within what is left of the slot; the
//   insurance then finds her limit spent.  0442 = 7,000.00 and 8,500.00, the
//   15,500.00 of general plans.
//   Page 14: 0437 "2", 438 1000.00, 0439 0, 0440 6000.00, 0441 0, 0442
//   7000.00; 0437 "3", 438 0, 0439 0, 0440 9000.00, 0441 500.00, 0442
//   8500.00; 0445 "2", 0446 12345678Z, 0447 0, 0448 0, 0449 2000.00, 0450
//   0; 0445 "3", 0446 87654321X, 0447-0449 0, 0450 3000.00.
//   Page 15: nobody has protected wealth or a sportsman's fund: "0" and
//   zeros, blank numbers.
TEST(Form100LiqSources, PensionPlansByPersonGolden) {
  tax::FamilySnapshot f = testing::PlansFamily();
  Identify(f);
  f.lista.front().SetText("ELEDECLAR", "C");
  const std::string file = FileOf(f, true);
  testing::ExpectValidRen(file);
  ExpectGolden("100031_0.REN", file);
  std::string page14 = PageRecord(file, 14);
  ASSERT_FALSE(page14.empty());
  const std::string z(13, '0');
  EXPECT_EQ(At(page14, 273, 66),
            "2"
            "0000000100000" +
                z + "0000000600000" + z + "0000000700000");
  EXPECT_EQ(At(page14, 339, 66), "3" + z + z +
                                     "0000000900000"
                                     "0000000050000"
                                     "0000000850000");
  EXPECT_EQ(At(page14, 433, 62),
            "2"
            "12345678Z" +
                z + z + "0000000200000" + z);
  EXPECT_EQ(At(page14, 495, 62),
            "3"
            "87654321X" +
                z + z + z + "0000000300000");
  std::string page15 = PageRecord(file, 15);
  ASSERT_FALSE(page15.empty());
  EXPECT_EQ(At(page15, 13, 36), "0" + std::string(9, ' ') + z + z);
}

// A wage earner with everything earlier years left him, worked out by hand:
//   wages 40,000.00: net work income 38,000.00 (the general income), of
//   which a quarter, 9,500.00, may take earlier general balances.
//   F4: general balances of 2013 500.00, 2015 300.00, 2016 10,000.00 and
//   600.00 of general gains this year: the gains take 600.00 (2013's 500.00
//   and 100.00 of 2015), the income 9,500.00 (2015's other 200.00 and
//   9,300.00 of 2016), so page 29 shows 2013 500/500, 2015 300/300/0, 2016
//   10000/9300/700.  Savings losses of 2013 200.00 and 2015 100.00 against
//   250.00 of savings gains: 2013 200/200, 2015 100/50/50.  A negative
//   liquidable base of 2014, 1,000.00, is offset whole (page 31).
//   F5: a dwelling sold for 200,000.00 with a gain of 50,000.00, 150,000.00
//   reinvested, 50,000.00 to reinvest, 37,500.00 exempt (1062-1066 as
//   entered).
//   B: a let flat with interest pending of 2013 400.00 and 2015 300.00, all
//   700.00 applied (col 22), and 200.00 of this year's left (col 11).
//   J1: plans 7,000.00 with excesses of 2012 1,500.00 and 2014 1,000.00:
//   the 8,000.00 limit takes the 2,500.00 of excesses first (2012 and 2014
//   applied whole) and 5,500.00 of this year's, leaving 1,500.00 (1134).
TEST(Form100LiqSources, CarryForwardsGolden) {
  tax::FamilySnapshot f = testing::CarryForwardsFamily();
  Identify(f);
  std::string file = FileOf(f);
  testing::ExpectValidRen(file);
  ExpectGolden("100032_1.REN", file);
  const std::string z(13, '0');
  auto amounts = [](std::initializer_list<const char*> list) {
    std::string out;
    for (const char* a : list) out += std::string(13 - std::string(a).size(), '0') + a;
    return out;
  };
  std::string page29 = PageRecord(file, 29);
  ASSERT_FALSE(page29.empty());
  EXPECT_EQ(At(page29, 13, 4), "0012");
  EXPECT_EQ(At(page29, 17, 156), amounts({"40000", "40000", "0", "0", "0", "30000", "30000", "0",
                                          "0", "0", "0", "20000"}));
  EXPECT_EQ(At(page29, 173, 66),
            "2" + amounts({"20000000", "5000000", "15000000", "5000000", "3750000"}));
  EXPECT_EQ(At(page29, 384, 157), "2" + amounts({"50000", "50000", "0", "0", "0", "30000", "30000",
                                                 "0", "1000000", "930000", "70000", "0"}));
  EXPECT_EQ(At(page29, 541, 157), "2" + amounts({"20000", "20000", "0", "0", "0", "10000", "5000",
                                                 "5000", "0", "0", "0", "0"}));
  std::string page30 = PageRecord(file, 30);
  ASSERT_FALSE(page30.empty());
  EXPECT_EQ(At(page30, 170, 196),
            "2" + amounts({"150000", "150000", "0", "0", "0", "100000", "100000", "0", "0", "0",
                           "0", "0", "0", "0", "150000"}));
  std::string page31 = PageRecord(file, 31);
  ASSERT_FALSE(page31.empty());
  EXPECT_EQ(At(page31, 13, 1), "0");
  EXPECT_EQ(At(page31, 209, 157),
            "2" + z + z + amounts({"100000", "100000", "0"}) + z + z + z + z + z + z + z);
}

// Page 18 of a return that asks for the rectification of the one filed
// (DC reason "0", receipt 1001234567890 at text 34, 500.00 paid with it in
// col 26) and of the same return filed as a complementary one (reason
// "1"): the rectification's boxes or the complementary's, never both; the
// refund asked goes to the account of the "BA" record.  The stored CUOTA,
// -300.00, is the result of either.
TEST(Form100LiqSources, RectificationOrComplementaryOnPage18) {
  struct Case {
    char reason;
    std::string complementary;  // 0626, 0627, 0630
    std::string rectification;  // 0631, 0632, 0635, 0636, 0637
  };
  const std::string z(13, '0');
  const std::string account =
      "ES"
      "0049123456789012345678" +
      std::string(10, ' ');
  const Case cases[] = {
      {'0', z + z + z,
       "0000000050000" + z +
           "N000000030000"
           "1001234567890" +
           account},
      {'1', "0000000050000" + z + "N000000030000", z + z + z + z + std::string(34, ' ')},
  };
  for (const Case& c : cases) {
    tax::FamilySnapshot f = testing::RectificationFamily(c.reason);
    Identify(f);
    tax::FinishResult r = tax::ReviewIncomeTax(f);
    f.lista[1].SetNumber("CUOTA", -300);
    const std::string file = FileFrom(f, r);
    testing::ExpectValidRen(file);
    std::string page = PageRecord(file, 18);
    ASSERT_FALSE(page.empty()) << c.reason;
    EXPECT_EQ(At(page, 52, 39), c.complementary) << c.reason;
    EXPECT_EQ(At(page, 91, 86), c.rectification) << c.reason;
  }
}

// One spouse's return to pay (the wage earner's 329.64) when the other,
// filing on her own, gives up her refund (her stored CUOTA): he suspends
// what she gives up and pays the rest; a refund larger than his payment
// suspends all of it.
TEST(Form100LiqSources, SuspensionAgainstTheSpousesRefund) {
  struct Case {
    double wife;
    std::string boxes;  // 0643, 0645, 0644, 0645, 0646
  };
  const std::string z(13, '0');
  const Case cases[] = {
      {-200,
       "0000000020000"
       "0000000012964" +
           z + z + std::string(34, ' ')},
      {-500, "0000000032964" + z + z + z + std::string(34, ' ')},
  };
  for (const Case& c : cases) {
    tax::FamilySnapshot f = testing::SuspensionFamily();
    Identify(f);
    f.lista.front().AddText("SUSPENDE", "+");
    tax::FinishResult r = tax::ReviewIncomeTax(f);
    f.lista[2].SetNumber("CUOTA", c.wife);
    const std::string file = FileFrom(f, r);
    testing::ExpectValidRen(file);
    std::string page = PageRecord(file, 18);
    ASSERT_FALSE(page.empty()) << c.wife;
    EXPECT_EQ(At(page, 177, 86), c.boxes) << c.wife;
  }
}

// Compensatory pensions by payee on page 15: a Spanish number typed short
// is zero-filled to nine with "0" in its foreign mark; a foreign one is
// written as typed with "1"; the amount is the pension plus the annuity.
TEST(Form100LiqSources, CompensatoryPensionsByPayee) {
  tax::FamilySnapshot f = FamilyBuilder(35).Person(1).Element(1, "A ", {{4, 40000}}).Build();
  f = WithElement(f, 1, "J2", {{1, 6000}, {2, 1200}},
                  TextWith({{1, "EX CONYUGE"}, {46, "1234567Z"}}));
  f = WithElement(f, 1, "J2", {{2, 2400}}, TextWith({{1, "PADRE"}, {46, "FR12345678"}}));
  Identify(f);
  std::string file = FileOf(f);
  testing::ExpectValidRen(file);
  std::string page = PageRecord(file, 15);
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(At(page, 98, 35),
            "2"
            "01234567Z" +
                std::string(11, ' ') +
                "0"
                "0000000720000");
  EXPECT_EQ(At(page, 133, 35),
            "2"
            "FR12345678" +
                std::string(10, ' ') +
                "1"
                "0000000240000");
}

// The offsetting takes a pool of earlier balances whole; the joint file
// shares what it applied oldest year first and, within a year, husband
// before wife.  General balances: his of 2013 300.00; hers of 2013 200.00
// and of 2014 400.00; 600.00 of general gains (his) and no income take
// 600.00: his 300.00, her 200.00 of 2013, then 100.00 of her 2014, which
// leaves 300.00.  One sub-page each ("2" him, "3" her, the second "C").
TEST(Form100LiqSources, EarlierBalancesSharedOldestFirstThenByPerson) {
  tax::FamilySnapshot f = FamilyBuilder(36)
                              .Person(1)
                              .Person(2)
                              .Couple()
                              .Element(1, "F4", {{7, 600}, {23, 300}})
                              .Element(2, "F4", {{23, 200}, {24, 400}})
                              .Build();
  Identify(f);
  f.lista.front().SetText("ELEDECLAR", "C");
  const std::string file = FileOf(f, true);
  testing::ExpectValidRen(file);
  const std::string z(13, '0');
  const std::string his = PageRecord(file, 29, 1);
  const std::string hers = PageRecord(file, 29, 2);
  ASSERT_FALSE(hers.empty()) << "one sub-page a person";
  EXPECT_EQ(hers[11], 'C');
  EXPECT_EQ(At(his, 384, 66),
            "2"
            "0000000030000"
            "0000000030000" +
                z + z + z);
  EXPECT_EQ(At(hers, 384, 66),
            "3"
            "0000000020000"
            "0000000020000"
            "0000000040000"
            "0000000010000"
            "0000000030000");
}

}  // namespace
}  // namespace libratex::official
