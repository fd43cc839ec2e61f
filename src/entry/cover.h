// The cover data of a family ("Datos de Carátula"): the two cover screens,
// the complementary-data window of each person, the region and relation
// windows, and the tax-number check.  The same screens create a new family.
#pragma once

#include <string>
#include <string_view>

#include "console/declare.h"
#include "console/ui.h"
#include "entry/checks.h"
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

// The two cover screens as declarations over the working copy: the
// first one for the tax year ending on `MRENPERFIN`.  Their after-hooks
// open the complementary window of each person edited; their missing-data
// checks are the two below.
console::ScreenOf<CoverData> FirstCoverScreen(const std::string& MRENPERFIN);
const console::ScreenOf<CoverData>& SecondCoverScreen();

// What each screen still lacks before it may be stored ("" when nothing):
// the numbers and names, the regions, each child's and relative's relation
// and co-living answer, and the sex and birth date of everyone who files.
std::string FirstScreenGap(const CoverData& d);
std::string SecondScreenGap(const CoverData& d);

// Complementary-data window of person `person` (1-12) named `name`;
// `relation` is the person's relation code, or "DEC" / "CON" for declarant
// 1 and the spouse.  Does nothing when the last key was Esc or Esc ended
// the editing.
bool F_ADICIO(console::Ui& ui, CoverData& d, int person, std::string_view name,
              std::string_view relation);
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

}  // namespace libratex::entry
