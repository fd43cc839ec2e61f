// The income-tax liquidation: from the bases the base stage formed to the
// full, liquid and differential quotas and the result of the return.
#pragma once

#include <string_view>

#include "tax/snapshot.h"
#include "tax/vectors.h"

namespace libratex::tax {

// Where the welfare-system reductions of the base come from.
enum class ReductionsMode {
  kFromBaseStage,     // "SI": the slots the base stage has just computed (review, printing)
  kFromStoredFields,  // any other: REDULIM and REDULIQ as the finishing stored them
};

// F_CALCUDED: runs the liquidation for `declarants` of `family`, after
// F_REDCALRE has run on the same string into `liq`.  `joint` is the couple's
// (or single parent's) joint return, read from the family record; otherwise
// the return of the one declarant in the string, read from his own record.
// Reads BASEGEN, BASEESP, ANUHIJOS, RETENCION, REDULIM, REDULIQ of that
// record as the finishing stored them after the base stage.  Leaves the full
// vector, MCOMUNIDAD, the average rates and MPART.  Never fails: missing
// records read as blank.
void F_CALCUDED(const FamilySnapshot& family, std::string_view declarants, bool joint,
                ReductionsMode mode, Liquidation& liq);

// F_CUOTAGEN: applies the state and regional scales of region MCOMUNIDAD to
// the general liquidable base subject to tax (slot 34), the annuities for
// children (24), the minimum (118, 177, 119, 178), the exempt income with
// progression (105) and the savings base (39); sets the average rates.
// Returns true.
bool F_CUOTAGEN(Liquidation& liq);

// The amount stored and shown as the return's quota: slot 220 less slot 143
// (positive to pay, negative to be refunded).
double ReturnQuota(const Liquidation& liq);

}  // namespace libratex::tax
