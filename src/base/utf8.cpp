/*
 * Decodes one UTF-8 character at a position and appends a code point as UTF-8. OneByteFromUtf8
 * steps through text with DecodeUtf8 and takes length 0 as one bad byte.
 */
#include "base/utf8.h"

namespace libratex {

Utf8Char DecodeUtf8(std::string_view text, std::size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return Utf8Char{c, 1, false};
  int extra = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    cp = c & 0x1F;
    extra = 1;
  } else if ((c & 0xF0) == 0xE0) {
    cp = c & 0x0F;
    extra = 2;
  } else if ((c & 0xF8) == 0xF0) {
    cp = c & 0x07;
    extra = 3;
  } else {
    // A continuation byte, or a byte above 0xF7, cannot start a character: length 0, not cut.
    return Utf8Char{};
  }
  // Fewer than extra bytes remain after the lead byte, so the sequence is cut, as when a
  // three-byte character ends after two bytes.
  if (pos + static_cast<std::size_t>(extra) >= text.size()) return Utf8Char{0, 0, true};
  for (int k = 1; k <= extra; ++k) {
    const auto cc = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(k)]);
    if ((cc & 0xC0) != 0x80) return Utf8Char{};
    cp = (cp << 6) | (cc & 0x3F);
  }
  return Utf8Char{cp, extra + 1, false};
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace libratex
