// The computed boxes of the income-tax file pages 17 to 31: the result and
// the family deductions, the complementary data of the result, the
// deduction annexes (dwelling, donations, the application of the deduction
// sections), the regional deductions with their counterparts and the
// carry-forwards.  Each box a page table names with Calc("...") is answered
// here by a small pure function of the return.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "official/file_page.h"
#include "page/blocks.h"
#include "page/source.h"
#include "tax/finishing.h"
#include "tax/snapshot.h"

namespace libratex::official {

// The family's income elements in the gatherers' order
// (page::OrderedElements), sorted when a block first needs them.  One per
// file, shared by its income and liquidation pages: the family is sorted
// once.
class ElementOrder {
 public:
  explicit ElementOrder(const tax::FamilySnapshot& family) : family_(&family) {}
  const tax::FamilySnapshot& Family() const { return *family_; }
  const std::vector<const tax::ElementRecord*>& Elements() const;
  // Whether an element belongs to `section` (two characters, or a
  // one-character prefix; any other text may have elements): most families
  // have none of most sections, and their blocks are all alike.
  bool MayHave(std::string_view section) const;

 private:
  const tax::FamilySnapshot* family_;
  mutable std::vector<const tax::ElementRecord*> ordered_;
  // The sections of the ordered elements as two-byte keys, each once, in order.
  mutable std::vector<unsigned> sections_;
  mutable bool ready_ = false;
};

// One return as these pages read it.  The element blocks it gathers are
// kept for the return, so a page asking for the same block field after field
// reads the family's elements once.
class LiqView {
 public:
  // `order`, when given, is the file's (for `family`) and outlives the view.
  LiqView(const tax::FamilySnapshot& family, const tax::DeclarationResult& result,
          const tax::ListaRecord* own, const tax::ListaRecord* family_record, int declarant,
          const ElementOrder* order = nullptr);
  LiqView(LiqView&&) noexcept;
  ~LiqView();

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

  // What several boxes of the return share (the apportioning, a
  // carry-forward person's years, page 18's result), worked out on first
  // use and kept for the return.
  struct Memo;
  Memo& Shared() const;

 private:
  struct Cached {
    uint64_t key;  // BlockKey, 0 when the query does not pack
    std::string section, kinds, declarants;
    int rows;
    page::Gatherer gatherer;
    int subpage;
    page::Block block;
  };
  page::BlockContext Context(std::string_view declarants) const;
  std::string declarants_;
  mutable std::deque<Cached> blocks_;  // a deque: rows handed out stay put
  // The return's elements by section, ordered once for all its blocks:
  // the file's order when one was given, else the view's own.
  const ElementOrder* order_;
  ElementOrder own_order_;
  const ElementOrder& Order() const { return order_ != nullptr ? *order_ : own_order_; }
  // The blocks asked for by a query that packs, by its key: a short list
  // to scan, apart from the blocks themselves.
  mutable std::vector<std::pair<uint64_t, const page::Block*>> by_key_;
  mutable std::unique_ptr<Memo> memo_;
};

// The value of the Computed box `name` of file page `file_page` (see
// LiqPageAnswers) on
// sub-page `subpage`; the number 0 for a name the page does not know.
page::Value LiqPageValue(const LiqView& v, int file_page, std::string_view name, int subpage);

// The code the Computed box `name` of file page `file_page` is bound to
// (see BoxCode), or 0; only for names LiqPageAnswers.
BoxCode BindLiqBox(int file_page, std::string_view name);

// The box bound to `code`: what LiqPageValue gives for the name the code
// was bound from.
page::Value LiqBox(const LiqView& v, int file_page, BoxCode code, int subpage);

// The declarant's bank account (key "BA" of his asset records, or of the
// couple's shared ones), or null; the joint return uses the first
// declarant's.
const tax::ElementRecord* OfficialBankAccount(const tax::FamilySnapshot& family, int declarant);

// The DC element that gives the return its complementary-return reason
// (text character 33): the declarant's first with one, else the couple's
// shared one; null when no DC element has a reason.
const tax::ElementRecord* ComplementaryElement(const tax::FamilySnapshot& family, int declarant);

// The result of the return (slot 220) with the other spouse's stored CUOTA
// when one spouse suspends his payment (0 when that turns its sign);
// `stored_when_complementary`: a complementary return (slot 143 not 0)
// gives its stored CUOTA instead.
double OfficialResult(const tax::FamilySnapshot& family, const tax::DeclarationResult& result,
                      const tax::ListaRecord* own, const tax::ListaRecord* family_record,
                      int declarant, bool stored_when_complementary);

// Whether the Computed box `name` of file page `file_page` is answered by
// LiqPageValue: page 01's dwellings, the welfare rows by person of pages 14
// and 15 ("pp."), and every box of pages 17 to 31.
bool LiqPageAnswers(int file_page, std::string_view name);

// Sub-pages of page 17: one per family-deduction row of the kind that has
// the most (at least one).
int Page17Subpages(const LiqView& v);

// Sub-pages of the carry-forward pages 29 to 31: one per person of the
// block that has the most (at least one).
int CarrySubpages(const LiqView& v, int file_page);

// Page 28 (the counterparts of the regional deductions) follows the
// regional page when one of its amounts is not 0.
bool Page28Wanted(const LiqView& v);

}  // namespace libratex::official
