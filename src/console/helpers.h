// The screen and menu helpers every screen is built from: stacked windows,
// centred titles, the option and confirmation prompts, the option check,
// the one-key answers and the page break of on-screen listings.
//
// All return true unless said otherwise, so that they can be chained inside
// a field's pre-edit or validation condition.  Texts are CP850.
#pragma once

#include <string>
#include <string_view>

#include "console/ui.h"

namespace libratex::console {

// Opens a framed window: saves what is under the rectangle on the window
// stack, clears it, draws the title band (rows top..top+2, shaded), the
// bottom band (bottom-2..bottom) and the outer frame with MMARCO (in the
// frame colour in colour mode) and centres `title` on row top+1.
bool F_ABRECUAD(Ui& ui, int top, int left, int bottom, int right, std::string_view title);

// Closes the innermost window, putting back what it covered.  Harmless when
// no window is open.
bool F_CIERCUAD(Ui& ui);

// Writes `text` on `row` centred between columns `left` and `right`
// (column = (left + right - length) / 2), in the frame colour in colour
// mode.
bool F_CENTRA(Ui& ui, int row, int left, int right, std::string_view text);

// True when `value` equals one of the options of `accepted`, read as
// consecutive cells of the value's length.  Otherwise sounds the warning
// and returns false.
bool F_MENU(Ui& ui, std::string_view value, std::string_view accepted);

// Option prompt "¿ OPCION ?" at (23, 4) followed by MMENSAJE, answer at
// (23, 19) in MOPCION.  False when "-" was chosen.
bool F_OPCION(Ui& ui, std::string_view accepted);

// Confirmation prompt "¿ CORRECTO ?" at (23, 4), answer in MOPCION: blank
// accepts, "+" revises, "-" discards.  False when "-" was chosen.
bool F_CORRECTO(Ui& ui, std::string_view accepted);

// Validation of a group's leading field: releases "."; when the value is
// empty, blanks the rectangle and ends the group.
bool F_NULO(Ui& ui, std::string_view value, int top, int left, int bottom, int right);
bool F_NULO(Ui& ui, double value, int top, int left, int bottom, int right);

// A refused value: sounds the warning and writes `reason` (CP850, short
// Spanish) on the message row, in the widest stretch of row 23 that no open
// window covers.  Returns false, so that a validation can end with it.
bool Refuse(Ui& ui, std::string_view reason);

// Hot-key action of ".": releases ".", ends the group and sets M_SALTO.
bool F_SALTO(Ui& ui);

// Releases the hot keys that a help text announced: "." for "[.]", "+" for
// "[+]", "-" for "[-]".
bool F_NADA(Ui& ui, std::string_view text);

// The numbers the one-key answers put into a number prompt (the family and
// element prompts): a typed number is never one of them.
enum OneKeyNumber : int {
  kAnswerSearch = 0,    // "."
  kAnswerNew = 999,     // "+"
  kAnswerLeave = -1,    // "-" or End
  kAnswerImport = 9999  // Ins
};

// Hot-key action of the one-key answers: by the key just pressed, stores
// 999/"+", -1/"-" (also End), 0/"." or 9999/"I" (Ins) into the field being
// edited and ends the editing without validating; PgDn and PgUp only sound
// the warning.
bool F_SETMENU(Ui& ui, std::string_view routine, int line, std::string_view variable);

// Hot-key action of Esc once the calculator has been used: the display pass,
// ends the editing, releases the editing hot keys, MOPCION "-".
bool F_ESCAPE(Ui& ui, std::string_view routine, int line, std::string_view variable);

// Page break of on-screen listings ("2" in MOPCION): blanks the rows below
// the cursor down to 21, waits for a key; "SI" for End (stop), otherwise
// MLIN = 2 and "NO".  Other outputs: "NO" at once.
std::string F_CORTAR(Ui& ui);

// The hot-key actions above in the form Ui::SetKey takes.
HotKeyAction SetMenuAction();
HotKeyAction EscapeAction();
HotKeyAction SaltoAction();

}  // namespace libratex::console
