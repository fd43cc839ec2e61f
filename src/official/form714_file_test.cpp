#include "official/form714_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "official/file_golden.h"
#include "official/form714_pages.h"
#include "official/pat_validator.h"
#include "tax/snapshot_fixture.h"

namespace libratex::official {
namespace {

using tax::testing::FamilyBuilder;
using testing::ExpectGolden;

void ExpectValid(const std::string& file) {
  for (const auto& e : testing::ValidatePat(file, testing::Form714Layout())) ADD_FAILURE() << e;
}

tax::ElementRecord Asset(int d, const char* key, std::string text, double value) {
  tax::ElementRecord e;
  e.DECLANUM = d;
  e.APARTADO = "  ";
  e.CLAVE = key;
  text.resize(70, ' ');
  e.TEXTO = text;
  e.VALOR = value;
  return e;
}

// A text laid out by position: {1-based position, text}.
std::string Laid(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string out(70, ' ');
  for (const auto& [pos, text] : parts)
    out.replace(static_cast<std::size_t>(pos - 1), text.size(), text);
  return out;
}

struct Finished {
  tax::FamilySnapshot family;
  tax::WealthFinishResult wealth;
  const tax::WealthDeclarantResult& Of(int d) const {
    for (const auto& r : wealth.declarants)
      if (r.DECLANUM == d) return r;
    throw std::runtime_error("no declarant");
  }
};

Finished Finish(tax::FamilySnapshot f) {
  Finished r{std::move(f), {}};
  const tax::FinishResult income = tax::FinishIncomeTax(r.family);
  r.wealth = tax::FinishWealthTax(r.family, income);
  return r;
}

const Date kSigned{2018, 6, 29};

std::string Text(const Finished& r, int d, const FileOrigin& origin = {}) {
  std::string out;
  store::Status s = Form714Text({&r.family, &r.Of(d)}, origin, kSigned, &out);
  EXPECT_TRUE(s.ok()) << s.Texto();
  return out;
}

// The bytes of the field named `name` in the `nth` record (0-based) of
// file page `page` in `file`.
std::string FieldOf(const std::string& file, int page, std::string_view name, int nth = 0) {
  const PageDecl& decl = *Form714Page(page);
  std::size_t at = 0;
  for (int i = 0; i <= nth; ++i) {
    at = file.find(OpenTag("714", page), i == 0 ? 0 : at + 1);
    if (at == std::string::npos) return "<no page>";
  }
  for (const Field& f : decl.fields) {
    const auto* src = std::get_if<page::ValueSource>(&f.source);
    const auto* c = src != nullptr ? std::get_if<page::Computed>(src) : nullptr;
    if (c != nullptr && c->name == name)
      return file.substr(at + static_cast<std::size_t>(f.pos - 1), static_cast<std::size_t>(f.len));
  }
  return "<no field>";
}

TEST(Form714File, Names) {
  EXPECT_EQ(Form714FileName(7, 2), "714007_2.PAT");
  EXPECT_EQ(Form714FileName(12, 1), "714012_1.PAT");
}

// A couple in Andalusia (region 1), whose income-tax returns were finished
// individually without income.  Their habitual dwelling of 200,000.00 is
// shared; declarant 1 holds a deposit of 2,500,000.00 and a bank account.
// Declarant 1 by hand:
//   page 02: A1 row 1 "U", the reference, the situation, half the dwelling
//            100000.00; row 2 empty; dwelling 100000.00, exempt 100000.00
//            (within 300,000.00), not exempt 0; box 01 = 0.
//   page 04: the deposit row, 2500000.00; box 06 = 2500000.00.
//   page 09: 06 = 2500000.00, total 2500000.00, base 2500000.00, minimum
//            700000.00, liquidable base 1800000.00, dwelling 100000.00 and
//            100000.00 exempt.
//   page 10: full quota on the Andalusian scale 10328.31 + (1800000 -
//            1336999.51) x 1.57 % = 10328.31 + 7269.11 = 17597.42; no income
//            tax, so the limit is 0 and the sum of quotas 17597.42 (all of it
//            productive assets): excess 17597.42, at most 80 % = 14077.94
//            taken off, quota after the limit 3519.48; no deduction or bonus:
//            to pay 3519.48; the average rate 0000 (nothing abroad).
//   page D:  3519.48, means "3" (bank account), "ES" + the account.
//   page 01: type "U", regime "5" (ganancial), region 01.
tax::FamilySnapshot CoupleInAndalusia() {
  FamilyBuilder b(40);
  b.Person(1, ' ', 1).Person(2, ' ', 1).Couple();
  b.Raw(Asset(0, "A ", Laid({{1, "UH"}, {3, "1234567AB0001N0001AB"}, {23, "CALLE REAL 5 SEVILLA"}}),
              200000));
  b.Raw(Asset(1, "D ", Laid({{1, "CUENTA CORRIENTE BANCO DEL SUR"}, {39, "ES12 0049 0001"}}),
              2500000));
  b.Raw(Asset(1, "BA", "2100041840123456789012", 0));
  tax::FamilySnapshot f = b.Build();
  tax::ListaRecord& fam = *f.MutableDeclarant(0);
  fam.SetText("ELEDECLAR", "I");
  fam.SetText("PATIMPRES", "- ");
  fam.SetText("REGIMMAT", "G");
  fam.SetText("MUNIC", "Sevilla");
  fam.SetText("CODIGVIA", "CALLE");
  fam.SetText("NOMBRVIA", "Real");
  fam.SetText("NUMERVIA", "5");
  fam.SetText("CODIGPOS", "41001");
  fam.SetText("PROVI", "Sevilla");
  f.MutableDeclarant(1)->SetText("DECLANOM", "G\xa2mez Pino, Juan");
  f.MutableDeclarant(1)->SetText("DECLADNI", "12345678Z");
  f.MutableDeclarant(2)->SetText("DECLANOM", "Ruiz Sanz, Eva");
  f.MutableDeclarant(2)->SetText("DECLADNI", "87654321X");
  return f;
}

TEST(Form714File, CoupleInAndalusiaGolden) {
  const Finished r = Finish(CoupleInAndalusia());
  const std::string text = Text(r, 1);
  ExpectValid(text);
  ExpectGolden("714040_1.PAT", text);
  EXPECT_EQ(FieldOf(text, 1, "tipo"), "U");
  EXPECT_EQ(FieldOf(text, 1, "nif"), "12345678Z");
  EXPECT_EQ(FieldOf(text, 1, "regimen"), "5");
  EXPECT_EQ(FieldOf(text, 1, "comunidad"), "01");
  EXPECT_EQ(FieldOf(text, 1, "fecha.mes"), "JUNE      ");
  EXPECT_EQ(FieldOf(text, 2, "A1.1.valor"), "0000010000000");
  EXPECT_EQ(FieldOf(text, 2, "A1.2.valor"), "0000000000000");
  EXPECT_EQ(FieldOf(text, 2, "MSUMVIVEXE"), "0000010000000");
  EXPECT_EQ(FieldOf(text, 4, "D.1.valor"), "0000250000000");
  EXPECT_EQ(FieldOf(text, 9, "MBASLIQ"), "0000180000000");
  EXPECT_EQ(FieldOf(text, 10, "MCUOINT"), "0000001759742");
  EXPECT_EQ(FieldOf(text, 10, "MDEDLIM"), "0000001407794");
  EXPECT_EQ(FieldOf(text, 10, "MCUOING"), "0000000351948");
  EXPECT_EQ(FieldOf(text, 11, "a.ingresar"), "0000000351948");
  EXPECT_EQ(FieldOf(text, 11, "iban"), "ES2100041840123456789012          ");
  // Pages 3 and 5-8 have no keys: not written.
  for (int page : {3, 5, 6, 7, 8}) EXPECT_EQ(text.find(OpenTag("714", page)), std::string::npos);
  // The spouse lists the shared dwelling at half: 100000.00, all exempt.
  const std::string spouse = Text(r, 2);
  ExpectValid(spouse);
  EXPECT_EQ(FieldOf(spouse, 2, "A1.1.valor"), "0000010000000");
  EXPECT_EQ(FieldOf(spouse, 1, "tipo"), "N");
  EXPECT_EQ(text.find(OpenTag("714", 4), 0) != std::string::npos, true);
  EXPECT_EQ(spouse.find(OpenTag("714", 4)), std::string::npos);
}

// One declarant in Madrid with three habitual dwellings (two rows a page:
// page 02 twice, the second with "C", the third dwelling and an empty row,
// its totals zeros), one without a land-registry reference ("NO ..."
// written as blanks), another urban property, an annuity (key H) and a
// right of use (key K) whose amounts are kept in the text, and a debt.
// By hand: dwellings 150000 + 50000 + 80000 = 280000.00, all exempt; the
// other property 120000.00 is box 01; H 90000.00 (box 15), K 40000.00 (box
// 18), debts 30000.00 (box 23); total 250000.00, base 220000.00, less the
// minimum of 700000.00: liquidable base 0, quota 0, type "N", page D 0 and
// means "2".
tax::FamilySnapshot DwellingsInMadrid() {
  FamilyBuilder b(41);
  b.Person(1, ' ', 12);
  b.Raw(Asset(1, "A ", Laid({{1, "UH"}, {3, "9876543VK4797N0001XY"}, {23, "CALLE MAYOR 1"}}),
              150000));
  b.Raw(Asset(1, "A ", Laid({{1, "RH"}, {3, "NO CONSTA"}, {23, "CAMINO VIEJO S/N"}}), 50000));
  b.Raw(Asset(1, "A ", Laid({{1, " H"}, {3, "1111111AA1111A0001ZZ"}, {23, "PLAZA SOL 2"}}), 80000));
  b.Raw(
      Asset(1, "A ", Laid({{1, "UV"}, {3, "2222222BB2222B0001QQ"}, {23, "CALLE LUNA 3"}}), 120000));
  b.Raw(Asset(1, "H ", Laid({{1, "ASEGURADORA DEL NORTE"}, {41, "V"}, {42, "     12000"}}), 90000));
  b.Raw(Asset(1, "K ",
              Laid({{1, "U"}, {2, "USUFRUCTO PISO"}, {22, "CALLE SOL 4"}, {47, "      5000"}}),
              40000));
  b.Raw(Asset(1, "DE", "PRESTAMO HIPOTECARIO", 30000));
  tax::FamilySnapshot f = b.Build();
  f.MutableDeclarant(0)->SetText("ELEDECLAR", "I");
  f.MutableDeclarant(1)->SetText("DECLANOM",
                                 "Pe\xa4"
                                 "a Gil, Rosa");
  f.MutableDeclarant(1)->SetText("DECLADNI", "5555555K");
  return f;
}

TEST(Form714File, ThreeDwellingsGolden) {
  const Finished r = Finish(DwellingsInMadrid());
  const std::string text = Text(r, 1);
  ExpectValid(text);
  ExpectGolden("714041_1.PAT", text);
  const auto plan = Form714Plan({&r.family, &r.Of(1)});
  ASSERT_GE(plan.size(), 2u);
  EXPECT_EQ(plan[1].page, 2);
  EXPECT_EQ(plan[1].subpages, 2);
  EXPECT_NE(text.find(OpenTag("714", 2) + "C"), std::string::npos);
  EXPECT_EQ(FieldOf(text, 1, "tipo"), "N");
  EXPECT_EQ(FieldOf(text, 1, "nif"), "05555555K");
  EXPECT_EQ(FieldOf(text, 2, "A1.1.ref"), "9876543VK4797N0001XY");
  EXPECT_EQ(FieldOf(text, 2, "A1.2.ref"), std::string(20, ' '));  // "NO CONSTA"
  EXPECT_EQ(FieldOf(text, 2, "A1.2.tipo"), "P");
  EXPECT_EQ(FieldOf(text, 2, "MSUMVIVHAB"), "0000028000000");
  EXPECT_EQ(FieldOf(text, 2, "A.1.uso"), "V");
  EXPECT_EQ(FieldOf(text, 2, "A.total"), "0000012000000");
  // The second sub-page: the third dwelling, an empty row, no totals.
  EXPECT_EQ(FieldOf(text, 2, "A1.1.tipo", 1), " ");
  EXPECT_EQ(FieldOf(text, 2, "A1.1.valor", 1), "0000008000000");
  EXPECT_EQ(FieldOf(text, 2, "A1.2.valor", 1), "0000000000000");
  EXPECT_EQ(FieldOf(text, 2, "MSUMVIVHAB", 1), "0000000000000");
  EXPECT_EQ(FieldOf(text, 2, "A.1.valor", 1), "0000000000000");
  EXPECT_EQ(FieldOf(text, 6, "H.1.num"), "0000001200000");
  EXPECT_EQ(FieldOf(text, 6, "H.1.c41"), "V");
  EXPECT_EQ(FieldOf(text, 7, "K.1.num"), "0000000500000");
  EXPECT_EQ(FieldOf(text, 8, "DE.1.valor"), "0000003000000");
  EXPECT_EQ(FieldOf(text, 9, "MBASIMP"), "0000022000000");
  EXPECT_EQ(FieldOf(text, 11, "pago.forma"), "2");
}

TEST(Form714File, SharedAssetAtHalfForEachSpouseOnly) {
  FamilyBuilder b(42);
  b.Person(1).Person(2).Person(3).Couple();
  b.Raw(Asset(0, "I ", "VELERO", 10000));
  const Finished r = Finish(b.Build());
  for (int d : {1, 2}) EXPECT_EQ(FieldOf(Text(r, d), 7, "I.1.valor"), "0000000500000") << d;
  EXPECT_EQ(Text(r, 3).find(OpenTag("714", 7)), std::string::npos);  // the son lists nothing
}

// The language letter at position 53 and no line end after the trailer.
TEST(Form714File, LanguageLetterAndNoLineEnd) {
  const Finished r = Finish(DwellingsInMadrid());
  FileOrigin origin;
  origin.language = 'G';
  const std::string text = Text(r, 1, origin);
  EXPECT_EQ(text[52], 'G');
  EXPECT_TRUE(text.ends_with("</T714020170A0000>"));
  ExpectValid(text);
}

// Identification marks by region, disability and liability.
TEST(Form714File, IdentificationMarks) {
  const struct {
    int region;
    char dis;
    const char* liability;  // the family record's DECLAEXT
    const char* disability;
    const char* d65;
    const char* region_written;
    const char* real;
  } cases[] = {
      {17, '3', " ", "65", "1", "17", "0"}, {10, '1', " ", "33", "0", "10", "0"},
      {12, '2', " ", "33", "0", "12", "0"}, {13, '3', " ", "00", "0", "13", "0"},
      {9, '3', "+", "65", "0", "00", "1"},  {9, ' ', "1", "00", "0", "00", "1"},
  };
  for (const auto& c : cases) {
    FamilyBuilder b(43);
    b.Person(1, c.dis, c.region);
    tax::FamilySnapshot f = b.Build();
    f.MutableDeclarant(0)->SetText("DECLAEXT", c.liability);
    const Finished r = Finish(std::move(f));
    const std::string text = Text(r, 1);
    SCOPED_TRACE(std::to_string(c.region) + c.dis + c.liability);
    EXPECT_EQ(FieldOf(text, 1, "discapacidad"), c.disability);
    EXPECT_EQ(FieldOf(text, 1, "discapacidad.65"), c.d65);
    EXPECT_EQ(FieldOf(text, 1, "comunidad"), c.region_written);
    EXPECT_EQ(FieldOf(text, 1, "residencia.real"), c.real);
    EXPECT_EQ(FieldOf(text, 1, "regimen"), " ");  // no spouse
    ExpectValid(text);
  }
}

// A tax number wider than its field is refused, never cut.
TEST(Form714File, OverWideTaxNumberIsRefused) {
  const Finished ok = Finish(DwellingsInMadrid());
  Finished r = ok;
  r.family.MutableDeclarant(1)->SetText("DECLADNI", "X12345678Z");
  std::string out = "old";
  store::Status s = Form714Text({&r.family, &r.Of(1)}, FileOrigin{}, kSigned, &out);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.ToString().find("X12345678Z"), std::string::npos) << s.ToString();
  EXPECT_NE(s.Texto().find("DECLADNI"), std::string::npos) << s.Texto();
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace libratex::official
