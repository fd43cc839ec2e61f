// Year-on-year statistics of one declarant (ENTESTAD): last year's return
// worked out from last year's element table with this year's engine, beside
// this year's, line by line, with each amount's share of the year's total
// base (or of the net wealth) and the change in percent.
//
// Last year's directory is only ever read: its indexes are neither opened
// nor built there.  The station keeps its own order of last year's records
// in memory, from one reading of the table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "page/page.h"
#include "store/env.h"
#include "store/status.h"
#include "store/table.h"
#include "tax/snapshot.h"
#include "tax/vectors.h"

namespace libratex::reports {

// Last year's element table.
inline constexpr char kLastYearElements[] = "RENTA16.DBF";

// RENTA16.DBF of last year's installation, opened read-only, with the
// record numbers of each family's records kept in memory.
class LastYearElements {
 public:
  // Opens `dir`/RENTA16.DBF and reads which records belong to which family.
  // NotFound when the table is not there (last year's figures are then
  // zeros); Corruption or BadStructure naming the file when it is damaged
  // or not a table of elements.
  static store::Status Open(store::Env* env, const std::string& dir,
                            std::unique_ptr<LastYearElements>* out);

  // Last year's element and wealth records of `family` (unsorted).
  store::Status Load(int family, std::vector<tax::ElementRecord>* out);

  const std::string& Path() const { return table_->Path(); }

 private:
  std::unique_ptr<store::Table> table_;
  std::unordered_map<int, std::vector<uint32_t>> records_;
};

// `family` with last year's elements in place of this year's: the family
// and declarant records stay this year's, as the computation reads them.
tax::FamilySnapshot WithElements(const tax::FamilySnapshot& family,
                                 std::vector<tax::ElementRecord> elements);

// One year's figures of declarant `digit`: the base stage and the wealth sums
// (no liquidation), then the slots the page reads derived from them: work
// income less its reduction, the general gains' balance, the general base,
// the welfare reductions together, the general liquidable base and the
// savings gains' balance.
tax::Liquidation StatisticsFigures(const tax::FamilySnapshot& family, int digit);

// The derivation alone, on vectors already computed.
void DeriveStatisticsSlots(tax::Liquidation& liq);

// The template of the page: the RENTEXTO records under "ES", one per line
// of the page, in order.  NotFound naming RENTEXTO.DBF when the office's
// texts lack them (or have fewer than the page needs).
store::Status ReadStatisticsTemplate(store::Table& texto, std::vector<std::string>* lines);

// Lines of the template the page needs.
int StatisticsTemplateLines();

// The page as data: the template's lines as fixed text, and on each entry's
// line last year's amount (column 39), its share (51), this year's amount
// (58), its share (70) and the change (75).  This year's amounts are slots
// of the view's vectors; last year's, the shares and the changes are the
// page's computed values over `last_year` and the view's vectors.
page::PageDecl StatisticsPage(const std::vector<std::string>& template_lines,
                              const tax::Liquidation& last_year);

// "ESTADISTICA DE : " with the family number, the digit, the relation word
// and the declarant's name (CP850).
std::string StatisticsHeading(const tax::FamilySnapshot& family, int digit);

// How the page is cut into screenfuls: the screen row of the first line and
// the page's rows shown (a row may come again at the top of the next).
struct Screenful {
  int top = 3;
  std::vector<int> rows;
};
const std::vector<Screenful>& StatisticsScreenfuls();

}  // namespace libratex::reports
