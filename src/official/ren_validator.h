// A checker of income-tax files written from the tax agency's 2017 record
// layout alone (testdata/form100-2017-fields.tsv, one row per field of the
// official sheets): the framing, each page's tags and length, each field's
// type at its position.  Tests run it on every file they write.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace libratex::official::testing {

struct LayoutField {
  int pos, len;
  std::string type;  // An, A, Num, N, Tit
};
struct LayoutPage {
  int length = 0;
  std::vector<LayoutField> fields;  // tags and mark included
};

inline std::map<int, LayoutPage> LoadForm100Layout(const std::string& tsv_path) {
  std::map<int, LayoutPage> pages;
  std::ifstream in(tsv_path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string a, b, c, d;
    row >> a >> b >> c;
    if (a == "#page") {
      pages[std::stoi(b)].length = std::stoi(c);
    } else if (!a.empty() && a[0] != '#') {
      row >> d;
      pages[std::stoi(a)].fields.push_back({std::stoi(b), std::stoi(c), d});
    }
  }
  return pages;
}

inline bool CharFits(unsigned char b, const std::string& type) {
  bool letter = (b >= 'A' && b <= 'Z') || b == ' ' || b == '\'' || b == ',' || b == '-' ||
                b == 209 || b == 199;
  if (type == "A") return letter || b == 180;
  return letter || (b >= '0' && b <= ';') || b == '&' || b == '.' || b == '_' || b == '<' ||
         b == '>' || b == '/';
}

// The auxiliary block both forms share (positions 23-328): reserved blanks,
// the language letter, the developer's tax number and the closing tag.
template <typename Fail>
void CheckAuxBlock(const std::string& file, Fail&& fail) {
  auto blanks = [&](std::size_t from, std::size_t n) {
    return file.compare(from, n, std::string(n, ' ')) == 0;
  };
  if (!blanks(22, 30)) fail(22, "reserved not blank");
  if (std::string("ECGV").find(file[52]) == std::string::npos) fail(52, "language");
  if (!blanks(53, 39)) fail(53, "reserved not blank");
  if (!blanks(96, 4)) fail(96, "reserved not blank");
  if (!(file[100] >= 'A' && file[100] <= 'Z')) fail(100, "developer's tax number");
  for (std::size_t i = 101; i < 109; ++i)
    if (file[i] < '0' || file[i] > '9') fail(i, "developer's tax number");
  if (!blanks(109, 213)) fail(109, "reserved not blank");
  if (file.compare(322, 6, "</AUX>") != 0) fail(322, "no </AUX>");
}

// Each field of page record `rec` (starting at `at` in the file) against
// its type; with `blank_filler`, the field before the closing tag must be
// blanks.
template <typename Fail>
void CheckPageFields(const std::string& rec, const LayoutPage& lp, int page, std::size_t at,
                     Fail& fail, bool blank_filler = false) {
  for (std::size_t k = 5; k + 1 < lp.fields.size(); ++k) {
    const LayoutField& f = lp.fields[k];
    const std::string v =
        rec.substr(static_cast<std::size_t>(f.pos - 1), static_cast<std::size_t>(f.len));
    const std::size_t where = at + static_cast<std::size_t>(f.pos - 1);
    const std::string what = "page " + std::to_string(page) + " field at " + std::to_string(f.pos);
    if (blank_filler && k + 2 == lp.fields.size() && v != std::string(v.size(), ' '))
      fail(where, what + ": the filler is not blank");
    if (f.type == "Num" || f.type == "Tit" || f.type == "N") {
      const std::size_t from = f.type == "N" && !v.empty() && v[0] == 'N' ? 1 : 0;
      if (v.find_first_not_of("0123456789", from) != std::string::npos)
        fail(where, what + " not a number: [" + v + "]");
    } else {
      for (char ch : v)
        if (!CharFits(static_cast<unsigned char>(ch), f.type)) {
          fail(where, what + " bad character in [" + v + "]");
          break;
        }
    }
  }
}

// The faults of `file` (empty: a valid file), each naming its position.
inline std::vector<std::string> ValidateRen(const std::string& file,
                                            const std::map<int, LayoutPage>& layout) {
  std::vector<std::string> errors;
  auto fail = [&](std::size_t at, const std::string& what) {
    errors.push_back("pos " + std::to_string(at + 1) + ": " + what);
  };
  const std::string head = "<T100020170A0000><AUX>";
  if (file.compare(0, head.size(), head) != 0) return {"no declaration start"};
  if (file.size() < 328 + 20) return {"file too short"};
  CheckAuxBlock(file, fail);
  const std::string tail = "</T100020170A0000>\r\n";
  if (file.size() < tail.size() || file.compare(file.size() - tail.size(), tail.size(), tail))
    return errors.push_back("no declaration end with CR LF"), errors;
  std::size_t at = 328, end = file.size() - tail.size();
  int last_page = 0;
  while (at < end) {
    if (file.compare(at, 5, "<T100") != 0) return fail(at, "no page tag"), errors;
    int page = std::stoi(file.substr(at + 5, 2));
    auto it = layout.find(page);
    if (it == layout.end() || file.compare(at + 7, 4, "000>") != 0)
      return fail(at, "unknown page tag"), errors;
    const LayoutPage& lp = it->second;
    char mark = file[at + 11];
    if (page < last_page) fail(at, "page " + std::to_string(page) + " out of order");
    if (page == last_page && mark != 'C') fail(at, "repeated page without the C mark");
    if (page != last_page && mark != ' ') fail(at, "first sub-page marked");
    last_page = page;
    if (at + static_cast<std::size_t>(lp.length) > end)
      return fail(at, "page " + std::to_string(page) + " runs past the end"), errors;
    std::string rec = file.substr(at, static_cast<std::size_t>(lp.length));
    char close[16];
    std::snprintf(close, sizeof close, "</T100%02d000>", page);
    if (rec.compare(rec.size() - 12, 12, close) != 0)
      fail(at + rec.size() - 12, "page " + std::to_string(page) + " not closed at its length");
    CheckPageFields(rec, lp, page, at, fail);
    at += static_cast<std::size_t>(lp.length);
  }
  return errors;
}

inline std::string Form100LayoutPath() {
  return std::string(LIBRATEX_SOURCE_DIR) + "/src/official/testdata/form100-2017-fields.tsv";
}

inline const std::map<int, LayoutPage>& Form100Layout() {
  static const auto layout = LoadForm100Layout(Form100LayoutPath());
  return layout;
}

// Every fault the validator finds in `file` fails the running test.
inline void ExpectValidRen(const std::string& file) {
  for (const auto& e : ValidateRen(file, Form100Layout())) ADD_FAILURE() << e;
}

}  // namespace libratex::official::testing
