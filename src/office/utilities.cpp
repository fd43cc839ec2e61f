/*
 * Screen and settings helpers shared by the office utilities. They draw a title band and write the
 * message row on the console, give today's date and three-wide numbers as text, supply a key poll
 * for record waits, read the page length from the settings, save the settings with a warning on
 * failure, and look up declarant names in LISTA17. AddFamilyRange adds two fields to a form. Those
 * fields stay bound to the caller's `from` and `to` integers and to the Program, so all of these
 * must outlive the form. AskRange then edits that form and asks the run question. The LISTA17
 * lookups move that table's current record.
 */
#include "office/utilities.h"

#include <cstdio>
#include <ctime>

#include "base/text.h"
#include "console/cp850.h"
#include "console/helpers.h"
#include "store/fields.h"
#include "store/navigation.h"

namespace libratex::office {

using console::Cp850;
using console::Ui;

// The settings file of the office, saved after every change made here.
constexpr const char* kSettingsFile = "RENMEMOR.MEM";

void Title(Ui& ui, std::string_view title) {
  // The whole work area is cleared before drawing, so no text from an earlier screen stays under
  // the new title. Colour is switched only on colour screens, and it is set back to normal before
  // the title is centred over the band.
  ui.Clear(3, 1, 21, 78);
  if (ui.colour()) ui.SetColour(console::kColourFrame);
  ui.Say(3, 1, std::string(78, '\xB0'));
  if (ui.colour()) ui.SetColour(console::kColourNormal);
  console::F_CENTRA(ui, 3, 1, 78, title);
}

void Say23(Ui& ui, std::string_view text) {
  // Clearing the row first matters: a shorter message would otherwise leave the tail of the
  // previous one visible.
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, text);
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets. Any four-digit year gives
  // exactly eight digits, year first.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::string Number3(int n) {
  char buf[16];
  // %3d pads on the left, so 7 gives "  7" and 42 gives " 42". Numbers above 999 or below -99 come
  // out wider than three characters.
  std::snprintf(buf, sizeof buf, "%3d", n);
  return buf;
}

store::KeyPoll WaitPoll(entry::Program& p) {
  // The lambda holds a reference to p.ui, so `p` must outlive the returned poll. It reports true
  // only when a key arrives within `millis`.
  return [&ui = p.ui](int millis) { return ui.WaitKeyFor(millis).has_value(); };
}

int PageLength(const entry::Program& p) {
  const double page = p.settings.Get(store::setting::MMEMPAGINA);
  // Values outside 20..255 fall back to 66, and a fraction is truncated. For example, 72.9 gives
  // 72, 300 gives 66 and 0 gives 66.
  return page >= 20 && page <= 255 ? static_cast<int>(page) : 66;
}

bool SaveSettings(entry::Program& p) {
  // The file goes into the office directory. Nothing is shown when saving succeeds.
  if (p.settings.Save(p.office_dir + "/" + kSettingsFile).ok) return true;
  Ui& ui = p.ui;
  // On failure the user is warned and must press a key before the caller goes on. The false result
  // tells the caller the save did not happen.
  ui.Warn();
  Say23(ui, Cp850("¡ NO SE PUEDE GUARDAR ") + kSettingsFile + Cp850(" ! Pulse una tecla"));
  ui.WaitKey();
  return false;
}

std::string DeclarantName(entry::Program& p, int family, int declarant) {
  store::Table& lista = p.office->LISTA17();
  bool found = false;
  store::Status s = store::SeekDeclarant(lista, family, declarant, &found);
  // A seek error and a missing declarant both give 35 blanks, so callers can print the result in a
  // fixed-width column without checking.
  if (!s.ok() || !found) return std::string(35, ' ');
  return lista.GetString(store::lista::DECLANOM);
}

namespace {

// The name of the first family at or after `family`, or nothing.
bool FirstFamilyFrom(entry::Program& p, int family, std::string* name) {
  store::Table& lista = p.office->LISTA17();
  // Soft seek makes Seek land on the next key when `family` itself is absent. It is turned off at
  // once, so later seeks on the shared LISTA17 are exact again.
  lista.SetSoftSeek(true);
  store::Status s = lista.Seek(store::FamilyKey(family));
  lista.SetSoftSeek(false);
  // Eof means there is no family at or after `family`. Otherwise the name comes from whatever
  // record the seek landed on.
  if (!s.ok() || lista.Eof()) return false;
  *name = lista.GetString(store::lista::DECLANOM);
  return true;
}

}  // namespace

void AddFamilyRange(entry::Program& p, std::vector<console::Field>& form, int row, int& from,
                    int& to) {
  Ui& ui = p.ui;
  ui.Say(row, 10, "Desde el Cliente : ");
  ui.Say(row + 1, 10, "Hasta \"     \"    : ");
  form.push_back(
      console::Field{row, 29, console::Binding(from, "MDESDE"), "999", {}, [&p, &from, row](Ui& u) {
                       std::string name;
                       // The rest of the row is cleared first, so a long earlier name does not
                       // leave a tail behind a shorter one.
                       u.Clear(row, 35, row, 78);
                       if (from == 0)
                         name = "DESDE EL CLIENTE INICIAL";
                       else if (!FirstFamilyFrom(p, from, &name))
                         name = "LIMITE INFERIOR";
                       u.Say(row, 35, std::string(TrimRight(name)));
                       return true;
                     }});
  form.push_back(console::Field{
      row + 1, 29, console::Binding(to, "MHASTA"), "999", {}, [&p, &to, row](Ui& u) {
        std::string name = "HASTA EL CLIENTE FINAL";
        // kLastFamilyAnswer (999) means the last family. Any other end number must exist exactly,
        // unlike the start, which soft-seeks to the next family.
        if (to != kLastFamilyAnswer) {
          bool found = false;
          store::Status s = store::SeekFamily(p.office->LISTA17(), to, &found);
          name = s.ok() && found ? p.office->LISTA17().GetString(store::lista::DECLANOM)
                                 : "LIMITE SUPERIOR";
        }
        u.Clear(row + 1, 35, row + 1, 78);
        u.Say(row + 1, 35, std::string(TrimRight(name)));
        return true;
      }});
}

bool AskRange(entry::Program& p, std::vector<console::Field>& form, std::string_view question,
              int& from, int& to, int limits_row) {
  Ui& ui = p.ui;
  // Every field is shown once before editing, so both echoes appear even for fields the user never
  // enters.
  for (const console::Field& f : form) console::ShowField(ui, f);
  while (true) {
    console::Read(ui, form, "LIMITES");
    ui.Clear(limits_row, 10, limits_row, 78);
    // A start past the end, for example 12 to 5, warns on `limits_row` and goes straight back to
    // editing. The clear just above removes that warning once the range is valid.
    if (from > to) {
      ui.Warn();
      ui.Say(limits_row, 10, Cp850("¡ LIMITES NO VALIDOS !"));
      continue;
    }
    // Confirmation is switched off for the one-key answer and restored afterwards, whatever the
    // answer.
    ui.SetConfirm(false);
    ui.MOPCION = " ";
    Say23(ui, Cp850(question));
    std::vector<console::Field> answer;
    answer.push_back(
        console::Field{23, 19, console::Binding(ui.MOPCION, "MOPCION"), "#", {}, [](Ui& u) {
                         return console::F_MENU(u, u.MOPCION, " +-");
                       }});
    console::Read(ui, answer);
    ui.RestoreConfirm();
    ui.Clear(23, 1, 23, 78);
    // " " runs the selection and "-" leaves. Any other answer loops back to editing the range.
    if (ui.MOPCION == "-") return false;
    if (ui.MOPCION == " ") return true;
  }
}

}  // namespace libratex::office
