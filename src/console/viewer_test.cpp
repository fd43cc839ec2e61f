/*
 * Tests ShowFile and ViewerRunnable with small shell scripts in a fresh directory. The fixture's
 * loan appends "S" and "R" to events_, so each test can check the order of suspends and resumes.
 * Recorder writes a script that saves each argument on its own line in "<name>.args", and Args
 * reads that file back. The tests cover the configured viewer, the fallback to pagers, the case
 * with nothing to run, and refusing viewers that would be found through the working directory.
 */
#include "console/viewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/test_support.h"

namespace libratex::console {
namespace {

namespace fs = std::filesystem;

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::FreshTestDir("viewer_test");
    // events_ ends up as "SR" for each run that lent the terminal, and stays "" when none did.
    loan_.suspend = [this] { events_ += "S"; };
    loan_.resume = [this] { events_ += "R"; };
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A viewer that records its arguments, one a line.
  std::string Recorder(const std::string& name) {
    fs::path p = dir_ / name;
    // The args file path is single-quoted so the script writes to that exact file.
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                     << (dir_ / (name + ".args")).string() << "'\n";
    // owner_all gives the owner execute permission, so the script can run.
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }
  std::string Args(const std::string& name) {
    std::ifstream in(dir_ / (name + ".args"));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
  TerminalLoan loan_;
  std::string events_;
};

TEST_F(ViewerTest, ConfiguredViewerGetsTheFileAsItsOnlyArgument) {
  const std::string viewer = Recorder("visor");
  // A name with blanks, a semicolon and $HOME checks that the file reaches the viewer unchanged as
  // one argument, with no shell interpreting it.
  const std::string file = (dir_ / "VIS RENTA; rm -rf $HOME.TXT").string();
  // The trailing blanks must be trimmed before the viewer is looked up.
  ViewerRun run = ShowFile(viewer + "          ", file, loan_);
  EXPECT_EQ(run.outcome, ViewerRun::Outcome::kConfigured);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Args("visor"), file + "\n");
  EXPECT_EQ(events_, "SR");
}

TEST_F(ViewerTest, ForeignOrMissingViewerFallsBackToThePager) {
  const std::string pager = Recorder("pager");
  // The first pager does not exist, so the second one has to be reached.
  ViewerOptions options{{"no-such-pager-here", pager}};
  // Covers a drive path with trailing blanks, an empty setting, a missing absolute path and a
  // missing bare name.
  for (const char* configured : {"C:\\WINDOWS\\NOTEPAD                     ", "", "/no/such/viewer",
                                 "no-such-viewer-here"}) {
    events_.clear();
    EXPECT_FALSE(ViewerRunnable(configured)) << configured;
    ViewerRun run = ShowFile(configured, "VISRENTA.TXT", loan_, options);
    EXPECT_EQ(run.outcome, ViewerRun::Outcome::kPager) << configured;
    // Each run rewrites the args file, so it holds only the latest run's argument.
    EXPECT_EQ(Args("pager"), "VISRENTA.TXT\n");
    EXPECT_EQ(events_, "SR");
  }
}

TEST_F(ViewerTest, NothingToShowWithIsReported) {
  ViewerRun run = ShowFile("C:\\WINDOWS\\NOTEPAD", "X.TXT", loan_, {{"no-such-pager-here"}});
  EXPECT_EQ(run.outcome, ViewerRun::Outcome::kNone);
  // Nothing started, so the terminal was never lent.
  EXPECT_EQ(events_, "");
}

// A viewer is a program of this machine: a relative path, or a name found
// through a relative entry of PATH, would run a program placed in the shared
// office (the working directory).  A name on PATH proper still runs.
TEST_F(ViewerTest, NothingInTheOfficeDirectoryIsRunAsTheViewer) {
  Recorder("visor");
  const std::string pager = Recorder("pager");
  const fs::path cwd = fs::current_path();
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  fs::current_path(dir_);
  // The empty PATH entry and "." both mean the working directory, where the recorder named visor
  // now sits.
  setenv("PATH", ":.:/usr/bin:/bin", 1);
  // A relative path that steps out of dir_ and back into it, reaching the same script.
  const std::string up = "../" + dir_.filename().string() + "/visor";
  for (const std::string& configured : {std::string("./visor"), std::string("visor"), up}) {
    SCOPED_TRACE(configured);
    EXPECT_FALSE(ViewerRunnable(configured));
    ViewerRun run = ShowFile(configured, "VISRENTA.TXT", loan_, {{pager}});
    EXPECT_EQ(run.outcome, ViewerRun::Outcome::kPager);
    // No args file means the visor script never ran.
    EXPECT_FALSE(fs::exists(dir_ / "visor.args"));
  }
  // With dir_ as an absolute PATH entry, the same name is now a program on PATH and must run.
  setenv("PATH", (dir_.string() + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_EQ(ShowFile("visor", "VISRENTA.TXT", loan_, {{pager}}).outcome,
            ViewerRun::Outcome::kConfigured);
  // PATH and the working directory are restored before the last check; Args reads from the
  // absolute dir_, so it still works.
  setenv("PATH", saved.c_str(), 1);
  fs::current_path(cwd);
  EXPECT_EQ(Args("visor"), "VISRENTA.TXT\n");
}

}  // namespace
}  // namespace libratex::console
