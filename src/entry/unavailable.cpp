/*
 * Clears the message row, sounds the warning, shows the unavailable-option notice, waits for one
 * key and clears the row again.
 */
#include "entry/unavailable.h"

#include "console/cp850.h"

namespace libratex::entry {

void ShowUnavailable(Program& p) {
  console::Ui& ui = p.ui;
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, console::Cp850("OPCION NO DISPONIBLE. Pulse una tecla"));
  ui.WaitKey();
  ui.Clear(23, 1, 23, 78);
}

}  // namespace libratex::entry
