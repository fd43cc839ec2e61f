/*
 * Computes the personal and family minimums and the joint-taxation reduction, then copies them
 * into the liquidation slots. MinimumInputFrom flattens a family snapshot into a MinimumInput: the
 * first person from the declarant's record (or the family record when joint), plus six children
 * and four relatives from the family record. ComputeMinimum adds the first person's amounts, the
 * spouse's when joint, and each counted child and relative at a weight. It then ranks the
 * descendants by birth year and adds the rank amounts, and StoreMinimum writes the result out.
 * Every add goes through an Accumulator bound to the one MinimumResult, state and regional side by
 * side.
 */
#include "tax/minimum.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/money.h"
#include "tax/law2017.h"
#include "tax/liquidation_slots.h"

namespace libratex::tax {
namespace {

// Balearic changes the personal, age and disability figures; together with Madrid it also switches
// the regional descendant table.
constexpr int kBalearic = 4, kMadrid = 12;

bool In(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Only birth years are compared, so anyone born in year - 65 counts as 65 for the whole year. An
// empty birth Date passes both Aged tests, so it is treated as 75 or more. RecentlyAdopted checks
// for an empty date because a blank adoption date must not count.
struct Ages {
  int year;
  bool Aged65(const Date& d) const { return d.year <= year - law::kAge65; }
  bool Aged75(const Date& d) const { return d.year <= year - law::kAge75; }
  bool Under25(const Date& d) const { return d.year > year - law::kDescendantAgeLimit; }
  bool Under3(const Date& d) const { return d.year > year - law::kUnderThreeAge; }
  bool RecentlyAdopted(const Date& d) const {
    return !d.empty() && d.year > year - law::kUnderThreeAge;
  }
};

// A descendant waiting for its rank: birth year and the weight it was counted with.
struct Descendant {
  int year;
  double weight;
};

// Holds a reference to the caller's MinimumResult, which must outlive it; the Balearic flag is
// fixed at construction and picks the regional variant of each amount.
class Accumulator {
 public:
  Accumulator(const MinimumInput& in, MinimumResult& out)
      : balearic_(in.region == kBalearic), out_(out) {}

  // Disability minimum of one person counted with weight w.
  void Disability(char code, double w) {
    // Codes 1 and 2 take the basic amount and 3 and 4 the severe one; codes 2, 3 and 4 also take
    // the assistance amount. Any other code, blank included, adds nothing. Each term is scaled by
    // w and rounded to cents on its own.
    if (In(code, "12")) {
      out_.disabilityState += MulRound2(law::kDisabilityMinimum, w);
      out_.disabilityRegional +=
          MulRound2(balearic_ ? law::kDisabilityMinimumBalearic : law::kDisabilityMinimum, w);
    } else if (In(code, "34")) {
      out_.disabilityState += MulRound2(law::kDisabilitySevereMinimum, w);
      out_.disabilityRegional += MulRound2(
          balearic_ ? law::kDisabilitySevereMinimumBalearic : law::kDisabilitySevereMinimum, w);
    }
    if (In(code, "234")) {
      out_.disabilityState += MulRound2(law::kAssistanceMinimum, w);
      out_.disabilityRegional +=
          MulRound2(balearic_ ? law::kAssistanceMinimumBalearic : law::kAssistanceMinimum, w);
    }
  }
  // Age increments of a person's personal minimum.
  void AgeIncrements(const Ages& ages, const Date& birth) {
    if (ages.Aged65(birth)) {
      out_.personalState += law::kPersonalIncrease65;
      out_.personalRegional +=
          balearic_ ? law::kPersonalIncrease65Balearic : law::kPersonalIncrease65;
    }
    if (ages.Aged75(birth)) {
      out_.personalState += law::kPersonalIncrease75;
      out_.personalRegional +=
          balearic_ ? law::kPersonalIncrease75Balearic : law::kPersonalIncrease75;
    }
  }
  // Descendant amounts have no regional variant here, so the same weighted figure goes to both
  // sides.
  void Descendants(double amount, double w) {
    out_.descendantState += MulRound2(amount, w);
    out_.descendantRegional += MulRound2(amount, w);
  }

 private:
  bool balearic_;
  MinimumResult& out_;
};

// Who may count a child or relative: anyone but "-" in a joint computation;
// in an individual one, the person must live with this declarant or with
// the couple.
bool MayCount(const MinimumInput& in, char con) {
  // In an individual return, a child living with the other spouse's digit is left to that spouse's
  // return.
  return in.joint ? con != '-' : (con == in.declarant || con == '0');
}

}  // namespace

MinimumInput MinimumInputFrom(const FamilySnapshot& family, std::string_view declarants, bool joint,
                              int region) {
  MinimumInput in;
  in.region = region;
  in.joint = joint;
  // Only the first character is used; an empty string gives ' ', which matches no digit and leaves
  // the personal fields at their defaults.
  in.declarant = declarants.empty() ? ' ' : declarants.front();
  const ListaRecord* own =
      joint ? family.FamilyRecord()
            : (in.declarant >= '0' && in.declarant <= '8' ? family.Declarant(in.declarant - '0')
                                                          : nullptr);
  if (own != nullptr) {
    in.DECLANAC = own->DateOf("DECLANAC");
    in.DECLADIS = own->Char("DECLADIS");
    in.CONYUCLA = own->Char("CONYUCLA");
    in.CONYUNAC = own->DateOf("CONYUNAC");
    in.CONYUDIS = own->Char("CONYUDIS");
  }
  const ListaRecord* fam = family.FamilyRecord();
  // Without a family record, no children or relatives are read, but the personal fields already
  // set are kept.
  if (fam == nullptr) return in;
  for (int n = 1; n <= 6; ++n) {
    const std::string p = "HIJO" + std::to_string(n);
    MinimumChild& c = in.children[static_cast<std::size_t>(n - 1)];
    c.CLA = fam->Char(p + "CLA");
    c.FAM = fam->Char(p + "FAM");
    c.DIS = fam->Char(p + "DIS");
    c.CON = fam->Char(p + "CON");
    c.NAC = fam->DateOf(p + "NAC");
    c.ADO = fam->DateOf(p + "ADO");
    c.FAL = fam->DateOf(p + "FAL");
    if (c.CLA == '+') {
      // Child n files as declarant n + 2; a missing return leaves ownBase 0 and ownOBLDEC blank.
      if (const ListaRecord* own_return = family.Declarant(n + 2)) {
        c.ownBase = own_return->Number("BASEGEN") + own_return->Number("BASEESP");
        c.ownOBLDEC = own_return->Char("OBLDEC");
      }
    }
  }
  for (int n = 1; n <= 4; ++n) {
    const std::string p = "OTRO" + std::to_string(n);
    MinimumRelative& r = in.relatives[static_cast<std::size_t>(n - 1)];
    r.present = fam->Text(p + "DNI").find_first_not_of(' ') != std::string::npos;
    r.FAM = fam->Char(p + "FAM");
    r.DIS = fam->Char(p + "DIS");
    r.CON = fam->Char(p + "CON");
    // A one-digit count; a damaged field must not overflow the conversion.
    const double red = fam->Number(p + "RED");
    // Clamping before the cast keeps it defined: 37 gives 9, a NaN gives 0, and negatives are
    // floored to 0 later in ComputeMinimum.
    r.RED = std::isfinite(red) ? static_cast<int>(std::clamp(red, -9.0, 9.0)) : 0;
    r.NAC = fam->DateOf(p + "NAC");
    r.ADO = fam->DateOf(p + "ADO");
    r.FAL = fam->DateOf(p + "FAL");
  }
  return in;
}

MinimumResult ComputeMinimum(const MinimumInput& in) {
  MinimumResult out;
  Accumulator add(in, out);
  const Ages ages{in.year};
  const bool balearic = in.region == kBalearic;

  // Personal minimum and disability of the first person.
  out.personalState = law::kPersonalMinimum;
  // The first person always gets the personal minimum, the age increments and the disability
  // amount at weight 1.
  out.personalRegional = balearic ? law::kPersonalMinimumBalearic : law::kPersonalMinimum;
  add.AgeIncrements(ages, in.DECLANAC);
  add.Disability(in.DECLADIS, 1);

  // The couple's joint return also carries the spouse's increments; a
  // single parent's joint return has the smaller reduction.
  if (in.joint) {
    // Any CONYUCLA other than ' ' or '+' gives no reduction and no spouse amounts.
    if (in.CONYUCLA == ' ') {
      out.jointReduction = law::kJointReductionSingleParent;
    } else if (in.CONYUCLA == '+') {
      out.jointReduction = law::kJointReductionCouple;
      add.AgeIncrements(ages, in.CONYUNAC);
      add.Disability(in.CONYUDIS, 1);
    }
  }
  // MPART is the share that one spouse's individual return counts for someone living with both
  // spouses ('0').
  out.MPART = in.joint ? 1.0 : 0.50;

  // A child's own return carries no family minimums.
  if (!in.joint && in.declarant != '1' && in.declarant != '2') return out;

  // Living descendants are collected here in reading order, children before relatives, because
  // their rank depends on birth order across both loops.
  std::vector<Descendant> list;
  for (const MinimumChild& c : in.children) {
    if (c.CLA == ' ') continue;
    // Only a filing child has an own base and obligation; a non-filing child counts with base 0.
    const double base = c.CLA == '+' ? c.ownBase : 0;
    const char obliged = c.CLA == '+' ? c.ownOBLDEC : ' ';
    // A child living with unmarried parents means the household is not a
    // single-parent one.
    if (In(c.FAM, "34") && out.jointReduction == law::kJointReductionSingleParent)
      out.jointReduction = 0;
    // The single-parent check above runs before MayCount, so even a child not counted here cancels
    // the reduction.
    if (!MayCount(in, c.CON)) continue;
    double w;
    // Codes 3, 4, 6 and 7 split the child between parents. A joint return counts half, or all when
    // the child's own base exceeds kDependantReturnLimit. An individual return counts half only
    // for a child living with this declarant, else 0, which the w > 0 test below skips. Other
    // codes count fully when joint or living with the declarant, and MPART when living with the
    // couple.
    if (In(c.FAM, "3467")) {
      if (in.joint) {
        w = base > law::kDependantReturnLimit ? 1.0 : 0.50;
      } else {
        w = c.CON == in.declarant ? 0.50 : 0.0;
      }
    } else {
      w = (in.joint || c.CON == in.declarant) ? 1.0 : out.MPART;
    }
    // Any disability code 1 to 4 lifts the under-25 limit. In the tests a base of 8000 passes and
    // 8000.01 does not.
    const bool gives = base <= law::kDependantIncomeLimit && (obliged != '+' || in.joint) &&
                       (ages.Under25(c.NAC) || In(c.DIS, "1234")) && w > 0;
    if (!gives) continue;
    // A child who died in the year takes the flat deceased amount and stays out of the ranking, so
    // later children keep their ranks.
    if (c.FAL.empty()) {
      list.push_back({c.NAC.year, w});
    } else {
      add.Descendants(law::kDeceasedDescendantMinimum, w);
    }
    // The under-three increase comes on top of the ranked or deceased amount, by birth or by an
    // adoption within three years.
    if (ages.Under3(c.NAC) || ages.RecentlyAdopted(c.ADO))
      add.Descendants(law::kUnderThreeIncrease, w);
    add.Disability(c.DIS, w);
  }

  for (const MinimumRelative& r : in.relatives) {
    if (!r.present) continue;
    // RED other taxpayers share the relative, so weights are divided by 1 + RED; for example, a
    // joint return with RED 2 gives w = 1/3.
    const int red = std::max(r.RED, 0);
    if (!MayCount(in, r.CON)) continue;
    const bool shared_family = In(r.FAM, "3467");
    double w;
    // A relative living with this declarant in a shared family gets a flat 0.50, not divided by
    // RED. One living with the couple in an individual return gets MPART / (1 + RED), e.g. 0.50 /
    // 3.
    if (in.joint || (r.CON == in.declarant && !shared_family)) {
      w = 1.0 / (1 + red);
    } else if (r.CON == in.declarant) {
      w = 0.50;
    } else {
      w = out.MPART / (1 + red);
    }
    // Codes 0 to 4, 6 and 7 are descendant relatives and join the children's ranking. For them,
    // only disability 1 to 3 lifts the age limit. Code 5 is an ascendant, counted from 65 or with
    // any disability, plus the 75 increase.
    if (In(r.FAM, "0123467")) {
      if (ages.Under25(r.NAC) || In(r.DIS, "123")) {
        if (r.FAL.empty()) {
          list.push_back({r.NAC.year, w});
        } else {
          add.Descendants(law::kDeceasedDescendantMinimum, w);
        }
      }
      if (ages.Under3(r.NAC) || ages.RecentlyAdopted(r.ADO))
        add.Descendants(law::kUnderThreeIncrease, w);
    } else if (r.FAM == '5') {
      if (ages.Aged65(r.NAC) || In(r.DIS, "1234")) {
        out.ascendantState += MulRound2(law::kAscendantMinimum, w);
        out.ascendantRegional += MulRound2(law::kAscendantMinimum, w);
      }
      if (ages.Aged75(r.NAC)) {
        out.ascendantState += MulRound2(law::kAscendantIncrease75, w);
        out.ascendantRegional += MulRound2(law::kAscendantIncrease75, w);
      }
    }
    // Disability is added for every counted relative, whatever the family code, at the same
    // weight.
    add.Disability(r.DIS, w);
  }

  // Descendants by order of birth, oldest first.  Those born in the same
  // year share the weight of the first of them in the list.
  std::vector<Descendant> ordered = list;
  // stable_sort keeps the reading order among equal years.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Descendant& a, const Descendant& b) { return a.year < b.year; });
  // The state side always uses the plain descendant table.
  const bool raised = in.region == kBalearic || in.region == kMadrid;
  for (std::size_t k = 0; k < ordered.size(); ++k) {
    // The rank is capped at 3, so the fourth and every later descendant take the last table entry.
    const std::size_t rank = std::min<std::size_t>(k, 3);
    double w = ordered[k].weight;
    // The weight comes from the first unsorted entry of the same year, so twins counted at 1 and
    // 0.50 both count at 1.
    for (const Descendant& d : list) {
      if (d.year == ordered[k].year) {
        w = d.weight;
        break;
      }
    }
    out.descendantState += MulRound2(law::kDescendantMinimum[rank], w);
    out.descendantRegional +=
        MulRound2((raised ? law::kDescendantMinimumRaised : law::kDescendantMinimum)[rank], w);
  }

  // Sums of cent figures, cleaned of binary noise.
  for (double* v : {&out.personalState, &out.personalRegional, &out.descendantState,
                    &out.descendantRegional, &out.ascendantState, &out.ascendantRegional,
                    &out.disabilityState, &out.disabilityRegional}) {
    *v = Round2(*v);
  }
  return out;
}

// Regional descendant, ascendant and disability amounts go to the slot:: names. Slots not listed
// here keep whatever liq already holds.
void StoreMinimum(const MinimumResult& m, Liquidation& liq) {
  liq.A_LIQUI[kPersonalMinimumState] = m.personalState;
  liq.A_LIQUI[kPersonalMinimumRegional] = m.personalRegional;
  liq.A_LIQUI[kDescendantMinimumState] = m.descendantState;
  liq.A_LIQUI[slot::kDescendantMinimumRegional] = m.descendantRegional;
  liq.A_LIQUI[kAscendantMinimumState] = m.ascendantState;
  liq.A_LIQUI[slot::kAscendantMinimumRegional] = m.ascendantRegional;
  liq.A_LIQUI[kDisabilityMinimumState] = m.disabilityState;
  liq.A_LIQUI[slot::kDisabilityMinimumRegional] = m.disabilityRegional;
  liq.A_LIQUI[kJointReductionClaimed] = m.jointReduction;
  liq.MPART = m.MPART;
}

}  // namespace libratex::tax
