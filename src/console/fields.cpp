/*
 * Implements the field conventions of the entry screens: declaring a field into the pending read
 * list, the help line with its hot keys, a pop-up calculator that writes its result into the
 * numeric field being edited, and the screen cycle run from tables of field declarations.
 * RunScreen drives the cycle. It shows the groups, lets RunPass hand each group to EditGroup, then
 * asks for confirmation, runs the `missing` check and runs the store step. EditGroup turns each
 * FieldDecl into a Field whose pre and valid closures bind and release keys, open and close help
 * windows, and call the screen's recompute. The hot-key bindings on the Ui are shared state, so
 * bindings are released both on validation and after each read ends.
 */
#include "console/fields.h"

#include <cmath>

#include "base/money.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/helpers.h"
#include "console/picture.h"

namespace libratex::console {
namespace {

// Picture of both the running total and the operand; totals must fit it, hence the limit of
// 999999999 below.
constexpr std::string_view kCalcPicture = "999,999,999.99";

// Rounds both sides to cents before and after the operation. Division by zero yields 0, though
// F_CALCULA catches it first; any other op, '+' and '%' included, adds.
double Apply(double total, char op, double operand) {
  const double a = Round2(total), b = Round2(operand);
  switch (op) {
    case '-':
      return Round2(a - b);
    case '*':
      return Round2(a * b);
    case '/':
      return b == 0 ? 0 : Round2(a / b);
    default:
      return Round2(a + b);
  }
}

bool IsOperator(Key k) { return k == '+' || k == '-' || k == '*' || k == '/' || k == '%'; }

// Keys that end the operand entry inside the calculator, each recording itself in M_ULTIMA_T
// through F_SETVALID; Enter and the page keys are not bound here.
constexpr Key kCalcKeys[] = {key::kEsc, '+', '-', '*', '/', '%'};

}  // namespace

bool F_GET(Ui& ui, int row, int col, Binding var, std::string_view picture, Check pre,
           Check valid) {
  // The field is only queued on ui.gets(); editing happens when the pending list is read, as
  // ReadGets does in the tests.
  ui.gets().push_back(
      Field{row, col, std::move(var), std::string(picture), std::move(pre), std::move(valid)});
  ShowField(ui, ui.gets().back());
  ui.SetCursor(row, col);
  return true;
}

bool F_WHEN(Ui& ui, int kind, std::string_view text) {
  // The message row is cleared for every kind, so kHelpNone and unknown kinds leave it blank.
  ui.Clear(23, 1, 23, 78);
  // Kinds 1 and 3 bind '.' only when their text announces the skip; otherwise '.' is typed as a
  // character, as the name "A." in the screen tests shows.
  const bool announces_skip = text.find("[.] Salto") != std::string_view::npos;
  switch (kind) {
    case kHelpText:
      ui.Say(23, 4, text);
      if (announces_skip) ui.SetKey('.', SaltoAction());
      break;
    case kHelpOptional:
      ui.Say(23, 4, Cp850("En blanco no hay. [.] Salto") + std::string(text));
      ui.SetKey('.', SaltoAction());
      break;
    case kHelpRequired:
      ui.Say(23, 4, Cp850("Dato obligatorio") + std::string(text));
      if (announces_skip) ui.SetKey('.', SaltoAction());
      break;
    case kHelpAmount:
      ui.Say(23, 4, Cp850("(+) Calculadora") + std::string(text));
      // On a text field F_CALCULA returns at once, so '+' is neither typed nor opens a window.
      ui.SetKey('+', CalculaAction());
      break;
    // Only the message is written; the screen that edits lines binds those keys itself.
    case kHelpLines:
      ui.Say(23, 4,
             Cp850("[ ] Borra Línea /[+] Avanza /[-] Retrocede /[.] Acaba Pantalla") +
                 std::string(text));
      break;
    default:
      break;
  }
  return true;
}

bool F_SETVALID(Ui& ui) {
  // The calculator reads this key after its operand read ends, to pick the operation.
  ui.M_ULTIMA_T = ui.LastKey();
  ui.EndRead(true);
  return true;
}

bool F_CALCULA(Ui& ui) {
  ActiveField* target = ui.Active();
  // Anything but a numeric active field leaves the call a no-op, with '+' still bound.
  if (target == nullptr || target->kind() != ValueKind::kNumber) return true;
  // '+' is then rebound to SetValidAction with the other calculator keys, so inside the window it
  // ends the operand instead of reopening the calculator.
  ui.ReleaseKey('+');
  // The field's current value is the first operand; Enter alone folds it into the zero total and
  // writes it back, so 41.5 stays 41.5.
  double operand = Round2(target->Number());
  double total = 0;
  char op = '+';

  F_ABRECUAD(ui, 13, 0, 24, 18, "");
  if (ui.colour()) ui.SetColour(kColourFrame);
  ui.Say(14, 3, " CALCULADORA ");
  if (ui.colour()) ui.SetColour(kColourNormal);
  ui.Clear(22, 1, 22, 17);
  ui.Say(18, 1, Cp850("═════════════════"));
  ui.Say(19, 2, "[%] [/] [*] [-]");
  ui.Say(20, 2, "[7] [8] [9]");
  ui.Say(21, 2, "[4] [5] [6] [+]");
  ui.Say(22, 2, "[1] [2] [3]");
  ui.Say(23, 2, "[  0  ] [.] [=]");
  // Confirm mode is forced on while the calculator runs, and turned off again below only when
  // MMEMCONFIR is "-".
  ui.SetConfirm(true);
  for (Key k : kCalcKeys) ui.SetKey(k, SetValidAction());

  const Picture shown(kCalcPicture, ValueKind::kNumber);
  // Each error sounds the bell, marks E beside the total and restarts from 0 with '+' pending.
  auto error = [&] {
    ui.Warn();
    ui.Say(16, 17, "E");
    total = 0;
    operand = 0;
    op = '+';
  };
  while (true) {
    ui.Say(16, 2, shown.FormatNumber(total));
    ui.Say(16, 16, std::string(1, op));
    // A fresh one-field form over `operand` each round, so Read edits only the operand.
    std::vector<Field> fields;
    fields.push_back(Field{17, 2, Binding(operand, "OPERANDO"), std::string(kCalcPicture), {}, {}});
    ShowField(ui, fields.back());
    Read(ui, fields, "F_CALCULA");
    // The E of a previous error stays until the next key ends an operand.
    ui.Clear(16, 17, 16, 17);
    const Key k = ui.LastKey();
    ui.M_ULTIMA_T = k;
    // Esc leaves without writing to the target field.
    if (k == key::kEsc) break;
    operand = Round2(operand);
    // Caught before Apply, so a zero divisor shows E instead of silently giving 0.
    if (op == '/' && operand == 0) {
      error();
      continue;
    }
    // Percent replaces the operand with (total op operand)/100. After '*' the total is kept:
    // 200*15% gives operand 30 with the total still 200. For other ops the total is dropped. A
    // second % in a row first resets total and op, so it gives operand/100.
    if (k == '%') {
      if (op == '%') {
        total = 0;
        op = '+';
      }
      operand = Round2(Apply(total, op, operand) / 100);
      if (op != '*') total = 0;
      op = '%';
      continue;
    }
    // After a percentage, '+' or '-' folds it into the kept total: 200*15%+ puts 230 in the
    // operand with an empty total, and Enter then stores 230. Any other key drops the kept total
    // and adds the percentage to zero.
    if (op == '%') {
      if (k == '+' || k == '-') {
        operand = Apply(total, static_cast<char>(k), operand);
        total = 0;
        op = '+';
        continue;
      }
      total = 0;
      op = '+';
    }
    // Folds the operand into the total with the pending op, then makes the key just pressed the
    // next pending op; a non-operator key such as Enter leaves '+'.
    total = Apply(total, op, operand);
    operand = 0;
    op = IsOperator(k) ? static_cast<char>(k) : '+';
    // 999999999+1 gives 1000000000, past nine integer digits, so E is shown and the calculation
    // restarts.
    if (std::fabs(total) > 999999999) {
      error();
      continue;
    }
    // Only Enter and the page keys write the total into the field; the operand was just folded in,
    // so the total alone is stored.
    if (k == key::kEnter || k == key::kPgDn || k == key::kPgUp) {
      target->SetNumber(Round2(total));
      break;
    }
  }

  F_CIERCUAD(ui);
  if (ui.config().MMEMCONFIR == "-") ui.SetConfirm(false);
  // Esc and '+' are rebound for the calling field's form, so Esc can end that form next and '+'
  // reopens the calculator; the other operator keys are released.
  ui.SetKey(key::kEsc, EscapeAction());
  ui.SetKey('+', CalculaAction());
  for (Key k : {'-', '*', '/', '%'}) ui.ReleaseKey(k);
  return true;
}

HotKeyAction CalculaAction() {
  return [](Ui& ui, std::string_view, int, std::string_view) { F_CALCULA(ui); };
}

HotKeyAction SetValidAction() {
  return [](Ui& ui, std::string_view, int, std::string_view) { F_SETVALID(ui); };
}

// --- Screens ------------------------------------------------------------------

namespace {

bool Blank(const Binding& var) {
  // Numeric fields count as blank at zero, text fields through libratex::Blank.
  if (var.kind() == ValueKind::kNumber) return var.Number() == 0;
  return libratex::Blank(var.Text());
}

// Whether PgDn and PgUp must only warn: the group is required and still blank.
bool PagesHeld(Ui& ui, const Group& g) {
  if (!g.required) return false;
  // A group's own blank check wins over the leading-field test; a required group with no fields
  // never holds the keys.
  if (g.blank) return g.blank(ui);
  return !g.fields.empty() && Blank(g.fields.front().var);
}

// The help windows of one group's fields while the group is edited.
struct Windows {
  // One flag per field of the group, 1 while its window is drawn, so re-entering the field does
  // not draw it twice.
  std::vector<char> open;
  void Close(Ui& ui, std::size_t i) {
    // Closing only flagged windows lets both the validation and the cleanup after the read call
    // this without closing a window twice.
    if (!open[i]) return;
    F_CIERCUAD(ui);
    // The window may have written beside itself on the message row.
    ui.Clear(23, 1, 23, 78);
    open[i] = 0;
  }
};

Field ToField(const FieldDecl& d, const Group& g, const std::function<bool(Ui&)>& recompute,
              Windows& windows, std::size_t index) {
  // The declaration, group, windows and recompute are captured by reference, so they must outlive
  // the read of these fields; EditGroup keeps them alive until Read returns.
  Field f{d.row, d.col, d.var, d.picture, {}, {}};
  // Runs each time the cursor enters the field: other fields' keys released, help line, page-key
  // hold, the window once, then this field's keys and its extra check.
  f.pre = [&d, &g, &windows, index](Ui& ui) {
    // A field left without its validation (Up) must not lend its own keys
    // to the next one.
    for (const FieldDecl& other : g.fields)
      for (const auto& [k, action] : other.keys) ui.ReleaseKey(k);
    F_WHEN(ui, d.help, d.text);
    // A required group cannot be left with the page keys while empty.
    if (PagesHeld(ui, g)) {
      // Re-evaluated on each field entry, so once the leading field is filled, the next field
      // entered frees the page keys.
      ui.SetKey(key::kPgDn, SetMenuAction());
      ui.SetKey(key::kPgUp, SetMenuAction());
    } else {
      ui.ReleaseKey(key::kPgDn);
      ui.ReleaseKey(key::kPgUp);
    }
    // A refused value keeps the cursor and the window, so re-entering does not stack a second
    // window.
    if (d.window && !windows.open[index]) {
      d.window(ui);
      windows.open[index] = 1;
    }
    for (const auto& [k, action] : d.keys) ui.SetKey(k, action);
    // An empty `when` lets the field be entered.
    return !d.when || d.when(ui);
  };
  f.valid = [&d, &recompute, &windows, index](Ui& ui) {
    // A refused value returns before anything is closed or released, so the window and keys stay
    // for the retry.
    if (d.valid && !d.valid(ui)) return false;
    windows.Close(ui, index);
    for (const auto& [k, action] : d.keys) ui.ReleaseKey(k);
    if (d.accepted) d.accepted(ui);
    F_NADA(ui, d.text);
    // Releasing '+' after an amount lets the next field take it as a character, as the mark typed
    // after the amount in the screen tests does.
    if (d.help == kHelpAmount) ui.ReleaseKey('+');
    // A false recompute keeps the cursor in this field.
    return !recompute || recompute(ui);
  };
  return f;
}

bool GroupOnScreen(Ui& ui, const Group& g) { return !g.active || g.active(ui); }

// The keys that F_WHEN and the page-key hold can leave bound; Esc is not among them.
void ReleaseFieldKeys(Ui& ui) {
  for (Key k : {Key{'+'}, Key{'-'}, Key{'.'}, key::kPgDn, key::kPgUp}) ui.ReleaseKey(k);
}

// One pass over the groups; false when Esc ended it.
bool RunPass(Ui& ui, const ScreenForm& form, bool editing) {
  // The skip never carries over from a previous pass.
  ui.M_SALTO = false;
  const Group* previous = nullptr;
  for (const Group& g : form.groups) {
    if (!GroupOnScreen(ui, g)) continue;
    // Only a change of block between consecutive on-screen groups clears the skip, so "." ends
    // only its own block.
    if (previous != nullptr && previous->block != g.block) ui.M_SALTO = false;
    previous = &g;
    GroupEdit how = GroupEdit::kShown;
    if (editing) {
      how = GroupEdit::kSkipped;
      // Groups with honours_skip false are edited even after '.'; a '.' pressed inside the group
      // leaves it reported as kSkipped.
      if (!(g.honours_skip && ui.M_SALTO)) {
        // False means Esc: the pass ends at once, and later groups and their after-hooks do not
        // run.
        if (!EditGroup(ui, g, form.routine, form.recompute)) return false;
        if (!ui.M_SALTO) how = GroupEdit::kEdited;
      }
    }
    if (g.after) {
      // An after-hook ends the screen by returning false, or by leaving MPASA at kDisplay during
      // editing; otherwise its group is redrawn.
      if (!g.after(ui, how) || (editing && ui.MPASA == Pass::kDisplay)) return false;
      ShowGroup(ui, g);
    }
  }
  // Computed fields are redrawn once more at the end of an editing pass.
  if (editing && form.recompute) form.recompute(ui);
  return true;
}

}  // namespace

void ShowGroup(Ui& ui, const Group& group) {
  for (const FieldDecl& d : group.fields)
    ShowField(ui, Field{d.row, d.col, d.var, d.picture, {}, {}});
}

bool EditGroup(Ui& ui, const Group& group, std::string_view routine,
               const std::function<bool(Ui&)>& recompute) {
  // Esc stays bound on return; RunScreen's key guard releases it.
  ui.SetKey(key::kEsc, EscapeAction());
  // Windows and fields live in this frame for the whole Read, as the references captured by
  // ToField require.
  Windows windows{std::vector<char>(group.fields.size(), 0)};
  std::vector<Field> fields;
  for (std::size_t i = 0; i < group.fields.size(); ++i)
    fields.push_back(ToField(group.fields[i], group, recompute, windows, i));
  for (const Field& f : fields) ShowField(ui, f);
  // Set before Read so that an Esc during it shows as MPASA turning to kDisplay.
  ui.MPASA = Pass::kEdit;
  Read(ui, fields, routine);
  // Esc or "." leave a field without its validation: its window and its
  // own keys go all the same.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    windows.Close(ui, i);
    for (const auto& [k, action] : group.fields[i].keys) ui.ReleaseKey(k);
  }
  ReleaseFieldKeys(ui);
  return ui.MPASA != Pass::kDisplay;
}

void ShowScreen(Ui& ui, const ScreenForm& form) {
  for (const Group& g : form.groups)
    if (GroupOnScreen(ui, g)) ShowGroup(ui, g);
  // Computed fields are drawn after the stored values, so a display pass shows them too: an amount
  // of 5 shows a total of 10.00 in the person screen.
  if (form.recompute) form.recompute(ui);
}

void AskFor(Ui& ui, std::string_view what) {
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("Falta o es incorrecto: ") + std::string(what) + Cp850(". Pulse una tecla"));
  // The message stays until any key is pressed, then the row is cleared.
  ui.WaitKey();
  ui.Clear(23, 1, 23, 78);
}

ScreenOutcome RunScreen(Ui& ui, const ScreenForm& form, Pass start, const StoreStep& store) {
  // The screen owns Esc and the field keys while it runs; whatever the
  // caller had bound to them comes back afterwards.
  struct Keys {
    Ui& ui;
    std::vector<std::pair<Key, HotKeyAction>> saved;
    // Each caller action is copied before being released, so a caller's '-' is typed into a field
    // instead of run while the screen is up.
    explicit Keys(Ui& u) : ui(u) {
      for (Key k : {key::kEsc, Key{'+'}, Key{'-'}, Key{'.'}, key::kPgDn, key::kPgUp}) {
        if (const HotKeyAction* a = ui.KeyAction(k)) saved.emplace_back(k, *a);
        ui.ReleaseKey(k);
      }
    }
    // Runs on every way out, returns and exceptions alike, releasing the screen's bindings before
    // restoring the saved ones.
    ~Keys() {
      ui.ReleaseKey(key::kEsc);
      ReleaseFieldKeys(ui);
      for (auto& [k, a] : saved) ui.SetKey(k, a);
    }
  } keys{ui};
  ui.SetKey(key::kEsc, EscapeAction());
  // Any start other than kDisplay edits.
  bool editing = start != Pass::kDisplay;
  // Stored values the screen could not accept as they stand are asked for
  // at once.
  if (!editing && form.missing) {
    // A gap in stored values shows the screen, names the gap and switches straight to the editing
    // pass.
    if (const std::string gap = form.missing(ui); !gap.empty()) {
      ShowScreen(ui, form);
      AskFor(ui, gap);
      editing = true;
    }
  }
  while (true) {
    ui.MPASA = editing ? Pass::kEdit : Pass::kDisplay;
    ShowScreen(ui, form);
    // Esc anywhere in the pass leaves without storing, with the display pass set for the caller.
    if (!RunPass(ui, form, editing)) {
      ui.MPASA = Pass::kDisplay;
      return ScreenOutcome::kEscape;
    }
    ReleaseFieldKeys(ui);
    // Esc is bound for the confirmation if nothing holds it at this point.
    if (!ui.KeyAction(key::kEsc)) ui.SetKey(key::kEsc, EscapeAction());
    F_CORRECTO(ui, " +-");
    // "-" discards, but when reached through Esc it reports kEscape instead.
    if (ui.MOPCION == "-")
      return ui.LastKey() == key::kEsc ? ScreenOutcome::kEscape : ScreenOutcome::kDiscard;
    if (ui.MOPCION == "+") {
      editing = true;
      continue;
    }
    // Confirming a display pass stores nothing.
    if (!editing) return ScreenOutcome::kUnchanged;
    if (form.missing) {
      // A gap names itself and reopens editing with the typed values kept; RunPass clears M_SALTO,
      // so skipped groups are reached.
      if (const std::string gap = form.missing(ui); !gap.empty()) {
        AskFor(ui, gap);
        continue;
      }
    }
    // Without a store step, confirmation alone yields kStore.
    if (!store) return ScreenOutcome::kStore;
    switch (store(ui)) {
      case StoreResult::kStored:
        return ScreenOutcome::kStore;
      case StoreResult::kLeave:
        return ScreenOutcome::kDiscard;
      case StoreResult::kRevise:
        break;  // nothing typed is lost: the screen comes back as it stands
    }
  }
}

}  // namespace libratex::console
