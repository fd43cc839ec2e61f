// ENTRAMAN: the maintenance sub-menu's operations on screen.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "entry/activity_import.h"
#include "entry/family_select.h"
#include "entry/screen_setup.h"
#include "entry/unavailable.h"
#include "reports/carry_over.h"
#include "reports/entry_procedures.h"
#include "reports/maintenance.h"
#include "reports/screen_common.h"
#include "store/navigation.h"
#include "store/reservation.h"

namespace libratex::reports {
namespace {

using console::Cp850;
using console::Ui;
using entry::Program;

constexpr char kOtherUser[] = "¡ HAY OTRO USUARIO EN RED. NO PUEDE CONTINUAR ";
constexpr char kContinue[] = "¿ CONTINUAR ? [ ]  [+] Sí / [-] Salir";

// Draws warning lines from (row, 17).
void Lines(Ui& ui, int row, std::initializer_list<std::string_view> lines) {
  // Each text goes one row lower at column 17; an empty string still takes its row.
  for (std::string_view l : lines) ui.Say(row++, 17, Cp850(l));
}

void Processing(Ui& ui) {
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("PROCESANDO . . ."));
  ui.Present();
}

// The office for this station alone: the shared tables closed and the four
// opened exclusively.  When another station is in, says so, waits for a
// key and shares the office again.
bool TakeOffice(Program& p) {
  // Falls back to the default Env and to p.office_dir when the office has none; on any failure the
  // office is shared again and false makes the caller return without GiveBackOffice.
  store::Office& office = entry::OfficeOf(p);  // open: the program runs on it
  store::Env* env = office.env() ? office.env() : store::Env::Default();
  const std::string dir = office.dir().empty() ? p.office_dir : office.dir();
  store::Status s = office.OpenExclusive(env, dir);
  if (s.ok()) return true;
  if (s.IsLocked()) {
    Alert(p, kOtherUser);
  } else {
    entry::ShowStoreError(p, s);
  }
  if (store::Status back = office.Open(env, dir); !back.ok()) entry::ShowStoreError(p, back);
  return false;
}

// Shares the office again (every table and index reopened as at start-up).
void GiveBackOffice(Program& p) {
  store::Office& office = *p.office;  // may be half closed: not through OfficeOf
  store::Env* env = office.env() ? office.env() : store::Env::Default();
  const std::string dir = office.dir().empty() ? p.office_dir : office.dir();
  if (store::Status s = office.Open(env, dir); !s.ok()) entry::ShowStoreError(p, s);
}

// ---- 1. Rebuild indexes ---------------------------------------------------

void RebuildIndexesScreen(Program& p) {
  Ui& ui = p.ui;
  console::F_CENTRA(ui, 3, 1, 78, Cp850(" 5.1.- RESTAURAR INDICES "));
  // On failure TakeOffice has already shared the office again.
  if (!TakeOffice(p)) return;
  Lines(ui, 8,
        {"¡ ATENCION ! con esta opción se restauran", "             todos los ficheros Indice que",
         "             el programa necesita para un", "             correcto funcionamiento.", "",
         "IMPORTANTE : esta opción es conveniente", "             realizarla siempre que se haya",
         "             salido del programa sin seguir", "             el orden de los menús."});
  // Any answer but "+" gives the office back untouched.
  if (AskSign(ui, kContinue, "+-") != '+') {
    GiveBackOffice(p);
    return;
  }
  store::Office& office = entry::OfficeOf(p);
  // A mark may still be a family someone was working on when his station
  // stopped: the user is told how many before they are all cleared.
  std::vector<int> marked;
  store::Status s = office.LISTA17().SetOrder(0);
  if (s.ok()) s = store::MarkedFamilies(office.LISTA17(), &marked);
  bool clear = true;
  if (s.ok() && !marked.empty()) {
    const std::string question = "HAY " + std::to_string(marked.size()) +
                                 " FAMILIAS EN USO. ¿ LIBERARLAS ? [ ]  [+] Sí / [-] No";
    // The cursor goes one past the "[" of the question, which starts at column 4; the offset is
    // taken in CP850, one byte to a character, so it matches the screen columns even with "í" in
    // the text.
    const int at = static_cast<int>(Cp850(question).find('['));
    clear = AskSign(ui, question, "+-", 4 + at + 1) == '+';
  }
  // The indexes are rebuilt whether or not the marks are to be cleared; "-" only keeps the marks.
  if (s.ok()) {
    Processing(ui);
    s = RebuildIndexes(office);
  }
  if (s.ok() && clear) {
    int cleared = 0;
    s = store::ClearInUseMarks(office.LISTA17(), 0, &cleared);
  }
  // Only the first failing step's error is shown, and the office is given back on every path.
  if (!s.ok()) entry::ShowStoreError(p, s);
  GiveBackOffice(p);
}

// ---- 2. Carry-over ----------------------------------------------------------

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

void CarryOverScreen(Program& p) {
  Ui& ui = p.ui;
  console::F_CENTRA(ui, 3, 1, 78, Cp850(" 5.2.- RECUPERAR CABECERAS DE 2016 "));
  if (!TakeOffice(p)) return;
  Lines(ui, 7,
        {"¡ ATENCION ! con esta opción se borrarán", "             todas las Declaraciones ya",
         "             introducidas de 2017 y se", "             añadirán los datos de cabe-",
         "             cera de las de 2016.", "             Se añadiran también los da-",
         "             tos de Ref.Catastrales.", "", "IMPORTANTE : Indique el directorio donde",
         "             se encuentren los ficheros"});
  ui.Say(17, 17, std::string(13, ' ') + Quoted(kLista16Dbf) + " y " + Quoted(kRenta16Dbf) + ".");

  // The last directory used, padded to the field's 8 characters.
  std::string dir = Pad(Trim(p.settings.Get(store::setting::MMEMDIRANT)), 8);
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("¿ DIRECTORIO ? [        ]  [        ] Salir"));
  {
    std::vector<console::Field> form;
    form.push_back({23, 20, console::Binding(dir, "MMEMDIRANT"), "@! XXXXXXXX", {}, {}});
    console::Read(ui, form, "ENTRAMAN");
  }
  ui.Clear(23, 1, 23, 78);
  const std::string name(Trim(dir));
  // A blank directory means Salir.
  if (name.empty()) {
    GiveBackOffice(p);
    return;
  }
  const std::string last_dir = LastYearDir(p.office_dir, name);
  store::Env* env = entry::OfficeOf(p).env();
  // Both of last year's files must be in the directory before anything is asked or changed.
  if (!env->FileExists(last_dir + "/" + kLista16Dbf) ||
      !env->FileExists(last_dir + "/" + kRenta16Dbf)) {
    ui.Warn();
    Alert(p, "¡ NO ESTAN LOS FICHEROS EN EL DIRECTORIO \\" + name + "!");
    GiveBackOffice(p);
    return;
  }
  ui.Clear(15, 17, 21, 78);
  Lines(ui, 15,
        {"IMPORTANTE : Los datos se recuperarán de", "             los ficheros de 2016 :"});
  ui.Say(17, 4, Quoted(last_dir + "/" + kLista16Dbf).substr(0, 72) + " y");
  ui.Say(18, 4, Quoted(last_dir + "/" + kRenta16Dbf).substr(0, 72) + ".");
  if (AskSign(ui, kContinue, "+-") != '+') {
    GiveBackOffice(p);
    return;
  }
  Processing(ui);
  // The directory is remembered only after the user has confirmed.
  p.settings.Set(store::setting::MMEMDIRANT, name);
  SaveSettings(p);

  store::Office& office = entry::OfficeOf(p);
  CarryOverResult result;
  // RENTA17 and LISTA17 are closed before CarryOver runs; on failure the office is reopened before
  // the alert, which shows the status text cut to 48 characters.
  store::Status s = office.CloseSlot(store::kSlotRenta17);
  if (s.ok()) s = office.CloseSlot(store::kSlotLista17);
  if (s.ok())
    s = CarryOver(env, office.dir(), last_dir, p.session.tax_year, office.TEXTO(), &result);
  if (!s.ok()) {
    GiveBackOffice(p);
    Alert(p, "NO SE HA RECUPERADO: " + s.Texto().substr(0, 48) + ". 2017 QUEDA COMO ESTABA");
    return;
  }
  // The launcher's marker: the office now has last year's families.
  const std::string pos = p.office_dir + "/RENPUENT.POS";
  const std::string neg = p.office_dir + "/RENPUENT.NEG";
  // RENPUENT.NEG becomes RENPUENT.POS only when no .POS exists yet; with neither file present
  // nothing changes.
  if (!env->FileExists(pos) && env->FileExists(neg)) env->RenameFile(neg, pos);
  GiveBackOffice(p);
}

// ---- 3. Delete a family -----------------------------------------------------

void DeleteFamilyScreen(Program& p) {
  Ui& ui = p.ui;
  console::F_CENTRA(ui, 3, 1, 78, Cp850(" 5.3.- ELIMINAR UNA DECLARACION "));
  if (!TakeOffice(p)) return;
  Lines(ui, 8,
        {"¡ ATENCION ! con esta opción se elimina", "             del fichero la Declaración",
         "             que especifique. El número", "             eliminado no se podrá uti-",
         "             lizar hasta el ejercicio", "             siguiente."});
  // The whole screen is kept so each pass can start again from the warning.
  const console::ScreenImage warning = ui.SaveScreen(0, 0, 24, 79);
  std::string message = Cp850("ELIJA DECLARACION A ELIMINAR");
  int family = 0;
  while (true) {
    family = AskFamily(p, message);
    // A negative answer from AskFamily ends the loop.
    if (family < 0) break;
    message = Cp850("ELIJA DECLARACION A ELIMINAR");
    DeleteOutcome outcome;
    int stored_as = 0;
    store::Status s = store::Status::OK();
    // Shown first, then confirmed: the deletion itself runs only after "+".
    bool found = false;
    store::Table& lista = entry::OfficeOf(p).LISTA17();
    // These checks only decide what the screen shows; DeleteFamily makes them again before
    // deleting.
    s = store::SeekFamily(lista, family, &found);
    if (!s.ok()) {
      entry::ShowStoreError(p, s);
      continue;
    }
    if (!found) {
      message = Cp850(" ¡ NO EXISTE !");
      continue;
    }
    p.session.family.MNUMERO = family;
    p.session.family.MNOMBRE = Pad(lista.GetString("DECLANOM"), 35);
    entry::ShowFamilyHeader(p);
    if ((stored_as = StoredOnDiskette(lista)) > 0) {
      ui.Say(19, 17,
             Cp850("Está en el disquete con A:RENTA_") + std::to_string(stored_as) + ".DBF");
      message = Cp850(" ¡ ESTA GUARDADA !");
      continue;
    }
    if (store::InUseMark(lista) != ' ') {
      message = Cp850(" ¡ EN USO ! Libérela con Restaurar Indices");
      continue;
    }
    const char answer = AskSign(ui, std::string(kContinue) + " ", "+-");
    // Any answer but "+" deletes nothing; either way the warning screen comes back.
    if (answer == '+') {
      Processing(ui);
      s = DeleteFamily(entry::OfficeOf(p), family, &outcome, &stored_as);
      if (!s.ok()) entry::ShowStoreError(p, s);
    }
    ui.RestoreScreen(warning);
  }
  // Row 1 and the session's family are cleared before the office is shared again.
  ui.Clear(1, 0, 1, 79);
  p.session.family.Clear();
  GiveBackOffice(p);
}

// ---- 4. Configuration -------------------------------------------------------

void ConfigurationScreen(Program& p) { RunConfiguration(p); }

}  // namespace

// Dispatches on MOPCION's text: 1 to 5 run their operation, and any other value gets the
// unavailable notice; only 1, 2 and 3 take the office alone.
void ENTRAMAN(Program& p) {
  const std::string option = p.ui.MOPCION;
  if (option == "1") return RebuildIndexesScreen(p);
  if (option == "2") return CarryOverScreen(p);
  if (option == "3") return DeleteFamilyScreen(p);
  if (option == "4") return ConfigurationScreen(p);
  if (option == "5") return entry::IMPORTAR_FICHEROS(p);
  entry::ShowUnavailable(p);
}

}  // namespace libratex::reports
