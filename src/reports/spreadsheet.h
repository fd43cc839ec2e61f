// A listing for spreadsheets: one row per line of the listing (a first row
// naming the columns, the total last), text in UTF-8 and figures as numbers.
#pragma once

#include <string>

#include "reports/listings.h"

namespace libratex::reports {

// Comma-separated values in UTF-8; a value holding a comma, a quote or a
// line end goes between quotes, with its quotes doubled.
std::string ListingCsv(const Listing& listing);

// An Excel workbook at `path` with one sheet named after the listing.
// False (and `error` said in Spanish) when it cannot be written.
bool WriteListingXlsx(const Listing& listing, const std::string& path, std::string* error);

}  // namespace libratex::reports
