/*
 * Reads and writes dBASE-style tables that several stations share, keeping the current record, its
 * position in the active index and the locks this station holds. Table is a handle over Impl,
 * which caches the header lengths, the last known record count, the field descriptors and offsets,
 * and the current record with its on-disk copy. Byte-range locks far beyond the data coordinate
 * stations: a shared open lock, an update lock taken shared for reads and exclusive for writes, an
 * append lock and one lock per record. Changes stay in the current record until a move, an unlock
 * or Flush writes it and moves its keys in every open index.
 */
#include "store/table.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <thread>
#include <unordered_map>

#include "base/money.h"
#include "store/dbf_format.h"
#include "store/fields.h"
#include "store/ndx.h"

namespace libratex::store {

namespace D = layout::dbf;
using layout::Get;
using layout::Put;

namespace {

// Lock regions of a table, on its .DBF file, far beyond any real data so
// that they never cover bytes other programs might lock:
//   +0        open: shared by every station, exclusive for an exclusive open
//   +1        update: exclusive while the header, a record or an index is
//             written; shared while they are read
//   +2        append: exclusive during an append
//   +256 + n  record n
constexpr uint64_t kLockBase = 0x40000000ULL;
constexpr uint64_t kOpenLock = kLockBase;
constexpr uint64_t kUpdateLock = kLockBase + 1;
constexpr uint64_t kAppendLock = kLockBase + 2;
// Record n locks byte kRecordLockBase + n, so record 12 is at kLockBase + 268; 0 never names a
// record, which ReleaseRecordLocks relies on.
constexpr uint64_t kRecordLockBase = kLockBase + 256;

// ASCII-only upper casing: bytes outside a–z, including accented letters in any code page, are
// left as they are.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

// A name has 1 to 10 characters, starts with A–Z and continues with A–Z, digits or underscore; it
// is checked after Upper, so lower-case input passes.
bool ValidName(std::string_view n) {
  if (n.empty() || n.size() > 10) return false;
  if (!(n[0] >= 'A' && n[0] <= 'Z')) return false;
  for (char c : n)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Limits for the fields this code creates. For N the decimals must leave room for a digit and the
// point: width 12 with 2 decimals passes, width 3 with 2 decimals fails because 2 is not below 3 -
// 1. Any type outside the four is refused.
Status CheckDef(const FieldDef& f) {
  bool ok = ValidName(f.name);
  switch (f.type) {
    case FieldType::kCharacter:
      ok = ok && f.width >= 1 && f.width <= 254 && f.decimals == 0;
      break;
    case FieldType::kNumeric:
      ok = ok && f.width >= 1 && f.width <= 20 && f.decimals >= 0 && f.decimals <= 15 &&
           (f.decimals == 0 || f.decimals < f.width - 1);
      break;
    case FieldType::kDate:
      ok = ok && f.width == 8 && f.decimals == 0;
      break;
    case FieldType::kLogical:
      ok = ok && f.width == 1 && f.decimals == 0;
      break;
    default:
      ok = false;
  }
  if (!ok) return Status::InvalidArgument("definición de campo no válida").WithField(f.name);
  return Status::OK();
}

// Writes the current local date into the header's year, month and day bytes; the year is std::tm's
// count of years since 1900, so it fits one byte. `header` must reach the highest of those
// offsets.
void StampDate(char* header) {
  std::time_t t = std::time(nullptr);
  std::tm tm;
  localtime_r(&t, &tm);
  header[D::kYear.offset] = static_cast<char>(tm.tm_year);
  header[D::kMonth.offset] = static_cast<char>(tm.tm_mon + 1);
  header[D::kDay.offset] = static_cast<char>(tm.tm_mday);
}

// Writes `text` into a field of width f.width; Overflow when it does not fit.
Status EncodeField(const FieldDef& f, std::string_view text, char* dst) {
  switch (f.type) {
    case FieldType::kCharacter: {
      // Trailing spaces beyond the width are dropped before the size test, so "ABC   " fits a C(3)
      // field while "ABCD" is Overflow; shorter text is padded with spaces.
      size_t used = text.size();
      while (used > static_cast<size_t>(f.width) && text[used - 1] == ' ') --used;
      if (used > static_cast<size_t>(f.width))
        return Status::Overflow("texto de " + std::to_string(used) + " caracteres en un campo de " +
                                std::to_string(f.width))
            .WithField(f.name);
      std::memset(dst, ' ', f.width);
      if (used) std::memcpy(dst, text.data(), used);
      return Status::OK();
    }
    case FieldType::kNumeric: {
      // An all-blank value stores a blank field rather than zero.
      size_t b = text.find_first_not_of(' ');
      if (b == std::string_view::npos) {
        std::memset(dst, ' ', f.width);
        return Status::OK();
      }
      // Only plain decimals: "12,50" or "1.234,5" must not become 12 or 1.234.
      std::string_view v = text.substr(b);
      while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
      // Accepts an optional sign, then digits and at most one point: "-3.5" passes; "+" alone
      // (good starts false), "." alone (no digits) and "1e5" are refused.
      size_t i = (v[0] == '-' || v[0] == '+') ? 1 : 0;
      bool digits = false, dot = false, good = i < v.size();
      for (; i < v.size() && good; ++i) {
        if (v[i] >= '0' && v[i] <= '9') {
          digits = true;
        } else if (v[i] == '.' && !dot) {
          dot = true;
        } else {
          good = false;
        }
      }
      if (!good || !digits)
        return Status::InvalidArgument("número no válido \"" + std::string(v) + "\"")
            .WithField(f.name);
      std::string s;
      // The checked text is parsed and then formatted to the field, so "3.456" in N(8,2) is stored
      // as "    3.46".
      Status st = FormatNumber(ParseNumber(v), f.width, f.decimals, &s);
      if (!st.ok()) return st.WithField(f.name);
      std::memcpy(dst, s.data(), f.width);
      return Status::OK();
    }
    case FieldType::kDate: {
      size_t b = text.find_first_not_of(' ');
      if (b == std::string_view::npos) {
        std::memset(dst, ' ', 8);
        return Status::OK();
      }
      // A date must be exactly eight digits with no surrounding blanks; the digits are not checked
      // as a calendar date.
      if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return Status::InvalidArgument("fecha no válida \"" + std::string(text) + "\"")
            .WithField(f.name);
      std::memcpy(dst, text.data(), 8);
      return Status::OK();
    }
    case FieldType::kLogical: {
      // 't', 'y', 'Y', 's' and 'S' become T, 'f', 'n' and 'N' become F, and 'T' and 'F' stay;
      // anything else, including empty text, stores '?'.
      char c = text.empty() ? '?' : text[0];
      if (c == 't' || c == 'y' || c == 'Y' || c == 's' || c == 'S') c = 'T';
      if (c == 'f' || c == 'n' || c == 'N') c = 'F';
      if (c != 'T' && c != 'F') c = '?';
      *dst = c;
      return Status::OK();
    }
  }
  // Reached only for a type value outside the cases above.
  return Status::InvalidArgument("tipo de campo desconocido").WithField(f.name);
}

}  // namespace

// Leading blanks are skipped and at most 63 characters are copied into a terminated buffer for
// strtod. Blank text, text with no number and values that overflow to infinity all read as 0, so "
// 12.5" gives 12.5 and "abc" gives 0.
double ParseNumber(std::string_view text) {
  char buf[64];
  size_t b = 0;
  while (b < text.size() && text[b] == ' ') ++b;
  size_t n = std::min<size_t>(text.size() - b, sizeof buf - 1);
  if (n == 0) return 0;
  std::memcpy(buf, text.data() + b, n);
  buf[n] = '\0';
  char* end = nullptr;
  double v = std::strtod(buf, &end);
  if (end == buf || !std::isfinite(v)) return 0;
  return v;
}

// Rounds with RoundTo to the field's decimals (at most 6) and prints right-aligned in `width`; a
// longer result is Overflow. Example: 1234.567 into N(12,2) gives "     1234.57", while
// 123456789012 into N(12,2) prints 15 characters and is refused.
Status FormatNumber(double value, int width, int decimals, std::string* out) {
  if (!std::isfinite(value)) return Status::InvalidArgument("número no válido");
  double r = RoundTo(value, std::min(decimals, 6));
  if (r == 0) r = 0;  // no "-0"
  // Magnitudes of 1e20 and over are refused before printing, which also bounds the integer digits
  // the buffer must hold.
  if (std::fabs(r) >= 1e20) return Status::Overflow("número demasiado grande para el campo");
  // Tables written by other programs may hold N fields far wider than ours:
  // the text is sized to the field, never cut to a fixed buffer.
  std::string buf(
      static_cast<size_t>(std::max(width, 0)) + static_cast<size_t>(std::max(decimals, 0)) + 32,
      '\0');
  int n = std::snprintf(buf.data(), buf.size(), "%*.*f", width, decimals, r);
  if (n < 0 || static_cast<size_t>(n) >= buf.size())
    return Status::Overflow("número no representable");
  buf.resize(static_cast<size_t>(n));
  if (n > width)
    return Status::Overflow("el número " + buf + " no cabe en " + std::to_string(width) +
                            " posiciones");
  *out = std::move(buf);
  return Status::OK();
}

// State of one open table. `count` is the last record count read from the header and is re-read
// wherever another station may have appended. `rec` is the current record with its deletion flag
// at byte 0, and `orig` holds its bytes as last read or written; WriteCurrent uses `orig` to find
// the keys to remove. `locks` holds every record lock this station has; `held` is the subset kept
// across moves until ReleaseRecord.
struct Table::Impl {
  Env* env = nullptr;
  std::string path;
  TableOptions opts;
  std::unique_ptr<File> file;
  std::vector<FieldDef> fields;
  // The first field starts at 1, after the deletion flag.
  std::vector<int> offsets;  // of each field in the record
  // Upper-cased field name to 0-based position.
  std::unordered_map<std::string, int> by_name;
  uint32_t header_len = 0;
  uint32_t record_len = 0;
  uint32_t count = 0;
  // Set once the header date has been stamped during this open, so later writes skip it.
  bool header_dated = false;
  bool holding_shared = false;  // inside ReadConsistent

  // 1-based; count + 1 at end of file, and 0 for a moment after a backward scan runs off the top.
  uint32_t recno = 0;
  bool eof = true;
  bool bof = true;
  bool found = false;
  std::string rec;   // current record
  std::string orig;  // as on disk
  bool dirty = false;
  bool pending_new = false;  // appended, not yet in the indexes
  bool append_held = false;  // LockAppend: appends keep the lock

  bool hide_deleted = true;
  bool soft_seek = false;
  std::vector<std::unique_ptr<Index>> indexes;
  // 0 is physical order; n selects indexes[n - 1].
  int order = 0;
  // Key and record number of the current record in the active index, the point that Next and Prev
  // move from.
  IndexEntry cur;  // position in the active index
  std::set<uint32_t> locks;
  std::set<uint32_t> held;  // HoldRecord: kept until ReleaseRecord
  // Conditions of the last Locate, reused by Continue.
  Condition loc_for, loc_while;

  // Adds this table's path and, when `r` is not 0, the record number; the With* setters keep a
  // context already set, so a status that already names an index file or a record keeps it.
  Status Err(Status s, uint32_t r = 0) {
    s.WithFile(path);
    if (r) s.WithRecord(r);
    return s;
  }
  Index* Active() { return order > 0 ? indexes[order - 1].get() : nullptr; }

  // Rebuilds the open indexes from position `from` (0-based) on; caller
  // holds the update lock exclusively.
  Status RebuildIndexes(size_t from);

  // Guard on the update region.  Without other stations (exclusive open)
  // there is nobody to exclude.
  struct Guard {
    Impl* t;
    bool held = false;
    // On an exclusive open no lock is taken. Inside ReadConsistent the outer shared lock already
    // covers reads, so no lock is taken, and a write is refused because taking or releasing the
    // region here would drop the outer lock. On a read-only table an exclusive request is
    // downgraded to shared.
    Guard(Impl* impl, LockMode mode, Status* st) : t(impl) {
      if (t->opts.exclusive) return;
      if (t->holding_shared) {
        if (mode == LockMode::kExclusive)
          *st = t->Err(Status::InvalidArgument("escritura durante una lectura consistente"));
        return;
      }
      if (t->opts.read_only && mode == LockMode::kExclusive) mode = LockMode::kShared;
      *st = t->file->Lock(kUpdateLock, 1, mode);
      // Tells the destructor whether to unlock; a failed Lock leaves its error in *st and nothing
      // to release.
      held = st->ok();
    }
    ~Guard() {
      if (held) t->file->Unlock(kUpdateLock, 1);
    }
  };

  // Record count from the header, as another station may have appended.
  Status RefreshCount() {
    // Re-reads the first 12 header bytes, which hold the lengths and the count. A changed header
    // or record length means the structure changed, and is refused. A higher count is accepted
    // only if the file is long enough for it: with header length 98, record length 23 and a count
    // raised to 10, the file must be at least 328 bytes. A lower count is taken as it is.
    char h[12];
    size_t got = 0;
    LIBRATEX_RETURN_IF_ERROR(file->ReadAt(0, sizeof h, h, &got));
    if (got < sizeof h) return Err(Status::Corruption("cabecera cortada"));
    if (Get(h, D::kHeaderLength) != header_len || Get(h, D::kRecordLength) != record_len)
      return Err(Status::Corruption("la estructura de la tabla ha cambiado"));
    uint32_t c = Get(h, D::kRecordCount);
    if (c > count) {
      // Records are always written before the count that covers them, so a
      // count beyond the file is damage, never an append in progress; it is
      // refused here rather than sized into buffers.
      uint64_t size = 0;
      LIBRATEX_RETURN_IF_ERROR(file->Size(&size));
      if (header_len + static_cast<uint64_t>(c) * record_len > size)
        return Err(Status::Corruption(
            "la cabecera dice " + std::to_string(c) +
            " registros y el fichero solo tiene sitio para " +
            std::to_string(size < header_len ? 0 : (size - header_len) / record_len)));
    }
    count = c;
    return Status::OK();
  }

  // Reads record `r` (1-based, at least 1) at header_len + (r - 1) * record_len; a short read
  // means the file ends inside it.
  Status ReadRecord(uint32_t r, std::string* out) {
    out->resize(record_len);
    size_t got = 0;
    LIBRATEX_RETURN_IF_ERROR(file->ReadAt(header_len + static_cast<uint64_t>(r - 1) * record_len,
                                          record_len, out->data(), &got));
    if (got < record_len)
      return Err(Status::Corruption("registro cortado: el fichero acaba antes"), r);
    return Status::OK();
  }

  // A blank record is spaces everywhere, the deletion flag included, with '?' in every logical
  // field, the value EncodeField stores for an unknown truth value.
  std::string Blank() const {
    std::string b(record_len, ' ');
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].type == FieldType::kLogical) b[offsets[i]] = '?';
    return b;
  }

  void SetEof() {
    (void)RefreshCount();
    recno = count + 1;
    eof = true;
    rec = Blank();
    orig = rec;
    cur = IndexEntry{};
  }

  // Makes `r` current (reading it); keeps the index position in step.
  Status Load(uint32_t r) {
    LIBRATEX_RETURN_IF_ERROR(ReadRecord(r, &rec));
    orig = rec;
    recno = r;
    eof = false;
    // The index position comes from the record's own key, so a later Next or Prev continues from
    // here.
    if (Index* ix = Active()) cur = IndexEntry{ix->KeyOf(rec.data()), r};
    return Status::OK();
  }

  // Every scan skips deleted records while hide_deleted is on, which is the default.
  bool Hidden(const std::string& r) const { return hide_deleted && r[0] == D::kDeletedFlag; }

  // Physical order: first visible record from `r` going by `step`.
  Status ScanPhysical(uint32_t r, int step) {
    for (;;) {
      if (step > 0 && r > count) {
        // The count is re-read only here: another station may have added
        // records since.
        LIBRATEX_RETURN_IF_ERROR(RefreshCount());
        if (r > count) break;
      }
      // Going back, the scan ends when r reaches 0; going forward, it ends when r is beyond the
      // refreshed count.
      if (r < 1 || r > count) break;
      LIBRATEX_RETURN_IF_ERROR(ReadRecord(r, &rec));
      if (!Hidden(rec)) {
        orig = rec;
        recno = r;
        eof = false;
        if (Index* ix = Active()) cur = IndexEntry{ix->KeyOf(rec.data()), r};
        return Status::OK();
      }
      r = step > 0 ? r + 1 : r - 1;
    }
    // Running out going forward leaves the position at end of file. Running out going back only
    // sets recno to 0 and leaves `rec` as last read; Bottom and SkipOne check that to set BOF.
    if (step > 0) {
      SetEof();
    } else {
      recno = 0;
    }
    return Status::OK();
  }

  // Index order: first visible entry from `e` (inclusive) moving by `step`.
  Status ScanIndex(IndexEntry e, bool valid, int step) {
    // Every entry is checked against the record it points to. A key mismatch, a record number 0 or
    // a number beyond the refreshed count is Corruption naming the index file, and the position is
    // left at end of file.
    Index* ix = Active();
    while (valid) {
      if (e.recno >= 1 && e.recno <= count) {
        LIBRATEX_RETURN_IF_ERROR(ReadRecord(e.recno, &rec));
        // Writers change a record and its keys under the exclusive update
        // lock and we hold it shared, so a record whose own key is not the
        // one it was found under is a damaged index, never a change in
        // progress.  Landing there would show (and store into) another
        // family's record.
        if (ix->KeyOf(rec.data()) != e.key) {
          SetEof();
          return Status::Corruption("la entrada \"" + ix->DisplayKey(e.key) +
                                    "\" lleva al registro " + std::to_string(e.recno) +
                                    ", cuya clave es \"" + ix->DisplayKey(ix->KeyOf(rec.data())) +
                                    "\"")
              .WithFile(ix->Path())
              .WithRecord(e.recno);
        }
        if (!Hidden(rec)) {
          orig = rec;
          recno = e.recno;
          eof = false;
          cur = e;
          return Status::OK();
        }
      } else if (e.recno == 0) {
        SetEof();
        return Status::Corruption("entrada de hoja sin número de registro").WithFile(ix->Path());
      } else if (e.recno > count) {
        // Possibly appended by another station since the count was read.
        LIBRATEX_RETURN_IF_ERROR(RefreshCount());
        if (e.recno > count) {
          SetEof();
          return Status::Corruption("apunta al registro " + std::to_string(e.recno) +
                                    ", que no existe (la tabla tiene " + std::to_string(count) +
                                    ")")
              .WithFile(ix->Path());
        }
        // The same entry is tried again now that the count covers it.
        continue;
      }
      IndexEntry n;
      // Hidden records reach this point, and the walk moves one entry in the direction of `step`.
      LIBRATEX_RETURN_IF_ERROR(step > 0 ? ix->Next(e, &n, &valid) : ix->Prev(e, &n, &valid));
      e = std::move(n);
    }
    if (step > 0) {
      SetEof();
    } else {
      recno = 0;
    }
    return Status::OK();
  }

  Status Top() {
    bof = false;
    if (Index* ix = Active()) {
      IndexEntry e;
      bool valid;
      LIBRATEX_RETURN_IF_ERROR(ix->First(&e, &valid));
      LIBRATEX_RETURN_IF_ERROR(ScanIndex(e, valid, +1));
    } else {
      LIBRATEX_RETURN_IF_ERROR(ScanPhysical(1, +1));
    }
    // An empty table, or one whose records are all hidden, leaves both EOF and BOF set.
    if (eof) bof = true;
    return Status::OK();
  }

  Status Bottom() {
    bof = false;
    if (Index* ix = Active()) {
      IndexEntry e;
      bool valid;
      LIBRATEX_RETURN_IF_ERROR(ix->Last(&e, &valid));
      LIBRATEX_RETURN_IF_ERROR(ScanIndex(e, valid, -1));
    } else {
      // The count is refreshed first so the physical scan starts from the true last record.
      LIBRATEX_RETURN_IF_ERROR(RefreshCount());
      LIBRATEX_RETURN_IF_ERROR(ScanPhysical(count, -1));
    }
    // If nothing is visible, EOF and BOF are both set, as in Top.
    if (recno == 0) {
      SetEof();
      bof = true;
    } else {
      eof = false;
    }
    return Status::OK();
  }

  // One step in the current order. A forward step from EOF does nothing, and a backward step from
  // EOF lands on the last visible record. Running off the top returns to the first visible record
  // with BOF set, so the current record stays valid.
  Status SkipOne(int step) {
    if (step > 0) {
      if (eof) return Status::OK();
      if (Index* ix = Active()) {
        IndexEntry e;
        bool valid;
        LIBRATEX_RETURN_IF_ERROR(ix->Next(cur, &e, &valid));
        return ScanIndex(e, valid, +1);
      }
      return ScanPhysical(recno + 1, +1);
    }
    if (eof) {
      LIBRATEX_RETURN_IF_ERROR(Bottom());
      if (eof) bof = true;
      return Status::OK();
    }
    if (Index* ix = Active()) {
      IndexEntry e;
      bool valid;
      IndexEntry from = cur;
      LIBRATEX_RETURN_IF_ERROR(ix->Prev(from, &e, &valid));
      LIBRATEX_RETURN_IF_ERROR(ScanIndex(e, valid, -1));
    } else {
      LIBRATEX_RETURN_IF_ERROR(ScanPhysical(recno - 1, -1));
    }
    if (recno == 0) {
      // Ran off the top: stay on the first record with BOF set.
      LIBRATEX_RETURN_IF_ERROR(Top());
      bof = true;
    }
    return Status::OK();
  }

  // Writes the current record and moves its keys; caller holds the update
  // lock exclusively.
  Status WriteCurrent() {
    // Nothing to do unless the record changed or is a new one not yet indexed.
    if (!dirty && !pending_new) return Status::OK();
    if (opts.read_only) return Err(Status::IOError("tabla abierta solo para lectura"), recno);
    LIBRATEX_RETURN_IF_ERROR(
        file->WriteAt(header_len + static_cast<uint64_t>(recno - 1) * record_len, rec));
    // The date is stamped on the first record write of this open. The small buffer mirrors the
    // header's first bytes so that StampDate's offsets apply, and only bytes 1 to 3 are written.
    if (!header_dated) {
      char h[4];
      h[0] = static_cast<char>(D::kVersion);
      StampDate(h);
      LIBRATEX_RETURN_IF_ERROR(file->WriteAt(1, std::string_view(h + 1, 3)));
      header_dated = true;
    }
    for (auto& ix : indexes) {
      std::string nk = ix->KeyOf(rec.data());
      // A new record enters each index once with its current key; its blank key was never inserted
      // (see AppendBlank).
      if (pending_new) {
        LIBRATEX_RETURN_IF_ERROR(Err(ix->Insert(nk, recno), recno));
        continue;
      }
      // For an existing record the key moves only when it changed; a missing old entry is
      // tolerated, so the new one is still inserted.
      std::string ok = ix->KeyOf(orig.data());
      if (ok == nk) continue;
      Status s = ix->Remove(ok, recno);
      if (!s.ok() && !s.IsNotFound()) return Err(s, recno);
      LIBRATEX_RETURN_IF_ERROR(Err(ix->Insert(nk, recno), recno));
    }
    if (Index* ix = Active()) cur = IndexEntry{ix->KeyOf(rec.data()), recno};
    orig = rec;
    dirty = false;
    pending_new = false;
    return Status::OK();
  }

  // Takes the exclusive update lock only when there is something to write, so a clean Flush costs
  // no lock. Read entry points call it first because no write can happen under the shared guard
  // they then hold.
  Status Flush() {
    if (!dirty && !pending_new) return Status::OK();
    Status st;
    Guard g(this, LockMode::kExclusive, &st);
    LIBRATEX_RETURN_IF_ERROR(st);
    return WriteCurrent();
  }

  // Unlocks every record lock except `keep` and those kept by HoldRecord; a `keep` of 0 releases
  // them all, since no record is numbered 0.
  void ReleaseRecordLocks(uint32_t keep) {
    for (auto it = locks.begin(); it != locks.end();) {
      if (*it == keep || held.count(*it)) {
        ++it;
        continue;
      }
      file->Unlock(kRecordLockBase + *it, 1);
      it = locks.erase(it);
    }
  }

  // 1-based position of a field by case-insensitive name, 0 when absent.
  int Pos(std::string_view name) const {
    auto it = by_name.find(Upper(name));
    return it == by_name.end() ? 0 : it->second + 1;
  }

  // Appends `records` (raw, contiguous) and indexes them.  With `lock_new`
  // the first new record is locked for this station before the count makes
  // it visible (Locked, nothing written, when another station holds that
  // lock); the caller then owns the lock.
  Status AppendRaw(std::string_view records, uint32_t n, bool lock_new = false) {
    if (n == 0) return Status::OK();
    if (opts.read_only) return Err(Status::IOError("tabla abierta solo para lectura"));
    // The append lock is taken here only when neither an exclusive open nor LockAppend already
    // shuts out other appenders; AppendRelease drops it on every return.
    const bool take = !opts.exclusive && !append_held;
    Status st = take ? file->TryLock(kAppendLock, 1, LockMode::kExclusive) : Status::OK();
    if (!st.ok())
      return Err(st.IsLocked() ? Status::Locked("otro puesto está añadiendo registros") : st);
    struct AppendRelease {
      Impl* t;
      bool armed;
      ~AppendRelease() {
        if (armed) t->file->Unlock(kAppendLock, 1);
      }
    } release{this, take};
    Status gs;
    Guard g(this, LockMode::kExclusive, &gs);
    LIBRATEX_RETURN_IF_ERROR(gs);
    // The count is re-read under both locks, so `first` follows the last record that any station
    // has written.
    LIBRATEX_RETURN_IF_ERROR(RefreshCount());
    uint32_t first = count + 1;
    bool locked_new = false;
    // The new record's lock is tried before anything is written, so if another station holds it
    // the append stops with Locked and the file is unchanged. If that number is already in
    // `locks`, the attempt is skipped.
    if (lock_new && !opts.exclusive && !locks.count(first)) {
      Status ls = file->TryLock(kRecordLockBase + first, 1, LockMode::kExclusive);
      if (ls.IsLocked())
        return Err(Status::Locked("el registro nuevo está bloqueado por otro puesto"), first);
      LIBRATEX_RETURN_IF_ERROR(ls);
      locked_new = true;
    }
    struct NewLockRelease {
      Impl* t;
      uint32_t r;
      bool armed;
      ~NewLockRelease() {
        if (armed) t->file->Unlock(kRecordLockBase + r, 1);
      }
    } new_lock{this, first, locked_new};
    // Records and end mark first, the count after: an interrupted append
    // leaves uncounted bytes at the tail, never a count beyond the file.
    // The mark goes in a write of its own rather than on a copy of the
    // records: a bulk append hands over tens of megabytes.
    const uint64_t at = header_len + static_cast<uint64_t>(count) * record_len;
    static constexpr char kMark[] = {D::kEndOfFile};
    LIBRATEX_RETURN_IF_ERROR(file->WriteAt(at, records));
    LIBRATEX_RETURN_IF_ERROR(file->WriteAt(at + records.size(), std::string_view(kMark, 1)));
    // The buffer mirrors header bytes 0 to 7 so the date and count land at their offsets; bytes 1
    // to 7 go out in one write, after the records and the mark.
    char h[8];
    h[0] = static_cast<char>(D::kVersion);
    StampDate(h);
    Put(h, D::kRecordCount, count + n);
    LIBRATEX_RETURN_IF_ERROR(file->WriteAt(1, std::string_view(h + 1, 7)));
    header_dated = true;
    count += n;
    // Once the count is written, the new record's lock moves to `locks` and the release is
    // disarmed; on any earlier return NewLockRelease gives the lock back.
    if (lock_new) {
      new_lock.armed = false;
      locks.insert(first);
    }
    // Keys are inserted after the count is written, while the exclusive update lock is still held.
    for (auto& ix : indexes) {
      for (uint32_t i = 0; i < n; ++i)
        LIBRATEX_RETURN_IF_ERROR(Err(
            ix->Insert(ix->KeyOf(records.data() + static_cast<size_t>(i) * record_len), first + i),
            first + i));
    }
    return Status::OK();
  }
};

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Closing on destruction discards the status; call Close to see a failed flush.
Table::~Table() { (void)Close(); }

// Flushes, then drops every record lock (held ones too), the append flag and the indexes. These
// steps happen even when the flush failed, and the flush status is what is returned.
Status Table::Close() {
  Impl& t = *impl_;
  if (!t.file) return Status::OK();
  Status s = t.Flush();
  t.held.clear();
  t.ReleaseRecordLocks(0);
  t.locks.clear();
  t.append_held = false;
  t.indexes.clear();
  t.file.reset();  // drops the open lock with the descriptor
  return s;
}

// Validates every field (names upper-cased, no repeats) and writes a header with no records.
// reclen counts the deletion flag plus each width, so CLAVE C(10) with VALOR N(12,2) gives 1 + 10
// + 12 = 23. The header holds the fixed part, one descriptor per field and the terminator byte,
// followed by the end-of-file mark.
Status Table::Create(Env* env, const std::string& path, const std::vector<FieldDef>& in) {
  if (in.empty()) return Status::InvalidArgument("tabla sin campos").WithFile(path);
  std::vector<FieldDef> fields = in;
  std::set<std::string> names;
  uint32_t reclen = 1;
  for (FieldDef& f : fields) {
    f.name = Upper(f.name);
    Status s = CheckDef(f);
    if (!s.ok()) return s.WithFile(path);
    if (!names.insert(f.name).second)
      return Status::InvalidArgument("campo repetido").WithFile(path).WithField(f.name);
    reclen += f.width;
  }
  uint32_t hlen = D::kHeaderSize + D::kFieldSize * fields.size() + 1;
  // Both lengths live in 16-bit header slots, hence the 0xFFFF limit.
  if (hlen > 0xFFFF || reclen > 0xFFFF)
    return Status::InvalidArgument("demasiados campos").WithFile(path);
  std::string h(hlen + 1, '\0');
  Put(h.data(), D::kVersionByte, D::kVersion);
  StampDate(h.data());
  Put(h.data(), D::kRecordCount, 0);
  Put(h.data(), D::kHeaderLength, hlen);
  Put(h.data(), D::kRecordLength, reclen);
  for (size_t i = 0; i < fields.size(); ++i) {
    char* d = h.data() + D::kHeaderSize + i * D::kFieldSize;
    std::memcpy(d, fields[i].name.data(), fields[i].name.size());
    d[D::kFieldType.offset] = static_cast<char>(fields[i].type);
    Put(d, D::kFieldWidth, fields[i].width);
    Put(d, D::kFieldDecimals, fields[i].decimals);
  }
  h[hlen - 1] = D::kHeaderEnd;
  h[hlen] = D::kEndOfFile;
  return env->WriteStringToFile(path, h);
}

Status Table::Open(Env* env, const std::string& path, const TableOptions& options,
                   std::unique_ptr<Table>* out) {
  auto t = std::make_unique<Impl>();
  t->env = env;
  t->path = path;
  t->opts = options;
  LIBRATEX_RETURN_IF_ERROR(env->OpenFile(
      path, options.read_only ? OpenMode::kReadOnly : OpenMode::kReadWrite, &t->file));
  // Every station shares the open region; an exclusive open asks for it exclusively, so each kind
  // of open fails with Locked against the other.
  Status ls =
      t->file->TryLock(kOpenLock, 1, options.exclusive ? LockMode::kExclusive : LockMode::kShared);
  if (ls.IsLocked())
    return t->Err(Status::Locked(options.exclusive
                                     ? "la tabla está abierta en otro puesto"
                                     : "la tabla está en uso exclusivo en otro puesto"));
  LIBRATEX_RETURN_IF_ERROR(ls);
  // The header is read before the size: another station appending writes
  // its records before the count that covers them, so a size taken after
  // the count always holds them.
  char h[D::kHeaderSize];
  size_t got = 0;
  LIBRATEX_RETURN_IF_ERROR(t->file->ReadAt(0, sizeof h, h, &got));
  uint64_t size = 0;
  LIBRATEX_RETURN_IF_ERROR(t->file->Size(&size));
  if (got < sizeof h || size < static_cast<uint64_t>(D::kHeaderSize) + 1)
    return t->Err(Status::Corruption("no es una tabla dBASE: fichero demasiado corto"));
  uint8_t version = static_cast<uint8_t>(h[0]);
  // Two version bytes are accepted; any other file is not read as a table.
  if (version != D::kVersion && version != 0x83)
    return t->Err(
        Status::Corruption("no es una tabla dBASE III (versión " + std::to_string(version) + ")"));
  t->header_len = Get(h, D::kHeaderLength);
  t->record_len = Get(h, D::kRecordLength);
  t->count = Get(h, D::kRecordCount);
  // The header must hold at least one descriptor and its terminator, and cannot be longer than the
  // file.
  if (t->header_len < D::kHeaderSize + D::kFieldSize + 1 || t->header_len > size)
    return t->Err(Status::Corruption("longitud de cabecera no válida"));
  std::string desc(t->header_len - D::kHeaderSize, '\0');
  LIBRATEX_RETURN_IF_ERROR(t->file->ReadAt(D::kHeaderSize, desc.size(), desc.data(), &got));
  if (got < desc.size()) return t->Err(Status::Corruption("cabecera cortada"));
  uint32_t off = 1;
  size_t p = 0;
  // Descriptors are read until the terminator byte opens a slot; a slot that would run past the
  // header without one is Corruption.
  for (;; p += D::kFieldSize) {
    if (p < desc.size() && desc[p] == D::kHeaderEnd) break;
    if (p + D::kFieldSize > desc.size())
      return t->Err(Status::Corruption("falta el final de la cabecera (0x0D)"));
    const char* d = desc.data() + p;
    FieldDef f;
    // The name ends at its first NUL or at the slot's name size.
    f.name.assign(d, strnlen(d, D::kFieldNameSize));
    f.name = Upper(f.name);
    char type = d[D::kFieldType.offset];
    f.width = static_cast<int>(Get(d, D::kFieldWidth));
    f.decimals = static_cast<int>(Get(d, D::kFieldDecimals));
    // Only the C, N, D, L and F types are read, and F is treated as N.
    if (type != 'C' && type != 'N' && type != 'D' && type != 'L' && type != 'F')
      return t
          ->Err(Status::NotSupported(std::string("tipo de campo '") +
                                     (type >= 32 && type < 127 ? type : '?') + "' no admitido"))
          .WithField(f.name);
    f.type = type == 'F' ? FieldType::kNumeric : static_cast<FieldType>(type);
    // This check is looser than CheckDef because other programs write these files: any N width is
    // accepted (see FormatNumber), and a C field may carry a decimals byte, which is then cleared.
    if (f.name.empty() || f.width < 1 || (f.type == FieldType::kNumeric && f.decimals >= f.width) ||
        (f.type != FieldType::kNumeric && f.decimals != 0 && f.type != FieldType::kCharacter) ||
        (f.type == FieldType::kDate && f.width != 8) ||
        (f.type == FieldType::kLogical && f.width != 1))
      return t->Err(Status::Corruption("descriptor de campo no válido")).WithField(f.name);
    if (f.type == FieldType::kCharacter) f.decimals = 0;
    if (t->by_name.count(f.name))
      return t->Err(Status::Corruption("campo repetido")).WithField(f.name);
    t->by_name[f.name] = static_cast<int>(t->fields.size());
    t->offsets.push_back(static_cast<int>(off));
    off += f.width;
    t->fields.push_back(std::move(f));
  }
  if (t->fields.empty()) return t->Err(Status::Corruption("tabla sin campos"));
  // Offsets start at 1 for the deletion flag, so this match also guarantees record_len is at least
  // 2 for the divisions below.
  if (off != t->record_len)
    return t->Err(Status::Corruption("la longitud de registro no es la suma de los campos"));
  // When the count claims more than the file holds, an exclusive, repair_count, writable open
  // lowers it to the whole records present and leaves a trailing partial record uncounted;
  // otherwise the open fails. Example: header 98, record 23, file of 168 bytes keeps (168 - 98) /
  // 23 = 3.
  uint64_t need = t->header_len + static_cast<uint64_t>(t->count) * t->record_len;
  if (need > size && options.exclusive && options.repair_count && !options.read_only) {
    // Only what the file holds can be kept; nobody else has it open.
    uint32_t fits = static_cast<uint32_t>((size - t->header_len) / t->record_len);
    char c[4];
    Put(c, layout::Slot{0, D::kRecordCount.size}, fits);
    LIBRATEX_RETURN_IF_ERROR(t->file->WriteAt(D::kRecordCount.offset, std::string_view(c, 4)));
    t->count = fits;
    need = t->header_len + static_cast<uint64_t>(fits) * t->record_len;
  }
  if (need > size)
    return t->Err(Status::Corruption("la cabecera dice " + std::to_string(t->count) +
                                     " registros y el fichero solo tiene sitio para " +
                                     std::to_string((size - t->header_len) / t->record_len)));
  std::unique_ptr<Table> table(new Table(std::move(t)));
  // A newly opened table starts at its first visible record in physical order.
  LIBRATEX_RETURN_IF_ERROR(table->GoTop());
  *out = std::move(table);
  return Status::OK();
}

// ---- Structure ---------------------------------------------------------

const std::string& Table::Path() const { return impl_->path; }
Env* Table::env() const { return impl_->env; }
int Table::FieldCount() const { return static_cast<int>(impl_->fields.size()); }
const std::vector<FieldDef>& Table::Fields() const { return impl_->fields; }
// Positions are 1-based; vector::at throws std::out_of_range for one outside the table.
const FieldDef& Table::Field(int pos) const { return impl_->fields.at(pos - 1); }
int Table::FieldPos(std::string_view name) const { return impl_->Pos(name); }
int Table::RecordLength() const { return static_cast<int>(impl_->record_len); }

// ---- Position -----------------------------------------------------------

Status Table::RecordCount(uint32_t* count) {
  Status st;
  // The count is re-read under the shared update lock, so an append under way elsewhere is either
  // fully counted or not at all; LastKnownCount gives the cached value without I/O.
  Impl::Guard g(impl_.get(), LockMode::kShared, &st);
  LIBRATEX_RETURN_IF_ERROR(st);
  LIBRATEX_RETURN_IF_ERROR(impl_->RefreshCount());
  *count = impl_->count;
  return Status::OK();
}
uint32_t Table::LastKnownCount() const { return impl_->count; }
uint32_t Table::RecNo() const { return impl_->recno; }
bool Table::Eof() const { return impl_->eof; }
bool Table::Bof() const { return impl_->bof; }
bool Table::Found() const { return impl_->found; }

// Start of every reading method: writes any pending change (which needs the exclusive update
// lock), holds the update region shared until the method returns, and names the Impl `t`.
#define LIBRATEX_READ_GUARD()                              \
  Impl& t = *impl_;                                        \
  LIBRATEX_RETURN_IF_ERROR(t.Flush());                     \
  Status guard_status;                                     \
  Impl::Guard guard(&t, LockMode::kShared, &guard_status); \
  LIBRATEX_RETURN_IF_ERROR(guard_status)

Status Table::GoTo(uint32_t recno) {
  LIBRATEX_READ_GUARD();
  // The count is re-read only when `recno` is beyond the known one, so records added by other
  // stations can be reached; a deleted record is loaded even while hidden.
  if (recno > t.count) LIBRATEX_RETURN_IF_ERROR(t.RefreshCount());
  if (recno < 1 || recno > t.count)
    return t.Err(
        Status::NotFound("registro fuera de la tabla (hay " + std::to_string(t.count) + ")"),
        recno);
  t.bof = false;
  return t.Load(recno);
}

Status Table::GoTop() {
  LIBRATEX_READ_GUARD();
  return t.Top();
}

Status Table::GoBottom() {
  LIBRATEX_READ_GUARD();
  return t.Bottom();
}

Status Table::Skip(int64_t n) {
  LIBRATEX_READ_GUARD();
  // BOF is cleared first, so only a backward step that hits the top sets it; steps stop early at
  // EOF going forward or at BOF going back.
  t.bof = false;
  int step = n >= 0 ? 1 : -1;
  for (int64_t i = 0; i < (n >= 0 ? n : -n); ++i) {
    LIBRATEX_RETURN_IF_ERROR(t.SkipOne(step));
    if ((step > 0 && t.eof) || (step < 0 && t.bof)) break;
  }
  return Status::OK();
}

// ---- Deleted ------------------------------------------------------------

void Table::SetDeletedHidden(bool hidden) { impl_->hide_deleted = hidden; }
bool Table::DeletedHidden() const { return impl_->hide_deleted; }
// False at end of file.
bool Table::Deleted() const { return !impl_->eof && impl_->rec[0] == D::kDeletedFlag; }

// Marks the current record and writes it at once; the record lock is not checked here.
Status Table::Delete() {
  Impl& t = *impl_;
  if (t.eof) return t.Err(Status::InvalidArgument("no hay registro actual"));
  t.rec[0] = D::kDeletedFlag;
  t.dirty = true;
  return t.Flush();
}

Status Table::Recall() {
  Impl& t = *impl_;
  if (t.eof) return t.Err(Status::InvalidArgument("no hay registro actual"));
  t.rec[0] = D::kLiveFlag;
  t.dirty = true;
  return t.Flush();
}

// ---- Fields by name and by handle ---------------------------------------

namespace {

// Process-wide switch read by NamedPos; relaxed ordering is enough, as it only selects behaviour.
std::atomic<bool> g_strict_field_names{false};

// The position of a field the caller names.  A name the table lacks reads
// as blank and refuses writes; under strict names (the tests) it is a fault
// of the program and stops it, naming the field.
int NamedPos(const Table& t, std::string_view name) {
  const int pos = t.FieldPos(name);
  if (pos == 0 && g_strict_field_names.load(std::memory_order_relaxed)) {
    std::fprintf(stderr, "Campo desconocido %.*s en %s\n", static_cast<int>(name.size()),
                 name.data(), t.Path().c_str());
    std::abort();
  }
  return pos;
}

// A handle's own position when the table has its field there (the layout's
// order), else wherever the table has it by name.
int HandlePos(const Table& t, std::string_view name, int position) {
  // Example: a handle for VALOR at position 2 is used directly when field 2 is named VALOR;
  // otherwise the name is looked up, and the result is 0 if absent.
  if (position >= 1 && position <= t.FieldCount() && t.Field(position).name == name)
    return position;
  return NamedPos(t, name);
}

}  // namespace

void SetStrictFieldNames(bool on) { g_strict_field_names.store(on); }

std::string Table::GetString(const TextField& f) const {
  return GetString(HandlePos(*this, f.name(), f.position()));
}
std::string Table::GetString(const DateField& f) const {
  return GetString(HandlePos(*this, f.name(), f.position()));
}
double Table::GetNumber(const NumberField& f) const {
  return GetNumber(HandlePos(*this, f.name(), f.position()));
}
Status Table::SetString(const TextField& f, std::string_view value) {
  const int pos = HandlePos(*this, f.name(), f.position());
  // With no such field, the name overload reports NotFound naming the field.
  return pos == 0 ? SetString(f.name(), value) : SetString(pos, value);
}
Status Table::SetString(const DateField& f, std::string_view value) {
  const int pos = HandlePos(*this, f.name(), f.position());
  return pos == 0 ? SetString(f.name(), value) : SetString(pos, value);
}
Status Table::SetNumber(const NumberField& f, double value) {
  const int pos = HandlePos(*this, f.name(), f.position());
  return pos == 0 ? SetNumber(f.name(), value) : SetNumber(pos, value);
}

// ---- Reading ------------------------------------------------------------

std::string_view Table::Raw(int pos) const {
  const Impl& t = *impl_;
  // An out-of-range position gives an empty view, so the Get functions read a missing field as
  // blank, 0 or false; the view points into `rec` and changes when the table moves.
  if (pos < 1 || pos > FieldCount()) return {};
  return std::string_view(t.rec).substr(t.offsets[pos - 1], t.fields[pos - 1].width);
}
std::string_view Table::RawRecord() const { return impl_->rec; }
std::string Table::GetString(int pos) const { return std::string(Raw(pos)); }
std::string Table::GetString(std::string_view name) const {
  return GetString(NamedPos(*this, name));
}
double Table::GetNumber(int pos) const { return ParseNumber(Raw(pos)); }
double Table::GetNumber(std::string_view name) const { return GetNumber(NamedPos(*this, name)); }
bool Table::GetLogical(int pos) const {
  std::string_view r = Raw(pos);
  // T, t, Y and y read as true; F, '?' and blank read as false.
  return !r.empty() && (r[0] == 'T' || r[0] == 't' || r[0] == 'Y' || r[0] == 'y');
}
bool Table::GetLogical(std::string_view name) const { return GetLogical(NamedPos(*this, name)); }

// Unlike GetNumber, this checked read reports an absent position as NotFound and a non-N field as
// InvalidArgument instead of giving a silent value.
Status Table::ReadNumber(int pos, double* value) const {
  if (pos < 1 || pos > FieldCount())
    return Status::NotFound("la tabla no tiene campo en la posición " + std::to_string(pos))
        .WithFile(impl_->path)
        .WithField("#" + std::to_string(pos));
  if (Field(pos).type != FieldType::kNumeric)
    return Status::InvalidArgument("el campo no es numérico")
        .WithFile(impl_->path)
        .WithField(Field(pos).name);
  *value = GetNumber(pos);
  return Status::OK();
}
Status Table::ReadString(int pos, std::string* value) const {
  if (pos < 1 || pos > FieldCount())
    return Status::NotFound("la tabla no tiene campo en la posición " + std::to_string(pos))
        .WithFile(impl_->path)
        .WithField("#" + std::to_string(pos));
  *value = GetString(pos);
  return Status::OK();
}
Status Table::ReadNumber(std::string_view name, double* value) const {
  int pos = FieldPos(name);
  if (pos == 0)
    return Status::NotFound("la tabla no tiene el campo").WithFile(impl_->path).WithField(name);
  return ReadNumber(pos, value);
}
Status Table::ReadString(std::string_view name, std::string* value) const {
  int pos = FieldPos(name);
  if (pos == 0)
    return Status::NotFound("la tabla no tiene el campo").WithFile(impl_->path).WithField(name);
  return ReadString(pos, value);
}

// ---- Changing -----------------------------------------------------------

namespace {
Status NoField(const std::string& path, std::string_view what) {
  return Status::NotFound("la tabla no tiene el campo").WithFile(path).WithField(what);
}
}  // namespace

Status Table::SetString(int pos, std::string_view value) {
  Impl& t = *impl_;
  if (pos < 1 || pos > FieldCount()) return NoField(t.path, "#" + std::to_string(pos));
  if (t.eof) return t.Err(Status::InvalidArgument("no hay registro actual"));
  // The value is encoded into a scratch buffer first, so a failed encode leaves the record
  // untouched. An unchanged value does not mark the record dirty, so no write follows.
  std::string tmp(t.fields[pos - 1].width, ' ');
  Status s = EncodeField(t.fields[pos - 1], value, tmp.data());
  if (!s.ok()) return t.Err(s, t.recno);
  if (t.rec.compare(t.offsets[pos - 1], tmp.size(), tmp) != 0) {
    t.rec.replace(t.offsets[pos - 1], tmp.size(), tmp);
    t.dirty = true;
  }
  return Status::OK();
}
Status Table::SetString(std::string_view name, std::string_view value) {
  int pos = NamedPos(*this, name);
  if (pos == 0) return NoField(impl_->path, name);
  return SetString(pos, value);
}

// Formats the double directly without EncodeField's text check; only N fields accept it.
Status Table::SetNumber(int pos, double value) {
  Impl& t = *impl_;
  if (pos < 1 || pos > FieldCount()) return NoField(t.path, "#" + std::to_string(pos));
  const FieldDef& f = t.fields[pos - 1];
  if (f.type != FieldType::kNumeric)
    return t.Err(Status::InvalidArgument("el campo no es numérico").WithField(f.name), t.recno);
  if (t.eof) return t.Err(Status::InvalidArgument("no hay registro actual"));
  std::string s;
  Status st = FormatNumber(value, f.width, f.decimals, &s);
  if (!st.ok()) return t.Err(st.WithField(f.name), t.recno);
  if (t.rec.compare(t.offsets[pos - 1], s.size(), s) != 0) {
    t.rec.replace(t.offsets[pos - 1], s.size(), s);
    t.dirty = true;
  }
  return Status::OK();
}
Status Table::SetNumber(std::string_view name, double value) {
  int pos = NamedPos(*this, name);
  if (pos == 0) return NoField(impl_->path, name);
  return SetNumber(pos, value);
}
// Goes through EncodeField, which stores T or F.
Status Table::SetLogical(int pos, bool value) { return SetString(pos, value ? "T" : "F"); }
Status Table::SetLogical(std::string_view name, bool value) {
  return SetString(name, value ? "T" : "F");
}

Status Table::Flush() { return impl_->Flush(); }
bool Table::Dirty() const { return impl_->dirty || impl_->pending_new; }

// ---- Appending and locks ------------------------------------------------

Status Table::AppendBlank() {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  std::string blank = t.Blank();
  // The record is added to the file with its blank keys deferred: it enters
  // the indexes with its real keys when first flushed.
  auto saved = std::move(t.indexes);
  t.indexes.clear();
  Status s = t.AppendRaw(blank, 1, true);
  // The indexes are put back whether or not the append succeeded.
  t.indexes = std::move(saved);
  LIBRATEX_RETURN_IF_ERROR(s);
  uint32_t r = t.count;
  t.ReleaseRecordLocks(r);
  t.locks.insert(r);
  t.rec = blank;
  t.orig = blank;
  t.recno = r;
  t.eof = false;
  t.bof = false;
  t.pending_new = true;
  // The index position uses the blank key even though that key is not in the index yet.
  if (Index* ix = t.Active()) t.cur = IndexEntry{ix->KeyOf(blank.data()), r};
  return Status::OK();
}

// Keeps the append lock across many appends until UnlockAppend, so AppendRaw does not take it;
// does nothing on an exclusive open or when the lock is already held.
Status Table::LockAppend() {
  Impl& t = *impl_;
  if (t.opts.exclusive || t.append_held) return Status::OK();
  if (t.opts.read_only) return t.Err(Status::IOError("tabla abierta solo para lectura"));
  Status s = t.file->TryLock(kAppendLock, 1, LockMode::kExclusive);
  if (!s.ok())
    return t.Err(s.IsLocked() ? Status::Locked("otro puesto está añadiendo registros") : s);
  t.append_held = true;
  return Status::OK();
}

Status Table::UnlockAppend() {
  Impl& t = *impl_;
  // What was appended under the lock enters the indexes before others may append.
  Status s = t.Flush();
  // The lock is dropped even if the flush failed, and that status is returned.
  if (t.append_held) {
    t.append_held = false;
    if (!t.opts.exclusive) t.file->Unlock(kAppendLock, 1);
  }
  return s;
}

// Locks the current record and releases every other record lock not kept by HoldRecord; when the
// lock is already ours, or the open is exclusive, no file lock is tried.
Status Table::LockRecord() {
  Impl& t = *impl_;
  if (t.eof) return t.Err(Status::InvalidArgument("no hay registro actual que bloquear"));
  if (t.opts.exclusive || t.locks.count(t.recno)) {
    t.ReleaseRecordLocks(t.recno);
    t.locks.insert(t.recno);
    return Status::OK();
  }
  Status s = t.file->TryLock(kRecordLockBase + t.recno, 1, LockMode::kExclusive);
  if (!s.ok())
    return t.Err(s.IsLocked() ? Status::Locked("registro bloqueado por otro puesto") : s, t.recno);
  t.ReleaseRecordLocks(t.recno);
  t.locks.insert(t.recno);
  // What we hold may have been changed by its previous holder.
  if (!t.dirty && !t.pending_new) {
    Status gs;
    Impl::Guard g(&t, LockMode::kShared, &gs);
    LIBRATEX_RETURN_IF_ERROR(gs);
    LIBRATEX_RETURN_IF_ERROR(t.Load(t.recno));
  }
  return Status::OK();
}

// Writes pending changes, then unlocks the current record unless HoldRecord keeps it.
Status Table::UnlockRecord() {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  if (t.held.count(t.recno)) return Status::OK();
  if (t.locks.erase(t.recno) && !t.opts.exclusive) t.file->Unlock(kRecordLockBase + t.recno, 1);
  return Status::OK();
}

Status Table::UnlockAll() {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  t.ReleaseRecordLocks(0);
  return Status::OK();
}

// Like LockRecord, but other locks stay, and this record stays locked through moves, UnlockRecord
// and UnlockAll until ReleaseRecord names it.
Status Table::HoldRecord() {
  Impl& t = *impl_;
  if (t.eof) return t.Err(Status::InvalidArgument("no hay registro actual que bloquear"));
  if (!t.opts.exclusive && !t.locks.count(t.recno)) {
    Status s = t.file->TryLock(kRecordLockBase + t.recno, 1, LockMode::kExclusive);
    if (!s.ok())
      return t.Err(s.IsLocked() ? Status::Locked("registro bloqueado por otro puesto") : s,
                   t.recno);
    t.locks.insert(t.recno);
    if (!t.dirty && !t.pending_new) {
      Status gs;
      Impl::Guard g(&t, LockMode::kShared, &gs);
      LIBRATEX_RETURN_IF_ERROR(gs);
      LIBRATEX_RETURN_IF_ERROR(t.Load(t.recno));
    }
  }
  t.held.insert(t.recno);
  return Status::OK();
}

// Works on any record number, not only the current one; a number that is not locked is ignored.
Status Table::ReleaseRecord(uint32_t recno) {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  t.held.erase(recno);
  if (t.locks.erase(recno) && !t.opts.exclusive) t.file->Unlock(kRecordLockBase + recno, 1);
  return Status::OK();
}

bool Table::HoldsLock(uint32_t recno) const { return impl_->locks.count(recno) != 0; }

namespace {

// The wait shared by RECLOCK and ADDREC: one attempt, then one more every
// half second while another station holds what the attempt needs, for
// `seconds` (0: without limit).  A key press ends a half-second wait early.
bool RetryWhileLocked(const std::function<Status()>& attempt, double seconds, const KeyPoll& poll) {
  // Example with seconds 5: one attempt at the start and one after each of ten half-second waits,
  // eleven in all, then false. Any failure other than Locked returns false at once, and a negative
  // `seconds` gives a single attempt.
  double remaining = seconds;
  Status s = attempt();
  while (!s.ok()) {
    if (!s.IsLocked()) return false;
    if (seconds != 0 && remaining <= 0) return false;
    if (poll) {
      // `poll` waits up to 500 ms and may return sooner on a key press; either way a full half
      // second is charged.
      poll(500);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    remaining -= 0.5;
    s = attempt();
  }
  return true;
}

}  // namespace

bool RECLOCK(Table& table, double seconds, const KeyPoll& poll) {
  return RetryWhileLocked([&table] { return table.LockRecord(); }, seconds, poll);
}

bool HOLDLOCK(Table& table, double seconds, const KeyPoll& poll) {
  return RetryWhileLocked([&table] { return table.HoldRecord(); }, seconds, poll);
}

bool APPENDLOCK(Table& table, double seconds, const KeyPoll& poll) {
  return RetryWhileLocked([&table] { return table.LockAppend(); }, seconds, poll);
}

// AppendBlank fails with Locked both while another station appends and while it holds the new
// record's lock, so ADDREC retries in both cases.
bool ADDREC(Table& table, double seconds, const KeyPoll& poll) {
  return RetryWhileLocked([&table] { return table.AppendBlank(); }, seconds, poll);
}

// ---- Indexes ------------------------------------------------------------

Status Table::CreateIndex(const std::string& path, std::string_view expression, bool unique) {
  return CreateIndexes({{path, std::string(expression), unique}});
}

Status Table::CreateIndexes(const std::vector<IndexFile>& files) {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  // New indexes go after those already open, and only these, from position `from` on, are rebuilt;
  // on any failure they are dropped again and the open ones stay as they were.
  const size_t from = t.indexes.size();
  {
    // The files are emptied and refilled under the update lock, so that a
    // station reading or changing the same index waits instead of meeting
    // it half-written.
    Status gs;
    Impl::Guard g(&t, LockMode::kExclusive, &gs);
    LIBRATEX_RETURN_IF_ERROR(gs);
    Status s;
    for (const IndexFile& f : files) {
      std::unique_ptr<Index> ix;
      s = Index::Create(t.env, f.path, f.expression, t.fields, f.unique, &ix);
      if (!s.ok()) break;
      t.indexes.push_back(std::move(ix));
    }
    if (s.ok()) s = t.RebuildIndexes(from);
    if (!s.ok()) {
      t.indexes.resize(from);
      return s;
    }
  }
  // When these are the first indexes of a table in physical order, the first becomes the active
  // order.
  if (t.order == 0 && from == 0 && !files.empty()) return SetOrder(1);
  return Status::OK();
}

Status Table::OpenIndex(const std::string& path) {
  Impl& t = *impl_;
  std::unique_ptr<Index> ix;
  {
    // Another station may be rebuilding this index right now.
    Status gs;
    Impl::Guard g(&t, LockMode::kShared, &gs);
    LIBRATEX_RETURN_IF_ERROR(gs);
    LIBRATEX_RETURN_IF_ERROR(Index::Open(t.env, path, t.fields, &ix));
  }
  t.indexes.push_back(std::move(ix));
  if (t.order == 0 && t.indexes.size() == 1) {
    // As when a table is opened with its indexes: at the top of the order.
    LIBRATEX_RETURN_IF_ERROR(SetOrder(1));
    return GoTop();
  }
  return Status::OK();
}

// Also returns to physical order; the index files themselves are left as they are.
Status Table::CloseIndexes() {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  t.indexes.clear();
  t.order = 0;
  return Status::OK();
}

int Table::IndexCount() const { return static_cast<int>(impl_->indexes.size()); }
Index* Table::GetIndex(int n) {
  return n >= 1 && n <= IndexCount() ? impl_->indexes[n - 1].get() : nullptr;
}

// 0 selects physical order. The index position is recomputed from the current record, so the next
// Skip continues from it in the new order.
Status Table::SetOrder(int n) {
  Impl& t = *impl_;
  if (n < 0 || n > IndexCount())
    return t.Err(Status::InvalidArgument("orden " + std::to_string(n) + " no abierto"));
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  t.order = n;
  if (Index* ix = t.Active(); ix && !t.eof) t.cur = IndexEntry{ix->KeyOf(t.rec.data()), t.recno};
  return Status::OK();
}

int Table::Order() const { return impl_->order; }

// Every open index is rebuilt from the table under the exclusive update lock, so other stations
// wait instead of reading a half-built index.
Status Table::Reindex() {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  Status gs;
  Impl::Guard g(&t, LockMode::kExclusive, &gs);
  LIBRATEX_RETURN_IF_ERROR(gs);
  return t.RebuildIndexes(0);
}

Status Table::Impl::RebuildIndexes(size_t from) {
  Impl& t = *this;
  // The count is refreshed first, so a count the file cannot hold is refused before any key buffer
  // is sized from it.
  LIBRATEX_RETURN_IF_ERROR(t.RefreshCount());
  // One pass over the file in large reads collecting every index's keys
  // back to back, then one sort per index over record numbers.
  const size_t nix = t.indexes.size();
  std::vector<std::string> keys(nix);
  std::vector<size_t> kl(nix);
  for (size_t k = from; k < nix; ++k) {
    kl[k] = static_cast<size_t>(t.indexes[k]->Expr().length());
    keys[k].reserve(kl[k] * t.count);
  }
  // Reads about 1 MiB of records at a time: a record length of 23 gives 45590 records per read.
  const uint32_t chunk = std::max<uint32_t>(1, (1u << 20) / t.record_len);
  std::string buf;
  for (uint32_t r = 1; r <= t.count; r += chunk) {
    uint32_t n = std::min(chunk, t.count - r + 1);
    buf.resize(static_cast<size_t>(n) * t.record_len);
    size_t got = 0;
    LIBRATEX_RETURN_IF_ERROR(t.file->ReadAt(
        t.header_len + static_cast<uint64_t>(r - 1) * t.record_len, buf.size(), buf.data(), &got));
    if (got < buf.size())
      return t.Err(Status::Corruption("tabla cortada"),
                   r + static_cast<uint32_t>(got / t.record_len));
    for (uint32_t i = 0; i < n; ++i) {
      const char* rec = buf.data() + static_cast<size_t>(i) * t.record_len;
      for (size_t k = from; k < nix; ++k) t.indexes[k]->AppendKey(rec, &keys[k]);
    }
  }
  std::vector<uint32_t> order(t.count);
  std::string sorted;
  for (size_t k = from; k < nix; ++k) {
    const char* base = keys[k].data();
    const size_t len = kl[k];
    for (uint32_t i = 0; i < t.count; ++i) order[i] = i;
    // Ties keep record order: the sort compares positions last.
    std::sort(order.begin(), order.end(), [base, len](uint32_t a, uint32_t b) {
      int c = std::memcmp(base + a * len, base + b * len, len);
      return c != 0 ? c < 0 : a < b;
    });
    // A unique index keeps only the first record of each run of equal keys, which after this sort
    // is the one with the lowest record number.
    if (t.indexes[k]->Unique()) {
      auto e = std::unique(order.begin(), order.end(), [base, len](uint32_t a, uint32_t b) {
        return std::memcmp(base + a * len, base + b * len, len) == 0;
      });
      order.erase(e, order.end());
    }
    sorted.resize(order.size() * len);
    std::vector<uint32_t> recnos(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      std::memcpy(sorted.data() + i * len, base + static_cast<size_t>(order[i]) * len, len);
      // `order` holds 0-based positions, so record numbers are one more.
      recnos[i] = order[i] + 1;
    }
    // Restores the length that unique erased, so the next index's pass fills every slot.
    order.resize(t.count);
    LIBRATEX_RETURN_IF_ERROR(t.indexes[k]->BuildSorted(sorted, recnos));
  }
  // The position is recomputed for the current record in the rebuilt active index.
  if (Index* ix = t.Active(); ix && !t.eof) t.cur = IndexEntry{ix->KeyOf(t.rec.data()), t.recno};
  return Status::OK();
}

// Finds the first visible entry of the active text index at or after `key` cut to the key length;
// Found is true when that entry starts with it, so Seek("K0000015") on 10-character keys finds
// "K000001500". Without soft seek a miss goes to end of file; with it, the position stays on the
// next greater entry.
Status Table::Seek(std::string_view key) {
  LIBRATEX_READ_GUARD();
  Index* ix = t.Active();
  if (!ix) return t.Err(Status::InvalidArgument("búsqueda sin índice activo"));
  if (ix->Expr().numeric())
    return t.Err(Status::InvalidArgument("búsqueda de texto en un índice numérico"));
  std::string_view prefix = key.substr(0, std::min<size_t>(key.size(), ix->Expr().length()));
  IndexEntry e;
  bool valid;
  t.bof = false;
  LIBRATEX_RETURN_IF_ERROR(ix->SeekGE(prefix, 0, &e, &valid));
  LIBRATEX_RETURN_IF_ERROR(t.ScanIndex(e, valid, +1));
  t.found = !t.eof && t.cur.key.compare(0, prefix.size(), prefix) == 0;
  if (!t.found && !t.soft_seek) t.SetEof();
  return Status::OK();
}

// Numeric keys must match exactly after conversion by NumericKey.
Status Table::Seek(double key) {
  LIBRATEX_READ_GUARD();
  Index* ix = t.Active();
  if (!ix) return t.Err(Status::InvalidArgument("búsqueda sin índice activo"));
  if (!ix->Expr().numeric())
    return t.Err(Status::InvalidArgument("búsqueda numerica en un índice de texto"));
  std::string k = ix->NumericKey(key);
  IndexEntry e;
  bool valid;
  t.bof = false;
  LIBRATEX_RETURN_IF_ERROR(ix->SeekGE(k, 0, &e, &valid));
  LIBRATEX_RETURN_IF_ERROR(t.ScanIndex(e, valid, +1));
  t.found = !t.eof && t.cur.key == k;
  if (!t.found && !t.soft_seek) t.SetEof();
  return Status::OK();
}

void Table::SetSoftSeek(bool on) { impl_->soft_seek = on; }

// Built from the current record rather than the index, so an unflushed change shows its new key;
// empty in physical order.
std::string Table::CurrentKey() const {
  const Impl& t = *impl_;
  if (t.order == 0) return {};
  Index* ix = t.indexes[t.order - 1].get();
  return ix->DisplayKey(ix->KeyOf(t.rec.data()));
}

// Stores the conditions for Continue, then scans forward in the current order, testing the current
// record itself first. A false WHILE condition stops with Found false on that record; with no FOR
// condition nothing matches and the scan runs to end of file.
Status Table::Locate(Condition for_cond, Condition while_cond) {
  Impl& t = *impl_;
  t.loc_for = std::move(for_cond);
  t.loc_while = std::move(while_cond);
  t.found = false;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  if (!t.eof && t.Hidden(t.rec)) LIBRATEX_RETURN_IF_ERROR(Skip(1));
  while (!t.eof) {
    if (t.loc_while && !t.loc_while(*this)) return Status::OK();
    if (t.loc_for && t.loc_for(*this)) {
      t.found = true;
      return Status::OK();
    }
    LIBRATEX_RETURN_IF_ERROR(Skip(1));
  }
  return Status::OK();
}

// Moves past the current match and searches again with the stored conditions; at end of file it
// only clears Found.
Status Table::Continue() {
  Impl& t = *impl_;
  t.found = false;
  if (t.eof) return Status::OK();
  LIBRATEX_RETURN_IF_ERROR(Skip(1));
  return Locate(t.loc_for, t.loc_while);
}

// ---- Bulk ---------------------------------------------------------------

Status Table::Zap() {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  if (t.opts.read_only) return t.Err(Status::IOError("tabla abierta solo para lectura"));
  if (!t.opts.exclusive) {
    Status s = t.file->TryLock(kOpenLock, 1, LockMode::kExclusive);
    if (!s.ok())
      return t.Err(s.IsLocked() ? Status::Locked("la tabla está abierta en otro puesto") : s);
  }
  // On every return Back asks for the open region as shared again, so this station returns to its
  // ordinary open lock.
  struct Back {
    Impl* t;
    ~Back() {
      if (!t->opts.exclusive) t->file->TryLock(kOpenLock, 1, LockMode::kShared);
    }
  } back{&t};
  char h[8];
  StampDate(h);
  Put(h, D::kRecordCount, 0);
  LIBRATEX_RETURN_IF_ERROR(t.file->WriteAt(1, std::string_view(h + 1, 7)));
  LIBRATEX_RETURN_IF_ERROR(t.file->Truncate(t.header_len));
  LIBRATEX_RETURN_IF_ERROR(t.file->WriteAt(t.header_len, std::string(1, D::kEndOfFile)));
  t.count = 0;
  for (auto& ix : t.indexes) {
    std::vector<IndexEntry> none;
    LIBRATEX_RETURN_IF_ERROR(ix->Build(&none));
  }
  // Record locks refer to records that no longer exist, so all are released, held ones included.
  t.held.clear();
  t.ReleaseRecordLocks(0);
  t.locks.clear();
  t.SetEof();
  t.bof = true;
  return Status::OK();
}

Status Table::AppendFrom(Table& source) { return AppendFrom(source, Condition()); }

Status Table::AppendFrom(Table& source, const Condition& take, const RecordEdit& edit) {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  // Map each field of ours to the source's field of the same name.
  std::vector<int> from(t.fields.size(), 0);
  // Fields of ours that the source lacks stay blank, with 0 in `from`.
  for (size_t i = 0; i < t.fields.size(); ++i) from[i] = source.FieldPos(t.fields[i].name);
  // Everything is converted before anything is written, so a value that
  // does not fit leaves the table as it was.
  std::string out;
  uint32_t n = 0;
  // The source is walked in physical order and left at end of file with order 0. Its own
  // hide_deleted decides whether deleted records are copied, and copied records keep their
  // deletion flag.
  LIBRATEX_RETURN_IF_ERROR(source.SetOrder(0));
  LIBRATEX_RETURN_IF_ERROR(source.GoTop());
  std::string blank = t.Blank();
  while (!source.Eof()) {
    if (take && !take(source)) {
      LIBRATEX_RETURN_IF_ERROR(source.Skip(1));
      continue;
    }
    std::string rec = blank;
    rec[0] = source.Deleted() ? D::kDeletedFlag : D::kLiveFlag;
    for (size_t i = 0; i < t.fields.size(); ++i) {
      if (from[i] == 0) continue;
      const FieldDef& df = t.fields[i];
      const FieldDef& sf = source.Field(from[i]);
      std::string_view raw = source.Raw(from[i]);
      Status s;
      // Fields with the same type, width and decimals are copied byte for byte; others are
      // re-encoded from the raw text. So N(10,2) into N(12,2) is reformatted, and text too long
      // for a C field stops the whole append with Overflow naming the source record.
      if (df.type == sf.type && df.width == static_cast<int>(raw.size()) &&
          df.decimals == sf.decimals) {
        std::memcpy(rec.data() + t.offsets[i], raw.data(), raw.size());
      } else {
        s = EncodeField(df, raw, rec.data() + t.offsets[i]);
      }
      if (!s.ok()) return s.WithFile(source.Path()).WithRecord(source.RecNo());
    }
    // The edit callback sees the finished record bytes and may change them before they are queued.
    if (edit) edit(rec);
    out += rec;
    ++n;
    LIBRATEX_RETURN_IF_ERROR(source.Skip(1));
  }
  LIBRATEX_RETURN_IF_ERROR(t.AppendRaw(out, n));
  return GoTop();
}

// Copies n whole records from `first` into `out` in one read under the shared guard; the current
// record does not move.
Status Table::ReadRecords(uint32_t first, uint32_t n, std::string* out) {
  LIBRATEX_READ_GUARD();
  if (first + n - 1 > t.count) LIBRATEX_RETURN_IF_ERROR(t.RefreshCount());
  if (n == 0 || first < 1 || first + n - 1 > t.count)
    return t.Err(
        Status::NotFound("registros fuera de la tabla (hay " + std::to_string(t.count) + ")"),
        first);
  out->resize(static_cast<size_t>(n) * t.record_len);
  size_t got = 0;
  LIBRATEX_RETURN_IF_ERROR(
      t.file->ReadAt(t.header_len + static_cast<uint64_t>(first - 1) * t.record_len, out->size(),
                     out->data(), &got));
  if (got < out->size())
    return t.Err(Status::Corruption("registro cortado: el fichero acaba antes"),
                 first + static_cast<uint32_t>(got / t.record_len));
  return Status::OK();
}

// The records must already be in this table's layout, n times record_len bytes; the table then
// goes to its top.
Status Table::AppendRecords(std::string_view records, uint32_t n) {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  if (records.size() != static_cast<size_t>(n) * t.record_len)
    return t.Err(Status::InvalidArgument("los registros no tienen la longitud de la tabla"));
  LIBRATEX_RETURN_IF_ERROR(t.AppendRaw(records, n));
  return GoTop();
}

// Opens the source read-only and appends every record it shows.
Status Table::AppendFrom(const std::string& source_path) {
  std::unique_ptr<Table> src;
  TableOptions o;
  o.read_only = true;
  LIBRATEX_RETURN_IF_ERROR(Open(impl_->env, source_path, o, &src));
  return AppendFrom(*src);
}

// Each line is one record of fixed-width fields in table order: with CLAVE C(10) and VALOR
// N(12,2), the first 10 characters go to CLAVE and the next 12 to VALOR. A short line leaves the
// remaining fields blank, and an error names the file and the line number.
Status Table::AppendFromSdf(const std::string& path) {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  std::string text;
  LIBRATEX_RETURN_IF_ERROR(t.env->ReadFileToString(path, &text));
  std::string out;
  uint32_t n = 0, line_no = 0;
  std::string blank = t.Blank();
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    std::string_view line(text.data() + p, (e == std::string::npos ? text.size() : e) - p);
    p = e == std::string::npos ? text.size() : e + 1;
    ++line_no;
    // A CR before the newline and an end-of-file byte at the end of a line are dropped. An empty
    // last line ends the input, while an empty line elsewhere still adds a blank record.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.back() == D::kEndOfFile) line.remove_suffix(1);
    if (line.empty() && p >= text.size()) break;
    std::string rec = blank;
    size_t at = 0;
    for (size_t i = 0; i < t.fields.size() && at < line.size(); ++i) {
      std::string_view part = line.substr(at, t.fields[i].width);
      at += t.fields[i].width;
      Status s = EncodeField(t.fields[i], part, rec.data() + t.offsets[i]);
      if (!s.ok()) return s.WithFile(path).WithRecord(line_no);
    }
    out += rec;
    ++n;
  }
  LIBRATEX_RETURN_IF_ERROR(t.AppendRaw(out, n));
  return GoTop();
}

// Writes each visible record in physical order without its deletion flag, one per CRLF-ended line,
// then restores the order; the table is left at end of file.
Status Table::CopyToSdf(const std::string& path) {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  int saved = t.order;
  LIBRATEX_RETURN_IF_ERROR(SetOrder(0));
  std::string out;
  LIBRATEX_RETURN_IF_ERROR(GoTop());
  while (!t.eof) {
    out.append(t.rec, 1, std::string::npos);
    out += "\r\n";
    LIBRATEX_RETURN_IF_ERROR(Skip(1));
  }
  LIBRATEX_RETURN_IF_ERROR(SetOrder(saved));
  return t.env->WriteStringToFile(path, out);
}

// Runs `body` under one shared update lock so that all its reads see the same state; pending
// changes are written first because no write is allowed inside. holding_shared makes inner guards
// take no lock and refuse writes, and restoring its previous value lets calls nest.
Status Table::ReadConsistent(const std::function<Status()>& body) {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  Status st;
  Impl::Guard g(&t, LockMode::kShared, &st);
  LIBRATEX_RETURN_IF_ERROR(st);
  // Inner guards must not release the lock held here: OFD locks do not nest.
  bool was = t.holding_shared;
  t.holding_shared = true;
  Status s = body();
  t.holding_shared = was;
  return s;
}

// Writes pending changes, then asks the table file and each open index to sync to disk.
Status Table::Sync() {
  Impl& t = *impl_;
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  LIBRATEX_RETURN_IF_ERROR(t.file->Sync());
  for (auto& ix : t.indexes) LIBRATEX_RETURN_IF_ERROR(ix->Sync());
  return Status::OK();
}

}  // namespace libratex::store
