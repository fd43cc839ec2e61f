// Option 1 of the main menu: family selection, then the declaration menu of
// the chosen family.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "entry/program.h"
#include "shell/dispatch.h"
#include "shell/family.h"

namespace libratex::shell {

// One option of the declaration menu.
struct DeclarationOption {
  int row;
  char key;
  std::string_view text;  // UTF-8
  // The refusal message (UTF-8) for a family in this state; empty: allowed.
  std::string (*refusal)(const FamilyStatus&);
  bool screen_output;              // MOPCION becomes "2": the entry writes to the screen
  Procedure Dispatch::*procedure;  // what the option runs
};

// The declaration menu's options, rows 5 to 19.
const std::vector<DeclarationOption>& DeclarationOptions();

// Family selection and the declaration menu, until "-" at the family
// prompt.  MNUMERO starts at 0; the family last used is offered again.
void DeclarationPath(entry::Program& p, const Dispatch& dispatch);

// The declaration menu of the current family, until "-", which releases
// the family.
void DeclarationMenu(entry::Program& p, const Dispatch& dispatch);

}  // namespace libratex::shell
