#include "page/blocks.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/money.h"

namespace libratex::page {
namespace {

constexpr std::string_view kRemainderText = "RESUMEN DE RESTANTES";

// A section code as the index orders it: its two characters, blank-padded,
// compared as unsigned bytes like the index's keys.
using Key = unsigned;

constexpr Key SectionKey(std::string_view apartado) {
  const auto at = [&apartado](std::size_t i) {
    return i < apartado.size() ? static_cast<unsigned char>(apartado[i]) : unsigned{' '};
  };
  return at(0) << 8 | at(1);
}

constexpr Key kA = SectionKey("A "), kB = SectionKey("B "), kC1 = SectionKey("C1"),
              kD4 = SectionKey("D4"), kD6 = SectionKey("D6"), kDC = SectionKey("DC"),
              kE2 = SectionKey("E2"), kE3 = SectionKey("E3"), kF1 = SectionKey("F1"),
              kF2 = SectionKey("F2"), kF3 = SectionKey("F3"), kF4 = SectionKey("F4"),
              kF5 = SectionKey("F5"), kJ1 = SectionKey("J1"), kJ4 = SectionKey("J4"),
              kOD = SectionKey("OD");

// The code of a row: the key's two characters.
void PutCode(FixedText<2>& code, Key key) {
  const char c[2] = {static_cast<char>(key >> 8), static_cast<char>(key & 0xFF)};
  code = std::string_view(c, 2);
}

// A matrix row's text is always 60 characters.
void PutText60(FixedText<kBlockTextWidth>& t, std::string_view s) {
  t.Fill(kBlockTextWidth, ' ');
  std::copy_n(s.data(), std::min(s.size(), kBlockTextWidth), &t[0]);
}

// Blanks a row's code, label and text; its columns are left as they are.
void BlankRow(BlockRow& r, Labels labels) {
  r.code = "  ";
  r.label = labels == Labels::kFile ? "0" : " ";
  r.text.Fill(kBlockTextWidth, ' ');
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
bool HasKinds(Key section) {
  return section == kB || section == kD6 || section == kF1 || section == kF3 || section == kF4 ||
         section == kJ4 || section == kDC;
}

// The kinds of the one-page and paged gatherers.
bool TakesKind(const tax::ElementRecord& e, Key section, char kind, Gatherer g) {
  const bool one_page = g == Gatherer::kOnePage;
  const char type = e.TextAt(31);
  if (section == kB) {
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
  if (section == kF1) {
    if (kind == '1') return e.Col(2) != 0 || e.Col(3) != 0;
    if (kind == '2') return e.Col(4) != 0 || e.Col(5) != 0;
    return true;
  }
  if (section == kF3) {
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
  if (section == kF4) {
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
  if (section == kJ4) {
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
  if (section == kDC) {
    if (kind == '1') return e.TextAt(31) != ' ';
    if (kind == '2') return e.TextAt(32) != ' ';
  }
  // An entity's share of economic-activity income: gross, expenses or net.
  if (section == kD6 && kind == 'A') return e.Col(12) != 0 || e.Col(13) != 0 || e.Col(15) != 0;
  return true;
}

// The per-declarant gatherer's kinds.  `entry` is the declarant's entry of
// the pension-plan arrays.
bool TakesDeclarantKind(const tax::ElementRecord& e, Key section, char kind,
                        const tax::Liquidation* liq, int entry) {
  if (section == kC1 && kind == '1') return e.Col(16) != 0 || e.Col(17) != 0;
  if (section == kF2) {
    if (kind == '1') return e.Col(12) != 0 || e.Col(15) != 0 || e.Col(16) != 0;
    if (kind == '2') return e.Col(19) != 0 || e.Col(23) != 0;
    if (kind == '3') {
      for (int c : {6, 7, 8, 9, 17, 25})
        if (e.Col(c) != 0) return true;
      return false;
    }
  }
  if (section == kF3) return e.Col(15) != 0 && (kind != '6' || e.TextAt(31) == '9');
  if (section == kF4) {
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
  if (section == kF5) {
    if (kind == '1') return Sum(e, 1, 5) != 0;
    if (kind == '2') return Sum(e, 13, 17) != 0;
    if (kind == '3') return Sum(e, 7, 12) != 0;
  }
  if (section == kJ1) {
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

// Columns [from, to] as a mask, bit c - 1 for column c.
constexpr std::uint64_t Span(int from, int to) {
  return ((std::uint64_t{1} << (to - from + 1)) - 1) << (from - 1);
}

// The columns a common element keeps whole when it is halved.
std::uint64_t KeptWhole(Key section, Gatherer g) {
  const bool paged = g == Gatherer::kPaged;
  if (section == kD4) return Span(8, 10) | Span(18, 18);
  if (section == kD6) return paged ? Span(1, 1) : 0;
  if (section == kB) return paged ? Span(3, 3) | Span(5, 7) | Span(20, 21) : 0;
  if (section == kE2) return Span(10, 13);
  if (section == kE3) return Span(10, 10);
  if (section == kF4) return Span(9, 9);
  if (section == kF3) return Span(17, g == Gatherer::kOnePage ? 19 : 20);
  if (section == kJ4) return paged ? Span(5, 18) : 0;
  if (section == kOD) return g == Gatherer::kOnePage ? Span(24, 24) : 0;
  return 0;
}

// Round2(v * 0.5).  Half of an odd number of cents is exactly half a cent,
// which sends Round2 the long way round through the decimal digits; for an
// amount of whole cents below ten million the answer is known: half the
// cents, a half rounded away from zero.
double HalfToCents(double v) {
  const double k = std::nearbyint(v * 100);
  if (std::fabs(k) < 1e9 && k / 100 == v) {
    // Below 1e9 the cents fit an integer, whose halving is cheaper than fmod's.
    const auto a = static_cast<std::int64_t>(std::fabs(k));
    const double r = static_cast<double>((a + 1) / 2) / 100;
    return v < 0 ? -r : r;
  }
  return Round2(v * 0.5);
}

using Columns = std::array<double, kBlockColumns>;

// An element's columns as the gatherer takes them: the one-page gatherer
// reads columns 1-31, the others 1-35; `halve` takes a common element at
// half its values, rounded to cents column by column.
void PutColumns(Columns& out, const tax::ElementRecord& e, Gatherer g, bool halve) {
  const int last = g == Gatherer::kOnePage ? 31 : kBlockColumns;
  if (!halve) {
    // Taken as they are: a copy (an empty column is +0 in both).
    std::copy_n(e.VALORES.begin(), last, out.begin());
    std::fill(out.begin() + last, out.end(), 0.0);
    return;
  }
  out.fill(0);
  const std::uint64_t whole =
      halve && e.APARTADO.size() == 2 ? KeptWhole(SectionKey(e.APARTADO), g) : 0;
  for (int c = 1; c <= last; ++c) {
    double v = e.VALORES[static_cast<std::size_t>(c - 1)];
    // An element fills a few of its columns: the empty ones stay 0 (a
    // negative zero goes the long way, which writes it as 0).
    if (v == 0 && !std::signbit(v)) continue;
    if (halve && (whole >> (c - 1) & 1) == 0) v = HalfToCents(v);
    out[c - 1] = v;
  }
}

// Adds an element's columns, as PutColumns takes them, into a sum, each
// column rounded to cents.  A column whose sum is already rounded
// (`rounded`: every addition before this one went through here) cannot
// change by adding zero, so only a negative zero needs the rounding then (it
// comes out as 0).  Beyond the one-page gatherer's columns a sum stays 0.
void AddElement(Columns& into, const tax::ElementRecord& e, Gatherer g, bool halve, bool rounded) {
  const int last = g == Gatherer::kOnePage ? 31 : kBlockColumns;
  const std::uint64_t whole =
      halve && e.APARTADO.size() == 2 ? KeptWhole(SectionKey(e.APARTADO), g) : 0;
  for (int c = 1; c <= last; ++c) {
    double& sum = into[static_cast<std::size_t>(c - 1)];
    double v = e.VALORES[static_cast<std::size_t>(c - 1)];
    if (v == 0 && !std::signbit(v)) {
      if (sum == 0 ? std::signbit(sum) : !rounded) sum = Round2(sum + v);
      continue;
    }
    if (halve && (whole >> (c - 1) & 1) == 0) v = HalfToCents(v);
    if (v != 0 || (sum == 0 ? std::signbit(sum) : !rounded)) sum = Round2(sum + v);
  }
}

// A row's columns summed element after element as AddElement sums them
// (every column already rounded), without a rounding per addition.  A sum
// of A whole cents plus an addend within 0.4 cents of B whole cents rounds
// to exactly the double nearest (A + B) / 100, so a column is kept as whole
// cents and divided once at the end.  An addend near half a cent (0.125),
// an amount beyond kMaxCents or one that is not the double nearest its
// cents takes the rounding path.
class CentsSum {
 public:
  // Takes `from` as the sum so far; its columns are rounded sums.
  void Start(const Columns& from) {
    held_ = neg_zero_ = 0;
    for (std::size_t i = 0; i < from.size(); ++i) Set(i, from[i]);
  }
  // Every column +0.
  void Clear() {
    cents_.fill(0);
    held_ = neg_zero_ = 0;
  }

  // AddElement(*this, e, g, halve, true).
  void Add(const tax::ElementRecord& e, Gatherer g, bool halve) {
    const int last = g == Gatherer::kOnePage ? 31 : kBlockColumns;
    const std::uint64_t whole =
        halve && e.APARTADO.size() == 2 ? KeptWhole(SectionKey(e.APARTADO), g) : 0;
    // Most columns of an element are 0: find the others without a branch
    // per column.
    std::uint64_t filled = 0;
    for (int c = 0; c < last; ++c)
      filled |=
          std::uint64_t{std::bit_cast<std::uint64_t>(e.VALORES[static_cast<std::size_t>(c)]) != 0}
          << c;
    // Adding 0 to a negative zero rounds it to 0; the other sums stay.
    const std::uint64_t zeros = Span(1, last) & ~filled;
    neg_zero_ &= ~(zeros & ~held_);
    for (std::uint64_t m = zeros & held_; m != 0; m &= m - 1) {
      double& sum = value_[static_cast<std::size_t>(std::countr_zero(m))];
      if (sum == 0 && std::signbit(sum)) sum = 0;
    }
    for (std::uint64_t m = filled; m != 0; m &= m - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(m));
      double v = e.VALORES[i];
      if (halve && (whole >> i & 1) == 0) v = HalfToCents(v);
      if ((held_ & Bit(i)) != 0) {
        double& sum = value_[i];
        if (v != 0 || (sum == 0 && std::signbit(sum))) sum = Round2(sum + v);
        continue;
      }
      if (v == 0) {
        neg_zero_ &= ~Bit(i);
        continue;
      }
      // The sum is whole cents, so adding anything well clear of half a
      // cent from whole cents rounds to their sum.
      const double y = v * 100;
      const double b = std::nearbyint(y);
      const double r = static_cast<double>(cents_[i]) + b;  // exact below kMaxCents
      if (std::fabs(y - b) <= 0.4 && std::fabs(b) < kMaxCents && std::fabs(r) < kMaxCents) {
        // A zero takes the sign of the sum before its rounding.
        const bool negative = r == 0 && Value(i) + v < 0;
        cents_[i] = static_cast<std::int64_t>(r);
        neg_zero_ = negative ? neg_zero_ | Bit(i) : neg_zero_ & ~Bit(i);
      } else {
        Set(i, Round2(Value(i) + v));
      }
    }
  }

  // Sets column c (1-based) to 0.
  void Zero(int c) {
    const std::size_t i = static_cast<std::size_t>(c - 1);
    held_ &= ~Bit(i);
    neg_zero_ &= ~Bit(i);
    cents_[i] = 0;
  }

  void Finish(Columns& out) const {
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = cents_[i] == 0 ? 0.0 : static_cast<double>(cents_[i]) / 100;
    for (std::uint64_t m = held_ | neg_zero_; m != 0; m &= m - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(m));
      out[i] = Value(i);
    }
  }

 private:
  // 10^10 euros: far below where the cents lose their exactness.
  static constexpr double kMaxCents = 1e12;
  static constexpr std::uint64_t Bit(std::size_t i) { return std::uint64_t{1} << i; }
  // Column i's sum becomes `d`: as whole cents when d is the double nearest
  // a whole number of them, as it is otherwise.
  void Set(std::size_t i, double d) {
    const double k = std::nearbyint(d * 100);
    held_ &= ~Bit(i);
    neg_zero_ &= ~Bit(i);
    cents_[i] = 0;
    if (d == 0) {
      if (std::signbit(d)) neg_zero_ |= Bit(i);
    } else if (std::fabs(k) < kMaxCents && k / 100 == d) {
      cents_[i] = static_cast<std::int64_t>(k);
    } else {
      held_ |= Bit(i);
      value_[i] = d;
    }
  }
  double Value(std::size_t i) const {
    if ((held_ & Bit(i)) != 0) return value_[i];
    if (cents_[i] != 0) return static_cast<double>(cents_[i]) / 100;
    return (neg_zero_ & Bit(i)) != 0 ? -0.0 : 0.0;
  }

  // Left unset until Start or Clear: a per-declarant gather holds ten.
  std::array<std::int64_t, kBlockColumns> cents_;
  Columns value_;               // the columns in held_
  std::uint64_t held_ = 0;      // columns on the rounding path
  std::uint64_t neg_zero_ = 0;  // columns of 0 cents that are a negative zero
};

// The label of a row of declarant `d`'s element; `single`: the list holds
// one declarant.
void PutLabel(FixedText<12>& label, int d, bool single, Labels labels) {
  if (labels == Labels::kFile) {
    const char digit = single ? '2' : static_cast<char>('0' + std::min(d + 1, 9));
    label = std::string_view(&digit, 1);
    return;
  }
  if (single) {
    label = "DECLAR";
    return;
  }
  switch (d) {
    case 0:
      label = "COMUN ";
      return;
    case 1:
      label = "DECLAR";
      return;
    case 2:
      label = "CONYUG";
      return;
    default: {
      char buf[16] = "HIJO ";
      const auto end = std::to_chars(buf + 5, buf + sizeof buf, d - 2).ptr;
      label = std::string_view(buf, static_cast<std::size_t>(end - buf));
    }
  }
}

void MakeRemainder(BlockRow& row, Key section, Labels labels) {
  if (section == kA) {
    const std::string_view head = row.text.view().substr(0, 31);
    char buf[kBlockTextWidth];
    std::fill_n(buf, kBlockTextWidth, ' ');
    std::copy(head.begin(), head.end(), buf);
    constexpr std::string_view kRest = "RESUMEN DE RESTO";
    std::copy(kRest.begin(), kRest.end(), buf + head.size());
    row.text = std::string_view(buf, kBlockTextWidth);
  } else {
    PutText60(row.text, kRemainderText);
  }
  row.code = "00";
  row.label = labels == Labels::kFile ? "0" : "RESUM.";
}

struct Selection {
  bool prefix = false;  // the query names a one-character prefix
  Key section = 0;      // its code, or the prefix character shifted to the high byte
  unsigned listed = 0;  // bit d: declarant d's elements are taken ("0" added for a spouse's view)
  bool single = false;  // the list the caller gave holds one declarant
  bool halve = false;   // common elements are taken at half
};

Selection Select(const BlockContext& ctx, const BlockQuery& q) {
  Selection s;
  s.prefix = q.section.size() == 1;
  s.section = s.prefix ? static_cast<Key>(static_cast<unsigned char>(q.section[0])) << 8
                       : SectionKey(q.section.substr(0, 2));
  for (char c : ctx.declarants)
    if (c >= '0' && c <= '9') s.listed |= 1u << (c - '0');
  s.single = ctx.declarants.size() == 1;
  if (ctx.family != nullptr && !ctx.family->MMENUDECLA.empty() &&
      ctx.family->MMENUDECLA[0] == '0' && (ctx.declarants == "1" || ctx.declarants == "2"))
    s.listed |= 1u;
  s.halve = s.single;
  return s;
}

// The section codes a kinds argument of two or more characters lists.
struct CodeList {
  std::array<Key, 16> keys{};
  std::size_t n = 0;
  bool any = true;  // no list: every code of the section
};

CodeList CodesOf(std::string_view kinds) {
  CodeList l;
  if (kinds.size() < 2) return l;
  l.any = false;
  for (std::size_t i = 0; i + 1 < kinds.size() && l.n < l.keys.size(); i += 2)
    l.keys[l.n++] = SectionKey(kinds.substr(i, 2));
  return l;
}

bool InSection(const tax::ElementRecord& e, const Selection& s, const CodeList& codes,
               std::string_view kinds) {
  const Key key = SectionKey(e.APARTADO);
  if (s.prefix) {
    if (e.APARTADO.empty() || static_cast<unsigned char>(e.APARTADO[0]) != s.section >> 8)
      return false;
  } else if (key != s.section) {
    return false;
  }
  if (codes.any) return true;
  for (std::size_t i = 0; i < codes.n; ++i)
    if (codes.keys[i] == key) return true;
  // A list longer than the table holds (never in practice) is read whole.
  for (std::size_t i = 2 * codes.keys.size(); i + 1 < kinds.size(); i += 2)
    if (SectionKey(kinds.substr(i, 2)) == key) return true;
  return false;
}

bool Listed(const Selection& s, int d) { return d >= 0 && d <= 9 && (s.listed >> d & 1) != 0; }

bool KeyBefore(const tax::ElementRecord* a, const tax::ElementRecord* b) {
  return SectionKey(a->APARTADO) < SectionKey(b->APARTADO);
}

// Calls `f` on the family's elements of the section in the order of
// RENTA17's second index (section, then as stored).
template <typename F>
void ForEachInSection(const BlockContext& ctx, const Selection& s, std::string_view kinds, F f) {
  const CodeList codes = CodesOf(kinds);
  if (ctx.ordered != nullptr) {
    // A one-character prefix spans every code that begins with it.
    const Key first = s.section;
    const Key last = s.prefix ? first | 0xFF : first;
    const auto& all = *ctx.ordered;
    auto it = std::lower_bound(
        all.begin(), all.end(), first,
        [](const tax::ElementRecord* e, Key k) { return SectionKey(e->APARTADO) < k; });
    for (; it != all.end() && SectionKey((*it)->APARTADO) <= last; ++it)
      if (InSection(**it, s, codes, kinds)) f(**it);
    return;
  }
  if (ctx.family == nullptr) return;
  if (!s.prefix) {
    // One code: the stored order is the index's.
    for (const tax::ElementRecord& e : ctx.family->elements)
      if (!e.IsWealth() && InSection(e, s, codes, kinds)) f(e);
    return;
  }
  std::vector<const tax::ElementRecord*> in;
  for (const tax::ElementRecord& e : ctx.family->elements)
    if (!e.IsWealth() && InSection(e, s, codes, kinds)) in.push_back(&e);
  std::stable_sort(in.begin(), in.end(), KeyBefore);
  for (const tax::ElementRecord* e : in) f(*e);
}

bool Wanted(const tax::ElementRecord& e, const BlockQuery& q, Gatherer g) {
  const Key section = SectionKey(e.APARTADO);
  if (q.kinds.size() == 1 && HasKinds(section) && !TakesKind(e, section, q.kinds[0], g))
    return false;
  if (g == Gatherer::kOnePage && !q.subkind.empty()) {
    if (section == kB && q.rows > 1) {
      if (q.subkind == "0" && e.Col(2) > 0) return false;
      if (q.subkind == "1" && e.Col(2) < 1) return false;
    }
    if (section == kD6 && e.TextAt(37) != q.subkind[0]) return false;
  }
  return true;
}

// Calls `f(n, e)` on the n-th element the one-page and paged gatherers
// take; counts the elements examined.  Returns how many were taken.
template <typename F>
int ForEachTaken(const BlockContext& ctx, const BlockQuery& q, const Selection& s, Gatherer g,
                 int* examined, F f) {
  int n = 0;
  ForEachInSection(ctx, s, q.kinds, [&](const tax::ElementRecord& e) {
    if (!Listed(s, e.DECLANUM)) return;
    if (examined != nullptr) ++*examined;
    if (Wanted(e, q, g)) f(++n, e);
  });
  return n;
}

void PutRow(BlockRow& r, const tax::ElementRecord& e, const Selection& s, Labels labels,
            Gatherer g) {
  PutCode(r.code, SectionKey(e.APARTADO));
  PutLabel(r.label, e.DECLANUM, s.single, labels);
  PutText60(r.text, e.TEXTO);
  PutColumns(r.col, e, g, s.halve && e.DECLANUM == 0);
}

int GatherOnePage(Block& b, const BlockContext& ctx, const BlockQuery& q, const Selection& s) {
  const int rows = std::clamp(q.rows, 1, kBlockRows);
  const bool many_b = q.section.size() >= 1 && SectionKey(q.section.substr(0, 2)) == kB && rows > 1;
  BlockRow& last = b.rows[rows - 1];
  CentsSum sum;  // the last row once it is a sum
  const int taken = ForEachTaken(ctx, q, s, Gatherer::kOnePage, &b.examined,
                                 [&](int n, const tax::ElementRecord& e) {
                                   if (n <= rows) {
                                     PutRow(b.rows[n - 1], e, s, ctx.labels, Gatherer::kOnePage);
                                     return;
                                   }
                                   // Every element beyond the page adds into the last row; a
                                   // share is not a sum, so the dwellings' column 4 goes.
                                   const bool halve = s.halve && e.DECLANUM == 0;
                                   if (n > rows + 1) {
                                     sum.Add(e, Gatherer::kOnePage, halve);
                                     if (many_b) sum.Zero(4);
                                     return;
                                   }
                                   AddElement(last.col, e, Gatherer::kOnePage, halve, false);
                                   if (many_b) last.col[3] = 0;
                                   MakeRemainder(last, SectionKey(e.APARTADO), ctx.labels);
                                   sum.Start(last.col);
                                 });
  if (taken > rows + 1) sum.Finish(last.col);
  return taken;
}

bool RemainderBelow(Key section);

int GatherPaged(Block& b, const BlockContext& ctx, const BlockQuery& q, const Selection& s,
                int subpage) {
  const int rows = std::clamp(q.rows, 1, kBlockRows - 1);
  const int skip = rows * (std::max(subpage, 1) - 1);
  bool remainder = false;
  // Whether the last row and the row below it are sums already (a prefix
  // mixes sections that sum into either).
  std::array<bool, 2> rounded{};
  std::array<CentsSum, 2> sums;  // those rows once they are sums
  const int taken = ForEachTaken(
      ctx, q, s, Gatherer::kPaged, &b.examined, [&](int n, const tax::ElementRecord& e) {
        if (n <= skip) return;
        if (n <= skip + rows) {
          PutRow(b.rows[n - skip - 1], e, s, ctx.labels, Gatherer::kPaged);
          return;
        }
        const Key section = SectionKey(e.APARTADO);
        const bool below = RemainderBelow(section);
        BlockRow& into = b.rows[below ? rows : rows - 1];
        if (!remainder && below) {
          PutRow(into, e, s, ctx.labels, Gatherer::kPaged);
        } else if (rounded[below]) {
          sums[below].Add(e, Gatherer::kPaged, s.halve && e.DECLANUM == 0);
        } else {
          AddElement(into.col, e, Gatherer::kPaged, s.halve && e.DECLANUM == 0, false);
          sums[below].Start(into.col);
          rounded[below] = true;
        }
        if (!remainder) {
          MakeRemainder(into, section, ctx.labels);
          remainder = true;
        }
      });
  for (int below = 0; below < 2; ++below)
    if (rounded[below]) sums[below].Finish(b.rows[below ? rows : rows - 1].col);
  return taken;
}

// One pass over the section for every declarant of the list (a list
// longer than a pass holds takes more passes, in order).  Returns the rows
// gathered; with `b` null only counts them.
int GatherPerDeclarant(Block* b, const BlockContext& ctx, const BlockQuery& q, int subpage) {
  const int rows = std::clamp(q.rows, 1, kBlockRows);
  const int skip = rows * (std::max(subpage, 1) - 1);
  const std::string_view list = ctx.declarants;
  const bool single = list.size() == 1;
  const bool couple_shares =
      ctx.family != nullptr && !ctx.family->MMENUDECLA.empty() && ctx.family->MMENUDECLA[0] == '0';
  const Selection s = Select(ctx, q);
  const char kind = q.kinds.size() == 1 ? q.kinds[0] : ' ';

  constexpr std::size_t kPass = 10;
  struct Person {
    int d = 0;
    int entry = 0;
    // The row keeps the code and text of the last element summed.
    const tax::ElementRecord* last = nullptr;
    CentsSum sum;  // cleared when the person is given a place in a pass
  };
  std::array<Person, kPass> people;
  int row_number = 0;
  for (std::size_t from = 0; from < list.size(); from += kPass) {
    std::size_t n = 0;
    for (std::size_t i = from; i < list.size() && i < from + kPass; ++i) {
      if (i == 0 && list[i] == '0') continue;
      Person& p = people[n++];
      p.d = list[i] - '0';
      p.entry = (single || list == "02") ? 1 : p.d;
      p.last = nullptr;
      p.sum.Clear();
    }
    if (n == 0) continue;
    ForEachInSection(ctx, s, q.kinds, [&](const tax::ElementRecord& e) {
      const Key section = SectionKey(e.APARTADO);
      for (std::size_t k = 0; k < n; ++k) {
        Person& p = people[k];
        const bool common = e.DECLANUM == 0 && (p.d == 1 || p.d == 2) && couple_shares;
        if (e.DECLANUM != p.d && !common) continue;
        if (kind != ' ' && !TakesDeclarantKind(e, section, kind, ctx.liq, p.entry)) continue;
        p.last = &e;
        if (b != nullptr) p.sum.Add(e, Gatherer::kPerDeclarant, e.DECLANUM == 0);
      }
    });
    for (std::size_t k = 0; k < n; ++k) {
      const Person& p = people[k];
      if (p.last == nullptr) continue;
      ++row_number;
      if (b == nullptr || row_number <= skip || row_number > skip + rows) continue;
      BlockRow& row = b->rows[row_number - skip - 1];
      PutCode(row.code, SectionKey(p.last->APARTADO));
      PutText60(row.text, p.last->TEXTO);
      PutLabel(row.label, p.d, single, ctx.labels);
      p.sum.Finish(row.col);
    }
  }
  return row_number;
}

int CeilDiv(int n, int rows) { return n <= 0 ? 0 : (n + rows - 1) / rows; }

bool RemainderBelow(Key section) {
  for (Key k : {kB, SectionKey("D1"), SectionKey("D2"), kD4, SectionKey("D5"), kD6, kE2, kE3,
                SectionKey("E5"), kF1, kF3, kF4, kJ4, kDC})
    if (section == k) return true;
  return false;
}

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
  std::string out(static_cast<std::size_t>(std::max(n, 0)), ' ');
  for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = TextAt(from + i);
  return out;
}

const BlockRow& Block::Row(int r) const {
  static const BlockRow kEmpty = [] {
    BlockRow r;
    BlankRow(r, Labels::kReview);
    return r;
  }();
  return r < 1 || r > kBlockRows ? kEmpty : rows[r - 1];
}

Block Gather(const BlockContext& ctx, const BlockQuery& query, Gatherer gatherer, int subpage) {
  Block b;  // its columns start at 0
  for (BlockRow& r : b.rows) BlankRow(r, ctx.labels);
  if (gatherer == Gatherer::kPerDeclarant) {
    b.taken = GatherPerDeclarant(&b, ctx, query, subpage);
    return b;
  }
  const Selection s = Select(ctx, query);
  b.taken = gatherer == Gatherer::kOnePage ? GatherOnePage(b, ctx, query, s)
                                           : GatherPaged(b, ctx, query, s, subpage);
  return b;
}

int CountSubpages(const BlockContext& ctx, const BlockQuery& query, Gatherer gatherer) {
  const int rows = std::max(query.rows, 1);
  if (gatherer == Gatherer::kPerDeclarant)
    return CeilDiv(GatherPerDeclarant(nullptr, ctx, query, 1), rows);
  const Selection s = Select(ctx, query);
  const int n =
      ForEachTaken(ctx, query, s, gatherer, nullptr, [](int, const tax::ElementRecord&) {});
  return gatherer == Gatherer::kOnePage ? (n > 0 ? 1 : 0) : CeilDiv(n, rows);
}

bool RemainderRowBelow(std::string_view section) {
  // Every activity section (the prefix "D" reads them together) keeps its
  // rows whole.
  if (section == "D") return true;
  return section.size() == 2 && RemainderBelow(SectionKey(section));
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
