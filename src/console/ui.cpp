/*
 * Implements the Ui's screen, cursor, keyboard and hot-key handling on top of a Backend. Drawing
 * calls go to the Screen in the current colours and leave the cursor clamped inside kRows×kCols.
 * Key reads first present the screen and cursor through the backend, then record the key read.
 * Settings pass through SetConfig, which adjusts the colour mode to what the backend supports and
 * then resets the colours and the confirm mode from the settings.
 */
#include "console/ui.h"

#include "console/cp850.h"
#include "console/form.h"
#include "console/headless.h"

namespace libratex::console {

Ui::Ui(std::unique_ptr<Backend> backend, UiConfig config)
    : backend_(std::move(backend)), gets_(std::make_unique<std::vector<Field>>()) {
  MMARCO = Cp850("╔═╗║╝═╚║");
  SetConfig(config);
}

Ui::~Ui() = default;

void Ui::SetConfig(const UiConfig& config) {
  config_ = config;
  // On a display without colours, the colour setting is forced to "-", so colour() is false from
  // then on.
  if (!backend_->HasColour()) config_.MMEMCOLOR.assign(1, '-');
  backend_->SetColourMode(colour());
  // The empty setting selects monochrome; confirm mode is then reread from the new settings.
  SetColour(colour() ? kColourNormal : "");
  RestoreConfirm();
}

void Ui::Say(int row, int col, std::string_view text) {
  SayAttr(row, col, text, colours_.standard);
}

// However many bell characters the text holds, the bell sounds once, and all of them are removed
// before writing.
void Ui::SayAttr(int row, int col, std::string_view text, Attr attr) {
  // Writing the bell character sounds the bell, as on the console the
  // warning setting was made for; it takes no place on the screen.
  if (text.find('\a') != std::string_view::npos) {
    backend_->Bell();
    std::string rest;
    for (char c : text)
      if (c != '\a') rest += c;
    screen_.Write(row, col, rest, attr);
    const int end = col + static_cast<int>(rest.size());
    // The cursor goes just past the written text but never beyond the last column. For example, 10
    // characters written at column 75 would put it at 85, so it is held at kCols - 1.
    SetCursor(row, end > kCols - 1 ? kCols - 1 : end);
    return;
  }
  screen_.Write(row, col, text, attr);
  const int end = col + static_cast<int>(text.size());
  SetCursor(row, end > kCols - 1 ? kCols - 1 : end);
}

void Ui::Clear(int top, int left, int bottom, int right) {
  screen_.Clear(top, left, bottom, right, colours_.standard);
}

void Ui::Box(int top, int left, int bottom, int right, std::string_view frame) {
  screen_.Box(top, left, bottom, right, frame, colours_.standard);
}

ScreenImage Ui::SaveScreen(int top, int left, int bottom, int right) const {
  return screen_.Save(top, left, bottom, right);
}

void Ui::RestoreScreen(const ScreenImage& image) { screen_.Restore(image); }

void Ui::SetColour(std::string_view setting) { colours_ = ParseColours(setting, colours_); }

void Ui::SetCursor(int row, int col) {
  // Rows and columns outside the screen are pinned to its nearest edge.
  cursor_.row = row < 0 ? 0 : row > kRows - 1 ? kRows - 1 : row;
  cursor_.col = col < 0 ? 0 : col > kCols - 1 ? kCols - 1 : col;
}

void Ui::SetCursorShape(int shape) {
  if (shape >= 1 && shape <= 4) cursor_.shape = shape;
}

void Ui::Warn() {
  // Only a setting that contains a bell character makes a sound.
  if (config_.MMEMAVISO.find('\a') != std::string::npos) backend_->Bell();
}

Key Ui::WaitKey() {
  // The screen is presented before waiting, so whatever was drawn since the last read is visible.
  backend_->Present(screen_, cursor_);
  while (true) {
    // A timeout of -1 waits without limit; an empty result simply waits again.
    std::optional<Key> k = backend_->ReadKey(-1);
    if (k) {
      last_key_ = *k;
      return *k;
    }
  }
}

std::optional<Key> Ui::WaitKeyFor(int ms) {
  backend_->Present(screen_, cursor_);
  // A negative timeout becomes 0, an immediate poll, so it never becomes the -1 that WaitKey uses
  // for an unbounded wait.
  std::optional<Key> k = backend_->ReadKey(ms < 0 ? 0 : ms);
  if (k) last_key_ = *k;
  return k;
}

// operator[] replaces an existing binding of the same key.
void Ui::SetKey(Key k, HotKeyAction action) { hot_keys_[k] = std::move(action); }

void Ui::ReleaseKey(Key k) { hot_keys_.erase(k); }

const HotKeyAction* Ui::KeyAction(Key k) const {
  auto it = hot_keys_.find(k);
  // The pointer stays valid until the key is released.
  return it == hot_keys_.end() ? nullptr : &it->second;
}

std::unique_ptr<Ui> MakeHeadlessUi(std::string_view script, UiConfig config) {
  return std::make_unique<Ui>(std::make_unique<HeadlessBackend>(script), std::move(config));
}

}  // namespace libratex::console
