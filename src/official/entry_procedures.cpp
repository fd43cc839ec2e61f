#include "official/entry_procedures.h"

#include "entry/unavailable.h"

namespace libratex::official {

// Not built yet: the menus already lead here.
void ENTRAIMP(entry::Program& p) { entry::ShowUnavailable(p); }
void ENTIMPPA(entry::Program& p) { entry::ShowUnavailable(p); }
void IMPRDIRE(entry::Program& p) { entry::ShowUnavailable(p); }

}  // namespace libratex::official
