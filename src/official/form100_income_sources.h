// The values the income pages of the income-tax file (file pages 05 to 16)
// work out for themselves: element rows gathered from the return's sections,
// and the sums, differences and halves of the computation's slots that no
// single slot holds.  The pages name them as Computed sources.
#pragma once

#include <memory>
#include <string_view>

#include "official/file_page.h"
#include "page/source.h"
#include "tax/finishing.h"
#include "tax/snapshot.h"

namespace libratex::entry {
struct ActivityReference;  // entry/activity_yield.h
}  // namespace libratex::entry

namespace libratex::official {

// The return a page is written for.  `activities` (RENTABLA's module
// headings and product groups) names the modules of page 07 and gives the
// product-group indices of page 08; without it those lines carry the
// element's figures only.
struct IncomeReturn {
  const tax::FamilySnapshot& family;
  const tax::DeclarationResult& result;
  const entry::ActivityReference* activities = nullptr;
};

// True when file page `page` has computed values here.
bool HasIncomeSources(int page);

// The element blocks one file has gathered, kept while its pages are
// planned and read (a page reads the same block for each of its boxes, and
// its sub-page count gathers them first).  Make one per file written; never
// share it between files.  `order`, when given, is the file's family's
// elements in order (shared with its liquidation pages) and outlives the
// blocks.
class ElementOrder;  // official/form100_liq_sources.h
class IncomeBlocks;
std::shared_ptr<IncomeBlocks> NewIncomeBlocks(const ElementOrder* order = nullptr);

// The Computed value `name` of file page `page` on its sub-page `subpage`
// (1-based); 0 for a name the page does not know.  `blocks`, when given,
// keeps the file's gathered blocks between calls.
page::Value IncomeSource(int page, const IncomeReturn& r, std::string_view name, int subpage,
                         IncomeBlocks* blocks = nullptr);

// The code `name` of file page `page` is bound to (see BoxCode), or 0.
BoxCode BindIncomeBox(int page, std::string_view name);

// The box bound to `code` on file page `page`: what IncomeSource gives for
// the name the code was bound from.
page::Value IncomeBox(int page, BoxCode code, const IncomeReturn& r, int subpage,
                      IncomeBlocks* blocks = nullptr);

// The sub-pages file page `page` needs for its element blocks: the largest
// count of its blocks, and at least one.  `blocks` as for IncomeSource.
int IncomeSubpages(int page, const IncomeReturn& r, IncomeBlocks* blocks = nullptr);

}  // namespace libratex::official
