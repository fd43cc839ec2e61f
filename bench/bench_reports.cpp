// Cost of the office-wide operations of maintenance and listings on a
// generated office (998 families, 200,000 elements):
//   BM_CopyTables   a plain copy of LISTA17.DBF and RENTA17.DBF;
//   BM_CarryOver    the same tables taken as last year's (LISTA16, RENTA16)
//                   into an office: new tables built beside, indexes, swap;
//   BM_Listing6     listing 6 (all declarants) in number order, rendered.
// The goals are BM_CarryOver <= 3 x BM_CopyTables and BM_Listing6 <= 1 s.
// The copy is left in the page cache, while the carry-over forces its new
// tables to disk before swapping them in: its wall time carries that sync.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "generated_office.h"
#include "reports/carry_over.h"
#include "reports/listings.h"

namespace {

namespace fs = std::filesystem;
using libratex::bench::Check;
using libratex::bench::ElementText;
using libratex::bench::GeneratedOffice;
using libratex::bench::Rng;
using libratex::store::Table;

std::vector<int> MakeFamily(Table& lista, int fam, Rng& rng) {
  const bool couple = rng.Below(10) < 6;
  std::vector<int> decl = couple ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
  for (int d : decl) {
    Check(lista.AppendBlank(), "append");
    Check(lista.SetNumber("RENTANUM", fam), "set");
    Check(lista.SetNumber("DECLANUM", d), "set");
    Check(lista.SetString("DECLANOM", "DECLARANTE " + std::to_string(fam * 10 + d)), "set");
    Check(lista.SetString("ELEDECLAR", rng.Below(4) ? "I" : " "), "set");
    Check(lista.SetString("TIPDECLAR", "O"), "set");
    Check(lista.SetString("RENIMPRES", rng.Below(2) ? "+ " : "- "), "set");
    Check(lista.SetNumber("CUOTA", rng.Amount(9000)), "set");
  }
  return decl;
}

// Income elements of every kind, real estate among them, and wealth items
// with and without value.
void MakeElement(Table& renta, Rng& rng) {
  static const char* kSections[] = {"A ", "A ", "B ", "C1", "C2", "D1", "F2", "J1", "  ", "  "};
  static const char* kKeys[] = {"  ", "  ", "BA", "FA", "FB", "DE", "H "};
  const char* section = rng.Pick(kSections);
  Check(renta.SetString("APARTADO", section), "set");
  Check(renta.SetString("CLAVE", rng.Pick(kKeys)), "set");
  Check(renta.SetString("TEXTO", ElementText('1')), "set");
  if (rng.Below(2)) Check(renta.SetNumber("VALOR", rng.Amount(90000)), "set");
  for (int i = 0; i < 6; ++i)
    Check(renta.SetNumber(10 + 1 + rng.Below(35), rng.Amount(50000)), "set");
}

GeneratedOffice& Fixture() {
  static GeneratedOffice f(
      {"/tmp/libratex-bench-reports-XXXXXX", 20171231, MakeFamily, MakeElement});
  return f;
}

// Last year's installation: the generated tables under last year's names.
const std::string& LastYear() {
  static const std::string dir = [] {
    GeneratedOffice& fx = Fixture();
    const std::string d = fx.dir + "/ANT";
    fs::create_directories(d);
    fs::copy_file(fx.dir + "/LISTA17.DBF", d + "/LISTA16.DBF");
    fs::copy_file(fx.dir + "/RENTA17.DBF", d + "/RENTA16.DBF");
    return d;
  }();
  return dir;
}

void BM_CopyTables(benchmark::State& state) {
  const std::string from = LastYear();
  const std::string to = Fixture().dir + "/COPIA";
  for (auto _ : state) {
    fs::remove_all(to);
    fs::create_directories(to);
    fs::copy_file(from + "/LISTA16.DBF", to + "/LISTA17.DBF");
    fs::copy_file(from + "/RENTA16.DBF", to + "/RENTA17.DBF");
  }
}
BENCHMARK(BM_CopyTables)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CarryOver(benchmark::State& state) {
  using namespace libratex;
  const std::string from = LastYear();
  const std::string office = Fixture().dir + "/NUEVA";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(office);
    fs::create_directories(office);
    Check(store::CreateEmptyOffice(store::Env::Default(), office), "office");
    std::unique_ptr<Table> texto;
    store::TableOptions o;
    o.exclusive = true;
    Check(Table::Open(store::Env::Default(), office + "/RENTEXTO.DBF", o, &texto), "texto");
    state.ResumeTiming();
    reports::CarryOverResult result;
    Check(reports::CarryOver(store::Env::Default(), office, from, kParams2017, *texto, &result),
          "carry-over");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_CarryOver)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Listing6(benchmark::State& state) {
  using namespace libratex;
  GeneratedOffice& fx = Fixture();
  for (auto _ : state) {
    reports::Listing listing;
    Check(reports::BuildListing(fx.office, {6, 0, 999, false}, &listing), "listing");
    std::string text = reports::RenderListing(listing, {false, 72, "20180402"});
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Listing6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
