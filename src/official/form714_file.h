// The wealth-tax file of one declarant (form 714, 2017): the framing of the
// tax agency's import layout around the pages of form714_pages.h.  There is
// no joint wealth-tax return: one file per declarant.
#pragma once

#include <string>
#include <vector>

#include "base/date.h"
#include "official/form100_file.h"
#include "store/status.h"
#include "tax/finishing.h"
#include "tax/snapshot.h"

namespace libratex::official {

// One declarant's finished wealth-tax return of FinishWealthTax on `family`.
struct WealthDeclaration {
  const tax::FamilySnapshot* family = nullptr;
  const tax::WealthDeclarantResult* result = nullptr;
};

// "714" + family (3 digits) + "_" + declarant digit + ".PAT".
std::string Form714FileName(int family, int declarant);

// The file pages written for a return, in file order: pages 1 to 10 whose
// flag (A_PAGINAPA) is set, each asset page with as many sub-pages as its
// longest key needs, then the payment page always.
std::vector<PagePlan> Form714Plan(const WealthDeclaration& d);

// The whole file, one line in code page 1252 without a line end, into
// `out`; `signed_on` is the date the identification page carries.  Refuses
// (InvalidArgument naming the declarant and the field, nothing in `out`) a
// tax number wider than its field or an amount too large for its own:
// such a value is never cut.
store::Status Form714Text(const WealthDeclaration& d, const FileOrigin& origin,
                          const Date& signed_on, std::string* out);

}  // namespace libratex::official
