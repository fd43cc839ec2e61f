// Freeing a family that a station left reserved.
//
// A station marks the family it works on with "R" in the first character of
// CARACTER on the family record and clears it when the user leaves the
// family.  A station that dies on the way out (power cut, killed process)
// leaves the mark behind, and every other station is then refused the
// family.  This is the administrator's way to free it.
#pragma once

#include "store/status.h"
#include "store/table.h"

namespace libratex::store {

// What FreeReservation found.
enum class FreeOutcome {
  kFreed,    // the "R" was there and is now cleared
  kWasFree,  // the family was not reserved; nothing written
};

// Clears the reservation mark of `family` in `lista` (LISTA17 with its
// family index active), under the family record's lock, waiting up to
// `lock_seconds` for it.  Only the first character of CARACTER is touched:
// the wealth-tax print mark in the second stays.  NotFound for an unknown
// family, Locked when a station holds the record longer than that.
Status FreeReservation(Table& lista, int family, double lock_seconds, FreeOutcome* outcome);

}  // namespace libratex::store
