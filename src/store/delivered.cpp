/*
 * Builds the delivered data directory from editable sources: a UTF-8 text file of screen texts and
 * two tab-separated tables. BuildDelivered reads rentexto.txt, ParseTextsSource converts each line
 * to code page 850 and sorts it into office concept records and coded blocks, and LintTexts checks
 * the result. Nothing is written unless the lint finds no problem; then RENTEXTO.DBF and
 * RENTABLA.DBF are filled record by record, empty tables are created from the known layouts, and
 * RENMEMOR.RES is copied when present. Errors name the source line, counted from 1, and the file.
 */
#include "store/delivered.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "base/text.h"
#include "base/utf8.h"
#include "store/activity_files.h"
#include "store/table.h"

namespace libratex::store {
namespace {

// A screen is drawn from 18 records. Screen codes must total a multiple of this, and the semaphore
// walk in LintTexts looks at least this many records past each code.
constexpr int kScreenRecords = 18;
// Concepts fill office records 1 to 9, so a tenth concept line is refused.
constexpr int kMaxConcepts = 9;
// Concept text is padded to this width before the two flags and the amount are appended.
constexpr int kConceptWidth = 30;

// Codes the program seeks, with the fewest records each must have.
struct RequiredCode {
  // Two characters, with a trailing blank for one-letter codes, in the same form NormaliseCode
  // produces.
  const char* code;
  TextBlockKind kind;
  // Compared with the total records of all blocks carrying the code, not with any single block.
  int minimum;
};
constexpr RequiredCode kRequiredCodes[] = {
    // Income-data menu and section screens.
    {"0 ", TextBlockKind::kScreen, 18},
    {"1 ", TextBlockKind::kScreen, 36},
    {"A ", TextBlockKind::kScreen, 18},
    {"B ", TextBlockKind::kScreen, 18},
    {"C1", TextBlockKind::kScreen, 18},
    {"C2", TextBlockKind::kScreen, 18},
    {"D1", TextBlockKind::kScreen, 18},
    {"D2", TextBlockKind::kScreen, 18},
    {"D4", TextBlockKind::kScreen, 18},
    {"D5", TextBlockKind::kScreen, 18},
    {"D6", TextBlockKind::kScreen, 18},
    {"E2", TextBlockKind::kScreen, 18},
    {"E3", TextBlockKind::kScreen, 18},
    {"E4", TextBlockKind::kScreen, 18},
    {"E5", TextBlockKind::kScreen, 18},
    {"F2", TextBlockKind::kScreen, 18},
    {"F3", TextBlockKind::kScreen, 18},
    {"F4", TextBlockKind::kScreen, 18},
    {"F5", TextBlockKind::kScreen, 18},
    {"J1", TextBlockKind::kScreen, 18},
    {"J2", TextBlockKind::kScreen, 18},
    {"J3", TextBlockKind::kScreen, 18},
    {"J4", TextBlockKind::kScreen, 18},
    {"M1", TextBlockKind::kScreen, 18},
    {"M2", TextBlockKind::kScreen, 18},
    {"M3", TextBlockKind::kScreen, 18},
    {"M4", TextBlockKind::kScreen, 18},
    {"M5", TextBlockKind::kScreen, 18},
    {"M6", TextBlockKind::kScreen, 18},
    {"M9", TextBlockKind::kScreen, 18},
    {"OD", TextBlockKind::kScreen, 18},
    {"DC", TextBlockKind::kScreen, 18},
    {"DA", TextBlockKind::kScreen, 18},
    // Regional deduction texts: the last community starts 185 records in and
    // shows 16.
    {"ca", TextBlockKind::kLines, 201},
    // Wealth menu page and the class label / help texts.
    {"p0", TextBlockKind::kScreen, 18},
    {"a ", TextBlockKind::kScreen, 18},
    {"b ", TextBlockKind::kScreen, 18},
    {"c ", TextBlockKind::kScreen, 18},
    {"c1", TextBlockKind::kScreen, 18},
    {"d ", TextBlockKind::kScreen, 18},
    {"e ", TextBlockKind::kScreen, 18},
    {"h ", TextBlockKind::kScreen, 18},
    {"k ", TextBlockKind::kScreen, 18},
    {"dc", TextBlockKind::kScreen, 18},
    // The statistics page: one record per line.
    {"ES", TextBlockKind::kLines, 49},
};

// Splits on '\n' and drops one trailing '\r', so CRLF sources read the same. The loop stops when
// start reaches the end, so "a\nb\n" gives {"a","b"} while "a\n\nb" gives {"a","","b"}. The views
// point into text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Always yields at least one cell: "" gives {""}, "a\t\tb" gives {"a","","b"}, and a trailing tab
// adds an empty last cell.
std::vector<std::string> SplitTabs(std::string_view line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  while (true) {
    std::size_t end = line.find('\t', start);
    if (end == std::string_view::npos) {
      cells.emplace_back(line.substr(start));
      break;
    }
    cells.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
  return cells;
}

Status LineError(int line, const std::string& what) {
  return Status::InvalidArgument("línea " + std::to_string(line) + ": " + what);
}

// "A" -> "A ", "RO" -> "RO"; empty when the code is not one or two
// printable characters.
std::string NormaliseCode(std::string_view code_cp850) {
  // Padding makes one-letter codes match two-byte CLAVE values: "A" becomes "A ", while "" and
  // "ABC" give empty.
  if (code_cp850.empty() || code_cp850.size() > 2) return {};
  std::string code(code_cp850);
  if (code.size() == 1) code += ' ';
  // A leading blank is refused, so " A" and "  " are not codes; blank CLAVE is reserved for office
  // records.
  if (code[0] == ' ') return {};
  return code;
}

// An empty cell counts as 0. Otherwise strtod must consume the whole text: "12.5" passes, but
// "12,5" and "12 " fail, which is why callers trim first.
bool ParseAmount(const std::string& text, double* value) {
  if (text.empty()) {
    *value = 0;
    return true;
  }
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end != nullptr && *end == '\0';
}

// The office records (1..16): concepts in 1..9, the family counter in
// record 1, the rest blank.
Status BuildOfficeRecords(const std::vector<std::string>& concept_lines,
                          const std::vector<int>& line_numbers, std::vector<TextRecord>* out) {
  // Every office record starts with a blank CLAVE and empty text; those past the last concept stay
  // that way.
  std::vector<TextRecord> records(kOfficeRecords, TextRecord{"  ", ""});
  if (static_cast<int>(concept_lines.size()) > kMaxConcepts) {
    // The error names the source line of the tenth concept, the first one over the limit.
    return LineError(line_numbers[kMaxConcepts], "mas de 9 conceptos de factura");
  }
  for (std::size_t i = 0; i < concept_lines.size(); ++i) {
    std::vector<std::string> cells;
    std::string_view rest = concept_lines[i];
    std::size_t start = 0;
    // Cells are split on '|' and trimmed, so "Cuota | + | - | 12.5" gives four cells; when no bar
    // is left, substr with npos takes the rest.
    while (true) {
      std::size_t bar = rest.find('|', start);
      cells.emplace_back(
          Trim(rest.substr(start, bar == std::string_view::npos ? bar : bar - start)));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    if (cells.size() != 4) return LineError(line_numbers[i], "concepto sin 4 columnas");
    if (static_cast<int>(cells[0].size()) > kConceptWidth) {
      return LineError(line_numbers[i], "concepto de mas de 30 caracteres");
    }
    // Cells 1 and 2 must each be exactly "+" or "-".
    for (int flag = 1; flag <= 2; ++flag) {
      const std::string& f = cells[static_cast<std::size_t>(flag)];
      if (f.size() != 1 || (f != "+" && f != "-")) {
        return LineError(line_numbers[i], "indicador que no es + ni -");
      }
    }
    double amount = 0;
    if (!ParseAmount(cells[3], &amount)) return LineError(line_numbers[i], "importe no válido");
    std::string amount_text;
    // The amount is formatted to width 10 with 2 decimals; a failure here is reported as an amount
    // too large for the field.
    Status st = FormatNumber(amount, 10, 2, &amount_text);
    if (!st.ok()) return LineError(line_numbers[i], "importe demasiado grande");
    // Concept layout: 30 characters of name, the two flag characters, then the formatted amount.
    std::string text = cells[0];
    text.resize(kConceptWidth, ' ');
    text += cells[1] + cells[2] + amount_text;
    records[i].texto = text;
  }
  // The family counter starts at 0, right-aligned in characters 61-63.
  std::string& first = records[0].texto;
  // The resize pads record 1 with blanks up to the counter, or cuts anything past it, so a concept
  // in record 1 must end before the counter.
  first.resize(kFamilyCounterOffset, ' ');
  first += "  0";
  *out = std::move(records);
  return Status::OK();
}

}  // namespace

// Each UTF-8 character becomes exactly one CP850 byte, hence the reserve. The first undecodable or
// unmappable character stops the conversion with its 0-based byte offset, and out keeps the bytes
// converted so far.
Status Utf8ToCp850(std::string_view utf8, std::string* out) {
  out->clear();
  out->reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const Utf8Char c = DecodeUtf8(utf8, i);
    // A length of 0 means nothing could be decoded; cut marks a sequence truncated by the end of
    // the text.
    if (c.length == 0) {
      return Status::InvalidArgument(
          (c.cut ? "UTF-8 cortado en el byte " : "UTF-8 no válido en el byte ") +
          std::to_string(i));
    }
    i += static_cast<std::size_t>(c.length);
    const int b = Cp850FromUnicode(c.code_point);
    if (b < 0) {
      return Status::InvalidArgument("carácter U+" +
                                     std::to_string(static_cast<uint32_t>(c.code_point)) +
                                     " sin equivalente en la página de códigos 850");
    }
    out->push_back(static_cast<char>(b));
  }
  return Status::OK();
}

// Works as a line-by-line state machine. Lines starting with "@@" are directives; "@@" alone or
// "@@#..." is a comment. "concepts" collects non-blank lines for the office records,
// "screen"/"lines" open a coded block whose every line becomes a record, and "blank N" adds N
// empty records to the open block. Office records come first, then the block records in source
// order.
Status ParseTextsSource(std::string_view utf8, TextsSource* out) {
  *out = TextsSource{};
  std::vector<std::string> concept_lines;
  std::vector<int> concept_line_numbers;
  std::vector<TextRecord> block_records;
  enum class Mode { kNone, kConcepts, kBlock } mode = Mode::kNone;
  // Points into out->blocks. A push_back may move the vector, but current is reassigned right
  // after each one, so it never dangles.
  TextBlock* current = nullptr;

  const auto lines = SplitLines(utf8);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int line_no = static_cast<int>(n) + 1;
    std::string line;
    Status st = Utf8ToCp850(lines[n], &line);
    // The conversion's detail is kept and prefixed with the source line number.
    if (!st.ok()) return LineError(line_no, st.detail());
    if (line.rfind("@@", 0) == 0) {
      const std::string directive(Trim(std::string_view(line).substr(2)));
      if (directive.empty() || directive[0] == '#') continue;
      const std::size_t space = directive.find(' ');
      const std::string word = directive.substr(0, space);
      const std::string arg = space == std::string::npos ? "" : directive.substr(space + 1);
      if (word == "concepts") {
        mode = Mode::kConcepts;
        current = nullptr;
      } else if (word == "screen" || word == "lines") {
        // Codes may end in a blank, so only the separating blank is dropped.
        const std::string code =
            NormaliseCode(arg.size() == 2 && arg[1] == ' ' ? arg.substr(0, 1) : arg);
        if (code.empty()) return LineError(line_no, "código de pantalla no válido: '" + arg + "'");
        // The block keeps its source line for later messages; its count starts at 0 and grows with
        // every record added.
        out->blocks.push_back(TextBlock{
            code, word == "screen" ? TextBlockKind::kScreen : TextBlockKind::kLines, line_no, 0});
        current = &out->blocks.back();
        mode = Mode::kBlock;
      } else if (word == "blank") {
        if (mode != Mode::kBlock) return LineError(line_no, "@@blank fuera de un bloque");
        char* end = nullptr;
        const long count = std::strtol(arg.c_str(), &end, 10);
        // strtol must consume all of arg and give 1 to 1000, so "@@blank 0", "@@blank" and
        // "@@blank 3x" are refused.
        if (arg.empty() || *end != '\0' || count < 1 || count > 1000) {
          return LineError(line_no, "@@blank sin un número válido");
        }
        for (long k = 0; k < count; ++k) block_records.push_back(TextRecord{current->code, ""});
        current->count += static_cast<int>(count);
      } else {
        return LineError(line_no, "directiva desconocida: " + word);
      }
      continue;
    }
    switch (mode) {
      case Mode::kNone:
        // Text before the first directive would belong to no screen.
        if (!Trim(line).empty()) return LineError(line_no, "texto fuera de un bloque");
        break;
      case Mode::kConcepts:
        // Blank lines in a concepts section are skipped and use no concept slot.
        if (!Trim(line).empty()) {
          concept_lines.push_back(line);
          concept_line_numbers.push_back(line_no);
        }
        break;
      case Mode::kBlock:
        // Inside a block even an empty line is a record, kept as a blank screen line.
        block_records.push_back(TextRecord{current->code, line});
        current->count += 1;
        break;
    }
  }
  // A final empty line is the file's own end of line, not a record.
  LIBRATEX_RETURN_IF_ERROR(BuildOfficeRecords(concept_lines, concept_line_numbers, &out->records));
  out->records.insert(out->records.end(), block_records.begin(), block_records.end());
  return Status::OK();
}

// Returns one message per problem; an empty result means the texts may be written. With fewer than
// the office records, nothing else is checked.
std::vector<std::string> LintTexts(const TextsSource& texts) {
  std::vector<std::string> problems;
  const auto& recs = texts.records;

  if (static_cast<int>(recs.size()) < kOfficeRecords) {
    problems.push_back("faltan los registros de oficina 1 a 16");
    return problems;
  }
  for (int r = 0; r < kOfficeRecords; ++r) {
    if (recs[static_cast<std::size_t>(r)].clave != "  ") {
      problems.push_back("el registro " + std::to_string(r + 1) + " debe tener CLAVE en blanco");
    }
  }
  {
    // Record 1 is padded before the cut, so a short text reads as blanks instead of running substr
    // past its end.
    std::string counter = recs[0].texto;
    counter.resize(kFamilyCounterOffset + kFamilyCounterWidth, ' ');
    counter = counter.substr(kFamilyCounterOffset, kFamilyCounterWidth);
    if (counter != "  0") {
      problems.push_back("el contador de familias del registro 1 no es '  0': '" + counter + "'");
    }
  }

  // Record counts and kinds per code; one code, one kind.
  std::map<std::string, int> counts;
  std::map<std::string, TextBlockKind> kinds;
  for (const auto& b : texts.blocks) {
    // The first block of a code fixes its kind; a later block declaring the other kind is reported
    // at its own source line.
    auto [it, inserted] = kinds.emplace(b.code, b.kind);
    if (!inserted && it->second != b.kind) {
      problems.push_back("código '" + b.code + "' declarado como pantalla y como lineas (línea " +
                         std::to_string(b.source_line) + ")");
    }
    // Counts add up over blocks, so one screen may be spread over several blocks with the same
    // code.
    counts[b.code] += b.count;
    if (b.count == 0) {
      problems.push_back("bloque '" + b.code + "' vacío (línea " + std::to_string(b.source_line) +
                         ")");
    }
  }
  for (const auto& [code, kind] : kinds) {
    // For example, 36 records pass and 20 do not.
    if (kind == TextBlockKind::kScreen && counts[code] % kScreenRecords != 0) {
      problems.push_back("la pantalla '" + code + "' tiene " + std::to_string(counts[code]) +
                         " registros, no un multiplo de 18");
    }
  }
  // For example, a "ca" total of 200 records is reported as needing 201.
  for (const auto& req : kRequiredCodes) {
    auto it = counts.find(req.code);
    if (it == counts.end()) {
      problems.push_back(std::string("falta el código '") + req.code + "'");
    } else if (it->second < req.minimum) {
      problems.push_back(std::string("el código '") + req.code + "' tiene " +
                         std::to_string(it->second) + " registros; necesita " +
                         std::to_string(req.minimum));
    }
  }

  for (std::size_t i = 0; i < recs.size(); ++i) {
    for (char ch : recs[i].texto) {
      // Only the first control byte of a record is reported.
      if (static_cast<unsigned char>(ch) < 0x20) {
        problems.push_back("registro " + std::to_string(i + 1) + " ('" + recs[i].clave +
                           "') con un carácter de control");
        break;
      }
    }
    // Width is measured after conversion, where every character is one byte.
    if (static_cast<int>(recs[i].texto.size()) > kRentextoTextWidth) {
      problems.push_back("registro " + std::to_string(i + 1) + " ('" + recs[i].clave + "') de " +
                         std::to_string(recs[i].texto.size()) + " caracteres; maximo 78");
    }
  }

  // Walk the index order (bytes of CLAVE, then record number) and check that
  // no run a screen draws reaches a semaphore record.
  std::vector<std::size_t> order(recs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A stable sort on CLAVE alone keeps equal codes in record order, giving the index's tie-break
  // by record number.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return recs[a].clave < recs[b].clave; });
  // Zero-based positions in recs, so each is its record number minus 1.
  const std::set<std::size_t> semaphores = {kFamilyCounterRecord - 1, kPrintBatchRecord - 1,
                                            kOfficeUtilitiesRecord - 1};
  std::set<std::string> seen;
  for (std::size_t pos = 0; pos < order.size(); ++pos) {
    const std::string& code = recs[order[pos]].clave;
    // Blank office codes are skipped, and each code is checked once, from the first position it
    // holds in index order.
    if (code == "  " || !seen.insert(code).second) continue;
    // A screen draws 18 records even for a code with fewer, so a 5-record code is still checked
    // over 18 positions, into the codes after it.
    const int run = std::max(counts[code], kScreenRecords);
    for (int k = 0; k < run && pos + static_cast<std::size_t>(k) < order.size(); ++k) {
      const std::size_t rec = order[pos + static_cast<std::size_t>(k)];
      if (semaphores.count(rec) != 0) {
        problems.push_back("el registro " + std::to_string(rec + 1) +
                           " cae dentro de la pantalla '" + code + "'");
      }
    }
  }
  return problems;
}

// The layout's type value is cast straight to FieldType, so both must use the same numbering.
std::vector<FieldDef> ToFieldDefs(const TableLayout& layout) {
  std::vector<FieldDef> defs;
  defs.reserve(layout.fields.size());
  for (const auto& f : layout.fields) {
    defs.push_back(FieldDef{f.name, static_cast<FieldType>(f.type), f.length, f.decimals});
  }
  return defs;
}

Status WriteEmptyTable(Env* env, const std::string& path, const TableLayout& layout) {
  // On failure the status is tagged with the table path.
  Status st = Table::Create(env, path, ToFieldDefs(layout));
  if (!st.ok()) st.WithFile(path);
  return st;
}

// Records are appended in TextsSource order, office records then blocks, so record numbers match
// the positions LintTexts checked. Each record is flushed as it is filled, and locks are released
// before closing.
Status WriteRentexto(Env* env, const std::string& path, const TextsSource& texts) {
  LIBRATEX_RETURN_IF_ERROR(WriteEmptyTable(env, path, RentextoLayout()));
  std::unique_ptr<Table> table;
  TableOptions options;
  options.exclusive = true;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, path, options, &table));
  for (const auto& r : texts.records) {
    LIBRATEX_RETURN_IF_ERROR(table->AppendBlank());
    LIBRATEX_RETURN_IF_ERROR(table->SetString("CLAVE", r.clave));
    LIBRATEX_RETURN_IF_ERROR(table->SetString("TEXTO", r.texto));
    LIBRATEX_RETURN_IF_ERROR(table->Flush());
  }
  LIBRATEX_RETURN_IF_ERROR(table->UnlockAll());
  return table->Close();
}

// Modules become records with CLAVE "3" and agricultural groups records with CLAVE "7", all in one
// table, modules first. Field positions count from 1, as layout.fields[first_text - 1] shows: text
// fields 4 to 10, number fields 11 to 17.
Status WriteRentabla(Env* env, const std::string& path, std::string_view modules_tsv,
                     std::string_view agricultural_tsv) {
  const TableLayout& layout = RentablaLayout();
  LIBRATEX_RETURN_IF_ERROR(WriteEmptyTable(env, path, layout));
  std::unique_ptr<Table> table;
  TableOptions options;
  options.exclusive = true;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, path, options, &table));
  const int first_text = 4;
  const int first_number = 11;
  const int text_width = layout.fields[first_text - 1].length;

  // n indexes the split lines from 0, so n + 1 is the line in the source file.
  auto fail = [&](const char* source, std::size_t line, const std::string& what) {
    return Status::InvalidArgument(std::string(source) + " línea " + std::to_string(line + 1) +
                                   ": " + what)
        .WithFile(path);
  };

  // Modules: heading, name, threshold, then up to seven label / amount pairs.
  const auto module_lines = SplitLines(modules_tsv);
  for (std::size_t n = 0; n < module_lines.size(); ++n) {
    // Empty and '#' lines are skipped but still counted, so reported line numbers match the file.
    if (module_lines[n].empty() || module_lines[n][0] == '#') continue;
    std::string line;
    if (!Utf8ToCp850(module_lines[n], &line).ok()) return fail("modulos", n, "carácter no válido");
    auto cells = SplitTabs(line);
    if (cells.size() < 3) return fail("modulos", n, "faltan columnas");
    LIBRATEX_RETURN_IF_ERROR(table->AppendBlank());
    LIBRATEX_RETURN_IF_ERROR(table->SetString("CLAVE", "3"));
    if (Trim(cells[0]).size() > 6) return fail("modulos", n, "epigrafe de mas de 6 caracteres");
    LIBRATEX_RETURN_IF_ERROR(table->SetString("IAE", Trim(cells[0])));
    double exceso = 0;
    if (!ParseAmount(std::string(Trim(cells[2])), &exceso))
      return fail("modulos", n, "exceso no válido");
    LIBRATEX_RETURN_IF_ERROR(table->SetNumber("EXCESO", exceso));
    // Pairs start at cell 3; with 8 cells the pairs are 3/4 and 5/6, and the label in cell 7 gets
    // amount 0 because it has no amount cell.
    for (int slot = 0; slot < 7; ++slot) {
      const std::size_t label_cell = 3 + 2 * static_cast<std::size_t>(slot);
      if (label_cell >= cells.size()) break;
      const std::string label(Trim(cells[label_cell]));
      double amount = 0;
      if (label_cell + 1 < cells.size() &&
          !ParseAmount(std::string(Trim(cells[label_cell + 1])), &amount)) {
        return fail("modulos", n, "importe de módulo no válido");
      }
      if (static_cast<int>(label.size()) > text_width) {
        return fail("modulos", n, "etiqueta de módulo demasiado larga");
      }
      LIBRATEX_RETURN_IF_ERROR(table->SetString(first_text + slot, label));
      LIBRATEX_RETURN_IF_ERROR(table->SetNumber(first_number + slot, amount));
    }
    LIBRATEX_RETURN_IF_ERROR(table->Flush());
  }

  // Agricultural product groups: seq, product code, group, index, index
  // when transformed.  The group's name is kept across the text columns.
  const auto agri_lines = SplitLines(agricultural_tsv);
  for (std::size_t n = 0; n < agri_lines.size(); ++n) {
    if (agri_lines[n].empty() || agri_lines[n][0] == '#') continue;
    std::string line;
    if (!Utf8ToCp850(agri_lines[n], &line).ok()) return fail("agricolas", n, "carácter no válido");
    auto cells = SplitTabs(line);
    if (cells.size() < 5) return fail("agricolas", n, "faltan columnas");
    LIBRATEX_RETURN_IF_ERROR(table->AppendBlank());
    LIBRATEX_RETURN_IF_ERROR(table->SetString("CLAVE", "7"));
    // The product code is trimmed, then cut to 6 characters without an error.
    LIBRATEX_RETURN_IF_ERROR(table->SetString("IAE", Trim(cells[1]).substr(0, 6)));
    std::string name(Trim(cells[2]));
    // The name is cut into pieces of the text field width over up to seven fields; with width w, a
    // name of 2w + 5 characters fills three fields, and text past seven fields is dropped.
    for (int slot = 0; slot < 7 && !name.empty(); ++slot) {
      const std::string piece = name.substr(0, static_cast<std::size_t>(text_width));
      name.erase(0, piece.size());
      LIBRATEX_RETURN_IF_ERROR(table->SetString(first_text + slot, piece));
    }
    double natural = 0;
    double transformed = 0;
    if (!ParseAmount(std::string(Trim(cells[3])), &natural) ||
        !ParseAmount(std::string(Trim(cells[4])), &transformed)) {
      return fail("agricolas", n, "índice no válido");
    }
    // Every number field is zeroed first; then the natural index goes in field 11 and the
    // transformed one in field 12.
    LIBRATEX_RETURN_IF_ERROR(table->SetNumber("EXCESO", 0));
    for (int slot = 0; slot < 7; ++slot) {
      LIBRATEX_RETURN_IF_ERROR(table->SetNumber(first_number + slot, 0));
    }
    LIBRATEX_RETURN_IF_ERROR(table->SetNumber(first_number, natural));
    LIBRATEX_RETURN_IF_ERROR(table->SetNumber(first_number + 1, transformed));
    LIBRATEX_RETURN_IF_ERROR(table->Flush());
  }
  LIBRATEX_RETURN_IF_ERROR(table->UnlockAll());
  return table->Close();
}

// problems is cleared and then filled only by the lint. All sources are read and the texts checked
// before anything is written, so bad texts leave out_dir untouched; a failure during writing
// leaves it partly written.
Status BuildDelivered(Env* env, const std::string& source_dir, const std::string& out_dir,
                      std::vector<std::string>* problems) {
  problems->clear();
  auto read = [&](const std::string& name, std::string* data) {
    Status st = env->ReadFileToString(source_dir + "/" + name, data);
    if (!st.ok()) st.WithFile(name);
    return st;
  };
  std::string texts_utf8;
  LIBRATEX_RETURN_IF_ERROR(read("rentexto.txt", &texts_utf8));
  TextsSource texts;
  {
    Status st = ParseTextsSource(texts_utf8, &texts);
    if (!st.ok()) return st.WithFile("rentexto.txt");
  }
  *problems = LintTexts(texts);
  if (!problems->empty()) {
    return Status::InvalidArgument("textos de pantalla con " + std::to_string(problems->size()) +
                                   " problemas")
        .WithFile("rentexto.txt");
  }
  std::string modules;
  std::string agricultural;
  LIBRATEX_RETURN_IF_ERROR(read("rentabla-modulos.tsv", &modules));
  LIBRATEX_RETURN_IF_ERROR(read("rentabla-agricolas.tsv", &agricultural));

  // The output directory is created only when it is missing.
  if (!env->FileExists(out_dir)) LIBRATEX_RETURN_IF_ERROR(env->CreateDir(out_dir));
  LIBRATEX_RETURN_IF_ERROR(WriteRentexto(env, out_dir + "/RENTEXTO.DBF", texts));
  LIBRATEX_RETURN_IF_ERROR(WriteRentabla(env, out_dir + "/RENTABLA.DBF", modules, agricultural));
  // The .RES files are empty tables carrying the LISTA17 and RENTA17 layouts.
  LIBRATEX_RETURN_IF_ERROR(WriteEmptyTable(env, out_dir + "/LISTA17.RES", Lista17Layout()));
  LIBRATEX_RETURN_IF_ERROR(WriteEmptyTable(env, out_dir + "/RENTA17.RES", Renta17Layout()));
  // The activity tables are delivered empty: their fields fix the widths of
  // the text files other programs export.
  for (const ActivityFile& f : kActivityFiles) {
    const std::string path = out_dir + "/" + std::string(f.name) + ".DBF";
    // An existing activity table is deleted first, so each one is created anew with the current
    // fields.
    if (env->FileExists(path)) LIBRATEX_RETURN_IF_ERROR(env->DeleteFile(path));
    LIBRATEX_RETURN_IF_ERROR(Table::Create(env, path, ActivityTableFields()));
  }
  const std::string settings = source_dir + "/RENMEMOR.RES";
  // The settings file is optional and is copied byte for byte only when the source directory has
  // it.
  if (env->FileExists(settings)) {
    std::string bytes;
    LIBRATEX_RETURN_IF_ERROR(env->ReadFileToString(settings, &bytes));
    LIBRATEX_RETURN_IF_ERROR(env->WriteStringToFile(out_dir + "/RENMEMOR.RES", bytes, true));
  }
  return Status::OK();
}

}  // namespace libratex::store
