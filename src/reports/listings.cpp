/*
 * Builds and renders the office's informative listings. BuildListing reads LISTA17 over the
 * requested family range and turns each record into an Entry that also carries its family record's
 * states. Takes filters the entries, which can then be put in name order through the work table
 * RENALFAB.DBF: the table is held exclusively, filled, indexed, read back and emptied. Listings 1,
 * 2, 4 and 6 become column-placed lines through LineOf. Listings 7 and 8 instead load each
 * finished family, recompute its returns (base stage, then liquidation) and list pending
 * carry-forward amounts or box 450. RenderListing lays the lines out on pages with headings, and
 * ListingFileName names the output file per workstation.
 */
#include "reports/listings.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "base/cp850.h"
#include "base/date.h"
#include "base/money.h"
#include "base/text.h"
#include "console/picture.h"
#include "store/fields.h"
#include "store/navigation.h"
#include "store/table.h"
#include "tax/base_stage.h"
#include "tax/liquidation.h"
#include "tax/snapshot_loader.h"

namespace libratex::reports {
namespace {

using store::Status;
using store::Table;

// One line's record as the listings read it: the record's own fields and
// its family's states, carried so that the line can be made again from the
// sorting table in name order.
struct Entry {
  int family = 0;
  int declarant = 0;
  std::string name;
  // Defaults are blanks of the field widths, so indexing renimpres[0] or comparing with "- " stays
  // valid on a default entry.
  std::string eledeclar = " ", patimpres = "  ", renimpres = "  ", tipdeclar = " ", patoblig = " ";
  std::string eledeclar0 = " ", patimpres0 = "  ";  // the family record's
};

// The work table that sorts a listing by name.
constexpr char kSortTable[] = "RENALFAB.DBF";
constexpr char kSortIndex[] = "RENALFAB.NDX";
// Orders by name and, for equal names, by declarant digit.
constexpr char kSortKey[] = "DECLANOM+str(DECLANUM,1)";

// The widths match those Str pads to in EntryOf and SortByName, so values keep their width through
// the table.
std::vector<store::FieldDef> SortFields() {
  using store::FieldType;
  return {{"RENTANUM", FieldType::kNumeric, 3, 0},     {"DECLANUM", FieldType::kNumeric, 1, 0},
          {"DECLANOM", FieldType::kCharacter, 35, 0},  {"ELEDECLAR", FieldType::kCharacter, 1, 0},
          {"PATIMPRES", FieldType::kCharacter, 2, 0},  {"RENIMPRES", FieldType::kCharacter, 2, 0},
          {"TIPDECLAR", FieldType::kCharacter, 1, 0},  {"PATOBLIG", FieldType::kCharacter, 1, 0},
          {"ELEDECLAR0", FieldType::kCharacter, 1, 0}, {"PATIMPRES0", FieldType::kCharacter, 2, 0}};
}

// Pads or truncates to the exact width. An empty field becomes blanks, so a two-character field
// always has an index 0.
std::string Str(const Table& t, std::string_view field, std::size_t width) {
  std::string v = t.GetString(field);
  v.resize(width, ' ');
  return v;
}

// A family record (declarant 0) takes its own states as the family's. Any other record copies them
// from `family`: declarant 2 of a family in state "S" gets eledeclar0 "S".
Entry EntryOf(const Table& lista, const Entry& family) {
  Entry e;
  e.family = static_cast<int>(lista.GetNumber(store::lista::RENTANUM));
  e.declarant = static_cast<int>(lista.GetNumber(store::lista::DECLANUM));
  e.name = Str(lista, "DECLANOM", 35);
  e.eledeclar = Str(lista, "ELEDECLAR", 1);
  e.patimpres = Str(lista, "PATIMPRES", 2);
  e.renimpres = Str(lista, "RENIMPRES", 2);
  e.tipdeclar = Str(lista, "TIPDECLAR", 1);
  e.patoblig = Str(lista, "PATOBLIG", 1);
  e.eledeclar0 = e.declarant == 0 ? e.eledeclar : family.eledeclar;
  e.patimpres0 = e.declarant == 0 ? e.patimpres : family.patimpres;
  return e;
}

// States I, S and C count as finished; blank and "0" do not.
bool Finished(const std::string& eledeclar) {
  return eledeclar == "I" || eledeclar == "S" || eledeclar == "C";
}

// strtod's leading number: "17" gives 17, while "- " and "  " give 0.
double LeadingNumber(std::string_view s) { return std::strtod(std::string(s).c_str(), nullptr); }

std::string Number3(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%3d", n);
  return buf;
}

// The records of the returns of a finished family: the family record for a
// joint one, declarant 1 for an individual one, every declarant for
// separate ones.
bool IsReturnRecord(const Entry& e) {
  if (e.eledeclar0 == "C") return e.declarant == 0;
  if (e.eledeclar0 == "I") return e.declarant == 1;
  if (e.eledeclar0 == "S") return e.declarant >= 1;
  // Unfinished family states have no return record.
  return false;
}

// Which records a listing takes (before any line is made).
bool Takes(int option, const Entry& e) {
  switch (option) {
    case 1:
      // Listing 1 takes family records whose ELEDECLAR is still blank.
      return e.declarant == 0 && e.eledeclar == " ";
    case 2:
    case 4:
      // Listings 2 and 4 take ordinary-class return records, split by RENIMPRES: a leading '+'
      // goes to 4, anything else to 2.
      return Finished(e.eledeclar0) && IsReturnRecord(e) && e.tipdeclar == "O" &&
             ((e.renimpres[0] == '+') == (option == 4));
    case 6:
      // The family record of individual and separate families stands for no
      // return of its own.
      return !(e.declarant == 0 && (e.eledeclar == "I" || e.eledeclar == "S"));
    // Listings 7 and 8 take no entries here; BuildListing gathers their finished families
    // separately.
    default:
      return false;
  }
}

// Unknown class codes give an empty column.
std::string ClassOf(const std::string& tipdeclar) {
  if (tipdeclar == "O") return "ORDIN.";
  if (tipdeclar == "S") return "SIMPL.";
  if (tipdeclar == "C") return "104105";
  return "";
}

// A leading '+' wins, then exactly "- ", otherwise the code itself is shown: "17" gives
// "RENTA_17".
std::string PrintStateOf(const std::string& renimpres) {
  if (renimpres[0] == '+') return "IMPRESA";
  if (renimpres == "- ") return "PENDIENTE";
  return "RENTA_" + renimpres;
}

// Class and print state of a line of listing 6.
void ClassAndState(const Entry& e, bool alphabetical, std::string* cls, std::string* state) {
  cls->clear();
  state->clear();
  const bool family_line = e.declarant == 0;
  // Unactivated ("0") and unfinished (" ") families show their state word on the family line, and
  // on every line in name order. They never get a print state.
  if (e.eledeclar0 == "0" || e.eledeclar0 == " ") {
    if (family_line || alphabetical) *cls = e.eledeclar0 == "0" ? "SIN ACTIVAR" : "SIN ACABAR";
    return;
  }
  // A joint family's declarant lines stay empty; only its family line shows class and state.
  if (e.eledeclar0 == "C") {
    if (!family_line) return;
  }
  *cls = ClassOf(e.tipdeclar);
  *state = PrintStateOf(e.renimpres);
}

ListingLine LineOf(int option, const Entry& e, bool alphabetical) {
  ListingLine l;
  switch (option) {
    case 1: {
      // A positive leading number in RENIMPRES gives the disk state, such as "DISCO RENTA_17".
      const bool disk = LeadingNumber(e.renimpres) > 0;
      l.cells = {{0, Number3(e.family), e.family},
                 {8, e.name},
                 {57, disk ? "DISCO RENTA_" + e.renimpres : "SIN ACABAR"}};
      break;
    }
    case 2:
    case 4:
      l.cells = {{0, Number3(e.family), e.family},
                 {10, std::to_string(e.declarant), e.declarant},
                 {18, e.name}};
      break;
    case 6: {
      std::string cls, state;
      ClassAndState(e, alphabetical, &cls, &state);
      // The B3 bytes are the separators that line up under the bars in the heads.
      l.cells = {{0, Number3(e.family) + "/" + std::to_string(e.declarant)},
                 {8, e.name},
                 {56, "\xB3" + Pad(cls, 6)},
                 {63, "\xB3" + Pad(state, 9) + "\xB3"}};
      // "SIN ACTIVAR" / "SIN ACABAR" run across both columns.
      if (cls.size() > 6) l.cells[2].text = "\xB3" + Pad(cls, 16) + "\xB3", l.cells.pop_back();
      break;
    }
  }
  return l;
}

// An empty total means no total line; `empty` is the message for a listing without lines.
struct Definition {
  const char* title;
  std::vector<const char*> heads;
  std::vector<const char*> names;
  const char* total;
  const char* empty;
};

const Definition& DefinitionOf(int option) {
  static const Definition k1{
      "LISTADO DE DECLARACIONES INACABADAS",
      {"NUMERO  NOMBRE                                          \xB3   R E N T A    \xB3"},
      {"NUMERO", "NOMBRE", "RENTA"},
      "TOTAL INACABADAS",
      "\xAD NO HAY INACABADAS !"};
  static const Definition k2{"LISTADO DE RENTAS PENDIENTES DE IMPRIMIR",
                             {"NUMERO  DECLAR.   NOMBRE "},
                             {"NUMERO", "DECLAR.", "NOMBRE"},
                             "DECLARACIONES PENDIENTES",
                             "\xAD NO HAY RENTAS PENDIENTES ! "};
  static const Definition k4{"LISTADO DE RENTAS IMPRESAS",
                             {"NUMERO  DECLAR.   NOMBRE "},
                             {"NUMERO", "DECLAR.", "NOMBRE"},
                             "DECLARACIONES IMPRESAS",
                             "\xAD NO HAY RENTAS IMPRESAS ! "};
  static const Definition k6{
      "LISTADO TOTAL DE DECLARANTES",
      {"                                                        \xB3   R E N T A    \xB3",
       "DECLAR. NOMBRE                                          \xB3"
       "CLASE \xB3"
       "IMPRESION\xB3"},
      {"DECLAR.", "NOMBRE", "CLASE", "IMPRESION"},
      "",
      "\xAD NO HAY DECLARANTES ! "};
  static const Definition k7{
      "LISTADO DE PARTIDAS PENDIENTES DE APLICAR",
      {"NUMERO  DECLAR. NIF       NOMBRE / Concepto Pendiente              IMPORTE"},
      {"NUMERO", "DECLAR.", "NIF", "NOMBRE / Concepto Pendiente", "IMPORTE"},
      "DECLARACIONES LISTADAS",
      "\xAD NO HAY RENTAS ACABADAS ! "};
  static const Definition k8{
      "LISTADO PARA SOLICITUD DE DATOS 2018",
      {"NUMERO  DECLAR. NIF       NOMBRE                                CASILA [450]"},
      {"NUMERO", "DECLAR.", "NIF", "NOMBRE", "CASILLA 450"},
      "DECLARACIONES LISTADAS",
      "\xAD NO HAY RENTAS PARA SOLICITAR DATOS ! "};
  // Any other option gets the empty title, which BuildListing rejects.
  static const Definition kNone{"", {}, {}, "", ""};
  switch (option) {
    case 1:
      return k1;
    case 2:
      return k2;
    case 4:
      return k4;
    case 6:
      return k6;
    case 7:
      return k7;
    case 8:
      return k8;
  }
  return kNone;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

// Sorts the entries by name and digit through the office's sorting table.
// The table is held exclusively for the whole listing by the caller's
// `sorter`.
Status SortByName(store::Env* env, const std::string& dir, Table& sorter,
                  std::vector<Entry>* entries) {
  // The table is emptied, filled with one record per entry, flushed and unlocked, then indexed on
  // name and digit and read back in index order. Afterwards the index file is deleted and the
  // table emptied again, so the next listing finds it empty.
  LIBRATEX_RETURN_IF_ERROR(sorter.CloseIndexes());
  LIBRATEX_RETURN_IF_ERROR(sorter.Zap());
  for (const Entry& e : *entries) {
    LIBRATEX_RETURN_IF_ERROR(sorter.AppendBlank());
    LIBRATEX_RETURN_IF_ERROR(sorter.SetNumber("RENTANUM", e.family));
    LIBRATEX_RETURN_IF_ERROR(sorter.SetNumber("DECLANUM", e.declarant));
    LIBRATEX_RETURN_IF_ERROR(sorter.SetString("DECLANOM", e.name));
    LIBRATEX_RETURN_IF_ERROR(sorter.SetString("ELEDECLAR", e.eledeclar));
    LIBRATEX_RETURN_IF_ERROR(sorter.SetString("PATIMPRES", e.patimpres));
    LIBRATEX_RETURN_IF_ERROR(sorter.SetString("RENIMPRES", e.renimpres));
    LIBRATEX_RETURN_IF_ERROR(sorter.SetString("TIPDECLAR", e.tipdeclar));
    LIBRATEX_RETURN_IF_ERROR(sorter.SetString("PATOBLIG", e.patoblig));
    LIBRATEX_RETURN_IF_ERROR(sorter.SetString("ELEDECLAR0", e.eledeclar0));
    LIBRATEX_RETURN_IF_ERROR(sorter.SetString("PATIMPRES0", e.patimpres0));
  }
  LIBRATEX_RETURN_IF_ERROR(sorter.Flush());
  LIBRATEX_RETURN_IF_ERROR(sorter.UnlockAll());
  const std::string index = Join(dir, kSortIndex);
  LIBRATEX_RETURN_IF_ERROR(sorter.CreateIndex(index, kSortKey));
  std::vector<Entry> sorted;
  LIBRATEX_RETURN_IF_ERROR(sorter.GoTop());
  while (!sorter.Eof()) {
    Entry e;
    e.family = static_cast<int>(sorter.GetNumber("RENTANUM"));
    e.declarant = static_cast<int>(sorter.GetNumber("DECLANUM"));
    e.name = Str(sorter, "DECLANOM", 35);
    e.eledeclar = Str(sorter, "ELEDECLAR", 1);
    e.patimpres = Str(sorter, "PATIMPRES", 2);
    e.renimpres = Str(sorter, "RENIMPRES", 2);
    e.tipdeclar = Str(sorter, "TIPDECLAR", 1);
    e.patoblig = Str(sorter, "PATOBLIG", 1);
    e.eledeclar0 = Str(sorter, "ELEDECLAR0", 1);
    e.patimpres0 = Str(sorter, "PATIMPRES0", 2);
    sorted.push_back(std::move(e));
    LIBRATEX_RETURN_IF_ERROR(sorter.Skip(1));
  }
  LIBRATEX_RETURN_IF_ERROR(sorter.CloseIndexes());
  env->DeleteFile(index);
  LIBRATEX_RETURN_IF_ERROR(sorter.Zap());
  *entries = std::move(sorted);
  return Status::OK();
}

// An amount as the listings print it.
std::string AmountText(double v) {
  // A single picture formats every amount of listings 7 and 8.
  static const console::Picture kAmount("999,999,999.99", console::ValueKind::kNumber);
  return kAmount.FormatNumber(v);
}

// One return of a finished family, computed as the print batch computes it:
// the base stage, then the liquidation.  Slots 203, 205 and 209 are kept as
// the base stage left them.
struct ComputedReturn {
  tax::Liquidation liq;
  double s203 = 0, s205 = 0, s209 = 0;
};

void Compute(const tax::FamilySnapshot& f, const std::string& digits, bool joint,
             ComputedReturn* r) {
  // Starts from an empty liquidation before the base stage fills it.
  r->liq = tax::Liquidation{};
  tax::F_REDCALRE(f, digits, r->liq);
  // Read between the two stages. PendingItems sets them against what the liquidation leaves, as in
  // s203 - L[147].
  r->s203 = r->liq.A_LIQUI[203];
  r->s205 = r->liq.A_LIQUI[205];
  r->s209 = r->liq.A_LIQUI[209];
  tax::F_CALCUDED(f, digits, joint, tax::ReductionsMode::kFromBaseStage, r->liq);
}

// Rounds each person's value before adding, then rounds the sum: 0.004 and 0.004 give 0, not 0.01.
// Indexes run from 1 to size inclusive.
double PersonSum(const tax::PersonVector& v) {
  double sum = 0;
  for (int k = 1; k <= v.size(); ++k) sum += Round2(v[k]);
  return Round2(sum);
}

// Zero for anything not positive, so negative remainders are never listed.
double Above(double v) { return v > 0 ? Round2(v) : 0; }

// The amounts of a return still to be applied in later years.
std::vector<std::pair<std::string, double>> PendingItems(const ComputedReturn& r) {
  const auto& L = r.liq.A_LIQUI;
  // Each item is rounded and listed only if positive. With s203 at 500 and L[147] at 200 the first
  // line shows 300; with L[147] at 500 or more it is left out. Items print in this order.
  std::vector<std::pair<std::string, double>> items = {
      {"2013-2014 P\x82rd.P.Ahorro NO subor./preferen..", r.s203 - L[147]},
      {"2017      P\x82rd.P.Ahorro NO subor./preferen..", -(L[93] - L[95]) - L[184]},
      {"2013-2014 P\x82rd.P.Ahorro SI subor./preferen..", L[185]},
      {"2017      P\x82rd.P.Ahorro SI subor./preferen..", L[184] - L[192] - L[196]},
      {"2013-2014 Rend.Neg.Aho. NO subor./preferen..", r.s205 - L[174]},
      {"2017      Rend.Neg.Aho. NO subor./preferen..", -(L[11] + L[161]) - L[183]},
      {"2013-2014 Rend.Neg.Aho. SI subor./preferen..", L[186]},
      {"2017      Rend.Neg.Aho. SI subor./preferen..", L[183] - L[191] - L[195]},
      {"2013-2014 P\x82rdidas patrimoniales P.General .", L[145]},
      {"2015      P\x82rdidas patrimoniales P.General .", L[146]},
      {"2017      P\x82rdidas patrimoniales P.General .",
       -(L[91] + L[92] + L[182] - L[94]) - L[200]},
      {"2013-2014 Base Liquidable General negativa .", r.s209 - L[150]},
      {"2017      Base Liquidable General negativa .", L[33] < 0 ? -L[33] : 0},
  };
  std::vector<std::pair<std::string, double>> out;
  for (auto& [text, amount] : items)
    if (Round2(amount) > 0) out.push_back({text, Round2(amount)});
  const tax::Liquidation& q = r.liq;
  const double minusv = Above(PersonSum(q.A_PLAN8) + PersonSum(q.A_PLAN0) - L[165]);
  const double earlier = PersonSum(q.A_PLAN4) + PersonSum(q.A_PLAN7);
  const double this_year = PersonSum(q.A_PLAN) + PersonSum(q.A_PLAN1);
  double earlier_excess = 0, this_year_excess = 0;
  // When earlier contributions exceed the limit L[30], no room is left, so all of this year's
  // contributions are excess. Otherwise this year's excess is what passes the room left: limit
  // 8000, earlier 3000 and this year 6000 give 1000.
  if (earlier > L[30]) {
    earlier_excess = Round2(earlier - L[30]);
    this_year_excess = this_year;
  } else {
    this_year_excess = Above(this_year - (L[30] - earlier));
  }
  // The last line nets A_PLAN9, A_PLAN2 and A_PLAN3 against L[31] in the same way.
  const double disabled =
      Above(PersonSum(q.A_PLAN9) + PersonSum(q.A_PLAN2) + PersonSum(q.A_PLAN3) - L[31]);
  const std::pair<const char*, double> excesses[] = {
      {"Patrim. Minusv.: Exceso aportac. 2013/2016 .", minusv},
      {"Plan Pensiones : Excesos aportac. 2012/2016.", earlier_excess},
      {"Plan Pensiones : Exceso aportaciones 2017. .", this_year_excess},
      {"Plan Pens.Minus: Exceso aporta. 2012/2016. .", disabled},
  };
  // Excess lines follow the carried items, each only when positive.
  for (const auto& [text, amount] : excesses)
    if (amount > 0) out.push_back({text, amount});
  return out;
}

// A null record gives blanks of the width.
std::string Text(const tax::ListaRecord* r, std::string_view field, std::size_t width) {
  std::string v = r != nullptr ? r->Text(field) : std::string();
  v.resize(width, ' ');
  return v;
}

// Listings 7 and 8 over the finished families of the range.
Status ComputedListing(store::Office& office, int option, const std::vector<int>& families,
                       Listing* listing) {
  // Counts listed returns, not families.
  long count = 0;
  for (int n : families) {
    tax::FamilySnapshot f;
    LIBRATEX_RETURN_IF_ERROR(tax::LoadFamily(office.LISTA17(), office.RENTA17(), n, &f));
    const tax::ListaRecord* fam = f.FamilyRecord();
    if (fam == nullptr) continue;
    const std::string state = Text(fam, "ELEDECLAR", 1);
    // The returns: the joint one, or one per declarant who files.
    std::vector<std::pair<int, std::string>> returns;  // digit (0 joint), declarant string
    // A joint family makes one return, digit 0, over all digits of MenuVal. An individual family
    // makes one return, for declarant 1. Any other state makes one return per digit of MenuVal,
    // with '3' giving digit 3.
    if (state == "C") {
      returns.push_back({0, f.MenuVal()});
    } else if (state == "I") {
      returns.push_back({1, "1"});
    } else {
      for (char d : f.MenuVal()) returns.push_back({d - '0', std::string(1, d)});
    }
    bool listed_family = false;
    for (const auto& [digit, digits] : returns) {
      const tax::ListaRecord* rec = f.Declarant(digit);
      // A return whose declarant record is missing is skipped.
      if (rec == nullptr) continue;
      ComputedReturn r;
      Compute(f, digits, digit == 0, &r);
      const std::string who = digit == 0 ? "CONJUNTA" : std::to_string(digit);
      // Head cells: the family number, "CONJUNTA" or the digit at 8, the DNI at 16 and the trimmed
      // name at 26.
      std::vector<Cell> head = {{0, Number3(n), n},
                                {8, who},
                                {16, Text(rec, "DECLADNI", 10)},
                                {26, std::string(TrimRight(Text(rec, "DECLANOM", 35)))}};
      if (option == 7) {
        const auto items = PendingItems(r);
        // Listing 7 leaves out returns with nothing pending, and does not count them. Each listed
        // return has its head, item lines with text at column 16 and amount at 60, and a 74-wide
        // rule.
        if (items.empty()) continue;
        listing->lines.push_back({head});
        for (const auto& [text, amount] : items)
          listing->lines.push_back({{{16, text}, {60, AmountText(amount), amount}}});
        listing->lines.push_back({{}, true, 74});
        ++count;
      } else {
        // Box 450 is L[33] - L[150], rounded, placed at column 62.
        const double box450 = Round2(r.liq.A_LIQUI[33] - r.liq.A_LIQUI[150]);
        head.push_back({62, AmountText(box450), box450});
        listing->lines.push_back({head});
        ++count;
        listed_family = true;
        // Under a joint return, every other declarant of the family follows on its own line
        // without an amount.
        if (digit == 0)
          for (const tax::ListaRecord& other : f.lista) {
            const int d = static_cast<int>(other.Number("DECLANUM"));
            if (d == 0) continue;
            listing->lines.push_back(
                {{{0, Number3(n), n},
                  {8, std::to_string(d)},
                  {16, Text(&other, "DECLADNI", 10)},
                  {26, std::string(TrimRight(Text(&other, "DECLANOM", 35)))}}});
          }
      }
    }
    // One 76-wide rule closes each family that listed any return.
    if (option == 8 && listed_family) listing->lines.push_back({{}, true, 76});
  }
  listing->count = count;
  // With no finished family in range, this message replaces the definition's.
  if (families.empty()) listing->empty_message = "\xAD NO HAY RENTAS ACABADAS ! ";
  return Status::OK();
}

}  // namespace

// Definition fields are copied before the option is checked, so a rejected request still carries
// them.
Status BuildListing(store::Office& office, const ListingRequest& request, Listing* listing) {
  *listing = {};
  const Definition& def = DefinitionOf(request.option);
  listing->option = request.option;
  listing->title = def.title;
  for (const char* h : def.heads) listing->heads.push_back(h);
  for (const char* n : def.names) listing->head_names.push_back(n);
  listing->empty_message = def.empty;
  if (!ListingExists(request.option) || def.title[0] == '\0')
    return Status::InvalidArgument("listado " + std::to_string(request.option) + " no existe");

  // One listing at a time in the office: the sorting table held alone.
  store::Env* env = office.env();
  const std::string sort_path = office.PathOf(kSortTable);
  // The sorting table is created on first use and opened exclusively even when no name order is
  // asked for. It is closed once the scan and any sorting are done.
  if (!env->FileExists(sort_path))
    LIBRATEX_RETURN_IF_ERROR(Table::Create(env, sort_path, SortFields()));
  std::unique_ptr<Table> sorter;
  store::TableOptions exclusive;
  exclusive.exclusive = true;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, sort_path, exclusive, &sorter));

  Table& lista = office.LISTA17();
  std::vector<Entry> entries;
  std::vector<int> finished;  // listings 7 and 8: finished families of the range
  Entry family;
  LIBRATEX_RETURN_IF_ERROR(lista.GoTop());
  while (!lista.Eof()) {
    const int n = static_cast<int>(lista.GetNumber(store::lista::RENTANUM));
    // The first record past `to` ends the scan, which relies on LISTA17 being read in family
    // order.
    if (n > request.to) break;
    if (n >= request.from) {
      // A family record refreshes the carried family states.
      if (lista.GetNumber(store::lista::DECLANUM) == 0) family = EntryOf(lista, Entry{});
      // After family 5's record, declarants of family 6 without a record 0 carry blank states,
      // such as eledeclar0 " ".
      if (family.family != n) family = Entry{};  // declarants without a family record
      Entry e = EntryOf(lista, family);
      // Listings 7 and 8 collect finished family numbers from family records; Takes gives them no
      // entries.
      if ((request.option == 7 || request.option == 8) && e.declarant == 0 && Finished(e.eledeclar))
        finished.push_back(e.family);
      if (Takes(request.option, e)) entries.push_back(std::move(e));
    }
    LIBRATEX_RETURN_IF_ERROR(lista.Skip(1));
  }
  // Name order only reorders the entries already taken.
  if (request.alphabetical)
    LIBRATEX_RETURN_IF_ERROR(SortByName(env, office.dir(), *sorter, &entries));
  LIBRATEX_RETURN_IF_ERROR(sorter->Close());

  // Listings 7 and 8 follow family order whatever `alphabetical` says.
  if (request.option == 7 || request.option == 8) {
    LIBRATEX_RETURN_IF_ERROR(ComputedListing(office, request.option, finished, listing));
  } else {
    for (const Entry& e : entries)
      listing->lines.push_back(LineOf(request.option, e, request.alphabetical));
    listing->count = static_cast<long>(entries.size());
  }
  // Twelve lines give "   12 TOTAL INACABADAS". Listing 6 has no total label, and an empty listing
  // gets no total.
  if (def.total[0] != '\0' && listing->count > 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5ld ", listing->count);
    listing->total = std::string(buf) + def.total;
  }
  return Status::OK();
}

namespace {

std::string DateText(const std::string& yyyymmdd) {
  const Date d = ParseDbfDate(yyyymmdd);
  if (d.empty()) return std::string(10, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.day, d.month, d.year);
  return buf;
}

// Builds one printed line from cells placed at their columns.
std::string Place(const std::vector<Cell>& cells) {
  std::string line;
  for (const Cell& c : cells) {
    if (static_cast<int>(line.size()) < c.col) line.resize(static_cast<std::size_t>(c.col), ' ');
    line.replace(static_cast<std::size_t>(c.col), std::min(line.size() - c.col, c.text.size()),
                 c.text);
  }
  return std::string(TrimRight(line));
}

}  // namespace

std::string RenderListing(const Listing& listing, const PageSetup& setup) {
  const std::string nl = setup.paper ? "\r\n" : "\n";
  // Body lines per page; the heading takes the rest.
  const int per_page = setup.MLONG - 14;
  std::string out;
  // Paper output opens with a printer control sequence that carries MLONG as a byte.
  if (setup.paper)
    out +=
        "\x1B"
        "C" +
        std::string(1, static_cast<char>(setup.MLONG)) + "\r";
  int page = 0;
  // Any value of at least per_page forces a heading before the first line, which holds while MLONG
  // - 14 is at most 100.
  int counter = 100;  // the first line heads a page
  auto heading = [&] {
    ++page;
    if (setup.paper && page > 1) out += "\f";
    // Screen output gets the date, title and heads only once; later pages just restart the count.
    // Each paper page gets them, with a form feed between pages and the page number.
    if (setup.paper || page == 1) {
      std::string top = "     Fecha : " + DateText(setup.MFECHA);
      if (setup.paper) {
        top.resize(60, ' ');
        top += "P\xA0gina : " + std::to_string(page);
      }
      out += top + nl + nl;
      out += std::string(13, ' ');
      // Control bytes wrap the title on paper only.
      if (setup.paper) out += "\x0F\x0E";
      out += " " + listing.title + " ";
      if (setup.paper) out += "\x12\x14";
      out += nl + nl;
      for (const std::string& h : listing.heads) out += std::string(TrimRight(h)) + nl;
      out += std::string(78, '-') + nl;
    }
    counter = 0;
  };
  for (const ListingLine& l : listing.lines) {
    if (counter >= per_page) heading();
    if (l.rule) {
      // Rules are underscores on paper and dashes on screen.
      out += std::string(static_cast<std::size_t>(l.rule_width), setup.paper ? '_' : '-') + nl;
    } else {
      out += Place(l.cells) + nl;
    }
    ++counter;
  }
  // An empty listing still prints its heading.
  if (listing.lines.empty()) heading();
  if (!listing.total.empty()) out += nl + listing.total + nl;
  // Paper output ends with a form feed.
  if (setup.paper) out += "\f";
  return out;
}

// Letters, digits and hyphens are kept, and anything else becomes '_'. A station "PC 3" and base
// LISTOTAL give "LISTOTAL.PC_3.TXT".
std::string StationFileName(const std::string& base, const std::string& ext) {
  // The station's own name: set by the office for each workstation, else
  // this machine and this run.
  std::string tag;
  if (const char* s = std::getenv("LIBRATEX_PUESTO"); s != nullptr && *s != '\0') {
    tag = s;
  } else {
    // Zeroed, with one byte held back, so the name stays terminated even when gethostname cuts it.
    char host[64] = {};
    ::gethostname(host, sizeof host - 1);
    tag = std::string(host) + "-" + std::to_string(::getpid());
  }
  for (char& c : tag)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) c = '_';
  return base + "." + tag + "." + ext;
}

// Listings 1 and 2 share one file; unknown options fall back to LISTADO.
std::string ListingFileName(int option) {
  switch (option) {
    case 1:
    case 2:
      return StationFileName("LISPENDI", "TXT");
    case 4:
      return StationFileName("LISIMPRE", "TXT");
    case 6:
      return StationFileName("LISTOTAL", "TXT");
    case 7:
      return StationFileName("PARTI17", "TXT");
    case 8:
      return StationFileName("DATOS18", "TXT");
  }
  return StationFileName("LISTADO", "TXT");
}

}  // namespace libratex::reports
