// Entry procedures of the review of finished returns.
#pragma once

#include "entry/program.h"

namespace libratex::review {

// Finishing of the current family's declarations.
void ENTRAACA(entry::Program& p);

// Income-tax review; MOPCION "2" is output to the screen.
void ENTRAVIS(entry::Program& p);

// Wealth-tax review; MOPCION "2" is output to the screen.
void ENTVISPA(entry::Program& p);

}  // namespace libratex::review
