/*
 * Runs the console screens that prepare tax-return files for internet filing. The print menu leads
 * to a batch over a range of family numbers, and the direct screen prepares the current family's
 * income or wealth return. Each path collects declarations into a `BatchSelection` and passes them
 * to `Prepare`, which runs `PrepareFiles` and reports progress and failures on row 23. The user
 * can then mark what was written as printed through `MarkAndRelease`, which also releases any
 * family locks. Row 23 is the message line shared by every step, and it is blanked before each
 * screen returns.
 */
#include "official/entry_procedures.h"

#include <cstdio>

#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "official/batch.h"
#include "store/fields.h"
#include "store/navigation.h"

namespace libratex::official {
namespace {

using console::Cp850;
// Row used for every message, prompt and alert; it is always cleared across columns 1 to 78.
constexpr int kMessageRow = 23;

// Blanks the whole row before writing, so a shorter text leaves nothing of the previous one; the
// text must already be CP850-encoded.
void Message(console::Ui& ui, std::string_view cp850) {
  ui.Clear(kMessageRow, 1, kMessageRow, 78);
  ui.Say(kMessageRow, 4, cp850);
}

// A message and a key; the row is blanked after.
void Alert(console::Ui& ui, std::string_view cp850) {
  ui.Warn();
  Message(ui, cp850);
  ui.WaitKey();
  ui.Clear(kMessageRow, 1, kMessageRow, 78);
}

// A one-character answer at (`row`, `col`) among `accepted`; blank first.
std::string Answer(console::Ui& ui, int row, int col, std::string_view accepted) {
  // Starts as a blank, so a read that changes nothing returns " ". Callers test for "+" or "-"
  // only, so a blank takes whichever branch is not "-" or not "+".
  std::string answer = " ";
  const std::string acc(accepted);
  std::vector<console::Field> fields{
      {row, col, console::Binding(answer, "MOPCION"), "#", {}, [acc, &answer](console::Ui& u) {
         return console::F_MENU(u, answer, acc);
       }}};
  // Confirmation is off only around this one read and is restored before returning.
  ui.SetConfirm(false);
  console::ShowField(ui, fields.back());
  console::Read(ui, fields);
  ui.RestoreConfirm();
  return answer;
}

// A whole number of `digits` at (`row`, `col`), accepted when `ok`.
double Number(console::Ui& ui, int row, int col, double value, int digits,
              const std::function<bool(console::Ui&, double)>& ok) {
  // The picture is `digits` nines, e.g. 3 gives "999". `ok` and `value` are captured by reference,
  // which holds because `Read` finishes before this function returns.
  std::vector<console::Field> fields{{row,
                                      col,
                                      console::Binding(value, "MNUMERO"),
                                      std::string(static_cast<std::size_t>(digits), '9'),
                                      {},
                                      [&ok, &value](console::Ui& u) { return ok(u, value); }}};
  console::ShowField(ui, fields.back());
  console::Read(ui, fields);
  return value;
}

// Returns an empty name both when the seek fails and when the family is absent, so callers treat
// the two alike; trailing blanks are trimmed.
std::string FamilyName(store::Table& lista, int family) {
  bool found = false;
  if (!store::SeekFamily(lista, family, &found).ok() || !found) return {};
  return std::string(TrimRight(lista.GetString(store::lista::DECLANOM)));
}

// Number on the record at the bottom of the table's current order, or 0 when moving there fails or
// the table is empty.
int LastFamily(store::Table& lista) {
  if (!lista.GoBottom().ok() || lista.Eof()) return 0;
  return static_cast<int>(lista.GetNumber(store::lista::RENTANUM));
}

// `sync_files` is set only by an exact "-". The language is taken only when its first character is
// E, C, G or V, e.g. "G..." gives 'G', and otherwise the default is kept.
PrepareOptions OptionsOf(const entry::Program& p) {
  PrepareOptions o;
  o.office_dir = p.office_dir;
  o.aeat_base = std::string(TrimRight(p.settings.Get(store::setting::MMEMDIRFIC)));
  o.sync_files = p.settings.Get(store::setting::MMEMDOS) == "-";
  std::string language = p.settings.Get(store::setting::MMEMLENGU);
  if (!language.empty() && std::string("ECGV").find(language[0]) != std::string::npos)
    o.origin.language = language[0];
  o.signed_on = ParseDbfDate(p.session.MFECHA);
  return o;
}

// The preparing pass on screen: what is computed and written on row 23,
// and every file that could not be written, by name, after it.
void Prepare(entry::Program& p, BatchSelection& sel, int quantity, const PrepareOptions& o) {
  console::Ui& ui = p.ui;
  store::Office& office = *p.office;
  PrepareReport report;
  // The wealth pass is recognised by comparing the selection's model with that of
  // `kWealthTaxFile`.
  const bool wealth = sel.kind.model == kWealthTaxFile.model;
  // Uses the office directory when the configured base is blank; the path appears only in the
  // wealth message, cut to 36 characters.
  const std::string dir =
      AeatDirectory(o.aeat_base.empty() ? o.office_dir : o.aeat_base, kWealthTaxFile);
  store::Status s = PrepareFiles(
      office.LISTA17(), office.RENTA17(), sel, quantity, o, &report,
      [&ui, &dir, wealth](const BatchDeclaration& d, bool done) {
        if (wealth)
          Message(ui, "PREPARANDO PATRIMONIO INTERNET EN " + dir.substr(0, 36) + " ...");
        else
          Message(ui, done ? "PREPARANDO -> " + d.file : "CALCULANDO : " + d.label);
      });
  // Refused names come first, then each failure, then the overall status, each in its own alert
  // that waits for a key.
  for (const std::string& name : report.refused)
    Alert(ui, Cp850("No se borra, no es un fichero del programa: ") + name);
  for (const store::Status& f : report.failures) Alert(ui, f.Mensaje());
  if (!s.ok()) Alert(ui, s.Mensaje());
  ui.Clear(kMessageRow, 1, kMessageRow, 78);
}

bool AnyWritten(const BatchSelection& sel) {
  for (const BatchDeclaration& d : sel.pending)
    if (d.written) return true;
  return false;
}

// The batch of entry 6.
void Batch(entry::Program& p) {
  console::Ui& ui = p.ui;
  store::Office& office = *p.office;
  store::Table& lista = office.LISTA17();
  ui.RestoreScreen(ui.MPANTAMENU);
  console::F_CENTRA(ui, 3, 1, 78, Cp850(" 2.6.- PREPARAR DECLARACIONES PARA INTERNET "));
  std::unique_ptr<PrintSemaphore> semaphore;
  // The semaphore stays held in `semaphore` until `Batch` returns. The locked case is tested
  // before `ok()` so that another user printing gets its own message.
  store::Status s = PrintSemaphore::Take(store::Env::Default(), p.office_dir, &semaphore);
  if (s.IsLocked()) return Alert(ui, Cp850("¡ HAY OTRO USUARIO IMPRIMIENDO RENTAS CONTINUAS ! "));
  if (!s.ok()) return Alert(ui, s.Mensaje());

  const PrepareOptions options = OptionsOf(p);
  const bool with_class = p.settings.Get(store::setting::MMEMHACI) == "+";
  // Kept across loop passes, so a retry shows the previous limits as defaults.
  double from = 0, to = 999;
  while (true) {
    ui.Clear(4, 1, 22, 78);
    Message(ui, Cp850("Límites de la impresión"));
    // Re-read on every pass so the "beyond" labels match the current last family.
    const int last = LastFamily(lista);
    // Row 10 shows the "from" label, any other row the "to" label. Any number is accepted. 0 and
    // 999 always show `first_text`. An unknown number shows `beyond` only above the last family,
    // e.g. last 120 and 150 gives the `beyond` text, while an unknown 80 gives a blank.
    auto limit = [&](int row, double* value, const char* first_text, const char* beyond) {
      ui.Say(row, 10,
             Cp850(row == 10 ? "Desde la Renta Número   : " : "Hasta    \"   \"    \"     : "));
      *value = Number(ui, row, 36, *value, 3, [](console::Ui&, double) { return true; });
      std::string name = FamilyName(lista, static_cast<int>(*value));
      if (*value == 0 || *value == 999) name = first_text;
      if (name.empty()) name = *value > last ? beyond : "";
      ui.Clear(row, 41, row, 78);
      ui.Say(row, 41, Cp850(name).substr(0, 37));
    };
    limit(10, &from, "DESDE EL NUMERO INICIAL", "LIMITE INFERIOR");
    limit(11, &to, "HASTA EL NUMERO FINAL", "LIMITE SUPERIOR");
    // An inverted range re-prompts both limits.
    if (from > to) {
      Alert(ui, Cp850("¡ LIMITES NO VALIDOS !"));
      continue;
    }
    Message(ui, Cp850("Contando Cantidad entre límites . . ."));
    store::FamilyLocks locks;
    BatchSelection sel;
    s = SelectFamilies(lista, locks, static_cast<int>(from), static_cast<int>(to), "OS", &sel);
    if (!s.ok()) {
      // Selection marks are released even on failure, so no family stays held.
      MarkAndRelease(lista, locks, sel, false, false);
      return Alert(ui, s.Mensaje());
    }
    const int count = static_cast<int>(sel.pending.size());
    if (count == 0) {
      MarkAndRelease(lista, locks, sel, false, false);
      return Alert(ui, Cp850("¡ NO HAY RENTAS ENTRE LOS LIMITES ! "));
    }
    ui.Clear(kMessageRow, 1, kMessageRow, 78);
    char shown[8];
    std::snprintf(shown, sizeof shown, "%3d", count);
    ui.Say(13, 10, Cp850("Cantidad para imprimir entre límites : ") + shown);
    ui.Say(15, 10, Cp850("Cantidad a Imprimir     : "));
    // The accepted range is 0 to `count`; anything else is refused with that range in the message.
    const int quantity =
        static_cast<int>(Number(ui, 15, 36, count, 3, [count](console::Ui& u, double v) {
          return v >= 0 && v <= count
                     ? true
                     : console::Refuse(u, Cp850("Cantidad: 0 a ") + std::to_string(count));
        }));
    ui.Say(17, 10, Cp850("Borrar las anteriores   :      [+] Si"));
    PrepareOptions run = options;
    // Only "+" deletes earlier files; a blank keeps them.
    run.delete_earlier = Answer(ui, 17, 36, " +") == "+";
    Message(ui, Cp850("¿ IMPRIMIR ?  [ ]  [+] Revisar / [-] Salir  PREPARE : FICHEROS INTERNET"));
    const std::string go = Answer(ui, kMessageRow, 19, " +-");
    // "+" means review: the marks are dropped and the limits screen is shown again.
    if (go == "+") {
      MarkAndRelease(lista, locks, sel, false, false);
      continue;
    }
    // Nothing prepared ("-", or a quantity of 0): nothing to mark, and the
    // selection marks go at once.
    if (go == "-" || quantity == 0) {
      MarkAndRelease(lista, locks, sel, false, false);
      ui.Clear(kMessageRow, 1, kMessageRow, 78);
      return;
    }
    // Fewer declarations than `quantity` may end up written, so the marking prompt appears only
    // when at least one `written` flag is set.
    Prepare(p, sel, quantity, run);
    bool mark = false;
    if (AnyWritten(sel)) {
      Message(ui, Cp850("¿ MARCAR COMO IMPRESAS LAS DECLARACIONES PROCESADAS ?"));
      ui.Say(kMessageRow, 58, Cp850("[ ] [+] Sí / [-] No"));
      // Any answer but "-" marks, a blank included.
      mark = Answer(ui, kMessageRow, 59, " +-") != "-";
    }
    // Marks and releases in one call; the class setting is passed only in the batch and direct
    // paths.
    s = MarkAndRelease(lista, locks, sel, mark, with_class);
    if (!s.ok()) Alert(ui, s.Mensaje());
    ui.Clear(kMessageRow, 1, kMessageRow, 78);
    return;
  }
}

void DrawPrintMenu(console::Ui& ui) {
  ui.RestoreScreen(ui.MPANTAMENU);
  console::F_CENTRA(ui, 3, 1, 78, Cp850(" 2.- IMPRIMIR DECLARACIONES DE RENTA "));
  static constexpr const char* kLines[] = {
      "[1] Cuadernillos C.H.H. \"Castellana\"          Desactivada",
      "[2] Continua Ordinaria Mod. D-100             Desactivada",
      "[3]    \"         \"     Mod. \"Conti-snap\"      Desactivada",
      "[4]    \"     Simplificada Mod. D-101          Desactivada",
      "[5]    \"          \"       Mod. \"Conti-snap\"   Desactivada",
      "[6] Preparar Declaraciones para Internet",
      "[7] Preparar Impresión Papel Blanco           Desactivada",
      "[8] Impresión en Papel Blanco                 Desactivada",
  };
  // Lines go on every other row, from 5 to 19.
  for (int i = 0; i < 8; ++i) ui.Say(5 + 2 * i, 17, Cp850(kLines[i]));
}

// The direct preparation of the current family's income-tax files.
void IMPDIRRE(entry::Program& p) {
  console::Ui& ui = p.ui;
  store::Table& lista = p.office->LISTA17();
  const int family = p.session.family.MNUMERO;
  BatchSelection sel;
  store::Status s = FamilyDeclarations(lista, family, &sel);
  if (!s.ok()) return Alert(ui, s.Mensaje());
  ui.Clear(4, 1, 22, 78);
  console::F_CENTRA(ui, 3, 1, 78, Cp850(" 1.8.1.- IMPRESION/PREPARACION DIRECTA DE RENTA "));
  ui.Say(6, 50, Cp850("CLASE          IMPRESION"));
  int row = 8;
  for (const BatchDeclaration& d : sel.pending) {
    // Declarant 0 gets the "Declarante :" prefix; every other declarant gets the upper-case one.
    ui.Say(row, 4,
           Cp850(d.declarant == 0 ? "Declarante : " : "DECLARANTE ") + d.label.substr(0, 34));
    ui.Say(row, 50,
           Cp850(d.clase == 'S'   ? "SIMPLIFICADA"
                 : d.clase == 'C' ? "MODELO 104  "
                                  : "ORDINARIA   "));
    row += 1;
  }
  Message(ui, Cp850("¿ PREPARAR ?  [ ]  [+] Sí Fichero Internet / [-] Salir "));
  // Only "-" skips preparing; a blank prepares.
  if (Answer(ui, kMessageRow, 19, " +-") != "-") {
    Message(ui, Cp850("CALCULANDO . . ."));
    Prepare(p, sel, static_cast<int>(sel.pending.size()), OptionsOf(p));
  }
  // When nothing was written, the screen returns with no marking prompt.
  if (!AnyWritten(sel)) return;
  Message(ui, Cp850("¿ MARCAR COMO IMPRESA LA DECLARACION PROCESADA ?"));
  ui.Say(kMessageRow, 53, Cp850("[ ] [+] Sí / [-] No"));
  const bool mark = Answer(ui, kMessageRow, 54, " +-") != "-";
  store::FamilyLocks none;  // the family stays this station's: only the marks are written
  sel.families.clear();
  s = MarkAndRelease(lista, none, sel, mark, p.settings.Get(store::setting::MMEMHACI) == "+", "  ");
  if (!s.ok()) Alert(ui, s.Mensaje());
  ui.Clear(kMessageRow, 1, kMessageRow, 78);
}

// The direct preparation of the current family's wealth-tax files: one per
// declarant, already printed or not.
void IMPDIRPA(entry::Program& p) {
  console::Ui& ui = p.ui;
  store::Table& lista = p.office->LISTA17();
  const int family = p.session.family.MNUMERO;
  BatchSelection sel;
  store::Status s = FamilyDeclarations(lista, family, &sel, kWealthTaxFile);
  if (!s.ok()) return Alert(ui, s.Mensaje());
  ui.Clear(4, 1, 22, 78);
  console::F_CENTRA(ui, 3, 1, 78, Cp850(" 1.8.1.- PREPARACION FICHEROS INTERNET DE PATRIMONIO "));
  ui.Say(6, 4, Cp850("DECLARANTE"));
  ui.Say(6, 50, Cp850("OBLIGACION     IMPRESION"));
  int row = 8;
  for (const BatchDeclaration& d : sel.pending) {
    bool found = false;
    std::string obliged = " ", printed = " ";
    // When the declarant is not found, both values stay blank and show as "NO" and "PENDIENTE".
    if (store::SeekDeclarant(lista, d.family, d.declarant, &found).ok() && found) {
      obliged = lista.GetString(store::lista::PATOBLIG);
      printed = lista.GetString(store::lista::PATIMPRES);
    }
    ui.Say(row, 4, d.label.substr(0, 44));
    // Only a leading "+" counts as obliged or printed.
    ui.Say(row, 53, obliged.starts_with("+") ? "SI" : "NO");
    ui.Say(row, 65, Cp850(printed.starts_with("+") ? "IMPRESA  " : "PENDIENTE"));
    row += 1;
  }
  Message(ui, Cp850("¿ PREPARAR ?  [ ]  [+] Sí Fichero Internet / [-] Salir"));
  if (Answer(ui, kMessageRow, 19, " +-") != "-")
    Prepare(p, sel, static_cast<int>(sel.pending.size()), OptionsOf(p));
  if (!AnyWritten(sel)) return;  // nothing prepared: nothing to mark
  Message(ui, Cp850("¿ MARCAR COMO IMPRESA LA DECLARACION PROCESADA ?"));
  ui.Say(kMessageRow, 53, Cp850("[ ] [+] Sí / [-] No"));
  const bool mark = Answer(ui, kMessageRow, 54, " +-") != "-";
  store::FamilyLocks none;  // the family stays this station's: only the marks are written
  sel.families.clear();
  s = MarkAndRelease(lista, none, sel, mark, p.settings.Get(store::setting::MMEMHACI) == "+");
  if (!s.ok()) Alert(ui, s.Mensaje());
  ui.Clear(kMessageRow, 1, kMessageRow, 78);
}

void DrawWealthPrintMenu(console::Ui& ui) {
  ui.RestoreScreen(ui.MPANTAMENU);
  console::F_CENTRA(ui, 3, 1, 78, Cp850(" 3.- IMPRIMIR DECLARACIONES DE PATRIMONIO "));
  static constexpr const char* kLines[] = {
      "[1] Impresos Oficiales Mod. 714               Desactivada",
      "[2] Continua Mod. 714                         Desactivada",
      "[3]    \"     Mod. \"Conti-snap\"               Desactivada",
      "[4] Preparar Impresión Papel Blanco           Desactivada",
      "[5] Impresión en Papel Blanco                 Desactivada",
      "[6] Etiquetas de Patrimonio                   Desactivada",
  };
  // Six lines on every other row, from 5 to 15.
  for (int i = 0; i < 6; ++i) ui.Say(5 + 2 * i, 17, Cp850(kLines[i]));
}

}  // namespace

// Only option 6 acts. The menu is redrawn after each batch, and the loop ends when `F_OPCION`
// returns false.
void ENTRAIMP(entry::Program& p) {
  console::Ui& ui = p.ui;
  while (true) {
    DrawPrintMenu(ui);
    if (!console::F_OPCION(ui, "6-")) break;
    Batch(p);
  }
  ui.Clear(kMessageRow, 1, kMessageRow, 78);
}

// The wealth-tax print menu: every entry is disabled; the wealth-tax files
// are prepared per family (IMPRDIRE) or by `libratex-tool ficheros
// --patrimonio`.
void ENTIMPPA(entry::Program& p) {
  console::Ui& ui = p.ui;
  DrawWealthPrintMenu(ui);
  // No option acts: the loop only waits until `F_OPCION` returns false.
  while (console::F_OPCION(ui, "-")) {
  }
  ui.Clear(kMessageRow, 1, kMessageRow, 78);
}

// Repeats until "-". A failed seek or a missing family leaves the whole screen after one alert
// instead of re-prompting.
void IMPRDIRE(entry::Program& p) {
  console::Ui& ui = p.ui;
  while (true) {
    ui.Clear(4, 1, 22, 78);
    console::F_CENTRA(ui, 3, 1, 78, Cp850(" 1.8.- IMPRESION/PREPARACION DIRECTA"));
    Message(ui, Cp850("DECLARACION   [ ]  [-] Salir / [1] Renta / [2] Patrimonio"));
    const std::string choice = Answer(ui, kMessageRow, 19, "12-");
    if (choice == "-") break;
    bool found = false;
    store::Table& lista = p.office->LISTA17();
    store::Status s = store::SeekFamily(lista, p.session.family.MNUMERO, &found);
    if (!s.ok() || !found) return Alert(ui, s.ok() ? Cp850("¡ NO EXISTE !") : s.Mensaje());
    if (choice == "1") {
      // A blank `ELEDECLAR` marks an unfinished income return, which is refused before `IMPDIRRE`
      // is reached.
      if (Blank(lista.GetString(store::lista::ELEDECLAR))) {
        Alert(ui, Cp850("¡ RENTA SIN ACABAR !. Pulse una tecla ..."));
        continue;
      }
      IMPDIRRE(p);
    } else {
      // Finished wealth returns read "- " or "+": blanks (computed, not
      // finished) and "0 " (never activated) have no file to prepare.
      const std::string state = lista.GetString(store::lista::PATIMPRES);
      if (!state.starts_with("-") && !state.starts_with("+")) {
        Alert(ui, Cp850("¡ PATRIMONIO SIN ACABAR !. Pulse una tecla ..."));
        continue;
      }
      IMPDIRPA(p);
    }
  }
  ui.Clear(kMessageRow, 1, kMessageRow, 78);
}

}  // namespace libratex::official
