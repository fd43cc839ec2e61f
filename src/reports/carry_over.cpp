#include "reports/carry_over.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/text.h"
#include "store/dbf_format.h"
#include "store/env.h"
#include "store/family_counter.h"
#include "store/fields.h"
#include "store/layouts.h"
#include "store/reservation.h"

namespace libratex::reports {
namespace {

using store::Env;
using store::Status;
using store::Table;
using store::TableOptions;

std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

// The results of last year's finishing: they belong to last year's returns.
constexpr std::array kClearedResults = {
    store::lista::CUOTA,     store::lista::BASEREN,  store::lista::BASEGEN,
    store::lista::GANAGEN,   store::lista::REDULIM,  store::lista::REDULIQ,
    store::lista::GANAESP,   store::lista::BASEESP,  store::lista::ANUHIJOS,
    store::lista::RETENCION, store::lista::PENSIEXE, store::lista::TIPOMED,
    store::lista::CUOTAREN,  store::lista::CUOTAEFE, store::lista::CUOTALIQ,
    store::lista::CUOTAEXT,  store::lista::BASEEXT,  store::lista::BASEPAT,
    store::lista::BASENO,    store::lista::BASECEU,  store::lista::CUOTAPAT,
    store::lista::NUMERICO,  store::lista::PATGENER, store::lista::PATDIVIR,
    store::lista::PATCUOTR,  store::lista::BIENCAT,  store::lista::BIENVAL,
    store::lista::IMPOPAT,   store::lista::BIENEXTR, store::lista::BASAHORRO,
    store::lista::CUOAHORRO,
};

// Columns of a real-estate element that describe the property (situation,
// use, cadastral value and its revision...) and come over; its amounts do not.
bool KeptPropertyColumn(int k) { return (k >= 2 && k <= 7) || k == 20 || k == 21; }
// Columns 31 to 35 are carried unchanged; 1 to 30 hold the year's amounts.
constexpr int kClearedColumns = 30;

// The fields of last year's tables the carry-over cannot do without; the
// others are taken over by name when present.
Status RequireFields(const Table& t, std::initializer_list<const char*> names,
                     const std::string& file) {
  for (const char* n : names)
    if (t.FieldPos(n) == 0)
      return Status::BadStructure(std::string("falta el campo ") + n).WithFile(file);
  return Status::OK();
}

std::vector<store::FieldDef> FieldsOf(const store::TableLayout& layout) {
  std::vector<store::FieldDef> fields;
  for (const store::LayoutField& f : layout.fields)
    fields.push_back({f.name, static_cast<store::FieldType>(f.type), f.length, f.decimals});
  return fields;
}

// The files of one table moved by the swap, with where each goes.
struct Rename {
  std::string from, to;
};

// Renames done so far, undone in reverse order when a later step fails.
class Journal {
 public:
  explicit Journal(Env* env) : env_(env) {}
  Status Move(const std::string& from, const std::string& to) {
    if (!env_->FileExists(from)) return Status::OK();
    Status s = env_->RenameFile(from, to);
    if (s.ok()) done_.push_back({from, to});
    return s;
  }
  void Undo() {
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) env_->RenameFile(it->to, it->from);
    done_.clear();
  }

 private:
  Env* env_;
  std::vector<Rename> done_;
};

// Temporary names of the new table and its indexes, and of the old indexes
// and the oldest backup while they are set aside.
std::string NewName(const std::string& base) { return base + ".NUE"; }
std::string NewIndexName(const std::string& ndx) { return ndx.substr(0, ndx.size() - 4) + ".NDN"; }
std::string OldIndexName(const std::string& ndx) { return ndx.substr(0, ndx.size() - 4) + ".NDV"; }

// Whether records of `a` and `b` are byte for byte alike: the same fields,
// in the same order, of the same types and sizes.
bool SameStructure(const Table& a, const Table& b) {
  if (a.FieldCount() != b.FieldCount() || a.RecordLength() != b.RecordLength()) return false;
  for (int i = 1; i <= a.FieldCount(); ++i) {
    const store::FieldDef &x = a.Field(i), &y = b.Field(i);
    if (x.name != y.name || x.type != y.type || x.width != y.width || x.decimals != y.decimals)
      return false;
  }
  return true;
}

// A test on a record's bytes (deletion flag first).
using RawCondition = std::function<bool(std::string_view record)>;

// Appends the live records of last year's `source` that `take` accepts to
// `target`, each through `edit`.  When both tables have one structure the
// records pass as bytes, a slice at a time: one read and one append per
// slice, in buffers reused from slice to slice (the whole table gathered in
// one buffer and copied on its way to the file cost more than the copy of
// the table itself).  Otherwise field by field, by name.  Either way under
// the source's shared lock, so no station changes it meanwhile.
Status CopyRecords(Table& source, Table& target, const RawCondition& take,
                   const Table::Condition& take_by_field, const Table::RecordEdit& edit) {
  if (!SameStructure(source, target)) return target.AppendFrom(source, take_by_field, edit);
  return source.ReadConsistent([&]() -> Status {
    uint32_t count = 0;
    LIBRATEX_RETURN_IF_ERROR(source.RecordCount(&count));
    const size_t length = static_cast<size_t>(source.RecordLength());
    const uint32_t slice = static_cast<uint32_t>(std::max<size_t>(1, (size_t{4} << 20) / length));
    std::string in, out, record;
    out.reserve(slice * length);
    for (uint32_t first = 1; first <= count; first += slice) {
      const uint32_t n = std::min(slice, count - first + 1);
      LIBRATEX_RETURN_IF_ERROR(source.ReadRecords(first, n, &in));
      out.clear();
      uint32_t kept = 0;
      for (uint32_t i = 0; i < n; ++i) {
        const std::string_view r(in.data() + i * length, length);
        if (r[0] == store::layout::dbf::kDeletedFlag || (take && !take(r))) continue;
        if (edit) {
          record.assign(r);
          edit(record);
          out += record;
        } else {
          out += r;
        }
        ++kept;
      }
      if (kept > 0) LIBRATEX_RETURN_IF_ERROR(target.AppendRecords(out, kept));
    }
    return Status::OK();
  });
}

// Builds `base`.NUE (the layout's fields) with its indexes under their
// temporary names from the records of `source` that `take` accepts, each
// put through `edit`.  The table and its indexes reach the disk once, here,
// before anything is swapped.
Status BuildTable(Env* env, const std::string& dir, const store::TableLayout& layout, Table& source,
                  const RawCondition& take, const Table::Condition& take_by_field,
                  const Table::RecordEdit& edit, long* count) {
  const std::string path = Join(dir, NewName(layout.name));
  LIBRATEX_RETURN_IF_ERROR(Table::Create(env, path, FieldsOf(layout)));
  std::unique_ptr<Table> t;
  TableOptions o;
  o.exclusive = true;
  uint32_t n = 0;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, path, o, &t));
  LIBRATEX_RETURN_IF_ERROR(CopyRecords(source, *t, take, take_by_field, edit));
  LIBRATEX_RETURN_IF_ERROR(t->RecordCount(&n));
  *count = n;
  std::vector<Table::IndexFile> indexes;
  for (const store::LayoutIndex& ix : layout.indexes)
    indexes.push_back({Join(dir, NewIndexName(ix.file)), std::string(ix.expression)});
  LIBRATEX_RETURN_IF_ERROR(t->CreateIndexes(indexes));
  LIBRATEX_RETURN_IF_ERROR(t->Sync());
  return t->Close();
}

void RemoveNew(Env* env, const std::string& dir, const store::TableLayout& layout) {
  env->DeleteFile(Join(dir, NewName(layout.name)));
  for (const store::LayoutIndex& ix : layout.indexes)
    env->DeleteFile(Join(dir, NewIndexName(ix.file)));
}

// Swaps the new table in: backups one generation older (the oldest set
// aside as .DBX until the end), the table to .DB1, the new one in its
// place, the old indexes aside as .NDV and the new ones in their place.
Status SwapIn(const std::string& dir, const store::TableLayout& layout, Journal& journal) {
  const std::string b = Join(dir, layout.name);
  LIBRATEX_RETURN_IF_ERROR(journal.Move(b + ".DB3", b + ".DBX"));
  LIBRATEX_RETURN_IF_ERROR(journal.Move(b + ".DB2", b + ".DB3"));
  LIBRATEX_RETURN_IF_ERROR(journal.Move(b + ".DB1", b + ".DB2"));
  LIBRATEX_RETURN_IF_ERROR(journal.Move(b + ".DBF", b + ".DB1"));
  LIBRATEX_RETURN_IF_ERROR(journal.Move(b + ".NUE", b + ".DBF"));
  for (const store::LayoutIndex& ix : layout.indexes) {
    LIBRATEX_RETURN_IF_ERROR(journal.Move(Join(dir, ix.file), Join(dir, OldIndexName(ix.file))));
    LIBRATEX_RETURN_IF_ERROR(journal.Move(Join(dir, NewIndexName(ix.file)), Join(dir, ix.file)));
  }
  return Status::OK();
}

void DropSetAside(Env* env, const std::string& dir, const store::TableLayout& layout) {
  env->DeleteFile(Join(dir, layout.name + ".DBX"));
  for (const store::LayoutIndex& ix : layout.indexes)
    env->DeleteFile(Join(dir, OldIndexName(ix.file)));
}

// Where field `name` starts in a record of `layout` (after the deletion flag).
int FieldOffset(const store::TableLayout& layout, std::string_view name) {
  int at = 1;
  for (const store::LayoutField& f : layout.fields) {
    if (f.name == name) return at;
    at += f.length;
  }
  return -1;
}
int ElementOffset(std::string_view name) { return FieldOffset(store::Renta17Layout(), name); }

// The number a numeric field's bytes hold; 0 for blanks or anything else.
double RawNumber(std::string_view raw) {
  while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  double v = 0;
  const auto r = std::from_chars(raw.data(), raw.data() + raw.size(), v);
  return r.ec == std::errc() && r.ptr == raw.data() + raw.size() ? v : 0;
}

// Which elements come over, from their section, wealth key and value.
bool Carried(std::string_view apartado, std::string_view key, double value) {
  if (apartado == "B ") return true;
  if (key == "BA") return true;
  if (key == "  " || key == "FA" || key == "FB") return false;
  return value != 0;
}

// The same on the bytes of a RENTA16 record of this year's structure.
RawCondition CarriedRecord() {
  const int apartado = ElementOffset("APARTADO"), key = ElementOffset("CLAVE"),
            value = ElementOffset("VALOR");
  const int width = store::renta::VALOR().width();
  return [=](std::string_view r) {
    return Carried(r.substr(apartado, 2), r.substr(key, 2), RawNumber(r.substr(value, width)));
  };
}

// ClearElementRecord on the bytes of a new RENTA17 record, as the carry-over
// appends them: the same rules, without a write per record.
Table::RecordEdit ElementEdit() {
  auto offset = ElementOffset;
  struct Raw {
    int apartado, valor, valorant;
    std::vector<int> cleared_all, cleared_property;
    int width;
    std::string zero;
  };
  auto raw = std::make_shared<Raw>();
  raw->apartado = offset("APARTADO");
  raw->valor = offset("VALOR");
  raw->valorant = offset("VALORANT");
  raw->width = store::renta::VALOR().width();
  store::FormatNumber(0, raw->width, store::renta::VALOR().decimals(), &raw->zero);
  for (int k = 1; k <= kClearedColumns; ++k) {
    const int at = offset("VALOR" + std::to_string(k));
    raw->cleared_all.push_back(at);
    if (!KeptPropertyColumn(k)) raw->cleared_property.push_back(at);
  }
  return [raw](std::string& rec) {
    const bool property = rec.compare(raw->apartado, 2, "B ") == 0;
    if (!property) rec.replace(raw->apartado, 2, "  ");
    rec.replace(raw->valorant, raw->width, rec, raw->valor, raw->width);
    rec.replace(raw->valor, raw->width, raw->zero);
    for (int at : property ? raw->cleared_property : raw->cleared_all)
      rec.replace(at, raw->width, raw->zero);
  };
}

// ClearFamilyRecord on the bytes of a new LISTA17 record, as the carry-over
// appends them.  Its rules only set fields to fixed values, the same bytes
// on every record, so they are found once by applying it to a scratch
// record of bytes no field write produces and copied onto each record:
// the rules stay written once, and a family costs no write of its own.
Status FamilyEdit(const TaxYearParams& year, Table::RecordEdit* edit) {
  const store::TableLayout& layout = store::Lista17Layout();
  store::MemEnv scratch;
  std::unique_ptr<Table> t;
  LIBRATEX_RETURN_IF_ERROR(Table::Create(&scratch, "S.DBF", FieldsOf(layout)));
  LIBRATEX_RETURN_IF_ERROR(Table::Open(&scratch, "S.DBF", {}, &t));
  constexpr char kUnwritten = '\x7f';
  std::string probe(static_cast<size_t>(t->RecordLength()), kUnwritten);
  probe[0] = ' ';
  LIBRATEX_RETURN_IF_ERROR(t->AppendRecords(probe, 1));
  LIBRATEX_RETURN_IF_ERROR(t->GoTo(1));
  LIBRATEX_RETURN_IF_ERROR(ClearFamilyRecord(*t, year));
  LIBRATEX_RETURN_IF_ERROR(t->Flush());
  const std::string cleared(t->RawRecord());
  // Runs of written bytes: where each starts and its bytes.
  std::vector<std::pair<size_t, std::string>> runs;
  for (size_t i = 1; i < cleared.size(); ++i) {
    if (cleared[i] == kUnwritten) continue;
    if (runs.empty() || runs.back().first + runs.back().second.size() != i) runs.push_back({i, ""});
    runs.back().second += cleared[i];
  }
  *edit = [runs = std::move(runs)](std::string& record) {
    for (const auto& [at, bytes] : runs) record.replace(at, bytes.size(), bytes);
  };
  return Status::OK();
}

}  // namespace

std::string LastYearDir(const std::string& office_dir, const std::string& mmemdirant) {
  const std::string name(Trim(mmemdirant));
  if (!name.empty() && name.front() == '/') return name;
  std::string dir = office_dir.empty() ? "." : office_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/../" + name;
}

bool CarriedElement(const Table& renta16) {
  return Carried(renta16.GetString(store::renta::APARTADO), renta16.GetString(store::renta::CLAVE),
                 renta16.GetNumber(store::renta::VALOR()));
}

Status ClearFamilyRecord(Table& lista, const TaxYearParams& year) {
  LIBRATEX_RETURN_IF_ERROR(lista.SetString(store::lista::PERIODO, DbfDateText(year.MRENPERFIN)));
  LIBRATEX_RETURN_IF_ERROR(
      lista.SetNumber(store::lista::DIAS, static_cast<double>(year.PeriodDays())));
  LIBRATEX_RETURN_IF_ERROR(lista.SetString(store::lista::ELEDECLAR, "0"));
  LIBRATEX_RETURN_IF_ERROR(lista.SetString(store::lista::RENIMPRES, "  "));
  LIBRATEX_RETURN_IF_ERROR(lista.SetString(store::lista::PATIMPRES, "0 "));
  LIBRATEX_RETURN_IF_ERROR(lista.SetString(store::lista::REVISADO, " "));
  LIBRATEX_RETURN_IF_ERROR(store::BlankMarks(lista));
  for (const store::NumberField& f : kClearedResults)
    LIBRATEX_RETURN_IF_ERROR(lista.SetNumber(f, 0));
  return Status::OK();
}

Status CarryOver(Env* env, const std::string& office_dir, const std::string& last_year_dir,
                 const TaxYearParams& year, Table& texto, CarryOverResult* result) {
  *result = {};
  const std::string lista16_path = Join(last_year_dir, kLista16Dbf);
  const std::string renta16_path = Join(last_year_dir, kRenta16Dbf);
  for (const std::string& p : {lista16_path, renta16_path})
    if (!env->FileExists(p)) return Status::NotFound("no existe").WithFile(p);

  TableOptions read_only;
  read_only.read_only = true;
  std::unique_ptr<Table> lista16, renta16;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, lista16_path, read_only, &lista16));
  LIBRATEX_RETURN_IF_ERROR(RequireFields(*lista16, {"RENTANUM", "DECLANUM"}, lista16_path));
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, renta16_path, read_only, &renta16));
  LIBRATEX_RETURN_IF_ERROR(RequireFields(
      *renta16, {"RENTANUM", "DECLANUM", "APARTADO", "CLAVE", "VALOR"}, renta16_path));

  const store::TableLayout& lista_layout = store::Lista17Layout();
  const store::TableLayout& renta_layout = store::Renta17Layout();
  Table::RecordEdit clear_family;
  LIBRATEX_RETURN_IF_ERROR(FamilyEdit(year, &clear_family));
  const int number_at = FieldOffset(lista_layout, "RENTANUM");
  const int number_width = store::lista::RENTANUM.width();
  int highest = 0;
  auto family_edit = [&](std::string& record) {
    // Read as a field read gives it (not as the element filter reads values).
    const double n = store::ParseNumber(std::string_view(record).substr(number_at, number_width));
    if (store::ValidFamilyNumber(static_cast<int>(n)) && n == static_cast<int>(n))
      highest = std::max(highest, static_cast<int>(n));
    clear_family(record);
  };
  auto cleanup = [&] {
    RemoveNew(env, office_dir, lista_layout);
    RemoveNew(env, office_dir, renta_layout);
  };
  Status s =
      BuildTable(env, office_dir, lista_layout, *lista16, {}, {}, family_edit, &result->families);
  if (s.ok())
    s = BuildTable(env, office_dir, renta_layout, *renta16, CarriedRecord(), CarriedElement,
                   ElementEdit(), &result->elements);
  if (!s.ok()) {
    cleanup();
    return s;
  }
  result->highest = highest;

  // The counter is written last, once the new tables are in place; if it
  // cannot be, the swap is undone and the record put back as it was.
  Journal journal(env);
  s = SwapIn(office_dir, lista_layout, journal);
  if (s.ok()) s = SwapIn(office_dir, renta_layout, journal);
  std::string counter_text;
  if (s.ok()) s = texto.GoTo(store::kFamilyCounterRecord);
  if (s.ok()) {
    counter_text = texto.GetString("TEXTO");
    s = store::WriteFamilyCounter(texto, highest);
    if (s.ok()) s = texto.Sync();
    if (!s.ok()) {
      texto.SetString("TEXTO", counter_text);
      texto.Flush();
    }
  }
  if (!s.ok()) {
    journal.Undo();
    cleanup();
    return s;
  }
  DropSetAside(env, office_dir, lista_layout);
  DropSetAside(env, office_dir, renta_layout);
  return Status::OK();
}

}  // namespace libratex::reports
