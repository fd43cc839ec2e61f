// The fixed screens of the shell: the title screen and the menu screen.
#pragma once

#include "entry/program.h"
#include "entry/screen_setup.h"

namespace libratex::shell {

using entry::BuildMenuScreen;
using entry::DrawFrames;

// Opens the title window (product, tax year, forms) over the screen.  The
// caller closes it with F_CIERCUAD.
void ShowTitleScreen(entry::Program& p);

// The product name with its year, "LIBRATEX-17", from MVERSION.
std::string ProductName(const entry::Program& p);

}  // namespace libratex::shell
