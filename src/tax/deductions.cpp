/*
 * Computes the deduction slots of A_LIQUI in three stages, each reading bases and quotas already
 * left in the Liquidation. DeductionsBeforeScales sets the rent deduction from the taxable bases.
 * DeductionsOnFullQuota sets the regional, heritage, donation, average-rate and dwelling
 * deductions and the entered M4/M5 amounts against the full quota. DeductionsOnLiquidQuota sets
 * the double-taxation credits and the quota additions. Several deductions draw in turn on one
 * shared limit through FromRoom, so their order decides who gets what.
 */
#include "tax/deductions.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

#include "base/money.h"
#include "tax/law2017.h"
#include "tax/liquidation_slots.h"
#include "tax/sections.h"

namespace libratex::tax {
namespace {

namespace od = col::OD;
namespace dc = col::DC;

// Slots only the deductions compute.
inline constexpr int kPoliticalDeduction = 49;
inline constexpr int kDwelling4Deduction = 59;
inline constexpr int kHeritageDeduction = 62;
inline constexpr int kAppliedM4 = 63;
inline constexpr int kAppliedM5 = 64;
inline constexpr int kDonations12Deduction = 67;
inline constexpr int kDonations13Deduction = 68;
inline constexpr int kOtherDonationsDeduction = 115;
inline constexpr int kAverageRateDeduction = 116;
inline constexpr int kHalfRateDeduction14 = 117;
inline constexpr int kDwelling2Deduction = 122;
inline constexpr int kDwelling3Deduction = 124;
inline constexpr int kAdaptationWorksDeduction = 135;

// Positions of A_DED_SDO / A_DED_APL.
inline constexpr int kInvestmentFirst = 1;  // M4 cols 3..65
inline constexpr int kInvestmentLast = 63;
inline constexpr int kInvestmentWhole = 3;  // M4 col 5: applied whole before the quota cap
inline constexpr int kM4Invested1 = 64;     // M4 cols 1 and 2: not applied
inline constexpr int kM4Invested2 = 65;
inline constexpr int kM4Tail = 66;    // M4 cols 66..70: not applied
inline constexpr int kResearch = 70;  // M4 col 70: raises the investment limit
inline constexpr int kM5Amount1 = 71;
inline constexpr int kM5Amount2 = 72;
inline constexpr int kM5Amount4 = 73;
inline constexpr int kM5Amount3 = 74;  // applied whole before the quota cap
inline constexpr int kM5Amount5 = 75;
inline constexpr int kM5Amount6 = 76;
inline constexpr int kM5Amount7 = 77;

// Income-tax pages the regional and DC deductions print on.
inline constexpr int kPageRegionalA = 3;
inline constexpr int kPageRegionalS = 7;
inline constexpr int kPageHalfRate = 18;
inline constexpr int kPageRegionalO = 20;

double Pos(double x) { return x > 0 ? x : 0; }

// Sum of the two taxable bases (TB) and of the two liquidable ones (LB).
double TaxableBases(const Liquidation& liq) {
  return Round2(liq.A_LIQUI[kGeneralTaxableBase] + liq.A_LIQUI[kSavingsTaxableBase]);
}
double LiquidableBases(const Liquidation& liq) {
  return Round2(liq.A_LIQUI[kGeneralLiquidableBase] + liq.A_LIQUI[kSavingsLiquidableBase]);
}

// The taxable base falls into three bands. At or above kRentNoneFrom nothing is deducted, and up
// to kRentFullUpTo the rent counts up to kRentBaseMax. In between, that maximum shrinks by
// kRentSlope per unit of base above kRentFullUpTo, so a base 1000 above it with slope s cuts the
// maximum by 1000 × s.
double RentDeduction(double rent, double taxable) {
  auto rate = [](double base) { return Round2(base * law::kRentRate / 100); };
  double d;
  if (taxable >= law::kRentNoneFrom) {
    d = 0;
  } else if (taxable > law::kRentFullUpTo) {
    // The shrunken base is compared in cents but enters the product
    // unrounded, so the deduction is rounded once.
    const double shrink = (taxable - law::kRentFullUpTo) * law::kRentSlope;
    if (rent > Round2(law::kRentBaseMax - shrink)) {
      d = rate(law::kRentBaseMax - shrink);
    } else {
      d = rate(rent);
    }
  } else {
    d = rate(std::min(rent, law::kRentBaseMax));
  }
  // When the shrink passes kRentBaseMax, the capped base and d are negative, and Pos turns that
  // into zero.
  return Pos(d);
}

// One donation line: the first 150 at the line's own rate when the base
// does not pass them, else their fixed quota plus the rest at `rest_rate`
// on `counted` (the base, or the room it is cut to).  A room below 150
// gives a negative rest: the return applies the formula as it stands.
double DonationLine(double base, double counted, double first_rate, double rest_rate) {
  if (base > law::kDonationFirstTier) {
    const double fixed = MulRound2(law::kDonationFirstTier, first_rate / 100);
    return Round2(fixed + MulRound2(counted - law::kDonationFirstTier, rest_rate / 100));
  }
  return MulRound2(counted, first_rate / 100);
}

// A deduction that takes `base` at `rate` out of what is left of a shared
// limit, and reduces it.
double FromRoom(double base, double rate, double& room) {
  // With room 1000, a base of 300 gives 300 × rate and leaves 700. A following base of 900 then
  // gets 700 × rate and empties the room. A base equal to the room takes the second branch with
  // the same result.
  if (room < 0) room = 0;
  if (base < room) {
    room = Round2(room - base);
    return MulRound2(base, rate);
  }
  const double d = MulRound2(room, rate);
  room = 0;
  return d;
}

void Donations(Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  auto& b = liq.A_OD_BASE;
  const double lb = LiquidableBases(liq);
  const double line12_cap = Pos(MulRound2(lb, law::kDonationLine12BaseShare));
  const double common_cap = MulRound2(lb, law::kDonationsBaseShare);

  const double base12 = b[od::kDonations12];
  // The raised rest rate applies only when the stored rate equals kRepeatedDonationRate12 exactly;
  // any other value falls back to the normal rest rate.
  const double rest12 = b[od_base::kRaisedRate12] == law::kRepeatedDonationRate12
                            ? law::kRepeatedDonationRate12
                            : law::kDonationRestRate12;
  double room;
  if (base12 > line12_cap) {
    v[kDonations12Deduction] = DonationLine(base12, line12_cap, law::kDonationFirstRate12, rest12);
    room = Round2(common_cap - line12_cap);
  } else {
    v[kDonations12Deduction] = DonationLine(base12, base12, law::kDonationFirstRate12, rest12);
    room = Round2(common_cap - base12);
  }
  room = Pos(room);

  const double base13 = b[od::kDonations13];
  const double rest13 = b[od_base::kRaisedRate13] == law::kRepeatedDonationRate13
                            ? law::kRepeatedDonationRate13
                            : law::kDonationRestRate13;
  if (base13 > room) {
    v[kDonations13Deduction] = DonationLine(base13, room, law::kDonationFirstRate13, rest13);
    room = 0;
  } else {
    v[kDonations13Deduction] = DonationLine(base13, base13, law::kDonationFirstRate13, rest13);
    room = Round2(room - base13);
  }

  // The political base is capped inside A_OD_BASE itself, so later readers of that position see
  // the capped amount.
  b[od::kPolitical] = std::min(b[od::kPolitical], law::kPoliticalBaseMax);
  v[kPoliticalDeduction] = FromRoom(b[od::kPolitical], law::kPoliticalRate, room);
  v[kOtherDonationsDeduction] = FromRoom(b[od::kOtherDonations], law::kOtherDonationsRate, room);
}

void Dwelling(Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  const auto& b = liq.A_OD_BASE;
  // ODLineDeduction recomputes the earlier dwelling lines' use of their shared maximum on each
  // call, so these calls carry no state between them.
  v[kAdaptationWorksDeduction] = ODLineDeduction(od::kAdaptationWorks, b);
  v[kDwelling2Deduction] = ODLineDeduction(od::kDwelling2, b);
  v[kDwelling3Deduction] = ODLineDeduction(od::kDwelling3, b);
  v[kDwelling4Deduction] = ODLineDeduction(od::kDwelling4, b);
}

}  // namespace

// Gives one line's deduction from the bases alone, with no liquidable-base cap and no room shared
// with other kinds; lines without a rule give 0.
double ODLineDeduction(int line, const SlotVector<45>& bases) {
  const double b = bases[line];
  switch (line) {
    case od::kAdaptationWorks: {
      double room = law::kAdaptationWorksBaseMax;
      return FromRoom(b, law::kAdaptationWorksRate, room);
    }
    case od::kDwelling2:
    case od::kDwelling3:
    case od::kDwelling4: {
      // The lines before this one take their part of the shared base first.
      double room = law::kDwellingBaseMax;
      double d = 0;
      for (int k = od::kDwelling2; k <= line; ++k) d = FromRoom(bases[k], law::kDwellingRate, room);
      return d;
    }
    case od::kNewCompanies:
      return MulRound2(Pos(std::min(b, law::kNewCompaniesBaseMax)), law::kNewCompaniesRate);
    case od::kRent:
      // The taxable base passed here is zero, so the band is chosen as for a zero base.
      return RentDeduction(b, 0);
    case od::kHeritage:
      return MulRound2(b, law::kHeritageRate);
    case od::kOtherDonations:
      return MulRound2(b, law::kOtherDonationsRate);
    case od::kPolitical:
      return MulRound2(std::min(b, law::kPoliticalBaseMax), law::kPoliticalRate);
    case od::kDonations12:
      return DonationLine(b, b, law::kDonationFirstRate12,
                          bases[od_base::kRaisedRate12] == law::kRepeatedDonationRate12
                              ? law::kRepeatedDonationRate12
                              : law::kDonationRestRate12);
    case od::kDonations13:
      return DonationLine(b, b, law::kDonationFirstRate13,
                          bases[od_base::kRaisedRate13] == law::kRepeatedDonationRate13
                              ? law::kRepeatedDonationRate13
                              : law::kDonationRestRate13);
    default:
      return 0;
  }
}

// Call this only after every slot it sums has been written for this return. shares is the full
// quota less dwelling, floored at zero, and is the base of the percentage limits. quota is what
// the full quota leaves after everything taken; it may be negative, and ApplyGeneralDeductions
// floors it.
GeneralDeductionRoom GeneralRoomOf(const Liquidation& liq) {
  const auto& v = liq.A_LIQUI;
  const double full = v[kFullQuota];
  const double dwelling = Round2(v[kDwelling2Deduction] + v[kDwelling3Deduction] +
                                 v[kDwelling4Deduction] + v[kAdaptationWorksDeduction]);
  GeneralDeductionRoom room;
  room.shares = Pos(Round2(full - dwelling));
  room.taken = Round2(dwelling + v[kDonations12Deduction] + v[kDonations13Deduction] +
                      v[kOtherDonationsDeduction] + v[kPoliticalDeduction] +
                      v[kHalfRateDeductionDC] + v[kAverageRateDeduction] + v[kHalfRateDeduction14]);
  room.quota = Round2(full - room.taken);
  return room;
}

SlotVector<81> ApplyGeneralDeductions(const SlotVector<81>& entered,
                                      const GeneralDeductionRoom& room) {
  SlotVector<81> applied;
  const double q = room.shares;

  // Percentage limits, each group within its share of q.
  const bool raised = entered[kResearch] > MulRound2(q, law::kResearchShareForRaise);
  // Within a group, the positions take in order what is left of the group's cap: a cap of 1000
  // with entries 600 and 700 gives 600 and 400.
  auto apply_group = [&](std::span<const int> positions, double share) {
    const double cap = MulRound2(q, share);
    double used = 0;
    for (int k : positions) {
      applied[k] = std::min(entered[k], Round2(cap - used));
      used = Round2(used + applied[k]);
    }
  };
  // This holds 62 positions, 1 to 63 without position 3, which bypasses the percentage limits.
  std::array<int, kInvestmentLast - kInvestmentFirst> investment{};
  std::size_t n = 0;
  for (int k = kInvestmentFirst; k <= kInvestmentLast; ++k) {
    if (k != kInvestmentWhole) investment[n++] = k;
  }
  apply_group(investment, raised ? law::kInvestmentQuotaShareRaised : law::kInvestmentQuotaShare);
  constexpr std::array kM5First{kM5Amount1, kM5Amount2};
  constexpr std::array kM5Middle{kM5Amount4, kM5Amount5, kM5Amount6};
  constexpr std::array kM5Last{kM5Amount7};
  apply_group(kM5First, law::kCanaryQuotaShare);
  apply_group(kM5Middle, raised ? law::kCanaryQuotaShareRaised : law::kCanaryQuotaShare);
  apply_group(kM5Last, law::kCanaryFilmQuotaShare);
  applied[kInvestmentWhole] = entered[kInvestmentWhole];
  applied[kM5Amount3] = entered[kM5Amount3];

  // Then the quota itself, in the return's order: the first amounts of each
  // section alternate, the two taken whole come last.
  double left = Pos(room.quota);
  auto cut = [&](int k) {
    applied[k] = std::min(applied[k], left);
    left = Pos(Round2(left - applied[k]));
  };
  cut(kInvestmentFirst);
  cut(kM5Amount1);
  cut(kInvestmentFirst + 1);
  cut(kM5Amount2);
  for (int k = kInvestmentWhole + 1; k <= kInvestmentLast; ++k) cut(k);
  for (int k : {kM5Amount4, kM5Amount5, kM5Amount6, kM5Amount7, kInvestmentWhole, kM5Amount3}) {
    cut(k);
  }
  return applied;
}

int M4Position(int k) {
  namespace c = col::M4;
  // Column kDeductionFirst maps to position 1, so M4 col 5 lands on position 3, the one applied
  // whole. Columns with no position give 0.
  if (k >= c::kDeductionFirst && k <= c::kDeductionLast)
    return kInvestmentFirst + k - c::kDeductionFirst;
  if (k == c::kInvested1) return kM4Invested1;
  if (k == c::kInvested2) return kM4Invested2;
  if (k >= c::kNetYieldsInvested1 && k <= c::kInvested2016)
    return kM4Tail + k - c::kNetYieldsInvested1;
  return 0;
}

int M5Position(int k) {
  namespace c = col::M5;
  // Amounts 3 and 4 cross over: amount 4 takes position 73 and amount 3 position 74, the one
  // applied whole. The other amounts from kAmountFirst start at 75.
  switch (k) {
    case c::kAmount1:
      return kM5Amount1;
    case c::kAmount2:
      return kM5Amount2;
    case c::kAmount3:
      return kM5Amount3;
    case c::kAmount4:
      return kM5Amount4;
    default:
      return k >= c::kAmountFirst && k <= c::kAmountLast ? kM5Amount5 + k - c::kAmountFirst : 0;
  }
}

int DAColumnsCounted(int region) {
  // Every counted column stands on the region's screen (Cantabria's also
  // shows col 10, which is not a deduction): nothing is added that the
  // screen does not show, even when an element stored under another region
  // holds it.  Aragon's screen has 17 columns, so 17 count.
  struct RegionColumns {
    int region;
    int counted;
  };
  static constexpr RegionColumns kCounted[] = {
      {1, 15}, {2, 17},  {3, 15},  {4, 11},  {5, 17}, {6, 9},  {7, 13},  {8, 20},
      {9, 11}, {10, 12}, {11, 13}, {12, 11}, {13, 9}, {16, 7}, {17, 27},
  };
  // Regions not in the table count no DA columns, so their regional total is zero.
  for (const RegionColumns& r : kCounted)
    if (r.region == region) return r.counted;
  return 0;
}

void DeductionsBeforeScales(Liquidation& liq) {
  liq.A_LIQUI[slot::kRentDeduction] = RentDeduction(liq.A_OD_BASE[od::kRent], TaxableBases(liq));
  // Its base is never entered.
  liq.A_LIQUI[slot::kStateOnlyDeduction61] = 0;
}

void DeductionsOnFullQuota(Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  auto& b = liq.A_OD_BASE;
  v[slot::kStateOnlyDeduction65] = 0;
  v[slot::kRegionalDeduction89] = 0;

  // Regional deductions: the region's own columns of DA; col 27 sits apart
  // from the other 26 in A_OD_BASE.
  const int n = DAColumnsCounted(liq.MCOMUNIDAD);
  double regional = 0;
  // Columns 1 to 26 come from the consecutive DA positions, and a 27th, counted only for region
  // 17, comes from kDACol27. Each column is rounded to cents before it is added.
  for (int k = 1; k <= n; ++k) {
    const int pos = k <= od_base::kDALast - od_base::kDAFirst + 1 ? od_base::kDAFirst + k - 1
                                                                  : od_base::kDACol27;
    regional = Round2(regional + Round2(b[pos]));
  }
  v[kRegionalDeductionsDA] = regional;

  const double lb = LiquidableBases(liq);
  const double heritage_cap = Pos(MulRound2(lb, law::kHeritageBaseShare));
  // Heritage counts up to a share of the liquidable bases, and a negative share gives a zero cap.
  v[kHeritageDeduction] = MulRound2(std::min(b[od::kHeritage], heritage_cap), law::kHeritageRate);

  Donations(liq);

  const double full = v[kFullQuota];
  const double br = lb;  // the base of the average rates
  // The DC half-rate base is taken at the average rate full / br, divided by
  // kHalfAverageRateDivisor. For example, base 1000 with full 6000 and br 30000 gives 1000 × 0.2 /
  // divisor. A br of zero or less gives 0.
  v[kHalfRateDeductionDC] =
      br > 0 ? Round2(liq.A_DC[dc::kHalfRateBase] * full / br / law::kHalfAverageRateDivisor) : 0;

  Dwelling(liq);

  v[slot::kStateOnlyDeduction60] = ODLineDeduction(od::kNewCompanies, b);
  v[slot::kQuotaCreditCleared] = 0;

  if (v[kHalfRateDeductionDC] > 0) liq.A_PAGINA[kPageHalfRate] = 1;
  // kRegionalDeduction89 was zeroed above, so here only a nonzero DA total sets a page. The page
  // depends on the class: 'O', 'S' and 'A' each have their own, and other classes get none.
  if (v[slot::kRegionalDeduction89] != 0 || v[kRegionalDeductionsDA] != 0) {
    switch (liq.MCLADEC) {
      case 'O':
        liq.A_PAGINA[kPageRegionalO] = 1;
        break;
      case 'S':
        liq.A_PAGINA[kPageRegionalS] = 1;
        break;
      case 'A':
        liq.A_PAGINA[kPageRegionalA] = 1;
        break;
      default:
        break;
    }
  }

  v[kAverageRateDeduction] = 0;
  // The deduction is the lesser of the base at MTIPMEDC percent and the cap income at the average
  // rate times kAverageRateQuotaShare.
  if (liq.MTIPMEDC > 0 && liq.A_DC[dc::kAverageRateBase] > 0 &&
      liq.A_DC[dc::kAverageRateCapIncome] > 0 && br > 0) {
    v[kAverageRateDeduction] = std::min(
        MulRound2(liq.A_DC[dc::kAverageRateBase], liq.MTIPMEDC / 100),
        Round2(liq.A_DC[dc::kAverageRateCapIncome] * full / br * law::kAverageRateQuotaShare));
  }
  // This comes after the average-rate deduction because it uses the full quota less that
  // deduction.
  v[kHalfRateDeduction14] =
      br > 0 ? Round2(liq.A_DC[dc::kHalfRateBase14] * (full - v[kAverageRateDeduction]) / br /
                      law::kHalfAverageRateDivisor)
             : 0;

  // GeneralRoomOf reads every deduction set above, so it must come last; its result replaces
  // A_DED_APL whole.
  const GeneralDeductionRoom room = GeneralRoomOf(liq);
  liq.A_DED_APL = ApplyGeneralDeductions(liq.A_DED_SDO, room);

  double m4 = 0;
  for (int k = kInvestmentFirst; k <= kInvestmentLast; ++k) m4 = Round2(m4 + liq.A_DED_APL[k]);
  double m5 = 0;
  for (int k = kM5Amount1; k <= kM5Amount7; ++k) m5 = Round2(m5 + liq.A_DED_APL[k]);
  v[kAppliedM4] = m4;
  v[kAppliedM5] = m5;
  // The half-and-half total adds the room already taken, the applied M4 and M5 sums, the rent
  // deduction and kM4Deduction.
  v[slot::kHalfAndHalfDeductions] =
      Round2(room.taken + m4 + m5 + v[slot::kRentDeduction] + v[kM4Deduction]);
}

void DeductionsOnLiquidQuota(Liquidation& liq) {
  auto& v = liq.A_LIQUI;
  const auto& c = liq.A_DC;
  const double full = v[kFullQuota];
  // The credits are reset first, so a return without foreign income or with a zero base keeps zero
  // credits.
  v[slot::kDoubleTaxation] = 0;
  v[slot::kDoubleTaxation140] = 0;

  // The rate of the liquid quota that falls on each part of the base,
  // applied to the income taxed abroad, never more than the tax paid there.
  const double general_base = Round2(v[kGeneralLiquidableBase] - v[kStateMinimumGeneral]);
  // The rate is the general quotas less those on the minimum, scaled by liquid over full, per 100
  // of base net of the minimum. A quota of 3000 on a base of 20000 gives 15, so foreign income of
  // 1000 yields 150 unless less tax was paid abroad. Both guards prevent a division by zero.
  if (full > 0 && general_base > 0) {
    const double quota = Pos(Round2((v[kStateQuotaAnnuities] + v[kStateQuotaGeneral] -
                                     v[kStateQuotaOnMinimum] + v[kRegionalQuotaAnnuities] +
                                     v[kRegionalQuotaGeneral] - v[kRegionalQuotaOnMinimum]) *
                                    v[kLiquidQuota] / full));
    const double rate = Round2(quota * 100 / general_base);
    v[slot::kDoubleTaxation] =
        std::min(MulRound2(c[dc::kForeignGeneralIncome], rate / 100), c[dc::kForeignGeneralTax]);
    v[slot::kDoubleTaxation140] =
        std::min(MulRound2(c[dc::kForeignIncome24], rate / 100), c[dc::kForeignTax25]);
  }
  const double savings_base = Round2(v[kSavingsLiquidableBase] - v[kStateMinimumSavings]);
  if (full > 0 && savings_base > 0) {
    const double quota =
        Pos(Round2((v[kStateQuotaSavings] - v[slot::kStateSavingsQuotaOnMinimum] +
                    v[kRegionalQuotaSavings] - v[slot::kRegionalSavingsQuotaOnMinimum]) *
                   v[kLiquidQuota] / full));
    const double rate = Round2(quota * 100 / savings_base);
    // The savings credit adds to the same slot as the general one, while the 140 slot has only a
    // general part.
    v[slot::kDoubleTaxation] = Round2(
        v[slot::kDoubleTaxation] +
        std::min(MulRound2(c[dc::kForeignSavingsIncome], rate / 100), c[dc::kForeignSavingsTax]));
  }

  v[slot::kQuotaAddition76] = c[dc::kQuotaAddition7];
  v[slot::kQuotaAddition77] = c[dc::kQuotaAddition8];
  // DC positions from kQuotaAdditionFirst onward go to consecutive slots starting at
  // kQuotaAddition136.
  for (int k = dc::kQuotaAdditionFirst; k <= dc::kQuotaAdditionLast; ++k) {
    v[slot::kQuotaAddition136 + k - dc::kQuotaAdditionFirst] = c[k];
  }
  v[kResultAdjustment] = c[dc::kResultAdjustment];
}

}  // namespace libratex::tax
