/*
 * Computes the income-tax and wealth-tax returns of one family and writes their results back into
 * the family's declarant records. Each tax runs in two passes over the declarant digits of the
 * menu value. The first pass stores what later steps read: the income bases before any
 * liquidation, or each declarant's wealth bases and their family sums. The second pass liquidates
 * from those stored figures and stores its own results. Because of this, later computations, such
 * as the wealth limit reading PATGENER and PATCUOTR, find the figures in the record as if they
 * came from the table.
 */
#include "tax/finishing.h"

#include <string_view>

#include "base/money.h"
#include "tax/base_stage.h"
#include "tax/liquidation.h"
#include "tax/liquidation_slots.h"

namespace libratex::tax {
namespace {

StoredField Text(const char* name, std::string value) { return {name, true, std::move(value), 0}; }
// Numbers are rounded to two decimals when stored, so every sum built from stored fields adds
// rounded amounts.
StoredField Number(const char* name, double value) { return {name, false, {}, Round2(value)}; }

std::vector<StoredField> BaseStageFields(const Liquidation& liq) {
  const auto& v = liq.A_LIQUI;
  return {
      Text("TIPDECLAR", std::string(1, liq.MCLADEC)),
      Text("RENIMPRES", "- "),
      Text("OBLDEC", std::string(1, liq.MOBLDEC)),
      Number("BASEREN", v[kGeneralIncome]),
      // Without the other general gains of slot 182.
      Number("GANAGEN", v[kGeneralGainsF2] + v[kGeneralGainsF4] - v[kGeneralLosses]),
      Number("BASEGEN", v[kGeneralTaxableBase]),
      Number("ANUHIJOS", v[kChildAnnuities]),
      Number("REDULIM", v[kProtectedAssetsReduction] + v[kWelfareReduction] +
                            v[kSpouseWelfareReduction] + v[kDisabledWelfareReduction]),
      Number("REDULIQ", v[kSportsmenReduction]),
      Number("GANAESP", v[kSavingsGains] - v[kSavingsLosses]),
      Number("BASEESP", v[kSavingsTaxableBase]),
      Number("RETENCION", v[kPaymentsOnAccount]),
      Number("PENSIEXE", v[kRegionalMark]),
  };
}

std::vector<StoredField> LiquidationFields(const Liquidation& liq, bool joint) {
  const auto& v = liq.A_LIQUI;
  std::vector<StoredField> f = {
      Number("TIPOMED", liq.MTIPMEDA),
      Number("CUOTAREN", v[kFullQuota]),
      Number("CUOTALIQ", v[kLiquidQuota]),
      Number("CUOTA", ReturnQuota(liq)),
      Number("PATGENER", v[kGeneralTaxableBase] + v[kSavingsTaxableBase]),
      // The full quota once more, for the wealth-tax limit.
      Number("PATCUOTR", v[kStateQuotaAnnuities] + v[kRegionalQuotaAnnuities] +
                             v[kStateQuotaGeneral] + v[kRegionalQuotaGeneral] -
                             v[kStateQuotaOnMinimum] - v[kRegionalQuotaOnMinimum] +
                             v[kStateQuotaSavings] - v[slot::kStateSavingsQuotaOnMinimum] +
                             v[kRegionalQuotaSavings] - v[slot::kRegionalSavingsQuotaOnMinimum]),
  };
  // Only the joint return carries CUOTAEFE, and it is always stored as 0.
  if (joint) f.push_back(Number("CUOTAEFE", 0));
  return f;
}

// Puts the fields into the working copy of the record, so that the returns
// computed later read them as if from the table.
void Remember(ListaRecord* record, const std::vector<StoredField>& fields) {
  // A digit without a declarant record stores nothing; its second-pass reads then fall back to 0.
  if (record == nullptr) return;
  for (const StoredField& f : fields) {
    if (f.isText) {
      record->SetText(f.name, f.text);
    } else {
      record->SetNumber(f.name, f.number);
    }
  }
}

int ChildCount(const ListaRecord* fam) {
  if (fam == nullptr) return 0;
  int n = 0;
  for (int k = 1; k <= 6; ++k) {
    // Counts the six child slots by their class character: a slot counts whenever its character is
    // anything but a blank.
    if (fam->Char("HIJO" + std::to_string(k) + "CLA") != ' ') ++n;
  }
  return n;
}

// A number field of the declaration `r`'s stored fields (0 when absent).
double ResultField(const DeclarationResult& r, std::string_view name) {
  // Base fields are searched before liquidation fields, and text fields are skipped, so the first
  // numeric field with that name wins.
  for (const auto* fields : {&r.baseFields, &r.liquidationFields}) {
    for (const StoredField& f : *fields) {
      if (!f.isText && name == f.name) return f.number;
    }
  }
  return 0;
}

// The income-tax figures the wealth limit of declarant `d` reads: his own
// return's, or the joint return's when the family chose to file jointly.
WealthIncomeFigures IncomeFiguresFor(const FinishResult& income, char ELEDECLAR, int d,
                                     double family_BASEPAT, double family_CUOTAPAT) {
  WealthIncomeFigures f;
  f.ELEDECLAR = ELEDECLAR;
  // ELEDECLAR 'C' selects the joint declaration (DECLANUM 0); any other value selects the
  // declarant's own return by number. Only the first match is read.
  const bool joint = ELEDECLAR == 'C';
  for (const DeclarationResult& r : income.declarations) {
    if (r.joint != joint || (!joint && r.DECLANUM != d)) continue;
    f.PATGENER = ResultField(r, "PATGENER");
    f.PATCUOTR = ResultField(r, "PATCUOTR");
    break;
  }
  // The family's wealth sums are passed only for a joint filing; otherwise they stay at their
  // defaults.
  if (joint) {
    f.family_BASEPAT = family_BASEPAT;
    f.family_CUOTAPAT = family_CUOTAPAT;
  }
  return f;
}

}  // namespace

WealthFinishResult FinishWealthTax(FamilySnapshot& family, const FinishResult& income,
                                   const TaxYearParams& params) {
  WealthFinishResult out;
  out.RENTANUM = family.RENTANUM;
  const std::string S = family.MenuVal();
  const ListaRecord* fam = family.FamilyRecord();
  const char MDECLAEXT = fam != nullptr ? fam->Char("DECLAEXT") : ' ';
  const char ELEDECLAR = fam != nullptr ? fam->Char("ELEDECLAR") : ' ';

  // First pass: bases, full quota and obligation of each declarant, and
  // their sums, which the joint limit of the second pass shares out.
  for (const char digit : S) {
    WealthDeclarantResult r;
    // Menu digits are single characters, so declarant numbers run from 0 to 9.
    r.DECLANUM = digit - '0';
    r.digits = std::string(1, digit);
    F_REDCALPA(family, r.digits, MDECLAEXT, r.liq, r.values, params);
    r.PATOBLIG = r.values.MOBLDEC;
    Remember(family.MutableDeclarant(r.DECLANUM),
             {Number("BASEPAT", r.values.MBASLIQ), Text("PATOBLIG", std::string(1, r.PATOBLIG)),
              Number("CUOTAPAT", r.values.MCUOINT), Number("IMPOPAT", r.values.MBASIMP)});
    // Each running sum is rounded after every addition. These sums are the family totals the
    // second pass shares out.
    out.BASEPAT = Round2(out.BASEPAT + r.values.MBASLIQ);
    out.CUOTAPAT = Round2(out.CUOTAPAT + r.values.MCUOINT);
    out.IMPOPAT = Round2(out.IMPOPAT + r.values.MBASIMP);
    out.declarants.push_back(std::move(r));
  }
  out.familyFields = {Number("BASEPAT", out.BASEPAT), Number("CUOTAPAT", out.CUOTAPAT),
                      Number("IMPOPAT", out.IMPOPAT)};
  // The family totals go into record 0, the same record the joint income return uses.
  Remember(family.MutableDeclarant(0), out.familyFields);

  // Second pass: the quota to pay from the figures as stored, in the
  // region the first pass found for the declarant.  A digit without a
  // record stored nothing, so it reads back nothing.
  for (WealthDeclarantResult& r : out.declarants) {
    const ListaRecord* own = family.Declarant(r.DECLANUM);
    // Reads back the stored figures rather than the first pass's values, so the quota is computed
    // from the rounded figures in the record.
    r.values.MBASLIQ = own != nullptr ? own->Number("BASEPAT") : 0;
    r.values.MCUOINT = own != nullptr ? own->Number("CUOTAPAT") : 0;
    r.values.MBASIMP = own != nullptr ? own->Number("IMPOPAT") : 0;
    // Obligation is reset before F_PATINGRE; only a '+' it returns raises PATOBLIG, and the first
    // pass's '+' is never lowered.
    r.values.MOBLDEC = '-';
    F_PATINGRE(family, r.DECLANUM, MDECLAEXT,
               IncomeFiguresFor(income, ELEDECLAR, r.DECLANUM, out.BASEPAT, out.CUOTAPAT),
               r.values);
    if (r.values.MOBLDEC == '+') r.PATOBLIG = '+';
    // MTOTCUO sums MCUOING, the quota to pay, not the full quota MCUOINT stored in CUOTAPAT.
    out.MTOTCUO = Round2(out.MTOTCUO + r.values.MCUOING);
    r.fields = {Number("BASEPAT", r.values.MBASLIQ), Text("PATOBLIG", std::string(1, r.PATOBLIG)),
                Number("CUOTAPAT", r.values.MCUOINT), Number("IMPOPAT", r.values.MBASIMP),
                Text("PATIMPRES", "- ")};
    Remember(family.MutableDeclarant(r.DECLANUM), r.fields);
  }
  return out;
}

namespace {

FinishResult Finish(FamilySnapshot& family, const TaxYearParams& params, ReductionsMode mode) {
  FinishResult out;
  out.RENTANUM = family.RENTANUM;
  const std::string S = family.MenuVal();
  const int persons = static_cast<int>(S.size());
  const ListaRecord* fam = family.FamilyRecord();
  // MDIAS is the share of the tax period given by DIAS; it is left unset when there is no family
  // record or the period has no days.
  if (fam != nullptr && params.PeriodDays() > 0) {
    out.MDIAS = fam->Number("DIAS") / static_cast<double>(params.PeriodDays());
  }

  // Values carried from the first pass to the second, per declarant.
  PersonVector A_DIVI, A_ECON;
  // Indexed by position 1..persons in the menu value, not by declarant digit.
  A_DIVI.Reset(persons);
  A_ECON.Reset(persons);

  // First pass: every declarant's bases, stored before any liquidation so
  // that a parent's minimum sees his children's own bases.
  for (int pos = 1; pos <= persons; ++pos) {
    const std::string d(1, S[static_cast<std::size_t>(pos - 1)]);
    Liquidation liq;
    F_REDCALRE(family, d, liq);
    // Any declarant with a digit above '2' who is not obliged ('+') marks the whole result.
    if (d[0] > '2' && liq.MOBLDEC != '+') out.childNotObliged = true;
    Remember(family.MutableDeclarant(d[0] - '0'), BaseStageFields(liq));
    // The first pass finishes storing every declarant's base fields before any second-pass
    // liquidation runs.
    A_DIVI[pos] = liq.A_LIQUI[slot::kCarriedFirstPass];
    A_ECON[pos] = Round2(liq.A_LIQUI[kDirectActivityNet] + liq.A_LIQUI[kObjectiveActivityNet] +
                         liq.A_LIQUI[kAgriculturalNet] + liq.A_LIQUI[kAttributedActivityIncome]);
  }

  // Second pass: the liquidation of each declarant.
  for (int pos = 1; pos <= persons; ++pos) {
    const std::string d(1, S[static_cast<std::size_t>(pos - 1)]);
    DeclarationResult r;
    r.DECLANUM = d[0] - '0';
    r.declarants = d;
    // Bases are computed again here because F_CALCUDED needs a fresh liquidation. It is given the
    // first pass's carried amounts for this declarant alone; the whole vectors are attached
    // afterwards.
    F_REDCALRE(family, d, r.liq);
    r.baseFields = BaseStageFields(r.liq);
    r.liq.A_LIQUI[slot::kCarriedFirstPass] = A_DIVI[pos];
    r.liq.A_LIQUI[kCarriedActivityNet] = A_ECON[pos];
    F_CALCUDED(family, d, false, mode, r.liq);
    r.liq.A_DIVI = A_DIVI;
    r.liq.A_ECON = A_ECON;
    r.quota = ReturnQuota(r.liq);
    // Only the individual quotas add to MTOTCUO; the joint return's quota below is kept apart.
    out.MTOTCUO = Round2(out.MTOTCUO + r.quota);
    r.liquidationFields = LiquidationFields(r.liq, false);
    Remember(family.MutableDeclarant(r.DECLANUM), r.liquidationFields);
    out.declarations.push_back(std::move(r));
  }

  const char spouse = fam != nullptr ? fam->Char("CONYUCLA") : ' ';
  const int children = ChildCount(fam);
  out.showsTotals = spouse == '+' || children > 0;
  // The joint return is computed when the spouse class is '+', or when there are children and the
  // spouse class is blank. With children and any other spouse class, the totals are shown but no
  // joint return is computed.
  out.hasJoint = spouse == '+' || (children > 0 && spouse == ' ');
  if (out.hasJoint) {
    DeclarationResult r;
    r.DECLANUM = 0;
    r.declarants = S;
    r.joint = true;
    // The joint return covers every digit of S at once. Its carried activity net is zeroed, and
    // the first-pass carried amount is not set.
    F_REDCALRE(family, S, r.liq);
    r.baseFields = BaseStageFields(r.liq);
    Remember(family.MutableDeclarant(0), r.baseFields);
    r.liq.A_LIQUI[kCarriedActivityNet] = 0;
    F_CALCUDED(family, S, true, mode, r.liq);
    r.quota = ReturnQuota(r.liq);
    r.liquidationFields = LiquidationFields(r.liq, true);
    Remember(family.MutableDeclarant(0), r.liquidationFields);
    out.declarations.push_back(std::move(r));
  }
  return out;
}

}  // namespace

FinishResult FinishIncomeTax(FamilySnapshot& family, const TaxYearParams& params) {
  // The two entry points differ only in the ReductionsMode passed on to F_CALCUDED.
  return Finish(family, params, ReductionsMode::kFromStoredFields);
}

FinishResult ReviewIncomeTax(FamilySnapshot& family, const TaxYearParams& params) {
  return Finish(family, params, ReductionsMode::kFromBaseStage);
}

}  // namespace libratex::tax
