// The boxes of file pages 01, 14-15 and 17-31 read by the code their name
// is bound to give what reading them by name gives, on every sub-page a
// return's plan writes: over the returns of these tests' families and of
// families made at random with every section those pages read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "official/form100_file.h"
#include "official/form100_liq_sources.h"
#include "official/form100_pages.h"
#include "tax/snapshot_fixture.h"

namespace libratex::official {
namespace {

using tax::testing::FamilyBuilder;

std::string TextWith(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string t(70, ' ');
  for (const auto& [pos, s] : parts) t.replace(static_cast<std::size_t>(pos - 1), s.size(), s);
  return t;
}

void Add(tax::FamilySnapshot& f, int d, const char* section,
         std::vector<std::pair<int, double>> cols, std::string text) {
  tax::ElementRecord e;
  e.RENTANUM = f.RENTANUM;
  e.DECLANUM = d;
  e.APARTADO = section;
  e.ELEMENTO = static_cast<int>(f.elements.size()) + 1;
  e.TEXTO = std::move(text);
  for (const auto& [k, v] : cols) e.SetCol(k, v);
  f.elements.push_back(std::move(e));
}

void AddBank(tax::FamilySnapshot& f, int d) {
  tax::ElementRecord bank;
  bank.DECLANUM = d;
  bank.APARTADO = "  ";
  bank.CLAVE = "BA";
  bank.TEXTO = "0049123456789012345678";
  f.elements.push_back(bank);
}

// The families of the page tests: carry-forwards of every kind, plans by
// person, two family-deduction rows, the dwellings of a couple, regional
// deductions with a landlord, a rectification and a suspension.
std::vector<tax::FamilySnapshot> TestFamilies() {
  std::vector<tax::FamilySnapshot> out;
  out.push_back(FamilyBuilder(32)
                    .Person(1)
                    .Element(1, "A ", {{4, 40000}, {2, 7000}})
                    .Element(1, "F4",
                             {{7, 600},
                              {23, 500},
                              {25, 300},
                              {26, 10000},
                              {2, 250},
                              {11, 200},
                              {13, 100},
                              {28, 1000}})
                    .Element(1, "F5", {{1, 200000}, {2, 50000}, {3, 150000}, {4, 50000}})
                    .Element(1, "B ", {{3, 365}, {5, 1}, {9, 2000}, {22, 700}, {30, 400}})
                    .Element(1, "J1", {{1, 7000}, {2, 1500}, {4, 1000}})
                    .Build());
  tax::FamilySnapshot plans = FamilyBuilder(31)
                                  .Person(1)
                                  .Person(2)
                                  .Couple()
                                  .Element(1, "A ", {{4, 40000}, {2, 8000}})
                                  .Element(2, "A ", {{4, 50000}, {2, 11000}})
                                  .Build();
  Add(plans, 1, "J1", {{1, 6000}, {3, 1000}, {13, 2000}},
      TextWith({{1, "PLAN MARIDO"}, {46, "12345678Z"}}));
  Add(plans, 2, "J1", {{1, 9000}, {7, 500}, {19, 3000}},
      TextWith({{1, "PLAN MUJER"}, {46, "87654321X"}}));
  Add(plans, 1, "J2", {{1, 3000}, {2, 500}}, TextWith({{1, "PENSION"}, {46, "1234567L"}}));
  out.push_back(plans);
  tax::FamilySnapshot family = FamilyBuilder(21).Person(1).Element(1, "A ", {{4, 20000}}).Build();
  Add(family, 1, "J4", {{1, 1200}, {2, 100}, {6, 1}, {17, 0}, {18, 180}},
      TextWith({{1, "HIJO PRIMERO CON NOMBRE"}, {31, "4"}, {32, "12345678"}}));
  Add(family, 1, "J4", {{1, 1000}, {6, 2}, {17, 31}, {18, 364}},
      TextWith({{1, "HIJO SEGUNDO"}, {31, "4"}, {32, "X1234567L"}, {41, "87654321"}}));
  Add(family, 1, "J4", {{5, 3}, {17, 10}, {18, 300}},
      TextWith({{1, "TITULO DE FAMILIA NUMEROSA"}, {31, "2"}}));
  out.push_back(family);
  tax::FamilySnapshot homes = FamilyBuilder(23)
                                  .Person(1)
                                  .Person(2)
                                  .Couple()
                                  .Element(1, "A ", {{4, 20000}})
                                  .Element(2, "A ", {{4, 15000}})
                                  .Element(1, "OD", {{2, 5000}, {3, 5000}, {4, 5000}, {30, 2500}})
                                  .Build();
  Add(homes, 0, "B ", {{4, 100}, {6, 1}, {7, 1}},
      TextWith({{1, "CASA"}, {3, "9872023VH5797S0001WX"}}));
  Add(homes, 2, "B ", {{4, 50}, {6, 3}, {7, 4}}, TextWith({{1, "PISO"}, {61, "12345678Z"}}));
  homes.lista.front().SetText("ELEDECLAR", "C");
  out.push_back(homes);
  tax::FamilySnapshot madrid =
      FamilyBuilder(26).Person(1).Element(1, "A ", {{4, 30000}, {2, 4500}, {10, 1905}}).Build();
  Add(madrid, 1, "DA", {{1, 600}, {5, 1000}, {29, 7200}, {30, 7200}},
      TextWith({{1, "ALQUILER Y NACIMIENT"}, {21, "12345678Z"}}));
  out.push_back(madrid);
  for (char reason : {'0', '1'}) {
    tax::FamilySnapshot dc =
        FamilyBuilder(33).Person(1).Element(1, "A ", {{4, 30000}, {2, 4500}, {10, 1905}}).Build();
    Add(dc, 1, "DC", {{26, 500}},
        TextWith({{1, "RECTIFICACION"}, {33, std::string(1, reason)}, {34, "1001234567890"}}));
    AddBank(dc, 1);
    out.push_back(dc);
  }
  tax::FamilySnapshot suspends = FamilyBuilder(34)
                                     .Person(1)
                                     .Person(2)
                                     .Couple()
                                     .Element(1, "A ", {{4, 30000}, {2, 4500}, {10, 1905}})
                                     .Build();
  suspends.lista.front().AddText("SUSPENDE", "+");
  AddBank(suspends, 0);
  out.push_back(suspends);
  for (tax::FamilySnapshot& f : out) f.SortElements();
  return out;
}

struct Rng {
  uint64_t s;
  int Below(int n) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((s >> 33) % static_cast<uint64_t>(n));
  }
};

// A family of one or two filing spouses and maybe a child filing on his
// own, each with income and elements of the sections these pages read,
// with random columns, kinds and numbers.
tax::FamilySnapshot RandomFamily(int number, Rng& rng) {
  static const char* kSections[] = {"A ", "B ", "F4", "F5", "J1", "J2", "J4", "OD",
                                    "DA", "DC", "M4", "M5", "B ", "J1", "F4", "J4"};
  static const char kKinds[] = "1234567890MPB";
  const bool couple = rng.Below(3) != 0;
  const int region = 1 + rng.Below(21);
  FamilyBuilder b(number);
  b.Person(1, ' ', region);
  if (couple) b.Person(2, ' ', region).Couple();
  if (rng.Below(4) == 0) b.Person(3, ' ', region);
  tax::FamilySnapshot f = b.Build();
  if (couple && rng.Below(2) == 0) f.lista.front().SetText("ELEDECLAR", "C");
  if (couple && rng.Below(3) == 0) f.lista.front().AddText("SUSPENDE", "+");
  const int people = couple ? 3 : 2;
  for (int d = 1; d < people; ++d)
    Add(f, d, "A ", {{4, 10000 + rng.Below(60000)}, {2, rng.Below(9000)}}, TextWith({}));
  const int elements = 4 + rng.Below(20);
  for (int i = 0; i < elements; ++i) {
    std::vector<std::pair<int, double>> cols;
    for (int c = 0; c < 5; ++c)
      cols.emplace_back(1 + rng.Below(35), (rng.Below(2) ? -1 : 4) * rng.Below(500000) / 100.0);
    const std::string kind(1, kKinds[rng.Below(static_cast<int>(sizeof kKinds) - 1)]);
    std::string nif = std::to_string(10000000 + rng.Below(89999999)) + "Z";
    if (rng.Below(4) == 0) nif = "FR" + nif;
    Add(f, rng.Below(people), kSections[rng.Below(static_cast<int>(std::size(kSections)))], cols,
        TextWith({{1, "ELEMENTO " + std::to_string(i)},
                  {13, "15-03-" + std::to_string(10 + rng.Below(90))},
                  {21, rng.Below(2) ? nif : ""},
                  {31, kind},
                  {32, nif},
                  {33, rng.Below(3) ? std::string(1, "01 "[rng.Below(3)]) : ""},
                  {41, nif},
                  {46, nif},
                  {59, rng.Below(2) ? "1" : " "},
                  {61, nif}}));
  }
  if (rng.Below(2) == 0) AddBank(f, rng.Below(people));
  f.SortElements();
  return f;
}

bool Same(const page::Value& a, const page::Value& b) {
  return a.isText == b.isText && a.text == b.text && a.number == b.number &&
         std::signbit(a.number) == std::signbit(b.number);
}

bool Answered(int page) { return page == 1 || (page >= 14 && page <= 31); }

// Every answered box of every page the return's plan writes, on each of
// its sub-pages, by name on one view and by code on another read in the
// opposite order (what a view keeps must not depend on the order asked).
void ExpectCodesReadAsNames(const tax::FamilySnapshot& f, const tax::DeclarationResult& d) {
  const int declarant = d.joint ? 0 : d.DECLANUM;
  const tax::ListaRecord* family_record = f.FamilyRecord();
  const tax::ListaRecord* own = f.Declarant(declarant);
  if (own == nullptr) own = family_record;
  const LiqView by_name(f, d, own, family_record, declarant);
  const LiqView by_code(f, d, own, family_record, declarant);
  struct Box {
    int page, subpage;
    std::string_view name;
    BoxCode code;
    page::Value value;
  };
  std::vector<Box> boxes;
  for (const PagePlan& p : Form100Plan({&f, &d})) {
    if (!Answered(p.page)) continue;
    for (const Field& field : Form100Page(p.page)->fields) {
      const auto* source = std::get_if<page::ValueSource>(&field.source);
      const auto* computed = source != nullptr ? std::get_if<page::Computed>(source) : nullptr;
      if (computed == nullptr || !LiqPageAnswers(p.page, computed->name)) continue;
      const BoxCode code = BindLiqBox(p.page, computed->name);
      EXPECT_NE(code, 0u) << p.page << " " << computed->name;
      EXPECT_EQ(code, BindLiqBox(p.page, computed->name)) << "bound once, the same code";
      for (int sub = 1; sub <= p.subpages; ++sub)
        boxes.push_back({p.page, sub, computed->name, code,
                         LiqPageValue(by_name, p.page, computed->name, sub)});
    }
  }
  ASSERT_FALSE(boxes.empty());
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    const page::Value got = LiqBox(by_code, it->page, it->code, it->subpage);
    EXPECT_TRUE(Same(got, it->value))
        << "family " << f.RENTANUM << " return " << declarant << " page " << it->page << "."
        << it->subpage << " " << it->name << ": by code " << (got.isText ? got.text : "")
        << got.number << ", by name " << (it->value.isText ? it->value.text : "")
        << it->value.number;
  }
}

TEST(Form100LiqCodes, EveryBoxByCodeAsByName) {
  std::vector<tax::FamilySnapshot> families = TestFamilies();
  Rng rng{0x9E3779B97F4A7C15ull};
  for (int n = 0; n < 40; ++n) families.push_back(RandomFamily(100 + n, rng));
  for (tax::FamilySnapshot& f : families) {
    tax::FinishResult r = tax::ReviewIncomeTax(f);
    // The stored results of the returns filed: a spouse's refund to
    // suspend against, an earlier return to rectify.
    for (std::size_t i = 1; i < f.lista.size(); ++i)
      f.lista[i].SetNumber("CUOTA", i % 2 == 0 ? -300.0 : 120.5);
    for (const tax::DeclarationResult& d : r.declarations) ExpectCodesReadAsNames(f, d);
  }
}

// Names bind by the page alone: a name another page does not answer binds
// to nothing there, and the same name binds alike on two pages of the
// same kind.
TEST(Form100LiqCodes, BindingDependsOnPageAndName) {
  EXPECT_EQ(BindLiqBox(1, "tipo"), 0u);
  EXPECT_EQ(BindLiqBox(14, "0406"), 0u);
  EXPECT_EQ(BindLiqBox(32, "cf.bg.tit"), 0u);
  EXPECT_NE(BindLiqBox(30, "cf.pg.a2013"), 0u);
  EXPECT_EQ(BindLiqBox(29, "cf.pg.a2013"), BindLiqBox(30, "cf.pg.a2013"));
}

}  // namespace
}  // namespace libratex::official
