// Choosing the family to work on (by number or by a search of the names),
// reserving it against the other stations, numbering a new family, and
// choosing one declarant of the current family.  The income, wealth,
// finishing, review and print modules all start from these prompts.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"
#include "entry/program.h"
#include "store/office.h"
#include "store/status.h"
#include "tax/snapshot.h"

namespace libratex::entry {

// The open tables of the program.  Precondition: p.office is set (start-up
// opened the tables).
store::Office& OfficeOf(Program& p);

// Family prompt.  Returns "-" when the user leaves (MNUMERO 0), "+" when a
// new family was asked for (MNUMERO 999), otherwise MOPCION unchanged with
// the family chosen, reserved for this station (store/reservation.h: a
// stale reservation is taken over with a notice) and its shared state set
// (MREGISLIS, MNOMBRE, MMENUDECLA, MCOMUNIDAD, MCONYUCOM, the header line).
std::string F_RENTA(Program& p);

// Name search window over the declarants (family records skipped).  Names
// are compared without accents, letter case and leading blanks.  The
// window stays open; the caller closes it.  False when the user left the
// search with Esc.
bool F_LOCA(Program& p);

// What the caller of the declarant prompt provides and gets back.
struct DeclarantPrompt {
  std::string MMENUVAL;             // declarant digits offered (usually MMENUDECLA)
  console::ScreenImage MPANTAENTR;  // the entry screen, rows 2-24, redrawn first
  std::string MPERCE;               // out: role label of the chosen declarant
};

// Declarant prompt: leaves the chosen digit in MDECLAR ("-" when the user
// left) and, for a digit, LISTA17 on that declarant's record with MREGIS set
// to it.  `section`: the two-character code whose data the table marks, ""
// for any data, "xx" for no marks.
bool F_DECLARAN(Program& p, std::string_view section, DeclarantPrompt& prompt);

// Table of the family's declarants (answer "." of the declarant prompt).
// The window stays open.  Always false.
bool F_LOCADECL(Program& p, std::string_view section, const DeclarantPrompt& prompt);

// The digits joined by "/": "0123" gives "0/1/2/3".
std::string F_DECLA(std::string_view digits);

// Asks for the number of a new family and creates its family record under
// the family counter's lock, reserved and with its status (ELEDECLAR "0",
// RENIMPRES "- ", PATIMPRES "0 ").  A damaged counter gives way to the
// highest family on file.  True with MNUMERO and MREGISLIS set; false when
// the user gave up with "-" (MNUMERO untouched) or the tables failed (the
// message was shown).
bool NewFamilyNumber(Program& p);

// Reads the family record MREGISLIS and sets MNOMBRE, MCOMUNIDAD,
// MCONYUCOM and MMENUDECLA from what is stored.  Leaves LISTA17 on the
// family record.
store::Status LoadFamilyState(Program& p);

// "Familia    : " header on row 1 with the number and MNOMBRE.
void ShowFamilyHeader(Program& p);

// Shows a store failure on the message row and waits for a key.
void ShowStoreError(Program& p, const store::Status& st);

// Loads the session's family from the office's tables into `family`; a
// failure is shown (ShowStoreError) and gives false.
bool LoadSessionFamily(Program& p, tax::FamilySnapshot* family);

// Shows a notice (UTF-8) on the message row and waits for a key.
void ShowNotice(Program& p, std::string_view utf8);

// The family counter held in characters 61-63 of RENTEXTO record 1 (0 when
// it is damaged; see store/family_counter.h).
int ReadFamilyCounter(const store::Table& texto);

}  // namespace libratex::entry
