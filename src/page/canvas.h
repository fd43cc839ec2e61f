// A page drawn as text: rows of CP850 characters of a fixed width, which
// the adapters show on the screen, send to the printer, or write as a text
// file or a PDF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace libratex::page {

class Canvas {
 public:
  explicit Canvas(int rows = 0, int cols = 80);

  int rows() const { return static_cast<int>(lines_.size()); }
  int cols() const { return cols_; }

  // Writes `text` from (row, col), both from 0; whatever falls outside the
  // canvas is cut.  Rows below the last are added as needed.
  void Put(int row, int col, std::string_view text);

  // Row `row` as drawn (the canvas's width), or blanks outside.
  std::string Row(int row) const;
  // Row `row` without the blanks on its right.
  std::string TrimmedRow(int row) const;
  // Every row trimmed, as UTF-8, one per line, each ending in "\n".
  std::string Utf8Text() const;

 private:
  int cols_;
  std::vector<std::string> lines_;
};

}  // namespace libratex::page
