/*
 * Sets up the office's settings and program-wide state at start, and keeps the settings and tables
 * at exit. LoadOfficeSettings puts RENMEMOR.MEM in place, or falls back to the reserve copy or to
 * installation values. It then layers the file, the installation defaults, the fixed values and a
 * freshly computed MMEMIMPOR, in that order, so each later step overrides only what it must.
 * InitSession then reads the cursor shape and page length from those settings. Saving settings and
 * closing tables report a failure on row 23 and wait for a key rather than failing silently.
 */
#include "shell/startup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/date.h"
#include "console/cp850.h"
#include "store/office.h"
#include "store/prepare.h"

namespace libratex::shell {
namespace {

namespace setting = store::setting;

// Only a regular file counts, so a directory with that name is treated as absent, and so is any
// stat failure.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A separator is added only when the directory is non-empty and does not already end in one: "."
// gives "./RENMEMOR.MEM" and "" gives the bare name.
std::string InDir(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Line(int n) { return std::to_string(n); }

}  // namespace

// Each value is set only where the key is still absent, so anything loaded from the file wins;
// this must therefore run after the load.
void FillInstallationDefaults(store::Settings& s) {
  auto text = [&](store::TextSetting key, std::string value) {
    if (!s.Has(key.name)) s.Set(key, std::move(value));
  };
  auto number = [&](store::NumberSetting key, double value) {
    if (!s.Has(key.name)) s.Set(key, value);
  };
  text(setting::MMEMCONFIR, "+");
  text(setting::MMEMAVISO, "\a");
  number(setting::MMEMPAGINA, 72);
  number(setting::MMEMCURSOR, 1);
  number(setting::MMEMNUMERO, 0);
  if (!s.Has(setting::MMEMFECHA.name)) s.Set(setting::MMEMFECHA, std::string(8, ' '));
  for (auto key :
       {setting::MMEMLINEA1, setting::MMEMLINEA2, setting::MMEMLINEA3, setting::MMEMLINEA4,
        setting::MMEMLINEA5, setting::MMEMLINEA6, setting::MMEMLUGAR})
    text(key, std::string(30, ' '));
  text(setting::MMEMCABFAC, "+");
  text(setting::MMEMCABE, "+");
  number(setting::MMEMIVA, 21);
  number(setting::MMEMRET, 15);
}

// The upper-case and lower-case spellings are both tried, and the first one found gives "+"; the
// .DBF tables of the same names do not count.
std::string ComputeImpor(const std::string& dir) {
  // Other programs may export from a system that writes lower-case names.
  for (const char* name : {"EMPDN17.TXT", "EMPDS17.TXT", "EMPEM17.TXT", "AGREM17.TXT",
                           "empdn17.txt", "empds17.txt", "empem17.txt", "agrem17.txt"})
    if (Exists(InDir(dir, name))) return "+";
  return "-";
}

SettingsStart LoadOfficeSettings(store::Settings& settings, const std::string& dir) {
  SettingsStart start;
  const std::string mem = InDir(dir, kSettingsFile);
  const std::string res = InDir(dir, kSettingsReserve);
  std::string source = mem;
  if (!Exists(mem)) {
    if (Exists(res)) {
      // A failed rename is told apart afterwards by whether RENMEMOR.MEM now exists.
      if (std::rename(res.c_str(), mem.c_str()) == 0) {
        start.renamed_reserve = true;
      } else if (Exists(mem)) {
        // Another station starting at the same moment renamed it first.
      } else {
        // A read-only office still starts, from the delivered copy.
        source = res;
        start.messages.push_back(console::Cp850("No se puede renombrar ") + kSettingsReserve +
                                 console::Cp850(": se usa sin renombrar"));
      }
    } else {
      // With neither file present nothing is loaded, and only the defaults below apply.
      start.missing = true;
      start.messages.push_back(console::Cp850("No están ") + kSettingsFile + " ni " +
                               kSettingsReserve + console::Cp850(": configuración de instalación"));
    }
  }
  if (!start.missing) {
    start.load = settings.Load(source);
    for (const auto& problem : start.load.problems)
      start.messages.push_back(SettingsProblemMessage(problem));
  }
  // Fills the gaps before ResetFixed, which then overwrites the fixed settings whatever the file
  // held; for example, a saved MMEMDIRANT "RENTA99" becomes "RENTA16".
  FillInstallationDefaults(settings);
  settings.ResetFixed();
  // Always recomputed from the files on disk, so a saved "+" does not survive once the activity
  // files are gone.
  settings.Set(setting::MMEMIMPOR, ComputeImpor(dir));
  return start;
}

std::string SettingsProblemMessage(const store::SettingsProblem& p) {
  using K = store::SettingsProblem::Kind;
  // Only the base name is shown, which keeps the message short on the message row.
  const std::string file = BaseName(p.file);
  const std::string where = file + console::Cp850(" línea ") + Line(p.line);
  switch (p.kind) {
    case K::kUnreadable:
      return console::Cp850("No se puede leer ") + file +
             console::Cp850(": configuración de instalación");
    case K::kDamagedLine:
      return where + console::Cp850(" dañada: se ignora");
    case K::kNotSetting:
      return where + ": " + p.name + console::Cp850(" no es una configuración");
    case K::kWrongType:
      return where + ": " + p.name + console::Cp850(" de tipo erróneo");
    case K::kBadValue:
      return where + console::Cp850(": valor no válido de ") + p.name;
  }
  // Reached only for a kind outside the listed cases, and then gives just the file and line.
  return where;
}

void InitSession(entry::Program& p) {
  entry::Session& s = p.session;
  // The session is reset first, so nothing carries over from an earlier run on the same Program.
  s = entry::Session{};
  const int shape = static_cast<int>(p.settings.Get(setting::MMEMCURSOR));
  // A cursor shape outside 1 to 4 falls back to 1, and any page length other than 66 becomes 72.
  p.ui.MCURSOR = shape >= 1 && shape <= 4 ? shape : 1;
  const int length = static_cast<int>(p.settings.Get(setting::MMEMPAGINA));
  s.MLONG = length == 66 ? 66 : 72;
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  ::localtime_r(&now, &today);
  // The year and month are corrected from struct tm's offsets: tm_year 117 with tm_mon 0 gives
  // 2017, month 1.
  s.MFECHA = DbfDateText({today.tm_year + 1900, today.tm_mon + 1, today.tm_mday});
  p.ui.MMENSAJE.clear();
}

bool SaveOfficeSettings(entry::Program& p) {
  store::SettingsSave saved = p.settings.Save(InDir(p.office_dir, kSettingsFile));
  // Success is silent; on failure row 23 (columns 1 to 78) is cleared, and the warning is shown
  // there until a key is pressed.
  if (saved.ok) return true;
  console::Ui& ui = p.ui;
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4,
         console::Cp850("¡ NO SE PUEDE GUARDAR ") + kSettingsFile +
             console::Cp850(" ! Pulse una tecla"));
  ui.WaitKey();
  return false;
}

store::Status PrepareTables(entry::Program& p, std::vector<std::string>* messages) {
  // Requires p.office; `messages` must be non-null, and it receives the notes whether or not the
  // preparation succeeded.
  if (!p.office) return store::Status::InvalidArgument("no office to open");
  store::Messages notes;
  store::Status st = store::PrepareAndOpen(p.office_dir, *p.office, notes);
  for (auto& line : notes.lines) messages->push_back(std::move(line));
  return st;
}

void CloseTables(entry::Program& p) {
  // Does nothing when there is no office or it is already closed, so a second call has no effect.
  if (!p.office || !p.office->IsOpen()) return;
  if (store::Status st = p.office->Close(); !st.ok()) {
    console::Ui& ui = p.ui;
    ui.Warn();
    ui.Clear(23, 1, 23, 78);
    // Cut to 58 characters so that, starting at column 4, the text and ". Pulse una tecla" (17)
    // end at column 79.
    ui.Say(23, 4, st.Mensaje().substr(0, 58) + console::Cp850(". Pulse una tecla"));
    ui.WaitKey();
  }
}

}  // namespace libratex::shell
