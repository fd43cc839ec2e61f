/*
 * Helpers for a Liquidation: resizing the per-declarant arrays, finding a wealth key's slot, and
 * raising wealth-tax page flags from the key flags.
 */
#include "tax/vectors.h"

namespace libratex::tax {

void Liquidation::ResetPersons(int persons) {
  for (PersonVector* v : {&A_TRA_REG, &A_PRO, &A_EMP, &A_PLAN, &A_DEDU, &A_PLAN0, &A_PLAN1,
                          &A_PLAN2, &A_PLAN3, &A_PLAN4, &A_PLAN5, &A_PLAN6, &A_PLAN7, &A_PLAN8,
                          &A_PLAN9, &A_PLAND, &A_PLAND1, &A_PLANP, &A_PLANM}) {
    v->Reset(persons);
  }
}

int WealthKeySlot(std::string_view clave) {
  if (clave.empty()) return 0;
  // Blanks after the second character are allowed, so "C1  " matches like "C1"; any other
  // character past two finds nothing.
  if (clave.size() > 2 && clave.find_first_not_of(' ', 2) != std::string_view::npos) return 0;
  // A one-character key is padded with a blank, so "A" matches cell "A " at slot 1. Cells are
  // compared whole: "C1" is cell 3.
  const char key[2] = {clave[0], clave.size() == 2 ? clave[1] : ' '};
  for (std::size_t i = 0; i + 1 < kWealthKeys.size(); i += 2) {
    if (kWealthKeys[i] == key[0] && kWealthKeys[i + 1] == key[1])
      return static_cast<int>(i / 2) + 1;
  }
  return 0;
}

void SetWealthPageFlags(Liquidation& liq) {
  struct Page {
    int page, first_key, last_key;
  };
  static constexpr Page kPages[] = {{2, 1, 2},   {3, 3, 5},   {4, 6, 8},   {5, 9, 11},
                                    {6, 12, 15}, {6, 24, 24}, {7, 16, 19}, {8, 20, 23}};
  auto& P = liq.A_PAGINAPA;
  for (int p : {1, 9, 10}) P[p] = 1;
  for (const Page& pg : kPages) {
    for (int k = pg.first_key; k <= pg.last_key; ++k) {
      // Key 24 feeds page 6 together with keys 12..15, which is why page 6 has two entries in
      // kPages.
      if (liq.A_CLAVE[k] != 0) P[pg.page] = 1;
    }
  }
}

}  // namespace libratex::tax
