// A page of an official file is a constant table of fixed fields: where each
// field sits in the page record, how wide it is, how it is written and where
// its value comes from.  One encoder writes any page from its table, one
// decoder reads it back; the pages themselves hold no formatting code.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "page/source.h"

namespace libratex::official {

// How a field is written, as the official layouts type it.
enum class Kind : char {
  kAlnum,   // "An": F_ALFANUM, left-aligned, blank-filled
  kAlpha,   // "A": F_ALFABET, left-aligned, blank-filled
  kNumber,  // "Num": a whole number, zero-filled ("N" first when negative)
  kAmount,  // "N": an amount in cents, zero-filled ("N" first when negative)
  kPerson,  // "Tit": the one-digit person code
};

// Blanks for a text field, zeros for a number: reserved areas, and boxes
// this office never fills.
struct Reserved {};
// A fixed text the layout prescribes, written as it is.
struct Literal {
  std::string_view text;
};

// A code the layout spells with characters the filters would drop ("S/N"):
// the page's own function gives it and it is written as it is, cut to the
// field's width.
struct Verbatim {
  std::string_view name;
};

using Source = std::variant<Reserved, Literal, page::ValueSource, Verbatim>;

// A Computed box's name bound once per page table to a small code of the
// page's own choosing (0: not bound; the box is then read by its name).
// Binding depends on the page and the name alone, so a file reads each
// return's boxes by code and never parses a name again; reading by code
// gives exactly what reading by name gives.
using BoxCode = uint32_t;

struct Field {
  int pos;  // 1-based position in the page record, its opening tag included
  int len;
  Kind kind;
  Source source;
};

// A page record: "<T" + model + page + "000>", the complementary mark, the
// fields, "</T" + model + page + "000>".
struct PageDecl {
  std::string_view model;  // "100", "714"
  int number;              // the page number of the tags
  int length;              // the whole record, tags included
  std::span<const Field> fields;
};

inline constexpr int kOpenTagLength = 11;                  // "<T10001000>"
inline constexpr int kCloseTagLength = 12;                 // "</T10001000>"
inline constexpr int kFirstFieldPos = kOpenTagLength + 2;  // after the mark

std::string OpenTag(std::string_view model, int page);
std::string CloseTag(std::string_view model, int page);

// One field's bytes: exactly `field.len` of them whatever the value.  A
// number too wide for its field is written as the largest the field holds
// and `overflow` (when given) is set; texts are cut at the width.
std::string EncodeField(const Field& field, const page::Value& value, bool* overflow = nullptr);

// The value a field's bytes stand for (texts as they are, numbers parsed;
// amounts in euros).  `ok` is false when the bytes are not of the field's
// kind (a letter in a number, a lower-case letter in a text).
page::Value DecodeField(const Field& field, std::string_view bytes, bool* ok = nullptr);

// Values of a page's fields, in table order.
using PageValues = std::vector<page::Value>;

// The record of `page` (tags, mark and fields) for `values`, one per field;
// a missing value is the field's reserved fill.
std::string EncodePage(const PageDecl& page, const PageValues& values, bool complementary,
                       bool* overflow = nullptr);

// The same record appended to `out` (a file's text is built in one buffer).
void AppendPage(std::string& out, const PageDecl& page, const PageValues& values,
                bool complementary, bool* overflow = nullptr);

// The values of a record of `page`; false when its length, tags or a
// field's bytes do not fit the page.
bool DecodePage(const PageDecl& page, std::string_view record, PageValues* values,
                bool* complementary = nullptr);

// Reads every field's source for a return; `resolve` answers the Computed
// names of the page.
PageValues ReadPage(const PageDecl& page, const page::ReturnView& view,
                    const page::Resolver& resolve);

// The value of one field's source for a return, as ReadPage reads it.
page::Value ReadField(const Field& field, const page::ReturnView& view,
                      const page::Resolver& resolve);

// A page table made ready once for writing many returns: its record with
// every field at its fill (fixed texts written in), and the fields whose
// value each return gives, their Computed names bound once.
//
// A binding says which of the page's readers answers a Computed name (the
// page's own numbering) and the code that reader bound it to (0: the reader
// reads it by name).
struct Binding {
  int reader = 0;
  BoxCode code = 0;
};

struct PreparedField {
  const Field* field;
  Binding bound;  // of a Computed source; {} for the others
};

class PreparedPage {
 public:
  // `bind` binds a Computed name; it may be empty.
  PreparedPage(const PageDecl& page, const std::function<Binding(std::string_view)>& bind);

  const PageDecl& decl() const { return *decl_; }
  const std::vector<PreparedField>& fields() const { return fields_; }

  // The record for one return: the blank record with the value `read` gives
  // for each prepared field written over its fill.  A field whose value is
  // its fill (the number 0, an empty text) is not written again: most boxes
  // of a return are empty.
  template <class Read>
  void Append(std::string& out, bool complementary, Read&& read, bool* overflow = nullptr) const {
    const std::size_t at = out.size();
    out += blank_;
    out[at + kOpenTagLength] = complementary ? 'C' : ' ';
    char* record = out.data() + at;
    for (const PreparedField& f : fields_) {
      const page::Value v = read(f);
      if (v.isText ? v.text.empty() : v.number == 0) continue;
      WriteField(record + f.field->pos - 1, *f.field, v, overflow);
    }
  }

 private:
  // One field's bytes over `dst` (exactly field.len of them).
  static void WriteField(char* dst, const Field& field, const page::Value& value, bool* overflow);

  const PageDecl* decl_;
  std::string blank_;
  std::vector<PreparedField> fields_;
};

}  // namespace libratex::official
