// The wealth key of an income element: a real-estate or movable-capital
// element can be an item of the wealth-tax return too (the rented flat, the
// account that pays interest).  The step asks for the key before the
// element's fields and keeps the item's description and value in the
// element itself (MCLAVE, MTEXTO, MVALOR), or takes over a free wealth item.
#pragma once

#include "console/fields.h"
#include "entry/elements.h"
#include "entry/program.h"

namespace libratex::entry {

// F_PATRI: the wealth key step of the element `e` of the open section `s`,
// in pass `pass` (kDisplay only shows the key).  Nothing is written to the
// tables here: what it changes in `e` is stored with the element.
void F_PATRI(Program& p, SectionState& s, Element& e, console::Pass pass);

}  // namespace libratex::entry
