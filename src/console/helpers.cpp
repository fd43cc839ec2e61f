/*
 * Builds the window, prompt and hot-key helpers on Ui. Windows stack by pushing the saved area
 * onto A_VENTANA and its rectangle onto A_MARCO; F_CIERCUAD pops both, and Refuse reads A_MARCO to
 * keep its message clear of frames. Prompts run a one-field form on MOPCION that F_MENU validates,
 * and the hot-key actions change Ui state (MPASA, MOPCION, M_SALTO), release keys and call EndRead
 * to stop the read under way.
 */
#include "console/helpers.h"

#include <algorithm>

#include "base/text.h"
#include "console/cp850.h"
#include "console/fields.h"
#include "console/form.h"

namespace libratex::console {
namespace {

constexpr int kMessageRow = 23;

// Blanks columns 1 to 78 of the message row, leaving the outermost columns alone.
void BlankMessageRow(Ui& ui) { ui.Clear(kMessageRow, 1, kMessageRow, 78); }

// The one-character prompts: text at (23, 4), answer in MOPCION at
// (23, 19) until it is one of `accepted`.
bool OneCharPrompt(Ui& ui, std::string_view text, std::string_view accepted) {
  // Confirm is off so that the single answer character ends the read without Enter; RestoreConfirm
  // puts back the configured mode afterwards.
  ui.SetConfirm(false);
  ui.Warn();
  // The answer starts blank, so Enter alone answers " ".
  ui.MOPCION = " ";
  BlankMessageRow(ui);
  ui.Say(kMessageRow, 4, text);
  const std::string acc(accepted);
  std::vector<Field> fields;
  // F_MENU refuses any character outside `accepted`, with a warning, and keeps the cursor in the
  // field until an accepted one is typed; the set is copied so the validation owns it.
  fields.push_back(Field{kMessageRow, 19, Binding(ui.MOPCION, "MOPCION"), "#", {}, [acc](Ui& u) {
                           return F_MENU(u, u.MOPCION, acc);
                         }});
  ShowField(ui, fields.back());
  Read(ui, fields);
  ui.RestoreConfirm();
  return ui.MOPCION != "-";
}

}  // namespace

bool F_ABRECUAD(Ui& ui, int top, int left, int bottom, int right, std::string_view title) {
  // The area is saved before it is cleared, so closing the window puts back what lay under it.
  ui.A_VENTANA.push_back(ui.SaveScreen(top, left, bottom, right));
  ui.A_MARCO.push_back({top, left, bottom, right});
  ui.Clear(top, left, bottom, right);
  if (ui.colour()) ui.SetColour(kColourFrame);
  ui.Box(top, left, top + 2, right, ui.MMARCO + Cp850("░"));
  ui.Box(bottom - 2, left, bottom, right, ui.MMARCO);
  // The outer frame is drawn last, so its sides cross the rows where the bands end, as row top+2
  // reading "║══" shows.
  ui.Box(top, left, bottom, right, ui.MMARCO);
  if (ui.colour()) ui.SetColour(kColourNormal);
  // The title is centred inside the sides: for columns 5 to 40 and " UNO ", (6 + 39 - 5) / 2 = 20.
  F_CENTRA(ui, top + 1, left + 1, right - 1, title);
  return true;
}

bool F_CIERCUAD(Ui& ui) {
  // With no open window this does nothing and still returns true, so an extra close is harmless.
  if (ui.A_VENTANA.empty()) return true;
  ui.RestoreScreen(ui.A_VENTANA.back());
  ui.A_VENTANA.pop_back();
  if (!ui.A_MARCO.empty()) ui.A_MARCO.pop_back();
  return true;
}

bool F_CENTRA(Ui& ui, int row, int left, int right, std::string_view text) {
  // Integer division puts an odd leftover on the left: between 1 and 78, "ABC" starts at (79 - 3)
  // / 2 = 38 and "ABCD" at 37.
  const int col = (left + right - static_cast<int>(text.size())) / 2;
  if (ui.colour()) ui.SetColour(kColourFrame);
  ui.Say(row, col, text);
  if (ui.colour()) ui.SetColour(kColourNormal);
  return true;
}

bool F_MENU(Ui& ui, std::string_view value, std::string_view accepted) {
  const std::size_t w = value.size();
  // Only cells aligned on multiples of the value's length match: "B1" is the third two-character
  // cell of "- A B1B2", while "1B", which spans two cells, is not. An empty value matches nothing
  // and warns.
  if (w > 0) {
    for (std::size_t at = 0; at + w <= accepted.size(); at += w)
      if (accepted.substr(at, w) == value) return true;
  }
  ui.Warn();
  return false;
}

bool F_OPCION(Ui& ui, std::string_view accepted) {
  return OneCharPrompt(ui, Cp850("¿ OPCION ?    [ ]  [-] Salir") + ui.MMENSAJE, accepted);
}

bool F_CORRECTO(Ui& ui, std::string_view accepted) {
  return OneCharPrompt(ui, Cp850("¿ CORRECTO ?  [ ]  [+] Revisar / [-] Desechar Cambios"),
                       accepted);
}

bool F_NULO(Ui& ui, std::string_view value, int top, int left, int bottom, int right) {
  // "." is released whether or not the value is blank.
  ui.ReleaseKey('.');
  if (Blank(value)) {
    ui.Box(top, left, bottom, right, ui.MBORRAR);
    ui.EndRead();
  }
  return true;
}

bool F_NULO(Ui& ui, double value, int top, int left, int bottom, int right) {
  // Zero is passed as an empty text and any other number as the one-letter text "x", so the number
  // form shares the text form's test.
  return F_NULO(ui, value == 0 ? std::string_view{} : std::string_view{"x"}, top, left, bottom,
                right);
}

bool Refuse(Ui& ui, std::string_view reason) {
  ui.Warn();
  if (reason.empty()) return false;
  // A window reaching the message row keeps its frame: the reason goes
  // beside it.
  bool covered[80] = {};
  // Marks every column that a window spanning row 23 covers, clamped to 0..79.
  for (const auto& m : ui.A_MARCO)
    if (m[0] <= kMessageRow && m[2] >= kMessageRow)
      for (int c = std::max(m[1], 0); c <= std::min(m[3], 79); ++c) covered[c] = true;
  int best_from = 1, best_len = 0;
  // Finds the widest run of uncovered columns in 1..78; on a tie the leftmost run is kept. For a
  // window over columns 20 to 60, the runs are 1..19 and 61..78, and 1..19 wins.
  for (int c = 1; c <= 78;) {
    if (covered[c]) {
      ++c;
      continue;
    }
    int end = c;
    while (end + 1 <= 78 && !covered[end + 1]) ++end;
    if (end - c + 1 > best_len) {
      best_from = c;
      best_len = end - c + 1;
    }
    c = end + 1;
  }
  if (best_len == 0) return false;
  const int last = best_from + best_len - 1;
  ui.Clear(kMessageRow, best_from, kMessageRow, last);
  // A run starting at column 1 puts the text at column 4, where the prompts write; otherwise one
  // column in from the frame. In the example the reason is cut to columns 4..19, 16 characters.
  const int col = best_from == 1 ? 4 : best_from + 1;
  if (col <= last)
    ui.Say(kMessageRow, col, reason.substr(0, static_cast<std::size_t>(last - col + 1)));
  return false;
}

bool F_SALTO(Ui& ui) {
  ui.ReleaseKey('.');
  ui.EndRead();
  ui.M_SALTO = true;
  return true;
}

bool F_NADA(Ui& ui, std::string_view text) {
  if (text.find("[.]") != std::string_view::npos) ui.ReleaseKey('.');
  if (text.find("[+]") != std::string_view::npos) ui.ReleaseKey('+');
  if (text.find("[-]") != std::string_view::npos) ui.ReleaseKey('-');
  return true;
}

bool F_SETMENU(Ui& ui, std::string_view, int, std::string_view) {
  const Key k = ui.LastKey();
  // PgDn and PgUp warn without calling EndRead, so the editing goes on.
  if (k == key::kPgDn || k == key::kPgUp) {
    ui.Warn();
    return true;
  }
  double number = 0;
  const char* text = nullptr;
  switch (k) {
    case '+':
      number = kAnswerNew;
      text = "+";
      break;
    case '-':
    case key::kEnd:
      number = kAnswerLeave;
      text = "-";
      break;
    case '.':
      number = kAnswerSearch;
      text = ".";
      break;
    case key::kIns:
      number = kAnswerImport;
      text = "I";
      break;
    // Any other key leaves the field as it is and the read running.
    default:
      return true;
  }
  // The answer is stored in the field's own kind: a number for number fields, the character for
  // text fields. With no active field the read is still ended.
  if (ActiveField* f = ui.Active()) {
    if (f->kind() == ValueKind::kNumber)
      f->SetNumber(number);
    else
      f->SetText(text);
  }
  ui.EndRead();
  return true;
}

bool F_ESCAPE(Ui& ui, std::string_view, int, std::string_view) {
  ui.MPASA = Pass::kDisplay;
  ui.EndRead();
  // Esc is in the list, so this action releases its own binding after one use.
  for (Key k : {Key{'+'}, Key{'-'}, Key{'.'}, key::kPgDn, key::kPgUp, key::kHome, key::kEnd,
                key::kIns, key::kDel, key::kUp, key::kDown, key::kRight, key::kLeft, key::kEsc})
    ui.ReleaseKey(k);
  ui.MOPCION = "-";
  return true;
}

std::string F_CORTAR(Ui& ui) {
  if (ui.MOPCION != "2") return "NO";
  // Rows from the one below the cursor down to 21 are blanked; a cursor on row 21 or lower blanks
  // nothing.
  if (ui.Row() < 21) ui.Clear(ui.Row() + 1, 1, 21, 78);
  if (ui.WaitKey() == key::kEnd) return "SI";
  // Any key but End starts a new page, which sets MLIN back to 2.
  ui.MLIN = 2;
  return "NO";
}

HotKeyAction SetMenuAction() {
  // The bool result is dropped, because Ui::SetKey takes actions that return nothing.
  return [](Ui& ui, std::string_view r, int l, std::string_view v) { F_SETMENU(ui, r, l, v); };
}

HotKeyAction EscapeAction() {
  return [](Ui& ui, std::string_view r, int l, std::string_view v) { F_ESCAPE(ui, r, l, v); };
}

HotKeyAction SaltoAction() {
  return [](Ui& ui, std::string_view, int, std::string_view) { F_SALTO(ui); };
}

}  // namespace libratex::console
