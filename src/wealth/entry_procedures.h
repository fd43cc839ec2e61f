// Entry procedure of the wealth data.
#pragma once

#include "entry/program.h"

namespace libratex::wealth {

// "Datos de Patrimonio": the wealth classes of the current family's
// declarants, item by item, and the declaration-wide data ("DC").
void ENTRAPAT(entry::Program& p);

// "." in the wealth menu: "->" beside every class that holds items of the
// family's declarants (rows 8-19 at columns 1 and 38, "DC" on row 20 when
// any class up to "P" has).  The prompt stays.
bool F_MOSTRAPA(entry::Program& p);

}  // namespace libratex::wealth
