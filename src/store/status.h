// Outcome of every store operation.
//
// A Status is either OK or carries a code, a technical detail and the
// context the screens need to tell the user what went wrong: the file, the
// record number and the field.  `Mensaje()` gives the Spanish text for the
// message line (plain ASCII, so it needs no code-page conversion).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace libratex::store {

enum class StatusCode {
  kOk = 0,
  kNotFound,         // file, record, field or key that does not exist
  kCorruption,       // a file whose bytes do not make a valid table or index
  kIOError,          // the operating system refused a read, write, sync...
  kLocked,           // another station holds the lock (record, append, file)
  kInvalidArgument,  // a caller error: bad field value, bad expression...
  kOverflow,         // a value that does not fit its field
  kNotSupported,     // a valid file that uses a feature we do not handle
};

class Status {
 public:
  // OK.
  Status() = default;

  static Status OK() { return Status(); }
  static Status NotFound(std::string detail) {
    return Status(StatusCode::kNotFound, std::move(detail));
  }
  static Status Corruption(std::string detail) {
    return Status(StatusCode::kCorruption, std::move(detail));
  }
  static Status IOError(std::string detail) {
    return Status(StatusCode::kIOError, std::move(detail));
  }
  static Status Locked(std::string detail) {
    return Status(StatusCode::kLocked, std::move(detail));
  }
  static Status InvalidArgument(std::string detail) {
    return Status(StatusCode::kInvalidArgument, std::move(detail));
  }
  static Status Overflow(std::string detail) {
    return Status(StatusCode::kOverflow, std::move(detail));
  }
  static Status NotSupported(std::string detail) {
    return Status(StatusCode::kNotSupported, std::move(detail));
  }

  bool ok() const { return code_ == StatusCode::kOk; }
  bool IsNotFound() const { return code_ == StatusCode::kNotFound; }
  bool IsCorruption() const { return code_ == StatusCode::kCorruption; }
  bool IsIOError() const { return code_ == StatusCode::kIOError; }
  bool IsLocked() const { return code_ == StatusCode::kLocked; }
  bool IsOverflow() const { return code_ == StatusCode::kOverflow; }
  StatusCode code() const { return code_; }

  // Context; empty / 0 when unknown.  The With* setters only fill a context
  // that is still empty, so the innermost layer's context wins.
  const std::string& file() const { return file_; }
  uint32_t record() const { return record_; }
  const std::string& field() const { return field_; }
  const std::string& detail() const { return detail_; }
  Status& WithFile(std::string_view file);
  Status& WithRecord(uint32_t record);
  Status& WithField(std::string_view field);

  // Full one-line description for the command-line tool and tests:
  // "Fichero danado: RENTA17.DBF registro 12 campo VALOR: <detail>".
  std::string ToString() const;

  // Spanish text for the message line, e.g.
  // "Registro bloqueado por otro puesto (RENTA17.DBF, registro 12)".
  std::string Mensaje() const;

 private:
  Status(StatusCode code, std::string detail) : code_(code), detail_(std::move(detail)) {}

  StatusCode code_ = StatusCode::kOk;
  std::string detail_;
  std::string file_;
  uint32_t record_ = 0;
  std::string field_;
};

// Returns early from the enclosing function when `expr` is not OK.
#define LIBRATEX_RETURN_IF_ERROR(expr)      \
  do {                                      \
    ::libratex::store::Status _st = (expr); \
    if (!_st.ok()) return _st;              \
  } while (0)

}  // namespace libratex::store
