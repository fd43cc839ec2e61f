// The office-level operations of file maintenance, without screens, on an
// office this station holds alone (store::Office::OpenExclusive): the
// indexes rebuilt, a family deleted.
#pragma once

#include <string>

#include "store/office.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::reports {

// Rebuilds every index of the office from its declared key, in the order
// RENTEXTO.NDX, the three of RENTA17, LISTA17.NDX, leaving them open.
store::Status RebuildIndexes(store::Office& office);

// What DeleteFamily found.
enum class DeleteOutcome {
  kDeleted,
  kNotFound,  // no such family
  kStored,    // its returns were moved to a diskette ("RENTA_n"): kept
  kInUse,     // it carries an in-use mark: a station or a batch has it
};

// Marks deleted every LISTA17 and RENTA17 record of `family`, after the
// checks above (the office opened exclusively).  The family counter
// is left alone, so the number is not given again this year.  `stored_as`
// gets the diskette number of a stored family.
store::Status DeleteFamily(store::Office& office, int family, DeleteOutcome* outcome,
                           int* stored_as);

// RENIMPRES or PATIMPRES read as a number: the diskette a family's returns
// were stored on, 0 when none.
int StoredOnDiskette(const store::Table& lista);

}  // namespace libratex::reports
