#include "official/form100_income_sources.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/money.h"
#include "base/tax_year.h"
#include "base/text.h"
#include "entry/activity_yield.h"
#include "official/form100_liq_sources.h"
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

// The per-declarant gatherer lays each declarant's row out alike whatever
// the rows a sub-page takes, and counts them all on every sub-page: the
// first sub-page of nine rows holds the rows of all the sub-pages, and is
// the one block gathered for them.
BlockQuery AllRows(const BlockQuery& q) {
  return {q.section, page::kBlockRows, q.kinds, q.subkind};
}

// Every block gathered for one return, kept while its file is written.
struct BlockStore {
  // A map keeps every block where it is while others are added: the pages
  // hold references to them.
  std::map<BlockKey, Block> blocks;
  // Blocks of queries too long for a key, kept only while read.
  std::deque<Block> unkept;
  // The return's elements by section, ordered once for all its blocks:
  // the file's order when one was given (and is for the family read), else
  // the store's own.
  const ElementOrder* shared_order = nullptr;
  std::optional<ElementOrder> own_order;
  const ElementOrder& Order(const tax::FamilySnapshot& family) {
    if (shared_order != nullptr && &shared_order->Family() == &family) return *shared_order;
    if (!own_order || &own_order->Family() != &family) own_order.emplace(family);
    return *own_order;
  }
};

// One return's page on one of its sub-pages, its blocks taken from `store`.
class PageCtx {
 public:
  PageCtx(const IncomeReturn& r, int subpage, BlockStore* store)
      : family_(&r.family),
        result_(&r.result),
        activities_(r.activities),
        subpage_(subpage),
        store_(store) {
    // The joint return gathers the whole family, the couple's shared
    // elements included; an individual one his own (the gatherer adds the
    // shared ones for a spouse).
    if (r.result.joint)
      declarants_ = !r.family.MMENUDECLA.empty() ? r.family.MMENUDECLA : "0" + r.result.declarants;
    else
      declarants_ = r.result.declarants;
  }

  // Whether this context was made for the return `r` is for.
  bool For(const IncomeReturn& r) const {
    return family_ == &r.family && result_ == &r.result && activities_ == r.activities;
  }
  int Subpage() const { return subpage_; }
  bool First() const { return subpage_ == 1; }
  double Liq(int slot) const { return result_->liq.A_LIQUI[slot]; }
  // A total: the slot on the first sub-page, 0 on the others.
  Value Total(double x) const { return Num(First() ? x : 0); }
  const tax::Liquidation& Vectors() const { return result_->liq; }
  const entry::ActivityReference* Activities() const { return activities_; }

  // The block lives as long as the store.
  const Block& Gather(const BlockQuery& q, Gatherer g, int subpage) const {
    if (!MayHave(q.section)) return NothingGathered();
    BlockKey key;
    if (!KeyOf(q, g, subpage, &key))
      return store_->unkept.emplace_back(page::Gather(Context(), q, g, subpage));
    auto it = store_->blocks.find(key);
    if (it == store_->blocks.end())
      it = store_->blocks.emplace(key, page::Gather(Context(), q, g, subpage)).first;
    return it->second;
  }
  const Block& Gather(const BlockQuery& q, Gatherer g) const { return Gather(q, g, subpage_); }
  // What page::CountSubpages answers, from the first sub-page's block (which
  // counts every element, or declarant, taken): the page is written from
  // that block anyway.
  int Count(const BlockQuery& q, Gatherer g) const {
    if (!MayHave(q.section)) return 0;
    if (g == Gatherer::kOnePage) return page::CountSubpages(Context(), q, g);
    const int taken = Gather(g == Gatherer::kPerDeclarant ? AllRows(q) : q, g, 1).taken;
    const int rows = std::max(q.rows, 1);
    return taken <= 0 ? 0 : (taken + rows - 1) / rows;
  }

 private:
  page::BlockContext Context() const {
    return {family_, declarants_, &result_->liq, page::Labels::kFile,
            &store_->Order(*family_).Elements()};
  }
  // False only when no element of the return belongs to `section` (two
  // characters, or a one-character prefix): most returns have none of most
  // sections, and their blocks are all alike.
  bool MayHave(std::string_view section) const { return store_->Order(*family_).MayHave(section); }

  // What the gatherers give for a section without elements, whatever the
  // query: every row empty, nothing taken.
  static const Block& NothingGathered() {
    static const std::vector<const tax::ElementRecord*> kNoElements;
    static const Block kNothing =
        page::Gather({nullptr, "", nullptr, page::Labels::kFile, &kNoElements}, BlockQuery{"A ", 1},
                     Gatherer::kOnePage, 1);
    return kNothing;
  }
  const tax::FamilySnapshot* family_;
  const tax::DeclarationResult* result_;
  const entry::ActivityReference* activities_;
  int subpage_;
  BlockStore* store_;
  std::string declarants_;
};

// -- Box codes. -------------------------------------------------------------
//
// A box is either one of the page's totals, known by its four-digit number
// ("0017"), or a field of a row of one of the page's element blocks
// ("act.2.ingresos").  Its code packs what a read needs, so that reading by
// code parses nothing:
//   bits 0-7    what: kTotalBox or kRowBox
//   total:      bits 8-23 the box number
//   row:        bits 8-11 the block (1-based, in the page's block table),
//               bits 12-15 the row (0 for one outside 1..9, which is empty),
//               bits 16-23 the field, bits 24-31 its number ("col.8",
//               "def.3": a column 1..35, a module or product group).
constexpr uint32_t kTotalBox = 1;
constexpr uint32_t kRowBox = 2;

// The fields a row box names.  A name none of them spells reads as a
// column ("col.N"; any other as column 0, which holds nothing).
enum class Fld : uint8_t {
  kCol,
  kTit,
  kBruto,
  kNeto,
  kSuma,
  kReducido,
  kIngresos,
  kGastos,
  kReduccion,
  kOrden,
  kPropiedad,
  kUsufructo,
  kRefcat,
  kDireccion,
  kNif,
  kExconyuge,
  kPendiente,
  kClave,
  kEpigrafe,
  kModalidad,
  kCobros,
  kProvisiones,
  kNormalTotal,
  kDiferencia,
  kDificil,
  kSimpleTotal,
  kPrevio,
  kMinorado,
  kEspecial,
  kDimension,
  kTemporada,
  kInicio,
  kExceso,
  kDef,     // def.N: the n-th module's name
  kUds,     // uds.N: its units
  kRdto,    // rdto.N: its yield, or the n-th product group's
  kIndice,  // indice.N: the n-th product group's index
  kAjenos,
  kAsalariados,
  kArrendadas,
  kPiensos,
  kEcologica,
  kRegadio,
  kPequena,
  kForestal,
  kParticipacion,
  kNombre,
  kCesionario,
  kPagador,
  kCriterio,
  kTransmision,
  kAdquisicion,
  kAplazada,
};

struct FieldName {
  std::string_view name;
  Fld field;
};
constexpr FieldName kFieldNames[] = {
    {"tit", Fld::kTit},
    {"bruto", Fld::kBruto},
    {"neto", Fld::kNeto},
    {"suma", Fld::kSuma},
    {"reducido", Fld::kReducido},
    {"ingresos", Fld::kIngresos},
    {"gastos", Fld::kGastos},
    {"reduccion", Fld::kReduccion},
    {"orden", Fld::kOrden},
    {"propiedad", Fld::kPropiedad},
    {"usufructo", Fld::kUsufructo},
    {"refcat", Fld::kRefcat},
    {"direccion", Fld::kDireccion},
    {"nif", Fld::kNif},
    {"exconyuge", Fld::kExconyuge},
    {"pendiente", Fld::kPendiente},
    {"clave", Fld::kClave},
    {"epigrafe", Fld::kEpigrafe},
    {"modalidad", Fld::kModalidad},
    {"cobros", Fld::kCobros},
    {"provisiones", Fld::kProvisiones},
    {"normal.total", Fld::kNormalTotal},
    {"diferencia", Fld::kDiferencia},
    {"dificil", Fld::kDificil},
    {"simple.total", Fld::kSimpleTotal},
    {"previo", Fld::kPrevio},
    {"minorado", Fld::kMinorado},
    {"especial", Fld::kEspecial},
    {"dimension", Fld::kDimension},
    {"temporada", Fld::kTemporada},
    {"inicio", Fld::kInicio},
    {"exceso", Fld::kExceso},
    {"ajenos", Fld::kAjenos},
    {"asalariados", Fld::kAsalariados},
    {"arrendadas", Fld::kArrendadas},
    {"piensos", Fld::kPiensos},
    {"ecologica", Fld::kEcologica},
    {"regadio", Fld::kRegadio},
    {"pequena", Fld::kPequena},
    {"forestal", Fld::kForestal},
    {"participacion", Fld::kParticipacion},
    {"nombre", Fld::kNombre},
    {"cesionario", Fld::kCesionario},
    {"pagador", Fld::kPagador},
    {"criterio", Fld::kCriterio},
    {"transmision", Fld::kTransmision},
    {"adquisicion", Fld::kAdquisicion},
    {"aplazada", Fld::kAplazada},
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

// A row field's code: the field and its number.  Numbers beyond a byte
// are beyond every module, group and column, and read as nothing all the
// same.
struct FieldCode {
  Fld field = Fld::kCol;
  int number = 0;
};
FieldCode FieldOf(std::string_view field) {
  constexpr std::pair<std::string_view, Fld> kNumbered[] = {
      {"def", Fld::kDef}, {"uds", Fld::kUds}, {"rdto", Fld::kRdto}, {"indice", Fld::kIndice}};
  for (const auto& [prefix, f] : kNumbered)
    if (const int n = Numbered(field, prefix); n > 0) return {f, std::min(n, 255)};
  for (const FieldName& f : kFieldNames)
    if (f.name == field) return {f.field, 0};
  const int c = ColumnOf(field);
  return {Fld::kCol, c >= 1 && c <= page::kBlockColumns ? c : 0};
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

// The figures a row's boxes share (its sums and differences), worked out
// once for the row's first box that needs them and kept for the others of
// the same row and sub-page.
struct RowMemo {
  const BlockRow* row = nullptr;
  uint32_t generation = 0;
  std::array<double, 5> v{};
  const entry::ModuleHeading* heading = nullptr;
};

// The memo of a row for a read: `fill` runs when it holds another row's.
class Memo {
 public:
  Memo(RowMemo* memo, const BlockRow& row, uint32_t generation)
      : memo_(memo), row_(&row), generation_(generation) {}
  template <typename Fill>
  const RowMemo& Get(Fill fill) {
    if (memo_->row != row_ || memo_->generation != generation_) {
      memo_->row = row_;
      memo_->generation = generation_;
      memo_->heading = nullptr;
      fill(*memo_);
    }
    return *memo_;
  }

 private:
  RowMemo* memo_;
  const BlockRow* row_;
  uint32_t generation_;
};

// The column a field names ("col.8"); any other field holds nothing.
double ColOf(const BlockRow& row, FieldCode f) {
  return f.field == Fld::kCol ? row.Col(f.number) : 0;
}

// -- File page 04: work income and movable capital of the savings base. ----

constexpr BlockQuery kWork{"A ", 1, "", ""};                  // one declarant per sub-page
constexpr BlockQuery kSavingsCapital{"C1", 1, "", ""};        // likewise
constexpr BlockQuery kTransitionalCapital{"C1", 2, "1", ""};  // two declarants a sub-page

// One declarant's work income, his elements summed.
Value WorkRow(const BlockRow& row, FieldCode f, Memo& memo) {
  namespace a = tax::col::A;
  if (f.field == Fld::kTit) return Person(row);
  if (row.Empty()) return Num(0);
  const auto& m = memo.Get([&row](RowMemo& m) {
    m.v[0] =
        Round2(row.Col(a::kCashRemuneration) + row.Col(a::kInKindCounted) +
               row.Col(a::kEmployerPlanContributions) + row.Col(a::kEmployerDependencyInsurance) +
               row.Col(a::kIncomeAfterDependency) - row.Col(a::kReduction));
  });
  const double gross = m.v[0];
  if (f.field == Fld::kBruto) return Num(gross);
  if (f.field == Fld::kNeto)
    return Num(Round2(gross - Sum(row, a::kExpensesFirst, a::kExpensesLast)));
  return Num(ColOf(row, f));
}

// One declarant's movable capital of the savings base, summed.
Value SavingsCapitalRow(const BlockRow& row, FieldCode f, Memo& memo) {
  namespace c1 = tax::col::C1;
  if (f.field == Fld::kTit) return Person(row);
  if (row.Empty()) return Num(0);
  const auto& m = memo.Get([&row](RowMemo& m) {
    m.v[0] = Round2(Sum(row, c1::kIncomeFirst, c1::kIncomeLast) + row.Col(c1::kLine8Income) +
                    row.Col(c1::kLine9Income));
    m.v[1] = Round2(m.v[0] - row.Col(c1::kExpenses));
  });
  const double gross = m.v[0], net = m.v[1];
  if (f.field == Fld::kSuma) return Num(gross);
  if (f.field == Fld::kNeto) return Num(net);
  if (f.field == Fld::kReducido) return Num(Round2(net - row.Col(c1::kReductions)));
  return Num(ColOf(row, f));
}

Value TransitionalRow(const BlockRow& row, FieldCode f) {
  if (f.field == Fld::kTit) return Person(row);
  return Num(ColOf(row, f));
}

Value Page04Total(const PageCtx& c, int box) {
  namespace s = tax;
  switch (box) {
    case 17:
      return c.Total(c.Liq(s::kWorkCash) + c.Liq(s::kWorkInKind) + c.Liq(s::kWorkEmployerPlans) +
                     c.Liq(s::kWorkDependencyInsurance) + c.Liq(s::kWorkIncomeAfterDependency) -
                     c.Liq(s::kWorkReductions) - c.Liq(s::kWorkExpenses));
    case 18:
      return c.Total(c.Liq(s::kOtherWorkExpenses));
    case 19:
      return c.Total(c.Liq(s::kMobilityExpenses));
    case 20:
      return c.Total(c.Liq(s::kDisabledWorkerExpenses));
    case 21:
      return c.Total(c.Liq(s::kNetWorkIncome) + c.Liq(s::kWorkReduction));
    case 22:
      return c.Total(c.Liq(s::kWorkReduction));
    case 23:
      return c.Total(c.Liq(s::kNetWorkIncome));
    case 39:
      return c.Total(c.Liq(s::kSavingsCapitalNet));
    default:
      return Num(0);
  }
}

int Page04Subpages(const PageCtx& c) {
  return std::max({c.Count(kWork, Gatherer::kPerDeclarant),
                   c.Count(kSavingsCapital, Gatherer::kPerDeclarant),
                   c.Count(kTransitionalCapital, Gatherer::kPerDeclarant)});
}

// -- File page 05: movable capital of the general base and real estate. ----

// One declarant's movable capital of the general base (C2), summed.
Value GeneralCapitalRow(const BlockRow& row, FieldCode f, Memo& memo) {
  namespace c2 = tax::col::C2;
  if (f.field == Fld::kTit) return Person(row);
  if (row.Empty()) return Num(0);
  const auto& m = memo.Get([&row](RowMemo& m) {
    m.v[0] = Sum(row, c2::kIncomeFirst, c2::kIncomeLast);
    m.v[1] = Round2(m.v[0] - row.Col(c2::kExpenses));
  });
  const double gross = m.v[0], net = m.v[1];
  switch (f.field) {
    case Fld::kIngresos:
      return Num(gross);
    case Fld::kGastos:
      return Num(row.Col(c2::kExpenses));
    case Fld::kNeto:
      return Num(net);
    case Fld::kReduccion:
      return Num(row.Col(c2::kReductions));
    case Fld::kReducido:
      return Num(Round2(net - row.Col(c2::kReductions)));
    default:
      return Num(ColOf(row, f));
  }
}

// A property's row: identification, imputed income, and the rental's
// income, expenses and reductions.
Value PropertyRow(const BlockRow& row, FieldCode f, int number) {
  if (f.field == Fld::kTit) return Person(row);
  if (row.Empty()) return Value{};
  switch (f.field) {
    case Fld::kOrden:
      return Num(number);
    case Fld::kPropiedad:
      return Percent(row.Col(colB::kOwnershipPercent));
    case Fld::kUsufructo:
      return Percent(row.Col(colB::kUsufructPercent));
    case Fld::kRefcat:
      return Text(row, 3, 20);
    case Fld::kDireccion:
      return Text(row, 23, 37);
    case Fld::kNif:
      return Text(row, 61, 10);
    case Fld::kExconyuge:
      // The former spouse's number is kept only on a dwelling left to him.
      return row.Col(colB::kUse) == 8 ? Text(row, 61, 10) : Txt("");
    case Fld::kPendiente:
      return Num(Sum(row, colB::kPendingFirst, colB::kPendingLast));
    case Fld::kNeto:
      // Gross rent less the interest and upkeep applied (this year's and
      // the earlier years') and the other expenses.
      return Num(Round2(row.Col(colB::kRentalGross) - row.Col(colB::kInterestUpkeepApplied) -
                        row.Col(colB::kPendingApplied) - row.Col(colB::kOtherExpenses)));
    default:
      return Num(ColOf(row, f));
  }
}

Value Page05Total(const PageCtx& c, int box) {
  switch (box) {
    case 54:
      return c.Total(c.Liq(tax::kGeneralCapitalNet));
    case 84:
      return c.Total(c.Liq(tax::kImputedRealEstate));
    case 85:
      return c.Total(c.Liq(tax::kRentalNetReduced));
    default:
      return Num(0);
  }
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

Value ActivityRow(const BlockRow& row, FieldCode f, Memo& memo) {
  if (f.field == Fld::kTit) return Person(row);
  if (row.Empty()) return Value{};
  const bool simplified = row.code == "D2";
  const auto& m = memo.Get([&row, simplified](RowMemo& m) {
    const double income = Round2(row.Col(colD::kIncome1) + row.Col(colD::kIncome2) +
                                 row.Col(colD::kIncome3) + row.Col(colD::kIncome4));
    const double expenses = Sum(row, kFirstExpenseBox, kLastExpenseBox);
    const double deductible =
        Round2(expenses + (simplified ? row.Col(colD::kProvision) : row.Col(kNormalProvisions)));
    m.v = {income, expenses, deductible, Round2(income - deductible), 0};
  });
  const double income = m.v[0], expenses = m.v[1], deductible = m.v[2], net = m.v[3];
  switch (f.field) {
    case Fld::kClave:
      return Txt(std::string(1, row.TextAt(60)));
    case Fld::kEpigrafe:
      return Text(row, 28, 6);
    case Fld::kModalidad:
      return Num(simplified ? 2 : 1);
    case Fld::kCobros:
      return Num(row.TextAt(59) == '+' ? 1 : 0);
    case Fld::kIngresos:
      return Num(income);
    case Fld::kGastos:
      return Num(expenses);
    case Fld::kProvisiones:
      return Num(simplified ? 0 : row.Col(kNormalProvisions));
    case Fld::kNormalTotal:
      return Num(simplified ? 0 : deductible);
    case Fld::kDiferencia:
      return Num(simplified ? Round2(income - expenses) : 0);
    case Fld::kDificil:
      return Num(simplified ? row.Col(colD::kProvision) : 0);
    case Fld::kSimpleTotal:
      return Num(simplified ? deductible : 0);
    case Fld::kNeto:
      return Num(net);
    case Fld::kReduccion:
      return Num(row.Col(colD::kIrregularReduction));
    case Fld::kReducido:
      return Num(Round2(net - row.Col(colD::kIrregularReduction)));
    default:
      return Num(ColOf(row, f));
  }
}

// A column summed over every activity of the return (first sub-page only).
double ActivitiesSum(const PageCtx& c, int column) {
  const Block& b = c.Gather(kDirectByDeclarant, Gatherer::kPerDeclarant, 1);
  double s = 0;
  for (int r = 1; r <= page::kBlockRows; ++r) s += b.Row(r).Col(column);
  return Round2(s);
}

Value Page06Total(const PageCtx& c, int box) {
  switch (box) {
    case 140:
      return c.Total(c.Liq(tax::kDirectActivityNet));
    case 135:
      return c.Total(ActivitiesSum(c, colD::kNoProvisionReduction));
    case 136:
      return c.Total(ActivitiesSum(c, colD::kSmallIncomeReduction));
    case 137:
      return c.Total(ActivitiesSum(c, colD::kFurtherReduction));
    case 134:
      // The net yields before the three reductions of the whole return.
      return c.Total(c.Liq(tax::kDirectActivityNet) +
                     ActivitiesSum(c, colD::kNoProvisionReduction) +
                     ActivitiesSum(c, colD::kSmallIncomeReduction) +
                     ActivitiesSum(c, colD::kFurtherReduction));
    default:
      return Num(0);
  }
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
Value ModuleLine(const BlockRow& row, Fld what, int n, const entry::ModuleHeading* heading) {
  namespace d4 = tax::col::D4;
  if (n > d4::kUnitsLast) return Num(0);
  const auto i = static_cast<std::size_t>(n - 1);
  const bool named = heading != nullptr && i < heading->labels.size();
  if (heading != nullptr && !named) return what == Fld::kDef ? Txt("") : Num(0);
  if (what == Fld::kDef) return Txt(named ? std::string(Trim(heading->labels[i])) : std::string());
  if (what == Fld::kUds) return Num(row.Col(d4::kUnitsFirst + n - 1));
  if (what == Fld::kRdto) return Num(row.Col(d4::kModuleYieldFirst + n - 1));
  return Num(0);
}

Value ModuleActivityRow(const BlockRow& row, FieldCode f, Memo& memo,
                        const entry::ActivityReference* activities) {
  namespace d4 = tax::col::D4;
  if (f.field == Fld::kTit) return Person(row);
  if (row.Empty()) return Value{};
  const auto& m = memo.Get([&row, activities](RowMemo& m) {
    const double yield = Sum(row, d4::kModuleYieldFirst, d4::kModuleYieldLast);
    const double lessened =
        Round2(yield - row.Col(d4::kFirstDeduction) - row.Col(d4::kSecondDeduction));
    const double net =
        Round2(row.Col(d4::kModulesNetYield) - row.Col(d4::kGeneralReduction) -
               row.Col(d4::kSubtracted1) - row.Col(d4::kSubtracted2) + row.Col(d4::kAdded));
    m.v = {yield, lessened, net, 0, 0};
    m.heading =
        activities != nullptr ? entry::FindHeading(*activities, row.TextPart(28, 6)) : nullptr;
  });
  const double yield = m.v[0], lessened = m.v[1], net = m.v[2];
  switch (f.field) {
    case Fld::kEpigrafe:
      return Heading(row);
    case Fld::kDef:
    case Fld::kUds:
    case Fld::kRdto:
      return ModuleLine(row, f.field, f.number, m.heading);
    case Fld::kCobros:
      return Num(row.TextAt(60) == '+' ? 1 : 0);
    case Fld::kPrevio:
      return Num(yield);
    case Fld::kMinorado:
      return Num(lessened);
    case Fld::kEspecial:
      return Index(row.Col(d4::kCorrectingIndex));
    case Fld::kDimension:
      return Index(row.Col(d4::kSmallSizeIndex));
    case Fld::kTemporada:
      return Index(row.Col(d4::kSeasonalIndex));
    case Fld::kInicio:
      return Index(row.Col(d4::kNewActivityIndex));
    case Fld::kExceso: {
      // The excess index 1.30 applies when the yield with the other indices
      // stays below the modules' net yield.
      const double x = Round2(Round2(lessened * row.Col(d4::kCorrectingIndex) *
                                     row.Col(d4::kSmallSizeIndex) * row.Col(d4::kSeasonalIndex)) *
                              row.Col(d4::kNewActivityIndex));
      return Num(x != 0 && x < row.Col(d4::kModulesNetYield) ? 130 : 0);
    }
    case Fld::kNeto:
      return Num(net);
    case Fld::kReducido:
      return Num(Round2(net - row.Col(d4::kIrregularReduction)));
    default:
      return Num(ColOf(row, f));
  }
}

double ModulesSum(const PageCtx& c, int column) {
  const Block& b = c.Gather(kModulesByDeclarant, Gatherer::kPerDeclarant, 1);
  double s = 0;
  for (int r = 1; r <= page::kBlockRows; ++r) s += b.Row(r).Col(column);
  return Round2(s);
}

Value Page07Total(const PageCtx& c, int box) {
  namespace d4 = tax::col::D4;
  switch (box) {
    case 162:
      return c.Total(ModulesSum(c, d4::kSmallIncomeReduction));
    case 161:
      return c.Total(c.Liq(tax::kObjectiveActivityNet) + ModulesSum(c, d4::kSmallIncomeReduction));
    case 165:
      return c.Total(c.Liq(tax::kObjectiveActivityNet));
    default:
      return Num(0);
  }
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
Value ProductGroup(const BlockRow& row, Fld what, int g,
                   const entry::ActivityReference* activities) {
  namespace d5 = tax::col::D5;
  if (g > d5::kGroupIncomeLast) return Num(0);
  const double income = row.Col(d5::kGroupIncomeFirst + g - 1);
  const double index = income == 0 ? 0 : GroupIndex(row, g, activities);
  if (index == 0) return what == Fld::kIndice ? Txt("") : Num(0);
  if (what == Fld::kIndice) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", Round2(index));
    std::string text = buf;
    std::replace(text.begin(), text.end(), '.', ',');
    return Txt(text);
  }
  return Num(Round2(income * index));
}

Value FarmRow(const BlockRow& row, FieldCode f, Memo& memo,
              const entry::ActivityReference* activities) {
  namespace d5 = tax::col::D5;
  if (f.field == Fld::kTit) return Person(row);
  if (row.Empty()) return Value{};
  if (f.field == Fld::kIndice || f.field == Fld::kRdto)
    return ProductGroup(row, f.field, f.number, activities);
  const auto& m = memo.Get([&row](RowMemo& m) {
    const double lessened =
        Round2(row.Col(d5::kPreviousYield) - row.Col(d5::kPreviousDeduction) -
               row.Col(d5::kFurtherDeduction1) - row.Col(d5::kFurtherDeduction2));
    const double difference = Round2(row.Col(d5::kCorrectedYield) - row.Col(d5::kGeneralReduction));
    const double net =
        Round2(difference - row.Col(d5::kYoungFarmerReduction) - row.Col(d5::kFurtherReduction));
    m.v = {lessened, difference, net, 0, 0};
  });
  const double lessened = m.v[0], difference = m.v[1], net = m.v[2];
  // An index as the layout's four digits, 0 for the indices that reduce
  // nothing.
  auto index = [](double x, std::initializer_list<double> none) {
    for (double n : none)
      if (std::abs(x - n) < 0.005) return Num(0);
    return Index(x);
  };
  switch (f.field) {
    case Fld::kClave: {
      const char k = row.TextAt(28);
      return Num(k >= '0' && k <= '9' ? k - '0' : 0);
    }
    case Fld::kCobros:
      return Num(row.TextAt(60) == '+' ? 1 : 0);
    case Fld::kIngresos:
      return Num(Sum(row, d5::kGroupIncomeFirst, d5::kGroupIncomeLast));
    case Fld::kMinorado:
      return Num(lessened);
    case Fld::kAjenos:
      return index(TextIndex(row, 35), {0, 1});
    case Fld::kAsalariados:
      return index(TextIndex(row, 39), {0, 1});
    case Fld::kArrendadas:
      return index(TextIndex(row, 43), {0, 1});
    case Fld::kPiensos:
      return index(TextIndex(row, 47), {0, 1});
    case Fld::kEcologica:
      return index(TextIndex(row, 20), {0, 1, 0.80});
    case Fld::kRegadio:
      return index(TextIndex(row, 20), {0, 1, 0.95});
    case Fld::kPequena:
      return index(TextIndex(row, 51), {0, 1});
    case Fld::kForestal:
      return index(TextIndex(row, 24), {0, 1});
    case Fld::kDiferencia:
      return Num(difference);
    case Fld::kNeto:
      return Num(net);
    case Fld::kReducido:
      return Num(Round2(net - row.Col(d5::kIrregularReduction)));
    default:
      return Num(ColOf(row, f));
  }
}

double FarmsSum(const PageCtx& c, int column) {
  const Block& b = c.Gather(kFarmsByDeclarant, Gatherer::kPerDeclarant, 1);
  double s = 0;
  for (int r = 1; r <= page::kBlockRows; ++r) s += b.Row(r).Col(column);
  return Round2(s);
}

Value Page08Total(const PageCtx& c, int box) {
  namespace d5 = tax::col::D5;
  switch (box) {
    case 191:
      return c.Total(FarmsSum(c, d5::kSmallIncomeReduction));
    case 190:
      return c.Total(c.Liq(tax::kAgriculturalNet) + FarmsSum(c, d5::kSmallIncomeReduction));
    case 194:
      return c.Total(c.Liq(tax::kAgriculturalNet));
    default:
      return Num(0);
  }
}

// -- File page 09: entities under attribution of income. -------------------

constexpr BlockQuery kEntities{"D6", 2, "", ""};  // two entities a sub-page
constexpr BlockQuery kEntitiesByDeclarant{"D6", page::kBlockRows, "", ""};

Value EntityRow(const BlockRow& row, FieldCode f) {
  namespace d6 = tax::col::D6;
  if (f.field == Fld::kTit) return Person(row);
  if (row.Empty()) return Value{};
  switch (f.field) {
    case Fld::kNif:
      return Text(row, 28, 9);
    case Fld::kParticipacion:
      return Percent(row.Col(d6::kParticipation));
    case Fld::kCobros:
      return Num(row.TextAt(37) == '+' ? 1 : 0);
    default:
      return Num(ColOf(row, f));
  }
}

// A D6 column summed over every entity of the return.
double EntitiesSum(const PageCtx& c, int column) {
  const Block& b = c.Gather(kEntitiesByDeclarant, Gatherer::kPerDeclarant, 1);
  double s = 0;
  for (int r = 1; r <= page::kBlockRows; ++r) s += b.Row(r).Col(column);
  return Round2(s);
}

Value Page09Total(const PageCtx& c, int box) {
  namespace d6 = tax::col::D6;
  switch (box) {
    case 232:
      return c.Total(c.Liq(tax::kAttributedCapitalIncome));
    case 233:
      return c.Total(c.Liq(tax::kAttributedSavingsIncome));
    case 234:
      return c.Total(c.Liq(tax::kAttributedSavingsIncomeOther));
    case 235:
      return c.Total(c.Liq(tax::kAttributedRealEstateIncome));
    case 236:
      return c.Total(c.Liq(tax::kAttributedActivityIncome));
    case 562:
      return c.Total(c.Liq(tax::kD6PaymentOnAccount));
    case 237:
      return c.Total(EntitiesSum(c, d6::kGeneralGains));
    case 238:
      return c.Total(EntitiesSum(c, d6::kGeneralLosses));
    case 239:
      return c.Total(EntitiesSum(c, d6::kSavingsGains));
    case 240:
      return c.Total(EntitiesSum(c, d6::kSavingsLosses));
    default:
      return Num(0);
  }
}

// -- File page 10: attributed and imputed income. ---------------------------

constexpr BlockQuery kEconomicGroupings{"E2", 2, "", ""};  // interest groupings, UTEs
constexpr BlockQuery kTransparency{"E3", 2, "", ""};       // international transparency
constexpr BlockQuery kImageRights{"E4", 1, "", ""};        // one declarant a sub-page
constexpr BlockQuery kForeignFunds{"E5", 2, "", ""};       // funds in tax havens

Value ImputationRow(const BlockRow& row, FieldCode f) {
  if (f.field == Fld::kTit) return Person(row);
  if (row.Empty()) return Value{};
  switch (f.field) {
    case Fld::kNif:
      return Text(row, 46, 10);
    case Fld::kNombre:
      return Text(row, 1, 45);
    case Fld::kCesionario:
      return Text(row, 1, 30);
    case Fld::kPagador:
      return Text(row, 31, 30);
    case Fld::kCriterio: {
      const double key = row.Col(tax::col::E2::kCriterion);
      return Txt(key > 0 && key < 10 ? std::string(1, static_cast<char>('0' + key)) : "");
    }
    default:
      return Num(ColOf(row, f));
  }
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

Value Page10Total(const PageCtx& c, int box) {
  namespace f2 = tax::col::F2;
  switch (box) {
    case 272:
      return c.Total(DeclarantsSum(c, kGamePrizesAll, {f2::kAmount1, f2::kNet1}));
    case 273:
      return c.Total(DeclarantsSum(c, kGamePrizesAll, {f2::kSubtracted}));
    case 274:
      return c.Total(DeclarantsSum(c, kGamePrizesAll, {f2::kGainLine1}));
    case 281:
      return c.Total(DeclarantsSum(c, kPublicityPrizesAll, {f2::kAmount2, f2::kNet2}));
    case 289:
      return c.Total(DeclarantsSum(c, kOtherF2All,
                                   {f2::kAid6, f2::kOther7, f2::kOther8, f2::kAid17, f2::kAid25}));
    case 290:
      return c.Total(DeclarantsSum(c, kOtherF2All, {f2::kLosses}));
    case 250:
      return c.Total(c.Liq(tax::kAttributedIncomeE2));
    case 563:
      return c.Total(c.Liq(tax::kWithholdingAttributed));
    case 255:
      return c.Total(c.Liq(tax::kImputedE3));
    case 260:
      return c.Total(c.Liq(tax::kImputedE4));
    case 264:
      return c.Total(c.Liq(tax::kImputedE5));
    default:
      return Num(0);
  }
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

Value GainRow(const BlockRow& row, FieldCode f) {
  if (f.field == Fld::kTit) return Person(row);
  if (row.Empty()) return Value{};
  if (f.field == Fld::kNombre) return Text(row, 1, 30);
  return Num(ColOf(row, f));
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

Value Page11Total(const PageCtx& c, int box) {
  namespace f3 = tax::col::F3;
  switch (box) {
    case 306:
      return c.Total(c.Liq(tax::kF3Type0Gains));
    case 307:
      return c.Total(c.Liq(tax::kF3Type0Losses));
    case 321:
      return c.Total(BlockSum(c, kShares, f3::kGainIntegrated));
    case 322:
      return c.Total(BlockSum(c, kShares, f3::kLossIntegrated));
    case 336:
      return c.Total(BlockSum(c, kRights, f3::kGainIntegrated));
    case 337:
      return c.Total(BlockSum(c, kRights, f3::kLossIntegrated));
    default:
      return Num(0);
  }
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

Value OtherAssetRow(const BlockRow& row, FieldCode f) {
  namespace f3 = tax::col::F3;
  if (f.field == Fld::kTit) return Person(row);
  if (row.Empty()) return Value{};
  switch (f.field) {
    case Fld::kClave: {
      // The layout's asset keys stop at 7; the office's 9 and D have rows
      // of their own elsewhere.
      const char type = row.TextAt(31);
      return Num(type >= '0' && type <= '7' ? type - '0' : 0);
    }
    case Fld::kTransmision:
      return DayDate(row.Col(f3::kTransferDate));
    case Fld::kAdquisicion:
      return DayDate(row.Col(f3::kAcquisitionDate));
    case Fld::kAplazada:
      return Num(row.TextAt(32) == '+' ? 1 : 0);
    default:
      return Num(ColOf(row, f));
  }
}

Value Page12Total(const PageCtx& c, int box) {
  namespace f3 = tax::col::F3;
  namespace f4 = tax::col::F4;
  switch (box) {
    case 368:
      return c.Total(BlockSum(c, kOtherAssets, f3::kLossIntegrated));
    case 369:
      return c.Total(BlockSum(c, kOtherAssets, f3::kGainIntegrated));
    case 373: {
      const Block& b = c.Gather(kOtherGainsAll, Gatherer::kPerDeclarant, 1);
      double s = 0;
      for (int r = 1; r <= page::kBlockRows; ++r) s += b.Row(r).Col(f3::kGainIntegrated);
      return c.Total(Round2(s));
    }
    case 376:
      return c.Total(BlockSum(c, kEarlierGains, f4::kSavingsGains));
    case 379:
      return c.Total(BlockSum(c, kEarlierLosses, f4::kSavingsLosses));
    default:
      return Num(0);
  }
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

// A merger's row, on the first record only: its person and the count of
// operations, text character 31.
Value MergerRow(const BlockRow& row, FieldCode f) {
  if (f.field == Fld::kTit) return Person(row);
  const char ops = row.TextAt(31);
  return Num(!row.Empty() && ops >= '0' && ops <= '9' ? ops - '0' : 0);
}

Value IntegrationTotal(const PageCtx& c, int box) {
  if (box == 382) return c.Total(c.Liq(tax::kGeneralGainsF4));
  switch (box) {
    case 400:
      return Num(GeneralGains(c));
    case 402:
      return Num(std::max(0.0, Round2(GeneralGains(c) - c.Liq(tax::kGeneralLosses))));
    case 403:
      return Num(std::max(0.0, -Round2(GeneralGains(c) - c.Liq(tax::kGeneralLosses))));
    case 406:
      return Num(std::max(0.0, Round2(c.Liq(tax::kSavingsGains) - c.Liq(tax::kSavingsLosses))));
    case 407:
      return Num(std::max(0.0, -Round2(c.Liq(tax::kSavingsGains) - c.Liq(tax::kSavingsLosses))));
    case 409:
      return Num(std::max(0.0, SavingsCapital(c)));
    case 410:
      return Num(std::max(0.0, -SavingsCapital(c)));
    default:
      return Num(0);
  }
}

Value Page15Total(const PageCtx& c, int box) {
  switch (box) {
    case 475:
      return Num(c.Liq(tax::kGeneralLiquidableBase) - c.Liq(tax::kPriorNegativeLiquidable));
    case 489:
      return Num(c.Liq(tax::kStateMinimumGeneral) + c.Liq(tax::kStateMinimumSavings));
    case 490:
      return Num(c.Liq(tax::kRegionalMinimumGeneral) + c.Liq(tax::kRegionalMinimumSavings));
    default:
      return Num(0);
  }
}

// An average rate in percent as the layout's four digits (two decimals).
Value Rate(double percent) { return Num(RoundTo(TruncTo(percent, 2) * 100, 0)); }

Value Page16Total(const PageCtx& c, int box) {
  namespace slot = tax::slot;
  auto liq = [&c](int s) { return c.Liq(s); };
  const auto state_general = [&liq] {
    return Round2(liq(tax::kStateQuotaAnnuities) + liq(tax::kStateQuotaGeneral));
  };
  const auto regional_general = [&liq] {
    return Round2(liq(tax::kRegionalQuotaAnnuities) + liq(tax::kRegionalQuotaGeneral));
  };
  const auto state_savings = [&liq] {
    return Round2(liq(tax::kStateQuotaSavings) - liq(slot::kStateSavingsQuotaOnMinimum));
  };
  const auto regional_savings = [&liq] {
    return Round2(liq(tax::kRegionalQuotaSavings) - liq(slot::kRegionalSavingsQuotaOnMinimum));
  };
  const double savings_base = liq(tax::kSavingsLiquidableBase);
  // The deductions split half state, half regional, by the form's groups:
  // the state's box first, the region's the next but for 0516/0517.
  const auto half = [](double amount, bool state) {
    return Num(state ? StateHalf(amount) : RegionalHalf(amount));
  };
  switch (box) {
    case 498:
      return Num(state_general());
    case 499:
      return Num(regional_general());
    case 502:
      return Num(state_general() - liq(tax::kStateQuotaOnMinimum));
    case 503:
      return Num(regional_general() - liq(tax::kRegionalQuotaOnMinimum));
    case 504:
      return Rate(c.Vectors().MTIPMEDA);
    case 505:
      return Rate(c.Vectors().MTIPMEDB);
    case 510:
      return Num(state_savings());
    case 511:
      return Num(regional_savings());
    case 512:
      return Rate(savings_base > 0 ? state_savings() / savings_base * 100 : 0);
    case 513:
      return Rate(savings_base > 0 ? regional_savings() / savings_base * 100 : 0);
    case 514:
      return Num(state_general() - liq(tax::kStateQuotaOnMinimum) + state_savings());
    case 515:
      return Num(regional_general() - liq(tax::kRegionalQuotaOnMinimum) + regional_savings());
    case 516:
    case 517:  // dwelling
      return half(liq(122) + liq(124) + liq(59) + liq(135), box == 516);
    case 519:
    case 520:  // cultural heritage, 15 % within the base limit
      return half(liq(62), box == 519);
    case 521:
    case 522:  // donations and the other contributions
      return half(liq(67) + liq(68) + liq(115) + liq(49), box == 521);
    case 523:
    case 524:  // activities
      return half(liq(63) + liq(64) + liq(tax::kM4Deduction), box == 523);
    case 525:
    case 526:  // Canary Islands investment reserve
      return half(liq(116), box == 525);
    case 527:
    case 528:  // sales of goods produced in the Canary Islands
      return half(liq(117), box == 527);
    case 529:
    case 530:  // income from Ceuta or Melilla
      return half(liq(tax::kHalfRateDeductionDC), box == 529);
    case 531:
    case 532:
      return half(liq(slot::kRentDeduction), box == 531);
    case 534:
      return Num(liq(slot::kRegionalDeduction89) + liq(tax::kRegionalDeductionsDA));
    case 550:
      // The liquid quotas increased by the deductions lost (the quota
      // adjustments of section DC, state ones first).
      return Num(liq(tax::kStateLiquidQuota) + liq(slot::kQuotaAddition76) +
                 liq(slot::kQuotaAddition77) + liq(slot::kQuotaAddition136) +
                 liq(slot::kQuotaAddition137));
    case 551:
      return Num(liq(tax::kRegionalLiquidQuota) + liq(slot::kQuotaAddition138) +
                 liq(slot::kQuotaAddition139));
    default:
      return Num(0);
  }
}

// The page's total box `box` (the number of its name, "0017").
Value TotalOf(const PageCtx& c, int page, int box) {
  // The totals of pages 04 to 12 are written on the first sub-page only.
  if (page <= 12 && !c.First()) return Num(0);
  switch (page) {
    case 4:
      return Page04Total(c, box);
    case 5:
      return Page05Total(c, box);
    case 6:
      return Page06Total(c, box);
    case 7:
      return Page07Total(c, box);
    case 8:
      return Page08Total(c, box);
    case 9:
      return Page09Total(c, box);
    case 10:
      return Page10Total(c, box);
    case 11:
      return Page11Total(c, box);
    case 12:
      return Page12Total(c, box);
    case 13:
    case 14:
      return IntegrationTotal(c, box);
    case 15:
      return Page15Total(c, box);
    case 16:
      return Page16Total(c, box);
    default:
      return Num(0);
  }
}

// -- The element blocks of each page. --------------------------------------

// Which row function reads a block's rows.
enum class RowKind : uint8_t {
  kWork,
  kSavingsCapital,
  kTransitional,
  kGeneralCapital,
  kProperty,      // one property a sub-page, numbered by the sub-page
  kPropertyRows,  // several a sub-page, numbered across sub-pages
  kActivity,
  kModule,
  kFarm,
  kEntity,
  kImputation,
  kGain,
  kOtherAsset,
  kMerger,  // the first sub-page's block, read on the first record only
};

struct RowBlock {
  std::string_view name;  // the names' prefix: "act" of "act.2.ingresos"
  const BlockQuery* query;
  Gatherer gatherer;
  RowKind kind;
  // A block of one row (one declarant a sub-page): its names may give a
  // row or not ("c2.col.8"), the row read is the first.
  bool one_row = false;
};

constexpr Gatherer kPaged = Gatherer::kPaged;
constexpr Gatherer kPerDeclarant = Gatherer::kPerDeclarant;

constexpr RowBlock kBlocks04[] = {
    {"a", &kWork, kPerDeclarant, RowKind::kWork, true},
    {"c", &kSavingsCapital, kPerDeclarant, RowKind::kSavingsCapital, true},
    {"dt4", &kTransitionalCapital, kPerDeclarant, RowKind::kTransitional},
};
constexpr RowBlock kBlocks05[] = {
    {"c2", &kGeneralCapital, kPerDeclarant, RowKind::kGeneralCapital, true},
    {"inm", &kProperties, kPaged, RowKind::kProperty, true},
    {"arr", &kEntityProperties, kPaged, RowKind::kPropertyRows},
    {"afe", &kBusinessProperties, kPaged, RowKind::kPropertyRows},
};
constexpr RowBlock kBlocks06[] = {{"act", &kDirectActivities, kPaged, RowKind::kActivity}};
constexpr RowBlock kBlocks07[] = {{"mod", &kModuleActivities, kPaged, RowKind::kModule}};
constexpr RowBlock kBlocks08[] = {{"agr", &kFarms, kPaged, RowKind::kFarm}};
constexpr RowBlock kBlocks09[] = {{"ent", &kEntities, kPaged, RowKind::kEntity}};
constexpr RowBlock kBlocks10[] = {
    {"aie", &kEconomicGroupings, kPaged, RowKind::kImputation},
    {"tfi", &kTransparency, kPaged, RowKind::kImputation},
    {"img", &kImageRights, kPerDeclarant, RowKind::kImputation, true},
    {"iic", &kForeignFunds, kPaged, RowKind::kImputation},
    {"jue", &kGamePrizes, kPerDeclarant, RowKind::kGain, true},
    {"pub", &kPublicityPrizes, kPerDeclarant, RowKind::kGain, true},
    {"ogp", &kOtherF2, kPerDeclarant, RowKind::kGain, true},
};
constexpr RowBlock kBlocks11[] = {
    {"dt9", &kEarlierReduced, kPaged, RowKind::kGain},
    {"iic", &kFunds, kPaged, RowKind::kGain},
    {"acc", &kShares, kPaged, RowKind::kGain},
    {"der", &kRights, kPaged, RowKind::kGain},
};
constexpr RowBlock kBlocks12[] = {
    {"otr", &kOtherAssets, kPaged, RowKind::kOtherAsset},
    {"og", &kOtherGains, kPerDeclarant, RowKind::kGain, true},
    {"ant", &kEarlierGains, kPaged, RowKind::kGain},
    {"per", &kEarlierLosses, kPaged, RowKind::kGain},
};
constexpr RowBlock kBlocksIntegration[] = {
    {"g3", &kDeferredGains, kPaged, RowKind::kGain},
    {"fus", &kMergers, kPaged, RowKind::kMerger},
};

std::span<const RowBlock> RowBlocksOf(int page) {
  switch (page) {
    case 4:
      return kBlocks04;
    case 5:
      return kBlocks05;
    case 6:
      return kBlocks06;
    case 7:
      return kBlocks07;
    case 8:
      return kBlocks08;
    case 9:
      return kBlocks09;
    case 10:
      return kBlocks10;
    case 11:
      return kBlocks11;
    case 12:
      return kBlocks12;
    case 13:
    case 14:
      return kBlocksIntegration;
    default:
      return {};
  }
}

constexpr std::size_t kMostBlocks = std::size(kBlocks10);
constexpr std::size_t kMemoRows = page::kBlockRows + 1;  // row 0: any row outside 1..9

// What the boxes of one page and sub-page share: the page's context, its
// blocks as they are first read, and its rows' memos.  A file reads its
// pages one sub-page after another, so one is kept at a time.
struct PageState {
  int page = 0;
  int subpage = 0;
  std::optional<PageCtx> ctx;
  std::array<const Block*, kMostBlocks> blocks{};
  // Tells this page's memos from those of the pages before.
  uint32_t generation = 0;
  std::array<RowMemo, kMostBlocks * kMemoRows> memo{};
};

}  // namespace

class IncomeBlocks {
 public:
  BlockStore store;
  PageState state;
};

std::shared_ptr<IncomeBlocks> NewIncomeBlocks(const ElementOrder* order) {
  auto blocks = std::make_shared<IncomeBlocks>();
  blocks->store.shared_order = order;
  return blocks;
}

namespace {

PageState& StateFor(IncomeBlocks& b, int page, const IncomeReturn& r, int subpage) {
  PageState& s = b.state;
  if (s.page != page || s.subpage != subpage || !s.ctx || !s.ctx->For(r)) {
    s.page = page;
    s.subpage = subpage;
    s.ctx.emplace(r, subpage, &b.store);
    s.blocks.fill(nullptr);
    ++s.generation;
  }
  return s;
}

Value ReadRowBox(PageState& s, BoxCode code) {
  const PageCtx& c = *s.ctx;
  const auto table = RowBlocksOf(s.page);
  const std::size_t i = code >> 8 & 0xFu;
  if (i == 0 || i > table.size()) return Num(0);
  const RowBlock& rb = table[i - 1];
  if (rb.kind == RowKind::kMerger && !c.First()) return Num(0);
  const Block*& block = s.blocks[i - 1];
  const bool per_declarant = rb.gatherer == Gatherer::kPerDeclarant;
  if (block == nullptr) {
    if (per_declarant)
      block = &c.Gather(AllRows(*rb.query), rb.gatherer, 1);
    else
      block = &c.Gather(*rb.query, rb.gatherer, rb.kind == RowKind::kMerger ? 1 : c.Subpage());
  }
  int named_row = static_cast<int>(code >> 12 & 0xFu);
  if (named_row > page::kBlockRows) named_row = 0;
  const int r = rb.one_row ? 1 : named_row;
  // A per-declarant row of a later sub-page is a later row of the first's
  // nine (none beyond them: there are fewer declarants).
  int at = r;
  if (per_declarant && r > 0)
    at = c.Subpage() <= page::kBlockRows ? (c.Subpage() - 1) * rb.query->rows + r : 0;
  const BlockRow& row = block->Row(at);
  const FieldCode f{static_cast<Fld>(code >> 16 & 0xFFu), static_cast<int>(code >> 24)};
  Memo memo(&s.memo[(i - 1) * kMemoRows + static_cast<std::size_t>(r)], row, s.generation);
  switch (rb.kind) {
    case RowKind::kWork:
      return WorkRow(row, f, memo);
    case RowKind::kSavingsCapital:
      return SavingsCapitalRow(row, f, memo);
    case RowKind::kTransitional:
      return TransitionalRow(row, f);
    case RowKind::kGeneralCapital:
      return GeneralCapitalRow(row, f, memo);
    case RowKind::kProperty:
      return PropertyRow(row, f, c.Subpage());
    case RowKind::kPropertyRows:
      return PropertyRow(row, f, (c.Subpage() - 1) * rb.query->rows + named_row);
    case RowKind::kActivity:
      return ActivityRow(row, f, memo);
    case RowKind::kModule:
      return ModuleActivityRow(row, f, memo, c.Activities());
    case RowKind::kFarm:
      return FarmRow(row, f, memo, c.Activities());
    case RowKind::kEntity:
      return EntityRow(row, f);
    case RowKind::kImputation:
      return ImputationRow(row, f);
    case RowKind::kGain:
      return GainRow(row, f);
    case RowKind::kOtherAsset:
      return OtherAssetRow(row, f);
    case RowKind::kMerger:
      return MergerRow(row, f);
  }
  return Num(0);
}

Value ReadBox(IncomeBlocks& b, int page, BoxCode code, const IncomeReturn& r, int subpage) {
  const uint32_t what = code & 0xFFu;
  if (what != kTotalBox && what != kRowBox) return Num(0);
  PageState& s = StateFor(b, page, r, subpage);
  if (what == kTotalBox) return TotalOf(*s.ctx, page, static_cast<int>(code >> 8 & 0xFFFFu));
  return ReadRowBox(s, code);
}

}  // namespace

bool HasIncomeSources(int page) { return page >= 4 && page <= 16; }

BoxCode BindIncomeBox(int page, std::string_view name) {
  if (!HasIncomeSources(page)) return 0;
  if (name.size() == 4 &&
      std::all_of(name.begin(), name.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    int box = 0;
    std::from_chars(name.data(), name.data() + name.size(), box);
    return kTotalBox | static_cast<uint32_t>(box) << 8;
  }
  const RowName n = SplitRowName(name);
  const auto table = RowBlocksOf(page);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name != n.block) continue;
    const int row = n.row >= 1 && n.row <= page::kBlockRows ? n.row : 0;
    const FieldCode f = FieldOf(n.field);
    return kRowBox | static_cast<uint32_t>(i + 1) << 8 | static_cast<uint32_t>(row) << 12 |
           static_cast<uint32_t>(f.field) << 16 | static_cast<uint32_t>(f.number) << 24;
  }
  return 0;
}

Value IncomeBox(int page, BoxCode code, const IncomeReturn& r, int subpage, IncomeBlocks* blocks) {
  if (blocks != nullptr) return ReadBox(*blocks, page, code, r, subpage);
  const auto own = std::make_unique<IncomeBlocks>();
  return ReadBox(*own, page, code, r, subpage);
}

Value IncomeSource(int page, const IncomeReturn& r, std::string_view name, int subpage,
                   IncomeBlocks* blocks) {
  return IncomeBox(page, BindIncomeBox(page, name), r, subpage, blocks);
}

int IncomeSubpages(int page, const IncomeReturn& r, IncomeBlocks* blocks) {
  // A file's count reads the blocks its pages keep; only a lone count
  // gathers into a store of its own.
  std::optional<BlockStore> own;
  const PageCtx c(r, 1, blocks != nullptr ? &blocks->store : &own.emplace());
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
