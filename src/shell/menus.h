// The main menu, its sub-menus and the exit confirmation.  A menu is a
// declaration (title, option rows, what each option does); one routine runs
// every menu.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "entry/program.h"
#include "shell/dispatch.h"

namespace libratex::shell {

// One line of a menu.
struct MenuOption {
  int row;
  char key;                                          // the option character typed
  std::string_view text;                             // UTF-8 as written; shown in CP850
  std::function<void(entry::Program&)> action;       // null: listed but refused
  std::function<bool(const entry::Program&)> shown;  // null: always listed
};

// A menu: its title on row 3 and its options at column 18.
struct Menu {
  std::string title;  // UTF-8, with its padding blanks
  std::vector<MenuOption> options;
  bool blank_footer_before_action = false;  // the message row is blanked first
};

// The options that are on the screen now.
std::vector<const MenuOption*> ShownOptions(const Menu& menu, const entry::Program& p);

// Accepted option characters: those of the shown options that act, then "-".
std::string AcceptedOptions(const Menu& menu, const entry::Program& p);

// Draws the menu on the saved menu screen: title and options.
void DrawMenu(entry::Program& p, const Menu& menu);

// Runs a sub-menu until "-": clears MMENSAJE, draws, reads the option, and
// for each accepted option restores the menu screen and runs its action.
void RunSubMenu(entry::Program& p, const Menu& menu);

// The menus of the program; their options call through `d`, which must
// outlive them.
Menu ListingsMenu(const Dispatch& d);     // option 4 of the main menu
Menu MaintenanceMenu(const Dispatch& d);  // option 5
Menu OfficeMenu(const Dispatch& d);       // option 6
Menu MainMenu(const Dispatch& d);         // options 1-6

// Runs the main menu until the exit is confirmed.
void RunMainMenu(entry::Program& p, const Dispatch& d);

// The exit confirmation.  True when "+" was chosen: the settings have been
// saved and the tables closed.  False ("-"): back to the main menu.
bool ConfirmExit(entry::Program& p);

}  // namespace libratex::shell
