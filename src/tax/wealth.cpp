#include "tax/wealth.h"

#include <algorithm>

#include "base/money.h"
#include "tax/accumulate.h"
#include "tax/wealth_scales.h"

namespace libratex::tax {
namespace {

// The 2017 wealth-tax figures beyond the tax-year parameters.  "Ley" is
// Ley 19/1991 of the wealth tax; the regional figures are the ones each
// region's own law set for the year.
//
// Ley art. 4.Nueve: the habitual dwelling is exempt up to 300000.
constexpr double kDwellingExemptCap = 300000;
// Exempt minimum of a liability on the assets in Spain only (Ley art. 28.2).
constexpr double kRealLiabilityMinimum = 700000;
// Exempt minimums of the regions that set their own.
constexpr double kAragonMinimum = 400000;
constexpr double kCataloniaMinimum = 500000;
constexpr double kExtremaduraMinimum = 500000;
constexpr double kExtremaduraMinimumDisabled = 600000;
constexpr double kExtremaduraMinimumSevere = 800000;
constexpr double kValenciaMinimum = 600000;
constexpr double kValenciaMinimumSevere = 1000000;
// Ley art. 31: income tax and wealth tax together may not pass 60 % of the
// income-tax base, and the reduction that brings them down may not take
// more than 80 % of the wealth quota.
constexpr double kJointLimitShare = 60;  // percent
constexpr double kLimitReductionCap = 0.80;
// Ley art. 33.2: the share of the quota on assets in Ceuta and Melilla is
// reduced by 75 %.
constexpr double kCeutaMelillaShare = 0.75;
// Regional bonuses on the share of the quota of the assets that carry one.
constexpr double kAsturiasCataloniaBonus = 0.99;
constexpr double kValenciaBonus = 0.9999;

// Region codes the wealth computation treats apart.
constexpr int kAragon = 2;
constexpr int kAsturias = 3;
constexpr int kCatalonia = 9;
constexpr int kExtremadura = 10;
constexpr int kMadrid = 12;
constexpr int kValencia = 17;

// Adds an already rounded term to a slot, keeping the running sum at cents.
void Add(SlotVector<24>& v, int slot, double term) { v[slot] = Round2(v[slot] + term); }

double ExemptMinimum(char MDECLAEXT, int region, char disability, const TaxYearParams& params) {
  if (IsRealWealthLiability(MDECLAEXT)) return kRealLiabilityMinimum;
  switch (region) {
    case kAragon:
      return kAragonMinimum;
    case kCatalonia:
      return kCataloniaMinimum;
    case kExtremadura:
      if (disability == '3') return kExtremaduraMinimumSevere;
      if (disability == '1' || disability == '2') return kExtremaduraMinimumDisabled;
      return kExtremaduraMinimum;
    case kValencia:
      return disability == '3' ? kValenciaMinimumSevere : kValenciaMinimum;
    default:
      return params.MPATDEDGEN;
  }
}

// a x b / c rounded to cents, or 0 when c is 0.
double ShareOf(double a, double b, double c) { return c == 0 ? 0 : Round2(a * b / c); }

// The bonus of a share of the quota: the share of `bonified` in the taxable
// base, at `rate`, never more than the whole quota at that rate.
double ShareBonus(double bonified, double MBASIMP, double MCUOMIN, double rate) {
  if (!(MBASIMP > 0)) return 0;
  const double on_share = Round2(Round2(bonified / MBASIMP * MCUOMIN) * rate);
  return std::min(on_share, Round2(MCUOMIN * rate));
}

}  // namespace

bool IsRealWealthLiability(char MDECLAEXT) {
  return MDECLAEXT == '+' || MDECLAEXT == '1' || MDECLAEXT == '3';
}

bool F_REDCALPA(const FamilySnapshot& family, std::string_view declarants, char MDECLAEXT,
                Liquidation& liq, WealthValues& out, const TaxYearParams& params) {
  out = WealthValues{};
  liq.A_LIQUIPAT.Clear();
  liq.A_CLAVE.Clear();
  liq.A_PAGINAPA.Clear();

  double dwelling = 0;
  const std::vector<ElementRecord>& items = family.elements;
  ForEachDeclarantPass(
      family, declarants,
      [&](std::size_t first, std::size_t last, double weight, int, const ListaRecord* declarant) {
        // The declarant's data is read from his record; a "0" in the string
        // stands on the family record, which carries none.
        if (declarant != nullptr && declarant->DECLANUM() != 0) {
          out.MBIENEXTR = declarant->Number("BIENEXTR");
          const int region = static_cast<int>(declarant->Number("COMUNIDAD"));
          out.MCATALAN = (region >= 1 && region <= 17) ? region : 0;
          out.disability = declarant->Char("DECLADIS");
        }
        for (std::size_t i = first; i < last; ++i) {
          const ElementRecord& item = items[i];
          const int slot = WealthKeySlot(item.CLAVE);
          if (slot == 0) continue;
          const double value = MulRound2(item.VALOR, weight);
          Add(liq.A_LIQUIPAT, slot, value);
          liq.A_CLAVE[slot] = 1;
          if (slot == 1 && item.TextAt(2) == 'H') dwelling = Round2(dwelling + value);
        }
      });

  SetWealthPageFlags(liq);
  auto& L = liq.A_LIQUIPAT;
  out.dwelling_exempt = std::min(dwelling, kDwellingExemptCap);
  L[1] = Round2(L[1] - out.dwelling_exempt);
  // Slots 5 (C3) and 13 (F5) are exempt assets: they count for the
  // obligation only, as does slot 24 (F6) which is outside 1..22.
  out.MTOTBIE = Round2(L.Sum(1, 22) - L[5] - L[13]);
  out.MBASIMP = Round2(out.MTOTBIE - L[kWealthKeyDebts]);
  const double gross = Round2(out.MTOTBIE + out.dwelling_exempt + L[5] + L[13] + L[24]);
  if (gross > params.MPATOBLBIE) out.MOBLDEC = '+';
  out.MDEDGEN = ExemptMinimum(MDECLAEXT, out.MCATALAN, out.disability, params);
  out.MBASLIQ = std::max(0.0, Round2(out.MBASIMP - out.MDEDGEN));

  // Assets abroad raise the rate but not the base: the scale runs on both
  // and its average rate, cut to four decimals of a unit, is applied to the
  // Spanish base alone.
  const double with_abroad = Round2(out.MBASLIQ + out.MBIENEXTR);
  out.scale_line = ApplyBrackets(WealthScaleTable(out.MCATALAN), with_abroad);
  out.MCUOINT = out.scale_line.quota;
  if (out.MBIENEXTR > 0 && with_abroad > 0) {
    // Cut as the decimal figure it stands for: 0.0029 x 10000 must give 29,
    // not the 28 of its binary neighbour.
    const double ratio = TruncTo(out.MCUOINT / with_abroad * 10000, 0);
    out.MCUOINT = Round2(out.MBASLIQ * ratio / 10000);
  }
  return true;
}

bool F_PATINGRE(const FamilySnapshot& family, int declarant, char MDECLAEXT,
                const WealthIncomeFigures& income, WealthValues& v) {
  v.MTIPMED = v.MDEDEXT = v.MDEDCEU = v.MLIMIRP = v.MSUMCUO = v.MDEDEXC = 0;
  v.MDEDLIM = v.MDEDEFE = v.MCUOEFE = v.MCUOMIN = v.MCUOBONIF = v.MCUOING = 0;

  if (IsRealWealthLiability(MDECLAEXT)) {
    v.MCUOING = v.MCUOINT;
    if (v.MCUOING > 0) v.MOBLDEC = '+';
    return true;
  }
  static const ListaRecord kNone;
  const ListaRecord* own = family.Declarant(declarant);
  const ListaRecord& r = own != nullptr ? *own : kNone;

  v.MTIPMED = ShareOf(v.MCUOINT, 100, v.MBASLIQ);
  v.MDEDEXT = std::min(r.Number("CUOTAEXT"), Round2(r.Number("BASEEXT") * v.MTIPMED / 100));
  v.MDEDCEU = Round2(ShareOf(r.Number("BASECEU"), v.MCUOINT, v.MBASLIQ) * kCeutaMelillaShare);

  const bool joint = income.ELEDECLAR == 'C';
  double productive = 0;
  double limited = 0;  // the quota whose 80 % the reduction may take at most
  if (joint) {
    double unproductive = 0;
    for (const ListaRecord& rec : family.lista) unproductive += rec.Number("BASENO");
    unproductive = Round2(unproductive);
    productive = ShareOf(income.family_BASEPAT - unproductive, income.family_CUOTAPAT,
                         income.family_BASEPAT);
    limited = income.family_CUOTAPAT;
  } else {
    productive = ShareOf(v.MBASLIQ - r.Number("BASENO"), v.MCUOINT, v.MBASLIQ);
    limited = v.MCUOINT;
  }
  v.MSUMCUO = Round2(income.PATCUOTR - r.Number("CUOAHORRO") + productive);
  v.MLIMIRP =
      std::max(0.0, Round2((income.PATGENER + r.Number("PATDIVIR") - r.Number("BASAHORRO")) *
                           kJointLimitShare / 100));
  v.MDEDLIM = Round2(limited * kLimitReductionCap);
  if (v.MLIMIRP >= v.MSUMCUO) {
    v.MCUOEFE = v.MCUOINT;
  } else {
    v.MDEDEXC = income.ELEDECLAR == ' ' ? 0 : std::max(0.0, Round2(v.MSUMCUO - v.MLIMIRP));
    v.MDEDEFE = std::min(v.MDEDEXC, v.MDEDLIM);
    if (joint) v.MDEDEFE = ShareOf(v.MDEDEFE, v.MCUOINT, income.family_CUOTAPAT);
    v.MCUOEFE = Round2(v.MCUOINT - v.MDEDEFE);
  }
  v.MDEDCEU = std::min(v.MDEDCEU, Round2(v.MCUOEFE * kCeutaMelillaShare));
  v.MCUOING = std::max(0.0, Round2(v.MCUOEFE - v.MDEDEXT - v.MDEDCEU));
  v.MCUOMIN = v.MCUOING;

  switch (v.MCATALAN) {
    case kMadrid:
      v.MCUOBONIF = v.MCUOING;
      break;
    case kValencia:
      v.MCUOBONIF = ShareBonus(r.Number("BIENVAL"), v.MBASIMP, v.MCUOMIN, kValenciaBonus);
      break;
    case kCatalonia:
    case kAsturias:
      v.MCUOBONIF = ShareBonus(r.Number("BIENCAT"), v.MBASIMP, v.MCUOMIN, kAsturiasCataloniaBonus);
      break;
    default:
      break;
  }
  v.MCUOING = std::max(0.0, Round2(v.MCUOING - v.MCUOBONIF));
  if (v.MCUOING > 0) v.MOBLDEC = '+';
  return true;
}

}  // namespace libratex::tax
