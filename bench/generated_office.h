// A generated office for the tax benchmarks: 998 families and 200,000
// elements written into a real LISTA17 and RENTA17 in a temporary directory,
// opened (which builds their indexes from the tables) and every family
// loaded into memory once.  Each benchmark says what its families and
// elements look like; the directory goes when the office does.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/office.h"
#include "store/table.h"
#include "tax/snapshot_loader.h"

namespace libratex::bench {

inline constexpr int kFamilies = 998;
inline constexpr int kElements = 200000;

// Deterministic pseudo-random numbers.
struct Rng {
  uint64_t s;
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  // Whole cents below `euros`.
  double Amount(int euros) { return Below(euros * 100) / 100.0; }
  // One element of `a`, each as likely.
  template <class T, std::size_t N>
  const T& Pick(const T (&a)[N]) {
    return a[Below(static_cast<int>(N))];
  }
};

// An element's TEXTO: a fixed description in the first 30 columns, then
// `type`, the character the sections read as the element's kind.
inline std::string ElementText(char type) {
  std::string text = "ELEMENTO DE PRUEBA";
  text.resize(30, ' ');
  text += type;
  return text;
}

// A benchmark cannot go on after a failed store call: says what failed and
// exits.
inline void Check(const store::Status& st, const char* what) {
  if (!st.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, st.ToString().c_str());
    std::exit(1);
  }
}

// A new LISTA17 record of declarant `d` of family `fam`, with what every
// recipe's records hold: the region and whether there is a spouse.
inline void AppendDeclarant(store::Table& lista, int fam, int d, int region, bool couple) {
  Check(lista.AppendBlank(), "append");
  Check(lista.SetNumber("RENTANUM", fam), "set");
  Check(lista.SetNumber("DECLANUM", d), "set");
  Check(lista.SetNumber("COMUNIDAD", region), "set");
  Check(lista.SetString("CONYUCLA", couple ? "+" : " "), "set");
}

// What one benchmark's office is made of.
struct OfficeRecipe {
  const char* dir_template;  // mkdtemp template, ending in XXXXXX
  uint64_t seed;
  // Appends the LISTA17 records of family `fam`; returns its declarant
  // digits, among which the family's elements are shared out.
  std::function<std::vector<int>(store::Table& lista, int fam, Rng& rng)> family;
  // Fills one element, already appended with its RENTANUM and DECLANUM.
  std::function<void(store::Table& renta, Rng& rng)> element;
};

struct GeneratedOffice {
  std::string dir;
  store::Office office;
  std::vector<tax::FamilySnapshot> loaded;

  explicit GeneratedOffice(const OfficeRecipe& recipe) {
    std::string tmpl = recipe.dir_template;
    if (!mkdtemp(tmpl.data())) std::exit(1);
    dir = tmpl;
    Generate(recipe);
    Check(office.Open(store::Env::Default(), dir), "open");
    for (int fam = 1; fam <= kFamilies; ++fam) {
      tax::FamilySnapshot f;
      Check(tax::LoadFamily(office.LISTA17(), office.RENTA17(), fam, &f), "load");
      loaded.push_back(std::move(f));
    }
  }
  ~GeneratedOffice() {
    (void)office.Close();
    std::filesystem::remove_all(dir);
  }

 private:
  // Writes LISTA17 and RENTA17 without indexes; opening the office builds
  // them from the tables.
  void Generate(const OfficeRecipe& recipe) {
    using store::Env;
    using store::Table;
    Check(store::CreateEmptyOffice(Env::Default(), dir), "create");
    Rng rng{recipe.seed};
    std::unique_ptr<Table> lista, renta;
    Check(Table::Open(Env::Default(), dir + "/LISTA17.DBF", {true, false}, &lista), "lista");
    Check(Table::Open(Env::Default(), dir + "/RENTA17.DBF", {true, false}, &renta), "renta");
    int made = 0;
    for (int fam = 1; fam <= kFamilies; ++fam) {
      const std::vector<int> decl = recipe.family(*lista, fam, rng);
      // Spread the elements evenly over the office.
      const int target = static_cast<int>(static_cast<int64_t>(kElements) * fam / kFamilies);
      for (; made < target; ++made) {
        const int d = decl[static_cast<std::size_t>(rng.Below(static_cast<int>(decl.size())))];
        Check(renta->AppendBlank(), "append");
        Check(renta->SetNumber("RENTANUM", fam), "set");
        Check(renta->SetNumber("DECLANUM", d), "set");
        recipe.element(*renta, rng);
      }
    }
    Check(lista->Close(), "close");
    Check(renta->Close(), "close");
  }
};

}  // namespace libratex::bench
