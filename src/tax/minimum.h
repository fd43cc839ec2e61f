// The personal and family minimum of the 2017 income tax, state and
// regional, and the joint-taxation reduction that depends on the same
// family data.
#pragma once

#include <array>
#include <string_view>

#include "tax/params.h"
#include "tax/snapshot.h"
#include "tax/vectors.h"

namespace libratex::tax {

// A child of the family record (HIJOnCLA ... HIJOnADO) and what the child's
// own declarant record says when the child files.
struct MinimumChild {
  char CLA = ' ';      // '+' files, '-' does not, ' ' no child
  char FAM = ' ';      // family relation code
  char DIS = ' ';      // disability code
  char CON = ' ';      // with whom the child lives: a declarant digit, '0', or '-'
  Date NAC, ADO, FAL;  // birth, adoption, death
  double ownBase = 0;  // BASEGEN + BASEESP of the child's own return
  char ownOBLDEC = ' ';
};

// An other relative of the family record (OTROnDNI ... OTROnADO).
struct MinimumRelative {
  bool present = false;  // OTROnDNI not blank
  char FAM = ' ';
  char DIS = ' ';
  char CON = ' ';
  int RED = 0;  // other taxpayers the relative lived with
  Date NAC, ADO, FAL;
};

// Everything the minimum reads.  The first person is the one of the record
// the computation stands on: the declarant's own record, or the family
// record in a joint computation.
struct MinimumInput {
  int region = 0;
  bool joint = false;
  char declarant = '1';  // digit of an individual computation
  int year = kTaxYear;
  Date DECLANAC;
  char DECLADIS = ' ';
  char CONYUCLA = ' ';
  Date CONYUNAC;
  char CONYUDIS = ' ';
  std::array<MinimumChild, 6> children;
  std::array<MinimumRelative, 4> relatives;
};

// The minimums, in the slots they go to.
struct MinimumResult {
  double personalState = 0;       // slot 40
  double personalRegional = 0;    // slot 43
  double descendantState = 0;     // slot 41
  double descendantRegional = 0;  // slot 176
  double ascendantState = 0;      // slot 44
  double ascendantRegional = 0;   // slot 201
  double disabilityState = 0;     // slot 45
  double disabilityRegional = 0;  // slot 202
  double jointReduction = 0;      // slot 42: 3400, 2150 or 0
  double MPART = 0.50;            // 1 joint, 0.50 individual
};

// Reads the minimum's input from a family.  `declarants` is the string of
// the computation (one digit, or every digit in a joint computation), and
// the child's own base and obligation come from the child's declarant
// record as the finishing stored them.  A missing record reads as blank.
MinimumInput MinimumInputFrom(const FamilySnapshot& family, std::string_view declarants, bool joint,
                              int region);

// Computes the minimums.  Never fails; unknown codes count as none.
MinimumResult ComputeMinimum(const MinimumInput& in);

// Stores the result into its slots and MPART.
void StoreMinimum(const MinimumResult& m, Liquidation& liq);

}  // namespace libratex::tax
