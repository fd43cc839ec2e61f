// Small helpers on texts as the tables and screens keep them: fixed-width
// fields filled with blanks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace libratex {

// `s` without the blanks and tabs at both ends / at its end.
std::string_view Trim(std::string_view s);
std::string_view TrimRight(std::string_view s);

// `s` cut or filled with blanks to exactly `width` characters, as a field of
// that width holds it.
std::string Pad(std::string_view s, std::size_t width);

// Whether `s` is an empty field: nothing but blanks, or nothing at all.
bool Blank(std::string_view s);

}  // namespace libratex
