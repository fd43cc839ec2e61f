// Headless Ui for the console's own tests.
#pragma once

#include <memory>
#include <string>

#include "console/cp850.h"
#include "console/headless.h"
#include "console/ui.h"

namespace libratex::console::testing {

struct HeadlessUi {
  explicit HeadlessUi(std::string_view script = "", UiConfig config = {})
      : ui(std::make_unique<HeadlessBackend>(script), config) {}
  HeadlessBackend& backend() { return static_cast<HeadlessBackend&>(ui.backend()); }
  // `len` characters of the screen from (row, col), as UTF-8.
  std::string At(int row, int col, int len) const {
    return Utf8FromCp850(ui.screen().TextAt(row, col, len));
  }
  std::string Line(int row) const { return Utf8FromCp850(ui.screen().RowText(row)); }
  void Keys(std::string_view script) { backend().Feed(script); }

  Ui ui;
};

}  // namespace libratex::console::testing
