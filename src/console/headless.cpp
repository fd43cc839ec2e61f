/*
 * Implements the test back end: the key script is parsed into a queue of optional keys, where an
 * empty entry is a timeout. Present keeps a copy of the screen for ShownText and a pointer to the
 * screen it was handed, and ReadKey pops keys from the queue, throwing ScriptExhausted with the
 * text of that screen once the queue is empty.
 */
#include "console/headless.h"

#include "console/cp850.h"

namespace libratex::console {

ScriptExhausted::ScriptExhausted(const std::string& screen_text)
    : std::runtime_error("the key script ran out; the screen was:\n" + screen_text),
      screen_(screen_text) {}

HeadlessBackend::HeadlessBackend(std::string_view script, bool colour_display)
    : colour_display_(colour_display) {
  Feed(script);
}

void HeadlessBackend::Feed(std::string_view script) {
  for (const auto& k : ParseKeyScript(script)) keys_.push_back(k);
}

void HeadlessBackend::Present(const Screen& screen, const CursorState& cursor) {
  // The exception text is read through this pointer when it is thrown, so it includes drawing done
  // after the last Present, while shown_ keeps the copy as presented.
  last_screen_ = &screen;
  shown_ = screen;
  cursor_ = cursor;
  ++presents_;
}

void HeadlessBackend::LeaveOnExit(std::string_view text) { left_on_exit_ = Utf8FromCp850(text); }

std::optional<Key> HeadlessBackend::ReadKey(int timeout_ms) {
  while (true) {
    if (keys_.empty()) {
      // A timeout_ms of zero or more marks a timed wait; only such a wait may return empty, and
      // only when idle timeouts are on.
      if (timeout_ms >= 0 && idle_timeouts_) return std::nullopt;
      throw ScriptExhausted(last_screen_ ? ScreenText(*last_screen_) : std::string());
    }
    std::optional<Key> k = keys_.front();
    keys_.pop_front();
    // A <Timeout> only means something to a timed wait.
    if (!k && timeout_ms < 0) continue;
    return k;
  }
}

std::string ScreenText(const Screen& screen) {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    if (r) out += '\n';
    out += Utf8FromCp850(screen.RowText(r));
  }
  return out;
}

}  // namespace libratex::console
