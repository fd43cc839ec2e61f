/*
 * Runs the base stage on one Liquidation. It clears the vectors and flags, then lets
 * AccumulateWalk fill the raw slots from the family's elements. From those it derives the net work
 * income, the general income and taxable base, the welfare limits and the savings balance, and it
 * closes with the payments on account, the obligation test, the class and the page flags.
 */
#include "tax/base_stage.h"

#include <algorithm>

#include "base/money.h"
#include "tax/accumulate.h"
#include "tax/welfare.h"

namespace libratex::tax {
namespace {

// Net work income after the three expense allowances.
void NetWorkIncome(Liquidation& liq) {
  auto& L = liq.A_LIQUI;
  const double net = WorkIncomeAllowances(liq);
  // A net of zero or less writes nothing, so the slot keeps the zero it was cleared to.
  if (net > 0)
    L[kNetWorkIncome] =
        Round2(net - L[kOtherWorkExpenses] - L[kMobilityExpenses] - L[kDisabledWorkerExpenses]);
}

}  // namespace

bool F_REDCALRE(const FamilySnapshot& family, std::string_view declarants, Liquidation& liq) {
  liq.MOBLDEC = '-';
  liq.MCLADEC = 'O';
  liq.MPENSION = '-';
  liq.MTRABAJOS = 0;
  liq.MTRABAUNO = 0;
  liq.MPROFESI = 0;
  liq.MGANANCIA = 0;
  liq.M_ASISMAX = 0;
  liq.A_LIQUI.Clear();
  liq.A_DC.Clear();
  liq.A_APARTADO.Clear();
  liq.A_PAGINA.Clear();
  liq.ResetPersons(static_cast<int>(declarants.size()));

  AccumulateWalk(family, declarants, liq);

  auto& L = liq.A_LIQUI;
  NetWorkIncome(liq);
  L[kGeneralIncome] = Round2(L[6] + L[13] + L[101] + L[103] + L[15] + L[16] + L[17] + L[18] +
                             L[20] + L[22] + L[23] + L[120] + L[111] + L[114]);
  L[kGeneralGainsBalance] = Round2(L[91] + L[92] + L[182] - L[94]);
  L[kGeneralTaxableBase] = Round2(L[kGeneralIncome] + L[kGeneralGainsBalance]);
  WelfareLimits(liq);
  L[kSavingsGainsBalance] = std::max(Round2(L[kSavingsGains] - L[kSavingsLosses]), 0.0);
  // These copies are taken before SavingsOffsetting runs, so they keep the slots' values from
  // before it.
  L[kCopy147] = L[147];
  L[kCopy185] = L[185];
  L[kCopy174] = L[174];
  L[kCopy186] = L[186];
  L[kCopy145] = L[145];
  L[kCopy150] = L[150];
  SavingsOffsetting(liq);

  TotalPaymentsOnAccount(liq);
  TestObligation(liq);
  // Amounts carried from earlier years make the return an ordinary one.
  for (int n : {kPriorGeneralNegative, kPriorSavingsF4Col13, kPriorSavingsF4Col11_12,
                kPriorNegativeLiquidable, kPriorSavingsF4Col19}) {
    if (L[n] > 0) liq.MCLADEC = 'O';
  }
  SetPageFlags(liq);
  return true;
}

}  // namespace libratex::tax
