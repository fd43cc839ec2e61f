// The deductions of the income tax: the dwelling rent, the donations and the
// other base-limited deductions, the habitual dwelling, the general
// deductions of sections M4 and M5 with their limits, the regional
// deductions of section DA, international double taxation and the quota
// adjustments of section DC.  The liquidation calls the three steps below at
// their places; each reads the arrays its walk filled (A_OD_BASE, A_DED_SDO,
// A_DC) and the bases and quotas already in A_LIQUI.
#pragma once

#include "tax/vectors.h"

namespace libratex::tax {

// Positions of A_OD_BASE.  OD bases 1..6 and 9..13 stand at their own column
// numbers; 7, 8 and 16 are never filled.
namespace od_base {
inline constexpr int kRaisedRate12 = 14;  // 40 when a line-12 donation is repeated
inline constexpr int kRaisedRate13 = 15;  // 35 when a line-13 donation is repeated
inline constexpr int kDAFirst = 17;       // DA cols 1..26 into 17..42
inline constexpr int kDALast = 42;
// DA col 27, which only region 17 enters (its screen has 27 amounts).
inline constexpr int kDACol27 = 43;
}  // namespace od_base

// How many DA columns, from col 1, count as the regional deductions of
// `region` (0 for a region without any).
int DAColumnsCounted(int region);

// Before the scales: the rent of the habitual dwelling (slot 48) on the
// taxable bases, and slot 61, whose base is never entered (0).
void DeductionsBeforeScales(Liquidation& liq);

// After the full quota (slot 50) is formed and before the liquid quotas: the
// regional deductions (slot 90), the base-limited ones (62, donations 67, 68,
// 49, 115), the dwelling (135, 122, 124, 59), the state-only 60, the DC
// deductions at the average rates (72, 116, 117), the page flags they raise,
// and the half-and-half total (slot 73) with the general deductions of M4 and
// M5: A_DED_APL is what each amount of A_DED_SDO keeps after its limits.
void DeductionsOnFullQuota(Liquidation& liq);

// After the liquid quotas: international double taxation (75, 140) and the
// quota adjustments of section DC (76, 77, 136-139, 143).
void DeductionsOnLiquidQuota(Liquidation& liq);

}  // namespace libratex::tax
