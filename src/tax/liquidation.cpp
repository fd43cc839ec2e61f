#include "tax/liquidation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/money.h"
#include "tax/accumulate.h"
#include "tax/deductions.h"
#include "tax/law2017.h"
#include "tax/liquidation_slots.h"
#include "tax/minimum.h"
#include "tax/scales.h"
#include "tax/welfare.h"

namespace libratex::tax {
namespace {

// The ranges the liquidation recomputes; the base stage's other slots stay.
constexpr std::array<std::pair<int, int>, 18> kClearedRanges{{
    {1, 7},
    {32, 32},
    {40, 78},
    {88, 88},
    {105, 105},
    {112, 112},
    {115, 117},
    {121, 122},
    {124, 124},
    {126, 126},
    {135, 144},
    {153, 153},
    {155, 159},
    {166, 170},
    {172, 173},
    {176, 176},
    {179, 181},
    {198, 219},
}};

double Pos(double x) { return x > 0 ? x : 0; }

void ClearForLiquidation(Liquidation& liq) {
  for (auto [first, last] : kClearedRanges) {
    for (int s = first; s <= last; ++s) liq.A_LIQUI[s] = 0;
  }
  liq.A_DED_SDO.Clear();
  liq.A_DED_APL.Clear();
  liq.A_OD_BASE.Clear();
  liq.A_DC.Clear();
}

// Net work income with its allowances and the reduction for obtaining it.
// `other_income_base` is BASEGEN + BASEESP of the return.
void NetWorkIncome(double other_income_base, Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  const double net = WorkIncomeAllowances(liq);
  const double allowances =
      Round2(v[kOtherWorkExpenses] + v[kMobilityExpenses] + v[kDisabledWorkerExpenses]);

  // The reduction looks at the net before the allowances and at the rest of
  // the taxpayer's income.
  double reduction;
  const double other_income = Round2(other_income_base - (net - allowances));
  if (net > law::kWorkReductionNoneAbove || other_income > law::kWorkReductionOtherIncomeLimit) {
    reduction = 0;
  } else if (net <= law::kWorkReductionFullUpTo) {
    reduction = law::kWorkReductionMax;
  } else {
    // The excess over the threshold is taken back to cents before the
    // product: the binary error of the net would otherwise decide a half
    // cent (11250.16 gives 0.16 x 1.15625 = 0.185 -> 0.19).
    const double excess = Round2(net - law::kWorkReductionFullUpTo);
    reduction = Round2(law::kWorkReductionMax - Round2(excess * law::kWorkReductionSlope));
  }
  if (reduction < 0) reduction = 0;
  // Never more than what the allowances left.
  if (net - allowances < 0) {
    reduction = 0;
  } else if (net < allowances + reduction) {
    reduction = Round2(net - allowances);
  }
  v[kWorkReduction] = reduction;
  if (net > 0) v[kNetWorkIncome] = Round2(net - allowances - reduction);
  v[kGeneralIncome] = Round2(v[kGeneralIncome] - reduction);
}

// The eight reductions of the base in their fixed order, first against the
// general taxable base, then what is left of the joint-taxation reduction and
// of the compensatory pensions against the savings base.
void ReductionsOfTheBase(ReductionsMode mode, const ListaRecord* record, Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  const bool from_slots = mode == ReductionsMode::kFromBaseStage;
  const double stored_welfare = record != nullptr ? record->Number("REDULIM") : 0;
  const double stored_sportsmen = record != nullptr ? record->Number("REDULIQ") : 0;
  const std::array<double, 8> reduction{
      v[kJointReductionClaimed],
      from_slots ? v[kWelfareReduction] : stored_welfare,
      from_slots ? v[kSpouseWelfareReduction] : 0,
      from_slots ? v[kDisabledWelfareReduction] : 0,
      from_slots ? v[kProtectedAssetsReduction] : 0,
      v[kCompensatoryPensions],
      from_slots ? v[kSportsmenReduction] : stored_sportsmen,
      0,
  };
  std::array<double, 8> applied{};
  double general = Pos(v[kGeneralTaxableBase]);
  for (std::size_t i = 0; i < reduction.size(); ++i) {
    applied[i] = std::min(reduction[i], general);
    general = Round2(general - applied[i]);
  }
  double savings = Pos(v[kSavingsTaxableBase]);
  std::array<double, 8> on_savings{};
  for (std::size_t i : {std::size_t{0}, std::size_t{5}}) {
    on_savings[i] = std::min(Round2(reduction[i] - applied[i]), savings);
    savings = Round2(savings - on_savings[i]);
  }
  v[kJointReductionGeneral] = applied[0];
  v[kWelfareReduction] = applied[1];
  v[kSpouseWelfareReduction] = applied[2];
  v[kDisabledWelfareReduction] = applied[3];
  v[kProtectedAssetsReduction] = applied[4];
  v[kCompensatoryOnGeneral] = applied[5];
  v[kSportsmenReduction] = applied[6];
  v[kJointReductionSavings] = on_savings[0];
  v[kCompensatoryOnSavings] = on_savings[5];
  v[kGeneralLiquidableBase] = Round2(v[kGeneralTaxableBase] - applied[0] - applied[1] - applied[2] -
                                     applied[3] - applied[4] - applied[5] - applied[6]);
  v[kSavingsLiquidableBase] = Round2(v[kSavingsTaxableBase] - on_savings[0] - on_savings[5]);
}

// The minimum goes first against the general base left after the earlier
// years' negative bases, and what does not fit there against the savings base.
void AllocateMinimum(Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  const double state = Round2(v[kPersonalMinimumState] + v[kDescendantMinimumState] +
                              v[kAscendantMinimumState] + v[kDisabilityMinimumState]);
  const double regional =
      Round2(v[kPersonalMinimumRegional] + v[slot::kDescendantMinimumRegional] +
             v[slot::kAscendantMinimumRegional] + v[slot::kDisabilityMinimumRegional]);
  const double general = Round2(v[kGeneralLiquidableBase] - v[kPriorNegativeLiquidable]);
  auto fit = [](double amount, double room) { return room <= 0 ? 0.0 : std::min(amount, room); };
  v[kStateMinimumGeneral] = fit(state, general);
  v[kRegionalMinimumGeneral] = fit(regional, general);
  const double savings = v[kSavingsLiquidableBase];
  v[kStateMinimumSavings] = fit(Round2(state - v[kStateMinimumGeneral]), savings);
  v[kRegionalMinimumSavings] = fit(Round2(regional - v[kRegionalMinimumGeneral]), savings);
}

// Average rate of `quota` over `base`, in percent, truncated to two decimals.
double AverageRate(double quota, double base) {
  if (!(base > 0)) return 0;
  return Round2(TruncTo(quota * 10000 / base, 0) / 100);
}

void FullQuota(Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  v[kFullQuota] =
      Round2((v[kStateQuotaAnnuities] + v[kStateQuotaGeneral] - v[kStateQuotaOnMinimum]) +
             (v[kRegionalQuotaAnnuities] + v[kRegionalQuotaGeneral] - v[kRegionalQuotaOnMinimum]) +
             (v[kStateQuotaSavings] - v[slot::kStateSavingsQuotaOnMinimum]) +
             (v[kRegionalQuotaSavings] - v[slot::kRegionalSavingsQuotaOnMinimum]));
}

// The half-and-half deductions go to the state quota rounded, and the
// rest to the regional one, so the halves always add up.
void LiquidQuotas(int region, Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  const double shared = v[slot::kHalfAndHalfDeductions];
  const double state_half = MulRound2(shared, law::kStateShareOfDeductions);
  double state = Round2(v[kStateQuotaAnnuities] + v[kStateQuotaGeneral] - v[kStateQuotaOnMinimum] +
                        v[kStateQuotaSavings] - v[slot::kStateSavingsQuotaOnMinimum] - state_half -
                        (v[slot::kStateOnlyDeduction65] + v[slot::kStateOnlyDeduction61] +
                         v[slot::kStateOnlyDeduction60]));
  v[kStateLiquidQuota] = Pos(state);

  double regional = Round2(v[kRegionalQuotaAnnuities] + v[kRegionalQuotaGeneral] -
                           v[kRegionalQuotaOnMinimum] + v[kRegionalQuotaSavings] -
                           v[slot::kRegionalSavingsQuotaOnMinimum] - (shared - state_half));
  if (const Region* r = FindRegion(region); r != nullptr && r->caps_da_deductions && regional > 0) {
    v[kRegionalDeductionsDA] = std::min(v[kRegionalDeductionsDA], regional);
  }
  if (v[kRegionalDeductionsDA] < 0) v[kRegionalDeductionsDA] = 0;
  regional = Round2(regional - v[slot::kRegionalDeduction89] - v[kRegionalDeductionsDA]);
  v[kRegionalLiquidQuota] = Pos(regional);
  v[kLiquidQuota] = Round2(v[kStateLiquidQuota] + v[kRegionalLiquidQuota]);
}

void DifferentialQuotaAndResult(Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  v[kDifferentialQuota] = Pos(
      Round2(v[kLiquidQuota] + v[slot::kQuotaAddition136] + v[slot::kQuotaAddition137] +
             v[slot::kQuotaAddition76] + v[slot::kQuotaAddition77] + v[slot::kQuotaAddition138] +
             v[slot::kQuotaAddition139] - v[slot::kDoubleTaxation] - v[slot::kDoubleTaxation140] -
             v[kE4QuotaCredit] - v[slot::kQuotaCreditCleared] - v[kC1QuotaCredit]));
  v[kResultBeforeFamily] = Round2(v[kDifferentialQuota] - v[kPaymentsOnAccount]);
  // Family deductions are subtracted, the amounts received in advance added
  // back.
  v[kReturnResult] =
      Round2(v[kResultBeforeFamily] - v[kMaternityDeduction] + v[kMaternityAdvance] -
             v[slot::kDisabledDescendantDeduction] + v[slot::kDisabledDescendantAdvance] +
             v[slot::kDisabledDescendantExtra] - v[slot::kDisabledAscendantDeduction] +
             v[slot::kDisabledAscendantAdvance] + v[slot::kDisabledAscendantExtra] -
             v[slot::kLargeFamilyDeduction] + v[slot::kLargeFamilyAdvance] -
             v[slot::kAscendantTwoChildrenDeduction] + v[slot::kAscendantTwoChildrenAdvance]);
}

}  // namespace

bool F_CUOTAGEN(Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  const int region = liq.MCOMUNIDAD;
  const double base = v[kGeneralLiquidableTaxed];
  const double annuities = v[kChildAnnuities];
  const double exempt = v[kExemptWithProgression];

  // Annuities for children below the base are taxed apart, and the minimum
  // then grows by the fixed increase.
  const bool apart = base > 0 && base > annuities && annuities > 0;
  const double annuities_part = (base > 0 && base > annuities) ? annuities : 0;
  double rest = apart ? Round2(base - annuities) : base;
  if (exempt > 0) rest = Round2(rest + exempt);
  const double increase = apart ? law::kAnnuitiesMinimumIncrease : 0;

  const ScaleTable& state = StateScale();
  F_CUO(state, annuities_part, kStateQuotaAnnuities, slot::kStateLowerQuotaAnnuities,
        slot::kStateLowerBound, slot::kStateRateAnnuities, liq);
  F_CUO(state, rest, kStateQuotaGeneral, slot::kStateLowerQuotaGeneral, slot::kStateLowerBound,
        slot::kStateRateGeneral, liq);
  F_CUO(state, Round2(v[kStateMinimumGeneral] + increase), kStateQuotaOnMinimum, 0, 0, 0, liq);

  if (const ScaleTable* regional = RegionalScale(region)) {
    F_CUO(*regional, annuities_part, kRegionalQuotaAnnuities, slot::kRegionalLowerQuotaAnnuities, 0,
          slot::kRegionalRateAnnuities, liq);
    F_CUO(*regional, rest, kRegionalQuotaGeneral, slot::kRegionalLowerQuotaGeneral,
          slot::kRegionalLowerBound, slot::kRegionalRateGeneral, liq);
    F_CUO(*regional, Round2(v[kRegionalMinimumGeneral] + increase), kRegionalQuotaOnMinimum, 0, 0,
          0, liq);
  } else {
    for (int s :
         {kRegionalQuotaAnnuities, slot::kRegionalLowerQuotaAnnuities, slot::kRegionalRateAnnuities,
          kRegionalQuotaGeneral, slot::kRegionalLowerQuotaGeneral, slot::kRegionalLowerBound,
          slot::kRegionalRateGeneral, kRegionalQuotaOnMinimum}) {
      v[s] = 0;
    }
  }

  // The minimum is taxed at zero: its quota never exceeds the base's.
  v[kStateQuotaOnMinimum] =
      std::min(v[kStateQuotaOnMinimum], Round2(v[kStateQuotaAnnuities] + v[kStateQuotaGeneral]));
  v[kRegionalQuotaOnMinimum] = std::min(
      v[kRegionalQuotaOnMinimum], Round2(v[kRegionalQuotaAnnuities] + v[kRegionalQuotaGeneral]));

  if (StateCarriesWholeTax(region)) {
    v[kStateQuotaAnnuities] = Round2(v[kStateQuotaAnnuities] + v[kRegionalQuotaAnnuities]);
    v[kRegionalQuotaAnnuities] = 0;
    v[kStateQuotaGeneral] = Round2(v[kStateQuotaGeneral] + v[kRegionalQuotaGeneral]);
    v[kRegionalQuotaGeneral] = 0;
    v[kStateQuotaOnMinimum] = Round2(v[kStateQuotaOnMinimum] + v[kRegionalQuotaOnMinimum]);
    v[kRegionalQuotaOnMinimum] = 0;
  }

  // Exempt income with progression raises the rate, not the base: the
  // average rate of the widened base, truncated to four decimals as a
  // fraction, is applied to the base alone.
  if (exempt > 0) {
    const double widened = Round2(base + exempt);
    const double state_net =
        Round2(v[kStateQuotaAnnuities] + v[kStateQuotaGeneral] - v[kStateQuotaOnMinimum]);
    const double regional_net =
        Round2(v[kRegionalQuotaAnnuities] + v[kRegionalQuotaGeneral] - v[kRegionalQuotaOnMinimum]);
    for (int s : {kStateQuotaAnnuities, kRegionalQuotaAnnuities, kStateQuotaOnMinimum,
                  kRegionalQuotaOnMinimum}) {
      v[s] = 0;
    }
    v[kStateQuotaGeneral] = Round2(base * (TruncTo(state_net * 10000 / widened, 0) / 10000));
    v[kRegionalQuotaGeneral] = Round2(base * (TruncTo(regional_net * 10000 / widened, 0) / 10000));
  }

  const double state_net =
      v[kStateQuotaAnnuities] + v[kStateQuotaGeneral] - v[kStateQuotaOnMinimum];
  const double regional_net =
      v[kRegionalQuotaAnnuities] + v[kRegionalQuotaGeneral] - v[kRegionalQuotaOnMinimum];
  liq.MTIPMEDA = AverageRate(state_net, base);
  liq.MTIPMEDB = AverageRate(regional_net, base);
  liq.MTIPMEDC = AverageRate(state_net + regional_net, base);

  v[kStateQuotaSavings] = StateSavingsQuota(region, v[kSavingsLiquidableBase]);
  v[slot::kStateSavingsQuotaOnMinimum] = StateSavingsQuota(region, v[kStateMinimumSavings]);
  v[kRegionalQuotaSavings] = RegionalScale(region) != nullptr
                                 ? RegionalSavingsQuota(region, v[kSavingsLiquidableBase])
                                 : 0;
  v[slot::kRegionalSavingsQuotaOnMinimum] =
      RegionalScale(region) != nullptr ? RegionalSavingsQuota(region, v[kRegionalMinimumSavings])
                                       : 0;
  return true;
}

void F_CALCUDED(const FamilySnapshot& family, std::string_view declarants, bool joint,
                ReductionsMode mode, Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  ClearForLiquidation(liq);

  // The region of the return is the family's, except in the spouse's own
  // return, which takes the spouse's.
  const ListaRecord* region_record =
      (!joint && declarants == "2") ? family.Declarant(2) : family.FamilyRecord();
  // A two-digit code; a damaged field reads as no region rather than
  // overflowing the conversion.
  const double region = region_record != nullptr ? region_record->Number("COMUNIDAD") : 0;
  liq.MCOMUNIDAD = std::isfinite(region) && std::fabs(region) < 100 ? static_cast<int>(region) : 0;

  const ListaRecord* last_walked = LiquidationWalk(family, declarants, liq);
  const ListaRecord* record = joint ? family.FamilyRecord() : last_walked;

  StoreMinimum(ComputeMinimum(MinimumInputFrom(family, declarants, joint, liq.MCOMUNIDAD)), liq);

  const double stored_general = record != nullptr ? record->Number("BASEGEN") : 0;
  const double stored_savings = record != nullptr ? record->Number("BASEESP") : 0;
  v[kSavingsTaxableBase] = stored_savings;
  v[kPaymentsOnAccount] = record != nullptr ? record->Number("RETENCION") : 0;
  v[kChildAnnuities] = Pos(record != nullptr ? record->Number("ANUHIJOS") : 0);

  NetWorkIncome(Round2(stored_general + stored_savings), liq);
  GeneralOffsetting(liq);
  ReductionsOfTheBase(mode, record, liq);

  if (v[kGeneralLiquidableBase] <= 0) {
    v[kPriorNegativeLiquidable] = 0;
  } else {
    v[kPriorNegativeLiquidable] = std::min(v[kPriorNegativeLiquidable], v[kGeneralLiquidableBase]);
  }
  AllocateMinimum(liq);
  DeductionsBeforeScales(liq);
  v[kGeneralLiquidableTaxed] = Pos(Round2(v[kGeneralLiquidableBase] - v[kPriorNegativeLiquidable]));
  v[kExemptWithProgression] = liq.A_DC[9];
  F_CUOTAGEN(liq);

  FullQuota(liq);
  DeductionsOnFullQuota(liq);
  LiquidQuotas(liq.MCOMUNIDAD, liq);
  DeductionsOnLiquidQuota(liq);
  DifferentialQuotaAndResult(liq);
}

double ReturnQuota(const Liquidation& liq) {
  return Round2(liq.A_LIQUI[kReturnResult] - liq.A_LIQUI[kResultAdjustment]);
}

}  // namespace libratex::tax
