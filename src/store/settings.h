// The office's configuration: the program-wide MMEM* variables, kept by name
// because they are saved and loaded by name, each declared once with its
// type, code default and meaning.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace libratex::store {

// Type of a setting, as the settings file records it.
enum class SettingType : char {
  kText = 'C',     // bytes (code page 850), kept exactly, trailing blanks included
  kNumber = 'N',   // a number
  kLogical = 'L',  // true / false
  kDate = 'D',     // dBASE date string "YYYYMMDD", or eight blanks for no date
};

// The value of one setting.  Only the member that matches `type` is used.
struct SettingValue {
  SettingType type = SettingType::kText;
  std::string text;  // kText bytes, or kDate "YYYYMMDD" / eight blanks
  double number = 0;
  bool logical = false;

  static SettingValue Text(std::string v) { return {SettingType::kText, std::move(v), 0, false}; }
  static SettingValue Number(double v) { return {SettingType::kNumber, {}, v, false}; }
  static SettingValue Logical(bool v) { return {SettingType::kLogical, {}, 0, v}; }
  static SettingValue Date(std::string yyyymmdd) {
    return {SettingType::kDate, std::move(yyyymmdd), 0, false};
  }
  friend bool operator==(const SettingValue&, const SettingValue&) = default;
};

// Typed names, so that callers cannot read a number as text by mistake.
struct TextSetting {
  std::string_view name;
  int width;  // width offered by the editing screens
};
struct NumberSetting {
  std::string_view name;
  int width;
};
struct DateSetting {
  std::string_view name;
};

// When a setting gets its value.
enum class SettingLifetime {
  kFromFile,      // code default (if any), then whatever the file holds
  kFixedAtStart,  // replaced by its fixed value after every load
  kComputed,      // computed at every start from the office's files
};

// One declared setting: its type, its default set in code and what it means.
struct SettingDecl {
  std::string_view name;
  SettingType type;
  int width;
  std::optional<std::string_view> default_value;  // text form; none: no entry until loaded
  SettingLifetime lifetime;
  std::string_view meaning;
};

// Names of the declared settings.
namespace setting {
inline constexpr TextSetting MMEMCONFIR{"MMEMCONFIR", 1};
inline constexpr TextSetting MMEMAVISO{"MMEMAVISO", 1};
inline constexpr NumberSetting MMEMPAGINA{"MMEMPAGINA", 2};
inline constexpr NumberSetting MMEMCURSOR{"MMEMCURSOR", 1};
inline constexpr TextSetting MMEMCOLOR{"MMEMCOLOR", 1};
inline constexpr TextSetting MMEMIMPRE{"MMEMIMPRE", 1};
inline constexpr TextSetting MMEMIMPWIN{"MMEMIMPWIN", 1};
inline constexpr TextSetting MMEMDIRWIN{"MMEMDIRWIN", 39};
inline constexpr TextSetting MMEMFACTUR{"MMEMFACTUR", 1};
inline constexpr TextSetting MMEMREFER{"MMEMREFER", 1};
inline constexpr TextSetting MMEMSOLO1{"MMEMSOLO1", 1};
inline constexpr TextSetting MMEMCOPIA{"MMEMCOPIA", 1};
inline constexpr TextSetting MMEMLENGU{"MMEMLENGU", 1};
inline constexpr TextSetting MMEMDOS{"MMEMDOS", 1};
inline constexpr TextSetting MMEMHACI{"MMEMHACI", 1};
inline constexpr TextSetting MMEMDIRFIC{"MMEMDIRFIC", 60};  // base of AEAT/100, AEAT/714
inline constexpr TextSetting MMEMDIRANT{"MMEMDIRANT", 8};
inline constexpr TextSetting MMEMIMPOR{"MMEMIMPOR", 1};
inline constexpr TextSetting MMEMLPT{"MMEMLPT", 60};  // printer device or spooler command
inline constexpr NumberSetting MMEMNUMERO{"MMEMNUMERO", 4};
inline constexpr DateSetting MMEMFECHA{"MMEMFECHA"};
inline constexpr TextSetting MMEMLINEA1{"MMEMLINEA1", 30};
inline constexpr TextSetting MMEMLINEA2{"MMEMLINEA2", 30};
inline constexpr TextSetting MMEMLINEA3{"MMEMLINEA3", 30};
inline constexpr TextSetting MMEMLINEA4{"MMEMLINEA4", 30};
inline constexpr TextSetting MMEMLINEA5{"MMEMLINEA5", 30};
inline constexpr TextSetting MMEMLINEA6{"MMEMLINEA6", 30};
inline constexpr TextSetting MMEMLUGAR{"MMEMLUGAR", 30};
inline constexpr TextSetting MMEMCABFAC{"MMEMCABFAC", 1};
inline constexpr TextSetting MMEMCABE{"MMEMCABE", 1};
inline constexpr NumberSetting MMEMIVA{"MMEMIVA", 2};
inline constexpr NumberSetting MMEMRET{"MMEMRET", 2};
// Page sets of the print batch: fixed, written here only so that the file
// holds the full set of MMEM* variables.
inline constexpr TextSetting MMEM1BLO1{"MMEM1BLO1", 36};
inline constexpr TextSetting MMEM2BLO1{"MMEM2BLO1", 36};
inline constexpr TextSetting MMEM2BLO2{"MMEM2BLO2", 36};
inline constexpr TextSetting MMEM3BLO1{"MMEM3BLO1", 36};
inline constexpr TextSetting MMEM3BLO2{"MMEM3BLO2", 36};
inline constexpr TextSetting MMEMSIM{"MMEMSIM", 36};
inline constexpr TextSetting MMEMPAD{"MMEMPAD", 36};
inline constexpr TextSetting MMEMSIMPEG{"MMEMSIMPEG", 36};
inline constexpr TextSetting MMEMABR{"MMEMABR", 36};
inline constexpr TextSetting MMEM1PAT1{"MMEM1PAT1", 36};
inline constexpr TextSetting MMEM2PAT1{"MMEM2PAT1", 36};
inline constexpr TextSetting MMEM2PAT2{"MMEM2PAT2", 36};
inline constexpr TextSetting MMEM3PAT1{"MMEM3PAT1", 36};
}  // namespace setting

// Every declared setting, in the order the file is written.
std::span<const SettingDecl> DeclaredSettings();

// The declaration of `name`, or null for a name this program does not know.
const SettingDecl* FindSettingDecl(std::string_view name);

// What went wrong with one part of a settings file.  The screens turn it into
// a message; the setting concerned keeps the value it had.
struct SettingsProblem {
  enum class Kind {
    kUnreadable,   // the file could not be opened or read
    kDamagedLine,  // the line is not "NAME TYPE VALUE"
    kNotSetting,   // the name does not begin with MMEM
    kWrongType,    // a declared setting stored with another type
    kBadValue,     // the value does not fit its type
  };
  Kind kind;
  std::string file;
  int line = 0;      // 1-based; 0 for the whole file
  std::string name;  // the setting named on the line, if any
};

// Result of loading a settings file.
struct SettingsLoad {
  bool file_read = false;  // false: nothing was loaded
  int loaded = 0;          // settings taken from the file
  std::vector<SettingsProblem> problems;
  bool ok() const { return file_read && problems.empty(); }
};

// Result of saving.
struct SettingsSave {
  bool ok = true;
  std::string file;
};

// The registry: name -> typed value, for MMEM* names only.  Declared settings
// start at their code default; undeclared MMEM* names read from a file are
// kept as they are and written back.
class Settings {
 public:
  // Sets every code default (settings without one have no entry).
  Settings();

  // Typed reads.  A setting without an entry, or of another type, reads as
  // empty text / 0 / eight blanks.
  std::string Get(TextSetting key) const;
  double Get(NumberSetting key) const;
  std::string Get(DateSetting key) const;

  void Set(TextSetting key, std::string value);
  void Set(NumberSetting key, double value);
  void Set(DateSetting key, std::string yyyymmdd);

  // Untyped access by name, for the file and for tests.  Set refuses names
  // outside MMEM* and values whose type contradicts the declaration.
  bool Has(std::string_view name) const;
  const SettingValue* Find(std::string_view name) const;
  bool Set(std::string_view name, SettingValue value);
  const std::map<std::string, SettingValue, std::less<>>& All() const { return values_; }

  // Replaces the page sets and MMEMDIRANT by their fixed values.
  void ResetFixed();

  // Reads `path` and lets what it holds overwrite the current values; lines
  // it cannot use are reported and change nothing.
  SettingsLoad Load(const std::string& path);

  // Writes every setting to `path`, through a temporary file renamed into
  // place so that a failed write never leaves a half file.
  SettingsSave Save(const std::string& path) const;

 private:
  std::map<std::string, SettingValue, std::less<>> values_;
};

// True for the names the registry accepts: "MMEM" followed by capitals,
// digits or "_", at most 10 characters as memory variable names are.
bool IsSettingName(std::string_view name);

// One line of the settings file for a setting, without the line end.
std::string FormatSettingLine(std::string_view name, const SettingValue& value);

// Parses one line of the settings file.  Returns the problem kind on failure.
struct ParsedSettingLine {
  std::string name;
  SettingValue value;
};
std::optional<SettingsProblem::Kind> ParseSettingLine(std::string_view line,
                                                      ParsedSettingLine* out);

}  // namespace libratex::store
