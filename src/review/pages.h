// The review pages of a finished return as data: each page is its fixed
// text and its boxes (page/page.h); the screen, the printer, the review
// text file and the PDF all render these same declarations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "entry/activity_yield.h"
#include "page/output.h"
#include "page/page.h"
#include "tax/finishing.h"

namespace libratex::review {

// The income-tax review pages, in the order of the page index.
const std::vector<page::PageDecl>& IncomePages();
// The page of code `code` ("1 ", "11", "L1"), or nullptr.
const page::PageDecl* FindIncomePage(std::string_view code);

// The codes the page prompt accepts: on the screen, and on the printer
// (which adds "00", all the pages with data).
inline constexpr std::string_view kScreenPageMenu = "1 3 4 5 6 7 8 9 1011121314151618192021L ";
inline constexpr std::string_view kPrinterPageMenu = "1 3 4 5 6 7 8 9 1011121314151618192021L 00";

// The form page a review code stands for: "1 " is 1, "11" is 11; 0 for
// the summary ("L ") and "00".
int FormPage(std::string_view code);

// A value of a page computed from slots of A_LIQUI: a sum and difference of
// slot numbers ("1+2+3+167+166-4"), or "N>0" (slot N when positive, else
// 0), or "N*100" read by the rate picture; the pages name their own figures
// this way (page::Computed) and this resolver answers them.
page::Value SlotExpression(const page::ReturnView& view, std::string_view name);

// A value of an element block, named the same way: terms "sN" (column N
// summed over the block's gathered rows, i.e. every element taken), "cN"
// (column N of the row; 0 for the block's own values) and slot numbers of
// A_LIQUI; "<K" at the end caps the sum at K ("s12<500").
page::Value BlockExpression(const page::ReturnView& view, const page::Block& block,
                            const page::BlockRow* row, std::string_view name);

// The review's page flags of a computed return: the liquidation's A_PAGINA
// with the flags the review raises itself (deductions of the DC and
// regional sections, gains and imputations blocks with data).
tax::Liquidation WithReviewFlags(const tax::Liquidation& liq);

// Whether review page `code` has data for the return (a page without a flag
// always has).
bool PageHasData(std::string_view code, const tax::Liquidation& liq);

// The codes a run of `typed` covers: "00" every page with data in menu
// order (never the summary), "L " the three summary pages, else the page.
std::vector<std::string> PagesOfRun(std::string_view typed, const tax::Liquidation& liq);

// The review heading MNOMBREVIS of a return: "RENTA : 012/ 0.- CONJUNTA :
// name" for the joint one, else "RENTA : 012/ 1.- DECLAR. name".
std::string IncomeHeading(const tax::FamilySnapshot& family, const tax::DeclarationResult& d);

// The printed pages of a run: every sub-page of each page, headed by the
// heading and "PAGINA " + code, the sub-pages after the first with "/" and
// their number.  `activities` (the office's RENTABLA) names the modules of
// page 6; without it they are only numbered.
std::vector<page::PrintedPage> RenderIncomeRun(
    const tax::FamilySnapshot& family, const tax::DeclarationResult& d,
    const std::vector<std::string>& codes, const entry::ActivityReference* activities = nullptr);

}  // namespace libratex::review

namespace libratex::review {

// The pages of a family's finished income-tax returns for the client:
// `declarant` -1 takes the family's returns (the joint one when the family
// filed jointly, else each declarant's), a digit that declarant's (0 the
// joint one).  Each return gives every page with data, then the summary.
// The family is finished first on its copy (nothing is stored).  Empty with
// `error` set (Spanish, UTF-8) when the family's returns were never
// finished or the declarant has none.
std::vector<page::PrintedPage> FamilyReviewPages(
    tax::FamilySnapshot family, int declarant, std::string* error,
    const entry::ActivityReference* activities = nullptr);

}  // namespace libratex::review
