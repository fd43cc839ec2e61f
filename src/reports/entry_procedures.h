// Entry procedures of listings, statistics and maintenance.
#pragma once

#include "entry/program.h"

namespace libratex::reports {

// Informative listing chosen in MOPCION.
void ENTRALIS(entry::Program& p);

// Maintenance operation chosen in MOPCION.
void ENTRAMAN(entry::Program& p);

// Year-on-year statistics of the current family.
void ENTESTAD(entry::Program& p);

}  // namespace libratex::reports
