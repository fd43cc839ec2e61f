#include "store/check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/cp850.h"
#include "store/dbf_format.h"
#include "store/family_counter.h"
#include "store/key_expr.h"
#include "store/ndx.h"
#include "store/structure.h"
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
    return Status::Corruption("no es un índice: cabecera incompleta").WithFile(path);
  size_t n = strnlen(h + L::kExpression, L::kMaxExpression);
  if (n == 0 || n == static_cast<size_t>(L::kMaxExpression))
    return Status::Corruption("no es un índice: sin expresión de clave").WithFile(path);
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

// Remedies named after each problem: each is the one that really repairs it.
constexpr const char* kByReindex = " (libratex-tool reindex lo repara)";
constexpr const char* kByCopy = " (restaure la tabla de una copia de seguridad)";
constexpr const char* kByProgram =
    " (se lee como vacío: corríjalo en el programa o restaure una copia de seguridad)";

// How many problems of one kind are listed per file before they are only
// counted: a table damaged throughout must not bury the other files.
constexpr size_t kListedPerFile = 20;

class Reporter {
 public:
  Reporter(std::vector<std::string>* problems, std::string file)
      : problems_(problems), file_(std::move(file)) {}
  ~Reporter() {
    if (count_ > kListedPerFile)
      problems_->push_back(file_ + ": ... y " + std::to_string(count_ - kListedPerFile) +
                           " más del mismo tipo");
  }
  void Add(const std::string& line) {
    if (++count_ <= kListedPerFile) problems_->push_back(file_ + ": " + line);
  }

 private:
  std::vector<std::string>* problems_;
  std::string file_;
  size_t count_ = 0;
};

// Text of an N field as the tables store it: blanks, or right-aligned
// digits with an optional sign and decimal point.
bool ValidNumberText(std::string_view v) {
  size_t b = v.find_first_not_of(' ');
  if (b == std::string_view::npos) return true;
  v.remove_prefix(b);
  size_t i = v[0] == '-' ? 1 : 0;
  bool digits = false, dot = false;
  for (; i < v.size(); ++i) {
    if (v[i] >= '0' && v[i] <= '9') {
      digits = true;
    } else if (v[i] == '.' && !dot) {
      dot = true;
    } else {
      return false;
    }
  }
  return digits;
}

bool ValidDateText(std::string_view v) {
  if (v.find_first_not_of(' ') == std::string_view::npos) return true;
  if (v.size() != 8 || v.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const int y = std::stoi(std::string(v.substr(0, 4)));
  const int m = std::stoi(std::string(v.substr(4, 2)));
  const int d = std::stoi(std::string(v.substr(6, 2)));
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= (m == 2 && !leap ? 28 : kDays[m - 1]);
}

// Escape, bell and the other control bytes in damaged or foreign data would
// act on the terminal a report is read on: they are shown as \xHH.
std::string EscapeControls(std::string_view v) {
  std::string out;
  for (unsigned char c : v) {
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Printable(std::string_view v) { return Utf8FromCp850(EscapeControls(v)); }

bool IsOfficeDirectory(const std::vector<std::string>& tables) {
  for (const std::string& t : tables)
    if (UpperName(t) == "RENTEXTO.DBF") return true;
  return false;
}

bool IsFamilyTable(const std::string& name) {
  return UpperName(name) == "LISTA17.DBF" || UpperName(name) == "RENTA17.DBF";
}

// A record of a family table without a family number belongs to no family:
// no screen and no computation reaches it.  A station stopped while adding a
// family or an element leaves one.
bool WithoutFamily(const Table& t) {
  const int pos = t.FieldPos("RENTANUM");
  if (pos == 0) return false;
  std::string_view v = t.Raw(pos);
  return v.find_first_not_of(' ') == std::string_view::npos || ParseNumber(v) == 0;
}

// What the readers trip over inside the records: deletion flags, numbers
// and dates that do not parse, records left by an interrupted creation.
void CheckRecord(const Table& t, const std::string& name, bool family_table, Reporter& flags,
                 Reporter& values, Reporter& blank, Reporter& unnamed) {
  const std::string_view raw = t.RawRecord();
  const std::string rec = "registro " + std::to_string(t.RecNo());
  if (raw.empty()) return;
  if (raw[0] != ' ' && raw[0] != '*')
    flags.Add(rec + ": marca de borrado \"" + Printable(raw.substr(0, 1)) +
              "\" (ni blanco ni \"*\"; se lee como no borrado)" + kByReindex);
  if (raw[0] == '*') return;
  for (int i = 1; i <= t.FieldCount(); ++i) {
    const FieldDef& f = t.Field(i);
    const std::string_view v = t.Raw(i);
    if (f.type == FieldType::kNumeric && !ValidNumberText(v))
      values.Add(rec + " campo " + f.name + ": número no válido \"" + Printable(v) + "\"" +
                 kByProgram);
    if (f.type == FieldType::kDate && !ValidDateText(v))
      values.Add(rec + " campo " + f.name + ": fecha no válida \"" + Printable(v) + "\"" +
                 kByProgram);
  }
  if (!family_table) return;
  if (WithoutFamily(t)) {
    blank.Add(rec + ": sin número de familia (alta interrumpida)" + std::string(kByReindex));
    return;
  }
  if (UpperName(name) == "LISTA17.DBF" && t.GetNumber("DECLANUM") == 0 &&
      t.GetString("DECLANOM").find_first_not_of(' ') == std::string::npos)
    unnamed.Add(rec + ": la familia " + std::to_string(static_cast<int>(t.GetNumber("RENTANUM"))) +
                " no tiene nombre (alta a medias: complétela en el programa o bórrela)");
}

void CheckIndex(Index& ix, const std::vector<std::string>& records, const std::string& name,
                std::vector<std::string>* problems) {
  std::vector<IndexEntry> have;
  Status s = ix.Scan(&have);
  if (!s.ok()) {
    problems->push_back(name + ": " + s.ToString() + kByReindex);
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
  size_t i = 0, j = 0;
  Reporter report(problems, name);
  size_t found = 0;
  while (i < want.size() || j < have.size()) {
    if (j == have.size() || (i < want.size() && less(want[i], have[j]))) {
      report.Add("falta el registro " + std::to_string(want[i].recno) + " (clave \"" +
                 Printable(ix.DisplayKey(want[i].key)) + "\")" + kByReindex);
      ++found;
      ++i;
    } else if (i == want.size() || less(have[j], want[i])) {
      report.Add("entrada sobrante para el registro " + std::to_string(have[j].recno) +
                 " (clave \"" + Printable(ix.DisplayKey(have[j].key)) + "\")" + kByReindex);
      ++found;
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
}

// Key expressions compare without blanks and letter case.
std::string CanonicalExpr(std::string_view expr) {
  std::string out;
  for (char c : expr)
    if (c != ' ') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

// The office's own index that `ndx_name` is, or nullptr.
const LayoutIndex* OfficeIndexOf(const std::string& ndx_name) {
  for (const TableLayout* layout : PermanentLayouts())
    for (const LayoutIndex& ix : layout->indexes)
      if (UpperName(ndx_name) == ix.file) return &ix;
  return nullptr;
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
                                       : "varias tablas podrían ser la suya")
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
  // The office's own rules (declared fields, its indexes and their keys)
  // hold in an office directory, which RENTEXTO.DBF marks; elsewhere the
  // same names may be anyone's tables.
  const bool office = IsOfficeDirectory(tables);
  for (const std::string& name : tables) {
    std::string path = Join(dir, name);
    const TableLayout* layout = office ? OfficeLayoutOf(name) : nullptr;
    // An office index that is missing is created by reindex (and by the
    // program's start-up); until then every search through it fails.
    if (layout != nullptr)
      for (const LayoutIndex& ix : layout->indexes) {
        bool present = false;
        for (const std::string& n : owned[name]) present |= UpperName(n) == ix.file;
        if (!present) problems->push_back(ix.file + ": falta" + std::string(kByReindex));
      }
    std::unique_ptr<Table> t;
    TableOptions o;
    o.read_only = true;
    Status s = Table::Open(env, path, o, &t);
    if (!s.ok()) {
      Tail tail;
      const bool short_file = ReadTail(env, path, &tail).ok() && tail.size < tail.expected;
      problems->push_back(name + ": " + s.ToString() + (short_file ? kByReindex : kByCopy));
      for (const std::string& n : owned[name])
        problems->push_back(n + ": no se comprueba, su tabla no se abre");
      continue;
    }
    if (layout != nullptr) {
      Status ls = MatchLayout(t->Fields(), *layout, name);
      if (!ls.ok())
        problems->push_back(name + ": " + ls.Texto() + ": " + ls.detail() +
                            "; el programa no la usa" + kByCopy);
    }
    t->SetDeletedHidden(false);
    // Records, the file's tail and indexes are read under one shared lock,
    // so a station working meanwhile is never caught half-way through a
    // change (an append between its records and its count).
    s = t->ReadConsistent([&]() -> Status {
      Tail tail;
      if (ReadTail(env, path, &tail).ok() && tail.size > tail.expected + 1)
        problems->push_back(name + ": " + std::to_string(tail.size - tail.expected) +
                            " bytes tras el último registro (añadido interrumpido)" + kByReindex);
      std::vector<std::string> records;
      {
        Reporter flags(problems, name), values(problems, name), blank(problems, name),
            unnamed(problems, name);
        Status rs = t->GoTop();
        while (rs.ok() && !t->Eof()) {
          records.push_back(RawRecord(*t));
          CheckRecord(*t, name, office && IsFamilyTable(name), flags, values, blank, unnamed);
          rs = t->Skip(1);
        }
        LIBRATEX_RETURN_IF_ERROR(rs);
      }
      for (const std::string& n : owned[name]) {
        std::unique_ptr<Index> ix;
        Status is = Index::Open(env, Join(dir, n), t->Fields(), &ix);
        if (!is.ok()) {
          problems->push_back(n + ": " + is.ToString() + kByReindex);
          continue;
        }
        if (const LayoutIndex* known = layout != nullptr ? OfficeIndexOf(n) : nullptr;
            known != nullptr &&
            CanonicalExpr(ix->Expr().text()) != CanonicalExpr(known->expression))
          problems->push_back(n + ": la clave guardada es \"" + ix->Expr().text() +
                              "\" y debe ser \"" + known->expression + "\"" + kByReindex);
        CheckIndex(*ix, records, n, problems);
      }
      return Status::OK();
    });
    if (!s.ok()) problems->push_back(name + ": " + s.ToString());
  }
  // The office's family numbers: the counter and each family's own.
  if (Status s = CheckFamilyNumbers(env, dir, problems); !s.ok()) problems->push_back(s.ToString());
  return Status::OK();
}

namespace {

// Repairs under the exclusive open of reindex, before any index is built:
// deletion flags that are neither blank nor "*" become blank (they were
// read as not deleted already) and records of a family table without a
// family number are deleted (they hold no data anyone can reach).
Status RepairRecords(Table& t, const std::string& name, bool family_table,
                     std::vector<std::string>* done) {
  t.SetDeletedHidden(false);
  LIBRATEX_RETURN_IF_ERROR(t.SetOrder(0));
  LIBRATEX_RETURN_IF_ERROR(t.GoTop());
  uint32_t flags = 0, blank = 0;
  while (!t.Eof()) {
    const char flag = t.RawRecord()[0];
    if (flag != ' ' && flag != '*') {
      LIBRATEX_RETURN_IF_ERROR(t.Recall());
      ++flags;
    }
    if (!t.Deleted() && family_table && WithoutFamily(t)) {
      LIBRATEX_RETURN_IF_ERROR(t.Delete());
      ++blank;
    }
    LIBRATEX_RETURN_IF_ERROR(t.Skip(1));
  }
  if (flags > 0)
    done->push_back(name + ": " + std::to_string(flags) +
                    (flags == 1 ? " marca de borrado corregida" : " marcas de borrado corregidas"));
  if (blank > 0)
    done->push_back(
        name + ": " + std::to_string(blank) +
        (blank == 1 ? " registro sin familia borrado" : " registros sin familia borrados"));
  return Status::OK();
}

// Cuts what an interrupted append left after the last counted record and
// puts the end mark back.
Status RepairTail(Env* env, const std::string& path, const std::string& name,
                  std::vector<std::string>* done) {
  Tail tail;
  LIBRATEX_RETURN_IF_ERROR(ReadTail(env, path, &tail));
  std::unique_ptr<File> f;
  char mark = 0;
  if (tail.size > tail.expected) {
    size_t got = 0;
    LIBRATEX_RETURN_IF_ERROR(env->OpenFile(path, OpenMode::kReadWrite, &f));
    LIBRATEX_RETURN_IF_ERROR(f->ReadAt(tail.expected, 1, &mark, &got));
  }
  if (tail.size < tail.expected ||
      (tail.size == tail.expected + 1 && mark == layout::dbf::kEndOfFile))
    return Status::OK();
  if (!f) LIBRATEX_RETURN_IF_ERROR(env->OpenFile(path, OpenMode::kReadWrite, &f));
  const uint64_t extra = tail.size - tail.expected - (mark == layout::dbf::kEndOfFile ? 1 : 0);
  LIBRATEX_RETURN_IF_ERROR(f->Truncate(tail.expected));
  LIBRATEX_RETURN_IF_ERROR(f->WriteAt(tail.expected, std::string(1, layout::dbf::kEndOfFile)));
  if (extra > 0)
    done->push_back(name + ": " + std::to_string(extra) +
                    " bytes de un añadido interrumpido eliminados");
  return Status::OK();
}

}  // namespace

Status ReindexDirectory(Env* env, const std::string& dir, std::vector<std::string>* done,
                        std::vector<std::string>* problems) {
  std::vector<std::string> tables, indexes;
  LIBRATEX_RETURN_IF_ERROR(ListByExt(env, dir, ".DBF", &tables));
  LIBRATEX_RETURN_IF_ERROR(ListByExt(env, dir, ".NDX", &indexes));
  std::map<std::string, std::vector<std::string>> owned;
  for (const std::string& n : indexes) {
    std::string t;
    Status s = FindIndexTable(env, dir, n, &t);
    if (!s.ok()) {
      // An office index whose header is too damaged to say its table is
      // still the office's: it is rebuilt below with its table.
      if (!IsOfficeDirectory(tables) || OfficeIndexOf(n) == nullptr)
        problems->push_back(n + ": " + s.ToString());
      continue;
    }
    owned[t].push_back(n);
  }
  const bool office = IsOfficeDirectory(tables);
  for (const std::string& name : tables) {
    std::string path = Join(dir, name);
    const TableLayout* layout = office ? OfficeLayoutOf(name) : nullptr;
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
                        " registros y el fichero solo tenía " + std::to_string(now) +
                        " enteros; cabecera corregida");
    }
    if (s.ok()) s = RepairTail(env, path, name, done);
    if (s.ok()) s = RepairRecords(*t, name, office && IsFamilyTable(name), done);
    if (!s.ok()) {
      problems->push_back(name + ": " + s.ToString());
      continue;
    }
    // The office's indexes are rebuilt from the expressions the program
    // knows, and created when missing; any other index from the expression
    // stored in it.
    std::vector<std::pair<std::string, std::string>> builds;  // file, expression
    std::vector<bool> uniques;
    if (layout != nullptr)
      for (const LayoutIndex& ix : layout->indexes) {
        std::string file = ix.file;
        for (const std::string& n : indexes)
          if (UpperName(n) == ix.file) file = n;
        builds.emplace_back(file, ix.expression);
        uniques.push_back(false);
      }
    for (const std::string& n : owned[name]) {
      if (layout != nullptr && OfficeIndexOf(n) != nullptr) continue;
      std::string expr;
      bool unique = false;
      s = ReadIndexHeader(env, Join(dir, n), &expr, &unique);
      if (!s.ok()) {
        problems->push_back(n + ": " + s.ToString());
        continue;
      }
      builds.emplace_back(n, expr);
      uniques.push_back(unique);
    }
    for (size_t k = 0; k < builds.size(); ++k) {
      const auto& [n, expr] = builds[k];
      const bool existed = env->FileExists(Join(dir, n));
      s = t->CreateIndex(Join(dir, n), expr, uniques[k]);
      if (s.ok()) {
        done->push_back(n + (existed ? ": reconstruido (" : ": creado (") + expr + ")");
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
    v = EscapeControls(v);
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
