// Names of the A_LIQUI slots that only the liquidation, the minimum and the
// finishing compute and that the shared slot list does not name.  Kept in
// their own namespace so that they never clash with names added there.
#pragma once

namespace libratex::tax::slot {

inline constexpr int kRentDeduction = 48;       // habitual-dwelling rent
inline constexpr int kQuotaCreditCleared = 58;  // set to 0, subtracted from the differential quota
inline constexpr int kStateOnlyDeduction60 = 60;
inline constexpr int kStateOnlyDeduction61 = 61;
inline constexpr int kStateOnlyDeduction65 = 65;
inline constexpr int kCarriedFirstPass = 69;  // carried by the finishing between passes
inline constexpr int kHalfAndHalfDeductions = 73;
inline constexpr int kDoubleTaxation = 75;
inline constexpr int kQuotaAddition76 = 76;  // DC col 7
inline constexpr int kQuotaAddition77 = 77;  // DC col 8
inline constexpr int kRegionalDeduction89 = 89;
inline constexpr int kStateLowerBound = 96;  // lower bound, rest of the general base
inline constexpr int kStateLowerQuotaAnnuities = 97;
inline constexpr int kRegionalLowerQuotaAnnuities = 98;
inline constexpr int kStateRateAnnuities = 99;
inline constexpr int kRegionalRateAnnuities = 100;
inline constexpr int kRegionalLowerBound = 106;
inline constexpr int kStateLowerQuotaGeneral = 107;
inline constexpr int kRegionalLowerQuotaGeneral = 108;
inline constexpr int kStateRateGeneral = 109;
inline constexpr int kRegionalRateGeneral = 110;
inline constexpr int kQuotaAddition136 = 136;  // DC cols 20..23 go to 136..139
inline constexpr int kQuotaAddition137 = 137;
inline constexpr int kQuotaAddition138 = 138;
inline constexpr int kQuotaAddition139 = 139;
inline constexpr int kDoubleTaxation140 = 140;
inline constexpr int kDescendantMinimumRegional = 176;
inline constexpr int kStateSavingsQuotaOnMinimum = 179;
inline constexpr int kRegionalSavingsQuotaOnMinimum = 180;
inline constexpr int kAscendantMinimumRegional = 201;
inline constexpr int kDisabilityMinimumRegional = 202;
inline constexpr int kDisabledDescendantDeduction =
    210;  // J4 type "4": cols 1, 2, 3 in 210, 211, 218
inline constexpr int kDisabledDescendantAdvance = 211;
inline constexpr int kDisabledAscendantDeduction = 212;  // J4 type "5": 212, 213, 219
inline constexpr int kDisabledAscendantAdvance = 213;
inline constexpr int kLargeFamilyDeduction = 214;  // J4 types "2", "3": 214, 215
inline constexpr int kLargeFamilyAdvance = 215;
inline constexpr int kAscendantTwoChildrenDeduction = 216;  // J4 type "6": 216, 217
inline constexpr int kAscendantTwoChildrenAdvance = 217;
inline constexpr int kDisabledDescendantExtra = 218;
inline constexpr int kDisabledAscendantExtra = 219;

}  // namespace libratex::tax::slot
