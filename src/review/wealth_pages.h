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

// The page of form page `n` (1 to 10) of the declarant's return; its rows
// grow with his records.  Page 1 is the identification alone.
page::PageDecl WealthPage(const tax::FamilySnapshot& family, const tax::WealthDeclarantResult& d,
                          int n);

// Whether form page `n` has data (A_PAGINAPA; pages 1, 9 and 10 always).
bool WealthPageHasData(const tax::WealthDeclarantResult& d, int n);

// The heading: "PATRIMONIO : 021/ 1.- DECLAR. name".
std::string WealthHeading(const tax::FamilySnapshot& family, int declarant);

// The pages of a run: "00" every page with data in the printer's order
// (9, 10, 2 ... 8), "9 " the summary and the liquidation, else the page.
std::vector<page::PrintedPage> RenderWealthRun(const tax::FamilySnapshot& family,
                                               const tax::WealthDeclarantResult& d,
                                               std::string_view typed);

}  // namespace libratex::review
