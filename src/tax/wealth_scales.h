// Wealth-tax scales of 2017: the state scale and the regions' own scales, as
// data for the one bracket routine of scales.h.
#pragma once

#include <span>

#include "tax/scales.h"

namespace libratex::tax {

// The wealth-tax scale of a region code as the wealth computation holds it
// (MCATALAN: 1..17, or 0 for a region outside that range).  Regions without
// a scale of their own, and unknown codes, get the state scale.  A base on a
// bound takes the bracket that starts there.
const ScaleTable& WealthScaleTable(int region);

// Every wealth-tax table, the state one first, for checks over all of them.
std::span<const ScaleTable* const> AllWealthScaleTables();

}  // namespace libratex::tax
