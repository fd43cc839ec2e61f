// Several stations opening one office at the same moment, as happens when
// the office's workstations are switched on together after an update.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/check.h"
#include "store/office.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

// Forks `n` stations that wait on one pipe and then open the office at
// `dir`; returns how many of them opened it.
int OpenTogether(const std::string& dir, int n) {
  int gate[2];
  if (::pipe(gate) != 0) return -1;
  std::vector<pid_t> pids;
  for (int i = 0; i < n; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(30);
      ::close(gate[1]);
      char b;
      (void)!::read(gate[0], &b, 1);
      Office office;
      const bool ok =
          office.Open(Env::Default(), dir).ok() && office.IsOpen() && office.RENTA17().Order() == 1;
      ::_exit(ok ? 0 : 1);
    }
    pids.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  int opened = 0;
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++opened;
  }
  return opened;
}

TEST(OfficeOpenTest, StationsStartingTogetherAllOpenAndBuildEachIndexOnce) {
  char tmpl[] = "/tmp/libratex_open_XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  for (int round = 0; round < 20; ++round) {
    // No index files at all: every station finds them missing.
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e);
    ASSERT_OK(CreateEmptyOffice(dir));
    EXPECT_EQ(OpenTogether(dir, 4), 4) << "round " << round;
    std::vector<std::string> problems;
    EXPECT_OK(CheckDirectory(Env::Default(), dir, &problems));
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace libratex::store
