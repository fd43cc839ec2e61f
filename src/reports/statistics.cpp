/*
 * Builds the year-on-year statistics page for one declarant. LastYearElements opens last year's
 * element table read-only and checks its fields. It then reads the table once to map each family
 * number to its record numbers, and Load reads a family's records back by those numbers.
 * StatisticsFigures runs the base stage and the wealth sums on a snapshot, which WithElements can
 * fill with last year's elements, and then derives the slots the page reads. StatisticsPage lays
 * out the template text and five boxes per entry; each box names a computed value that the page's
 * resolve function finds in a static name map and works out from last year's and the view's
 * liquidations.
 */
#include "reports/statistics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <string_view>

#include "base/money.h"
#include "base/text.h"
#include "reports/element_list.h"
#include "store/dbf_format.h"
#include "store/layouts.h"
#include "tax/base_stage.h"
#include "tax/snapshot_loader.h"
#include "tax/wealth.h"

namespace libratex::reports {
namespace {

using store::Status;
using store::Table;

// ---- Last year's table ----------------------------------------------------

// The fields the figures are read from; the element columns are read by
// position, so they must stand where this year's do.
Status CheckElementFields(const Table& t) {
  // FieldPos gives 0 for a field the table lacks, so each of these eight names must be present.
  for (const char* name :
       {"RENTANUM", "DECLANUM", "APARTADO", "ELEMENTO", "CLAVE", "TEXTO", "VALOR", "VALORANT"})
    if (t.FieldPos(name) == 0)
      return Status::BadStructure(std::string("falta el campo ") + name).WithFile(t.Path());
  // VALOR1 must be the eleventh field, so that the VALORn columns read by position fall where this
  // year's layout puts them.
  if (t.FieldCount() >= 11 && t.FieldPos("VALOR1") != 11)
    return Status::BadStructure("las columnas no son las de RENTA17").WithFile(t.Path());
  return Status::OK();
}

// ---- The page -------------------------------------------------------------

// What an entry of the page shows.
enum class Kind {
  kIncome,       // an A_LIQUI slot, its share of the total base
  kTotalBase,    // slot 33 + slot 35, " 100"
  kWealth,       // an A_LIQUIPAT slot, its share of the net wealth
  kGrossWealth,  // the sum of slots 1-22
  kNetWealth,    // the gross wealth less the debts (slot 23), " 100"
};

struct Entry {
  // Rows are 0-based lines of the page; they index both the template lines and the canvas rows.
  int row;  // line of the page (and of the template)
  Kind kind;
  // Index into A_LIQUI for income entries and into A_LIQUIPAT for wealth entries; 0 for the
  // computed totals.
  int slot;
};

// The page's lines: 0 the column heads, 1-16 income, 17-21 the bases and
// the total, 22 blank, 23 the wealth heads, 24-45 the wealth keys, 46-48 the
// wealth totals.
constexpr int kIncomeSlots[] = {6, 13, 8, 9, 15, 17, 18, 20, 22, 23, 120, 111, 114, 25, 27, 28};
constexpr int kBaseSlots[] = {30, 32, 33, 35};
// The template line holding the wealth heads; the wealth keys start on the line after it.
constexpr int kWealthHeads = 23;
constexpr int kDebtsSlot = 23;
constexpr int kPageLines = 49;

// Built once on first use: income slots on rows 1-16, the four bases on rows 17-20 and the total
// base on 21. The wealth keys 1-22 take rows 24-45, then gross wealth on 46, debts on 47 and net
// wealth on 48. Names() keeps pointers into this vector, so it must never change after it is
// built.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> e;
    int row = 1;
    for (int s : kIncomeSlots) e.push_back({row++, Kind::kIncome, s});
    for (int s : kBaseSlots) e.push_back({row++, Kind::kIncome, s});
    e.push_back({row++, Kind::kTotalBase, 0});
    row = kWealthHeads + 1;
    for (int s = 1; s <= 22; ++s) e.push_back({row++, Kind::kWealth, s});
    e.push_back({row++, Kind::kGrossWealth, 0});
    // The debts are an ordinary wealth entry on A_LIQUIPAT slot 23, so they get a share and a
    // change like any key.
    e.push_back({row++, Kind::kWealth, kDebtsSlot});
    e.push_back({row++, Kind::kNetWealth, 0});
    return e;
  }();
  return entries;
}

// The columns of an entry's line.
enum class Column { kLastYear, kLastShare, kThisYear, kThisShare, kChange };
// Character columns on the page, indexed in the order of Column; kColumnName gives the prefix of
// each computed value's name.
constexpr int kColumnAt[] = {39, 51, 58, 70, 75};
constexpr std::string_view kColumnName[] = {"2016", "%2016", "2017", "%2017", "VAR"};

// Each slot is rounded to cents before it is added, and the sum is rounded again.
double GrossWealth(const tax::Liquidation& l) {
  double sum = 0;
  for (int s = 1; s <= 22; ++s) sum += Round2(l.A_LIQUIPAT[s]);
  return Round2(sum);
}
double NetWealth(const tax::Liquidation& l) {
  // For example, gross 5,000 less debts 1,000 gives a net wealth of 4,000.
  return Round2(GrossWealth(l) - l.A_LIQUIPAT[kDebtsSlot]);
}
// Slots 33 and 35 hold meaningful values only after DeriveStatisticsSlots has filled them.
double TotalBase(const tax::Liquidation& l) { return Round2(l.A_LIQUI[33] + l.A_LIQUI[35]); }

double Amount(const tax::Liquidation& l, const Entry& e) {
  switch (e.kind) {
    case Kind::kIncome:
      return l.A_LIQUI[e.slot];
    case Kind::kTotalBase:
      return TotalBase(l);
    case Kind::kWealth:
      return l.A_LIQUIPAT[e.slot];
    case Kind::kGrossWealth:
      return GrossWealth(l);
    case Kind::kNetWealth:
      return NetWealth(l);
  }
  return 0;
}

bool IsTotal(const Entry& e) { return e.kind == Kind::kTotalBase || e.kind == Kind::kNetWealth; }

// What a share is taken over: the total base, or the net wealth.
double Whole(const tax::Liquidation& l, const Entry& e) {
  // Income lines and the total base are shared over the total base; every wealth line, the debts
  // included, is shared over the net wealth. For example, debts of 1,000 over a net wealth of
  // 4,000 give 25.
  return e.kind == Kind::kIncome || e.kind == Kind::kTotalBase ? TotalBase(l) : NetWealth(l);
}

// A percentage rounded to a whole number; 0 (not shown) over a zero whole.
double Percent(double part, double whole) {
  // Rounded to a whole percent: 20,000 * 100 / 21,000 = 95.2 gives 95, and a fall gives a negative
  // figure.
  return whole == 0 ? 0 : RoundTo(part * 100 / whole, 0);
}

page::Value Share(const tax::Liquidation& l, const Entry& e) {
  const double whole = Whole(l, e);
  // The total lines carry the text " 100" in place of a figure, and nothing when their whole is 0.
  if (IsTotal(e)) return {true, whole != 0 ? " 100" : "", 0};
  return {false, {}, Percent(Amount(l, e), whole)};
}

page::Value Change(const tax::Liquidation& last, const tax::Liquidation& now, const Entry& e) {
  const double before = Amount(last, e);
  // The change is taken as a percent of last year's amount: (22,000 - 20,000) / 20,000 gives 10.
  // When last year's amount is 0, the change is 0.
  return {false, {}, Percent(Amount(now, e) - before, before)};
}

// The computed values by name ("2016 A_LIQUI 6", "%2017 PATRIMONIO NETO"):
// which entry and which column each name stands for.  The names live as
// long as the program, as the page's boxes keep views of them.
struct Named {
  // Points into the static vector of Entries().
  const Entry* entry;
  Column column;
};
// Five names per entry, one for each column prefix; no slot repeats within a vector, so no two
// names collide. std::less<> lets resolve look names up by string_view.
const std::map<std::string, Named, std::less<>>& Names() {
  static const std::map<std::string, Named, std::less<>> names = [] {
    std::map<std::string, Named, std::less<>> m;
    for (const Entry& e : Entries()) {
      std::string what;
      switch (e.kind) {
        case Kind::kIncome:
          what = "A_LIQUI " + std::to_string(e.slot);
          break;
        case Kind::kWealth:
          what = "A_LIQUIPAT " + std::to_string(e.slot);
          break;
        case Kind::kTotalBase:
          what = "BASE TOTAL";
          break;
        case Kind::kGrossWealth:
          what = "PATRIMONIO BRUTO";
          break;
        case Kind::kNetWealth:
          what = "PATRIMONIO NETO";
          break;
      }
      for (int c = 0; c < 5; ++c)
        m.emplace(std::string(kColumnName[c]) + " " + what, Named{&e, static_cast<Column>(c)});
    }
    return m;
  }();
  return names;
}

// Searches the whole map; the view it returns points into the static map's key, so it stays valid
// for the life of the program.
std::string_view NameOf(const Entry& e, Column c) {
  for (const auto& [name, named] : Names())
    if (named.entry == &e && named.column == c) return name;
  return {};
}

// This year's amount: a slot of the view's vectors where the entry is one.
page::ValueSource ThisYearSource(const Entry& e) {
  // Income and wealth amounts are read straight from the view's vectors; only the totals go
  // through a computed name.
  if (e.kind == Kind::kIncome) return page::Slot{page::Vector::kLiqui, e.slot};
  if (e.kind == Kind::kWealth) return page::Slot{page::Vector::kLiquiPat, e.slot};
  return page::Computed{NameOf(e, Column::kThisYear)};
}

}  // namespace

// ---- LastYearElements -------------------------------------------------------

Status LastYearElements::Open(store::Env* env, const std::string& dir,
                              std::unique_ptr<LastYearElements>* out) {
  // An empty dir leaves the bare file name, resolved against the working directory.
  const std::string path = (dir.empty() ? std::string() : dir + "/") + kLastYearElements;
  // A table that is not there is reported as NotFound before any open; ENTESTAD treats that as
  // last year's figures being zeros.
  if (!env->FileExists(path)) return Status::NotFound("no existe").WithFile(path);
  auto y = std::unique_ptr<LastYearElements>(new LastYearElements());
  store::TableOptions read_only;
  read_only.read_only = true;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, path, read_only, &y->table_));
  LIBRATEX_RETURN_IF_ERROR(CheckElementFields(*y->table_));
  Table& t = *y->table_;
  // The family number of every record, read a slice of records at a time.
  int at = 1;  // after the deletion flag
  // FieldPos is 1-based and byte 0 of a record is the deletion flag, so RENTANUM's offset is 1
  // plus the widths of the fields before it.
  for (int i = 1; i < t.FieldPos("RENTANUM"); ++i) at += t.Field(i).width;
  const int width = t.Field(t.FieldPos("RENTANUM")).width;
  const size_t length = static_cast<size_t>(t.RecordLength());
  LIBRATEX_RETURN_IF_ERROR(t.ReadConsistent([&]() -> Status {
    uint32_t count = 0;
    LIBRATEX_RETURN_IF_ERROR(t.RecordCount(&count));
    // About 1 MiB of records per read, and at least one record; a record length of 500 gives 2097
    // records.
    const uint32_t slice = static_cast<uint32_t>(std::max<size_t>(1, (size_t{1} << 20) / length));
    std::string bytes;
    for (uint32_t first = 1; first <= count; first += slice) {
      // The last slice is shorter: with 5000 records and slices of 2097, the reads are 2097, 2097
      // and 806.
      const uint32_t n = std::min(slice, count - first + 1);
      LIBRATEX_RETURN_IF_ERROR(t.ReadRecords(first, n, &bytes));
      for (uint32_t i = 0; i < n; ++i) {
        const char* r = bytes.data() + i * length;
        if (r[0] == store::layout::dbf::kDeletedFlag) continue;
        int family = 0;
        std::string_view digits(r + at, static_cast<size_t>(width));
        while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
        // If from_chars fails on a blank or non-numeric field, family stays 0 and the record is
        // filed under family 0.
        std::from_chars(digits.data(), digits.data() + digits.size(), family);
        y->records_[family].push_back(first + i);
      }
    }
    return Status::OK();
  }));
  *out = std::move(y);
  return Status::OK();
}

// A family with no records yields an empty vector and OK. Each record is positioned with GoTo
// before ReadElement reads it.
Status LastYearElements::Load(int family, std::vector<tax::ElementRecord>* out) {
  out->clear();
  const auto it = records_.find(family);
  if (it == records_.end()) return Status::OK();
  for (uint32_t r : it->second) {
    LIBRATEX_RETURN_IF_ERROR(table_->GoTo(r));
    tax::ElementRecord e;
    tax::ReadElement(*table_, &e);
    out->push_back(std::move(e));
  }
  return Status::OK();
}

// ---- Figures ----------------------------------------------------------------

tax::FamilySnapshot WithElements(const tax::FamilySnapshot& family,
                                 std::vector<tax::ElementRecord> elements) {
  tax::FamilySnapshot f = family;
  f.elements = std::move(elements);
  // Sorting is needed because Load returns the records in table order, not sorted.
  f.SortElements();
  return f;
}

void DeriveStatisticsSlots(tax::Liquidation& liq) {
  auto& a = liq.A_LIQUI;
  // Order matters: 28 uses the new 27, and 33 uses the new 28 and the new 30. For example, 91 =
  // 500, 92 = 300 and 94 = 200 give a 27 of 600.
  a[6] = Round2(a[6] - a[7]);
  a[27] = Round2(a[91] + a[92] - a[94]);
  a[28] = Round2(a[25] + a[27]);
  a[30] = Round2(a[30] + a[148] + a[31] + a[149]);
  a[33] = Round2(a[28] - a[30] - a[32]);
  a[35] = Round2(a[93] - a[95]);
}

tax::Liquidation StatisticsFigures(const tax::FamilySnapshot& family, int digit) {
  tax::Liquidation liq;
  // Assumes digit is a single digit, 0-9.
  const std::string declarant(1, static_cast<char>('0' + digit));
  tax::F_REDCALRE(family, declarant, liq);
  const tax::ListaRecord* fam = family.FamilyRecord();
  tax::WealthValues values;
  // Uses a blank DECLAEXT when the snapshot has no family record.
  tax::F_REDCALPA(family, declarant, fam != nullptr ? fam->Char("DECLAEXT") : ' ', liq, values);
  DeriveStatisticsSlots(liq);
  return liq;
}

// ---- The page -----------------------------------------------------------------

int StatisticsTemplateLines() { return kPageLines; }

Status ReadStatisticsTemplate(Table& texto, std::vector<std::string>* lines) {
  lines->clear();
  // Reads each consecutive "ES" record as one line; lines beyond kPageLines are kept, but
  // StatisticsPage uses only the first kPageLines.
  LIBRATEX_RETURN_IF_ERROR(texto.Seek("ES"));
  while (texto.Found() && !texto.Eof() && texto.GetString(store::rentexto::CLAVE) == "ES") {
    lines->push_back(texto.GetString(store::rentexto::TEXTO));
    LIBRATEX_RETURN_IF_ERROR(texto.Skip(1));
  }
  if (static_cast<int>(lines->size()) < kPageLines)
    return Status::NotFound("faltan los textos \"ES\" de la estadística").WithFile(texto.Path());
  return Status::OK();
}

page::PageDecl StatisticsPage(const std::vector<std::string>& template_lines,
                              const tax::Liquidation& last_year) {
  page::PageDecl decl;
  decl.code = "ES";
  decl.title = "ESTADISTICA";
  // Template character n falls on column n + 1, as on the screens.
  for (int r = 0; r < kPageLines; ++r)
    decl.text.push_back(" " + std::string(TrimRight(r < static_cast<int>(template_lines.size())
                                                        ? std::string_view(template_lines[r])
                                                        : std::string_view())));
  // Each entry gets one box per column on its own line. This year's amount comes from
  // ThisYearSource; the other four boxes use computed names.
  for (const Entry& e : Entries()) {
    auto at = [&](Column c) { return kColumnAt[static_cast<int>(c)]; };
    auto computed = [&](Column c) { return page::Computed{NameOf(e, c)}; };
    decl.boxes.push_back(
        {e.row, at(Column::kLastYear), page::Format::kAmount, computed(Column::kLastYear)});
    decl.boxes.push_back(
        {e.row, at(Column::kLastShare), page::Format::kDigits, computed(Column::kLastShare), 1, 4});
    decl.boxes.push_back({e.row, at(Column::kThisYear), page::Format::kAmount, ThisYearSource(e)});
    decl.boxes.push_back(
        {e.row, at(Column::kThisShare), page::Format::kDigits, computed(Column::kThisShare), 1, 4});
    decl.boxes.push_back(
        {e.row, at(Column::kChange), page::Format::kDigits, computed(Column::kChange), 1, 4});
  }
  // last_year is captured by copy, so the declaration stays valid after the caller's liquidation
  // is gone. An unknown name, or a view with no liquidation, resolves to an empty value.
  decl.resolve = [last_year](const page::ReturnView& view, std::string_view name) -> page::Value {
    const auto it = Names().find(name);
    if (it == Names().end() || view.liq == nullptr) return {};
    const Entry& e = *it->second.entry;
    const tax::Liquidation& now = *view.liq;
    switch (it->second.column) {
      case Column::kLastYear:
        return {false, {}, Amount(last_year, e)};
      case Column::kLastShare:
        return Share(last_year, e);
      case Column::kThisYear:
        return {false, {}, Amount(now, e)};
      case Column::kThisShare:
        return Share(now, e);
      case Column::kChange:
        return Change(last_year, now, e);
    }
    return {};
  };
  return decl;
}

std::string StatisticsHeading(const tax::FamilySnapshot& family, int digit) {
  const tax::ListaRecord* rec = family.Declarant(digit);
  // Falls back to the family record, and to an empty name when the snapshot has neither record.
  if (rec == nullptr) rec = family.FamilyRecord();
  const std::string name = rec != nullptr ? std::string(TrimRight(rec->Text("DECLANOM"))) : "";
  char number[8];
  // Right-aligned in three places: family 3 gives "  3", so the heading reads "ESTADISTICA DE :
  // 3/ 1.- ...".
  std::snprintf(number, sizeof number, "%3d", family.RENTANUM);
  return "ESTADISTICA DE : " + std::string(number) + "/ " + std::to_string(digit) + ".- " +
         DeclarantRelation(family, digit) + " " + name;
}

// Four screens: rows 0-16 from screen row 3, then the heads row 0 with rows 16-21 so that row 16
// shows again. After those come rows 23-41 from screen row 2, and finally the wealth heads row 23
// with rows 42-48.
const std::vector<Screenful>& StatisticsScreenfuls() {
  auto rows = [](int first, int last) {
    std::vector<int> r;
    for (int k = first; k <= last; ++k) r.push_back(k);
    return r;
  };
  auto with = [](std::vector<int> head, const std::vector<int>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The income lines; the bases under the heads with the general base again
  // on top; the wealth keys from row 2 under their heads; the last keys and
  // the wealth totals.
  static const std::vector<Screenful> screens = {
      {3, rows(0, 16)},
      {3, with({0}, rows(16, 21))},
      {2, rows(kWealthHeads, kWealthHeads + 18)},
      {2, with({kWealthHeads}, rows(kWealthHeads + 19, kPageLines - 1))},
  };
  return screens;
}

}  // namespace libratex::reports
