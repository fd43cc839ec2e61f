// The checks entry screens build their field declarations with.  Each gives
// the reason for a refusal (short Spanish, CP850) that the screen shows on
// row 23 with the warning; "" accepts.
#pragma once

#include <string>
#include <string_view>

#include "base/text.h"
#include "console/declare.h"

namespace libratex::entry {

// The value's first character is one of `set` (blank only when `set` holds
// one).  `reason`: the refusal; empty gives "Valores: 1, 2 o en blanco".
console::FieldRule OneOf(std::string_view set, std::string reason = {});
// The text is not blank.
console::FieldRule NotEmpty();
// A region code that exists (1-13, 16-21).
console::FieldRule RegionCode();
// A Spanish tax number, completed in place (F_NIF).  `required`: blank is
// refused.
console::FieldRule Nif(bool required);
// A date text from `from` to `to` ("YYYYMMDD"); `optional`: blank accepted.
// `reason` says which dates are valid.
console::FieldRule DateWithin(std::string from, std::string to, bool optional, std::string reason);

// The tax-number check on a 10-character text.  A value whose leading
// digits give 0 (blank, or a foreign number starting with a letter) is
// accepted unchanged.  Dots, hyphens and blanks between the digits are
// ignored ("12.345.678-Z").  Otherwise the value is rewritten as the number
// right-aligned in 9 characters and its control letter, and accepted only
// when the letter typed was already that one.  Returns the reason for a
// refusal, "" when accepted; a number of more than nine digits is refused
// unchanged.
std::string NifRefusal(std::string& value);
// The same as a yes/no answer.
bool F_NIF(std::string& value);

}  // namespace libratex::entry
