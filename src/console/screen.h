// The virtual 25x80 screen of cells that every drawing operation writes to.
//
// Back ends only ever show this screen; nothing draws on the terminal
// directly, which is what lets the headless back end read the screen back
// in tests exactly as a user would see it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace libratex::console {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// A colour attribute as on a PC text screen: foreground in the low nibble
// (0 black .. 7 white, +8 bright), background in the high nibble.
using Attr = std::uint8_t;

inline constexpr Attr MakeAttr(int fg, int bg) {
  return static_cast<Attr>((fg & 0x0F) | ((bg & 0x0F) << 4));
}
inline constexpr int Fg(Attr a) { return a & 0x0F; }
inline constexpr int Bg(Attr a) { return (a >> 4) & 0x0F; }

struct Cell {
  unsigned char ch = ' ';  // CP850 byte
  Attr attr = MakeAttr(7, 0);
  bool operator==(const Cell&) const = default;
};

// The colour roles of a colour setting.  Border and background are kept
// only so that a setting round-trips; nothing draws with them.
struct Colours {
  Attr standard = MakeAttr(7, 0);  // plain text
  Attr enhanced = MakeAttr(0, 7);  // the field being edited
  Attr border = MakeAttr(0, 0);
  Attr background = MakeAttr(0, 0);
  Attr unselected = MakeAttr(0, 7);  // the other fields of a form
  bool operator==(const Colours&) const = default;
};

// The monochrome default that the empty setting "" selects.
Colours DefaultColours();

// Applies a setting of up to five comma-separated "fore/back" pairs
// (standard, enhanced, border, background, unselected) to `base`: an empty
// pair keeps the role's colour, the empty setting gives DefaultColours().
// Colour letters N B G BG R RB GR W, "+" after the foreground (or after the
// background) makes it bright, "*" is read as a bright background.
// Unknown letters read as the default of the role.
Colours ParseColours(std::string_view setting, const Colours& base);

// A saved rectangle: the cells of rows top..bottom, columns left..right.
struct ScreenImage {
  int top = 0, left = 0, bottom = -1, right = -1;
  std::vector<Cell> cells;  // row-major
  bool empty() const { return cells.empty(); }
};

class Screen {
 public:
  Screen();

  const Cell& at(int row, int col) const { return cells_[row][col]; }
  Cell& at(int row, int col) { return cells_[row][col]; }

  // Writes CP850 `text` from (row, col) with `attr`; the text is cut at
  // column 79 and rows outside 0-24 are ignored.
  void Write(int row, int col, std::string_view text, Attr attr);
  // Blanks the rectangle (clipped to the screen) with `attr`.
  void Clear(int top, int left, int bottom, int right, Attr attr);
  // Draws a frame with the 8 CP850 characters of `frame` (top-left, top,
  // top-right, right, bottom-right, bottom, bottom-left, left); a ninth
  // character fills the inside.  A shorter string draws blanks for the
  // missing characters, as a blank frame string clears.
  void Box(int top, int left, int bottom, int right, std::string_view frame, Attr attr);
  // Copies the rectangle (clipped to the screen).
  ScreenImage Save(int top, int left, int bottom, int right) const;
  // Puts back exactly what was saved, where it was saved.
  void Restore(const ScreenImage& image);

  // Row `row` as CP850 text, 80 bytes.
  std::string RowText(int row) const;
  // `len` bytes of CP850 text from (row, col).
  std::string TextAt(int row, int col, int len) const;

 private:
  std::array<std::array<Cell, kCols>, kRows> cells_;
};

}  // namespace libratex::console
