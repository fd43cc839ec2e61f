// A page as data: its fixed text and a table of boxes, each a place on the
// page, a picture and the source of its value.  One renderer draws any page
// onto a canvas; the screen, the printer, the text file and the PDF only
// show canvases.  No page writes anywhere itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

struct PageDecl {
  std::string_view code;          // the page's code in the index ("11", "L1")
  std::string_view title;         // its name there
  int flag = 0;                   // the A_PAGINA entry that must be set; 0: always shown
  std::vector<std::string> text;  // the fixed lines, CP850
  std::vector<Box> boxes;
  Resolver resolve;  // the page's own computed values
};

// The text a box writes for `value` (CP850; empty for zero or no text).
std::string FormatValue(const Box& box, const Value& value);

// Draws `page` for `view`: the fixed lines, then every box over them.  The
// canvas is as tall as the page and `cols` wide.
Canvas Render(const PageDecl& page, const ReturnView& view, int cols = 80);

}  // namespace libratex::page
