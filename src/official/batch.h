// The office batch of official files, without screens: the print
// semaphore, the selection of a range of families, the preparation of their
// files and the marking pass.  The print menu and `libratex-tool ficheros`
// both run it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/date.h"
#include "official/form100_file.h"
#include "official/output.h"
#include "store/reservation.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::official {

// The office-wide print semaphore: the lock of record 12 of RENTEXTO, held
// from the start of a batch until it returns to the menu.  Its own open of
// the table, so no other lock of this station touches it.
class PrintSemaphore {
 public:
  // One attempt: Locked when another station holds it.
  static store::Status Take(store::Env* env, const std::string& office_dir,
                            std::unique_ptr<PrintSemaphore>* out);
  ~PrintSemaphore();

 private:
  explicit PrintSemaphore(std::unique_ptr<store::Table> t) : texto_(std::move(t)) {}
  std::unique_ptr<store::Table> texto_;
};
inline constexpr uint32_t kPrintSemaphoreRecord = 12;

// One declaration of the batch.
struct BatchDeclaration {
  int family = 0;
  int declarant = 0;  // 0: the joint return
  char clase = 'O';   // its TIPDECLAR ('+' for a wealth-tax return: see MarkAndRelease)
  std::string label;  // MNOMBREVIS: "nnn/d.- " + name
  bool written = false;
  std::string file;  // the file's path once written
};

struct BatchSelection {
  FileKind kind = kIncomeTaxFile;         // the files the batch writes
  std::vector<int> families;              // selected ("I"), in family order
  std::vector<BatchDeclaration> pending;  // in the order they are prepared
  std::vector<int> in_use;                // finished families another station works on: skipped
};

// Counts and selects: the finished families (ELEDECLAR "I", "S", "C") of
// `from`..`to` with a declaration not yet printed whose class is in
// `classes`; each gets the batch mark under its record lock (a family a
// station works on is skipped and listed in `in_use`).  `lista` has
// LISTA17.NDX active; `locks` holds the marks until MarkAndRelease.  For
// the wealth-tax files (`kind` kWealthTaxFile) the finished families are
// those whose family record's PATIMPRES starts with "-" or "+", and each
// declarant whose own PATIMPRES does not start with "+" is one declaration
// (there is no joint wealth-tax return; `classes` plays no part).
store::Status SelectFamilies(store::Table& lista, store::FamilyLocks& locks, int from, int to,
                             std::string_view classes, BatchSelection* out,
                             const FileKind& kind = kIncomeTaxFile);

struct PrepareOptions {
  std::string office_dir;  // where INTERREN lives
  std::string aeat_base;   // MMEMDIRFIC; blank: the office directory
  FileOrigin origin;
  bool delete_earlier = false;  // M_COPIA
  bool sync_files = false;      // MMEMDOS "-": every file forced to disk
  Date signed_on;               // the date of the wealth-tax files; empty: today
};

struct PrepareReport {
  std::vector<std::string> deleted;     // earlier files deleted
  std::vector<std::string> refused;     // list entries that are not our files
  std::vector<store::Status> failures;  // one per declaration not written, naming it
};

// Called before each declaration ("CALCULANDO : " + label) and after each
// file written.
using BatchProgress = std::function<void(const BatchDeclaration&, bool done)>;

// The preparing pass: the first `quantity` declarations of `sel`, each
// computed and written to its file and listed in INTERREN.  A declaration
// whose file cannot be written is reported and stays unwritten; the others
// go on.  Fails as a whole only when the list cannot be used.
store::Status PrepareFiles(store::Table& lista, store::Table& renta, BatchSelection& sel,
                           int quantity, const PrepareOptions& options, PrepareReport* report,
                           const BatchProgress& progress = {});

// The marking pass: with `mark` the declarations written get RENIMPRES "+"
// followed by their class when `with_class` (MMEMHACI "+"), "+ " otherwise;
// without it `not_marked` ("- " in the batch, blanks in the direct
// preparation).  Wealth-tax declarations get PATIMPRES instead: "+"
// followed by the setting itself ("++" or "+ "), or `not_marked`.  Declarations not written are
// left as they were.  Then every selected family's batch mark is cleared.
store::Status MarkAndRelease(store::Table& lista, store::FamilyLocks& locks, BatchSelection& sel,
                             bool mark, bool with_class, std::string_view not_marked = "- ");

// Every declaration of one family that a direct preparation writes
// (already printed or not), in declarant order: the income-tax ones, or
// with `kind` kWealthTaxFile one per declarant.
store::Status FamilyDeclarations(store::Table& lista, int family, BatchSelection* out,
                                 const FileKind& kind = kIncomeTaxFile);

}  // namespace libratex::official
