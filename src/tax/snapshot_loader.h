// Fills a FamilySnapshot from the open tables: this year's LISTA17 / RENTA17
// or, for the year-on-year comparison, last year's LISTA16 / RENTA16 (same
// layouts).
#pragma once

#include "store/status.h"
#include "store/table.h"
#include "tax/snapshot.h"

namespace libratex::tax {

// Reads family `family` into `*out` (replacing its contents): its LISTA17
// records (active order LISTA17.NDX) with every field in table order, and
// its RENTA17 records (active order RENTA17.NDX) in index order.  Moves the
// record pointers of both tables; deleted records are not read.  NotFound
// when the family has no family record; a family with no elements loads
// with an empty element list.  MMENUDECLA is derived from the records read.
store::Status LoadFamily(store::Table& lista, store::Table& renta, int family, FamilySnapshot* out);

// Reads the current RENTA17 record into `*out`.
void ReadElement(const store::Table& renta, ElementRecord* out);

// Reads the current LISTA17 record into `*out`.
void ReadListaRecord(const store::Table& lista, ListaRecord* out);

}  // namespace libratex::tax
