// The program's entry.
#pragma once

#include <string>

#include "console/ui.h"
#include "console/viewer.h"
#include "shell/dispatch.h"

namespace libratex::shell {

struct RedOptions {
  std::string office_dir = ".";    // where the tables and the settings file live
  console::TerminalLoan terminal;  // how the viewer borrows the terminal
  Dispatch dispatch;               // the procedures the menus call
};

// Starts the program on `ui`: settings, tables, program-wide state, title
// screen, then the main menu until the exit is confirmed (which saves the
// settings and closes the tables).  Returns the exit status when the program
// ends: 0, or 1 when the tables could not be opened (after saying why and
// what repairs it).
int RED(console::Ui& ui, const RedOptions& options = {});

}  // namespace libratex::shell
