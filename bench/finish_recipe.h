// The office the finishing and review benchmarks share: families of one or
// two filing spouses, some with children (a few of them filing), in every
// region, with elements of the sections the liquidation reads and others.
#pragma once

#include <string>
#include <vector>

#include "generated_office.h"
#include "store/table.h"

namespace libratex::bench {

inline std::vector<int> MakeFamily(store::Table& lista, int fam, Rng& rng) {
  static const int kRegions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 20, 21};
  const bool couple = rng.Below(10) < 6;
  const int children = rng.Below(4);
  const bool childFiles = children > 0 && rng.Below(8) == 0;
  std::vector<int> decl = couple ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
  if (childFiles) decl.push_back(3);
  const int region = rng.Pick(kRegions);
  for (int d : decl) {
    Check(lista.AppendBlank(), "append");
    Check(lista.SetNumber("RENTANUM", fam), "set");
    Check(lista.SetNumber("DECLANUM", d), "set");
    Check(lista.SetNumber("COMUNIDAD", region), "set");
    Check(lista.SetString("CONYUCLA", couple ? "+" : " "), "set");
    Check(lista.SetString("DECLADIS", rng.Below(20) == 0 ? "1" : " "), "set");
    Check(lista.SetString("DECLANAC", std::to_string(1935 + rng.Below(60)) + "0615"), "set");
    if (d == 0) {
      Check(lista.SetString("CONYUNAC", std::to_string(1935 + rng.Below(60)) + "0101"), "set");
      for (int n = 1; n <= children; ++n) {
        const std::string p = "HIJO" + std::to_string(n);
        Check(lista.SetString(p + "CLA", (n == 1 && childFiles) ? "+" : "-"), "set");
        Check(lista.SetString(p + "FAM", "0"), "set");
        Check(lista.SetString(p + "CON", "0"), "set");
        Check(lista.SetString(p + "NAC", std::to_string(1995 + rng.Below(22)) + "0301"), "set");
      }
    }
  }
  return decl;
}

// Elements of the sections the liquidation reads as well as the others.
inline void MakeElement(store::Table& renta, Rng& rng) {
  static const char* kSections[] = {"A ", "A ", "A ", "A ", "B ", "C1", "C1", "C2", "D1",
                                    "D4", "F2", "F3", "J1", "J2", "J3", "J4", "M4", "DC"};
  Check(renta.SetString("APARTADO", rng.Pick(kSections)), "set");
  Check(renta.SetString("TEXTO", ElementText(" 1234"[rng.Below(5)])), "set");
  for (int i = 0; i < 4; ++i) {
    Check(renta.SetNumber(10 + 1 + rng.Below(30), rng.Amount(i == 0 ? 20000 : 2000)), "set");
  }
}

}  // namespace libratex::bench
