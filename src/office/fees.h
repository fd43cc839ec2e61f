// The fee preparation of the current family (PREPAFAC): one invoice per
// declarant, at most three lines ("FA") and the payment text ("FB"), run at
// the end of finishing a family when the office invoices then.
#pragma once

#include "entry/program.h"

namespace libratex::office {

// Runs the preparation on the family of the session (MNUMERO, MMENUDECLA,
// MREGISLIS) when MMEMFACTUR is "+"; does nothing otherwise.  Declarants are
// chosen in turn until "-".  A new invoice takes the office's next number
// (or 0: prepared, to be numbered later) under the counter's lock when it
// is stored.
void PrepareFees(entry::Program& p);

// The preparation itself, whatever MMEMFACTUR says.
void PREPAFAC(entry::Program& p);

}  // namespace libratex::office
