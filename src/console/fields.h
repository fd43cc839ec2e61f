// Field conventions of the entry screens: the field declaration, the help
// line with its hot keys, the pop-up calculator, and the screen cycle
// (display pass, editing pass group by group, confirmation) run from a
// table of field declarations.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/form.h"
#include "console/ui.h"

namespace libratex::console {

// Declares a field: adds it to the pending form of `ui` and shows its
// current value through the picture.  The cursor is left at (row, col).
bool F_GET(Ui& ui, int row, int col, Binding var, std::string_view picture, Check pre = {},
           Check valid = {});

// Help kinds of F_WHEN.
enum HelpKind : int {
  kHelpNone = 0,      // no message
  kHelpText = 1,      // the text; "." skips when it announces "[.] Salto"
  kHelpOptional = 2,  // "En blanco no hay. [.] Salto" + text; "." skips
  kHelpRequired = 3,  // "Dato obligatorio" + text; "." skips when announced
  kHelpAmount = 4,    // "(+) Calculadora" + text; "+" opens the calculator
  kHelpLines = 5,     // the line-editing keys + text; the screen binds keys
};

// The standard pre-edit action: blanks the message row, writes the help
// of `kind` at (23, 4) and binds the hot keys of that kind.
bool F_WHEN(Ui& ui, int kind, std::string_view text);

// The calculator over the field being edited (bound to "+" by help kind
// 4).  Does nothing on a field that is not numeric.
bool F_CALCULA(Ui& ui);
// Key action inside the calculator: remembers the key in M_ULTIMA_T and
// ends the operand entry.
bool F_SETVALID(Ui& ui);

HotKeyAction CalculaAction();
HotKeyAction SetValidAction();

// ---------------------------------------------------------------------------
// Screens as tables of field declarations.

// One line of a screen's field table.
struct FieldDecl {
  int row = 0;
  int col = 0;
  Binding var;
  std::string picture;
  int help = kHelpNone;  // F_WHEN kind
  std::string text;      // F_WHEN text (CP850)
  Check when;            // extra pre-edit after the help line
  Check valid;           // validation; F_NADA(text) always follows it
  // A help window (the region table): drawn when the cursor enters the
  // field, closed when its value is accepted or the group ends any way.
  std::function<void(Ui&)> window = {};
  // Hot keys of this field alone (Ins working out its value): bound after
  // the help line, released when the field is left any way.
  std::vector<std::pair<Key, HotKeyAction>> keys = {};
  // Further data asked once the value is accepted and the help window is
  // closed (the other party's number after a use code): a window of its own.
  std::function<void(Ui&)> accepted = {};
};

// What the editing pass did with a group.
enum class GroupEdit {
  kShown,    // display pass: shown, not edited
  kSkipped,  // editing pass, but "." skipped it (or was pressed inside it)
  kEdited,   // edited to its end
};

// Fields edited together as one form.
struct Group {
  std::vector<FieldDecl> fields;
  bool honours_skip = true;  // skipped once "." asked to skip the rest of
                             // its block
  Check active;              // empty: the group is always on the screen
  bool required = false;     // while the group is blank, PgDn and PgUp
                             // only sound the warning
  Check blank = {};          // whether the group counts as blank; empty:
                             // its leading field is blank
  int block = 0;             // "." skips up to the next group of another
                             // block; consecutive groups share a block
  // Runs after the group in either pass (a window of further data, a line
  // cleared when its mark was taken away); the group is shown again
  // afterwards.  False: Esc ended the screen inside it.
  std::function<bool(Ui&, GroupEdit)> after = {};
};

// Shows every field of the group without editing it.
void ShowGroup(Ui& ui, const Group& group);

// Edits the group as one form: each field writes its help line (F_WHEN) and
// runs its extra pre-edit; its validation is followed by F_NADA of its help
// text and then by `recompute` (false keeps the cursor in the field).  Esc
// is bound to F_ESCAPE.  The field keys are released and the help windows
// closed afterwards.  Returns false when Esc ended the editing (the display
// pass follows).
bool EditGroup(Ui& ui, const Group& group, std::string_view routine,
               const std::function<bool(Ui&)>& recompute = {});

// An entry screen: its groups in screen order and the routine that redraws
// the computed fields.
struct ScreenForm {
  std::string routine;  // name given to hot-key actions
  std::vector<Group> groups;
  std::function<bool(Ui&)> recompute;  // runs after every accepted field and
                                       // after each display; false keeps the
                                       // cursor in the field
  // What the values still lack before they may be stored ("" when
  // nothing); PgDn passes over fields without their checks, and stored
  // data may predate a check.  Asked at the confirmation of the editing
  // pass and before a display pass.
  std::function<std::string(Ui&)> missing = {};
};

enum class ScreenOutcome {
  kStore,      // confirmed after an editing pass (and stored, when the
               // screen was given a store step)
  kUnchanged,  // confirmed after the display pass: nothing to store
  kDiscard,    // "-" at the confirmation, or the store step gave up
  kEscape,     // Esc: leave without storing (the display pass is set)
};

// The store step of a screen, run when the editing pass is confirmed.
enum class StoreResult {
  kStored,  // done: the screen ends with kStore
  kRevise,  // failed, its message shown: editing again, nothing typed lost
  kLeave,   // given up (the new family's number was refused): kDiscard
};
using StoreStep = std::function<StoreResult(Ui&)>;

// The screen cycle from pass `start` (kDisplay for stored values, kEdit for
// a new item).  Every field is shown before the first is edited; "." skips
// to the next block; the after-hooks run; at the confirmation `missing`
// sends a gap back to editing with its name on row 23, then `store` runs.
// Esc is bound to F_ESCAPE while the screen runs; the caller's keys come
// back afterwards.
ScreenOutcome RunScreen(Ui& ui, const ScreenForm& form, Pass start, const StoreStep& store = {});

// Shows every field of the groups that are on the screen, without editing.
void ShowScreen(Ui& ui, const ScreenForm& form);

// A value the screen cannot take as it stands: names it on row 23 ("Falta
// o es incorrecto: ...") and waits for a key.
void AskFor(Ui& ui, std::string_view what);

}  // namespace libratex::console
