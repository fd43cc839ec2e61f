// libratex-tool liberar: frees a family left reserved by a station that
// stopped without leaving it.  A family that a station is still working on
// (its holder alive, store/reservation.h) is refused.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "store/env.h"
#include "store/reservation.h"
#include "store/table.h"
#include "tool.h"

namespace {

using libratex::store::Env;
using libratex::store::Status;
using libratex::store::Table;

// Shorter than calc's wait of 10 seconds.
constexpr double kLockWaitSeconds = 2;

int Fail(const Status& s) {
  std::fprintf(stderr, "libratex-tool liberar: %s\n", s.ToString().c_str());
  return 1;
}

}  // namespace

int ToolFree(int argc, char** argv) {
  // argv[0] is DIR and argv[1] the family, as main passes them.
  if (argc != 2) return ToolUsage("liberar necesita un directorio y un número de familia");
  const std::string dir = argv[0];
  char* end = nullptr;
  const long family = std::strtol(argv[1], &end, 10);
  // The empty test is needed because strtol on "" leaves end at the terminator. An invalid family
  // is a usage error here (status 2), not a failure.
  if (*argv[1] == '\0' || *end != '\0' || family < 1 || family > 998) {
    const std::string why = std::string("número de familia no válido (1 a 998): ") + argv[1];
    return ToolUsage(why.c_str());
  }
  std::unique_ptr<Table> lista;
  // Default options open the table writable, as freeing a reservation changes it.
  Status s = Table::Open(Env::Default(), dir + "/LISTA17.DBF", {}, &lista);
  if (s.ok()) s = lista->OpenIndex(dir + "/LISTA17.NDX");
  if (!s.ok()) return Fail(s);
  libratex::store::FreeOutcome outcome;
  s = libratex::store::FreeReservation(*lista, static_cast<int>(family), kLockWaitSeconds,
                                       &outcome);
  // An error opening, freeing or closing is reported before the outcome is looked at.
  if (s.ok()) s = lista->Close();
  if (!s.ok()) return Fail(s);
  // A live holder is refused with status 1. Both kFreed and any other outcome end with status 0.
  if (outcome == libratex::store::FreeOutcome::kLive) {
    std::fprintf(stderr,
                 "libratex-tool liberar: un puesto está trabajando en la familia %ld; "
                 "no se ha liberado\n",
                 family);
    return 1;
  }
  std::printf(outcome == libratex::store::FreeOutcome::kFreed
                  ? "Familia %ld liberada.\n"
                  : "La familia %ld no estaba reservada.\n",
              family);
  return 0;
}
