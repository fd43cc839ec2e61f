// Small pieces the maintenance, listing and statistics screens share.
#pragma once

#include <string>
#include <string_view>

#include "entry/program.h"

namespace libratex::reports {

// Sounds the warning, shows `utf8` on the message row, waits for a key and
// blanks the row again.
void Alert(entry::Program& p, std::string_view utf8);

// A one-character question on the message row (`utf8` at column 4, the
// answer at `answer_col`): asked again until one of `accepted` is typed.
char AskSign(console::Ui& ui, std::string_view utf8, std::string_view accepted,
             int answer_col = 19);

// Writes the settings file of the office; a failure is said on the message
// row and waited for.
bool SaveSettings(entry::Program& p);

// The family prompt of maintenance: "¿ FAMILIA ?" with "." for the name
// search and "-" to leave, `message` (CP850) after it.  The number typed
// (1 to 998), or -1 when the user left.
int AskFamily(entry::Program& p, const std::string& message);

// The configuration screen: every setting the office may change, edited,
// applied at once and saved.
void RunConfiguration(entry::Program& p);

}  // namespace libratex::reports
