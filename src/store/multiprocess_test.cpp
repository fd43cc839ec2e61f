// Stations are real processes sharing one directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "store/check.h"
#include "store/table.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

using Clock = std::chrono::steady_clock;

// Each test gets its own directory holding a reduced RENTA17 table with two indexes and a counter
// in record 1. Forked children each open the table on their own, so every station has separate
// descriptors.
class StationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` fills in the X's in place, giving each test a fresh directory.
    char tmpl[] = "/tmp/libratex_stations_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    std::vector<FieldDef> f = {{"RENTANUM", FieldType::kNumeric, 3, 0},
                               {"DECLANUM", FieldType::kNumeric, 1, 0},
                               {"APARTADO", FieldType::kCharacter, 2, 0},
                               {"ELEMENTO", FieldType::kNumeric, 5, 0},
                               {"VALOR", FieldType::kNumeric, 12, 2}};
    // Only five columns, with ELEMENTO five digits wide so it can hold the keys the tests write.
    ASSERT_OK(Table::Create(Env::Default(), Path("RENTA17.DBF"), f));
    std::unique_ptr<Table> t = Open();
    ASSERT_OK(t->CreateIndex(Path("RENTA17.NDX"), "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"));
    // In this fixture IMPRE17.NDX is keyed on ELEMENTO, not on kImpre17Key.
    ASSERT_OK(t->CreateIndex(Path("IMPRE17.NDX"), "str(ELEMENTO,5)"));
    // Record 1: a shared counter.
    ASSERT_OK(t->AppendBlank());
    ASSERT_OK(t->SetNumber("VALOR", 0));
    ASSERT_OK(t->Close());
  }
  void TearDown() override {
    // Children still listed were not reaped by Wait, so they are killed and reaped here. A failed
    // test does not leave stations running.
    for (pid_t p : children_) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& n) const { return dir_ + "/" + n; }
  // Each call yields a separate Table. With `indexes` true, both index files are opened after the
  // table, RENTA17.NDX first.
  std::unique_ptr<Table> Open(bool indexes = false) {
    std::unique_ptr<Table> t;
    Status s = Table::Open(Env::Default(), Path("RENTA17.DBF"), {}, &t);
    EXPECT_OK(s);
    if (indexes) {
      EXPECT_OK(t->OpenIndex(Path("RENTA17.NDX")));
      EXPECT_OK(t->OpenIndex(Path("IMPRE17.NDX")));
    }
    return t;
  }
  // Runs `body` in a child process that dies on its own after 30 s.
  pid_t Spawn(const std::function<int()>& body) {
    // The child runs `body` and leaves through `_exit`, skipping the parent's copies of
    // destructors and exit handlers. `alarm` ends a hung child after 30 s.
    pid_t p = ::fork();
    if (p == 0) {
      ::alarm(30);
      int rc = body();
      ::_exit(rc);
    }
    children_.push_back(p);
    return p;
  }
  // Exit status of a child, or -1 after `seconds`.
  int Wait(pid_t p, int seconds = 30) {
    // Polls every 10 ms with WNOHANG so a stuck child cannot block the test. A reaped child is
    // dropped from `children_` so TearDown does not signal its pid again.
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      int st;
      if (::waitpid(p, &st, WNOHANG) == p) {
        std::erase(children_, p);
        // A normal exit returns its code. A death by signal gives 128 + signal, so SIGKILL (9)
        // gives 137.
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  std::vector<std::string> Check() {
    std::vector<std::string> problems;
    EXPECT_OK(CheckDirectory(Env::Default(), dir_, &problems));
    return problems;
  }
  std::string dir_;
  std::vector<pid_t> children_;
};

// Each station appends its own elements and, under RECLOCK(0), adds one to
// the counter in record 1: no append and no increment may be lost.
TEST_F(StationsTest, ConcurrentAppendsAndLockedUpdates) {
  // 4 stations × 80 appends give 320 element records. With the counter record that makes 321
  // records, and the counter should read 320.
  constexpr int kStations = 4, kEach = 80;
  std::vector<pid_t> kids;
  for (int s = 1; s <= kStations; ++s) {
    // `s` is captured by value. The references point into the child's own copy of memory after
    // fork. Return codes 1 to 6 name the step that failed.
    kids.push_back(Spawn([&, s] {
      std::unique_ptr<Table> t = Open(true);
      for (int i = 0; i < kEach; ++i) {
        if (!ADDREC(*t, 0)) return 1;
        // s × 1000 + i is unique across stations because i stays below 80. Station 2's sixth
        // element gets 2005.
        if (!t->SetNumber("RENTANUM", s).ok() || !t->SetNumber("ELEMENTO", s * 1000 + i).ok())
          return 2;
        // The element's fields are written and its locks dropped before the station turns to the
        // counter.
        if (!t->SetString("APARTADO", "A ").ok() || !t->UnlockAll().ok()) return 3;
        if (!t->GoTo(1).ok() || !RECLOCK(*t, 0)) return 4;
        // Read and write of the counter happen while holding record 1's lock. If two stations
        // overlapped, one increment would be lost and the final count would fall below 320.
        if (!t->SetNumber("VALOR", t->GetNumber("VALOR") + 1).ok() || !t->UnlockAll().ok())
          return 5;
      }
      return t->Close().ok() ? 0 : 6;
    }));
  }
  // A reader walks the index while the others write: every walk must be in
  // key order and every record it reaches must carry the key it was
  // reached by.
  pid_t reader = Spawn([&] {
    std::unique_ptr<Table> t = Open(true);
    for (int round = 0; round < 40; ++round) {
      std::string last;
      if (!t->GoTop().ok()) return 1;
      while (!t->Eof()) {
        std::string key = t->CurrentKey();
        // The key must never go backwards within a walk, even while other stations insert.
        if (key < last) return 2;
        last = key;
        if (!t->Skip(1).ok()) return 3;
      }
      for (int s = 1; s <= kStations; ++s) {
        char prefix[8];
        // "%3d" right-aligns the family in three characters, like FamilyKey: 1 becomes "  1".
        std::snprintf(prefix, sizeof prefix, "%3d", s);
        if (!t->Seek(prefix).ok()) return 4;
        if (t->Found() && t->GetNumber("RENTANUM") != s) return 5;
      }
    }
    return 0;
  });
  for (pid_t p : kids) EXPECT_EQ(Wait(p), 0);
  EXPECT_EQ(Wait(reader), 0);
  std::unique_ptr<Table> t = Open(true);
  uint32_t n;
  ASSERT_OK(t->RecordCount(&n));
  // The counter record plus every station's appends.
  EXPECT_EQ(n, 1u + kStations * kEach);
  ASSERT_OK(t->GoTo(1));
  EXPECT_EQ(t->GetNumber("VALOR"), kStations * kEach);
  std::set<int> seen;
  // Records 2 to n are the elements. A repeated ELEMENTO would mean one append overwrote another's
  // record.
  for (uint32_t r = 2; r <= n; ++r) {
    ASSERT_OK(t->GoTo(r));
    EXPECT_TRUE(seen.insert(static_cast<int>(t->GetNumber("ELEMENTO"))).second);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kStations * kEach));
  // The second Check call only builds the failure message.
  EXPECT_TRUE(Check().empty()) << ::testing::PrintToString(Check());
}

TEST_F(StationsTest, ReclockZeroWaitsForTheOtherStation) {
  int ready[2];
  // The pipe lets the parent wait until the child really holds record 1's lock.
  ASSERT_EQ(::pipe(ready), 0);
  pid_t p = Spawn([&] {
    std::unique_ptr<Table> t = Open();
    if (!t->GoTo(1).ok() || !t->LockRecord().ok()) return 1;
    char c = 'x';
    if (::write(ready[1], &c, 1) != 1) return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    return t->UnlockAll().ok() ? 0 : 3;
  });
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  std::unique_ptr<Table> t = Open();
  ASSERT_OK(t->GoTo(1));
  // A plain LockRecord fails at once with a Locked status while the child holds the record.
  EXPECT_TRUE(t->LockRecord().IsLocked());
  auto start = Clock::now();
  // The child releases after about 1.2 s. At least 500 ms elapsed shows RECLOCK waited for the
  // release rather than succeeding immediately.
  EXPECT_TRUE(RECLOCK(*t, 0));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(Wait(p), 0);
}

TEST_F(StationsTest, ReclockGivesUpAfterAboutTwoSeconds) {
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t p = Spawn([&] {
    std::unique_ptr<Table> t = Open();
    if (!t->GoTo(1).ok() || !t->LockRecord().ok()) return 1;
    char c = 'x';
    if (::write(ready[1], &c, 1) != 1) return 2;
    // The child blocks on the `done` pipe, keeping the lock until the parent writes.
    return ::read(done[0], &c, 1) == 1 ? 0 : 3;  // holds until told
  });
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  std::unique_ptr<Table> t = Open();
  ASSERT_OK(t->GoTo(1));
  auto start = Clock::now();
  // With its default argument RECLOCK gives up while the lock is still held. At least 1500 ms
  // shows it retried before failing.
  EXPECT_FALSE(RECLOCK(*t));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1500));
  ASSERT_EQ(::write(done[1], "x", 1), 1);
  EXPECT_EQ(Wait(p), 0);
}

TEST_F(StationsTest, KilledWriterLeavesFilesThatCheckAndReindexHandle) {
  for (int round = 0; round < 3; ++round) {
    pid_t p = Spawn([&] {
      std::unique_ptr<Table> t = Open(true);
      // Appends until killed, flushing each record. RENTANUM cycles through 1 to 900 and ELEMENTO
      // through 0 to 49999, both within their widths.
      for (int i = 0;; ++i) {
        if (!ADDREC(*t, 0)) return 1;
        if (!t->SetNumber("RENTANUM", i % 900 + 1).ok() ||
            !t->SetNumber("ELEMENTO", i % 50000).ok())
          return 2;
        if (!t->Flush().ok()) return 3;
      }
    });
    // The kill lands after 150, 220 and 290 ms, at a different point of the write loop each round.
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 70 * round));
    ::kill(p, SIGKILL);
    // The child must have died from SIGKILL, not exited through one of its error returns.
    EXPECT_EQ(Wait(p), 128 + SIGKILL);
    (void)Check();  // may report, must not fail
    std::vector<std::string> done, problems;
    // Rebuilding every index must succeed without problems, and afterwards the directory must
    // check clean.
    ASSERT_OK(ReindexDirectory(Env::Default(), dir_, &done, &problems));
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    EXPECT_TRUE(Check().empty()) << ::testing::PrintToString(Check());
    std::unique_ptr<Table> t = Open(true);
    uint32_t n;
    ASSERT_OK(t->RecordCount(&n));
    // Record 1 exists from SetUp, so more than one record means appends survived the kill. Rounds
    // accumulate records.
    EXPECT_GT(n, 1u);
  }
}

TEST_F(StationsTest, ExclusiveOpenRefusedWhileAnotherProcessHasTheTable) {
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t p = Spawn([&] {
    std::unique_ptr<Table> t = Open();
    char c = 'x';
    if (::write(ready[1], &c, 1) != 1) return 2;
    return ::read(done[0], &c, 1) == 1 ? 0 : 3;
  });
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  std::unique_ptr<Table> t;
  TableOptions ex;
  ex.exclusive = true;
  // An exclusive open is refused while the child holds a shared open.
  EXPECT_TRUE(Table::Open(Env::Default(), Path("RENTA17.DBF"), ex, &t).IsLocked());
  // A second descriptor of ours opening and closing keeps our locks (the
  // locks belong to the open file, not to the process).
  ASSERT_EQ(::write(done[1], "x", 1), 1);
  EXPECT_EQ(Wait(p), 0);
  // With the child gone, the exclusive open succeeds and `t` keeps it for the rest of the test.
  ASSERT_OK(Table::Open(Env::Default(), Path("RENTA17.DBF"), ex, &t));
  {
    // Opens and closes a second descriptor of the same file in this process.
    std::unique_ptr<Table> peek;
    (void)Table::Open(Env::Default(), Path("RENTA17.DBF"), {}, &peek);
  }
  // A shared open from another process must still be refused after `peek` closed.
  pid_t q = Spawn([&] {
    std::unique_ptr<Table> other;
    return Table::Open(Env::Default(), Path("RENTA17.DBF"), {}, &other).IsLocked() ? 0 : 1;
  });
  EXPECT_EQ(Wait(q), 0);
}

}  // namespace
}  // namespace libratex::store
