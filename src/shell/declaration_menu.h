// The declaration path on the office's tables: family selection with its
// reservation, the status fields that guard the declaration-menu options,
// and the release of the family when its menu is left.
#pragma once

#include "entry/program.h"
#include "shell/declaration.h"
#include "shell/family.h"

namespace libratex::shell {

// Family access through the tables of p.office: the family prompt
// (entry::F_RENTA), ELEDECLAR / PATIMPRES of the family record MREGISLIS,
// and the release that clears CARACTER under a waiting lock.
FamilyAccess TableFamilyAccess();

// Status fields of the family record MREGISLIS.
FamilyStatus ReadStoredFamilyStatus(entry::Program& p);

// Clears the in-use marker of the family record MREGISLIS (waiting for its
// lock as long as needed) and releases every lock of the station.  Only a
// record of family MNUMERO is touched.
void ReleaseStoredFamily(entry::Program& p);

}  // namespace libratex::shell
