#include "reports/entry_procedures.h"

#include "entry/unavailable.h"

namespace libratex::reports {

// Not built yet: the menus already lead here.
void ENTESTAD(entry::Program& p) { entry::ShowUnavailable(p); }

}  // namespace libratex::reports
