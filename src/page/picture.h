// How a page writes its values: the amount writers of the review pages and
// of the wealth review, the other box pictures, and the conversion of
// screen text for the print file.  Pure functions over CP850 text.
#pragma once

#include <string>
#include <string_view>

namespace libratex::page {

// `value` in a numeric picture of '9' positions, ',' thousands groups (shown
// only between digits) and one '.' before the decimals: rounded half away
// from zero to the picture's decimals and right-aligned, the sign in the
// first free position; a number that does not fit fills the picture with
// asterisks.
std::string FormatNumber(double value, std::string_view mask);

// The income-tax review's amount writer: zero writes nothing; amounts above
// 9,999,999.99 take "99999999.99", the others "9999,999.99".
std::string VisuAmount(double value);

// The wealth review's amount writer: zero writes nothing; up to
// 99,999,999.99 "99,999,999.99", above "999999,999.99".
std::string VispaAmount(double value);

// A screen text (CP850) as the text-file printer path writes it: trimmed on
// the right; letters, digits, blanks and most punctuation kept; the Spanish
// letters ñ Ñ Ç ç á é í ó ú turned into their code page 1252 bytes; every
// other character ("^", "`", "{", "|", "}", "~", controls, other accented
// letters and the frame characters) a blank.
std::string Alfamin(std::string_view cp850);

}  // namespace libratex::page
