// Outcome of every store operation.
//
// A Status is either OK or carries a code, a technical detail and the
// context the screens need to tell the user what went wrong: the file, the
// record number and the field.  Every text is written once, in Spanish and
// UTF-8 (`Texto()`, `ToString()`); `Mensaje()` is the same text in code page
// 850 for the message line of the screen.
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
  kBadStructure,     // a table whose fields are not the ones the program expects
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
  static Status BadStructure(std::string detail) {
    return Status(StatusCode::kBadStructure, std::move(detail));
  }

  bool ok() const { return code_ == StatusCode::kOk; }
  bool IsNotFound() const { return code_ == StatusCode::kNotFound; }
  bool IsCorruption() const { return code_ == StatusCode::kCorruption; }
  bool IsIOError() const { return code_ == StatusCode::kIOError; }
  bool IsLocked() const { return code_ == StatusCode::kLocked; }
  bool IsOverflow() const { return code_ == StatusCode::kOverflow; }
  bool IsBadStructure() const { return code_ == StatusCode::kBadStructure; }
  // Damage found in an index file (.NDX): its table is intact and the
  // index is rebuilt from it.
  bool IsDamagedIndex() const;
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

  // Full one-line description (UTF-8) for the command-line tool and tests:
  // "Fichero dañado: RENTA17.DBF registro 12 campo VALOR: <detail>".
  std::string ToString() const;

  // Short Spanish text for the user (UTF-8), e.g.
  // "Bloqueado por otro puesto (RENTA17.DBF, registro 12)"; a damaged index
  // gives "Índice dañado: LISTA17.NDX. Use Restaurar Índices".
  std::string Texto() const;
  // The same in code page 850, for the screen's message line.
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
