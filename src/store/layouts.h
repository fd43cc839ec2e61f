// Record layouts of the office's permanent tables and the key expressions of
// their indexes, declared once as data.  The delivered reserve tables, the
// fixture offices of the tests and the file preparation all build from these
// declarations, so a table on disk and the code that reads it by position can
// never disagree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace libratex::store {

// One column of a table layout, in dBASE terms.
struct LayoutField {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // 'C' text, 'N' number, 'D' date, 'L' logical
  int length = 1;    // bytes in the record
  int decimals = 0;  // 'N' only
};

// One index file of a table: its file name and the key expression it stores.
struct LayoutIndex {
  std::string file;        // e.g. "RENTA17.NDX"
  std::string expression;  // dBASE key expression
};

// A table's file name (without extension), its columns in record order and
// its indexes in opening order (the first is the active order).
struct TableLayout {
  std::string name;
  std::vector<LayoutField> fields;
  std::vector<LayoutIndex> indexes;

  // 1-based position of the named column, or nullopt.
  std::optional<int> Position(std::string_view field) const;
  // Bytes of one record, the deletion flag included.
  int RecordLength() const;
};

// Families and declarants: more than 256 columns, the positional blocks at
// the places the cover screens address them.
const TableLayout& Lista17Layout();
// Elements and wealth items: VALORk is column 10 + k (k = 1..70).
const TableLayout& Renta17Layout();
// Screen texts; also carries the office's semaphore records 1, 12 and 16.
const TableLayout& RentextoLayout();
// Reference tables: kind in the first character of CLAVE, texts in columns 4
// to 10, numbers from column 11.
const TableLayout& RentablaLayout();

// The four permanent tables in slot order (2 RENTEXTO, 3 RENTA17, 4 RENTABLA,
// 5 LISTA17).
std::vector<const TableLayout*> PermanentLayouts();

// Column count below which a LISTA17.DBF is an older structure that the
// start-up sets aside.
inline constexpr int kLista17MinimumFields = 256;

// Key expressions shared by the navigation helpers and the index files.
inline constexpr std::string_view kLista17Key = "str(RENTANUM,3)+str(DECLANUM,1)";
inline constexpr std::string_view kRenta17Key = "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO";
inline constexpr std::string_view kImpre17Key = "str(RENTANUM,3)+APARTADO+str(DECLANUM,1)";
inline constexpr std::string_view kPatri17Key = "str(RENTANUM,3)+str(DECLANUM,1)+CLAVE";
inline constexpr std::string_view kRentextoKey = "CLAVE";

// Number of numeric element columns VALOR1..VALOR70 and the column number of
// VALOR1 (field 11).
inline constexpr int kElementColumns = 70;
inline constexpr int kFirstValueField = 11;

// Bytes of RENTEXTO's TEXTO column and the byte range (0-based, length 3) of
// the family counter inside record 1.
inline constexpr int kRentextoTextWidth = 78;
inline constexpr int kFamilyCounterOffset = 60;
inline constexpr int kFamilyCounterWidth = 3;
// Physical record numbers of RENTEXTO that serve as office-wide semaphores.
inline constexpr int kFamilyCounterRecord = 1;
inline constexpr int kPrintBatchRecord = 12;
inline constexpr int kOfficeUtilitiesRecord = 16;
// Leading RENTEXTO records that belong to the office (invoice concepts,
// counter and semaphores), not to any screen; their CLAVE is blank so that no
// screen's run of records in index order ever reaches them.
inline constexpr int kOfficeRecords = 16;

}  // namespace libratex::store
