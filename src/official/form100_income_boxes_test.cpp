// The income pages' boxes read by code, as a file reads them, against the
// same boxes read by name one at a time: every Computed box of pages 04-16
// on every sub-page, over families with elements of every section the
// pages gather, in couples and with several sub-pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "entry/activity_yield.h"
#include "official/form100_income_sources.h"
#include "official/form100_liq_sources.h"
#include "official/form100_pages.h"
#include "page/blocks.h"
#include "tax/finishing.h"
#include "tax/sections.h"
#include "tax/snapshot_fixture.h"

namespace libratex::official {
namespace {

using tax::testing::FamilyBuilder;

struct Rng {
  uint64_t s;
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// The Computed names of a page's table, in table order.
std::vector<std::string_view> ComputedNames(int page) {
  std::vector<std::string_view> names;
  for (const Field& f : Form100Page(page)->fields)
    if (const auto* src = std::get_if<page::ValueSource>(&f.source))
      if (const auto* c = std::get_if<page::Computed>(src)) names.push_back(c->name);
  return names;
}

// A family whose declarants (a couple, and the couple's common elements
// when `common`) have `per_section` elements of each section the income
// pages gather, their columns and the characters their kinds are read
// from drawn at random.
tax::FamilySnapshot Generated(uint64_t seed, int per_section, bool common) {
  Rng rng{seed};
  FamilyBuilder b(static_cast<int>(seed % 900) + 1);
  b.Person(1).Person(2).Couple();
  const char* sections[] = {"A ", "C1", "C2", "B ", "D1", "D2", "D4", "D5", "D6",
                            "E2", "E3", "E4", "E5", "F2", "F3", "F4", "DC"};
  const std::string_view kinds = "0123456789D";
  for (int d : {1, 2, 0}) {
    if (d == 0 && !common) continue;
    for (const char* section : sections) {
      for (int i = 0; i < per_section; ++i) {
        std::vector<std::pair<int, double>> cols;
        for (int c = 1; c <= 35; ++c)
          if (rng.Below(3) == 0) cols.push_back({c, rng.Below(500000) / 100.0});
        if (std::string_view(section) == "B ") cols.push_back({tax::col::B::kUse, rng.Below(9)});
        std::string text = "ELEMENTO " + std::to_string(i);
        text.resize(70, ' ');
        // The characters the pages read flags, keys and headings from.
        for (int pos : {20, 28, 29, 30, 32, 33, 34, 37, 58, 59, 60})
          text[static_cast<std::size_t>(pos - 1)] =
              "0123456789+ ."[static_cast<std::size_t>(rng.Below(13))];
        text.replace(27, 4, rng.Below(2) == 0 ? "6732" : "722.");
        b.Element(d, section, cols, kinds[static_cast<std::size_t>(rng.Below(11))], text);
      }
    }
  }
  return b.Build();
}

// The reference table of two module headings, the generated elements'.
entry::ActivityReference Activities() {
  entry::ActivityReference ref;
  ref.modules.push_back({"673.2", 0, {"PERSONAL ASALARIADO", "SUPERFICIE"}, {1000, 20}});
  ref.modules.push_back({"722", 0, {"PERSONAL", "POTENCIA", "CARGA"}, {900, 30, 12}});
  ref.natural.assign(17, 0.26);
  ref.transformed.assign(17, 0.32);
  return ref;
}

// Reads every box of pages 04-16 of each return of `f`: by code in file
// order with the file's blocks, then again from the last sub-page back to
// the first with the same blocks, and by name with nothing kept; all must
// agree.  Returns how many boxes were not zero, to show the families
// exercise the pages.
int CompareReturns(tax::FamilySnapshot f, const entry::ActivityReference* activities) {
  int nonzero = 0;
  const tax::FinishResult result = tax::ReviewIncomeTax(f);
  for (const tax::DeclarationResult& d : result.declarations) {
    const IncomeReturn r{f, d, activities};
    const auto blocks = NewIncomeBlocks();
    for (int page = 4; page <= 16; ++page) {
      const std::vector<std::string_view> names = ComputedNames(page);
      const int subpages = IncomeSubpages(page, r, blocks.get());
      std::vector<std::vector<page::Value>> in_order(static_cast<std::size_t>(subpages));
      for (int sub = 1; sub <= subpages; ++sub)
        for (std::string_view name : names) {
          if (LiqPageAnswers(page, name)) continue;
          const BoxCode code = BindIncomeBox(page, name);
          EXPECT_NE(code, 0u) << "page " << page << " " << name;
          in_order[static_cast<std::size_t>(sub - 1)].push_back(
              IncomeBox(page, code, r, sub, blocks.get()));
        }
      for (int sub = subpages; sub >= 1; --sub) {
        std::size_t i = 0;
        for (std::string_view name : names) {
          if (LiqPageAnswers(page, name)) continue;
          const page::Value& first = in_order[static_cast<std::size_t>(sub - 1)][i++];
          const page::Value again =
              IncomeBox(page, BindIncomeBox(page, name), r, sub, blocks.get());
          const page::Value alone = IncomeSource(page, r, name, sub);
          const auto where = [&] {
            return "page " + std::to_string(page) + " sub-page " + std::to_string(sub) + " " +
                   std::string(name);
          };
          EXPECT_EQ(first.isText, alone.isText) << where();
          EXPECT_EQ(first.text, alone.text) << where();
          EXPECT_EQ(first.number, alone.number) << where();
          EXPECT_EQ(again.text, alone.text) << where();
          EXPECT_EQ(again.number, alone.number) << where();
          if (first.number != 0 || !first.text.empty()) ++nonzero;
        }
      }
    }
  }
  return nonzero;
}

TEST(Form100IncomeBoxes, ByCodeInFileOrderEqualsByNameAlone) {
  const entry::ActivityReference ref = Activities();
  const struct {
    uint64_t seed;
    int per_section;
    bool common;
    const entry::ActivityReference* activities;
  } cases[] = {
      {1, 1, false, nullptr},  // one row of each block
      {2, 4, true, &ref},      // several sub-pages, the couple's common elements
      {3, 11, false, &ref},    // remainder rows past the sub-pages' rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    EXPECT_GT(CompareReturns(Generated(c.seed, c.per_section, c.common), c.activities), 0);
  }
}

// The rows by declarant of pages 04, 05, 10 and 12 on every sub-page are
// the rows the per-declarant gatherer lays out for that sub-page, column by
// column.
TEST(Form100IncomeBoxes, RowsByDeclarantAsGathered) {
  const struct {
    int page;
    std::string_view prefix;  // the box names' block and row: "dt4.2."
    page::BlockQuery query;
    int row;
  } blocks[] = {
      {4, "a.", {"A ", 1, "", ""}, 1},      {4, "c.", {"C1", 1, "", ""}, 1},
      {4, "dt4.1.", {"C1", 2, "1", ""}, 1}, {4, "dt4.2.", {"C1", 2, "1", ""}, 2},
      {5, "c2.", {"C2", 1, "", ""}, 1},     {10, "img.", {"E4", 1, "", ""}, 1},
      {10, "jue.", {"F2", 1, "1", ""}, 1},  {10, "ogp.", {"F2", 1, "3", ""}, 1},
      {12, "og.", {"F3", 1, "6", ""}, 1},
  };
  tax::FamilySnapshot f = Generated(5, 3, true);
  const tax::FinishResult result = tax::ReviewIncomeTax(f);
  int rows_seen = 0;
  for (const tax::DeclarationResult& d : result.declarations) {
    const IncomeReturn r{f, d, nullptr};
    const auto kept = NewIncomeBlocks();
    const std::string declarants =
        d.joint ? (!f.MMENUDECLA.empty() ? f.MMENUDECLA : "0" + d.declarants) : d.declarants;
    const std::vector<const tax::ElementRecord*> ordered = page::OrderedElements(f);
    const page::BlockContext ctx{&f, declarants, &d.liq, page::Labels::kFile, &ordered};
    for (const auto& b : blocks) {
      const int subpages = IncomeSubpages(b.page, r, kept.get());
      for (int sub = 1; sub <= subpages + 1; ++sub) {
        const page::BlockRow& row =
            page::Gather(ctx, b.query, page::Gatherer::kPerDeclarant, sub).Row(b.row);
        if (!row.Empty()) ++rows_seen;
        for (int col = 1; col <= page::kBlockColumns; ++col) {
          const std::string name = std::string(b.prefix) + "col." + std::to_string(col);
          EXPECT_EQ(IncomeSource(b.page, r, name, sub, kept.get()).number, row.Col(col))
              << name << " sub-page " << sub;
        }
      }
    }
  }
  EXPECT_GT(rows_seen, 10);
}

// Names the tables do not hold read as the name path always read them:
// rows outside a block and fields of no column as nothing, a one-row
// block's row whatever the name says, names of no block unbound.
TEST(Form100IncomeBoxes, OddNames) {
  tax::FamilySnapshot f = Generated(7, 2, false);
  const tax::FinishResult result = tax::ReviewIncomeTax(f);
  ASSERT_FALSE(result.declarations.empty());
  const IncomeReturn r{f, result.declarations.front(), nullptr};
  const struct {
    int page;
    std::string_view name, same_as;  // same_as empty: reads 0
  } cases[] = {
      {6, "act.12.ingresos", ""},
      {6, "act.0.ingresos", ""},
      {6, "act.1.col.99", ""},
      {6, "act.1.col.x", ""},
      {6, "act.1.def.3", ""},
      {7, "mod.1.def.0", ""},
      {7, "mod.1.uds.300", ""},
      {7, "mod.1.indice.2", ""},
      {4, "a.2.bruto", "a.bruto"},
      {5, "c2.7.col.8", "c2.col.8"},
      {4, "dt4.1.bruto", ""},
      {16, "9999", ""},
      {6, "act.1.col.5", "act.1.col.5"},
  };
  for (const auto& c : cases) {
    const page::Value v = IncomeSource(c.page, r, c.name, 1);
    if (c.same_as.empty()) {
      EXPECT_EQ(v.number, 0) << c.name;
      EXPECT_EQ(v.text, "") << c.name;
    } else {
      const page::Value w = IncomeSource(c.page, r, c.same_as, 1);
      EXPECT_EQ(v.number, w.number) << c.name;
      EXPECT_EQ(v.text, w.text) << c.name;
    }
  }
  for (std::string_view unbound : {"xyz.1.tit", "pp.g.1.tit", "neto"})
    EXPECT_EQ(BindIncomeBox(13, unbound), 0u) << unbound;
  EXPECT_EQ(BindIncomeBox(17, "0017"), 0u);
}

}  // namespace
}  // namespace libratex::official
