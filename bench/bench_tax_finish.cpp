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

#include "generated_office.h"
#include "store/table.h"
#include "tax/finishing.h"
#include "tax/snapshot_loader.h"

namespace {

using libratex::bench::Check;
using libratex::bench::ElementText;
using libratex::bench::GeneratedOffice;
using libratex::bench::kFamilies;
using libratex::bench::Rng;
using libratex::store::Table;
using namespace libratex::tax;

// Families of one or two filing spouses, some with children (a few of them
// filing), in every region.
std::vector<int> MakeFamily(Table& lista, int fam, Rng& rng) {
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

// The deduction elements an office enters, by section: one or two OD
// elements for many families (dwelling, donations), DA where the region has
// deductions, J4 for the family rights, M4 and M5 for the few with
// activities.  The columns are the ones each screen fills.
void MakeDeduction(Table& renta, Rng& rng, const char* section) {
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
void MakeElement(Table& renta, Rng& rng) {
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
