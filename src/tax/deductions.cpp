#include "tax/deductions.h"

#include "tax/liquidation_slots.h"

namespace libratex::tax {

void DeductionsBeforeScales(Liquidation& liq) {
  liq.A_LIQUI[slot::kRentDeduction] = 0;
  liq.A_LIQUI[slot::kStateOnlyDeduction61] = 0;
}

void DeductionsOnFullQuota(Liquidation& liq) {
  for (int s : {slot::kHalfAndHalfDeductions, slot::kStateOnlyDeduction60,
                slot::kStateOnlyDeduction65, slot::kRegionalDeduction89}) {
    liq.A_LIQUI[s] = 0;
  }
  liq.A_LIQUI[kRegionalDeductionsDA] = 0;
  liq.A_DED_APL.Clear();
}

void DeductionsOnLiquidQuota(Liquidation& liq) {
  for (int s : {slot::kDoubleTaxation, slot::kDoubleTaxation140, slot::kQuotaAddition76,
                slot::kQuotaAddition77, slot::kQuotaAddition136, slot::kQuotaAddition137,
                slot::kQuotaAddition138, slot::kQuotaAddition139}) {
    liq.A_LIQUI[s] = 0;
  }
  liq.A_LIQUI[kResultAdjustment] = 0;
}

}  // namespace libratex::tax
