#include "office/entry_procedures.h"

#include "entry/unavailable.h"

namespace libratex::office {

// Not built yet: the menus already lead here.
void ENTRADES(entry::Program& p) { entry::ShowUnavailable(p); }

}  // namespace libratex::office
