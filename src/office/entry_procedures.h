// Entry procedure of the office utilities.
#pragma once

#include "entry/program.h"

namespace libratex::office {

// Office utility chosen in MOPCION.
void ENTRADES(entry::Program& p);

}  // namespace libratex::office
