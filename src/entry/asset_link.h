// The wealth key of an income element: a real-estate or movable-capital
// element can be an item of the wealth-tax return too (the rented flat, the
// account that pays interest).  The step asks for the key before the
// element's fields and keeps the item's description and value in the
// element itself (MCLAVE, MTEXTO, MVALOR), or takes over a free wealth item.
//
// The element keeps its key in the stored form (CLAVE as RENTA17 holds it);
// the window shows and reads the form 714 letters.
#pragma once

#include "console/fields.h"
#include "entry/elements.h"
#include "entry/program.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::entry {

// F_PATRI: the wealth key step of the element `e` of the open section `s`,
// in pass `pass` (kDisplay only shows the key).  Nothing is written to the
// tables here: what it changes in `e` (a free item taken over included) is
// stored with the element.  False when Esc left the element.
bool F_PATRI(Program& p, SectionState& s, Element& e, console::Pass pass);

// F_ASIGPATR: lists the declarant's free wealth items and takes the one
// chosen by its line into `e` (pending until the element is stored).
bool F_ASIGPATR(Program& p, SectionState& s, Element& e);

// Ins in a wealth item's value field: the window "VALOR ANTERIOR" offers
// the previous year's value; accepted, it becomes the field's value (Esc
// leaves it unchanged).
void RecallPreviousValue(console::Ui& ui, double previous);

// Whether RENTA17's current record is a free wealth item of the family and
// declarant: live, no income section, a wealth key and some text.
bool IsFreeItem(const store::Table& renta, int family, int declarant);

// Positions RENTA17 on the free item `recno` and locks it (waiting for
// another station); *free says whether it is still free.  The caller
// unlocks it.
store::Status ClaimFreeItem(Program& p, const SectionState& s, long recno, bool* free);

}  // namespace libratex::entry
