// The one context every entry procedure receives.  The procedures of this
// program take no arguments of their own: they talk to each other through
// the program-wide state gathered here.
#pragma once

#include <string>

#include "base/tax_year.h"
#include "console/ui.h"
#include "console/viewer.h"
#include "store/office.h"
#include "store/settings.h"

namespace libratex::entry {

// The family being worked on.
struct FamilyState {
  int MNUMERO = 0;  // family number; in the prompt also kAnswerNew/kAnswerLeave
  std::string MNOMBRE = std::string(35, ' ');  // name on the family record
  long MREGISLIS = 0;                          // LISTA17 record number of the family record
  long MREGIS = 0;                             // record of the current declarant or element
  std::string MMENUDECLA = " ";                // declarant digits of the family ("1", "012...")
  std::string MDECLAR = " ";                   // chosen declarant digit, "-" when the user left
  int MCOMUNIDAD = 0;                          // region code of declarant 1
  int MCONYUCOM = 0;                           // region code of the spouse

  // Forgets the current family, as the print entries do before they start;
  // MNUMERO is kept so that the prompt can offer it again.
  void Clear() {
    MNOMBRE = std::string(35, ' ');
    MMENUDECLA = " ";
    MREGISLIS = 0;
    MREGIS = 0;
  }
};

// The program-wide variables through which the menus and the entry
// procedures talk to each other, under the names the whole program uses for
// them.  The screen-side ones (current option, pending message, saved menu
// screen, window stack) live with the console's Ui; the liquidation vectors
// belong to the tax engine, which returns them.
struct Session {
  std::string MVERSION = "LIBRATEX";  // product name shown in titles
  FamilyState family;
  TaxYearParams tax_year;                    // MRENPERINI, MRENPERFIN, MPATOBLBIE, MPATDEDGEN
  std::string MFECHA = std::string(8, ' ');  // work date "YYYYMMDD" of forms and listings
  int MLONG = 72;                            // printer page length in lines (MMEMPAGINA)
};

struct Program {
  console::Ui& ui;                 // screen, keys, window stack, MOPCION, MMENSAJE, MPANTAMENU
  Session& session;                // MNUMERO, MREGISLIS, MMENUDECLA, tax year...
  store::Settings& settings;       // MMEM* configuration
  std::string office_dir = ".";    // the office's data directory (the working directory)
  console::TerminalLoan terminal;  // lends the terminal to the viewer; empty headless
  store::Office* office =
      nullptr;  // the open tables in their slots; null until start-up opens them
};

// Entry procedure: one screen or sub-system reached from a menu.
using EntryProcedure = void (*)(Program&);

}  // namespace libratex::entry
