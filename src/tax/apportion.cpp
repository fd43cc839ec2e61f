/*
 * Shares a reduction held in an A_LIQUI slot between at most two declarants with contributions,
 * kind by kind. kVariants gives each variant its slot, an optional per-person limit array and up
 * to four kinds. Each kind sums one or two per-person arrays and names the Provision entries for
 * the first and second person. PersonsOf picks the first two declarants with a nonzero
 * contribution, and Apportion walks the kinds in table order, capping each share by the limit and
 * by what is left, so earlier kinds are served first. ContributionsPerson finds the name text on a
 * declarant's J1 record.
 */
#include "tax/apportion.h"

#include <algorithm>
#include <array>

#include "base/money.h"
#include "base/text.h"
#include "tax/sections.h"

namespace libratex::tax {
namespace {

// Apportioning rules of one variant; kinds says how many of the four kind entries are in use.
struct VariantTable {
  int slot;
  const PersonVector Liquidation::*limit;  // nullptr: no personal limit
  int kinds;
  std::array<ApportionKind, 4> kind;
};

using L = Liquidation;

// TableOf indexes this array by the Variant's integer value, so the order must follow the enum. In
// each kind, the pair lists the per-person arrays summed, then the Provision entries of the first
// and second person. For example, welfare kind 2 sums A_PLAN and A_PLAN1 and writes entries 2 and
// 4. Only the welfare variant has a personal limit, A_DEDU.
const VariantTable kVariants[] = {
    {kWelfareReduction,
     &L::A_DEDU,
     4,
     {{{{&L::A_PLAN4, nullptr}, 1, 3},
       {{&L::A_PLAN7, nullptr}, 7, 8},
       {{&L::A_PLAN, &L::A_PLAN1}, 2, 4},
       {{&L::A_PLAND, &L::A_PLAND1}, 5, 6}}}},
    {kDisabledWelfareReduction,
     nullptr,
     4,
     {{{{&L::A_PLAN9, nullptr}, 1, 3},
       {{&L::A_PLANP, nullptr}, 7, 8},
       {{&L::A_PLAN2, nullptr}, 2, 4},
       {{&L::A_PLAN3, nullptr}, 5, 6}}}},
    {kProtectedAssetsReduction,
     nullptr,
     2,
     {{{{&L::A_PLAN0, nullptr}, 1, 3}, {{&L::A_PLAN8, nullptr}, 2, 4}}}},
    {kSportsmenReduction,
     nullptr,
     2,
     {{{{&L::A_PLANM, nullptr}, 1, 3}, {{&L::A_PLAN6, nullptr}, 2, 4}}}},
};

// No range check: a variant value must lie within kVariants.
const VariantTable& TableOf(Variant variant) { return kVariants[static_cast<int>(variant)]; }

int PersonCount(const Liquidation& liq) {
  // Every per-declarant array is sized alike; A_PLAN stands for them all.
  return liq.A_PLAN.size();
}

// True as soon as any kind of the variant gives a nonzero rounded contribution for the person.
bool HasContributions(const Liquidation& liq, Variant variant, int person) {
  for (int k = 0; k < KindCount(variant); ++k)
    if (Contribution(liq, variant, k, person) != 0) return true;
  return false;
}

}  // namespace

int KindCount(Variant variant) { return TableOf(variant).kinds; }

const ApportionKind& KindOf(Variant variant, int kind) {
  // Clamping keeps any kind index within the four entries; in two-kind variants, entries 2 and 3
  // are value-initialized.
  return TableOf(variant).kind[static_cast<std::size_t>(std::clamp(kind, 0, 3))];
}

int SlotOf(Variant variant) { return TableOf(variant).slot; }

double Contribution(const Liquidation& liq, Variant variant, int kind, int person) {
  // Kinds beyond the variant's count contribute nothing.
  if (kind < 0 || kind >= KindCount(variant)) return 0;
  double sum = 0;
  for (const auto part : KindOf(variant, kind).parts)
    if (part != nullptr) sum += (liq.*part)[person];
  return Round2(sum);
}

ApportionPersons PersonsOf(const Liquidation& liq, Variant variant) {
  ApportionPersons p;
  // Declarants are scanned from 1 in order, and the loop stops at the second match, so a third
  // contributor is never served. A first of zero means nobody contributed.
  for (int k = 1; k <= PersonCount(liq); ++k) {
    if (!HasContributions(liq, variant, k)) continue;
    if (p.first == 0) {
      p.first = k;
    } else {
      p.second = k;
      break;
    }
  }
  return p;
}

Provision Apportion(const Liquidation& liq, Variant variant) {
  Provision prov;
  const VariantTable& table = TableOf(variant);
  const ApportionPersons persons = PersonsOf(liq, variant);
  if (persons.first == 0) return prov;
  const int who[2] = {persons.first, persons.second};
  const int count = persons.second == 0 ? 1 : 2;
  double given[2] = {0, 0};
  // left starts at the slot's total and shrinks after each share. Example: left 1000,
  // contributions 800 and 600, no limit. asked is 1400 and exceeds 1000, so the first gets
  // Round2(1000 * 800 / 1400) = 571.43 and the second 428.57, leaving 0 for later kinds.
  double left = liq.A_LIQUI[table.slot];
  for (int k = 0; k < table.kinds; ++k) {
    const ApportionKind& kind = table.kind[static_cast<std::size_t>(k)];
    double contribution[2] = {0, 0};
    double candidate[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
      contribution[i] = Contribution(liq, variant, k, who[i]);
      candidate[i] = contribution[i];
      if (table.limit != nullptr)
        candidate[i] = std::min(candidate[i], Round2((liq.*table.limit)[who[i]] - given[i]));
    }
    if (count == 2) {
      const double asked = candidate[0] + candidate[1];
      if (asked > left) {
        // Pro rata over what is left; the second takes the remainder so the
        // two add up to it to the cent.
        candidate[0] = asked > 0 ? Round2(left * candidate[0] / asked) : 0;
        candidate[1] = Round2(left - candidate[0]);
      }
    } else {
      // A single person takes the lesser of the capped contribution and what is left.
      candidate[0] = std::min(candidate[0], left);
    }
    for (int i = 0; i < count; ++i) {
      // Caps each share at the person's own contribution; given then feeds the limit of later
      // kinds.
      const double amount = std::min(contribution[i], candidate[i]);
      prov[i == 0 ? kind.first_entry : kind.second_entry] = amount;
      given[i] = Round2(given[i] + amount);
      left = Round2(left - amount);
    }
  }
  return prov;
}

std::string_view ContributionsPerson(const FamilySnapshot& family, int declanum, Variant variant) {
  namespace j1 = col::J1;
  const bool disabled = variant == Variant::kDisabled;
  const int first = disabled ? j1::kDisabledPlans : j1::kProtectedAssets;
  const int last = disabled ? j1::kRelativesExcessLast : j1::kProtectedExcessLast;
  // Returns the trimmed ten characters from position 45 of the declarant's first J1 record that is
  // not a wealth record, whose columns in the variant's range sum to nonzero and whose text there
  // is not blank. Otherwise it returns an empty view. The disabled variant reads the disabled
  // plans range, and any other variant reads the protected assets range.
  for (const ElementRecord& e : family.elements) {
    if (e.IsWealth() || e.APARTADO != "J1" || e.DECLANUM != declanum) continue;
    double s = 0;
    for (int c = first; c <= last; ++c) s += e.Col(c);
    const std::string_view text(e.TEXTO);
    // Texts of 45 characters or fewer give no name.
    const std::string_view who = text.size() > 45 ? Trim(text.substr(45, 10)) : std::string_view{};
    if (s != 0 && !who.empty()) return who;
  }
  return {};
}

}  // namespace libratex::tax
