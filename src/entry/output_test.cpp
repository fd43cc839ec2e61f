/*
 * Checks printing and viewing on a headless UI. Each test gets a fresh directory and settings, and
 * Make builds the Program from a scripted string of keys. The printer test covers giving up, the
 * check being switched off, and a ready device. Other tests check that the printer path follows
 * MMEMLPT, and that a configured viewer script receives the file name with the terminal suspended
 * and resumed, leaving row 23 blank.
 */
#include "entry/output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/cp850.h"
#include "console/headless.h"
#include "console/test_support.h"

namespace libratex::entry {
namespace {

namespace fs = std::filesystem;

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = console::testing::FreshTestDir("output_test"); }
  void TearDown() override { fs::remove_all(dir_); }
  // Each call replaces ui_, so Row23 and backend() always read the latest Program's UI.
  Program Make(std::string_view keys) {
    ui_ = console::MakeHeadlessUi(keys);
    return Program{*ui_, session_, settings_, dir_.string(), {}};
  }
  std::string Row23() const { return ui_->screen().RowText(23); }

  fs::path dir_;
  std::unique_ptr<console::Ui> ui_;
  Session session_;
  store::Settings settings_;
};

TEST_F(OutputTest, PrinterNotReadyAsksUntilReadyOrGivenUp) {
  // The path lies under a directory that does not exist, so the printer is never ready.
  const console::PrinterTarget missing{
      console::PrinterTarget::Kind::kDevice, (dir_ / "no" / "lp0").string(), {}};
  // "x" and "y" each trigger another check, and "-" gives up. Pending() being 0 shows all three
  // keys were read. Since the call returns false, the fresh settings must have the check on.
  Program p = Make("xy-");
  EXPECT_FALSE(WaitPrinterReady(p, missing));
  EXPECT_NE(Row23().find(console::Cp850("¡ IMPRESORA NO PREPARADA !  (-) No Imprimir")),
            std::string::npos);
  EXPECT_EQ(static_cast<console::HeadlessBackend&>(ui_->backend()).Pending(), 0u);

  settings_.Set(store::setting::MMEMIMPRE, "-");  // check switched off
  Program q = Make("");
  EXPECT_TRUE(WaitPrinterReady(q, missing));

  settings_.Set(store::setting::MMEMIMPRE, "+");
  Program r = Make("");
  EXPECT_TRUE(WaitPrinterReady(r, {console::PrinterTarget::Kind::kDevice, "/dev/null", {}}));
}

TEST_F(OutputTest, OfficePrinterFollowsTheSetting) {
  settings_.Set(store::setting::MMEMLPT, "/dev/null");
  Program p = Make("");
  EXPECT_EQ(OfficePrinter(p).path, "/dev/null");
}

TEST_F(OutputTest, ConfiguredViewerShowsTheFileWithoutMessages) {
  const fs::path viewer = dir_ / "visor";
  // The script writes its first argument to "got", so the test can see which file name the viewer
  // received.
  std::ofstream(viewer) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (dir_ / "got").string() << "'\n";
  fs::permissions(viewer, fs::perms::owner_all);
  settings_.Set(store::setting::MMEMDIRWIN, viewer.string());
  Program p = Make("");
  int loans = 0;
  // Both hooks bump one counter, so a count of 2 means the terminal was suspended and resumed once
  // around the viewer.
  p.terminal.suspend = [&] { ++loans; };
  p.terminal.resume = [&] { ++loans; };
  ViewFile(p, "VISRENTA.TXT");
  std::ifstream in(dir_ / "got");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "VISRENTA.TXT");
  EXPECT_EQ(loans, 2);
  // An untouched 80-column row shows that no message was written.
  EXPECT_EQ(Row23(), std::string(80, ' '));
}

}  // namespace
}  // namespace libratex::entry
