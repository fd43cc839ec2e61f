// Activities imported from the books another program keeps: one activity
// of the section's companion table taken as a new element (F_IMPORTAR, the
// Ins answer of the element prompt), and maintenance's load of the
// companion text files into their tables.
#pragma once

#include <string>
#include <string_view>

#include "entry/elements.h"
#include "entry/program.h"

namespace libratex::entry {

// Asks the declarant's number in the other program and takes the first
// activity of the section's table with it into `e` (text, 31 columns, the
// columns as loaded).  False when the table is missing or the user left
// ("-"): the element stays empty.
bool F_IMPORTAR(Program& p, const SectionState& s, Element& e);

// The imported text as the section keeps it: in D1, D2 and D4 the heading
// left-justified with its dot after the third character; in D5 position 19
// blank.  `text` is the table's text followed by blanks (70 characters).
std::string ImportedText(std::string_view section, std::string_view text);

// Maintenance, " 5.5.- IMPORTAR FICHEROS ": after the warning and "+",
// each text file that has its table is loaded into it; each result (or the
// fault that kept a file out, with its line) is listed.
void IMPORTAR_FICHEROS(Program& p);

}  // namespace libratex::entry
