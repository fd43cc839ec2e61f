/*
 * Declares the two cover screens of a family and the routines that run them against the LISTA17
 * record at the family's MREGISLIS. The first screen holds the period, declarant, address and
 * spouse, and the second holds six children, four relatives, the other parent and the
 * representative. Each group pairs field checks with an after hook that clears dropped lines or
 * opens the complementary window. A gap function, set as the screen's `missing`, names the first
 * required datum still absent. ENTRACAR runs DATOS1, which may number a new family on its first
 * store and then hands over to DATOS11, which reloads the stored record before its own screen;
 * ENTRACAR then refreshes the family state.
 */
#include "entry/cover.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/declare.h"
#include "console/fields.h"
#include "console/form.h"
#include "console/helpers.h"
#include "entry/checks.h"
#include "entry/elements.h"
#include "entry/family_select.h"
#include "store/navigation.h"
#include "store/settings.h"

namespace libratex::entry {
namespace {

using console::Binding;
using console::Code;
using console::Cp850;
using console::FieldRule;
using console::GroupEdit;
using console::GroupOf;
using console::Pass;
using console::Pictured;
using console::ScreenOf;
using console::StoreResult;
using console::Text;
using console::Ui;
using console::V;

using Field = console::FieldOf<CoverData>;
using Options = console::FieldOptions<CoverData>;

// Code of the cover in the texts table; F_PANTA takes it with the index of the screen.
constexpr std::string_view kCoverCode = "1 ";

// Help texts are written in source encoding and converted with Cp850 where a field uses them.
const char kDisability[] = "Disminuido: [1]>=33%y<65% /[2]Como 1 desplaz.asis./[3]>=65% /[4]Judic.";
const char kCeuta[] = "Residente en Ceuta/Melilla : [1] <5 años /[2] >=5 años";
const char kRegionHelp[] = "Código Comunidad Autónoma : 1 a 13 y 16 a 20";
const char kNifHelp[] = ". Cálculo Automático del N.I.F.";

// Draws cover screen `which` (0 or 1) of the texts table.
void DrawCoverTexts(Program& p, int which) { F_PANTA(p, kCoverCode, which); }

// True only when the MMEMDOS setting is "-"; both store routines receive it as their last
// argument.
bool SyncWanted(Program& p) { return p.settings.Get(store::setting::MMEMDOS) == "-"; }

// An empty value never matches, and only the first character is tested.
bool In(const std::string& v, std::string_view set) {
  return !v.empty() && set.find(v[0]) != std::string_view::npos;
}

// The co-living answers the family's declarants allow.
std::string Living(const CoverData& d) { return d.MCONYUCLA == "+" ? "012-" : "1-"; }

// What the tax needs of a person who files: sex and birth date ("." passes
// over the window that asks for them).
std::string PersonGap(const CoverData& d, int person, const std::string& who) {
  // `person` is 1-based across the family: 1 for the declarant, 2 for the spouse, 3 to 8 for the
  // children. These are the same numbers that Complementary hands to F_ADICIO.
  if (!In(d.A_SEXO[person - 1], "12")) return "sexo " + who;
  if (Blank(d.A_NACI[person - 1])) return "fecha de nacimiento " + who;
  return {};
}

// Options shared by many fields.
Options Disability() {
  // The set starts with a blank, so no disability is a valid answer.
  return {.help = console::kHelpText,
          .text = Cp850(kDisability),
          .check = OneOf(" 1234", "Disminuido: 1, 2, 3, 4 o en blanco")};
}
Options Ceuta() {
  return {.help = console::kHelpText,
          .text = Cp850(kCeuta),
          .check = OneOf(" 12", "Ceuta/Melilla: 1, 2 o en blanco")};
}
Options RegionField() {
  return {.help = console::kHelpText,
          .text = Cp850(kRegionHelp),
          .window = [](Ui& u) { F_COMUNI(u, 0); },
          .check = RegionCode()};
}
// Marks a field as required in its help and attaches the given check.
Options Required(FieldRule check, std::string text = "") {
  return {.help = console::kHelpRequired, .text = std::move(text), .check = std::move(check)};
}
// Kind 1 serves the children's lines, which refuse relations 1 and 5, and kind 2 serves the
// relatives. SecondScreenGap tests the same two sets.
Options Relation(int kind) {
  return {.help = console::kHelpRequired,
          .text = Cp850(kind == 1 ? ". Relación Familiar. Vale (0)/(2)/(3)/(4)/(6)/(7)"
                                  : ". Relación Familiar. Vale (0)/(1)/(2)/(3)/(4)/(5)/(6)/(7)"),
          .window = [kind](Ui& u) { F_FAMILIAR(u, kind); },
          .check = kind == 1 ? OneOf("023467", Cp850("Relación: 0, 2, 3, 4, 6 o 7"))
                             : OneOf("01234567", Cp850("Relación: 0 a 7"))};
}
// Both the allowed answers and the help depend on the spouse mark, so the check is a rule that
// reads the data, not a plain check. SecondScreenGap applies the same Living set.
Options CoLiving() {
  return {.help = console::kHelpText,
          .text_of =
              [](const CoverData& d) {
                return d.MCONYUCLA == "+"
                           ? Cp850(
                                 "Convivencia : [0] Matrimonio /[1] Declar. /[2] Cónyuge /[-] "
                                 "No deduce")
                           : Cp850("Convivencia : [1] Declarante /[-] No deduce");
              },
          .rule = [](CoverData& d, const Binding& b) { return OneOf(Living(d))(b); }};
}

// Runs the complementary window after a line that was edited to its end;
// false when Esc ended it.
bool Complementary(Ui& ui, CoverData& d, GroupEdit how, int person, const std::string& name,
                   const std::string& relation) {
  // Only a line edited to its end opens the window; a line that was merely shown passes.
  if (how != GroupEdit::kEdited) return true;
  F_ADICIO(ui, d, person, name, relation);
  // Esc inside F_ADICIO leaves MPASA at kDisplay, which ends the group with false.
  return ui.MPASA != Pass::kDisplay;
}

}  // namespace

// ---------------------------------------------------------------------------

console::ScreenOf<CoverData> FirstCoverScreen(const std::string& MRENPERFIN) {
  // MRENPERFIN is a YYYYMMDD text, so "20171231" limits the period to 20170101 through 20171231.
  const std::string year = MRENPERFIN.substr(0, 4);
  ScreenOf<CoverData> s{.routine = "DATOS1"};
  s.groups.push_back({.fields = {console::DateField(
                          5, 20, console::DateVar(&CoverData::MPERIODO, "MPERIODO"),
                          Options{.check = DateWithin(year + "0101", year + "1231", false,
                                                      "El periodo termina en " + year)})}});
  // The declarant's line counts as blank while the N.I.F. is: the mark in
  // front of it is always "+".
  s.groups.push_back(
      {.fields =
           {
               Code(11, 4, V(&CoverData::MDECLACLA, "MDECLACLA"),
                    Required(OneOf("+", Cp850("Declarante: sólo [+]")),
                             Cp850(" /[.] Salto /[+] Perceptor Rentas"))),
               Text(11, 7, V(&CoverData::MDECLADNI, "MDECLADNI"), 10,
                    Required(Nif(true), Cp850(kNifHelp))),
               Text(11, 18, V(&CoverData::MDECLANOM, "MDECLANOM"), 35, Required(NotEmpty())),
               Code(11, 57, V(&CoverData::MDECLADIS, "MDECLADIS"), Disability()),
               Code(11, 62, V(&CoverData::MDECLACEU, "MDECLACEU"), Ceuta()),
               Pictured(11, 68, V(&CoverData::MCOMUNFAM, "MCOMUNFAM"), "99", RegionField()),
               Pictured(11, 74, V(&CoverData::MREGIMMAT, "MREGIMMAT"), "!",
                        {.help = console::kHelpText,
                         .text = Cp850("[ ]Soltero /[G]C.Gananc. /[S]C.Sep.Bienes /[3]Viudo "
                                       "/[4]Separado-Divorc."),
                         .check = OneOf(" GS34", Cp850("Régimen: G, S, 3, 4 o en blanco"))}),
           },
       .required = true,
       .blank = [](const CoverData& d) { return Blank(d.MDECLADNI); },
       .after =
           [](Ui& ui, CoverData& d, GroupEdit how) {
             d.MDECLACLA = "+";
             // The declarant is person 1 in the complementary window, with relation "DEC".
             return Complementary(ui, d, how, 1, d.MDECLANOM, "DEC");
           }});
  s.groups.push_back(
      {.fields =
           {
               Text(14, 2, V(&CoverData::MCODIGVIA, "MCODIGVIA"), 5,
                    {.help = console::kHelpText, .text = Cp850("Tipo nuevo de vía / [.] Salto")}),
               Text(14, 9, V(&CoverData::MNOMBRVIA, "MNOMBRVIA"), 29),
               Text(14, 40, V(&CoverData::MNUMERVIA, "MNUMERVIA"), 7),
               Text(14, 49, V(&CoverData::MESCALVIA, "MESCALVIA"), 2),
               Text(14, 55, V(&CoverData::MPISOVIA, "MPISOVIA"), 2),
               Text(14, 61, V(&CoverData::MPUERTVIA, "MPUERTVIA"), 2),
               Text(14, 66, V(&CoverData::MTELEFONO, "MTELEFONO"), 10),
               Pictured(16, 4, V(&CoverData::MCODIGPOS, "MCODIGPOS"), "99999"),
               Text(16, 12, V(&CoverData::MMUNIC, "MMUNIC"), 18),
               Text(16, 32, V(&CoverData::MPROVI, "MPROVI"), 18),
               Code(16, 55, V(&CoverData::MDECLAEXT, "MDECLAEXT"),
                    {.help = console::kHelpText,
                     .text = Cp850("Obliga.Patrimo.: [1] No Resid.Real /[2] No Resid.Personal "
                                   "/[3] Resid.Real"),
                     .check = OneOf(" 123")}),
               Code(16, 68, V(&CoverData::MDECLAASI, "MDECLAASI"),
                    {.help = console::kHelpText,
                     .text = Cp850("Asignación Tribut.: [1] I.Católica /[2] Fin social /[3] "
                                   "Ambas /[4] Ninguna"),
                     .check = OneOf(" 1234")}),
           },
       .after = [](Ui&, CoverData& d, GroupEdit how) {
         // Once the address has been edited and the spouse has no region yet, the spouse starts
         // with the family's region.
         if (how != GroupEdit::kShown && d.MCOMUNCON == 0) d.MCOMUNCON = d.MCOMUNFAM;
         return true;
       }});
  s.groups.push_back(
      {.fields =
           {
               Code(20, 4, V(&CoverData::MCONYUCLA, "MCONYUCLA"),
                    {.help = console::kHelpOptional,
                     .text = Cp850(" /[+] Cónyuge /[-] No residente sin IRPF"),
                     .check = OneOf(" +-"),
                     .ends_line = true}),
               Text(20, 7, V(&CoverData::MCONYUDNI, "MCONYUDNI"), 10,
                    {.help = console::kHelpRequired,
                     .text = Cp850(kNifHelp),
                     // A non-resident spouse may have no number.
                     .rule = [](CoverData& d,
                                const Binding& b) { return Nif(d.MCONYUCLA != "-")(b); }}),
               Text(20, 18, V(&CoverData::MCONYUNOM, "MCONYUNOM"), 35, Required(NotEmpty())),
               Code(20, 57, V(&CoverData::MCONYUDIS, "MCONYUDIS"), Disability()),
               Code(20, 62, V(&CoverData::MCONYUCEU, "MCONYUCEU"), Ceuta()),
               Pictured(20, 68, V(&CoverData::MCOMUNCON, "MCOMUNCON"), "99", RegionField()),
           },
       .required = true,
       .after = [](Ui& ui, CoverData& d, GroupEdit how) {
         // A blank spouse mark skips the window; "+" and "-" open it as person 2 with relation
         // "CON".
         if (d.MCONYUCLA != "+" && d.MCONYUCLA != "-") return true;
         return Complementary(ui, d, how, 2, d.MCONYUNOM, "CON");
       }});
  // RunScreen consults this gap function before storing.
  s.missing = FirstScreenGap;
  return s;
}

const console::ScreenOf<CoverData>& SecondCoverScreen() {
  // Built once on first use and shared by reference. FirstCoverScreen is rebuilt on each call
  // because its date limits depend on the year.
  static const ScreenOf<CoverData> screen = [] {
    ScreenOf<CoverData> s{.routine = "DATOS11"};
    // Each kind of line is a block of its own: "." ends the children, not
    // the relatives.
    enum Block { kChildren = 1, kRelatives, kCustody, kRepresentative };
    // Six children on rows 7 to 12; `i` indexes the A_HIJO arrays, so child 1 uses index 0 on row
    // 7.
    for (int n = 1; n <= 6; ++n) {
      const std::size_t i = static_cast<std::size_t>(n - 1);
      const int row = n + 6;
      s.groups.push_back(
          {.fields =
               {
                   Code(row, 3, V(&CoverData::A_HIJOCLA, i, "A_HIJOCLA"),
                        {.help = console::kHelpOptional,
                         .text = Cp850(" /[+] Perceptor /[-] No Declarante"),
                         .check = OneOf(" +-"),
                         .ends_line = true}),
                   Text(row, 5, V(&CoverData::A_HIJODNI, i, "A_HIJODNI"), 10,
                        {.help = console::kHelpText,
                         .text = Cp850("Cálculo Automático del N.I.F., si tiene"),
                         .check = Nif(false)}),
                   Text(row, 16, V(&CoverData::A_HIJONOM, i, "A_HIJONOM"), 35,
                        Required(NotEmpty())),
                   Code(row, 52, V(&CoverData::A_HIJOFAM, i, "A_HIJOFAM"), Relation(1)),
                   Code(row, 59, V(&CoverData::A_HIJODIS, i, "A_HIJODIS"), Disability()),
                   Code(row, 63, V(&CoverData::A_HIJOCON, i, "A_HIJOCON"), CoLiving()),
                   Code(row, 68, V(&CoverData::A_HIJOCEU, i, "A_HIJOCEU"), Ceuta()),
               },
           .block = kChildren,
           .required = true,
           .after = [n, i](Ui& ui, CoverData& d, GroupEdit how) {
             // Blanking the mark of an edited line clears all of that child's data. Only "+" and
             // "-" children go on to the window, as persons 3 to 8.
             if (how != GroupEdit::kShown && Blank(d.A_HIJOCLA[i])) d.ClearChild(n);
             if (d.A_HIJOCLA[i] != "+" && d.A_HIJOCLA[i] != "-") return true;
             return Complementary(ui, d, how, n + 2, d.A_HIJONOM[i], d.A_HIJOFAM[i]);
           }});
    }
    for (int n = 1; n <= 4; ++n) {
      const std::size_t i = static_cast<std::size_t>(n - 1);
      // Four relatives on rows 15 to 18.
      const int row = n + 14;
      s.groups.push_back(
          {.fields =
               {
                   Text(row, 5, V(&CoverData::A_OTRODNI, i, "A_OTRODNI"), 10,
                        {.help = console::kHelpOptional,
                         .text = Cp850(kNifHelp),
                         .check = Nif(false),
                         .ends_line = true}),
                   Text(row, 16, V(&CoverData::A_OTRONOM, i, "A_OTRONOM"), 35,
                        Required(NotEmpty())),
                   Code(row, 52, V(&CoverData::A_OTROFAM, i, "A_OTROFAM"), Relation(2)),
                   Code(row, 59, V(&CoverData::A_OTRODIS, i, "A_OTRODIS"), Disability()),
                   Code(row, 63, V(&CoverData::A_OTROCON, i, "A_OTROCON"), CoLiving()),
                   Pictured(row, 68, V(&CoverData::A_OTRORED, i, "A_OTRORED"), "9",
                            {.help = console::kHelpText,
                             .text = Cp850("Nº de otros contribuyentes con los que ha convivido")}),
               },
           .block = kRelatives,
           .required = true,
           .after = [n, i](Ui& ui, CoverData& d, GroupEdit how) {
             // A relative's line is kept by its number, not by a mark. A blank number clears the
             // relative after an edit and never opens the window; relatives otherwise open it as
             // persons 9 to 12.
             if (Blank(d.A_OTRODNI[i])) {
               if (how != GroupEdit::kShown) d.ClearRelative(n);
               return true;
             }
             return Complementary(ui, d, how, n + 8, d.A_OTRONOM[i], d.A_OTROFAM[i]);
           }});
    }
    // The other parent and the representative: a name without a number is
    // dropped.
    auto person = [&s](int row, std::string CoverData::*number, const char* number_name,
                       std::string CoverData::*name, const char* name_name, const char* help,
                       const char* name_help, int block) {
      // `s` is captured by reference, which holds because the helper is called only inside this
      // initializer.
      s.groups.push_back(
          {.fields = {Text(row, 18, V(number, number_name), 10,
                           {.help = console::kHelpOptional,
                            .text = Cp850(help),
                            .check = Nif(false),
                            .ends_line = true}),
                      Text(row, 29, V(name, name_name), 35, Required(NotEmpty(), name_help))},
           .block = block,
           .required = true,
           .after = [number, name](Ui&, CoverData& d, GroupEdit how) {
             // A name left without a number is replaced by 35 blanks, the width of the name field.
             if (how != GroupEdit::kShown && Blank(d.*number)) d.*name = std::string(35, ' ');
             return true;
           }});
    };
    // The other parent and the representative sit on rows 20 and 21, each as its own block.
    person(20, &CoverData::MCUSTODNIF, "MCUSTODNIF", &CoverData::MCUSTODNOM, "MCUSTODNOM",
           ". N.I.F./NO TIENE. Otro progenitor hijos", ". Otro progenitor hijos", kCustody);
    person(21, &CoverData::MREPRESDNI, "MREPRESDNI", &CoverData::MREPRESNOM, "MREPRESNOM", kNifHelp,
           "", kRepresentative);
    s.missing = SecondScreenGap;
    return s;
  }();
  return screen;
}

// The order of the tests decides which gap is named first; an empty result means the screen is
// complete. ValidRegion rejects the 0 of an unset region.
std::string FirstScreenGap(const CoverData& d) {
  if (Blank(d.MDECLADNI)) return Cp850("N.I.F. del declarante");
  if (Blank(d.MDECLANOM)) return Cp850("nombre del declarante");
  if (!ValidRegion(d.MCOMUNFAM)) return Cp850("comunidad del declarante");
  if (std::string gap = PersonGap(d, 1, "del declarante"); !gap.empty()) return gap;
  if (d.MCONYUCLA == "+") {
    if (Blank(d.MCONYUDNI)) return Cp850("N.I.F. del cónyuge");
    if (Blank(d.MCONYUNOM)) return Cp850("nombre del cónyuge");
    if (!ValidRegion(d.MCOMUNCON)) return Cp850("comunidad del cónyuge");
    if (std::string gap = PersonGap(d, 2, Cp850("del cónyuge")); !gap.empty()) return gap;
  }
  // A non-resident spouse ("-") needs only a name; the number is optional on the screen.
  if (d.MCONYUCLA == "-" && Blank(d.MCONYUNOM)) return Cp850("nombre del cónyuge");
  return {};
}

std::string SecondScreenGap(const CoverData& d) {
  const std::string living = Living(d);
  for (int i = 0; i < 6; ++i) {
    // Only children with a non-blank mark are checked, and only "+" children need sex and birth
    // date.
    if (Blank(d.A_HIJOCLA[i])) continue;
    const std::string who = "del hijo " + std::to_string(i + 1);
    if (Blank(d.A_HIJONOM[i])) return "nombre " + who;
    if (!In(d.A_HIJOFAM[i], "023467")) return Cp850("relación ") + who;
    if (!In(d.A_HIJOCON[i], living)) return "convivencia " + who;
    if (d.A_HIJOCLA[i] == "+")
      if (std::string gap = PersonGap(d, i + 3, who); !gap.empty()) return gap;
  }
  for (int i = 0; i < 4; ++i) {
    // Relatives are checked only when they have a number, as the screen keeps them.
    if (Blank(d.A_OTRODNI[i])) continue;
    const std::string who = "del familiar " + std::to_string(i + 1);
    if (Blank(d.A_OTRONOM[i])) return "nombre " + who;
    if (!In(d.A_OTROFAM[i], "01234567")) return Cp850("relación ") + who;
    if (!In(d.A_OTROCON[i], living)) return "convivencia " + who;
  }
  // Name and number must be both blank or both filled; the after hook blanks a name whose number
  // is blank.
  if (Blank(d.MCUSTODNOM) != Blank(d.MCUSTODNIF)) return "otro progenitor";
  if (Blank(d.MREPRESNOM) != Blank(d.MREPRESDNI)) return "representante";
  return {};
}

void DATOS1(Program& p, CoverData& d, bool is_new) {
  Ui& ui = p.ui;
  FamilyState& f = p.session.family;
  store::Table& lista = OfficeOf(p).LISTA17();
  const std::string perfin = DbfDateText(p.session.tax_year.MRENPERFIN);

  DrawCoverTexts(p, 0);
  Pass start = Pass::kDisplay;
  // A new family starts from empty data with the period set to the year's end, in the edit pass.
  if (is_new) {
    d = CoverData{};
    d.MPERIODO = perfin;
    start = Pass::kEdit;
  } else {
    store::Status st = lista.GoTo(static_cast<uint32_t>(f.MREGISLIS));
    // A failed positioning shows the error and leaves without running the screen.
    if (!st.ok()) {
      ShowStoreError(p, st);
      return;
    }
    LoadCover(lista, &d);
    // The spouse's region is reset here. For a "+" spouse it is read as a rounded number from
    // COMUNIDAD in the family's declarant-2 record; a failed seek, an absent record or 0 falls
    // back to the family's region.
    d.MCOMUNCON = 0;
    if (d.MCONYUCLA == "+") {
      bool found = false;
      st = store::SeekDeclarant(lista, f.MNUMERO, 2, &found);
      d.MCOMUNCON =
          st.ok() && found ? static_cast<int>(std::lround(lista.GetNumber("COMUNIDAD"))) : 0;
      if (d.MCOMUNCON == 0) d.MCOMUNCON = d.MCOMUNFAM;
    }
  }
  // A stored odd value: decide from the spouse's name and make the user
  // look at it.
  if (!In(d.MCONYUCLA, " +-")) {
    // A stored mark outside " +-" becomes "+" when a spouse name exists and blank otherwise, and
    // editing starts so the user sees it.
    d.MCONYUCLA = Blank(d.MCONYUNOM) ? " " : "+";
    start = Pass::kEdit;
  }

  // A new family takes its number only on its first store, so leaving the screen without storing
  // creates no family.
  bool numbered = !is_new;
  const auto store = [&](Ui&) {
    if (!numbered) {
      if (!NewFamilyNumber(p)) return StoreResult::kLeave;
      numbered = true;
      ShowFamilyHeader(p);
    }
    // A blank spouse mark clears every spouse field before the record is written.
    if (d.MCONYUCLA == " ") d.ClearSpouse();
    const store::Status st =
        StoreFirstScreen(lista, f.MNUMERO, static_cast<uint32_t>(f.MREGISLIS), d, SyncWanted(p));
    if (!st.ok()) {
      ShowStoreError(p, st);
      // A store failure shows the error and answers kRevise instead of kStored.
      return StoreResult::kRevise;
    }
    // The family state is reloaded after each store so the header shows what was written.
    LoadFamilyState(p);
    ShowFamilyHeader(p);
    return StoreResult::kStored;
  };
  const console::ScreenOf<CoverData> screen = FirstCoverScreen(perfin);
  const console::ScreenOutcome outcome = console::RunScreen(ui, screen, d, start, store);
  // The second screen follows only when the first was stored or left unchanged; Esc returns
  // straight to the caller.
  if (outcome == console::ScreenOutcome::kStore || outcome == console::ScreenOutcome::kUnchanged)
    DATOS11(p, d);
}

void DATOS11(Program& p, CoverData& d) {
  Ui& ui = p.ui;
  FamilyState& f = p.session.family;
  store::Table& lista = OfficeOf(p).LISTA17();

  DrawCoverTexts(p, 1);
  ShowFamilyHeader(p);
  // The cover is reloaded from the record, so the second screen works on what the first stored and
  // not on `d` as passed.
  store::Status st = lista.GoTo(static_cast<uint32_t>(f.MREGISLIS));
  if (!st.ok()) {
    ShowStoreError(p, st);
    return;
  }
  LoadCover(lista, &d);
  const auto store = [&](Ui&) {
    st = StoreSecondScreen(lista, f.MNUMERO, static_cast<uint32_t>(f.MREGISLIS), d, SyncWanted(p));
    if (st.ok()) return StoreResult::kStored;
    ShowStoreError(p, st);
    return StoreResult::kRevise;
  };
  // The second screen opens in the display pass.
  console::RunScreen(ui, SecondCoverScreen(), d, Pass::kDisplay, store);
}

void ENTRACAR(Program& p) {
  Ui& ui = p.ui;
  FamilyState& f = p.session.family;
  CoverData d;
  // kAnswerNew asks for a new family. MREGISLIS stays 0 until NewFamilyNumber gives the family its
  // record.
  if (f.MNUMERO == console::kAnswerNew) {
    ui.RestoreScreen(ui.MPANTAMENU);
    ui.Say(1, 1, "Nueva Alta");
    f.MREGISLIS = 0;
    DATOS1(p, d, true);
    // The new family's record was born with its status (NewFamilyNumber).
    if (f.MNUMERO == console::kAnswerNew || f.MNUMERO == 0 || f.MREGISLIS == 0) {
      f.MNUMERO = 0;
      f.MREGISLIS = 0;
    }
  } else {
    ui.MMENSAJE.clear();
    DATOS1(p, d, false);
  }
  // Whatever way the screens were left, the declarant digits and regions
  // come from what is stored.
  if (f.MNUMERO != 0 && f.MREGISLIS != 0) {
    store::Status st = LoadFamilyState(p);
    if (!st.ok()) ShowStoreError(p, st);
  }
  // Control returns to the caller with the first pass set.
  ui.MPASA = Pass::kFirst;
}

}  // namespace libratex::entry
