// The computation at the heart of finishing a family's income-tax returns:
// each declarant's return in two passes, then the family's joint return,
// with the result fields that are stored on the LISTA17 records.  No
// screens: the finishing screens, the command-line tool and the benchmark
// all call this.
#pragma once

#include <string>
#include <vector>

#include "store/status.h"
#include "store/table.h"
#include "tax/params.h"
#include "tax/snapshot.h"
#include "tax/vectors.h"
#include "tax/wealth.h"

namespace libratex::tax {

// One field stored on a LISTA17 record: text for character fields, number
// otherwise.
struct StoredField {
  const char* name;
  bool isText;
  std::string text;
  double number = 0;
};

// One computed return.
struct DeclarationResult {
  int DECLANUM = 0;        // the record it is stored on; 0 for the joint return
  std::string declarants;  // the declarant string computed ("1", or "12" joint)
  bool joint = false;
  Liquidation liq;   // the vectors as the liquidation left them
  double quota = 0;  // slot 220 - slot 143: to pay if positive
  // Fields stored after the base stage, then after the liquidation (the
  // joint return adds CUOTAEFE), in the order they are written.
  std::vector<StoredField> baseFields;
  std::vector<StoredField> liquidationFields;
};

// A family's finished income-tax computation.
struct FinishResult {
  int RENTANUM = 0;
  // Individual returns in declarant-string order, then the joint one.
  std::vector<DeclarationResult> declarations;
  double MTOTCUO = 0;            // sum of the individual quotas
  bool hasJoint = false;         // a joint return was computed
  bool showsTotals = false;      // spouse who files, or children: the totals line
  bool childNotObliged = false;  // a child declarant is not obliged to declare
  double MDIAS = 0;              // the family's DIAS over the days of the period
};

// Runs the finishing computation on `family`: the first pass (base stage of
// each declarant, its fields stored on his record), the second pass (base
// stage, the carried values, the liquidation with the stored reductions, its
// fields stored) and the joint return when the family has a filing spouse,
// or children and no spouse.  The stores go into the caller's copy of the
// family (later returns read what earlier ones stored); nothing touches a
// table.  A digit without a record is computed and its stores go nowhere.
FinishResult FinishIncomeTax(FamilySnapshot& family, const TaxYearParams& params = kParams2017);

// The same computation as the review, the printed return and the files
// show it: the welfare reductions are applied slot by slot as the base
// stage has just limited them (spouse's systems, disabled persons' systems
// and protected wealth each in its own box) instead of as the one stored
// sum.  Every base, quota and result is the finishing's.
FinishResult ReviewIncomeTax(FamilySnapshot& family, const TaxYearParams& params = kParams2017);

// Writes every result field of `result` to its record of `lista` (the open
// LISTA17): the record of each declarant, the family record for the joint
// return.  Each record is locked first (RECLOCK with `lock_seconds`, 0 to
// wait until locked; `poll` may cut the wait short) and released after.  A
// declarant without a record is skipped.  Every value of every return is
// checked against its field first: one that does not fit (Overflow, or
// NotFound for a missing field) refuses the family with nothing written.
// Otherwise stops at the first failure (a lock not obtained, a write error)
// and returns it with file, record and field; records written before it stay.
store::Status StoreFinishResults(store::Table& lista, const FinishResult& result,
                                 double lock_seconds = 0, const store::KeyPoll& poll = {});

// One declarant's finished wealth-tax return (there is no joint one).
struct WealthDeclarantResult {
  int DECLANUM = 0;    // the record it is stored on
  std::string digits;  // the declarant computed ("1")
  Liquidation liq;     // A_LIQUIPAT, A_CLAVE, A_PAGINAPA as F_REDCALPA left them
  // The first pass's values with the second pass's quota to pay (MCUOING)
  // and obligation (MOBLDEC) over them.
  WealthValues values;
  char PATOBLIG = '-';  // obliged after both passes
  // BASEPAT, PATOBLIG, CUOTAPAT, IMPOPAT and PATIMPRES, in write order.
  std::vector<StoredField> fields;
};

// A family's finished wealth-tax computation.
struct WealthFinishResult {
  int RENTANUM = 0;
  std::vector<WealthDeclarantResult> declarants;  // in declarant-string order
  // The sums over the declarants stored on the family record.
  double BASEPAT = 0, CUOTAPAT = 0, IMPOPAT = 0;
  double MTOTCUO = 0;  // sum of the quotas to pay
  // BASEPAT, CUOTAPAT and IMPOPAT of the family record.  Its PATIMPRES is
  // the store's to set (StoreWealthResults).
  std::vector<StoredField> familyFields;
};

// Runs the wealth finishing on `family` after the income finishing `income`
// of the same run (FinishIncomeTax on the same copy): the first pass (each
// declarant's F_REDCALPA, his bases, full quota and obligation stored on his
// record, their sums on the family record), then the second (the bases and
// quota taken back from his record, F_PATINGRE in his own region with the
// income figures of `income`: his own return's, or the joint return's when
// the family record's choice ELEDECLAR is "C"; an obligation it finds is
// stored).  Like FinishIncomeTax it stores only into the caller's copy.
WealthFinishResult FinishWealthTax(FamilySnapshot& family, const FinishResult& income,
                                   const TaxYearParams& params = kParams2017);

// Checks every value of `result` against its field of `lista`, as
// StoreFinishResults does before writing; the failure names the record.
// The tool checks both results before it stores either.
store::Status CheckWealthResults(store::Table& lista, const WealthFinishResult& result);

// Writes `result` to `lista` all or nothing, like StoreFinishResults: every
// value checked first; the family record's PATIMPRES set to "  " (computed,
// not finished) before the first declarant is written, each declarant's
// fields under his record's lock (one held elsewhere stops the store with
// Locked, never skipped; a digit without a record is), and last the sums on
// the family record with its PATIMPRES put back to "- " when the wealth
// return was finished before (starting "-" or "+"; the new results are not
// printed), else left "  ".
store::Status StoreWealthResults(store::Table& lista, const WealthFinishResult& result,
                                 double lock_seconds = 0, const store::KeyPoll& poll = {});

}  // namespace libratex::tax
