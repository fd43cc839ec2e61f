// The one context every entry procedure receives.  The procedures of this
// program take no arguments of their own: they talk to each other through
// the program-wide state gathered here.
#pragma once

#include "console/ui.h"
#include "console/viewer.h"
#include "store/office.h"
#include "store/session.h"
#include "store/settings.h"

namespace libratex::entry {

struct Program {
  console::Ui& ui;                 // screen, keys, window stack, MOPCION, MMENSAJE, MPANTAMENU
  store::Session& session;         // MNUMERO, MREGISLIS, MMENUDECLA, MFECHA, tax year...
  store::Settings& settings;       // MMEM* configuration
  std::string office_dir = ".";    // the office's data directory (the working directory)
  console::TerminalLoan terminal;  // lends the terminal to the viewer; empty headless
  store::Office* office =
      nullptr;  // the open tables in their slots; null until start-up opens them
};

// Entry procedure: one screen or sub-system reached from a menu.
using EntryProcedure = void (*)(Program&);

}  // namespace libratex::entry
