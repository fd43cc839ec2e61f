// Entry procedures of the declaration data: reached from the declaration menu.
#pragma once

#include "entry/program.h"

namespace libratex::entry {

// Cover data of a family's declarants; creates the family when MNUMERO is 999.
void ENTRACAR(entry::Program& p);

// Income data menu of the current family.
void ENTRAREN(entry::Program& p);

}  // namespace libratex::entry
