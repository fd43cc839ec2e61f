// The files delivered with an installation, built from readable text sources
// kept in the repository: the screen texts (RENTEXTO), the reference tables
// (RENTABLA) and the empty reserve tables (LISTA17.RES, RENTA17.RES).
//
// Screen-text source format (UTF-8; converted to code page 850):
//   @@# comment
//   @@concepts              invoice concepts, one a line:
//                           concept|vat flag|withholding flag|amount
//   @@screen CODE           screens of 18 lines each (title + 17 lines)
//   @@lines CODE            a run of any length (templates, help texts)
//   @@blank N               N empty lines inside the current block
// Every other line is one record's TEXTO, taken verbatim.  A one-character
// CODE stands for that character and a blank ("A" is "A ").  Codes keep their
// letter case: "RO" and "ro" are different screens.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/env.h"
#include "store/layouts.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::store {

// Converts UTF-8 text to code page 850 bytes.  InvalidArgument naming the
// character when it has no code page 850 form.
Status Utf8ToCp850(std::string_view utf8, std::string* out);

// One RENTEXTO record, in code page 850 bytes.
struct TextRecord {
  std::string clave;  // two bytes
  std::string texto;  // unpadded
};

// How a code's records are used.
enum class TextBlockKind { kScreen, kLines };

// A named run of records as the source declares it.
struct TextBlock {
  std::string code;  // two bytes
  TextBlockKind kind = TextBlockKind::kScreen;
  int source_line = 0;  // where it was declared, for messages
  int count = 0;        // records it contributed
};

// The parsed screen-text source: the office records first (records 1 to 16,
// blank CLAVE), then every block's records in source order.
struct TextsSource {
  std::vector<TextRecord> records;
  std::vector<TextBlock> blocks;
};

// Parses the screen-text source.  InvalidArgument naming the source line on
// a malformed directive, an unconvertible character or a bad concept line.
Status ParseTextsSource(std::string_view utf8, TextsSource* out);

// Consistency checks of the screen texts; one Spanish-free technical line per
// problem, empty when clean: screens of whole 18-record runs, lines of at
// most 78 bytes, the semaphore records outside every run, codes that exist
// with the minimum length the screens read, the family counter in record 1.
std::vector<std::string> LintTexts(const TextsSource& texts);

// Writes RENTEXTO.DBF at `path` from the parsed source.
Status WriteRentexto(Env* env, const std::string& path, const TextsSource& texts);

// Writes RENTABLA.DBF at `path` from the module and agricultural-index
// sources (tab-separated, '#' comment lines, as kept in data/).
Status WriteRentabla(Env* env, const std::string& path, std::string_view modules_tsv,
                     std::string_view agricultural_tsv);

// Writes an empty table of `layout` at `path`.
Status WriteEmptyTable(Env* env, const std::string& path, const TableLayout& layout);

// Builds every delivered file from `source_dir` into `out_dir`:
// RENTEXTO.DBF, RENTABLA.DBF, LISTA17.RES, RENTA17.RES and, when the source
// directory has it, RENMEMOR.RES copied byte for byte.  Lint problems are
// returned in `problems` and make the build fail.
Status BuildDelivered(Env* env, const std::string& source_dir, const std::string& out_dir,
                      std::vector<std::string>* problems);

// Table column definitions of a layout, as the table layer takes them.
std::vector<FieldDef> ToFieldDefs(const TableLayout& layout);

}  // namespace libratex::store
