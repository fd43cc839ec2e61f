#include "page/blocks.h"

#include <algorithm>
#include <cmath>

#include "base/money.h"

namespace libratex::page {
namespace {

constexpr std::string_view kRemainderText = "RESUMEN DE RESTANTES";

// A matrix row's text is always 60 characters.
std::string Text60(std::string_view s) {
  std::string t(s.substr(0, std::min<std::size_t>(s.size(), 60)));
  t.resize(60, ' ');
  return t;
}

BlockRow EmptyRow(Labels labels) {
  return BlockRow{"  ", labels == Labels::kFile ? "0" : " ", std::string(60, ' '), {}};
}

std::string Pad2(std::string_view s) {
  std::string t(s.substr(0, std::min<std::size_t>(s.size(), 2)));
  t.resize(2, ' ');
  return t;
}

double Sum(const tax::ElementRecord& e, int from, int to) {
  double s = 0;
  for (int c = from; c <= to; ++c) s += e.Col(c);
  return s;
}

bool OneOf(double v, std::initializer_list<double> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// The sections whose one-character kinds argument is a kind; for the others
// it lists section codes.
bool HasKinds(std::string_view section) {
  for (std::string_view s : {"B ", "D6", "F1", "F3", "F4", "J4", "DC"})
    if (section == s) return true;
  return false;
}

// The kinds of the one-page and paged gatherers.
bool TakesKind(const tax::ElementRecord& e, std::string_view section, char kind, Gatherer g) {
  const bool one_page = g == Gatherer::kOnePage;
  const char type = e.TextAt(31);
  if (section == "B ") {
    double c5 = e.Col(5);
    switch (kind) {
      case '1':
        return !OneOf(c5, {0, 6, 7});
      case '2':
        return e.Col(6) != 0;
      case '3':
        return OneOf(c5, {4, 5, 6});
      case '4':
        return c5 == 7;
      case '5':
        return !OneOf(c5, {0, 6, 7}) &&
               e.Col(30) + e.Col(31) + e.Col(32) + e.Col(33) - e.Col(22) + e.Col(11) != 0;
      default:
        return true;
    }
  }
  if (section == "F1") {
    if (kind == '1') return e.Col(2) != 0 || e.Col(3) != 0;
    if (kind == '2') return e.Col(4) != 0 || e.Col(5) != 0;
    return true;
  }
  if (section == "F3") {
    double c19 = e.Col(19);
    switch (kind) {
      case '1':
        return type == '0' && c19 <= 1;
      case '2':
        return type != '0' && c19 <= 1;
      case '3':
        return type == '0' && (!one_page || c19 >= 2);
      case '4':
        return one_page ? type != '0' && type != '8' && c19 >= 2
                        : type != '0' && type != '8' && type != '9' && type != 'D';
      case '5':
        return type == '8' && (!one_page || c19 >= 2);
      case '6':
        return type == '9';
      case '7':
        return e.Col(30) != 0;
      case '8':
        return type == 'D';
      default:
        return true;
    }
  }
  if (section == "F4") {
    switch (kind) {
      case '1':
        return e.Col(5) != 0;
      case '2':
        return e.Col(6) != 0;
      case '3':
        return e.Col(2) != 0;
      case '4':
        return e.Col(3) != 0 || e.Col(4) != 0;
      case '5':
        return e.Col(7) != 0;
      default:
        return true;
    }
  }
  if (section == "J4") {
    bool c12 = e.Col(1) != 0 || e.Col(2) != 0;
    switch (kind) {
      case '1':
        return type == '4' && c12;
      case '2':
        return type == '5' && c12;
      case '3':
        return (type == '2' || type == '3') && c12;
      case '4':
        return type == '4' && e.Col(3) != 0;
      case '5':
        return type == '5' && e.Col(3) != 0;
      default:
        return true;
    }
  }
  if (section == "DC") {
    if (kind == '1') return e.TextAt(31) != ' ';
    if (kind == '2') return e.TextAt(32) != ' ';
  }
  // An entity's share of economic-activity income: gross, expenses or net.
  if (section == "D6" && kind == 'A') return e.Col(12) != 0 || e.Col(13) != 0 || e.Col(15) != 0;
  return true;
}

// The per-declarant gatherer's kinds.  `entry` is the declarant's entry of
// the pension-plan arrays.
bool TakesDeclarantKind(const tax::ElementRecord& e, std::string_view section, char kind,
                        const tax::Liquidation* liq, int entry) {
  if (section == "C1" && kind == '1') return e.Col(16) != 0 || e.Col(17) != 0;
  if (section == "F2") {
    if (kind == '1') return e.Col(12) != 0 || e.Col(15) != 0 || e.Col(16) != 0;
    if (kind == '2') return e.Col(19) != 0 || e.Col(23) != 0;
    if (kind == '3') {
      for (int c : {6, 7, 8, 9, 17, 25})
        if (e.Col(c) != 0) return true;
      return false;
    }
  }
  if (section == "F3") return e.Col(15) != 0 && (kind != '6' || e.TextAt(31) == '9');
  if (section == "F4") {
    switch (kind) {
      case '6':
        return Sum(e, 23, 26) != 0;
      case '7':
        return Sum(e, 11, 16) != 0;
      case '8':
        return Sum(e, 17, 22) != 0;
      case '9':
        return Sum(e, 27, 30) != 0;
      default:
        return true;
    }
  }
  if (section == "F5") {
    if (kind == '1') return Sum(e, 1, 5) != 0;
    if (kind == '2') return Sum(e, 13, 17) != 0;
    if (kind == '3') return Sum(e, 7, 12) != 0;
  }
  if (section == "J1") {
    switch (kind) {
      case '4':
        return Sum(e, 1, 6) != 0 || (liq != nullptr && liq->A_PLAN1[entry] != 0);
      case '7':
        return Sum(e, 7, 12) != 0 || (liq != nullptr && liq->A_PLAND1[entry] != 0);
      case '9':
        return e.Col(2) + Sum(e, 14, 18) != 0;
      case 'P':
        return e.Col(3) + Sum(e, 20, 24) != 0;
      case '0':
        return Sum(e, 25, 29) != 0;
      case 'M':
        return Sum(e, 30, 35) != 0;
      default:
        return true;
    }
  }
  return true;
}

// Columns a common element keeps whole when it is halved.
bool KeptWhole(std::string_view section, int c, Gatherer g) {
  const bool paged = g == Gatherer::kPaged;
  if (section == "D4") return (c >= 8 && c <= 10) || c == 18;
  if (section == "D6") return paged && c == 1;
  if (section == "B ") return paged && (c == 3 || (c >= 5 && c <= 7) || c == 20 || c == 21);
  if (section == "E2") return c >= 10 && c <= 13;
  if (section == "E3") return c == 10;
  if (section == "F4") return c == 9;
  if (section == "F3") return c >= 17 && c <= (g == Gatherer::kOnePage ? 19 : 20);
  if (section == "J4") return paged && c >= 5 && c <= 18;
  if (section == "OD") return g == Gatherer::kOnePage && c == 24;
  return false;
}

// An element's columns as the gatherer takes them: the one-page gatherer
// reads columns 1-31, the others 1-35; `halve` takes a common element at
// half its values, rounded to cents column by column.
std::array<double, kBlockColumns> Columns(const tax::ElementRecord& e, Gatherer g, bool halve) {
  std::array<double, kBlockColumns> out{};
  const int last = g == Gatherer::kOnePage ? 31 : kBlockColumns;
  for (int c = 1; c <= last; ++c) {
    double v = e.Col(c);
    // An element fills a few of its columns: the empty ones stay 0 (a
    // negative zero goes the long way, which writes it as 0).
    if (v == 0 && !std::signbit(v)) continue;
    if (halve && !KeptWhole(e.APARTADO, c, g)) v = Round2(v * 0.5);
    out[c - 1] = v;
  }
  return out;
}

void Add(std::array<double, kBlockColumns>& into, const std::array<double, kBlockColumns>& v) {
  for (std::size_t i = 0; i < into.size(); ++i)
    if (into[i] != 0 || std::signbit(into[i]) || v[i] != 0) into[i] = Round2(into[i] + v[i]);
}

// The label of a row of declarant `d`'s element; `single`: the list holds
// one declarant.
std::string Label(int d, bool single, Labels labels) {
  if (labels == Labels::kFile) {
    if (single) return "2";
    return std::string(1, static_cast<char>('0' + std::min(d + 1, 9)));
  }
  if (single) return "DECLAR";
  switch (d) {
    case 0:
      return "COMUN ";
    case 1:
      return "DECLAR";
    case 2:
      return "CONYUG";
    default:
      return "HIJO " + std::to_string(d - 2);
  }
}

void MakeRemainder(BlockRow& row, std::string_view section, Labels labels) {
  std::string text =
      section == "A " ? row.text.substr(0, 31) + "RESUMEN DE RESTO" : std::string(kRemainderText);
  row.code = "00";
  row.label = labels == Labels::kFile ? "0" : "RESUM.";
  row.text = Text60(text);
}

struct Selection {
  std::string section;  // two characters, or a one-character prefix
  std::string list;     // declarant digits, with "0" added for a spouse's view
  bool single = false;  // the list the caller gave holds one declarant
  bool halve = false;   // common elements are taken at half
};

Selection Select(const BlockContext& ctx, const BlockQuery& q) {
  Selection s;
  s.section = q.section.size() == 1 ? std::string(q.section) : Pad2(q.section);
  s.list = std::string(ctx.declarants);
  s.single = s.list.size() == 1;
  if (ctx.family != nullptr && !ctx.family->MMENUDECLA.empty() &&
      ctx.family->MMENUDECLA[0] == '0' && (s.list == "1" || s.list == "2"))
    s.list += '0';
  s.halve = s.single;
  return s;
}

// An element's section code as the index orders it: its two characters,
// blank-padded, compared as unsigned bytes like the index's keys.
unsigned SectionKey(std::string_view apartado) {
  const auto at = [&apartado](std::size_t i) {
    return i < apartado.size() ? static_cast<unsigned char>(apartado[i]) : unsigned{' '};
  };
  return at(0) << 8 | at(1);
}

bool InSection(const tax::ElementRecord& e, const Selection& s, std::string_view kinds) {
  const unsigned key = SectionKey(e.APARTADO);
  if (s.section.size() == 1) {
    if (e.APARTADO.empty() || e.APARTADO[0] != s.section[0]) return false;
  } else if (key != SectionKey(s.section)) {
    return false;
  }
  if (kinds.size() >= 2) {  // a list of section codes
    for (std::size_t i = 0; i + 1 < kinds.size(); i += 2)
      if (SectionKey(kinds.substr(i, 2)) == key) return true;
    return false;
  }
  return true;
}

bool Listed(const Selection& s, int d) {
  return d >= 0 && d <= 9 && s.list.find(static_cast<char>('0' + d)) != std::string::npos;
}

bool KeyBefore(const tax::ElementRecord* a, const tax::ElementRecord* b) {
  return SectionKey(a->APARTADO) < SectionKey(b->APARTADO);
}

// The family's elements of the section in the order of RENTA17's second
// index (section, then as stored).
std::vector<const tax::ElementRecord*> SectionElements(const BlockContext& ctx, const Selection& s,
                                                       std::string_view kinds) {
  std::vector<const tax::ElementRecord*> out;
  if (ctx.ordered != nullptr) {
    // A one-character prefix spans every code that begins with it.
    const unsigned first =
        s.section.size() == 1 ? static_cast<unsigned>(static_cast<unsigned char>(s.section[0])) << 8
                              : SectionKey(s.section);
    const unsigned last = s.section.size() == 1 ? first | 0xFF : first;
    const auto& all = *ctx.ordered;
    auto it = std::lower_bound(
        all.begin(), all.end(), first,
        [](const tax::ElementRecord* e, unsigned k) { return SectionKey(e->APARTADO) < k; });
    for (; it != all.end() && SectionKey((*it)->APARTADO) <= last; ++it)
      if (InSection(**it, s, kinds)) out.push_back(*it);
    return out;
  }
  if (ctx.family == nullptr) return out;
  for (const tax::ElementRecord& e : ctx.family->elements)
    if (!e.IsWealth() && InSection(e, s, kinds)) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(), KeyBefore);
  return out;
}

bool Wanted(const tax::ElementRecord& e, const BlockQuery& q, Gatherer g) {
  std::string section = Pad2(e.APARTADO);
  if (q.kinds.size() == 1 && HasKinds(section) && !TakesKind(e, section, q.kinds[0], g))
    return false;
  if (g == Gatherer::kOnePage && !q.subkind.empty()) {
    if (section == "B " && q.rows > 1) {
      if (q.subkind == "0" && e.Col(2) > 0) return false;
      if (q.subkind == "1" && e.Col(2) < 1) return false;
    }
    if (section == "D6" && e.TextAt(37) != q.subkind[0]) return false;
  }
  return true;
}

// The elements of the one-page and paged gatherers, in order; counts the
// elements examined.
std::vector<const tax::ElementRecord*> Taken(const BlockContext& ctx, const BlockQuery& q,
                                             const Selection& s, Gatherer g, int* examined) {
  std::vector<const tax::ElementRecord*> out;
  for (const tax::ElementRecord* e : SectionElements(ctx, s, q.kinds)) {
    if (!Listed(s, e->DECLANUM)) continue;
    if (examined != nullptr) ++*examined;
    if (Wanted(*e, q, g)) out.push_back(e);
  }
  return out;
}

BlockRow RowOf(const tax::ElementRecord& e, const Selection& s, Labels labels, Gatherer g) {
  BlockRow r;
  r.code = Pad2(e.APARTADO);
  r.label = Label(e.DECLANUM, s.single, labels);
  r.text = Text60(e.TEXTO);
  r.col = Columns(e, g, s.halve && e.DECLANUM == 0);
  return r;
}

void GatherOnePage(Block& b, const std::vector<const tax::ElementRecord*>& taken,
                   const BlockQuery& q, const Selection& s, Labels labels) {
  const int rows = std::clamp(q.rows, 1, kBlockRows);
  const bool many_b = Pad2(q.section) == "B " && rows > 1;
  BlockRow& last = b.rows[rows - 1];
  int n = 0;
  for (const tax::ElementRecord* e : taken) {
    ++n;
    BlockRow row = RowOf(*e, s, labels, Gatherer::kOnePage);
    if (n < rows) {
      b.rows[n - 1] = std::move(row);
      continue;
    }
    if (n == rows) {
      last = std::move(row);
      continue;
    }
    // Every element beyond the page adds into the last row; a share is not
    // a sum, so the dwellings' column 4 goes.
    Add(last.col, row.col);
    if (many_b) last.col[3] = 0;
    if (n == rows + 1) MakeRemainder(last, Pad2(e->APARTADO), labels);
  }
}

void GatherPaged(Block& b, const std::vector<const tax::ElementRecord*>& taken, const BlockQuery& q,
                 const Selection& s, Labels labels, int subpage) {
  const int rows = std::clamp(q.rows, 1, kBlockRows - 1);
  const int skip = rows * (std::max(subpage, 1) - 1);
  int n = 0;
  bool remainder = false;
  for (const tax::ElementRecord* e : taken) {
    ++n;
    if (n <= skip) continue;
    BlockRow row = RowOf(*e, s, labels, Gatherer::kPaged);
    if (n <= skip + rows) {
      b.rows[n - skip - 1] = std::move(row);
      continue;
    }
    std::string section = Pad2(e->APARTADO);
    BlockRow& into = b.rows[RemainderRowBelow(section) ? rows : rows - 1];
    if (!remainder) {
      if (RemainderRowBelow(section))
        into = std::move(row);
      else
        Add(into.col, row.col);
      MakeRemainder(into, section, labels);
      remainder = true;
    } else {
      Add(into.col, row.col);
    }
  }
}

void GatherPerDeclarant(Block& b, const BlockContext& ctx, const BlockQuery& q, Labels labels,
                        int subpage) {
  const int rows = std::clamp(q.rows, 1, kBlockRows);
  const int skip = rows * (std::max(subpage, 1) - 1);
  std::string list(ctx.declarants);
  const bool single = list.size() == 1;
  const bool couple_shares =
      ctx.family != nullptr && !ctx.family->MMENUDECLA.empty() && ctx.family->MMENUDECLA[0] == '0';
  Selection s = Select(ctx, q);
  std::vector<const tax::ElementRecord*> section = SectionElements(ctx, s, q.kinds);
  const char kind = q.kinds.size() == 1 ? q.kinds[0] : ' ';
  int row_number = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i == 0 && list[i] == '0') continue;
    int d = list[i] - '0';
    int entry = (single || list == "02") ? 1 : d;
    BlockRow row = EmptyRow(labels);
    // The row keeps the code and text of the last element summed.
    const tax::ElementRecord* last = nullptr;
    for (const tax::ElementRecord* e : section) {
      bool common = e->DECLANUM == 0 && (d == 1 || d == 2) && couple_shares;
      if (e->DECLANUM != d && !common) continue;
      if (kind != ' ' && !TakesDeclarantKind(*e, Pad2(e->APARTADO), kind, ctx.liq, entry)) continue;
      Add(row.col, Columns(*e, Gatherer::kPerDeclarant, e->DECLANUM == 0));
      last = e;
    }
    if (last == nullptr) continue;
    ++b.taken;
    ++row_number;
    if (row_number <= skip || row_number > skip + rows) continue;
    row.code = Pad2(last->APARTADO);
    row.text = Text60(last->TEXTO);
    row.label = Label(d, single, labels);
    b.rows[row_number - skip - 1] = std::move(row);
  }
}

int CeilDiv(int n, int rows) { return n <= 0 ? 0 : (n + rows - 1) / rows; }

}  // namespace

std::vector<const tax::ElementRecord*> OrderedElements(const tax::FamilySnapshot& family) {
  std::vector<const tax::ElementRecord*> out;
  out.reserve(family.elements.size());
  for (const tax::ElementRecord& e : family.elements)
    if (!e.IsWealth()) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(), KeyBefore);
  return out;
}

std::string BlockRow::TextPart(int from, int n) const {
  std::string out;
  for (int i = 0; i < n; ++i) out += TextAt(from + i);
  return out;
}

const BlockRow& Block::Row(int r) const {
  static const BlockRow kEmpty{"  ", " ", std::string(60, ' '), {}};
  return r < 1 || r > kBlockRows ? kEmpty : rows[r - 1];
}

Block Gather(const BlockContext& ctx, const BlockQuery& query, Gatherer gatherer, int subpage) {
  Block b;
  b.rows.fill(EmptyRow(ctx.labels));
  if (gatherer == Gatherer::kPerDeclarant) {
    GatherPerDeclarant(b, ctx, query, ctx.labels, subpage);
    return b;
  }
  Selection s = Select(ctx, query);
  std::vector<const tax::ElementRecord*> taken = Taken(ctx, query, s, gatherer, &b.examined);
  b.taken = static_cast<int>(taken.size());
  if (gatherer == Gatherer::kOnePage)
    GatherOnePage(b, taken, query, s, ctx.labels);
  else
    GatherPaged(b, taken, query, s, ctx.labels, subpage);
  return b;
}

int CountSubpages(const BlockContext& ctx, const BlockQuery& query, Gatherer gatherer) {
  const int rows = std::max(query.rows, 1);
  if (gatherer == Gatherer::kPerDeclarant) {
    return CeilDiv(Gather(ctx, query, gatherer, 1).taken, rows);
  }
  Selection s = Select(ctx, query);
  int n = static_cast<int>(Taken(ctx, query, s, gatherer, nullptr).size());
  return gatherer == Gatherer::kOnePage ? (n > 0 ? 1 : 0) : CeilDiv(n, rows);
}

bool RemainderRowBelow(std::string_view section) {
  // Every activity section (the prefix "D" reads them together) keeps its
  // rows whole.
  for (std::string_view s :
       {"B ", "D", "D1", "D2", "D4", "D5", "D6", "E2", "E3", "E5", "F1", "F3", "F4", "J4", "DC"})
    if (section == s) return true;
  return false;
}

double BaseOfDeduction(double base, double deduction, double rate) {
  if (rate == 0) return 0;
  if (Round2(base * rate) == Round2(deduction)) return base;
  return Round2(deduction / rate);
}

std::string PersonLabel(int n, std::string_view declarants, Labels labels) {
  if (n > 1 && declarants.find('2') == std::string_view::npos) ++n;
  if (labels == Labels::kFile) return std::to_string(n + 1);
  if (n == 1) return "DECLAR.";
  if (n == 2) return "CONYUG.";
  return "HIJO " + std::to_string(n - 2);
}

}  // namespace libratex::page
