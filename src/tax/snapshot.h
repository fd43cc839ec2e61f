// The family snapshot: everything the tax engine reads about one family, as
// plain in-memory records.  The engine never touches the tables; a loader
// (snapshot_loader.h) fills a snapshot from the open LISTA17 / RENTA17 (or
// last year's LISTA16 / RENTA16), and tests build one directly.
//
// Texts are code page 850 bytes, exactly as stored.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tax/params.h"

namespace libratex::tax {

// One field of a LISTA17 record.
struct ListaField {
  std::string name;   // upper case, as in the table
  char type = 'C';    // dBASE type: 'C', 'N', 'D', 'L'
  std::string text;   // C, D ("YYYYMMDD" or blanks), L; also N as written
  double number = 0;  // N fields
};

// A LISTA17 record (family record or declarant record) with its fields in
// table order, so that both named and positional reads work.  Its field
// names are unique, as a table's are.
class ListaRecord {
 public:
  ListaRecord() = default;

  // Appends a field; returns its 1-based position.
  int AddText(std::string name, std::string value, char type = 'C');
  int AddNumber(std::string name, double value);
  int AddDate(std::string name, const Date& d);

  // Sets a field by name, adding it when missing.
  void SetText(std::string_view name, std::string value);
  void SetNumber(std::string_view name, double value);

  // Field by name; nullptr when the record has no such field.
  const ListaField* Find(std::string_view name) const;
  // Field by 1-based position; nullptr outside the record.
  const ListaField* At(int position) const;

  // Text of a field ("" when missing).  Character fields keep their width.
  std::string Text(std::string_view name) const;
  // Number of a field (0 when missing or not numeric).
  double Number(std::string_view name) const;
  // Date of a field (empty when missing or blank).
  Date DateOf(std::string_view name) const;
  // First character of a character field, ' ' when missing or empty.
  char Char(std::string_view name) const;

  // Same reads by position.
  std::string TextAt(int position) const;
  double NumberAt(int position) const;

  int RENTANUM() const { return static_cast<int>(Number("RENTANUM")); }
  int DECLANUM() const { return static_cast<int>(Number("DECLANUM")); }

  const std::vector<ListaField>& fields() const { return fields_; }

 private:
  std::vector<ListaField> fields_;
};

inline constexpr int kElementColumns = 70;
inline constexpr int kElementTextLength = 70;

// A RENTA17 record: an income element (APARTADO non-blank) or a wealth item.
struct ElementRecord {
  int RENTANUM = 0;
  int DECLANUM = 0;             // 0: the couple's shared records
  std::string APARTADO = "  ";  // two characters; blank for wealth items
  int ELEMENTO = 0;
  std::string CLAVE = "  ";
  std::string TEXTO;  // up to 70 characters
  double VALOR = 0;
  double VALORANT = 0;
  std::array<double, kElementColumns> VALORES{};  // VALOR1..VALOR70

  // Column k (1-based, VALORk); 0 outside 1..70.
  double Col(int k) const {
    return (k < 1 || k > kElementColumns) ? 0.0 : VALORES[static_cast<std::size_t>(k - 1)];
  }
  // Sets column k; ignored outside 1..70.
  void SetCol(int k, double v) {
    if (k >= 1 && k <= kElementColumns) VALORES[static_cast<std::size_t>(k - 1)] = v;
  }
  // Character at 1-based text position `pos`; ' ' when the text is shorter.
  char TextAt(int pos) const {
    return (pos < 1 || pos > static_cast<int>(TEXTO.size()))
               ? ' '
               : TEXTO[static_cast<std::size_t>(pos - 1)];
  }
  // True for a wealth item (blank section code).
  bool IsWealth() const { return APARTADO.find_first_not_of(' ') == std::string::npos; }
};

// Everything the engine reads of one family.
struct FamilySnapshot {
  int RENTANUM = 0;
  // The family's LISTA17 records in record order: the family record
  // (DECLANUM 0) first, then the declarant records.
  std::vector<ListaRecord> lista;
  // The family's RENTA17 records.  Call SortElements() after filling so
  // they stand in RENTA17.NDX order (declarant, section, record order).
  std::vector<ElementRecord> elements;
  // Declarant digits of the family ("1", or "012" followed by the children
  // who file); a leading "0" means the couple has shared records.
  std::string MMENUDECLA;

  // The family record, or nullptr when the snapshot has none.
  const ListaRecord* FamilyRecord() const;
  // The record of declarant `d` (0 gives the family record); nullptr when
  // the family has no such declarant.
  const ListaRecord* Declarant(int d) const;
  ListaRecord* MutableDeclarant(int d);

  // Puts the elements in index order (stable: equal keys keep their order),
  // padding or cutting each section code to its two characters.
  void SortElements();
  // Index range [first, last) of declarant d's records in `elements`
  // (requires sorted elements).
  std::pair<std::size_t, std::size_t> DeclarantRange(int d) const;

  // MMENUDECLA as the family selection builds it from the family record:
  // "012" when its CONYUCLA is "+" (else "1"), then the digit n + 2 of
  // every child n (1..6) whose HIJOnCLA is "+", whether or not the child's
  // declarant record is present.
  std::string DeriveMenuDecla() const;
  // MMENUDECLA without its leading "0" (MMENUVAL).
  std::string MenuVal() const;
};

}  // namespace libratex::tax
