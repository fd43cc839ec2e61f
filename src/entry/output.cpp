/*
 * Printing and file viewing for the entry screens. Each message goes through Tell, which sounds
 * the warning, writes on row 23 and waits for a key. OfficePrinter picks the printer from the
 * settings. WaitPrinterReady loops on that key until the printer is ready or the user answers "-".
 * ViewFile runs the configured viewer. Before that it may report a pager it found, and if nothing
 * showed the file it says where the file is.
 */
#include "entry/output.h"

#include "console/cp850.h"
#include "console/process.h"
#include "console/viewer.h"
#include "store/settings.h"

namespace libratex::entry {
namespace {

using console::Cp850;

// Shows `text` on the message row after the warning and waits for a key.
console::Key Tell(Program& p, const std::string& text) {
  // Row 23 is cleared from column 1 to 78 first. The text is cut to 75 characters so that,
  // starting at column 4, it ends by column 78.
  console::Ui& ui = p.ui;
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, text.substr(0, 75));
  return ui.WaitKey();
}

}  // namespace

console::PrinterTarget OfficePrinter(const Program& p) {
  return console::ChoosePrinter(p.settings.Get(store::setting::MMEMLPT), p.office_dir);
}

bool WaitPrinterReady(Program& p, const console::PrinterTarget& printer) {
  // Only "+" turns the check on. Any other value returns true without looking at the printer.
  if (p.settings.Get(store::setting::MMEMIMPRE) != "+") return true;
  // Any key except "-" makes the loop test readiness again, so the user can fix the printer and
  // press a key.
  while (!console::PrinterReady(printer))
    if (Tell(p, Cp850("¡ IMPRESORA NO PREPARADA !  (-) No Imprimir")) == '-') return false;
  return true;
}

void ViewFile(Program& p, const std::string& file) {
  const std::string configured = p.settings.Get(store::setting::MMEMDIRWIN);
  console::ViewerOptions options;
  // When the configured viewer cannot run, the first pager found in options.pagers is reported.
  // With none found, the function stops here without calling ShowFile.
  if (!console::ViewerRunnable(configured)) {
    std::string pager;
    for (const auto& candidate : options.pagers)
      if (console::FindProgram(candidate)) {
        pager = candidate;
        break;
      }
    if (pager.empty()) {
      Tell(p, Cp850("¡ NO HAY VISOR ! El texto queda en ") + file + Cp850(". Pulse una tecla"));
      return;
    }
    Tell(p, Cp850("Visor de la configuración no disponible: se usa ") + pager +
                Cp850(". Pulse una tecla"));
  }
  console::ViewerRun run = console::ShowFile(configured, file, p.terminal, options);
  // kNone means no viewer showed the file, so the user is told where it stays.
  if (run.outcome == console::ViewerRun::Outcome::kNone)
    Tell(p, Cp850("¡ NO HAY VISOR ! El texto queda en ") + file + Cp850(". Pulse una tecla"));
}

}  // namespace libratex::entry
