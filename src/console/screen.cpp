/*
 * Turns colour settings into the attribute bytes of Colours and keeps the 25x80 cell grid of
 * Screen. ParseColours splits a setting at commas into up to five roles. ParsePair reads each half
 * of a "fore/back" pair with ColourCode, which matches colour letters case-insensitively. The
 * drawing methods clip to the grid rather than fail on coordinates off the screen. Save copies a
 * clipped rectangle row by row, Restore writes it back at the same place, and RowText and TextAt
 * read cell bytes back as text.
 */
#include "console/screen.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"

namespace libratex::console {
namespace {

// Colour letters of the colour settings, longest first.
int ColourCode(std::string_view s, std::size_t& i) {
  struct L {
    std::string_view name;
    int code;
  };
  static constexpr L kLetters[] = {{"BG", 3}, {"RB", 5}, {"GR", 6}, {"N", 0}, {"B", 1}, {"G", 2},
                                   {"R", 4},  {"W", 7},  {"U", 1},  {"I", 0}, {"X", 0}};
  for (const auto& l : kLetters) {
    // Callers keep i below s.size(), so the subtraction cannot wrap.
    if (s.size() - i >= l.name.size()) {
      bool match = true;
      for (std::size_t k = 0; k < l.name.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(s[i + k])) != l.name[k]) match = false;
      if (match) {
        i += l.name.size();
        return l.code;
      }
    }
  }
  // On no match i is unchanged, and the caller skips one byte itself.
  return -1;
}

// One "fore/back" pair; an unreadable half keeps that half of `base`.
Attr ParsePair(std::string_view pair, Attr base) {
  int fg = Fg(base), bg = Bg(base);
  const std::size_t slash = pair.find('/');
  std::string_view f = Trim(pair.substr(0, slash));
  // Without a slash the whole pair is the foreground, and the background keeps base's value.
  std::string_view b =
      slash == std::string_view::npos ? std::string_view{} : Trim(pair.substr(slash + 1));
  auto read = [](std::string_view part, int& out) {
    std::size_t i = 0;
    bool bright = false;
    int code = -1;
    // The last colour letter in a part wins, and a "+" or "*" anywhere in it makes the colour
    // bright: "GR+" gives 6 + 8 = 14.
    while (i < part.size()) {
      if (part[i] == '+' || part[i] == '*') {
        bright = true;
        ++i;
        continue;
      }
      const int c = ColourCode(part, i);
      if (c < 0) {
        ++i;
        continue;
      }
      code = c;
    }
    // A part without any known letter leaves out untouched, so that half keeps base's colour.
    if (code >= 0) out = code + (bright ? 8 : 0);
  };
  read(f, fg);
  read(b, bg);
  return MakeAttr(fg, bg);
}

}  // namespace

Colours DefaultColours() { return Colours{}; }

Colours ParseColours(std::string_view setting, const Colours& base) {
  // A blank setting ignores base entirely.
  if (Trim(setting).empty()) return DefaultColours();
  Colours c = base;
  Attr* roles[] = {&c.standard, &c.enhanced, &c.border, &c.background, &c.unselected};
  std::size_t start = 0;
  // Any pair after the fifth is ignored; in "B/W,,,,W/B" only standard and unselected change.
  for (int r = 0; r < 5 && start <= setting.size(); ++r) {
    std::size_t comma = setting.find(',', start);
    std::string_view pair = setting.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (!Trim(pair).empty()) *roles[r] = ParsePair(pair, *roles[r]);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return c;
}

Screen::Screen() = default;

void Screen::Write(int row, int col, std::string_view text, Attr attr) {
  if (row < 0 || row >= kRows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    if (c >= kCols) break;
    // Columns left of the screen still use up characters: Write(0, -2, "abcd", a) puts "cd" in
    // columns 0 and 1.
    if (c < 0) continue;
    cells_[row][c] = Cell{static_cast<unsigned char>(text[i]), attr};
  }
}

void Screen::Clear(int top, int left, int bottom, int right, Attr attr) {
  // Clipping lets callers pass rectangles partly off the screen, and an inverted rectangle clears
  // nothing.
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kRows - 1);
  right = std::min(right, kCols - 1);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) cells_[r][c] = Cell{' ', attr};
}

void Screen::Box(int top, int left, int bottom, int right, std::string_view frame, Attr attr) {
  if (bottom < top || right < left) return;
  auto ch = [&](std::size_t i) { return i < frame.size() ? frame[i] : ' '; };
  auto put = [&](int r, int c, char x) {
    if (r >= 0 && r < kRows && c >= 0 && c < kCols)
      cells_[r][c] = Cell{static_cast<unsigned char>(x), attr};
  };
  // With eight or fewer frame characters, the inside cells keep what they held.
  if (frame.size() >= 9) {
    for (int r = top + 1; r < bottom; ++r)
      for (int c = left + 1; c < right; ++c) put(r, c, frame[8]);
  }
  for (int c = left + 1; c < right; ++c) {
    put(top, c, ch(1));
    put(bottom, c, ch(5));
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, ch(7));
    put(r, right, ch(3));
  }
  // Corners are drawn last, so they overwrite edge characters on a one-row or one-column box; with
  // top == bottom, the row ends up with the bottom edge and the bottom corners.
  put(top, left, ch(0));
  put(top, right, ch(2));
  put(bottom, right, ch(4));
  put(bottom, left, ch(6));
}

ScreenImage Screen::Save(int top, int left, int bottom, int right) const {
  ScreenImage img;
  img.top = std::max(top, 0);
  img.left = std::max(left, 0);
  img.bottom = std::min(bottom, kRows - 1);
  img.right = std::min(right, kCols - 1);
  // A rectangle wholly off the screen clips to an empty range and gives an image with no cells.
  for (int r = img.top; r <= img.bottom; ++r)
    for (int c = img.left; c <= img.right; ++c) img.cells.push_back(cells_[r][c]);
  return img;
}

// Uses the bounds as Save clipped them; the index check stops writing when the stored cells run
// out.
void Screen::Restore(const ScreenImage& img) {
  std::size_t i = 0;
  for (int r = img.top; r <= img.bottom; ++r)
    for (int c = img.left; c <= img.right; ++c)
      if (i < img.cells.size()) cells_[r][c] = img.cells[i++];
}

std::string Screen::RowText(int row) const { return TextAt(row, 0, kCols); }

std::string Screen::TextAt(int row, int col, int len) const {
  std::string s;
  if (row < 0 || row >= kRows) return s;
  // Columns off the screen add nothing, so TextAt(0, 78, 5) gives only 2 bytes.
  for (int c = col; c < col + len && c < kCols; ++c)
    if (c >= 0) s += static_cast<char>(cells_[row][c].ch);
  return s;
}

}  // namespace libratex::console
