#include "finish/entry_procedures.h"

#include "entry/unavailable.h"

namespace libratex::finish {

// Not built yet: the menus already lead here.
void ENTRAACA(entry::Program& p) { entry::ShowUnavailable(p); }

}  // namespace libratex::finish
