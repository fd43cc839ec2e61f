/*
 * Builds official return files for a range of families in the office's LISTA17 table, in three
 * steps the caller runs in order. SelectFamilies finds finished families with unprinted
 * declarations and reserves each one under the batch mark. PrepareFiles computes and writes up to
 * a given number of those declarations and lists each file in the kind's file list. MarkAndRelease
 * records the printed mark and clears every reservation. The BatchSelection and the FamilyLocks
 * carry state from one step to the next, and PrintSemaphore keeps a record lock of RENTEXTO for
 * the length of a batch. Income-tax and wealth-tax files differ in which LISTA17 field says
 * finished or printed.
 */
#include "official/batch.h"

#include <ctime>
#include <map>

#include "base/text.h"
#include "entry/activity_yield.h"
#include "official/form714_file.h"
#include "store/fields.h"
#include "store/navigation.h"
#include "store/structure.h"
#include "tax/snapshot_loader.h"

namespace libratex::official {
namespace {

namespace lista = store::lista;
// Seconds that every record lock, reservation and release waits for another station before giving
// up.
constexpr double kLockWaitSeconds = 5;

// The office's module headings and product groups (RENTABLA), which name
// the module lines and give the product-group indices of the activity
// pages.  Its own read-only open: the table is reference data, never
// written by a batch.  A table of other fields is refused, as the office
// refuses it.
store::Status ReadActivities(store::Env* env, const std::string& office_dir,
                             entry::ActivityReference* out) {
  const std::string path = office_dir + "/RENTABLA.DBF";
  store::TableOptions options;
  options.read_only = true;
  std::unique_ptr<store::Table> t;
  store::Status s = store::Table::Open(env, path, options, &t);
  // The layout is checked before anything is read, so a table of other fields fails here, naming
  // RENTABLA.DBF.
  if (s.ok()) s = store::MatchLayout(t->Fields(), store::RentablaLayout(), "RENTABLA.DBF");
  if (s.ok()) s = entry::ReadActivityReference(*t, out);
  // An error that does not already name a file is given this table's path, so the caller can
  // report which file stopped the batch.
  if (!s.ok() && s.file().empty()) s.WithFile(path);
  return s;
}

Date Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// One declarant record as the batch needs it. `printed` and `wealth` hold the income-tax and
// wealth-tax printed marks.
struct DeclarantInfo {
  int declarant;
  std::string printed;  // RENIMPRES
  char clase;
  std::string name;
  std::string wealth;  // PATIMPRES
};
// The family record (DECLANUM 0) and its declarants. The family's own `printed` and `clase` are
// used for the income-tax return only when `finished` is 'C'.
struct FamilyInfo {
  int family = 0;
  char finished = ' ';  // ELEDECLAR
  std::string printed;
  char clase = 'O';
  std::string name;
  std::string wealth;  // PATIMPRES of the family record: "-" or "+" first once finished
  std::vector<DeclarantInfo> declarants;
};

// Kinds are told apart by their model alone.
bool IsWealth(const FileKind& kind) { return kind.model == kWealthTaxFile.model; }

bool Finished(const FamilyInfo& f, const FileKind& kind) {
  // A wealth-tax return counts as finished when the family record's PATIMPRES starts with '-' or
  // '+'; a blank one such as "  " does not. Income-tax returns go by ELEDECLAR instead.
  if (IsWealth(kind)) return !f.wealth.empty() && (f.wealth[0] == '-' || f.wealth[0] == '+');
  return f.finished == 'I' || f.finished == 'S' || f.finished == 'C';
}

char ClassOf(const store::Table& t) {
  std::string c = t.GetString(lista::TIPDECLAR);
  // A blank or empty TIPDECLAR is read as class 'O'.
  return c.empty() || c[0] == ' ' ? 'O' : c[0];
}

std::string Label(int family, int declarant, std::string_view name) {
  char buf[16];
  // The family is padded to three digits and trailing blanks of the name are dropped. For example,
  // family 1, declarant 1 and name "UNO   " give "001/1.- UNO".
  std::snprintf(buf, sizeof buf, "%03d/%d.- ", family, declarant);
  return buf + std::string(TrimRight(name));
}

// The pending declarations of a family: the joint one, or each declarant's.
std::vector<BatchDeclaration> Pending(const FamilyInfo& f, std::string_view classes, bool all,
                                      const FileKind& kind) {
  std::vector<BatchDeclaration> out;
  if (IsWealth(kind)) {
    // Wealth-tax returns are always individual; the mark's second
    // character is the setting itself, carried here as the class.
    for (const DeclarantInfo& d : f.declarants)
      if (all || d.wealth.empty() || d.wealth[0] != '+')
        out.push_back({f.family, d.declarant, '+', Label(f.family, d.declarant, d.name)});
    return out;
  }
  // A declaration is wanted when `all` is set, or when its printed mark does not start with '+'
  // and its class is one of `classes`. With classes "OS", a class-'O' declaration with RENIMPRES
  // "- " is wanted; one with "+O" is not.
  auto wanted = [&](const std::string& printed, char clase) {
    return all || ((printed.empty() || printed[0] != '+') &&
                   classes.find(clase) != std::string_view::npos);
  };
  // A joint return ('C') is a single declaration numbered 0, taken from the family record however
  // many declarants the family has.
  if (f.finished == 'C') {
    if (wanted(f.printed, f.clase))
      out.push_back({f.family, 0, f.clase, Label(f.family, 0, f.name)});
    return out;
  }
  for (const DeclarantInfo& d : f.declarants)
    if (wanted(d.printed, d.clase))
      out.push_back({f.family, d.declarant, d.clase, Label(f.family, d.declarant, d.name)});
  return out;
}

store::Status ReadFamily(store::Table& lista, int family, FamilyInfo* out) {
  bool found = false;
  // The family record must exist; a missing one gives NotFound naming the family.
  LIBRATEX_RETURN_IF_ERROR(store::SeekFamily(lista, family, &found));
  if (!found) return store::Status::NotFound("no existe la familia " + std::to_string(family));
  *out = FamilyInfo{};
  out->family = family;
  std::string finished = lista.GetString(lista::ELEDECLAR);
  out->finished = finished.empty() ? ' ' : finished[0];
  out->printed = lista.GetString(lista::RENIMPRES);
  out->clase = ClassOf(lista);
  out->name = lista.GetString(lista::DECLANOM);
  out->wealth = lista.GetString(lista::PATIMPRES);
  bool more = true;
  // Walks the family's remaining records in table order. Records with DECLANUM below 1 are
  // skipped, so only declarants 1, 2, ... are collected.
  while (true) {
    LIBRATEX_RETURN_IF_ERROR(store::NextInFamily(lista, family, &more));
    if (!more) break;
    int d = static_cast<int>(lista.GetNumber(lista::DECLANUM));
    if (d < 1) continue;
    out->declarants.push_back({d, lista.GetString(lista::RENIMPRES), ClassOf(lista),
                               lista.GetString(lista::DECLANOM),
                               lista.GetString(lista::PATIMPRES)});
  }
  return store::Status::OK();
}

// Family numbers of `from`..`to` in family order.
store::Status FamiliesInRange(store::Table& lista, int from, int to, std::vector<int>* out) {
  // Scans from the top in the active index order, stopping at the first family past `to`. With
  // from 2 and to 4: family 1's records are passed over, families 2, 3 and 4 are collected once
  // each through their DECLANUM 0 record, and the first record of family 6 ends the scan.
  LIBRATEX_RETURN_IF_ERROR(lista.GoTop());
  while (!lista.Eof()) {
    int family = static_cast<int>(lista.GetNumber(lista::RENTANUM));
    int d = static_cast<int>(lista.GetNumber(lista::DECLANUM));
    if (family > to) break;
    if (d == 0 && family >= from) out->push_back(family);
    LIBRATEX_RETURN_IF_ERROR(lista.Skip());
  }
  return store::Status::OK();
}

store::Status SetPrinted(store::Table& lista, int family, int declarant, const std::string& mark,
                         const store::TextField& field) {
  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(store::SeekDeclarant(lista, family, declarant, &found));
  if (!found)
    return store::Status::NotFound("no existe el declarante " + std::to_string(family) + "/" +
                                   std::to_string(declarant));
  // The mark is written only under the record lock. When the wait runs out, the Locked status
  // names the table.
  if (!store::RECLOCK(lista, kLockWaitSeconds))
    return store::Status::Locked("registro en uso en otro puesto").WithFile(lista.Path());
  store::Status s = lista.SetString(field, mark);
  // Flush writes the change to disk before the lock is released.
  if (s.ok()) s = lista.Flush();
  // The lock is released even when the write failed, and the write's error takes precedence over
  // the unlock's.
  store::Status u = lista.UnlockRecord();
  return s.ok() ? u : s;
}

}  // namespace

// Makes one lock attempt on record kPrintSemaphoreRecord through a private open of RENTEXTO, and
// the lock lasts as long as the returned PrintSemaphore. On any failure `out` is left untouched
// and the opened table goes with its unique_ptr.
store::Status PrintSemaphore::Take(store::Env* env, const std::string& office_dir,
                                   std::unique_ptr<PrintSemaphore>* out) {
  std::unique_ptr<store::Table> texto;
  store::Status s = store::Table::Open(env, office_dir + "/RENTEXTO.DBF", {}, &texto);
  if (s.ok()) s = texto->GoTo(kPrintSemaphoreRecord);
  if (s.ok()) s = texto->LockRecord();
  if (!s.ok()) return s;
  out->reset(new PrintSemaphore(std::move(texto)));
  return store::Status::OK();
}

// Releases the lock by unlocking everything on its private open and closing it; the statuses are
// not checked.
PrintSemaphore::~PrintSemaphore() {
  if (texto_) {
    texto_->UnlockAll();
    texto_->Close();
  }
}

store::Status SelectFamilies(store::Table& lista, store::FamilyLocks& locks, int from, int to,
                             std::string_view classes, BatchSelection* out, const FileKind& kind) {
  *out = BatchSelection{};
  out->kind = kind;
  std::vector<int> families;
  LIBRATEX_RETURN_IF_ERROR(FamiliesInRange(lista, from, to, &families));
  for (int family : families) {
    FamilyInfo info;
    LIBRATEX_RETURN_IF_ERROR(ReadFamily(lista, family, &info));
    // Unfinished families, and finished ones with nothing pending, are never reserved.
    if (!Finished(info, kind)) continue;
    std::vector<BatchDeclaration> pending = Pending(info, classes, false, kind);
    if (pending.empty()) continue;
    store::ReserveOutcome outcome;
    LIBRATEX_RETURN_IF_ERROR(
        store::ReserveFamily(lista, locks, family, store::kBatchMark, kLockWaitSeconds, &outcome));
    // A family another station holds is listed in `in_use` and left alone, and the batch goes on
    // with the next family.
    if (outcome == store::ReserveOutcome::kInUse) {
      out->in_use.push_back(family);
      continue;
    }
    // What was counted is read again under the mark: the family cannot
    // change any more until the batch lets it go.
    LIBRATEX_RETURN_IF_ERROR(ReadFamily(lista, family, &info));
    pending = Pending(info, classes, false, kind);
    // The family is kept in `families` even if the reread leaves nothing pending, so
    // MarkAndRelease still clears its mark.
    out->families.push_back(family);
    out->pending.insert(out->pending.end(), pending.begin(), pending.end());
  }
  return store::Status::OK();
}

store::Status FamilyDeclarations(store::Table& lista, int family, BatchSelection* out,
                                 const FileKind& kind) {
  *out = BatchSelection{};
  out->kind = kind;
  FamilyInfo info;
  LIBRATEX_RETURN_IF_ERROR(ReadFamily(lista, family, &info));
  out->families.push_back(family);
  // There is no finished check and no reservation here. With `all` set, every declaration is taken
  // whatever its printed mark or class, so `classes` is passed empty.
  out->pending = Pending(info, "", true, kind);
  return store::Status::OK();
}

store::Status PrepareFiles(store::Table& lista, store::Table& renta, BatchSelection& sel,
                           int quantity, const PrepareOptions& options, PrepareReport* report,
                           const BatchProgress& progress) {
  // A quantity of 0 or less opens nothing, not even the file list, and leaves every declaration
  // unwritten.
  if (quantity <= 0) return store::Status::OK();
  store::Env* env = lista.env();
  const bool wealth = IsWealth(sel.kind);
  entry::ActivityReference activities;
  // Module names are needed only for income-tax files, so a wealth batch does not read RENTABLA.
  if (!wealth) LIBRATEX_RETURN_IF_ERROR(ReadActivities(env, options.office_dir, &activities));
  std::unique_ptr<FileList> list;
  LIBRATEX_RETURN_IF_ERROR(FileList::Open(env, options.office_dir, sel.kind, &list));
  // Files go under aeat_base when it is set, otherwise under the office directory.
  const std::string base = options.aeat_base.empty() ? options.office_dir : options.aeat_base;
  const std::string dir = AeatDirectory(base, sel.kind);
  // Earlier listed files are removed before this run writes anything. The deleted and refused
  // names go into the report.
  if (options.delete_earlier) {
    store::Status s = list->DeleteListed(dir, &report->deleted, &report->refused);
    if (!s.ok()) return s;
  }
  // Used only by the wealth-tax files, as their signing date.
  const Date signed_on = options.signed_on.empty() ? Today() : options.signed_on;
  int done = 0;
  std::size_t i = 0;
  // Each family's pending declarations are next to each other, so each family is loaded and
  // computed once for all of them. Every declaration tried counts toward `quantity`, failed or
  // not. With pending 1/1, 2/0, 6/1 and quantity 2, family 1 writes 1/1, family 2 writes 2/0, and
  // family 6 is never loaded.
  while (i < sel.pending.size() && done < quantity) {
    const int family = sel.pending[i].family;
    tax::FamilySnapshot snapshot;
    store::Status s = tax::LoadFamily(lista, renta, family, &snapshot);
    tax::FinishResult result;
    tax::WealthFinishResult wealth_result;
    if (s.ok()) result = tax::ReviewIncomeTax(snapshot);
    // The wealth-tax result is built from the income-tax review, so both run in a wealth batch.
    if (s.ok() && wealth) wealth_result = tax::FinishWealthTax(snapshot, result);
    for (; i < sel.pending.size() && sel.pending[i].family == family && done < quantity; ++i) {
      BatchDeclaration& d = sel.pending[i];
      ++done;
      if (progress) progress(d, false);
      // A family that cannot be loaded gives the same failure once for each of its declarations
      // within the quantity.
      if (!s.ok()) {
        report->failures.push_back(s);
        continue;
      }
      std::string name, bytes;
      store::Status built;
      if (wealth) {
        name = Form714FileName(d.family, d.declarant);
        const tax::WealthDeclarantResult* ret = nullptr;
        // If several results share the declarant number, the last one is used.
        for (const auto& r : wealth_result.declarants)
          if (r.DECLANUM == d.declarant) ret = &r;
        built = ret == nullptr ? store::Status::NotFound("declaración sin calcular")
                               : Form714Text({&snapshot, ret}, options.origin, signed_on, &bytes);
      } else {
        name = Form100FileName(d.family, d.declarant);
        const tax::DeclarationResult* ret = nullptr;
        for (const auto& r : result.declarations)
          if (d.declarant == 0 ? r.joint : (!r.joint && r.DECLANUM == d.declarant)) ret = &r;
        if (ret == nullptr)
          built = store::Status::NotFound("declaración sin calcular");
        else
          bytes = Form100Text({&snapshot, ret, &activities}, options.origin);
      }
      if (!built.ok()) {
        // A computation failure is reported with the path the file would have had.
        report->failures.push_back(built.WithFile(dir + "/" + name));
        continue;
      }
      store::Status w = WriteOfficialFile(env, dir, name, bytes, options.sync_files);
      // A file counts as written only once it is also in the list. Otherwise it is reported and
      // stays unwritten, so MarkAndRelease will not mark it.
      if (w.ok()) w = list->Append(name);
      if (!w.ok()) {
        report->failures.push_back(w);
        continue;
      }
      d.written = true;
      d.file = dir + "/" + name;
      if (progress) progress(d, true);
    }
  }
  // Closing the list decides the overall result: a close error fails the call even when every file
  // was written.
  return list->Close();
}

store::Status MarkAndRelease(store::Table& lista, store::FamilyLocks& locks, BatchSelection& sel,
                             bool mark, bool with_class, std::string_view not_marked) {
  // Keeps the first error, while every mark and every release is still attempted after it.
  store::Status first;
  for (const BatchDeclaration& d : sel.pending) {
    if (!d.written) continue;
    std::string value =
        mark ? std::string("+") + (with_class ? d.clase : ' ') : std::string(not_marked);
    store::Status s = SetPrinted(lista, d.family, d.declarant, value,
                                 IsWealth(sel.kind) ? lista::PATIMPRES : lista::RENIMPRES);
    if (!s.ok() && first.ok()) first = s;
  }
  // Every selected family is released, whether written or not, including those whose declarations
  // fell beyond the quantity.
  for (int family : sel.families) {
    store::Status s = store::ReleaseFamily(lista, locks, family, kLockWaitSeconds);
    if (!s.ok() && first.ok()) first = s;
  }
  return first;
}

}  // namespace libratex::official
