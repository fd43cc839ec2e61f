// Small pieces the cover screens build their field tables with: running
// one group of field declarations as one form (the cover screens open
// windows and ask questions between groups, which the whole-screen cycle
// does not allow), and the usual validations.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/fields.h"
#include "console/ui.h"

namespace libratex::entry::cover {

using Group = std::vector<console::FieldDecl>;

// Shows every field of the group without editing it.
void ShowGroup(console::Ui& ui, const Group& group);

// Edits the group as one form: each field writes its help line (F_WHEN) and
// runs its extra pre-edit; its validation is followed by F_NADA of its help
// text; Esc ends the screen (F_ESCAPE).  While `lead_blank` says the leading field is blank, PgDn
// and PgUp only sound the warning.  Returns false when Esc ended the editing (MPASA became "+").
bool EditGroup(console::Ui& ui, const Group& group, std::string_view routine,
               const std::function<bool()>& lead_blank = {});

// Validation: the value is one of the characters of `set` (a blank counts
// only when `set` holds one).  Sounds the warning when not.
console::Check OneOf(const std::string& value, std::string_view set);
// Validation: the text is not blank.
console::Check NotEmpty(const std::string& value);

// Whether a text is all blanks.
bool Blank(std::string_view s);

}  // namespace libratex::entry::cover
