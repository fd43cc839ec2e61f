// Welfare-system reductions (pension plans and the like, limited person by
// person) and the offsetting of negative balances inside the savings and the
// general bases.
#pragma once

#include "tax/vectors.h"

namespace libratex::tax {

// Caps each person's contributions (A_PLAN*, A_DEDU) by his limits, then
// sums them into slots 165, 30, 31, 148 and 149.  Uses A_TRA_REG and A_EMP.
void WelfareLimits(Liquidation& liq);

// Savings-base offsetting: the sixteen steps over slots 35, 11, 161, 183,
// 93, 95 and the earlier-year amounts, giving slots 184-196, 147, 174,
// 223-226 and the savings taxable base, slot 37.  Slot 35 must be formed.
void SavingsOffsetting(Liquidation& liq);

// General-base offsetting (run by the liquidation after the work-income
// reduction has been subtracted from slot 25): slots 197, 198, 199, the
// remainder of slot 145, slot 27 floored at 0 and the general taxable base,
// slot 28.
void GeneralOffsetting(Liquidation& liq);

}  // namespace libratex::tax
