// Code page 850, the encoding of every text the program holds in memory.
//
// Tables, settings and screens keep text as CP850 bytes so that a character
// position is a byte position.  Source literals are UTF-8 and go through
// Cp850(); the terminal, the headless test screen and the tool's dumps go
// through Utf8FromCp850().
#pragma once

#include <string>
#include <string_view>

namespace libratex {

// UTF-8 text -> CP850 bytes.  Characters that CP850 lacks become '?';
// bytes that are not UTF-8 become '?' one by one.
std::string Cp850(std::string_view utf8);

// CP850 bytes -> UTF-8.  Every byte has a character (0x00-0x7F are ASCII).
std::string Utf8FromCp850(std::string_view cp850);

// The Unicode code point of one CP850 byte.
char32_t UnicodeFromCp850(unsigned char byte);

// The CP850 byte for a code point, or -1 when CP850 has no such character.
int Cp850FromUnicode(char32_t code_point);

// Capital of a CP850 letter (ASCII and the accented letters that have a
// capital in CP850: ñ -> Ñ, á -> Á, ü -> Ü ...); other bytes unchanged.
unsigned char Upper850(unsigned char c);

// The whole text in capitals, as Upper850.
std::string Upper850(std::string_view text);

}  // namespace libratex
