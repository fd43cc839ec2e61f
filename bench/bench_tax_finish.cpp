// Cost of finishing every family of an office (both passes over each
// declarant and the joint return), against one plain scan of RENTA17.
//
// A generated office (998 families, 200,000 elements in a real RENTA17 with
// its indexes, deduction elements among them) is written once into a
// temporary directory.  Then:
//   BM_ScanRenta17       reads every element in index order into memory;
//   BM_LoadAndFinish     loads each family from the tables and runs the
//                        finishing computation on it;
//   BM_FinishOnly        the finishing computation alone, on families
//                        already loaded;
//   BM_FinishAndStore    load, finish and store the results in LISTA17
//                        under record locks, as the finishing screen does;
//   BM_RatioToScan       one scan and one load-and-finish of the whole
//                        office timed back to back; counter "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "finish_recipe.h"
#include "generated_office.h"
#include "store/table.h"
#include "tax/finishing.h"
#include "tax/snapshot_loader.h"

namespace {

using libratex::bench::Check;
using libratex::bench::ElementText;
using libratex::bench::GeneratedOffice;
using libratex::bench::kFamilies;
using libratex::bench::MakeElement;
using libratex::bench::MakeFamily;
using libratex::bench::Rng;
using libratex::store::Table;
using namespace libratex::tax;

GeneratedOffice& Fixture() {
  // A function-local static, so that the office's directory is removed when
  // the benchmark program ends.
  static GeneratedOffice f(
      {"/tmp/bench_tax_finish_XXXXXX", 0x2545F4914F6CDD1Dull, MakeFamily, MakeElement});
  return f;
}

int64_t ScanOnce(Table& renta) {
  int64_t n = 0;
  ElementRecord e;
  Check(renta.GoTop(), "top");
  while (!renta.Eof()) {
    ReadElement(renta, &e);
    benchmark::DoNotOptimize(e.VALORES[0]);
    ++n;
    Check(renta.Skip(1), "skip");
  }
  return n;
}

int64_t LoadAndFinishAll(GeneratedOffice& fx, bool store) {
  int64_t returns = 0;
  FamilySnapshot f;
  for (int fam = 1; fam <= kFamilies; ++fam) {
    Check(LoadFamily(fx.office.LISTA17(), fx.office.RENTA17(), fam, &f), "load");
    FinishResult r = FinishIncomeTax(f);
    returns += static_cast<int64_t>(r.declarations.size());
    benchmark::DoNotOptimize(r.MTOTCUO);
    if (store) Check(StoreFinishResults(fx.office.LISTA17(), r, 2), "store");
  }
  return returns;
}

void BM_ScanRenta17(benchmark::State& state) {
  Table& renta = Fixture().office.RENTA17();
  for (auto _ : state) state.counters["elements"] = static_cast<double>(ScanOnce(renta));
}
BENCHMARK(BM_ScanRenta17)->Unit(benchmark::kMillisecond);

void BM_LoadAndFinish(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  for (auto _ : state) state.counters["returns"] = static_cast<double>(LoadAndFinishAll(fx, false));
}
BENCHMARK(BM_LoadAndFinish)->Unit(benchmark::kMillisecond);

void BM_FinishOnly(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  for (auto _ : state) {
    for (const FamilySnapshot& loaded : fx.loaded) {
      FamilySnapshot f = loaded;
      FinishResult r = FinishIncomeTax(f);
      benchmark::DoNotOptimize(r.MTOTCUO);
    }
  }
}
BENCHMARK(BM_FinishOnly)->Unit(benchmark::kMillisecond);

void BM_FinishAndStore(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  for (auto _ : state) LoadAndFinishAll(fx, true);
}
BENCHMARK(BM_FinishAndStore)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RatioToScan(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  using Clock = std::chrono::steady_clock;
  double ratio = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ScanOnce(fx.office.RENTA17());
    const auto t1 = Clock::now();
    LoadAndFinishAll(fx, false);
    const auto t2 = Clock::now();
    ratio = std::chrono::duration<double>(t2 - t1).count() /
            std::chrono::duration<double>(t1 - t0).count();
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_RatioToScan)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
