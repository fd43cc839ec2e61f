// One .NDX index file: a B-tree of 512-byte pages in the dBASE III layout
// (see docs/formats.md).  Tables own their indexes and drive them; this
// interface is for the table, the checker and tests.
//
// Keys are handled in a canonical form in which plain byte order is key
// order: character keys as stored; numeric keys as 8 bytes that sort like
// the doubles they hold (the file itself holds little-endian IEEE doubles).
// Entries are ordered by (key, record number), so equal keys stay in record
// order.  Every operation re-reads the header page first and drops its page
// cache when another station changed the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/env.h"
#include "store/key_expr.h"
#include "store/status.h"

namespace libratex::store {

struct IndexEntry {
  std::string key;  // canonical form
  uint32_t recno = 0;
};

class Index {
 public:
  ~Index();

  // Creates an empty index file for `expression` over a table with
  // `fields` (replacing any file there).
  static Status Create(Env* env, const std::string& path, std::string_view expression,
                       const std::vector<FieldDef>& fields, bool unique,
                       std::unique_ptr<Index>* out);
  // Opens an existing file and compiles its stored expression against
  // `fields`.  Corruption for a file that is not a valid index.
  static Status Open(Env* env, const std::string& path, const std::vector<FieldDef>& fields,
                     std::unique_ptr<Index>* out);

  const std::string& Path() const;
  const KeyExpr& Expr() const;
  bool Unique() const;

  // Canonical key of a raw record.
  std::string KeyOf(const char* record) const;
  // Canonical key for a seek value: text is padded/cut to the key length
  // only by the caller's choice; numbers are encoded.
  std::string NumericKey(double value) const;
  // Turns a canonical key back into file bytes / readable text (numbers as
  // their value).
  std::string DisplayKey(std::string_view canonical) const;

  // Tree changes.  Remove of an absent entry is NotFound.
  Status Insert(std::string_view key, uint32_t recno);
  Status Remove(std::string_view key, uint32_t recno);
  // Replaces the whole tree with `entries`, which must be sorted.
  Status Build(std::vector<IndexEntry>* entries);
  // The same from `keys` (recnos.size() canonical keys of the key length,
  // back to back, sorted) and their record numbers.
  Status BuildSorted(std::string_view keys, const std::vector<uint32_t>& recnos);
  // Appends the canonical key of a raw record to `buf`.
  void AppendKey(const char* record, std::string* buf) const;

  // Positioning.  Each sets `*out` and `*valid` (false past either end).
  Status First(IndexEntry* out, bool* valid);
  Status Last(IndexEntry* out, bool* valid);
  // First entry >= (prefix, recno) comparing only the first prefix.size()
  // bytes of the key.
  Status SeekGE(std::string_view prefix, uint32_t recno, IndexEntry* out, bool* valid);
  // Neighbours of an entry known by (key, recno); the entry itself need not
  // still exist (another station may have removed it).
  Status Next(const IndexEntry& from, IndexEntry* out, bool* valid);
  Status Prev(const IndexEntry& from, IndexEntry* out, bool* valid);

  // Walks the whole tree checking page structure and order; appends every
  // entry to `all` in tree order.  Corruption with the page number on the
  // first fault.
  Status Scan(std::vector<IndexEntry>* all);
  Status Sync();

  struct Impl;

 private:
  explicit Index(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace libratex::store
