/*
 * Caps each person's pension-style contributions and totals them into the return's reduction
 * slots, then offsets negative balances and earlier-year amounts inside the savings base and the
 * general base. All three functions read and rewrite the Liquidation in place: per-person arrays
 * indexed by person, and the A_LIQUI slot vector for return-wide amounts. Offsetting runs through
 * running remainders that each step lowers, so the order of the steps decides which amount is used
 * first. SavingsOffsetting needs kSavingsGainsBalance already formed, and GeneralOffsetting leaves
 * the unused earlier-year amount in kPriorGeneralNegative.
 */
#include "tax/welfare.h"

#include <algorithm>

#include "base/money.h"
#include "tax/law2017.h"

namespace libratex::tax {
namespace {

// Plain minimum, so a cap below zero gives a result below zero.
double Cap(double v, double cap) { return std::min(v, cap); }

}  // namespace

void WelfareLimits(Liquidation& liq) {
  // The person count comes from the size of A_DEDU, and persons are indexed from 1 up to that
  // count.
  const int persons = liq.A_DEDU.size();
  // Return-wide totals, one for each reduction slot written at the end.
  double protected_assets = 0, general = 0, disabled = 0, spouse = 0, sportsmen = 0;
  for (int k = 1; k <= persons; ++k) {
    // Work income plus A_EMP is the income that limits the general plans and the sportsmen's
    // funds.
    const double income = Round2(liq.A_TRA_REG[k] + liq.A_EMP[k]);
    double& dedu = liq.A_DEDU[k];
    // A_DEDU's incoming value is discarded: it becomes the four general plan slots together,
    // capped at kPlanGeneralCap.
    dedu = Cap(Round2(liq.A_PLAN4[k] + liq.A_PLAN7[k] + liq.A_PLAN[k] + liq.A_PLAN1[k]),
               law::kPlanGeneralCap);
    // Dependency insurance has a limit of its own on top of the general one.
    liq.A_PLAND[k] = Cap(liq.A_PLAND[k], law::kDependencyCap);
    // The employer-side dependency amount gets only what A_PLAND leaves of kDependencyCap, so both
    // share one cap, and their sum is added above the general cap.
    liq.A_PLAND1[k] = Cap(liq.A_PLAND1[k], Round2(law::kDependencyCap - liq.A_PLAND[k]));
    dedu = Round2(dedu + liq.A_PLAND[k] + liq.A_PLAND1[k]);
    // A negative income allows nothing; a zero income reaches the else branch and is capped at a
    // share of 0, which also gives 0.
    if (income < 0) {
      dedu = 0;
    } else {
      // The share is rounded to cents before capping, so the limit is a whole-cent amount.
      dedu = Cap(dedu, Round2(income * law::kPlanIncomeShare));
    }
    // A_PLAN9 is taken in full first, A_PLAN2 gets what it leaves of kDisabledPlansCap, and the
    // general plans at 34 get only what both leave, so disabled plans take precedence within the
    // shared cap.
    liq.A_PLAN2[k] = Cap(liq.A_PLAN2[k], Round2(law::kDisabledPlansCap - liq.A_PLAN9[k]));
    dedu = Cap(dedu, Round2(law::kDisabledPlansCap - liq.A_PLAN9[k] - liq.A_PLAN2[k]));
    liq.A_PLAN5[k] = Cap(liq.A_PLAN5[k], law::kSpousePlanCap);
    // Relatives' plans for a disabled person share one per-person cap, with A_PLANP served before
    // A_PLAN3.
    liq.A_PLANP[k] = Cap(liq.A_PLANP[k], law::kRelativesDisabledCap);
    liq.A_PLAN3[k] = Cap(liq.A_PLAN3[k], Round2(law::kRelativesDisabledCap - liq.A_PLANP[k]));
    // Protected-asset contributions share one per-person cap, with A_PLAN0 served before A_PLAN8.
    liq.A_PLAN0[k] = Cap(liq.A_PLAN0[k], law::kProtectedAssetsCap);
    liq.A_PLAN8[k] = Cap(liq.A_PLAN8[k], Round2(law::kProtectedAssetsCap - liq.A_PLAN0[k]));
    // Income limits the sportsmen's funds only when it is positive; at zero or below, only the
    // fixed cap at 44 applies.
    if (income > 0) {
      liq.A_PLANM[k] = Cap(liq.A_PLANM[k], income);
      liq.A_PLAN6[k] = Cap(liq.A_PLAN6[k], Round2(income - liq.A_PLANM[k]));
    }
    // The fixed cap applies after the income cap, with A_PLANM served first and A_PLAN6 getting
    // the rest.
    liq.A_PLANM[k] = Cap(liq.A_PLANM[k], law::kSportsmenCap);
    liq.A_PLAN6[k] = Cap(liq.A_PLAN6[k], Round2(law::kSportsmenCap - liq.A_PLANM[k]));

    // Each term is rounded to cents before it is added, so the totals are sums of whole-cent
    // amounts.
    protected_assets += Round2(liq.A_PLAN0[k] + liq.A_PLAN8[k]);
    general += Round2(dedu);
    disabled += Round2(liq.A_PLAN9[k] + liq.A_PLANP[k] + liq.A_PLAN2[k] + liq.A_PLAN3[k]);
    spouse += Round2(liq.A_PLAN5[k]);
    sportsmen += Round2(liq.A_PLANM[k] + liq.A_PLAN6[k]);
  }
  auto& L = liq.A_LIQUI;
  // The caps on protected assets, disability plans and sportsmen's funds
  // hold for the whole return, so a joint return shares them.
  L[kProtectedAssetsReduction] = Cap(Round2(protected_assets), law::kProtectedAssetsCap);
  // The general and spouse totals get no return-wide cap; only the per-person caps above limit
  // them.
  L[kWelfareReduction] = Round2(general);
  L[kDisabledWelfareReduction] = Cap(Round2(disabled), law::kDisabledPlansCap);
  L[kSpouseWelfareReduction] = Round2(spouse);
  L[kSportsmenReduction] = Cap(Round2(sportsmen), law::kSportsmenCap);
}

namespace {

// Applies `amount` against the running remainder `rest`: nothing when the
// remainder is spent, else the amount capped at it and then at `extra_cap`.
// A negative amount (a mistyped carry-forward) applies nothing rather than
// raising the base.
double Apply(double amount, double& rest, double extra_cap = 1e300) {
  double applied = 0;
  // Example: amount 900 with rest 700 and no extra cap applies 700 and leaves rest at 0. The
  // default extra cap of 1e300 means there is no third limit.
  if (rest > 0) applied = std::min({amount, rest, extra_cap});
  if (applied < 0) applied = 0;
  rest = Round2(rest - applied);
  return applied;
}

// Applies slot `source` against `rest` and takes the applied part off it.
double ApplyFrom(SlotVector<238>& L, int source, double& rest, double extra_cap = 1e300) {
  const double applied = Apply(L[source], rest, extra_cap);
  // The slot keeps its unapplied remainder, so a later step can apply the same slot against the
  // other remainder.
  L[source] = Round2(L[source] - applied);
  return applied;
}

}  // namespace

void SavingsOffsetting(Liquidation& liq) {
  auto& L = liq.A_LIQUI;
  // g starts from the gains balance and r from the net income; every step below lowers one of
  // them.
  const double gains = L[kSavingsGainsBalance];
  const double income = Round2(L[kSavingsCapitalNet] + L[kAttributedSavingsIncome] +
                               L[kAttributedSavingsIncomeOther]);
  // These shares are the ceilings for cross-offsetting: income losses against gains and gains
  // losses against income.
  const double gains_share = Round2(gains * law::kSavingsOffsetShare);
  const double income_share = Round2(income * law::kSavingsOffsetShare);
  // This is the raw gains balance, not floored, so a negative value is the loss to offset against
  // income.
  const double gains_balance = Round2(L[kSavingsGains] - L[kSavingsLosses]);
  double g = gains;
  double r = income;

  // Only a negative income offsets gains, and by at most gains_share.
  L[kIncomeLossOnGains] = Apply(income < 0 ? -income : 0, g, gains_share);
  // This slot is overwritten with the part applied, not reduced like the ApplyFrom slots.
  L[kPriorSavingsF4Col11_12] = Apply(L[kPriorSavingsF4Col11_12], g);
  L[kApplied185OnGains] = ApplyFrom(L, kPriorSavingsF4Col15_16, g);
  L[kApplied146OnGains] = ApplyFrom(L, kPriorSavingsF4Col13, g);
  L[kApplied221OnGains] = ApplyFrom(L, kPriorSavingsF4Col14, g);

  // Mirror of the gains steps: a negative gains balance offsets income within income_share, then
  // the earlier-year amounts follow in order.
  L[kGainsLossOnIncome] = Apply(gains_balance < 0 ? -gains_balance : 0, r, income_share);
  L[kPriorSavingsF4Col17_18] = Apply(L[kPriorSavingsF4Col17_18], r);
  L[kApplied186OnIncome] = ApplyFrom(L, kPriorSavingsF4Col21_22, r);
  L[kApplied152OnIncome] = ApplyFrom(L, kPriorSavingsF4Col19, r);
  L[kApplied222OnIncome] = ApplyFrom(L, kPriorSavingsF4Col20, r);

  // What the income steps left of Col21_22 now goes against the gains. Col19 and Col20 may use
  // only what the income loss and each other leave of gains_share; for example, with a share of
  // 400 and an income loss of 100, Col19 can take at most 300.
  L[kApplied186OnGains] = ApplyFrom(L, kPriorSavingsF4Col21_22, g);
  L[kApplied152OnGains] =
      ApplyFrom(L, kPriorSavingsF4Col19, g, Round2(gains_share - L[kIncomeLossOnGains]));
  L[kApplied222OnGains] =
      ApplyFrom(L, kPriorSavingsF4Col20, g,
                Round2(gains_share - L[kIncomeLossOnGains] - L[kApplied152OnGains]));
  // The remainder of Col15_16 goes against income with no share limit.
  L[kApplied185OnIncome] = ApplyFrom(L, kPriorSavingsF4Col15_16, r);
  // Col13 and Col14 go against income only when it is positive, within what the gains loss leaves
  // of income_share; otherwise their result slots are zeroed.
  if (income > 0) {
    L[kApplied146OnIncome] =
        ApplyFrom(L, kPriorSavingsF4Col13, r, Round2(income_share - L[kGainsLossOnIncome]));
    L[kApplied221OnIncome] =
        ApplyFrom(L, kPriorSavingsF4Col14, r,
                  Round2(income_share - L[kGainsLossOnIncome] - L[kApplied146OnIncome]));
  } else {
    L[kApplied146OnIncome] = 0;
    L[kApplied221OnIncome] = 0;
  }

  // Gains less eight slots from the steps above. The income part is added only when income is
  // positive, so a negative income lowers the base only through what it offset at 97.
  double base = gains - L[184] - L[147] - L[187] - L[195] - L[223] - L[189] - L[193] - L[225];
  if (income > 0)
    base += income - L[192] - L[174] - L[188] - L[194] - L[226] - L[190] - L[196] - L[224];
  L[kSavingsTaxableBase] = Round2(base);
}

void GeneralOffsetting(Liquidation& liq) {
  auto& L = liq.A_LIQUI;
  // The gains balance is floored here, and income at 136, so negative amounts never take part in
  // the offsetting.
  const double p = std::max(L[kGeneralGainsBalance], 0.0);
  double q = std::max(L[kGeneralIncome], 0.0);
  // The share uses the unfloored income; when income is negative, q is 0 and the share is never
  // used.
  const double income_share = Round2(L[kGeneralIncome] * law::kGeneralOffsetShare);

  double on_gains = 0;
  // Earlier-year negatives go against the gains first, with no share limit.
  if (p > 0 && L[kPriorGeneralNegative] > 0) {
    on_gains = std::min(L[kPriorGeneralNegative], p);
    L[kPriorGeneralNegative] = Round2(L[kPriorGeneralNegative] - on_gains);
  }
  L[kApplied145OnGains] = on_gains;

  // A negative balance of these slots is the loss that may offset income.
  const double balance = Round2(L[91] + L[92] + L[182] - L[94]);
  double loss = 0;
  if (q > 0) {
    // The loss is limited by its size, by the income and by income_share.
    loss = std::min({balance < 0 ? -balance : 0.0, q, income_share});
    if (loss <= 0) loss = 0;
  }
  L[kGeneralLossOnIncome] = loss;
  q = Round2(q - loss);

  double prior = 0;
  if (q > 0) {
    // The earlier-year remainder gets only what the loss leaves of income_share, and only while
    // income remains.
    prior = std::min({L[kPriorGeneralNegative], q, Round2(income_share - loss)});
    if (prior <= 0) prior = 0;
  }
  L[kApplied145OnIncome] = prior;
  L[kPriorGeneralNegative] = Round2(L[kPriorGeneralNegative] - prior);

  // The slot itself is floored at 0 before the base is formed from it; a negative income still
  // passes into the base as it is.
  if (L[kGeneralGainsBalance] < 0) L[kGeneralGainsBalance] = 0;
  L[kGeneralTaxableBase] =
      Round2(L[kGeneralGainsBalance] - on_gains + L[kGeneralIncome] - loss - prior);
}

}  // namespace libratex::tax
