// Entry procedure of the finishing of declarations: it drives the review
// pages, the comparative element report and the fee preparation.
#pragma once

#include "entry/program.h"

namespace libratex::finish {

// Finishing of the current family's declarations.
void ENTRAACA(entry::Program& p);

}  // namespace libratex::finish
