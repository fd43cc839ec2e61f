// A back end without a terminal, for tests: keys come from a script and the
// screen is read back as text.
#pragma once

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"

namespace libratex::console {

// The screen as 25 lines of UTF-8 text joined by '\n' (each line 80
// characters, trailing blanks kept).
std::string ScreenText(const Screen& screen);

// Thrown when the program waits for a key and the script has none left: a
// test whose script is too short fails with this instead of hanging.
class ScriptExhausted : public std::runtime_error {
 public:
  explicit ScriptExhausted(const std::string& screen_text);
  // The screen as it was when the keys ran out, to see where it stopped.
  const std::string& screen() const { return screen_; }

 private:
  std::string screen_;
};

class HeadlessBackend : public Backend {
 public:
  // `script` as ParseKeyScript() reads it.
  explicit HeadlessBackend(std::string_view script = "", bool colour_display = true);

  // Appends more keys to the script.
  void Feed(std::string_view script);
  // Keys not yet read.
  std::size_t Pending() const { return keys_.size(); }
  // When on, a timed wait with an empty script returns "no key" instead of
  // throwing (tests of wait loops that must time out).  Waits without a
  // time limit always throw on an empty script.
  void SetIdleTimeouts(bool on) { idle_timeouts_ = on; }

  int bells() const { return bells_; }
  const CursorState& cursor() const { return cursor_; }
  int presents() const { return presents_; }
  // The screen as the user last saw it (at the last Present), as ScreenText.
  std::string ShownText() const { return ScreenText(shown_); }
  // What LeaveOnExit asked to leave on the user's screen, as UTF-8.
  const std::string& left_on_exit() const { return left_on_exit_; }

  void Present(const Screen& screen, const CursorState& cursor) override;
  std::optional<Key> ReadKey(int timeout_ms) override;
  void Bell() override { ++bells_; }
  bool HasColour() const override { return colour_display_; }
  void SetColourMode(bool) override {}
  void LeaveOnExit(std::string_view text) override;

 private:
  std::deque<std::optional<Key>> keys_;
  const Screen* last_screen_ = nullptr;
  Screen shown_;
  std::string left_on_exit_;
  CursorState cursor_;
  bool colour_display_;
  bool idle_timeouts_ = false;
  int bells_ = 0;
  int presents_ = 0;
};

}  // namespace libratex::console
