// Family selection and the family record as the declaration path uses them.
#pragma once

#include <string>

#include "entry/program.h"

namespace libratex::shell {

// Asks for the family to work on (the family prompt of the entry module).
// Returns "-" (leave), "+" (create, with MNUMERO 999) or the current option
// when a family was chosen and reserved.  Without open tables it says the
// option is not available and returns "-".
std::string F_RENTA(entry::Program& p);

// Status fields of the current family record (LISTA17 record MREGISLIS)
// that decide which declaration-menu options may run.
struct FamilyStatus {
  std::string ELEDECLAR = " ";   // income tax: " " unfinished, "0" not activated
  std::string PATIMPRES = "  ";  // wealth tax: blanks unfinished, "0..." not activated
};

// Reads the current family's status fields; a family whose record cannot
// be read counts as unfinished.
FamilyStatus ReadFamilyStatus(entry::Program& p);

// Gives back the family this station reserved (its in-use mark cleared,
// waiting for the record lock as long as needed), then releases every
// lock of the station.
void ReleaseFamily(entry::Program& p);

}  // namespace libratex::shell
