// Cost of the wealth-tax finishing of a whole office against the income-tax
// finishing alone.
//
// A generated office (998 families, 200,000 records in a real RENTA17 with
// its indexes) where about one record in five is a wealth item: a few per
// declarant, the couples' shared ones on declarant 0, some of them income
// elements too (real estate and movable capital linked to their item), the
// rest items entered on their own.  Then:
//   BM_IncomeFinish      load each family, finish its income tax and store
//                        the results under record locks;
//   BM_WealthFinish      on the same families (the income finished
//                        beforehand, untimed), compute and store the wealth
//                        tax of every declarant;
//   BM_WealthToIncome    both over the whole office back to back; counter
//                        "ratio" = wealth / income (the goal is 1.5 at most);
//   BM_WealthReviewText  the wealth review of every declarant as the review
//                        makes it (both finishings on a copy, nothing
//                        stored, then every page with data, "00", in
//                        printed sheets) written as UTF-8 text;
//   BM_WealthReviewToFinish  the finishing of both taxes (stored) and the
//                        wealth review text back to back; counter "ratio" =
//                        review / finishing (the goal is 2 at most).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "generated_office.h"
#include "page/output.h"
#include "review/wealth_pages.h"
#include "store/table.h"
#include "tax/finishing.h"
#include "tax/snapshot_loader.h"
#include "wealth_recipe.h"

namespace {

using libratex::bench::Check;
using libratex::bench::GeneratedOffice;
using libratex::bench::kFamilies;
using libratex::bench::WealthOffice;
using namespace libratex::tax;

// Loads and finishes the income tax of every family, storing it; the
// results are kept for the wealth finishing.
void IncomeAll(GeneratedOffice& fx, std::vector<FamilySnapshot>* families,
               std::vector<FinishResult>* results) {
  families->assign(kFamilies, FamilySnapshot{});
  results->clear();
  for (int fam = 1; fam <= kFamilies; ++fam) {
    FamilySnapshot& f = (*families)[static_cast<std::size_t>(fam - 1)];
    Check(LoadFamily(fx.office.LISTA17(), fx.office.RENTA17(), fam, &f), "load");
    results->push_back(FinishIncomeTax(f));
    Check(StoreFinishResults(fx.office.LISTA17(), results->back(), 2), "store");
  }
}

double WealthAll(GeneratedOffice& fx, std::vector<FamilySnapshot>& families,
                 const std::vector<FinishResult>& results) {
  double total = 0;
  for (std::size_t i = 0; i < families.size(); ++i) {
    WealthFinishResult w = FinishWealthTax(families[i], results[i]);
    total += w.MTOTCUO;
    Check(StoreWealthResults(fx.office.LISTA17(), w, 2), "store wealth");
  }
  return total;
}

void BM_IncomeFinish(benchmark::State& state) {
  GeneratedOffice& fx = WealthOffice();
  std::vector<FamilySnapshot> families;
  std::vector<FinishResult> results;
  for (auto _ : state) IncomeAll(fx, &families, &results);
}
BENCHMARK(BM_IncomeFinish)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WealthFinish(benchmark::State& state) {
  GeneratedOffice& fx = WealthOffice();
  std::vector<FamilySnapshot> families;
  std::vector<FinishResult> results;
  IncomeAll(fx, &families, &results);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<FamilySnapshot> copy = families;
    state.ResumeTiming();
    benchmark::DoNotOptimize(WealthAll(fx, copy, results));
  }
}
BENCHMARK(BM_WealthFinish)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WealthToIncome(benchmark::State& state) {
  GeneratedOffice& fx = WealthOffice();
  using Clock = std::chrono::steady_clock;
  double ratio = 0;
  for (auto _ : state) {
    std::vector<FamilySnapshot> families;
    std::vector<FinishResult> results;
    const auto t0 = Clock::now();
    IncomeAll(fx, &families, &results);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(WealthAll(fx, families, results));
    const auto t2 = Clock::now();
    ratio = std::chrono::duration<double>(t2 - t1).count() /
            std::chrono::duration<double>(t1 - t0).count();
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_WealthToIncome)->Unit(benchmark::kMillisecond)->Iterations(1);

int64_t WealthReviewText(GeneratedOffice& fx) {
  int64_t bytes = 0;
  FamilySnapshot f;
  for (int fam = 1; fam <= kFamilies; ++fam) {
    Check(LoadFamily(fx.office.LISTA17(), fx.office.RENTA17(), fam, &f), "load");
    const FinishResult income = FinishIncomeTax(f);
    const WealthFinishResult wealth = FinishWealthTax(f, income);
    for (const WealthDeclarantResult& d : wealth.declarants)
      bytes += static_cast<int64_t>(
          libratex::page::PagesText(libratex::review::RenderWealthRun(f, d, "00"),
                                    libratex::page::TextEncoding::kUtf8)
              .size());
  }
  return bytes;
}

void BM_WealthReviewText(benchmark::State& state) {
  GeneratedOffice& fx = WealthOffice();
  for (auto _ : state) state.counters["bytes"] = static_cast<double>(WealthReviewText(fx));
}
BENCHMARK(BM_WealthReviewText)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WealthReviewToFinish(benchmark::State& state) {
  GeneratedOffice& fx = WealthOffice();
  using Clock = std::chrono::steady_clock;
  double ratio = 0;
  for (auto _ : state) {
    std::vector<FamilySnapshot> families;
    std::vector<FinishResult> results;
    const auto t0 = Clock::now();
    IncomeAll(fx, &families, &results);
    benchmark::DoNotOptimize(WealthAll(fx, families, results));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(WealthReviewText(fx));
    const auto t2 = Clock::now();
    ratio = std::chrono::duration<double>(t2 - t1).count() /
            std::chrono::duration<double>(t1 - t0).count();
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_WealthReviewToFinish)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
