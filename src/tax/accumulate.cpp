/*
 * Adds up a family's element records, rows keyed by the section code in APARTADO, into one
 * Liquidation. ForEachDeclarantPass yields one range of records per declarant with a weight, and
 * two walks use it. AccumulateWalk cuts each range into runs of equal codes and gives each run to
 * F_ACUMRENT, which chooses the section's rules; LiquidationWalk looks up a fixed list of sections
 * by binary search and fills quota credits, deduction balances and donation bases. Every amount is
 * added as column × weight rounded to cents, and each slot is rounded again as it grows.
 * WorkIncomeAllowances, TotalPaymentsOnAccount, TestObligation and SetPageFlags then work only
 * from the slots, marks and counters the walks left behind.
 */
#include "tax/accumulate.h"

#include <algorithm>

#include "base/money.h"
#include "base/text.h"
#include "tax/deductions.h"
#include "tax/law2017.h"
#include "tax/liquidation_slots.h"
#include "tax/sections.h"

namespace libratex::tax {
namespace {

// Adds `term` (already rounded) to slot `n`.  The running sum is kept at
// cents as well, so that float noise never tips a later comparison.
template <class V>
void Add(V& v, int n, double term) {
  v[n] = Round2(v[n] + term);
}

// Sum of the amount columns from..to of one record, taken to cents (the
// caller weighs it and rounds once more): columns of opposite signs leave
// their binary error in a small sum, where it would decide the half cent of
// a shared record's half.
double ColSum(const ElementRecord& e, int first, int last) {
  double s = 0;
  for (int k = first; k <= last; ++k) s += e.Col(k);
  return Round2(s);
}

// One value per section code that SectionOf tells apart; kNone covers every code that nothing is
// done with.
enum class Section {
  kNone,
  kA,
  kB,
  kC1,
  kC2,
  kD1,
  kD2,
  kD4,
  kD5,
  kD6,
  kDA,
  kE2,
  kE3,
  kE4,
  kE5,
  kF2,
  kF3,
  kF4,
  kF5,
  kJ1,
  kJ2,
  kJ3,
  kJ4,
  kM4,
  kM5,
  kOD,
  kDC,
};

Section SectionOf(const std::string& code) {
  // A missing character reads as blank, so "A" and "A " both give kA, while "A1" gives kNone.
  const char a = code.size() > 0 ? code[0] : ' ';
  const char b = code.size() > 1 ? code[1] : ' ';
  switch (a) {
    case 'A':
      return b == ' ' ? Section::kA : Section::kNone;
    case 'B':
      return b == ' ' ? Section::kB : Section::kNone;
    case 'C':
      return b == '1' ? Section::kC1 : b == '2' ? Section::kC2 : Section::kNone;
    case 'D':
      switch (b) {
        case '1':
          return Section::kD1;
        case '2':
          return Section::kD2;
        case '4':
          return Section::kD4;
        case '5':
          return Section::kD5;
        case '6':
          return Section::kD6;
        case 'A':
          return Section::kDA;
        case 'C':
          return Section::kDC;
        default:
          return Section::kNone;
      }
    case 'E':
      switch (b) {
        case '2':
          return Section::kE2;
        case '3':
          return Section::kE3;
        case '4':
          return Section::kE4;
        case '5':
          return Section::kE5;
        default:
          return Section::kNone;
      }
    case 'F':
      switch (b) {
        case '2':
          return Section::kF2;
        case '3':
          return Section::kF3;
        case '4':
          return Section::kF4;
        case '5':
          return Section::kF5;
        default:
          return Section::kNone;
      }
    case 'J':
      switch (b) {
        case '1':
          return Section::kJ1;
        case '2':
          return Section::kJ2;
        case '3':
          return Section::kJ3;
        case '4':
          return Section::kJ4;
        default:
          return Section::kNone;
      }
    case 'M':
      return b == '4' ? Section::kM4 : b == '5' ? Section::kM5 : Section::kNone;
    case 'O':
      return b == 'D' ? Section::kOD : Section::kNone;
    default:
      return Section::kNone;
  }
}

// End of the run of records with the same section code as `first`.
std::size_t SectionEnd(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last) {
  // Always returns at least first + 1, so the caller's loop moves on even when a run has one
  // record. The whole APARTADO strings are compared.
  std::size_t i = first + 1;
  while (i < last && els[i].APARTADO == els[first].APARTADO) ++i;
  return i;
}

char Disability(const ListaRecord* declarant) {
  // Without a declarant record the code is blank, which DisabledWorker never counts.
  return declarant ? declarant->Char("DECLADIS") : ' ';
}

// Stages of the work-income rules that tell the two walks apart.
enum class WorkWalk { kBaseStage, kLiquidation };

// Disability codes of DECLADIS that give the disabled worker's increase: the
// base stage counts "4" as well, the liquidation only "1" to "3".
bool DisabledWorker(char dis, WorkWalk walk) {
  // Code "4" counts at the base stage but not at the liquidation: it gives true for kBaseStage and
  // false for kLiquidation.
  const bool common = dis == '1' || dis == '2' || dis == '3';
  return walk == WorkWalk::kLiquidation ? common : (common || dis == '4');
}

// The cap of the disabled worker's increase: the higher one for every code
// but "1" (33 % to 65 % without help).
double DisabledWorkerCap(char dis) {
  // Every code but "1" gets the higher cap; callers ask only after DisabledWorker has accepted the
  // code.
  return dis == '1' ? law::kDisabledWorkerIncrease : law::kDisabledWorkerIncreaseHigh;
}

// Work-income records of one pass, shared by both walks: the work slots and
// the mobility / disability candidates into their increases.
void WorkCommon(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                double w, char dis, WorkWalk walk, WorkPass& pass, Liquidation& liq) {
  namespace c = col::A;
  auto& L = liq.A_LIQUI;
  // Decided once per call, from the walk's rule and the declarant's code.
  const bool disabled = DisabledWorker(dis, walk);
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    Add(L, kWorkCash, MulRound2(e.Col(c::kCashRemuneration), w));
    Add(L, kWorkInKind, MulRound2(e.Col(c::kInKindCounted), w));
    Add(L, kWorkEmployerPlans, MulRound2(e.Col(c::kEmployerPlanContributions), w));
    Add(L, kWorkDependencyInsurance, MulRound2(e.Col(c::kEmployerDependencyInsurance), w));
    Add(L, kWorkIncomeAfterDependency, MulRound2(e.Col(c::kIncomeAfterDependency), w));
    Add(L, kWorkReductions, MulRound2(e.Col(c::kReduction), w));
    Add(L, kWorkExpenses, MulRound2(WorkExpenses(e), w));
    // An assignment, not a sum: when several records of the pass qualify, the last one's weighted
    // net is the one kept. M_ASIS below works the same way.
    if (MulRound2(e.Col(c::kGeographicMobility), w) > 0) pass.M_ACTI = MulRound2(WorkNet(e), w);
    // The disability increase needs both an active-work record and a code the walk accepts.
    if (e.TextAt(text::A::kKind.from) == work_kind::kActive && disabled) {
      pass.M_ASIS = MulRound2(WorkNet(e), w);
    }
  }
  // A negative net is taken as zero before it reaches the expense slots, so a loss never lowers
  // them.
  if (pass.M_ACTI < 0) pass.M_ACTI = 0;
  if (pass.M_ASIS < 0) pass.M_ASIS = 0;
  Add(L, kMobilityExpenses, pass.M_ACTI);
  Add(L, kDisabledWorkerExpenses, pass.M_ASIS);
}

// Base-stage work income: runs WorkCommon with the base-stage rule, then fills the person's
// registers, payer counters and section flags. Finally it adds the person's net work income less
// the allowances to A_TRA_REG.
void AccumulateWork(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                    double w, int person, const ListaRecord* declarant, WorkPass& pass,
                    Liquidation& liq) {
  namespace c = col::A;
  auto& L = liq.A_LIQUI;
  const char dis = Disability(declarant);
  WorkCommon(els, first, last, w, dis, WorkWalk::kBaseStage, pass, liq);

  double plans = 0;     // employer plan and dependency contributions
  double income = 0;    // work income of the pass before expenses
  double expenses = 0;  // deductible expenses of the pass
  double pensions = 0;  // cash of pension and maintenance records
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    const char kind = e.TextAt(text::A::kKind.from);
    Add(L, kWithholdingWork,
        MulRound2(e.Col(c::kCashWithholding) + e.Col(c::kInKindPaymentOnAccount), w));
    const double after_dependency = MulRound2(e.Col(c::kIncomeAfterDependency), w);
    const double dependency = MulRound2(e.Col(c::kEmployerDependencyInsurance), w);
    // A_TRA_REG first gets the dependency amounts gross; the net less allowances is added at the
    // end.
    liq.A_TRA_REG[person] = Round2(liq.A_TRA_REG[person] + after_dependency + dependency);
    liq.A_PLAN1[person] =
        Round2(liq.A_PLAN1[person] + MulRound2(e.Col(c::kEmployerPlanContributions), w));
    liq.A_PLAND1[person] = Round2(liq.A_PLAND1[person] + dependency);
    plans +=
        MulRound2(e.Col(c::kEmployerPlanContributions) + e.Col(c::kEmployerDependencyInsurance), w);
    // Net sums are taken to cents before the weight: two close columns
    // leave their binary error in a small difference, where it would decide
    // the half cent of a shared record (1000.12 - 1000.07 = 0.05 -> 0.03).
    income += MulRound2(Round2(WorkIncome(e)), w);
    expenses += MulRound2(WorkExpenses(e), w);
    if (kind == work_kind::kCompensatoryPension || kind == work_kind::kParentsMaintenance ||
        kind == work_kind::kOtherNonActive) {
      pensions += MulRound2(e.Col(c::kCashRemuneration), w);
    }
    // "%" marks an income that is not a separate payer (for instance a
    // second slip of the same employer).  A payer's amount counts the
    // reduction in, not out.
    if (kind != work_kind::kNotAPayer) {
      // MTRABAJOS counts payers and MTRABAUNO keeps the largest single payer's amount;
      // TestObligation compares work income less MTRABAUNO with the second-payers limit.
      ++liq.MTRABAJOS;
      const double amount = MulRound2(e.Col(c::kCashRemuneration) + e.Col(c::kInKindCounted) +
                                          e.Col(c::kEmployerPlanContributions) +
                                          e.Col(c::kEmployerDependencyInsurance) +
                                          e.Col(c::kIncomeAfterDependency) + e.Col(c::kReduction),
                                      w);
      if (amount > liq.MTRABAUNO) liq.MTRABAUNO = amount;
    }
  }

  // The expenses that the person's plan limits take off his work income.
  double allowance = law::kOtherWorkExpenses + std::min(pass.M_ACTI, law::kMobilityIncreaseCap);
  // The disability part is added only for a code that the base-stage rule accepts, and is capped
  // by that code's cap.
  if (pass.M_ASIS > 0 && DisabledWorker(dis, WorkWalk::kBaseStage)) {
    const double cap = DisabledWorkerCap(dis);
    allowance += std::min(pass.M_ASIS, cap);
    // The highest cap seen is kept for WorkIncomeAllowances, which caps the pass-wide disability
    // slot with it.
    liq.M_ASISMAX = std::max(liq.M_ASISMAX, cap);
  }
  const double net = Round2(income - expenses);
  // The allowance can only bring the net to zero. A net of -50 gives no allowance, and A_TRA_REG
  // falls by 50; a net of 30 against a larger allowance gives an allowance of 30, and nothing is
  // added.
  if (net < 0) {
    allowance = 0;
  } else if (net < allowance) {
    allowance = net;
  }
  liq.A_TRA_REG[person] = Round2(liq.A_TRA_REG[person] + net - allowance);

  // Any nonzero pension or maintenance cash sets the mark that TestObligation uses for the
  // several-payers case.
  if (Round2(pensions) != 0) liq.MPENSION = '+';
  liq.A_APARTADO[kSecWork] = 1;
  if (Round2(plans) > 0) liq.A_APARTADO[kSecPlans] = 1;
}

void AccumulateRealEstate(const std::vector<ElementRecord>& els, std::size_t first,
                          std::size_t last, double w, Liquidation& liq) {
  namespace c = col::B;
  auto& L = liq.A_LIQUI;
  int rented = 0;
  // Each record's pending amounts are rounded to cents before the weight is applied, like the net
  // sums of work income.
  double pending = 0;  // interest and upkeep still pending or left over
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    Add(L, kWithholdingRealEstate, MulRound2(e.Col(c::kRentalWithholding), w));
    Add(L, kImputedRealEstate, MulRound2(e.Col(c::kImputedIncome), w));
    Add(L, kRentalGross, MulRound2(e.Col(c::kRentalGross), w));
    Add(L, kRentalNetReduced, MulRound2(e.Col(c::kNetReducedRental), w));
    // Records with a positive imputation key are counted unweighted. One such record at the shared
    // weight adds kSharedWeight to the count; one at any other weight adds 1; two records add 2
    // whatever the weight.
    if (e.Col(c::kImputationKey) > 0) ++rented;
    if (e.Col(c::kUse) > 0) liq.A_APARTADO[kSecRentedProperty] = 1;
    pending += MulRound2(
        Round2(e.Col(c::kPendingFirst) + e.Col(c::kPendingFirst + 1) + e.Col(c::kPendingFirst + 2) +
               e.Col(c::kPendingLast) - e.Col(c::kPendingApplied) + e.Col(c::kInterestUpkeepLeft)),
        w);
  }
  // A single shared property counts half in each spouse's return, so that
  // the joint return counts it once; two or more count whole.
  Add(L, kRentedPropertyCount, (rented == 1 && w == kSharedWeight) ? kSharedWeight : rented);
  liq.A_APARTADO[kSecRealEstate] = 1;
  if (Round2(pending) > 0) liq.A_APARTADO[kSecRealEstateExtra] = 1;
}

// TestObligation returns early only while MOBLDEC is '-', so any call here makes the full
// obligation tests run.
void Oblige(Liquidation& liq) { liq.MOBLDEC = '+'; }
// SetPageFlags compares MCLADEC with 'A', 'S' and 'O' to place the regional deductions.
void Ordinary(Liquidation& liq) { liq.MCLADEC = 'O'; }

void AccumulateF3(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                  double w, Liquidation& liq) {
  namespace c = col::F3;
  auto& L = liq.A_LIQUI;
  int listed = 0, funds = 0, rights = 0, other = 0;  // types "0", "8", "D", the rest
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    const char type = e.TextAt(text::F3::kAssetType.from);
    Add(L, kWithholdingGains, MulRound2(e.Col(c::kWithholdings), w));
    Add(L, kSavingsGains, MulRound2(e.Col(c::kGainIntegrated), w));
    Add(L, kSavingsLosses, MulRound2(e.Col(c::kLossIntegrated), w));
    // Every gain, whatever its type, goes into MGANANCIA, which TestObligation adds to the
    // small-income total.
    liq.MGANANCIA = Round2(liq.MGANANCIA + MulRound2(e.Col(c::kGain), w));
    // Types "8" and "D" also count toward the capital-and-gains limit in TestObligation.
    if (type == '8' || type == 'D') Add(L, kF3PrizeLikeGains, MulRound2(e.Col(c::kGain), w));
    if (type == '0') {
      Add(L, kF3Type0Gains, MulRound2(e.Col(c::kGainIntegrated), w));
      Add(L, kF3Type0Losses, MulRound2(e.Col(c::kLossIntegrated), w));
      ++listed;
    } else if (type == '8') {
      ++funds;
    } else if (type == 'D') {
      ++rights;
    } else {
      ++other;
    }
    if (type == '9') liq.A_APARTADO[kSecF3Type9] = 1;
    if (e.Col(c::kEarlierReducedValue) > 0) liq.A_APARTADO[kSecF3EarlierReduced] = 1;
  }
  if (listed > 0) liq.A_APARTADO[kSecF3Type0] = 1;
  if (funds > 0) liq.A_APARTADO[kSecF3Type8] = 1;
  if (rights > 0) liq.A_APARTADO[kSecF3TypeD] = 1;
  if (other > 0) liq.A_APARTADO[kSecF3Other] = 1;
  Ordinary(liq);
}

void AccumulateF4(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                  double w, Liquidation& liq) {
  namespace c = col::F4;
  auto& L = liq.A_LIQUI;
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    Add(L, kPriorSavingsF4Col11_12,
        MulRound2(e.Col(c::kPriorSavings11) + e.Col(c::kPriorSavings12), w));
    Add(L, kPriorSavingsF4Col15_16,
        MulRound2(e.Col(c::kPriorSavings15) + e.Col(c::kPriorSavings16), w));
    Add(L, kPriorSavingsF4Col13, MulRound2(e.Col(c::kPriorSavings13), w));
    Add(L, kPriorSavingsF4Col14, MulRound2(e.Col(c::kPriorSavings14), w));
    Add(L, kPriorSavingsF4Col17_18,
        MulRound2(e.Col(c::kPriorSavings17) + e.Col(c::kPriorSavings18), w));
    Add(L, kPriorSavingsF4Col21_22,
        MulRound2(e.Col(c::kPriorSavings21) + e.Col(c::kPriorSavings22), w));
    Add(L, kPriorSavingsF4Col19, MulRound2(e.Col(c::kPriorSavings19), w));
    Add(L, kPriorSavingsF4Col20, MulRound2(e.Col(c::kPriorSavings20), w));
    Add(L, kPriorGeneralNegative,
        MulRound2(ColSum(e, c::kPriorGeneralFirst, c::kPriorGeneralLast), w));
    Add(L, kPriorNegativeLiquidable,
        MulRound2(ColSum(e, c::kPriorLiquidableFirst, c::kPriorLiquidableLast), w));
    Add(L, kGeneralGainsF4, MulRound2(e.Col(c::kGeneralGains), w));
    Add(L, kGeneralLosses, MulRound2(e.Col(c::kGeneralLosses), w));
    Add(L, kSavingsGains, MulRound2(e.Col(c::kSavingsGains), w));
    Add(L, kSavingsLosses, MulRound2(e.Col(c::kSavingsLosses), w));
    // The flag depends on the record's own unweighted columns, not on the weighted amounts.
    if (e.Col(c::kSavingsGains) + e.Col(c::kSavingsLosses) > 0) {
      liq.A_APARTADO[kSecF4Savings] = 1;
    }
    if (e.Col(c::kGeneralGains) > 0) liq.A_APARTADO[kSecF4General] = 1;
    // Column indexes kPriorSavings11 to kPriorSavings17 are summed as one range, including every
    // column that lies between them.
    if (ColSum(e, c::kPriorSavings11, c::kPriorSavings17) > 0) liq.A_APARTADO[kSecF4Carry] = 1;
  }
  Oblige(liq);
  Ordinary(liq);
  // These flags test the running slot totals of the whole liquidation, which may already hold
  // amounts from earlier runs, not just this run's amounts.
  if (L[kPriorGeneralNegative] > 0) liq.A_APARTADO[kSecCarry145] = 1;
  if (L[kPriorSavingsF4Col11_12] + L[kPriorSavingsF4Col15_16] + L[kPriorSavingsF4Col13] +
          L[kPriorSavingsF4Col14] >
      0) {
    liq.A_APARTADO[kSecCarrySavingsGains] = 1;
  }
  if (L[kPriorSavingsF4Col17_18] + L[kPriorSavingsF4Col21_22] + L[kPriorSavingsF4Col19] +
          L[kPriorSavingsF4Col20] >
      0) {
    liq.A_APARTADO[kSecCarrySavingsIncome] = 1;
  }
  if (L[kPriorNegativeLiquidable] > 0) liq.A_APARTADO[kSecCarry150] = 1;
}

void AccumulateJ1(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                  double w, int person, Liquidation& liq) {
  namespace c = col::J1;
  // Links one per-person vector of Liquidation to the range of columns that feeds it; first equal
  // to last means a single column.
  struct Group {
    PersonVector Liquidation::*array;
    int first, last;
  };
  static constexpr Group kGroups[] = {
      {&Liquidation::A_PLAN, c::kGeneralPlans, c::kGeneralPlans},
      {&Liquidation::A_PLAN4, c::kGeneralPlansExcessFirst, c::kGeneralPlansExcessLast},
      {&Liquidation::A_PLAND, c::kDependencyInsurance, c::kDependencyInsurance},
      {&Liquidation::A_PLAN7, c::kDependencyExcessFirst, c::kDependencyExcessLast},
      {&Liquidation::A_PLAN5, c::kSpousePlans, c::kSpousePlans},
      {&Liquidation::A_PLAN2, c::kDisabledPlans, c::kDisabledPlans},
      {&Liquidation::A_PLAN9, c::kDisabledExcessFirst, c::kDisabledExcessLast},
      {&Liquidation::A_PLAN3, c::kRelativesDisabled, c::kRelativesDisabled},
      {&Liquidation::A_PLANP, c::kRelativesExcessFirst, c::kRelativesExcessLast},
      {&Liquidation::A_PLAN8, c::kProtectedAssets, c::kProtectedAssets},
      {&Liquidation::A_PLAN0, c::kProtectedExcessFirst, c::kProtectedExcessLast},
      {&Liquidation::A_PLAN6, c::kSportsmen, c::kSportsmen},
      {&Liquidation::A_PLANM, c::kSportsmenExcessFirst, c::kSportsmenExcessLast},
  };
  double total = 0;
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    for (const Group& g : kGroups) {
      const double term = MulRound2(ColSum(e, g.first, g.last), w);
      // The member pointer picks which vector of liq this group adds to.
      PersonVector& v = liq.*(g.array);
      v[person] = Round2(v[person] + term);
      total += term;
    }
  }
  // Marks the return as obliged for any J1 run, even when every amount is zero.
  Oblige(liq);
  if (Round2(total) > 0) liq.A_APARTADO[kSecPlans] = 1;
}

void AccumulateDC(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                  double w, Liquidation& liq) {
  for (std::size_t i = first; i < last; ++i) {
    // A_DC is indexed by the column number itself, from kFirst to kLast.
    for (int k = col::DC::kFirst; k <= col::DC::kLast; ++k) {
      Add(liq.A_DC, k, MulRound2(els[i].Col(k), w));
    }
  }
}

}  // namespace

void F_ACUMRENT(const FamilySnapshot& family, std::size_t first, std::size_t last, double w,
                int person, const ListaRecord* declarant, WorkPass& pass, Liquidation& liq) {
  const std::vector<ElementRecord>& els = family.elements;
  // A range past the end of the records is cut back, and an empty range does nothing.
  last = std::min(last, els.size());
  if (first >= last) return;
  auto& L = liq.A_LIQUI;
  auto& F = liq.A_APARTADO;
  // Sum over the section of the rounded terms of columns first_col..last_col.
  auto total = [&](int first_col, int last_col) {
    // Only reads: it sums the run's weighted terms without touching any slot, for the flag tests.
    double s = 0;
    for (std::size_t i = first; i < last; ++i) {
      s += MulRound2(ColSum(els[i], first_col, last_col), w);
    }
    return Round2(s);
  };
  // Adds, record by record, the rounded column `k` to slot n.
  auto add = [&](int n, int k) {
    // Goes through ColSum so that a single column is rounded to cents before the weight, as the
    // ranges are.
    for (std::size_t i = first; i < last; ++i) Add(L, n, MulRound2(ColSum(els[i], k, k), w));
  };
  // Adds, record by record, the rounded sum of columns first_col..last_col.
  auto add_run = [&](int n, int first_col, int last_col) {
    for (std::size_t i = first; i < last; ++i) {
      Add(L, n, MulRound2(ColSum(els[i], first_col, last_col), w));
    }
  };
  // Adds, record by record, the sum of `cols` taken to cents.
  auto add_cols = [&](int n, std::initializer_list<int> cols) {
    // The listed columns need not be next to each other; their sum is rounded once, then weighted.
    for (std::size_t i = first; i < last; ++i) {
      double s = 0;
      for (int k : cols) s += els[i].Col(k);
      Add(L, n, MulRound2(Round2(s), w));
    }
  };
  // The person's A_EMP total of activity yields.
  auto add_emp = [&](double amount) {
    liq.A_EMP[person] = Round2(liq.A_EMP[person] + MulRound2(Round2(amount), w));
  };
  // MPROFESI is added into TestObligation's small-income total.
  auto add_profesi = [&](double amount) {
    liq.MPROFESI = Round2(liq.MPROFESI + MulRound2(Round2(amount), w));
  };

  // The section of the first record decides for the whole range; callers pass runs of a single
  // code.
  switch (SectionOf(els[first].APARTADO)) {
    case Section::kA:
      AccumulateWork(els, first, last, w, person, declarant, pass, liq);
      break;
    case Section::kB:
      AccumulateRealEstate(els, first, last, w, liq);
      break;
    case Section::kC1: {
      namespace c = col::C1;
      for (std::size_t i = first; i < last; ++i) {
        Add(L, kWithholdingCapital, MulRound2(Round2(SavingsCapitalWithholdings(els[i])), w));
      }
      // Treasury bills bear no withholding: their income counts for the
      // obligation to declare.
      for (std::size_t i = first; i < last; ++i) {
        // An exact zero comparison: any withholding at all keeps the bill's income out of this
        // slot.
        if (els[i].Col(c::kTreasuryBillWithholding) == 0) {
          Add(L, kUnwithheldAndAids, MulRound2(els[i].Col(c::kTreasuryBillIncome), w));
        }
      }
      for (std::size_t i = first; i < last; ++i) {
        Add(L, kSavingsCapitalGross, MulRound2(Round2(SavingsCapitalGross(els[i])), w));
      }
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        Add(L, kSavingsCapitalNet,
            MulRound2(Round2(ColSum(e, c::kIncomeFirst, c::kIncomeLast) + e.Col(c::kLine8Income) +
                             e.Col(c::kLine9Income) - e.Col(c::kExpenses) - e.Col(c::kReductions)),
                      w));
      }
      F[kSecC1] = 1;
      break;
    }
    case Section::kC2: {
      namespace c = col::C2;
      add_run(kWithholdingCapital, c::kWithholdingFirst, c::kWithholdingLast);
      add_run(kGeneralCapitalGross, c::kIncomeFirst, c::kIncomeLast);
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        // The gross is rounded, then expenses and reductions are taken off and the result is
        // rounded again before the weight.
        Add(L, kGeneralCapitalNet,
            MulRound2(Round2(Round2(GeneralCapitalGross(e)) - e.Col(c::kExpenses) -
                             e.Col(c::kReductions)),
                      w));
      }
      F[kSecC2] = 1;
      break;
    }
    case Section::kD1:
    case Section::kD2: {
      namespace c = col::D;
      add(kWithholdingActivities, c::kWithholdings);
      add(kInstalmentsActivities, c::kInstalments);
      add_cols(kDirectActivityGross, {c::kIncome1, c::kIncome2, c::kIncome3, c::kIncome4});
      add(kDirectActivityNet, c::kNetYield);
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        // The yield goes into A_EMP with its reductions added back.
        add_emp(e.Col(c::kNetYield) + e.Col(c::kIrregularReduction) +
                e.Col(c::kNoProvisionReduction) + e.Col(c::kFurtherReduction) +
                e.Col(c::kSmallIncomeReduction));
        add_profesi(e.Col(c::kIncome1) + e.Col(c::kIncome2) + e.Col(c::kIncome3));
      }
      Ordinary(liq);
      F[SectionOf(els[first].APARTADO) == Section::kD1 ? kSecD1 : kSecD2] = 1;
      break;
    }
    case Section::kD4: {
      namespace c = col::D4;
      add(kWithholdingActivities, c::kWithholdings);
      add(kInstalmentsActivities, c::kInstalments);
      add(kObjectiveActivityNet, c::kNetYield);
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        add_emp(e.Col(c::kNetYield) + e.Col(c::kIrregularReduction) +
                e.Col(c::kSmallIncomeReduction));
        add_profesi(e.Col(c::kModulesNetYield));
      }
      Oblige(liq);
      Ordinary(liq);
      F[kSecD4] = 1;
      break;
    }
    case Section::kD5: {
      namespace c = col::D5;
      add(kWithholdingActivities, c::kWithholdings);
      add(kInstalmentsActivities, c::kInstalments);
      add_run(kAgriculturalGross, c::kGroupIncomeFirst, c::kGroupIncomeLast);
      add(kAgriculturalNet, c::kNetYield);
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        add_emp(e.Col(c::kNetYield) + e.Col(c::kIrregularReduction) +
                e.Col(c::kSmallIncomeReduction));
        add_profesi(ColSum(e, c::kGroupIncomeFirst, c::kGroupIncomeLast));
      }
      Oblige(liq);
      Ordinary(liq);
      F[kSecD5] = 1;
      break;
    }
    case Section::kD6: {
      namespace c = col::D6;
      add(kD6PaymentOnAccount, c::kWithholdings);
      add(kInstalmentsActivities, c::kInstalments);
      add(kAttributedCapitalIncome, c::kCapitalNet);
      add(kAttributedSavingsIncome, c::kSavingsAmount6);
      add(kAttributedSavingsIncomeOther, c::kSavingsAmount7);
      add(kAttributedRealEstateIncome, c::kRealEstateNet);
      for (std::size_t i = first; i < last; ++i) {
        add_emp(els[i].Col(c::kActivityGross) - els[i].Col(c::kProvision));
      }
      add(kAttributedActivityIncome, c::kActivityNet);
      add(kGeneralGainsOther, c::kGeneralGains);
      add(kGeneralLosses, c::kGeneralLosses);
      add(kSavingsGains, c::kSavingsGains);
      add(kSavingsLosses, c::kSavingsLosses);
      Oblige(liq);
      Ordinary(liq);
      F[kSecD6] = 1;
      break;
    }
    case Section::kDA:
      for (std::size_t i = first; i < last; ++i) {
        // A marker, not a sum: any record with '+' sets the slot to 1.
        if (els[i].TextAt(text::DA::kMarkPosition) == '+') L[kRegionalMark] = 1;
      }
      F[kSecDA] = 1;
      break;
    case Section::kE2:
      add(kWithholdingAttributed, col::E2::kWithholdings);
      add(kAttributedIncomeE2, col::E2::kIncome);
      Oblige(liq);
      Ordinary(liq);
      F[kSecE2] = 1;
      break;
    case Section::kE3:
      add(kImputedE3, col::E3::kImputed);
      Oblige(liq);
      Ordinary(liq);
      F[kSecE3] = 1;
      break;
    case Section::kE4:
      add(kImputedE4, col::E4::kImputed);
      add(kE4QuotaCredit, col::E4::kQuotaCredit);
      add(kE4PaymentOnAccount, col::E4::kPaymentOnAccount);
      Oblige(liq);
      Ordinary(liq);
      F[kSecE4] = 1;
      break;
    case Section::kE5:
      add(kImputedE5, col::E5::kImputed);
      Oblige(liq);
      Ordinary(liq);
      F[kSecE5] = 1;
      break;
    case Section::kF2: {
      namespace c = col::F2;
      add_cols(kWithholdingGains,
               {c::kWithholding1, c::kPaymentOnAccount1, c::kWithholding2, c::kPaymentOnAccount2});
      add_cols(kUnwithheldAndAids, {c::kAid6, c::kAid17, c::kAid25});
      add_cols(kGeneralGainsF2, {c::kGainLine1, c::kAmount2, c::kNet2});
      add_cols(kGeneralGainsOther, {c::kAid6, c::kOther7, c::kOther8, c::kAid17, c::kAid25});
      add(kGeneralLosses, c::kLosses);
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        liq.MGANANCIA =
            Round2(liq.MGANANCIA +
                   MulRound2(Round2(e.Col(c::kGainLine1) + e.Col(c::kAmount2) + e.Col(c::kNet2) +
                                    e.Col(c::kAid6) + e.Col(c::kOther7) + e.Col(c::kOther8) +
                                    e.Col(c::kAid17) + e.Col(c::kAid25)),
                             w));
      }
      F[kSecF2] = 1;
      break;
    }
    case Section::kF3:
      AccumulateF3(els, first, last, w, liq);
      break;
    case Section::kF4:
      AccumulateF4(els, first, last, w, liq);
      break;
    // Only flags are raised; F5 amounts are not added here.
    case Section::kF5:
      F[kSecF5] = 1;
      F[kSecF5Too] = 1;
      break;
    case Section::kJ1:
      AccumulateJ1(els, first, last, w, person, liq);
      break;
    case Section::kJ2:
      add_run(kCompensatoryPensions, col::J2::kPension, col::J2::kAnnuity);
      F[kSecJ2] = 1;
      break;
    case Section::kJ3:
      add(kChildAnnuities, col::J3::kChildAnnuity);
      F[kSecJ3] = 1;
      break;
    case Section::kJ4:
      // J4 amounts go in during the liquidation walk; here a nonzero total only raises the flag.
      if (total(col::J4::kDeduction, col::J4::kIncrease) != 0) F[kSecJ4] = 1;
      break;
    case Section::kM4:
      Ordinary(liq);
      // Flagged when either range of deductions is nonzero.
      if (total(col::M4::kDeduction50, col::M4::kDeduction51) != 0 ||
          total(col::M4::kDeductionFirst, col::M4::kFlaggedLast) != 0) {
        F[kSecM4] = 1;
      }
      break;
    case Section::kM5:
      Ordinary(liq);
      F[kSecM5] = 1;
      break;
    case Section::kOD:
      // The columns between kBaseSixth and kBaseNinth are left out of the test.
      if (Round2(total(col::OD::kBaseFirst, col::OD::kBaseSixth) +
                 total(col::OD::kBaseNinth, col::OD::kBaseLast)) != 0) {
        F[kSecOD] = 1;
      }
      break;
    case Section::kDC:
      AccumulateDC(els, first, last, w, liq);
      // Copies, not adds: these slots take the running A_DC totals, which include earlier DC runs.
      L[kExemptWithProgression] = liq.A_DC[col::DC::kExemptWithProgression];
      L[kDCPaymentOnAccount30] = liq.A_DC[col::DC::kPaymentOnAccount30];
      L[kDCPaymentOnAccount19] = liq.A_DC[col::DC::kPaymentOnAccount19];
      Ordinary(liq);
      F[kSecDC] = 1;
      break;
    case Section::kNone:
      break;
  }
}

void AccumulateWalk(const FamilySnapshot& family, std::string_view declarants, Liquidation& liq) {
  const std::vector<ElementRecord>& els = family.elements;
  ForEachDeclarantPass(family, declarants,
                       [&](std::size_t first, std::size_t last, double weight, int person,
                           const ListaRecord* declarant) {
                         // A new WorkPass for each declarant, so the mobility and disability picks
                         // of one pass never reach the next.
                         WorkPass pass;
                         std::size_t i = first;
                         while (i < last) {
                           // Runs are found by neighbouring equal codes, so a code that appears
                           // again later makes a second run that is added as well.
                           const std::size_t end = SectionEnd(els, i, last);
                           // Records with a blank section code are skipped.
                           if (!Blank(els[i].APARTADO)) {
                             F_ACUMRENT(family, i, end, weight, person, declarant, pass, liq);
                           }
                           i = end;
                         }
                       });
}

namespace {

// The family-deduction slots of a J4 element by its key: the deduction
// (col 1), the amount received in advance (col 2) and, for the disabled
// relatives, the increase (col 3); 0 where the key has none.
struct FamilyDeductionSlots {
  int deduction = 0, advance = 0, increase = 0;
};

FamilyDeductionSlots FamilyDeductionSlotsOf(char key) {
  switch (key) {
    case '1':
      return {kMaternityDeduction, kMaternityAdvance, 0};
    case '2':
    case '3':
      return {slot::kLargeFamilyDeduction, slot::kLargeFamilyAdvance, 0};
    case '4':
      return {slot::kDisabledDescendantDeduction, slot::kDisabledDescendantAdvance,
              slot::kDisabledDescendantExtra};
    case '5':
      return {slot::kDisabledAscendantDeduction, slot::kDisabledAscendantAdvance,
              slot::kDisabledAscendantExtra};
    case '6':
      return {slot::kAscendantTwoChildrenDeduction, slot::kAscendantTwoChildrenAdvance, 0};
    // A zero slot number means none, so LiquidationSection skips every slot of an unknown key;
    // slot 0 can never take one of these amounts.
    default:
      return {};
  }
}

// Where the entered M4 and M5 deductions stand in A_DED_SDO.
inline constexpr int kM4DeductionsSlot = 1;  // cols 3..65 into 1..63
inline constexpr int kM4Invested1Slot = 64;
inline constexpr int kM4Invested2Slot = 65;
inline constexpr int kM4TailSlot = 66;  // cols 66..70 into 66..70
inline constexpr int kM5Slot1 = 71;
inline constexpr int kM5Slot2 = 72;
inline constexpr int kM5Slot4 = 73;  // col 4 before col 3
inline constexpr int kM5Slot3 = 74;
inline constexpr int kM5RestSlot = 75;  // cols 5..7 into 75..77

// Liquidation-stage amounts of one section run. Work income goes through WorkCommon again under
// the liquidation rule, which drops disability code "4"; the other cases fill the quota credits,
// the J4 family deductions, the deduction balances in A_DED_SDO and the donation bases in
// A_OD_BASE.
void LiquidationSection(const FamilySnapshot& family, Section section, std::size_t first,
                        std::size_t last, double w, const ListaRecord* declarant, WorkPass& pass,
                        Liquidation& liq) {
  const std::vector<ElementRecord>& els = family.elements;
  auto& L = liq.A_LIQUI;
  switch (section) {
    case Section::kA: {
      const char dis = Disability(declarant);
      WorkCommon(els, first, last, w, dis, WorkWalk::kLiquidation, pass, liq);
      // The cap is recorded only when the liquidation rule accepts the declarant's code.
      if (pass.M_ASIS > 0 && DisabledWorker(dis, WorkWalk::kLiquidation)) {
        liq.M_ASISMAX = std::max(liq.M_ASISMAX, DisabledWorkerCap(dis));
      }
      break;
    }
    case Section::kC1:
      for (std::size_t i = first; i < last; ++i) {
        Add(L, kC1QuotaCredit, MulRound2(els[i].Col(col::C1::kUnpractisedWithholding), w));
      }
      break;
    case Section::kE4:
      for (std::size_t i = first; i < last; ++i) {
        Add(L, kE4QuotaCredit, MulRound2(els[i].Col(col::E4::kQuotaCredit), w));
      }
      break;
    case Section::kJ2:
      for (std::size_t i = first; i < last; ++i) {
        Add(L, kCompensatoryPensions,
            MulRound2(Round2(els[i].Col(col::J2::kPension) + els[i].Col(col::J2::kAnnuity)), w));
      }
      break;
    case Section::kJ4:
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        const FamilyDeductionSlots s = FamilyDeductionSlotsOf(e.TextAt(text::J4::kKey.from));
        // Each amount goes in only when the key has a slot for it.
        if (s.deduction) Add(L, s.deduction, MulRound2(e.Col(col::J4::kDeduction), w));
        if (s.advance) Add(L, s.advance, MulRound2(e.Col(col::J4::kAdvance), w));
        if (s.increase) Add(L, s.increase, MulRound2(e.Col(col::J4::kIncrease), w));
      }
      break;
    case Section::kM4: {
      namespace c = col::M4;
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        Add(L, kM4Deduction, MulRound2(e.Col(c::kDeduction50) + e.Col(c::kDeduction51), w));
        for (int k = c::kDeductionFirst; k <= c::kDeductionLast; ++k) {
          // Column kDeductionFirst goes to slot 1, the next to slot 2, and so on.
          Add(liq.A_DED_SDO, kM4DeductionsSlot + k - c::kDeductionFirst, MulRound2(e.Col(k), w));
        }
        Add(liq.A_DED_SDO, kM4Invested1Slot, MulRound2(e.Col(c::kInvested1), w));
        Add(liq.A_DED_SDO, kM4Invested2Slot, MulRound2(e.Col(c::kInvested2), w));
        for (int k = c::kNetYieldsInvested1; k <= c::kInvested2016; ++k) {
          Add(liq.A_DED_SDO, kM4TailSlot + k - c::kNetYieldsInvested1, MulRound2(e.Col(k), w));
        }
      }
      break;
    }
    case Section::kM5: {
      namespace c = col::M5;
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        Add(liq.A_DED_SDO, kM5Slot1, MulRound2(e.Col(c::kAmount1), w));
        Add(liq.A_DED_SDO, kM5Slot2, MulRound2(e.Col(c::kAmount2), w));
        Add(liq.A_DED_SDO, kM5Slot4, MulRound2(e.Col(c::kAmount4), w));
        Add(liq.A_DED_SDO, kM5Slot3, MulRound2(e.Col(c::kAmount3), w));
        for (int k = c::kAmountFirst; k <= c::kAmountLast; ++k) {
          Add(liq.A_DED_SDO, kM5RestSlot + k - c::kAmountFirst, MulRound2(e.Col(k), w));
        }
      }
      break;
    }
    case Section::kDA:
      for (std::size_t i = first; i < last; ++i) {
        for (int k = col::DA::kDeductionFirst; k <= col::DA::kBaseLast; ++k) {
          // The DA columns are laid out one after another from od_base::kDAFirst, offset by the
          // first deduction column.
          Add(liq.A_OD_BASE, od_base::kDAFirst + k - col::DA::kDeductionFirst,
              MulRound2(els[i].Col(k), w));
        }
        // Region 17's last deduction has no place among the 26; it is kept
        // apart so that the computation can count it.
        Add(liq.A_OD_BASE, od_base::kDACol27, MulRound2(els[i].Col(col::DA::kDeductionLast), w));
      }
      break;
    case Section::kOD: {
      namespace c = col::OD;
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        for (int k = c::kBaseFirst; k <= c::kBaseSixth; ++k) {
          Add(liq.A_OD_BASE, k, MulRound2(e.Col(k), w));
        }
        for (int k = c::kBaseNinth; k <= c::kBaseLast; ++k) {
          Add(liq.A_OD_BASE, k, MulRound2(e.Col(k), w));
        }
        // An exact match on the raised rate stores the rate itself as a marker in the base slot;
        // it is not summed.
        if (e.Col(c::kRate12) == law::kRepeatedDonationRate12) {
          liq.A_OD_BASE[od_base::kRaisedRate12] = law::kRepeatedDonationRate12;
        }
        if (e.Col(c::kRate13) == law::kRepeatedDonationRate13) {
          liq.A_OD_BASE[od_base::kRaisedRate13] = law::kRepeatedDonationRate13;
        }
      }
      break;
    }
    case Section::kDC:
      AccumulateDC(els, first, last, w, liq);
      break;
    default:
      break;
  }
}

}  // namespace

// Visits the sections of kOrder one after another in each declarant pass and returns what
// ForEachDeclarantPass returns.
const ListaRecord* LiquidationWalk(const FamilySnapshot& family, std::string_view declarants,
                                   Liquidation& liq) {
  static constexpr struct {
    const char* code;
    Section section;
  } kOrder[] = {{"A ", Section::kA},  {"C1", Section::kC1}, {"E4", Section::kE4},
                {"J2", Section::kJ2}, {"J4", Section::kJ4}, {"M4", Section::kM4},
                {"M5", Section::kM5}, {"DA", Section::kDA}, {"OD", Section::kOD},
                {"DC", Section::kDC}};
  // Set to zero first, so the caps kept come only from this walk.
  liq.M_ASISMAX = 0;
  const std::vector<ElementRecord>& els = family.elements;
  return ForEachDeclarantPass(
      family, declarants,
      [&](std::size_t first, std::size_t last, double weight, int, const ListaRecord* declarant) {
        WorkPass pass;
        // partition_point needs the pass's records sorted by APARTADO. For example, with "A ", "A
        // ", "C1", "J4" and the code "C1", lo is the third record and hi the fourth.
        for (const auto& s : kOrder) {
          // The pass's records are ordered by section: find this one's run.
          auto lo = std::partition_point(
              els.begin() + static_cast<long>(first), els.begin() + static_cast<long>(last),
              [&](const ElementRecord& e) { return e.APARTADO < s.code; });
          // Codes must match exactly, so "A " is found but "A" is not.
          auto hi =
              std::partition_point(lo, els.begin() + static_cast<long>(last),
                                   [&](const ElementRecord& e) { return e.APARTADO == s.code; });
          // A section with no records is not visited.
          if (lo != hi) {
            LiquidationSection(family, s.section, static_cast<std::size_t>(lo - els.begin()),
                               static_cast<std::size_t>(hi - els.begin()), weight, declarant, pass,
                               liq);
          }
        }
      });
}

double WorkIncomeAllowances(Liquidation& liq) {
  auto& L = liq.A_LIQUI;
  // The net work income, before any allowance.
  L[kNetWorkIncome] =
      Round2(L[kWorkCash] + L[kWorkInKind] + L[kWorkEmployerPlans] + L[kWorkDependencyInsurance] +
             L[kWorkIncomeAfterDependency] - L[kWorkReductions] - L[kWorkExpenses]);
  // Reset on each call, so the value is the same whether or not it ran before.
  L[kWorkReduction] = 0;
  L[kOtherWorkExpenses] = law::kOtherWorkExpenses;
  // The mobility slot is capped by law and the disability slot by the highest cap kept during the
  // walks.
  L[kMobilityExpenses] = std::min(L[kMobilityExpenses], law::kMobilityIncreaseCap);
  L[kDisabledWorkerExpenses] = std::min(L[kDisabledWorkerExpenses], liq.M_ASISMAX);

  // The allowances never exceed the net, and are used up in this order.
  const double net = L[kNetWorkIncome];
  double& fixed = L[kOtherWorkExpenses];
  double& mobility = L[kMobilityExpenses];
  double& disability = L[kDisabledWorkerExpenses];
  // The net is used up in order: the fixed expenses first, then mobility, then disability. With
  // 100, 50 and 30 against a net of 120, fixed stays 100, mobility becomes 20 and disability 0; a
  // net of 200 leaves all three as they are.
  if (net <= 0) {
    fixed = mobility = disability = 0;
  } else if (net <= fixed) {
    fixed = net;
    mobility = disability = 0;
  } else if (net < fixed + mobility) {
    mobility = Round2(net - fixed);
    disability = 0;
  } else if (net < fixed + mobility + disability) {
    disability = Round2(net - fixed - mobility);
  }
  // Returns the net before the allowances; the allowances stay in their slots.
  return net;
}

void TotalPaymentsOnAccount(Liquidation& liq) {
  auto& L = liq.A_LIQUI;
  double total = 0;
  // Relies on the withholding slots being numbered one after another from kWithholdingWork to
  // kWithholdingAttributed.
  for (int n = kWithholdingWork; n <= kWithholdingAttributed; ++n) total += Round2(L[n]);
  // Payments on account that lie outside that range of slots.
  total += L[kE4PaymentOnAccount] + L[kDCPaymentOnAccount30] + L[kDCPaymentOnAccount19] +
           L[kD6PaymentOnAccount];
  L[kPaymentsOnAccount] = Round2(total);
}

void TestObligation(Liquidation& liq) {
  const auto& L = liq.A_LIQUI;
  const auto& F = liq.A_APARTADO;
  const double work =
      Round2(L[kWorkCash] + L[kWorkInKind] + L[kWorkEmployerPlans] + L[kWorkDependencyInsurance] +
             L[kWorkIncomeAfterDependency] - L[kWorkReductions]);
  // With no earlier obligation mark, small total incomes and small losses, the function returns
  // and MOBLDEC stays as it is.
  if (liq.MOBLDEC == '-' &&
      Round2(work + L[kSavingsCapitalGross] + L[kGeneralCapitalGross] + L[kRentalGross] +
             liq.MPROFESI + liq.MGANANCIA) <= law::kSmallIncomeLimit &&
      Round2(L[kGeneralLosses] + L[kSavingsLosses]) < law::kSmallLossLimit) {
    return;
  }
  if (work > law::kWorkLimitOnePayer) Oblige(liq);
  // Between the two work limits, the return is obliged only with the pension mark, or with more
  // than one payer whose amounts beyond the largest exceed the second-payers limit.
  if (work > law::kWorkLimitSeveralPayers && work <= law::kWorkLimitOnePayer &&
      (liq.MPENSION == '+' ||
       (liq.MTRABAJOS > 1 && Round2(work - liq.MTRABAUNO) > law::kSecondPayersLimit))) {
    Oblige(liq);
  }
  if (Round2(L[kImputedRealEstate] + L[kUnwithheldAndAids]) > law::kImputedLimit) Oblige(liq);
  if (Round2(L[kSavingsCapitalGross] + L[kGeneralCapitalGross] + L[kGeneralGainsF2] +
             L[kF3PrizeLikeGains]) > law::kCapitalAndGainsLimit) {
    Oblige(liq);
  }
  // Activities, attributed and imputed income and most gains oblige
  // whatever their amounts.
  bool any = L[kRentalGross] > 0;
  // Any of these flags obliges the return whatever the amounts; flags such as F3 type D or type 9
  // are not among them.
  for (int f : {kSecD1, kSecD2, kSecD4, kSecD5, kSecD6, kSecE2, kSecE3, kSecE4, kSecE5, kSecF2,
                kSecF3Type8, kSecF3Type0, kSecF3Other, kSecF4Savings, kSecF4General}) {
    any = any || F[f] != 0;
  }
  if (any) Oblige(liq);
}

// Only ever raises pages, never clears one, so pages raised before the call stay raised.
void SetPageFlags(Liquidation& liq) {
  const auto& F = liq.A_APARTADO;
  const auto& L = liq.A_LIQUI;
  auto& P = liq.A_PAGINA;
  auto any = [&](std::initializer_list<int> flags) {
    for (int f : flags) {
      if (F[f] != 0) return true;
    }
    return false;
  };
  auto raise = [&](int page, bool cond) {
    if (cond) P[page] = 1;
  };
  // Regional deductions go on page 3, 7 or 20, chosen by whether MCLADEC is 'A', 'S' or 'O'.
  const bool regional = L[slot::kRegionalDeduction89] != 0 || L[kRegionalDeductionsDA] != 0;
  // Pages 1 and 11 to 16 are always raised.
  raise(1, true);
  raise(2, any({kSecWork, kSecC1}));
  raise(3, any({kSecC2, kSecRentedProperty}) || (regional && liq.MCLADEC == 'A'));
  raise(4, any({kSecD1, kSecD2}));
  raise(5, any({kSecD4}));
  raise(6, any({kSecD5}));
  raise(7, any({kSecD6}) || (regional && liq.MCLADEC == 'S'));
  raise(8, any({kSecE2, kSecE3, kSecE4, kSecE5, kSecF2}));
  raise(9, any({kSecF3EarlierReduced, kSecF3Type8, kSecF3Type0, kSecF3TypeD}));
  raise(10, any({kSecF3Other, kSecF3Type9, kSecF4Savings}));
  for (int p = 11; p <= 16; ++p) raise(p, true);
  raise(17, any({kSecOD}));
  // Also raised by a positive half-rate DC deduction.
  raise(18, any({kSecOD, kSecM5}) || L[kHalfRateDeductionDC] > 0);
  raise(19, any({kSecM4, kSecM5}));
  raise(20, any({kSecDA}) || (regional && liq.MCLADEC == 'O'));
  raise(21, any({kSecRealEstateExtra, kSecF5Too, kSecF5, kSecCarry145, kSecCarrySavingsGains}));
  raise(22, any({kSecCarrySavingsIncome, kSecPlans}));
  // Also raised when the general liquidable base is negative.
  raise(23, any({kSecCarry150}) || L[kGeneralLiquidableBase] < 0);
}

}  // namespace libratex::tax
