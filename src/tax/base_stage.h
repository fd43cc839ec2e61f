// The base stage of the income-tax computation: accumulation of the
// family's elements, the net work income and its allowances, the general
// taxable base before offsetting, the welfare-system reductions, the
// savings-base offsetting and the closing steps (payments on account,
// obligation to declare, class, page flags).
#pragma once

#include <string_view>

#include "tax/snapshot.h"
#include "tax/vectors.h"

namespace libratex::tax {

// F_REDCALRE: runs the base stage for `declarants` (one digit for an
// individual return, the family's MMENUVAL for the joint one) of `family`.
// Clears A_LIQUI, A_DC, A_APARTADO, A_PAGINA and resizes/clears the
// per-declarant arrays before filling them; sets MOBLDEC to '-' and MCLADEC
// to 'O' first (as every caller of the stage must), then leaves in `liq`
// the base-stage slots, the section flags (1 = data present; the income
// menu's "." marks test them for > 0), the page flags, MOBLDEC and MCLADEC.
// Digits without records, unknown digits and an empty string are allowed
// and add nothing.  Always returns true.
bool F_REDCALRE(const FamilySnapshot& family, std::string_view declarants, Liquidation& liq);

}  // namespace libratex::tax
