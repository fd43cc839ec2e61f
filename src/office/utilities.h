// What the office utilities' screens share: the title band, today's date,
// the message row, the wait for another station's lock, declarant names and
// the family range of the selections.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/form.h"
#include "entry/program.h"
#include "store/table.h"

namespace libratex::office {

// The family number that means "to the last family" in a range.
inline constexpr int kLastFamilyAnswer = 999;

// Clears rows 3-21 and centres `title` (CP850) in the shaded band of row 3.
void Title(console::Ui& ui, std::string_view title);
// `text` (CP850) alone on the message row.
void Say23(console::Ui& ui, std::string_view text);
// Today as YYYYMMDD.
std::string Today();
// A family number as three characters, right-aligned.
std::string Number3(int n);
// A key pressed while another station holds a record only cuts a half-second
// pause short.
store::KeyPoll WaitPoll(entry::Program& p);
// The page length of listings and letters (MMEMPAGINA; 66 when unset or
// below 20).
int PageLength(const entry::Program& p);
// Saves the settings to the office's settings file; says so when it cannot.
bool SaveSettings(entry::Program& p);
// The stored name of declarant `declarant` of `family` (the family record's
// for 0), blank when there is none.
std::string DeclarantName(entry::Program& p, int family, int declarant);

// The two fields of a family range at rows `row` and `row` + 1, column 29,
// echoed at column 35 ("DESDE EL CLIENTE INICIAL", the family's name,
// "LIMITE INFERIOR"; "HASTA EL CLIENTE FINAL", the name, "LIMITE
// SUPERIOR").
void AddFamilyRange(entry::Program& p, std::vector<console::Field>& form, int row, int& from,
                    int& to);
// Edits `form` and asks `question` on the message row (" " runs, "+" edits
// again, "-" leaves); a range whose start passes its end says "¡ LIMITES NO
// VALIDOS !" on row `limits_row` and is asked again.  False when left.
bool AskRange(entry::Program& p, std::vector<console::Field>& form, std::string_view question,
              int& from, int& to, int limits_row = 14);

}  // namespace libratex::office
