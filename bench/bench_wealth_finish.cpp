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

namespace {

using libratex::bench::Check;
using libratex::bench::ElementText;
using libratex::bench::GeneratedOffice;
using libratex::bench::kFamilies;
using libratex::bench::Rng;
using libratex::store::Table;
using namespace libratex::tax;

std::vector<int> MakeFamily(Table& lista, int fam, Rng& rng) {
  static const int kRegions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 20, 21};
  const bool couple = rng.Below(10) < 6;
  std::vector<int> decl = couple ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
  const int region = rng.Pick(kRegions);
  for (int d : decl) {
    Check(lista.AppendBlank(), "append");
    Check(lista.SetNumber("RENTANUM", fam), "set");
    Check(lista.SetNumber("DECLANUM", d), "set");
    Check(lista.SetNumber("COMUNIDAD", region), "set");
    Check(lista.SetString("CONYUCLA", couple ? "+" : " "), "set");
    Check(lista.SetString("DECLANAC", std::to_string(1935 + rng.Below(60)) + "0615"), "set");
    Check(lista.SetString("PATIMPRES", "  "), "set");
    if (d == 0) Check(lista.SetString("CONYUNAC", "19600101"), "set");
  }
  return decl;
}

// Income elements, and wealth items among them: one in ten an item of its
// own (no section), one in ten an income element linked to its item.
void MakeElement(Table& renta, Rng& rng) {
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

GeneratedOffice& Fixture() {
  static GeneratedOffice f(
      {"/tmp/bench_wealth_finish_XXXXXX", 0x9E3779B97F4A7C15ull, MakeFamily, MakeElement});
  return f;
}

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
  GeneratedOffice& fx = Fixture();
  std::vector<FamilySnapshot> families;
  std::vector<FinishResult> results;
  for (auto _ : state) IncomeAll(fx, &families, &results);
}
BENCHMARK(BM_IncomeFinish)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WealthFinish(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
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
  GeneratedOffice& fx = Fixture();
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
  GeneratedOffice& fx = Fixture();
  for (auto _ : state) state.counters["bytes"] = static_cast<double>(WealthReviewText(fx));
}
BENCHMARK(BM_WealthReviewText)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WealthReviewToFinish(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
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
