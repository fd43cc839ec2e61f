// "Datos de Renta": the menu of the income sections by their form codes,
// the declarant of the section, and its element screen.
#include <string>
#include <vector>

#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "entry/elements.h"
#include "entry/entry_procedures.h"
#include "entry/family_select.h"
#include "store/fields.h"
#include "tax/base_stage.h"
#include "tax/sections.h"
#include "tax/snapshot_loader.h"

namespace libratex::entry {
namespace {

using console::Cp850;
using console::Ui;
namespace lista = store::lista;

// The two-character answers of the menu, compared two at a time.
constexpr std::string_view kOptions = "- A B1B2C E1E2E4E5E6F1F2F3F4G1G2G3G4I1I2I3I4M4M5ODDCDA";

bool IsOption(std::string_view v) {
  for (std::size_t i = 0; i + 2 <= kOptions.size(); i += 2)
    if (kOptions.substr(i, 2) == v) return true;
  return false;
}

// Opening the income data activates the income return.
void Activate(Program& p) {
  store::Table& t = OfficeOf(p).LISTA17();
  store::Status st = t.GoTo(static_cast<uint32_t>(p.session.family.MREGISLIS));
  if (!st.ok() || t.GetString(lista::ELEDECLAR) != "0") {
    if (!st.ok()) ShowStoreError(p, st);
    return;
  }
  if (!store::RECLOCK(t, 0)) st = store::Status::Locked("registro de la familia");
  if (st.ok()) st = t.SetString(lista::ELEDECLAR, " ");
  if (st.ok()) st = t.Flush();
  t.UnlockRecord();
  if (!st.ok()) ShowStoreError(p, st);
}

// Rows 8-20 of the menu: the section flags of the base stage that mark the
// line of column 1 and of column 38 ("->" when any is set).
struct MarkRow {
  std::vector<int> left;
  std::vector<int> right;
};
const MarkRow kMarks[] = {
    {{1}, {19}},         {{3}, {36, 25, 21}}, {{13}, {23, 24, 37, 38}},
    {{2, 35}, {26, 22}}, {{4}, {27}},         {{5}, {28}},
    {{7}, {29}},         {{8}, {20}},         {{9}, {30}},
    {{14}, {31}},        {{15}, {32}},        {{16}, {33}},
    {{17}, {34}},
};

void DrawMenuScreen(Program& p, std::string_view code) {
  p.ui.RestoreScreen(p.ui.MPANTAMENU);
  ShowFamilyHeader(p);
  F_PANTA(p, code);
}

// The menu prompt: a form code or "-".
std::string AskOption(Program& p) {
  Ui& ui = p.ui;
  ui.Warn();
  std::string option = "  ";
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("¿ OPCION ?    [  ]  [. ] Marcar Datos /[- ] Salir") + ui.MMENSAJE);
  ui.SetKey('-', console::SetMenuAction());
  ui.SetKey('.', [&p](Ui&, std::string_view, int, std::string_view) { F_MOSTRARE(p); });
  ui.SetConfirm(false);
  std::vector<console::Field> form{
      {23, 19, console::Binding(option, "MOPCION"), "!!", {}, [](Ui& u) {
         const console::ActiveField* a = u.Active();
         if (a != nullptr && IsOption(a->Text())) return true;
         u.Warn();
         return false;
       }}};
  console::Read(ui, form, "ENTRAREN");
  ui.ReleaseKey('-');
  ui.ReleaseKey('.');
  ui.RestoreConfirm();
  return option.substr(0, 1) == "-" ? "-" : option;
}

}  // namespace

bool F_MOSTRARE(Program& p) {
  tax::FamilySnapshot family;
  if (!LoadSessionFamily(p, &family)) return true;
  std::string digits = p.session.family.MMENUDECLA;
  if (digits.starts_with("0")) digits.erase(0, 1);
  tax::Liquidation liq;
  tax::F_REDCALRE(family, digits, liq);
  auto marked = [&liq](const std::vector<int>& slots) {
    double sum = 0;
    for (int k : slots) sum += liq.A_APARTADO[k];
    return sum > 0 ? "->" : "  ";
  };
  int row = 8;
  for (const MarkRow& m : kMarks) {
    p.ui.Say(row, 1, marked(m.left));
    p.ui.Say(row, 38, marked(m.right));
    ++row;
  }
  return true;
}

// Declarants offered for a section: work income is never joint.
std::string SectionDeclarants(std::string_view section, std::string_view family_digits) {
  std::string digits(family_digits);
  if (section == "A ") std::erase(digits, '0');
  return digits;
}

void ENTRAREN(Program& p) {
  Ui& ui = p.ui;
  Activate(p);
  ui.MMENSAJE.clear();
  while (true) {
    DrawMenuScreen(p, "0 ");
    const std::string option = AskOption(p);
    if (option == "-") break;
    ui.MMENSAJE.clear();
    const tax::SectionDecl* section = tax::SectionForFormCode(option);
    const SectionScreen* screen = section ? FindSectionScreen(section->code) : nullptr;
    if (screen == nullptr) {
      ui.MMENSAJE = Cp850(" ¡ AÚN NO DISPONIBLE !");
      continue;
    }
    DeclarantPrompt prompt;
    prompt.MMENUVAL = SectionDeclarants(section->code, p.session.family.MMENUDECLA);
    ui.MMENSAJE = "/ [" + F_DECLA(prompt.MMENUVAL) + "] Declarantes";
    while (true) {
      DrawMenuScreen(p, screen->texts);
      prompt.MPANTAENTR = ui.SaveScreen(2, 0, 24, 79);
      F_DECLARAN(p, section->code, prompt);
      if (p.session.family.MDECLAR == "-") {
        ui.MMENSAJE.clear();
        break;
      }
      SectionState s;
      const std::string declarant = p.session.family.MDECLAR;
      s.screen = ScreenForDeclarant(*screen, DeclarantRegion(p, declarant));
      s.MAPARTADO = std::string(section->code);
      s.MDECLAR = declarant[0] - '0';
      s.MPANTAENTR = prompt.MPANTAENTR;
      if (section->code == "DA") {
        // The regional deductions carry the labels of the declarant's
        // region.
        ui.RestoreScreen(prompt.MPANTAENTR);
        F_PANTACOM(p, declarant);
        s.MPANTAENTR = ui.SaveScreen(2, 0, 24, 79);
      }
      RunSection(p, s);
    }
  }
  ui.MMENSAJE.clear();
}

}  // namespace libratex::entry
