// The user-interface state of the program: the screen and its back end, the
// keyboard with its hot-key table, the window stack and the program-wide
// screen variables, under their system names.
//
// One Ui exists per run (tests make their own with a HeadlessBackend).  All
// text passed in and out is CP850.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/keys.h"
#include "console/screen.h"

namespace libratex::console {

class Ui;
class ActiveField;

// The pass a screen is in (MPASA): its first entry (a section shows its
// summary), the display pass that shows stored values without editing them
// (Esc also leads here), or the editing pass.
enum class Pass : char { kFirst = ' ', kDisplay = '+', kEdit = '-' };
struct Field;
struct ReadState;

// A hot-key action: runs when its key is pressed while a form is being
// edited, instead of the key being typed.  It receives the routine that
// runs the form, the field's 1-based number in it and the name of the
// variable being edited; through Ui::Active() it can read and set that
// field, and through Ui::EndRead() it can end the editing.
using HotKeyAction =
    std::function<void(Ui&, std::string_view routine, int line, std::string_view variable)>;

// Colour settings of the program.
inline constexpr std::string_view kColourNormal = "N/W,GR+/B+,,,W/B";
inline constexpr std::string_view kColourFrame = "B/W,GR+/B+,,,W/B";
inline constexpr std::string_view kColourTitle = "R/W,GR+/B+,,,W/R";

// The settings the screen helpers read.  They live in the settings registry,
// which the console cannot see: the shell copies them in at start-up and
// after the configuration screen (Ui::SetConfig).
struct UiConfig {
  std::string MMEMAVISO = "\a";   // the warning: a bell character or ""
  std::string MMEMCOLOR = "-";    // "+" colour screens
  std::string MMEMCONFIR = "+";   // "+" fields are left only with Enter
  bool four_digit_years = false;  // dates as dd-mm-yyyy instead of dd-mm-yy
};

class Ui {
 public:
  explicit Ui(std::unique_ptr<Backend> backend, UiConfig config = {});
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  Backend& backend() { return *backend_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // --- Settings -----------------------------------------------------------
  const UiConfig& config() const { return config_; }
  // Takes new settings: colour mode is forced off on a display without
  // colours, the colours become the normal pair (or monochrome) and
  // confirm mode follows MMEMCONFIR.
  void SetConfig(const UiConfig& config);
  // Colour mode: MMEMCOLOR is "+" (and the display has colours).
  bool colour() const { return config_.MMEMCOLOR == "+"; }

  // --- Drawing ------------------------------------------------------------
  // Writes text at (row, col) in the standard colour, cut at column 79; the
  // cursor is left after it.  A bell character in the text sounds the bell.
  void Say(int row, int col, std::string_view text);
  // Same, with an explicit attribute.
  void SayAttr(int row, int col, std::string_view text, Attr attr);
  // Blanks a rectangle in the standard colour.
  void Clear(int top, int left, int bottom, int right);
  // Draws a box with a frame string of 8 (or 9, with fill) characters in
  // the standard colour.
  void Box(int top, int left, int bottom, int right, std::string_view frame);
  ScreenImage SaveScreen(int top, int left, int bottom, int right) const;
  void RestoreScreen(const ScreenImage& image);
  // Sets the colours from a setting string (see ParseColours); "" is
  // monochrome.
  void SetColour(std::string_view setting);
  const Colours& colours() const { return colours_; }

  // --- Cursor, bell -------------------------------------------------------
  void SetCursor(int row, int col);
  int Row() const { return cursor_.row; }
  int Col() const { return cursor_.col; }
  // Cursor shape 1 underline, 2 lower half block, 3 full block, 4 upper
  // half block; other values are ignored.
  void SetCursorShape(int shape);
  void ShowCursor(bool on) { cursor_.visible = on; }
  // Sounds the warning MMEMAVISO (a bell or nothing).
  void Warn();
  // Sounds the bell unconditionally.
  void Bell() { backend_->Bell(); }

  // Shows the screen now, without waiting for a key: for a message that must
  // be seen although no key wait follows (the goodbye).
  void Present() { backend_->Present(screen_, cursor_); }
  // Leaves `text` (CP850) on the user's own screen after the program has
  // given the terminal back.
  void LeaveOnExit(std::string_view text) { backend_->LeaveOnExit(text); }

  // --- Keyboard -----------------------------------------------------------
  // Shows the screen and waits for a key.  Hot keys do not act here.
  Key WaitKey();
  // Waits at most `ms` milliseconds; std::nullopt when no key came.
  std::optional<Key> WaitKeyFor(int ms);
  // The last key read (0 before any).
  Key LastKey() const { return last_key_; }
  // Makes `k` the last key without reading (hot-key dispatch uses it).
  void SetLastKey(Key k) { last_key_ = k; }

  // --- Confirm mode -------------------------------------------------------
  // On: a field is left only with Enter or a moving key; off: typing its
  // last position leaves it.
  bool confirm() const { return confirm_; }
  void SetConfirm(bool on) { confirm_ = on; }
  // Back to what MMEMCONFIR says.
  void RestoreConfirm() { confirm_ = config_.MMEMCONFIR == "+"; }

  // --- Hot keys -----------------------------------------------------------
  // Binding a key again replaces its action.
  void SetKey(Key k, HotKeyAction action);
  // Gives the key back its normal meaning (harmless when not bound).
  void ReleaseKey(Key k);
  // The action bound to `k`, or nullptr.
  const HotKeyAction* KeyAction(Key k) const;

  // --- Form editing (see form.h) -----------------------------------------
  // Fields declared with F_GET since the last read or ClearGets().
  std::vector<Field>& gets() { return *gets_; }
  // The field under the cursor in the innermost form being edited, or
  // nullptr when no form is being edited.
  ActiveField* Active();
  // Ends the innermost form being edited after the current key or
  // condition.  keep_typed: what was typed into the current field is stored
  // in its variable (as Enter would, without validation); otherwise the
  // variable keeps what it holds (an action may have set it).
  void EndRead(bool keep_typed = false);

  // --- Program-wide screen variables -------------------------------------
  std::vector<ScreenImage> A_VENTANA;         // saved contents under each open window
  std::vector<std::array<int, 4>> A_MARCO;    // top, left, bottom, right of each window
  std::string MOPCION = " ";                  // option last chosen in a prompt
  std::string MMENSAJE;                       // message appended to the next prompt
  ScreenImage MPANTAMENU;                     // the saved empty menu screen
  Pass MPASA = Pass::kFirst;                  // the pass of the current screen
  bool M_SALTO = false;                       // "." asked to skip the rest of a block
  Key M_ULTIMA_T = 0;                         // key that ended the calculator's operand
  int MLIN = 0;                               // line counter of on-screen listings
  std::string MMARCO;                         // "╔═╗║╝═╚║" in CP850
  std::string MBORRAR = std::string(9, ' ');  // blanks a rectangle when drawn as a box
  int MCURSOR = 1;                            // cursor shape

 private:
  friend bool Read(Ui&, std::vector<Field>&, std::string_view);
  friend class ActiveField;

  std::unique_ptr<Backend> backend_;
  UiConfig config_;
  Screen screen_;
  Colours colours_;
  CursorState cursor_;
  bool confirm_ = true;
  Key last_key_ = 0;
  std::map<Key, HotKeyAction> hot_keys_;
  std::unique_ptr<std::vector<Field>> gets_;
  std::vector<ReadState*> reads_;  // innermost last
};

// Makes a Ui on the headless back end (tests).  `script` as ParseKeyScript.
std::unique_ptr<Ui> MakeHeadlessUi(std::string_view script = "", UiConfig config = {});

}  // namespace libratex::console
