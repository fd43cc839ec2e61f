/*
 * Loads the fixed-width text exports of other programs into their matching DBF tables, and reads
 * back single numeric columns from those tables. LoadActivityFile checks every line first: exact
 * length, no control bytes, no UTF-8 sequences, and numeric values in the numeric fields and in
 * each thirteen-character cell of VALOR1 to VALOR3. Only when all lines pass is a fresh .NUE table
 * built from the text, synced, closed and renamed over the .DBF. The old table is held open
 * exclusively throughout, so a failure at any step leaves it as it was. ActivityColumn and
 * CheckLine share kRuns, which numbers the cells 1 to 31 across the three fields.
 */
#include "store/activity_files.h"

#include <cstdlib>
#include <memory>

#include "base/text.h"

namespace libratex::store {
namespace {

// The runs of thirteen-character columns: field name, first column, count.
struct Run {
  std::string_view field;
  int first;
  int count;
};
// VALOR1 holds columns 1 to 10, VALOR2 holds 11 to 20 and VALOR3 holds 21 to 31, matching the
// field widths of 10, 10 and 11 cells.
constexpr Run kRuns[] = {{"VALOR1", 1, 10}, {"VALOR2", 11, 10}, {"VALOR3", 21, 11}};

// A blank value passes, and is read as zero. Otherwise it may have one sign, digits and at most
// one dot, and needs at least one digit: "-12.5" passes, while "." and "1.2.3" fail.
bool IsNumber(std::string_view text) {
  std::string_view t = Trim(text);
  if (t.empty()) return true;
  if (t.front() == '-' || t.front() == '+') t.remove_prefix(1);
  bool digits = false;
  bool dot = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      return false;
    }
  }
  return digits;
}

// A byte run that reads as a UTF-8 letter (a lead byte and its
// continuations): the file was not written in code page 850.
bool LooksUtf8(std::string_view line, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(line[k]); };
  // The lead byte gives the number of continuation bytes: 0xC2 to 0xDF one, 0xE0 to 0xEF two, 0xF0
  // to 0xF4 three. Each must lie in 0x80 to 0xBF and inside the line, so "ñ" as C3 B1 is caught.
  if (b(i) < 0xC2 || b(i) > 0xF4) return false;
  const std::size_t n = b(i) >= 0xF0 ? 3 : b(i) >= 0xE0 ? 2 : 1;
  for (std::size_t k = 1; k <= n; ++k)
    if (i + k >= line.size() || b(i + k) < 0x80 || b(i + k) > 0xBF) return false;
  return true;
}

std::string LineFault(std::string_view file, uint32_t line, const std::string& what) {
  return std::string(file) + ", línea " + std::to_string(line) + ": " + what;
}

// What is wrong with one line of the file, "" when nothing.
std::string CheckLine(const std::vector<FieldDef>& fields, int width, std::string_view name,
                      std::string_view line) {
  // The width compared is the record length less the dBase deletion-flag byte, so a line must
  // match the data bytes exactly.
  const int length = static_cast<int>(line.size());
  if (length < width)
    return "línea corta (" + std::to_string(length) + " caracteres; la tabla pide " +
           std::to_string(width) + ")";
  if (length > width)
    return "no es un fichero de " + std::string(name) + " (" + std::to_string(length) +
           " caracteres; la tabla pide " + std::to_string(width) + ")";
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    // Control bytes are checked before encoding; CR and LF have already been removed by the
    // caller, so any that remain are inside the data.
    if (c < 0x20 || c == 0x7F) return "carácter de control en la columna " + std::to_string(i + 1);
    if (LooksUtf8(line, i))
      return "código de página incorrecto en la columna " + std::to_string(i + 1) +
             " (el fichero parece UTF-8; se espera 850)";
  }
  std::size_t at = 0;
  for (const FieldDef& f : fields) {
    const std::string_view value = line.substr(at, static_cast<std::size_t>(f.width));
    at += static_cast<std::size_t>(f.width);
    // NUMERO is a character field but is held to the same numeric rule as numeric fields.
    if (f.type == FieldType::kNumeric || f.name == "NUMERO") {
      if (!IsNumber(value))
        return "campo " + f.name + " no numérico: \"" + std::string(Trim(value)) + "\"";
      continue;
    }
    for (const Run& r : kRuns) {
      if (f.name != r.field) continue;
      for (int k = 0; k < r.count; ++k) {
        // Cells are numbered from r.first, so the third cell of VALOR2 is reported as column 13.
        const std::size_t from = static_cast<std::size_t>(k * kActivityNumberWidth);
        if (from >= value.size()) break;
        const std::string_view cell = value.substr(from, kActivityNumberWidth);
        if (!IsNumber(cell))
          return "columna " + std::to_string(r.first + k) + " (campo " + f.name +
                 ") no numérica: \"" + std::string(Trim(cell)) + "\"";
      }
    }
  }
  return "";
}

}  // namespace

// A linear search over kActivityFiles that returns nullptr when no section matches.
const ActivityFile* ActivityFileOf(std::string_view section) {
  for (const ActivityFile& f : kActivityFiles)
    if (f.section == section) return &f;
  return nullptr;
}

const std::vector<FieldDef>& ActivityTableFields() {
  static const std::vector<FieldDef> fields = {
      {"NUMERO", FieldType::kCharacter, 4, 0},
      {"TEXTO", FieldType::kCharacter, kActivityTextWidth, 0},
      {"VALOR1", FieldType::kCharacter, 10 * kActivityNumberWidth, 0},
      {"VALOR2", FieldType::kCharacter, 10 * kActivityNumberWidth, 0},
      {"VALOR3", FieldType::kCharacter, 11 * kActivityNumberWidth, 0},
  };
  return fields;
}

// `k` is the 1-based column number: k = 12 falls in VALOR2 and reads the 13 characters after the
// first cell. A column outside 1 to 31, a missing field, a short run or a blank cell all give 0.
double ActivityColumn(const Table& t, int k) {
  for (const Run& r : kRuns) {
    if (k < r.first || k >= r.first + r.count) continue;
    const int pos = t.FieldPos(r.field);
    if (pos <= 0) return 0;
    const std::string run = t.GetString(pos);
    const std::size_t from = static_cast<std::size_t>((k - r.first) * kActivityNumberWidth);
    if (from >= run.size()) return 0;
    const std::string cell(Trim(run.substr(from, kActivityNumberWidth)));
    return cell.empty() ? 0 : std::strtod(cell.c_str(), nullptr);
  }
  return 0;
}

ActivityLoad LoadActivityFile(Env* env, const std::string& dir, std::string_view name) {
  ActivityLoad out;
  const std::string base = dir + "/" + std::string(name);
  const std::string txt_name = std::string(name) + ".TXT";
  const std::string dbf_name = std::string(name) + ".DBF";
  auto fail = [&out](Status st, std::string message) {
    out.records = 0;
    out.status = std::move(st);
    out.message = std::move(message);
    return out;
  };
  if (!env->FileExists(base + ".TXT"))
    return fail(Status::NotFound("sin fichero").WithFile(txt_name),
                "No existe el fichero " + txt_name);
  if (!env->FileExists(base + ".DBF"))
    return fail(Status::NotFound("sin tabla").WithFile(dbf_name),
                "Falta la tabla " + dbf_name + " para cargar " + txt_name);
  std::unique_ptr<Table> table;
  TableOptions exclusive;
  exclusive.exclusive = true;
  // Opened exclusively and held until just before the rename, so no other station can use the
  // table while it is being replaced.
  if (Status st = Table::Open(env, base + ".DBF", exclusive, &table); !st.ok())
    return fail(st, st.IsLocked() ? dbf_name + " está en uso en otro puesto"
                                  : "No se puede abrir " + dbf_name + ": " + st.ToString());
  const std::vector<FieldDef> fields = table->Fields();
  const int width = table->RecordLength() - 1;

  std::string text;
  if (Status st = env->ReadFileToString(base + ".TXT", &text); !st.ok())
    return fail(st, "No se puede leer " + txt_name + ": " + st.ToString());
  uint32_t line_no = 0;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t e = text.find('\n', p);
    std::string_view line(text.data() + p, (e == std::string::npos ? text.size() : e) - p);
    p = e == std::string::npos ? text.size() : e + 1;
    ++line_no;
    // The CR of CRLF line ends is dropped, so files from either line convention pass the length
    // check.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The end mark some programs leave after the last line.
    if (line == "\x1A" || (line.empty() && p >= text.size())) break;
    // The first bad line rejects the whole file with its 1-based line number, before anything has
    // been written.
    if (const std::string what = CheckLine(fields, width, name, line); !what.empty())
      return fail(Status::InvalidArgument(what).WithFile(txt_name).WithRecord(line_no),
                  LineFault(txt_name, line_no, what));
    ++out.records;
  }

  // The lines are whole: a fresh table takes them and replaces the old one
  // only once it holds them all.
  const std::string fresh = base + ".NUE";
  // A .NUE file left by an earlier attempt is removed so the creation starts from nothing.
  if (env->FileExists(fresh)) (void)env->DeleteFile(fresh);
  Status st = Table::Create(env, fresh, fields);
  std::unique_ptr<Table> loaded;
  if (st.ok()) st = Table::Open(env, fresh, exclusive, &loaded);
  if (st.ok()) st = loaded->AppendFromSdf(base + ".TXT");
  if (st.ok()) st = loaded->Sync();
  // The fresh table is closed even after a failure, and its close error is kept only if nothing
  // failed before it.
  if (loaded != nullptr) {
    const Status closed = loaded->Close();
    if (st.ok()) st = closed;
  }
  // The old table is closed only after the fresh one is complete, and before the rename replaces
  // its file.
  if (st.ok()) st = table->Close();
  if (st.ok()) st = env->RenameFile(fresh, base + ".DBF");
  // On any failure the .NUE file is deleted; if the rename never happened, the old .DBF stays
  // unchanged.
  if (!st.ok()) {
    (void)env->DeleteFile(fresh);
    return fail(st, "No se ha cargado " + txt_name + ": " + st.ToString());
  }
  out.status = Status::OK();
  out.message = txt_name + ": " + std::to_string(out.records) + " actividades cargadas";
  return out;
}

}  // namespace libratex::store
