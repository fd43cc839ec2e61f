#include "wealth/entry_procedures.h"

#include "entry/unavailable.h"

namespace libratex::wealth {

// Not built yet: the menus already lead here.
void ENTRAPAT(entry::Program& p) { entry::ShowUnavailable(p); }

}  // namespace libratex::wealth
