#include "official/form100_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "official/ren_validator.h"
#include "tax/snapshot_fixture.h"

namespace libratex::official {
namespace {

using tax::testing::FamilyBuilder;

const auto& Layout() {
  static const auto layout = testing::LoadForm100Layout(testing::Form100LayoutPath());
  return layout;
}

void ExpectValid(const std::string& file) {
  auto errors = testing::ValidateRen(file, Layout());
  for (const auto& e : errors) ADD_FAILURE() << e;
}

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

std::string Golden(const std::string& name) {
  return std::string(LIBRATEX_SOURCE_DIR) + "/src/official/testdata/golden/" + name;
}

// Compares `text` with the golden file whole; LIBRATEX_WRITE_GOLDEN=1
// writes it instead (then read it and check the boxes by hand).
void ExpectGolden(const std::string& name, const std::string& text) {
  if (std::getenv("LIBRATEX_WRITE_GOLDEN") != nullptr) {
    std::ofstream(Golden(name), std::ios::binary) << text;
    return;
  }
  std::ifstream in(Golden(name), std::ios::binary);
  ASSERT_TRUE(in) << "no golden file " << name;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(text, want.str()) << name;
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
//   page 04: the reserved digit 0, 0001 = "1", 0002 = 30000.00; 0011 (30000 +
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
  tax::FinishResult r = tax::FinishIncomeTax(f);
  const auto& ret = ReturnOf(r, 1, false);
  std::string text = Form100Text({&f, &ret}, FileOrigin{});
  ExpectValid(text);
  ExpectGolden("100007_1.REN", text);
  EXPECT_NE(text.find("<T10004000> 010000003000000"), std::string::npos);
}

// A couple filing jointly, each with wages, and two children who do not
// file.  The joint return (declarant 0) gathers both declarants' rows: page
// 04 is written twice, the second time with "C" after the tag and its
// totals as zeros.
//   page 02: the children, name, birth date (01012010, 15062012), order 01
//   and 02, "Ñ" as byte 209, no tax number;
//   page 04, sub-page 1: 0001 = "1", 0002 = 20000.00; sub-page 2: 0001 = "2",
//   0002 = 12000.00, 0016 = 12000 - 762 = 11238.00; 0017 on sub-page 1 =
//   20000 + 12000 - 1270 - 762 = 29968.00, on sub-page 2 = 0.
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
  tax::FinishResult r = tax::FinishIncomeTax(f);
  ASSERT_TRUE(r.hasJoint);
  const auto& ret = ReturnOf(r, 0, true);
  std::string text = Form100Text({&f, &ret}, FileOrigin{});
  ExpectValid(text);
  ExpectGolden("100012_0.REN", text);
  EXPECT_NE(text.find("<T10004000> 010000002000000"), std::string::npos);
  EXPECT_NE(text.find("<T10004000>C020000001200000"), std::string::npos);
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
    tax::FinishResult r = tax::FinishIncomeTax(f);
    tax::DeclarationResult ret = ReturnOf(r, 1, false);
    ret.liq.A_PAGINA[20] = 1;
    std::string text = Form100Text({&f, &ret}, FileOrigin{});
    char tag[16];
    std::snprintf(tag, sizeof tag, "</T100%02d000>", c.page);
    EXPECT_NE(text.find(tag), std::string::npos) << "region " << c.region;
    ExpectValid(text);
  }
}

TEST(Form100File, LanguageLetterAtPosition53) {
  tax::FamilySnapshot f = FamilyBuilder(5).Person(1).Build();
  Identify(f, "Prueba", "1234567Z");
  tax::FinishResult r = tax::FinishIncomeTax(f);
  FileOrigin origin;
  origin.language = 'C';
  std::string text = Form100Text({&f, &ReturnOf(r, 1, false)}, origin);
  EXPECT_EQ(text[52], 'C');
  ExpectValid(text);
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
    tax::FinishResult r = tax::FinishIncomeTax(f);
    std::string text = Form100Text({&f, &ReturnOf(r, 1, false)}, FileOrigin{});
    std::size_t page01 = text.find("<T10001000>");
    ASSERT_NE(page01, std::string::npos);
    EXPECT_EQ(text.substr(page01 + 180, 11), c.written) << c.stored;
  }
}

}  // namespace
}  // namespace libratex::official
