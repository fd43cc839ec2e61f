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

// Converts UTF-8 text to a one-byte code page: `to_byte(code_point)` gives the
// byte, or -1 when the code page lacks the character.  Missing characters and
// bytes that are not UTF-8 become '?'.
template <class ToByte>
std::string OneByteFromUtf8(std::string_view utf8, ToByte to_byte) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const Utf8Char c = DecodeUtf8(utf8, i);
    if (c.length == 0) {
      out += '?';
      ++i;
      continue;
    }
    const int b = to_byte(c.code_point);
    out += b < 0 ? '?' : static_cast<char>(b);
    i += static_cast<std::size_t>(c.length);
  }
  return out;
}

// Appends the UTF-8 bytes of `code_point`.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace libratex
