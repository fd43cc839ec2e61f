// The wealth-tax review pages of one declarant's finished return: the
// asset pages listing his records key by key, the summary page and the
// liquidation page, as page declarations over the figures of the wealth
// finishing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "page/output.h"
#include "page/page.h"
#include "tax/finishing.h"

namespace libratex::review {

// The wealth review's page menus: screen and printer ("00": every page
// with data, summary and liquidation first).
inline constexpr std::string_view kWealthScreenMenu = "1 2 3 4 5 6 7 8 9 10";
inline constexpr std::string_view kWealthPrinterMenu = "9 102 3 4 5 6 7 8 1 00";

// One figure of the wealth review by its name (MTOTBIE, MBASLIQ, MCUOIRP,
// MPATGENER...): the finishing's values, the declarant's complementary
// data, or the income-tax figures the joint limit read (the declarant's
// own return, the joint one when the family filed jointly).
double WealthFigure(const tax::FamilySnapshot& family, const tax::WealthDeclarantResult& d,
                    std::string_view name);

// The rows of a sheet: a screenful of the review (rows 3 to 21), and a
// printed sheet (a page of 66 lines less the margins and the heading).
inline constexpr int kWealthScreenRows = 19;
inline constexpr int kWealthPaperRows = 56;

// Form page `n` (1 to 10) of the declarant's return cut into sheets of at
// most `rows` lines: an asset key that does not fit goes on in the next
// sheet under "Continuación" with its title and column heading again; the
// liquidation repeats its last figure at the top of the next sheet.  Page 1
// is the identification alone.
std::vector<page::PageDecl> WealthSheets(const tax::FamilySnapshot& family,
                                         const tax::WealthDeclarantResult& d, int n, int rows);
// The page in one piece.
page::PageDecl WealthPage(const tax::FamilySnapshot& family, const tax::WealthDeclarantResult& d,
                          int n);

// Whether a rendered sheet goes on with the key the sheet before it left.
bool StartsContinuation(const page::PrintedPage& sheet);

// Whether form page `n` has data (A_PAGINAPA; pages 1, 9 and 10 always).
bool WealthPageHasData(const tax::WealthDeclarantResult& d, int n);

// The heading: "PATRIMONIO : 021/ 1.- DECLAR. name".
std::string WealthHeading(const tax::FamilySnapshot& family, int declarant);

// The sheets of a run: "00" every page with data in the printer's order
// (9, 10, 2 ... 8), "9 " the summary and the liquidation, else the page;
// the sheets after a page's first are headed "/2", "/3"...
std::vector<page::PrintedPage> RenderWealthRun(const tax::FamilySnapshot& family,
                                               const tax::WealthDeclarantResult& d,
                                               std::string_view typed,
                                               int sheet_rows = kWealthPaperRows);

}  // namespace libratex::review
