// Cost of writing the review text of every return of an office, against
// finishing the same office.
//
// The office of the finishing benchmark (finish_recipe.h, same seed): 998
// families, 200,000 elements.  Then:
//   BM_FinishOffice      load each family, finish it, store the results in
//                        LISTA17 under record locks (what finishing does);
//   BM_ReviewText        load each family, compute its returns as the
//                        review does and render every page with data of
//                        every return, plus the summary, as the UTF-8 text
//                        that `libratex-tool revisar --texto` writes;
//   BM_RatioToFinish     both timed back to back; counter "ratio" (goal:
//                        at most 2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "finish_recipe.h"
#include "generated_office.h"
#include "page/output.h"
#include "review/pages.h"
#include "tax/finishing.h"
#include "tax/snapshot_loader.h"

namespace {

using libratex::bench::Check;
using libratex::bench::GeneratedOffice;
using libratex::bench::kFamilies;
using namespace libratex;

GeneratedOffice& Fixture() {
  static GeneratedOffice f(
      {"/tmp/bench_review_XXXXXX", 0x2545F4914F6CDD1Dull, bench::MakeFamily, bench::MakeElement});
  return f;
}

int64_t FinishOffice(GeneratedOffice& fx) {
  int64_t returns = 0;
  tax::FamilySnapshot f;
  for (int fam = 1; fam <= kFamilies; ++fam) {
    Check(tax::LoadFamily(fx.office.LISTA17(), fx.office.RENTA17(), fam, &f), "load");
    tax::FinishResult r = tax::FinishIncomeTax(f);
    returns += static_cast<int64_t>(r.declarations.size());
    Check(tax::StoreFinishResults(fx.office.LISTA17(), r, 2), "store");
  }
  return returns;
}

// Every return of the office, as the review pages of `revisar --texto`.
int64_t ReviewText(GeneratedOffice& fx) {
  int64_t bytes = 0;
  tax::FamilySnapshot f;
  for (int fam = 1; fam <= kFamilies; ++fam) {
    Check(tax::LoadFamily(fx.office.LISTA17(), fx.office.RENTA17(), fam, &f), "load");
    const tax::FinishResult r = tax::ReviewIncomeTax(f);
    for (const tax::DeclarationResult& d : r.declarations) {
      std::vector<std::string> codes = review::PagesOfRun("00", review::WithReviewFlags(d.liq));
      for (const char* s : {"L1", "L2", "L3"}) codes.emplace_back(s);
      const std::string text =
          page::PagesText(review::RenderIncomeRun(f, d, codes), page::TextEncoding::kUtf8);
      bytes += static_cast<int64_t>(text.size());
    }
  }
  return bytes;
}

void BM_FinishOffice(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  for (auto _ : state) state.counters["returns"] = static_cast<double>(FinishOffice(fx));
}
BENCHMARK(BM_FinishOffice)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReviewText(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  for (auto _ : state) state.counters["bytes"] = static_cast<double>(ReviewText(fx));
}
BENCHMARK(BM_ReviewText)->Unit(benchmark::kMillisecond);

void BM_RatioToFinish(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  using Clock = std::chrono::steady_clock;
  double ratio = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    FinishOffice(fx);
    const auto t1 = Clock::now();
    ReviewText(fx);
    const auto t2 = Clock::now();
    ratio = std::chrono::duration<double>(t2 - t1).count() /
            std::chrono::duration<double>(t1 - t0).count();
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_RatioToFinish)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
