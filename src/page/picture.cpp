/*
 * Writes numbers into fixed-width pictures and converts CP850 screen text for the print file.
 * FormatNumber does the placing; VisuAmount and VispaAmount round to cents, write nothing for
 * zero, and choose one of two pictures by size before calling it.
 */
#include "page/picture.h"

#include <cmath>
#include <cstdio>

#include "base/money.h"

namespace libratex::page {

std::string FormatNumber(double value, std::string_view mask) {
  const std::size_t w = mask.size();
  const std::size_t dot = mask.find('.');
  const std::size_t int_end = dot == std::string_view::npos ? w : dot;
  const int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(w - dot - 1);
  // Rounds first so the digits and the sign agree; a value that rounds to zero is not below zero
  // and gets no sign (-0.004 in "99.99" gives " 0.00").
  const double r = RoundTo(value, decimals);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(r));
  const std::string text = buf;
  const std::size_t pt = text.find('.');
  const std::string ipart = text.substr(0, pt);
  const std::string dpart = pt == std::string::npos ? "" : text.substr(pt + 1);
  std::string s(w, ' ');
  if (dot != std::string_view::npos) {
    s[dot] = '.';
    for (std::size_t i = dot + 1, k = 0; i < w; ++i, ++k) s[i] = k < dpart.size() ? dpart[k] : '0';
  }
  // Integer positions are filled right to left from the end of ipart; a comma once the digits run
  // out counts as a free position. Example: -300.5 in "9999,999.99" puts 0, 0, 3 in the three '9's
  // after the comma, the '-' on the comma, and blanks before it: "    -300.50".
  int k = static_cast<int>(ipart.size()) - 1;
  bool sign_done = !(r < 0);
  for (std::size_t j = int_end; j-- > 0;) {
    if (mask[j] == '9' || (mask[j] == ',' && k < 0)) {
      if (k >= 0) {
        s[j] = ipart[static_cast<std::size_t>(k--)];
      } else if (!sign_done) {
        s[j] = '-';
        sign_done = true;
      }
    } else if (mask[j] == ',') {
      s[j] = ',';
    } else {
      s[j] = mask[j];
    }
  }
  // Digits left over or a sign never placed means no fit, so -5 in "9" gives "*".
  if (k >= 0 || !sign_done) return std::string(w, '*');
  return s;
}

std::string VisuAmount(double value) {
  const double r = Round2(value);
  if (r == 0) return {};
  // Above 9,999,999.99 the comma's position is needed for an eighth digit: 10000000 gives
  // "10000000.00".
  return FormatNumber(r, r > 9999999.99 ? "99999999.99" : "9999,999.99");
}

std::string VispaAmount(double value) {
  const double r = Round2(value);
  if (r == 0) return {};
  return FormatNumber(r, r > 99999999.99 ? "999999,999.99" : "99,999,999.99");
}

// Only trailing blanks are dropped; every other position stays one byte, so an unknown character
// inside the text becomes a blank rather than vanishing.
std::string Alfamin(std::string_view cp850) {
  std::size_t n = cp850.size();
  while (n > 0 && cp850[n - 1] == ' ') --n;
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(cp850[i]);
    char o = ' ';
    // Of the bytes from 91 to 126, only the four listed here pass, so ^ ` { | } ~ fall through to
    // a blank.
    if ((c >= 32 && c <= 90) || (c >= 97 && c <= 122) || c == '[' || c == '\\' || c == ']' ||
        c == '_') {
      o = static_cast<char>(c);
    } else {
      switch (c) {
        case 164:
          o = static_cast<char>(241);
          break;  // ñ
        case 165:
          o = static_cast<char>(209);
          break;  // Ñ
        case 128:
          o = static_cast<char>(199);
          break;  // Ç
        case 135:
          o = static_cast<char>(231);
          break;  // ç
        case 160:
          o = static_cast<char>(225);
          break;  // á
        case 130:
          o = static_cast<char>(233);
          break;  // é
        case 161:
          o = static_cast<char>(237);
          break;  // í
        case 162:
          o = static_cast<char>(243);
          break;  // ó
        case 163:
          o = static_cast<char>(250);
          break;  // ú
        default:
          break;
      }
    }
    out += o;
  }
  return out;
}

}  // namespace libratex::page
