// Index key expressions: field names, str(n,w[,d]), dtos(d), upper(c),
// substr(c,start[,len]) and "+" concatenation, with function names in any
// letter case, e.g. "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/status.h"

namespace libratex::store {

struct FieldDef;

class KeyExpr {
 public:
  KeyExpr();

  // Compiles `text` against a table's fields.  InvalidArgument (detail names
  // the offending part) when it uses an unknown field or function, a wrong
  // type, or a result longer than 100 bytes.
  static Status Parse(std::string_view text, const std::vector<FieldDef>& fields, KeyExpr* out);

  // True for a numeric key (a lone N or D field): stored as a double.
  bool numeric() const;
  // Key length in bytes: the text width, or 8 for numeric keys.
  int length() const;
  const std::string& text() const;

  // Character keys: the key text of a raw record (deleted flag at [0]).
  void EvalText(const char* record, std::string* out) const;
  // The same, appended to `out`.
  void AppendText(const char* record, std::string* out) const;
  // Numeric keys: the value (dates as day numbers).
  double EvalNumber(const char* record) const;

  // Compiled form, opaque outside key_expr.cpp.
  struct Node;

 private:
  std::string text_;
  std::shared_ptr<const std::vector<Node>> nodes_;
  int root_ = -1;
  bool numeric_ = false;
  int length_ = 0;
};

// Day number of a "YYYYMMDD" date as dBASE keys it (Julian day), 0 if blank.
double DateToJulian(std::string_view yyyymmdd);

}  // namespace libratex::store
