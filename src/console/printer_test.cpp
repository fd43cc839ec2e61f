#include "console/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/test_support.h"

namespace libratex::console {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::FreshTestDir("printer_test"); }
  // The directory is removed with everything in it, including scripts and links.
  void TearDown() override { fs::remove_all(dir_); }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // An executable script in the test directory.
  std::string Script(const std::string& name, const std::string& body) {
    fs::path p = dir_ / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    // owner_all makes the script executable. The tests expect its full path to be found as a
    // program, so a single word names a command.
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }
  fs::path dir_;
};

TEST_F(PrinterTest, FileJobMovesLikeAPrinterHeadAndOverwrites) {
  const std::string path = (dir_ / "LISTADO.TXT").string();
  // ToFile truncates, so these old contents must not survive.
  std::ofstream(path) << "old contents that must go";
  PrintOutput out;
  ASSERT_TRUE(out.ToFile(path));
  out.Say(0, 2, "TITULO");
  out.Say(2, 0, "A");
  out.Say(2, 4, "B");
  out.Say(2, 1, "C");  // to the left on the same row: carriage return
  out.Raw(
      "\x1b"
      "E\x0f");  // control codes pass unchanged
  // The column is 5: 2 after "C" plus the 3 raw bytes.
  EXPECT_EQ(out.row(), 2);
  EXPECT_EQ(out.col(), 5);
  // An earlier row gives "\f", then one line end down to row 1, then "D".
  out.Say(1, 0, "D");  // an earlier row starts a new page
  out.FormFeed();
  EXPECT_EQ(out.row(), 0);
  EXPECT_EQ(out.col(), 0);
  ASSERT_TRUE(out.Close());
  // The trace is: blanks to column 2 and "TITULO"; two line ends and "A"; three blanks and "B"; a
  // carriage return, one blank and "C"; the raw bytes; then the new page with "D"; and a final
  // "\f".
  EXPECT_EQ(Read(path),
            "  TITULO\n\nA   B\r C\x1b"
            "E\x0f\f\nD\f");
}

TEST_F(PrinterTest, PrinterJobUsesCarriageReturnLineEnds) {
  // A kFile target opens in append mode, so each job adds to the file.
  PrinterTarget t{PrinterTarget::Kind::kFile, (dir_ / "LPT1.PRN").string(), {}};
  for (int job = 0; job < 2; ++job) {  // the stand-in file collects every job
    PrintOutput out;
    ASSERT_TRUE(out.ToPrinter(t));
    out.Say(1, 0, "X");
    ASSERT_TRUE(out.Close());
  }
  // Each job writes one "\r\n" to reach row 1 before "X".
  EXPECT_EQ(Read(t.path), "\r\nX\r\nX");
}

TEST_F(PrinterTest, SpoolerCommandGetsTheJobOnItsInputWithoutAShell) {
  const fs::path got = dir_ / "spooled";
  // The three words are the script path, "-P" and "oficina", so this is a command target.
  PrinterTarget t =
      ChoosePrinter(Script("spool", "cat > '" + got.string() + "'") + " -P oficina", dir_.string());
  ASSERT_EQ(t.kind, PrinterTarget::Kind::kCommand);
  ASSERT_EQ(t.argv.size(), 3u);
  EXPECT_TRUE(PrinterReady(t));
  PrintOutput out;
  ASSERT_TRUE(out.ToPrinter(t));
  // NUL and 0xFF bytes must reach the spooler unchanged.
  out.Raw(std::string("\x1b@\0\xff", 4));
  // Column 6 after 4 raw bytes adds two blanks. The shell-like text must arrive as plain bytes,
  // which shows that no shell reads it: 4 + 2 + 12 = 18 bytes.
  out.Say(0, 6, "$(rm -rf /);");
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(Read(got), std::string("\x1b@\0\xff  $(rm -rf /);", 18));

  PrinterTarget failing = ChoosePrinter(Script("fail", "exit 3"), dir_.string());
  // ToPrinter succeeds because the command has not run yet; exit status 3 shows up only in Close.
  ASSERT_TRUE(out.ToPrinter(failing));
  EXPECT_FALSE(out.Close());  // a refused job is not reported as printed
}

TEST_F(PrinterTest, ChoosingAndTestingThePrinter) {
  // Surrounding blanks are trimmed. /dev/null is a character device, so readiness comes from the
  // non-blocking open.
  PrinterTarget dev = ChoosePrinter("  /dev/null  ", dir_.string());
  EXPECT_EQ(dev.kind, PrinterTarget::Kind::kDevice);
  EXPECT_EQ(dev.path, "/dev/null");
  EXPECT_TRUE(PrinterReady(dev));

  PrinterTarget file = ChoosePrinter("IMPRESORA.PRN", dir_.string());
  EXPECT_EQ(file.kind, PrinterTarget::Kind::kFile);
  // The file does not exist yet, but it is ready because its directory is writable.
  EXPECT_TRUE(PrinterReady(file));

  EXPECT_FALSE(PrinterReady({PrinterTarget::Kind::kDevice, (dir_ / "no" / "lp0").string(), {}}));
  // A directory is never ready, even when it is writable.
  EXPECT_FALSE(PrinterReady({PrinterTarget::Kind::kDevice, dir_.string(), {}}));
  EXPECT_FALSE(PrinterReady({PrinterTarget::Kind::kCommand, {}, {"no-such-spooler-here"}}));

  ::unsetenv("LIBRATEX_LPT");
  // The result depends on whether lpr is installed here, so both outcomes are accepted.
  PrinterTarget fallback = ChoosePrinter("", dir_.string());
  if (fallback.kind == PrinterTarget::Kind::kFile) {
    EXPECT_EQ(fallback.path, (dir_ / "LPT1.PRN").string());
  } else {
    EXPECT_EQ(fallback.argv, std::vector<std::string>{"lpr"});
  }
  ::setenv("LIBRATEX_LPT", "/dev/null", 1);
  // With a blank setting, the environment variable is read the same way.
  EXPECT_EQ(ChoosePrinter("", dir_.string()).path, "/dev/null");
  ::unsetenv("LIBRATEX_LPT");
}

TEST_F(PrinterTest, UnwritableFileIsRefused) {
  PrintOutput out;
  // The directory "no" does not exist, so the open fails and no job is left active.
  EXPECT_FALSE(out.ToFile((dir_ / "no" / "X.TXT").string()));
  EXPECT_FALSE(out.active());
}

// The office directory is shared: a link there (to another user's file, or
// dangling to a place outside) must not receive a job, as the printer
// stand-in or as a named output file.
TEST_F(PrinterTest, LinksInTheOfficeAreNeverFollowed) {
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "theirs.txt") << "keep";
  struct Case {
    const char* name;
    fs::path target;
  };
  // One link points to an existing file and one dangles. O_NOFOLLOW makes both the appending and
  // the truncating open fail.
  const Case cases[] = {{"to a file", outside / "theirs.txt"}, {"dangling", outside / "new.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = dir_ / "LPT1.PRN";
    // Removes the previous case's link before a new one is created under the same name.
    fs::remove(link);
    fs::create_symlink(c.target, link);
    PrintOutput out;
    EXPECT_FALSE(out.ToPrinter(PrinterTarget{PrinterTarget::Kind::kFile, link.string(), {}}));
    EXPECT_FALSE(out.ToFile(link.string()));
  }
  std::ifstream in(outside / "theirs.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  // The linked file keeps its contents, and the dangling link's target is never created.
  EXPECT_FALSE(fs::exists(outside / "new.txt"));
}

}  // namespace
}  // namespace libratex::console
