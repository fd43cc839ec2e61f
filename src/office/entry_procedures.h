// Entry procedure of the office utilities.
#pragma once

#include "entry/program.h"

namespace libratex::office {

// Office utility chosen in MOPCION.
void ENTRADES(entry::Program& p);

// 6.2: numbers the prepared invoices (number 0) of a range of families.
void FACTURAR(entry::Program& p);

// 6.4: the listing of the invoices of a range of numbers, dates and
// families, on the office's printer.
void LIMIFACT(entry::Program& p);

}  // namespace libratex::office
