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
// `region` (0 for a region without any).  The one table of these counts:
// the DA screens read it for their layout and their sum line.
int DAColumnsCounted(int region);

// The deduction of OD line `line` (1-6, 9-13) on the bases of `bases`
// (A_OD_BASE places; the repeated donations' rates at 14 and 15) within
// the limits the line has of its own: the adaptation works' base, the base
// lines 2 to 4 share in that order, the new companies' base, the largest
// rent base, the political donations' base, the first 150 of a donation at
// the higher rate.  The return applies exactly these to lines 1 to 5; on
// the others the limits that depend on its bases (the rent's phase-out, 10
// and 15 % of the liquidable bases) come on top.  0 for any other line.
// The OD screen shows and keeps what this gives beside each base.
double ODLineDeduction(int line, const SlotVector<45>& bases);

// The room of the general deductions of sections M4 and M5 in a return
// whose other deductions on the full quota are computed: what those take
// (the half-and-half deductions before M4 and M5), the quota the
// percentage limits take their shares of (the full quota less the
// dwelling), and what the quota leaves them.
struct GeneralDeductionRoom {
  double taken = 0;
  double shares = 0;
  double quota = 0;
};
GeneralDeductionRoom GeneralRoomOf(const Liquidation& liq);

// What the limits of the general deductions leave, in `room`, of the
// amounts `entered` at their A_DED_SDO places: the A_DED_APL they give.
SlotVector<81> ApplyGeneralDeductions(const SlotVector<81>& entered,
                                      const GeneralDeductionRoom& room);

// Where the amount of column `k` of an M4 or M5 element stands in
// A_DED_SDO (0: the column enters none).
int M4Position(int k);
int M5Position(int k);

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
