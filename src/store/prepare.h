// Start-up preparation of the office's data directory: moving the families
// into a new structure delivered with an update (with backup rotation),
// first installation from the reserve copies, setting aside a table of an
// older structure, and then opening the permanent tables.
//
// Preparation renames and rewrites the office's tables, so it only runs while
// this station holds the office to itself: it opens RENTEXTO.DBF exclusively
// for the whole preparation.  When another station is working, pending
// preparation is refused (the program must not start on a half-prepared
// office) and harmless leftovers are cleaned up as usual.
#pragma once

#include <string>
#include <vector>

#include "store/env.h"
#include "store/status.h"

namespace libratex::store {

class Office;

// Texts for the user gathered while preparing (code page 850 bytes), shown
// by the caller on the message line one after another.
struct Messages {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
};

// What the preparation found and did.
enum class Preparation {
  kNothing,            // tables in place, nothing to do
  kUpgraded,           // families moved into the new structure (LISTA17.PAI)
  kFirstInstallation,  // reserve copies put in place
  kOlderSetAside,      // an older structure renamed to .PDF, empty tables in place
  kReservesRemoved,    // reserve copies next to current tables deleted
};

// Steps 1-3 of the start-up file preparation on `dir`.  On an upgrade the
// families are first appended into a copy of LISTA17.RES; only when the
// append succeeded and the record counts agree are the backups rotated and
// the old table moved to LISTA17.DB1.  Any failure restores every name and
// leaves the office's LISTA17.DBF (and LISTA17.PAI) where they were.
// Precondition: the caller holds the office (see PrepareAndOpen); `what`
// may be null.
Status PrepareFiles(Env* env, const std::string& dir, Messages* messages,
                    Preparation* what = nullptr);

// Start-up steps 8 and 9: takes the office (exclusive RENTEXTO.DBF), runs
// PrepareFiles and creates missing indexes, releases the office, then opens
// the permanent tables shared in their slots.  When another station is
// working and preparation is pending, returns Locked naming the file and
// adds the explanation to `messages`; nothing is changed.
Status PrepareAndOpen(Env* env, const std::string& dir, Office& office, Messages& messages,
                      Preparation* what = nullptr);
Status PrepareAndOpen(const std::string& dir, Office& office, Messages& messages);

}  // namespace libratex::store
