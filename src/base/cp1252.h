// Code page 1252 (Windows Latin 1), the encoding of the official files.
// Text in memory is code page 850 and literals are UTF-8; both convert here.
#pragma once

#include <string>
#include <string_view>

namespace libratex {

// The Unicode code point of one CP1252 byte; U+FFFD for the five bytes the
// code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t UnicodeFromCp1252(unsigned char byte);

// The CP1252 byte for a code point, or -1 when CP1252 has no such character.
int Cp1252FromUnicode(char32_t code_point);

// CP850 bytes -> CP1252 bytes.  Characters that CP1252 lacks (the box and
// shading characters, dotless i, ...) become '?'.
std::string Cp1252FromCp850(std::string_view cp850);

// UTF-8 text -> CP1252 bytes, with '?' for missing characters and for bytes
// that are not UTF-8, one by one.
std::string Cp1252FromUtf8(std::string_view utf8);

}  // namespace libratex
