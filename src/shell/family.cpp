#include "shell/family.h"

#include <cmath>

#include "entry/family_select.h"
#include "entry/unavailable.h"
#include "store/reservation.h"
#include "store/table.h"

namespace libratex::shell {
namespace {

bool OfficeOpen(const entry::Program& p) { return p.office != nullptr && p.office->IsOpen(); }

// Positions LISTA17 on the current family's record, checking that it still
// is that family's.
bool AtFamilyRecord(entry::Program& p, store::Table& lista) {
  const entry::FamilyState& f = p.session.family;
  if (f.MREGISLIS <= 0 || !lista.GoTo(static_cast<uint32_t>(f.MREGISLIS)).ok()) return false;
  return std::lround(lista.GetNumber("RENTANUM")) == f.MNUMERO &&
         std::lround(lista.GetNumber("DECLANUM")) == 0;
}

}  // namespace

std::string F_RENTA(entry::Program& p) {
  if (!OfficeOpen(p)) {
    entry::ShowUnavailable(p);
    return "-";
  }
  return entry::F_RENTA(p);
}

FamilyStatus ReadFamilyStatus(entry::Program& p) {
  FamilyStatus s;
  if (!OfficeOpen(p)) return s;
  store::Table& lista = p.office->LISTA17();
  if (!AtFamilyRecord(p, lista)) return s;
  s.ELEDECLAR = lista.GetString("ELEDECLAR");
  s.PATIMPRES = lista.GetString("PATIMPRES");
  s.ELEDECLAR.resize(1, ' ');
  s.PATIMPRES.resize(2, ' ');
  return s;
}

void ReleaseFamily(entry::Program& p) {
  if (!OfficeOpen(p)) return;
  store::Office& office = *p.office;
  store::Table& lista = office.LISTA17();
  // Whatever this station holds is given back; a family it does not hold
  // is another station's and stays as it is.
  for (int family : office.family_locks().Held()) {
    const store::Status st = store::ReleaseFamily(lista, office.family_locks(), family, 0);
    if (!st.ok()) entry::ShowStoreError(p, st);
  }
  for (int slot :
       {store::kSlotTexto, store::kSlotRenta17, store::kSlotRentabla, store::kSlotLista17})
    if (store::Table* t = office.InSlot(slot)) t->UnlockAll();
}

}  // namespace libratex::shell
