#include "reports/carry_over.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/text.h"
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

// Builds `base`.NUE (the layout's fields) with its indexes under their
// temporary names from the records of `source` that `take` accepts, each
// put through `rule`.
Status BuildTable(Env* env, const std::string& dir, const store::TableLayout& layout, Table& source,
                  const Table::Condition& take, const Table::RecordEdit& edit,
                  const std::function<Status(Table&)>& rule, long* count) {
  const std::string path = Join(dir, NewName(layout.name));
  LIBRATEX_RETURN_IF_ERROR(Table::Create(env, path, FieldsOf(layout)));
  std::unique_ptr<Table> t;
  TableOptions o;
  o.exclusive = true;
  uint32_t n = 0;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, path, o, &t));
  LIBRATEX_RETURN_IF_ERROR(t->AppendFrom(source, take, edit));
  LIBRATEX_RETURN_IF_ERROR(t->RecordCount(&n));
  *count = n;
  if (rule) {
    LIBRATEX_RETURN_IF_ERROR(t->GoTop());
    while (!t->Eof()) {
      LIBRATEX_RETURN_IF_ERROR(rule(*t));
      LIBRATEX_RETURN_IF_ERROR(t->Skip(1));
    }
    LIBRATEX_RETURN_IF_ERROR(t->Flush());
  }
  for (const store::LayoutIndex& ix : layout.indexes)
    LIBRATEX_RETURN_IF_ERROR(t->CreateIndex(Join(dir, NewIndexName(ix.file)), ix.expression));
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

// ClearElementRecord on the bytes of a new RENTA17 record, as the carry-over
// appends them: the same rules, without a write per record.
Table::RecordEdit ElementEdit() {
  const store::TableLayout& layout = store::Renta17Layout();
  auto offset = [&](std::string_view name) {
    int at = 1;
    for (const store::LayoutField& f : layout.fields) {
      if (f.name == name) return at;
      at += f.length;
    }
    return -1;
  };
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

}  // namespace

std::string LastYearDir(const std::string& office_dir, const std::string& mmemdirant) {
  const std::string name(Trim(mmemdirant));
  if (!name.empty() && name.front() == '/') return name;
  std::string dir = office_dir.empty() ? "." : office_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/../" + name;
}

bool CarriedElement(const Table& renta16) {
  if (renta16.GetString(store::renta::APARTADO) == "B ") return true;
  const std::string key = renta16.GetString(store::renta::CLAVE);
  if (key == "BA") return true;
  if (key == "  " || key == "FA" || key == "FB") return false;
  return renta16.GetNumber(store::renta::VALOR()) != 0;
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
  int highest = 0;
  auto family_rule = [&](Table& t) {
    const double n = t.GetNumber(store::lista::RENTANUM);
    if (store::ValidFamilyNumber(static_cast<int>(n)) && n == static_cast<int>(n))
      highest = std::max(highest, static_cast<int>(n));
    return ClearFamilyRecord(t, year);
  };
  auto cleanup = [&] {
    RemoveNew(env, office_dir, lista_layout);
    RemoveNew(env, office_dir, renta_layout);
  };
  Status s =
      BuildTable(env, office_dir, lista_layout, *lista16, {}, {}, family_rule, &result->families);
  if (s.ok())
    s = BuildTable(env, office_dir, renta_layout, *renta16, CarriedElement, ElementEdit(), {},
                   &result->elements);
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
