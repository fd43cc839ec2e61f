// Moving through families, declarants and section elements the way every
// screen does it: LISTA17 in its family order (family record first, then the
// declarants), RENTA17 in the order "family(3) + declarant(1) + section(2)".
// Deleted records are invisible to all of these (the tables hide them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/status.h"
#include "store/table.h"

namespace libratex::store {

// The family number as keys hold it: right-aligned in 3 characters
// (7 -> "  7").  Precondition: 0 <= family <= 999.
std::string FamilyKey(int family);

// Key of one section of one declarant: family (3), declarant digit (1) and
// the two-character section code ("A " stays "A ", so family 12, declarant
// 1, section "A " is " 121A ").
std::string SectionKey(int family, int declarant, std::string_view section);

// The section scope as the element screens test it: like SectionKey but
// with the section's trailing blanks dropped (" 121A").
std::string SectionScope(int family, int declarant, std::string_view section);

// Positions LISTA17 (active order LISTA17.NDX) on the family record of
// `family`.  `*found` false (and the table at EOF) when the family does not
// exist.
Status SeekFamily(Table& lista, int family, bool* found);

// From anywhere in a family, moves to its next record (a declarant).
// `*more` false when the next record belongs to another family or the table
// ended.
Status NextInFamily(Table& lista, int family, bool* more);

// Positions LISTA17 on declarant `declarant` of `family` (0 is the family
// record itself), searching forward from the family record while the family
// holds.
Status SeekDeclarant(Table& lista, int family, int declarant, bool* found);

// Physical record numbers of a family's records in family order.
Status FamilyRecords(Table& lista, int family, std::vector<uint32_t>* recnos);

// Positions RENTA17 (active order RENTA17.NDX) on the first element of the
// section; `*found` false when it has none.
Status SeekSection(Table& renta, int family, int declarant, std::string_view section, bool* found);

// Whether the current RENTA17 record belongs to the section (its key starts
// with the section's scope).
bool InSection(const Table& renta, int family, int declarant, std::string_view section);

// Record numbers of the section's elements in order of addition.  Leaves
// the table positioned past them.
Status SectionElements(Table& renta, int family, int declarant, std::string_view section,
                       std::vector<uint32_t>* recnos);

// Number for a new element of the section: one more than the highest
// ELEMENTO it holds, 1 when empty.
Status NextElementNumber(Table& renta, int family, int declarant, std::string_view section,
                         int* number);

}  // namespace libratex::store
