// Entry procedures of printing and the official files.
#pragma once

#include "entry/program.h"

namespace libratex::official {

// Income-tax print menu and batch.
void ENTRAIMP(entry::Program& p);

// Wealth-tax print menu.
void ENTIMPPA(entry::Program& p);

// Direct preparation of the current family's official files.
void IMPRDIRE(entry::Program& p);

}  // namespace libratex::official
