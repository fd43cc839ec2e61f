// How an applied welfare reduction is shared between the (at most two)
// persons who contributed, kind by kind, for the pension-plan pages.
#pragma once

#include <string_view>

#include "tax/snapshot.h"
#include "tax/vectors.h"

namespace libratex::tax {

// The four reductions the pages break down by person.
enum class Variant {
  kGeneral,          // own and employer plans, dependency insurance: slot 30
  kDisabled,         // plans for disabled persons: slot 31
  kProtectedWealth,  // protected wealth of disabled persons: slot 165
  kSportsmen,        // mutual funds of professional sportsmen: slot 149
};

// The eight amounts given: entries 1, 7, 2, 5 are the first person's kinds in
// order, 3, 8, 4, 6 the second's (variants with two kinds use 1/3 and 2/4).
using Provision = SlotVector<8>;

// Declarant indexes of the first and second persons whose contributions of
// `variant` are not all zero (0 when there is no such person).
struct ApportionPersons {
  int first = 0;
  int second = 0;
};
ApportionPersons PersonsOf(const Liquidation& liq, Variant variant);

// One kind of contribution of a variant: the sum of up to two per-declarant
// arrays, and the entries of Provision it fills for each person.
struct ApportionKind {
  const PersonVector Liquidation::*parts[2];
  int first_entry;
  int second_entry;
};

// A person's contribution of kind number `kind` (0-based, in the variant's
// order; 0 outside it) for declarant index `person`.
double Contribution(const Liquidation& liq, Variant variant, int kind, int person);
// Number of kinds of the variant, and the kind itself.
int KindCount(Variant variant);
const ApportionKind& KindOf(Variant variant, int kind);
// The A_LIQUI slot holding the applied reduction of the variant.
int SlotOf(Variant variant);

// Shares slot SlotOf(variant) of A_LIQUI between the persons, kind by kind:
// nobody is given more than his contribution nor (general variant) more than
// his own limit A_DEDU, and when two persons ask for more than is left of the
// slot the rest is split pro rata, cents to the first, remainder to the second.
Provision Apportion(const Liquidation& liq, Variant variant);

// The identifier of the person whom declarant `declanum` contributes for
// under the disabled persons' or the protected-wealth variant: characters
// 46-55 of the text of his first J1 element with contributions of that
// variant, trimmed; empty when there is none.
std::string_view ContributionsPerson(const FamilySnapshot& family, int declanum, Variant variant);

}  // namespace libratex::tax
