/*
 * Builds index keys from family, declarant and section numbers and walks LISTA17 and RENTA17 with
 * Seek, Skip and Locate. Each walk stops as soon as the current record's own fields leave the
 * requested scope. The functions leave the table where they stopped, so callers read fields from
 * it afterwards and a later call starts from there. SeekFamily, NextInFamily, SeekDeclarant and
 * both list builders reset their out-parameter first, so an error from the table leaves it false
 * or empty.
 */
#include "store/navigation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/text.h"
#include "store/fields.h"

namespace libratex::store {
namespace {

// Section codes take part in keys and comparisons at two characters.
std::string PaddedSection(std::string_view section) { return Pad(section, 2); }

int Int(const Table& t, const NumberField& field) {
  // Rounds to the nearest integer before narrowing, rather than truncating the numeric field's
  // value.
  return static_cast<int>(std::lround(t.GetNumber(field)));
}

}  // namespace

std::string FamilyKey(int family) {
  std::string digits = std::to_string(family);
  // More than three digits keeps only the last three: 1234 gives "234".
  if (digits.size() >= 3) return digits.substr(digits.size() - 3);
  return std::string(3 - digits.size(), ' ') + digits;
}

std::string SectionKey(int family, int declarant, std::string_view section) {
  // The declarant takes exactly one character, `'0' + declarant`, so only 0 to 9 map to digits.
  // Family 12, declarant 1 gives " 121" before the section.
  return FamilyKey(family) + static_cast<char>('0' + declarant) + PaddedSection(section);
}

std::string SectionScope(int family, int declarant, std::string_view section) {
  // Trailing blanks go, so " 121A " becomes " 121A" while "AB" sections keep both characters.
  return std::string(TrimRight(SectionKey(family, declarant, section)));
}

Status SeekFamily(Table& lista, int family, bool* found) {
  *found = false;
  // The three-character key finds the first record of the family. Found is also confirmed against
  // RENTANUM, so a record of another family never counts as a match.
  LIBRATEX_RETURN_IF_ERROR(lista.Seek(FamilyKey(family)));
  *found = lista.Found() && Int(lista, lista::RENTANUM) == family;
  return Status::OK();
}

Status NextInFamily(Table& lista, int family, bool* more) {
  *more = false;
  LIBRATEX_RETURN_IF_ERROR(lista.Skip(1));
  *more = !lista.Eof() && Int(lista, lista::RENTANUM) == family;
  return Status::OK();
}

Status SeekDeclarant(Table& lista, int family, int declarant, bool* found) {
  *found = false;
  bool family_found = false;
  LIBRATEX_RETURN_IF_ERROR(SeekFamily(lista, family, &family_found));
  if (!family_found) return Status::OK();
  // Searches forward from the family record and stops once RENTANUM changes. Declarant 0 matches
  // the family record itself.
  LIBRATEX_RETURN_IF_ERROR(
      lista.Locate([declarant](const Table& t) { return Int(t, lista::DECLANUM) == declarant; },
                   [family](const Table& t) { return Int(t, lista::RENTANUM) == family; }));
  *found = lista.Found();
  return Status::OK();
}

Status FamilyRecords(Table& lista, int family, std::vector<uint32_t>* recnos) {
  recnos->clear();
  bool more = false;
  LIBRATEX_RETURN_IF_ERROR(SeekFamily(lista, family, &more));
  while (more) {
    recnos->push_back(lista.RecNo());
    LIBRATEX_RETURN_IF_ERROR(NextInFamily(lista, family, &more));
  }
  return Status::OK();
}

Status SeekSection(Table& renta, int family, int declarant, std::string_view section, bool* found) {
  // `*found` is written only after a successful seek; on error it keeps the caller's value.
  LIBRATEX_RETURN_IF_ERROR(renta.Seek(SectionKey(family, declarant, section)));
  *found = renta.Found();
  return Status::OK();
}

bool InSection(const Table& renta, int family, int declarant, std::string_view section) {
  if (renta.Eof()) return false;
  return Int(renta, renta::RENTANUM) == family && Int(renta, renta::DECLANUM) == declarant &&
         renta.GetString(renta::APARTADO) == PaddedSection(section);
}

Status SectionElements(Table& renta, int family, int declarant, std::string_view section,
                       std::vector<uint32_t>* recnos) {
  recnos->clear();
  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(SeekSection(renta, family, declarant, section, &found));
  // Without `found`, an unsuccessful seek could leave the table on an unrelated record. The loop
  // also stops at the first record outside the section or at EOF.
  while (found && InSection(renta, family, declarant, section)) {
    recnos->push_back(renta.RecNo());
    LIBRATEX_RETURN_IF_ERROR(renta.Skip(1));
  }
  return Status::OK();
}

Status NextElementNumber(Table& renta, int family, int declarant, std::string_view section,
                         int* number) {
  int highest = 0;
  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(SeekSection(renta, family, declarant, section, &found));
  while (found && InSection(renta, family, declarant, section)) {
    // Takes the maximum rather than counting, so gaps are skipped. Elements 1, 2 and 5 give 6, and
    // an empty section gives 1.
    highest = std::max(highest, Int(renta, renta::ELEMENTO));
    LIBRATEX_RETURN_IF_ERROR(renta.Skip(1));
  }
  *number = highest + 1;
  return Status::OK();
}

}  // namespace libratex::store
