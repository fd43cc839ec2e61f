/*
 * Holds the fixed table of known regions in ascending code order and looks a region up by code.
 * FindRegion scans the rows one by one and returns a pointer into the static table, so the pointer
 * stays valid for the whole run. Regions exposes the same rows as a read-only span.
 */
#include "base/region.h"

#include <array>

namespace libratex {
namespace {

using WS = WealthScale;
// Codes 14 and 15 have no row, and Ceuta and Melilla use scale 20 without being non-resident. The
// code page 850 byte in row 9 is split off so that the following A is not read as a further hex
// digit.
const std::array<Region, 19> kRegions = {{
    {1, "ANDALUCIA", "ANDALUCIA", 1, false, false, WS::kOwn},
    {2, "ARAGON", "ARAGON", 2, false, false, WS::kGeneral},
    {3, "ASTURIAS", "ASTURIAS", 3, false, false, WS::kOwn},
    {4, "ILLES BALEARS", "ILLES BALEARS", 4, false, false, WS::kOwn},
    {5, "CANARIAS", "CANARIAS", 5, false, false, WS::kGeneral},
    {6, "CANTABRIA", "CANTABRIA", 6, false, false, WS::kGeneral},
    {7, "CASTILLA-LA MANCHA", "CASTILLA-LA MANCHA", 7, false, false, WS::kGeneral},
    {8, "CASTILLA-LEON", "CASTILLA-LEON", 8, false, true, WS::kGeneral},
    {9,
     "CATALU\xA5"
     "A",
     "CATALU\xA5"
     "A",
     9, false, false, WS::kOwn},
    {10, "EXTREMADURA", "EXTREMADURA", 10, false, false, WS::kOwn},
    {11, "GALICIA", "GALICIA", 11, false, false, WS::kOwn},
    {12, "MADRID", "MADRID", 12, false, false, WS::kGeneral},
    {13, "REGION DE MURCIA", "REGION DE MURCIA", 13, false, false, WS::kOwn},
    {16, "LA RIOJA", "LA RIOJA", 16, false, false, WS::kGeneral},
    {17, "COMUNIDAD VALENCIANA", "C. VALENCIANA", 17, false, false, WS::kOwn},
    {18, "CIUDAD DE CEUTA", "CIUDAD DE CEUTA", 20, false, false, WS::kGeneral},
    {19, "CIUDAD DE MELILLA", "CIUDAD DE MELILLA", 20, false, false, WS::kGeneral},
    {20, "NO RESIDENTE(OBL.PERS)", "NO RESIDENTE", 20, true, false, WS::kGeneral},
    {21, "TRASLADO REDIDENCIA", "TRASLADO RESIDEN.", 21, true, false, WS::kGeneral},
}};

}  // namespace

const Region* FindRegion(int code) {
  for (const Region& r : kRegions) {
    if (r.code == code) return &r;
  }
  return nullptr;
}

std::span<const Region> Regions() { return kRegions; }

}  // namespace libratex
