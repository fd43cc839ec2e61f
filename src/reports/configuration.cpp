// The configuration screen of maintenance: the settings the office may
// change, each refused in its field when outside what it accepts, applied
// to the running program as soon as an editing pass changed anything, and
// saved when confirmed.
#include <string>
#include <vector>

#include "base/date.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "entry/screen_setup.h"
#include "reports/screen_common.h"

namespace libratex::reports {
namespace {

using console::Cp850;
using console::Ui;
namespace setting = store::setting;

// Each label is written to end just before the field: "Fecha de Trabajo   : " is 21 characters,
// and 11 + 21 = 32.
constexpr int kLabelCol = 11;
constexpr int kFieldCol = 32;

// The values being edited, in the screen's terms.
struct Config {
  std::string MFECHA;
  // Each of these but MMEMDIRWIN holds one character. It is "+" or "-", except MMEMLENGU, which is
  // one of E, C, G, V. aviso shows as "+"/"-" a setting stored as a bell character or empty.
  std::string MMEMIMPWIN, MMEMDIRWIN, MMEMIMPRE, aviso, MMEMCONFIR, MMEMFACTUR, MMEMREFER,
      MMEMSOLO1, MMEMCOPIA, MMEMLENGU;
  // The page length, only 72 or 66, which Apply copies to both the session and the MMEMPAGINA
  // setting.
  int MLONG = 72;
  int MCURSOR = 1;
};

// Keeps `v` only when it is exactly one character found in `accepted`. For example, "+" against
// "+-" is kept, while "", "++" or "x" all give `fallback`.
std::string OneOf(const std::string& v, std::string_view accepted, std::string_view fallback) {
  return v.size() == 1 && accepted.find(v[0]) != std::string_view::npos ? v : std::string(fallback);
}

// Normalises each stored value to what its field's check accepts, so a bad or missing setting
// starts the form on a valid default. The directory is padded to 39 characters.
Config Load(const entry::Program& p) {
  const store::Settings& s = p.settings;
  Config c;
  c.MFECHA = p.session.MFECHA;
  c.MMEMIMPWIN = OneOf(s.Get(setting::MMEMIMPWIN), "+-", "+");
  c.MMEMDIRWIN = Pad(s.Get(setting::MMEMDIRWIN), 39);
  c.MMEMIMPRE = OneOf(s.Get(setting::MMEMIMPRE), "+-", "+");
  // Only the exact bell character counts as sound on, so an empty or any other stored value shows
  // "-".
  c.aviso.assign(1, s.Get(setting::MMEMAVISO) == "\a" ? '+' : '-');
  c.MMEMCONFIR = OneOf(s.Get(setting::MMEMCONFIR), "+-", "+");
  c.MMEMFACTUR = OneOf(s.Get(setting::MMEMFACTUR), "+-", "-");
  c.MMEMREFER = OneOf(s.Get(setting::MMEMREFER), "+-", "+");
  c.MMEMSOLO1 = OneOf(s.Get(setting::MMEMSOLO1), "+-", "-");
  c.MMEMCOPIA = OneOf(s.Get(setting::MMEMCOPIA), "+-", "-");
  c.MMEMLENGU = OneOf(s.Get(setting::MMEMLENGU), "ECGV", "E");
  // Any length but exactly 66, including 0 from a fresh session, becomes 72. Likewise a cursor
  // outside 1 to 4 becomes 1.
  c.MLONG = p.session.MLONG == 66 ? 66 : 72;
  c.MCURSOR = p.ui.MCURSOR >= 1 && p.ui.MCURSOR <= 4 ? p.ui.MCURSOR : 1;
  return c;
}

// Everything but the cursor shape's saved copy, which waits for the
// confirmation as the settings file does.
void Apply(entry::Program& p, const Config& c) {
  store::Settings& s = p.settings;
  p.session.MFECHA = c.MFECHA;
  s.Set(setting::MMEMIMPWIN, c.MMEMIMPWIN);
  s.Set(setting::MMEMDIRWIN, c.MMEMDIRWIN);
  s.Set(setting::MMEMIMPRE, c.MMEMIMPRE);
  s.Set(setting::MMEMAVISO, c.aviso == "+" ? "\a" : "");
  s.Set(setting::MMEMCONFIR, c.MMEMCONFIR);
  s.Set(setting::MMEMFACTUR, c.MMEMFACTUR);
  s.Set(setting::MMEMREFER, c.MMEMREFER);
  s.Set(setting::MMEMSOLO1, c.MMEMSOLO1);
  s.Set(setting::MMEMCOPIA, c.MMEMCOPIA);
  s.Set(setting::MMEMLENGU, c.MMEMLENGU);
  p.session.MLONG = c.MLONG;
  s.Set(setting::MMEMPAGINA, c.MLONG);
  p.ui.MCURSOR = c.MCURSOR;
  // Every value is stored before ApplyScreenSettings reads `p`, and the frames are redrawn after
  // it, so the change shows at once.
  entry::ApplyScreenSettings(p);
  entry::DrawFrames(p);
}

// A one-character setting accepting `accepted`; `reason` is said when
// something else is typed.
console::Check Accepts(std::string accepted, std::string reason) {
  // A missing active field counts as empty text and is refused. The space test keeps a blank out
  // even if `accepted` contained one.
  return [accepted, reason](Ui& ui) {
    const console::ActiveField* f = ui.Active();
    const std::string v = f ? f->Text() : "";
    if (v.size() == 1 && v[0] != ' ' && accepted.find(v[0]) != std::string::npos) return true;
    return console::Refuse(ui, Cp850(reason));
  };
}

console::Check NumberIn(std::vector<int> accepted, std::string reason) {
  // The number is cut to an int for the comparison, so both tests are needed. For example, 66.5
  // cuts to 66 and matches, but fails f->Number() == 66 and is refused.
  return [accepted, reason](Ui& ui) {
    const console::ActiveField* f = ui.Active();
    const int v = f ? static_cast<int>(f->Number()) : -1;
    for (int a : accepted)
      if (v == a && f->Number() == a) return true;
    return console::Refuse(ui, Cp850(reason));
  };
}

// Rows 7 and 10 open two-line labels whose fields sit on rows 8 and 11. Row 21 continues the
// language list at column 35: row 20's label is 20 characters plus 4 spaces, and 11 + 24 = 35,
// under "(E)spañol".
void DrawLabels(Ui& ui) {
  struct Label {
    int row;
    const char* text;
  };
  static const Label kLabels[] = {
      {6, "Fecha de Trabajo   : "},
      {7, "Impresión de Listados"},
      {8, "en programa Windows:    ([+] Sí /[-] Impresión en LPT1)"},
      {9, "Ruta\\programa Wind.:"},
      {10, "Comprobar el Estado"},
      {11, "de Impresora LPT1  :    (+/-) En Visualiz./Listados LPT1"},
      {12, "Tamaño de Página   :    (72/66) En Visualiz./Listados LPT1"},
      {13, "Avisos Sonoros     :    (+/-)"},
      {14, "Confirmar Entradas :    (+/-)"},
      {15, "Tipo de Cursor     :    (1='_'/2='▄'/3='█'/4='▀')"},
      {16, "Facturar al Acabar :    (+/-)"},
      {17, "PDF nombre Fichero :    (+/-) Imprime en 1ª página"},
      {18, "PDF Impresión única:    (+/-) Una declaración cada vez 2.7 y 3.5"},
      {19, "PDF Imprimir copia :    (+/-) Copia en impresión directa 1.8"},
      {20, "PDF lengua autonóm.:    (E)spañol-Castellano /(C)atalán"},
  };
  for (const Label& l : kLabels) ui.Say(l.row, kLabelCol, Cp850(l.text));
  ui.Say(21, 35, Cp850("(G)allego /(V)alenciano"));
}

// The bindings point into `c`, which Read fills and Apply later copies out, so `c` must outlive
// the returned form. The fields are listed top to bottom in row order.
std::vector<console::Field> Fields(Config& c) {
  const std::string plus_minus = "Conteste + o -";
  std::vector<console::Field> f;
  // Any non-blank text without a space passes; the check does not test the date itself.
  f.push_back({6, kFieldCol, console::Binding::Date(c.MFECHA, "MFECHA"), "", {}, [](Ui& ui) {
                 const console::ActiveField* a = ui.Active();
                 if (a && !Blank(a->Text()) && a->Text().find(' ') == std::string::npos)
                   return true;
                 return console::Refuse(ui, Cp850("Fecha no válida"));
               }});
  f.push_back({8,
               kFieldCol,
               console::Binding(c.MMEMIMPWIN, "MMEMIMPWIN"),
               "!",
               {},
               Accepts("+-", plus_minus)});
  // The program path has no check: any text, blank included, is kept.
  f.push_back({9, kFieldCol, console::Binding(c.MMEMDIRWIN, "MMEMDIRWIN"), "@!", {}, {}});
  f.push_back({11,
               kFieldCol,
               console::Binding(c.MMEMIMPRE, "MMEMIMPRE"),
               "!",
               {},
               Accepts("+-", plus_minus)});
  f.push_back({12,
               kFieldCol,
               console::Binding(c.MLONG, "MLONG"),
               "99",
               {},
               NumberIn({72, 66}, "Tamaño de página: 72 o 66")});
  f.push_back(
      {13, kFieldCol, console::Binding(c.aviso, "MMEMAVISO"), "!", {}, Accepts("+-", plus_minus)});
  f.push_back({14,
               kFieldCol,
               console::Binding(c.MMEMCONFIR, "MMEMCONFIR"),
               "!",
               {},
               Accepts("+-", plus_minus)});
  f.push_back({15,
               kFieldCol,
               console::Binding(c.MCURSOR, "MCURSOR"),
               "9",
               {},
               NumberIn({1, 2, 3, 4}, "Tipo de cursor: 1 a 4")});
  f.push_back({16,
               kFieldCol,
               console::Binding(c.MMEMFACTUR, "MMEMFACTUR"),
               "!",
               {},
               Accepts("+-", plus_minus)});
  f.push_back({17,
               kFieldCol,
               console::Binding(c.MMEMREFER, "MMEMREFER"),
               "!",
               {},
               Accepts("+-", plus_minus)});
  f.push_back({18,
               kFieldCol,
               console::Binding(c.MMEMSOLO1, "MMEMSOLO1"),
               "!",
               {},
               Accepts("+-", plus_minus)});
  f.push_back({19,
               kFieldCol,
               console::Binding(c.MMEMCOPIA, "MMEMCOPIA"),
               "!",
               {},
               Accepts("+-", plus_minus)});
  f.push_back({20,
               kFieldCol,
               console::Binding(c.MMEMLENGU, "MMEMLENGU"),
               "!",
               {},
               Accepts("ECGV", "Lengua: E, C, G o V")});
  return f;
}

// The launcher's marker of one-at-a-time PDF preparation follows the
// setting.
void FollowSoloMarker(entry::Program& p) {
  // With the setting "+", an existing RENSOLO1.POS is left alone. Otherwise it is created with
  // RENSOLO1.NEG's bytes, or empty when there is none. With anything else, .POS is deleted.
  // RENSOLO1.NEG itself is never changed, and the results of these file calls are not checked.
  store::Env* env = store::Env::Default();
  const std::string pos = p.office_dir + "/RENSOLO1.POS";
  const std::string neg = p.office_dir + "/RENSOLO1.NEG";
  if (p.settings.Get(setting::MMEMSOLO1) == "+") {
    if (env->FileExists(pos)) return;
    std::string bytes;
    if (env->FileExists(neg)) env->ReadFileToString(neg, &bytes);
    env->WriteStringToFile(pos, bytes, true);
  } else if (env->FileExists(pos)) {
    env->DeleteFile(pos);
  }
}

}  // namespace

// Each editing pass that Read reports as true is applied at once and the form is read again.
// Otherwise the user is asked to confirm. "+" returns to editing, and any other answer ends the
// loop. Every way out leads to the save below, so there is no path that discards the changes.
void RunConfiguration(entry::Program& p) {
  Ui& ui = p.ui;
  Config c = Load(p);
  console::F_CENTRA(ui, 3, 1, 78, Cp850(" 5.4.- CONFIGURACIONES "));
  DrawLabels(ui);
  std::vector<console::Field> form = Fields(c);
  for (const console::Field& f : form) console::ShowField(ui, f);
  while (true) {
    ui.Clear(23, 1, 23, 78);
    if (console::Read(ui, form, "ENTRAMAN")) {
      // Applied at once, so the user sees the new colours, frame and
      // cursor, then looks at the screen again.
      Apply(p, c);
      console::F_CENTRA(ui, 3, 1, 78, Cp850(" 5.4.- CONFIGURACIONES "));
      continue;
    }
    // Confirmation is switched off only around the one-field question and restored before the
    // answer is examined.
    ui.SetConfirm(false);
    ui.Warn();
    ui.Clear(23, 1, 23, 78);
    ui.Say(23, 4, Cp850("¿ CORRECTO ?  [ ]  [+] Revisar"));
    std::string answer = " ";
    std::vector<console::Field> q;
    // F_MENU is given " +" as its choices, so a blank answer or "+" is what the field is meant to
    // accept. The answer starts as a blank.
    q.push_back({23, 19, console::Binding(answer, "MOPCION"), "!", {}, [](Ui& u) {
                   const console::ActiveField* a = u.Active();
                   return console::F_MENU(u, a ? a->Text() : " ", " +");
                 }});
    console::Read(ui, q, "ENTRAMAN");
    ui.RestoreConfirm();
    if (answer == "+") continue;
    break;
  }
  ui.Clear(23, 1, 23, 78);
  // The cursor shape is written to the settings only here, after confirmation, and before
  // SaveSettings so that it is saved with the others.
  p.settings.Set(setting::MMEMCURSOR, ui.MCURSOR);
  SaveSettings(p);
  FollowSoloMarker(p);
}

}  // namespace libratex::reports
