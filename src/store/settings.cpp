/*
 * Keeps the office's MMEM settings: a table of declared names with type, width, default and
 * lifetime, a name-to-value map inside Settings, and the one-line form "NAME T VALUE" that the
 * settings file holds. The constructor seeds every declared default. Load then merges a file's
 * lines over those values, checking each line against its declaration and collecting problems
 * instead of stopping. ResetFixed, called after Load, puts the fixed-at-start settings back to
 * their defaults. Save writes the map out through FormatSettingLine, ParseSettingLine reads that
 * form back, and Quote and Unquote are the byte-level pair for text values.
 */
#include "store/settings.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "base/date.h"
#include "store/env.h"

namespace libratex::store {
namespace {

using enum SettingType;
using enum SettingLifetime;

// The declared settings.  "none" defaults: the office's delivered settings
// file supplies them.
constexpr std::array kDeclared = std::to_array<SettingDecl>({
    {"MMEMCONFIR", kText, 1, std::nullopt, kFromFile,
     "\"+\": a full field waits for Enter (confirm mode); \"-\": it is left at once"},
    {"MMEMAVISO", kText, 1, std::nullopt, kFromFile,
     "warning sound written before prompts and refusals: the bell (7) or empty"},
    {"MMEMPAGINA", kNumber, 2, std::nullopt, kFromFile, "printer page length in lines, 72 or 66"},
    {"MMEMCURSOR", kNumber, 1, std::nullopt, kFromFile,
     "cursor shape 1 underline, 2 lower half, 3 full block, 4 upper half"},
    {"MMEMCOLOR", kText, 1, "-", kFromFile,
     "\"+\": colour screens; forced to \"-\" on a monochrome display"},
    {"MMEMIMPRE", kText, 1, "+", kFromFile, "\"+\": test that the printer is ready first"},
    {"MMEMIMPWIN", kText, 1, "+", kFromFile,
     "\"+\": listings go to a file shown by the viewer; \"-\": straight to the printer"},
    {"MMEMDIRWIN", kText, 39, "C:\\WINDOWS\\NOTEPAD                     ", kFromFile,
     "program that shows review and listing files"},
    {"MMEMFACTUR", kText, 1, "-", kFromFile, "\"+\": invoice when declarations are finished"},
    {"MMEMREFER", kText, 1, "+", kFromFile, "PDF file name on the first page"},
    {"MMEMSOLO1", kText, 1, "-", kFromFile, "\"+\": PDF preparation one declaration at a time"},
    {"MMEMCOPIA", kText, 1, "-", kFromFile, "\"+\": direct printing also prints a copy"},
    {"MMEMLENGU", kText, 1, "E", kFromFile,
     "language of the regional forms: E Castilian, C Catalan, G Galician, V Valencian"},
    {"MMEMDOS", kText, 1, "+", kFromFile,
     "\"-\": every save of declaration data is forced to disk"},
    {"MMEMHACI", kText, 1, " ", kFromFile,
     "\"+\": record the print class letter and print a CODIGO line"},
    {"MMEMDIRFIC", kText, 60, "", kFromFile,
     "base directory of the official files (AEAT/100, AEAT/714); blank: the office directory"},
    {"MMEMDIRANT", kText, 8, "RENTA16", kFixedAtStart,
     "directory of last year's installation (carry-over, statistics)"},
    {"MMEMIMPOR", kText, 1, "-", kComputed,
     "\"+\" when an activity data file of other programs is present"},
    {"MMEMLPT", kText, 60, "", kFromFile,
     "printer: a device path, or a spooler command; blank chooses one"},
    {"MMEMNUMERO", kNumber, 4, std::nullopt, kFromFile, "last invoice number given"},
    {"MMEMFECHA", kDate, 8, std::nullopt, kFromFile, "date of the last invoice"},
    {"MMEMLINEA1", kText, 30, std::nullopt, kFromFile, "letterhead line 1"},
    {"MMEMLINEA2", kText, 30, std::nullopt, kFromFile, "letterhead line 2"},
    {"MMEMLINEA3", kText, 30, std::nullopt, kFromFile, "letterhead line 3"},
    {"MMEMLINEA4", kText, 30, std::nullopt, kFromFile, "letterhead line 4"},
    {"MMEMLINEA5", kText, 30, std::nullopt, kFromFile, "letterhead line 5"},
    {"MMEMLINEA6", kText, 30, std::nullopt, kFromFile, "letterhead line 6"},
    {"MMEMLUGAR", kText, 30, std::nullopt, kFromFile, "place of issue of invoices and letters"},
    {"MMEMCABFAC", kText, 1, std::nullopt, kFromFile, "\"+\": letterhead on invoices"},
    {"MMEMCABE", kText, 1, std::nullopt, kFromFile, "\"+\": letterhead on circulars"},
    {"MMEMIVA", kNumber, 2, std::nullopt, kFromFile, "VAT rate in percent"},
    {"MMEMRET", kNumber, 2, std::nullopt, kFromFile, "withholding rate in percent"},
    // Page sets of the print batch: runs of two-character page codes, fixed
    // for the tax year.
    {"MMEM1BLO1", kText, 36, "1 2 3 4 5 6 7 8 9 1011121314D S ", kFixedAtStart, "page set"},
    {"MMEM2BLO1", kText, 36, "1 2 3 4 5 6 7 8 9 1011121314D ", kFixedAtStart, "page set"},
    {"MMEM2BLO2", kText, 36, "S ", kFixedAtStart, "page set"},
    {"MMEM3BLO1", kText, 36, "D 1 2 3 4 5 6 7 8 9 1011121314151617", kFixedAtStart, "page set"},
    {"MMEM3BLO2", kText, 36, "", kFixedAtStart, "page set"},
    {"MMEMSIM", kText, 36, "1 2 3 4 5 6 D ", kFixedAtStart, "page set"},
    {"MMEMPAD", kText, 36, "1 2 3 4 5 6 ", kFixedAtStart, "page set"},
    {"MMEMSIMPEG", kText, 36, "1 2 3 4 5 6 D S ", kFixedAtStart, "page set"},
    {"MMEMABR", kText, 36, "1 2 3 D ", kFixedAtStart, "page set"},
    {"MMEM1PAT1", kText, 36, "1 2 3 4 5 6 7 8 9 10D ", kFixedAtStart, "page set"},
    {"MMEM2PAT1", kText, 36, "1 2 3 4 5 6 7 8 9 10D ", kFixedAtStart, "page set"},
    {"MMEM2PAT2", kText, 36, "D ", kFixedAtStart, "page set"},
    {"MMEM3PAT1", kText, 36, "1 2 3 4 5 6 7 8 9 10D ", kFixedAtStart, "page set"},
});

// The stored form of "no date"; in the file it is written as "-" and read back from it.
constexpr std::string_view kBlankDate = "        ";

// Value of a declaration's default in its type.
std::optional<SettingValue> ParseValue(SettingType type, std::string_view text);

// Needs a default. Text defaults are copied byte for byte, trailing blanks included (MMEMDIRWIN
// keeps its padding to 39); other types go through the same parsing as file values.
SettingValue DefaultOf(const SettingDecl& d) {
  if (d.type == kText) return SettingValue::Text(std::string(*d.default_value));
  return *ParseValue(d.type, *d.default_value);
}

// A number must use up the whole text and be finite: "72" gives 72, while " 72", "7x", "" and
// "inf" give nullopt. A logical is only "T" or "F". A date is "-" (blank) or eight characters
// accepted by ParseDbfDate.
std::optional<SettingValue> ParseValue(SettingType type, std::string_view text) {
  switch (type) {
    case kText:
      return SettingValue::Text(std::string(text));
    case kNumber: {
      double v = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (text.empty() || ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
      return SettingValue::Number(v);
    }
    case kLogical:
      if (text == "T") return SettingValue::Logical(true);
      if (text == "F") return SettingValue::Logical(false);
      return std::nullopt;
    case kDate:
      if (text == "-") return SettingValue::Date(std::string(kBlankDate));
      if (text.size() == 8 && !ParseDbfDate(text).empty())
        return SettingValue::Date(std::string(text));
      return std::nullopt;
  }
  // Reached only for a type value outside the four handled ones.
  return std::nullopt;
}

// Bytes kept as they are inside quotes; everything else becomes %XX so that
// the file stays plain ASCII and a value's blanks and control codes survive.
bool PlainByte(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '%' && c != '"'; }

// Example: the bytes a%b plus a tab come out as "a%25b%09", in quotes, so the closing quote is
// always the line's last byte.
std::string Quote(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (PlainByte(c)) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      // Four bytes hold the percent sign, two upper-case hex digits and the terminating NUL.
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  out += '"';
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Inverse of Quote. It refuses any raw byte that Quote would have escaped (a quote or control code
// inside), a bad hex digit, and a cut-off escape such as a trailing "%4". Lower-case hex is
// accepted as well.
std::optional<std::string> Unquote(std::string_view q) {
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') return std::nullopt;
  q = q.substr(1, q.size() - 2);
  std::string out;
  for (size_t i = 0; i < q.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(q[i]);
    if (c == '%') {
      // The escape needs two characters after the percent sign, at i+1 and i+2, both inside the
      // text.
      if (i + 2 >= q.size()) return std::nullopt;
      int hi = HexDigit(q[i + 1]), lo = HexDigit(q[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (PlainByte(c)) {
      out += static_cast<char>(c);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Whole numbers below 1e15 are written without a fraction or exponent (72 gives "72"); any other
// value takes the shortest text that reads back to the same double, such as "0.5".
std::string FormatNumber(double v) {
  char buf[64];
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
  } else {
    // One byte is kept back so that the NUL written after the digits always fits.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf - 1, v);
    *p = '\0';
  }
  return buf;
}

// Width bounds the text length in bytes, or a number's magnitude as a count of whole digits. With
// width 2, 72 and 21 fit but 100 does not. Logicals and dates always fit.
bool FitsDeclaration(const SettingDecl& d, const SettingValue& v) {
  if (d.type == kText) return v.text.size() <= static_cast<size_t>(d.width);
  if (d.type == kNumber) return std::fabs(v.number) < std::pow(10.0, d.width);
  return true;
}

// Reads all of a regular file; false when it cannot (missing, a directory,
// an I/O error), leaving `out` empty.
bool ReadWholeFile(const std::string& path, std::string* out) {
  out->clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  // Tells a read error from a normal end of file; either way the loop above has stopped.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) out->clear();
  return ok;
}

}  // namespace

// In declaration order, the same order Save writes declared settings in.
std::span<const SettingDecl> DeclaredSettings() { return kDeclared; }

// Exact, case-sensitive linear search; nullptr for undeclared names, which the other functions
// still accept as settings.
const SettingDecl* FindSettingDecl(std::string_view name) {
  for (const auto& d : kDeclared)
    if (d.name == name) return &d;
  return nullptr;
}

// Five to ten characters, starting with MMEM, in upper-case letters, digits or underscore: "MMEM"
// alone and "MMEMpagina" are refused.
bool IsSettingName(std::string_view name) {
  if (name.size() < 5 || name.size() > 10 || !name.starts_with("MMEM")) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Examples: "MMEMPAGINA N 72", "MMEMCOLOR C \"-\"" and, for a blank date, "MMEMFECHA D -".
std::string FormatSettingLine(std::string_view name, const SettingValue& value) {
  std::string line(name);
  line += ' ';
  // The type's value is written as its type letter; ParseSettingLine casts that letter back the
  // same way.
  line += static_cast<char>(value.type);
  line += ' ';
  switch (value.type) {
    case kText:
      line += Quote(value.text);
      break;
    case kNumber:
      line += FormatNumber(value.number);
      break;
    case kLogical:
      line += value.logical ? "T" : "F";
      break;
    case kDate:
      line += value.text == kBlankDate ? std::string("-") : value.text;
      break;
  }
  return line;
}

// Returns nullopt on success and fills `out` only then. A line that is not shaped "NAME X VALUE"
// with a known type letter is damaged even when its name is not a setting name, because those
// checks run first.
std::optional<SettingsProblem::Kind> ParseSettingLine(std::string_view line,
                                                      ParsedSettingLine* out) {
  using K = SettingsProblem::Kind;
  size_t sp1 = line.find(' ');
  // Needs the type letter and a blank after the first blank. The value itself may be empty; it
  // then fails later as damaged (C) or as a bad value.
  if (sp1 == std::string_view::npos || sp1 + 3 > line.size() || line[sp1 + 2] != ' ')
    return K::kDamagedLine;
  std::string_view name = line.substr(0, sp1);
  char type = line[sp1 + 1];
  std::string_view value = line.substr(sp1 + 3);
  // C values are not trimmed: blanks after the closing quote make Unquote fail, so the line counts
  // as damaged.
  if (type != 'C') {
    // Blanks an editor left after a number, logical or date mean nothing.
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  }
  if (type != 'C' && type != 'N' && type != 'L' && type != 'D') return K::kDamagedLine;
  if (!IsSettingName(name)) return K::kNotSetting;
  std::optional<SettingValue> parsed;
  if (type == 'C') {
    auto bytes = Unquote(value);
    if (!bytes) return K::kDamagedLine;
    parsed = SettingValue::Text(std::move(*bytes));
  } else {
    parsed = ParseValue(static_cast<SettingType>(type), value);
    if (!parsed) return K::kBadValue;
  }
  out->name = std::string(name);
  out->value = std::move(*parsed);
  return std::nullopt;
}

// Settings declared without a default stay absent until a file supplies them, so until then Get
// returns the empty text, 0 or the blank date.
Settings::Settings() {
  for (const auto& d : kDeclared)
    if (d.default_value) values_[std::string(d.name)] = DefaultOf(d);
}

// A value stored under this name with another type reads as the empty value, the same as a missing
// one.
std::string Settings::Get(TextSetting key) const {
  const SettingValue* v = Find(key.name);
  return v && v->type == kText ? v->text : std::string();
}

double Settings::Get(NumberSetting key) const {
  const SettingValue* v = Find(key.name);
  return v && v->type == kNumber ? v->number : 0;
}

std::string Settings::Get(DateSetting key) const {
  const SettingValue* v = Find(key.name);
  return v && v->type == kDate ? v->text : std::string(kBlankDate);
}

// These typed setters check neither the name's declaration nor its width.
void Settings::Set(TextSetting key, std::string value) {
  values_[std::string(key.name)] = SettingValue::Text(std::move(value));
}
void Settings::Set(NumberSetting key, double value) {
  values_[std::string(key.name)] = SettingValue::Number(value);
}
void Settings::Set(DateSetting key, std::string yyyymmdd) {
  values_[std::string(key.name)] = SettingValue::Date(std::move(yyyymmdd));
}

bool Settings::Has(std::string_view name) const { return Find(name) != nullptr; }

const SettingValue* Settings::Find(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : &it->second;
}

// Refuses a malformed name, or a type that differs from the declaration; an undeclared name takes
// any type. Width is not checked here, unlike in Load.
bool Settings::Set(std::string_view name, SettingValue value) {
  if (!IsSettingName(name)) return false;
  if (const SettingDecl* d = FindSettingDecl(name); d && d->type != value.type) return false;
  values_[std::string(name)] = std::move(value);
  return true;
}

// Overwrites whatever Load brought in for these names, so it only has its effect when called after
// Load.
void Settings::ResetFixed() {
  for (const auto& d : kDeclared)
    if (d.lifetime == kFixedAtStart) values_[std::string(d.name)] = DefaultOf(d);
}

// Values already present are kept unless a line replaces them. For an unreadable file the result
// holds one kUnreadable problem, file_read stays false and nothing changes. Line numbers count
// from 1 and include blank and comment lines.
SettingsLoad Settings::Load(const std::string& path) {
  SettingsLoad result;
  std::string content;
  if (!ReadWholeFile(path, &content)) {
    result.problems.push_back({SettingsProblem::Kind::kUnreadable, path, 0, {}});
    return result;
  }
  result.file_read = true;
  int number = 0;
  size_t start = 0;
  // A file saved by an editor that marks its text as UTF-8.
  if (content.starts_with("\xEF\xBB\xBF")) start = 3;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    ParsedSettingLine parsed;
    if (auto problem = ParseSettingLine(line, &parsed)) {
      // Reports at most the first ten characters before the first blank (all ten when there is no
      // blank); a damaged line reports no name.
      std::string name(line.substr(0, std::min(line.find(' '), size_t{10})));
      if (*problem == SettingsProblem::Kind::kDamagedLine) name.clear();
      result.problems.push_back({*problem, path, number, name});
      continue;
    }
    // Undeclared names skip the type and width checks and are kept. A later line for the same name
    // replaces an earlier one, and each line accepted adds to `loaded`.
    if (const SettingDecl* d = FindSettingDecl(parsed.name)) {
      if (d->type != parsed.value.type) {
        result.problems.push_back({SettingsProblem::Kind::kWrongType, path, number, parsed.name});
        continue;
      }
      if (!FitsDeclaration(*d, parsed.value)) {
        result.problems.push_back({SettingsProblem::Kind::kBadValue, path, number, parsed.name});
        continue;
      }
    }
    values_[parsed.name] = std::move(parsed.value);
    ++result.loaded;
  }
  return result;
}

// Declared settings go first in table order, skipping any without a value; undeclared ones follow
// in the map's own order.
SettingsSave Settings::Save(const std::string& path) const {
  std::ostringstream text;
  text << "# LIBRATEX-17 settings: NAME TYPE VALUE, one a line; types C N L D.\n"
          "# C values are quoted; bytes outside printable ASCII, '%' and '\"' are %XX.\n";
  for (const auto& d : kDeclared)
    if (const SettingValue* v = Find(d.name)) text << FormatSettingLine(d.name, *v) << '\n';
  for (const auto& [name, value] : values_)
    if (!FindSettingDecl(name)) text << FormatSettingLine(name, value) << '\n';
  const std::string body = text.str();

  // One temporary name per save: stations sharing the directory (whose
  // process numbers may coincide) can save at the same moment, and the last
  // rename wins whole.
  std::random_device random;
  const std::string tmp =
      path + "." + std::to_string(::getpid()) + "-" + std::to_string(random()) + ".tmp";
  SettingsSave result{false, path};
  // Through the store's Env: never through a link placed in the shared
  // directory, and readable and writable by the office's group.
  bool ok = Env::Default()->WriteStringToFile(tmp, body, /*sync=*/true).ok();
  // On any failure the temporary file is removed and the existing settings file is left as it was.
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace libratex::store
