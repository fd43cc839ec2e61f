// The office's work areas: the four permanent tables open for the whole run
// in their fixed slots, each with its indexes.
//
//   slot 2  RENTEXTO (alias TEXTO)  RENTEXTO.NDX
//   slot 3  RENTA17                 RENTA17.NDX (active), IMPRE17.NDX, PATRI17.NDX
//   slot 4  RENTABLA                no index
//   slot 5  LISTA17                 LISTA17.NDX
//
// Slots 1, 6 and 7 hold temporary tables owned by the procedures that open
// them; the Office only keeps the permanent ones.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "store/env.h"
#include "store/layouts.h"
#include "store/reservation.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::store {

// Slot numbers of the permanent tables.
inline constexpr int kSlotTexto = 2;
inline constexpr int kSlotRenta17 = 3;
inline constexpr int kSlotRentabla = 4;
inline constexpr int kSlotLista17 = 5;

class Office {
 public:
  Office() = default;
  ~Office();
  Office(const Office&) = delete;
  Office& operator=(const Office&) = delete;

  // Opens the four tables of `dir` shared, opening each index file or
  // creating it from its table when missing (or when it keys on another
  // expression).  On failure nothing stays open and the Status names the
  // file.
  Status Open(Env* env, const std::string& dir);
  // The same with every table opened exclusively, for maintenance: Locked
  // (naming the table) while another station has any of them open.
  // RENTEXTO comes first, as for every station, so holding it keeps the
  // others out.  Reopen with Open to share the office again.
  Status OpenExclusive(Env* env, const std::string& dir);
  bool exclusive() const { return exclusive_; }
  // Writes pending changes and closes every table; the first error is
  // returned, the rest still closed.
  Status Close();
  bool IsOpen() const;

  // Closes one permanent slot (the office utilities borrow slot 4) and
  // opens it again as at start-up.
  Status CloseSlot(int slot);
  Status ReopenSlot(int slot);

  // The table in `slot` (2..5), or nullptr when that slot is closed or not
  // a permanent one.
  Table* InSlot(int slot);
  // The table known by `alias` ("TEXTO", "RENTEXTO", "RENTA17", "RENTABLA",
  // "LISTA17"; any letter case), or nullptr.
  Table* ByAlias(std::string_view alias);

  // Shortcuts; precondition: IsOpen().
  Table& TEXTO() { return *InSlot(kSlotTexto); }
  Table& RENTA17() { return *InSlot(kSlotRenta17); }
  Table& RENTABLA() { return *InSlot(kSlotRentabla); }
  Table& LISTA17() { return *InSlot(kSlotLista17); }

  // The families this station has reserved (store/reservation.h); given
  // back when the office is closed.
  FamilyLocks& family_locks() { return family_locks_; }

  Env* env() const { return env_; }
  const std::string& dir() const { return dir_; }
  // dir + "/" + file.
  std::string PathOf(std::string_view file) const;

 private:
  Status OpenSlot(int slot);
  Status OpenAs(Env* env, const std::string& dir, bool exclusive);

  Env* env_ = nullptr;
  std::string dir_;
  std::array<std::unique_ptr<Table>, 8> slots_;
  FamilyLocks family_locks_;
  bool exclusive_ = false;
};

// The layout kept in a permanent slot, or nullptr.
const TableLayout* LayoutOfSlot(int slot);

// Opens the index files of `layout` on `table`, creating those missing (or
// keyed on another expression) from the table, then leaves the first one
// active.  The Status names the index file on failure.
Status OpenOrCreateIndexes(Env* env, const std::string& dir, Table& table,
                           const TableLayout& layout);

// Writes a working office for tests and tools in `dir`: empty LISTA17 and
// RENTA17 of the current structures, a RENTEXTO with its 16 office records
// (family counter "  0") and an empty RENTABLA.  No index files.
Status CreateEmptyOffice(Env* env, const std::string& dir);
Status CreateEmptyOffice(const std::string& dir);  // on the real file system

}  // namespace libratex::store
