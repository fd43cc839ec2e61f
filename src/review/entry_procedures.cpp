#include "review/entry_procedures.h"

#include "entry/unavailable.h"

namespace libratex::review {

// Not built yet: the menus already lead here.
void ENTRAVIS(entry::Program& p) { entry::ShowUnavailable(p); }
void ENTVISPA(entry::Program& p) { entry::ShowUnavailable(p); }

}  // namespace libratex::review
