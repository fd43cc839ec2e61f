#include "official/form100_income_sources.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/money.h"
#include "base/tax_year.h"
#include "base/text.h"
#include "entry/activity_yield.h"
#include "page/blocks.h"
#include "tax/liquidation_slots.h"
#include "tax/sections.h"
#include "tax/vectors.h"

namespace libratex::official {
namespace {

using page::Block;
using page::BlockQuery;
using page::BlockRow;
using page::Gatherer;
using page::Value;

Value Num(double x) { return {false, {}, x}; }
Value Txt(std::string s) { return {true, std::move(s), 0}; }

namespace colB = tax::col::B;
namespace colD = tax::col::D;

// The element blocks of the pages, as the official pages gather them.
constexpr BlockQuery kGeneralCapital{"C2", 1, "", ""};       // one declarant per sub-page
constexpr BlockQuery kProperties{"B ", 1, "1", ""};          // one property per sub-page
constexpr BlockQuery kEntityProperties{"B ", 3, "4", ""};    // let to an entity (use 7)
constexpr BlockQuery kBusinessProperties{"B ", 3, "3", ""};  // used in an activity (4-6)
constexpr BlockQuery kDirectActivities{"D", 3, "D1D2", ""};  // three activities a sub-page
constexpr BlockQuery kDirectByDeclarant{"D", page::kBlockRows, "D1D2", ""};

// A gathered block is known by its query, its gatherer and its sub-page.
// The query's texts are short codes ("B ", "D1D2", "1"), packed into one
// number so that finding a block compares numbers, not texts.
struct BlockKey {
  uint64_t texts = 0;
  int rows = 0;
  int gatherer = 0;
  int subpage = 0;
  auto operator<=>(const BlockKey&) const = default;
};

constexpr std::size_t kSectionRoom = 2, kKindsRoom = 4, kSubkindRoom = 1;

// False when a text is longer than its room: such a block is not kept.
bool KeyOf(const BlockQuery& q, Gatherer g, int subpage, BlockKey* key) {
  if (q.section.size() > kSectionRoom || q.kinds.size() > kKindsRoom ||
      q.subkind.size() > kSubkindRoom)
    return false;
  uint64_t packed = 0;
  const auto put = [&packed](std::string_view text, std::size_t room) {
    for (std::size_t i = 0; i < room; ++i)
      packed = packed << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  };
  put(q.section, kSectionRoom);
  put(q.kinds, kKindsRoom);
  put(q.subkind, kSubkindRoom);
  *key = {packed, q.rows, static_cast<int>(g), subpage};
  return true;
}

}  // namespace

class IncomeBlocks {
 public:
  // A map keeps every block where it is while others are added: the pages
  // hold references to them.
  std::map<BlockKey, Block> blocks;
  // Blocks of queries too long for a key, kept only while read.
  std::deque<Block> unkept;
  // The return's elements by section, ordered once for all its blocks.
  std::vector<const tax::ElementRecord*> ordered;
  bool ordered_ready = false;
};

std::shared_ptr<IncomeBlocks> NewIncomeBlocks() { return std::make_shared<IncomeBlocks>(); }

namespace {

// One return's page on one of its sub-pages; `cache`, when given, keeps the
// blocks gathered for the return (without one, for this page read alone).
class PageCtx {
 public:
  PageCtx(const IncomeReturn& r, int subpage, IncomeBlocks* cache = nullptr)
      : r_(r), subpage_(subpage), cache_(cache) {
    if (cache_ == nullptr) {
      own_ = std::make_unique<IncomeBlocks>();
      cache_ = own_.get();
    }
    // The joint return gathers the whole family, the couple's shared
    // elements included; an individual one his own (the gatherer adds the
    // shared ones for a spouse).
    if (r.result.joint)
      declarants_ = !r.family.MMENUDECLA.empty() ? r.family.MMENUDECLA : "0" + r.result.declarants;
    else
      declarants_ = r.result.declarants;
  }

  int Subpage() const { return subpage_; }
  bool First() const { return subpage_ == 1; }
  double Liq(int slot) const { return r_.result.liq.A_LIQUI[slot]; }
  // A total: the slot on the first sub-page, 0 on the others.
  Value Total(double x) const { return Num(First() ? x : 0); }
  const tax::Liquidation& Vectors() const { return r_.result.liq; }
  const entry::ActivityReference* Activities() const { return r_.activities; }

  // The block lives as long as the cache.
  const Block& Gather(const BlockQuery& q, Gatherer g, int subpage) const {
    if (!MayHave(q.section)) return NothingGathered();
    BlockKey key;
    if (!KeyOf(q, g, subpage, &key))
      return cache_->unkept.emplace_back(page::Gather(Context(), q, g, subpage));
    auto it = cache_->blocks.find(key);
    if (it == cache_->blocks.end())
      it = cache_->blocks.emplace(key, page::Gather(Context(), q, g, subpage)).first;
    return it->second;
  }
  const Block& Gather(const BlockQuery& q, Gatherer g) const { return Gather(q, g, subpage_); }
  // What page::CountSubpages answers, from the first sub-page's block (which
  // counts every element, or declarant, taken): the page is written from
  // that block anyway.
  int Count(const BlockQuery& q, Gatherer g) const {
    if (!MayHave(q.section)) return 0;
    if (g == Gatherer::kOnePage) return page::CountSubpages(Context(), q, g);
    const int taken = Gather(q, g, 1).taken;
    const int rows = std::max(q.rows, 1);
    return taken <= 0 ? 0 : (taken + rows - 1) / rows;
  }

 private:
  page::BlockContext Context() const {
    if (!cache_->ordered_ready) {
      cache_->ordered = page::OrderedElements(r_.family);
      cache_->ordered_ready = true;
    }
    return {&r_.family, declarants_, &r_.result.liq, page::Labels::kFile, &cache_->ordered};
  }
  // False only when no element of the return belongs to `section` (two
  // characters, or a one-character prefix): most returns have none of most
  // sections, and their blocks are all alike.
  bool MayHave(std::string_view section) const {
    if (section.empty() || section.size() > 2) return true;
    Context();
    const auto key = [](std::string_view code) {
      const auto at = [&code](std::size_t i) {
        return i < code.size() ? static_cast<unsigned>(static_cast<unsigned char>(code[i]))
                               : unsigned{' '};
      };
      return at(0) << 8 | at(1);
    };
    const unsigned first = section.size() == 1 ? key(section) & 0xFF00u : key(section);
    const unsigned last = section.size() == 1 ? first | 0xFFu : first;
    const auto& all = cache_->ordered;
    const auto it = std::lower_bound(
        all.begin(), all.end(), first,
        [&key](const tax::ElementRecord* e, unsigned k) { return key(e->APARTADO) < k; });
    return it != all.end() && key((*it)->APARTADO) <= last;
  }
  // What the gatherers give for a section without elements, whatever the
  // query: every row empty, nothing taken.
  static const Block& NothingGathered() {
    static const std::vector<const tax::ElementRecord*> kNoElements;
    static const Block kNothing =
        page::Gather({nullptr, "", nullptr, page::Labels::kFile, &kNoElements}, BlockQuery{"A ", 1},
                     Gatherer::kOnePage, 1);
    return kNothing;
  }
  const IncomeReturn& r_;
  int subpage_;
  IncomeBlocks* cache_;
  std::unique_ptr<IncomeBlocks> own_;
  std::string declarants_;
};

// "blk.3.field": the block, the row and the field a row box asks for.
struct RowName {
  std::string_view block;
  int row = 0;
  std::string_view field;
};
RowName SplitRowName(std::string_view name) {
  RowName out;
  std::size_t a = name.find('.');
  if (a == std::string_view::npos) return out;
  out.block = name.substr(0, a);
  // A block of one row names no row: "c2.col.8".
  out.row = 1;
  out.field = name.substr(a + 1);
  std::size_t b = name.find('.', a + 1);
  if (b == std::string_view::npos) return out;
  std::string_view digits = name.substr(a + 1, b - a - 1);
  int row = 0;
  auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
  if (err != std::errc() || end != digits.data() + digits.size()) return out;
  out.row = row;
  out.field = name.substr(b + 1);
  return out;
}

// The number a "col.N" field names, or 0.
int ColumnOf(std::string_view field) {
  if (field.substr(0, 4) != "col.") return 0;
  int c = 0;
  std::from_chars(field.data() + 4, field.data() + field.size(), c);
  return c;
}

// The number of a field named `prefix` + "." + number ("def.3"), or 0.
int Numbered(std::string_view field, std::string_view prefix) {
  if (field.size() <= prefix.size() + 1 || field.substr(0, prefix.size()) != prefix ||
      field[prefix.size()] != '.')
    return 0;
  int n = 0;
  const char* first = field.data() + prefix.size() + 1;
  const char* last = field.data() + field.size();
  auto [end, err] = std::from_chars(first, last, n);
  return err == std::errc() && end == last ? n : 0;
}

double Sum(const BlockRow& row, int first, int last) {
  double s = 0;
  for (int c = first; c <= last; ++c) s += row.Col(c);
  return Round2(s);
}

// A share such as col 4 of real estate (100.00 for the whole) as the
// layout's five digits, three whole and two decimal.
Value Percent(double share) { return Num(RoundTo(share * 100, 0)); }

// The row's person digit ("0" for a row nothing was gathered into).
Value Person(const BlockRow& row) {
  if (row.Empty()) return Num(0);
  return Txt(std::string(Trim(row.label)));
}

Value Text(const BlockRow& row, int from, int n) {
  return Txt(std::string(Trim(row.TextPart(from, n))));
}

// Half of a deduction split between the state and the region: the state
// takes the rounded half, the region the rest.
double StateHalf(double x) { return Round2(x * 0.50); }
double RegionalHalf(double x) { return Round2(x - StateHalf(x)); }

// -- File page 04: work income and movable capital of the savings base. ----

constexpr BlockQuery kWork{"A ", 1, "", ""};                  // one declarant per sub-page
constexpr BlockQuery kSavingsCapital{"C1", 1, "", ""};        // likewise
constexpr BlockQuery kTransitionalCapital{"C1", 2, "1", ""};  // two declarants a sub-page

// One declarant's work income, his elements summed.
Value WorkRow(const BlockRow& row, std::string_view field) {
  namespace a = tax::col::A;
  if (field == "tit") return Person(row);
  if (row.Empty()) return Num(0);
  const double gross =
      Round2(row.Col(a::kCashRemuneration) + row.Col(a::kInKindCounted) +
             row.Col(a::kEmployerPlanContributions) + row.Col(a::kEmployerDependencyInsurance) +
             row.Col(a::kIncomeAfterDependency) - row.Col(a::kReduction));
  if (field == "bruto") return Num(gross);
  if (field == "neto") return Num(Round2(gross - Sum(row, a::kExpensesFirst, a::kExpensesLast)));
  return Num(row.Col(ColumnOf(field)));
}

// One declarant's movable capital of the savings base, summed.
Value SavingsCapitalRow(const BlockRow& row, std::string_view field) {
  namespace c1 = tax::col::C1;
  if (field == "tit") return Person(row);
  if (row.Empty()) return Num(0);
  const double gross = Round2(Sum(row, c1::kIncomeFirst, c1::kIncomeLast) +
                              row.Col(c1::kLine8Income) + row.Col(c1::kLine9Income));
  const double net = Round2(gross - row.Col(c1::kExpenses));
  if (field == "suma") return Num(gross);
  if (field == "neto") return Num(net);
  if (field == "reducido") return Num(Round2(net - row.Col(c1::kReductions)));
  return Num(row.Col(ColumnOf(field)));
}

Value Page04(const PageCtx& c, std::string_view name) {
  namespace s = tax;
  if (name == "0017")
    return c.Total(c.Liq(s::kWorkCash) + c.Liq(s::kWorkInKind) + c.Liq(s::kWorkEmployerPlans) +
                   c.Liq(s::kWorkDependencyInsurance) + c.Liq(s::kWorkIncomeAfterDependency) -
                   c.Liq(s::kWorkReductions) - c.Liq(s::kWorkExpenses));
  if (name == "0018") return c.Total(c.Liq(s::kOtherWorkExpenses));
  if (name == "0019") return c.Total(c.Liq(s::kMobilityExpenses));
  if (name == "0020") return c.Total(c.Liq(s::kDisabledWorkerExpenses));
  if (name == "0021") return c.Total(c.Liq(s::kNetWorkIncome) + c.Liq(s::kWorkReduction));
  if (name == "0022") return c.Total(c.Liq(s::kWorkReduction));
  if (name == "0023") return c.Total(c.Liq(s::kNetWorkIncome));
  if (name == "0039") return c.Total(c.Liq(s::kSavingsCapitalNet));
  const RowName n = SplitRowName(name);
  if (n.block == "a") return WorkRow(c.Gather(kWork, Gatherer::kPerDeclarant).Row(1), n.field);
  if (n.block == "c")
    return SavingsCapitalRow(c.Gather(kSavingsCapital, Gatherer::kPerDeclarant).Row(1), n.field);
  if (n.block == "dt4") {
    const Block& b = c.Gather(kTransitionalCapital, Gatherer::kPerDeclarant);
    const BlockRow& row = b.Row(n.row);
    if (n.field == "tit") return Person(row);
    return Num(row.Col(ColumnOf(n.field)));
  }
  return Num(0);
}

int Page04Subpages(const PageCtx& c) {
  return std::max({c.Count(kWork, Gatherer::kPerDeclarant),
                   c.Count(kSavingsCapital, Gatherer::kPerDeclarant),
                   c.Count(kTransitionalCapital, Gatherer::kPerDeclarant)});
}

// -- File page 05: movable capital of the general base and real estate. ----

// One declarant's movable capital of the general base (C2), summed.
Value GeneralCapitalRow(const BlockRow& row, std::string_view field) {
  namespace c2 = tax::col::C2;
  if (field == "tit") return Person(row);
  if (row.Empty()) return Num(0);
  const double gross = Sum(row, c2::kIncomeFirst, c2::kIncomeLast);
  const double net = Round2(gross - row.Col(c2::kExpenses));
  if (field == "ingresos") return Num(gross);
  if (field == "gastos") return Num(row.Col(c2::kExpenses));
  if (field == "neto") return Num(net);
  if (field == "reduccion") return Num(row.Col(c2::kReductions));
  if (field == "reducido") return Num(Round2(net - row.Col(c2::kReductions)));
  return Num(row.Col(ColumnOf(field)));
}

// A property's row: identification, imputed income, and the rental's
// income, expenses and reductions.
Value PropertyRow(const BlockRow& row, std::string_view field, int number) {
  if (field == "tit") return Person(row);
  if (row.Empty()) return Value{};
  if (field == "orden") return Num(number);
  if (field == "propiedad") return Percent(row.Col(colB::kOwnershipPercent));
  if (field == "usufructo") return Percent(row.Col(colB::kUsufructPercent));
  if (field == "refcat") return Text(row, 3, 20);
  if (field == "direccion") return Text(row, 23, 37);
  if (field == "nif") return Text(row, 61, 10);
  // The former spouse's number is kept only on a dwelling left to him.
  if (field == "exconyuge") return row.Col(colB::kUse) == 8 ? Text(row, 61, 10) : Txt("");
  if (field == "pendiente") return Num(Sum(row, colB::kPendingFirst, colB::kPendingLast));
  if (field == "neto") {
    // Gross rent less the interest and upkeep applied (this year's and the
    // earlier years') and the other expenses.
    return Num(Round2(row.Col(colB::kRentalGross) - row.Col(colB::kInterestUpkeepApplied) -
                      row.Col(colB::kPendingApplied) - row.Col(colB::kOtherExpenses)));
  }
  return Num(row.Col(ColumnOf(field)));
}

Value Page05(const PageCtx& c, std::string_view name) {
  if (name == "0054") return c.Total(c.Liq(tax::kGeneralCapitalNet));
  if (name == "0084") return c.Total(c.Liq(tax::kImputedRealEstate));
  if (name == "0085") return c.Total(c.Liq(tax::kRentalNetReduced));
  const RowName n = SplitRowName(name);
  if (n.block == "c2")
    return GeneralCapitalRow(c.Gather(kGeneralCapital, Gatherer::kPerDeclarant).Row(1), n.field);
  if (n.block == "inm")
    return PropertyRow(c.Gather(kProperties, Gatherer::kPaged).Row(1), n.field, c.Subpage());
  if (n.block == "arr" || n.block == "afe") {
    const BlockQuery& q = n.block == "arr" ? kEntityProperties : kBusinessProperties;
    return PropertyRow(c.Gather(q, Gatherer::kPaged).Row(n.row), n.field,
                       (c.Subpage() - 1) * q.rows + n.row);
  }
  return Num(0);
}

int Page05Subpages(const PageCtx& c) {
  return std::max({c.Count(kGeneralCapital, Gatherer::kPerDeclarant),
                   c.Count(kProperties, Gatherer::kPaged),
                   c.Count(kEntityProperties, Gatherer::kPaged),
                   c.Count(kBusinessProperties, Gatherer::kPaged)});
}

// -- File page 06: activities in direct estimation. ------------------------

// Income lines 1-3 and the fourth; expense lines 5-19 are the layout's
// boxes 0110-0124 in order; col 20 is the normal method's provisions, col 21
// the simplified method's provision for expenses hard to justify.
constexpr int kFirstExpenseBox = 5;
constexpr int kLastExpenseBox = 19;
constexpr int kNormalProvisions = 20;

Value ActivityRow(const BlockRow& row, std::string_view field) {
  if (field == "tit") return Person(row);
  if (row.Empty()) return Value{};
  const bool simplified = row.code == "D2";
  const double income = Round2(row.Col(colD::kIncome1) + row.Col(colD::kIncome2) +
                               row.Col(colD::kIncome3) + row.Col(colD::kIncome4));
  const double expenses = Sum(row, kFirstExpenseBox, kLastExpenseBox);
  const double deductible =
      Round2(expenses + (simplified ? row.Col(colD::kProvision) : row.Col(kNormalProvisions)));
  const double net = Round2(income - deductible);
  if (field == "clave") return Txt(std::string(1, row.TextAt(60)));
  if (field == "epigrafe") return Text(row, 28, 6);
  if (field == "modalidad") return Num(simplified ? 2 : 1);
  if (field == "cobros") return Num(row.TextAt(59) == '+' ? 1 : 0);
  if (field == "ingresos") return Num(income);
  if (field == "gastos") return Num(expenses);
  if (field == "provisiones") return Num(simplified ? 0 : row.Col(kNormalProvisions));
  if (field == "normal.total") return Num(simplified ? 0 : deductible);
  if (field == "diferencia") return Num(simplified ? Round2(income - expenses) : 0);
  if (field == "dificil") return Num(simplified ? row.Col(colD::kProvision) : 0);
  if (field == "simple.total") return Num(simplified ? deductible : 0);
  if (field == "neto") return Num(net);
  if (field == "reduccion") return Num(row.Col(colD::kIrregularReduction));
  if (field == "reducido") return Num(Round2(net - row.Col(colD::kIrregularReduction)));
  return Num(row.Col(ColumnOf(field)));
}

// A column summed over every activity of the return (first sub-page only).
double ActivitiesSum(const PageCtx& c, int column) {
  const Block& b = c.Gather(kDirectByDeclarant, Gatherer::kPerDeclarant, 1);
  double s = 0;
  for (int r = 1; r <= page::kBlockRows; ++r) s += b.Row(r).Col(column);
  return Round2(s);
}

Value Page06(const PageCtx& c, std::string_view name) {
  if (name == "0140") return c.Total(c.Liq(tax::kDirectActivityNet));
  if (name == "0135") return c.Total(ActivitiesSum(c, colD::kNoProvisionReduction));
  if (name == "0136") return c.Total(ActivitiesSum(c, colD::kSmallIncomeReduction));
  if (name == "0137") return c.Total(ActivitiesSum(c, colD::kFurtherReduction));
  if (name == "0134") {
    // The net yields before the three reductions of the whole return.
    return c.Total(c.Liq(tax::kDirectActivityNet) + ActivitiesSum(c, colD::kNoProvisionReduction) +
                   ActivitiesSum(c, colD::kSmallIncomeReduction) +
                   ActivitiesSum(c, colD::kFurtherReduction));
  }
  const RowName n = SplitRowName(name);
  if (n.block == "act")
    return ActivityRow(c.Gather(kDirectActivities, Gatherer::kPaged).Row(n.row), n.field);
  return Num(0);
}

int Page06Subpages(const PageCtx& c) { return c.Count(kDirectActivities, Gatherer::kPaged); }

// -- File page 07: activities in objective estimation (modules). ----------

constexpr BlockQuery kModuleActivities{"D4", 2, "", ""};  // two activities a sub-page
constexpr BlockQuery kModulesByDeclarant{"D4", page::kBlockRows, "", ""};

// An index such as 1.00 as the layout's four digits (two decimals).
Value Index(double x) { return Num(RoundTo(x * 100, 0)); }

// The heading box: four significant digits with a dot between the third
// and the fourth ("673.2"), three digits followed by two blanks otherwise
// ("722  "), whatever the picture left in the element text ("722.",
// "6732").  A text field is padded with blanks on the right.
Value Heading(const BlockRow& row) {
  std::string digits;
  for (char ch : row.TextPart(28, 6))
    if (ch >= '0' && ch <= '9') digits += ch;
  // "---", the one activity without a heading, as it is.
  if (digits.empty()) return Txt(std::string(Trim(row.TextPart(28, 6))));
  if (digits.size() < 4) return Txt(digits);
  return Txt(digits.substr(0, 3) + "." + digits[3]);
}

// One module line ("def", "uds" or "rdto" of the n-th module): the n-th
// module the heading has in the modules table (the slots whose unit amount
// is not 0, in slot order), its units in column n and its yield in column
// 10 + n, as the activity screen laid them out.  A heading the table does
// not know keeps the columns as they stand, without names.
Value ModuleLine(const BlockRow& row, std::string_view what, int n,
                 const entry::ModuleHeading* heading) {
  namespace d4 = tax::col::D4;
  if (n > d4::kUnitsLast) return Num(0);
  const auto i = static_cast<std::size_t>(n - 1);
  const bool named = heading != nullptr && i < heading->labels.size();
  if (heading != nullptr && !named) return what == "def" ? Txt("") : Num(0);
  if (what == "def") return Txt(named ? std::string(Trim(heading->labels[i])) : std::string());
  if (what == "uds") return Num(row.Col(d4::kUnitsFirst + n - 1));
  if (what == "rdto") return Num(row.Col(d4::kModuleYieldFirst + n - 1));
  return Num(0);
}

Value ModuleActivityRow(const BlockRow& row, std::string_view field,
                        const entry::ActivityReference* activities) {
  namespace d4 = tax::col::D4;
  if (field == "tit") return Person(row);
  if (row.Empty()) return Value{};
  const double yield = Sum(row, d4::kModuleYieldFirst, d4::kModuleYieldLast);
  const double lessened =
      Round2(yield - row.Col(d4::kFirstDeduction) - row.Col(d4::kSecondDeduction));
  const double net =
      Round2(row.Col(d4::kModulesNetYield) - row.Col(d4::kGeneralReduction) -
             row.Col(d4::kSubtracted1) - row.Col(d4::kSubtracted2) + row.Col(d4::kAdded));
  if (field == "epigrafe") return Heading(row);
  for (std::string_view what : {"def", "uds", "rdto"})
    if (const int n = Numbered(field, what); n > 0)
      return ModuleLine(
          row, what, n,
          activities != nullptr ? entry::FindHeading(*activities, row.TextPart(28, 6)) : nullptr);
  if (field == "cobros") return Num(row.TextAt(60) == '+' ? 1 : 0);
  if (field == "previo") return Num(yield);
  if (field == "minorado") return Num(lessened);
  if (field == "especial") return Index(row.Col(d4::kCorrectingIndex));
  if (field == "dimension") return Index(row.Col(d4::kSmallSizeIndex));
  if (field == "temporada") return Index(row.Col(d4::kSeasonalIndex));
  if (field == "inicio") return Index(row.Col(d4::kNewActivityIndex));
  if (field == "exceso") {
    // The excess index 1.30 applies when the yield with the other indices
    // stays below the modules' net yield.
    const double x = Round2(Round2(lessened * row.Col(d4::kCorrectingIndex) *
                                   row.Col(d4::kSmallSizeIndex) * row.Col(d4::kSeasonalIndex)) *
                            row.Col(d4::kNewActivityIndex));
    return Num(x != 0 && x < row.Col(d4::kModulesNetYield) ? 130 : 0);
  }
  if (field == "neto") return Num(net);
  if (field == "reducido") return Num(Round2(net - row.Col(d4::kIrregularReduction)));
  return Num(row.Col(ColumnOf(field)));
}

double ModulesSum(const PageCtx& c, int column) {
  const Block& b = c.Gather(kModulesByDeclarant, Gatherer::kPerDeclarant, 1);
  double s = 0;
  for (int r = 1; r <= page::kBlockRows; ++r) s += b.Row(r).Col(column);
  return Round2(s);
}

Value Page07(const PageCtx& c, std::string_view name) {
  namespace d4 = tax::col::D4;
  if (name == "0162") return c.Total(ModulesSum(c, d4::kSmallIncomeReduction));
  if (name == "0161")
    return c.Total(c.Liq(tax::kObjectiveActivityNet) + ModulesSum(c, d4::kSmallIncomeReduction));
  if (name == "0165") return c.Total(c.Liq(tax::kObjectiveActivityNet));
  const RowName n = SplitRowName(name);
  if (n.block == "mod")
    return ModuleActivityRow(c.Gather(kModuleActivities, Gatherer::kPaged).Row(n.row), n.field,
                             c.Activities());
  return Num(0);
}

// -- File page 08: agricultural activities in objective estimation. --------

constexpr BlockQuery kFarms{"D5", 2, "", ""};  // two activities a sub-page
constexpr BlockQuery kFarmsByDeclarant{"D5", page::kBlockRows, "", ""};

// An index kept in the element text as "0.75" (an imported one may carry
// a decimal comma).
double TextIndex(const BlockRow& row, int from) {
  std::string t(Trim(row.TextPart(from, 4)));
  std::replace(t.begin(), t.end(), ',', '.');
  return t.empty() ? 0 : std::strtod(t.c_str(), nullptr);
}

// The net-yield index of product group `g` as the activity screen takes
// it: the modified coefficient for all groups when the coefficients were
// reduced for extraordinary causes, else the group's index in the groups
// table, for transformed products when the element says so.
double GroupIndex(const BlockRow& row, int g, const entry::ActivityReference* activities) {
  const bool transformed = row.TextAt(33) == '+';
  const bool reduced = row.TextAt(34) == '+';
  std::string modified(Trim(row.TextPart(55, 5)));
  std::replace(modified.begin(), modified.end(), ',', '.');
  static const entry::ActivityReference kNone;
  const std::vector<double> indices =
      entry::AgriculturalIndices(activities != nullptr ? *activities : kNone, transformed, reduced,
                                 std::strtod(modified.c_str(), nullptr));
  return indices.at(static_cast<std::size_t>(g - 1));
}

// A product group's line: its income, its index as the form prints it
// ("0,26") and the income times the index, as the screen works the
// previous yield out.  A group without income writes neither, nor does
// one whose index is not known (no figure in the groups table).
Value ProductGroup(const BlockRow& row, std::string_view what, int g,
                   const entry::ActivityReference* activities) {
  namespace d5 = tax::col::D5;
  if (g > d5::kGroupIncomeLast) return Num(0);
  const double income = row.Col(d5::kGroupIncomeFirst + g - 1);
  const double index = income == 0 ? 0 : GroupIndex(row, g, activities);
  if (index == 0) return what == "indice" ? Txt("") : Num(0);
  if (what == "indice") {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", Round2(index));
    std::string text = buf;
    std::replace(text.begin(), text.end(), '.', ',');
    return Txt(text);
  }
  return Num(Round2(income * index));
}

Value FarmRow(const BlockRow& row, std::string_view field,
              const entry::ActivityReference* activities) {
  namespace d5 = tax::col::D5;
  if (field == "tit") return Person(row);
  if (row.Empty()) return Value{};
  for (std::string_view what : {"indice", "rdto"})
    if (const int g = Numbered(field, what); g > 0) return ProductGroup(row, what, g, activities);
  const double lessened = Round2(row.Col(d5::kPreviousYield) - row.Col(d5::kPreviousDeduction) -
                                 row.Col(d5::kFurtherDeduction1) - row.Col(d5::kFurtherDeduction2));
  const double difference = Round2(row.Col(d5::kCorrectedYield) - row.Col(d5::kGeneralReduction));
  const double net =
      Round2(difference - row.Col(d5::kYoungFarmerReduction) - row.Col(d5::kFurtherReduction));
  // An index as the layout's four digits, 0 for the indices that reduce
  // nothing.
  auto index = [](double x, std::initializer_list<double> none) {
    for (double n : none)
      if (std::abs(x - n) < 0.005) return Num(0);
    return Index(x);
  };
  if (field == "clave") {
    const char k = row.TextAt(28);
    return Num(k >= '0' && k <= '9' ? k - '0' : 0);
  }
  if (field == "cobros") return Num(row.TextAt(60) == '+' ? 1 : 0);
  if (field == "ingresos") return Num(Sum(row, d5::kGroupIncomeFirst, d5::kGroupIncomeLast));
  if (field == "minorado") return Num(lessened);
  if (field == "ajenos") return index(TextIndex(row, 35), {0, 1});
  if (field == "asalariados") return index(TextIndex(row, 39), {0, 1});
  if (field == "arrendadas") return index(TextIndex(row, 43), {0, 1});
  if (field == "piensos") return index(TextIndex(row, 47), {0, 1});
  if (field == "ecologica") return index(TextIndex(row, 20), {0, 1, 0.80});
  if (field == "regadio") return index(TextIndex(row, 20), {0, 1, 0.95});
  if (field == "pequena") return index(TextIndex(row, 51), {0, 1});
  if (field == "forestal") return index(TextIndex(row, 24), {0, 1});
  if (field == "diferencia") return Num(difference);
  if (field == "neto") return Num(net);
  if (field == "reducido") return Num(Round2(net - row.Col(d5::kIrregularReduction)));
  return Num(row.Col(ColumnOf(field)));
}

double FarmsSum(const PageCtx& c, int column) {
  const Block& b = c.Gather(kFarmsByDeclarant, Gatherer::kPerDeclarant, 1);
  double s = 0;
  for (int r = 1; r <= page::kBlockRows; ++r) s += b.Row(r).Col(column);
  return Round2(s);
}

Value Page08(const PageCtx& c, std::string_view name) {
  namespace d5 = tax::col::D5;
  if (name == "0191") return c.Total(FarmsSum(c, d5::kSmallIncomeReduction));
  if (name == "0190")
    return c.Total(c.Liq(tax::kAgriculturalNet) + FarmsSum(c, d5::kSmallIncomeReduction));
  if (name == "0194") return c.Total(c.Liq(tax::kAgriculturalNet));
  const RowName n = SplitRowName(name);
  if (n.block == "agr")
    return FarmRow(c.Gather(kFarms, Gatherer::kPaged).Row(n.row), n.field, c.Activities());
  return Num(0);
}

// -- File page 09: entities under attribution of income. -------------------

constexpr BlockQuery kEntities{"D6", 2, "", ""};  // two entities a sub-page
constexpr BlockQuery kEntitiesByDeclarant{"D6", page::kBlockRows, "", ""};

Value EntityRow(const BlockRow& row, std::string_view field) {
  namespace d6 = tax::col::D6;
  if (field == "tit") return Person(row);
  if (row.Empty()) return Value{};
  if (field == "nif") return Text(row, 28, 9);
  if (field == "participacion") return Percent(row.Col(d6::kParticipation));
  if (field == "cobros") return Num(row.TextAt(37) == '+' ? 1 : 0);
  return Num(row.Col(ColumnOf(field)));
}

// A D6 column summed over every entity of the return.
double EntitiesSum(const PageCtx& c, int column) {
  const Block& b = c.Gather(kEntitiesByDeclarant, Gatherer::kPerDeclarant, 1);
  double s = 0;
  for (int r = 1; r <= page::kBlockRows; ++r) s += b.Row(r).Col(column);
  return Round2(s);
}

Value Page09(const PageCtx& c, std::string_view name) {
  namespace d6 = tax::col::D6;
  if (name == "0232") return c.Total(c.Liq(tax::kAttributedCapitalIncome));
  if (name == "0233") return c.Total(c.Liq(tax::kAttributedSavingsIncome));
  if (name == "0234") return c.Total(c.Liq(tax::kAttributedSavingsIncomeOther));
  if (name == "0235") return c.Total(c.Liq(tax::kAttributedRealEstateIncome));
  if (name == "0236") return c.Total(c.Liq(tax::kAttributedActivityIncome));
  if (name == "0562") return c.Total(c.Liq(tax::kD6PaymentOnAccount));
  if (name == "0237") return c.Total(EntitiesSum(c, d6::kGeneralGains));
  if (name == "0238") return c.Total(EntitiesSum(c, d6::kGeneralLosses));
  if (name == "0239") return c.Total(EntitiesSum(c, d6::kSavingsGains));
  if (name == "0240") return c.Total(EntitiesSum(c, d6::kSavingsLosses));
  const RowName n = SplitRowName(name);
  if (n.block == "ent") return EntityRow(c.Gather(kEntities, Gatherer::kPaged).Row(n.row), n.field);
  return Num(0);
}

Value GainRow(const BlockRow& row, std::string_view field);

// -- File page 10: attributed and imputed income. ---------------------------

constexpr BlockQuery kEconomicGroupings{"E2", 2, "", ""};  // interest groupings, UTEs
constexpr BlockQuery kTransparency{"E3", 2, "", ""};       // international transparency
constexpr BlockQuery kImageRights{"E4", 1, "", ""};        // one declarant a sub-page
constexpr BlockQuery kForeignFunds{"E5", 2, "", ""};       // funds in tax havens

Value ImputationRow(const BlockRow& row, std::string_view field) {
  if (field == "tit") return Person(row);
  if (row.Empty()) return Value{};
  if (field == "nif") return Text(row, 46, 10);
  if (field == "nombre") return Text(row, 1, 45);
  if (field == "cesionario") return Text(row, 1, 30);
  if (field == "pagador") return Text(row, 31, 30);
  if (field == "criterio") {
    const double key = row.Col(tax::col::E2::kCriterion);
    return Txt(key > 0 && key < 10 ? std::string(1, static_cast<char>('0' + key)) : "");
  }
  return Num(row.Col(ColumnOf(field)));
}

constexpr BlockQuery kGamePrizes{"F2", 1, "1", ""};       // by declarant
constexpr BlockQuery kPublicityPrizes{"F2", 1, "2", ""};  // by declarant
constexpr BlockQuery kOtherF2{"F2", 1, "3", ""};          // aids and the other gains
constexpr BlockQuery kGamePrizesAll{"F2", page::kBlockRows, "1", ""};
constexpr BlockQuery kPublicityPrizesAll{"F2", page::kBlockRows, "2", ""};
constexpr BlockQuery kOtherF2All{"F2", page::kBlockRows, "3", ""};

// Columns summed over every declarant's row of a per-declarant block.
double DeclarantsSum(const PageCtx& c, const BlockQuery& q, std::initializer_list<int> columns) {
  const Block& b = c.Gather(q, Gatherer::kPerDeclarant, 1);
  double s = 0;
  for (int r = 1; r <= page::kBlockRows; ++r)
    for (int col : columns) s += b.Row(r).Col(col);
  return Round2(s);
}

Value Page10(const PageCtx& c, std::string_view name) {
  namespace f2 = tax::col::F2;
  if (name == "0272") return c.Total(DeclarantsSum(c, kGamePrizesAll, {f2::kAmount1, f2::kNet1}));
  if (name == "0273") return c.Total(DeclarantsSum(c, kGamePrizesAll, {f2::kSubtracted}));
  if (name == "0274") return c.Total(DeclarantsSum(c, kGamePrizesAll, {f2::kGainLine1}));
  if (name == "0281")
    return c.Total(DeclarantsSum(c, kPublicityPrizesAll, {f2::kAmount2, f2::kNet2}));
  if (name == "0289")
    return c.Total(DeclarantsSum(c, kOtherF2All,
                                 {f2::kAid6, f2::kOther7, f2::kOther8, f2::kAid17, f2::kAid25}));
  if (name == "0290") return c.Total(DeclarantsSum(c, kOtherF2All, {f2::kLosses}));
  if (name == "0250") return c.Total(c.Liq(tax::kAttributedIncomeE2));
  if (name == "0563") return c.Total(c.Liq(tax::kWithholdingAttributed));
  if (name == "0255") return c.Total(c.Liq(tax::kImputedE3));
  if (name == "0260") return c.Total(c.Liq(tax::kImputedE4));
  if (name == "0264") return c.Total(c.Liq(tax::kImputedE5));
  const RowName n = SplitRowName(name);
  if (n.block == "aie")
    return ImputationRow(c.Gather(kEconomicGroupings, Gatherer::kPaged).Row(n.row), n.field);
  if (n.block == "tfi")
    return ImputationRow(c.Gather(kTransparency, Gatherer::kPaged).Row(n.row), n.field);
  if (n.block == "img")
    return ImputationRow(c.Gather(kImageRights, Gatherer::kPerDeclarant).Row(1), n.field);
  if (n.block == "iic")
    return ImputationRow(c.Gather(kForeignFunds, Gatherer::kPaged).Row(n.row), n.field);
  const BlockQuery* q = n.block == "jue"   ? &kGamePrizes
                        : n.block == "pub" ? &kPublicityPrizes
                        : n.block == "ogp" ? &kOtherF2
                                           : nullptr;
  if (q != nullptr) return GainRow(c.Gather(*q, Gatherer::kPerDeclarant).Row(1), n.field);
  return Num(0);
}

int Page10Subpages(const PageCtx& c) {
  return std::max(
      {c.Count(kEconomicGroupings, Gatherer::kPaged), c.Count(kTransparency, Gatherer::kPaged),
       c.Count(kImageRights, Gatherer::kPerDeclarant), c.Count(kForeignFunds, Gatherer::kPaged),
       c.Count(kGamePrizes, Gatherer::kPerDeclarant),
       c.Count(kPublicityPrizes, Gatherer::kPerDeclarant),
       c.Count(kOtherF2, Gatherer::kPerDeclarant)});
}

// -- File page 11: gains of the savings base from transfers. ---------------

constexpr BlockQuery kEarlierReduced{"F3", 2, "7", ""};  // values of the transitional rule
constexpr BlockQuery kFunds{"F3", 3, "3", ""};           // collective investment (type 0)
constexpr BlockQuery kShares{"F3", 3, "5", ""};          // listed shares (type 8)
constexpr BlockQuery kRights{"F3", 3, "8", ""};          // subscription rights (type D)

Value GainRow(const BlockRow& row, std::string_view field) {
  if (field == "tit") return Person(row);
  if (row.Empty()) return Value{};
  if (field == "nombre") return Text(row, 1, 30);
  return Num(row.Col(ColumnOf(field)));
}

// A column summed over every element of a paged block, all sub-pages.
double BlockSum(const PageCtx& c, const BlockQuery& q, int column) {
  double s = 0;
  const int pages = c.Count(q, Gatherer::kPaged);
  for (int p = 1; p <= pages; ++p) {
    const Block& b = c.Gather(q, Gatherer::kPaged, p);
    for (int r = 1; r <= q.rows; ++r) s += b.Row(r).Col(column);
  }
  return Round2(s);
}

Value Page11(const PageCtx& c, std::string_view name) {
  namespace f3 = tax::col::F3;
  if (name == "0306") return c.Total(c.Liq(tax::kF3Type0Gains));
  if (name == "0307") return c.Total(c.Liq(tax::kF3Type0Losses));
  if (name == "0321") return c.Total(BlockSum(c, kShares, f3::kGainIntegrated));
  if (name == "0322") return c.Total(BlockSum(c, kShares, f3::kLossIntegrated));
  if (name == "0336") return c.Total(BlockSum(c, kRights, f3::kGainIntegrated));
  if (name == "0337") return c.Total(BlockSum(c, kRights, f3::kLossIntegrated));
  const RowName n = SplitRowName(name);
  const BlockQuery* q = n.block == "dt9"   ? &kEarlierReduced
                        : n.block == "iic" ? &kFunds
                        : n.block == "acc" ? &kShares
                        : n.block == "der" ? &kRights
                                           : nullptr;
  if (q == nullptr) return Num(0);
  return GainRow(c.Gather(*q, Gatherer::kPaged).Row(n.row), n.field);
}

int Page11Subpages(const PageCtx& c) {
  return std::max({c.Count(kEarlierReduced, Gatherer::kPaged), c.Count(kFunds, Gatherer::kPaged),
                   c.Count(kShares, Gatherer::kPaged), c.Count(kRights, Gatherer::kPaged)});
}

// -- File page 12: other gains from transfers, other gains, earlier years. --

constexpr BlockQuery kOtherAssets{"F3", 2, "4", ""};    // other assets, two a sub-page
constexpr BlockQuery kOtherGains{"F3", 1, "6", ""};     // by declarant, type 9
constexpr BlockQuery kEarlierGains{"F4", 3, "3", ""};   // earlier years' gains
constexpr BlockQuery kEarlierLosses{"F4", 3, "4", ""};  // earlier years' losses
constexpr BlockQuery kOtherGainsAll{"F3", page::kBlockRows, "6", ""};

// An element's day count as the layout's DDMMYYYY.
Value DayDate(double day) {
  const Date d = ElementDayToDate(day);
  if (d.empty()) return Txt("");
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%04d", d.day, d.month, d.year);
  return Txt(buf);
}

Value OtherAssetRow(const BlockRow& row, std::string_view field) {
  namespace f3 = tax::col::F3;
  if (field == "tit") return Person(row);
  if (row.Empty()) return Value{};
  if (field == "clave") {
    // The layout's asset keys stop at 7; the office's 9 and D have rows of
    // their own elsewhere.
    const char type = row.TextAt(31);
    return Num(type >= '0' && type <= '7' ? type - '0' : 0);
  }
  if (field == "transmision") return DayDate(row.Col(f3::kTransferDate));
  if (field == "adquisicion") return DayDate(row.Col(f3::kAcquisitionDate));
  if (field == "aplazada") return Num(row.TextAt(32) == '+' ? 1 : 0);
  return Num(row.Col(ColumnOf(field)));
}

Value Page12(const PageCtx& c, std::string_view name) {
  namespace f3 = tax::col::F3;
  namespace f4 = tax::col::F4;
  if (name == "0368") return c.Total(BlockSum(c, kOtherAssets, f3::kLossIntegrated));
  if (name == "0369") return c.Total(BlockSum(c, kOtherAssets, f3::kGainIntegrated));
  if (name == "0373") {
    const Block& b = c.Gather(kOtherGainsAll, Gatherer::kPerDeclarant, 1);
    double s = 0;
    for (int r = 1; r <= page::kBlockRows; ++r) s += b.Row(r).Col(f3::kGainIntegrated);
    return c.Total(Round2(s));
  }
  if (name == "0376") return c.Total(BlockSum(c, kEarlierGains, f4::kSavingsGains));
  if (name == "0379") return c.Total(BlockSum(c, kEarlierLosses, f4::kSavingsLosses));
  const RowName n = SplitRowName(name);
  if (n.block == "otr")
    return OtherAssetRow(c.Gather(kOtherAssets, Gatherer::kPaged).Row(n.row), n.field);
  if (n.block == "og")
    return GainRow(c.Gather(kOtherGains, Gatherer::kPerDeclarant).Row(1), n.field);
  if (n.block == "ant")
    return GainRow(c.Gather(kEarlierGains, Gatherer::kPaged).Row(n.row), n.field);
  if (n.block == "per")
    return GainRow(c.Gather(kEarlierLosses, Gatherer::kPaged).Row(n.row), n.field);
  return Num(0);
}

int Page12Subpages(const PageCtx& c) {
  return std::max(
      {c.Count(kOtherAssets, Gatherer::kPaged), c.Count(kOtherGains, Gatherer::kPerDeclarant),
       c.Count(kEarlierGains, Gatherer::kPaged), c.Count(kEarlierLosses, Gatherer::kPaged)});
}

// -- File pages 13 to 16: integration of the bases, reductions, minimums,
// -- quotas.  Boxes that are a bare slot are read by the table itself.

// Movable-capital income of the savings base, own and attributed.
double SavingsCapital(const PageCtx& c) {
  return Round2(c.Liq(tax::kSavingsCapitalNet) + c.Liq(tax::kAttributedSavingsIncome) +
                c.Liq(tax::kAttributedSavingsIncomeOther));
}
double GeneralGains(const PageCtx& c) {
  return Round2(c.Liq(tax::kGeneralGainsF2) + c.Liq(tax::kGeneralGainsF4) +
                c.Liq(tax::kGeneralGainsOther));
}

// The balances of gains and losses and of the savings income, on both
// pages of the integration of the bases.
constexpr BlockQuery kDeferredGains{"F4", 3, "5", ""};  // earlier years' general gains
constexpr BlockQuery kMergers{"DC", 2, "1", ""};        // operations under the merger regime

Value Integration(const PageCtx& c, std::string_view name) {
  const RowName n = SplitRowName(name);
  if (n.block == "g3")
    return GainRow(c.Gather(kDeferredGains, Gatherer::kPaged).Row(n.row), n.field);
  if (name == "0382") return c.Total(c.Liq(tax::kGeneralGainsF4));
  if (n.block == "fus") {
    // Boxes of the first record only; the count is text character 31.
    const Block& b = c.Gather(kMergers, Gatherer::kPaged, 1);
    const BlockRow& row = b.Row(n.row);
    if (!c.First()) return Num(0);
    if (n.field == "tit") return Person(row);
    const char ops = row.TextAt(31);
    return Num(!row.Empty() && ops >= '0' && ops <= '9' ? ops - '0' : 0);
  }
  const double general = Round2(GeneralGains(c) - c.Liq(tax::kGeneralLosses));
  const double savings = Round2(c.Liq(tax::kSavingsGains) - c.Liq(tax::kSavingsLosses));
  if (name == "0400") return Num(GeneralGains(c));
  if (name == "0402") return Num(std::max(0.0, general));
  if (name == "0403") return Num(std::max(0.0, -general));
  if (name == "0406") return Num(std::max(0.0, savings));
  if (name == "0407") return Num(std::max(0.0, -savings));
  if (name == "0409") return Num(std::max(0.0, SavingsCapital(c)));
  if (name == "0410") return Num(std::max(0.0, -SavingsCapital(c)));
  return Num(0);
}

Value Page15(const PageCtx& c, std::string_view name) {
  if (name == "0475")
    return Num(c.Liq(tax::kGeneralLiquidableBase) - c.Liq(tax::kPriorNegativeLiquidable));
  if (name == "0489")
    return Num(c.Liq(tax::kStateMinimumGeneral) + c.Liq(tax::kStateMinimumSavings));
  if (name == "0490")
    return Num(c.Liq(tax::kRegionalMinimumGeneral) + c.Liq(tax::kRegionalMinimumSavings));
  return Num(0);
}

// An average rate in percent as the layout's four digits (two decimals).
Value Rate(double percent) { return Num(RoundTo(TruncTo(percent, 2) * 100, 0)); }

Value Page16(const PageCtx& c, std::string_view name) {
  namespace slot = tax::slot;
  auto liq = [&c](int s) { return c.Liq(s); };
  const double state_general =
      Round2(liq(tax::kStateQuotaAnnuities) + liq(tax::kStateQuotaGeneral));
  const double regional_general =
      Round2(liq(tax::kRegionalQuotaAnnuities) + liq(tax::kRegionalQuotaGeneral));
  const double state_savings =
      Round2(liq(tax::kStateQuotaSavings) - liq(slot::kStateSavingsQuotaOnMinimum));
  const double regional_savings =
      Round2(liq(tax::kRegionalQuotaSavings) - liq(slot::kRegionalSavingsQuotaOnMinimum));
  const double savings_base = liq(tax::kSavingsLiquidableBase);
  if (name == "0498") return Num(state_general);
  if (name == "0499") return Num(regional_general);
  if (name == "0502") return Num(state_general - liq(tax::kStateQuotaOnMinimum));
  if (name == "0503") return Num(regional_general - liq(tax::kRegionalQuotaOnMinimum));
  if (name == "0504") return Rate(c.Vectors().MTIPMEDA);
  if (name == "0505") return Rate(c.Vectors().MTIPMEDB);
  if (name == "0510") return Num(state_savings);
  if (name == "0511") return Num(regional_savings);
  if (name == "0512") return Rate(savings_base > 0 ? state_savings / savings_base * 100 : 0);
  if (name == "0513") return Rate(savings_base > 0 ? regional_savings / savings_base * 100 : 0);
  if (name == "0514") return Num(state_general - liq(tax::kStateQuotaOnMinimum) + state_savings);
  if (name == "0515")
    return Num(regional_general - liq(tax::kRegionalQuotaOnMinimum) + regional_savings);
  // The deductions split half state, half regional, by the form's groups.
  const double dwelling = liq(122) + liq(124) + liq(59) + liq(135);
  const double donations = liq(67) + liq(68) + liq(115) + liq(49);
  const double activities = liq(63) + liq(64) + liq(tax::kM4Deduction);
  struct Half {
    std::string_view state, regional;
    double amount;
  };
  const Half halves[] = {
      {"0516", "0517", dwelling},
      {"0519", "0520", liq(62)},    // cultural heritage, 15 % within the base limit
      {"0521", "0522", donations},  // donations and the other contributions
      {"0523", "0524", activities},
      {"0525", "0526", liq(116)},  // Canary Islands investment reserve
      {"0527", "0528", liq(117)},  // sales of goods produced in the Canary Islands
      {"0529", "0530", liq(tax::kHalfRateDeductionDC)},  // income from Ceuta or Melilla
      {"0531", "0532", liq(slot::kRentDeduction)},
  };
  for (const Half& h : halves) {
    if (name == h.state) return Num(StateHalf(h.amount));
    if (name == h.regional) return Num(RegionalHalf(h.amount));
  }
  if (name == "0534") return Num(liq(slot::kRegionalDeduction89) + liq(tax::kRegionalDeductionsDA));
  // The liquid quotas increased by the deductions lost (the quota
  // adjustments of section DC, state ones first).
  if (name == "0550")
    return Num(liq(tax::kStateLiquidQuota) + liq(slot::kQuotaAddition76) +
               liq(slot::kQuotaAddition77) + liq(slot::kQuotaAddition136) +
               liq(slot::kQuotaAddition137));
  if (name == "0551")
    return Num(liq(tax::kRegionalLiquidQuota) + liq(slot::kQuotaAddition138) +
               liq(slot::kQuotaAddition139));
  return Num(0);
}

}  // namespace

bool HasIncomeSources(int page) {
  switch (page) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
      return true;
    default:
      return false;
  }
}

Value IncomeSource(int page, const IncomeReturn& r, std::string_view name, int subpage,
                   IncomeBlocks* blocks) {
  const PageCtx c(r, subpage, blocks);
  switch (page) {
    case 4:
      return Page04(c, name);
    case 5:
      return Page05(c, name);
    case 6:
      return Page06(c, name);
    case 7:
      return Page07(c, name);
    case 8:
      return Page08(c, name);
    case 9:
      return Page09(c, name);
    case 10:
      return Page10(c, name);
    case 11:
      return Page11(c, name);
    case 12:
      return Page12(c, name);
    case 13:
    case 14:
      return Integration(c, name);
    case 15:
      return Page15(c, name);
    case 16:
      return Page16(c, name);
    default:
      return Num(0);
  }
}

BoxCode BindIncomeBox(int, std::string_view) { return 0; }

Value IncomeBox(int, BoxCode, const IncomeReturn&, int, IncomeBlocks*) { return Num(0); }

int IncomeSubpages(int page, const IncomeReturn& r, IncomeBlocks* blocks) {
  const PageCtx c(r, 1, blocks);
  int n = 1;
  if (page == 4) n = Page04Subpages(c);
  if (page == 5) n = Page05Subpages(c);
  if (page == 6) n = Page06Subpages(c);
  if (page == 7) n = c.Count(kModuleActivities, Gatherer::kPaged);
  if (page == 8) n = c.Count(kFarms, Gatherer::kPaged);
  if (page == 9) n = c.Count(kEntities, Gatherer::kPaged);
  if (page == 10) n = Page10Subpages(c);
  if (page == 11) n = Page11Subpages(c);
  if (page == 12) n = Page12Subpages(c);
  if (page == 13) n = c.Count(kDeferredGains, Gatherer::kPaged);
  return std::max(1, n);
}

}  // namespace libratex::official
