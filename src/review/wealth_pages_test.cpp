// The wealth-tax review pages of a fixture couple, compared whole with
// their golden files (LIBRATEX_UPDATE_GOLDEN=1 rewrites them).
#include "review/wealth_pages.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace libratex::review
