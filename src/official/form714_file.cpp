/*
 * Builds the text of one declarant's wealth declaration file (form 714): a fixed header block,
 * then each planned page repeated over as many sub-pages as its asset rows need, then a closing
 * tag. Ctx collects the declarant's asset records by listed key, each with its weighted value, and
 * Resolve answers every named field of a page from those rows, from the computed wealth figures or
 * from identification data. Form714Plan lists the pages whose A_PAGINAPA entry is nonzero plus the
 * payment page. Form714Text checks tax-number lengths before writing anything, then reads and
 * appends each sub-page, blanking totals after the first sub-page and failing on any amount that
 * overflows its box.
 */
#include "official/form714_file.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "base/money.h"
#include "base/text.h"
#include "official/form714_pages.h"
#include "review/wealth_pages.h"
#include "tax/accumulate.h"

namespace libratex::official {
namespace {

using page::Value;

// Value is built as {is text, text, number}, so Num carries no text and Txt carries no number.
Value Num(double x) { return {false, {}, x}; }
Value Txt(std::string s) { return {true, std::move(s), 0}; }

// A null record reads as empty text (and as 0 below), so absent records give blank fields instead
// of failing.
std::string TextOf(const tax::ListaRecord* r, std::string_view name) {
  return r != nullptr ? std::string(Trim(r->Text(name))) : std::string();
}
double Number(const tax::ListaRecord* r, std::string_view name) {
  return r != nullptr ? r->Number(name) : 0;
}

// One row of an asset page: the record and its value for this declarant
// (half of a shared record for a spouse).
struct AssetRow {
  const tax::ElementRecord* item;
  double value;
};

// The key a record is listed under: "A1" for the habitual dwellings (urban
// property marked "H"), else its stored key.
std::string ListedKey(const tax::ElementRecord& e) {
  // The stored key "A " keeps its trailing blank here; Ctx drops it later so that Rows("A")
  // matches.
  if (e.CLAVE == "A " && e.TextAt(2) == 'H') return "A1";
  return e.CLAVE;
}

// Characters `from`..`from + len - 1` (1-based) of the record's text.
std::string Part(const tax::ElementRecord& e, int from, int len) {
  std::string out;
  // Built one character at a time through TextAt, so the result is always exactly `len`
  // characters.
  for (int i = 0; i < len; ++i) out += e.TextAt(from + i);
  return out;
}

// An amount kept in ten text positions as a whole number (blanks for 0).
double TextAmount(const tax::ElementRecord& e, int from) {
  double v = 0;
  // Reading stops at the first non-digit once the blanks are trimmed: "  1250    " gives 1250,
  // "12A4" gives 12, and all blanks give 0.
  for (char c : Trim(Part(e, from, 10))) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}

// A row's part by its key's layout.
Value RowPart(std::string_view key, std::string_view part, const tax::ElementRecord& e) {
  // A part that a key's branch does not handle falls through to the whole-text fallback at the
  // end.
  if (key == "A1" || key == "A") {
    if (part == "tipo") {
      const char c = e.TextAt(1);
      // Only 'U' and blank are kept; any other character becomes "P".
      return Txt(c == 'U' || c == ' ' ? std::string(1, c) : "P");
    }
    if (part == "clase") return Txt(Part(e, 1, 1));
    if (part == "uso") {
      const char c = e.TextAt(2);
      // Only 'V' and 'L' are kept, so a habitual dwelling's 'H' is written as "O".
      return Txt(c == 'V' || c == 'L' ? std::string(1, c) : "O");
    }
    // "NO " stands for a property without a land-registry reference.
    if (part == "ref") return Txt(Part(e, 3, 3) == "NO " ? "" : Part(e, 3, 20));
    if (part == "sit") return Txt(Part(e, 23, 37));
  }
  if (key == "B") {
    if (part == "ref") return Txt(Part(e, 1, 21));
    // Positions 22-32, 33-43, 44-49 and 50-55, each trimmed, with blank pieces skipped and single
    // spaces between. Every part of key B other than "ref" gets this joined text.
    static constexpr std::pair<int, int> kPieces[] = {{22, 11}, {33, 11}, {44, 6}, {50, 6}};
    std::string joined;
    for (auto [from, len] : kPieces) {
      std::string piece(Trim(Part(e, from, len)));
      if (piece.empty()) continue;
      if (!joined.empty()) joined += ' ';
      joined += piece;
    }
    return Txt(joined);
  }
  if (key == "C1" || key == "C2" || key == "C3") {
    if (part == "c28") return Txt(Part(e, 28, 6));
    // C1 takes 20 characters from position 34; C2 and C3 take only the one character there.
    if (part == "c34") return Txt(key == "C1" ? Part(e, 34, 20) : Part(e, 34, 1));
    if (part == "c35") return Txt(Part(e, 35, 20));
    if (part == "c1") return Txt(Part(e, 1, 27));
  }
  // For D, any part other than "c1" gets the 20 characters from position 39.
  if (key == "D") return Txt(part == "c1" ? Part(e, 1, 38) : Part(e, 39, 20));
  if (key == "H") {
    if (part == "c1") return Txt(Part(e, 1, 40));
    if (part == "c41") return Txt(Part(e, 41, 1));
    if (part == "num") return Num(TextAmount(e, 42));
  }
  if (key == "K") {
    if (part == "c1") return Txt(Part(e, 1, 1));
    if (part == "c2") return Txt(Part(e, 2, 20));
    if (part == "c22") return Txt(Part(e, 22, 25));
    if (part == "num") return Num(TextAmount(e, 47));
  }
  return Txt(Part(e, 1, 62));  // every other key: the whole text
}

constexpr const char* kMonths[] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                   "MAY",       "JUNE",     "JULY",     "AUGUST",
                                   "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};

// What every page of one declarant's file reads besides its sources.
class Ctx {
 public:
  // Both d.family and d.result are dereferenced, so neither may be null.
  Ctx(const WealthDeclaration& d, const Date& signed_on)
      : family_(*d.family),
        d_(*d.result),
        own_(d.family->Declarant(d.result->DECLANUM)),
        fam_(d.family->FamilyRecord()),
        signed_on_(signed_on) {
    // The declarant's records by the key they are listed under, as the
    // computation walked them: the couple's shared ones at half first.
    tax::ForEachDeclarantPass(
        family_, d_.digits,
        [this](std::size_t first, std::size_t last, double weight, int, const tax::ListaRecord*) {
          // Each pass hands over a range of elements and the weight at which they count for this
          // declarant; records whose key has no wealth slot are left out.
          for (std::size_t i = first; i < last; ++i) {
            const tax::ElementRecord& e = family_.elements[i];
            if (tax::WealthKeySlot(e.CLAVE) == 0) continue;
            std::string key = ListedKey(e);
            // Two-character keys ending in a blank are shortened, "A " to "A", to match the
            // trimmed keys in the asset key tables.
            if (key.size() == 2 && key[1] == ' ') key.pop_back();
            // The row value is VALOR times the pass weight, rounded to cents: a shared 150000 at
            // weight 0.5 gives 75000.
            rows_[key].push_back({&e, MulRound2(e.VALOR, weight)});
          }
        });
  }

  const std::vector<AssetRow>& Rows(const std::string& key) const {
    // A key with no rows gets a shared empty vector, so the returned reference is always valid.
    static const std::vector<AssetRow> kNone;
    auto it = rows_.find(key);
    return it == rows_.end() ? kNone : it->second;
  }

  double Figure(std::string_view name) const { return review::WealthFigure(family_, d_, name); }

  // The amount paid by an earlier return this one complements.
  double EarlierPaid() const { return std::max(0.0, Number(own_, "CUOTAEFE")); }
  // The quota to pay, less what an earlier return paid.
  double ToPay() const { return std::max(0.0, Round2(Figure("MCUOING") - EarlierPaid())); }

  // The declarant's bank account (key "BA", his own or the couple's), or null.
  const tax::ElementRecord* BankAccount() const {
    // The first "BA" record that belongs to this declarant or to the couple wins.
    for (const tax::ElementRecord& e : family_.elements)
      if (e.CLAVE == "BA" && (e.DECLANUM == d_.DECLANUM || e.DECLANUM == 0)) return &e;
    return nullptr;
  }

  // The declarant's own region is used unless it is 0; only then is the family record's region
  // used.
  double Region() const {
    const double own = Number(own_, "COMUNIDAD");
    return own != 0 ? own : Number(fam_, "COMUNIDAD");
  }

  Value Identification(std::string_view name) const;

  const tax::FamilySnapshot& family_;
  const tax::WealthDeclarantResult& d_;
  const tax::ListaRecord* own_;
  const tax::ListaRecord* fam_;
  Date signed_on_;
  std::map<std::string, std::vector<AssetRow>, std::less<>> rows_;
};

// Any name not handled here resolves to the number 0.
Value Ctx::Identification(std::string_view name) const {
  const std::string liability = TextOf(fam_, "DECLAEXT");
  const std::string disability = TextOf(own_, "DECLADIS");
  const int region = static_cast<int>(Region());
  // "N" when nothing is left to pay, otherwise "U" with a bank account and "I" without one.
  if (name == "tipo") return Txt(ToPay() == 0 ? "N" : BankAccount() != nullptr ? "U" : "I");
  if (name == "nif") return Txt(OfficialNif(TextOf(own_, "DECLADNI")));
  if (name == "nif.tipo") return Txt(OfficialNifKind(TextOf(own_, "DECLADNI")));
  if (name == "discapacidad") {
    // Only these region codes carry a percentage: grade "3" gives 65, grades "1" and "2" give 33,
    // and anything else gives 0.
    static constexpr int kRegions[] = {1, 6, 9, 10, 11, 12, 17};
    if (std::find(std::begin(kRegions), std::end(kRegions), region) == std::end(kRegions))
      return Num(0);
    return Num(disability == "3" ? 65 : disability == "1" || disability == "2" ? 33 : 0);
  }
  if (name == "discapacidad.65") return Num(region == 17 && disability == "3" ? 1 : 0);
  if (name.starts_with("via.") || name.starts_with("ext."))
    return IdentificationAddress(family_, name);
  // The liability code marks one of three boxes: "+" or "1", "-" or "2", or "3"; any other code
  // marks none.
  if (name == "residencia.real") return Num(liability == "+" || liability == "1" ? 1 : 0);
  if (name == "residencia.otra") return Num(liability == "-" || liability == "2" ? 1 : 0);
  if (name == "residencia.tres") return Num(liability == "3" ? 1 : 0);
  if (name == "regimen") {
    // A regime is written only for declarants 1 and 2 when the family has a spouse entry: "G"
    // becomes 5, "S" becomes 6 and anything else 7.
    const bool spouse = (d_.DECLANUM == 1 || d_.DECLANUM == 2) && !TextOf(fam_, "CONYUCLA").empty();
    if (!spouse) return Txt("");
    const std::string regime = TextOf(fam_, "REGIMMAT");
    return Txt(regime == "G" ? "5" : regime == "S" ? "6" : "7");
  }
  if (name == "comunidad") return Num(liability == "+" || liability == "1" ? 0 : region);
  if (name == "complementaria") return Num(EarlierPaid() > 0 ? 1 : 0);
  if (name == "repr.nif") return Txt(OfficialNif(TextOf(fam_, "REPRESDNI")));
  if (name == "lugar") return Txt(TextOf(fam_, "MUNIC"));
  if (name == "fecha.dia") return Num(signed_on_.day);
  // A month outside 1-12, such as that of a default Date, is written as empty text.
  if (name == "fecha.mes")
    return Txt(signed_on_.month >= 1 && signed_on_.month <= 12 ? kMonths[signed_on_.month - 1]
                                                               : "");
  if (name == "fecha.anio") return Num(signed_on_.year);
  return Num(0);
}

// A row field's name: "<key>.<row>.<part>".
bool IsRowName(std::string_view name) { return std::count(name.begin(), name.end(), '.') == 2; }

// On pages 2-8 a row name is mapped to its row across sub-pages: "C1.3.valor" on sub-page 2 with 5
// rows per page reads index 5*1+3-1 = 7, the eighth row.
Value Resolve(const Ctx& c, int page, int subpage, std::string_view name) {
  if (page >= 2 && page <= 8 && IsRowName(name)) {
    const std::size_t a = name.find('.'), b = name.rfind('.');
    const std::string key(name.substr(0, a));
    const int row = std::stoi(std::string(name.substr(a + 1, b - a - 1)));
    const std::string_view part = name.substr(b + 1);
    int per_page = 0;
    for (const AssetKey& k : Form714AssetKeys(page))
      if (Trim(k.key) == key) per_page = k.rows;
    const auto& rows = c.Rows(key);
    const auto i = static_cast<std::size_t>(per_page * (subpage - 1) + row - 1);
    if (i >= rows.size()) return Value{};  // an empty row: blanks and zeros
    if (part == "valor") return Num(rows[i].value);
    return RowPart(key, part, *rows[i].item);
  }
  // The habitual-dwelling total is the habitual sum less its exempt part; A.total is S1 less that
  // same amount.
  if (name == "A1.total") return Num(Round2(c.Figure("MSUMVIVHAB") - c.Figure("MSUMVIVEXE")));
  if (name == "A.total")
    return Num(Round2(c.Figure("S1") - (c.Figure("MSUMVIVHAB") - c.Figure("MSUMVIVEXE"))));
  if (name == "complementaria.importe") return Num(c.EarlierPaid());
  if (name == "tipo.medio") {
    const double base = c.Figure("MBASLIQ");
    if (base == 0 || (c.Figure("MCUOEXT") <= 0 && c.Figure("MPOREXT") <= 0)) return Num(0);
    // The average rate is in hundredths of a percent: MCUOEFE 1500 on a base of 100000 gives 1.5
    // %, written as 150.
    return Num(Round2(c.Figure("MCUOEFE") / base * 100) * 100);
  }
  if (name == "a.ingresar") return Num(c.ToPay());
  if (name == "pago.forma") return Num(c.BankAccount() != nullptr ? 3 : 2);
  if (name == "iban") {
    const tax::ElementRecord* account = c.BankAccount();
    // "ES" followed by the account record's first 22 characters.
    return Txt(account != nullptr ? "ES" + Part(*account, 1, 22) : "");
  }
  // Every other name comes from the identification data on page 1 and from the computed wealth
  // figures on all other pages.
  if (page == 1) return c.Identification(name);
  return Num(c.Figure(name));
}

// The page count is the largest ceil(count / rows) over the page's keys, but never less than 1: 12
// rows at 5 per page need 3.
int Subpages(const Ctx& c, int page) {
  int n = 1;
  for (const AssetKey& k : Form714AssetKeys(page)) {
    const auto count = static_cast<int>(c.Rows(std::string(Trim(k.key))).size());
    n = std::max(n, (count + k.rows - 1) / k.rows);
  }
  return n;
}

// Whether a field of an asset page is one of its totals, written on the
// first sub-page only.
bool IsTotal(const Field& f) {
  // Fields with a slot source count as totals, and so do computed fields that are not row names;
  // literal and other sources do not.
  const auto* src = std::get_if<page::ValueSource>(&f.source);
  if (src == nullptr) return false;
  if (std::holds_alternative<page::Slot>(*src)) return true;
  const auto* computed = std::get_if<page::Computed>(src);
  return computed != nullptr && !IsRowName(computed->name);
}

std::string Declarant(const WealthDeclaration& d) {
  char buf[16];
  // Family number modulo 1000 and declarant modulo 10, so 1234 and 2 give "234/2" in error
  // messages.
  std::snprintf(buf, sizeof buf, "%03d/%d", d.family->RENTANUM % 1000, d.result->DECLANUM % 10);
  return buf;
}

}  // namespace

std::string Form714FileName(int family, int declarant) {
  char buf[32];
  // Family 7, declarant 1 gives "714007_1.PAT".
  std::snprintf(buf, sizeof buf, "714%03d_%d.PAT", family % 1000, declarant % 10);
  return buf;
}

std::vector<PagePlan> Form714Plan(const WealthDeclaration& d) {
  // The plan depends only on row counts, so no signing date is needed.
  const Ctx c(d, Date{});
  std::vector<PagePlan> plan;
  // Pages 1-10 are taken by their A_PAGINAPA entries; the payment page always comes last, with one
  // sub-page.
  for (int n = 1; n <= 10; ++n)
    if (d.result->liq.A_PAGINAPA[n] != 0) plan.push_back({n, Subpages(c, n)});
  plan.push_back({kForm714PaymentPage, 1});
  return plan;
}

store::Status Form714Text(const WealthDeclaration& d, const FileOrigin& origin,
                          const Date& signed_on, std::string* out) {
  // Clearing the output first leaves it empty on every failure path.
  out->clear();
  const Ctx c(d, signed_on);
  const page::ReturnView view{d.family, c.own_, &d.result->liq, false};
  // Tax numbers are refused, never cut.
  const struct {
    const char* field;
    std::string nif;
  } nifs[] = {{"DECLADNI", TextOf(c.own_, "DECLADNI")}, {"REPRESDNI", TextOf(c.fam_, "REPRESDNI")}};
  for (const auto& n : nifs) {
    // Only numbers longer than 9 characters are refused; the first one found is reported with its
    // field name.
    if (n.nif.size() <= 9) continue;
    store::Status refused = store::Status::InvalidArgument(
        Declarant(d) + ": el NIF " + n.nif + " no cabe en las 9 posiciones del fichero");
    return refused.WithField(n.field);
  }
  // The header is a fixed opening tag and an AUX block built from fixed-width fields; the widths
  // must stay as they are to keep each value at its place.
  std::string text = "<T714020170A0000><AUX>";
  text += std::string(30, ' ');
  text += origin.language;
  text += std::string(39, ' ');
  text += Pad(origin.version, 4);
  text += std::string(4, ' ');
  text += Pad(origin.developer_nif, 9);
  text += std::string(213, ' ');
  text += "</AUX>";
  for (const PagePlan& p : Form714Plan(d)) {
    const PageDecl& decl = *Form714Page(p.page);
    for (int sub = 1; sub <= p.subpages; ++sub) {
      // `sub` is captured by value; `c` and `p` are captured by reference and outlive the
      // resolver, which is used only inside this iteration.
      const page::Resolver resolve = [&c, &p, sub](const page::ReturnView&, std::string_view name) {
        return Resolve(c, p.page, sub, name);
      };
      PageValues values = ReadPage(decl, view, resolve);
      if (sub > 1)
        for (std::size_t i = 0; i < decl.fields.size(); ++i)
          if (IsTotal(decl.fields[i])) values[i] = Value{};
      bool overflow = false;
      // The `sub > 1` flag tells AppendPage that this is a continuation sub-page; any overflow
      // aborts the whole file.
      AppendPage(text, decl, values, sub > 1, &overflow);
      if (overflow)
        return store::Status::Overflow(Declarant(d) + ": un importe de la página " +
                                       std::to_string(p.page) + " no cabe en su casilla");
    }
  }
  // The finished text reaches `out` only after every page has been written.
  text += "</T714020170A0000>";
  *out = std::move(text);
  return store::Status::OK();
}

}  // namespace libratex::official
