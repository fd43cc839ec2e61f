// The liquidation vectors of one income-tax / wealth-tax computation and
// their companion arrays, under the names the rest of the program uses.
//
// Every array is numbered from 1, as the review pages and the official-file
// writers address them (`liq.A_LIQUI[87]`).  Access is bounds-checked: a read
// outside the array gives 0 and a write outside it lands in a scratch cell
// that is discarded, so no input can make the engine write past an array.
// Code that computes a slot should use the names below, not bare numbers.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace libratex::tax {

// Fixed-size numeric array addressed 1..N.
template <int N>
class SlotVector {
 public:
  static constexpr int kSize = N;

  // Slot `n` (1-based).  Out of range: a scratch cell reset to 0 on every
  // call, so the write is lost and the next read sees 0.
  double& operator[](int n) {
    if (n < 1 || n > N) {
      scratch_ = 0;
      return scratch_;
    }
    return v_[static_cast<std::size_t>(n - 1)];
  }
  // Slot `n` (1-based), or 0 outside the array.
  double operator[](int n) const {
    return (n < 1 || n > N) ? 0.0 : v_[static_cast<std::size_t>(n - 1)];
  }
  static constexpr int size() { return N; }
  // Fills every slot with 0.
  void Clear() { v_.fill(0.0); }
  // Sum of slots first..last (clipped to the array).
  double Sum(int first, int last) const {
    double s = 0;
    for (int n = first < 1 ? 1 : first; n <= last && n <= N; ++n)
      s += v_[static_cast<std::size_t>(n - 1)];
    return s;
  }

 private:
  std::array<double, N> v_{};
  double scratch_ = 0;
};

// Per-declarant array: one entry per person of the declarant string, entry k
// belonging to the k-th digit.  Same 1-based, bounds-checked access.
class PersonVector {
 public:
  double& operator[](int k) {
    if (k < 1 || k > static_cast<int>(v_.size())) {
      scratch_ = 0;
      return scratch_;
    }
    return v_[static_cast<std::size_t>(k - 1)];
  }
  double operator[](int k) const {
    return (k < 1 || k > static_cast<int>(v_.size())) ? 0.0 : v_[static_cast<std::size_t>(k - 1)];
  }
  int size() const { return static_cast<int>(v_.size()); }
  // Resizes to `n` entries, all 0.
  void Reset(int n) { v_.assign(n < 0 ? 0 : static_cast<std::size_t>(n), 0.0); }

 private:
  std::vector<double> v_;
  double scratch_ = 0;
};

// ---------------------------------------------------------------------------
// Slot numbers of A_LIQUI.  Comments say what the slot holds; "col k" is the
// numeric column VALORk of the section's elements.
// ---------------------------------------------------------------------------
inline constexpr int kWorkCash = 1;                     // A col 4
inline constexpr int kWorkInKind = 2;                   // A col 5
inline constexpr int kWorkEmployerPlans = 3;            // A col 6
inline constexpr int kWorkReductions = 4;               // A col 9, subtracted from work income
inline constexpr int kWorkExpenses = 5;                 // A cols 10..13
inline constexpr int kNetWorkIncome = 6;                // net work income
inline constexpr int kWorkReduction = 7;                // reduction for obtaining work income
inline constexpr int kSavingsCapitalGross = 10;         // C1 cols 8..14, 19, 21
inline constexpr int kSavingsCapitalNet = 11;           // slot 10 less C1 cols 23, 15
inline constexpr int kGeneralCapitalGross = 12;         // C2 cols 8..12
inline constexpr int kGeneralCapitalNet = 13;           // slot 12 less C2 cols 23, 15
inline constexpr int kDirectActivityGross = 14;         // D1/D2 cols 1, 2, 3, 31
inline constexpr int kDirectActivityNet = 15;           // D1/D2 col 30
inline constexpr int kAttributedCapitalIncome = 16;     // D6 col 5
inline constexpr int kAttributedRealEstateIncome = 17;  // D6 col 11
inline constexpr int kAttributedActivityIncome = 18;    // D6 col 15
inline constexpr int kObjectiveActivityNet = 20;        // D4 col 30
inline constexpr int kAgriculturalGross = 21;           // D5 cols 1..16
inline constexpr int kAgriculturalNet = 22;             // D5 col 30
inline constexpr int kAttributedIncomeE2 = 23;          // E2 col 1
inline constexpr int kChildAnnuities = 24;              // J3 col 1 (ANUHIJOS in the liquidation)
inline constexpr int kGeneralIncome = 25;               // general-base income and imputations
inline constexpr int kStateQuotaOnMinimum = 26;
inline constexpr int kGeneralGainsBalance = 27;  // 91 + 92 + 182 - 94
inline constexpr int kGeneralTaxableBase = 28;
inline constexpr int kJointReductionGeneral = 29;
inline constexpr int kWelfareReduction = 30;  // pension plans
inline constexpr int kDisabledWelfareReduction = 31;
inline constexpr int kCompensatoryPensions = 32;  // J2 cols 1 + 2
inline constexpr int kGeneralLiquidableBase = 33;
inline constexpr int kGeneralLiquidableTaxed = 34;
inline constexpr int kSavingsGainsBalance = 35;  // 93 - 95, never negative
inline constexpr int kRegionalQuotaOnMinimum = 36;
inline constexpr int kSavingsTaxableBase = 37;
inline constexpr int kJointReductionSavings = 38;
inline constexpr int kSavingsLiquidableBase = 39;
inline constexpr int kPersonalMinimumState = 40;
inline constexpr int kDescendantMinimumState = 41;
inline constexpr int kJointReductionClaimed = 42;
inline constexpr int kPersonalMinimumRegional = 43;
inline constexpr int kAscendantMinimumState = 44;
inline constexpr int kDisabilityMinimumState = 45;
inline constexpr int kDisabledWorkerExpenses = 47;  // disability increase of work expenses
inline constexpr int kFullQuota = 50;
inline constexpr int kStateQuotaAnnuities = 51;
inline constexpr int kRegionalQuotaAnnuities = 52;
inline constexpr int kStateQuotaGeneral = 53;
inline constexpr int kRegionalQuotaGeneral = 54;
inline constexpr int kStateQuotaSavings = 55;
inline constexpr int kRegionalQuotaSavings = 56;
inline constexpr int kHalfRateDeductionDC = 72;  // DC col 6 at half the average rate
inline constexpr int kLiquidQuota = 74;
inline constexpr int kDifferentialQuota = 78;
inline constexpr int kWithholdingWork = 79;        // A cols 2 + 3
inline constexpr int kWithholdingCapital = 80;     // C1 cols 1..7, 18, 20; C2 cols 1..5
inline constexpr int kWithholdingRealEstate = 81;  // B col 8
// The activity screens type withholdings in D1/D2/D5 col 27 and D4 col 29,
// instalment payments in col 28 (D6's withholdings have slot 160 of their
// own); each goes to the slot of its name, so that the pages that print
// the two boxes apart show what was typed in each.
inline constexpr int kInstalmentsActivities = 82;  // D1, D2, D4, D5, D6 col 28
inline constexpr int kWithholdingActivities = 83;  // D1/D2/D5 col 27, D4 col 29
inline constexpr int kWithholdingGains = 84;       // F2 cols 11, 14, 18, 21; F3 col 29
inline constexpr int kWithholdingAttributed = 85;  // E2 col 7
inline constexpr int kPaymentsOnAccount = 87;      // total (RETENCION in the liquidation)
inline constexpr int kResultBeforeFamily = 88;
inline constexpr int kRegionalDeductionsDA = 90;
inline constexpr int kGeneralGainsF2 = 91;          // F2 cols 24, 19, 23
inline constexpr int kGeneralGainsF4 = 92;          // F4 col 7
inline constexpr int kSavingsGains = 93;            // D6 col 29, F3 col 15, F4 col 2
inline constexpr int kGeneralLosses = 94;           // D6 col 17, F2 col 9, F4 col 6
inline constexpr int kSavingsLosses = 95;           // D6 col 30, F3 col 5, F4 col 3
inline constexpr int kImputedRealEstate = 101;      // B col 1
inline constexpr int kRentalGross = 102;            // B col 9
inline constexpr int kRentalNetReduced = 103;       // B col 19
inline constexpr int kRentedPropertyCount = 104;    // B elements with col 2 > 0
inline constexpr int kExemptWithProgression = 105;  // DC col 9
inline constexpr int kImputedE4 = 111;              // E4 col 1
inline constexpr int kE4QuotaCredit = 112;          // E4 col 2
inline constexpr int kE4PaymentOnAccount = 113;     // E4 col 3
inline constexpr int kImputedE5 = 114;              // E5 col 3
inline constexpr int kStateMinimumGeneral = 118;
inline constexpr int kStateMinimumSavings = 119;
inline constexpr int kImputedE3 = 120;          // E3 col 3
inline constexpr int kUnwithheldAndAids = 123;  // C1 col 11 without withholding; F2 cols 6, 17, 25
inline constexpr int kF3PrizeLikeGains = 125;   // F3 col 6 of types "8" / "D"
inline constexpr int kRegionalMark = 126;       // DA "+" at text position 23
inline constexpr int kRegionalLiquidQuota = 133;
inline constexpr int kStateLiquidQuota = 134;
inline constexpr int kResultAdjustment = 143;      // DC col 26
inline constexpr int kPriorGeneralNegative = 145;  // F4 cols 23..26
inline constexpr int kPriorSavingsF4Col13 = 146;
inline constexpr int kPriorSavingsF4Col11_12 = 147;
inline constexpr int kSpouseWelfareReduction = 148;
inline constexpr int kSportsmenReduction = 149;
inline constexpr int kPriorNegativeLiquidable = 150;  // F4 cols 27..30
inline constexpr int kDCPaymentOnAccount30 = 151;     // DC col 30
inline constexpr int kPriorSavingsF4Col19 = 152;
inline constexpr int kOtherWorkExpenses = 153;  // the fixed 2000
inline constexpr int kMaternityDeduction = 155;
inline constexpr int kMobilityExpenses = 156;  // geographic mobility increase
inline constexpr int kM4Deduction = 158;
inline constexpr int kMaternityAdvance = 159;
inline constexpr int kD6PaymentOnAccount = 160;       // D6 col 27
inline constexpr int kAttributedSavingsIncome = 161;  // D6 col 6
inline constexpr int kF3Type0Gains = 163;
inline constexpr int kF3Type0Losses = 164;
inline constexpr int kProtectedAssetsReduction = 165;
inline constexpr int kWorkIncomeAfterDependency = 166;  // A col 17
inline constexpr int kWorkDependencyInsurance = 167;    // A col 18
inline constexpr int kC1QuotaCredit = 168;              // C1 col 25
inline constexpr int kCompensatoryOnGeneral = 169;
inline constexpr int kCompensatoryOnSavings = 170;
inline constexpr int kDCPaymentOnAccount19 = 171;  // DC col 19
inline constexpr int kPriorSavingsF4Col17_18 = 174;
inline constexpr int kCarriedActivityNet = 175;
inline constexpr int kRegionalMinimumGeneral = 177;
inline constexpr int kRegionalMinimumSavings = 178;
inline constexpr int kGeneralGainsOther = 182;             // D6 col 16; F2 cols 6, 7, 8, 17, 25
inline constexpr int kAttributedSavingsIncomeOther = 183;  // D6 col 7
inline constexpr int kIncomeLossOnGains = 184;  // negative income balance vs gains (20 %)
inline constexpr int kPriorSavingsF4Col15_16 = 185;
inline constexpr int kPriorSavingsF4Col21_22 = 186;
inline constexpr int kApplied185OnGains = 187;
inline constexpr int kApplied186OnIncome = 188;
inline constexpr int kApplied186OnGains = 189;
inline constexpr int kApplied185OnIncome = 190;
inline constexpr int kGainsLossOnIncome = 192;  // negative gains balance vs income (20 %)
inline constexpr int kApplied152OnGains = 193;
inline constexpr int kApplied152OnIncome = 194;
inline constexpr int kApplied146OnGains = 195;
inline constexpr int kApplied146OnIncome = 196;
inline constexpr int kApplied145OnGains = 197;
inline constexpr int kApplied145OnIncome = 198;
inline constexpr int kGeneralLossOnIncome = 199;  // negative general gains vs income (25 %)
inline constexpr int kCopy147 = 203;              // copies before offsetting ...
inline constexpr int kCopy185 = 204;
inline constexpr int kCopy174 = 205;
inline constexpr int kCopy186 = 206;
inline constexpr int kCopy145 = 207;
inline constexpr int kCopy150 = 209;
inline constexpr int kReturnResult = 220;
inline constexpr int kPriorSavingsF4Col14 = 221;
inline constexpr int kPriorSavingsF4Col20 = 222;
inline constexpr int kApplied221OnGains = 223;
inline constexpr int kApplied221OnIncome = 224;
inline constexpr int kApplied222OnGains = 225;
inline constexpr int kApplied222OnIncome = 226;

// ---------------------------------------------------------------------------
// A_APARTADO: income-section flags (1 = the computation met such data).
// ---------------------------------------------------------------------------
inline constexpr int kSecWork = 1;            // "A "
inline constexpr int kSecRentedProperty = 2;  // a "B " element with col 5 > 0
inline constexpr int kSecC1 = 3;
inline constexpr int kSecD1 = 4;
inline constexpr int kSecD2 = 5;
inline constexpr int kSecD4 = 7;
inline constexpr int kSecD5 = 8;
inline constexpr int kSecD6 = 9;
inline constexpr int kSecC2 = 13;
inline constexpr int kSecE2 = 14;
inline constexpr int kSecE3 = 15;
inline constexpr int kSecE4 = 16;
inline constexpr int kSecE5 = 17;
inline constexpr int kSecF2 = 19;
inline constexpr int kSecJ4 = 20;
inline constexpr int kSecF3Other = 21;  // F3 types other than "0", "8", "D"
inline constexpr int kSecF5 = 22;
inline constexpr int kSecF4Savings = 23;  // F4 cols 2 + 3 > 0
inline constexpr int kSecF4General = 24;  // F4 col 7 > 0
inline constexpr int kSecF3Type0 = 25;
inline constexpr int kSecF5Too = 26;
inline constexpr int kSecPlans = 27;  // J1 total > 0, or A cols 6 + 18 > 0
inline constexpr int kSecJ2 = 28;
inline constexpr int kSecJ3 = 29;
inline constexpr int kSecM4 = 30;
inline constexpr int kSecM5 = 31;
inline constexpr int kSecOD = 32;
inline constexpr int kSecDC = 33;
inline constexpr int kSecDA = 34;
inline constexpr int kSecRealEstate = 35;  // "B " has elements
inline constexpr int kSecF3Type8 = 36;
inline constexpr int kSecF4Carry = 38;  // F4 cols 11..17 > 0
inline constexpr int kSecF3Type9 = 39;
inline constexpr int kSecF3EarlierReduced = 40;  // F3 col 30 > 0
inline constexpr int kSecF3TypeD = 41;
inline constexpr int kSecRealEstateExtra = 42;  // B cols 30+31+32+33-22+11 > 0
inline constexpr int kSecCarry145 = 43;
inline constexpr int kSecCarrySavingsGains = 44;
inline constexpr int kSecCarrySavingsIncome = 45;
inline constexpr int kSecCarry150 = 46;

// Result object of a computation: every array the review, the official files
// and the listings read, and the program-wide values the computation leaves.
// A default-constructed Liquidation is the start-up state (all zeros).
struct Liquidation {
  SlotVector<238> A_LIQUI;    // income-tax liquidation vector
  SlotVector<24> A_LIQUIPAT;  // wealth by key
  SlotVector<46> A_APARTADO;  // income-section flags
  SlotVector<23> A_PAGINA;    // income-tax page flags
  SlotVector<10> A_PAGINAPA;  // wealth-tax page flags
  SlotVector<24> A_CLAVE;     // wealth-key flags
  SlotVector<81> A_DED_SDO;   // M4/M5 amounts as entered
  SlotVector<81> A_DED_APL;   // the same, as applied
  SlotVector<45> A_OD_BASE;   // bases of the OD/DA deductions
  SlotVector<30> A_DC;        // DC column totals
  SlotVector<7> A_FAMI;

  // Per-declarant arrays, entry k for the k-th digit of the declarant string.
  PersonVector A_TRA_REG;  // net work income after the fixed allowance (+ A cols 17, 18)
  PersonVector A_PRO;
  PersonVector A_EMP;   // net activity income
  PersonVector A_PLAN;  // J1 col 1
  PersonVector A_DEDU;  // welfare reduction after the person's limits
  PersonVector A_PLAN0, A_PLAN1, A_PLAN2, A_PLAN3, A_PLAN4, A_PLAN5, A_PLAN6, A_PLAN7, A_PLAN8,
      A_PLAN9;
  PersonVector A_PLAND, A_PLAND1, A_PLANP, A_PLANM;
  PersonVector A_DIVI, A_ECON;  // carried between the finishing's two passes

  // Values the base stage leaves.
  char MOBLDEC = '-';    // '+' obliged to declare, '-' not
  char MCLADEC = 'O';    // class of the return
  char MPENSION = '-';   // '+' when work income includes pensions / alimony
  int MTRABAJOS = 0;     // number of work-income payers
  double MTRABAUNO = 0;  // largest single payer
  double MPROFESI = 0;   // gross activity income (small-income test)
  double MGANANCIA = 0;  // gross gains (small-income test)
  double M_ASISMAX = 0;  // highest disability expense cap met (0, 3500, 7750)

  // Values the liquidation leaves.
  int MCOMUNIDAD = 0;
  double MTIPMEDA = 0, MTIPMEDB = 0, MTIPMEDC = 0;  // average rates, percent
  double MPART = 0;

  // Resizes every per-declarant array to `persons` entries of 0.
  void ResetPersons(int persons);
};

// ---------------------------------------------------------------------------
// Wealth keys.  A_LIQUIPAT and A_CLAVE have one slot per stored key, in the
// order of this list read two characters at a time ("A " is slot 1, "F6"
// slot 24).
// ---------------------------------------------------------------------------
inline constexpr std::string_view kWealthKeys = "A B C1C2C3D E1E2F1F2F3F4F5G H I J K L M N O DEF6";
inline constexpr int kWealthKeyDebts = 23;  // "DE": subtracted from the assets

// Slot (1..24) of the stored wealth key `clave` in A_LIQUIPAT / A_CLAVE, or
// 0 when the key is not in the list (such an item is added nowhere).  A key
// of one character stands for that character and a blank; only whole
// two-character cells match, so " B" or "1C" find nothing.
int WealthKeySlot(std::string_view clave);

// Raises the wealth-tax page flags A_PAGINAPA from the key flags A_CLAVE:
// pages 1, 9 and 10 always; 2 for keys 1-2; 3 for 3-5; 4 for 6-8; 5 for
// 9-11; 6 for 12-15 and 24; 7 for 16-19; 8 for 20-23.  Never clears a flag.
void SetWealthPageFlags(Liquidation& liq);

}  // namespace libratex::tax
