/*
 * Runs option 1 of the main menu. DeclarationPath loops on the family prompt, sends the "new
 * family" answer through the cover-data entry, and hands each chosen family to DeclarationMenu.
 * The menu redraws from the saved menu screen each round and matches the typed key against the
 * option table. It reads the family status from the dispatch, checks the option's refusal and
 * calls the option's procedure through a member pointer. Leaving the menu releases the family.
 */
#include "shell/declaration.h"

#include <cstdio>

#include "console/cp850.h"
#include "console/helpers.h"
#include "shell/screens.h"

namespace libratex::shell {
namespace {

using console::Cp850;
using entry::Program;

constexpr std::string_view kTitle = " 1.- PREPARAR DECLARACIONES ";

std::string Always(const FamilyStatus&) { return {}; }

// Finishing needs economic data activated for at least one of the taxes.
std::string FinishRefusal(const FamilyStatus& s) {
  // Refused only when both taxes are off: income status "0" and wealth status starting with "0";
  // either one activated allows finishing.
  if (s.ELEDECLAR == "0" && s.PATIMPRES.starts_with("0"))
    return " ¡ SIN ACTIVAR DATOS ECONOMICOS !";
  return {};
}

// A blank ELEDECLAR means the income return is unfinished and "0" means not activated; any other
// value lets the review run.
std::string IncomeReviewRefusal(const FamilyStatus& s) {
  if (s.ELEDECLAR == " ") return " ¡ RENTA INACABADA !";
  if (s.ELEDECLAR == "0") return " ¡ RENTA SIN ACTIVAR !      ";
  return {};
}

std::string WealthReviewRefusal(const FamilyStatus& s) {
  // Two blanks mean the wealth return is unfinished and a leading "0" means not activated, so "- "
  // passes.
  if (s.PATIMPRES == "  ") return " ¡ PATRIMONIO INACABADO !";
  if (s.PATIMPRES.starts_with("0")) return " ¡ PATRIMONIO SIN ACTIVAR ! ";
  return {};
}

// "Familia    : " with the number and the name, on row 1.
void ShowHeader(Program& p) {
  console::Ui& ui = p.ui;
  char number[8];
  // Only the last three digits are shown, right-aligned: 1 gives "  1", 1234 gives "234".
  std::snprintf(number, sizeof number, "%3d", p.session.family.MNUMERO % 1000);
  ui.Say(1, 4, "Familia    : ");
  ui.Say(1, 17, number);
  ui.Say(1, 21, p.session.family.MNOMBRE);
}

}  // namespace

const std::vector<DeclarationOption>& DeclarationOptions() {
  static const std::vector<DeclarationOption> options = {
      {5, '1', "[1] Datos de Carátula", Always, false, &Dispatch::ENTRACAR},
      {7, '2', "[2] Datos de Renta", Always, false, &Dispatch::ENTRAREN},
      {9, '3', "[3] Datos de Patrimonio", Always, false, &Dispatch::ENTRAPAT},
      {11, '4', "[4] Acabar Declaraciones", FinishRefusal, false, &Dispatch::ENTRAACA},
      {13, '5', "[5] Visualizar Renta", IncomeReviewRefusal, true, &Dispatch::ENTRAVIS},
      {15, '6', "[6] Visualizar Patrimonio", WealthReviewRefusal, true, &Dispatch::ENTVISPA},
      {17, '7', "[7] Visualizar Estadística", Always, true, &Dispatch::ENTESTAD},
      {19, '8', "[8] Impresión/Preparación Directa", Always, true, &Dispatch::IMPRDIRE},
  };
  return options;
}

void DeclarationMenu(Program& p, const Dispatch& dispatch) {
  console::Ui& ui = p.ui;
  std::string accepted;
  // Every option key plus '-', e.g. "12345678-"; when F_OPCION returns false the loop ends and the
  // family is released.
  for (const auto& o : DeclarationOptions()) accepted += o.key;
  accepted += '-';
  while (true) {
    ui.RestoreScreen(ui.MPANTAMENU);
    console::F_CENTRA(ui, 3, 1, 78, Cp850(kTitle));
    ShowHeader(p);
    for (const auto& o : DeclarationOptions()) ui.Say(o.row, 18, Cp850(o.text));
    if (!console::F_OPCION(ui, accepted)) break;
    ui.MMENSAJE.clear();
    const DeclarationOption* chosen = nullptr;
    for (const auto& o : DeclarationOptions())
      if (std::string(1, o.key) == ui.MOPCION) chosen = &o;
    // A key with no option just redraws the menu and prompts again.
    if (!chosen) continue;
    // The status is read at every choice: finishing changes it.
    if (std::string refusal = chosen->refusal(dispatch.family_status(p)); !refusal.empty()) {
      ui.MMENSAJE = Cp850(refusal);
      continue;
    }
    // Set after the refusal check, so a refused option leaves MOPCION untouched.
    if (chosen->screen_output) ui.MOPCION = "2";
    ui.RestoreScreen(ui.MPANTAMENU);
    ShowHeader(p);
    (dispatch.*(chosen->procedure))(p);
  }
  dispatch.release_family(p);
}

void DeclarationPath(Program& p, const Dispatch& dispatch) {
  entry::FamilyState& f = p.session.family;
  console::Ui& ui = p.ui;
  // Zeroed once, before the loop, so later rounds keep the last family's number for the prompt.
  f.MNUMERO = 0;
  while (true) {
    ui.MOPCION = "1";
    f.Clear();
    ui.MMENSAJE = "(+) Alta ";
    ui.RestoreScreen(ui.MPANTAMENU);
    console::F_CENTRA(ui, 3, 1, 78, Cp850(kTitle));
    if (dispatch.F_RENTA(p) == "-") break;
    // A new family is kept only if the cover entry gave it a real number.
    if (f.MNUMERO == console::kAnswerNew) {
      dispatch.ENTRACAR(p);
      if (f.MNUMERO == 0 || f.MNUMERO == console::kAnswerNew) {
        // Creation abandoned: back to the family prompt.
        f.MNUMERO = 0;
        ui.MMENSAJE.clear();
        continue;
      }
    }
    ui.MMENSAJE.clear();
    DeclarationMenu(p, dispatch);
  }
  // The main menu's prompt must not carry the family prompt's message.
  ui.MMENSAJE.clear();
}

}  // namespace libratex::shell
