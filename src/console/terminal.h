// The real terminal, through ncursesw.
//
// Any UTF-8 terminal of at least 80x25 will do: CP850 is shown through
// Unicode look-alikes, colours through colour pairs, the cursor shape
// through the terminal's cursor-style control.  The terminal is put back as
// it was on every way out: normal return, Ctrl-C, a fatal signal or an
// uncaught exception.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "console/backend.h"

namespace libratex::console {

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal (alternate screen, no echo, keypad keys).
  // Throws std::runtime_error when there is no usable terminal.
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void Present(const Screen& screen, const CursorState& cursor) override;
  std::optional<Key> ReadKey(int timeout_ms) override;
  void Bell() override;
  bool HasColour() const override;
  void SetColourMode(bool on) override { colour_mode_ = on; }
  void LeaveOnExit(std::string_view text) override;

 private:
  // Shows the Spanish "too small" notice until the terminal is big enough.
  void WaitForSize();

  bool colour_mode_ = false;
  int shown_shape_ = -1;
  const Screen* last_screen_ = nullptr;
  CursorState last_cursor_;
};

// Restores the terminal if it is still taken over (safe to call twice,
// from anywhere), then writes the line LeaveOnExit asked for.  The handlers
// call it; main can too.
void RestoreTerminal();

// Installs the handlers that restore the terminal on SIGINT, SIGTERM,
// SIGHUP, SIGSEGV, SIGABRT, SIGFPE, SIGBUS and on std::terminate (an
// uncaught exception), then let the program end as it would have.
void InstallTerminalHandlers();

// While a hook is set, SIGINT (Ctrl-C), SIGTERM and SIGHUP (the terminal
// window closed) no longer end the program at once: at its next key wait
// the hook runs (once; it puts the station's work in order, such as freeing
// the family in use), the terminal is given back and the program ends.
// An empty hook restores the immediate end.
void SetStopHook(std::function<void()> hook);

// RAII: restores the terminal when the scope ends, whichever way.
class TerminalGuard {
 public:
  TerminalGuard() { InstallTerminalHandlers(); }
  ~TerminalGuard() { RestoreTerminal(); }
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
};

}  // namespace libratex::console
