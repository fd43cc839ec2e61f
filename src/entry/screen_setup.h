// The screen as the settings want it: set at start-up and set again when the
// configuration screen changes the settings.
#pragma once

#include "console/ui.h"
#include "entry/program.h"
#include "store/settings.h"

namespace libratex::entry {

// The screen settings the console reads, from the registry.
console::UiConfig UiConfigFrom(const store::Settings& settings);

// Colour mode (MMEMCOLOR forced to "-" on a display without colours), the
// colour pairs, confirm mode from MMEMCONFIR and the cursor shape MCURSOR.
void ApplyScreenSettings(Program& p);

// Draws the three frames of the menu screen with MMARCO: the title band
// (rows 2-4, shaded), the footer band (rows 22-24) and the outer frame
// (rows 2-24), in the frame colour in colour mode.
void DrawFrames(Program& p);

// Clears the screen, draws the frames and keeps the result as MPANTAMENU,
// the empty menu screen every menu and entry screen starts from.
void BuildMenuScreen(Program& p);

}  // namespace libratex::entry
