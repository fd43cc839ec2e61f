/*
 * Reserves families in the family table for one station through two markers that must agree: a
 * two-character mark in the CARACTER field of the family's record, and an exclusive one-byte lock
 * at FamilyLockOffset(n) in the table file, held by FamilyLocks. Reserving finds the record, locks
 * it, takes the byte lock, writes and flushes the mark, then gives the record back. Releasing
 * blanks the mark before dropping the byte. A mark alone can outlive its holder, so
 * FreeReservation and ReserveFamily treat the byte lock as the sign that a holder is alive.
 */
#include "store/reservation.h"

#include <string>

#include "store/navigation.h"

namespace libratex::store {
namespace {

constexpr std::string_view kMarkField = "CARACTER";

// The result always has exactly two characters, so [0] and [1] are valid even for an empty field;
// "A" becomes "A ".
std::string MarkOf(const Table& lista) {
  std::string marker = lista.GetString(kMarkField);
  marker.resize(2, ' ');
  return marker;
}

// Sets `first` as the first character of the mark, keeping the second.
Status SetMark(Table& lista, char first) {
  std::string marker = MarkOf(lista);
  // Skips the write when the first character already matches, leaving the record unchanged.
  if (marker[0] == first) return Status::OK();
  marker[0] = first;
  return lista.SetString(kMarkField, marker);
}

Status WriteMark(Table& lista, char first) {
  LIBRATEX_RETURN_IF_ERROR(SetMark(lista, first));
  // Flushed so that other stations reading the record see the mark.
  return lista.Flush();
}

Status LockRecordFor(Table& lista, double seconds) {
  // A negative `seconds` skips RECLOCK and goes straight to the single attempt; ReserveFamily
  // relies on this to give an immediate in-use answer.
  if (seconds >= 0 && RECLOCK(lista, seconds)) return Status::OK();
  // One attempt, or one more after the wait to learn why it failed.
  return lista.LockRecord();
}

// Leaves `lista` positioned on the family's record; NotFound carries the table path.
Status FindFamily(Table& lista, int family) {
  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(SeekFamily(lista, family, &found));
  if (!found)
    return Status::NotFound("no existe la familia " + std::to_string(family))
        .WithFile(lista.Path());
  return Status::OK();
}

// The record lock is given back whatever happened; the first error wins.
Status Unlocked(Table& lista, const Status& s) {
  const Status unlock = lista.UnlockRecord();
  return s.ok() ? unlock : s;
}

}  // namespace

// One FamilyLocks serves one table path. Switching to another path is refused while any family is
// held; otherwise the handle is reopened on the new path. The file is opened apart from the Table
// and kept until Close. TryLock does not wait, and `n` is recorded only when its byte was actually
// locked; a repeated Take is a no-op.
Status FamilyLocks::Take(const Table& lista, int n) {
  if (!ValidFamilyNumber(n))
    return Status::InvalidArgument("número de familia imposible: " + std::to_string(n));
  if (file_ && path_ != lista.Path()) {
    if (!held_.empty())
      return Status::InvalidArgument("familias reservadas en otra oficina").WithFile(path_);
    file_.reset();
  }
  if (!file_) {
    LIBRATEX_RETURN_IF_ERROR(lista.env()->OpenFile(lista.Path(), OpenMode::kReadWrite, &file_));
    path_ = lista.Path();
  }
  if (Holds(n)) return Status::OK();
  const Status s = file_->TryLock(FamilyLockOffset(n), 1, LockMode::kExclusive);
  if (s.ok()) held_.insert(n);
  return s;
}

Status FamilyLocks::Drop(int n) {
  if (!Holds(n)) return Status::OK();
  // Forgotten before unlocking, so `held_` no longer lists the family even when Unlock fails.
  held_.erase(n);
  return file_->Unlock(FamilyLockOffset(n), 1);
}

void FamilyLocks::Close() {
  held_.clear();
  file_.reset();
}

Status ReserveFamily(Table& lista, FamilyLocks& locks, int family, char mark, double lock_seconds,
                     ReserveOutcome* outcome) {
  *outcome = ReserveOutcome::kInUse;
  LIBRATEX_RETURN_IF_ERROR(FindFamily(lista, family));
  Status s = LockRecordFor(lista, lock_seconds);
  // With a non-negative wait, a record still locked after the wait is returned as an error
  // instead.
  if (s.IsLocked() && lock_seconds < 0) return Status::OK();  // the answer is "in use", at once
  LIBRATEX_RETURN_IF_ERROR(s);

  // A family this station already holds is re-marked without taking the lock again and is never
  // reported as taken over.
  const bool ours = locks.Holds(family);
  if (!ours) {
    s = locks.Take(lista, family);
    // Another live holder has the byte: the answer is in use, and the record lock is still given
    // back.
    if (s.IsLocked()) return Unlocked(lista, Status::OK());
    if (!s.ok()) return Unlocked(lista, s);
  }
  // Under the record lock and holding the family: a mark found now was
  // left by a holder that is gone (or is this station's own).
  const bool stale = !ours && MarkOf(lista)[0] != ' ';
  s = WriteMark(lista, mark);
  if (!s.ok()) {
    // Drops only the byte this call took.
    if (!ours) locks.Drop(family);
    return Unlocked(lista, s);
  }
  *outcome = stale ? ReserveOutcome::kTakenOver : ReserveOutcome::kReserved;
  return Unlocked(lista, Status::OK());
}

// Works on whatever record `lista` is positioned at, without a record lock or flush, and writes
// kStationMark.
Status ReserveNewFamily(Table& lista, FamilyLocks& locks, int family) {
  LIBRATEX_RETURN_IF_ERROR(locks.Take(lista, family));
  const Status s = SetMark(lista, kStationMark);
  if (!s.ok()) locks.Drop(family);
  return s;
}

// A no-op for families not held. If the find or record lock fails, the byte is still dropped and
// the first error returned; the mark then stays, and FreeReservation can clear it later since no
// live holder remains.
Status ReleaseFamily(Table& lista, FamilyLocks& locks, int family, double lock_seconds) {
  if (!locks.Holds(family)) return Status::OK();
  Status s = FindFamily(lista, family);
  if (s.ok()) s = LockRecordFor(lista, lock_seconds);
  if (s.ok()) {
    s = WriteMark(lista, ' ');
    // The lock goes only after the mark, while the record is still held.
    const Status dropped = locks.Drop(family);
    if (s.ok()) s = dropped;
    return Unlocked(lista, s);
  }
  const Status dropped = locks.Drop(family);
  return s.ok() ? dropped : s;
}

Status FreeReservation(Table& lista, int family, double lock_seconds, FreeOutcome* outcome) {
  *outcome = FreeOutcome::kWasFree;
  LIBRATEX_RETURN_IF_ERROR(FindFamily(lista, family));
  // Unlike LockRecordFor, a record that cannot be locked in time becomes a Locked status naming
  // the record number.
  if (!RECLOCK(lista, lock_seconds)) {
    return Status::Locked("registro de la familia en uso en otro puesto")
        .WithFile(lista.Path())
        .WithRecord(lista.RecNo());
  }
  // A blank mark needs nothing; the outcome stays kWasFree.
  if (MarkOf(lista)[0] == ' ') return Unlocked(lista, Status::OK());
  // Whoever holds the family's lock is alive and working on it.
  FamilyLocks probe;
  // A fresh FamilyLocks tries the byte: Locked means the holder is still working, so the mark is
  // kept.
  Status s = probe.Take(lista, family);
  if (s.IsLocked()) {
    *outcome = FreeOutcome::kLive;
    return Unlocked(lista, Status::OK());
  }
  if (s.ok()) s = WriteMark(lista, ' ');
  if (s.ok()) *outcome = FreeOutcome::kFreed;
  // Gives back the probed byte after the mark is cleared.
  probe.Close();
  return Unlocked(lista, s);
}

// The first character of the mark; a space means the family is free.
char InUseMark(const Table& lista) { return MarkOf(lista)[0]; }

// Scans the whole table from the top and lists only records with DECLANUM 0, the record kFamilies
// gives each family once. Leaves `lista` at end of file.
Status MarkedFamilies(Table& lista, std::vector<int>* families) {
  families->clear();
  LIBRATEX_RETURN_IF_ERROR(lista.GoTop());
  while (!lista.Eof()) {
    if (lista.GetNumber("DECLANUM") == 0 && InUseMark(lista) != ' ')
      families->push_back(static_cast<int>(lista.GetNumber("RENTANUM")));
    LIBRATEX_RETURN_IF_ERROR(lista.Skip(1));
  }
  return Status::OK();
}

// Blanks every non-blank mark without probing byte locks, counting each. A lock or write failure
// stops the scan, but earlier clears stay done and counted.
Status ClearInUseMarks(Table& lista, double lock_seconds, int* cleared) {
  *cleared = 0;
  LIBRATEX_RETURN_IF_ERROR(lista.GoTop());
  while (!lista.Eof()) {
    if (InUseMark(lista) != ' ') {
      LIBRATEX_RETURN_IF_ERROR(LockRecordFor(lista, lock_seconds));
      Status s = WriteMark(lista, ' ');
      lista.UnlockRecord();
      LIBRATEX_RETURN_IF_ERROR(s);
      ++*cleared;
    }
    LIBRATEX_RETURN_IF_ERROR(lista.Skip(1));
  }
  return Status::OK();
}

// Blanks both characters on the current record, with no record lock and no flush.
Status BlankMarks(Table& lista) { return lista.SetString(kMarkField, "  "); }

}  // namespace libratex::store
