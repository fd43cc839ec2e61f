// Cost of the income-tax files against the computation they come from.
//
// The generated office of bench_tax_finish (998 families) is loaded once.
// Then, over every return of every family (each declarant's and the joint
// one, about 2,600):
//   BM_Compute          the finishing computation alone;
//   BM_ComputeAndFiles  the computation, the file's text and its write into
//                       AEAT/100 (whole, renamed), as the batch does when the
//                       office does not force every save to disk (MMEMDOS "+");
//   BM_Ratio            both back to back, three times; counter "ratio" of the
//                       processor time they took (goal: 3 or less) when the
//                       files are new (a first run, or after the batch has
//                       deleted the earlier output), "ratio_replacing" when
//                       each file replaces last run's (ext4 then flushes the
//                       new file's data at the rename).  Wall time on a
//                       machine shared with builds measures them;
//   BM_BatchRatio       the same with each family read from the office's
//                       tables first on both sides, as the batch and the
//                       finishing read them.
//   BM_ComputeAndTexts  the computation and the files' texts, not written.
// With LIBRATEX_BENCH_FILES=DIR, BM_ComputeAndFiles writes into DIR and
// leaves the files there: two builds' files compared whole (diff -r) show
// that a change of the writers changed no byte.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "generated_office.h"
#include "official/form100_file.h"
#include "official/output.h"
#include "store/table.h"
#include "tax/finishing.h"

namespace {

using libratex::bench::AppendDeclarant;
using libratex::bench::Check;
using libratex::bench::ElementText;
using libratex::bench::GeneratedOffice;
using libratex::bench::Rng;
using libratex::store::Table;
using namespace libratex::tax;
namespace official = libratex::official;

// Finished families of one or two filing spouses, some with children.
std::vector<int> MakeFamily(Table& lista, int fam, Rng& rng) {
  static const int kRegions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 20, 21};
  const bool couple = rng.Below(10) < 6;
  const int children = rng.Below(4);
  std::vector<int> decl = couple ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
  const int region = rng.Pick(kRegions);
  for (int d : decl) {
    AppendDeclarant(lista, fam, d, region, couple);
    Check(lista.SetString("ELEDECLAR", couple ? "C" : "I"), "set");
    Check(lista.SetString("DECLANOM", "APELLIDO APELLIDO, NOMBRE " + std::to_string(fam)), "set");
    Check(lista.SetString("DECLADNI", std::to_string(10000000 + fam * 10 + d) + "X"), "set");
    Check(lista.SetString("NOMBRVIA", "CALLE MAYOR"), "set");
    Check(lista.SetString("NUMERVIA", std::to_string(1 + rng.Below(200))), "set");
    Check(lista.SetString("CODIGPOS", "28013"), "set");
    Check(lista.SetString("DECLANAC", std::to_string(1935 + rng.Below(60)) + "0615"), "set");
    if (d == 0) {
      for (int n = 1; n <= children; ++n) {
        const std::string p = "HIJO" + std::to_string(n);
        Check(lista.SetString(p + "CLA", "-"), "set");
        Check(lista.SetString(p + "NAC", std::to_string(1995 + rng.Below(22)) + "0301"), "set");
      }
    }
  }
  return decl;
}

void MakeElement(Table& renta, Rng& rng) {
  static const char* kSections[] = {"A ", "A ", "A ", "A ", "B ", "C1", "C1", "C2", "D1",
                                    "D4", "F2", "F3", "J1", "J2", "J3", "J4", "M4", "DC"};
  Check(renta.SetString("APARTADO", rng.Pick(kSections)), "set");
  Check(renta.SetString("TEXTO", ElementText(" 1234"[rng.Below(5)])), "set");
  for (int i = 0; i < 4; ++i)
    Check(renta.SetNumber(10 + 1 + rng.Below(30), rng.Amount(i == 0 ? 20000 : 2000)), "set");
}

GeneratedOffice& Fixture() {
  static GeneratedOffice f(
      {"/tmp/bench_official_XXXXXX", 0x2545F4914F6CDD1Dull, MakeFamily, MakeElement});
  return f;
}

// `from_tables`: each family is read from the office's tables first, as
// the batch and the finishing both do; otherwise from the copies loaded once.
// `write`: false stops at the file's text (its cost apart from the disk's).
int64_t Run(GeneratedOffice& fx, bool files, bool from_tables = false, bool write = true,
            const std::string& into = {}) {
  int64_t written = 0;
  const std::string dir =
      into.empty() ? official::AeatDirectory(fx.dir, official::kIncomeTaxFile) : into;
  for (std::size_t i = 0; i < fx.loaded.size(); ++i) {
    FamilySnapshot f;
    if (from_tables)
      Check(LoadFamily(fx.office.LISTA17(), fx.office.RENTA17(), fx.loaded[i].RENTANUM, &f),
            "load");
    else
      f = fx.loaded[i];
    FinishResult r = ReviewIncomeTax(f);  // as the batch computes
    benchmark::DoNotOptimize(r.MTOTCUO);
    if (!files) continue;
    for (const DeclarationResult& d : r.declarations) {
      std::string text = official::Form100Text({&f, &d}, official::FileOrigin{});
      benchmark::DoNotOptimize(text.data());
      if (!write) {
        written += static_cast<int64_t>(text.size());
        continue;
      }
      Check(official::WriteOfficialFile(
                libratex::store::Env::Default(), dir,
                official::Form100FileName(f.RENTANUM, d.joint ? 0 : d.DECLANUM), text, false),
            "write");
      ++written;
    }
  }
  return written;
}

void BM_Compute(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  for (auto _ : state) Run(fx, false);
}
BENCHMARK(BM_Compute)->Unit(benchmark::kMillisecond);

void BM_ComputeAndFiles(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  const char* into = std::getenv("LIBRATEX_BENCH_FILES");
  for (auto _ : state)
    state.counters["files"] =
        static_cast<double>(Run(fx, true, false, true, into != nullptr ? into : ""));
}
BENCHMARK(BM_ComputeAndFiles)->Unit(benchmark::kMillisecond);

// The computation and the files' texts, not written: counter "bytes".
void BM_ComputeAndTexts(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  for (auto _ : state) state.counters["bytes"] = static_cast<double>(Run(fx, true, false, false));
}
BENCHMARK(BM_ComputeAndTexts)->Unit(benchmark::kMillisecond);

// The process's processor time (user and system: the writes' own work in
// the kernel counts, the other programs of a shared machine do not).
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_Ratio(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  const std::string dir = official::AeatDirectory(fx.dir, official::kIncomeTaxFile);
  double compute = 0, files = 0, replacing = 0;
  for (auto _ : state) {
    const double t0 = ProcessSeconds();
    Run(fx, false);
    const double t1 = ProcessSeconds();
    std::filesystem::remove_all(dir);
    const double t2 = ProcessSeconds();
    Run(fx, true);
    const double t3 = ProcessSeconds();
    Run(fx, true);
    const double t4 = ProcessSeconds();
    compute += t1 - t0;
    files += t3 - t2;
    replacing += t4 - t3;
  }
  state.counters["ratio"] = files / compute;
  state.counters["ratio_replacing"] = replacing / compute;
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same comparison as the office runs it: each family read from the
// tables, computed, and (batch) its files written, against reading and
// computing alone.
void BM_BatchRatio(benchmark::State& state) {
  GeneratedOffice& fx = Fixture();
  const std::string dir = official::AeatDirectory(fx.dir, official::kIncomeTaxFile);
  double compute = 0, files = 0;
  for (auto _ : state) {
    const double t0 = ProcessSeconds();
    Run(fx, false, true);
    const double t1 = ProcessSeconds();
    std::filesystem::remove_all(dir);
    const double t2 = ProcessSeconds();
    Run(fx, true, true);
    const double t3 = ProcessSeconds();
    compute += t1 - t0;
    files += t3 - t2;
  }
  state.counters["ratio"] = files / compute;
}
BENCHMARK(BM_BatchRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
