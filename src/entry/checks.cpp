/*
 * Builds the field rules the entry screens attach to their fields. Each rule reads its field
 * through a Binding and returns the refusal text, or an empty string to accept. The tax-number
 * rule uses NifRefusal, which may rewrite the value; Nif writes that rewrite back into the field
 * so the corrected number is shown.
 */
#include "entry/checks.h"

#include <algorithm>

#include "console/cp850.h"
#include "entry/cover.h"

namespace libratex::entry {
namespace {

using console::Binding;
using console::Cp850;

// The control letter is looked up at the remainder modulo 23 minus one; NifRefusal gives 'T' for
// remainder 0.
constexpr char kNifLetters[] = "RWAGMYFPDXBNJZSQVHLCKET";

// "Valores: 1, 2, 3 o en blanco" for " 123".
std::string ListOf(std::string_view set) {
  std::string items;
  std::size_t left = 0;
  for (char c : set)
    if (c != ' ') ++left;
  const bool blank = set.find(' ') != std::string_view::npos;
  for (char c : set) {
    if (c == ' ') continue;
    --left;
    // Counting the items still to come puts " o " before the last item only when no blank follows.
    // "12" gives "1 o 2", while " 12" gives "1, 2" closed by " o en blanco".
    if (!items.empty()) items += left == 0 && !blank ? " o " : ", ";
    items += c;
  }
  if (blank) items += " o en blanco";
  return "Valores: " + items;
}

}  // namespace

console::FieldRule OneOf(std::string_view set, std::string reason) {
  if (reason.empty()) reason = ListOf(set);
  return [set = std::string(set), reason](const Binding& b) {
    const std::string v = b.Text();
    // An empty value is tested as a blank, so it passes only when `set` holds ' '.
    const char c = v.empty() ? ' ' : v[0];
    return set.find(c) != std::string::npos ? std::string() : reason;
  };
}

console::FieldRule NotEmpty() {
  return [](const Binding& b) { return Blank(b.Text()) ? std::string("Dato obligatorio") : ""; };
}

console::FieldRule NotNegative() {
  return [](const Binding& b) {
    return b.Number() < 0 ? Cp850("Importe negativo no admitido") : std::string();
  };
}

console::FieldRule RegionCode() {
  return [](const Binding& b) {
    const double code = b.Number();
    // The integral test refuses a fraction such as 3.5, which the cast alone would turn into the
    // valid 3.
    return ValidRegion(static_cast<int>(code)) && code == static_cast<int>(code)
               ? std::string()
               : Cp850("Comunidad: 1 a 13 y 16 a 21");
  };
}

console::FieldRule Nif(bool required, int width) {
  return [required, width](const Binding& b) {
    std::string v = b.Text();
    if (required && Blank(v)) return std::string("Dato obligatorio");
    std::string reason = NifRefusal(v, width);
    // The rewrite reaches the field even when the value is refused, so a second Enter on the
    // corrected letter is accepted.
    if (v != b.Text()) b.SetText(v);
    return reason;
  };
}

console::FieldRule DateWithin(std::string from, std::string to, bool optional, std::string reason) {
  return [from, to, optional, reason](const Binding& b) {
    const std::string d = b.Text();
    if (Blank(d)) return optional ? std::string() : reason;
    // Plain string order matches date order for fixed-width YYYYMMDD texts.
    return d >= from && d <= to ? std::string() : reason;
  };
}

std::string NifRefusal(std::string& value, int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 2));
  const std::size_t room = w - 1;  // places before the letter
  // Digits the field and the official files have room for.
  const std::size_t most = std::min(room, static_cast<std::size_t>(kOfficialNifWidth - 1));
  std::string v = value;
  v.resize(std::max(v.size(), w), ' ');
  std::size_t i = v.find_first_not_of(' ');
  long long n = 0;
  std::size_t digits = 0;
  // Offices copy numbers from papers that group the digits.
  for (; i != std::string::npos && i < v.size(); ++i) {
    const char c = v[i];
    if (c >= '0' && c <= '9') {
      // Leading zeros are not counted. Only the first 12 digits enter n, which keeps it inside
      // long long, while `digits` keeps growing so that a longer number is still refused.
      if (digits < 12) n = n * 10 + (c - '0');
      if (n != 0 || digits != 0) ++digits;
    } else if (c != '.' && c != '-' && c != ' ') {
      break;
    }
  }
  // No significant digit was found: the text starts with a letter (a foreign or company number) or
  // holds only zeros, and it is kept as typed.
  if (n == 0) {
    if (Trim(value).size() > static_cast<std::size_t>(kOfficialNifWidth))
      return Cp850("N.I.F. demasiado largo: " + std::to_string(kOfficialNifWidth) +
                   " caracteres como máximo");
    return {};
  }
  if (digits > most)
    return Cp850("N.I.F. demasiado largo: " + std::to_string(most) + " cifras como máximo");
  const long long r = n % 23;
  const char letter = r == 0 ? 'T' : kNifLetters[r - 1];
  const std::size_t last = v.find_last_not_of(' ');
  const bool right = last != std::string::npos && v[last] == letter;
  const std::string num = std::to_string(n);
  const char fill = w >= static_cast<std::size_t>(kNifWidth) ? ' ' : '0';
  // num has at most `most` digits, so room - num.size() cannot underflow. For example, width 9 and
  // "1234567L": 1234567 % 23 = 19 gives 'L', and the text becomes "01234567L".
  value = std::string(room - num.size(), fill) + num + letter;
  return right ? std::string() : Cp850("Letra del N.I.F. corregida: pulse Intro");
}

bool F_NIF(std::string& value, int width) { return NifRefusal(value, width).empty(); }

}  // namespace libratex::entry
