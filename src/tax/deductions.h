// The deductions of the income tax (dwelling, donations, the general and
// regional deductions, the quota adjustments).  They are not computed yet:
// each hook below stands where the liquidation will call the real step, and
// today leaves every slot it owns at 0, so a return comes out as if it had
// no deductions.
#pragma once

#include "tax/vectors.h"

namespace libratex::tax {

// Before the scales: the rent of the habitual dwelling (slot 48) and the
// state-only deduction of slot 61.  Not computed yet: both stay 0.
void DeductionsBeforeScales(Liquidation& liq);

// After the full quota (slot 50) is formed and before the liquid quotas:
// the half-and-half total (slot 73), the state-only deductions (60, 65),
// the regional ones (89, 90) and the applied amounts A_DED_APL.  Not
// computed yet: all stay 0.
void DeductionsOnFullQuota(Liquidation& liq);

// After the liquid quotas: double taxation (75, 140) and the quota
// adjustments (76, 77, 136-139, 143).  Not computed yet: all stay 0.
void DeductionsOnLiquidQuota(Liquidation& liq);

}  // namespace libratex::tax
