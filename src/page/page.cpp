/*
 * Renders a page declaration into a canvas for one sub-page. The fixed text goes first, then the
 * page's boxes (first sub-page only), then each block, gathered through the Gatherers and drawn
 * row by row, or blanked when it has nothing on that sub-page. SubpageCount asks every block how
 * many sub-pages it fills, and FormatValue turns zero or unusable values into an empty string,
 * which Draw skips.
 */
#include "page/page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/money.h"
#include "base/text.h"
#include "page/picture.h"

namespace libratex::page {

std::string FormatValue(const Box& box, const Value& value) {
  switch (box.format) {
    case Format::kAmount:
      return value.isText ? std::string() : VisuAmount(value.number);
    case Format::kWealthAmount:
      return value.isText ? std::string() : VispaAmount(value.number);
    case Format::kRate:
      // Rates are held as fractions and shown as percentages; one whose percentage rounds to zero
      // at two decimals is left blank.
      if (value.isText || RoundTo(value.number * 100, 2) == 0) return {};
      return FormatNumber(value.number * 100, "999.99");
    case Format::kDecimal:
      if (value.isText || Round2(value.number) == 0) return {};
      return FormatNumber(value.number, "9999.99");
    case Format::kDigits: {
      if (value.isText) return value.text;
      const double r = RoundTo(value.number, 0);
      if (r == 0) return {};
      char buf[32];
      std::snprintf(buf, sizeof buf, "%*.0f", box.width, r);
      return buf;
    }
    case Format::kText: {
      if (!value.isText) return {};
      // box.from counts from 1, and a value of 0 or less reads from the start; a width of 0 or
      // less takes the rest of the text.
      const std::size_t from = static_cast<std::size_t>(box.from < 1 ? 0 : box.from - 1);
      if (from >= value.text.size()) return {};
      std::string s = box.width > 0 ? value.text.substr(from, static_cast<std::size_t>(box.width))
                                    : value.text.substr(from);
      if (s.find_first_not_of(' ') == std::string::npos) return {};
      return s;
    }
    case Format::kDate: {
      const std::string& d = value.text;
      if (!value.isText || d.size() != 8 || d.find_first_not_of("0123456789") != std::string::npos)
        return {};
      // Eight digits are read as year, month and day and shown as day-month-year, joined by
      // dashes.
      return d.substr(6, 2) + "-" + d.substr(4, 2) + "-" + d.substr(0, 4);
    }
  }
  return {};
}

std::string ReviewDeclarants(const ReturnView& view) {
  // A joint return reviews the family's declarant codes, or "0" without a family; otherwise the
  // one declarant's number as a digit, with 1 used when there is no declarant or the number is
  // outside 0 to 9.
  if (view.joint) return view.family != nullptr ? view.family->MMENUDECLA : std::string("0");
  const int d = view.declarant != nullptr ? view.declarant->DECLANUM() : 1;
  return std::string(1, static_cast<char>('0' + (d < 0 || d > 9 ? 1 : d)));
}

namespace {

bool IsTotals(const BlockDecl& b) {
  // A totals block gathers nothing, counts as one sub-page and draws only its boxes.
  return !b.make_rows && b.query.section.find_first_not_of(' ') == std::string_view::npos;
}

BlockContext ContextOf(const BlockDecl& b, const ReturnView& view, std::string& declarants) {
  declarants = view.joint && !b.joint_declarants.empty() ? std::string(b.joint_declarants)
                                                         : ReviewDeclarants(view);
  return BlockContext{view.family, declarants, view.liq, Labels::kReview};
}

struct Drawn {
  Block block;
  int count = 0;  // sub-pages the block has something on
};

Drawn GatherBlock(const BlockDecl& b, const ReturnView& view, int subpage, const Gatherers& g) {
  Drawn d;
  // A zero only_when value leaves count at 0, so the block is blanked on every sub-page.
  if (b.only_when && ReadNumber(view, *b.only_when) == 0) return d;
  if (b.make_rows) {
    d.block = b.make_rows(view);
    d.count = d.block.taken > 0 ? 1 : 0;
    return d;
  }
  if (IsTotals(b)) {
    d.count = 1;
    return d;
  }
  std::string declarants;
  const BlockContext ctx = ContextOf(b, view, declarants);
  // A one-page block is gathered once, as sub-page 1. The others are counted first and gathered
  // only when the sub-page exists, so SubpageCount's call with 0 counts without gathering.
  if (b.gatherer == Gatherer::kOnePage) {
    d.block = g.gather(ctx, b.query, b.gatherer, 1);
    d.count = d.block.taken > 0 ? 1 : 0;
  } else {
    d.count = g.count(ctx, b.query, b.gatherer);
    if (subpage >= 1 && subpage <= d.count) d.block = g.gather(ctx, b.query, b.gatherer, subpage);
  }
  return d;
}

void Draw(Canvas& canvas, const Box& box, const Value& value) {
  const std::string shown = FormatValue(box, value);
  if (!shown.empty()) canvas.Put(box.row, box.col, shown);
}

Value RowValue(const BlockDecl& b, const ReturnView& view, const Block& block, const BlockRow& row,
               int r, int subpage, const RowBox& rb, Box& as_box) {
  as_box = Box{0, rb.col, rb.format, Computed{}, rb.from, rb.width};
  if (const auto* c = std::get_if<RowColumn>(&rb.source)) return {false, {}, row.Col(c->column)};
  if (const auto* t = std::get_if<RowText>(&rb.source)) {
    // A remainder row, coded "00", may read its text from remainder_from instead of the box's own
    // start.
    if (row.code == "00" && t->remainder_from > 0) as_box.from = t->remainder_from;
    return {true, row.text, 0};
  }
  if (std::holds_alternative<RowLabel>(rb.source)) return {true, row.label, 0};
  if (const auto* n = std::get_if<RowNumber>(&rb.source)) {
    const int per = n->per_subpage > 0 ? n->per_subpage : b.query.rows;
    // Numbering runs on across sub-pages: with 5 rows per sub-page, row 2 of sub-page 3 shows 12.
    return {false, {}, static_cast<double>((subpage - 1) * per + r)};
  }
  const auto& computed = std::get<RowComputed>(rb.source);
  return b.resolve ? b.resolve(view, block, &row, computed.name) : Value{};
}

void DrawBlock(Canvas& canvas, const PageDecl& page, const BlockDecl& b, const ReturnView& view,
               const Block& block, int subpage) {
  const std::string blank(static_cast<std::size_t>(canvas.cols()), ' ');
  const int shown = IsTotals(b) ? 0 : b.shown_rows > 0 ? b.shown_rows : b.query.rows;
  for (int r = 1; r <= shown && r <= kBlockRows; ++r) {
    const BlockRow& row = block.Row(r);
    const int top = b.first_row + (r - 1) * b.lines_per_row;
    if (row.Empty()) {
      // An empty row is blanked over all its lines, covering any fixed text the page had there.
      for (int line = top; line < top + b.lines_per_row; ++line) canvas.Put(line, 0, blank);
      continue;
    }
    for (const RowBox& rb : b.row_boxes) {
      // Remainder rows draw only the boxes marked summed.
      if (!rb.summed && row.code == "00") continue;
      Box box;
      const Value v = RowValue(b, view, block, row, r, subpage, rb, box);
      box.row = top + rb.line;
      box.col += (r - 1) * b.cols_per_row;
      Draw(canvas, box, v);
    }
  }
  for (const Box& box : b.boxes) {
    const auto* computed = std::get_if<Computed>(&box.source);
    if (computed != nullptr && b.resolve)
      Draw(canvas, box, b.resolve(view, block, nullptr, computed->name));
    else
      Draw(canvas, box, Read(view, box.source, page.resolve));
  }
}

}  // namespace

int SubpageCount(const PageDecl& page, const ReturnView& view, const Gatherers& g) {
  int n = 1;
  // Starting at 1 gives a page whose blocks are all empty one sub-page.
  for (const BlockDecl& b : page.blocks) n = std::max(n, GatherBlock(b, view, 0, g).count);
  return n;
}

Canvas RenderSubpage(const PageDecl& page, const ReturnView& view, int subpage, int cols,
                     const Gatherers& g) {
  Canvas canvas(static_cast<int>(page.text.size()), cols);
  for (std::size_t r = 0; r < page.text.size(); ++r)
    canvas.Put(static_cast<int>(r), 0, page.text[r]);
  if (subpage == 1)
    for (const Box& box : page.boxes) Draw(canvas, box, Read(view, box.source, page.resolve));
  const std::string blank(static_cast<std::size_t>(cols < 0 ? 0 : cols), ' ');
  for (const BlockDecl& b : page.blocks) {
    const Drawn d = GatherBlock(b, view, subpage, g);
    // A block counted 0 fails this even on sub-page 1, so its lines are blanked and its when_empty
    // boxes drawn instead.
    if (subpage <= d.count) {
      DrawBlock(canvas, page, b, view, d.block, subpage);
      continue;
    }
    for (int line = b.first_line; line < b.first_line + b.lines; ++line) canvas.Put(line, 0, blank);
    if (subpage == 1)
      for (const Box& box : b.when_empty) Draw(canvas, box, Read(view, box.source, page.resolve));
  }
  // Pages without blocks keep every row of their fixed text.
  if (page.blocks.empty()) return canvas;
  // Blank lines keep the blocks below an empty one in place; below the
  // last line drawn there is nothing to keep.
  int rows = canvas.rows();
  while (rows > 0 && canvas.TrimmedRow(rows - 1).empty()) --rows;
  Canvas trimmed(rows, cols);
  for (int r = 0; r < rows; ++r) trimmed.Put(r, 0, canvas.Row(r));
  return trimmed;
}

Canvas Render(const PageDecl& page, const ReturnView& view, int cols) {
  // Draws only the first sub-page, with the default Gatherers.
  return RenderSubpage(page, view, 1, cols);
}

}  // namespace libratex::page
