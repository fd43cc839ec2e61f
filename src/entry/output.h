// Printed output and file viewing as every screen that prints uses them:
// the printer chosen by the settings, its readiness check, and the viewer
// of review and listing files.
#pragma once

#include <string>

#include "console/printer.h"
#include "entry/program.h"

namespace libratex::entry {

// The office's printer, from the printer setting MMEMLPT.
console::PrinterTarget OfficePrinter(const Program& p);

// When the readiness check is on (MMEMIMPRE "+") and the printer is not
// ready: sounds the warning, shows "¡ IMPRESORA NO PREPARADA !  (-) No
// Imprimir" on the message row and checks again after each key.  False when
// the user gave up with "-".
bool WaitPrinterReady(Program& p, const console::PrinterTarget& printer);

// Shows a text file with the viewer of MMEMDIRWIN.  When that program
// cannot run here the message row says which pager is used instead (and
// waits for a key); when nothing can show it, says where the file is.
void ViewFile(Program& p, const std::string& file);

}  // namespace libratex::entry
