// What a menu option whose screen is not part of this installation shows.
#pragma once

#include "entry/program.h"

namespace libratex::entry {

// Sounds the warning, writes "OPCION NO DISPONIBLE. Pulse una tecla" on the
// message row and waits for a key.
void ShowUnavailable(Program& p);

}  // namespace libratex::entry
