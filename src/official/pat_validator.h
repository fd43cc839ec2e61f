// A checker of wealth-tax files (testdata/form714-2017-fields.tsv, one row
// per field of every page, tags and mark included): the framing, each
// page's tags, order and length, each field's type at its position and the
// blank filler before each closing tag.  Tests run it on every .PAT file
// they write.
#pragma once

#include <string>
#include <vector>

#include "official/ren_validator.h"

namespace libratex::official::testing {

inline std::string Form714LayoutPath() {
  return std::string(LIBRATEX_SOURCE_DIR) + "/src/official/testdata/form714-2017-fields.tsv";
}

inline const std::map<int, LayoutPage>& Form714Layout() {
  static const auto layout = LoadForm100Layout(Form714LayoutPath());
  return layout;
}

// The faults of `file` (empty: a valid file), each naming its position.
inline std::vector<std::string> ValidatePat(const std::string& file,
                                            const std::map<int, LayoutPage>& layout) {
  std::vector<std::string> errors;
  auto fail = [&](std::size_t at, const std::string& what) {
    errors.push_back("pos " + std::to_string(at + 1) + ": " + what);
  };
  const std::string head = "<T714020170A0000><AUX>";
  if (file.compare(0, head.size(), head) != 0) return {"no declaration start"};
  if (file.size() < 328 + 18) return {"file too short"};
  CheckAuxBlock(file, fail);
  const std::string tail = "</T714020170A0000>";  // and no line end
  if (file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
    return errors.push_back("no declaration end (or a line end after it)"), errors;
  std::size_t at = 328, end = file.size() - tail.size();
  int last_page = 0;
  while (at < end) {
    if (file.compare(at, 5, "<T714") != 0) return fail(at, "no page tag"), errors;
    const int page = std::stoi(file.substr(at + 5, 2));
    auto it = layout.find(page);
    if (it == layout.end() || file.compare(at + 7, 4, "000>") != 0)
      return fail(at, "unknown page tag"), errors;
    const LayoutPage& lp = it->second;
    const char mark = file[at + 11];
    if (last_page == 0 && page != 1) fail(at, "the first page is not page 01");
    if (page < last_page) fail(at, "page " + std::to_string(page) + " out of order");
    if (page == last_page && mark != 'C') fail(at, "repeated page without the C mark");
    if (page != last_page && mark != ' ') fail(at, "first sub-page marked");
    last_page = page;
    if (at + static_cast<std::size_t>(lp.length) > end)
      return fail(at, "page " + std::to_string(page) + " runs past the end"), errors;
    const std::string rec = file.substr(at, static_cast<std::size_t>(lp.length));
    char close[16];
    std::snprintf(close, sizeof close, "</T714%02d000>", page);
    if (rec.compare(rec.size() - 12, 12, close) != 0)
      fail(at + rec.size() - 12, "page " + std::to_string(page) + " not closed at its length");
    CheckPageFields(rec, lp, page, at, fail, true);
    at += static_cast<std::size_t>(lp.length);
  }
  if (last_page != 11) fail(end, "the payment page (11) is not the last");
  return errors;
}

}  // namespace libratex::official::testing
