#include "official/form100_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "official/file_golden.h"
#include "official/form100_pages.h"
#include "official/ren_validator.h"
#include "tax/sections.h"
#include "tax/snapshot_fixture.h"

namespace libratex::official {
namespace {

using tax::testing::FamilyBuilder;
using testing::ExpectGolden;

// The identification every fixture family carries on its family record.
void Identify(tax::FamilySnapshot& f, const char* name, const char* nif) {
  tax::ListaRecord& fam = f.lista.front();
  fam.AddText("DECLANOM", name);
  fam.AddText("DECLADNI", nif);
  fam.AddText("CODIGVIA", "CALLE");
  fam.AddText("NOMBRVIA", "Mayor");
  fam.AddText("NUMERVIA", "12");
  fam.AddText("PISOVIA", "3");
  fam.AddText("PUERTVIA", "B");
  fam.AddText("CODIGPOS", "28013");
  fam.AddText("MUNIC", "Madrid");
  fam.AddText("PROVI", "Madrid");
  fam.AddText("ELEDECLAR", "I");
  fam.AddText("PERIODO", "20171231", 'D');
}

const tax::DeclarationResult& ReturnOf(const tax::FinishResult& r, int declanum, bool joint) {
  for (const auto& d : r.declarations)
    if (d.joint == joint && (joint || d.DECLANUM == declanum)) return d;
  static tax::DeclarationResult none;
  ADD_FAILURE() << "no such return";
  return none;
}

TEST(Form100File, Names) {
  EXPECT_EQ(Form100FileName(7, 2), "100007_2.REN");
  EXPECT_EQ(Form100FileName(12, 0), "100012_0.REN");
}

// A wage earner of Madrid (region 12) with 30,000.00 of wages, 4,500.00
// withheld and 1,905.00 of social security.  Boxes worked out by hand:
//   page 04: the reserved digit 0, 0001 = "2" (a return of one declarant
//            labels his rows 2), 0002 = 30000.00; 0011 (30000 +
//            kind 0 - reductions 0) = 30000.00; 0012 = 1905.00; 0016 = 30000 -
//            1905 = 28095.00; 0017 = 28095.00; 0018 other deductible expenses =
//            2000.00; 0021 = 28095 - 2000 = 26095.00 (no reduction for obtaining
//            work income above a net of 14450.00: 0022 = 0); 0023 = 26095.00.
//   page 32: 0475 general liquidable base = 26095.00; 0480 = 0;
//            0514 state full quota: 12450 x 9.5% + 7750 x 12% + 5895 x 15%
//            = 1182.75 + 930.00 + 884.25 = 2997.00, less the personal minimum
//            5550 x 9.5% = 527.25: 2469.75;
//            0515 the regional quota by the region's own scale, 2359.89 (the
//            engine's); 0535, 0536 the same without deductions;
//            0645 the result, 2469.75 + 2359.89 - 4500.00 withheld = 329.64 to
//            pay: type "I" on page 01 (no bank account), on page 32 "0" "1"
//            (split payment), the first instalment 60 % = 197.78, means "1",
//            the second "1" "0" (not direct debit) with 0.
//   page 17: 0552 the resulting quota 2469.75 + 2359.89 = 4829.64; 0557 the same;
//            0558 work withholdings 4500.00; 0569 all payments on account
//            4500.00; 0570 the differential quota 329.64; 0620 the result 329.64.
//   page 18: 0621 the regional liquid quota 2359.89; 0622 no double taxation;
//            0625 = 2359.89.
TEST(Form100File, WageEarnerGolden) {
  tax::FamilySnapshot f =
      FamilyBuilder(7).Person(1).Element(1, "A ", {{4, 30000}, {2, 4500}, {10, 1905}}).Build();
  Identify(f,
           "Garc\xa1"
           "a L\xa2pez, Mar\xa1"
           "a",
           "1234567Z");
  f.lista[1].AddText("DECLANOM",
                     "Garc\xa1"
                     "a L\xa2pez, Mar\xa1"
                     "a");
  f.lista[1].AddText("DECLADNI", "1234567Z");
  f.lista[1].AddText("DECLASEX", "2");
  tax::FinishResult r = tax::ReviewIncomeTax(f);
  const auto& ret = ReturnOf(r, 1, false);
  std::string text = Form100Text({&f, &ret}, FileOrigin{});
  testing::ExpectValidRen(text);
  ExpectGolden("100007_1.REN", text);
  EXPECT_NE(text.find("<T10004000> 020000003000000"), std::string::npos);
}

// A couple filing jointly, each with wages, and two children who do not
// file.  The joint return (declarant 0) gathers both declarants' rows: page
// 04 is written twice, the second time with "C" after the tag and its
// totals as zeros.
//   page 02: the children, name, birth date (01012010, 15062012), order 01
//   and 02, "Ñ" as byte 209, no tax number;
//   page 04, sub-page 1: 0001 = "2" (the declarant), 0002 = 20000.00;
//   sub-page 2: 0001 = "3" (the spouse), 0002 = 12000.00, 0016 = 12000 - 762
//   = 11238.00; 0017 on sub-page 1 = 20000 + 12000 - 1270 - 762 = 29968.00,
//   on sub-page 2 = 0.
//   page 14: 0436 the joint reduction claimed, 3400.00; page 15: 0466 the
//   part applied to the general base, 3400.00, 0473 = 27968 - 3400 =
//   24568.00 = 0475.
TEST(Form100File, CoupleJointWithChildrenGolden) {
  tax::FamilySnapshot f = FamilyBuilder(12)
                              .Person(1)
                              .Person(2)
                              .Couple()
                              .Element(1, "A ", {{4, 20000}, {2, 2500}, {10, 1270}})
                              .Element(2, "A ", {{4, 12000}, {2, 900}, {10, 762}})
                              .Build();
  Identify(f, "Ruiz Sanz, Pedro", "7654321X");
  tax::ListaRecord& fam = f.lista.front();
  fam.SetText("ELEDECLAR", "C");
  fam.AddText("CONYUDNI", "11111111H");
  fam.AddText("CONYUNOM", "Mu\xa4oz Gil, Ana");
  fam.AddText("CONYUSEX", "2");
  fam.AddText("CONYUNAC", "19720309", 'D');
  for (int n = 1; n <= 2; ++n) {
    fam.AddText("HIJO" + std::to_string(n) + "NOM",
                n == 1 ? "Ruiz Mu\xa4oz, Luis" : "Ruiz Mu\xa4oz, Eva");
    fam.AddText("HIJO" + std::to_string(n) + "NAC", n == 1 ? "20100101" : "20120615", 'D');
  }
  tax::FinishResult r = tax::ReviewIncomeTax(f);
  ASSERT_TRUE(r.hasJoint);
  const auto& ret = ReturnOf(r, 0, true);
  std::string text = Form100Text({&f, &ret}, FileOrigin{});
  testing::ExpectValidRen(text);
  ExpectGolden("100012_0.REN", text);
  EXPECT_NE(text.find("<T10004000> 020000002000000"), std::string::npos);
  EXPECT_NE(text.find("<T10004000>C030000001200000"), std::string::npos);
}

// A self-employed consultant of Madrid with savings, movable capital of the
// general base, two properties of the kind listed one by one (a flat let,
// a flat at his disposal held at half), premises used in his activity and a
// share in a joint ownership that lets a property.
// Boxes worked out by hand (the single declarant's rows carry the digit 2):
//   page 04: no work income (0001 = 0, zeros); savings capital 0024 = 2,
//            0025 = 1000.00, 0034 = 1000.00, 0036 = 0038 = 1000.00; 0039
//            (slot 11) = 1000.00.
//   page 05, two sub-pages (two properties of kind 1, one a sub-page):
//            sub-page 1: 0043 = 2, 0044 = 2000.00, 0049 = 2000.00, 0050 =
//            300.00, 0051 = 0053 = 1700.00, 0054 (slot 13) = 1700.00; the let
//            flat: 0055 = 001, 0056 = 2, 0057 = 10000 (100.00 %), 0059 = 1,
//            0060 = 1, 0061 = 1, its cadastral reference and address, 0069 =
//            9000.00, 0071 = 1200.00, 0073 = 500.00, 0076 = 1000.00, 0079 =
//            9000 - 1200 - 1500 = 6300.00, 0080 = 3780.00 (60 %), 0083 =
//            2520.00; 0084 (slot 101) = 450.00, 0085 (slot 103) = 2520.00;
//            the premises (use 6) in the first row of 0093-0098: 2, 10000,
//            00000, 1, 1 and the reference.
//            sub-page 2 ("C"): 0043 = 0 and zeros; the flat at disposal:
//            0055 = 002, 0057 = 05000, 0060 = 2, 0067 = 365, 0068 = 450.00;
//            the totals 0054, 0084, 0085 as zeros; no premises.
//   page 06: the activity in simplified direct estimation: 0100 = 2, 0101 =
//            "1", 0102 = "8431", 0103 = 2, 0104 = 0, 0105 = 0109 = 40000.00,
//            0110 = 6000.00, 0111 = 10000.00, 0112 = 3200.00, 0125 = 19200.00,
//            0128 = 40000 - 19200 = 20800.00, 0129 = 5 % of it = 1040.00, 0130 =
//            20240.00, 0131 = 0133 = 19760.00; 0134 = 0140 (slot 15) = 19760.00.
//   page 09: the entity: 0195 = 2, 0196 = "E12345678", 0198 = 2500 (25.00
//            %), 0205 = 4000.00, 0206 = 1000.00, 0209 = 3000.00, 0231 =
//            570.00; the second entity's row empty; 0235 (slot 17) = 3000.00,
//            0562 (slot 160) = 570.00.
//   page 13: 0409 = 1000.00; 0412 (slot 25) = 1700 + 450 + 2520 + 19760 +
//            3000 = 27430.00 = 0415.
//   page 14: 0435 = 1000.00.
//   page 15: 0415 = 0473 = 0475 = 27430.00; 0435 = 0480 = 1000.00; 0481 =
//            0482 = 5550.00 = 0489 = 0490 = 0491 = 0493.
//   page 16: 0498 = 12450 x 9.5 % + 7750 x 12 % + 7230 x 15 % = 1182.75 +
//            930.00 + 1084.50 = 3197.25; 0500 = 5550 x 9.5 % = 527.25; 0502 =
//            2670.00; 0504 = 2670 / 27430 = 9.73 %; the regional quotas by
//            the region's own scale (the engine's): 0499 = 3064.69, 0501 =
//            527.25, 0503 = 3064.69 - 527.25 = 2537.44; savings 1000 at 9.5 %
//            each: 0506 = 0507 = 0510 = 0511 = 95.00, 0512 = 0513 = 0950; 0514
//            = 2670 + 95 = 2765.00, 0515 = 2537.44 + 95 = 2632.44; no
//            deductions: 0535 = 0550 = 2765.00, 0536 = 0551 = 2632.44.
TEST(Form100File, IncomeSourcesGolden) {
  namespace B = tax::col::B;
  namespace D = tax::col::D;
  namespace D6 = tax::col::D6;
  tax::FamilySnapshot f =
      FamilyBuilder(21)
          .Person(1)
          .Element(1, "C1", {{8, 1000}, {1, 190}})
          .Element(1, "C2", {{8, 2000}, {23, 300}, {1, 380}})
          .Element(1, "B ",
                   {{B::kOwnershipPercent, 100},
                    {B::kUse, 1},
                    {B::kCadastralSituation, 1},
                    {B::kNature, 1},
                    {B::kRentalGross, 9000},
                    {B::kInterestUpkeep, 1200},
                    {B::kInterestUpkeepApplied, 1200},
                    {B::kOtherExpenses, 1500},
                    {24, 500},
                    {27, 1000},
                    {B::kDwellingLetReduction, 3780},
                    {B::kNetReducedRental, 2520}},
                   'Y', "P 9872023VH5797S0001WXCALLE MAYOR 12 MADRID")
          .Element(1, "B ",
                   {{B::kImputedIncome, 450},
                    {B::kDays, 365},
                    {B::kOwnershipPercent, 50},
                    {B::kUse, 2},
                    {B::kCadastralSituation, 1},
                    {B::kNature, 1}},
                   'L', "P 1234567VK1234N0001ABPLAZA DEL SOL 3 TOLEDO")
          .Element(1, "B ",
                   {{B::kOwnershipPercent, 100},
                    {B::kUse, 6},
                    {B::kCadastralSituation, 1},
                    {B::kNature, 1}},
                   'L', "P 0000001AB0000A0001ZZLOCAL CALLE ANCHA 5")
          .Element(1, "D6",
                   {{D6::kParticipation, 25},
                    {D6::kRealEstateGross, 4000},
                    {D6::kRealEstateExpenses, 1000},
                    {D6::kRealEstateNet, 3000},
                    {D6::kWithholdings, 570}},
                   '3', "COMUNIDAD DE BIENES SOL    E12345678")
          .Element(1, "D2",
                   {{D::kIncome1, 40000},
                    {5, 6000},
                    {6, 10000},
                    {7, 3200},
                    {D::kProvision, 1040},
                    {D::kWithholdings, 2800},
                    {D::kInstalments, 1000},
                    {D::kNetYield, 19760}},
                   '1', "CONSULTORIA INFORMATICA    8431                            1")
          .Build();
  Identify(f, "Soto Vega, Juan", "2345678Y");
  f.lista[1].AddText("DECLANOM", "Soto Vega, Juan");
  f.lista[1].AddText("DECLADNI", "2345678Y");
  f.lista[1].AddText("DECLASEX", "1");
  tax::FinishResult r = tax::ReviewIncomeTax(f);
  const auto& ret = ReturnOf(r, 1, false);
  std::string text = Form100Text({&f, &ret}, FileOrigin{});
  testing::ExpectValidRen(text);
  ExpectGolden("100021_1.REN", text);
  // Two records of page 05, the second complementary.
  EXPECT_NE(text.find("<T10005000> "), std::string::npos);
  EXPECT_NE(text.find("<T10005000>C"), std::string::npos);
}

// The number a box of file page `page` holds in `text` (its `record`-th
// record, 1 the first), by the box's position in the record.
double BoxOf(const std::string& text, int page, int pos, int record = 1) {
  const PageDecl* decl = Form100Page(page);
  std::size_t at = text.find(OpenTag("100", page));
  for (int r = 1; r < record && at != std::string::npos; ++r)
    at = text.find(OpenTag("100", page), at + 1);
  if (decl == nullptr || at == std::string::npos) {
    ADD_FAILURE() << "no page " << page;
    return 0;
  }
  PageValues values;
  if (!DecodePage(*decl, std::string_view(text).substr(at, decl->length), &values)) {
    ADD_FAILURE() << "page " << page << " does not decode";
    return 0;
  }
  for (std::size_t i = 0; i < decl->fields.size(); ++i)
    if (decl->fields[i].pos == pos) return values[i].number;
  ADD_FAILURE() << "no box at " << pos;
  return 0;
}

// An activity in objective estimation: its module yields, the indices and
// the net yield by the formula of the activity screen.  With the
// new-activity index 0.80 the yield with the indices, 11200 x 0.80 = 8960.00,
// stays below the modules' net yield 11200.00, so the excess index 1.30 is
// written; with 1.00 it is not.
TEST(Form100File, ObjectiveEstimationActivity) {
  namespace D4 = tax::col::D4;
  for (double new_activity : {0.80, 1.00}) {
    tax::FamilySnapshot f = FamilyBuilder(5)
                                .Person(1)
                                .Element(1, "D4",
                                         {{D4::kModuleYieldFirst, 10000},
                                          {D4::kModuleYieldFirst + 1, 2000},
                                          {D4::kFirstDeduction, 500},
                                          {D4::kSecondDeduction, 300},
                                          {D4::kCorrectingIndex, 1},
                                          {D4::kSmallSizeIndex, 1},
                                          {D4::kSeasonalIndex, 1},
                                          {D4::kNewActivityIndex, new_activity},
                                          {D4::kModulesNetYield, 11200},
                                          {D4::kGeneralReduction, 560},
                                          {D4::kAdded, 100},
                                          {D4::kNetYield, 10740}},
                                         '2', "BAR RESTAURANTE            6732")
                                .Build();
    Identify(f, "Prueba", "1234567Z");
    tax::FinishResult r = tax::ReviewIncomeTax(f);
    std::string text = Form100Text({&f, &ReturnOf(r, 1, false)}, FileOrigin{});
    testing::ExpectValidRen(text);
    const struct {
      int pos;
      double value;
    } boxes[] = {
        {14, 2},       // 0141: the single declarant
        {329, 12000},  // 0144: the module yields
        {342, 500},
        {355, 300},    // 0145, 0146
        {368, 11200},  // 0147
        {381, 100},
        {385, 100},                           // 0148, 0149: indices 1.00
        {389, 100},                           // 0150
        {393, new_activity < 1 ? 130.0 : 0},  // 0151: the excess index
        {397, new_activity * 100},            // 0152
        {401, 11200},
        {414, 560},  // 0153, 0154
        {453, 100},  // 0157: the amount added
        {466, 10740},
        {492, 10740},  // 0158, 0160
        {505, 0},      // 0141 of the second activity: none
        {996, 10740},
        {1022, 10740},  // 0161, 0165 (slot 20)
    };
    for (const auto& b : boxes)
      EXPECT_DOUBLE_EQ(BoxOf(text, 7, b.pos), b.value)
          << "position " << b.pos << " index " << new_activity;
  }
}

// Four sales of listed shares: three rows a sub-page, so page 11 is
// written twice; the sums of the block (0321 gains, 0322 losses) count all
// four sales on the first record and are zero on the complementary one.
TEST(Form100File, ListedSharesOverTwoSubpages) {
  namespace F3 = tax::col::F3;
  const struct {
    double transfer, acquisition, gain, loss;
  } sales[] = {
      {12000, 10000, 2000, 0}, {3000, 2500, 500, 0}, {700, 1000, 0, 300}, {5000, 4000, 1000, 0}};
  FamilyBuilder b(5);
  b.Person(1);
  for (const auto& x : sales)
    b.Element(1, "F3",
              {{F3::kTransferValue, x.transfer},
               {F3::kAcquisitionValue, x.acquisition},
               {F3::kGain, x.gain},
               {F3::kGainIntegrated, x.gain},
               {F3::kLoss, x.loss},
               {F3::kLossIntegrated, x.loss}},
              '8', "ACCIONES");
  tax::FamilySnapshot f = b.Build();
  Identify(f, "Prueba", "1234567Z");
  tax::FinishResult r = tax::ReviewIncomeTax(f);
  std::string text = Form100Text({&f, &ReturnOf(r, 1, false)}, FileOrigin{});
  testing::ExpectValidRen(text);
  const struct {
    int record, pos;
    double value;
  } boxes[] = {
      {1, 531, 2},         {1, 552, 12000},     {1, 591, 10000}, {1, 604, 2000},  // first sale
      {1, 656, 2000},      {1, 859 + 73, 0},                     // the third: no gain,
      {1, 859 + 138, 300}, {1, 859 + 151, 300},                  // a loss of 300
      {1, 1023, 3500},     {1, 1036, 300},                       // 0321, 0322
      {2, 531, 2},         {2, 552, 5000},      {2, 656, 1000},  // the fourth sale
      {2, 695, 0},         {2, 1023, 0},        {2, 1036, 0},
  };
  for (const auto& x : boxes)
    EXPECT_DOUBLE_EQ(BoxOf(text, 11, x.pos, x.record), x.value)
        << "record " << x.record << " position " << x.pos;
}

// A sale of another asset (type 3, paid in instalments) and the balances of
// earlier years: page 12 lists the sale with its dates (the element's day
// counts from 1 January 2017: day 100 is 11 April 2017) and the earlier
// gain and loss; page 13 the earlier general gain deferred by reinvestment.
TEST(Form100File, OtherAssetsAndEarlierYears) {
  namespace F3 = tax::col::F3;
  namespace F4 = tax::col::F4;
  tax::FamilySnapshot f = FamilyBuilder(5)
                              .Person(1)
                              .Element(1, "F3",
                                       {{F3::kTransferValue, 50000},
                                        {F3::kAcquisitionValue, 40000},
                                        {F3::kGain, 10000},
                                        {F3::kGainLessExempt, 10000},
                                        {F3::kGainIntegrated, 10000},
                                        {F3::kAcquisitionDate, 0},
                                        {F3::kTransferDate, 100}},
                                       '3', "SOLAR EN LAS AFUERAS          3+")
                              .Element(1, "F4", {{F4::kSavingsGains, 800}})
                              .Element(1, "F4", {{F4::kSavingsLosses, 200}})
                              .Element(1, "F4", {{F4::kGeneralGains, 1500}})
                              .Build();
  Identify(f, "Prueba", "1234567Z");
  tax::FinishResult r = tax::ReviewIncomeTax(f);
  std::string text = Form100Text({&f, &ReturnOf(r, 1, false)}, FileOrigin{});
  testing::ExpectValidRen(text);
  const struct {
    int page, pos;
    double value;
  } boxes[] = {
      {12, 15, 2},        {12, 16, 3},       // 0338, 0340: type 3
      {12, 38, 11042017},                    // 0343: transfer date
      {12, 46, 1012017},                     // 0344: acquisition date, day 0
      {12, 54, 50000},    {12, 106, 40000},  // 0345, 0349
      {12, 145, 10000},   {12, 210, 10000},  // 0352, 0357
      {12, 266, 10000},   {12, 331, 1},      // 0362, 0339: in instalments
      {12, 332, 0},                          // no second asset
      {12, 662, 10000},                      // 0369
      {12, 718, 2},       {12, 719, 800},    // 0374, 0375
      {12, 773, 2},       {12, 774, 200},    // 0377, 0378
      {12, 760, 800},     {12, 815, 200},    // 0376, 0379
      {13, 14, 2},        {13, 15, 1500},    // 0380, 0381
      {13, 56, 1500},                        // 0382 (slot 92)
  };
  for (const auto& b : boxes)
    EXPECT_DOUBLE_EQ(BoxOf(text, b.page, b.pos), b.value)
        << "page " << b.page << " position " << b.pos;
}

// An agricultural activity: the product groups' incomes, the yield and its
// reductions, and the indices of the element text written by their rules
// (1.00 reduces nothing and is written as zeros; the combined index 0.95 of
// characters 20-23 goes to the first of its two boxes only).
TEST(Form100File, AgriculturalActivity) {
  namespace D5 = tax::col::D5;
  std::string text_d5 = "OLIVAR Y VINA";
  text_d5.resize(70, ' ');
  text_d5.replace(19, 4, "0.95");  // characters 20-23
  text_d5[27] = '2';               // the activity class
  text_d5.replace(34, 4, "0.75");  // outside means
  text_d5.replace(38, 4, "1.00");  // salaried staff
  tax::FamilySnapshot f = FamilyBuilder(5)
                              .Person(1)
                              .Element(1, "D5",
                                       {{1, 20000},
                                        {3, 5000},
                                        {D5::kPreviousYield, 9000},
                                        {D5::kPreviousDeduction, 1000},
                                        {D5::kCorrectedYield, 7600},
                                        {D5::kGeneralReduction, 380},
                                        {D5::kYoungFarmerReduction, 0},
                                        {D5::kNetYield, 7220}},
                                       text_d5[30], text_d5)
                              .Build();
  Identify(f, "Prueba", "1234567Z");
  tax::FinishResult r = tax::ReviewIncomeTax(f);
  std::string text = Form100Text({&f, &ReturnOf(r, 1, false)}, FileOrigin{});
  testing::ExpectValidRen(text);
  const struct {
    int pos;
    double value;
  } boxes[] = {
      {14, 2},      {15, 2},                    // 0166, 0167: class 2
      {17, 20000},  {73, 5000},                 // groups 1 and 3
      {465, 25000},                             // 0169
      {476, 9000},  {498, 1000},  {509, 8000},  // 0170, 0172, 0173
      {520, 75},    {524, 0},                   // 0174 0.75, 0175 1.00
      {540, 95},    {544, 0},                   // combined 0.95: 0178 only
      {556, 7600},  {569, 380},   {582, 7220},  // 0182, 0183, 0184
      {621, 7220},  {647, 7220},                // 0187, 0189
      {1306, 7220}, {1332, 7220},               // 0190, 0194 (slot 22)
  };
  for (const auto& b : boxes)
    EXPECT_DOUBLE_EQ(BoxOf(text, 8, b.pos), b.value) << "position " << b.pos;
}

// Income of an interest grouping, image rights and a prize in a game on
// page 10: each row with the single declarant's digit, the page's sums from
// the slots (0250 = slot 23, 0563 = slot 85, 0260 = slot 111) and from the
// prize rows (0272 the prize, 0273 the losses of the games, 0274 the net).
TEST(Form100File, ImputationsAndPrizes) {
  namespace E2 = tax::col::E2;
  namespace E4 = tax::col::E4;
  namespace F2 = tax::col::F2;
  std::string grouping = "AGRUPACION NORTE";
  grouping.resize(45, ' ');
  grouping += "V12345678";
  tax::FamilySnapshot f =
      FamilyBuilder(5)
          .Person(1)
          .Element(1, "E2",
                   {{E2::kIncome, 3000},
                    {E2::kNotedFirst, 100},
                    {E2::kWithholdings, 150},
                    {E2::kCriterion, 1}},
                   ' ', grouping)
          .Element(1, "E4", {{E4::kImputed, 5000}}, 'C',
                   "CESIONARIA SA                 CLUB DEPORTIVO")
          .Element(1, "F2", {{F2::kAmount1, 1000}, {F2::kSubtracted, 200}, {F2::kGainLine1, 800}},
                   ' ', "LOTERIA")
          .Build();
  Identify(f, "Prueba", "1234567Z");
  tax::FinishResult r = tax::ReviewIncomeTax(f);
  std::string text = Form100Text({&f, &ReturnOf(r, 1, false)}, FileOrigin{});
  testing::ExpectValidRen(text);
  const struct {
    int pos;
    double value;
  } boxes[] = {
      {14, 2},     {25, 3000},  {38, 100},   {90, 150},  // 0241, 0244, 0245, 0249
      {103, 0},                                          // no second grouping
      {192, 3000}, {205, 150},                           // 0250, 0563
      {307, 2},    {358, 5000}, {371, 5000},             // 0256, 0259, 0260
      {473, 2},    {474, 1000}, {539, 200},              // 0265, 0266, 0271
      {552, 1000}, {565, 200},  {578, 800},              // 0272, 0273, 0274
  };
  for (const auto& b : boxes)
    EXPECT_DOUBLE_EQ(BoxOf(text, 10, b.pos), b.value) << "position " << b.pos;
}

// Page 20 of the program goes to the regional page of the return's region;
// every one of them is closed at the layout's length, the regions without a
// regional page of their own (14, 15, 18-21) included.
TEST(Form100File, RegionalPageByRegionAlwaysClosed) {
  const struct {
    int region;
    int page;
  } cases[] = {{1, 23},  {3, 23},  {4, 24},  {6, 24},  {7, 25},  {8, 25},  {9, 26},  {12, 26},
               {13, 27}, {14, 27}, {15, 27}, {17, 27}, {18, 27}, {19, 27}, {20, 27}, {21, 27}};
  for (const auto& c : cases) {
    tax::FamilySnapshot f = FamilyBuilder(5).Person(1, ' ', c.region).Build();
    Identify(f, "Prueba", "1234567Z");
    tax::FinishResult r = tax::ReviewIncomeTax(f);
    tax::DeclarationResult ret = ReturnOf(r, 1, false);
    ret.liq.A_PAGINA[20] = 1;
    std::string text = Form100Text({&f, &ret}, FileOrigin{});
    char tag[16];
    std::snprintf(tag, sizeof tag, "</T100%02d000>", c.page);
    EXPECT_NE(text.find(tag), std::string::npos) << "region " << c.region;
    testing::ExpectValidRen(text);
  }
}

TEST(Form100File, LanguageLetterAtPosition53) {
  tax::FamilySnapshot f = FamilyBuilder(5).Person(1).Build();
  Identify(f, "Prueba", "1234567Z");
  tax::FinishResult r = tax::ReviewIncomeTax(f);
  FileOrigin origin;
  origin.language = 'C';
  std::string text = Form100Text({&f, &ReturnOf(r, 1, false)}, origin);
  EXPECT_EQ(text[52], 'C');
  testing::ExpectValidRen(text);
}

// The street number as the address block writes it: type, number, qualifier.
TEST(Form100File, StreetNumbers) {
  const struct {
    const char* stored;
    const char* written;  // type (3), number (5), qualifier (3)
  } cases[] = {{"12", "NUM00012   "},  {"K5", "KM 00005   "},   {"KM7", "KM 00007   "},
               {"S/N", "S/N00000   "}, {"12BS", "NUM00012BIS"}, {"12DP", "NUM00012DUP"},
               {"?", "OTR00000   "}};
  for (const auto& c : cases) {
    tax::FamilySnapshot f = FamilyBuilder(5).Person(1).Build();
    Identify(f, "Prueba", "1234567Z");
    f.lista.front().SetText("NUMERVIA", c.stored);
    tax::FinishResult r = tax::ReviewIncomeTax(f);
    std::string text = Form100Text({&f, &ReturnOf(r, 1, false)}, FileOrigin{});
    std::size_t page01 = text.find("<T10001000>");
    ASSERT_NE(page01, std::string::npos);
    EXPECT_EQ(text.substr(page01 + 180, 11), c.written) << c.stored;
  }
}

}  // namespace
}  // namespace libratex::official
