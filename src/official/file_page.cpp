/*
 * Writes and reads the fixed-width page records of the official files from each page's field
 * table. AppendField turns one value into a field's width of bytes according to its kind: texts
 * are filtered and blank-padded, while whole numbers and cents are zero-filled with an "N" sign.
 * AppendPage frames the fields in table order between the opening tag, the complementary mark and
 * the closing tag. DecodePage checks a record's length, tags and mark, then decodes each field
 * found at its pos. ReadField and ReadPage gather a return's values, and PreparedPage builds its
 * blank record once so each return only overwrites its non-empty fields.
 */
#include "official/file_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/money.h"
#include "base/text.h"
#include "official/filters.h"

namespace libratex::official {
namespace {

// Only these two kinds are left-aligned and blank-filled; every other kind, kPerson included,
// takes the zero-filled numeric path.
bool IsTextKind(Kind k) { return k == Kind::kAlnum || k == Kind::kAlpha; }

// Fixed texts and layout codes are written as they are.
bool Unfiltered(const Field& f) {
  // Such fields skip F_ALFABET and F_ALFANUM when written, and DecodeField counts their bytes as
  // valid whatever they are.
  return std::holds_alternative<Literal>(f.source) || std::holds_alternative<Verbatim>(f.source);
}

bool AllDigits(std::string_view s) {
  // An empty string is not digits, so a blank text in a whole-number field writes zeros and an
  // empty numeric field fails DecodeField's check.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// `whole` zero-filled to `width` onto `out`, "N" first for a negative; the
// largest figure the width holds when it does not fit.
void AppendZeroFilled(std::string& out, int64_t whole, int width, bool* overflow) {
  bool negative = whole < 0;
  uint64_t magnitude = negative ? static_cast<uint64_t>(-whole) : static_cast<uint64_t>(whole);
  // The sign takes one of the width's places: -3 in a width of 5 leaves 4 digits, giving "N0003".
  int digits = negative ? width - 1 : width;
  char buf[24];
  const auto [end, err] = std::to_chars(buf, buf + sizeof buf, magnitude);
  const auto length = static_cast<int>(end - buf);
  if (negative) out += 'N';
  // Too many digits writes all nines after the sign, e.g. -1e12 euros is 15 digits of cents, so a
  // width of 13 gives "N" and twelve 9s; a width of 1 for a negative leaves only the "N".
  if (digits <= 0 || length > digits) {
    if (overflow != nullptr) *overflow = true;
    out.append(static_cast<std::size_t>(digits > 0 ? digits : 0), '9');
    return;
  }
  // 123450 cents in 13 places is 6 digits after 7 zeros.
  out.append(static_cast<std::size_t>(digits - length), '0');
  out.append(buf, end);
}

// `text` cut or blank-filled to `width` onto `out`.
void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
  // A longer text is cut so it never runs into the next field, and a shorter one is blank-filled:
  // "AB" in 4 gives "AB  ".
  const std::size_t n = std::min(text.size(), width);
  out.append(text.data(), n);
  out.append(width - n, ' ');
}

void AppendTag(std::string& out, std::string_view opening, std::string_view model, int page) {
  out += opening;
  out += model;
  // Model "100" and page 1 give "<T10001000>", the 11 bytes of kOpenTagLength; pages outside 0..99
  // are written with all their digits instead.
  if (page >= 0 && page <= 99) {
    out += static_cast<char>('0' + page / 10);
    out += static_cast<char>('0' + page % 10);
  } else {
    out += std::to_string(page);
  }
  out += "000>";
}

// RoundTo to no decimals comes before llround, so 12.5 becomes 13 as the encoder test expects.
int64_t WholeOf(double x) { return static_cast<int64_t>(std::llround(RoundTo(x, 0))); }

}  // namespace

// DecodePage compares a record's first and last bytes with these strings.
std::string OpenTag(std::string_view model, int page) {
  std::string out;
  AppendTag(out, "<T", model, page);
  return out;
}

std::string CloseTag(std::string_view model, int page) {
  std::string out;
  AppendTag(out, "</T", model, page);
  return out;
}

namespace {

// One field's bytes onto `out`: the page encoder writes a whole page into
// one buffer.
void AppendField(std::string& out, const Field& field, const page::Value& value, bool* overflow) {
  const auto width = static_cast<std::size_t>(field.len);
  if (IsTextKind(field.kind)) {
    // A number 0 given to a text field writes blanks, not "0".
    if (!value.isText && value.number == 0) return AppendPadded(out, "", width);
    if (!value.isText) {
      // Any other number given to a text field is written as its rounded whole digits, filtered
      // unless its source is fixed.
      const std::string digits = std::to_string(WholeOf(value.number));
      if (Unfiltered(field)) return AppendPadded(out, digits, width);
      return AppendPadded(out, field.kind == Kind::kAlpha ? F_ALFABET(digits) : F_ALFANUM(digits),
                          width);
    }
    if (Unfiltered(field)) return AppendPadded(out, value.text, width);
    return AppendPadded(
        out, field.kind == Kind::kAlpha ? F_ALFABET(value.text) : F_ALFANUM(value.text), width);
  }
  // Most boxes of a return are empty: their zeros need no rounding.
  if (!value.isText && value.number == 0) return out.append(width, '0'), void();
  if (field.kind == Kind::kAmount) {
    // A text given to an amount field is read as 0.
    double number = value.isText ? 0 : value.number;
    // Cents of an amount already at cents are a whole number but for the
    // binary error, which llround takes away without a second rounding.
    return AppendZeroFilled(out, std::llround(Round2(number) * 100), field.len, overflow);
  }
  // Whole numbers may come as the digits of a text (a date, a postal code).
  if (value.isText) {
    // "1071980" in 8 gives "01071980"; a text with any non-digit writes zeros, and one longer than
    // the width writes nines with overflow set ("12345" in 2 gives "99"). This path takes no sign.
    std::string_view digits = Trim(value.text);
    if (!AllDigits(digits)) return out.append(width, '0'), void();
    if (digits.size() > width) {
      if (overflow != nullptr) *overflow = true;
      return out.append(width, '9'), void();
    }
    out.append(width - digits.size(), '0');
    out += digits;
    return;
  }
  AppendZeroFilled(out, WholeOf(value.number), field.len, overflow);
}

}  // namespace

std::string EncodeField(const Field& field, const page::Value& value, bool* overflow) {
  std::string out;
  // The max guards the reserve against a negative len.
  out.reserve(static_cast<std::size_t>(std::max(field.len, 0)));
  AppendField(out, field, value, overflow);
  return out;
}

page::Value DecodeField(const Field& field, std::string_view bytes, bool* ok) {
  // A wrong length marks the field invalid, but its bytes are still decoded.
  bool good = static_cast<int>(bytes.size()) == field.len;
  page::Value v;
  if (IsTextKind(field.kind)) {
    for (char c : bytes) {
      auto b = static_cast<unsigned char>(c);
      // Letters are upper-case A to Z, the blank, apostrophe, comma and hyphen, plus bytes 209 and
      // 199; lower case fails both kinds.
      bool letter = (b >= 'A' && b <= 'Z') || b == ' ' || b == '\'' || b == ',' || b == '-' ||
                    b == 209 || b == 199;
      // The alphanumeric set adds the range '0' to ';' (the digits, ':' and ';'), '&', '.' and
      // '_'; an alphabetic field alone also takes byte 180.
      bool alnum = letter || (b >= '0' && b <= ';') || b == '&' || b == '.' || b == '_';
      if (field.kind == Kind::kAlpha ? !(letter || b == 180) : !alnum) good = false;
    }
    v.isText = true;
    // Trailing blanks are dropped, and filtered text is mapped back through Cp850FromFiltered.
    v.text =
        Unfiltered(field) ? std::string(TrimRight(bytes)) : Cp850FromFiltered(TrimRight(bytes));
    if (Unfiltered(field)) good = true;
  } else {
    std::string_view digits = bytes;
    // "N" counts as a sign only as the first byte. Non-digits clear good but are skipped in the
    // sum, and an amount is divided by 100: "0000000123450" gives 1234.5.
    bool negative = !digits.empty() && digits[0] == 'N';
    if (negative) digits.remove_prefix(1);
    if (!AllDigits(digits)) good = false;
    double number = 0;
    for (char c : digits)
      if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
    if (negative) number = -number;
    v.number = field.kind == Kind::kAmount ? number / 100 : number;
  }
  if (ok != nullptr) *ok = good;
  return v;
}

std::string EncodePage(const PageDecl& page, const PageValues& values, bool complementary,
                       bool* overflow) {
  std::string out;
  out.reserve(static_cast<std::size_t>(std::max(page.length, 0)));
  AppendPage(out, page, values, complementary, overflow);
  return out;
}

void AppendPage(std::string& out, const PageDecl& page, const PageValues& values,
                bool complementary, bool* overflow) {
  // A default page::Value is written for each field beyond values.size().
  static const page::Value kMissing;
  AppendTag(out, "<T", page.model, page.number);
  // The mark sits at index kOpenTagLength; DecodePage and PreparedPage::Append read and overwrite
  // it there.
  out += complementary ? 'C' : ' ';
  // Fields are appended back to back and their pos is not consulted, so the record is right only
  // when the table runs contiguously from kFirstFieldPos.
  for (std::size_t i = 0; i < page.fields.size(); ++i)
    AppendField(out, page.fields[i], i < values.size() ? values[i] : kMissing, overflow);
  AppendTag(out, "</T", page.model, page.number);
}

bool DecodePage(const PageDecl& page, std::string_view record, PageValues* values,
                bool* complementary) {
  // values is cleared even when the record is refused.
  values->clear();
  // The length is checked first, so the later substr calls read within the record.
  if (static_cast<int>(record.size()) != page.length) return false;
  if (record.substr(0, kOpenTagLength) != OpenTag(page.model, page.number)) return false;
  if (record.substr(record.size() - kCloseTagLength) != CloseTag(page.model, page.number))
    return false;
  char mark = record[kOpenTagLength];
  if (mark != ' ' && mark != 'C') return false;
  if (complementary != nullptr) *complementary = mark == 'C';
  bool all_ok = true;
  for (const Field& f : page.fields) {
    // pos is 1-based and counts the opening tag, hence the -1.
    auto from = static_cast<std::size_t>(f.pos - 1);
    if (from + static_cast<std::size_t>(f.len) > record.size()) return false;
    bool ok = true;
    values->push_back(DecodeField(f, record.substr(from, static_cast<std::size_t>(f.len)), &ok));
    // Decoding goes on past a bad field, so values always holds one entry per field when the tags
    // fit.
    all_ok = all_ok && ok;
  }
  return all_ok;
}

page::Value ReadField(const Field& f, const page::ReturnView& view, const page::Resolver& resolve) {
  page::Value v;
  // The kind sets isText before the source is read; fixed and Verbatim sources force text.
  v.isText = IsTextKind(f.kind);
  if (const auto* lit = std::get_if<Literal>(&f.source)) {
    v.isText = true;
    v.text = std::string(lit->text);
  } else if (const auto* verbatim = std::get_if<Verbatim>(&f.source)) {
    // Without a resolver, a Verbatim field stays a default value marked as text.
    if (resolve) v = resolve(view, verbatim->name);
    v.isText = true;
  } else if (const auto* src = std::get_if<page::ValueSource>(&f.source)) {
    v = page::Read(view, *src, resolve);
    // Stored dates (YYYYMMDD) go into the files as DDMMYYYY, or zeros.
    if (std::holds_alternative<page::DateOf>(*src)) {
      // "19800701" becomes "01071980"; any other trimmed length becomes empty, which a numeric
      // field writes as zeros.
      std::string_view d = Trim(v.text);
      v.text = d.size() == 8 ? std::string(d.substr(6, 2)) + std::string(d.substr(4, 2)) +
                                   std::string(d.substr(0, 4))
                             : std::string();
    }
  }
  return v;
}

PageValues ReadPage(const PageDecl& page, const page::ReturnView& view,
                    const page::Resolver& resolve) {
  PageValues out;
  out.reserve(page.fields.size());
  // One value per field in table order, as EncodePage takes them.
  for (const Field& f : page.fields) out.push_back(ReadField(f, view, resolve));
  return out;
}

PreparedPage::PreparedPage(const PageDecl& page,
                           const std::function<Binding(std::string_view)>& bind)
    : decl_(&page) {
  // The blank record: every field's fill, and the fixed texts as they are.
  PageValues fixed(page.fields.size());
  for (std::size_t i = 0; i < page.fields.size(); ++i) {
    const Field& f = page.fields[i];
    if (std::holds_alternative<Literal>(f.source)) {
      fixed[i] = ReadField(f, {}, {});
      continue;
    }
    // Reserved fields keep their default value in the blank record and are never rewritten, so
    // they stay out of fields_.
    if (std::holds_alternative<Reserved>(f.source)) continue;
    Binding bound;
    if (const auto* src = std::get_if<page::ValueSource>(&f.source))
      if (const auto* computed = std::get_if<page::Computed>(src); computed != nullptr && bind)
        bound = bind(computed->name);
    // Only a Computed source with a non-empty bind gets a binding; every other kept field stores
    // {}.
    fields_.push_back({&f, bound});
  }
  // The blank record is written with the mark ' '; Append overwrites it for each return.
  AppendPage(blank_, page, fixed, false);
}

void PreparedPage::WriteField(char* dst, const Field& field, const page::Value& value,
                              bool* overflow) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(field.len));
  AppendField(bytes, field, value, overflow);
  // dst must have room for the field's bytes; Append passes the record start plus pos - 1.
  std::copy(bytes.begin(), bytes.end(), dst);
}

}  // namespace libratex::official
