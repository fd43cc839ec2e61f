// Writing a finished family's results to LISTA17, record by record under
// its lock.
#include <string>
#include <vector>

#include "store/navigation.h"
#include "tax/finishing.h"

namespace libratex::tax {
namespace {

// Every value must fit its field before the record is touched: a refusal
// half-way would leave a half-changed record buffer behind.
store::Status CheckFits(const store::Table& lista, const std::vector<StoredField>& fields) {
  for (const StoredField& f : fields) {
    const int pos = lista.FieldPos(f.name);
    if (pos == 0) {
      return store::Status::NotFound("falta el campo").WithFile(lista.Path()).WithField(f.name);
    }
    const store::FieldDef& def = lista.Field(pos);
    std::string formatted;
    store::Status s = f.isText ? (static_cast<int>(f.text.size()) <= def.width
                                      ? store::Status::OK()
                                      : store::Status::Overflow("texto demasiado largo"))
                               : store::FormatNumber(f.number, def.width, def.decimals, &formatted);
    if (!s.ok()) return s.WithFile(lista.Path()).WithField(f.name);
  }
  return store::Status::OK();
}

store::Status WriteFields(store::Table& lista, const std::vector<StoredField>& fields) {
  for (const StoredField& f : fields) {
    store::Status s =
        f.isText ? lista.SetString(f.name, f.text) : lista.SetNumber(f.name, f.number);
    if (!s.ok()) return s.WithField(f.name).WithRecord(lista.RecNo());
  }
  return store::Status::OK();
}

bool Finished(std::string_view eledeclar) {
  return eledeclar == "I" || eledeclar == "S" || eledeclar == "C";
}

// Sets the family record's income-tax status (ELEDECLAR) to `value` under
// its lock; with `previous`, only when the status was a finished one, which
// `*previous` receives.  No family record: nothing to mark.
store::Status MarkFamily(store::Table& lista, int family, std::string_view value,
                         double lock_seconds, const store::KeyPoll& poll, std::string* previous) {
  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(store::SeekDeclarant(lista, family, 0, &found));
  if (!found) return store::Status::OK();
  if (!store::RECLOCK(lista, lock_seconds, poll)) {
    return store::Status::Locked("registro en uso en otro puesto")
        .WithFile(lista.Path())
        .WithRecord(lista.RecNo());
  }
  store::Status s;
  if (previous != nullptr) *previous = lista.GetString("ELEDECLAR");
  if (previous == nullptr || Finished(*previous)) {
    s = lista.SetString("ELEDECLAR", value);
    if (s.ok()) s = lista.Flush();
  }
  store::Status unlock = lista.UnlockRecord();
  return s.ok() ? unlock : s;
}

// CheckFits with the record the fields belong to named in the failure.
store::Status CheckRecordFits(store::Table& lista, int family, int declarant,
                              const std::vector<StoredField>& fields) {
  store::Status s = CheckFits(lista, fields);
  if (!s.ok()) {
    bool found = false;
    if (store::SeekDeclarant(lista, family, declarant, &found).ok() && found) {
      s.WithRecord(lista.RecNo());
    }
  }
  return s;
}

// Writes `fields` to the record of `declarant` under its lock; a declarant
// without a record is passed over.
store::Status WriteRecord(store::Table& lista, int family, int declarant,
                          const std::vector<StoredField>& fields, double lock_seconds,
                          const store::KeyPoll& poll) {
  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(store::SeekDeclarant(lista, family, declarant, &found));
  if (!found) return store::Status::OK();
  if (!store::RECLOCK(lista, lock_seconds, poll)) {
    return store::Status::Locked("registro en uso en otro puesto")
        .WithFile(lista.Path())
        .WithRecord(lista.RecNo());
  }
  store::Status s = WriteFields(lista, fields);
  if (s.ok()) s = lista.Flush();
  store::Status unlock = lista.UnlockRecord();
  return s.ok() ? unlock : s;
}

}  // namespace

store::Status CheckWealthResults(store::Table& lista, const WealthFinishResult& result) {
  for (const WealthDeclarantResult& r : result.declarants) {
    LIBRATEX_RETURN_IF_ERROR(CheckRecordFits(lista, result.RENTANUM, r.DECLANUM, r.fields));
  }
  std::vector<StoredField> family = result.familyFields;
  family.push_back({"PATIMPRES", true, "- ", 0});
  return CheckRecordFits(lista, result.RENTANUM, 0, family);
}

store::Status StoreWealthResults(store::Table& lista, const WealthFinishResult& result,
                                 double lock_seconds, const store::KeyPoll& poll) {
  LIBRATEX_RETURN_IF_ERROR(CheckWealthResults(lista, result));
  // As with the income returns, the family shows as computed but not
  // finished ("  ") while its declarants are written, so a store stopped
  // half-way is finished again rather than trusted.
  bool found = false;
  std::string previous;
  LIBRATEX_RETURN_IF_ERROR(store::SeekDeclarant(lista, result.RENTANUM, 0, &found));
  if (found) previous = lista.GetString("PATIMPRES");
  LIBRATEX_RETURN_IF_ERROR(
      WriteRecord(lista, result.RENTANUM, 0, {{"PATIMPRES", true, "  ", 0}}, lock_seconds, poll));
  for (const WealthDeclarantResult& r : result.declarants) {
    LIBRATEX_RETURN_IF_ERROR(
        WriteRecord(lista, result.RENTANUM, r.DECLANUM, r.fields, lock_seconds, poll));
  }
  std::vector<StoredField> family = result.familyFields;
  const bool finished = !previous.empty() && (previous[0] == '-' || previous[0] == '+');
  family.push_back({"PATIMPRES", true, finished ? "- " : "  ", 0});
  return WriteRecord(lista, result.RENTANUM, 0, family, lock_seconds, poll);
}

store::Status StoreFinishResults(store::Table& lista, const FinishResult& result,
                                 double lock_seconds, const store::KeyPoll& poll) {
  // Whether a value fits depends only on the field, so every return of the
  // family is checked before the first record changes: a family is never
  // left with the declarants' new results beside an old joint return.
  for (const DeclarationResult& r : result.declarations) {
    store::Status s = CheckFits(lista, r.baseFields);
    if (s.ok()) s = CheckFits(lista, r.liquidationFields);
    if (!s.ok()) {
      bool found = false;
      if (store::SeekDeclarant(lista, result.RENTANUM, r.DECLANUM, &found).ok() && found) {
        s.WithRecord(lista.RecNo());
      }
      return s;
    }
  }
  // The returns are written one record at a time, so a stop half-way (a
  // killed station, a power cut) would leave new results beside old ones
  // under a family still marked finished.  The family is first marked as
  // not finished (" ", as after "-" to the choice) and its choice is put
  // back only once every return is written: until then the declaration
  // menu asks for the finishing again.
  std::string choice;
  LIBRATEX_RETURN_IF_ERROR(MarkFamily(lista, result.RENTANUM, " ", lock_seconds, poll, &choice));
  const bool mark = Finished(choice);
  for (const DeclarationResult& r : result.declarations) {
    bool found = false;
    store::Status s = store::SeekDeclarant(lista, result.RENTANUM, r.DECLANUM, &found);
    if (!s.ok()) return s;
    if (!found) continue;  // a digit without a record: its results go nowhere
    if (!store::RECLOCK(lista, lock_seconds, poll)) {
      return store::Status::Locked("registro en uso en otro puesto")
          .WithFile(lista.Path())
          .WithRecord(lista.RecNo());
    }
    s = WriteFields(lista, r.baseFields);
    if (s.ok()) s = WriteFields(lista, r.liquidationFields);
    if (s.ok()) s = lista.Flush();
    store::Status unlock = lista.UnlockRecord();
    if (!s.ok()) return s;
    if (!unlock.ok()) return unlock;
  }
  if (mark) return MarkFamily(lista, result.RENTANUM, choice, lock_seconds, poll, nullptr);
  return store::Status::OK();
}

}  // namespace libratex::tax
