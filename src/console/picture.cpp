/*
 * Implements Picture. The constructor turns the "@" function flags and the template into mask_,
 * upper_, decimals_ and star_fill_, and every other method reads mask_ position by position.
 * Editable and Accepts control typing into the field. The Format methods build the field's text of
 * width() positions from a stored value, and the Parse methods read that text back. Text is
 * handled as CP850 bytes, and dates are stored as "YYYYMMDD".
 */
#include "console/picture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/date.h"
#include "base/money.h"
#include "console/cp850.h"

namespace libratex::console {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A byte of 0x80 or above counts when Upper850 changes it, or when it is the capital of some other
// byte. In the tests 0xA4 becomes 0xA5, so both bytes count. Each call scans up to 128 bytes.
bool IsLetter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if (c < 0x80) return false;
  if (Upper850(c) != c) return true;  // a lower-case accented letter
  for (int l = 0x80; l < 0x100; ++l)  // or the capital of one
    if (l != c && Upper850(static_cast<unsigned char>(l)) == c) return true;
  return false;
}

}  // namespace

Picture::Picture(std::string_view picture, ValueKind kind, int text_width, bool four_digit_years)
    : kind_(kind), four_digit_years_(four_digit_years) {
  std::string_view tmpl = picture;
  // The function part runs up to the first blank. Only '!' and 'D' or 'd' have an effect, and
  // other flag characters are ignored.
  if (!tmpl.empty() && tmpl[0] == '@') {
    std::size_t end = tmpl.find(' ');
    std::string_view fn =
        tmpl.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    for (char f : fn) {
      if (f == '!') upper_ = true;
      if (f == 'D' || f == 'd') kind_ = ValueKind::kDate;
    }
    // A function part with no blank, such as "@!", leaves no template.
    tmpl = end == std::string_view::npos ? std::string_view{} : tmpl.substr(end + 1);
  }
  switch (kind_) {
    case ValueKind::kDate:
      // A date ignores any template; its layout depends only on four_digit_years_.
      mask_ = four_digit_years_ ? "99-99-9999" : "99-99-99";
      break;
    case ValueKind::kNumber: {
      mask_ = tmpl.empty() ? std::string("9999999999") : std::string(tmpl);
      const std::size_t dot = mask_.find('.');
      // Editable() reads mask_ and kind_, so mask_ must be set before this count. Every editable
      // position after the first '.' counts, so "9,999.99" gives 2 decimals.
      if (dot != std::string::npos)
        for (std::size_t i = dot + 1; i < mask_.size(); ++i)
          if (Editable(static_cast<int>(i))) ++decimals_;
      star_fill_ = mask_.find('*') != std::string::npos;
      break;
    }
    case ValueKind::kText:
      // A negative width is clamped to 0, which gives an empty mask.
      mask_ = tmpl.empty() ? std::string(static_cast<std::size_t>(std::max(text_width, 0)), 'X')
                           : std::string(tmpl);
      break;
  }
}

bool Picture::Editable(int i) const {
  if (i < 0 || i >= width()) return false;
  const char m = mask_[i];
  switch (kind_) {
    case ValueKind::kDate:
      return m == '9';
    case ValueKind::kNumber:
      return m == '9' || m == '#' || m == '*';
    case ValueKind::kText:
      // The m != '\0' test is needed because strchr also finds the string's terminator. Every
      // letter listed here is editable, but only 9, #, A, a, N, n and ! restrict what may be
      // typed.
      return std::strchr("9#!XANLYxanly", m) != nullptr && m != '\0';
  }
  return false;
}

bool Picture::Accepts(int i, unsigned char c, unsigned char* out) const {
  // Control characters below 32 are refused at every position.
  if (!Editable(i) || c < 32) return false;
  const char m = mask_[i];
  unsigned char r = c;
  bool ok = false;
  switch (kind_) {
    case ValueKind::kDate:
      ok = IsDigit(c);
      break;
    case ValueKind::kNumber:
      // A sign may be typed at any editable number position, but a blank only under '#'.
      ok = IsDigit(c) || c == '-' || c == '+' || (m == '#' && c == ' ');
      break;
    case ValueKind::kText:
      switch (m) {
        case '9':
          ok = IsDigit(c);
          break;
        case '#':
          ok = IsDigit(c) || c == ' ' || c == '+' || c == '-';
          break;
        case 'A':
        case 'a':
          ok = IsLetter(c);
          break;
        case 'N':
        case 'n':
          ok = IsLetter(c) || IsDigit(c);
          break;
        case '!':
          ok = true;
          r = Upper850(c);
          break;
        // Covers X, L, Y and their lower-case forms, which accept any character.
        default:
          ok = true;
          break;
      }
      // The "@!" flag capitalises after the position's check, so the check sees the character as
      // typed.
      if (upper_) r = Upper850(r);
      break;
  }
  // `out` may be null, and it is written only when the character is accepted.
  if (ok && out) *out = r;
  return ok;
}

std::string Picture::FormatText(std::string_view value) const {
  std::string s(mask_.size(), ' ');
  // A value byte under a literal position is dropped, not shifted. For example, mask "99-99" with
  // value "12345" shows "12-45", and a short value is padded with blanks.
  for (int i = 0; i < width(); ++i) {
    if (!Editable(i)) {
      s[i] = mask_[i];
      continue;
    }
    unsigned char c =
        i < static_cast<int>(value.size()) ? static_cast<unsigned char>(value[i]) : ' ';
    if (upper_ || mask_[i] == '!') c = Upper850(c);
    s[i] = static_cast<char>(c);
  }
  return s;
}

std::string Picture::FormatNumber(double value) const {
  const int w = width();
  std::string s(static_cast<std::size_t>(w), ' ');
  const double r = RoundTo(value, decimals_);
  const bool neg = r < 0;
  char buf[64];
  // The absolute value is printed, so the sign is placed separately by the integer loop. With 0
  // decimals "%.0f" prints no point, so dpart stays empty.
  std::snprintf(buf, sizeof buf, "%.*f", decimals_, std::fabs(r));
  std::string text = buf;
  const std::size_t pt = text.find('.');
  std::string ipart = text.substr(0, pt);
  std::string dpart = pt == std::string::npos ? "" : text.substr(pt + 1);
  std::size_t dot = mask_.find('.');
  // Integer positions end at the mask's '.', or at the full width when the mask has none.
  const int int_end = dot == std::string::npos ? w : static_cast<int>(dot);
  // Decimals, left to right.
  std::size_t di = 0;
  for (int i = int_end; i < w; ++i) {
    if (i == int_end) {
      s[i] = '.';
      continue;
    }
    // Editable decimal positions take the next digit, or '0' once the digits run out, and literals
    // are copied.
    s[i] = Editable(i) ? (di < dpart.size() ? dpart[di++] : '0') : mask_[i];
  }
  // Integer digits, right to left.
  bool int_positions = false;
  for (int i = 0; i < int_end; ++i) int_positions |= Editable(i);
  // When no integer position is editable (mask ".99"), a leading "0" is dropped so that 0.5 shows
  // ".50" and does not overflow.
  if (!int_positions && ipart == "0") ipart.clear();
  int k = static_cast<int>(ipart.size()) - 1;
  bool sign_done = !neg;
  // Digits fill from the right. The first editable or ',' position left over takes the '-', and
  // any later ones stay blank. A ',' is shown only while digits remain to its left. For example,
  // "9999,999.99" with 1234.5 gives "   1,234.50".
  for (int i = int_end - 1; i >= 0; --i) {
    const char m = mask_[i];
    if (Editable(i)) {
      if (k >= 0)
        s[i] = ipart[k--];
      else if (!sign_done) {
        s[i] = '-';
        sign_done = true;
      }
    } else if (m == ',') {
      if (k >= 0)
        s[i] = ',';
      else if (!sign_done) {
        s[i] = '-';
        sign_done = true;
      }
    } else {
      s[i] = m;
    }
  }
  // Digits left over, or a sign with no room, fill the whole field with '*'. For example, "999"
  // with 1000 gives "***", and "9" with -1 gives "*".
  if (k >= 0 || !sign_done) return std::string(static_cast<std::size_t>(w), '*');
  if (star_fill_) {
    // Only the leading blanks become '*'; the fill stops at the first digit or '-'. For example,
    // "***,***.99" with 12.5 gives "*****12.50".
    for (int i = 0; i < int_end && (s[i] == ' '); ++i) s[i] = '*';
  }
  return s;
}

std::string Picture::FormatDate(std::string_view d) const {
  // Only eight digits are laid out, and the calendar date is not checked. Blanks, empty text or
  // any other text show the empty layout.
  bool valid = d.size() == 8;
  for (char c : d) valid = valid && IsDigit(static_cast<unsigned char>(c));
  if (!valid) return four_digit_years_ ? "  -  -    " : "  -  -  ";
  std::string s;
  s.append(d.substr(6, 2)).append("-").append(d.substr(4, 2)).append("-");
  s.append(four_digit_years_ ? d.substr(0, 4) : d.substr(2, 2));
  return s;
}

std::string Picture::ParseText(std::string_view shown) const {
  // The field's text is cut or padded to the mask width. Literal characters stay in the result.
  std::string s(shown.substr(0, std::min<std::size_t>(shown.size(), mask_.size())));
  s.resize(mask_.size(), ' ');
  if (upper_) s = Upper850(s);
  for (int i = 0; i < width(); ++i)
    if (mask_[i] == '!') s[i] = static_cast<char>(Upper850(static_cast<unsigned char>(s[i])));
  return s;
}

double Picture::ParseNumber(std::string_view shown) const {
  std::string clean;
  bool neg = false, point = false;
  // Digits and the first '.' are kept, and a '-' anywhere makes the value negative. Blanks,
  // commas, '+', '*' and any later dots are dropped. For example, "123,4  .  " reads as "1234.",
  // which is 1234.
  for (char c : shown) {
    if (IsDigit(static_cast<unsigned char>(c)))
      clean += c;
    else if (c == '-')
      neg = true;
    else if (c == '.' && !point) {
      clean += '.';
      point = true;
    }
  }
  if (clean.empty() || clean == ".") return 0;
  const double v = std::strtod(clean.c_str(), nullptr);
  return neg ? -v : v;
}

std::optional<std::string> Picture::ParseDate(std::string_view shown) const {
  std::string digits;
  int blanks = 0;
  for (int i = 0; i < width() && i < static_cast<int>(shown.size()); ++i) {
    // Only the editable positions are read, so the dashes are skipped.
    if (!Editable(i)) continue;
    const char c = shown[i];
    if (IsDigit(static_cast<unsigned char>(c)))
      digits += c;
    else if (c == ' ')
      ++blanks;
    else
      return std::nullopt;
  }
  // A field with no digits is the empty date; one with only some digits is refused.
  if (digits.empty()) return std::string(8, ' ');
  if (blanks) return std::nullopt;
  const int day = std::atoi(digits.substr(0, 2).c_str());
  const int month = std::atoi(digits.substr(2, 2).c_str());
  int year = std::atoi(digits.substr(4).c_str());
  // A two-digit year from 00 to 19 becomes 20xx, and 20 to 99 becomes 19xx; "01-01-20" reads as
  // 1920. A four-digit year is kept as typed.
  if (digits.size() == 6) year += year < 20 ? 2000 : 1900;
  if (!ValidDate(year, month, day)) return std::nullopt;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
  return std::string(buf);
}

}  // namespace libratex::console
