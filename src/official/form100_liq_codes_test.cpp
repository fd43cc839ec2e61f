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
#include "official/liq_test_families.h"
#include "tax/snapshot_fixture.h"

namespace libratex::official {
namespace {

using tax::testing::FamilyBuilder;

using testing::TextWith;
using testing::WithBankAccount;
using testing::WithElement;

void Add(tax::FamilySnapshot& f, int d, const char* section,
         const std::vector<std::pair<int, double>>& cols, std::string text) {
  f = WithElement(std::move(f), d, section, cols, std::move(text));
}

// The families of the page tests, some with a little more: carry-forwards
// of every kind, plans by person with a compensatory pension, family
// deductions with a large family's title, the dwellings of a couple with
// an OD row, regional deductions with a landlord, a rectification and a
// suspension with a refund account.
std::vector<tax::FamilySnapshot> TestFamilies() {
  std::vector<tax::FamilySnapshot> out;
  out.push_back(testing::CarryForwardsFamily());
  tax::FamilySnapshot plans = testing::PlansFamily();
  Add(plans, 1, "J2", {{1, 3000}, {2, 500}}, TextWith({{1, "PENSION"}, {46, "1234567L"}}));
  out.push_back(plans);
  tax::FamilySnapshot family = testing::TwoDescendantsFamily();
  Add(family, 1, "J4", {{5, 3}, {17, 10}, {18, 300}},
      TextWith({{1, "TITULO DE FAMILIA NUMEROSA"}, {31, "2"}}));
  out.push_back(family);
  tax::FamilySnapshot homes = testing::DwellingsFamily();
  Add(homes, 1, "OD", {{2, 5000}, {3, 5000}, {4, 5000}, {30, 2500}}, "");
  homes.lista.front().SetText("ELEDECLAR", "C");
  out.push_back(homes);
  out.push_back(testing::MadridFamily());
  for (char reason : {'0', '1'}) out.push_back(testing::RectificationFamily(reason));
  tax::FamilySnapshot suspends = WithBankAccount(testing::SuspensionFamily(), 0);
  suspends.lista.front().AddText("SUSPENDE", "+");
  out.push_back(suspends);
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
  if (rng.Below(2) == 0) f = WithBankAccount(std::move(f), rng.Below(people));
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
