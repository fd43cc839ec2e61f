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

#include <cstdint>
#include <string>
#include <vector>

#include "generated_office.h"
#include "store/table.h"
#include "tax/base_stage.h"
#include "tax/snapshot_loader.h"

namespace {

using libratex::bench::Check;
using libratex::bench::ElementText;
using libratex::bench::GeneratedOffice;
using libratex::bench::kFamilies;
using libratex::bench::Rng;
using libratex::store::Table;
using namespace libratex::tax;

std::vector<int> MakeFamily(Table& lista, int fam, Rng& rng) {
  const bool couple = rng.Below(10) < 6;
  std::vector<int> decl = couple ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
  if (rng.Below(10) == 0) decl.push_back(3);
  for (int d : decl) {
    Check(lista.AppendBlank(), "append");
    Check(lista.SetNumber("RENTANUM", fam), "set");
    Check(lista.SetNumber("DECLANUM", d), "set");
    Check(lista.SetString("CONYUCLA", couple ? "+" : " "), "set");
    Check(lista.SetString("DECLADIS", rng.Below(20) == 0 ? "1" : " "), "set");
    Check(lista.SetNumber("COMUNIDAD", 1 + rng.Below(13)), "set");
    if (d == 0 && decl.back() == 3) Check(lista.SetString("HIJO1CLA", "+"), "set");
  }
  return decl;
}

void MakeElement(Table& renta, Rng& rng) {
  static const char* kSections[] = {"A ", "A ", "A ", "B ", "B ", "C1", "C1", "C2",
                                    "D1", "D4", "D6", "E2", "F2", "F3", "F4", "J1",
                                    "J2", "M4", "OD", "DC", "DA", "J4"};
  Check(renta.SetString("APARTADO", rng.Pick(kSections)), "set");
  Check(renta.SetString("TEXTO", ElementText("  0189D%"[rng.Below(8)])), "set");
  for (int i = 0; i < 6; ++i)
    Check(renta.SetNumber(10 + 1 + rng.Below(35), rng.Amount(50000)), "set");
}

GeneratedOffice& Fixture() {
  // A function-local static, so that the office's directory is removed when
  // the benchmark program ends.
  static GeneratedOffice f(
      {"/tmp/bench_tax_XXXXXX", 0x9E3779B97F4A7C15ull, MakeFamily, MakeElement});
  return f;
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
  GeneratedOffice& fx = Fixture();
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
  GeneratedOffice& fx = Fixture();
  Liquidation liq;
  for (auto _ : state) {
    for (const FamilySnapshot& f : fx.loaded) RunBaseStages(f, liq, state);
  }
}
BENCHMARK(BM_BaseStageOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
