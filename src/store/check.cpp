#include "store/check.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "base/cp850.h"
#include "store/dbf_format.h"
#include "store/family_counter.h"
#include "store/key_expr.h"
#include "store/ndx.h"
#include "store/table.h"

namespace libratex::store {

namespace {

// Indexes whose table does not share their base name.
constexpr std::pair<const char*, const char*> kKnownPairs[] = {
    {"IMPRE17", "RENTA17"},
    {"PATRI17", "RENTA17"},
};

std::string UpperName(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool HasExt(const std::string& name, const char* ext) {
  return name.size() > 4 && UpperName(name.substr(name.size() - 4)) == ext;
}

std::string Base(const std::string& name) { return UpperName(name.substr(0, name.size() - 4)); }

std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

Status ListByExt(Env* env, const std::string& dir, const char* ext, std::vector<std::string>* out) {
  std::vector<std::string> all;
  LIBRATEX_RETURN_IF_ERROR(env->GetChildren(dir, &all));
  out->clear();
  for (const std::string& n : all)
    if (HasExt(n, ext)) out->push_back(n);
  std::sort(out->begin(), out->end());
  return Status::OK();
}

// Expression and unique flag straight from an index header, without
// trusting the rest of the file.
Status ReadIndexHeader(Env* env, const std::string& path, std::string* expr, bool* unique) {
  namespace L = layout::ndx;
  std::string data;
  std::unique_ptr<File> f;
  LIBRATEX_RETURN_IF_ERROR(env->OpenFile(path, OpenMode::kReadOnly, &f));
  char h[L::kPageSize];
  size_t got = 0;
  LIBRATEX_RETURN_IF_ERROR(f->ReadAt(0, sizeof h, h, &got));
  if (got < sizeof h)
    return Status::Corruption("no es un indice: cabecera incompleta").WithFile(path);
  size_t n = strnlen(h + L::kExpression, L::kMaxExpression);
  if (n == 0 || n == static_cast<size_t>(L::kMaxExpression))
    return Status::Corruption("no es un indice: sin expresion de clave").WithFile(path);
  expr->assign(h + L::kExpression, n);
  *unique = h[L::kUnique.offset] != 0;
  return Status::OK();
}

struct Tail {
  uint64_t expected = 0;  // header + records
  uint64_t size = 0;
  uint32_t count = 0;  // records in the header
};

Status ReadTail(Env* env, const std::string& path, Tail* tail) {
  namespace D = layout::dbf;
  std::unique_ptr<File> f;
  LIBRATEX_RETURN_IF_ERROR(env->OpenFile(path, OpenMode::kReadOnly, &f));
  char h[D::kHeaderSize];
  size_t got = 0;
  LIBRATEX_RETURN_IF_ERROR(f->ReadAt(0, sizeof h, h, &got));
  LIBRATEX_RETURN_IF_ERROR(f->Size(&tail->size));
  if (got < sizeof h) return Status::Corruption("cabecera cortada").WithFile(path);
  tail->count = layout::Get(h, D::kRecordCount);
  tail->expected =
      layout::Get(h, D::kHeaderLength) +
      static_cast<uint64_t>(layout::Get(h, D::kRecordCount)) * layout::Get(h, D::kRecordLength);
  return Status::OK();
}

std::string RawRecord(const Table& t) {
  std::string rec(1, t.Deleted() ? '*' : ' ');
  for (int i = 1; i <= t.FieldCount(); ++i) rec.append(t.Raw(i));
  return rec;
}

void CheckIndex(Table& t, Index& ix, const std::vector<std::string>& records,
                const std::string& name, std::vector<std::string>* problems) {
  std::vector<IndexEntry> have;
  Status s = ix.Scan(&have);
  if (!s.ok()) {
    problems->push_back(name + ": " + s.ToString());
    return;
  }
  std::vector<IndexEntry> want;
  want.reserve(records.size());
  for (size_t r = 0; r < records.size(); ++r)
    want.push_back(IndexEntry{ix.KeyOf(records[r].data()), static_cast<uint32_t>(r + 1)});
  auto less = [](const IndexEntry& a, const IndexEntry& b) {
    int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : a.recno < b.recno;
  };
  std::sort(want.begin(), want.end(), less);
  if (ix.Unique())
    want.erase(std::unique(want.begin(), want.end(),
                           [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; }),
               want.end());
  // Both sorted: walk them side by side.
  size_t i = 0, j = 0, reported = 0;
  auto report = [&](const std::string& line) {
    if (++reported <= 20) problems->push_back(line);
  };
  while (i < want.size() || j < have.size()) {
    if (j == have.size() || (i < want.size() && less(want[i], have[j]))) {
      report(name + ": falta el registro " + std::to_string(want[i].recno) + " (clave \"" +
             ix.DisplayKey(want[i].key) + "\")");
      ++i;
    } else if (i == want.size() || less(have[j], want[i])) {
      report(name + ": entrada sobrante para el registro " + std::to_string(have[j].recno) +
             " (clave \"" + ix.DisplayKey(have[j].key) + "\")");
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
  if (reported > 20)
    problems->push_back(name + ": ... y " + std::to_string(reported - 20) + " diferencias mas");
  (void)t;
}

}  // namespace

Status FindIndexTable(Env* env, const std::string& dir, const std::string& ndx_name,
                      std::string* dbf_name) {
  std::vector<std::string> tables;
  LIBRATEX_RETURN_IF_ERROR(ListByExt(env, dir, ".DBF", &tables));
  std::string base = Base(ndx_name);
  auto by_base = [&](const std::string& b) -> bool {
    for (const std::string& t : tables)
      if (Base(t) == b) {
        *dbf_name = t;
        return true;
      }
    return false;
  };
  if (by_base(base)) return Status::OK();
  for (const auto& [ndx, dbf] : kKnownPairs)
    if (base == ndx && by_base(dbf)) return Status::OK();
  std::string expr;
  bool unique;
  LIBRATEX_RETURN_IF_ERROR(ReadIndexHeader(env, Join(dir, ndx_name), &expr, &unique));
  std::vector<std::string> fits;
  for (const std::string& t : tables) {
    std::unique_ptr<Table> table;
    TableOptions o;
    o.read_only = true;
    if (!Table::Open(env, Join(dir, t), o, &table).ok()) continue;
    KeyExpr k;
    if (KeyExpr::Parse(expr, table->Fields(), &k).ok()) fits.push_back(t);
  }
  if (fits.size() == 1) {
    *dbf_name = fits[0];
    return Status::OK();
  }
  return Status::NotFound(fits.empty() ? "ninguna tabla tiene los campos de su clave"
                                       : "varias tablas podrian ser la suya")
      .WithFile(Join(dir, ndx_name));
}

Status CheckDirectory(Env* env, const std::string& dir, std::vector<std::string>* problems) {
  std::vector<std::string> tables, indexes;
  LIBRATEX_RETURN_IF_ERROR(ListByExt(env, dir, ".DBF", &tables));
  LIBRATEX_RETURN_IF_ERROR(ListByExt(env, dir, ".NDX", &indexes));
  std::map<std::string, std::vector<std::string>> owned;  // table -> its indexes
  for (const std::string& n : indexes) {
    std::string t;
    Status s = FindIndexTable(env, dir, n, &t);
    if (!s.ok()) {
      problems->push_back(n + ": " + s.ToString());
      continue;
    }
    owned[t].push_back(n);
  }
  for (const std::string& name : tables) {
    std::string path = Join(dir, name);
    std::unique_ptr<Table> t;
    TableOptions o;
    o.read_only = true;
    Status s = Table::Open(env, path, o, &t);
    if (!s.ok()) {
      problems->push_back(name + ": " + s.ToString());
      for (const std::string& n : owned[name])
        problems->push_back(n + ": no se comprueba, su tabla no se abre");
      continue;
    }
    t->SetDeletedHidden(false);
    // Records, the file's tail and indexes are read under one shared lock,
    // so a station working meanwhile is never caught half-way through a
    // change (an append between its records and its count).
    s = t->ReadConsistent([&]() -> Status {
      Tail tail;
      if (ReadTail(env, path, &tail).ok() && tail.size > tail.expected + 1)
        problems->push_back(
            name + ": " + std::to_string(tail.size - tail.expected) +
            " bytes tras el ultimo registro (anadido interrumpido; reindex lo repara)");
      std::vector<std::string> records;
      Status rs = t->GoTop();
      while (rs.ok() && !t->Eof()) {
        records.push_back(RawRecord(*t));
        rs = t->Skip(1);
      }
      LIBRATEX_RETURN_IF_ERROR(rs);
      for (const std::string& n : owned[name]) {
        std::unique_ptr<Index> ix;
        Status is = Index::Open(env, Join(dir, n), t->Fields(), &ix);
        if (!is.ok()) {
          problems->push_back(n + ": " + is.ToString());
          continue;
        }
        CheckIndex(*t, *ix, records, n, problems);
      }
      return Status::OK();
    });
    if (!s.ok()) problems->push_back(name + ": " + s.ToString());
  }
  // The office's family numbers: the counter and each family's own.
  if (Status s = CheckFamilyNumbers(env, dir, problems); !s.ok()) problems->push_back(s.ToString());
  return Status::OK();
}

Status ReindexDirectory(Env* env, const std::string& dir, std::vector<std::string>* done,
                        std::vector<std::string>* problems) {
  std::vector<std::string> indexes;
  LIBRATEX_RETURN_IF_ERROR(ListByExt(env, dir, ".NDX", &indexes));
  std::map<std::string, std::vector<std::string>> owned;
  for (const std::string& n : indexes) {
    std::string t;
    Status s = FindIndexTable(env, dir, n, &t);
    if (!s.ok()) {
      problems->push_back(n + ": " + s.ToString());
      continue;
    }
    owned[t].push_back(n);
  }
  for (const auto& [name, ndxs] : owned) {
    std::string path = Join(dir, name);
    std::unique_ptr<Table> t;
    TableOptions o;
    o.exclusive = true;
    o.repair_count = true;
    // The tail is repaired under the exclusive open, so no station is
    // appending meanwhile.
    Tail before;
    const bool short_file = ReadTail(env, path, &before).ok() && before.size < before.expected;
    Status s = Table::Open(env, path, o, &t);
    if (!s.ok()) {
      problems->push_back(name + ": " + s.ToString());
      continue;
    }
    if (short_file) {
      uint32_t now = 0;
      s = t->RecordCount(&now);
      if (s.ok())
        done->push_back(name + ": la cabecera contaba " + std::to_string(before.count) +
                        " registros y el fichero solo tenia " + std::to_string(now) +
                        " enteros; cabecera corregida");
    }
    Tail tail;
    s = ReadTail(env, path, &tail);
    std::unique_ptr<File> f;
    char mark = 0;
    if (s.ok() && tail.size > tail.expected) {
      size_t got = 0;
      s = env->OpenFile(path, OpenMode::kReadWrite, &f);
      if (s.ok()) s = f->ReadAt(tail.expected, 1, &mark, &got);
    }
    if (s.ok() && tail.size >= tail.expected &&
        (tail.size != tail.expected + 1 || mark != layout::dbf::kEndOfFile)) {
      // Bytes after the last counted record (an interrupted append) go, and
      // the end mark is put back.
      if (!f) s = env->OpenFile(path, OpenMode::kReadWrite, &f);
      const uint64_t extra = tail.size - tail.expected - (mark == layout::dbf::kEndOfFile ? 1 : 0);
      if (s.ok()) s = f->Truncate(tail.expected);
      if (s.ok()) s = f->WriteAt(tail.expected, std::string(1, layout::dbf::kEndOfFile));
      if (s.ok() && extra > 0)
        done->push_back(name + ": " + std::to_string(extra) +
                        " bytes de un anadido interrumpido eliminados");
    }
    if (!s.ok()) {
      problems->push_back(name + ": " + s.ToString());
      continue;
    }
    for (const std::string& n : ndxs) {
      std::string expr;
      bool unique = false;
      s = ReadIndexHeader(env, Join(dir, n), &expr, &unique);
      if (s.ok()) s = t->CreateIndex(Join(dir, n), expr, unique);
      if (s.ok()) {
        done->push_back(n + ": reconstruido (" + expr + ")");
      } else {
        problems->push_back(n + ": " + s.ToString());
      }
    }
  }
  return Status::OK();
}

Status DumpCsv(Env* env, const std::string& path, std::string* csv) {
  std::unique_ptr<Table> t;
  TableOptions o;
  o.read_only = true;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, path, o, &t));
  auto cell = [](std::string v) {
    size_t e = v.find_last_not_of(' ');
    v.erase(e == std::string::npos ? 0 : e + 1);
    if (v.find_first_of(",\"\r\n") == std::string::npos) return Utf8FromCp850(v);
    std::string q = "\"";
    for (char c : v) {
      if (c == '"') q += '"';
      q += c;
    }
    return Utf8FromCp850(q + "\"");
  };
  csv->clear();
  for (int i = 1; i <= t->FieldCount(); ++i) *csv += (i > 1 ? "," : "") + t->Field(i).name;
  *csv += "\n";
  LIBRATEX_RETURN_IF_ERROR(t->GoTop());
  while (!t->Eof()) {
    for (int i = 1; i <= t->FieldCount(); ++i) {
      std::string v = t->GetString(i);
      if (t->Field(i).type == FieldType::kNumeric) {
        size_t b = v.find_first_not_of(' ');
        v.erase(0, b == std::string::npos ? v.size() : b);
      }
      *csv += (i > 1 ? "," : "") + cell(v);
    }
    *csv += "\n";
    LIBRATEX_RETURN_IF_ERROR(t->Skip(1));
  }
  return Status::OK();
}

}  // namespace libratex::store
