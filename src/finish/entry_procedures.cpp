/*
 * Runs a family's finishing option. The income-tax choice computes both passes through the tax
 * engine and stores their results before asking anything. It then shows each return, takes the
 * filing choice, the payment questions and, for spouses of opposite sign, the offset. The
 * print-status screens show and revise the print marks, the wealth-tax finishing works from the
 * income-tax result, the bank-account screen keeps one "BA" record per declarant in RENTA17, and
 * the comparative report is built as pages and printed. ENTRAACA chains these screens in that
 * order. Answers and marks are written to the LISTA17 records of the session's family under a
 * record lock, for the declarants named by MMENUDECLA.
 */
#include "finish/entry_procedures.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/money.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "entry/family_select.h"
#include "office/fees.h"
#include "page/picture.h"
#include "reports/element_list.h"
#include "review/screen_output.h"
#include "store/navigation.h"
#include "store/settings.h"
#include "store/table.h"
#include "tax/finishing.h"
#include "tax/snapshot_loader.h"
#include "tax/wealth_classes.h"

namespace libratex::finish {
namespace {

using console::Cp850;
using console::Ui;
using entry::Program;

// A one-character answer on the message row: `text` at (23,4), the answer
// at (23,19), taken only from `accepted`.
char Ask(Program& p, std::string_view text, std::string_view accepted, bool warn = true) {
  // Reads one character into a local string through a one-field form. The validation accepts only
  // a single character found in accepted, warning and refusing anything else. Confirmation is off
  // during the read and restored after it, and an empty answer comes back as ' '. A blank in
  // accepted, as in " +", lets a blank answer through.
  Ui& ui = p.ui;
  if (warn) ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, text);
  std::string answer = " ";
  ui.SetConfirm(false);
  std::vector<console::Field> form{
      {23, 19, console::Binding(answer, "MRESPUESTA"), "!", {}, [accepted](Ui& u) {
         const console::ActiveField* a = u.Active();
         const std::string t = a != nullptr ? a->Text() : std::string();
         if (t.size() == 1 && accepted.find(t[0]) != std::string_view::npos) return true;
         u.Warn();
         return false;
       }}};
  console::Read(ui, form, "ENTRAACA");
  ui.RestoreConfirm();
  return answer.empty() ? ' ' : answer[0];
}

// Restores the menu screen saved in MPANTAMENU, redraws the family header and centres the title on
// row 3, so each screen starts from the same background.
void Title(Program& p, std::string_view title) {
  Ui& ui = p.ui;
  ui.RestoreScreen(ui.MPANTAMENU);
  entry::ShowFamilyHeader(p);
  console::F_CENTRA(ui, 3, 1, 78, Cp850(title));
}

// Writes text fields on the record of declarant `d` (0: the family record)
// under its lock.
store::Status Write(Program& p, int d,
                    std::initializer_list<std::pair<const char*, std::string>> fields) {
  // When the declarant's record is not found, the seek status is returned, which is ok, so nothing
  // is written and no error is shown.
  store::Table& lista = entry::OfficeOf(p).LISTA17();
  bool found = false;
  store::Status st = store::SeekDeclarant(lista, p.session.family.MNUMERO, d, &found);
  if (!st.ok() || !found) return st;
  if (!store::RECLOCK(lista, 0)) return store::Status::Locked("LISTA17");
  for (const auto& [name, value] : fields) {
    st = lista.SetString(name, value);
    // Writing stops at the first failing field, and the flush is done only when every field was
    // set. The record is unlocked in every case after the lock, and the first error is returned,
    // otherwise the unlock status.
    if (!st.ok()) break;
  }
  if (st.ok()) st = lista.Flush();
  const store::Status unlocked = lista.UnlockRecord();
  return st.ok() ? unlocked : st;
}

std::string Quota(double v) { return page::FormatNumber(v, "9999,999.99"); }

// The declarant's name cut to 35 characters; empty when the record is missing.
std::string Name(const tax::FamilySnapshot& f, int d) {
  const tax::ListaRecord* r = f.Declarant(d);
  return r != nullptr ? r->Text("DECLANOM").substr(0, 35) : std::string();
}

// The offset between spouses of opposite sign: the answer goes to the
// family record's SUSPENDE.
char SUSPENDE(Program& p) {
  // Explains the offset and returns '+' or '-'; ACABARE stores the answer.
  Ui& ui = p.ui;
  Title(p, " 1.4.- ACABAR DECLARACIONES : COMPENSACION ENTRE CONYUGES ");
  ui.Say(10, 10, Cp850("Los cónyuges tienen declaraciones con cuotas diferenciales"));
  ui.Say(11, 10, Cp850("de signo contrario."));
  ui.Say(13, 10, Cp850("Si desea compensar entre sí, ambas declaraciones mediante la"));
  ui.Say(14, 10, Cp850("suspensión parcial o total de la declaración a ingresar con"));
  ui.Say(15, 10, Cp850("la renuncia total o parcial de la declaración a devolver,"));
  ui.Say(16, 10, Cp850("marque con el signo [+], en caso contrario marque [-]"));
  ui.Say(18, 10, Cp850("¡ IMPORTANTE ! No es aplicable a declaraciones Complementarias"));
  return Ask(p, Cp850("¿ COMPENSA ?  [ ]  [+] Sí /[-] No"), "+-");
}

}  // namespace

// The income-tax finishing: both passes' results line by line, the choice
// of filing, the payment questions and the offset.  The computation and the
// stores are the engine's; this screen only shows and asks.  Returns the
// choice stored ("I", "S", "C" or " ").
char ACABARE(Program& p) {
  // The results are stored before anything is asked, so leaving the choice keeps them for the
  // review and listings. A load or store failure shows the error and returns ' ' with nothing
  // stored.
  Ui& ui = p.ui;
  store::Office& office = entry::OfficeOf(p);
  const int family_number = p.session.family.MNUMERO;
  Title(p, " 1.4.- ACABAR RENTA : ELECCION DECLARACION ");
  ui.Say(23, 4, "CALCULANDO . . .");
  ui.Say(5, 6, "DECLARANTE");
  ui.Say(5, 47, "CUOTA DIF.    CLASE     OBLIG.");
  tax::FamilySnapshot family;
  store::Status st = tax::LoadFamily(office.LISTA17(), office.RENTA17(), family_number, &family);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return ' ';
  }
  const tax::FinishResult result = tax::FinishIncomeTax(family);
  st = tax::StoreFinishResults(office.LISTA17(), result, 0);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return ' ';
  }
  // The returns as the two passes left them, one line each.
  int row = 6;
  // Writes one result on the current row: label, quota, always "ORDINARIA", and "SI" only when a
  // base field OBLDEC holds "+". row is captured by reference and the caller advances it.
  auto line = [&](const tax::DeclarationResult& d, const std::string& label) {
    ui.Say(row, 2, label);
    ui.Say(row, 45, Quota(d.quota));
    std::string obliged = "NO";
    for (const tax::StoredField& f : d.baseFields)
      if (std::string_view(f.name) == "OBLDEC" && f.text == "+") obliged = "SI";
    ui.Say(row, 60, "ORDINARIA");
    ui.Say(row, 73, obliged);
  };
  for (const tax::DeclarationResult& d : result.declarations) {
    if (d.joint) continue;
    line(d, std::to_string(d.DECLANUM) + ".- " + Name(family, d.DECLANUM));
    ++row;
  }
  // The sum of the individual quotas goes one blank row below the last declarant.
  if (result.showsTotals) {
    row += 1;
    ui.Say(row, 4, "SUMAN LAS CUOTAS INDIVIDUALES . . . . . .");
    ui.Say(row, 45, Quota(result.MTOTCUO));
  }
  const tax::DeclarationResult* joint = nullptr;
  // The last joint result in the list is the one shown.
  for (const tax::DeclarationResult& d : result.declarations)
    if (d.joint) joint = &d;
  if (joint != nullptr) {
    row += 2;
    line(*joint, "");
    // The joint row's label is written after line() has left its own label empty.
    ui.Say(row, 2, "  DECLARACION CONJUNTA  . . . . . . . . . .");
  }
  // A previous offset answer is cleared before the choice, so choosing jointly or leaving never
  // keeps it.
  st = Write(p, 0, {{"SUSPENDE", " "}});
  if (!st.ok()) entry::ShowStoreError(p, st);

  const tax::ListaRecord* fam = family.FamilyRecord();
  // Only the individual return is offered when there is no spouse and none of HIJO1CLA to HIJO6CLA
  // is marked, or when the spouse mark is '-'; otherwise the choice is separate or joint.
  const char spouse = fam != nullptr ? fam->Char("CONYUCLA") : ' ';
  int children = 0;
  for (int n = 1; n <= 6 && fam != nullptr; ++n)
    if (fam->Char("HIJO" + std::to_string(n) + "CLA") != ' ') ++children;
  char choice;
  if ((spouse == ' ' && children == 0) || spouse == '-') {
    choice = Ask(p, "DECLARACION   [ ]  [I] Individual / [-] No Acabar", "I-");
  } else {
    // The warning about members not obliged to declare stays open around the question and is
    // closed after it.
    if (result.childNotObliged) {
      console::F_ABRECUAD(ui, 17, 3, 22, 75, Cp850(" ¡ ATENCION ! "));
      ui.Say(19, 5,
             Cp850("Si hay Otros Miembros de la Unidad Familiar declarantes sin obligación"));
      ui.Say(20, 5, Cp850("de declarar, que presenten declaración o pidan la devolución, tienen"));
      ui.Say(21, 5,
             Cp850("que marcar con \"-\" el campo de Convivencia para un cálculo correcto."));
    }
    choice = Ask(p, "DECLARACION   [ ]  [S] Separada / [C] Conjunta / [-] No Acabar", "SC-");
    if (result.childNotObliged) console::F_CIERCUAD(ui);
  }
  // Leaving, or an empty answer, clears the stored choice and the offset and returns ' '.
  if (choice == '-' || choice == ' ') {
    st = Write(p, 0, {{"ELEDECLAR", " "}, {"SUSPENDE", " "}});
    if (!st.ok()) entry::ShowStoreError(p, st);
    return ' ';
  }
  // If the choice cannot be stored, no payment question is asked.
  st = Write(p, 0, {{"ELEDECLAR", std::string(1, choice)}});
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return ' ';
  }

  // The payment questions: each declarant's own return, or the joint one.
  char MSUSPENDE = ' ';
  // The declarant digits without the leading joint '0': "012" gives "12".
  const std::string digits = [&] {
    std::string s = family.MMENUDECLA;
    if (!s.empty() && s[0] == '0') s.erase(0, 1);
    return s;
  }();
  // A quota that rounds to zero asks nothing. A positive quota asks about instalments and a
  // negative one asks about a refund or renouncing it. The answer goes to that declarant's
  // FRACCIONAR, and d 0 is the family record.
  auto ask_payment = [&](int d, double quota) {
    if (Round2(quota) == 0) return;
    const std::string digit = std::to_string(d);
    // The question is 14 characters wide, so that the answer stands at 19.
    const std::string question =
        quota > 0 ? "¿FRACCIONAR " + digit + "?" : "¿DEVOLUCION " + digit + "?";
    const char answer = Ask(
        p, Cp850(question + (quota > 0 ? "[ ]  [+] Sí / [-] No" : "[ ]  [+] Sí / [-] Renuncia")),
        "+-");
    const store::Status s = Write(p, d, {{"FRACCIONAR", std::string(1, answer)}});
    if (!s.ok()) entry::ShowStoreError(p, s);
  };
  if (choice == 'C') {
    // Choosing jointly asks only about the joint quota; for example, 2596.69 to pay asks
    // "¿FRACCIONAR 0?".
    if (joint != nullptr) ask_payment(0, joint->quota);
  } else {
    double quota1 = 0;
    for (const tax::DeclarationResult& d : result.declarations) {
      if (d.joint) continue;
      if (d.DECLANUM == 1) {
        quota1 = d.quota;
        // MSUSPENDE ends as '+' only for opposite, non-zero quotas. Declarant 1 records his sign
        // when declarant 2 exists, and declarant 2 turns it to '+' on the opposite sign or to ' '
        // otherwise. Trace: 911.00 gives '+', then -200.00 keeps '+', so the offset is asked.
        if (digits.find('2') != std::string::npos)
          MSUSPENDE = d.quota > 0 ? '+' : d.quota < 0 ? '-' : ' ';
      } else if (d.DECLANUM == 2) {
        if (quota1 == 0 || d.quota == 0)
          MSUSPENDE = ' ';
        else
          MSUSPENDE =
              (MSUSPENDE == '-' && d.quota > 0) || (MSUSPENDE == '+' && d.quota < 0) ? '+' : ' ';
      }
      ask_payment(d.DECLANUM, d.quota);
    }
  }
  // The offset question comes after all the payment questions.
  if (MSUSPENDE == '+') {
    const char offset = SUSPENDE(p);
    st = Write(p, 0, {{"SUSPENDE", std::string(1, offset)}});
    if (!st.ok()) entry::ShowStoreError(p, st);
  }
  return choice;
}

namespace {

// One line of a print-status screen: the record it shows and its label.
struct StatusLine {
  // The declarant number, 0 for the family record. A label beginning with a blank is written at
  // column 4, any other at column 2.
  int d;
  std::string label;
};

// What a print-status screen shows of each record.
struct StatusScreen {
  std::string_view title;
  std::string_view help;
  const char* mark;          // the print mark field (RENIMPRES, PATIMPRES)
  std::string_view printed;  // words for the mark "+" and any other
  std::string_view pending;
  // The class or obligation words of a record (column 60).
  std::string (*kind)(const tax::ListaRecord&);
};

// Both words are 12 characters wide, so either overwrites the other on a redraw; ObligationWord's
// words are likewise equal in width.
std::string ClassWord(const tax::ListaRecord& r) {
  return r.Char("TIPDECLAR") == 'S' ? "SIMPLIFICADA" : "ORDINARIA   ";
}
std::string ObligationWord(const tax::ListaRecord& r) {
  return r.Char("PATOBLIG") == '+' ? "OBLIGADO   " : "NO OBLIGADO";
}

// The print marks of the lines, first only shown; "+" at the question
// edits them ("+" printed, "-" pending), a blank ends.
void RunStatusScreen(Program& p, const StatusScreen& s, const std::vector<StatusLine>& lines) {
  // Each round reloads the family, so revised marks show on the redraw, and records that are
  // missing have no line. The question takes a blank or '+' without a warning sound. '+' edits
  // each present line's mark in turn, starting from the stored mark or '-' when it is neither
  // sign, and stores it with a trailing blank; a blank ends the screen.
  Ui& ui = p.ui;
  while (true) {
    tax::FamilySnapshot family;
    if (!entry::LoadSessionFamily(p, &family)) return;
    Title(p, s.title);
    ui.Say(21, 4, Cp850(s.help));
    int row = 5;
    for (const StatusLine& l : lines) {
      const tax::ListaRecord* r = family.Declarant(l.d);
      if (r == nullptr) continue;
      const std::string mark = r->Text(s.mark).substr(0, 2);
      ui.Say(row, l.label.starts_with(" ") ? 4 : 2, l.label);
      ui.Say(row, 45, mark);
      ui.Say(row, 48, std::string(mark.starts_with("+") ? s.printed : s.pending));
      ui.Say(row, 60, s.kind(*r));
      ++row;
    }
    if (Ask(p, Cp850("¿ CORRECTO ?  [ ]  [+] Revisar"), " +", false) != '+') return;
    // The edit rows restart at 5 and advance only for present records, as the display rows did.
    row = 5;
    for (const StatusLine& l : lines) {
      if (family.Declarant(l.d) == nullptr) continue;
      ui.Clear(23, 1, 23, 78);
      std::string answer = family.Declarant(l.d)->Text(s.mark).substr(0, 1);
      if (answer.empty() || (answer != "+" && answer != "-")) answer = "-";
      ui.SetConfirm(false);
      std::vector<console::Field> form{
          {row, 45, console::Binding(answer, s.mark), "!", {}, [](Ui& u) {
             const console::ActiveField* a = u.Active();
             const std::string t = a != nullptr ? a->Text() : std::string();
             if (t == "+" || t == "-") return true;
             u.Warn();
             return false;
           }}};
      console::Read(ui, form, "ENTRAACA");
      ui.RestoreConfirm();
      const store::Status w = Write(p, l.d, {{s.mark, answer + " "}});
      if (!w.ok()) entry::ShowStoreError(p, w);
      ++row;
    }
  }
}

// One line per declarant digit, without the joint '0'; empty when the family cannot be loaded.
std::vector<StatusLine> DeclarantLines(Program& p) {
  std::vector<StatusLine> lines;
  tax::FamilySnapshot family;
  store::Office& office = entry::OfficeOf(p);
  if (!tax::LoadFamily(office.LISTA17(), office.RENTA17(), p.session.family.MNUMERO, &family).ok())
    return lines;
  std::string digits = family.MMENUDECLA;
  if (!digits.empty() && digits[0] == '0') digits.erase(0, 1);
  for (char c : digits)
    lines.push_back({c - '0', std::string(1, c) + ".- " + Name(family, c - '0')});
  return lines;
}

}  // namespace

void ESTADRE(Program& p, char choice) {
  static const StatusScreen screen{" 1.4.- ACABAR RENTA : ESTADO DE IMPRESION ",
                                   "[+] Impresa / [-] Pendiente",
                                   "RENIMPRES",
                                   "IMPRESA  ",
                                   "PENDIENTE",
                                   ClassWord};
  // After a joint choice, only the family record's mark is shown.
  if (choice == 'C')
    RunStatusScreen(p, screen, {{0, " DECLARACION CONJUNTA  . . . . . . . . . ."}});
  else
    RunStatusScreen(p, screen, DeclarantLines(p));
}

// The wealth-tax finishing: computed after the income tax of the same run,
// stored all or nothing, shown line by line; "+" to the question finishes
// it (the family record's PATIMPRES "- ").  Returns whether it was.
bool ACABAPA(Program& p) {
  // The income tax is computed again because the wealth tax works from its result. The wealth
  // results are stored before the question, and a store failure returns false.
  Ui& ui = p.ui;
  store::Office& office = entry::OfficeOf(p);
  Title(p, " 1.4.- ACABAR PATRIMONIO : ELECCION ");
  ui.Say(23, 4, "CALCULANDO . . .");
  ui.Say(5, 6, "DECLARANTE");
  ui.Say(5, 47, "A INGRESAR    OBLIGACION");
  tax::FamilySnapshot family;
  if (!entry::LoadSessionFamily(p, &family)) return false;
  const tax::FinishResult income = tax::FinishIncomeTax(family);
  const tax::WealthFinishResult wealth = tax::FinishWealthTax(family, income);
  store::Status st = tax::StoreWealthResults(office.LISTA17(), wealth, 0);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return false;
  }
  int row = 6;
  for (const tax::WealthDeclarantResult& d : wealth.declarants) {
    ui.Say(row, 2, std::to_string(d.DECLANUM) + ".- " + Name(family, d.DECLANUM));
    ui.Say(row, 45, page::FormatNumber(d.values.MCUOING, "99,999,999.99"));
    // "SI" when the declarant is marked obliged or has an amount to pay.
    ui.Say(row, 65, d.PATOBLIG == '+' || d.values.MCUOING > 0 ? "SI" : "NO");
    ++row;
  }
  ui.Say(row + 1, 4, "SUMAN LAS CUOTAS INDIVIDUALES . . . . . .");
  ui.Say(row + 1, 45, page::FormatNumber(wealth.MTOTCUO, "99,999,999.99"));
  const bool finished = Ask(p, Cp850("¿ ACABAR ?    [ ]  [+] Si / [-] No"), "+-") == '+';
  // Finishing stores "- " on the family record, and not finishing stores two blanks; ENTRAACA
  // reads this to decide on the print status.
  st = Write(p, 0, {{"PATIMPRES", finished ? "- " : "  "}});
  if (!st.ok()) entry::ShowStoreError(p, st);
  return finished;
}

void ESTADPA(Program& p) {
  static const StatusScreen screen{" 1.4.- ACABAR PATRIMONIO : ESTADO DE IMPRESION ",
                                   "(+) Impreso / (-) Pendiente",
                                   "PATIMPRES",
                                   "IMPRESO  ",
                                   "PENDIENTE",
                                   ObligationWord};
  // The same status screen as the income tax, over PATIMPRES with obligation words.
  RunStatusScreen(p, screen, DeclarantLines(p));
}

namespace {

// The index of RENTA17 by family, declarant and wealth key (PATRI17.NDX),
// the third the office opens.
constexpr int kPatri17Order = 3;

// A three-digit family number, one declarant digit and "BA": family 21, declarant 1 gives "
// 211BA". The modulos keep the key at six characters.
std::string BankKey(int family, int d) {
  char key[16];
  std::snprintf(key, sizeof key, "%3d%1dBA", family % 1000, d % 10);
  return key;
}

// Seeks the declarant's "BA" record; the table is left on its first order.
store::Status FindBankRecord(store::Table& renta, int family, int d, bool* found) {
  *found = false;
  // The record number is taken before the order is set back to 1, and GoTo returns to it when
  // found, so a caller that found the record is on it under order 1. A seek error wins over the
  // order's status.
  store::Status st = renta.SetOrder(kPatri17Order);
  if (st.ok()) st = renta.Seek(BankKey(family, d));
  if (st.ok()) *found = renta.Found();
  const uint32_t recno = renta.RecNo();
  const store::Status back = renta.SetOrder(1);
  if (st.ok() && *found) st = renta.GoTo(recno);
  return st.ok() ? back : st;
}

// Stores the account of declarant `d`: into his record or a new one; an
// empty account deletes the record.
store::Status StoreBankAccount(store::Table& renta, int family, int d, const std::string& account) {
  bool found = false;
  store::Status st = FindBankRecord(renta, family, d, &found);
  if (!st.ok()) return st;
  // An account of only blanks, or empty, counts as empty. Without a record, an empty account does
  // nothing; with one, it deletes the record.
  const bool empty = account.find_first_not_of(' ') == std::string::npos;
  if (!found && empty) return st;
  if (found) {
    if (!store::RECLOCK(renta, 0)) return store::Status::Locked("RENTA17");
    st = empty ? renta.Delete() : renta.SetString("TEXTO", account);
  } else {
    if (!store::ADDREC(renta, 0)) return store::Status::Locked("RENTA17");
    st = renta.SetNumber("RENTANUM", family);
    if (st.ok()) st = renta.SetNumber("DECLANUM", d);
    if (st.ok()) st = renta.SetString("CLAVE", "BA");
    if (st.ok()) st = renta.SetString("TEXTO", account);
  }
  if (st.ok()) st = renta.Flush();
  // Reached only after a lock or an added record, so both are released.
  const store::Status unlocked = renta.UnlockAll();
  return st.ok() ? unlocked : st;
}

}  // namespace

// The bank account of each declarant (0: the joint return) as a "BA"
// record: two check digits and five groups of four, "ES" implied.
void PREPABAN(Program& p) {
  // The joint return is always offered: digits gain a leading '0', so "12" gives "012". The loop
  // ends when the declarant prompt returns nothing or "-".
  Ui& ui = p.ui;
  store::Table& renta = entry::OfficeOf(p).RENTA17();
  const int family = p.session.family.MNUMERO;
  std::string digits = p.session.family.MMENUDECLA;
  if (!digits.starts_with("0")) digits.insert(0, "0");
  while (true) {
    Title(p, " 1.4.- ACABAR DECLARACIONES : DOMICILIACION BANCARIA ");
    ui.Say(10, 10, "IBAN Cuenta Bancaria: ES");
    ui.Say(13, 10, "1.- Es obligatoria la Cuenta Bancaria para Rentas a devolver.");
    ui.Say(15, 10, "2.- En PDF, en caso de Rentas o Patrimonios a Ingresar, si no");
    ui.Say(16, 10, Cp850("    figura Cuenta Bancaria es obligatorio el pago en Efectivo."));
    ui.Say(18, 10, Cp850("3.- El programa de la AEAT en PDF controla la validez del IBAN."));
    entry::DeclarantPrompt prompt;
    prompt.MMENUVAL = digits;
    // The declarant prompt gets the screen as it stands and a message naming the declarants, and
    // the message is cleared after it.
    prompt.MPANTAENTR = ui.SaveScreen(2, 0, 24, 79);
    ui.MMENSAJE = "/ [" + entry::F_DECLA(digits) + "] Declarantes";
    entry::F_DECLARAN(p, "xx", prompt);
    ui.MMENSAJE.clear();
    const std::string chosen = p.session.family.MDECLAR;
    if (chosen.empty() || chosen == "-") return;
    const int d = chosen[0] - '0';
    bool found = false;
    store::Status st = FindBankRecord(renta, family, d, &found);
    if (!st.ok()) {
      entry::ShowStoreError(p, st);
      // A store error goes back to the declarant choice.
      continue;
    }
    std::string text = found ? renta.GetString("TEXTO") : std::string();
    // A text stored with blanks in front is taken without them.
    if (text.size() >= 2 && text.substr(0, 2) == "  ") {
      const std::size_t a = text.find_first_not_of(' ');
      text = a == std::string::npos ? std::string() : text.substr(a);
    }
    // Padded or cut to 22 characters, then split 2 + 4 × 5: "1221000418450200051332" gives 12,
    // 2100, 0418, 4502, 0005, 1332.
    text.resize(22, ' ');
    std::string parts[6] = {text.substr(0, 2),  text.substr(2, 4),  text.substr(6, 4),
                            text.substr(10, 4), text.substr(14, 4), text.substr(18, 4)};
    static const int kCols[6] = {34, 37, 42, 47, 52, 57};
    static const char* kHelp[6] = {"ES+2 nuevos dígitos", "Entidad Bancaria", "Sucursal",
                                   "Numero de Cuenta",    "Numero de Cuenta", "Numero de Cuenta"};
    // An existing account is shown first without editing; a new one goes straight to its fields.
    bool edit = !found;
    while (true) {
      for (int i = 0; i < 6; ++i) ui.Say(10, kCols[i], parts[i]);
      if (edit) {
        ui.SetConfirm(false);
        std::vector<console::Field> form;
        // Before each field, its help is written on the message row.
        for (int i = 0; i < 6; ++i)
          form.push_back({10,
                          kCols[i],
                          console::Binding(parts[i], "MCUENTA"),
                          i == 0 ? "##" : "####",
                          [i](Ui& u) {
                            u.Clear(23, 1, 23, 78);
                            u.Say(23, 4, Cp850(kHelp[i]));
                            return true;
                          },
                          {}});
        console::Read(ui, form, "PREPABAN");
        ui.RestoreConfirm();
      }
      // '+' edits again. A blank or empty answer stores the six parts joined, and any other answer
      // leaves without storing. In every case but '+', control goes back to the declarant choice.
      console::F_CORRECTO(ui, " +-");
      if (ui.MOPCION.starts_with("+")) {
        edit = true;
        continue;
      }
      if (ui.MOPCION.starts_with(" ") || ui.MOPCION.empty()) {
        ui.Clear(23, 1, 23, 78);
        ui.Say(23, 4, "GUARDANDO . . . ");
        std::string account;
        for (const std::string& part : parts) account += part;
        st = StoreBankAccount(renta, family, d, account);
        if (!st.ok()) entry::ShowStoreError(p, st);
      }
      break;
    }
  }
}

namespace {

// Today as a dBASE date, for a station without a work date.
std::string TodayDbf() {
  // The local date as YYYYMMDD.
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// "YYYYMMDD" as the report prints it.
std::string DateText(const std::string& dbf) {
  // YYYYMMDD as DD-MM-YYYY: "20180531" gives "31-05-2018". An unparsable date gives an empty text.
  const Date d = ParseDbfDate(dbf);
  if (d.empty()) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.day, d.month, d.year);
  return buf;
}

std::string Yes(bool b) { return b ? "SI" : "NO"; }

}  // namespace

std::vector<page::PrintedPage> ComparativeReport(const tax::FamilySnapshot& family,
                                                 const reports::PageSetup& setup) {
  // The first page grows row by row on an 80-column canvas. After an individual choice, only the
  // first declarant is listed (1 when there are no digits). Any other stored choice lists each
  // declarant, their sum and the family record's joint line.
  page::Canvas c(0, 80);
  int row = 0;
  c.Put(row, 1, "INFORME COMPARATIVO EJERCICIO 2017");
  c.Put(row, 65, DateText(setup.MFECHA));
  row += 2;
  char num[8];
  std::snprintf(num, sizeof num, "%3d", family.RENTANUM % 1000);
  const tax::ListaRecord* fam = family.FamilyRecord();
  c.Put(row++, 1, "Familia : " + std::string(num) + " " + Name(family, 0));
  ++row;
  c.Put(row++, 1, "Declarante de Renta                           Cuota   Tipo   Oblig.  Impr.");
  c.Put(row++, 1, std::string(78, '-'));
  const auto line = [&](const tax::ListaRecord& r, const std::string& label) {
    c.Put(row, 1, label);
    c.Put(row, 42, page::FormatNumber(r.Number("CUOTA"), "9999,999.99"));
    const char kind = r.Char("TIPDECLAR");
    // 'O' prints "ORDIN.", 'S' prints "SIMPL.", and anything else prints "PENTE.".
    c.Put(row, 56, kind == 'O' ? "ORDIN." : kind == 'S' ? "SIMPL." : "PENTE.");
    c.Put(row, 65, Yes(r.Char("OBLDEC") == '+'));
    c.Put(row, 72, Yes(r.Char("RENIMPRES") == '+'));
    ++row;
  };
  const char choice = fam != nullptr ? fam->Char("ELEDECLAR") : ' ';
  std::string digits = family.MMENUDECLA;
  if (!digits.empty() && digits[0] == '0') digits.erase(0, 1);
  if (choice == 'I') {
    if (const tax::ListaRecord* r = family.Declarant(digits.empty() ? 1 : digits[0] - '0'))
      line(*r, "DECLARACION INDIVIDUAL  . . . . . . . .");
  } else {
    double sum = 0;
    for (char ch : digits) {
      const tax::ListaRecord* r = family.Declarant(ch - '0');
      if (r == nullptr) continue;
      line(*r, std::string(1, ch) + ".- " + Name(family, ch - '0'));
      sum += r->Number("CUOTA");
    }
    c.Put(row, 1, "Suman las cuotas individuales . . . . .");
    c.Put(row++, 42, page::FormatNumber(sum, "9999,999.99"));
    if (fam != nullptr) line(*fam, "DECLARACION CONJUNTA  . . . . . . . . .");
  }
  ++row;
  // The family's income and wealth records follow, as the statistics list
  // them; on paper the list's own sheets are printed pages of their own.
  const std::string list =
      reports::ElementList(family, setup, [](std::string_view key) { return tax::F_DEVUPA(key); });
  std::vector<page::PrintedPage> pages;
  pages.push_back({"", std::move(c)});
  std::size_t at = 0;
  // The element list is split into lines, each appended below the last page's rows. A trailing
  // '\r' is dropped, and a leading form feed opens a new page instead of being kept, so no form
  // feed reaches the pages.
  while (at < list.size()) {
    std::size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    std::string text = list.substr(at, end - at);
    at = end + 1;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (!text.empty() && text.front() == '\f') {
      pages.push_back({"", page::Canvas(0, 80)});
      text.erase(0, 1);
    }
    page::Canvas& sheet = pages.back().canvas;
    sheet.Put(sheet.rows(), 0, text);
  }
  return pages;
}

void IMPRCOMP(Program& p) {
  Ui& ui = p.ui;
  Title(p, " 1.4.- IMPRESION DE INFORME COMPARATIVO Y ELEMENTOS ");
  const char* notice[] = {
      "¡ ATENCION ! con esta opción se listará",   "             por impresora un informe",
      "             comparativo sobre las Rentas", "             de la Unidad Familiar activa",
      "             así como de los elementos de", "             Renta y Patrimonio."};
  for (int i = 0; i < 6; ++i) ui.Say(8 + i, 17, Cp850(notice[i]));
  ui.Say(15, 17, "IMPORTANTE : Tenga preparada la impresora");
  ui.Say(16, 17, "             antes de continuar.");
  // A blank answer prints and '-' leaves.
  if (Ask(p, Cp850("¿ IMPRIMIR ?  [ ]  [-] No   ¡ PREPARE LA IMPRESORA !"), " -") == '-') return;
  tax::FamilySnapshot family;
  if (!entry::LoadSessionFamily(p, &family)) return;
  reports::PageSetup setup;
  // The print file is one text; paper takes the list's sheets.
  setup.paper = p.settings.Get(store::setting::MMEMIMPWIN) != "+";
  setup.MLONG = p.session.MLONG;
  setup.MFECHA = Blank(p.session.MFECHA) ? TodayDbf() : p.session.MFECHA;
  review::PrintPages(p, ComparativeReport(family, setup), "COMPARA");
}

void ENTRAACA(entry::Program& p) {
  // Reads one field of the family record. A store error is shown, and a failure or a missing
  // record returns false, which ends the whole option.
  const auto family_field = [&p](const char* name, std::string* out) {
    store::Table& lista = entry::OfficeOf(p).LISTA17();
    bool found = false;
    const store::Status st = store::SeekFamily(lista, p.session.family.MNUMERO, &found);
    if (!st.ok()) entry::ShowStoreError(p, st);
    if (!st.ok() || !found) return false;
    *out = lista.GetString(name);
    return true;
  };
  std::string state;
  if (!family_field("ELEDECLAR", &state)) return;
  // ELEDECLAR "0" skips the income finishing, and the print status follows only a stored choice.
  if (state != "0") {
    const char choice = ACABARE(p);
    if (choice != ' ') ESTADRE(p, choice);
  }
  std::string wealth;
  if (!family_field("PATIMPRES", &wealth)) return;
  // PATIMPRES starting with "0" skips the wealth screens. After the wealth finishing, the print
  // status follows only when PATIMPRES is not two blanks, that is, when the return was finished.
  if (!wealth.starts_with("0")) {
    ACABAPA(p);
    if (family_field("PATIMPRES", &wealth) && wealth != "  ") ESTADPA(p);
  }
  // The bank accounts, the fees and the report follow in every case.
  PREPABAN(p);
  // The office's fees for the returns just finished (only when it invoices).
  office::PrepareFees(p);
  IMPRCOMP(p);
}

}  // namespace libratex::finish
