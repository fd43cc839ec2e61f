#include "entry/entry_procedures.h"

#include "entry/unavailable.h"

namespace libratex::entry {

// Not built yet: the menus already lead here.
void ENTRAREN(entry::Program& p) { entry::ShowUnavailable(p); }

}  // namespace libratex::entry
