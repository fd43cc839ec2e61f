// Entry procedures of the review of finished returns: the review pages, whose
// named sources the official files and the listings read too.
#pragma once

#include "entry/program.h"

namespace libratex::review {

// Income-tax review; MOPCION "2" is output to the screen.
void ENTRAVIS(entry::Program& p);

// Wealth-tax review; MOPCION "2" is output to the screen.
void ENTVISPA(entry::Program& p);

}  // namespace libratex::review
