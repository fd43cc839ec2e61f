// The usual validations the cover screens build their field tables with.
// The groups themselves run through console::ShowGroup and
// console::EditGroup, one at a time, because the cover screens open windows
// and ask questions between groups.
#pragma once

#include <string>
#include <string_view>

#include "base/text.h"
#include "console/form.h"
#include "console/ui.h"

namespace libratex::entry::cover {

// Validation: the value is one of the characters of `set` (a blank counts
// only when `set` holds one).  Sounds the warning when not.
console::Check OneOf(const std::string& value, std::string_view set);
// Validation: the text is not blank.
console::Check NotEmpty(const std::string& value);

using ::libratex::Blank;

}  // namespace libratex::entry::cover
