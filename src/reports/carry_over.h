// Starting the new tax year from last year's tables: every family of
// LISTA16 comes over with its cover data and its results cleared, and of
// RENTA16 the real-estate elements, the bank accounts and the wealth items
// that had a value, last year's value kept as the previous year's.
//
// Last year's files are only read.  The new tables are built beside the
// office's under temporary names and swapped in only when complete; the old
// ones stay as the newest backup generation (.DB1, .DB2, .DB3).  Whatever
// fails on the way, the office is left exactly as it was.
#pragma once

#include <string>

#include "base/tax_year.h"
#include "store/env.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::reports {

// Last year's tables.
inline constexpr char kLista16Dbf[] = "LISTA16.DBF";
inline constexpr char kRenta16Dbf[] = "RENTA16.DBF";

// The directory of last year's installation named by MMEMDIRANT: an absolute
// path as it is, otherwise beside the office directory (under its parent).
std::string LastYearDir(const std::string& office_dir, const std::string& mmemdirant);

// What the carry-over brought.
struct CarryOverResult {
  long families = 0;  // LISTA17 records (families and declarants)
  long elements = 0;  // RENTA17 records
  int highest = 0;    // highest family number, now in the family counter
};

// Whether a RENTA16 record comes over: a real-estate element, a bank
// account, or a wealth item of another key with a value.
bool CarriedElement(const store::Table& renta16);

// The rules of a carried family record, applied to the current record of
// the new table (written by the next Flush).  A carried element keeps its
// descriptive columns (real estate: 2 to 7, 20 and 21) and 31 to 35, its
// value moves to last year's, and every other amount is 0; real estate
// alone keeps its section.
store::Status ClearFamilyRecord(store::Table& lista, const TaxYearParams& year);

// The carry-over.  Precondition: the caller holds the office to itself
// (RENTEXTO.DBF open exclusively as `texto`, the other tables closed), so no
// station is in.  `texto` gets the new family counter.  NotFound names a
// missing file of last year; BadStructure one that lacks the fields the
// carry-over needs; any other error leaves every file of the office as it
// was.
store::Status CarryOver(store::Env* env, const std::string& office_dir,
                        const std::string& last_year_dir, const TaxYearParams& year,
                        store::Table& texto, CarryOverResult* result);

}  // namespace libratex::reports
