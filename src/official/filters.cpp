/*
 * Turns program text into the bytes an official file carries and back again. Filter trims the
 * text, upper-cases ASCII a-z and keeps a small allowed set. It rewrites the code page 850 enye
 * and cedilla bytes (and, for names, the acute accent) to their 1252 codes, and turns anything
 * else into a blank. Cp850FromFiltered undoes only those three codes.
 */
#include "official/filters.h"

#include "base/text.h"
#include "page/blocks.h"

namespace libratex::official {
namespace {

// Code page 850 bytes the filters keep under another code.
constexpr unsigned char k850SmallEnye = 0xA4, k850CapitalEnye = 0xA5;
constexpr unsigned char k850SmallCedilla = 0x87, k850CapitalCedilla = 0x80;
constexpr unsigned char k850Acute = 0xEF;
constexpr unsigned char k1252Enye = 209, k1252Cedilla = 199, k1252Acute = 180;

// The mapping checks run after the keep test, so a mapped byte is rewritten whatever `keep` says.
// Bytes above 127 pass the upper-case step unchanged.
std::string Filter(std::string_view text, bool letters_only) {
  std::string out(Trim(text));
  for (char& c : out) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
    bool keep = (b >= 'A' && b <= 'Z') || b == ' ' || b == '\'' || b == ',' || b == '-';
    // The range '0' to ';' covers the ten digits plus ':' and ';'.
    if (!letters_only) keep = keep || (b >= '0' && b <= ';') || b == '&' || b == '.' || b == '_';
    if (b == k850SmallEnye || b == k850CapitalEnye) {
      b = k1252Enye;
    } else if (b == k850SmallCedilla || b == k850CapitalCedilla) {
      b = k1252Cedilla;
    } else if (letters_only && b == k850Acute) {
      b = k1252Acute;
    } else if (!keep) {
      b = ' ';
    }
    c = static_cast<char>(b);
  }
  return out;
}

}  // namespace

std::string F_ALFANUM(std::string_view cp850) { return Filter(cp850, false); }
std::string F_ALFABET(std::string_view cp850) { return Filter(cp850, true); }

std::string Cp850FromFiltered(std::string_view filtered) {
  std::string out(filtered);
  for (char& c : out) {
    auto b = static_cast<unsigned char>(c);
    // Small and capital letters were merged by the filters, so both come back as the capital 850
    // byte.
    if (b == k1252Enye) c = static_cast<char>(k850CapitalEnye);
    if (b == k1252Cedilla) c = static_cast<char>(k850CapitalCedilla);
    if (b == k1252Acute) c = static_cast<char>(k850Acute);
  }
  return out;
}

std::string F_PERCE(int n, std::string_view declarants, bool file_mode) {
  return page::PersonLabel(n, declarants, file_mode ? page::Labels::kFile : page::Labels::kReview);
}

}  // namespace libratex::official
