// The office of the wealth benchmarks (the wealth finishing, its review and
// its files): families of one or two filing spouses, about one record in
// five a wealth item: a few per declarant, the couples' shared ones on
// declarant 0, some of them income elements too (real estate and movable
// capital linked to their item), the rest items entered on their own.
#pragma once

#include <string>
#include <vector>

#include "generated_office.h"
#include "store/table.h"

namespace libratex::bench {

inline std::vector<int> MakeWealthFamily(store::Table& lista, int fam, Rng& rng) {
  static const int kRegions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 20, 21};
  const bool couple = rng.Below(10) < 6;
  std::vector<int> decl = couple ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
  const int region = rng.Pick(kRegions);
  for (int d : decl) {
    AppendDeclarant(lista, fam, d, region, couple);
    Check(lista.SetString("DECLANAC", std::to_string(1935 + rng.Below(60)) + "0615"), "set");
    Check(lista.SetString("PATIMPRES", "  "), "set");
    if (d == 0) Check(lista.SetString("CONYUNAC", "19600101"), "set");
  }
  return decl;
}

// Income elements, and wealth items among them: one in ten an item of its
// own (no section), one in ten an income element linked to its item.
inline void MakeWealthElement(store::Table& renta, Rng& rng) {
  static const char* kSections[] = {"A ", "A ", "A ", "B ", "C1", "C1", "C2", "D1", "J1"};
  static const char* kItemKeys[] = {"A ", "B ", "D ", "D ", "E1", "F1", "F3", "G ", "I ", "DE"};
  const int kind = rng.Below(10);
  if (kind == 0) {
    Check(renta.SetString("APARTADO", "  "), "set");
    Check(renta.SetString("CLAVE", rng.Pick(kItemKeys)), "set");
    Check(renta.SetString("TEXTO", "PH" + ElementText(' ')), "set");
    Check(renta.SetNumber("VALOR", rng.Amount(400000)), "set");
    Check(renta.SetNumber("VALORANT", rng.Amount(400000)), "set");
    return;
  }
  const char* section = kind == 1 ? (rng.Below(2) == 0 ? "B " : "C1") : rng.Pick(kSections);
  Check(renta.SetString("APARTADO", section), "set");
  Check(renta.SetString("TEXTO", ElementText(" 1234"[rng.Below(5)])), "set");
  if (kind == 1) {
    Check(renta.SetString("CLAVE", section[0] == 'B' ? "A " : "D "), "set");
    Check(renta.SetNumber("VALOR", rng.Amount(300000)), "set");
  }
  for (int i = 0; i < 4; ++i)
    Check(renta.SetNumber(10 + 1 + rng.Below(30), rng.Amount(i == 0 ? 20000 : 2000)), "set");
}

// The office, generated once per program.
inline GeneratedOffice& WealthOffice() {
  static GeneratedOffice f(
      {"/tmp/bench_wealth_XXXXXX", 0x9E3779B97F4A7C15ull, MakeWealthFamily, MakeWealthElement});
  return f;
}

}  // namespace libratex::bench
