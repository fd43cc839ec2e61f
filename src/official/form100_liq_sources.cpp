#include "official/form100_liq_sources.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/money.h"
#include "base/tax_year.h"
#include "base/text.h"

namespace libratex::official {
namespace {

using page::Value;

Value Num(double x) { return {false, {}, x}; }
Value Txt(std::string s) { return {true, std::move(s), 0}; }

// The whole numbers of "12+34+5" or "3,4": at most eight, the rest ignored.
struct Numbers {
  std::array<int, 8> n{};
  int count = 0;
};
Numbers ParseNumbers(std::string_view s) {
  Numbers out;
  while (!s.empty() && out.count < static_cast<int>(out.n.size())) {
    int x = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
    if (ec != std::errc{}) break;
    out.n[static_cast<std::size_t>(out.count++)] = x;
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    if (!s.empty()) s.remove_prefix(1);  // the separator
  }
  return out;
}

// The part of `name` after its first `n` dot-separated words.
std::string_view After(std::string_view name, int n) {
  for (int i = 0; i < n; ++i) {
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    name.remove_prefix(dot + 1);
  }
  return name;
}

double SumSlots(const LiqView& v, std::string_view list) {
  Numbers slots = ParseNumbers(list);
  double s = 0;
  for (int i = 0; i < slots.count; ++i) s += v.Liq(slots.n[static_cast<std::size_t>(i)]);
  return Round2(s);
}

// The state part of a deduction split half and half is the rounded half;
// the regional part is the rest, so the two always add up to the whole.
double StateHalf(double x) { return Round2(x * 0.5); }
double RegionalHalf(double x) { return Round2(x - StateHalf(x)); }

double OdBase(const LiqView& v, int position) { return v.result.liq.A_OD_BASE[position]; }

bool Blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Tax numbers are zero-filled on the left to nine characters; none is blank.
std::string Nif9(std::string_view nif) {
  nif = Trim(nif);
  if (nif.empty() || nif.size() >= 9) return std::string(nif);
  return std::string(9 - nif.size(), '0') + std::string(nif);
}

// The day count of an element column as DDMMYYYY.
std::string DayText(double day) {
  Date d = ElementDayToDate(day);
  if (d.empty()) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%04d", d.day, d.month, d.year);
  return buf;
}

// A dd-mm-yy date typed in an element text as DDMMYYYY (years below 50 are
// of this century).
std::string TypedDate(std::string_view ddmmyy) {
  if (ddmmyy.size() < 8 || ddmmyy[2] != '-' || ddmmyy[5] != '-') return {};
  std::string yy(ddmmyy.substr(6, 2));
  if (yy[0] < '0' || yy[0] > '9' || yy[1] < '0' || yy[1] > '9') return {};
  std::string century = yy < "50" ? "20" : "19";
  return std::string(ddmmyy.substr(0, 2)) + std::string(ddmmyy.substr(3, 2)) + century + yy;
}

// ---------------------------------------------------------------------------
// Page 17: the resulting quota, the payments on account, the result and the
// family deductions, one row of each kind per sub-page.
// ---------------------------------------------------------------------------

constexpr std::array<char, 5> kFamilyKinds{'1', '2', '3', '4', '5'};

const page::BlockRow& FamilyRow(const LiqView& v, char kind, int subpage) {
  const char kinds[2] = {kind, '\0'};
  return v.Block({"J4", 1, std::string_view(kinds, 1), {}}, page::Gatherer::kPaged, subpage).Row(1);
}

// "0" when nobody is named, "2" when the transfer's tax number is blank,
// else "1".
std::string TransferMark(const page::BlockRow& row, int nif_from) {
  if (Blank(row.TextPart(1, 10))) return "0";
  return Blank(row.TextPart(nif_from, 9)) ? "2" : "1";
}

Value FamilyBox(const LiqView& v, char kind, std::string_view what, int subpage) {
  const page::BlockRow& row = FamilyRow(v, kind, subpage);
  const bool named = !Blank(row.TextPart(1, 15));
  const bool first = subpage == 1;
  if (kind == '4' || kind == '5') {
    if (what == "nif") return Txt(Nif9(row.TextPart(32, 9)));
    const int slot = kind == '4' ? 218 : 219;
    return Num(first && !row.Empty() && !Blank(row.text) ? v.Liq(slot) : 0);
  }
  if (what == "nif") return Txt(Nif9(row.TextPart(32, 9)));
  if (what == "nombre") return Txt(row.TextPart(1, 15));
  if (what == "titulo") return Txt(row.TextPart(1, 30));
  if (what == "general" || what == "especial") {
    const char want = what == "general" ? '2' : '3';
    return Num(!Blank(row.text) && row.TextAt(31) == want ? 1 : 0);
  }
  if (what == "desde" || what == "hasta") {
    // The large-family title has no name of its own: its dates stand with
    // its number.
    bool dated = kind == '3' ? !Blank(row.TextPart(1, 30)) : named;
    if (!dated) return Num(0);
    return Txt(DayText(row.Col(what == "desde" ? 17 : 18)));
  }
  if (what == "personas") return Num(row.Col(kind == '3' ? 5 : 6));
  if (what == "marca1") return Txt(TransferMark(row, 41));
  if (what == "nif1") return Txt(Nif9(row.TextPart(41, 9)));
  if (what == "nif2") return Txt(Nif9(row.TextPart(50, 9)));
  if (what == "marca3") return Txt(TransferMark(row, 59));
  if (what == "nif3") return Txt(Nif9(row.TextPart(59, 9)));
  if (kind == '3') {
    const bool text = !Blank(row.text);
    if (what == "imp1") return Num(first && text ? v.Liq(214) : 0);
    if (what == "imp2") return Num(first && text ? v.Liq(215) : 0);
    if (what == "imp3") return Num(first ? v.Liq(216) : 0);
    if (what == "imp4") return Num(first ? v.Liq(217) : 0);
    return Num(0);
  }
  if (what == "imp1") return Num(named ? row.Col(1) : 0);
  if (what == "imp2") return Num(named ? row.Col(2) : 0);
  return Num(0);
}

Value Page17(const LiqView& v, std::string_view name, int subpage) {
  const bool first = subpage == 1;
  if (name == "0552") return Num(first ? SumSlots(v, "134+133+136+137+76+77+138+139") : 0);
  if (name.substr(0, 2) == "t.") return Num(first ? SumSlots(v, name.substr(2)) : 0);
  if (name.size() > 5 && name.substr(0, 3) == "j4.")
    return FamilyBox(v, name[3], After(name, 2), subpage);
  return Num(0);
}

// ---------------------------------------------------------------------------
// Page 18: the regional share of the quota and the complementary return.
// ---------------------------------------------------------------------------

Value Page18(const LiqView& v, std::string_view name) {
  const double regional = v.Liq(133);
  const double double_taxation = StateHalf(v.Liq(75) + v.Liq(140));
  const double earlier = v.Liq(143);
  if (name == "0621") return Num(regional);
  if (name == "0622") return Num(double_taxation);
  if (name == "0625") return Num(regional - double_taxation);
  if (name == "0626") return Num(earlier > 0 ? earlier : 0);
  if (name == "0627") return Num(earlier < 0 ? -earlier : 0);
  if (name == "0630")
    return Num(earlier != 0 && v.own != nullptr ? Round2(v.own->Number("CUOTA")) : 0);
  return Num(0);
}

// ---------------------------------------------------------------------------
// Pages 19 and 20: the deductions of section OD with their bases and halves.
// ---------------------------------------------------------------------------

// "b.<OD base>.<slot>.<rate in ten-thousandths>": the base that gave the
// deduction of the slot.
Value DeductionBase(const LiqView& v, std::string_view spec) {
  Numbers n = ParseNumbers(spec);
  if (n.count != 3) return Num(0);
  const double deduction = v.Liq(n.n[1]);
  if (deduction == 0) return Num(0);
  return Num(page::BaseOfDeduction(OdBase(v, n.n[0]), deduction, n.n[2] / 10000.0));
}

// The OD rows of the return, one element a row (the sixth holds the rest).
const page::Block& OdRows(const LiqView& v) {
  return v.Block({"OD", 6, {}, {}}, page::Gatherer::kOnePage, 1);
}

// The n-th (1-based) OD row whose column `base` is not 0, or null.
const page::BlockRow* OdRowWith(const LiqView& v, int base, int n) {
  const page::Block& b = OdRows(v);
  for (int r = 1; r <= page::kBlockRows; ++r) {
    const page::BlockRow& row = b.Row(r);
    if (row.Empty() || row.Col(base) == 0) continue;
    if (--n == 0) return &row;
  }
  return nullptr;
}

// The first OD row of the dwelling (bases 2 to 4).
const page::BlockRow* DwellingRow(const LiqView& v) {
  const page::Block& b = OdRows(v);
  for (int r = 1; r <= page::kBlockRows; ++r) {
    const page::BlockRow& row = b.Row(r);
    if (!row.Empty() && row.Col(2) + row.Col(3) + row.Col(4) != 0) return &row;
  }
  return nullptr;
}

// A counterpart's identity: his tax number (text 21-30), or the foreign
// identity written as the description (text 1-12) when there is none.
Value Counterpart(const page::BlockRow* row, bool mark, int description_length) {
  if (row == nullptr) return mark ? Num(0) : Txt("");
  std::string nif(Trim(row->TextPart(21, 10)));
  if (mark) return Num(nif.empty() && !Blank(row->TextPart(1, description_length)) ? 1 : 0);
  if (!nif.empty()) return Txt(Nif9(nif));
  return Txt(std::string(Trim(row->TextPart(1, description_length))));
}

Value OdBox(const LiqView& v, std::string_view what) {
  if (what == "pagado") {
    const page::Block& b = OdRows(v);
    double s = 0;
    for (int r = 1; r <= page::kBlockRows; ++r) {
      const page::BlockRow& row = b.Row(r);
      if (!row.Empty() && row.Col(2) + row.Col(3) + row.Col(4) != 0) s += row.Col(30);
    }
    return Num(s);
  }
  const page::BlockRow* home = DwellingRow(v);
  if (what == "nif") return Txt(home != nullptr ? Nif9(home->TextPart(21, 10)) : "");
  if (what == "fecha") return Txt(home != nullptr ? TypedDate(home->TextPart(13, 8)) : "");
  if (what == "prestamo")
    return Txt(home != nullptr && home->TextAt(59) == '1' ? home->TextPart(31, 20) : "");
  if (what == "porcentaje") return Num(home != nullptr ? Round2(home->Col(29)) * 100 : 0);
  // The companies (base 5) and the landlords (base 6), two of each.
  const int base = what.substr(0, 3) == "ent" ? 5 : 6;
  const int n = what.size() > 3 && what[3] == '2' ? 2 : 1;
  const page::BlockRow* row = OdRowWith(v, base, n);
  std::string_view part = what.size() > 5 ? what.substr(5) : std::string_view{};
  if (part == "nif") return Counterpart(row, false, 12);
  if (part == "ext") return Counterpart(row, true, 12);
  if (row == nullptr) return Num(0);
  return Num(base == 5 ? row->Col(5) : row->Col(30));
}

Value Page19And20(const LiqView& v, std::string_view name) {
  if (name.substr(0, 2) == "b.") return DeductionBase(v, name.substr(2));
  if (name.substr(0, 2) == "h.") return Num(StateHalf(SumSlots(v, name.substr(2))));
  if (name.substr(0, 2) == "r.") return Num(RegionalHalf(SumSlots(v, name.substr(2))));
  if (name.substr(0, 2) == "s.") return Num(SumSlots(v, name.substr(2)));
  if (name.substr(0, 3) == "od.") return OdBox(v, name.substr(3));
  if (name.substr(0, 3) == "ob.") return Num(OdBase(v, ParseNumbers(name.substr(3)).n[0]));
  return Num(0);
}

// ---------------------------------------------------------------------------
// Pages 21 and 22: each entry of the deduction sections as entered, applied
// and left to apply.
// ---------------------------------------------------------------------------

Value Page21And22(const LiqView& v, std::string_view name) {
  const tax::Liquidation& liq = v.result.liq;
  const int n = ParseNumbers(After(name, 1)).n[0];
  if (name.substr(0, 4) == "sdo.") return Num(liq.A_DED_SDO[n]);
  if (name.substr(0, 4) == "apl.") return Num(liq.A_DED_APL[n]);
  if (name.substr(0, 2) == "p.") return Num(Round2(liq.A_DED_SDO[n] - liq.A_DED_APL[n]));
  return Page19And20(v, name);
}

// ---------------------------------------------------------------------------
// Pages 23 to 27: the regional deductions of the return's region; every
// other region's boxes are 0.  Page 28: their counterparts.
// ---------------------------------------------------------------------------

// The entered DA column c, summed over the return's elements.
double DaColumn(const LiqView& v, int c) {
  if (c >= 1 && c <= 26) return OdBase(v, 16 + c);
  if (c == 27) return OdBase(v, 43);
  return 0;
}

// "da.<region>.<columns>" or "da.<region>.t" (the region's total).
Value Regional(const LiqView& v, std::string_view spec) {
  Numbers region = ParseNumbers(spec);
  if (region.count == 0 || region.n[0] != v.Region()) return Num(0);
  std::string_view cols = After(spec, 1);
  if (cols == "t") return Num(Round2(v.Liq(89) + v.Liq(90)));
  Numbers n = ParseNumbers(cols);
  double s = 0;
  for (int i = 0; i < n.count; ++i) s += DaColumn(v, n.n[static_cast<std::size_t>(i)]);
  return Num(Round2(s));
}

// The DA column that holds each region's rent deduction (0: none).
int RentColumn(int region) {
  switch (region) {
    case 1:
    case 9:
      return 2;
    case 2:
    case 3:
      return 8;
    case 4:
      return 4;
    case 5:
      return 13;
    case 6:
      return 1;
    case 7:
      return 10;
    case 8:
      return 9;
    case 10:
      return 3;
    case 11:
    case 12:
      return 5;
    case 17:
      return 12;
    default:
      return 0;
  }
}

const page::Block& DaRows(const LiqView& v) {
  return v.Block({"DA", 6, {}, {}}, page::Gatherer::kOnePage, 1);
}

// The n-th DA row (1-based) that paid a landlord (column 29), or null.
const page::BlockRow* LandlordRow(const LiqView& v, int n) {
  const page::Block& b = DaRows(v);
  for (int r = 1; r <= page::kBlockRows; ++r) {
    const page::BlockRow& row = b.Row(r);
    if (row.Empty() || row.Col(29) == 0) continue;
    if (--n == 0) return &row;
  }
  return nullptr;
}

double DaRowsSum(const LiqView& v, int c) {
  const page::Block& b = DaRows(v);
  double s = 0;
  for (int r = 1; r <= page::kBlockRows; ++r)
    if (!b.Row(r).Empty()) s += b.Row(r).Col(c);
  return Round2(s);
}

Value Page28(const LiqView& v, std::string_view name) {
  if (name == "total") return Num(DaRowsSum(v, 29));
  if (name == "derecho") return Num(DaRowsSum(v, 30));
  if (name == "deduccion") return Num(DaColumn(v, RentColumn(v.Region())));
  const int n = name.size() > 3 && name[3] == '2' ? 2 : 1;
  const page::BlockRow* row = LandlordRow(v, n);
  std::string_view part = After(name, 1);
  if (part == "nif") return Counterpart(row, false, 20);
  if (part == "ext") return Counterpart(row, true, 20);
  return Num(row != nullptr ? row->Col(29) : 0);
}

// ---------------------------------------------------------------------------
// Page 01: the dwellings (real-estate elements with a situation, column 6)
// and the landlord of a rented one.
// ---------------------------------------------------------------------------

// The couple's dwellings are gathered together for either spouse; a child
// filing on his own has only his.
std::string_view DwellingDeclarants(const LiqView& v) {
  return v.declarant <= 2 ? std::string_view("012") : std::string_view(v.Declarants());
}

const page::Block& Dwellings(const LiqView& v) {
  return v.Block({"B ", 6, "2", {}}, page::Gatherer::kOnePage, 1, DwellingDeclarants(v));
}

Value DwellingBox(const LiqView& v, std::string_view name) {
  const page::Block& b = Dwellings(v);
  if (name.substr(0, 4) == "arr.") {
    // The gathered rows keep 60 characters of text and the landlord's
    // number stands at 61-70: the element itself is read, the first rented
    // dwelling in the gatherer's order.
    const std::string_view who = DwellingDeclarants(v);
    for (const tax::ElementRecord& e : v.family.elements) {
      if (e.APARTADO != "B " || e.Col(6) != 3) continue;
      if (who.find(static_cast<char>('0' + e.DECLANUM)) == std::string_view::npos) continue;
      std::string nif(Trim(e.TEXTO.size() > 60 ? std::string_view(e.TEXTO).substr(60, 10) : ""));
      if (name == "arr.nif") return Txt(Nif9(nif));
      std::string id = e.TEXTO.size() > 22 ? e.TEXTO.substr(22, 20) : std::string();
      return Txt(nif.empty() ? std::string(Trim(id)) : std::string());
    }
    return Txt("");
  }
  const int r = name.size() > 3 ? name[3] - '0' : 0;  // "vivN.x"
  const std::string_view what = After(name, 1);
  const page::BlockRow& row = b.Row(r <= 6 ? r : 0);
  if (row.Empty()) {
    if (what == "tit") return Num(r == 1 ? 4 : 0);
    return what == "ref" ? Txt("") : Num(0);
  }
  if (what == "tit") return Num(row.Col(6));
  if (what == "sit") return Num(row.Col(7));
  if (what == "ref") return Txt(row.Col(7) < 3 ? row.TextPart(3, 20) : "");
  // The shares as percentages with two decimals: the common dwelling's half
  // in both; the return's own declarant's share first, the other spouse's
  // second.  A child files alone: his dwellings are his own.
  const double share = row.Col(4) != 0 ? row.Col(4) : row.Col(23);
  const int label = row.label.empty() ? 0 : row.label[0] - '0';
  const bool alone = DwellingDeclarants(v).size() == 1;
  const bool common = !alone && label == 1;
  const bool own = alone || label - 1 == v.declarant || (v.declarant == 0 && label == 2);
  double first = 0, second = 0;
  if (common) {
    first = second = Round2(share / 2);
  } else if (own) {
    first = share;
  } else {
    second = share;
  }
  return Num(Round2((what == "pct1" ? first : second) * 100));
}

}  // namespace

LiqView::LiqView(const tax::FamilySnapshot& family_, const tax::DeclarationResult& result_,
                 const tax::ListaRecord* own_, const tax::ListaRecord* family_record_,
                 int declarant_)
    : family(family_),
      result(result_),
      own(own_),
      family_record(family_record_),
      declarant(declarant_),
      declarants_(declarant_ == 0 ? family_.MMENUDECLA : std::to_string(declarant_)) {
  for (const tax::ElementRecord& e : family.elements) {
    if (e.IsWealth()) continue;
    std::string code = e.APARTADO;
    code.resize(2, ' ');
    if (!HasSection(code)) sections_ += code;
  }
}

int LiqView::Region() const {
  double region = own != nullptr ? own->Number("COMUNIDAD") : 0;
  if (region == 0 && family_record != nullptr) region = family_record->Number("COMUNIDAD");
  return static_cast<int>(region);
}

page::BlockContext LiqView::Context(std::string_view declarants) const {
  return page::BlockContext{&family, declarants, &result.liq, page::Labels::kFile};
}

const page::Block& LiqView::Block(const page::BlockQuery& q, page::Gatherer g, int subpage,
                                  std::string_view declarants) const {
  // Most families have no element of most sections: nothing to gather.
  static const page::Block kNone;
  if (!HasSection(q.section)) return kNone;
  if (declarants.empty()) declarants = declarants_;
  for (const Cached& c : blocks_)
    if (c.section == q.section && c.kinds == q.kinds && c.rows == q.rows && c.gatherer == g &&
        c.subpage == subpage && c.declarants == declarants)
      return c.block;
  blocks_.push_back(Cached{std::string(q.section),
                           std::string(q.kinds),
                           std::string(declarants),
                           q.rows,
                           g,
                           subpage,
                           {}});
  Cached& c = blocks_.back();
  c.block = page::Gather(Context(c.declarants), q, g, subpage);
  return c.block;
}

int LiqView::Subpages(const page::BlockQuery& q, page::Gatherer g) const {
  return HasSection(q.section) ? page::CountSubpages(Context(declarants_), q, g) : 0;
}

bool LiqView::HasSection(std::string_view section) const {
  for (std::size_t i = 0; i + 1 < sections_.size(); i += 2)
    if (std::string_view(sections_).substr(i, section.size()) == section) return true;
  return false;
}

Value LiqPageValue(const LiqView& v, int file_page, std::string_view name, int subpage) {
  switch (file_page) {
    case 17:
      return Page17(v, name, subpage);
    case 18:
      return Page18(v, name);
    case 19:
    case 20:
      return Page19And20(v, name);
    case 21:
    case 22:
      return Page21And22(v, name);
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
      return name.substr(0, 3) == "da." ? Regional(v, name.substr(3)) : Num(0);
    case 28:
      return Page28(v, name);
    case 1:
      return DwellingBox(v, name);
    default:
      return Num(0);
  }
}

int Page17Subpages(const LiqView& v) {
  int most = 1;
  for (char kind : kFamilyKinds) {
    const char kinds[2] = {kind, '\0'};
    most = std::max(most,
                    v.Subpages({"J4", 1, std::string_view(kinds, 1), {}}, page::Gatherer::kPaged));
  }
  return most;
}

bool Page28Wanted(const LiqView& v) {
  for (std::string_view box : {"total", "derecho", "deduccion", "arr1.imp", "arr2.imp"})
    if (LiqPageValue(v, 28, box, 1).number != 0) return true;
  return false;
}

}  // namespace libratex::official
