// The cover data of a family ("Datos de Carátula"): the two cover screens,
// the complementary-data window of each person, the region and relation
// windows, and the tax-number check.  The same screens create a new family.
#pragma once

#include <string>
#include <string_view>

#include "console/ui.h"
#include "entry/cover_data.h"
#include "entry/program.h"

namespace libratex::entry {

// Cover data of the current family, or of a new one when MNUMERO is 999:
// then MNUMERO ends as the new number, or 0 when the creation was
// abandoned.  On every way out MNOMBRE, MCOMUNIDAD, MCONYUCOM and
// MMENUDECLA reflect the stored family record.
void ENTRACAR(Program& p);

// First screen (period, declarant 1, address, spouse); runs the second one
// after it.  `is_new`: a family that does not exist yet.
void DATOS1(Program& p, CoverData& d, bool is_new);

// Second screen (children, other relatives, other parent, representative).
void DATOS11(Program& p, CoverData& d);

// Complementary-data window of person `person` (1-12) named `name`;
// `relation` is the person's relation code, or "DEC" / "CON" for declarant
// 1 and the spouse.  Does nothing when the last key was Esc.
bool F_ADICIO(Program& p, CoverData& d, int person, std::string_view name,
              std::string_view relation);

// Help line of the complementary-data window.
bool F_WEADIC(console::Ui& ui, std::string_view text);

// Relation-code window: kind 1 for children, 2 for other relatives.
bool F_FAMILIAR(console::Ui& ui, int kind);

// Region table window with its left edge at `column`.
bool F_COMUNI(console::Ui& ui, int column);

// Whether `code` is an accepted region: one of the region table (1-13, 16-21).
bool ValidRegion(int code);

// Checks and completes a Spanish tax identification number held in a
// 10-character text.  A value whose leading digits give 0 (blank, or a
// foreign number starting with a letter) is accepted unchanged.  Otherwise
// the value is rewritten as the number right-aligned in 9 characters and
// its control letter, and accepted only when the letter typed was already
// that one.
bool F_NIF(std::string& value);

}  // namespace libratex::entry
