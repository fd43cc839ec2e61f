// Accumulation of a family's RENTA17 elements into the liquidation vectors:
// the base stage's walk over every section, and the liquidation's shorter
// walk over its ten sections.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "tax/snapshot.h"
#include "tax/vectors.h"

namespace libratex::tax {

// Weight of the couple's shared records (declarant 0) in a spouse's pass.
inline constexpr double kSharedWeight = 0.50;

// The declarant loop shared by the walks of the income and the wealth tax.
// For each digit d of `declarants` calls pass(first, last, weight, person,
// declarant record) once for the couple's shared records (declarant 0, at
// weight 0.50) when d is a spouse of a family that has them, and once for
// d's own records at weight 1; [first, last) is an index range of
// `family.elements`.  Returns the record of the last declarant.
template <class Pass>
const ListaRecord* ForEachDeclarantPass(const FamilySnapshot& family, std::string_view declarants,
                                        Pass&& pass) {
  const auto digit_value = [](char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; };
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
      const int dv = digit_value(d);
      declarant = dv >= 0 ? family.Declarant(dv) : nullptr;
      if (has_shared && (d == '1' || d == '2')) {
        searched = '0';
        weight = kSharedWeight;
      }
    }
    const int sv = digit_value(searched);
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

// Per-pass working values of the work-income rules (reset before each pass).
struct WorkPass {
  double M_ACTI = 0;  // mobility candidate: net of the last qualifying record
  double M_ASIS = 0;  // disability candidate: net of the last qualifying record
};

// F_ACUMRENT: adds the records [first, last) of `family.elements` (all of one
// section of one declarant) into `liq` with weight `weight` (1 or 0.50) for
// person `person` (1-based position in the declarant string).  `declarant`
// is the LISTA17 record whose DECLADIS the disability rules read (nullptr:
// read as blank).  Unknown sections add nothing.
void F_ACUMRENT(const FamilySnapshot& family, std::size_t first, std::size_t last, double weight,
                int person, const ListaRecord* declarant, WorkPass& pass, Liquidation& liq);

// The base stage's walk over `declarants`: for each digit its shared records
// first (declarants 1 and 2 of a family whose MMENUDECLA starts with "0", at
// weight 0.50), then its own records at weight 1.  Does not clear `liq`:
// the caller (F_REDCALRE) has done so and sized the per-declarant arrays.
void AccumulateWalk(const FamilySnapshot& family, std::string_view declarants, Liquidation& liq);

// The liquidation's walk: sets M_ASISMAX to 0 and, with the same declarant
// loop and weights, adds sections "A ", C1, E4, J2, J4, M4, M5, DA, OD and DC
// into their liquidation slots (1-5, 47, 156, 166, 167, 168, 112, 32, the J4
// family-deduction slots, 158, A_DED_SDO, A_OD_BASE, A_DC).  The caller
// clears those first.  Returns the LISTA17 record of the last declarant
// walked (nullptr when none), where the table would stand afterwards.
const ListaRecord* LiquidationWalk(const FamilySnapshot& family, std::string_view declarants,
                                   Liquidation& liq);

// Net work income into slot 6 from the work slots (1-5, 166, 167), the
// reduction for obtaining it (slot 7) set to 0, and the three expense
// allowances (fixed 2000 in 153, mobility in 156 capped at 2000, disability
// in 47 capped at M_ASISMAX) limited by that net and used up in that order.
// Leaves slot 6 at the net before the allowances and returns it; the caller
// takes the allowances (and any reduction) off.
double WorkIncomeAllowances(Liquidation& liq);

// Totals the payments on account into slot 87.
void TotalPaymentsOnAccount(Liquidation& liq);
// Tests the obligation to declare; only ever sets MOBLDEC to '+'.
void TestObligation(Liquidation& liq);
// Sets the income-tax page flags A_PAGINA from the section flags, the
// class and slots 33, 72, 89, 90 (only ever raises flags).
void SetPageFlags(Liquidation& liq);

}  // namespace libratex::tax
