/*
 * Runs the console prompts that pick the family and declarant to work on, over the office's
 * LISTA17, RENTA17 and TEXTO tables. F_RENTA reads a family number or a one-key answer, can open
 * the F_LOCA name search, and refuses missing, printed or reserved families. It reserves the
 * chosen family for this station, then fills p.session.family through LoadFamilyState and draws
 * the header. NewFamilyNumber picks a number for a new family under the counter record's lock and
 * appends its family record. F_DECLARAN reads a declarant digit, optionally shows the F_LOCADECL
 * table, and leaves LISTA17 on that declarant; ui.MMENSAJE carries messages from one prompt round
 * to the next.
 */
#include "entry/family_select.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/picture.h"
#include "entry/cover_data.h"
#include "store/family_counter.h"
#include "store/layouts.h"
#include "store/navigation.h"
#include "store/reservation.h"
#include "tax/snapshot_loader.h"

namespace libratex::entry {
namespace {

using console::Cp850;
using console::Ui;

int Int(const store::Table& t, std::string_view field) {
  // Rounds to the nearest integer, so a stored 6.6 gives 7 rather than being truncated to 6.
  return static_cast<int>(std::lround(t.GetNumber(field)));
}

std::string Number3(int n) { return store::FamilyKey(n); }

// dBASE reads a text as a number from its leading sign and digits.
double LeadingNumber(std::string_view s) {
  // The copy gives strtod a null-terminated string, which a string_view does not promise. strtod
  // skips leading blanks and stops at the first non-number character, so "1 " gives 1 and "- "
  // gives 0.
  std::string t(s);
  return std::strtod(t.c_str(), nullptr);
}

// The capital Latin-1 letters with a mark and the letter they are searched
// as; their small forms lie 0x20 above.
struct LetterRun {
  // Latin-1 code points, inclusive on both ends; 0xD7 is left out of every run, so it keeps its
  // own byte.
  char32_t first, last;
  char base;
};
constexpr LetterRun kMarkedCapitals[] = {
    {0xC0, 0xC5, 'A'}, {0xC7, 0xC7, 'C'}, {0xC8, 0xCB, 'E'}, {0xCC, 0xCF, 'I'}, {0xD1, 0xD1, 'N'},
    {0xD2, 0xD6, 'O'}, {0xD8, 0xD8, 'O'}, {0xD9, 0xDC, 'U'}, {0xDD, 0xDD, 'Y'},
};

// A name as the search compares it: capitals without accents (CP850), so
// that "garcia" finds "GARCÍA", and without the blanks in front.
std::string SearchForm(std::string_view cp850) {
  std::string out;
  // Each CP850 byte is mapped to Unicode only to classify it; bytes outside the cases below are
  // copied through unchanged.
  for (unsigned char c : cp850) {
    const char32_t u = console::UnicodeFromCp850(c);
    char letter = static_cast<char>(c);
    if (u >= 'a' && u <= 'z') {
      letter = static_cast<char>(u - 'a' + 'A');
    } else if (u >= 0xC0) {
      // Small marked letters (0xE0-0xFE) are moved down by 0x20 onto their capitals, so "í" (0xED)
      // becomes 0xCD, falls in the 0xCC-0xCF run and is searched as 'I'.
      const char32_t capital = u >= 0xE0 && u <= 0xFE ? u - 0x20 : u;
      for (const LetterRun& r : kMarkedCapitals)
        if (capital >= r.first && capital <= r.last) letter = r.base;
      // ÿ (0xFF) has no capital in the Latin-1 range, so it is mapped here.
      if (u == 0xFF) letter = 'Y';
    }
    out += letter;
  }
  const std::size_t first = out.find_first_not_of(' ');
  // An all-blank name gives an empty string, and an empty prefix matches every name in F_LOCA.
  return first == std::string::npos ? std::string() : out.substr(first);
}

// Esc in a prompt of the name search: the read ends and `*left` says so.
console::HotKeyAction LeaveSearch(bool* left) {
  // The bound action only writes through the pointer, so the flag must outlive the key binding;
  // F_LOCA's EscBound releases the key before its flag goes out of scope.
  return [left](Ui& ui, std::string_view, int, std::string_view) {
    *left = true;
    ui.EndRead();
  };
}

// Binds "+", "-" and "." to the one-key answers for the prompts below.
struct OneKeyAnswers {
  Ui& ui;
  explicit OneKeyAnswers(Ui& u, bool dot = true) : ui(u) {
    ui.SetKey('+', console::SetMenuAction());
    ui.SetKey('-', console::SetMenuAction());
    if (dot) ui.SetKey('.', console::SetMenuAction());
  }
  ~OneKeyAnswers() {
    // Releases '.' as well, even when it was not bound (dot false).
    for (console::Key k : {'+', '-', '.'}) ui.ReleaseKey(k);
  }
};

// A family number typed in a prompt: 1 to 998 (the codes of the one-key
// answers never come through here).
console::Check TypedFamilyNumber() {
  return [](Ui& ui) {
    const console::ActiveField* f = ui.Active();
    // With no active field the number counts as 0, so the answer is refused with a bell.
    const double n = f ? f->Number() : 0;
    if (n >= 1 && n <= 998) return true;
    ui.Warn();
    return false;
  };
}

std::string WithAlta(const std::string& before, std::string_view plain, std::string_view alta) {
  // A prior message that starts with "(+)" selects the shorter alta text, so the "(+) Alta" hint
  // survives a refused number.
  return Cp850(before.rfind("(+)", 0) == 0 ? alta : plain);
}

}  // namespace

store::Office& OfficeOf(Program& p) {
  // Both a missing and a closed office are treated as a programming error, not as a store failure
  // to show.
  if (p.office == nullptr || !p.office->IsOpen())
    throw std::logic_error("entry procedure run without the office's tables");
  return *p.office;
}

bool LoadSessionFamily(Program& p, tax::FamilySnapshot* family) {
  store::Office& office = OfficeOf(p);
  const store::Status st =
      tax::LoadFamily(office.LISTA17(), office.RENTA17(), p.session.family.MNUMERO, family);
  if (!st.ok()) ShowStoreError(p, st);
  return st.ok();
}

void ShowStoreError(Program& p, const store::Status& st) {
  Ui& ui = p.ui;
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  // The store message is cut to 55 characters so that, from column 4 with the 17-character suffix,
  // the line ends by column 76, inside the cleared span 1-78.
  ui.Say(23, 4, st.Mensaje().substr(0, 55) + Cp850(". Pulse una tecla"));
  ui.WaitKey();
  ui.Clear(23, 1, 23, 78);
}

void ShowNotice(Program& p, std::string_view utf8) {
  Ui& ui = p.ui;
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850(utf8) + Cp850(". Pulse una tecla"));
  ui.WaitKey();
  ui.Clear(23, 1, 23, 78);
}

void ShowFamilyHeader(Program& p) {
  Ui& ui = p.ui;
  const FamilyState& f = p.session.family;
  ui.Clear(1, 0, 1, 79);
  ui.Say(1, 4, "Familia    : ");
  // The name starts at column 21, leaving column 20 blank after the three characters written at
  // 17.
  ui.Say(1, 17, Number3(f.MNUMERO));
  ui.Say(1, 21, f.MNOMBRE);
}

int ReadFamilyCounter(const store::Table& texto) {
  bool valid = false;
  // The validity flag is dropped, so callers cannot tell a damaged counter from a valid one.
  return store::ReadFamilyCounter(texto, &valid);
}

store::Status LoadFamilyState(Program& p) {
  FamilyState& f = p.session.family;
  store::Table& lista = OfficeOf(p).LISTA17();
  // MREGISLIS must already point at the family's own record; every field below is read from it.
  LIBRATEX_RETURN_IF_ERROR(lista.GoTo(static_cast<uint32_t>(f.MREGISLIS)));
  f.MNUMERO = Int(lista, "RENTANUM");
  f.MNOMBRE = Pad(lista.GetString("DECLANOM"), 35);
  f.MCOMUNIDAD = Int(lista, "COMUNIDAD");
  std::string children;
  for (int n = 1; n <= 6; ++n)
    if (lista.GetString("HIJO" + std::to_string(n) + "CLA") == "+")
      children += static_cast<char>('0' + n + 2);
  if (lista.GetString("CONYUCLA") != "+") {
    f.MMENUDECLA = "1";
    f.MCONYUCOM = f.MCOMUNIDAD;
  } else {
    // With a spouse, the joint return (0), declarant (1) and spouse (2) are offered; "012" plus
    // "46" gives "01246".
    f.MMENUDECLA = "012";
    f.MCONYUCOM = f.MCOMUNIDAD;
    bool found = false;
    LIBRATEX_RETURN_IF_ERROR(store::SeekDeclarant(lista, f.MNUMERO, 2, &found));
    // The spouse's region replaces the family's only when the spouse record exists and has a
    // non-zero COMUNIDAD.
    if (found && Int(lista, "COMUNIDAD") != 0) f.MCONYUCOM = Int(lista, "COMUNIDAD");
    // SeekDeclarant moved the cursor, so the family record is read back to leave LISTA17 where
    // callers expect it.
    LIBRATEX_RETURN_IF_ERROR(lista.GoTo(static_cast<uint32_t>(f.MREGISLIS)));
  }
  f.MMENUDECLA += children;
  return store::Status::OK();
}

std::string F_RENTA(Program& p) {
  Ui& ui = p.ui;
  FamilyState& f = p.session.family;
  store::Table& lista = OfficeOf(p).LISTA17();
  // Blanks the name first, so a leave or a refusal does not show the previous family's name.
  f.MNOMBRE = std::string(35, ' ');
  bool search_open = false;
  while (true) {
    {
      ui.SetConfirm(false);
      OneKeyAnswers keys(ui);
      ui.Warn();
      ui.Clear(23, 1, 23, 78);
      ui.Say(23, 4, Cp850("¿ FAMILIA ?       (.) Buscar / (-) Salir / ") + ui.MMENSAJE);
      std::vector<console::Field> form;
      form.push_back(
          {23, 17, console::Binding(f.MNUMERO, "MNUMERO"), "999", {}, TypedFamilyNumber()});
      console::Read(ui, form, "F_RENTA");
    }
    ui.RestoreConfirm();
    // A search listing stays visible while the next number is typed and is closed only after that
    // read.
    if (search_open) {
      console::F_CIERCUAD(ui);
      search_open = false;
    }
    ui.Clear(23, 1, 23, 78);

    if (f.MNUMERO == console::kAnswerLeave) {
      ui.Clear(1, 0, 1, 79);
      f.MNUMERO = 0;
      ui.MMENSAJE.clear();
      return "-";
    }
    if (f.MNUMERO == console::kAnswerSearch) {
      if (!F_LOCA(p)) {
        // Esc leaves MMENSAJE untouched, so the prompt comes back with its old message.
        console::F_CIERCUAD(ui);  // left with Esc: back to the prompt as it was
        continue;
      }
      search_open = true;
      ui.MMENSAJE = ui.MMENSAJE.rfind("(+)", 0) == 0 ? "(+) Alta " : "ELIJA DECLARACION";
      continue;
    }
    if (f.MNUMERO == console::kAnswerNew) return "+";

    // Kept so each refusal below can tell whether the "(+) Alta" hint was showing.
    const std::string before = ui.MMENSAJE;
    bool found = false;
    store::Status st = store::SeekFamily(lista, f.MNUMERO, &found);
    if (!st.ok()) {
      ShowStoreError(p, st);
      continue;
    }
    if (!found) {
      ui.MMENSAJE = WithAlta(before, " ¡ NO EXISTE !", "(+) Alta  ¡ NO EXISTE !");
      continue;
    }
    // A positive leading number means the return was printed: "1 " refuses the family, while "- "
    // reads as 0 and lets it through.
    if (LeadingNumber(lista.GetString("RENIMPRES")) > 0) {
      ui.MMENSAJE = WithAlta(before, " ¡ DECLARACION GUARDADA !", "(+) Alta  ¡ GUARDADA !");
      continue;
    }
    // One attempt only: the answer must come at once.
    store::ReserveOutcome outcome;
    st = store::ReserveFamily(lista, OfficeOf(p).family_locks(), f.MNUMERO, store::kStationMark,
                              store::kOneAttempt, &outcome);
    if (!st.ok()) {
      ShowStoreError(p, st);
      continue;
    }
    if (outcome == store::ReserveOutcome::kInUse) {
      ui.MMENSAJE = WithAlta(before, " ¡ DECLARACION RESERVADA !", "(+) Alta  ¡ RESERVADA !");
      continue;
    }
    // The record number is taken right after the reservation and passed to the repair, so the
    // repair and MREGISLIS refer to the same family record.
    const uint32_t recno = lista.RecNo();
    if (outcome == store::ReserveOutcome::kTakenOver)
      ShowNotice(p, "Aviso: reserva de un puesto que ya no trabaja: liberada");
    bool repaired = false;
    st = RepairFamilyStatus(lista, OfficeOf(p).RENTA17(), f.MNUMERO, recno, &repaired);
    // A failed repair or load is shown, but the family stays chosen and reserved and the prompt
    // still returns.
    if (!st.ok()) ShowStoreError(p, st);
    f.MREGISLIS = recno;
    st = LoadFamilyState(p);
    if (!st.ok()) ShowStoreError(p, st);
    ShowFamilyHeader(p);
    ui.MMENSAJE.clear();
    // The caller's menu choice is handed back as the sign that a family was taken.
    return ui.MOPCION;
  }
}

bool F_LOCA(Program& p) {
  Ui& ui = p.ui;
  store::Table& lista = OfficeOf(p).LISTA17();
  console::F_ABRECUAD(ui, 8, 35, 22, 79, " LOCALIZACION DE DECLARANTES ");
  ui.Warn();
  ui.Say(11, 43, "PRIMEROS DIGITOS A BUSCAR");
  ui.Say(12, 36, "Declar.Nombre ");
  bool left = false;
  struct EscBound {
    Ui& ui;
    ~EscBound() { ui.ReleaseKey(console::key::kEsc); }
  } esc{ui};
  ui.SetKey(console::key::kEsc, LeaveSearch(&left));
  std::string name(35, ' ');
  {
    std::vector<console::Field> form;
    // Bound to a local copy, so the typed text never reaches the session state.
    form.push_back({13, 43, console::Binding(name, "MNOMBUSCA"), std::string(35, '!'), {}, {}});
    console::Read(ui, form, "F_LOCA");
  }
  if (left) return false;
  // Blanks on the right are cut as well, so "garr  " searches the prefix "GARR".
  const std::string wanted(TrimRight(SearchForm(name)));

  struct Match {
    int family, declarant;
    std::string name;
  };
  std::vector<Match> matches;
  store::Status st = lista.GoTop();
  while (st.ok() && !lista.Eof()) {
    const std::string nom = lista.GetString("DECLANOM");
    // Records with DECLANUM 0 are family records and are skipped. The comparison is a prefix test
    // on the search forms, so "gar" finds both GARCÍA and GARRIDO.
    if (Int(lista, "DECLANUM") != 0 && SearchForm(nom).compare(0, wanted.size(), wanted) == 0)
      matches.push_back({Int(lista, "RENTANUM"), Int(lista, "DECLANUM"), nom});
    st = lista.Skip(1);
  }
  if (!st.ok()) ShowStoreError(p, st);

  if (matches.empty()) {
    ui.Say(15, 43, Cp850("¡ NO HAY DECLARANTES !"));
    ui.Clear(16, 36, 19, 78);
  }
  std::size_t i = 0;
  while (i < matches.size()) {
    int row = 15;
    // Pages of five rows (15-19). With 7 matches, rows 15-19 show the first five; the next page
    // fills rows 15-16 and clears 17-19.
    for (; row <= 19 && i < matches.size(); ++row, ++i) {
      ui.Clear(row, 36, row, 78);
      ui.Say(row, 37, Number3(matches[i].family));
      ui.Say(row, 40, "/");
      ui.Say(row, 41, std::to_string(matches[i].declarant));
      ui.Say(row, 43, matches[i].name);
    }
    // A page that is not full is the last one: it ends without asking. A full page asks even when
    // no matches remain.
    if (row <= 19) {
      ui.Clear(row, 36, 19, 78);
      break;
    }
    ui.Warn();
    ui.Say(21, 40, Cp850("¿ CONTINUAR ? [ ]  [-] Salir"));
    std::string answer = " ";
    std::vector<console::Field> form;
    form.push_back({21, 55, console::Binding(answer, "MSIGUE"), "!", {}, [](Ui& u) {
                      const console::ActiveField* a = u.Active();
                      return console::F_MENU(u, a ? a->Text() : " ", " -");
                    }});
    console::Read(ui, form, "F_LOCA");
    // Esc at this prompt also sets `left`, which ends paging and makes the call return false.
    if (answer == "-" || left) break;
  }
  ui.Clear(21, 36, 21, 78);
  return !left;
}

bool NewFamilyNumber(Program& p) {
  Ui& ui = p.ui;
  FamilyState& f = p.session.family;
  store::Office& office = OfficeOf(p);
  store::Table& lista = office.LISTA17();
  store::Table& texto = office.TEXTO();
  // Carries the refusal text of one round into the next prompt.
  std::string error;
  while (true) {
    int number = 0;
    {
      // Without the dot: this prompt has no search.
      OneKeyAnswers keys(ui, false);
      ui.Warn();
      ui.Clear(23, 1, 23, 78);
      ui.Say(23, 4, Cp850("Alta Número      (-) Salir / (+) Correlativo") + error);
      std::vector<console::Field> form;
      form.push_back({23, 17, console::Binding(number, "MNUMERO"), "999", {}, TypedFamilyNumber()});
      console::Read(ui, form, "F_ALTA");
    }
    ui.Clear(23, 1, 23, 78);
    if (number == console::kAnswerLeave) {
      ui.Clear(1, 0, 1, 79);
      return false;
    }
    // Record 1 of the texts is the office-wide semaphore of new numbers.
    store::Status st = texto.GoTo(store::kFamilyCounterRecord);
    // RECLOCK failing is turned into a Locked status, and the user is sent back without a number.
    if (st.ok() && !store::RECLOCK(texto, 0)) st = store::Status::Locked("contador de familias");
    if (!st.ok()) {
      ShowStoreError(p, st);
      return false;
    }
    auto refuse = [&](std::string_view msg) {
      ui.Warn();
      error = Cp850(msg);
      // The counter lock is released before the prompt is asked again, so no lock is held while
      // the user types.
      texto.UnlockRecord();
    };
    // A damaged counter is never trusted: the highest family on file
    // stands in for it, and is written back below.
    bool counter_ok = false;
    int counter = store::ReadFamilyCounter(texto, &counter_ok);
    // A damaged counter is replaced by the highest family number; it counts as invalid below, so
    // it is rewritten.
    if (!counter_ok) st = store::HighestFamilyNumber(lista, &counter);
    bool exists = false;
    if (st.ok() && number != console::kAnswerNew) {
      st = store::SeekFamily(lista, number, &exists);
      if (st.ok() && exists) {
        refuse("  ¡ YA EXISTE ESTE NUMERO !");
        continue;
      }
    } else if (st.ok()) {
      // Counter 41 with family 42 on file: 42 exists, so the highest family plus one, 43, is used.
      number = counter + 1;
      if (store::ValidFamilyNumber(number)) st = store::SeekFamily(lista, number, &exists);
      if (st.ok() && exists) {
        int highest = 0;
        st = store::HighestFamilyNumber(lista, &highest);
        number = highest + 1;
      }
    }
    // When "+" gets past 998 (counter 998 gives 999), the family count decides between asking for
    // a free number and saying none are left.
    if (st.ok() && !store::ValidFamilyNumber(number)) {
      // Past 998 "+" has nothing to give, but a number below may be free.
      int families = 0;
      st = store::CountFamilies(lista, &families);
      // If counting fails, st stays failed and the call ends through the error path below.
      if (st.ok()) {
        refuse(families < store::kLastFamily ? "  Teclee un número libre"
                                             : "  ¡ NO QUEDAN NÚMEROS LIBRES !");
        continue;
      }
    }
    store::FamilyLocks& locks = OfficeOf(p).family_locks();
    // The family's lock first, so that no record is added for a number a
    // station still holds.
    if (st.ok()) {
      st = locks.Take(lista, number);
      if (st.IsLocked()) {
        refuse("  ¡ NÚMERO EN USO !");
        continue;
      }
    }
    // The counter only moves up: typing 50 below a counter of 101 leaves it at 101.
    if (st.ok() && (!counter_ok || number > counter))
      st = store::WriteFamilyCounter(texto, std::max(number, counter));
    if (st.ok() && !store::ADDREC(lista, 0)) st = store::Status::Locked("alta en LISTA17");
    // The family record is born with its status (nothing activated, no
    // return printed) and reserved.
    if (st.ok()) st = lista.SetNumber("RENTANUM", number);
    if (st.ok()) st = lista.SetNumber("DECLANUM", 0);
    if (st.ok()) st = lista.SetString("ELEDECLAR", "0");
    if (st.ok()) st = lista.SetString("RENIMPRES", "- ");
    if (st.ok()) st = lista.SetString("PATIMPRES", "0 ");
    if (st.ok()) st = store::ReserveNewFamily(lista, locks, number);
    if (st.ok()) st = lista.Flush();
    // Read before UnlockAll, while the cursor is still on the appended record.
    const uint32_t recno = lista.RecNo();
    lista.UnlockAll();
    texto.UnlockRecord();
    if (!st.ok()) {
      // On any failure after Take, the family lock is given back so the number is not left held.
      locks.Drop(number);
      ShowStoreError(p, st);
      return false;
    }
    f.MNUMERO = number;
    f.MREGISLIS = recno;
    return true;
  }
}

std::string F_DECLA(std::string_view digits) {
  std::string out;
  for (char c : digits) {
    // Empty input gives an empty string.
    if (!out.empty()) out += '/';
    out += c;
  }
  return out;
}

bool F_LOCADECL(Program& p, std::string_view section, const DeclarantPrompt& prompt) {
  Ui& ui = p.ui;
  store::Office& office = OfficeOf(p);
  store::Table& lista = office.LISTA17();
  store::Table& renta = office.RENTA17();
  const FamilyState& f = p.session.family;
  const bool marks = section != "xx";
  // Whether the declarant has data of the section (any data for "").
  auto has_data = [&](int declarant) {
    // The key is the family key, the declarant digit and the section code; with section "" it
    // stops at the declarant.
    const std::string key =
        store::FamilyKey(f.MNUMERO) + static_cast<char>('0' + declarant) + std::string(section);
    return renta.Seek(key).ok() && renta.Found();
  };
  console::F_ABRECUAD(ui, 7, 35, 22, 79, " TABLA DE DECLARANTES ");
  ui.Warn();
  ui.Say(10, 36, "Declar.Nombre ");
  int row = 10;
  // The joint-return line appears only when digit 0 is offered, and declarants then start one row
  // lower.
  if (prompt.MMENUVAL.find('0') != std::string::npos) {
    row = 11;
    ui.Say(11, 41, "0 MATRIMONIO EN CONJUNTO");
    if (marks && has_data(0)) ui.Say(11, 39, "->");
  }
  bool more = false;
  store::Status st = store::SeekFamily(lista, f.MNUMERO, &more);
  // SeekFamily lands on the family record itself; NextInFamily moves to its first declarant, so
  // the family record is not listed.
  if (st.ok() && more) st = store::NextInFamily(lista, f.MNUMERO, &more);
  // Rows stop at 21, inside the window that ends at row 22.
  while (st.ok() && more && row < 21) {
    ++row;
    const int d = Int(lista, "DECLANUM");
    ui.Say(row, 41, std::to_string(d));
    ui.Say(row, 43, lista.GetString("DECLANOM"));
    if (marks && has_data(d)) ui.Say(row, 39, "->");
    st = store::NextInFamily(lista, f.MNUMERO, &more);
  }
  if (!st.ok()) ShowStoreError(p, st);
  if (row < 19) ui.Clear(row + 1, 36, 19, 78);
  // Clears the answer that asked for the table, so the next declarant prompt starts blank.
  p.session.family.MDECLAR = " ";
  return false;
}

bool F_DECLARAN(Program& p, std::string_view section, DeclarantPrompt& prompt) {
  Ui& ui = p.ui;
  FamilyState& f = p.session.family;
  store::Office& office = OfficeOf(p);
  store::Table& lista = office.LISTA17();

  ShowFamilyHeader(p);
  ui.RestoreScreen(prompt.MPANTAENTR);
  ui.Warn();
  ui.SetConfirm(false);
  // "." and "-" are accepted besides the offered digits; a blank answer is refused with a bell.
  const std::string accepted = ".-" + prompt.MMENUVAL;
  bool table_open = false;
  while (true) {
    ui.Clear(23, 1, 23, 78);
    ui.Say(23, 4, Cp850("¿DECLARANTE?  [ ]  [.] Buscar /[-] Salir ") + ui.MMENSAJE);
    f.MDECLAR = " ";
    std::vector<console::Field> form;
    form.push_back({23, 19, console::Binding(f.MDECLAR, "MDECLAR"), "!", {}, [accepted](Ui& u) {
                      const console::ActiveField* a = u.Active();
                      const std::string v = a ? a->Text() : " ";
                      if (v != " " && accepted.find(v) != std::string::npos) return true;
                      u.Warn();
                      return false;
                    }});
    console::Read(ui, form, "F_DECLARAN");
    if (table_open) {
      console::F_CIERCUAD(ui);
      table_open = false;
    }
    if (f.MDECLAR == ".") {
      // The table window stays open over the next read and is closed right after it.
      F_LOCADECL(p, section, prompt);
      table_open = true;
      continue;
    }
    break;
  }
  ui.RestoreConfirm();
  if (f.MDECLAR == "-") return true;
  const int d = f.MDECLAR[0] - '0';
  // The family record is read first because the child's relationship (HIJOnPAR) is stored there.
  store::Status st = lista.GoTo(static_cast<uint32_t>(f.MREGISLIS));
  if (d == 0)
    prompt.MPERCE = "MATRIM.";
  else if (d == 1)
    prompt.MPERCE = "DECLAR.";
  else if (d == 2)
    prompt.MPERCE = "CONYUG.";
  else
    prompt.MPERCE =
        lista.GetString("HIJO" + std::to_string(d - 2) + "PAR") + " " + std::to_string(d - 2);
  // The joint return has no record of its own, so it counts as found without a seek and LISTA17
  // stays on the family record.
  bool found = d == 0;
  if (st.ok() && d != 0) st = store::SeekDeclarant(lista, f.MNUMERO, d, &found);
  if (!st.ok()) ShowStoreError(p, st);
  // 0 when the declarant's record was not found or the store failed.
  f.MREGIS = found ? lista.RecNo() : 0;
  // The next prompt lists the offered digits: "0124" gives "/ [0/1/2/4] Declarantes".
  ui.MMENSAJE = "/ [" + F_DECLA(prompt.MMENUVAL) + "] Declarantes";
  ui.Clear(1, 0, 1, 79);
  ui.Say(1, 4, "Declarante : ");
  ui.Say(1, 17, Number3(f.MNUMERO));
  ui.Say(1, 20,
         "/" + f.MDECLAR + ".- " + prompt.MPERCE + ": " +
             (d == 0 ? f.MNOMBRE : lista.GetString("DECLANOM")));
  return true;
}

}  // namespace libratex::entry
