#include "entry/asset_link.h"

namespace libratex::entry {

void F_PATRI(Program&, SectionState&, Element&, console::Pass) {
  // The wealth key window is not built yet: the element stays as it is.
}

}  // namespace libratex::entry
