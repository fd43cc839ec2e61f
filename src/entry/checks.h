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
// An amount that is not below zero.
console::FieldRule NotNegative();
// A region code that exists (1-13, 16-21).
console::FieldRule RegionCode();
// Characters of a tax number on the cover (the number in nine, then the
// letter); the deduction screens keep theirs in nine.
inline constexpr int kNifWidth = 10;
// Characters the official files give any tax number: eight digits and the
// letter, or a foreign or company number of nine.  A wider field keeps no
// more than this of significance.
inline constexpr int kOfficialNifWidth = 9;

// A Spanish tax number, completed in place (F_NIF) to the `width` of its
// field.  `required`: blank is refused.
console::FieldRule Nif(bool required, int width = kNifWidth);
// A date text from `from` to `to` ("YYYYMMDD"); `optional`: blank accepted.
// `reason` says which dates are valid.
console::FieldRule DateWithin(std::string from, std::string to, bool optional, std::string reason);

// The tax-number check on a text of `width` characters.  A value whose
// leading digits give 0 (blank, or a foreign number starting with a letter)
// is accepted unchanged when it fits the official width (kOfficialNifWidth
// characters, blanks around it aside), refused otherwise.  Dots, hyphens and blanks between the
// digits are ignored ("12.345.678-Z").  Otherwise the value is rewritten to exactly `width`
// characters, the number and its control letter, and accepted only when the letter typed was
// already that one: on the cover's 10 characters the number right-aligned in 9; in a narrower field
// (9) the number zero-filled to width - 1 digits, as the official forms write it, so the text parts
// after it keep their places.  Returns the reason for a refusal, "" when accepted; a number of more
// digits than the field or the official files have room for (width - 1, at most 8) is refused
// unchanged, so nothing typed is ever cut when the files are written.
std::string NifRefusal(std::string& value, int width = kNifWidth);
// The same as a yes/no answer.
bool F_NIF(std::string& value, int width = kNifWidth);

}  // namespace libratex::entry
