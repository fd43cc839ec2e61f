/*
 * Exports a Listing either as CSV text or as an .xlsx workbook. Both paths go through Rows, which
 * flattens the listing into a row of head names, one row for each line that is not a rule, and a
 * final total row. Along the way CP850 text becomes UTF-8 and amounts stay numbers. ListingCsv
 * writes numbers with NumberText, quotes text with CsvField and ends each row with CRLF.
 * WriteListingXlsx writes one sheet through libxlsxwriter, named after the listing option.
 */
#include "reports/spreadsheet.h"

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/cp850.h"
#include "base/text.h"

namespace libratex::reports {
namespace {

// A cell as a spreadsheet takes it: text or a number.
struct SheetCell {
  std::string text;  // UTF-8
  bool is_number = false;
  double number = 0;
};

// The rows of the listing: the heads, each line that is not a rule, the total.
std::vector<std::vector<SheetCell>> Rows(const Listing& listing) {
  std::vector<std::vector<SheetCell>> rows;
  std::vector<SheetCell> heads;
  for (const std::string& h : listing.head_names) heads.push_back({Utf8FromCp850(h)});
  rows.push_back(std::move(heads));
  for (const ListingLine& line : listing.lines) {
    if (line.rule) continue;
    std::vector<SheetCell> row;
    for (const Cell& c : line.cells) {
      if (c.amount) {
        row.push_back({"", true, *c.amount});
      } else {
        std::string t(Trim(c.text));
        // Frame characters of the printed columns are not data.
        for (char& ch : t)
          if (ch == '\xB3') ch = ' ';
        row.push_back({Utf8FromCp850(Trim(t))});
      }
    }
    rows.push_back(std::move(row));
  }
  if (!listing.total.empty()) {
    std::string text(Trim(listing.total));
    // The total row holds the count as a number, then the total's text after its first blank. For
    // example, "  12 FAMILIAS" trims to "12 FAMILIAS", and the blank at index 2 leaves "FAMILIAS".
    // With no blank, the whole text is kept.
    const std::size_t blank = text.find(' ');
    rows.push_back({{"", true, static_cast<double>(listing.count)},
                    {Utf8FromCp850(Trim(text.substr(blank == std::string::npos ? 0 : blank)))}});
  }
  return rows;
}

std::string NumberText(double v) {
  char buf[64];
  // Whole values below 1e15 are written without decimals, so 1500 gives "1500", while 12.5 gives
  // "12.50".
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string CsvField(const std::string& s) {
  // Text is quoted only when it contains a comma, a quote, CR or LF, and each quote inside is
  // doubled, so a"b becomes "a""b".
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string ListingCsv(const Listing& listing) {
  std::string out;
  for (const auto& row : Rows(listing)) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += ',';
      out += row[i].is_number ? NumberText(row[i].number) : CsvField(row[i].text);
    }
    out += "\r\n";
  }
  return out;
}

bool WriteListingXlsx(const Listing& listing, const std::string& path, std::string* error) {
  lxw_workbook* book = workbook_new(path.c_str());
  if (book == nullptr) {
    *error = "no se puede crear " + path;
    return false;
  }
  std::string name = "Listado " + std::to_string(listing.option);
  lxw_worksheet* sheet = workbook_add_worksheet(book, name.c_str());
  lxw_format* amount = workbook_add_format(book);
  format_set_num_format(amount, "#,##0.00");
  lxw_format* whole = workbook_add_format(book);
  format_set_num_format(whole, "0");
  lxw_row_t r = 0;
  for (const auto& row : Rows(listing)) {
    lxw_col_t c = 0;
    for (const SheetCell& cell : row) {
      if (cell.is_number) {
        // Whole numbers take the "0" format and the rest take "#,##0.00". Empty text cells are
        // skipped but still move to the next column.
        worksheet_write_number(sheet, r, c, cell.number,
                               cell.number == std::floor(cell.number) ? whole : amount);
      } else if (!cell.text.empty()) {
        worksheet_write_string(sheet, r, c, cell.text.c_str(), nullptr);
      }
      ++c;
    }
    ++r;
  }
  // Closing the workbook writes the file, and its error is turned into the message returned
  // through error.
  const lxw_error e = workbook_close(book);
  if (e != LXW_NO_ERROR) {
    *error = std::string("no se puede escribir ") + path + ": " + lxw_strerror(e);
    return false;
  }
  return true;
}

}  // namespace libratex::reports
