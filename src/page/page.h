// A page as data: its fixed text and a table of boxes, each a place on the
// page, a picture and the source of its value.  One renderer draws any page
// onto a canvas; the screen, the printer, the text file and the PDF only
// show canvases.  No page writes anywhere itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "page/blocks.h"
#include "page/canvas.h"
#include "page/source.h"

namespace libratex::page {

// How a box writes its value.  Zero amounts and empty texts write nothing.
enum class Format {
  kAmount,        // the income-tax review's amount writer (VisuAmount)
  kWealthAmount,  // the wealth review's (VispaAmount)
  kRate,          // a rate as a percentage, two decimals: 0.195 -> " 19.50"
  kDecimal,       // a share or index with two decimals: "  50.00"
  kDigits,        // a whole number without decimals ("3")
  kText,          // a text as stored, or its slice [from, from + width)
  kDate,          // a dBASE date "YYYYMMDD" as dd-mm-yyyy
};

// One value of a page: row and column from 0 on the page's canvas.
struct Box {
  int row = 0;
  int col = 0;
  Format format = Format::kAmount;
  ValueSource source;
  int from = 1;   // kText: first character (1-based) of the slice shown
  int width = 0;  // kText: characters shown (0: to the end); kDigits: right-aligned in width
};

// Where a value of a gathered row comes from.
struct RowColumn {  // column c (1-based) of the row's figures
  int column;
};
struct RowText {           // the row's text, sliced by the box's from/width
  int remainder_from = 0;  // first character on the remainder row (0: the box's)
};
struct RowLabel {};     // "DECLAR", "CONYUG", "COMUN ", "HIJO n", "RESUM."
struct RowNumber {      // running number across sub-pages: (sub-page - 1) x per_subpage + row
  int per_subpage = 0;  // 0: the query's rows
};
struct RowComputed {  // a value the block's own function works out from the row
  std::string_view name;
};
using RowSource = std::variant<RowColumn, RowText, RowLabel, RowNumber, RowComputed>;

// One value of every row of a block: `line` within the row's lines, `col`
// on the page.
struct RowBox {
  int line = 0;
  int col = 0;
  Format format = Format::kAmount;
  RowSource source;
  int from = 1;   // as Box::from
  int width = 0;  // as Box::width
  // A code or a share means nothing summed: the remainder row leaves it out.
  bool summed = true;
};

// Answers the RowComputed names of a block (row: the gathered row, its
// figures already those the page shows for it) and the Computed names of
// the block's own boxes (row: nullptr).
using BlockResolver = std::function<Value(const ReturnView&, const Block&, const BlockRow* row,
                                          std::string_view name)>;

// Lays out the rows of a block from the return itself rather than from
// elements (the persons of a reduction); `taken` says how many there are.
using RowMaker = std::function<Block(const ReturnView&)>;

// A block of a page: the rows one gatherer lays out for a section, on the
// template lines [first_line, first_line + lines); the lines of a row that
// nothing was gathered into are left blank.  A block with a blank
// section is a block of totals: no rows, shown on the first sub-page only.
// A block with nothing to show on a sub-page leaves its lines blank, so the
// blocks below it keep their lines.
struct BlockDecl {
  BlockQuery query;
  Gatherer gatherer = Gatherer::kOnePage;
  // The declarants gathered on a joint return instead of the family's list
  // (empty: the family's MMENUDECLA).
  std::string_view joint_declarants;
  int first_line = 0;
  int lines = 0;
  int first_row = 0;      // page line of row 1
  int lines_per_row = 1;  // row r starts at first_row + (r - 1) x lines_per_row
  int shown_rows = 0;     // rows of the gathered matrix drawn; 0: the query's rows
  int cols_per_row = 0;   // rows side by side: row r's boxes move (r - 1) x this right
  std::vector<RowBox> row_boxes;
  std::vector<Box> boxes;       // the block's own values (its totals), drawn with it
  std::vector<Box> when_empty;  // drawn instead, on the first sub-page, when it has nothing
  BlockResolver resolve;
  // Set: the rows come from it instead of the query's gatherer, on one page.
  RowMaker make_rows;
  // Set: the block has nothing to show while this value is 0 (a section
  // flag), whatever its rows.
  std::optional<ValueSource> only_when;
};

struct PageDecl {
  std::string_view code;          // the page's code in the index ("11", "L1")
  std::string_view title;         // its name there
  int flag = 0;                   // the A_PAGINA entry that must be set; 0: always shown
  std::vector<std::string> text;  // the fixed lines, CP850
  std::vector<Box> boxes;         // drawn on the first sub-page
  Resolver resolve;               // the page's own computed values
  std::vector<BlockDecl> blocks;  // in page order
};

// The gatherers a page is drawn with: the element blocks of page/blocks.h,
// or a test's own.
struct Gatherers {
  std::function<Block(const BlockContext&, const BlockQuery&, Gatherer, int)> gather = Gather;
  std::function<int(const BlockContext&, const BlockQuery&, Gatherer)> count = CountSubpages;
};

// The text a box writes for `value` (CP850; empty for zero or no text).
std::string FormatValue(const Box& box, const Value& value);

// The declarants whose elements a page gathers for `view`: the family's
// MMENUDECLA for a joint return, else the declarant's digit.
std::string ReviewDeclarants(const ReturnView& view);

// Sub-pages `page` needs for `view`: the largest of its blocks' counts (a
// one-page block and a block of totals count 1 when they have something to
// show), at least 1.
int SubpageCount(const PageDecl& page, const ReturnView& view, const Gatherers& g = {});

// Draws sub-page `subpage` (1-based) of `page` for `view`: the fixed lines,
// the page's boxes (first sub-page only), then every block: its rows and
// totals, or its lines left blank when it has nothing on this sub-page.
// The canvas is as tall as the page and `cols` wide; a page with blocks
// loses the blank lines at its foot.
Canvas RenderSubpage(const PageDecl& page, const ReturnView& view, int subpage, int cols = 80,
                     const Gatherers& g = {});

// The first sub-page.
Canvas Render(const PageDecl& page, const ReturnView& view, int cols = 80);

}  // namespace libratex::page
