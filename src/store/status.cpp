/*
 * Turns a status code plus optional file, record, field and detail into messages. ToString gives
 * the full path and the detail. Texto gives a shorter screen form with only the base name and no
 * detail. Mensaje is Texto converted to code page 850. WithFile, WithRecord and WithField fill a
 * slot only while it is empty, so the earliest value attached is kept. A corruption status on a
 * file ending in .NDX is reported as a damaged index.
 */
#include "store/status.h"

#include "store/delivered.h"

namespace libratex::store {

namespace {

// The one source of these words; the screen gets them through Mensaje().
const char* CodeText(StatusCode code) {
  switch (code) {
    case StatusCode::kOk:
      return "Correcto";
    case StatusCode::kNotFound:
      return "No encontrado";
    case StatusCode::kCorruption:
      return "Fichero dañado";
    case StatusCode::kIOError:
      return "Error de lectura o escritura en disco";
    case StatusCode::kLocked:
      return "Bloqueado por otro puesto";
    case StatusCode::kInvalidArgument:
      return "Dato no válido";
    case StatusCode::kOverflow:
      return "El valor no cabe en el campo";
    case StatusCode::kNotSupported:
      return "Formato no admitido";
    case StatusCode::kBadStructure:
      return "Estructura de tabla no esperada";
  }
  // The switch returns for every listed code, so this is reached only for a value outside them.
  return "Error";
}

// Only '/' counts as a separator: "a/b/X.NDX" gives "X.NDX", and a path without a slash is
// returned whole.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The last four characters are compared with ASCII lower case raised, so "lista17.ndx" matches.
// Paths shorter than four characters never match.
bool IsIndexFile(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return ext == ".NDX";
}

}  // namespace

// Later calls do not overwrite, so context attached earlier survives when more is added further
// up.
Status& Status::WithFile(std::string_view file) {
  if (file_.empty()) file_ = file;
  return *this;
}

// A record number of 0 means "no record", so 0 can never be attached.
Status& Status::WithRecord(uint32_t record) {
  if (record_ == 0) record_ = record;
  return *this;
}

Status& Status::WithField(std::string_view field) {
  if (field_.empty()) field_ = field;
  return *this;
}

bool Status::IsDamagedIndex() const {
  return code_ == StatusCode::kCorruption && IsIndexFile(file_);
}

std::string Status::ToString() const {
  // Example: kNotFound with file "/o/X.DBF" and record 5 gives "No encontrado: /o/X.DBF registro
  // 5". An ok status returns only "Correcto".
  std::string s = IsDamagedIndex() ? "Índice dañado" : CodeText(code_);
  if (ok()) return s;
  s += ":";
  if (!file_.empty()) s += " " + file_;
  if (record_ != 0) s += " registro " + std::to_string(record_);
  if (!field_.empty()) s += " campo " + field_;
  if (!detail_.empty()) s += ": " + detail_;
  return s;
}

std::string Status::Texto() const {
  // A damaged index keeps only the file's base name and drops any record or field.
  if (IsDamagedIndex()) return "Índice dañado: " + BaseName(file_) + ". Use Restaurar Índices";
  std::string s = CodeText(code_);
  if (ok()) return s;
  std::string ctx;
  if (!file_.empty()) ctx += BaseName(file_);
  // Example: file "/o/X.DBF" and field "NOMBRE" give "No encontrado (X.DBF, campo NOMBRE)". The
  // detail text is never shown here.
  if (record_ != 0)
    ctx += (ctx.empty() ? "" : ", ") + std::string("registro ") + std::to_string(record_);
  if (!field_.empty()) ctx += (ctx.empty() ? "" : ", ") + std::string("campo ") + field_;
  if (!ctx.empty()) s += " (" + ctx + ")";
  return s;
}

std::string Status::Mensaje() const {
  const std::string utf8 = Texto();
  std::string cp850;
  // File and field names are ASCII; should one carry a character without a
  // code page 850 form, the plain text is still better than nothing.
  if (!Utf8ToCp850(utf8, &cp850).ok()) return utf8;
  return cp850;
}

}  // namespace libratex::store
