// Pictures: how a value is shown in a field and how typed text is read back.
//
// A picture is an optional function part ("@!" all capitals, "@D" a date)
// followed, after a blank, by a template of one character per position:
//   "9"  a digit (and a sign in numbers)     "#"  a digit, blank or sign
//   "!"  any character, in capitals          "X"  any character
//   "A"  a letter                            "N"  a letter or digit
//   "*"  a digit shown as '*' when leading (printed amounts)
// In numbers "," groups thousands (shown only between digits) and "."
// marks the decimals; other characters are literals shown as they are.
// A date is shown and typed as dd-mm-yy, or dd-mm-yyyy with four-digit
// years; a two-digit year is read in the window 1920-2019.
//
// Dates are held as dBASE date texts "YYYYMMDD", eight blanks when empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace libratex::console {

enum class ValueKind { kText, kNumber, kDate };

class Picture {
 public:
  // `picture` as written in the field declaration; "" means no template
  // (text shown as it is, numbers in the fewest positions, dates in the
  // date layout).  `kind` is the kind of variable the field edits; `text_width` the
  // length of a text variable, used when the picture has no template.
  Picture(std::string_view picture, ValueKind kind, int text_width = 0,
          bool four_digit_years = false);

  ValueKind kind() const { return kind_; }
  // Positions the field takes on the screen.
  int width() const { return static_cast<int>(mask_.size()); }
  // The template, one character per position ("99-99-99" for a date).
  const std::string& mask() const { return mask_; }
  bool upper() const { return upper_; }
  int decimals() const { return decimals_; }

  // Whether position `i` is typed into (not a literal).
  bool Editable(int i) const;
  // Whether character `c` (CP850) may be typed at position `i`; `c` comes
  // back converted (capitals) through `out`.
  bool Accepts(int i, unsigned char c, unsigned char* out) const;

  // Shows a text, number or date.  Numbers are rounded half away from zero
  // to the picture's decimals and right-aligned; a number that does not fit
  // shows as asterisks across the field.
  std::string FormatText(std::string_view value) const;
  std::string FormatNumber(double value) const;
  std::string FormatDate(std::string_view yyyymmdd) const;

  // Reads a field's text back.  Text: the field's characters (capitals
  // where the picture asks).  Number: digits, sign and decimal point, with
  // blanks and group commas ignored; std::nullopt when the text holds no
  // number at all is never returned for numbers (blank reads as 0).
  // Date: "YYYYMMDD", eight blanks for an empty field, std::nullopt when
  // the text is not a valid date.
  std::string ParseText(std::string_view shown) const;
  double ParseNumber(std::string_view shown) const;
  std::optional<std::string> ParseDate(std::string_view shown) const;

 private:
  ValueKind kind_;
  std::string mask_;
  bool upper_ = false;
  bool four_digit_years_ = false;
  int decimals_ = 0;
  bool star_fill_ = false;
};

}  // namespace libratex::console
