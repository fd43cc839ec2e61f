#include "reports/entry_procedures.h"

#include "entry/activity_import.h"
#include "entry/unavailable.h"

namespace libratex::reports {

// Not built yet: the menus already lead here.
void ENTRALIS(entry::Program& p) { entry::ShowUnavailable(p); }
void ENTRAMAN(entry::Program& p) {
  if (p.ui.MOPCION == "5") return entry::IMPORTAR_FICHEROS(p);
  entry::ShowUnavailable(p);
}
void ENTESTAD(entry::Program& p) { entry::ShowUnavailable(p); }

}  // namespace libratex::reports
