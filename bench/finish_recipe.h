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
    AppendDeclarant(lista, fam, d, region, couple);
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

// The deduction elements an office enters, by section: one or two OD
// elements for many families (dwelling, donations), DA where the region has
// deductions, J4 for the family rights, M4 and M5 for the few with
// activities.  The columns are the ones each screen fills.
inline void MakeDeduction(store::Table& renta, Rng& rng, const char* section) {
  const std::string code = section;
  Check(renta.SetString("APARTADO", section), "set");
  std::string text = ElementText(' ');
  auto column = [&renta](int k, double v) { Check(renta.SetNumber(10 + k, v), "set"); };
  if (code == "OD") {
    // A dwelling base or a donation, with the rates the screen keeps.
    static const int kBases[] = {2, 2, 6, 6, 10, 11, 12, 12, 13};
    const int b = rng.Pick(kBases);
    const double base = rng.Amount(b == 2 || b == 6 ? 9040 : 600);
    column(b, base);
    column(b + 13, base / 10);
    column(27, 35);
    column(28, 30);
    text.replace(12, 8, "15-03-05");
  } else if (code == "DA") {
    for (int i = 0, n = 1 + rng.Below(2); i < n; ++i) column(1 + rng.Below(27), rng.Amount(600));
    if (rng.Below(3) == 0) column(29, rng.Amount(7000));
  } else if (code == "J4") {
    text[30] = "123456"[rng.Below(6)];
    column(1, 1200);
    column(2, rng.Below(2) == 0 ? 1200 : 0);
    column(17, 0);
    column(18, 364);
  } else if (code == "M4") {
    column(1, rng.Amount(20000));
    column(68, rng.Amount(1000));
    for (int i = 0; i < 3; ++i) column(3 + rng.Below(63), rng.Amount(3000));
  } else {  // M5
    for (int k = 1; k <= 7; k += 1 + rng.Below(3)) column(k, rng.Amount(5000));
    column(20, rng.Amount(20000));
  }
  Check(renta.SetString("TEXTO", text), "set");
}

// Elements of the sections the liquidation reads as well as the others;
// about one in twelve is a deduction.
inline void MakeElement(store::Table& renta, Rng& rng) {
  static const char* kSections[] = {"A ", "A ", "A ", "A ", "B ", "C1", "C1", "C2",
                                    "D1", "D4", "F2", "F3", "J1", "J2", "J3", "DC"};
  const int draw = rng.Below(1000);
  if (draw < 84) {
    const char* section = draw < 35   ? "OD"
                          : draw < 65 ? "DA"
                          : draw < 77 ? "J4"
                          : draw < 82 ? "M4"
                                      : "M5";
    MakeDeduction(renta, rng, section);
    return;
  }
  Check(renta.SetString("APARTADO", rng.Pick(kSections)), "set");
  Check(renta.SetString("TEXTO", ElementText(" 1234"[rng.Below(5)])), "set");
  for (int i = 0; i < 4; ++i) {
    Check(renta.SetNumber(10 + 1 + rng.Below(30), rng.Amount(i == 0 ? 20000 : 2000)), "set");
  }
}

}  // namespace libratex::bench
