#include "store/reservation.h"

#include <string>

#include "store/navigation.h"

namespace libratex::store {

Status FreeReservation(Table& lista, int family, double lock_seconds, FreeOutcome* outcome) {
  *outcome = FreeOutcome::kWasFree;
  bool found = false;
  Status s = SeekFamily(lista, family, &found);
  if (!s.ok()) return s;
  if (!found) {
    return Status::NotFound("no existe la familia " + std::to_string(family))
        .WithFile(lista.Path());
  }
  if (!RECLOCK(lista, lock_seconds)) {
    return Status::Locked("registro de la familia en uso en otro puesto")
        .WithFile(lista.Path())
        .WithRecord(lista.RecNo());
  }
  std::string marker = lista.GetString("CARACTER");
  marker.resize(2, ' ');
  if (marker[0] == 'R') {
    marker[0] = ' ';
    s = lista.SetString("CARACTER", marker);
    if (s.ok()) s = lista.Flush();
    if (s.ok()) *outcome = FreeOutcome::kFreed;
  }
  const Status unlock = lista.UnlockRecord();
  return s.ok() ? unlock : s;
}

}  // namespace libratex::store
