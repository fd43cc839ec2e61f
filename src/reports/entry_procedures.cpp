#include "reports/entry_procedures.h"

#include "entry/unavailable.h"

namespace libratex::reports {

// Not built yet: the menus already lead here.
void ENTRALIS(entry::Program& p) { entry::ShowUnavailable(p); }
void ENTRAMAN(entry::Program& p) { entry::ShowUnavailable(p); }
void ENTESTAD(entry::Program& p) { entry::ShowUnavailable(p); }

}  // namespace libratex::reports
