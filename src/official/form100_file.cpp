/*
 * Builds the text of one income-tax declaration file: a fixed-width AUX header, then each page in
 * the plan, then the closing tag. Each page is appended from a prepared table whose boxes are read
 * from a source field, the liquidation readers, the income readers or this file's functions for
 * pages 01-03 and 32. Ctx carries the declaration's records and lazily filled caches (mutable
 * optionals), so boxes that need the same lookup share it. Form100Plan and Form100Text set up Ctx,
 * ElementOrder and IncomeBlocks the same way, so both see the same subpage counts.
 */
#include "official/form100_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "base/money.h"
#include "base/text.h"
#include "official/form100_income_sources.h"
#include "official/form100_liq_sources.h"
#include "official/form100_pages.h"

namespace libratex::official {
namespace {

using page::Value;

Value Num(double x) { return {false, {}, x}; }
Value Txt(std::string s) { return {true, std::move(s), 0}; }

// What every page of one declaration reads besides its sources.
struct Ctx {
  const tax::FamilySnapshot& family;
  const tax::DeclarationResult& result;
  // MakeCtx falls back to the family record when the declarant has no record of its own.
  const tax::ListaRecord* own;  // the return's record (the family record when joint)
  const tax::ListaRecord* family_record;
  int declarant;  // 0: the joint return
  const entry::ActivityReference* activities = nullptr;
  double Liq(int slot) const { return result.liq.A_LIQUI[slot]; }
  // Reasons are stored as unsigned char values (0-255), so a cached reason can never be mistaken
  // for the -1 sentinel.
  mutable int complementary_reason = -1;  // -1: not looked for yet
  // The element blocks of the file, gathered once for all its pages.
  IncomeBlocks* blocks = nullptr;
  // What several boxes of a file read, worked out at the first of them.
  mutable std::optional<const tax::ElementRecord*> account;
  // There are two caches because OfficialResult answers differently depending on
  // stored_when_complementary.
  mutable std::optional<double> result_plain, result_stored;
  struct Identity {
    bool spouse;         // the family record names a spouse
    bool abroad;         // the family lives abroad
    std::string number;  // the house number as typed
  };
  mutable std::optional<Identity> identity;
};

// Values are trimmed, and a null record reads as empty text.
std::string Field(const tax::ListaRecord* r, std::string_view name) {
  return r != nullptr ? std::string(Trim(r->Text(name))) : std::string();
}
double Number(const tax::ListaRecord* r, std::string_view name) {
  return r != nullptr ? r->Number(name) : 0;
}

// Tax numbers are zero-filled on the left to nine characters.
std::string Nif9(std::string nif) {
  // Empty numbers and numbers of nine or more characters pass unchanged; "123456Z" becomes
  // "00123456Z".
  if (nif.empty() || nif.size() >= 9) return nif;
  return std::string(9 - nif.size(), '0') + nif;
}
// "0" no number, "1" one that begins with digits (a Spanish DNI), "2" any other.
std::string NifKind(std::string_view nif) {
  nif = Trim(nif);
  if (nif.empty()) return "0";
  return nif[0] >= '0' && nif[0] <= '9' ? "1" : "2";
}

// dBASE's VAL(): the leading digits.
double LeadingNumber(std::string_view s) {
  double v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Stored date (YYYYMMDD) as DDMMYYYY; blank for no date.
std::string Ddmmyyyy(std::string_view yyyymmdd) {
  yyyymmdd = Trim(yyyymmdd);
  // Any other trimmed length gives blank; "20171231" becomes "31122017".
  if (yyyymmdd.size() != 8) return {};
  return std::string(yyyymmdd.substr(6, 2)) + std::string(yyyymmdd.substr(4, 2)) +
         std::string(yyyymmdd.substr(0, 4));
}

LiqView MakeLiqView(const Ctx& c, const ElementOrder* order) {
  return LiqView(c.family, c.result, c.own, c.family_record, c.declarant, order);
}

const tax::ElementRecord* BankAccount(const Ctx& c) {
  if (!c.account) c.account = OfficialBankAccount(c.family, c.declarant);
  return *c.account;
}

double Result(const Ctx& c, bool stored_when_complementary) {
  std::optional<double>& known = stored_when_complementary ? c.result_stored : c.result_plain;
  if (!known)
    known = OfficialResult(c.family, c.result, c.own, c.family_record, c.declarant,
                           stored_when_complementary);
  return *known;
}

// Only "-" means no split; an empty field counts as a split.
bool Fracciona(const Ctx& c) { return Field(c.own, "FRACCIONAR") != "-"; }

const Ctx::Identity& IdentityOf(const Ctx& c) {
  if (!c.identity) {
    const tax::ListaRecord* r = c.family_record;
    // The spouse and abroad flags only test that the field is non-empty; the house number is kept
    // as typed, after trimming.
    c.identity = Ctx::Identity{!Field(r, "CONYUCLA").empty(), !Field(r, "DECLAPAIC").empty(),
                               Field(r, "NUMERVIA")};
  }
  return *c.identity;
}

// The Spanish address, or the foreign one when the family lives abroad.
Value Address(const Ctx& c, std::string_view name) {
  const tax::ListaRecord* r = c.family_record;
  const bool abroad = IdentityOf(c).abroad;
  const std::string& number = IdentityOf(c).number;
  // The foreign-address boxes give empty text unless the family lives abroad.
  if (name.substr(0, 4) == "ext.") {
    if (!abroad) return Txt("");
    if (name == "ext.direccion") {
      std::string out;
      for (const char* f :
           {"CODIGVIA", "NOMBRVIA", "NUMERVIA", "ESCALVIA", "PISOVIA", "PUERTVIA"}) {
        std::string part = Field(r, f);
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
      }
      return Txt(out);
    }
    if (name == "ext.municipio") return Txt(Field(r, "MUNIC"));
    if (name == "ext.cp") return Txt(Field(r, "CODIGPOS"));
    if (name == "ext.provincia") return Txt(Field(r, "PROVI"));
    if (name == "ext.pais") return Txt(Field(r, "DECLAPAIC"));
    return Txt("");
  }
  // Abroad, the Spanish boxes give an empty Value instead of text.
  if (abroad) return Value{};
  if (name == "via.tipo") return Txt(Field(r, "CODIGVIA"));
  if (name == "via.nombre") return Txt(Field(r, "NOMBRVIA"));
  if (name == "via.numtipo" || name == "via.numero") {
    bool kind = name == "via.numtipo";
    // The number type and the number share one classification: "12B" gives "NUM" and 12, while "0"
    // falls through to "OTR".
    if (LeadingNumber(number) > 0) return kind ? Txt("NUM") : Num(LeadingNumber(number));
    if (!number.empty() && number[0] == 'K') {
      // After 'K', digits start at index 1 ("K7" gives 7) or else at index 2 ("KM7" gives 7); a
      // bare "KM" gives 0.
      std::size_t from = number.size() > 1 && number[1] >= '0' && number[1] <= '9' ? 1 : 2;
      return kind ? Txt("KM ") : Num(from < number.size() ? LeadingNumber(number.substr(from)) : 0);
    }
    if (!number.empty() && number[0] == 'S') return kind ? Txt("S/N") : Num(0);
    return kind ? Txt("OTR") : Num(0);
  }
  if (name == "via.calif") {
    // A kilometre point's qualifier holds metres, which the office does not
    // keep: only house numbers get a letter qualifier.
    if (number.size() < 2 || LeadingNumber(number) <= 0) return Txt("");
    // The letter is the second-to-last character: "12DU" gives "DUP", while "12B" reads '2' and
    // gives blank.
    switch (number[number.size() - 2]) {
      case 'B':
        return Txt("BIS");
      case 'D':
        return Txt("DUP");
      case 'M':
        return Txt("MOD");
      case 'A':
        return Txt("ANT");
      default:
        return Txt("");
    }
  }
  if (name == "via.escalera") return Txt(Field(r, "ESCALVIA"));
  if (name == "via.piso") return Txt(Field(r, "PISOVIA"));
  if (name == "via.puerta") return Txt(Field(r, "PUERTVIA"));
  if (name == "via.cp") return Num(LeadingNumber(Field(r, "CODIGPOS")));
  if (name == "via.municipio") return Txt(Field(r, "MUNIC").substr(0, 17));
  // The province code is the first two postcode characters: "28013" gives 28.
  if (name == "via.provcod") return Num(LeadingNumber(Field(r, "CODIGPOS").substr(0, 2)));
  if (name == "via.provincia") return Txt(Field(r, "PROVI").substr(0, 13));
  return Value{};
}

std::string Disability(std::string_view code) {
  // Only a single character from 1 to 4 passes; anything else, empty included, becomes "0".
  return code.size() == 1 && code[0] >= '1' && code[0] <= '4' ? std::string(code) : "0";
}

Value Page01(const Ctx& c, std::string_view name) {
  const tax::ListaRecord* fr = c.family_record;
  const bool spouse = IdentityOf(c).spouse;
  if (name == "tipo") {
    // This uses the result stored for complementary returns. A positive result gives "U" with a
    // bank account and "I" without, zero gives "N", and a negative one gives "D" when split and
    // "R" otherwise.
    double p = Result(c, true);
    if (p > 0) return Txt(BankAccount(c) != nullptr ? "U" : "I");
    if (p == 0) return Txt("N");
    return Txt(Fracciona(c) ? "D" : "R");
  }
  if (name == "nif") return Txt(Nif9(Field(c.own, "DECLADNI")));
  if (name == "nif.tipo") return Txt(NifKind(Field(c.own, "DECLADNI")));
  if (name == "sexo") return Txt(Field(c.own, "DECLASEX") == "1" ? "H" : "M");
  if (name == "civil") {
    // Declarants past 2 always give 1, a named spouse gives 2, and otherwise REGIMMAT 3 or 4
    // passes through while any other value gives 1.
    if (c.declarant > 2) return Num(1);
    if (spouse) return Num(2);
    std::string regime = Field(fr, "REGIMMAT");
    return Num(regime == "3" ? 3 : regime == "4" ? 4 : 1);
  }
  if (name == "discapacidad") return Txt(Disability(Field(c.own, "DECLADIS")));
  if (name == "cambio") return Num(Field(c.own, "DECLACAM") == "+" ? 1 : 0);
  if (name.substr(0, 4) == "via." || name.substr(0, 4) == "ext.") return Address(c, name);
  if (name == "cony.nif") return Txt(Nif9(Field(fr, "CONYUDNI")));
  if (name == "cony.niftipo") return Txt(NifKind(Field(fr, "CONYUDNI")));
  if (name == "cony.nombre") return Txt(Field(fr, "CONYUNOM"));
  if (name == "cony.sexo") return Txt(!spouse ? "" : Field(fr, "CONYUSEX") == "1" ? "H" : "M");
  if (name == "cony.nac") return Txt(spouse ? Ddmmyyyy(Field(fr, "CONYUNAC")) : "");
  if (name == "cony.dis") return Txt(Disability(Field(fr, "CONYUDIS")));
  if (name == "cony.noresid")
    return Num(c.declarant <= 2 && Field(fr, "CONYUCLA") == "-" && !Field(fr, "CONYUPAIC").empty()
                   ? 1
                   : 0);
  if (name == "cony.cambio") return Num(Field(fr, "CONYUCAM") == "+" ? 1 : 0);
  if (name == "cony.pais") return Txt(Field(fr, "CONYUPAIC"));
  if (name == "repr.nif") return Txt(Nif9(Field(fr, "REPRESDNI")));
  if (name == "fallecimiento") {
    std::string end = Field(fr, "PERIODO");
    // Plain string order works here because both dates have eight digits: an earlier end date
    // gives its DDMMYYYY, and the year's last day gives blank.
    return Txt(end.size() == 8 && end < "20171231" ? Ddmmyyyy(end) : "");
  }
  if (name == "conjunta") return Num(Field(fr, "ELEDECLAR") == "C" ? 2 : 1);
  if (name == "comunidad") {
    // The return's own region wins; 0 falls back to the family record.
    double region = Number(c.own, "COMUNIDAD");
    return Num(region != 0 ? region : Number(fr, "COMUNIDAD"));
  }
  return Value{};
}

// The reason of a complementary return: character 33 of the first DC text
// of the declarant that has one, else of the couple's shared ones.
char ComplementaryReason(const Ctx& c) {
  if (c.complementary_reason >= 0) return static_cast<char>(c.complementary_reason);
  const tax::ElementRecord* e = ComplementaryElement(c.family, c.declarant);
  // With no DC element the reason is a blank, which turns off every box except those that test for
  // it.
  const char reason = e != nullptr ? e->TextAt(33) : ' ';
  c.complementary_reason = static_cast<unsigned char>(reason);
  return reason;
}

Value Page03(const Ctx& c, std::string_view name) {
  static constexpr std::string_view kReasons = "123456789ABCDE";
  // "comp.12" reads 12.
  int box = static_cast<int>(LeadingNumber(name.substr(5)));  // "comp.N"
  char reason = ComplementaryReason(c);
  double quota = Number(c.own, "CUOTA");
  bool on = false;
  // Box 0 needs a reason other than blank or '0' together with a negative CUOTA.
  if (box == 0) on = reason != ' ' && reason != '0' && quota < 0;
  // Boxes 1-14 match by position: box 10 matches 'A'. Box numbers outside 0-16 stay 0.
  if (box >= 1 && box <= 14) on = reason == kReasons[static_cast<std::size_t>(box - 1)];
  if (box == 15) on = reason == 'F' && quota >= 0;
  if (box == 16) on = reason == '0';
  return Num(on ? 1 : 0);
}

// Page 02: the children of the family record, one row each.
Value Page02(const Ctx& c, std::string_view name) {
  const tax::ListaRecord* fr = c.family_record;
  // "hijo3.nif" reads 3.
  const int n = static_cast<int>(LeadingNumber(name.substr(4)));  // "hijoN.x"
  // The child's fields are "HIJO" + n + what they hold ("HIJO3NOM").
  char field[16] = "HIJO";
  // to_chars writes n's digits right after "HIJO", so stem is 4 plus the digit count. The suffix
  // is copied after it and read back through an explicit length, so no terminator is needed.
  const std::size_t stem =
      static_cast<std::size_t>(std::to_chars(field + 4, field + 12, n).ptr - field);
  const auto child = [&](std::string_view suffix) {
    std::copy(suffix.begin(), suffix.end(), field + stem);
    return Field(fr, std::string_view(field, stem + suffix.size()));
  };
  // Whether a child is present depends only on its NOM field.
  const bool present = !child("NOM").empty();
  const std::string_view what = name.substr(name.find('.') + 1);
  if (what == "nif") {
    // "NO" stands for a child without a tax number.
    std::string nif = child("DNI");
    // The marker "NO" gives blank; any other value is zero-filled.
    return Txt(nif == "NO" ? "" : Nif9(nif));
  }
  if (what == "dis") return Txt(present ? Disability(child("DIS")) : "0");
  if (what == "orden") return Num(present ? n : 0);
  return Value{};
}

Value Page32(const Ctx& c, std::string_view name) {
  // This reads the plain result, not the one stored for complementary returns.
  double p = Result(c, false);
  if (name == "0475") return Num(c.Liq(33) - c.Liq(150));
  if (name == "0514") return Num(c.Liq(51) + c.Liq(53) - c.Liq(26) + c.Liq(55) - c.Liq(179));
  if (name == "0515") return Num(c.Liq(52) + c.Liq(54) - c.Liq(36) + c.Liq(56) - c.Liq(180));
  if (name == "resultado") return Num(p);
  if (name == "conjunta") return Num(Field(c.family_record, "ELEDECLAR") == "C" ? 2 : 1);
  if (name == "suspension")
    return Num((c.declarant == 1 || c.declarant == 2) && Field(c.family_record, "SUSPENDE") == "+"
                   ? 1
                   : 0);
  // When slot 143 is non-zero, CUOTA replaces the result for the payment boxes below. "resultado"
  // has already returned, so it keeps the computed value.
  if (name == "0630") return Num(c.Liq(143) != 0 ? Number(c.own, "CUOTA") : 0);
  if (c.Liq(143) != 0) p = Round2(Number(c.own, "CUOTA"));
  bool split = Fracciona(c);
  const tax::ElementRecord* account = BankAccount(c);
  // The first instalment is 60 %, and pago2.importe takes p - first, so rounding falls on the
  // second: p = 100.01 gives 60.01 and 40.00.
  double first = split ? Round2(p * 0.60) : p;
  if (name == "iban") {
    // An IBAN is written only with an account and a non-zero result, and not for an unsplit
    // negative one. It is "ES" plus the first 22 characters of the account text.
    if (account == nullptr || p == 0 || (p < 0 && !split)) return Txt("");
    return Txt("ES" + account->TEXTO.substr(0, 22));
  }
  if (p > 0) {
    if (name == "pago.nofracciona") return Num(split ? 0 : 1);
    if (name == "pago.fracciona") return Num(split ? 1 : 0);
    if (name == "pago.importe1") return Num(first);
    if (name == "pago.forma") return Num(account != nullptr ? 3 : 1);
    if (name == "pago2.nodomicilia") return Num(split && account == nullptr ? 1 : 0);
    if (name == "pago2.domicilia") return Num(split && account != nullptr ? 1 : 0);
    if (name == "pago2.importe") return Num(split && account != nullptr ? p - first : 0);
    return Num(0);
  }
  if (p < 0) {
    // A negative result gives type 1 when split and 2 otherwise, and the amount is written
    // positive.
    if (name == "devol.tipo") return Num(split ? 1 : 2);
    if (name == "devol.importe") return Num(-p);
  }
  // Every other box, and every payment box when the result is 0, reads 0.
  return Num(0);
}

using Resolve = std::function<Value(const Ctx&, std::string_view, int)>;

// Pages 01-03 and 32 ignore the subpage number. Income pages capture their number, and any other
// page gets an empty function, which callers test before calling.
Resolve ResolverOf(int file_page) {
  switch (file_page) {
    case 1:
      return [](const Ctx& c, std::string_view n, int) { return Page01(c, n); };
    case 2:
      return [](const Ctx& c, std::string_view n, int) { return Page02(c, n); };
    case 3:
      return [](const Ctx& c, std::string_view n, int) { return Page03(c, n); };
    case 32:
      return [](const Ctx& c, std::string_view n, int) { return Page32(c, n); };
    default:
      if (HasIncomeSources(file_page))
        return [file_page](const Ctx& c, std::string_view n, int s) {
          return IncomeSource(file_page, {c.family, c.result, c.activities}, n, s, c.blocks);
        };
      return {};
  }
}

// The regional page of the return's region: 1-3 page 23, 4-6 24, 7-8 25,
// 9-12 26, 13 and above 27.
int RegionalPage(double region) {
  // Region 9 gives page 26; a missing region (0) gives 23.
  if (region <= 3) return 23;
  if (region <= 6) return 24;
  if (region <= 8) return 25;
  if (region <= 12) return 26;
  return 27;
}

Ctx MakeCtx(const IncomeDeclaration& d) {
  // A joint return uses declarant 0.
  int declarant = d.result->joint ? 0 : d.result->DECLANUM;
  const tax::ListaRecord* family_record = d.family->FamilyRecord();
  const tax::ListaRecord* own = d.family->Declarant(declarant);
  return Ctx{*d.family,     *d.result, own != nullptr ? own : family_record,
             family_record, declarant, d.activities};
}

}  // namespace

std::string Form100FileName(int family, int declarant) {
  char buf[32];
  // Only the last three family digits and the last declarant digit are kept: family 33, declarant
  // 1 gives "100033_1.REN".
  std::snprintf(buf, sizeof buf, "100%03d_%d.REN", family % 1000, declarant % 10);
  return buf;
}

namespace {

// Program pages map to file pages: 1 to 01-03, 2 to 04, 3-14 to 05-16, 15 to 17, 16-18 to 18-20,
// 19 to 21-22, 20 to the regional page plus optional 28, and 21-23 to 29-31. Page 32 is always
// last.
std::vector<PagePlan> PlanOf(const IncomeDeclaration& d, const Ctx& c, const LiqView& liq_view) {
  const tax::Liquidation& liq = d.result->liq;
  std::vector<PagePlan> plan;
  for (int program_page = 1; program_page <= 23; ++program_page) {
    // Page 1 is planned even when A_PAGINA marks it empty.
    if (liq.A_PAGINA[program_page] == 0 && program_page != 1) continue;
    if (program_page == 1) {
      plan.insert(plan.end(), {{1, 1}, {2, 1}, {3, 1}});
    } else if (program_page == 2) {
      plan.push_back({4, IncomeSubpages(4, {c.family, c.result, c.activities}, c.blocks)});
    } else if (program_page <= 14) {
      plan.push_back(
          {program_page + 2,
           IncomeSubpages(program_page + 2, {c.family, c.result, c.activities}, c.blocks)});
    } else if (program_page == 15) {
      plan.push_back({17, Page17Subpages(liq_view)});
    } else if (program_page <= 18) {
      plan.push_back({program_page + 2, 1});
    } else if (program_page == 19) {
      plan.insert(plan.end(), {{21, 1}, {22, 1}});
    } else if (program_page == 20) {
      // This is the same region choice as page 01's "comunidad" box.
      double region = Number(c.own, "COMUNIDAD");
      if (region == 0) region = Number(c.family_record, "COMUNIDAD");
      plan.push_back({RegionalPage(region), 1});
      if (Page28Wanted(liq_view)) plan.push_back({28, 1});
    } else {
      plan.push_back({program_page + 8, CarrySubpages(liq_view, program_page + 8)});
    }
  }
  plan.push_back({32, 1});
  return plan;
}

}  // namespace

namespace {

// Which function answers a page's Computed boxes: pages 01-03 and 32 are
// this file's own, pages 04-16 the income pages', pages 17-31 (and page
// 01's dwellings, pages 14-15's person rows) the liquidation pages'.
enum : int { kNoReader = 0, kOwnReader, kIncomeReader, kLiqReader };

Binding BindForm100Box(int page, std::string_view name) {
  // The liquidation test comes first, so its boxes on income pages and on page 01 go to the
  // liquidation reader.
  if (LiqPageAnswers(page, name)) return {kLiqReader, BindLiqBox(page, name)};
  if (HasIncomeSources(page)) return {kIncomeReader, BindIncomeBox(page, name)};
  if (page == 1 || page == 2 || page == 3 || page == 32) return {kOwnReader, 0};
  return {kNoReader, 0};
}

// Every page table prepared once for the process.
const PreparedPage& PreparedForm100Page(int number) {
  // The table is built once on first use and indexed by page number, so page numbers with no table
  // leave empty slots.
  static const std::vector<std::unique_ptr<PreparedPage>> kPrepared = [] {
    std::vector<std::unique_ptr<PreparedPage>> pages;
    for (const PageDecl& decl : Form100Pages()) {
      const auto at = static_cast<std::size_t>(decl.number);
      if (pages.size() <= at) pages.resize(at + 1);
      pages[at] = std::make_unique<PreparedPage>(
          decl, [n = decl.number](std::string_view name) { return BindForm100Box(n, name); });
    }
    return pages;
  }();
  return *kPrepared.at(static_cast<std::size_t>(number));
}

}  // namespace

std::vector<PagePlan> Form100Plan(const IncomeDeclaration& d) {
  Ctx c = MakeCtx(d);
  const ElementOrder order(c.family);
  const auto blocks = NewIncomeBlocks(&order);
  // The blocks must be attached before PlanOf, because IncomeSubpages reads them. `order` must
  // outlive them, since they hold its address.
  c.blocks = blocks.get();
  return PlanOf(d, c, MakeLiqView(c, &order));
}

std::string Form100Text(const IncomeDeclaration& d, const FileOrigin& origin) {
  Ctx c = MakeCtx(d);
  // The family's elements are put in order once for all the file's blocks.
  const ElementOrder order(c.family);
  const auto blocks = NewIncomeBlocks(&order);
  c.blocks = blocks.get();
  page::ReturnView view{d.family, c.own, &d.result->liq, d.result->joint};
  const LiqView liq_view = MakeLiqView(c, &order);
  // The header is the opening tag, then runs of 30, 39, 4 and 213 blanks around the language, the
  // version (Pad to 4) and the developer's tax number (Pad to 9).
  std::string out = "<T100020170A0000><AUX>";
  out += std::string(30, ' ');
  out += origin.language;
  out += std::string(39, ' ');
  out += Pad(origin.version, 4);
  out += std::string(4, ' ');
  out += Pad(origin.developer_nif, 9);
  out += std::string(213, ' ');
  out += "</AUX>";
  const std::vector<PagePlan> plan = PlanOf(d, c, liq_view);
  // The extra 20 is the closing tag with CRLF; a negative page length counts as 0.
  std::size_t length = out.size() + 20;
  for (const PagePlan& p : plan)
    length += static_cast<std::size_t>(std::max(Form100Page(p.page)->length, 0) * p.subpages);
  out.reserve(length);
  const IncomeReturn income{c.family, c.result, c.activities};
  for (const PagePlan& p : plan) {
    const PreparedPage& prepared = PreparedForm100Page(p.page);
    Resolve resolve = ResolverOf(p.page);
    for (int sub = 1; sub <= p.subpages; ++sub) {
      const auto read = [&](const PreparedField& f) -> Value {
        // Source fields are read from the return view with no row context.
        if (f.from == PreparedField::From::kSource) return ReadField(*f.field, view, {});
        if (f.from == PreparedField::From::kVerbatim) {
          // Page 01's layout codes are its own function's.
          Value v = resolve ? resolve(c, f.name, sub) : Value{};
          v.isText = true;
          return v;
        }
        const BoxCode code = f.bound.code;
        switch (f.bound.reader) {
          case kLiqReader:
            // Code 0 means the box is bound by name only, so it is answered by page and name
            // instead of by code.
            return code != 0 ? LiqBox(liq_view, p.page, code, sub)
                             : LiqPageValue(liq_view, p.page, f.name, sub);
          case kIncomeReader:
            return code != 0 ? IncomeBox(p.page, code, income, sub, c.blocks)
                             : IncomeSource(p.page, income, f.name, sub, c.blocks);
          case kOwnReader:
            return resolve ? resolve(c, f.name, sub) : Value{};
          default:
            return Value{};
        }
      };
      prepared.Append(out, sub > 1, read);
    }
  }
  out += "</T100020170A0000>\r\n";
  return out;
}

page::Value IdentificationAddress(const tax::FamilySnapshot& family, std::string_view name) {
  static const tax::DeclarationResult kNoReturn;
  // The empty result and the family record stand as the return; only Address is consulted, and it
  // reads only the family record.
  const Ctx c{family, kNoReturn, family.FamilyRecord(), family.FamilyRecord(), 0};
  return Address(c, name);
}

// Unlike Nif9 on its own, this trims the number before zero-filling it.
std::string OfficialNif(const std::string& nif) { return Nif9(std::string(Trim(nif))); }

std::string OfficialNifKind(std::string_view nif) { return NifKind(nif); }

}  // namespace libratex::official
