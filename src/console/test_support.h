// Headless Ui for the console's own tests, and a scratch directory for any
// test above the console.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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

// A fresh, empty directory for the running test, named after `prefix`, the
// process and the test so that parallel runs never share one.  The test
// removes it when done.
inline std::filesystem::path FreshTestDir(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()) + "_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace libratex::console::testing
