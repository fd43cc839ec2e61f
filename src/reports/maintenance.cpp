#include "reports/maintenance.h"

#include <cstdlib>

#include "store/fields.h"
#include "store/layouts.h"
#include "store/navigation.h"
#include "store/reservation.h"

namespace libratex::reports {
namespace {

using store::Status;
using store::Table;

double LeadingNumber(std::string_view s) {
  std::string t(s);
  return std::strtod(t.c_str(), nullptr);
}

// The order the indexes are rebuilt and attached in.
constexpr std::array kSlotsInOrder = {store::kSlotTexto, store::kSlotRenta17, store::kSlotRentabla,
                                      store::kSlotLista17};

}  // namespace

Status RebuildIndexes(store::Office& office) {
  for (int slot : kSlotsInOrder) {
    Table& t = *office.InSlot(slot);
    LIBRATEX_RETURN_IF_ERROR(t.CloseIndexes());
    for (const store::LayoutIndex& ix : store::LayoutOfSlot(slot)->indexes)
      LIBRATEX_RETURN_IF_ERROR(t.CreateIndex(office.PathOf(ix.file), ix.expression));
    if (t.IndexCount() > 0) LIBRATEX_RETURN_IF_ERROR(t.SetOrder(1));
  }
  return Status::OK();
}

int StoredOnDiskette(const Table& lista) {
  const double r = LeadingNumber(lista.GetString(store::lista::RENIMPRES));
  const double w = LeadingNumber(lista.GetString(store::lista::PATIMPRES));
  if (r >= 1) return static_cast<int>(r);
  if (w >= 1) return static_cast<int>(w);
  return 0;
}

Status DeleteFamily(store::Office& office, int family, DeleteOutcome* outcome, int* stored_as) {
  *outcome = DeleteOutcome::kNotFound;
  *stored_as = 0;
  Table& lista = office.LISTA17();
  Table& renta = office.RENTA17();
  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(store::SeekFamily(lista, family, &found));
  if (!found) return Status::OK();
  if ((*stored_as = StoredOnDiskette(lista)) > 0) {
    *outcome = DeleteOutcome::kStored;
    return Status::OK();
  }
  // Even with the office held alone, a mark means a station stopped in the
  // middle of the family or a print batch selected it: the user frees it
  // first (Restaurar Indices), knowing it.
  if (store::InUseMark(lista) != ' ') {
    *outcome = DeleteOutcome::kInUse;
    return Status::OK();
  }
  // The elements first: a family record without elements is harmless, the
  // other way round the elements would be left without their family.
  const std::string prefix = store::FamilyKey(family);
  LIBRATEX_RETURN_IF_ERROR(renta.Seek(prefix));
  while (!renta.Eof() && renta.CurrentKey().compare(0, prefix.size(), prefix) == 0) {
    LIBRATEX_RETURN_IF_ERROR(renta.Delete());
    LIBRATEX_RETURN_IF_ERROR(renta.Skip(1));
  }
  LIBRATEX_RETURN_IF_ERROR(store::SeekFamily(lista, family, &found));
  while (found) {
    LIBRATEX_RETURN_IF_ERROR(lista.Delete());
    LIBRATEX_RETURN_IF_ERROR(store::NextInFamily(lista, family, &found));
  }
  LIBRATEX_RETURN_IF_ERROR(renta.Sync());
  LIBRATEX_RETURN_IF_ERROR(lista.Sync());
  *outcome = DeleteOutcome::kDeleted;
  return Status::OK();
}

}  // namespace libratex::reports
