// Where a figure of a review page, an official-file page or a listing comes
// from.  A page never holds a bare slot number or a field name typed as text:
// it names a slot of one of the return's computed arrays, a typed field of
// the declarant's or the family's LISTA17 record, or a value that its own
// small pure function computes (by name).  The review pages, the official
// files and the listings read their figures through `Read`, so the same box
// shows the same value everywhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/fields.h"
#include "tax/snapshot.h"
#include "tax/vectors.h"

namespace libratex::page {

// The computed array a slot is read from.
enum class Vector {
  kLiqui,     // A_LIQUI (238)
  kLiquiPat,  // A_LIQUIPAT (24)
  kApartado,  // A_APARTADO (46)
  kPagina,    // A_PAGINA (23)
  kPaginaPa,  // A_PAGINAPA (10)
  kClave,     // A_CLAVE (24)
  kDedSdo,    // A_DED_SDO (81)
  kDedApl,    // A_DED_APL (81)
  kOdBase,    // A_OD_BASE (45)
  kDc,        // A_DC (30)
  kFami,      // A_FAMI (7)
};

// Slot `slot` (1-based, as the vectors are) of `vector`; name it with the
// vectors' constants: Slot{Vector::kLiqui, tax::kNetWorkIncome}.
struct Slot {
  Vector vector;
  int slot;
};

// The LISTA17 record a field is read from.
enum class Record {
  kDeclarant,  // the return's declarant (the family record for a joint return)
  kFamily,     // the family record (DECLANUM 0)
};

struct TextOf {
  Record record;
  store::TextField field;
};
struct NumberOf {
  Record record;
  store::NumberField field;
};
struct DateOf {
  Record record;
  store::DateField field;
};

// A value no slot or field holds, computed by the page's own function; the
// name says which (the page's resolver answers it).
struct Computed {
  std::string_view name;
};

using ValueSource = std::variant<Slot, TextOf, NumberOf, DateOf, Computed>;

// One return as the pages read it.  `liq` is the return's computation (its
// declaration result's vectors, or the wealth finishing's); `declarant` is
// the declarant's record, or the family record for the joint return.
struct ReturnView {
  const tax::FamilySnapshot* family = nullptr;
  const tax::ListaRecord* declarant = nullptr;
  const tax::Liquidation* liq = nullptr;
  bool joint = false;
  // The names of the modules of an activity heading as the office's table
  // of yields has them, in module order; unset, or empty for a heading it
  // lacks, when they are not known.
  std::function<std::vector<std::string>(std::string_view heading)> module_names = {};
};

// A value read: a text (fields of type C, dates as "YYYYMMDD" or blanks) or
// a number.
struct Value {
  bool isText = false;
  std::string text;
  double number = 0;
};

// Answers a Computed source; an empty function, or one that does not know
// the name, gives the number 0.
using Resolver = std::function<Value(const ReturnView&, std::string_view name)>;

// Reads `source` for `view`.  A slot outside its array, a missing record or
// a missing field reads as 0 (numbers) or blanks of the field's width
// (texts), as the vectors do.
Value Read(const ReturnView& view, const ValueSource& source, const Resolver& resolve = {});

// The number a source gives (0 for a text).
double ReadNumber(const ReturnView& view, const ValueSource& source, const Resolver& resolve = {});

}  // namespace libratex::page
