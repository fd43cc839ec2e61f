#include "entry/cover.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/fields.h"
#include "console/form.h"
#include "console/helpers.h"
#include "entry/cover_form.h"
#include "entry/family_select.h"
#include "store/navigation.h"
#include "store/settings.h"

namespace libratex::entry {
namespace {

using console::Binding;
using console::Cp850;
using console::FieldDecl;
using console::Group;
using console::Ui;
using cover::Blank;
using cover::NotEmpty;
using cover::OneOf;

constexpr std::string_view kCoverCode = "1 ";
constexpr int kScreenRecords = 18;

const char kDisability[] = "Disminuido: [1]>=33%y<65% /[2]Como 1 desplaz.asis./[3]>=65% /[4]Judic.";
const char kCeuta[] = "Residente en Ceuta/Melilla : [1] <5 años /[2] >=5 años";
const char kRegionHelp[] = "Código Comunidad Autónoma : 1 a 13 y 16 a 20";
const char kNifHelp[] = ". Cálculo Automático del N.I.F.";

// Draws cover screen `which` (0 or 1) of the texts table: the title centred
// on row 3 and its 17 lines on rows 5 to 21 from column 1.
void DrawCoverTexts(Program& p, int which) {
  Ui& ui = p.ui;
  store::Table& texto = OfficeOf(p).TEXTO();
  // The title band keeps its shading around the title.
  if (ui.colour()) ui.SetColour(console::kColourFrame);
  ui.Say(3, 1, std::string(78, '\xB0'));
  if (ui.colour()) ui.SetColour(console::kColourNormal);
  ui.Clear(5, 1, 21, 78);
  store::Status st = texto.Seek(kCoverCode);
  if (st.ok() && texto.Found()) st = texto.Skip(which * kScreenRecords);
  for (int k = 0; st.ok() && k < kScreenRecords && !texto.Eof(); ++k) {
    if (texto.GetString("CLAVE") != kCoverCode) break;
    std::string line = texto.GetString("TEXTO");
    if (k == 0) {
      console::F_CENTRA(ui, 3, 1, 78, " " + std::string(TrimRight(line)) + " ");
    } else {
      ui.Say(4 + k, 1, line.substr(0, 78));
    }
    st = texto.Skip(1);
  }
  ui.Clear(23, 1, 23, 78);
}

bool SyncWanted(Program& p) { return p.settings.Get(store::setting::MMEMDOS) == "-"; }

// A window shown beside a field: drawn on entering the field, taken away
// when its value is accepted.
struct FieldWindow {
  bool open = false;
  console::Check OpenWith(std::function<void(Ui&)> draw) {
    return [this, draw](Ui& u) {
      if (!open) draw(u);
      open = true;
      return true;
    };
  }
  console::Check CloseIf(std::function<bool()> valid) {
    return [this, valid](Ui& u) {
      if (!valid()) {
        u.Warn();
        return false;
      }
      Close(u);
      return true;
    };
  }
  // Esc or "." leave the field without its validation: the window must go
  // all the same.
  void Close(Ui& u) {
    if (open) console::F_CIERCUAD(u);
    open = false;
  }
};

// A region field: the table of regions.
struct RegionWindow : FieldWindow {
  console::Check Open() {
    return OpenWith([](Ui& u) { F_COMUNI(u, 0); });
  }
  console::Check Valid(int& code) {
    return CloseIf([&code] { return ValidRegion(code); });
  }
};

// A relation field: the family relations of `kind`.
struct RelationWindow : FieldWindow {
  console::Check Open(int kind) {
    return OpenWith([kind](Ui& u) { F_FAMILIAR(u, kind); });
  }
  console::Check Valid(const std::string& v, std::string_view set) {
    return CloseIf([&v, set] {
      return !v.empty() && v[0] != ' ' && set.find(v[0]) != std::string_view::npos;
    });
  }
};

console::Check Nif(std::string& v, bool required, const std::function<bool()>& may_be_empty = {}) {
  return [&v, required, may_be_empty](Ui& u) {
    if (required && Blank(v) && !(may_be_empty && may_be_empty())) {
      u.Warn();
      return false;
    }
    if (F_NIF(v)) return true;
    u.Warn();
    return false;
  };
}

// F_NULO over the rest of a line when the leading text is empty.
console::Check Nulo(const std::string& v, int row, int left) {
  return
      [&v, row, left](Ui& u) { return console::F_NULO(u, Blank(v) ? "" : v, row, left, row, 78); };
}

// A required field was left empty or out of its set (PgDn passes over
// fields without their checks): say which and wait for a key before the
// screen is revised.
void RefuseMissing(Ui& ui, const std::string& what) {
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("Falta o es incorrecto: ") + what + Cp850(". Pulse una tecla"));
  ui.WaitKey();
  ui.Clear(23, 1, 23, 78);
}

bool In(const std::string& v, std::string_view set) {
  return !v.empty() && set.find(v[0]) != std::string_view::npos;
}

// What the first screen still lacks before it may be stored; empty when
// nothing.
std::string FirstScreenGap(const CoverData& d) {
  if (Blank(d.MDECLADNI)) return Cp850("N.I.F. del declarante");
  if (Blank(d.MDECLANOM)) return Cp850("nombre del declarante");
  if (!ValidRegion(d.MCOMUNFAM)) return Cp850("comunidad del declarante");
  if (d.MCONYUCLA == "+") {
    if (Blank(d.MCONYUDNI)) return Cp850("N.I.F. del cónyuge");
    if (Blank(d.MCONYUNOM)) return Cp850("nombre del cónyuge");
    if (!ValidRegion(d.MCOMUNCON)) return Cp850("comunidad del cónyuge");
  }
  if (d.MCONYUCLA == "-" && Blank(d.MCONYUNOM)) return Cp850("nombre del cónyuge");
  return {};
}

// The same for the second screen; `living` holds the co-living answers
// that the family's declarants allow.
std::string SecondScreenGap(const CoverData& d, std::string_view living) {
  for (int i = 0; i < 6; ++i) {
    if (Blank(d.A_HIJOCLA[i])) continue;
    const std::string who = " del hijo " + std::to_string(i + 1);
    if (Blank(d.A_HIJONOM[i])) return "nombre" + who;
    if (!In(d.A_HIJOFAM[i], "023467")) return Cp850("relación") + who;
    if (!In(d.A_HIJOCON[i], living)) return "convivencia" + who;
  }
  for (int i = 0; i < 4; ++i) {
    if (Blank(d.A_OTRODNI[i])) continue;
    const std::string who = " del familiar " + std::to_string(i + 1);
    if (Blank(d.A_OTRONOM[i])) return "nombre" + who;
    if (!In(d.A_OTROFAM[i], "01234567")) return Cp850("relación") + who;
    if (!In(d.A_OTROCON[i], living)) return "convivencia" + who;
  }
  if (Blank(d.MCUSTODNOM) != Blank(d.MCUSTODNIF)) return "otro progenitor";
  if (Blank(d.MREPRESNOM) != Blank(d.MREPRESDNI)) return "representante";
  return {};
}

enum class Confirmation { kLeave, kRevise, kAccept };

// The confirmation asked under a cover screen, Esc allowed while it waits:
// "-" leaves the screen, "+" sends it back to editing (MPASA "-"), any other
// answer accepts it.
Confirmation Confirm(Ui& ui) {
  ui.SetKey(console::key::kEsc, console::EscapeAction());
  console::F_CORRECTO(ui, " +-");
  ui.ReleaseKey(console::key::kEsc);
  if (ui.MOPCION == "-") return Confirmation::kLeave;
  if (ui.MOPCION == "+") {
    ui.MPASA = "-";
    return Confirmation::kRevise;
  }
  return Confirmation::kAccept;
}

console::Check All(console::Check a, console::Check b) {
  return [a, b](Ui& u) { return a(u) && b(u); };
}

}  // namespace

// ---------------------------------------------------------------------------

void DATOS1(Program& p, CoverData& d, bool is_new) {
  Ui& ui = p.ui;
  FamilyState& f = p.session.family;
  store::Table& lista = OfficeOf(p).LISTA17();
  const std::string perfin = DbfDateText(p.session.tax_year.MRENPERFIN);
  const std::string MINICIO = perfin.substr(0, 4) + "0101";

  DrawCoverTexts(p, 0);
  if (is_new) {
    d = CoverData{};
    d.MPERIODO = perfin;
    ui.MPASA = "-";
  } else {
    store::Status st = lista.GoTo(static_cast<uint32_t>(f.MREGISLIS));
    if (!st.ok()) {
      ShowStoreError(p, st);
      return;
    }
    LoadCover(lista, &d);
    d.MCOMUNCON = 0;
    if (d.MCONYUCLA == "+") {
      bool found = false;
      st = store::SeekDeclarant(lista, f.MNUMERO, 2, &found);
      d.MCOMUNCON =
          st.ok() && found ? static_cast<int>(std::lround(lista.GetNumber("COMUNIDAD"))) : 0;
      if (d.MCOMUNCON == 0) d.MCOMUNCON = d.MCOMUNFAM;
    }
    ui.MPASA = "+";
  }
  // A stored odd value: decide from the spouse's name and make the user
  // look at it.
  if (d.MCONYUCLA.empty() ||
      std::string_view(" +-").find(d.MCONYUCLA[0]) == std::string_view::npos) {
    d.MCONYUCLA = Blank(d.MCONYUNOM) ? " " : "+";
    ui.MPASA = "-";
  }

  // Stored data that could not be accepted as they stand (a region
  // never given) are asked for at once.
  if (!is_new && ui.MPASA == "+") {
    if (const std::string gap = FirstScreenGap(d); !gap.empty()) {
      RefuseMissing(ui, gap);
      ui.MPASA = "-";
    }
  }

  RegionWindow family_region, spouse_region;
  // clang-format off
  const Group g1{.fields = {
      {5, 20, Binding::Date(d.MPERIODO, "MPERIODO"), "", console::kHelpNone, "", {},
       [&d, &perfin, MINICIO](Ui& u) {
         if (!Blank(d.MPERIODO) && d.MPERIODO.substr(0, 4) == perfin.substr(0, 4) && d.MPERIODO >= MINICIO)
           return true;
         u.Warn();
         return false;
       }},
  }};
  // The declarant's line counts as blank while the N.I.F. is: the mark in
  // front of it is always "+".
  const Group g2{.fields = {
      {11, 4, Binding(d.MDECLACLA, "MDECLACLA"), "#", console::kHelpRequired,
       Cp850(" /[.] Salto /[+] Perceptor Rentas"), {},
       [&d](Ui& u) {
         u.ReleaseKey('.');
         if (d.MDECLACLA == "+") return true;
         u.Warn();
         return false;
       }},
      {11, 7, Binding(d.MDECLADNI, "MDECLADNI"), "!!!!!!!!!!", console::kHelpRequired, Cp850(kNifHelp), {},
       Nif(d.MDECLADNI, true)},
      {11, 18, Binding(d.MDECLANOM, "MDECLANOM"), std::string(35, '!'), console::kHelpRequired, "", {},
       NotEmpty(d.MDECLANOM)},
      {11, 57, Binding(d.MDECLADIS, "MDECLADIS"), "#", console::kHelpText, Cp850(kDisability), {},
       OneOf(d.MDECLADIS, " 1234")},
      {11, 62, Binding(d.MDECLACEU, "MDECLACEU"), "#", console::kHelpText, Cp850(kCeuta), {},
       OneOf(d.MDECLACEU, " 12")},
      {11, 68, Binding(d.MCOMUNFAM, "MCOMUNFAM"), "99", console::kHelpText, Cp850(kRegionHelp),
       family_region.Open(), family_region.Valid(d.MCOMUNFAM)},
      {11, 74, Binding(d.MREGIMMAT, "MREGIMMAT"), "!", console::kHelpText,
       Cp850("[ ]Soltero /[G]C.Gananc. /[S]C.Sep.Bienes /[3]Viudo /[4]Separado-Divorc."), {},
       OneOf(d.MREGIMMAT, " GS34")},
  }, .required = true, .blank = [&d](Ui&) { return Blank(d.MDECLADNI); }};
  const Group g3{.fields = {
      {14, 2, Binding(d.MCODIGVIA, "MCODIGVIA"), "!!!!!", console::kHelpText,
       Cp850("Tipo nuevo de vía / [.] Salto"), {}, {}},
      {14, 9, Binding(d.MNOMBRVIA, "MNOMBRVIA"), std::string(29, '!'), console::kHelpNone, "", {}, {}},
      {14, 40, Binding(d.MNUMERVIA, "MNUMERVIA"), "!!!!!!!", console::kHelpNone, "", {}, {}},
      {14, 49, Binding(d.MESCALVIA, "MESCALVIA"), "!!", console::kHelpNone, "", {}, {}},
      {14, 55, Binding(d.MPISOVIA, "MPISOVIA"), "!!", console::kHelpNone, "", {}, {}},
      {14, 61, Binding(d.MPUERTVIA, "MPUERTVIA"), "!!", console::kHelpNone, "", {}, {}},
      {14, 66, Binding(d.MTELEFONO, "MTELEFONO"), std::string(10, '!'), console::kHelpNone, "", {}, {}},
      {16, 4, Binding(d.MCODIGPOS, "MCODIGPOS"), "99999", console::kHelpNone, "", {}, {}},
      {16, 12, Binding(d.MMUNIC, "MMUNIC"), std::string(18, '!'), console::kHelpNone, "", {}, {}},
      {16, 32, Binding(d.MPROVI, "MPROVI"), std::string(18, '!'), console::kHelpNone, "", {}, {}},
      {16, 55, Binding(d.MDECLAEXT, "MDECLAEXT"), "#", console::kHelpText,
       Cp850("Obliga.Patrimo.: [1] No Resid.Real /[2] No Resid.Personal /[3] Resid.Real"), {},
       OneOf(d.MDECLAEXT, " 123")},
      {16, 68, Binding(d.MDECLAASI, "MDECLAASI"), "#", console::kHelpText,
       Cp850("Asignación Tribut.: [1] I.Católica /[2] Fin social /[3] Ambas /[4] Ninguna"), {},
       OneOf(d.MDECLAASI, " 1234")},
  }};
  const Group g4{.fields = {
      {20, 4, Binding(d.MCONYUCLA, "MCONYUCLA"), "#", console::kHelpOptional,
       Cp850(" /[+] Cónyuge /[-] No residente sin IRPF"), {},
       All(Nulo(d.MCONYUCLA, 20, 7), OneOf(d.MCONYUCLA, " +-"))},
      {20, 7, Binding(d.MCONYUDNI, "MCONYUDNI"), "!!!!!!!!!!", console::kHelpRequired, Cp850(kNifHelp), {},
       Nif(d.MCONYUDNI, true, [&d] { return d.MCONYUCLA == "-"; })},
      {20, 18, Binding(d.MCONYUNOM, "MCONYUNOM"), std::string(35, '!'), console::kHelpRequired, "", {},
       NotEmpty(d.MCONYUNOM)},
      {20, 57, Binding(d.MCONYUDIS, "MCONYUDIS"), "#", console::kHelpText, Cp850(kDisability), {},
       OneOf(d.MCONYUDIS, " 1234")},
      {20, 62, Binding(d.MCONYUCEU, "MCONYUCEU"), "#", console::kHelpText, Cp850(kCeuta), {},
       OneOf(d.MCONYUCEU, " 12")},
      {20, 68, Binding(d.MCOMUNCON, "MCOMUNCON"), "99", console::kHelpText, Cp850(kRegionHelp),
       spouse_region.Open(), spouse_region.Valid(d.MCOMUNCON)},
  }, .required = true};
  // clang-format on

  bool numbered = !is_new;
  while (true) {
    const bool editing = ui.MPASA == "-";
    bool escaped = false;
    ui.M_SALTO = "-";
    auto run = [&](const Group& g) {
      if (escaped) return;
      if (!editing || ui.M_SALTO == "+") {
        console::ShowGroup(ui, g);
        return;
      }
      escaped = !console::EditGroup(ui, g, "DATOS1");
      family_region.Close(ui);
      spouse_region.Close(ui);
    };
    // Every field is on the screen before the first one is edited.
    for (const Group* g : {&g1, &g2, &g3, &g4}) console::ShowGroup(ui, *g);
    run(g1);
    run(g2);
    d.MDECLACLA = "+";
    console::ShowGroup(ui, Group{.fields = {g2.fields.front()}});
    if (editing && !escaped && ui.M_SALTO != "+") F_ADICIO(p, d, 1, d.MDECLANOM, "DEC");
    escaped = escaped || (editing && ui.MPASA == "+");
    run(g3);
    if (editing && d.MCOMUNCON == 0) d.MCOMUNCON = d.MCOMUNFAM;
    run(g4);
    if (editing && !escaped && ui.M_SALTO != "+" && (d.MCONYUCLA == "+" || d.MCONYUCLA == "-"))
      F_ADICIO(p, d, 2, d.MCONYUNOM, "CON");
    escaped = escaped || (editing && ui.MPASA == "+");
    if (escaped) return;

    const Confirmation answer = Confirm(ui);
    if (answer == Confirmation::kLeave) return;
    if (answer == Confirmation::kRevise) continue;
    if (!editing) {
      DATOS11(p, d);
      return;
    }
    // PgDn ends a group from any field, past required ones left empty.
    if (const std::string gap = FirstScreenGap(d); !gap.empty()) {
      RefuseMissing(ui, gap);
      ui.MPASA = "-";
      continue;
    }
    if (!numbered) {
      if (!NewFamilyNumber(p)) return;
      numbered = true;
      ShowFamilyHeader(p);
    }
    if (d.MCONYUCLA == " ") d.ClearSpouse();
    store::Status st =
        StoreFirstScreen(lista, f.MNUMERO, static_cast<uint32_t>(f.MREGISLIS), d, SyncWanted(p));
    if (!st.ok()) {
      // Nothing typed is lost: the screen comes back as it stands.
      ShowStoreError(p, st);
      ui.MPASA = "-";
      continue;
    }
    LoadFamilyState(p);
    ShowFamilyHeader(p);
    DATOS11(p, d);
    return;
  }
}

void DATOS11(Program& p, CoverData& d) {
  Ui& ui = p.ui;
  FamilyState& f = p.session.family;
  store::Table& lista = OfficeOf(p).LISTA17();

  DrawCoverTexts(p, 1);
  ShowFamilyHeader(p);
  store::Status st = lista.GoTo(static_cast<uint32_t>(f.MREGISLIS));
  if (!st.ok()) {
    ShowStoreError(p, st);
    return;
  }
  LoadCover(lista, &d);
  const bool spouse = d.MCONYUCLA == "+";
  const std::string MTEXTOCONV =
      spouse ? Cp850("Convivencia : [0] Matrimonio /[1] Declar. /[2] Cónyuge /[-] No deduce")
             : Cp850("Convivencia : [1] Declarante /[-] No deduce");
  const std::string living = spouse ? "012-" : "1-";
  ui.MPASA = "+";

  RelationWindow relation;
  std::vector<Group> children, relatives;
  // clang-format off
  for (int n = 1; n <= 6; ++n) {
    const int i = n - 1, row = n + 6;
    children.push_back(Group{.fields = {
        {row, 3, Binding(d.A_HIJOCLA, i, "A_HIJOCLA"), "#", console::kHelpOptional,
         Cp850(" /[+] Perceptor /[-] No Declarante"), {},
         All(Nulo(d.A_HIJOCLA[i], row, 5), OneOf(d.A_HIJOCLA[i], " +-"))},
        {row, 5, Binding(d.A_HIJODNI, i, "A_HIJODNI"), std::string(10, '!'), console::kHelpText,
         Cp850("Cálculo Automático del N.I.F., si tiene"), {}, Nif(d.A_HIJODNI[i], false)},
        {row, 16, Binding(d.A_HIJONOM, i, "A_HIJONOM"), std::string(35, '!'), console::kHelpRequired, "", {},
         NotEmpty(d.A_HIJONOM[i])},
        {row, 52, Binding(d.A_HIJOFAM, i, "A_HIJOFAM"), "#", console::kHelpRequired,
         Cp850(". Relación Familiar. Vale (0)/(2)/(3)/(4)/(6)/(7)"), relation.Open(1),
         relation.Valid(d.A_HIJOFAM[i], "023467")},
        {row, 59, Binding(d.A_HIJODIS, i, "A_HIJODIS"), "#", console::kHelpText, Cp850(kDisability), {},
         OneOf(d.A_HIJODIS[i], " 1234")},
        {row, 63, Binding(d.A_HIJOCON, i, "A_HIJOCON"), "#", console::kHelpText, MTEXTOCONV, {},
         OneOf(d.A_HIJOCON[i], living)},
        {row, 68, Binding(d.A_HIJOCEU, i, "A_HIJOCEU"), "#", console::kHelpText, Cp850(kCeuta), {},
         OneOf(d.A_HIJOCEU[i], " 12")},
    }, .required = true});
  }
  for (int n = 1; n <= 4; ++n) {
    const int i = n - 1, row = n + 14;
    relatives.push_back(Group{.fields = {
        {row, 5, Binding(d.A_OTRODNI, i, "A_OTRODNI"), std::string(10, '!'), console::kHelpOptional,
         Cp850(kNifHelp), {}, All(Nif(d.A_OTRODNI[i], false), Nulo(d.A_OTRODNI[i], row, 16))},
        {row, 16, Binding(d.A_OTRONOM, i, "A_OTRONOM"), std::string(35, '!'), console::kHelpRequired, "", {},
         NotEmpty(d.A_OTRONOM[i])},
        {row, 52, Binding(d.A_OTROFAM, i, "A_OTROFAM"), "#", console::kHelpRequired,
         Cp850(". Relación Familiar. Vale (0)/(1)/(2)/(3)/(4)/(5)/(6)/(7)"), relation.Open(2),
         relation.Valid(d.A_OTROFAM[i], "01234567")},
        {row, 59, Binding(d.A_OTRODIS, i, "A_OTRODIS"), "#", console::kHelpText, Cp850(kDisability), {},
         OneOf(d.A_OTRODIS[i], " 1234")},
        {row, 63, Binding(d.A_OTROCON, i, "A_OTROCON"), "#", console::kHelpText, MTEXTOCONV, {},
         OneOf(d.A_OTROCON[i], living)},
        {row, 68, Binding(d.A_OTRORED, i, "A_OTRORED"), "9", console::kHelpText,
         Cp850("Nº de otros contribuyentes con los que ha convivido"), {}, {}},
    }, .required = true});
  }
  const Group custody{.fields = {
      {20, 18, Binding(d.MCUSTODNIF, "MCUSTODNIF"), std::string(10, '!'), console::kHelpOptional,
       Cp850(". N.I.F./NO TIENE. Otro progenitor hijos"), {},
       All(Nif(d.MCUSTODNIF, false), Nulo(d.MCUSTODNIF, 20, 29))},
      {20, 29, Binding(d.MCUSTODNOM, "MCUSTODNOM"), std::string(35, '!'), console::kHelpRequired,
       ". Otro progenitor hijos", {}, NotEmpty(d.MCUSTODNOM)},
  }, .required = true};
  const Group represent{.fields = {
      {21, 18, Binding(d.MREPRESDNI, "MREPRESDNI"), std::string(10, '!'), console::kHelpOptional,
       Cp850(kNifHelp), {}, All(Nif(d.MREPRESDNI, false), Nulo(d.MREPRESDNI, 21, 29))},
      {21, 29, Binding(d.MREPRESNOM, "MREPRESNOM"), std::string(35, '!'), console::kHelpRequired, "", {},
       NotEmpty(d.MREPRESNOM)},
  }, .required = true};
  // clang-format on

  // Stored answers that no longer fit the family (a child living with the
  // spouse after the spouse was taken away) are asked again before anything
  // can be accepted.
  if (const std::string gap = SecondScreenGap(d, living); !gap.empty()) {
    for (const Group& g : children) console::ShowGroup(ui, g);
    for (const Group& g : relatives) console::ShowGroup(ui, g);
    RefuseMissing(ui, gap);
    ui.MPASA = "-";
  }

  while (true) {
    const bool editing = ui.MPASA == "-";
    bool escaped = false;
    // One line: shown, or edited unless "." skipped the rest of its block.
    auto line = [&](const Group& g) {
      if (escaped) return false;
      if (!editing || ui.M_SALTO == "+") {
        console::ShowGroup(ui, g);
        return false;
      }
      escaped = !console::EditGroup(ui, g, "DATOS11");
      relation.Close(ui);
      // A line left with "." gets no complementary window.
      return !escaped && ui.M_SALTO != "+";
    };
    for (const Group& g : children) console::ShowGroup(ui, g);
    for (const Group& g : relatives) console::ShowGroup(ui, g);
    console::ShowGroup(ui, custody);
    console::ShowGroup(ui, represent);
    ui.M_SALTO = "-";
    for (int n = 1; n <= 6 && !escaped; ++n) {
      const int i = n - 1;
      const bool edited = line(children[i]);
      if (editing && !escaped && Blank(d.A_HIJOCLA[i])) {
        d.ClearChild(n);
        console::ShowGroup(ui, children[i]);
      }
      if (edited && (d.A_HIJOCLA[i] == "+" || d.A_HIJOCLA[i] == "-")) {
        F_ADICIO(p, d, n + 2, d.A_HIJONOM[i], d.A_HIJOFAM[i]);
        escaped = ui.MPASA == "+";
      }
    }
    ui.M_SALTO = "-";
    for (int n = 1; n <= 4 && !escaped; ++n) {
      const int i = n - 1;
      const bool edited = line(relatives[i]);
      if (editing && !escaped && Blank(d.A_OTRODNI[i])) {
        d.ClearRelative(n);
        console::ShowGroup(ui, relatives[i]);
      }
      if (edited && !Blank(d.A_OTRODNI[i])) {
        F_ADICIO(p, d, n + 8, d.A_OTRONOM[i], d.A_OTROFAM[i]);
        escaped = ui.MPASA == "+";
      }
    }
    ui.M_SALTO = "-";
    line(custody);
    if (editing && !escaped && Blank(d.MCUSTODNIF)) d.MCUSTODNOM = std::string(35, ' ');
    ui.M_SALTO = "-";
    line(represent);
    if (editing && !escaped && Blank(d.MREPRESDNI)) d.MREPRESNOM = std::string(35, ' ');
    if (escaped) return;

    const Confirmation answer = Confirm(ui);
    if (answer == Confirmation::kLeave) return;
    if (answer == Confirmation::kRevise) continue;
    if (!editing) return;
    if (const std::string gap = SecondScreenGap(d, living); !gap.empty()) {
      RefuseMissing(ui, gap);
      ui.MPASA = "-";
      continue;
    }
    st = StoreSecondScreen(lista, f.MNUMERO, static_cast<uint32_t>(f.MREGISLIS), d, SyncWanted(p));
    if (!st.ok()) {
      ShowStoreError(p, st);
      ui.MPASA = "-";
      continue;
    }
    return;
  }
}

void ENTRACAR(Program& p) {
  Ui& ui = p.ui;
  FamilyState& f = p.session.family;
  store::Office& office = OfficeOf(p);
  store::Table& lista = office.LISTA17();
  CoverData d;
  if (f.MNUMERO == 999) {
    ui.RestoreScreen(ui.MPANTAMENU);
    ui.Say(1, 1, "Nueva Alta");
    f.MREGISLIS = 0;
    DATOS1(p, d, true);
    if (f.MNUMERO == 999 || f.MNUMERO == 0 || f.MREGISLIS == 0) {
      f.MNUMERO = 0;
      f.MREGISLIS = 0;
    } else {
      // Only the new family's own record takes the creation status.
      store::Status st = lista.GoTo(static_cast<uint32_t>(f.MREGISLIS));
      const bool own = st.ok() && std::lround(lista.GetNumber("RENTANUM")) == f.MNUMERO &&
                       std::lround(lista.GetNumber("DECLANUM")) == 0;
      if (own) {
        if (!store::RECLOCK(lista, 0)) st = store::Status::Locked("registro de la familia");
        if (st.ok()) st = lista.SetString("ELEDECLAR", "0");
        if (st.ok()) st = lista.SetString("RENIMPRES", "- ");
        if (st.ok()) st = lista.SetString("PATIMPRES", "0 ");
        if (st.ok()) st = lista.Flush();
        lista.UnlockAll();
      }
      if (!st.ok()) ShowStoreError(p, st);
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
  ui.MPASA = " ";
}

}  // namespace libratex::entry
