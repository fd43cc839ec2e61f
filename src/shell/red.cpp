#include "shell/red.h"

#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/terminal.h"
#include "shell/menus.h"
#include "shell/screens.h"
#include "shell/startup.h"
#include "store/office.h"
#include "store/settings.h"

namespace libratex::shell {
namespace {

using console::Cp850;

// Shows start-up warnings one by one on the message row; a long list is
// summed up so that a damaged file cannot hold the start for ever.
void ShowStartMessages(entry::Program& p, const std::vector<std::string>& messages) {
  constexpr size_t kShown = 3;
  console::Ui& ui = p.ui;
  for (size_t i = 0; i < messages.size() && i < kShown; ++i) {
    std::string text = messages[i];
    if (i + 1 == kShown && messages.size() > kShown)
      text += " (+" + std::to_string(messages.size() - kShown) + ")";
    ui.Warn();
    ui.Clear(23, 1, 23, 78);
    if (!text.empty() && text.back() == '.') text.pop_back();
    // The message row holds 75 characters: a message that leaves no room
    // for the hint gets it on the free row above the footer, so that the
    // program never waits without saying so.
    const std::string hint = Cp850(". Pulse una tecla");
    if (text.size() + hint.size() <= 75) {
      ui.Say(23, 4, text + hint);
    } else {
      ui.Say(23, 4, text.substr(0, 75));
      ui.Say(21, 4, Cp850("Pulse una tecla"));
    }
    ui.WaitKey();
    ui.Clear(21, 1, 21, 78);
  }
}

// What repairs a refusal to start, for the line after the refusal.
std::string StartRemedy(const store::Status& st) {
  if (st.IsBadStructure())
    return "Restaure esa tabla de una copia de seguridad (libratex-tool check la describe).";
  if (st.IsLocked()) return "";
  if (st.IsIOError())
    return "Compruebe el disco y los permisos del directorio (libratex-tool check DIR).";
  return "Salga en todos los puestos y ejecute: libratex-tool reindex DIR.";
}

}  // namespace

int RED(console::Ui& ui, const RedOptions& options) {
  entry::Session session;    // MVERSION "LIBRATEX"
  store::Settings settings;  // code defaults
  store::Office office;      // closed until the tables are prepared
  entry::Program p{ui, session, settings, options.office_dir, options.terminal, &office};

  // Console modes: nothing pending, a clean screen.
  console::ClearGets(ui);
  ui.Clear(0, 0, 24, 79);

  SettingsStart start = LoadOfficeSettings(settings, p.office_dir);
  entry::ApplyScreenSettings(p);

  ui.MOPCION = " ";
  ui.A_VENTANA.clear();
  ui.A_MARCO.clear();
  ui.MMARCO = Cp850("╔═╗║╝═╚║");
  ui.MBORRAR = std::string(9, ' ');
  if (ui.colour()) ui.SetColour(console::kColourFrame);
  ui.Box(22, 0, 24, 79, ui.MMARCO);
  ui.Box(2, 0, 24, 79, ui.MMARCO);
  if (ui.colour()) ui.SetColour(console::kColourNormal);
  ShowTitleScreen(p);
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("PROCESANDO . . ."));

  std::vector<std::string> notes;
  if (store::Status st = PrepareTables(p, &notes); !st.ok()) {
    // Without its tables the program can do nothing safely: say why and
    // end without touching the settings file.
    // The remedy comes right after the refusal; the status is non-zero so
    // that a script or a menu that starts the program sees it.
    notes.insert(notes.begin(), st.Mensaje());
    if (const std::string remedy = StartRemedy(st); !remedy.empty())
      notes.insert(notes.begin() + 1, Cp850(remedy));
    ShowStartMessages(p, notes);
    return 1;
  }

  InitSession(p);
  start.messages.insert(start.messages.end(), notes.begin(), notes.end());
  ShowStartMessages(p, start.messages);

  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("Pulse cualquier tecla para continuar . . ."));
  ui.SetCursorShape(ui.MCURSOR);
  ui.WaitKey();

  // Ctrl-C or a closed terminal window must not leave the family in use
  // reserved for good.
  struct StopHook {
    explicit StopHook(std::function<void()> hook) { console::SetStopHook(std::move(hook)); }
    ~StopHook() { console::SetStopHook({}); }
  } stop_hook([&p, &options] { options.dispatch.release_family(p); });
  console::F_CIERCUAD(ui);
  BuildMenuScreen(p);
  RunMainMenu(p, options.dispatch);
  return 0;
}

}  // namespace libratex::shell
