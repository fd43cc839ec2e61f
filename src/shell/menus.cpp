/*
 * Runs menus described as data: each Menu lists option rows, and the shown predicate and action of
 * each option decide what is listed and what is accepted. DrawMenu repaints the saved menu screen,
 * then F_OPCION reads a key restricted to AcceptedOptions, and Chosen maps MOPCION back to an
 * option whose action runs. Every action reaches its module through a pointer into the Dispatch,
 * so that Dispatch must outlive the menus built from it. RunMainMenu differs from RunSubMenu only
 * in asking ConfirmExit before it leaves, and that question saves the settings and closes the
 * tables.
 */
#include "shell/menus.h"

#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "shell/declaration.h"
#include "shell/screens.h"
#include "shell/startup.h"
#include "store/office.h"
#include "store/settings.h"

namespace libratex::shell {
namespace {

using console::Cp850;
using entry::Program;

// Option of a sub-menu: the module's entry procedure reads MOPCION.
MenuOption Opt(int row, char key, std::string_view text, const Procedure* proc) {
  // Both functions start null: no action means the option is listed but its key is not accepted.
  MenuOption o{row, key, text, nullptr, nullptr};
  // Holds a pointer to the Dispatch member, not a copy, so the call uses whatever that member
  // holds when the option is chosen.
  if (proc) o.action = [proc](Program& p) { (*proc)(p); };
  return o;
}

// Forgets the current family before the print entries, which choose their
// own families.
void ClearFamily(Program& p, bool keep_regis) {
  entry::FamilyState& f = p.session.family;
  // Clear() may reset MREGIS as well, so it is saved first and put back only for the wealth-tax
  // prints.
  const long regis = f.MREGIS;
  f.MNUMERO = 0;
  f.Clear();
  if (keep_regis) f.MREGIS = regis;
}

const MenuOption* Chosen(const Menu& menu, const Program& p) {
  // Only shown options are matched, so the key of a hidden option never selects it.
  for (const MenuOption* o : ShownOptions(menu, p))
    if (std::string(1, o->key) == p.ui.MOPCION) return o;
  return nullptr;
}

}  // namespace

std::vector<const MenuOption*> ShownOptions(const Menu& menu, const Program& p) {
  std::vector<const MenuOption*> shown;
  for (const auto& o : menu.options)
    if (!o.shown || o.shown(p)) shown.push_back(&o);
  return shown;
}

std::string AcceptedOptions(const Menu& menu, const Program& p) {
  std::string accepted;
  for (const MenuOption* o : ShownOptions(menu, p))
    if (o->action) accepted += o->key;
  // "-" always comes last, so leaving is always accepted; the listings menu gives "124678-"
  // because options 3 and 5 have no action.
  return accepted + "-";
}

void DrawMenu(Program& p, const Menu& menu) {
  console::Ui& ui = p.ui;
  // Restoring the saved screen first removes the previous menu and whatever the last action drew.
  ui.RestoreScreen(ui.MPANTAMENU);
  console::F_CENTRA(ui, 3, 1, 78, Cp850(menu.title));
  for (const MenuOption* o : ShownOptions(menu, p)) ui.Say(o->row, 18, Cp850(o->text));
}

void RunSubMenu(Program& p, const Menu& menu) {
  console::Ui& ui = p.ui;
  ui.MMENSAJE.clear();
  while (true) {
    DrawMenu(p, menu);
    // A false result from F_OPCION ends this sub-menu and returns to the menu that called it.
    if (!console::F_OPCION(ui, AcceptedOptions(menu, p))) return;
    const MenuOption* o = Chosen(menu, p);
    if (!o || !o->action) continue;
    // The action starts on the bare menu screen, without this menu's title or options.
    ui.RestoreScreen(ui.MPANTAMENU);
    if (menu.blank_footer_before_action) ui.Clear(23, 1, 23, 78);
    o->action(p);
  }
}

Menu ListingsMenu(const Dispatch& d) {
  const Procedure* lis = &d.ENTRALIS;
  return {" 4.- LISTADOS INFORMATIVOS ",
          {Opt(6, '1', "[1] De Declaraciones Inacabadas", lis),
           Opt(8, '2', "[2] De Rentas Pendientes de Imprimir", lis),
           Opt(10, '3', "[3] Sin uso", nullptr), Opt(12, '4', "[4] De Rentas Impresas", lis),
           Opt(14, '5', "[5] Sin uso", nullptr), Opt(16, '6', "[6] Total de Declarantes", lis),
           Opt(18, '7', "[7] De Partidas Pendientes de Aplicar", lis),
           Opt(20, '8', "[8] Para Solicitud de Datos 2018", lis)},
          true};
}

Menu MaintenanceMenu(const Dispatch& d) {
  const Procedure* man = &d.ENTRAMAN;
  Menu m{" 5.- MANTENIMIENTO DE FICHEROS ",
         {Opt(8, '1', "[1] Restaurar Indices", man),
          Opt(10, '2', "[2] Recuperar Cabeceras de 2016", man),
          Opt(12, '3', "[3] Eliminar una Declaración", man),
          Opt(14, '4', "[4] Configuraciones", man), Opt(16, '5', "[5] Importar Ficheros", man)},
         false};
  // Import is listed only when MMEMIMPOR is "+"; otherwise "5" is missing from the accepted keys
  // too.
  m.options.back().shown = [](const Program& p) {
    return p.settings.Get(store::setting::MMEMIMPOR) == "+";
  };
  return m;
}

Menu OfficeMenu(const Dispatch& d) {
  const Procedure* des = &d.ENTRADES;
  return {
      " 6.- UTILIDADES DESPACHO ",
      {Opt(8, '1', "[1] Modificar Cabecera Impresos", des),
       Opt(10, '2', "[2] Facturación Automática", des), Opt(12, '3', "[3] Editar Circulares", des),
       Opt(14, '4', "[4] Listado de Facturas", des), Opt(16, '5', "[5] Imprimir Facturas", des),
       Opt(18, '6', "[6] Imprimir Circulares", des), Opt(20, '7', "[7] Imprimir Etiquetas", des)},
      false};
}

Menu MainMenu(const Dispatch& d) {
  const Dispatch* dp = &d;
  Menu m{" MENU DE LIBRATEX-17 ", {}, false};
  m.options = {
      {8, '1', "[1] Preparar Declaraciones", [dp](Program& p) { DeclarationPath(p, *dp); },
       nullptr},
      {10, '2', "[2] Imprimir Rentas",
       [dp](Program& p) {
         ClearFamily(p, false);
         dp->ENTRAIMP(p);
       },
       nullptr},
      {12, '3', "[3] Imprimir Patrimonios",
       [dp](Program& p) {
         ClearFamily(p, true);
         dp->ENTIMPPA(p);
       },
       nullptr},
      {14, '4', "[4] Listados Informativos", [dp](Program& p) { RunSubMenu(p, ListingsMenu(*dp)); },
       nullptr},
      {16, '5', "[5] Mantenimiento de Ficheros",
       [dp](Program& p) { RunSubMenu(p, MaintenanceMenu(*dp)); }, nullptr},
      {18, '6', "[6] Utilidades Despacho", [dp](Program& p) { RunSubMenu(p, OfficeMenu(*dp)); },
       nullptr},
  };
  return m;
}

void RunMainMenu(Program& p, const Dispatch& d) {
  Menu menu = MainMenu(d);
  // The fixed title from MainMenu is replaced by one built from ProductName at run time.
  menu.title = " MENU DE " + ProductName(p) + " ";
  while (true) {
    DrawMenu(p, menu);
    if (!console::F_OPCION(p.ui, AcceptedOptions(menu, p))) {
      // A refused exit loops back and redraws the main menu.
      if (ConfirmExit(p)) return;
      continue;
    }
    if (const MenuOption* o = Chosen(menu, p); o && o->action) o->action(p);
  }
}

bool ConfirmExit(Program& p) {
  console::Ui& ui = p.ui;
  // This setting holds until RestoreConfirm, once the question has been answered.
  ui.SetConfirm(false);
  ui.RestoreScreen(ui.MPANTAMENU);
  ShowTitleScreen(p);
  DrawFrames(p);
  console::F_CENTRA(ui, 3, 1, 78, Cp850(" SALIR DEL PROGRAMA "));
  ui.Warn();
  // Resetting MOPCION makes the answer field start blank.
  ui.MOPCION = " ";
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("¿ SEGURO ?    [ ]  [+] Sí / [-] Volver al Menú"));
  std::vector<console::Field> form;
  // Column 19 falls inside the "[ ]" of the prompt, which begins at column 4 with "¿" (¿ 4, S 6, ?
  // 13, [ 18). F_MENU accepts only "+" or "-" there.
  form.push_back({23, 19, console::Binding(ui.MOPCION, "MOPCION"), "!", {}, [](console::Ui& u) {
                    const console::ActiveField* f = u.Active();
                    return console::F_MENU(u, f ? f->Text() : u.MOPCION, "+-");
                  }});
  // Only "+" or "-" leaves the question; anything else asks again.
  do {
    console::Read(ui, form, "SALIR");
  } while (ui.MOPCION != "+" && ui.MOPCION != "-");
  ui.RestoreConfirm();
  // "-" closes the box and lets RunMainMenu redraw its menu.
  if (ui.MOPCION == "-") {
    console::F_CIERCUAD(ui);
    return false;
  }
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  const std::string goodbye =
      Cp850("Salida de ") + ProductName(p) + Cp850(". Gracias por su utilización");
  ui.Say(23, 4, goodbye);
  // No key wait follows: shown now, and left on the user's own screen once
  // the program's screen is gone.
  ui.Present();
  ui.LeaveOnExit(goodbye);
  // Settings are saved and tables closed only after the goodbye is on screen.
  SaveOfficeSettings(p);
  CloseTables(p);
  console::F_CIERCUAD(ui);
  return true;
}

}  // namespace libratex::shell
