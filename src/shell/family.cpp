#include "shell/family.h"

#include "entry/family_select.h"
#include "entry/unavailable.h"
#include "shell/declaration_menu.h"

namespace libratex::shell {

std::string F_RENTA(entry::Program& p) {
  if (!p.office || !p.office->IsOpen()) {
    entry::ShowUnavailable(p);
    return "-";
  }
  return entry::F_RENTA(p);
}

FamilyStatus ReadFamilyStatus(entry::Program& p) { return ReadStoredFamilyStatus(p); }

void ReleaseFamily(entry::Program& p) { ReleaseStoredFamily(p); }

}  // namespace libratex::shell
