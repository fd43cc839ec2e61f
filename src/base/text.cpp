/*
 * Trims blanks and tabs from fixed-width fields, pads or cuts them to a width, and tests for
 * all-blank fields. Trimming returns views into the argument, so the argument must outlive them.
 */
#include "base/text.h"

namespace libratex {
namespace {

bool Space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && Space(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && Space(s.front())) s.remove_prefix(1);
  return TrimRight(s);
}

std::string Pad(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

bool Blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace libratex
