// Cost of the base stage over a whole office, against one plain scan of its
// elements.
//
// A generated office (998 families, 200,000 elements in a real RENTA17 with
// its RENTA17.NDX) is written once into a temporary directory.  Then:
//   BM_ScanElements      reads every element in index order into memory;
//   BM_LoadAndBaseStage  loads each family from the tables and runs the base
//                        stage for every declarant and the joint return;
//   BM_BaseStageOnly     the base stages alone, on families already loaded.
// The goal is BM_LoadAndBaseStage <= 2 x BM_ScanElements.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/layouts.h"
#include "store/office.h"
#include "store/table.h"
#include "tax/base_stage.h"
#include "tax/snapshot_loader.h"

namespace {

using libratex::store::Env;
using libratex::store::Office;
using libratex::store::Status;
using libratex::store::Table;
using namespace libratex::tax;

constexpr int kFamilies = 998;
constexpr int kElements = 200000;

// Deterministic pseudo-random numbers.
struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  double Amount() { return Below(5000000) / 100.0; }
};

void Check(const Status& st, const char* what) {
  if (!st.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, st.ToString().c_str());
    std::exit(1);
  }
}

struct OfficeFixture {
  std::string dir;
  Office office;
  std::vector<FamilySnapshot> loaded;

  OfficeFixture() {
    char tmpl[] = "/tmp/bench_tax_XXXXXX";
    if (!mkdtemp(tmpl)) std::exit(1);
    dir = tmpl;
    Generate();
    Check(office.Open(Env::Default(), dir), "open");
    for (int fam = 1; fam <= kFamilies; ++fam) {
      FamilySnapshot f;
      Check(LoadFamily(office.LISTA17(), office.RENTA17(), fam, &f), "load");
      loaded.push_back(std::move(f));
    }
  }
  ~OfficeFixture() {
    (void)office.Close();
    std::filesystem::remove_all(dir);
  }

  // Writes LISTA17 and RENTA17 without indexes; opening the office builds
  // them from the tables.
  void Generate() {
    Check(libratex::store::CreateEmptyOffice(Env::Default(), dir), "create");
    Rng rng;
    std::unique_ptr<Table> lista, renta;
    Check(Table::Open(Env::Default(), dir + "/LISTA17.DBF", {true, false}, &lista), "lista");
    Check(Table::Open(Env::Default(), dir + "/RENTA17.DBF", {true, false}, &renta), "renta");
    static const char* kSections[] = {"A ", "A ", "A ", "B ", "B ", "C1", "C1", "C2",
                                      "D1", "D4", "D6", "E2", "F2", "F3", "F4", "J1",
                                      "J2", "M4", "OD", "DC", "DA", "J4"};
    int made = 0;
    for (int fam = 1; fam <= kFamilies; ++fam) {
      const bool couple = rng.Below(10) < 6;
      std::vector<int> decl = couple ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
      if (rng.Below(10) == 0) decl.push_back(3);
      for (int d : decl) {
        Check(lista->AppendBlank(), "append");
        Check(lista->SetNumber("RENTANUM", fam), "set");
        Check(lista->SetNumber("DECLANUM", d), "set");
        Check(lista->SetString("CONYUCLA", couple ? "+" : " "), "set");
        Check(lista->SetString("DECLADIS", rng.Below(20) == 0 ? "1" : " "), "set");
        Check(lista->SetNumber("COMUNIDAD", 1 + rng.Below(13)), "set");
        if (d == 0 && decl.back() == 3) Check(lista->SetString("HIJO1CLA", "+"), "set");
      }
      // Spread the elements evenly over the office.
      const int target = static_cast<int>(static_cast<int64_t>(kElements) * fam / kFamilies);
      for (; made < target; ++made) {
        const int d = decl[static_cast<std::size_t>(rng.Below(static_cast<int>(decl.size())))];
        const char* section = kSections[rng.Below(static_cast<int>(std::size(kSections)))];
        Check(renta->AppendBlank(), "append");
        Check(renta->SetNumber("RENTANUM", fam), "set");
        Check(renta->SetNumber("DECLANUM", d), "set");
        Check(renta->SetString("APARTADO", section), "set");
        std::string text = "ELEMENTO DE PRUEBA";
        text.resize(30, ' ');
        text += static_cast<char>("  0189D%"[rng.Below(8)]);
        Check(renta->SetString("TEXTO", text), "set");
        for (int i = 0; i < 6; ++i)
          Check(renta->SetNumber(10 + 1 + rng.Below(35), rng.Amount()), "set");
      }
    }
    Check(lista->Close(), "close");
    Check(renta->Close(), "close");
  }
};

OfficeFixture& Fixture() {
  static OfficeFixture* f = new OfficeFixture();
  return *f;
}

void RunBaseStages(const FamilySnapshot& f, Liquidation& liq, benchmark::State& state) {
  const std::string val = f.MenuVal();
  for (char d : val) {
    F_REDCALRE(f, std::string_view(&d, 1), liq);
    benchmark::DoNotOptimize(liq.A_LIQUI[kSavingsTaxableBase]);
  }
  if (val.size() > 1) {
    F_REDCALRE(f, val, liq);
    benchmark::DoNotOptimize(liq.A_LIQUI[kGeneralTaxableBase]);
  }
  (void)state;
}

void BM_ScanElements(benchmark::State& state) {
  Table& renta = Fixture().office.RENTA17();
  for (auto _ : state) {
    int64_t n = 0;
    ElementRecord e;
    Check(renta.GoTop(), "top");
    while (!renta.Eof()) {
      ReadElement(renta, &e);
      benchmark::DoNotOptimize(e.VALORES[0]);
      ++n;
      Check(renta.Skip(1), "skip");
    }
    state.counters["elements"] = static_cast<double>(n);
  }
}
BENCHMARK(BM_ScanElements)->Unit(benchmark::kMillisecond);

void BM_LoadAndBaseStage(benchmark::State& state) {
  OfficeFixture& fx = Fixture();
  Liquidation liq;
  for (auto _ : state) {
    FamilySnapshot f;
    for (int fam = 1; fam <= kFamilies; ++fam) {
      Check(LoadFamily(fx.office.LISTA17(), fx.office.RENTA17(), fam, &f), "load");
      RunBaseStages(f, liq, state);
    }
  }
}
BENCHMARK(BM_LoadAndBaseStage)->Unit(benchmark::kMillisecond);

void BM_BaseStageOnly(benchmark::State& state) {
  OfficeFixture& fx = Fixture();
  Liquidation liq;
  for (auto _ : state) {
    for (const FamilySnapshot& f : fx.loaded) RunBaseStages(f, liq, state);
  }
}
BENCHMARK(BM_BaseStageOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
