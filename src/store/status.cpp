#include "store/status.h"

namespace libratex::store {

namespace {

// Spanish, without accents: the store does not convert code pages.
const char* CodeText(StatusCode code) {
  switch (code) {
    case StatusCode::kOk:
      return "Correcto";
    case StatusCode::kNotFound:
      return "No encontrado";
    case StatusCode::kCorruption:
      return "Fichero danado";
    case StatusCode::kIOError:
      return "Error de lectura o escritura en disco";
    case StatusCode::kLocked:
      return "Bloqueado por otro puesto";
    case StatusCode::kInvalidArgument:
      return "Dato no valido";
    case StatusCode::kOverflow:
      return "El valor no cabe en el campo";
    case StatusCode::kNotSupported:
      return "Formato no admitido";
  }
  return "Error";
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Status& Status::WithFile(std::string_view file) {
  if (file_.empty()) file_ = file;
  return *this;
}

Status& Status::WithRecord(uint32_t record) {
  if (record_ == 0) record_ = record;
  return *this;
}

Status& Status::WithField(std::string_view field) {
  if (field_.empty()) field_ = field;
  return *this;
}

std::string Status::ToString() const {
  std::string s = CodeText(code_);
  if (ok()) return s;
  s += ":";
  if (!file_.empty()) s += " " + file_;
  if (record_ != 0) s += " registro " + std::to_string(record_);
  if (!field_.empty()) s += " campo " + field_;
  if (!detail_.empty()) s += ": " + detail_;
  return s;
}

std::string Status::Mensaje() const {
  std::string s = CodeText(code_);
  if (ok()) return s;
  std::string ctx;
  if (!file_.empty()) ctx += BaseName(file_);
  if (record_ != 0)
    ctx += (ctx.empty() ? "" : ", ") + std::string("registro ") + std::to_string(record_);
  if (!field_.empty()) ctx += (ctx.empty() ? "" : ", ") + std::string("campo ") + field_;
  if (!ctx.empty()) s += " (" + ctx + ")";
  return s;
}

}  // namespace libratex::store
