// dBASE III PLUS tables (.DBF) with their .NDX indexes, shared between
// stations.
//
// A Table is one open .DBF file plus the index files opened on it, with a
// current record, as the entry screens use it: go to / skip / seek move the
// current record, Get* read its fields, Set* change them in the record
// buffer and Flush (or any move) writes the record and updates every open
// index.  All reads see other stations' appends and index changes at once:
// nothing read from disk is trusted across calls unless the file's header
// proves it unchanged.
//
// Character data are code page 850 bytes, exactly as stored.  Fields are
// reached by name (case-insensitive) or by 1-based position.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/env.h"
#include "store/status.h"

namespace libratex::store {

enum class FieldType : char {
  kCharacter = 'C',
  kNumeric = 'N',
  kDate = 'D',     // "YYYYMMDD", blanks when empty
  kLogical = 'L',  // 'T', 'F' or '?' (blank)
};

// One column.  Names are at most 10 characters, stored in upper case.
// Widths: C 1..254, N 1..20 (decimals 0..15, less than width - 1 when
// non-zero), D 8, L 1.
struct FieldDef {
  std::string name;
  FieldType type = FieldType::kCharacter;
  int width = 1;
  int decimals = 0;
};

// Typed handles of the declared tables' fields (store/fields.h): the name,
// type and width of a field checked against its layout, so that a misspelt
// name or a number read as text does not compile.
template <FieldType kType>
class FieldHandle;
using TextField = FieldHandle<FieldType::kCharacter>;
using NumberField = FieldHandle<FieldType::kNumeric>;
using DateField = FieldHandle<FieldType::kDate>;

// Strict field names, for the test programs: a field reached by a name the
// table lacks stops the program with the name, instead of reading as blank.
void SetStrictFieldNames(bool on);

struct TableOptions {
  // Refused with Locked while any other station has the table open, and
  // keeps others out while open.
  bool exclusive = false;
  bool read_only = false;
  // With `exclusive` only: a header counting more records than the file
  // holds is lowered to the whole records there, instead of refusing the
  // table (the repair of reindex).
  bool repair_count = false;
};

// Waits up to `millis` for a key press.  Returns true when a key was pressed
// (the key is consumed).  The store cannot see the console, so the caller
// supplies it; an empty KeyPoll just sleeps.
using KeyPoll = std::function<bool(int millis)>;

class Index;

class Table {
 public:
  // A test on the current record, for Locate.
  using Condition = std::function<bool(const Table&)>;

  // Writes a new empty table at `path` (replacing any file there).
  static Status Create(Env* env, const std::string& path, const std::vector<FieldDef>& fields);

  // Opens an existing table.  Corruption when the file is not a table we can
  // read (foreign, truncated header, record count beyond the file size...).
  static Status Open(Env* env, const std::string& path, const TableOptions& options,
                     std::unique_ptr<Table>* out);

  // Flushes the current record, releases this station's locks and closes
  // the indexes.  Errors of the final flush are lost: call Close() to see them.
  ~Table();
  Status Close();

  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // ---- Structure ----------------------------------------------------------
  const std::string& Path() const;
  Env* env() const;
  int FieldCount() const;
  const std::vector<FieldDef>& Fields() const;
  // 1-based position; precondition 1 <= pos <= FieldCount().
  const FieldDef& Field(int pos) const;
  // 1-based position of `name` (any letter case), 0 when absent.
  int FieldPos(std::string_view name) const;
  int RecordLength() const;

  // ---- Position -----------------------------------------------------------
  // Number of records in the file now (re-read from the header, so another
  // station's appends count at once).  Deleted records included.
  Status RecordCount(uint32_t* count);
  // Record count as last read from the header; cheap.
  uint32_t LastKnownCount() const;
  // Current record number; LastKnownCount()+1 at end of file.
  uint32_t RecNo() const;
  bool Eof() const;
  bool Bof() const;
  // Result of the last Seek / Locate / Continue.
  bool Found() const;

  // Moves in the active index order, or in record order with no active
  // index.  Hidden deleted records are skipped.  Moving first writes a
  // changed current record.
  // Physical record number, deleted or not; NotFound outside 1..count.
  Status GoTo(uint32_t recno);
  Status GoTop();
  Status GoBottom();
  Status Skip(int64_t n = 1);  // EOF / BOF when running off an end

  // ---- Deleted records ----------------------------------------------------
  // While hidden (the default), deleted records are skipped by every move,
  // seek and search.
  void SetDeletedHidden(bool hidden);
  bool DeletedHidden() const;
  bool Deleted() const;
  Status Delete();  // marks the current record, written at once
  Status Recall();  // unmarks it, written at once

  // ---- Reading the current record -----------------------------------------
  // Blank values at EOF.  `pos` is 1-based; positions and names that do not
  // exist read as blank / 0 (use ReadField to have that reported).
  std::string GetString(int pos) const;  // raw text, trailing blanks kept
  std::string GetString(std::string_view name) const;
  double GetNumber(int pos) const;  // N fields; 0 for blank or non-numeric
  double GetNumber(std::string_view name) const;
  bool GetLogical(int pos) const;
  bool GetLogical(std::string_view name) const;
  // The field's bytes in the record buffer; valid until the next move.
  std::string_view Raw(int pos) const;
  // By handle: the field at the handle's position when it is there, else by
  // its name.
  std::string GetString(const TextField& f) const;
  std::string GetString(const DateField& f) const;  // "YYYYMMDD" or blanks
  double GetNumber(const NumberField& f) const;

  // The whole record buffer, deletion flag first; valid until the next move.
  std::string_view RawRecord() const;
  // Status forms: NotFound naming the file and the position or name when the
  // table lacks the field; InvalidArgument on a type mismatch.
  Status ReadNumber(int pos, double* value) const;
  Status ReadString(int pos, std::string* value) const;
  Status ReadNumber(std::string_view name, double* value) const;
  Status ReadString(std::string_view name, std::string* value) const;

  // ---- Changing the current record ----------------------------------------
  // Changes the record buffer; nothing is written until Flush or a move.
  // A value that does not fit is refused with Overflow and changes nothing:
  // C text longer than the width (trailing blanks aside), a number whose
  // rounded digits need more than the width.  Numbers are rounded half away
  // from zero to the field's decimals.  SetString on an N field parses it;
  // SetString on a D field takes "YYYYMMDD" or blanks.
  Status SetString(int pos, std::string_view value);
  Status SetString(std::string_view name, std::string_view value);
  Status SetNumber(int pos, double value);
  Status SetNumber(std::string_view name, double value);
  Status SetLogical(int pos, bool value);
  Status SetLogical(std::string_view name, bool value);
  Status SetString(const TextField& f, std::string_view value);
  Status SetString(const DateField& f, std::string_view value);
  Status SetNumber(const NumberField& f, double value);
  // Writes the current record if changed and moves its keys in every open
  // index.  The record on disk is written before any index, under the
  // table's update lock.
  Status Flush();
  bool Dirty() const;

  // ---- Appending and locks between stations -------------------------------
  // One attempt: Locked when another station is appending now.  Adds a blank
  // record, makes it current and leaves it locked (other record locks of this
  // table are released).  The new record enters the indexes when flushed.
  Status AppendBlank();
  // One attempt at holding the append lock across several steps: Locked
  // when another station is appending now.  While it is held no other
  // station appends (this station's appends keep it), so a number read from
  // the table and written into the record appended stays unique.
  // UnlockAppend writes the current record first, so that what was
  // appended is in the indexes before another station may append.
  Status LockAppend();
  Status UnlockAppend();
  // One attempt at locking the current record: Locked when another station
  // holds it.  Releases this station's other record locks in this table.
  Status LockRecord();
  Status UnlockRecord();  // the current record
  Status UnlockAll();     // every record lock of this station in this table
  bool HoldsLock(uint32_t recno) const;
  // A lock kept beside the others: one attempt at locking the current record
  // without giving up any other lock of this station, and a lock so taken
  // survives this station's later LockRecord, AppendBlank, UnlockRecord and
  // UnlockAll on the table, until ReleaseRecord(recno) (or Close).  For the
  // office records that several operations of one station need at once (a
  // semaphore held for a whole option while a counter beside it is locked
  // and released).  The record is re-read once locked, like LockRecord.
  Status HoldRecord();
  // Writes the current record when changed, then drops the lock on `recno`,
  // held or not.
  Status ReleaseRecord(uint32_t recno);

  // ---- Indexes ------------------------------------------------------------
  // Builds a new index file from the table (replacing any file there) and
  // opens it as the last index of the table.  InvalidArgument when the
  // expression cannot be evaluated on this table.
  Status CreateIndex(const std::string& path, std::string_view expression, bool unique = false);
  // The same for several index files from one pass over the table, opened
  // in the order given: the same files as one CreateIndex after another.
  // On an error none of them stays open.
  struct IndexFile {
    std::string path;
    std::string expression;
    bool unique = false;
  };
  Status CreateIndexes(const std::vector<IndexFile>& files);
  // Opens an existing index file as the last index of the table.  The first
  // index opened becomes the active order, positioned at its top.
  Status OpenIndex(const std::string& path);
  Status CloseIndexes();
  int IndexCount() const;
  Index* GetIndex(int n);  // 1-based, in opening order
  // 0: record order; n: the n-th open index.  Keeps the current record.
  Status SetOrder(int n);
  int Order() const;
  // Rebuilds every open index from the table.
  Status Reindex();

  // Seeks in the active index (InvalidArgument with none).  A character key
  // shorter than the index key matches as a prefix.  Found() tells whether
  // it matched; when not, the current record is EOF, or with soft seek on,
  // the first record whose key is greater.
  Status Seek(std::string_view key);
  Status Seek(double key);  // numeric indexes
  void SetSoftSeek(bool on);
  // The active index's key of the current record (empty without an index).
  std::string CurrentKey() const;

  // Searches forward from the current record (inclusive) for the first
  // record that satisfies `for_cond`, stopping when `while_cond` (if given)
  // fails.  Found() tells the result; when not found the current record is
  // where the while condition failed, or EOF.
  Status Locate(Condition for_cond, Condition while_cond = {});
  // Continues the last Locate from the record after the current one.
  Status Continue();

  // ---- Bulk ---------------------------------------------------------------
  // Removes every record (file truncated to its header) and empties the open
  // indexes.  Locked when another station has the table open.
  Status Zap();
  // Appends every record of `source` (its deleted ones only when it shows
  // deleted records), matching fields by name; fields the source lacks stay
  // empty.  Values that do not fit are reported (Overflow, naming the source
  // record and field) and stop the append.
  Status AppendFrom(Table& source);
  // The same, taking only the source records for which `take` holds, each
  // new record's bytes (deletion flag first, then the fields back to back)
  // passed through `edit` before anything is written.
  using RecordEdit = std::function<void(std::string& record)>;
  Status AppendFrom(Table& source, const Condition& take, const RecordEdit& edit = {});
  Status AppendFrom(const std::string& source_path);
  // Bulk copies between tables of one structure, without a read or a write
  // per record.  ReadRecords gives the bytes of records first .. first + n - 1
  // (deleted ones too: the flag is each record's first byte) in one read;
  // AppendRecords appends `n` records given the same way in one write and
  // moves their keys in the open indexes.
  Status ReadRecords(uint32_t first, uint32_t n, std::string* out);
  Status AppendRecords(std::string_view records, uint32_t n);
  // Fixed-width text (one record per line, fields in order at their widths,
  // CR LF or LF).  Lines shorter than a record leave the rest blank.
  Status AppendFromSdf(const std::string& path);
  Status CopyToSdf(const std::string& path);
  // Writes the current record and forces the table and its indexes to disk.
  Status Sync();

  // Runs `body` while holding the table's update lock shared, so that no
  // station changes the table or its indexes in between (for a consistent
  // check).  `body` may only read: writes inside it are refused.
  Status ReadConsistent(const std::function<Status()>& body);

 private:
  struct Impl;
  explicit Table(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend class Index;
};

// Waits for a record lock on the current record: tries at once, then while
// time remains (`seconds` = 0: without limit) retries every half second, a
// key press cutting the wait short.  True when locked.
bool RECLOCK(Table& table, double seconds = 2, const KeyPoll& poll = {});
// HoldRecord with the same retry.
bool HOLDLOCK(Table& table, double seconds = 2, const KeyPoll& poll = {});
// Takes the append lock (LockAppend) with the same retry.
bool APPENDLOCK(Table& table, double seconds = 2, const KeyPoll& poll = {});
// Appends a blank record with the same retry; the new record is current and
// locked.  False when the time ran out or on an error other than Locked.
bool ADDREC(Table& table, double seconds = 2, const KeyPoll& poll = {});

// Formats `value` as an N(width, decimals) field: right-aligned, rounded half
// away from zero.  Overflow when it does not fit.
Status FormatNumber(double value, int width, int decimals, std::string* out);

}  // namespace libratex::store
