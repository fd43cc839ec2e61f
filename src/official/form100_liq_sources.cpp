#include "official/form100_liq_sources.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>
#include <optional>

#include "base/money.h"
#include "base/tax_year.h"
#include "base/text.h"
#include "tax/apportion.h"
#include "tax/sections.h"

namespace libratex::official {
namespace {

using page::Value;

constexpr int kFirstCarryYear = 2012;
constexpr int kCarryYears = 5;        // 2012 to 2016
constexpr int kCarryBlockCount = 13;  // kCarryBlocks
constexpr int kVariants = 4;          // tax::Variant
constexpr int kKeptSubpages = 99;     // carry-forward facts kept by sub-page

// The pending amount and the applied amount of a year on a person's row.
struct CarryYear {
  double pending = 0, applied = 0;
};

// What the boxes of one carry-forward block share on one sub-page.
struct CarryFacts {
  bool ready = false;
  const page::BlockRow* row = nullptr;
  int person = 0;       // the row's person index, 0 for an empty row
  bool silent = false;  // a welfare person with nothing of the block to carry
  double this_year = 0;
  std::array<CarryYear, kCarryYears> years{};
};

// The per-declarant gatherer lays each person's row out alike whatever the
// rows a sub-page takes, and counts every person on every sub-page: the
// first sub-page of nine rows holds the rows of the first nine sub-pages.
page::BlockQuery AllPersons(const page::BlockQuery& q) {
  return {q.section, page::kBlockRows, q.kinds, q.subkind};
}

// Page 18's amounts, one set a return.
struct ResultFacts {
  double regional = 0, double_taxation = 0, earlier = 0, stored = 0, own = 0, rest = 0;
  const tax::ElementRecord* dc = nullptr;
  bool rectifies = false, suspends = false;
};

}  // namespace

struct LiqView::Memo {
  std::array<std::optional<tax::Provision>, kVariants> given;
  std::array<std::optional<tax::ApportionPersons>, kVariants> persons;
  std::array<std::vector<CarryFacts>, kCarryBlockCount> carry;  // by sub-page
  CarryFacts carry_scratch;                                     // a sub-page outside the lists
  std::optional<ResultFacts> result;
  std::optional<int> region;
};

namespace {

Value Num(double x) { return {false, {}, x}; }
Value Txt(std::string s) { return {true, std::move(s), 0}; }

// A section code as the element order sorts it: its two characters,
// blank-padded, as one number.
unsigned SectionKeyOf(std::string_view code) {
  const auto at = [&code](std::size_t i) {
    return i < code.size() ? static_cast<unsigned>(static_cast<unsigned char>(code[i]))
                           : unsigned{' '};
  };
  return at(0) << 8 | at(1);
}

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

double SumSlots(const LiqView& v, const Numbers& slots) {
  double s = 0;
  for (int i = 0; i < slots.count; ++i) s += v.Liq(slots.n[static_cast<std::size_t>(i)]);
  return Round2(s);
}

double SumSlots(const LiqView& v, std::string_view list) { return SumSlots(v, ParseNumbers(list)); }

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

// Whether the row's text is blank at [from, from + n) (1-based; blank
// beyond its end), read in place.
bool BlankPart(const page::BlockRow& row, int from, int n) {
  for (int i = from; i < from + n; ++i)
    if (row.TextAt(i) != ' ') return false;
  return true;
}

// "0" when nobody is named, "2" when the transfer's tax number is blank,
// else "1".
std::string TransferMark(const page::BlockRow& row, int nif_from) {
  if (BlankPart(row, 1, 10)) return "0";
  return BlankPart(row, nif_from, 9) ? "2" : "1";
}

// The boxes of a family-deduction row, in the order of kFamilyBoxes; any
// other name is kFamilyOther.
enum FamilyWhat {
  kFamNif,
  kFamNombre,
  kFamTitulo,
  kFamGeneral,
  kFamEspecial,
  kFamDesde,
  kFamHasta,
  kFamPersonas,
  kFamMarca1,
  kFamNif1,
  kFamNif2,
  kFamMarca3,
  kFamNif3,
  kFamImp1,
  kFamImp2,
  kFamImp3,
  kFamImp4,
  kFamilyOther,
};
constexpr std::string_view kFamilyBoxes[] = {
    "nif",  "nombre", "titulo", "general", "especial", "desde", "hasta", "personas", "marca1",
    "nif1", "nif2",   "marca3", "nif3",    "imp1",     "imp2",  "imp3",  "imp4",
};
static_assert(std::size(kFamilyBoxes) == kFamilyOther);

int FamilyWhatOf(std::string_view what) {
  for (std::size_t i = 0; i < std::size(kFamilyBoxes); ++i)
    if (kFamilyBoxes[i] == what) return static_cast<int>(i);
  return kFamilyOther;
}

Value FamilyBox(const LiqView& v, char kind, int what, int subpage) {
  const page::BlockRow& row = FamilyRow(v, kind, subpage);
  const bool named = !BlankPart(row, 1, 15);
  const bool first = subpage == 1;
  if (kind == '4' || kind == '5') {
    if (what == kFamNif) return Txt(Nif9(row.TextPart(32, 9)));
    const int slot = kind == '4' ? 218 : 219;
    return Num(first && !row.Empty() && !Blank(row.text) ? v.Liq(slot) : 0);
  }
  if (what == kFamNif) return Txt(Nif9(row.TextPart(32, 9)));
  if (what == kFamNombre) return Txt(row.TextPart(1, 15));
  if (what == kFamTitulo) return Txt(row.TextPart(1, 30));
  if (what == kFamGeneral || what == kFamEspecial) {
    const char want = what == kFamGeneral ? '2' : '3';
    return Num(!Blank(row.text) && row.TextAt(31) == want ? 1 : 0);
  }
  if (what == kFamDesde || what == kFamHasta) {
    // The large-family title has no name of its own: its dates stand with
    // its number.
    bool dated = kind == '3' ? !BlankPart(row, 1, 30) : named;
    if (!dated) return Num(0);
    return Txt(DayText(row.Col(what == kFamDesde ? 17 : 18)));
  }
  if (what == kFamPersonas) return Num(row.Col(kind == '3' ? 5 : 6));
  if (what == kFamMarca1) return Txt(TransferMark(row, 41));
  if (what == kFamNif1) return Txt(Nif9(row.TextPart(41, 9)));
  if (what == kFamNif2) return Txt(Nif9(row.TextPart(50, 9)));
  if (what == kFamMarca3) return Txt(TransferMark(row, 59));
  if (what == kFamNif3) return Txt(Nif9(row.TextPart(59, 9)));
  if (kind == '3') {
    const bool text = !Blank(row.text);
    if (what == kFamImp1) return Num(first && text ? v.Liq(214) : 0);
    if (what == kFamImp2) return Num(first && text ? v.Liq(215) : 0);
    if (what == kFamImp3) return Num(first ? v.Liq(216) : 0);
    if (what == kFamImp4) return Num(first ? v.Liq(217) : 0);
    return Num(0);
  }
  if (what == kFamImp1) return Num(named ? row.Col(1) : 0);
  if (what == kFamImp2) return Num(named ? row.Col(2) : 0);
  return Num(0);
}

Value Page17(const LiqView& v, std::string_view name, int subpage) {
  const bool first = subpage == 1;
  if (name == "0552") return Num(first ? SumSlots(v, "134+133+136+137+76+77+138+139") : 0);
  if (name.substr(0, 2) == "t.") return Num(first ? SumSlots(v, name.substr(2)) : 0);
  if (name.size() > 5 && name.substr(0, 3) == "j4.")
    return FamilyBox(v, name[3], FamilyWhatOf(After(name, 2)), subpage);
  return Num(0);
}

// ---------------------------------------------------------------------------
// Page 18: the regional share of the quota, the complementary return or the
// rectification asked for, and one spouse's suspension of his payment
// against the other's refund.
// ---------------------------------------------------------------------------

std::string Account(const tax::ElementRecord* account) {
  return account != nullptr ? "ES" + account->TEXTO.substr(0, 22) : std::string();
}

const ResultFacts& ResultFactsOf(const LiqView& v) {
  std::optional<ResultFacts>& memo = v.Shared().result;
  if (memo) return *memo;
  ResultFacts& f = memo.emplace();
  f.regional = v.Liq(133);
  f.double_taxation = StateHalf(v.Liq(75) + v.Liq(140));
  f.earlier = v.Liq(143);
  f.dc = ComplementaryElement(v.family, v.declarant);
  // Reason "0" asks for the rectification of the return filed; any other
  // reason files a complementary one.
  f.rectifies = f.dc != nullptr && f.dc->TextAt(33) == '0';
  f.stored = v.own != nullptr ? Round2(v.own->Number("CUOTA")) : 0;
  // Suspension: the spouse who pays suspends what the other gives up of his
  // refund; each return keeps the rest.
  f.suspends = (v.declarant == 1 || v.declarant == 2) && v.family_record != nullptr &&
               Trim(v.family_record->Text("SUSPENDE")) == "+";
  f.own = Round2(v.Liq(220));
  f.rest = f.suspends
               ? OfficialResult(v.family, v.result, v.own, v.family_record, v.declarant, false)
               : f.own;
  return f;
}

Value Page18(const LiqView& v, std::string_view name) {
  const ResultFacts& f = ResultFactsOf(v);
  const double regional = f.regional;
  const double double_taxation = f.double_taxation;
  const double earlier = f.earlier;
  const tax::ElementRecord* dc = f.dc;
  const bool rectifies = f.rectifies;
  const double stored = f.stored;
  if (name == "0621") return Num(regional);
  if (name == "0622") return Num(double_taxation);
  if (name == "0625") return Num(regional - double_taxation);
  const std::string_view set = name.substr(0, 4);
  if (set == "0626" || set == "0627" || set == "0630" || set == "0631" || set == "0632" ||
      set == "0635") {
    const bool rectification_box = set == "0631" || set == "0632" || set == "0635";
    if (rectification_box != rectifies) return Num(0);
    if (set == "0626" || set == "0631") return Num(earlier > 0 ? earlier : 0);
    if (set == "0627" || set == "0632") return Num(earlier < 0 ? -earlier : 0);
    return Num(earlier != 0 || rectifies ? stored : 0);
  }
  if (name == "0636") {
    if (!rectifies) return Num(0);
    const std::string_view receipt = dc->TEXTO.size() > 33
                                         ? Trim(std::string_view(dc->TEXTO).substr(33, 13))
                                         : std::string_view{};
    double n = 0;
    for (char c : receipt) {
      if (c < '0' || c > '9') break;
      n = n * 10 + (c - '0');
    }
    return Num(n);
  }
  // The refund a rectification asks for goes to the declarant's account.
  if (name == "0637")
    return Txt(rectifies && stored < 0 ? Account(OfficialBankAccount(v.family, v.declarant)) : "");
  const bool suspends = f.suspends;
  const double own = f.own;
  const double rest = f.rest;
  if (name == "0643") return Num(suspends && own > 0 ? Round2(own - rest) : 0);
  if (name == "0645.ingreso") return Num(suspends && own > 0 ? rest : 0);
  if (name == "0644") return Num(suspends && own < 0 ? Round2(rest - own) : 0);
  if (name == "0645.devolucion") return Num(suspends && own < 0 ? -rest : 0);
  if (name == "0646")
    return Txt(suspends && own < 0 && rest < 0 ? Account(OfficialBankAccount(v.family, v.declarant))
                                               : "");
  return Num(0);
}

// ---------------------------------------------------------------------------
// Pages 19 and 20: the deductions of section OD with their bases and halves.
// ---------------------------------------------------------------------------

// "b.<OD base>.<slot>.<rate in ten-thousandths>": the base that gave the
// deduction of the slot.
Value DeductionBase(const LiqView& v, const Numbers& n) {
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
  if (name.substr(0, 2) == "b.") return DeductionBase(v, ParseNumbers(name.substr(2)));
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
Value RegionalOf(const LiqView& v, int region, bool total, const Numbers& n) {
  if (region != v.Region()) return Num(0);
  if (total) return Num(Round2(v.Liq(89) + v.Liq(90)));
  double s = 0;
  for (int i = 0; i < n.count; ++i) s += DaColumn(v, n.n[static_cast<std::size_t>(i)]);
  return Num(Round2(s));
}

Value Regional(const LiqView& v, std::string_view spec) {
  Numbers region = ParseNumbers(spec);
  if (region.count == 0) return Num(0);
  std::string_view cols = After(spec, 1);
  return RegionalOf(v, region.n[0], cols == "t", ParseNumbers(cols));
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
// Pages 14 and 15: the welfare reductions by person.  "pp.<v>.<n>.<what>":
// variant v (g general, d disabled persons' plans, w protected wealth, s
// sportsmen), the variant's first or second contributor n, and what: "tit"
// his digit, "nif" the disabled person's number, "kK" his contribution of
// the variant's K-th kind, "dado" what the apportioning gave him in all.
// The layout lists each variant's kinds in the apportioning's own order.
// ---------------------------------------------------------------------------

// The apportioning of a variant and its two persons, once a return.
const tax::Provision& GivenOf(const LiqView& v, tax::Variant variant) {
  const auto i = static_cast<std::size_t>(variant);
  if (i >= kVariants) {
    static thread_local tax::Provision other;
    other = tax::Apportion(v.result.liq, variant);
    return other;
  }
  std::optional<tax::Provision>& given = v.Shared().given[i];
  if (!given) given = tax::Apportion(v.result.liq, variant);
  return *given;
}

tax::ApportionPersons PersonsOf(const LiqView& v, tax::Variant variant) {
  const auto i = static_cast<std::size_t>(variant);
  if (i >= kVariants) return tax::PersonsOf(v.result.liq, variant);
  std::optional<tax::ApportionPersons>& persons = v.Shared().persons[i];
  if (!persons) persons = tax::PersonsOf(v.result.liq, variant);
  return *persons;
}

bool VariantOf(char code, tax::Variant* out) {
  switch (code) {
    case 'g':
      *out = tax::Variant::kGeneral;
      return true;
    case 'd':
      *out = tax::Variant::kDisabled;
      return true;
    case 'w':
      *out = tax::Variant::kProtectedWealth;
      return true;
    case 's':
      *out = tax::Variant::kSportsmen;
      return true;
    default:
      return false;
  }
}

// The file digit of person index `person` (1-based, the position of his
// digit in the return's declarant list): "2" on a return of one person,
// else his declarant digit plus one, as the gathered rows are labelled.
std::string PersonDigit(const LiqView& v, int person) {
  const std::string& list = v.result.declarants;
  if (person < 1 || person > static_cast<int>(list.size())) return "0";
  if (list.size() == 1) return "2";
  return std::string(1, static_cast<char>(list[static_cast<std::size_t>(person - 1)] + 1));
}

// The disabled person's number (J1 text 46-55) of the first element of the
// person's with contributions of the variant.
std::string DisabledNif(const LiqView& v, int person, tax::Variant variant) {
  const std::string& list = v.result.declarants;
  if (person < 1 || person > static_cast<int>(list.size())) return {};
  const int d = list[static_cast<std::size_t>(person - 1)] - '0';
  const std::string_view nif = tax::ContributionsPerson(v.family, d, variant);
  return nif.empty() ? std::string() : Nif9(nif);
}

// What a person's welfare box reads: "tit", "nif", "dado", "k<K>" his
// contribution of the K-th kind (1-9); anything else is 0.
enum PlanWhat { kPlanTit, kPlanNif, kPlanGiven, kPlanKind, kPlanOther };

// The box and, for kPlanKind, the kind's index; false for a name whose
// kind is no digit (read by name).
bool PlanWhatOf(std::string_view what, PlanWhat* out, int* kind) {
  *kind = 0;
  if (what == "tit") {
    *out = kPlanTit;
  } else if (what == "nif") {
    *out = kPlanNif;
  } else if (what == "dado") {
    *out = kPlanGiven;
  } else if (what.size() == 2 && what[0] == 'k') {
    if (what[1] < '1' || what[1] > '9') return false;
    *out = kPlanKind;
    *kind = what[1] - '1';
  } else {
    *out = kPlanOther;
  }
  return true;
}

Value PlanBoxOf(const LiqView& v, tax::Variant variant, bool second, PlanWhat what, int kind) {
  const tax::Liquidation& liq = v.result.liq;
  const tax::ApportionPersons persons = PersonsOf(v, variant);
  const int person = second ? persons.second : persons.first;
  if (person == 0) return what == kPlanNif ? Txt("") : Num(0);
  if (what == kPlanTit) return Txt(PersonDigit(v, person));
  if (what == kPlanNif) return Txt(DisabledNif(v, person, variant));
  if (what == kPlanGiven) {
    const tax::Provision& given = GivenOf(v, variant);
    double s = 0;
    for (int k = 0; k < tax::KindCount(variant); ++k) {
      const tax::ApportionKind& kind_of = tax::KindOf(variant, k);
      s += given[second ? kind_of.second_entry : kind_of.first_entry];
    }
    return Num(Round2(s));
  }
  if (what == kPlanKind) return Num(tax::Contribution(liq, variant, kind, person));
  return Num(0);
}

Value PlanBox(const LiqView& v, std::string_view spec) {
  tax::Variant variant{};
  if (spec.size() < 5 || !VariantOf(spec[0], &variant)) return Num(0);
  const std::string_view what = After(spec, 2);
  const bool second = spec[2] == '2';
  PlanWhat box{};
  int kind = 0;
  if (PlanWhatOf(what, &box, &kind)) return PlanBoxOf(v, variant, second, box, kind);
  const tax::ApportionPersons persons = PersonsOf(v, variant);
  const int person = second ? persons.second : persons.first;
  return Num(person == 0 ? 0 : tax::Contribution(v.result.liq, variant, what[1] - '1', person));
}

// ---------------------------------------------------------------------------
// Page 15's compensatory pensions and annuities by payee ("pc.<1|2>.<what>"):
// the first two J2 rows of the return with the payer's digit, the payee's
// number (J text 46-55), whether it is a foreign one, and the amount.
// ---------------------------------------------------------------------------

// A Spanish tax number: eight digits and a letter, or a letter, seven
// digits and a letter or digit.
bool SpanishNif(std::string_view nif) {
  if (nif.size() != 9) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  for (std::size_t i = 1; i < 8; ++i)
    if (!digit(nif[i])) return false;
  if (digit(nif[0])) return letter(nif[8]);
  return letter(nif[0]) && (letter(nif[8]) || digit(nif[8]));
}

// What a payee's box reads: "tit", "nif", "ext", "imp"; anything else is 0.
enum PayeeWhat { kPayeeTit, kPayeeNif, kPayeeExt, kPayeeImp, kPayeeOther };

PayeeWhat PayeeWhatOf(std::string_view what) {
  if (what == "tit") return kPayeeTit;
  if (what == "nif") return kPayeeNif;
  if (what == "ext") return kPayeeExt;
  return what == "imp" ? kPayeeImp : kPayeeOther;
}

// `r`: the J2 row, 1 or 2 (0 reads the empty row).
Value PensionRowBox(const LiqView& v, int r, PayeeWhat what) {
  const page::Block& b = v.Block({"J2", 3, {}, {}}, page::Gatherer::kOnePage, 1);
  const page::BlockRow& row = b.Row(r);
  if (row.Empty()) return what == kPayeeNif ? Txt("") : Num(0);
  if (what == kPayeeTit) return Txt(std::string(Trim(row.label)));
  namespace j2 = tax::col::J2;
  if (what == kPayeeImp) return Num(Round2(row.Col(j2::kPension) + row.Col(j2::kAnnuity)));
  if (what == kPayeeOther) return Num(0);
  const std::string number(Trim(row.TextPart(46, 10)));
  const std::string nif = Nif9(number);
  if (what == kPayeeNif) return Txt(number.empty() || SpanishNif(nif) ? nif : number);
  return Num(!number.empty() && !SpanishNif(nif) ? 1 : 0);
}

int PayeeRow(std::string_view spec) {
  const int n = spec.empty() ? 0 : spec[0] - '0';
  return n == 1 || n == 2 ? n : 0;
}

Value PensionBox(const LiqView& v, std::string_view spec) {
  return PensionRowBox(v, PayeeRow(spec), PayeeWhatOf(After(spec, 1)));
}

// ---------------------------------------------------------------------------
// Pages 29 to 31: what earlier years left to offset or reduce, by person,
// with what this return applies and what is left for later years.  Each
// block gathers one person a sub-page; "cf.<block>.<what>" names a box:
// "tit" the person's digit, "nif" the disabled person's number, "p<year>"
// pending at the start of 2017, "a<year>" applied in this return, "l<year>"
// left for later years, "2017" this year's own amount carried forward,
// "c<N>" column N as entered (the reinvestments), "orden" the property's
// number.
// ---------------------------------------------------------------------------

// One carry-forward block: where its rows come from and which columns hold
// each year's pending amount.
struct CarryBlock {
  std::string_view code;
  std::string_view section;
  char kind;
  // Column of each year 2012..2016 (0: the year has none); the savings
  // balances keep a second column for the subordinated debt of 2013-2014.
  std::array<int, kCarryYears> col;
  std::array<int, kCarryYears> col2;
  // Welfare blocks: the variant, the kind of excess it applies and the
  // kind of this year's contributions.
  bool welfare;
  tax::Variant variant;
  int excess_kind;
  int year_kind;
};

constexpr CarryBlock kCarryBlocks[] = {
    {"bg", "F4", '6', {0, 23, 24, 25, 26}, {}, false, {}, 0, 0},
    {"ga", "F4", '7', {0, 11, 12, 13, 14}, {0, 15, 16, 0, 0}, false, {}, 0, 0},
    {"rc", "F4", '8', {0, 17, 18, 19, 20}, {0, 21, 22, 0, 0}, false, {}, 0, 0},
    {"bl", "F4", '9', {0, 27, 28, 29, 30}, {}, false, {}, 0, 0},
    {"rv", "F5", '1', {}, {}, false, {}, 0, 0},
    {"re", "F5", '2', {}, {}, false, {}, 0, 0},
    {"rt", "F5", '3', {}, {}, false, {}, 0, 0},
    {"pg", "J1", '4', {2, 3, 4, 5, 6}, {}, true, tax::Variant::kGeneral, 0, 2},
    {"pd", "J1", '7', {0, 8, 9, 10, 11}, {}, true, tax::Variant::kGeneral, 1, 3},
    {"dp", "J1", '9', {14, 15, 16, 17, 18}, {}, true, tax::Variant::kDisabled, 0, 2},
    {"dr", "J1", 'P', {20, 21, 22, 23, 24}, {}, true, tax::Variant::kDisabled, 1, 3},
    {"pp", "J1", '0', {0, 26, 27, 28, 29}, {}, true, tax::Variant::kProtectedWealth, 0, 1},
    {"dep", "J1", 'M', {31, 32, 33, 34, 35}, {}, true, tax::Variant::kSportsmen, 0, 1},
};

const CarryBlock* CarryBlockOf(std::string_view code) {
  for (const CarryBlock& b : kCarryBlocks)
    if (b.code == code) return &b;
  return nullptr;
}

page::BlockQuery CarryQuery(const CarryBlock& b) {
  return {b.section, 1, std::string_view(&b.kind, 1), {}};
}

const page::BlockRow& CarryRow(const LiqView& v, const CarryBlock& b, int subpage) {
  if (subpage >= 1 && subpage <= page::kBlockRows)
    return v.Block(AllPersons(CarryQuery(b)), page::Gatherer::kPerDeclarant, 1).Row(subpage);
  return v.Block(CarryQuery(b), page::Gatherer::kPerDeclarant, subpage).Row(1);
}

// The person index (position in the return's declarant list) of a
// gathered row, from its label; 0 for an empty row.
int PersonOfRow(const LiqView& v, const page::BlockRow& row) {
  if (row.Empty()) return 0;
  const std::string& list = v.result.declarants;
  if (list.size() == 1) return 1;
  const char label = row.label.empty() ? ' ' : row.label[0];
  const std::size_t at = list.find(static_cast<char>(label - 1));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// The amounts this return applies of each pool of earlier-year balances:
// the offsetting takes each pool whole, so what it applied is shared out
// oldest year first, and within a year person by person.
struct Pool {
  int cols[2];     // the pool's columns, oldest year first
  double applied;  // what the return applied of the pool
};

// Applied amount of column `col` for person row `subpage` of block `b`.
double AppliedOfColumn(const LiqView& v, const CarryBlock& b, int col, int subpage) {
  auto slots = [&](std::initializer_list<int> list) {
    double s = 0;
    for (int n : list) s += v.Liq(n);
    return Round2(s);
  };
  Pool pools[4] = {};
  int count = 0;
  if (b.code == "bg") {
    pools[count++] = {{23, 26}, slots({tax::kApplied145OnGains, tax::kApplied145OnIncome})};
  } else if (b.code == "bl") {
    pools[count++] = {{27, 30}, slots({tax::kPriorNegativeLiquidable})};
  } else if (b.code == "ga") {
    pools[count++] = {{11, 12}, slots({tax::kPriorSavingsF4Col11_12})};
    pools[count++] = {{15, 16}, slots({tax::kApplied185OnGains, tax::kApplied185OnIncome})};
    pools[count++] = {{13, 13}, slots({tax::kApplied146OnGains, tax::kApplied146OnIncome})};
    pools[count++] = {{14, 14}, slots({tax::kApplied221OnGains, tax::kApplied221OnIncome})};
  } else if (b.code == "rc") {
    pools[count++] = {{17, 18}, slots({tax::kPriorSavingsF4Col17_18})};
    pools[count++] = {{21, 22}, slots({tax::kApplied186OnIncome, tax::kApplied186OnGains})};
    pools[count++] = {{19, 19}, slots({tax::kApplied152OnIncome, tax::kApplied152OnGains})};
    pools[count++] = {{20, 20}, slots({tax::kApplied222OnIncome, tax::kApplied222OnGains})};
  }
  const int persons = v.Subpages(CarryQuery(b), page::Gatherer::kPerDeclarant);
  for (int i = 0; i < count; ++i) {
    const Pool& pool = pools[i];
    if (col < pool.cols[0] || col > pool.cols[1]) continue;
    double left = pool.applied;
    for (int c = pool.cols[0]; c <= pool.cols[1]; ++c) {
      for (int s = 1; s <= persons; ++s) {
        const double pending = std::max(CarryRow(v, b, s).Col(c), 0.0);
        const double taken = std::min(pending, std::max(left, 0.0));
        left = Round2(left - taken);
        if (c == col && s == subpage) return Round2(taken);
      }
    }
  }
  return 0;
}

// What the apportioning gave person `person` of kind `kind` of `variant`.
double Given(const LiqView& v, tax::Variant variant, int kind, int person) {
  const tax::ApportionPersons persons = PersonsOf(v, variant);
  if (person == 0 || (person != persons.first && person != persons.second)) return 0;
  const tax::ApportionKind& k = tax::KindOf(variant, kind);
  return GivenOf(v, variant)[person == persons.first ? k.first_entry : k.second_entry];
}

CarryYear CarryOf(const LiqView& v, const CarryBlock& b, int year, int subpage) {
  CarryYear out;
  const int y = year - kFirstCarryYear;
  if (y < 0 || y >= kCarryYears) return out;
  const page::BlockRow& row = CarryRow(v, b, subpage);
  if (row.Empty()) return out;
  const std::size_t i = static_cast<std::size_t>(y);
  out.pending = Round2(row.Col(b.col[i]) + (b.col2[i] != 0 ? row.Col(b.col2[i]) : 0));
  if (!b.welfare) {
    out.applied = Round2(AppliedOfColumn(v, b, b.col[i], subpage) +
                         (b.col2[i] != 0 ? AppliedOfColumn(v, b, b.col2[i], subpage) : 0));
    return out;
  }
  // What the person was given of the excess goes to his oldest years first.
  double left = Given(v, b.variant, b.excess_kind, PersonOfRow(v, row));
  for (std::size_t k = 0; k < i; ++k) left = Round2(left - std::max(row.Col(b.col[k]), 0.0));
  out.applied = std::clamp(left, 0.0, std::max(out.pending, 0.0));
  return out;
}

// This year's own amount that later years may still use: the negative
// balances and bases of 2017 the return could not offset, and the
// contributions of 2017 the reduction did not take.  The balances belong
// to the return and stand on its first sub-page.
double CarryOf2017(const LiqView& v, const CarryBlock& b, int subpage) {
  if (b.welfare) {
    const page::BlockRow& row = CarryRow(v, b, subpage);
    const int person = PersonOfRow(v, row);
    if (person == 0) return 0;
    const double paid = tax::Contribution(v.result.liq, b.variant, b.year_kind, person);
    return std::max(Round2(paid - Given(v, b.variant, b.year_kind, person)), 0.0);
  }
  if (subpage != 1) return 0;
  if (b.code == "bg") {
    const double balance = SumSlots(v, "91+92+182") - v.Liq(tax::kGeneralLosses);
    return balance < 0 ? std::max(Round2(-balance - v.Liq(tax::kGeneralLossOnIncome)), 0.0) : 0;
  }
  if (b.code == "ga") {
    const double balance = Round2(v.Liq(tax::kSavingsGains) - v.Liq(tax::kSavingsLosses));
    return balance < 0 ? std::max(Round2(-balance - v.Liq(tax::kGainsLossOnIncome)), 0.0) : 0;
  }
  if (b.code == "rc") {
    const double income = SumSlots(v, "11+161+183");
    return income < 0 ? std::max(Round2(-income - v.Liq(tax::kIncomeLossOnGains)), 0.0) : 0;
  }
  if (b.code == "bl") {
    const double base = v.Liq(tax::kGeneralLiquidableBase);
    return base < 0 ? -base : 0;
  }
  return 0;
}

// The block's row on the sub-page with its years, worked out once: the
// applied amounts share pools out over every person of the block, and the
// welfare ones apportion the contributions.
const CarryFacts& CarryFactsOf(const LiqView& v, const CarryBlock& b, int subpage) {
  LiqView::Memo& memo = v.Shared();
  std::vector<CarryFacts>& list = memo.carry[static_cast<std::size_t>(&b - kCarryBlocks)];
  CarryFacts* f = &memo.carry_scratch;
  if (subpage >= 1 && subpage <= kKeptSubpages) {
    if (list.size() < static_cast<std::size_t>(subpage))
      list.resize(static_cast<std::size_t>(subpage));
    f = &list[static_cast<std::size_t>(subpage - 1)];
    if (f->ready) return *f;
  }
  const page::BlockRow& row = CarryRow(v, b, subpage);
  f->row = &row;
  f->person = PersonOfRow(v, row);
  f->this_year = CarryOf2017(v, b, subpage);
  bool carries = f->this_year != 0;
  for (std::size_t i = 0; i < b.col.size(); ++i)
    if (b.col[i] != 0 && row.Col(b.col[i]) != 0) carries = true;
  f->silent = b.welfare && !row.Empty() && !carries;
  for (int y = 0; y < kCarryYears; ++y)
    f->years[static_cast<std::size_t>(y)] = CarryOf(v, b, kFirstCarryYear + y, subpage);
  f->ready = f != &memo.carry_scratch;
  return *f;
}

// The interest and upkeep of rented property pending from earlier years:
// one property a sub-page, column 22 applying its years oldest first.
Value PropertyInterest(const LiqView& v, std::string_view what, int subpage) {
  const page::BlockRow& row = v.Block({"B ", 1, "5", {}}, page::Gatherer::kPaged, subpage).Row(1);
  if (row.Empty()) return Num(0);
  namespace b = tax::col::B;
  if (what == "tit") return Txt(std::string(Trim(row.label)));
  if (what == "orden") return Num(subpage);
  if (what == "2017") return Num(row.Col(b::kInterestUpkeepLeft));
  const int year = ParseNumbers(what.substr(1)).n[0];
  const int y = year - 2013;
  if (y < 0 || y > 3) return Num(0);
  const double pending = row.Col(b::kPendingFirst + y);
  double left = row.Col(b::kPendingApplied);
  for (int k = 0; k < y; ++k) left = Round2(left - std::max(row.Col(b::kPendingFirst + k), 0.0));
  const double applied = std::clamp(left, 0.0, std::max(pending, 0.0));
  if (what[0] == 'p') return Num(pending);
  if (what[0] == 'a') return Num(applied);
  return Num(Round2(pending - applied));
}

// What a carry-forward box reads of its block's row: "tit", "nif",
// "2017", "c<N>" a column, "p/a/l<year>" a year; anything else is 0.
enum CarryWhat {
  kCarryTit,
  kCarryNif,
  kCarryThisYear,
  kCarryColumn,
  kCarryPending,
  kCarryApplied,
  kCarryLeft,
  kCarryNothing
};

// The kind of box `what` names and its number (the column, or the year's
// index from 2012).
std::pair<CarryWhat, int> CarryWhatOf(std::string_view what) {
  if (what == "tit") return {kCarryTit, 0};
  if (what == "nif") return {kCarryNif, 0};
  if (what == "2017") return {kCarryThisYear, 0};
  if (what.size() >= 2 && what[0] == 'c') {
    const int col = ParseNumbers(what.substr(1)).n[0];
    // Columns outside the row read 0 whichever they are.
    return {kCarryColumn, col >= 1 && col <= page::kBlockColumns ? col : 0};
  }
  if (what.size() != 5) return {kCarryNothing, 0};
  const int year = ParseNumbers(what.substr(1)).n[0] - kFirstCarryYear;
  if (year < 0 || year >= kCarryYears) return {kCarryNothing, 0};
  switch (what[0]) {
    case 'p':
      return {kCarryPending, year};
    case 'a':
      return {kCarryApplied, year};
    case 'l':
      return {kCarryLeft, year};
    default:
      return {kCarryNothing, 0};
  }
}

Value CarryBoxOf(const LiqView& v, const CarryBlock& b, CarryWhat what, int n, int subpage) {
  const CarryFacts& f = CarryFactsOf(v, b, subpage);
  const page::BlockRow& row = *f.row;
  // The welfare kinds gather a person for columns beyond the block's own
  // (a general excess in column 2 or 3): a person with nothing of this
  // block to carry is not named on it.
  if (f.silent) return what == kCarryNif ? Txt("") : Num(0);
  const CarryYear& y = f.years[static_cast<std::size_t>(n) % kCarryYears];
  switch (what) {
    case kCarryTit:
      if (!row.Empty()) return Txt(std::string(Trim(row.label)));
      // A balance of 2017 alone still needs somebody to carry it.
      return Txt(f.this_year != 0 ? PersonDigit(v, 1) : "0");
    case kCarryNif:
      return Txt(f.person != 0 ? DisabledNif(v, f.person, b.variant) : "");
    case kCarryThisYear:
      return Num(f.this_year);
    case kCarryColumn:
      return Num(row.Col(n));
    case kCarryPending:
      return Num(y.pending);
    case kCarryApplied:
      return Num(y.applied);
    case kCarryLeft:
      return Num(Round2(y.pending - y.applied));
    default:
      return Num(0);
  }
}

Value CarryBox(const LiqView& v, std::string_view spec, int subpage) {
  const std::size_t dot = spec.find('.');
  if (dot == std::string_view::npos) return Num(0);
  const std::string_view code = spec.substr(0, dot);
  const std::string_view what = spec.substr(dot + 1);
  if (code == "ii") return PropertyInterest(v, what, subpage);
  const CarryBlock* b = CarryBlockOf(code);
  if (b == nullptr) return Num(0);
  const auto [kind, n] = CarryWhatOf(what);
  return CarryBoxOf(v, *b, kind, n, subpage);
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

// What a dwelling row's box reads: "tit", "sit", "ref", "pct1"; any other
// name reads the second share.
enum DwellingWhat { kHomeTit, kHomeSit, kHomeRef, kHomePct1, kHomeSecond };

DwellingWhat DwellingWhatOf(std::string_view what) {
  if (what == "tit") return kHomeTit;
  if (what == "sit") return kHomeSit;
  if (what == "ref") return kHomeRef;
  return what == "pct1" ? kHomePct1 : kHomeSecond;
}

Value DwellingRowBox(const LiqView& v, int r, DwellingWhat what);

Value DwellingBox(const LiqView& v, std::string_view name) {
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
  return DwellingRowBox(v, r, DwellingWhatOf(After(name, 1)));
}

Value DwellingRowBox(const LiqView& v, int r, DwellingWhat what) {
  const page::Block& b = Dwellings(v);
  const page::BlockRow& row = b.Row(r <= 6 ? r : 0);
  if (row.Empty()) {
    if (what == kHomeTit) return Num(r == 1 ? 4 : 0);
    return what == kHomeRef ? Txt("") : Num(0);
  }
  if (what == kHomeTit) return Num(row.Col(6));
  if (what == kHomeSit) return Num(row.Col(7));
  if (what == kHomeRef) return Txt(row.Col(7) < 3 ? row.TextPart(3, 20) : "");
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
  return Num(Round2((what == kHomePct1 ? first : second) * 100));
}

// ---------------------------------------------------------------------------
// Codes: a box's name read once into what it reads (Op, the top byte) and
// two numbers (a byte and sixteen bits).  Lists of slots or columns are kept
// once in a table of their own; the boxes of the colder pages keep their
// whole name in another and are read by it.
// ---------------------------------------------------------------------------

enum class Op : uint8_t {
  kNone,           // not bound
  kZero,           // the number 0 whatever the return
  kNamed,          // a: the page, b: the kept name
  kTotal,          // the slots summed, on the first sub-page only
  kSum,            // the slots summed
  kHalf,           // the state half of the slots summed
  kRegionalHalf,   // the regional half of the slots summed
  kBase,           // b: "<OD base>.<slot>.<rate>" kept as a list
  kEntered,        // b: the entry of A_DED_SDO
  kApplied,        // b: the entry of A_DED_APL
  kLeft,           // b: the entry's rest to apply
  kFamily,         // a: the kind, b: FamilyWhat
  kResult,         // b: the name's place in kResultBoxes
  kCarry,          // a: the block, b: CarryWhat and its number
  kDwelling,       // a: the row, b: DwellingWhat
  kRegional,       // a: the region, b: the DA columns
  kRegionalTotal,  // a: the region
  kPlan,           // a: the variant, b: second person, PlanWhat, kind
  kPayee,          // a: the J2 row, b: PayeeWhat
};

constexpr BoxCode Code(Op op, int a = 0, int b = 0) {
  return static_cast<BoxCode>(op) << 24 | static_cast<BoxCode>(a & 0xff) << 16 |
         static_cast<BoxCode>(b & 0xffff);
}

constexpr std::string_view kResultBoxes[] = {
    "0621", "0622", "0625",         "0626", "0627",
    "0630", "0631", "0632",         "0635", "0636",
    "0637", "0643", "0645.ingreso", "0644", "0645.devolucion",
    "0646",
};

// The lists and names bound so far.  Binding appends under the lock; a code
// handed out names an entry that is never written again, so reading by code
// takes no lock.
constexpr int kListCapacity = 1024;
constexpr int kNameCapacity = 4096;
struct Kept {
  std::mutex lock;
  int lists = 0, names = 0;
  std::array<Numbers, kListCapacity> list;
  std::array<std::string, kNameCapacity> name;
};
Kept& KeptBoxes() {
  static Kept kept;
  return kept;
}

bool SameNumbers(const Numbers& a, const Numbers& b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count; ++i)
    if (a.n[static_cast<std::size_t>(i)] != b.n[static_cast<std::size_t>(i)]) return false;
  return true;
}

// A list as sixteen bits: one number below 0x8000 stands for itself, any
// other list for its place in the table (high bit set); -1 when full.
int ListRef(const Numbers& n) {
  if (n.count == 1 && n.n[0] >= 0 && n.n[0] < 0x8000) return n.n[0];
  Kept& kept = KeptBoxes();
  std::lock_guard<std::mutex> hold(kept.lock);
  for (int i = 0; i < kept.lists; ++i)
    if (SameNumbers(kept.list[static_cast<std::size_t>(i)], n)) return 0x8000 | i;
  if (kept.lists == kListCapacity) return -1;
  kept.list[static_cast<std::size_t>(kept.lists)] = n;
  return 0x8000 | kept.lists++;
}

Numbers ListOf(int ref) {
  if ((ref & 0x8000) == 0) {
    Numbers one;
    one.n[0] = ref;
    one.count = 1;
    return one;
  }
  return KeptBoxes().list[static_cast<std::size_t>(ref & 0x7fff)];
}

BoxCode ListCode(Op op, const Numbers& n) {
  const int ref = ListRef(n);
  return ref < 0 ? 0 : Code(op, 0, ref);
}

BoxCode NamedCode(int file_page, std::string_view name) {
  Kept& kept = KeptBoxes();
  std::lock_guard<std::mutex> hold(kept.lock);
  for (int i = 0; i < kept.names; ++i)
    if (kept.name[static_cast<std::size_t>(i)] == name) return Code(Op::kNamed, file_page, i);
  if (kept.names == kNameCapacity) return 0;
  kept.name[static_cast<std::size_t>(kept.names)] = std::string(name);
  return Code(Op::kNamed, file_page, kept.names++);
}

// Pages 19 to 22 (the deduction annexes), as Page19And20 and Page21And22
// read them.
BoxCode BindDeduction(int file_page, std::string_view name) {
  if (file_page == 21 || file_page == 22) {
    const int n = ParseNumbers(After(name, 1)).n[0];
    const bool entry =
        name.substr(0, 4) == "sdo." || name.substr(0, 4) == "apl." || name.substr(0, 2) == "p.";
    if (entry && (n < 0 || n > 0xffff)) return NamedCode(file_page, name);
    if (name.substr(0, 4) == "sdo.") return Code(Op::kEntered, 0, n);
    if (name.substr(0, 4) == "apl.") return Code(Op::kApplied, 0, n);
    if (name.substr(0, 2) == "p.") return Code(Op::kLeft, 0, n);
  }
  if (name.substr(0, 2) == "b.") {
    const Numbers n = ParseNumbers(name.substr(2));
    return n.count != 3 ? Code(Op::kZero) : ListCode(Op::kBase, n);
  }
  if (name.substr(0, 2) == "h.") return ListCode(Op::kHalf, ParseNumbers(name.substr(2)));
  if (name.substr(0, 2) == "r.") return ListCode(Op::kRegionalHalf, ParseNumbers(name.substr(2)));
  if (name.substr(0, 2) == "s.") return ListCode(Op::kSum, ParseNumbers(name.substr(2)));
  if (name.substr(0, 3) == "od." || name.substr(0, 3) == "ob.") return NamedCode(file_page, name);
  return Code(Op::kZero);
}

BoxCode BindCarry(int file_page, std::string_view name) {
  if (name.substr(0, 3) != "cf.") return Code(Op::kZero);
  const std::string_view spec = name.substr(3);
  const std::size_t dot = spec.find('.');
  if (dot == std::string_view::npos) return Code(Op::kZero);
  const std::string_view code = spec.substr(0, dot);
  if (code == "ii") return NamedCode(file_page, name);
  const CarryBlock* b = CarryBlockOf(code);
  if (b == nullptr) return Code(Op::kZero);
  const auto [what, n] = CarryWhatOf(spec.substr(dot + 1));
  return Code(Op::kCarry, static_cast<int>(b - kCarryBlocks), what | n << 4);
}

BoxCode BindRegional(int file_page, std::string_view name) {
  if (name.substr(0, 3) != "da.") return Code(Op::kZero);
  const std::string_view spec = name.substr(3);
  const Numbers region = ParseNumbers(spec);
  if (region.count == 0) return Code(Op::kZero);
  if (region.n[0] < 0 || region.n[0] > 0xff) return NamedCode(file_page, name);
  const std::string_view cols = After(spec, 1);
  if (cols == "t") return Code(Op::kRegionalTotal, region.n[0]);
  const int ref = ListRef(ParseNumbers(cols));
  return ref < 0 ? 0 : Code(Op::kRegional, region.n[0], ref);
}

BoxCode BindWelfare(int file_page, std::string_view name) {
  if (name.substr(0, 3) == "pc.") {
    const std::string_view spec = name.substr(3);
    return Code(Op::kPayee, PayeeRow(spec), PayeeWhatOf(After(spec, 1)));
  }
  if (name.substr(0, 3) != "pp.") return Code(Op::kZero);
  const std::string_view spec = name.substr(3);
  tax::Variant variant{};
  if (spec.size() < 5 || !VariantOf(spec[0], &variant)) return Code(Op::kZero);
  PlanWhat what{};
  int kind = 0;
  if (!PlanWhatOf(After(spec, 2), &what, &kind)) return NamedCode(file_page, name);
  const int second = spec[2] == '2' ? 1 : 0;
  return Code(Op::kPlan, static_cast<int>(variant), second | what << 1 | kind << 4);
}

BoxCode BindBox(int file_page, std::string_view name) {
  switch (file_page) {
    case 1: {
      if (name.substr(0, 3) != "viv") return NamedCode(file_page, name);
      const int r = name.size() > 3 ? name[3] - '0' : 0;
      if (r < 0) return NamedCode(file_page, name);
      return Code(Op::kDwelling, r <= 6 ? r : 0, DwellingWhatOf(After(name, 1)));
    }
    case 17:
      if (name == "0552")
        return ListCode(Op::kTotal, ParseNumbers("134+133+136+137+76+77+138+139"));
      if (name.substr(0, 2) == "t.") return ListCode(Op::kTotal, ParseNumbers(name.substr(2)));
      if (name.size() > 5 && name.substr(0, 3) == "j4.")
        return Code(Op::kFamily, static_cast<unsigned char>(name[3]), FamilyWhatOf(After(name, 2)));
      return Code(Op::kZero);
    case 18:
      for (std::size_t i = 0; i < std::size(kResultBoxes); ++i)
        if (kResultBoxes[i] == name) return Code(Op::kResult, 0, static_cast<int>(i));
      return NamedCode(file_page, name);
    case 19:
    case 20:
    case 21:
    case 22:
      return BindDeduction(file_page, name);
    case 29:
    case 30:
    case 31:
      return BindCarry(file_page, name);
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
      return BindRegional(file_page, name);
    case 14:
    case 15:
      return BindWelfare(file_page, name);
    default:
      return NamedCode(file_page, name);
  }
}

}  // namespace

const std::vector<const tax::ElementRecord*>& ElementOrder::Elements() const {
  if (!ready_) {
    ordered_ = page::OrderedElements(*family_);
    for (const tax::ElementRecord* e : ordered_) {
      const unsigned k = SectionKeyOf(e->APARTADO);
      if (sections_.empty() || sections_.back() != k) sections_.push_back(k);
    }
    ready_ = true;
  }
  return ordered_;
}

bool ElementOrder::MayHave(std::string_view section) const {
  if (section.empty() || section.size() > 2) return true;
  Elements();
  const unsigned first =
      section.size() == 1 ? SectionKeyOf(section) & 0xFF00u : SectionKeyOf(section);
  const unsigned last = section.size() == 1 ? first | 0xFFu : first;
  const auto it = std::lower_bound(sections_.begin(), sections_.end(), first);
  return it != sections_.end() && *it <= last;
}

LiqView::LiqView(const tax::FamilySnapshot& family_, const tax::DeclarationResult& result_,
                 const tax::ListaRecord* own_, const tax::ListaRecord* family_record_,
                 int declarant_, const ElementOrder* order)
    : family(family_),
      result(result_),
      own(own_),
      family_record(family_record_),
      declarant(declarant_),
      declarants_(declarant_ == 0 ? family_.MMENUDECLA : std::to_string(declarant_)),
      order_(order != nullptr && &order->Family() == &family_ ? order : nullptr),
      own_order_(family_) {}

LiqView::LiqView(LiqView&&) noexcept = default;
LiqView::~LiqView() = default;

LiqView::Memo& LiqView::Shared() const {
  if (!memo_) memo_ = std::make_unique<Memo>();
  return *memo_;
}

int LiqView::Region() const {
  std::optional<int>& memo = Shared().region;
  if (memo) return *memo;
  double region = own != nullptr ? own->Number("COMUNIDAD") : 0;
  if (region == 0 && family_record != nullptr) region = family_record->Number("COMUNIDAD");
  return *(memo = static_cast<int>(region));
}

page::BlockContext LiqView::Context(std::string_view declarants) const {
  return page::BlockContext{&family, declarants, &result.liq, page::Labels::kFile,
                            &Order().Elements()};
}

namespace {

// A block query in one number, so a return's cached blocks are found
// without comparing their texts: the section's two characters, the kind's
// one, the rows, the gatherer, the sub-page and up to five declarant
// digits.  0 for a query that does not pack (compared whole instead).
uint64_t BlockKey(const page::BlockQuery& q, page::Gatherer g, int subpage,
                  std::string_view declarants) {
  if (q.section.size() > 2 || q.kinds.size() > 1 || !q.subkind.empty() || q.rows < 0 ||
      q.rows > 15 || subpage < 0 || subpage >= 4096 || declarants.size() > 5)
    return 0;
  uint64_t key = uint64_t{1} << 62;
  for (std::size_t i = 0; i < q.section.size(); ++i)
    key |= uint64_t{static_cast<unsigned char>(q.section[i])} << (8 * i);
  if (!q.kinds.empty()) key |= uint64_t{static_cast<unsigned char>(q.kinds[0])} << 16;
  key |= static_cast<uint64_t>(q.rows) << 24;
  key |= static_cast<uint64_t>(g) << 28;
  key |= static_cast<uint64_t>(subpage) << 30;
  for (std::size_t i = 0; i < declarants.size(); ++i) {
    const int digit = declarants[i] - '0';
    if (digit < 0 || digit > 9) return 0;
    key |= static_cast<uint64_t>(digit + 1) << (42 + 4 * i);
  }
  return key;
}

}  // namespace

const page::Block& LiqView::Block(const page::BlockQuery& q, page::Gatherer g, int subpage,
                                  std::string_view declarants) const {
  // Most families have no element of most sections: nothing to gather.
  static const page::Block kNone;
  if (declarants.empty()) declarants = declarants_;
  const uint64_t key = BlockKey(q, g, subpage, declarants);
  if (key != 0) {
    for (const auto& [k, block] : by_key_)
      if (k == key) return *block;
    if (!Order().MayHave(q.section)) {
      by_key_.emplace_back(key, &kNone);
      return kNone;
    }
  } else {
    if (!Order().MayHave(q.section)) return kNone;
    for (const Cached& c : blocks_)
      if (c.key == 0 && c.subpage == subpage && c.rows == q.rows && c.gatherer == g &&
          c.section == q.section && c.kinds == q.kinds && c.declarants == declarants)
        return c.block;
  }
  blocks_.push_back(Cached{key,
                           std::string(q.section),
                           std::string(q.kinds),
                           std::string(declarants),
                           q.rows,
                           g,
                           subpage,
                           {}});
  Cached& c = blocks_.back();
  c.block = page::Gather(Context(c.declarants), q, g, subpage);
  if (key != 0) by_key_.emplace_back(key, &c.block);
  return c.block;
}

int LiqView::Subpages(const page::BlockQuery& q, page::Gatherer g) const {
  if (!Order().MayHave(q.section)) return 0;
  if (g == page::Gatherer::kOnePage) return page::CountSubpages(Context(declarants_), q, g);
  // The first sub-page's block counts every element, or person, taken; the
  // pages read that block anyway.
  const page::BlockQuery& whole = g == page::Gatherer::kPerDeclarant ? AllPersons(q) : q;
  const int taken = Block(whole, g, 1).taken;
  const int rows = std::max(q.rows, 1);
  return taken <= 0 ? 0 : (taken + rows - 1) / rows;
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
    case 29:
    case 30:
    case 31:
      return name.substr(0, 3) == "cf." ? CarryBox(v, name.substr(3), subpage) : Num(0);
    case 1:
      return DwellingBox(v, name);
    case 14:
    case 15:
      if (name.substr(0, 3) == "pc.") return PensionBox(v, name.substr(3));
      return name.substr(0, 3) == "pp." ? PlanBox(v, name.substr(3)) : Num(0);
    default:
      return Num(0);
  }
}

BoxCode BindLiqBox(int file_page, std::string_view name) {
  return LiqPageAnswers(file_page, name) ? BindBox(file_page, name) : 0;
}

Value LiqBox(const LiqView& v, int file_page, BoxCode code, int subpage) {
  const int a = static_cast<int>(code >> 16 & 0xff);
  const int b = static_cast<int>(code & 0xffff);
  switch (static_cast<Op>(code >> 24)) {
    case Op::kNamed:
      return LiqPageValue(v, a, KeptBoxes().name[static_cast<std::size_t>(b)], subpage);
    case Op::kTotal:
      return Num(subpage == 1 ? SumSlots(v, ListOf(b)) : 0);
    case Op::kSum:
      return Num(SumSlots(v, ListOf(b)));
    case Op::kHalf:
      return Num(StateHalf(SumSlots(v, ListOf(b))));
    case Op::kRegionalHalf:
      return Num(RegionalHalf(SumSlots(v, ListOf(b))));
    case Op::kBase:
      return DeductionBase(v, ListOf(b));
    case Op::kEntered:
      return Num(v.result.liq.A_DED_SDO[b]);
    case Op::kApplied:
      return Num(v.result.liq.A_DED_APL[b]);
    case Op::kLeft:
      return Num(Round2(v.result.liq.A_DED_SDO[b] - v.result.liq.A_DED_APL[b]));
    case Op::kFamily:
      return FamilyBox(v, static_cast<char>(a), b, subpage);
    case Op::kResult:
      return Page18(v, kResultBoxes[static_cast<std::size_t>(b) % std::size(kResultBoxes)]);
    case Op::kCarry:
      return CarryBoxOf(v, kCarryBlocks[static_cast<std::size_t>(a) % kCarryBlockCount],
                        static_cast<CarryWhat>(b & 0xf), b >> 4, subpage);
    case Op::kDwelling:
      return DwellingRowBox(v, a, static_cast<DwellingWhat>(b));
    case Op::kRegional:
      return RegionalOf(v, a, false, ListOf(b));
    case Op::kRegionalTotal:
      return RegionalOf(v, a, true, {});
    case Op::kPlan:
      return PlanBoxOf(v, static_cast<tax::Variant>(a), (b & 1) != 0,
                       static_cast<PlanWhat>(b >> 1 & 7), b >> 4);
    case Op::kPayee:
      return PensionRowBox(v, a, static_cast<PayeeWhat>(b));
    case Op::kZero:
    case Op::kNone:
      break;
  }
  (void)file_page;
  return Num(0);
}

const tax::ElementRecord* OfficialBankAccount(const tax::FamilySnapshot& family, int declarant) {
  const int who = declarant == 0 ? 1 : declarant;
  for (const tax::ElementRecord& e : family.elements)
    if (e.IsWealth() && e.CLAVE == "BA" && (e.DECLANUM == who || e.DECLANUM == 0)) return &e;
  return nullptr;
}

const tax::ElementRecord* ComplementaryElement(const tax::FamilySnapshot& family, int declarant) {
  for (int pass = 0; pass < 2; ++pass)
    for (const tax::ElementRecord& e : family.elements) {
      if (e.APARTADO.size() != 2 || e.APARTADO[0] != 'D' || e.APARTADO[1] != 'C') continue;
      if (pass == 0 ? e.DECLANUM != declarant : e.DECLANUM != 0) continue;
      if (e.TextAt(33) != ' ') return &e;
    }
  return nullptr;
}

double OfficialResult(const tax::FamilySnapshot& family, const tax::DeclarationResult& result,
                      const tax::ListaRecord* own, const tax::ListaRecord* family_record,
                      int declarant, bool stored_when_complementary) {
  double p = result.liq.A_LIQUI[220];
  if ((declarant == 1 || declarant == 2) && family_record != nullptr &&
      Trim(family_record->Text("SUSPENDE")) == "+") {
    const tax::ListaRecord* other = family.Declarant(3 - declarant);
    const double q = p + (other != nullptr ? other->Number("CUOTA") : 0);
    p = (q > 0) != (p > 0) || (q < 0) != (p < 0) ? 0 : q;
  }
  if (stored_when_complementary && result.liq.A_LIQUI[143] != 0 && own != nullptr)
    p = own->Number("CUOTA");
  return Round2(p);
}

bool LiqPageAnswers(int file_page, std::string_view name) {
  if (file_page == 1) return name.substr(0, 3) == "viv" || name.substr(0, 4) == "arr.";
  if (file_page == 14 || file_page == 15)
    return name.substr(0, 3) == "pp." || name.substr(0, 3) == "pc.";
  return file_page >= 17 && file_page <= 31;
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

int CarrySubpages(const LiqView& v, int file_page) {
  int most = 1;
  if (file_page == 29)
    most = std::max(most, v.Subpages({"B ", 1, "5", {}}, page::Gatherer::kPaged));
  for (const CarryBlock& b : kCarryBlocks) {
    const bool here = file_page == 29   ? b.code == "bg" || b.code == "ga" || b.section == "F5"
                      : file_page == 31 ? b.code == "bl" || b.code == "dep"
                                        : b.code != "bg" && b.code != "ga" && b.code != "bl" &&
                                              b.code != "dep" && b.section != "F5";
    if (here) most = std::max(most, v.Subpages(CarryQuery(b), page::Gatherer::kPerDeclarant));
  }
  return most;
}

bool Page28Wanted(const LiqView& v) {
  // Its amounts: the two totals, the deduction and each landlord's.
  if (DaRowsSum(v, 29) != 0 || DaRowsSum(v, 30) != 0 || DaColumn(v, RentColumn(v.Region())) != 0)
    return true;
  for (int n = 1; n <= 2; ++n) {
    const page::BlockRow* row = LandlordRow(v, n);
    if (row != nullptr && row->Col(29) != 0) return true;
  }
  return false;
}

}  // namespace libratex::official
