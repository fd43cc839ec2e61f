/*
 * Converts between CP1252 bytes and Unicode code points, using a 32-entry table for bytes
 * 0x80..0x9F and the byte's own value everywhere else. CP850 and UTF-8 text reach CP1252 by way of
 * Unicode, with '?' where CP1252 has no byte.
 */
#include "base/cp1252.h"

#include "base/cp850.h"
#include "base/utf8.h"

namespace libratex {
namespace {

constexpr char32_t kUnassigned = 0xFFFD;

// 0x80..0x9F; the rest of the code page is Latin 1.
constexpr char32_t kHigh[32] = {
    0x20AC,      kUnassigned, 0x201A, 0x0192, 0x201E, 0x2026,      0x2020, 0x2021,
    0x02C6,      0x2030,      0x0160, 0x2039, 0x0152, kUnassigned, 0x017D, kUnassigned,
    kUnassigned, 0x2018,      0x2019, 0x201C, 0x201D, 0x2022,      0x2013, 0x2014,
    0x02DC,      0x2122,      0x0161, 0x203A, 0x0153, kUnassigned, 0x017E, 0x0178,
};

char ByteOr(char32_t code_point, char missing) {
  const int b = Cp1252FromUnicode(code_point);
  return b < 0 ? missing : static_cast<char>(b);
}

}  // namespace

char32_t UnicodeFromCp1252(unsigned char byte) {
  // For example, 0x41 and 0xE9 return themselves, while 0x80..0x9F come from the table.
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char32_t{byte};
}

int Cp1252FromUnicode(char32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF))
    return static_cast<int>(code_point);
  // The table's gaps hold U+FFFD, so this check stops the scan from returning an unassigned byte.
  if (code_point == kUnassigned) return -1;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == code_point) return 0x80 + i;
  return -1;
}

std::string Cp1252FromCp850(std::string_view cp850) {
  std::string out;
  out.reserve(cp850.size());
  // Each byte goes through its code point, so a character with no CP1252 byte comes out as '?'.
  for (char c : cp850) out += ByteOr(UnicodeFromCp850(static_cast<unsigned char>(c)), '?');
  return out;
}

std::string Cp1252FromUtf8(std::string_view utf8) {
  return OneByteFromUtf8(utf8, Cp1252FromUnicode);
}

}  // namespace libratex
