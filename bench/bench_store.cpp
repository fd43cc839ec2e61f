// Store benchmarks on an element table shaped like RENTA17: appends with
// three indexes open, index rebuilds against the physical floor (one read
// of the file plus an in-memory sort of its keys), random seeks, a scan in
// index order and opening the tables.
//
// LIBRATEX_BENCH_RECORDS sets the table size (default 200000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "store/dbf_format.h"
#include "store/ndx.h"
#include "store/table.h"

namespace {

using namespace libratex::store;

// Key expressions of the three element indexes; the table definitions own
// the final ones.
constexpr const char* kRentaKey = "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO";
constexpr const char* kImpreKey = "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO+str(ELEMENTO,3)";
constexpr const char* kPatriKey = "str(RENTANUM,3)+str(DECLANUM,1)+CLAVE";
// Records are spread over families 1 to 998, both in RENTA17 and in the three-declarant LISTA17.
constexpr int kFamilies = 998;

// With LIBRATEX_BENCH_RECORDS unset, the table has 200000 records.
uint32_t Records() {
  const char* e = std::getenv("LIBRATEX_BENCH_RECORDS");
  return e ? static_cast<uint32_t>(std::atol(e)) : 200000;
}

// Ten named fields plus VALOR1 to VALOR70. A record is 1 flag byte + 111 + 70×14 = 1092 bytes,
// which the 2048-byte buffer below holds.
std::vector<FieldDef> ElementFields() {
  std::vector<FieldDef> f = {
      {"RENTANUM", FieldType::kNumeric, 3, 0},   {"DECLANUM", FieldType::kNumeric, 1, 0},
      {"APARTADO", FieldType::kCharacter, 2, 0}, {"ELEMENTO", FieldType::kNumeric, 3, 0},
      {"CLAVE", FieldType::kCharacter, 2, 0},    {"TEXTO", FieldType::kCharacter, 70, 0},
      {"VALOR", FieldType::kNumeric, 14, 2},     {"VALORANT", FieldType::kNumeric, 14, 2},
      {"LIBRE1", FieldType::kCharacter, 1, 0},   {"LIBRE2", FieldType::kCharacter, 1, 0},
  };
  for (int k = 1; k <= 70; ++k)
    f.push_back({"VALOR" + std::to_string(k), FieldType::kNumeric, 14, 2});
  return f;
}

const char* kSections[] = {"A ", "B ", "C1", "D1", "D6", "E ", "F1", "G "};

struct Fixture {
  std::string dir;
  std::vector<std::string> keys;  // RENTA17.NDX keys present, for seeks

  Fixture() {
    char tmpl[] = "/tmp/libratex_bench_XXXXXX";
    dir = ::mkdtemp(tmpl);
    Env* env = Env::Default();
    std::string path = dir + "/RENTA17.DBF";
    if (!Table::Create(env, path, ElementFields()).ok()) std::abort();
    // Records written straight into the file: generating them is not what
    // is measured.
    std::string data;
    std::unique_ptr<File> f;
    if (!env->OpenFile(path, OpenMode::kReadWrite, &f).ok()) std::abort();
    char h[32];
    size_t got;
    f->ReadAt(0, 32, h, &got);
    // Records start after the header, at the header length stored in the first 32 bytes.
    uint32_t hlen = layout::Get(h, layout::dbf::kHeaderLength);
    uint32_t n = Records();
    std::mt19937 rng(17);
    uint64_t off = hlen;
    std::string chunk;
    for (uint32_t r = 0; r < n; ++r) {
      // The family cycles fastest, then the declarant every 998 records, then the section every
      // 2994. For example, r = 3000 gives family 7, declarant 0 and section "B ".
      int fam = static_cast<int>(r % kFamilies) + 1;
      int decl = static_cast<int>((r / kFamilies) % 3);
      const char* sec = kSections[(r / (kFamilies * 3)) % 8];
      char rec[2048];
      // The leading space is the record's flag byte. The fields follow in ElementFields order;
      // CLAVE is "AB" on every fifth record. Of the 70 VALORn columns, only the first 18 get
      // amounts.
      int len =
          std::snprintf(rec, sizeof rec, " %3d%1d%2s%3d%2s%-70s%14.2f%14.2f  ", fam, decl, sec,
                        static_cast<int>(r / (kFamilies * 24)) % 999 + 1, r % 5 ? "  " : "AB",
                        "ELEMENTO DE PRUEBA", (rng() % 1000000) / 100.0, 0.0);
      for (int k = 0; k < 70; ++k)
        len += std::snprintf(rec + len, sizeof rec - len, "%14.2f",
                             k < 18 ? (rng() % 100000) / 100.0 : 0.0);
      chunk.append(rec, len);
      // Written in chunks of just over 8 MiB; the last record flushes whatever remains.
      if (chunk.size() > (8u << 20) || r + 1 == n) {
        f->WriteAt(off, chunk);
        off += chunk.size();
        chunk.clear();
      }
      // Bytes 1 to 6 are RENTANUM, DECLANUM and APARTADO, the shape of the RENTA17.NDX key.
      // Keeping every second record's key means each seek has a record to find.
      if (r % 2 == 0) keys.push_back(std::string(rec + 1, 6));
    }
    // The dBase end-of-file marker, placed after the last record.
    f->WriteAt(off, std::string(1, 0x1A));
    // The header read before the records gets the record count n and is written back, so
    // Table::Open sees every raw record.
    layout::Put(h, layout::dbf::kRecordCount, n);
    f->WriteAt(0, std::string_view(h, 32));
    std::unique_ptr<Table> t;
    if (!Table::Open(env, path, {}, &t).ok()) std::abort();
    // The indexes are built only after all records are in place.
    if (!t->CreateIndex(dir + "/RENTA17.NDX", kRentaKey).ok()) std::abort();
    if (!t->CreateIndex(dir + "/IMPRE17.NDX", kImpreKey).ok()) std::abort();
    if (!t->CreateIndex(dir + "/PATRI17.NDX", kPatriKey).ok()) std::abort();
    // A family table of 260 fields, one record per declarant.
    std::vector<FieldDef> lf = {{"RENTANUM", FieldType::kNumeric, 3, 0},
                                {"DECLANUM", FieldType::kNumeric, 1, 0}};
    // C3 to C260 make 260 fields, each of 10 characters.
    for (int i = 3; i <= 260; ++i)
      lf.push_back({"C" + std::to_string(i), FieldType::kCharacter, 10, 0});
    if (!Table::Create(env, dir + "/LISTA17.DBF", lf).ok()) std::abort();
    std::unique_ptr<Table> l;
    if (!Table::Open(env, dir + "/LISTA17.DBF", {}, &l).ok()) std::abort();
    if (!l->CreateIndex(dir + "/LISTA17.NDX", "RENTANUM").ok()) std::abort();
    // 998 × 3 = 2994 list records, one per declarant 0 to 2.
    for (int fam = 1; fam <= kFamilies; ++fam)
      for (int d = 0; d < 3; ++d) {
        l->AppendBlank();
        l->SetNumber(1, fam);
        l->SetNumber(2, d);
      }
  }
  ~Fixture() { std::filesystem::remove_all(dir); }

  // Opens RENTA17 with all three element indexes, the way each benchmark below uses the table.
  std::unique_ptr<Table> OpenRenta() {
    std::unique_ptr<Table> t;
    if (!Table::Open(Env::Default(), dir + "/RENTA17.DBF", {}, &t).ok()) std::abort();
    for (const char* n : {"RENTA17.NDX", "IMPRE17.NDX", "PATRI17.NDX"})
      if (!t->OpenIndex(dir + "/" + n).ok()) std::abort();
    return t;
  }
};

Fixture& Fix() {
  static Fixture f;  // removed at exit with its directory
  return f;
}

// The floor that index rebuilds are compared against: one sequential read of the file and a sort
// of its 6-byte RENTA17 keys, with no index writes.
void BM_PhysicalFloor(benchmark::State& state) {
  Fixture& fx = Fix();
  for (auto _ : state) {
    std::unique_ptr<File> f;
    Env::Default()->OpenFile(fx.dir + "/RENTA17.DBF", OpenMode::kReadOnly, &f);
    char h[32];
    size_t got;
    f->ReadAt(0, 32, h, &got);
    uint32_t hlen = layout::Get(h, layout::dbf::kHeaderLength),
             rlen = layout::Get(h, layout::dbf::kRecordLength);
    uint32_t n = layout::Get(h, layout::dbf::kRecordCount);
    std::vector<IndexEntry> keys;
    keys.reserve(n);
    std::string buf(1 << 20, '\0');
    // Records per 1 MiB read: 1048576 / 1092 = 960.
    uint32_t per = static_cast<uint32_t>(buf.size() / rlen);
    for (uint32_t r = 0; r < n; r += per) {
      // The last read takes only the remaining n − r records.
      uint32_t k = std::min(per, n - r);
      f->ReadAt(hlen + static_cast<uint64_t>(r) * rlen, static_cast<size_t>(k) * rlen, buf.data(),
                &got);
      for (uint32_t i = 0; i < k; ++i)
        keys.push_back(IndexEntry{std::string(buf.data() + i * rlen + 1, 6), r + i + 1});
    }
    // Equal keys are ordered by record number, so duplicates sort the same way every time.
    std::sort(keys.begin(), keys.end(), [](const IndexEntry& a, const IndexEntry& b) {
      int c = a.key.compare(b.key);
      return c != 0 ? c < 0 : a.recno < b.recno;
    });
    benchmark::DoNotOptimize(keys.data());
  }
  state.counters["records"] = Records();
}
BENCHMARK(BM_PhysicalFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

// Rebuilds every index opened by OpenRenta on a table that stays open across iterations.
void BM_RebuildThreeIndexes(benchmark::State& state) {
  std::unique_ptr<Table> t = Fix().OpenRenta();
  for (auto _ : state) {
    if (!t->Reindex().ok()) state.SkipWithError("reindex");
  }
}
BENCHMARK(BM_RebuildThreeIndexes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RandomExactSeeks(benchmark::State& state) {
  Fixture& fx = Fix();
  std::unique_ptr<Table> t = fx.OpenRenta();
  std::mt19937 rng(3);
  int64_t found = 0;
  for (auto _ : state) {
    // 100000 seeks per iteration, each to a key taken from the stored list.
    for (int i = 0; i < 100000; ++i) {
      t->Seek(fx.keys[rng() % fx.keys.size()]);
      found += t->Found();
    }
  }
  state.counters["seeks/s"] =
      benchmark::Counter(100000.0 * state.iterations(), benchmark::Counter::kIsRate);
  // Every key came from a written record, so a single miss marks the run as an error.
  if (found != 100000 * state.iterations()) state.SkipWithError("seek missed");
}
BENCHMARK(BM_RandomExactSeeks)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScanInIndexOrder(benchmark::State& state) {
  std::unique_ptr<Table> t = Fix().OpenRenta();
  int64_t n = 0;
  for (auto _ : state) {
    // Walks from the top with Skip(1) until Eof. `n` adds up across iterations, and the counter
    // turns it into records per second.
    t->GoTop();
    while (!t->Eof()) {
      ++n;
      t->Skip(1);
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanInIndexOrder)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AppendWithThreeIndexes(benchmark::State& state) {
  std::unique_ptr<Table> t = Fix().OpenRenta();
  std::mt19937 rng(5);
  for (auto _ : state) {
    // Fields 1 to 4 are RENTANUM, DECLANUM, APARTADO and ELEMENTO; field 11 is VALOR1. The 5000
    // appended records remain in the fixture's files for the benchmark after this one.
    if (!ADDREC(*t, 0)) state.SkipWithError("append");
    t->SetNumber(1, static_cast<double>(rng() % kFamilies + 1));
    t->SetNumber(2, 1);
    t->SetString(3, "B ");
    t->SetNumber(4, static_cast<double>(rng() % 999 + 1));
    t->SetNumber(11, 1234.56);
    if (!t->Flush().ok()) state.SkipWithError("flush");
  }
  // Releases the locks that the appends leave held before the table is closed.
  t->UnlockAll();
}
BENCHMARK(BM_AppendWithThreeIndexes)->Unit(benchmark::kMicrosecond)->Iterations(5000);

// Opens RENTA17 with its three indexes and LISTA17 with its index, as a session does.
void BM_OpenAllTables(benchmark::State& state) {
  Fixture& fx = Fix();
  for (auto _ : state) {
    std::unique_ptr<Table> t = fx.OpenRenta();
    std::unique_ptr<Table> l;
    Table::Open(Env::Default(), fx.dir + "/LISTA17.DBF", {}, &l);
    l->OpenIndex(fx.dir + "/LISTA17.NDX");
    benchmark::DoNotOptimize(l.get());
  }
}
BENCHMARK(BM_OpenAllTables)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
