// The fixed screens of the shell: the title screen and the menu screen.
#pragma once

#include "entry/program.h"

namespace libratex::shell {

// Draws the three frames of the menu screen with MMARCO: the title band
// (rows 2-4, shaded), the footer band (rows 22-24) and the outer frame
// (rows 2-24), in the frame colour in colour mode.
void DrawFrames(entry::Program& p);

// Opens the title window (product, tax year, forms) over the screen.  The
// caller closes it with F_CIERCUAD.
void ShowTitleScreen(entry::Program& p);

// Clears the screen, draws the frames and keeps the result as MPANTAMENU.
void BuildMenuScreen(entry::Program& p);

// The product name with its year, "LIBRATEX-17", from MVERSION.
std::string ProductName(const entry::Program& p);

}  // namespace libratex::shell
