// The office's informative listings: which families and declarants each
// one takes over a range of family numbers, in number or name order, and
// the lines it prints.  The selection is one piece of code for the screen
// (printer or text file for the viewer) and for the spreadsheet export of
// libratex-tool.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/office.h"
#include "store/status.h"

namespace libratex::reports {

// The listings offered by the menu (3 and 5 are not used).
inline bool ListingExists(int option) {
  return option == 1 || option == 2 || option == 4 || option == 6 || option == 7 || option == 8;
}

// One value of a line: its text at its column, and for a figure (an
// amount, a family number) the number itself, so that a spreadsheet gets a
// number, not its text.
struct Cell {
  int col = 0;
  std::string text;  // CP850, as printed
  std::optional<double> amount;
};

// One line of a listing.  A rule is drawn across the page ("-" in a file,
// "_" on paper) and carries no cells.
struct ListingLine {
  std::vector<Cell> cells;
  bool rule = false;
  int rule_width = 0;
};

// What a listing prints: its title, the column heads, the lines in order,
// the total line (when the listing has one) and the message when nothing
// was listed.
struct Listing {
  int option = 0;
  std::string title;                    // CP850, without the blanks around it
  std::vector<std::string> heads;       // column head lines, CP850
  std::vector<std::string> head_names;  // one name per column, for spreadsheets
  std::vector<ListingLine> lines;
  std::string total;          // the total line; empty for none
  std::string empty_message;  // CP850
  long count = 0;             // lines counted by the total
  bool empty() const { return count == 0; }
};

// The range and order chosen.
struct ListingRequest {
  int option = 1;
  int from = 0;  // lowest family number taken
  int to = 999;  // highest
  bool alphabetical = false;
};

// Walks LISTA17 (and for 7 and 8 computes the returns) and gives the
// listing.  Alphabetical order sorts the lines by the declarant's name and
// digit, through the work table RENALFAB with its temporary index in the
// office directory (opened exclusively: one listing at a time in the
// office; Locked when another station is listing).
store::Status BuildListing(store::Office& office, const ListingRequest& request, Listing* listing);

// How the listing is laid out on its pages.
struct PageSetup {
  bool paper = false;  // printer: page numbers, control codes, every page headed
  int MLONG = 72;      // page length; MLONG - 14 lines a page
  std::string MFECHA;  // work date "YYYYMMDD"
};

// The listing as printed: heading, lines with a new page every MLONG - 14,
// total line.  Text files take "\n" line ends and a heading on the first
// page only; paper "\r\n", the printer's page length first and a form feed
// before each new page and at the end.
std::string RenderListing(const Listing& listing, const PageSetup& setup);

// Name of the listing's text file (LISPENDI.TXT, LISIMPRE.TXT, ...) for this
// station: the base name with the station's own tag, so that two stations
// listing in one office never show each other's lists.
std::string ListingFileName(int option);
std::string StationFileName(const std::string& base, const std::string& ext);

}  // namespace libratex::reports
