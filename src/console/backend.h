// Where the screen is shown and keys come from.
//
// Two implementations: the real terminal (terminal.h) and a scripted,
// headless one for tests (headless.h).  The Ui talks only to this interface.
#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>

#include "console/keys.h"
#include "console/screen.h"

namespace libratex::console {

struct CursorState {
  int row = 0, col = 0;
  int shape = 1;  // 1 underline, 2 lower half, 3 full block, 4 upper half
  bool visible = true;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Makes the user see `screen` and the cursor.  Called before every key
  // wait, so drawing between waits costs nothing on the terminal.
  virtual void Present(const Screen& screen, const CursorState& cursor) = 0;
  // Waits for a key: forever when timeout_ms < 0, else at most timeout_ms
  // milliseconds (std::nullopt when none came).
  virtual std::optional<Key> ReadKey(int timeout_ms) = 0;
  // The console bell.
  virtual void Bell() = 0;
  // Whether the display can show colours.
  virtual bool HasColour() const = 0;
  // Whether colours are being used (set by the Ui from the colour setting).
  virtual void SetColourMode(bool on) = 0;
  // A line (CP850) left on the user's own screen once the program has given
  // the terminal back, where the program's full screen is gone: the
  // goodbye, which would otherwise vanish with it.
  virtual void LeaveOnExit(std::string_view text) = 0;
};

}  // namespace libratex::console
