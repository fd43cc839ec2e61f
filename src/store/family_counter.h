// The family counter: the highest family number given so far, kept in
// characters 61-63 of RENTEXTO record 1 (right-aligned, "  0" when
// delivered).  New numbers are given under that record's lock.
//
// A counter that is not a number from 0 to 998 (a damaged record, an
// edited file) is never used: the highest family number on file stands in
// for it, and the next number given writes that back.
#pragma once

#include <string>
#include <vector>

#include "store/env.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::store {

// Reads the counter from the current record of `texto` (RENTEXTO record
// 1).  `*valid` is false, and the result 0, when the three characters are
// not a number from 0 to 998 (blanks before the digits only).
int ReadFamilyCounter(const Table& texto, bool* valid);

// Writes `n` (0..998) into the counter of the current record of `texto`,
// which the caller holds locked, keeping the rest of the text.
Status WriteFamilyCounter(Table& texto, int n);

// The highest family number from 1 to 998 in `lista` (LISTA17 with its
// family index active), 0 when there is none.  Records whose number is
// impossible are passed over.
Status HighestFamilyNumber(Table& lista, int* highest);

// How many different family numbers from 1 to 998 `lista` holds.
Status CountFamilies(Table& lista, int* count);

// The check of `libratex-tool check`: a damaged counter in RENTEXTO.DBF and
// LISTA17 records whose family number is impossible (not blank and outside
// 1-998), one line each in `problems`.  Reads the tables in record order,
// trusting no index.  Tables that cannot be opened are left to the other
// checks.
Status CheckFamilyNumbers(Env* env, const std::string& dir, std::vector<std::string>* problems);

}  // namespace libratex::store
