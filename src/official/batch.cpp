#include "official/batch.h"

#include <map>

#include "base/text.h"
#include "store/fields.h"
#include "store/navigation.h"
#include "tax/snapshot_loader.h"

namespace libratex::official {
namespace {

namespace lista = store::lista;
constexpr double kLockWaitSeconds = 5;

struct DeclarantInfo {
  int declarant;
  std::string printed;  // RENIMPRES
  char clase;
  std::string name;
};
struct FamilyInfo {
  int family = 0;
  char finished = ' ';  // ELEDECLAR
  std::string printed;
  char clase = 'O';
  std::string name;
  std::vector<DeclarantInfo> declarants;
};

char ClassOf(const store::Table& t) {
  std::string c = t.GetString(lista::TIPDECLAR);
  return c.empty() || c[0] == ' ' ? 'O' : c[0];
}

std::string Label(int family, int declarant, std::string_view name) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d/%d.- ", family, declarant);
  return buf + std::string(TrimRight(name));
}

// The pending declarations of a family: the joint one, or each declarant's.
std::vector<BatchDeclaration> Pending(const FamilyInfo& f, std::string_view classes, bool all) {
  std::vector<BatchDeclaration> out;
  auto wanted = [&](const std::string& printed, char clase) {
    return all || ((printed.empty() || printed[0] != '+') &&
                   classes.find(clase) != std::string_view::npos);
  };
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
  LIBRATEX_RETURN_IF_ERROR(store::SeekFamily(lista, family, &found));
  if (!found) return store::Status::NotFound("no existe la familia " + std::to_string(family));
  *out = FamilyInfo{};
  out->family = family;
  std::string finished = lista.GetString(lista::ELEDECLAR);
  out->finished = finished.empty() ? ' ' : finished[0];
  out->printed = lista.GetString(lista::RENIMPRES);
  out->clase = ClassOf(lista);
  out->name = lista.GetString(lista::DECLANOM);
  bool more = true;
  while (true) {
    LIBRATEX_RETURN_IF_ERROR(store::NextInFamily(lista, family, &more));
    if (!more) break;
    int d = static_cast<int>(lista.GetNumber(lista::DECLANUM));
    if (d < 1) continue;
    out->declarants.push_back(
        {d, lista.GetString(lista::RENIMPRES), ClassOf(lista), lista.GetString(lista::DECLANOM)});
  }
  return store::Status::OK();
}

// Family numbers of `from`..`to` in family order.
store::Status FamiliesInRange(store::Table& lista, int from, int to, std::vector<int>* out) {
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

store::Status SetPrinted(store::Table& lista, int family, int declarant, const std::string& mark) {
  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(store::SeekDeclarant(lista, family, declarant, &found));
  if (!found)
    return store::Status::NotFound("no existe el declarante " + std::to_string(family) + "/" +
                                   std::to_string(declarant));
  if (!store::RECLOCK(lista, kLockWaitSeconds))
    return store::Status::Locked("registro en uso en otro puesto").WithFile(lista.Path());
  store::Status s = lista.SetString(lista::RENIMPRES, mark);
  if (s.ok()) s = lista.Flush();
  store::Status u = lista.UnlockRecord();
  return s.ok() ? u : s;
}

}  // namespace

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

PrintSemaphore::~PrintSemaphore() {
  if (texto_) {
    texto_->UnlockAll();
    texto_->Close();
  }
}

store::Status SelectFamilies(store::Table& lista, store::FamilyLocks& locks, int from, int to,
                             std::string_view classes, BatchSelection* out) {
  *out = BatchSelection{};
  std::vector<int> families;
  LIBRATEX_RETURN_IF_ERROR(FamiliesInRange(lista, from, to, &families));
  for (int family : families) {
    FamilyInfo info;
    LIBRATEX_RETURN_IF_ERROR(ReadFamily(lista, family, &info));
    if (info.finished != 'I' && info.finished != 'S' && info.finished != 'C') continue;
    std::vector<BatchDeclaration> pending = Pending(info, classes, false);
    if (pending.empty()) continue;
    store::ReserveOutcome outcome;
    LIBRATEX_RETURN_IF_ERROR(
        store::ReserveFamily(lista, locks, family, store::kBatchMark, kLockWaitSeconds, &outcome));
    if (outcome == store::ReserveOutcome::kInUse) {
      out->in_use.push_back(family);
      continue;
    }
    // What was counted is read again under the mark: the family cannot
    // change any more until the batch lets it go.
    LIBRATEX_RETURN_IF_ERROR(ReadFamily(lista, family, &info));
    pending = Pending(info, classes, false);
    out->families.push_back(family);
    out->pending.insert(out->pending.end(), pending.begin(), pending.end());
  }
  return store::Status::OK();
}

store::Status FamilyDeclarations(store::Table& lista, int family, BatchSelection* out) {
  *out = BatchSelection{};
  FamilyInfo info;
  LIBRATEX_RETURN_IF_ERROR(ReadFamily(lista, family, &info));
  out->families.push_back(family);
  out->pending = Pending(info, "", true);
  return store::Status::OK();
}

store::Status PrepareFiles(store::Table& lista, store::Table& renta, BatchSelection& sel,
                           int quantity, const PrepareOptions& options, PrepareReport* report,
                           const BatchProgress& progress) {
  if (quantity <= 0) return store::Status::OK();
  store::Env* env = lista.env();
  std::unique_ptr<FileList> list;
  LIBRATEX_RETURN_IF_ERROR(FileList::Open(env, options.office_dir, kIncomeTaxFile, &list));
  const std::string base = options.aeat_base.empty() ? options.office_dir : options.aeat_base;
  const std::string dir = AeatDirectory(base, kIncomeTaxFile);
  if (options.delete_earlier) {
    store::Status s = list->DeleteListed(dir, &report->deleted, &report->refused);
    if (!s.ok()) return s;
  }
  int done = 0;
  std::size_t i = 0;
  while (i < sel.pending.size() && done < quantity) {
    const int family = sel.pending[i].family;
    tax::FamilySnapshot snapshot;
    store::Status s = tax::LoadFamily(lista, renta, family, &snapshot);
    tax::FinishResult result;
    if (s.ok()) result = tax::FinishIncomeTax(snapshot);
    for (; i < sel.pending.size() && sel.pending[i].family == family && done < quantity; ++i) {
      BatchDeclaration& d = sel.pending[i];
      ++done;
      if (progress) progress(d, false);
      if (!s.ok()) {
        report->failures.push_back(s);
        continue;
      }
      const tax::DeclarationResult* ret = nullptr;
      for (const auto& r : result.declarations)
        if (d.declarant == 0 ? r.joint : (!r.joint && r.DECLANUM == d.declarant)) ret = &r;
      const std::string name = Form100FileName(d.family, d.declarant);
      if (ret == nullptr) {
        report->failures.push_back(
            store::Status::NotFound("declaración sin calcular").WithFile(dir + "/" + name));
        continue;
      }
      store::Status w = WriteOfficialFile(
          env, dir, name, Form100Text({&snapshot, ret}, options.origin), options.sync_files);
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
  return list->Close();
}

store::Status MarkAndRelease(store::Table& lista, store::FamilyLocks& locks, BatchSelection& sel,
                             bool mark, bool with_class, std::string_view not_marked) {
  store::Status first;
  for (const BatchDeclaration& d : sel.pending) {
    if (!d.written) continue;
    std::string value =
        mark ? std::string("+") + (with_class ? d.clase : ' ') : std::string(not_marked);
    store::Status s = SetPrinted(lista, d.family, d.declarant, value);
    if (!s.ok() && first.ok()) first = s;
  }
  for (int family : sel.families) {
    store::Status s = store::ReleaseFamily(lista, locks, family, kLockWaitSeconds);
    if (!s.ok() && first.ok()) first = s;
  }
  return first;
}

}  // namespace libratex::official
