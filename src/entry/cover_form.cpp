/*
 * Builds the validations the cover screens attach to fields: each returns a closure that reads the
 * bound string when run, accepts or refuses it, and sounds the warning on refusal.
 */
#include "entry/cover_form.h"

#include "console/ui.h"

namespace libratex::entry::cover {

using console::Ui;

console::Check OneOf(const std::string& value, std::string_view set) {
  // The closure keeps a reference to `value`, so the field's string must outlive the check; `set`
  // is held as a view, so its characters must too.
  return [&value, set](Ui& u) {
    // An empty value is tested as a blank, so it passes only when `set` contains ' '; only the
    // first character of a longer value is checked.
    const char c = value.empty() ? ' ' : value[0];
    if (set.find(c) != std::string_view::npos) return true;
    u.Warn();
    return false;
  };
}

console::Check NotEmpty(const std::string& value) {
  return [&value](Ui& u) {
    if (!Blank(value)) return true;
    u.Warn();
    return false;
  };
}

}  // namespace libratex::entry::cover
