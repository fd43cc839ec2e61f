// Element screens on a full section: 998 work-income elements of one
// declarant.  Opening the section (its totals and summary), paging the
// whole element list and storing one element, each as the station runs it
// on a headless screen over a real office directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "console/headless.h"
#include "entry/elements.h"
#include "entry/program.h"
#include "store/fields.h"
#include "store/office.h"
#include "store/settings.h"
#include "store/table.h"

namespace {

using namespace libratex;

constexpr int kElements = entry::kMaxElements;

// An office with family 1 (declarant 1) holding a full work-income section.
struct FullSection {
  std::string dir;
  store::Office office;
  entry::Session session;
  store::Settings settings;
  std::unique_ptr<console::Ui> ui;
  std::unique_ptr<entry::Program> program;

  // Builds the office once, in a temporary directory named after the process id. It opens the
  // office, adds one LISTA17 record for family 1 (declarant 0) and then kElements RENTA17 elements
  // of declarant 1 in section "A ". Any failure aborts, since no benchmark can run without this
  // section.
  FullSection() {
    dir = (std::filesystem::temp_directory_path() / ("libratex-bench-" + std::to_string(getpid())))
              .string();
    std::filesystem::create_directories(dir);
    if (!store::CreateEmptyOffice(store::Env::Default(), dir).ok()) std::abort();
    if (!office.Open(store::Env::Default(), dir).ok()) std::abort();
    store::Table& lista = office.LISTA17();
    if (!store::ADDREC(lista, 0)) std::abort();
    (void)lista.SetNumber(store::lista::RENTANUM, 1);
    (void)lista.SetNumber(store::lista::DECLANUM, 0);
    (void)lista.SetString(store::lista::PATIMPRES, "0 ");
    (void)lista.Flush();
    (void)lista.UnlockRecord();
    session.family.MNUMERO = 1;
    // The session refers to the family's list record by its record number, taken right after the
    // append.
    session.family.MREGISLIS = lista.RecNo();
    store::Table& renta = office.RENTA17();
    for (int n = 1; n <= kElements; ++n) {
      if (!store::ADDREC(renta, 0)) std::abort();
      (void)renta.SetNumber(store::renta::RENTANUM, 1);
      (void)renta.SetNumber(store::renta::DECLANUM, 1);
      (void)renta.SetString(store::renta::APARTADO, "A ");
      (void)renta.SetNumber(store::renta::ELEMENTO, n);
      (void)renta.SetString(store::renta::TEXTO, "PAGADOR " + std::to_string(n));
      // Columns 1 to 18 hold the element number plus the column, so element 3 has 4 in column 1
      // and 21 in column 18.
      for (int k = 1; k <= 18; ++k) (void)renta.SetNumber(store::renta::VALOR(k), n + k);
      (void)renta.Flush();
      (void)renta.UnlockRecord();
    }
    settings.Set(store::setting::MMEMDOS, "+");
    // A first screen with no keys, so that `ui` and `program` exist before `Section()` calls
    // `ui->SaveScreen` and the open and store benchmarks use `*program`.
    Screen("");
  }
  ~FullSection() {
    // The program holds a pointer to `office`, so it goes before the office is closed and its
    // directory is removed.
    program.reset();
    (void)office.Close();
    std::filesystem::remove_all(dir);
  }
  entry::Program& Screen(std::string_view keys) {
    // Each call builds a new headless screen that is fed `keys` and a new program bound to it; a
    // used-up key sequence is never reused.
    ui = console::MakeHeadlessUi(keys);
    ui->MMARCO = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
    program =
        std::make_unique<entry::Program>(entry::Program{*ui, session, settings, dir, {}, &office});
    return *program;
  }
  entry::SectionState Section() {
    entry::SectionState s;
    s.screen = &entry::DATOSA();
    s.MAPARTADO = "A ";
    s.MDECLAR = 1;
    s.MAMBITO = "  11A";
    // Saves rows 2 to 24 and columns 0 to 79 as the entry screen of the section.
    s.MPANTAENTR = ui->SaveScreen(2, 0, 24, 79);
    store::Table& renta = office.RENTA17();
    // The key is RENTANUM in 3 places, DECLANUM in 1 and APARTADO: 1, 1 and "A " give "  11A ".
    // This finds the section's first element, whose record becomes MREGIS.
    if (!renta.Seek("  11A ").ok() || !renta.Found()) std::abort();
    s.MREGIS = renta.RecNo();
    return s;
  }
};

FullSection& Office() {
  // A function-local static, so it is built by whichever benchmark runs first and then shared by
  // all three; its destructor at exit removes the directory.
  static FullSection f;
  return f;
}

void BM_OpenFullSection(benchmark::State& state) {
  FullSection& f = Office();
  for (auto _ : state) {
    entry::SectionState s = f.Section();
    entry::F_SUMAS(*f.program, s);
    benchmark::DoNotOptimize(s.A_SUM);
  }
}
BENCHMARK(BM_OpenFullSection)->Unit(benchmark::kMillisecond);

// One page of the list per key: the whole list is 200 pages.
void BM_PageTheElementList(benchmark::State& state) {
  FullSection& f = Office();
  std::string keys;
  // One space per page turn after the first page: for 998 elements that is (998+4)/5 = 200 pages,
  // so 199 keys.
  for (int page = 1; page < (kElements + 4) / 5; ++page) keys += " ";
  for (auto _ : state) {
    // A fresh screen each iteration, because the previous one has already consumed its page keys.
    entry::Program& p = f.Screen(keys);
    entry::SectionState s = f.Section();
    entry::LOCAELEM(p, s);
  }
  state.counters["pages"] = (kElements + 4) / 5;
}
BENCHMARK(BM_PageTheElementList)->Unit(benchmark::kMillisecond);

void BM_StoreOneElement(benchmark::State& state) {
  FullSection& f = Office();
  entry::SectionState s = f.Section();
  entry::F_SUMAS(*f.program, s);
  // Points the element cursor at the section's first record, so LoadElement reads element 1.
  s.MREGISELE = s.MREGIS;
  entry::Element e = entry::EmptyElement(*s.screen->section);
  if (!entry::LoadElement(*f.program, s, e).ok()) std::abort();
  double amount = 0;
  for (auto _ : state) {
    // A new amount each time, so every store writes a changed value.
    e.Col(4) = ++amount;
    benchmark::DoNotOptimize(entry::StoreElement(*f.program, s, e));
  }
}
BENCHMARK(BM_StoreOneElement)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
