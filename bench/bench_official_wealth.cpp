// Cost of the wealth-tax files against the finishing they come from.
//
// The office of the wealth benchmarks (wealth_recipe.h, 998 families) is
// loaded once.  Then, over every family:
//   BM_Finish           both finishings (income, then wealth) on a copy;
//   BM_FinishAndFiles   the same, then each declarant's wealth-tax file: its
//                       text and its write into AEAT/714 (whole, renamed),
//                       as the batch does when the office does not force
//                       every save to disk;
//   BM_WealthFileRatio  both back to back, three times; counter "ratio" of
//                       the processor time they took.  Counters "files" and
//                       "refused" (an amount too large for its box).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "generated_office.h"
#include "official/form714_file.h"
#include "official/output.h"
#include "tax/finishing.h"
#include "wealth_recipe.h"

namespace {

using libratex::bench::Check;
using libratex::bench::GeneratedOffice;
using libratex::bench::WealthOffice;
using namespace libratex::tax;
namespace official = libratex::official;

struct Counts {
  int64_t written = 0;
  int64_t refused = 0;
};

Counts Run(GeneratedOffice& fx, bool files) {
  Counts n;
  const std::string dir = official::AeatDirectory(fx.dir, official::kWealthTaxFile);
  const libratex::Date signed_on{2018, 6, 30};
  for (const FamilySnapshot& loaded : fx.loaded) {
    FamilySnapshot f = loaded;
    const FinishResult income = FinishIncomeTax(f);
    const WealthFinishResult wealth = FinishWealthTax(f, income);
    benchmark::DoNotOptimize(wealth.MTOTCUO);
    if (!files) continue;
    for (const WealthDeclarantResult& d : wealth.declarants) {
      std::string text;
      if (!official::Form714Text({&f, &d}, official::FileOrigin{}, signed_on, &text).ok()) {
        ++n.refused;
        continue;
      }
      Check(official::WriteOfficialFile(libratex::store::Env::Default(), dir,
                                        official::Form714FileName(f.RENTANUM, d.DECLANUM), text,
                                        false),
            "write");
      ++n.written;
    }
  }
  return n;
}

void BM_Finish(benchmark::State& state) {
  GeneratedOffice& fx = WealthOffice();
  for (auto _ : state) Run(fx, false);
}
BENCHMARK(BM_Finish)->Unit(benchmark::kMillisecond);

void BM_FinishAndFiles(benchmark::State& state) {
  GeneratedOffice& fx = WealthOffice();
  for (auto _ : state) {
    const Counts n = Run(fx, true);
    state.counters["files"] = static_cast<double>(n.written);
    state.counters["refused"] = static_cast<double>(n.refused);
  }
}
BENCHMARK(BM_FinishAndFiles)->Unit(benchmark::kMillisecond);

// The process's processor time (user and system: the writes' own work in
// the kernel counts, the other programs of a shared machine do not).
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_WealthFileRatio(benchmark::State& state) {
  GeneratedOffice& fx = WealthOffice();
  double finish = 0, files = 0;
  for (auto _ : state) {
    const double t0 = ProcessSeconds();
    Run(fx, false);
    const double t1 = ProcessSeconds();
    Run(fx, true);
    const double t2 = ProcessSeconds();
    finish += t1 - t0;
    files += t2 - t1;
  }
  state.counters["ratio"] = files / finish;
}
BENCHMARK(BM_WealthFileRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
