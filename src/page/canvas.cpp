/*
 * Keeps a page as a list of blank-padded rows of one fixed width. Put adds rows downward as needed
 * and cuts text at the side edges, while the readers give blanks for rows outside the page and
 * convert from CP850 only in Utf8Text.
 */
#include "page/canvas.h"

#include "base/cp850.h"

namespace libratex::page {

Canvas::Canvas(int rows, int cols) : cols_(cols < 0 ? 0 : cols) {
  lines_.assign(static_cast<std::size_t>(rows < 0 ? 0 : rows),
                std::string(static_cast<std::size_t>(cols_), ' '));
}

void Canvas::Put(int row, int col, std::string_view text) {
  if (row < 0) return;
  while (rows() <= row) lines_.emplace_back(static_cast<std::size_t>(cols_), ' ');
  std::string& line = lines_[static_cast<std::size_t>(row)];
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Worked out as long so that a negative col plus the offset is tested below zero; for example
    // col -2 with "ABC" writes only the C, at column 0.
    const long c = col + static_cast<long>(i);
    if (c >= 0 && c < cols_) line[static_cast<std::size_t>(c)] = text[i];
  }
}

std::string Canvas::Row(int row) const {
  if (row < 0 || row >= rows()) return std::string(static_cast<std::size_t>(cols_), ' ');
  return lines_[static_cast<std::size_t>(row)];
}

std::string Canvas::TrimmedRow(int row) const {
  std::string s = Row(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Canvas::Utf8Text() const {
  std::string out;
  for (int r = 0; r < rows(); ++r) out += Utf8FromCp850(TrimmedRow(r)) + "\n";
  return out;
}

}  // namespace libratex::page
