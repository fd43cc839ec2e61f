/*
 * Turns the stored settings into the console's configuration and builds the empty menu screen from
 * the frames. ApplyScreenSettings has to run before DrawFrames, whose colour choice reads the mode
 * it sets, and BuildMenuScreen saves the screen only after the frames are drawn.
 */
#include "entry/screen_setup.h"

#include "console/cp850.h"

namespace libratex::entry {

namespace setting = store::setting;

console::UiConfig UiConfigFrom(const store::Settings& s) {
  console::UiConfig c;
  c.MMEMAVISO = s.Get(setting::MMEMAVISO);
  c.MMEMCOLOR = s.Get(setting::MMEMCOLOR);
  c.MMEMCONFIR = s.Get(setting::MMEMCONFIR);
  return c;
}

void ApplyScreenSettings(Program& p) {
  console::Ui& ui = p.ui;
  // Written into the settings before the config is built, so UiConfigFrom picks up the forced
  // mode.
  if (!ui.backend().HasColour()) p.settings.Set(setting::MMEMCOLOR, "-");
  ui.SetConfig(UiConfigFrom(p.settings));
  ui.RestoreConfirm();
  ui.SetCursorShape(ui.MCURSOR);
}

void DrawFrames(Program& p) {
  console::Ui& ui = p.ui;
  if (ui.colour()) ui.SetColour(console::kColourFrame);
  ui.Box(2, 0, 4, 79, ui.MMARCO + console::Cp850("░"));
  ui.Box(22, 0, 24, 79, ui.MMARCO);
  ui.Box(2, 0, 24, 79, ui.MMARCO);
  if (ui.colour()) ui.SetColour(console::kColourNormal);
}

void BuildMenuScreen(Program& p) {
  console::Ui& ui = p.ui;
  ui.Clear(0, 0, 24, 79);
  DrawFrames(p);
  ui.MPANTAMENU = ui.SaveScreen(0, 0, 24, 79);
}

}  // namespace libratex::entry
