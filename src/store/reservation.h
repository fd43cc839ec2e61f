// Reserving a family against the other stations.
//
// The family record's CARACTER carries the in-use mark in its first
// character: "R" a station (or the calc tool) works on the family, "I" a
// print batch selected it.  The second character belongs to wealth-tax
// printing and is never touched here.
//
// A mark alone cannot tell a working station from one that died (power
// cut, killed process): both leave the mark.  So whoever sets a mark also
// holds an open-file-description lock on a byte of its own for that family
// in LISTA17.DBF (see FamilyLockOffset), for as long as the mark is its own.
// The operating system drops that lock when the process ends, however it
// ends.  A mark whose lock is held is live; a mark whose lock is free is
// stale and may be taken over or cleared.
//
// Every mark is tested and written here, under the family record's lock,
// so a test and its write are never split by another station; the family
// lock is taken before a mark is written and given back only after it is
// cleared, so a station that reads the record under its lock never sees a
// live mark without its holder.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "store/env.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::store {

// Family numbers a table may hold.
inline constexpr int kFirstFamily = 1;
inline constexpr int kLastFamily = 998;
inline bool ValidFamilyNumber(int n) { return n >= kFirstFamily && n <= kLastFamily; }

// The byte of LISTA17.DBF locked by the holder of family `n`.  The range
// 0x3FFFFC00-0x3FFFFFFF lies below the table's own locks (0x40000000 and
// up) and far beyond any office's data.
inline constexpr uint64_t kFamilyLockBase = 0x3FFFFC00ULL;
inline constexpr uint64_t FamilyLockOffset(int n) {
  return kFamilyLockBase + static_cast<uint64_t>(n);
}

// The in-use marks.
inline constexpr char kStationMark = 'R';  // a station or the calc tool works on the family
inline constexpr char kBatchMark = 'I';    // a print batch selected the family

// The family locks one station holds: one open description of LISTA17.DBF
// of its own, with one locked byte per family.  A second FamilyLocks, even
// in the same process, is another station.  Closing it (or the process
// ending) gives every family back to the operating system.
class FamilyLocks {
 public:
  FamilyLocks() = default;
  ~FamilyLocks() = default;
  FamilyLocks(const FamilyLocks&) = delete;
  FamilyLocks& operator=(const FamilyLocks&) = delete;

  // One attempt at family `n`'s lock, on the file of `lista`: Locked when
  // another station holds it.  Taking one already held succeeds.
  Status Take(const Table& lista, int n);
  // Gives family `n` back (nothing when not held).
  Status Drop(int n);
  bool Holds(int n) const { return held_.count(n) != 0; }
  // The families held, in number order.
  std::vector<int> Held() const { return {held_.begin(), held_.end()}; }
  // Gives every family back and closes the file.
  void Close();

 private:
  std::unique_ptr<File> file_;
  std::string path_;
  std::set<int> held_;
};

// What ReserveFamily found.
enum class ReserveOutcome {
  kReserved,   // the family was free (or already this station's) and is marked now
  kTakenOver,  // its mark was stale (no holder alive): the mark is this station's now
  kInUse,      // a live holder has it (or its record lock is held): nothing written
};

// How long to wait for the family record's lock: a negative value tries
// once (the family prompt must answer at once), 0 waits without limit,
// otherwise that many seconds.
inline constexpr double kOneAttempt = -1;

// Reserves `family` for `locks`' station with `mark` (kStationMark or
// kBatchMark).  `lista` is LISTA17 with its family index active; it is left
// on the family record.  NotFound for an unknown family; Locked only when
// the wait for the record lock ran out.
Status ReserveFamily(Table& lista, FamilyLocks& locks, int family, char mark, double lock_seconds,
                     ReserveOutcome* outcome);

// The mark of a family being created: `lista` is on the new family record
// just appended (locked, not yet written) whose RENTANUM is `family`.
// Takes the family's lock and sets the station's mark in the record
// buffer (the caller writes the record), so the family is reserved from
// birth.  Locked when another station holds that family's lock.
Status ReserveNewFamily(Table& lista, FamilyLocks& locks, int family);

// Clears the mark of a family this station holds and gives its lock back.
// A family this station does not hold is left alone (its mark, if any, is
// someone else's).  The lock is given back even when the mark cannot be
// cleared: the mark is then stale, and the next station to ask takes it.
Status ReleaseFamily(Table& lista, FamilyLocks& locks, int family, double lock_seconds);

// What FreeReservation found.
enum class FreeOutcome {
  kFreed,    // the mark was stale and is now cleared
  kWasFree,  // the family was not marked; nothing written
  kLive,     // a station is working on the family: nothing written
};

// The administrator's freeing of a family left marked: clears a stale mark
// under the family record's lock, waiting up to `lock_seconds` for it; a
// live mark is refused.  NotFound for an unknown family, Locked when a
// station holds the record longer than that.
Status FreeReservation(Table& lista, int family, double lock_seconds, FreeOutcome* outcome);

// The in-use mark of the current LISTA17 record, its first character (blank
// when free).
char InUseMark(const Table& lista);

// The families whose family record carries an in-use mark, in the order of
// `lista`'s active index (record order without one).
Status MarkedFamilies(Table& lista, std::vector<int>* families);

// Clears the in-use mark of every family record, each under its record
// lock (waiting up to `lock_seconds`), keeping the wealth-tax print mark.
// Meant for an office this station holds alone (maintenance), where every
// mark left is stale.  `cleared` counts the marks cleared.
Status ClearInUseMarks(Table& lista, double lock_seconds, int* cleared);

// A family record carried into a new tax year starts with no mark at all
// (neither in use nor printed): sets CARACTER blank in the record buffer.
Status BlankMarks(Table& lista);

}  // namespace libratex::store
