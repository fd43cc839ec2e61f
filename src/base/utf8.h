// UTF-8, the encoding of source literals, the delivered text files and the
// terminal.  Text in memory is code page 850 (base/cp850.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace libratex {

// One character of UTF-8 text.
struct Utf8Char {
  char32_t code_point = 0;
  int length = 0;    // bytes taken; 0 when the text is not UTF-8 at that point
  bool cut = false;  // (length 0) a sequence that the end of the text cuts short
};

// Decodes the character starting at byte `pos` (< text.size()).
Utf8Char DecodeUtf8(std::string_view text, std::size_t pos);

// Appends the UTF-8 bytes of `code_point`.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace libratex
