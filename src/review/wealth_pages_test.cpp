// The wealth-tax review pages of a fixture couple, compared whole with
// their golden files (LIBRATEX_UPDATE_GOLDEN=1 rewrites them).
#include "review/wealth_pages.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "page/golden.h"
#include "tax/snapshot_fixture.h"

namespace libratex::review {
namespace {

using tax::testing::FamilyBuilder;

tax::ElementRecord Asset(int d, const char* key, const std::string& text, double value) {
  tax::ElementRecord e;
  e.DECLANUM = d;
  e.APARTADO = "  ";
  e.CLAVE = key;
  e.TEXTO = text;
  e.TEXTO.resize(70, ' ');
  e.VALOR = value;
  return e;
}

// A couple in Andalusia with a filing son: their habitual dwelling of
// 200,000.00 is shared, declarant 1 holds a deposit of 2,500,000.00.
// By hand, declarant 1: half the dwelling, 100,000.00, all of it within
// the 300,000.00 exemption (slot 1 nothing); deposits 2,500,000.00 = the
// taxable base; less the 700,000.00 minimum, liquidable base 1,800,000.00.
// Declarant 2: the other 100,000.00, exempt too.  The son lists nothing.
tax::FamilySnapshot Couple() {
  FamilyBuilder b(40);
  b.Person(1, ' ', 1).Person(2, ' ', 1).Person(3, ' ', 1).Couple();
  b.Raw(Asset(0, "A ", "UH1234567AB0001 CALLE REAL 5 SEVILLA", 200000));
  b.Raw(Asset(1, "D ", "CUENTA CORRIENTE BANCO DEL SUR", 2500000));
  tax::FamilySnapshot f = b.Build();
  f.MutableDeclarant(0)->SetText("PATIMPRES", "- ");
  f.MutableDeclarant(0)->SetText("DELEG", "SEVILLA");
  f.MutableDeclarant(1)->SetText("DECLANOM", "GOMEZ PINO, JUAN");
  f.MutableDeclarant(2)->SetText("DECLANOM", "RUIZ SANZ, EVA");
  f.MutableDeclarant(3)->SetText("DECLANOM", "GOMEZ RUIZ, LUIS");
  return f;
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

Finished Finish() {
  Finished r{Couple(), {}};
  const tax::FinishResult income = tax::FinishIncomeTax(r.family);
  r.wealth = tax::FinishWealthTax(r.family, income);
  return r;
}

std::string Golden(const std::string& name) {
  return std::string(LIBRATEX_SOURCE_DIR) + "/src/review/testdata/" + name;
}

TEST(WealthReview, PagesOfTheFirstSpouse) {
  const Finished r = Finish();
  const auto& one = r.Of(1);
  EXPECT_DOUBLE_EQ(one.values.MBASLIQ, 1800000);
  for (const char* typed : {"2 ", "4 ", "9 "}) {
    SCOPED_TRACE(typed);
    std::string name =
        std::string("patrimonio_1_") + (typed[1] == ' ' ? std::string(1, typed[0]) : typed);
    page::testing::ExpectGolden(
        Golden(name + ".txt"),
        page::PagesText(RenderWealthRun(r.family, one, typed), page::TextEncoding::kUtf8));
  }
}

TEST(WealthReview, ASharedDwellingIsHalvedForEachSpouseAndNotListedForAChild) {
  const Finished r = Finish();
  for (int d : {1, 2}) {
    const std::string text =
        page::PagesText(RenderWealthRun(r.family, r.Of(d), "2 "), page::TextEncoding::kUtf8);
    EXPECT_NE(text.find("   100,000.00\n"), std::string::npos) << d << "\n" << text;
  }
  EXPECT_FALSE(WealthPageHasData(r.Of(3), 2));
  const std::string child =
      page::PagesText(RenderWealthRun(r.family, r.Of(3), "2 "), page::TextEncoding::kUtf8);
  EXPECT_EQ(child.find("CALLE REAL"), std::string::npos) << child;
}

TEST(WealthReview, AllPagesStartWithTheSummaryAndTheLiquidation) {
  const Finished r = Finish();
  const auto pages = RenderWealthRun(r.family, r.Of(1), "00");
  ASSERT_GE(pages.size(), 3u);
  EXPECT_NE(pages[0].heading.find("PAGINA 9"), std::string::npos);
  EXPECT_NE(pages[1].heading.find("PAGINA 10"), std::string::npos);
  EXPECT_NE(pages[2].heading.find("PAGINA 2"), std::string::npos);
}

// A saver in a region on the state scale (8) with more accounts than a
// screen holds: 22 deposits of 100,000.00, and a flat he lets, its wealth
// record the real-estate income element itself (linked), of 150,000.00.
// By hand: slot 1 150,000.00 (no habitual dwelling, nothing exempt), slot 6
// 2,200,000.00; total assets 2,350,000.00, obliged (over 2,000,000.00);
// minimum 700,000.00, liquidable base 1,650,000.00.  State scale: the
// bracket from 1,336,999.51 with 8,523.36 at its bound; the rest
// 313,000.49 at 1.30 % is 4,069.00637, 4,069.01; full quota 12,592.37.  His
// income-tax returns are not finished (ELEDECLAR blank): no reduction by
// the limit, so the quota to pay is the full quota.
tax::FamilySnapshot Saver() {
  FamilyBuilder b(41);
  b.Person(1, ' ', 8);
  for (int i = 1; i <= 22; ++i) {
    char text[80];
    std::snprintf(text, sizeof text, "CAJA RURAL %02d  C/C 3058-0099-%02d-0000000%03d  PLAZO FIJO",
                  i, i, i);
    b.Raw(Asset(1, "D ", text, 100000));
  }
  tax::ElementRecord flat = Asset(1, "A ", "PL7654321CD0002 AVENIDA DEL PUERTO 12 ALMERIA", 150000);
  flat.APARTADO = "B ";
  flat.ELEMENTO = 1;
  b.Raw(flat);
  tax::FamilySnapshot f = b.Build();
  f.MutableDeclarant(0)->SetText("PATIMPRES", "- ");
  f.MutableDeclarant(0)->SetText("DELEG", "ALMERIA");
  f.MutableDeclarant(1)->SetText("DECLANOM", "MARTIN LOPEZ, ANA");
  return f;
}

struct FinishedSaver {
  tax::FamilySnapshot family = Saver();
  tax::WealthFinishResult wealth;
  FinishedSaver() { wealth = tax::FinishWealthTax(family, tax::FinishIncomeTax(family)); }
  const tax::WealthDeclarantResult& One() const { return wealth.declarants.front(); }
};

TEST(WealthReview, TheLiquidationShowsTheBracketOfTheScale) {
  const FinishedSaver r;
  EXPECT_DOUBLE_EQ(r.One().values.MBASLIQ, 1650000);
  EXPECT_DOUBLE_EQ(r.One().values.MCUOINT, 12592.37);
  page::testing::ExpectGolden(
      Golden("ahorrador_10.txt"),
      page::PagesText(RenderWealthRun(r.family, r.One(), "10"), page::TextEncoding::kUtf8));
}

// Screen sheets of 19 rows: the title, the column heading and 17 accounts,
// then "Continuación", the title and heading again, the other 5 and the
// total (22 x 100,000.00).  On paper the 22 fit one sheet.
TEST(WealthReview, AKeyLongerThanTheSheetGoesOnInTheNextUnderItsHeading) {
  const FinishedSaver r;
  const auto screen = RenderWealthRun(r.family, r.One(), "4 ", kWealthScreenRows);
  ASSERT_EQ(screen.size(), 2u);
  EXPECT_FALSE(StartsContinuation(screen[0]));
  EXPECT_TRUE(StartsContinuation(screen[1]));
  for (const page::PrintedPage& sheet : screen) EXPECT_LE(sheet.canvas.rows(), kWealthScreenRows);
  page::testing::ExpectGolden(Golden("ahorrador_4.txt"),
                              page::PagesText(screen, page::TextEncoding::kUtf8));
  EXPECT_EQ(RenderWealthRun(r.family, r.One(), "4 ", kWealthPaperRows).size(), 1u);
}

// The let flat is listed with his urban property, though its record is an
// income element: the page's total is the slot the computation added.
TEST(WealthReview, AnAssetLinkedToAnIncomeElementIsListed) {
  const FinishedSaver r;
  page::testing::ExpectGolden(
      Golden("ahorrador_2.txt"),
      page::PagesText(RenderWealthRun(r.family, r.One(), "2 "), page::TextEncoding::kUtf8));
}

// Every sheet size down to the smallest keeps every account exactly once
// and the total last.
TEST(WealthReview, NoSheetSizeLosesOrRepeatsARecord) {
  const FinishedSaver r;
  for (int rows : {1, 8, 9, 10, 19, 23, 24, 25, 56}) {
    SCOPED_TRACE(rows);
    const std::string text =
        page::PagesText(RenderWealthRun(r.family, r.One(), "4 ", rows), page::TextEncoding::kUtf8);
    for (int i = 1; i <= 22; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "CAJA RURAL %02d ", i);
      const std::size_t at = text.find(name);
      ASSERT_NE(at, std::string::npos) << name;
      EXPECT_EQ(text.find(name, at + 1), std::string::npos) << name;
    }
    std::string total = "T O T A L . .[05]";
    total.resize(64, ' ');
    EXPECT_NE(text.find(total + " 2,200,000.00\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace libratex::review
