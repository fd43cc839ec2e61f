// The computed boxes of the income-tax file pages 17 to 31: the result and
// the family deductions, the complementary data of the result, the
// deduction annexes (dwelling, donations, the application of the deduction
// sections), the regional deductions with their counterparts and the
// carry-forwards.  Each box a page table names with Calc("...") is answered
// here by a small pure function of the return.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "page/blocks.h"
#include "page/source.h"
#include "tax/finishing.h"
#include "tax/snapshot.h"

namespace libratex::official {

// One return as these pages read it.  The element blocks it gathers are
// kept for the return, so a page asking for the same block field after field
// reads the family's elements once.
class LiqView {
 public:
  LiqView(const tax::FamilySnapshot& family, const tax::DeclarationResult& result,
          const tax::ListaRecord* own, const tax::ListaRecord* family_record, int declarant);

  const tax::FamilySnapshot& family;
  const tax::DeclarationResult& result;
  const tax::ListaRecord* own;  // the return's record (the family record when joint)
  const tax::ListaRecord* family_record;
  const int declarant;  // 0: the joint return

  double Liq(int slot) const { return result.liq.A_LIQUI[slot]; }
  // The return's region: its own record's, else the family's.
  int Region() const;
  // The declarant digits whose elements the return's blocks gather: the
  // family's for the joint return, else the declarant's own.
  const std::string& Declarants() const { return declarants_; }
  // The block `query` of the official files' gatherer for this return, or
  // for the declarant list `declarants` when one is given.
  const page::Block& Block(const page::BlockQuery& query, page::Gatherer g, int subpage,
                           std::string_view declarants = {}) const;
  int Subpages(const page::BlockQuery& query, page::Gatherer g) const;

 private:
  struct Cached {
    std::string section, kinds, declarants;
    int rows;
    page::Gatherer gatherer;
    int subpage;
    page::Block block;
  };
  page::BlockContext Context(std::string_view declarants) const;
  bool HasSection(std::string_view section) const;
  std::string declarants_;
  std::string sections_;               // the two-character codes of the family's income sections
  mutable std::deque<Cached> blocks_;  // a deque: rows handed out stay put
};

// The value of the Computed box `name` of file page `file_page` (17-31) on
// sub-page `subpage`; the number 0 for a name the page does not know.
page::Value LiqPageValue(const LiqView& v, int file_page, std::string_view name, int subpage);

// Sub-pages of page 17: one per family-deduction row of the kind that has
// the most (at least one).
int Page17Subpages(const LiqView& v);

// Page 28 (the counterparts of the regional deductions) follows the
// regional page when one of its amounts is not 0.
bool Page28Wanted(const LiqView& v);

}  // namespace libratex::official
