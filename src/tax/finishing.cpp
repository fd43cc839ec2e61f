#include "tax/finishing.h"

#include "base/money.h"
#include "tax/base_stage.h"
#include "tax/liquidation.h"
#include "tax/liquidation_slots.h"

namespace libratex::tax {
namespace {

StoredField Text(const char* name, std::string value) { return {name, true, std::move(value), 0}; }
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
  if (joint) f.push_back(Number("CUOTAEFE", 0));
  return f;
}

// Puts the fields into the working copy of the record, so that the returns
// computed later read them as if from the table.
void Remember(ListaRecord* record, const std::vector<StoredField>& fields) {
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
    if (fam->Char("HIJO" + std::to_string(k) + "CLA") != ' ') ++n;
  }
  return n;
}

}  // namespace

FinishResult FinishIncomeTax(FamilySnapshot& family, const TaxYearParams& params) {
  FinishResult out;
  out.RENTANUM = family.RENTANUM;
  const std::string S = family.MenuVal();
  const int persons = static_cast<int>(S.size());
  const ListaRecord* fam = family.FamilyRecord();
  if (fam != nullptr && params.PeriodDays() > 0) {
    out.MDIAS = fam->Number("DIAS") / static_cast<double>(params.PeriodDays());
  }

  // Values carried from the first pass to the second, per declarant.
  PersonVector A_DIVI, A_ECON;
  A_DIVI.Reset(persons);
  A_ECON.Reset(persons);

  // First pass: every declarant's bases, stored before any liquidation so
  // that a parent's minimum sees his children's own bases.
  for (int pos = 1; pos <= persons; ++pos) {
    const std::string d(1, S[static_cast<std::size_t>(pos - 1)]);
    Liquidation liq;
    F_REDCALRE(family, d, liq);
    if (d[0] > '2' && liq.MOBLDEC != '+') out.childNotObliged = true;
    Remember(family.MutableDeclarant(d[0] - '0'), BaseStageFields(liq));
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
    F_REDCALRE(family, d, r.liq);
    r.baseFields = BaseStageFields(r.liq);
    r.liq.A_LIQUI[slot::kCarriedFirstPass] = A_DIVI[pos];
    r.liq.A_LIQUI[kCarriedActivityNet] = A_ECON[pos];
    F_CALCUDED(family, d, false, ReductionsMode::kFromStoredFields, r.liq);
    r.liq.A_DIVI = A_DIVI;
    r.liq.A_ECON = A_ECON;
    r.quota = ReturnQuota(r.liq);
    out.MTOTCUO = Round2(out.MTOTCUO + r.quota);
    r.liquidationFields = LiquidationFields(r.liq, false);
    Remember(family.MutableDeclarant(r.DECLANUM), r.liquidationFields);
    out.declarations.push_back(std::move(r));
  }

  const char spouse = fam != nullptr ? fam->Char("CONYUCLA") : ' ';
  const int children = ChildCount(fam);
  out.showsTotals = spouse == '+' || children > 0;
  out.hasJoint = spouse == '+' || (children > 0 && spouse == ' ');
  if (out.hasJoint) {
    DeclarationResult r;
    r.DECLANUM = 0;
    r.declarants = S;
    r.joint = true;
    F_REDCALRE(family, S, r.liq);
    r.baseFields = BaseStageFields(r.liq);
    Remember(family.MutableDeclarant(0), r.baseFields);
    r.liq.A_LIQUI[kCarriedActivityNet] = 0;
    F_CALCUDED(family, S, true, ReductionsMode::kFromStoredFields, r.liq);
    r.quota = ReturnQuota(r.liq);
    r.liquidationFields = LiquidationFields(r.liq, true);
    Remember(family.MutableDeclarant(0), r.liquidationFields);
    out.declarations.push_back(std::move(r));
  }
  return out;
}

}  // namespace libratex::tax
