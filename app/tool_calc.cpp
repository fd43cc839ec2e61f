// libratex-tool calc DIR FAMILY [--store]: runs the finishing computation of
// one family's income-tax and wealth-tax returns and prints the results as
// JSON; with --store it also writes the result fields to LISTA17, as
// finishing does.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "store/env.h"
#include "store/reservation.h"
#include "store/status.h"
#include "store/table.h"
#include "tax/finishing.h"
#include "tax/snapshot_loader.h"
#include "tool.h"

namespace libratex::tool {
namespace {

// How long --store waits for a record that another station holds.
constexpr double kLockWaitSeconds = 10;

// Shortest fixed form with at most six decimals: amounts keep their cents,
// rates their digits, and no exponent ever appears.
std::string Num(double v) {
  if (!std::isfinite(v)) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// JSON string of a table text (code page 850); the result fields are plain
// ASCII, anything else is shown as '?'.
std::string Str(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A whole 1-based vector as a JSON array: element 0 is slot 1.
template <typename V>
std::string Array(const V& v) {
  std::string out = "[";
  for (int slot = 1; slot <= v.size(); ++slot) {
    if (slot > 1) out += ", ";
    out += Num(v[slot]);
  }
  return out + "]";
}

// The wealth tax: one entry per declarant (no joint return) and the sums
// stored on the family record.
std::string WealthJson(const tax::WealthFinishResult& w) {
  std::string out = "  \"wealth\": {\n    \"declarants\": [";
  for (std::size_t i = 0; i < w.declarants.size(); ++i) {
    const tax::WealthDeclarantResult& d = w.declarants[i];
    out += i == 0 ? "\n" : ",\n";
    out += "      {\"digits\": " + Str(d.digits) + ", \"BASEPAT\": " + Num(d.values.MBASLIQ) +
           ", \"IMPOPAT\": " + Num(d.values.MBASIMP) + ", \"CUOTAPAT\": " + Num(d.values.MCUOINT) +
           ",\n       \"PATOBLIG\": " + Str(std::string(1, d.PATOBLIG)) +
           ", \"CUOING\": " + Num(d.values.MCUOING) +
           ",\n       \"A_LIQUIPAT\": " + Array(d.liq.A_LIQUIPAT) + "}";
  }
  out += w.declarants.empty() ? "],\n" : "\n    ],\n";
  out += "    \"family\": {\"BASEPAT\": " + Num(w.BASEPAT) + ", \"CUOTAPAT\": " + Num(w.CUOTAPAT) +
         ", \"IMPOPAT\": " + Num(w.IMPOPAT) + "}}\n";
  return out;
}

std::string Json(const tax::FinishResult& r, const tax::WealthFinishResult& w) {
  std::string out = "{\n  \"familia\": " + std::to_string(r.RENTANUM) + ",\n";
  out += "  \"suma_cuotas_individuales\": " + Num(r.MTOTCUO) + ",\n";
  out += "  \"declaraciones\": [";
  for (std::size_t i = 0; i < r.declarations.size(); ++i) {
    const tax::DeclarationResult& d = r.declarations[i];
    out += i == 0 ? "\n" : ",\n";
    out += "    {\n      \"declarantes\": " + Str(d.declarants) + ",\n";
    out += "      \"registro\": " + std::to_string(d.DECLANUM) + ",\n";
    out += std::string("      \"conjunta\": ") + (d.joint ? "true" : "false") + ",\n";
    for (const auto* fields : {&d.baseFields, &d.liquidationFields}) {
      for (const tax::StoredField& f : *fields) {
        out += "      \"" + std::string(f.name) +
               "\": " + (f.isText ? Str(f.text) : Num(f.number)) + ",\n";
      }
    }
    out += "      \"A_LIQUI\": " + Array(d.liq.A_LIQUI) + ",\n";
    out += "      \"A_DED_SDO\": " + Array(d.liq.A_DED_SDO) + ",\n";
    out += "      \"A_DED_APL\": " + Array(d.liq.A_DED_APL) + ",\n";
    out += "      \"A_OD_BASE\": " + Array(d.liq.A_OD_BASE) + "\n    }";
  }
  out += "\n  ],\n";
  out += WealthJson(w);
  out += "}\n";
  return out;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "libratex-tool calc: %s\n", message.c_str());
  return 1;
}

int Fail(const store::Status& s) { return Fail(s.Mensaje() + " [" + s.ToString() + "]"); }

// Opens `dir`/`name`.DBF with its index `index` as the active order.
store::Status OpenTable(store::Env* env, const std::string& dir, const std::string& name,
                        const std::string& index, bool readOnly,
                        std::unique_ptr<store::Table>* out) {
  store::TableOptions options;
  options.read_only = readOnly;
  store::Status s = store::Table::Open(env, dir + "/" + name + ".DBF", options, out);
  if (!s.ok()) return s;
  return (*out)->OpenIndex(dir + "/" + index);
}

int RunCalc(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool store = false;
  for (const std::string& a : args) {
    if (a == "--store") {
      store = true;
    } else if (!a.empty() && a[0] == '-') {
      const std::string why = "calc: opción desconocida: " + a;
      return ToolUsage(why.c_str());
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2)
    return ToolUsage("calc necesita un directorio y un número de familia");
  const std::string& dir = positional[0];
  char* end = nullptr;
  const long family = std::strtol(positional[1].c_str(), &end, 10);
  if (positional[1].empty() || *end != '\0' || family < 1 || family > 998) {
    return Fail("número de familia no válido (1 a 998): " + positional[1]);
  }

  store::Env* env = store::Env::Default();
  std::unique_ptr<store::Table> lista, renta;
  store::Status s = OpenTable(env, dir, "LISTA17", "LISTA17.NDX", !store, &lista);
  if (s.ok()) s = OpenTable(env, dir, "RENTA17", "RENTA17.NDX", true, &renta);
  if (!s.ok()) return Fail(s);

  // Storing takes the family the way a station does (store/reservation.h):
  // marked and locked for as long as the tool works on it, so no station
  // can take it meanwhile, and given back at the end.  If the tool dies on
  // the way, the operating system drops the lock and the mark is stale.
  store::FamilyLocks locks;
  bool reserved = false;
  if (store) {
    store::ReserveOutcome outcome;
    s = store::ReserveFamily(*lista, locks, static_cast<int>(family), store::kStationMark,
                             kLockWaitSeconds, &outcome);
    if (s.IsNotFound()) return Fail("no existe la familia " + std::to_string(family));
    if (!s.ok()) return Fail(s);
    if (outcome == store::ReserveOutcome::kInUse) {
      return Fail("la familia " + std::to_string(family) +
                  " está en uso en otro puesto; no se ha guardado nada");
    }
    if (outcome == store::ReserveOutcome::kTakenOver)
      std::fprintf(stderr, "libratex-tool calc: familia %ld: %s\n", family,
                   "reserva de un puesto que ya no trabaja: liberada");
    reserved = true;
  }

  tax::FamilySnapshot snapshot;
  s = tax::LoadFamily(*lista, *renta, static_cast<int>(family), &snapshot);
  tax::FinishResult result;
  tax::WealthFinishResult wealth;
  if (s.ok()) {
    // The wealth limit reads the income figures of this very run.
    result = tax::FinishIncomeTax(snapshot);
    wealth = tax::FinishWealthTax(snapshot, result);
    const tax::ListaRecord* fam = snapshot.FamilyRecord();
    // Finishing passes over the wealth return of a family whose wealth data
    // were never opened ("0"); so does the tool's store.
    const bool wealth_active = fam == nullptr || fam->Char("PATIMPRES") != '0';
    if (store && wealth_active) s = tax::CheckWealthResults(*lista, wealth);
    if (store && s.ok()) s = tax::StoreFinishResults(*lista, result, kLockWaitSeconds);
    if (store && s.ok()) {
      if (wealth_active) {
        s = tax::StoreWealthResults(*lista, wealth, kLockWaitSeconds);
      } else {
        std::fprintf(stderr, "libratex-tool calc: familia %ld: %s\n", family,
                     "patrimonio sin activar: no se guarda");
      }
    }
  }
  if (reserved) {
    const store::Status released =
        store::ReleaseFamily(*lista, locks, static_cast<int>(family), kLockWaitSeconds);
    if (s.ok()) s = released;
  }
  if (s.ok() && store) s = lista->Close();
  if (s.IsNotFound()) return Fail("no existe la familia " + std::to_string(family));
  if (!s.ok()) return Fail(s);
  std::fputs(Json(result, wealth).c_str(), stdout);
  return 0;
}

}  // namespace
}  // namespace libratex::tool

int ToolCalc(int argc, char** argv) {
  return libratex::tool::RunCalc(std::vector<std::string>(argv, argv + argc));
}
