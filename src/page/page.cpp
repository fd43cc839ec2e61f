#include "page/page.h"

#include <cmath>
#include <cstdio>

#include "base/money.h"
#include "page/picture.h"

namespace libratex::page {

std::string FormatValue(const Box& box, const Value& value) {
  switch (box.format) {
    case Format::kAmount:
      return value.isText ? std::string() : VisuAmount(value.number);
    case Format::kWealthAmount:
      return value.isText ? std::string() : VispaAmount(value.number);
    case Format::kRate:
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
      return d.substr(6, 2) + "-" + d.substr(4, 2) + "-" + d.substr(0, 4);
    }
  }
  return {};
}

Canvas Render(const PageDecl& page, const ReturnView& view, int cols) {
  Canvas canvas(static_cast<int>(page.text.size()), cols);
  for (std::size_t r = 0; r < page.text.size(); ++r)
    canvas.Put(static_cast<int>(r), 0, page.text[r]);
  for (const Box& box : page.boxes) {
    const std::string shown = FormatValue(box, Read(view, box.source, page.resolve));
    if (!shown.empty()) canvas.Put(box.row, box.col, shown);
  }
  return canvas;
}

}  // namespace libratex::page
