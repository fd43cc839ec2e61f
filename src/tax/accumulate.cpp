#include "tax/accumulate.h"

#include <algorithm>

#include "base/money.h"
#include "base/text.h"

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
double Cols(const ElementRecord& e, int from, int to) {
  double s = 0;
  for (int k = from; k <= to; ++k) s += e.Col(k);
  return Round2(s);
}

int DigitValue(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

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
  std::size_t i = first + 1;
  while (i < last && els[i].APARTADO == els[first].APARTADO) ++i;
  return i;
}

char Disability(const ListaRecord* declarant) {
  return declarant ? declarant->Char("DECLADIS") : ' ';
}

// Net of one work-income record: income less reductions and expenses.
double WorkNet(const ElementRecord& e) {
  return Round2(e.Col(4) + e.Col(5) + e.Col(6) + e.Col(18) + e.Col(17) - e.Col(9) -
                Cols(e, 10, 13));
}

// The income kind of a work-income or a gains record.
constexpr int kTypePosition = 31;

constexpr double kFixedWorkAllowance = 2000;
constexpr double kMobilityCap = 2000;
constexpr double kDisabilityCap = 3500;
constexpr double kDisabilityHighCap = 7750;

// Work-income records of one pass, shared by both walks: the slots 1-5,
// 166, 167 and the mobility / disability candidates into slots 156 and 47.
// `liquidation` selects the liquidation's variant of the disability rule.
void WorkCommon(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                double w, char dis, bool liquidation, WorkPass& pass, Liquidation& liq) {
  auto& L = liq.A_LIQUI;
  const bool disabled = liquidation ? (dis == '1' || dis == '2' || dis == '3')
                                    : (dis == '1' || dis == '2' || dis == '3' || dis == '4');
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    Add(L, kWorkCash, MulRound2(e.Col(4), w));
    Add(L, kWorkInKind, MulRound2(e.Col(5), w));
    Add(L, kWorkEmployerPlans, MulRound2(e.Col(6), w));
    Add(L, kWorkDependencyInsurance, MulRound2(e.Col(18), w));
    Add(L, kWorkCol17, MulRound2(e.Col(17), w));
    Add(L, kWorkReductions, MulRound2(e.Col(9), w));
    Add(L, kWorkExpenses, MulRound2(Cols(e, 10, 13), w));
    if (MulRound2(e.Col(15), w) > 0) pass.M_ACTI = MulRound2(WorkNet(e), w);
    if (e.TextAt(kTypePosition) == ' ' && disabled) pass.M_ASIS = MulRound2(WorkNet(e), w);
  }
  if (pass.M_ACTI < 0) pass.M_ACTI = 0;
  if (pass.M_ASIS < 0) pass.M_ASIS = 0;
  Add(L, kMobilityExpenses, pass.M_ACTI);
  Add(L, kDisabledWorkerExpenses, pass.M_ASIS);
}

void AccumulateWork(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                    double w, int person, const ListaRecord* declarant, WorkPass& pass,
                    Liquidation& liq) {
  auto& L = liq.A_LIQUI;
  const char dis = Disability(declarant);
  WorkCommon(els, first, last, w, dis, /*liquidation=*/false, pass, liq);

  double plans = 0;     // cols 6 + 18 of the section
  double gross = 0;     // cols 4 + 5 + 6 + 18 + 17 - 9 of the pass
  double expenses = 0;  // cols 10..13 of the pass
  double pensions = 0;  // col 4 of pension and alimony records
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    const char type = e.TextAt(kTypePosition);
    Add(L, kWithholdingWork, MulRound2(e.Col(2) + e.Col(3), w));
    const double c17 = MulRound2(e.Col(17), w);
    const double c18 = MulRound2(e.Col(18), w);
    liq.A_TRA_REG[person] = Round2(liq.A_TRA_REG[person] + c17 + c18);
    liq.A_PLAN1[person] = Round2(liq.A_PLAN1[person] + MulRound2(e.Col(6), w));
    liq.A_PLAND1[person] = Round2(liq.A_PLAND1[person] + c18);
    plans += MulRound2(e.Col(6) + e.Col(18), w);
    // Net sums are taken to cents before the weight: two close columns
    // leave their binary error in a small difference, where it would decide
    // the half cent of a shared record (1000.12 - 1000.07 = 0.05 -> 0.03).
    gross +=
        MulRound2(Round2(e.Col(4) + e.Col(5) + e.Col(6) + e.Col(18) + e.Col(17) - e.Col(9)), w);
    expenses += MulRound2(Cols(e, 10, 13), w);
    if (type == '2' || type == '3' || type == '4') pensions += MulRound2(e.Col(4), w);
    // "%" marks an income that is not a separate payer (for instance a
    // second slip of the same employer).
    if (type != '%') {
      ++liq.MTRABAJOS;
      const double amount =
          MulRound2(e.Col(4) + e.Col(5) + e.Col(6) + e.Col(18) + e.Col(17) + e.Col(9), w);
      if (amount > liq.MTRABAUNO) liq.MTRABAUNO = amount;
    }
  }

  // Fixed allowance that the person's plan limits take off his work income.
  double allowance = kFixedWorkAllowance + std::min(pass.M_ACTI, kMobilityCap);
  const bool disabled = dis == '1' || dis == '2' || dis == '3' || dis == '4';
  if (pass.M_ASIS > 0 && disabled) {
    const double cap = (dis == '1') ? kDisabilityCap : kDisabilityHighCap;
    allowance += std::min(pass.M_ASIS, cap);
    liq.M_ASISMAX = std::max(liq.M_ASISMAX, cap);
  }
  const double net = Round2(gross - expenses);
  if (net < 0) {
    allowance = 0;
  } else if (net < allowance) {
    allowance = net;
  }
  liq.A_TRA_REG[person] = Round2(liq.A_TRA_REG[person] + net - allowance);

  if (Round2(pensions) != 0) liq.MPENSION = '+';
  liq.A_APARTADO[kSecWork] = 1;
  if (Round2(plans) > 0) liq.A_APARTADO[kSecPlans] = 1;
}

void AccumulateRealEstate(const std::vector<ElementRecord>& els, std::size_t first,
                          std::size_t last, double w, Liquidation& liq) {
  auto& L = liq.A_LIQUI;
  int rented = 0;
  double extra = 0;
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    Add(L, kWithholdingRealEstate, MulRound2(e.Col(8), w));
    Add(L, kImputedRealEstate, MulRound2(e.Col(1), w));
    Add(L, kRentalGross, MulRound2(e.Col(9), w));
    Add(L, kRentalNetReduced, MulRound2(e.Col(19), w));
    if (e.Col(2) > 0) ++rented;
    if (e.Col(5) > 0) liq.A_APARTADO[kSecRentedProperty] = 1;
    extra +=
        MulRound2(Round2(e.Col(30) + e.Col(31) + e.Col(32) + e.Col(33) - e.Col(22) + e.Col(11)), w);
  }
  // A single shared property counts half in each spouse's return, so that
  // the joint return counts it once; two or more count whole.
  Add(L, kRentedPropertyCount, (rented == 1 && w == kSharedWeight) ? 0.50 : rented);
  liq.A_APARTADO[kSecRealEstate] = 1;
  if (Round2(extra) > 0) liq.A_APARTADO[kSecRealEstateExtra] = 1;
}

void Oblige(Liquidation& liq) { liq.MOBLDEC = '+'; }
void Ordinary(Liquidation& liq) { liq.MCLADEC = 'O'; }

void AccumulateF3(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                  double w, Liquidation& liq) {
  auto& L = liq.A_LIQUI;
  int type0 = 0, type8 = 0, typeD = 0, other = 0;
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    const char type = e.TextAt(kTypePosition);
    Add(L, kWithholdingGains, MulRound2(e.Col(29), w));
    Add(L, kSavingsGains, MulRound2(e.Col(15), w));
    Add(L, kSavingsLosses, MulRound2(e.Col(5), w));
    liq.MGANANCIA = Round2(liq.MGANANCIA + MulRound2(e.Col(6), w));
    if (type == '8' || type == 'D') Add(L, kF3PrizeLikeGains, MulRound2(e.Col(6), w));
    if (type == '0') {
      Add(L, kF3Type0Gains, MulRound2(e.Col(15), w));
      Add(L, kF3Type0Losses, MulRound2(e.Col(5), w));
      ++type0;
    } else if (type == '8') {
      ++type8;
    } else if (type == 'D') {
      ++typeD;
    } else {
      ++other;
    }
    if (type == '9') liq.A_APARTADO[kSecF3Type9] = 1;
    if (e.Col(30) > 0) liq.A_APARTADO[kSecF3Col30] = 1;
  }
  if (type0 > 0) liq.A_APARTADO[kSecF3Type0] = 1;
  if (type8 > 0) liq.A_APARTADO[kSecF3Type8] = 1;
  if (typeD > 0) liq.A_APARTADO[kSecF3TypeD] = 1;
  if (other > 0) liq.A_APARTADO[kSecF3Other] = 1;
  Ordinary(liq);
}

void AccumulateF4(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                  double w, Liquidation& liq) {
  auto& L = liq.A_LIQUI;
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    Add(L, kPriorSavingsF4Col11_12, MulRound2(e.Col(11) + e.Col(12), w));
    Add(L, kPriorSavingsF4Col15_16, MulRound2(e.Col(15) + e.Col(16), w));
    Add(L, kPriorSavingsF4Col13, MulRound2(e.Col(13), w));
    Add(L, kPriorSavingsF4Col14, MulRound2(e.Col(14), w));
    Add(L, kPriorSavingsF4Col17_18, MulRound2(e.Col(17) + e.Col(18), w));
    Add(L, kPriorSavingsF4Col21_22, MulRound2(e.Col(21) + e.Col(22), w));
    Add(L, kPriorSavingsF4Col19, MulRound2(e.Col(19), w));
    Add(L, kPriorSavingsF4Col20, MulRound2(e.Col(20), w));
    Add(L, kPriorGeneralNegative, MulRound2(Cols(e, 23, 26), w));
    Add(L, kPriorNegativeLiquidable, MulRound2(Cols(e, 27, 30), w));
    Add(L, kGeneralGainsF4, MulRound2(e.Col(7), w));
    Add(L, kGeneralLosses, MulRound2(e.Col(6), w));
    Add(L, kSavingsGains, MulRound2(e.Col(2), w));
    Add(L, kSavingsLosses, MulRound2(e.Col(3), w));
    if (e.Col(2) + e.Col(3) > 0) liq.A_APARTADO[kSecF4Savings] = 1;
    if (e.Col(7) > 0) liq.A_APARTADO[kSecF4General] = 1;
    if (Cols(e, 11, 17) > 0) liq.A_APARTADO[kSecF4Carry] = 1;
  }
  Oblige(liq);
  Ordinary(liq);
  if (L[kPriorGeneralNegative] > 0) liq.A_APARTADO[kSecCarry145] = 1;
  if (L[147] + L[185] + L[146] + L[221] > 0) liq.A_APARTADO[kSecCarrySavingsGains] = 1;
  if (L[174] + L[186] + L[152] + L[222] > 0) liq.A_APARTADO[kSecCarrySavingsIncome] = 1;
  if (L[kPriorNegativeLiquidable] > 0) liq.A_APARTADO[kSecCarry150] = 1;
}

void AccumulateJ1(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                  double w, int person, Liquidation& liq) {
  struct Group {
    PersonVector Liquidation::*array;
    int from, to;
  };
  static constexpr Group kGroups[] = {
      {&Liquidation::A_PLAN, 1, 1},    {&Liquidation::A_PLAN4, 2, 6},
      {&Liquidation::A_PLAND, 7, 7},   {&Liquidation::A_PLAN7, 8, 11},
      {&Liquidation::A_PLAN5, 12, 12}, {&Liquidation::A_PLAN2, 13, 13},
      {&Liquidation::A_PLAN9, 14, 18}, {&Liquidation::A_PLAN3, 19, 19},
      {&Liquidation::A_PLANP, 20, 24}, {&Liquidation::A_PLAN8, 25, 25},
      {&Liquidation::A_PLAN0, 26, 29}, {&Liquidation::A_PLAN6, 30, 30},
      {&Liquidation::A_PLANM, 31, 35},
  };
  double total = 0;
  for (std::size_t i = first; i < last; ++i) {
    const ElementRecord& e = els[i];
    for (const Group& g : kGroups) {
      const double term = MulRound2(Cols(e, g.from, g.to), w);
      PersonVector& v = liq.*(g.array);
      v[person] = Round2(v[person] + term);
      total += term;
    }
  }
  Oblige(liq);
  if (Round2(total) > 0) liq.A_APARTADO[kSecPlans] = 1;
}

void AccumulateDC(const std::vector<ElementRecord>& els, std::size_t first, std::size_t last,
                  double w, Liquidation& liq) {
  for (std::size_t i = first; i < last; ++i) {
    for (int k = 1; k <= 30; ++k) Add(liq.A_DC, k, MulRound2(els[i].Col(k), w));
  }
}

}  // namespace

void F_ACUMRENT(const FamilySnapshot& family, std::size_t first, std::size_t last, double w,
                int person, const ListaRecord* declarant, WorkPass& pass, Liquidation& liq) {
  const std::vector<ElementRecord>& els = family.elements;
  last = std::min(last, els.size());
  if (first >= last) return;
  auto& L = liq.A_LIQUI;
  auto& F = liq.A_APARTADO;
  // Sum over the section of the rounded terms of columns from..to.
  auto total = [&](int from, int to) {
    double s = 0;
    for (std::size_t i = first; i < last; ++i) s += MulRound2(Cols(els[i], from, to), w);
    return Round2(s);
  };
  // Adds, record by record, the rounded sum of columns from..to to slot n.
  auto add = [&](int n, int from, int to) {
    for (std::size_t i = first; i < last; ++i) Add(L, n, MulRound2(Cols(els[i], from, to), w));
  };
  auto add_cols = [&](int n, std::initializer_list<int> cols) {
    for (std::size_t i = first; i < last; ++i) {
      double s = 0;
      for (int k : cols) s += els[i].Col(k);
      Add(L, n, MulRound2(Round2(s), w));
    }
  };
  auto add_emp = [&](double amount) {
    liq.A_EMP[person] = Round2(liq.A_EMP[person] + MulRound2(Round2(amount), w));
  };
  auto add_profesi = [&](double amount) {
    liq.MPROFESI = Round2(liq.MPROFESI + MulRound2(Round2(amount), w));
  };

  switch (SectionOf(els[first].APARTADO)) {
    case Section::kA:
      AccumulateWork(els, first, last, w, person, declarant, pass, liq);
      break;
    case Section::kB:
      AccumulateRealEstate(els, first, last, w, liq);
      break;
    case Section::kC1:
      add_cols(kWithholdingCapital, {1, 2, 3, 4, 5, 6, 7, 18, 20});
      for (std::size_t i = first; i < last; ++i) {
        if (els[i].Col(4) == 0) Add(L, kUnwithheldAndAids, MulRound2(els[i].Col(11), w));
      }
      add_cols(kSavingsCapitalGross, {8, 9, 10, 11, 12, 13, 14, 19, 21});
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        Add(L, kSavingsCapitalNet,
            MulRound2(Round2(Cols(e, 8, 14) + e.Col(19) + e.Col(21) - e.Col(23) - e.Col(15)), w));
      }
      F[kSecC1] = 1;
      break;
    case Section::kC2:
      add(kWithholdingCapital, 1, 5);
      add(kGeneralCapitalGross, 8, 12);
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        Add(L, kGeneralCapitalNet, MulRound2(Round2(Cols(e, 8, 12) - e.Col(23) - e.Col(15)), w));
      }
      F[kSecC2] = 1;
      break;
    case Section::kD1:
    case Section::kD2: {
      add(kWithholdingActivities, 28, 28);
      add(kInstalmentsActivities, 27, 27);
      add_cols(kDirectActivityGross, {1, 2, 3, 31});
      add(kDirectActivityNet, 30, 30);
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        add_emp(e.Col(30) + e.Col(26) + e.Col(24) + e.Col(29) + e.Col(23));
        add_profesi(e.Col(1) + e.Col(2) + e.Col(3));
      }
      Ordinary(liq);
      F[SectionOf(els[first].APARTADO) == Section::kD1 ? kSecD1 : kSecD2] = 1;
      break;
    }
    case Section::kD4:
      add(kWithholdingActivities, 28, 28);
      add(kInstalmentsActivities, 29, 29);
      add(kObjectiveActivityNet, 30, 30);
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        add_emp(e.Col(30) + e.Col(26) + e.Col(24));
        add_profesi(e.Col(22));
      }
      Oblige(liq);
      Ordinary(liq);
      F[kSecD4] = 1;
      break;
    case Section::kD5:
      add(kInstalmentsActivities, 27, 27);
      add(kWithholdingActivities, 28, 28);
      add(kAgriculturalGross, 1, 16);
      add(kAgriculturalNet, 30, 30);
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        add_emp(e.Col(30) + e.Col(26) + e.Col(31));
        add_profesi(Cols(e, 1, 16));
      }
      Oblige(liq);
      Ordinary(liq);
      F[kSecD5] = 1;
      break;
    case Section::kD6:
      add(kD6PaymentOnAccount, 27, 27);
      add(kWithholdingActivities, 28, 28);
      add(kAttributionD6Col5, 5, 5);
      add(kAttributionSavingsD6Col6, 6, 6);
      add(kAttributionSavingsD6Col7, 7, 7);
      add(kAttributionD6Col11, 11, 11);
      for (std::size_t i = first; i < last; ++i) add_emp(els[i].Col(12) - els[i].Col(31));
      add(kAttributionD6Col15, 15, 15);
      add(kGeneralGainsOther, 16, 16);
      add(kGeneralLosses, 17, 17);
      add(kSavingsGains, 29, 29);
      add(kSavingsLosses, 30, 30);
      Oblige(liq);
      Ordinary(liq);
      F[kSecD6] = 1;
      break;
    case Section::kDA:
      for (std::size_t i = first; i < last; ++i) {
        if (els[i].TextAt(23) == '+') L[kRegionalMark] = 1;
      }
      F[kSecDA] = 1;
      break;
    case Section::kE2:
      add(kWithholdingAttributed, 7, 7);
      add(kAttributedIncomeE2, 1, 1);
      Oblige(liq);
      Ordinary(liq);
      F[kSecE2] = 1;
      break;
    case Section::kE3:
      add(kImputedE3, 3, 3);
      Oblige(liq);
      Ordinary(liq);
      F[kSecE3] = 1;
      break;
    case Section::kE4:
      add(kImputedE4, 1, 1);
      add(kE4QuotaCredit, 2, 2);
      add(kE4PaymentOnAccount, 3, 3);
      Oblige(liq);
      Ordinary(liq);
      F[kSecE4] = 1;
      break;
    case Section::kE5:
      add(kImputedE5, 3, 3);
      Oblige(liq);
      Ordinary(liq);
      F[kSecE5] = 1;
      break;
    case Section::kF2:
      add_cols(kWithholdingGains, {11, 14, 18, 21});
      add_cols(kUnwithheldAndAids, {6, 17, 25});
      add_cols(kGeneralGainsF2, {24, 19, 23});
      add_cols(kGeneralGainsOther, {6, 7, 8, 17, 25});
      add(kGeneralLosses, 9, 9);
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        liq.MGANANCIA =
            Round2(liq.MGANANCIA + MulRound2(Round2(e.Col(24) + e.Col(19) + e.Col(23) + e.Col(6) +
                                                    e.Col(7) + e.Col(8) + e.Col(17) + e.Col(25)),
                                             w));
      }
      F[kSecF2] = 1;
      break;
    case Section::kF3:
      AccumulateF3(els, first, last, w, liq);
      break;
    case Section::kF4:
      AccumulateF4(els, first, last, w, liq);
      break;
    case Section::kF5:
      F[kSecF5] = 1;
      F[kSecF5Too] = 1;
      break;
    case Section::kJ1:
      AccumulateJ1(els, first, last, w, person, liq);
      break;
    case Section::kJ2:
      add(kCompensatoryPensions, 1, 2);
      F[kSecJ2] = 1;
      break;
    case Section::kJ3:
      add(kChildAnnuities, 1, 1);
      F[kSecJ3] = 1;
      break;
    case Section::kJ4:
      if (total(1, 3) != 0) F[kSecJ4] = 1;
      break;
    case Section::kM4:
      Ordinary(liq);
      if (total(50, 51) != 0 || total(3, 47) != 0) F[kSecM4] = 1;
      break;
    case Section::kM5:
      Ordinary(liq);
      F[kSecM5] = 1;
      break;
    case Section::kOD:
      if (Round2(total(1, 6) + total(9, 13)) != 0) F[kSecOD] = 1;
      break;
    case Section::kDC:
      AccumulateDC(els, first, last, w, liq);
      L[kExemptWithProgression] = liq.A_DC[9];
      L[kDCPaymentOnAccount30] = liq.A_DC[30];
      L[kDCPaymentOnAccount19] = liq.A_DC[19];
      Ordinary(liq);
      F[kSecDC] = 1;
      break;
    case Section::kNone:
      break;
  }
}

namespace {

// The declarant loop shared by both walks.  For each digit d of `declarants`
// calls pass(first, last, weight, person, declarant record) once for the
// couple's shared records when d is a spouse of a family that has them, and
// once for d's own records.  Returns the record of the last declarant.
template <class Pass>
const ListaRecord* ForEachPass(const FamilySnapshot& family, std::string_view declarants,
                               Pass&& pass) {
  const bool has_shared = !family.MMENUDECLA.empty() && family.MMENUDECLA[0] == '0';
  char searched = '0';
  const ListaRecord* declarant = nullptr;
  const int n = static_cast<int>(declarants.size());
  int person = 1;
  while (person <= n) {
    const char d = declarants[static_cast<std::size_t>(person - 1)];
    double weight = 1;
    if (searched != d) {
      searched = d;
      const int dv = DigitValue(d);
      declarant = dv >= 0 ? family.Declarant(dv) : nullptr;
      if (has_shared && (d == '1' || d == '2')) {
        searched = '0';
        weight = kSharedWeight;
      }
    }
    const int sv = DigitValue(searched);
    std::pair<std::size_t, std::size_t> range{0, 0};
    if (sv >= 0) range = family.DeclarantRange(sv);
    pass(range.first, range.second, weight, person, declarant);
    // The shared records are followed by the declarant's own.  A "0" in the
    // string itself has no own records beyond the shared ones: move on, or
    // the loop would never end.
    if (searched == '0' && d != '0') {
      searched = d;
      continue;
    }
    ++person;
  }
  return declarant;
}

}  // namespace

void AccumulateWalk(const FamilySnapshot& family, std::string_view declarants, Liquidation& liq) {
  const std::vector<ElementRecord>& els = family.elements;
  ForEachPass(family, declarants,
              [&](std::size_t first, std::size_t last, double weight, int person,
                  const ListaRecord* declarant) {
                WorkPass pass;
                std::size_t i = first;
                while (i < last) {
                  const std::size_t end = SectionEnd(els, i, last);
                  if (!Blank(els[i].APARTADO)) {
                    F_ACUMRENT(family, i, end, weight, person, declarant, pass, liq);
                  }
                  i = end;
                }
              });
}

namespace {

void LiquidationSection(const FamilySnapshot& family, Section section, std::size_t first,
                        std::size_t last, double w, const ListaRecord* declarant, WorkPass& pass,
                        Liquidation& liq) {
  const std::vector<ElementRecord>& els = family.elements;
  auto& L = liq.A_LIQUI;
  switch (section) {
    case Section::kA: {
      const char dis = Disability(declarant);
      WorkCommon(els, first, last, w, dis, /*liquidation=*/true, pass, liq);
      if (pass.M_ASIS > 0 && (dis == '1' || dis == '2' || dis == '3')) {
        liq.M_ASISMAX = std::max(liq.M_ASISMAX, dis == '1' ? kDisabilityCap : kDisabilityHighCap);
      }
      break;
    }
    case Section::kC1:
      for (std::size_t i = first; i < last; ++i)
        Add(L, kC1QuotaCredit, MulRound2(els[i].Col(25), w));
      break;
    case Section::kE4:
      for (std::size_t i = first; i < last; ++i)
        Add(L, kE4QuotaCredit, MulRound2(els[i].Col(2), w));
      break;
    case Section::kJ2:
      for (std::size_t i = first; i < last; ++i)
        Add(L, kCompensatoryPensions, MulRound2(Round2(els[i].Col(1) + els[i].Col(2)), w));
      break;
    case Section::kJ4:
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        int s1 = 0, s2 = 0, s3 = 0;
        switch (e.TextAt(kTypePosition)) {
          case '1':
            s1 = 155;
            s2 = 159;
            break;
          case '2':
          case '3':
            s1 = 214;
            s2 = 215;
            break;
          case '4':
            s1 = 210;
            s2 = 211;
            s3 = 218;
            break;
          case '5':
            s1 = 212;
            s2 = 213;
            s3 = 219;
            break;
          case '6':
            s1 = 216;
            s2 = 217;
            break;
          default:
            break;
        }
        if (s1) Add(L, s1, MulRound2(e.Col(1), w));
        if (s2) Add(L, s2, MulRound2(e.Col(2), w));
        if (s3) Add(L, s3, MulRound2(e.Col(3), w));
      }
      break;
    case Section::kM4:
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        Add(L, kM4Deduction, MulRound2(e.Col(50) + e.Col(51), w));
        for (int k = 1; k <= 63; ++k) Add(liq.A_DED_SDO, k, MulRound2(e.Col(k + 2), w));
        Add(liq.A_DED_SDO, 64, MulRound2(e.Col(1), w));
        Add(liq.A_DED_SDO, 65, MulRound2(e.Col(2), w));
        for (int k = 66; k <= 70; ++k) Add(liq.A_DED_SDO, k, MulRound2(e.Col(k), w));
      }
      break;
    case Section::kM5:
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        Add(liq.A_DED_SDO, 71, MulRound2(e.Col(1), w));
        Add(liq.A_DED_SDO, 72, MulRound2(e.Col(2), w));
        Add(liq.A_DED_SDO, 73, MulRound2(e.Col(4), w));
        Add(liq.A_DED_SDO, 74, MulRound2(e.Col(3), w));
        for (int k = 5; k <= 7; ++k) Add(liq.A_DED_SDO, 70 + k, MulRound2(e.Col(k), w));
      }
      break;
    case Section::kDA:
      for (std::size_t i = first; i < last; ++i) {
        for (int k = 1; k <= 26; ++k) Add(liq.A_OD_BASE, 16 + k, MulRound2(els[i].Col(k), w));
      }
      break;
    case Section::kOD:
      for (std::size_t i = first; i < last; ++i) {
        const ElementRecord& e = els[i];
        for (int k = 1; k <= 6; ++k) Add(liq.A_OD_BASE, k, MulRound2(e.Col(k), w));
        for (int k = 9; k <= 13; ++k) Add(liq.A_OD_BASE, k, MulRound2(e.Col(k), w));
        if (e.Col(27) == 40) liq.A_OD_BASE[14] = 40;
        if (e.Col(28) == 35) liq.A_OD_BASE[15] = 35;
      }
      break;
    case Section::kDC:
      AccumulateDC(els, first, last, w, liq);
      break;
    default:
      break;
  }
}

}  // namespace

const ListaRecord* LiquidationWalk(const FamilySnapshot& family, std::string_view declarants,
                                   Liquidation& liq) {
  static constexpr struct {
    const char* code;
    Section section;
  } kOrder[] = {{"A ", Section::kA},  {"C1", Section::kC1}, {"E4", Section::kE4},
                {"J2", Section::kJ2}, {"J4", Section::kJ4}, {"M4", Section::kM4},
                {"M5", Section::kM5}, {"DA", Section::kDA}, {"OD", Section::kOD},
                {"DC", Section::kDC}};
  liq.M_ASISMAX = 0;
  const std::vector<ElementRecord>& els = family.elements;
  return ForEachPass(
      family, declarants,
      [&](std::size_t first, std::size_t last, double weight, int, const ListaRecord* declarant) {
        WorkPass pass;
        for (const auto& s : kOrder) {
          // The pass's records are ordered by section: find this one's run.
          auto lo = std::partition_point(
              els.begin() + static_cast<long>(first), els.begin() + static_cast<long>(last),
              [&](const ElementRecord& e) { return e.APARTADO < s.code; });
          auto hi =
              std::partition_point(lo, els.begin() + static_cast<long>(last),
                                   [&](const ElementRecord& e) { return e.APARTADO == s.code; });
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
  L[kNetWorkIncome] =
      Round2(L[kWorkCash] + L[kWorkInKind] + L[kWorkEmployerPlans] + L[kWorkDependencyInsurance] +
             L[kWorkCol17] - L[kWorkReductions] - L[kWorkExpenses]);
  L[kWorkReduction] = 0;
  L[kOtherWorkExpenses] = kFixedWorkAllowance;
  L[kMobilityExpenses] = std::min(L[kMobilityExpenses], kMobilityCap);
  L[kDisabledWorkerExpenses] = std::min(L[kDisabledWorkerExpenses], liq.M_ASISMAX);

  // The allowances never exceed the net, and are used up in this order.
  const double net = L[kNetWorkIncome];
  double& fixed = L[kOtherWorkExpenses];
  double& mobility = L[kMobilityExpenses];
  double& disability = L[kDisabledWorkerExpenses];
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
  return net;
}

void TotalPaymentsOnAccount(Liquidation& liq) {
  auto& L = liq.A_LIQUI;
  double total = 0;
  for (int n = kWithholdingWork; n <= kWithholdingAttributed; ++n) total += Round2(L[n]);
  total += L[kE4PaymentOnAccount] + L[kDCPaymentOnAccount30] + L[kDCPaymentOnAccount19] +
           L[kD6PaymentOnAccount];
  L[kPaymentsOnAccount] = Round2(total);
}

namespace {
constexpr double kSmallIncomeLimit = 1000;
constexpr double kSmallLossLimit = 500;
constexpr double kWorkLimitOnePayer = 22000;
constexpr double kWorkLimitSeveralPayers = 12000;
constexpr double kSecondPayersLimit = 1500;
constexpr double kImputedLimit = 1000;
constexpr double kCapitalAndGainsLimit = 1600;
}  // namespace

void TestObligation(Liquidation& liq) {
  const auto& L = liq.A_LIQUI;
  const auto& F = liq.A_APARTADO;
  const double w = Round2(L[1] + L[2] + L[3] + L[167] + L[166] - L[4]);
  if (liq.MOBLDEC == '-' &&
      Round2(w + L[10] + L[12] + L[102] + liq.MPROFESI + liq.MGANANCIA) <= kSmallIncomeLimit &&
      Round2(L[94] + L[95]) < kSmallLossLimit) {
    return;
  }
  if (w > kWorkLimitOnePayer) Oblige(liq);
  if (w > kWorkLimitSeveralPayers && w <= kWorkLimitOnePayer &&
      (liq.MPENSION == '+' ||
       (liq.MTRABAJOS > 1 && Round2(w - liq.MTRABAUNO) > kSecondPayersLimit))) {
    Oblige(liq);
  }
  if (Round2(L[101] + L[123]) > kImputedLimit) Oblige(liq);
  if (Round2(L[10] + L[12] + L[91] + L[125]) > kCapitalAndGainsLimit) Oblige(liq);
  bool any = L[kRentalGross] > 0;
  for (int f : {4, 5, 7, 8, 9, 14, 15, 16, 17, 19, 36, 25, 21, 23, 24}) any = any || F[f] != 0;
  if (any) Oblige(liq);
}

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
  const bool regional = L[89] != 0 || L[90] != 0;
  raise(1, true);
  raise(2, any({1, 3}));
  raise(3, any({13, 2}) || (regional && liq.MCLADEC == 'A'));
  raise(4, any({4, 5}));
  raise(5, any({7}));
  raise(6, any({8}));
  raise(7, any({9}) || (regional && liq.MCLADEC == 'S'));
  raise(8, any({14, 15, 16, 17, 19}));
  raise(9, any({40, 36, 25, 41}));
  raise(10, any({21, 39, 23}));
  for (int p = 11; p <= 16; ++p) raise(p, true);
  raise(17, any({32}));
  raise(18, any({32, 31}) || L[72] > 0);
  raise(19, any({30, 31}));
  raise(20, any({34}) || (regional && liq.MCLADEC == 'O'));
  raise(21, any({42, 26, 22, 43, 44}));
  raise(22, any({45, 27}));
  raise(23, any({46}) || L[kGeneralLiquidableBase] < 0);
}

}  // namespace libratex::tax
