// Entry procedure of the wealth data.
#pragma once

#include "entry/program.h"

namespace libratex::wealth {

// Wealth items of the current family's declarants.
void ENTRAPAT(entry::Program& p);

}  // namespace libratex::wealth
