// Loading a companion activity file (maintenance's import): 10,000
// activities checked line by line and loaded all or nothing, against the
// floor of reading the same file and appending its records with the
// store's bulk append (AppendFromSdf into an empty table).
//
// LIBRATEX_BENCH_ACTIVITIES sets the number of lines (default 10000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "store/activity_files.h"
#include "store/table.h"

namespace {

using namespace libratex::store;

int Activities() {
  const char* e = std::getenv("LIBRATEX_BENCH_ACTIVITIES");
  return e ? std::atoi(e) : 10000;
}

struct Fixture {
  std::string dir;
  Fixture() {
    char tmpl[] = "/tmp/libratex_bench_import_XXXXXX";
    dir = ::mkdtemp(tmpl);
    std::string text;
    char buf[32];
    for (int n = 0; n < Activities(); ++n) {
      std::snprintf(buf, sizeof buf, "%4d", n % 9998 + 1);
      std::string line = buf;
      std::string name = "ACTIVIDAD " + std::to_string(n);
      name.resize(27, ' ');
      name += "647.21";
      name.resize(kActivityTextWidth, ' ');
      line += name;
      for (int k = 1; k <= 31; ++k) {
        std::snprintf(buf, sizeof buf, "%13.2f", (n * 31 + k) % 100000 / 3.0);
        line += buf;
      }
      text += line + "\r\n";
    }
    if (!Env::Default()->WriteStringToFile(dir + "/EMPDN17.TXT", text).ok()) std::abort();
    if (!Table::Create(Env::Default(), dir + "/EMPDN17.DBF", ActivityTableFields()).ok())
      std::abort();
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_LoadActivityFile(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    const ActivityLoad load = LoadActivityFile(Env::Default(), f.dir, "EMPDN17");
    if (!load.status.ok() || load.records != static_cast<uint32_t>(Activities())) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * Activities());
}
BENCHMARK(BM_LoadActivityFile)->Unit(benchmark::kMillisecond);

// The floor: the same file read and appended by the store's bulk append.
void BM_BulkAppendFloor(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string path = f.dir + "/FLOOR.DBF";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    if (!Table::Create(Env::Default(), path, ActivityTableFields()).ok()) std::abort();
    std::unique_ptr<Table> t;
    TableOptions exclusive;
    exclusive.exclusive = true;
    if (!Table::Open(Env::Default(), path, exclusive, &t).ok()) std::abort();
    state.ResumeTiming();
    if (!t->AppendFromSdf(f.dir + "/EMPDN17.TXT").ok()) std::abort();
    // As durable as the load, which forces its table to disk before it
    // takes the old one's place.
    if (!t->Sync().ok()) std::abort();
    if (!t->Close().ok()) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * Activities());
}
BENCHMARK(BM_BulkAppendFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
