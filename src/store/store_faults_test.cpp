// Faults of the store found by review: damaged files that must be refused
// rather than read out of bounds or walked for ever, locks that must really
// be held, and stations that must never catch an index half rebuilt.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "store/check.h"
#include "store/dbf_format.h"
#include "store/ndx.h"
#include "store/table.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

namespace D = layout::dbf;
namespace L = layout::ndx;
using layout::Put;

// Record lock of record n, as other stations see it.
constexpr uint64_t kRecordLock = 0x40000100ULL;

std::unique_ptr<Table> OpenTable(Env* env, const std::string& path) {
  std::unique_ptr<Table> t;
  Status s = Table::Open(env, path, {}, &t);
  EXPECT_OK(s);
  return t;
}

// A table with one C field of `width` and an index on it, with `records`
// records "A", "B", ...
void MakeKeyed(MemEnv* env, int width, int records) {
  ASSERT_OK(Table::Create(env, "d/K.DBF", {{"CLAVE", FieldType::kCharacter, width, 0}}));
  std::unique_ptr<Table> t = OpenTable(env, "d/K.DBF");
  ASSERT_OK(t->CreateIndex("d/K.NDX", "CLAVE"));
  for (int i = 0; i < records; ++i) {
    ASSERT_OK(t->AppendBlank());
    ASSERT_OK(t->SetString(1, std::string(1, static_cast<char>('A' + i))));
  }
  ASSERT_OK(t->Close());
}

// Opens d/K.DBF with d/K.NDX and walks it; the first fault met.
Status WalkKeyed(MemEnv* env) {
  std::unique_ptr<Table> t;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, "d/K.DBF", {}, &t));
  LIBRATEX_RETURN_IF_ERROR(t->OpenIndex("d/K.NDX"));
  LIBRATEX_RETURN_IF_ERROR(t->GoTop());
  for (int i = 0; i < 1000 && !t->Eof(); ++i) LIBRATEX_RETURN_IF_ERROR(t->Skip(1));
  return Status::OK();
}

// A page that claims one entry more than its 512 bytes can hold must be
// refused before its entries are decoded, not read past the page.
TEST(StoreFaultsTest, LeafClaimingMoreEntriesThanFitIsCorruption) {
  MemEnv env;
  MakeKeyed(&env, 8, 1);  // entries of 16 bytes: 31 fit, the 32nd would end at byte 516
  std::string* ndx = env.Contents("d/K.NDX");
  ASSERT_NE(ndx, nullptr);
  char* leaf = ndx->data() + L::kPageSize * layout::Get(ndx->data(), L::kRootPage);
  Put(leaf, L::kEntryCount, 32);
  for (int i = 0; i < 31; ++i) {
    char* e = leaf + L::kEntries + i * 16;
    Put(e, L::kEntryChild, 0);
    Put(e, L::kEntryRecord, 1);
    std::memcpy(e + L::kEntryKey, "A       ", 8);
  }
  Status s = WalkKeyed(&env);
  EXPECT_TRUE(s.IsCorruption()) << s.ToString();
}

// Branch pages pointing back to an ancestor, with empty leaves in between,
// must end in Corruption instead of a walk that never ends.
TEST(StoreFaultsTest, BranchCycleThroughEmptyLeavesIsCorruption) {
  MemEnv env;
  MakeKeyed(&env, 2, 0);
  std::string* ndx = env.Contents("d/K.NDX");
  ASSERT_NE(ndx, nullptr);
  const int group = 12;
  ndx->resize(5 * L::kPageSize);
  std::memset(ndx->data() + L::kPageSize, 0, 4 * L::kPageSize);
  Put(ndx->data(), L::kRootPage, 1);
  Put(ndx->data(), L::kPageCount, 5);
  // Page 1: children 2 and 3 split at "ZZ"; page 3: children 4 and 1.
  auto branch = [&](int page, uint32_t left, uint32_t right) {
    char* p = ndx->data() + page * L::kPageSize;
    Put(p, L::kEntryCount, 1);
    Put(p + L::kEntries, L::kEntryChild, left);
    std::memcpy(p + L::kEntries + L::kEntryKey, "ZZ", 2);
    Put(p + L::kEntries + group, L::kEntryChild, right);
  };
  branch(1, 2, 3);
  branch(3, 4, 1);
  std::unique_ptr<Index> ix;
  ASSERT_OK(Index::Open(&env, "d/K.NDX", {{"CLAVE", FieldType::kCharacter, 2, 0}}, &ix));
  IndexEntry e;
  bool valid = false;
  Status s = ix->SeekGE("A", 0, &e, &valid);
  for (int i = 0; i < 100 && s.ok() && valid; ++i) s = ix->Next(e, &e, &valid);
  EXPECT_TRUE(s.IsCorruption()) << s.ToString();
}

// Branch pages that share their children make a tree of few pages with
// billions of paths through empty leaves; a walk must give up, not try them.
TEST(StoreFaultsTest, SharedChildrenThroughEmptyLeavesIsCorruption) {
  MemEnv env;
  MakeKeyed(&env, 2, 0);
  std::string* ndx = env.Contents("d/K.NDX");
  ASSERT_NE(ndx, nullptr);
  const int group = 12, leaf = 31;
  ndx->assign(ndx->substr(0, L::kPageSize));
  ndx->resize((leaf + 1) * L::kPageSize, '\0');
  Put(ndx->data(), L::kRootPage, 1);
  Put(ndx->data(), L::kPageCount, leaf + 1);
  for (int page = 1; page < leaf; ++page) {
    char* p = ndx->data() + page * L::kPageSize;
    Put(p, L::kEntryCount, 1);
    Put(p + L::kEntries, L::kEntryChild, page + 1);
    std::memcpy(p + L::kEntries + L::kEntryKey, "ZZ", 2);
    Put(p + L::kEntries + group, L::kEntryChild, page + 1);
  }
  std::unique_ptr<Index> ix;
  ASSERT_OK(Index::Open(&env, "d/K.NDX", {{"CLAVE", FieldType::kCharacter, 2, 0}}, &ix));
  IndexEntry e;
  bool valid = false;
  Status s = ix->SeekGE("A", 0, &e, &valid);
  EXPECT_TRUE(s.IsCorruption()) << s.ToString();
}

// An index header from another program whose keys-per-page is too small to
// split pages must not produce broken trees.
TEST(StoreFaultsTest, IndexWithTooFewKeysPerPageStaysSound) {
  MemEnv env;
  MakeKeyed(&env, 2, 0);
  Put(env.Contents("d/K.NDX")->data(), L::kKeysPerPage, 1);
  std::unique_ptr<Table> t = OpenTable(&env, "d/K.DBF");
  Status s = t->OpenIndex("d/K.NDX");
  if (s.ok()) {
    for (int i = 0; i < 40 && s.ok(); ++i) {
      s = t->AppendBlank();
      if (s.ok()) s = t->SetString(1, std::string(2, static_cast<char>('A' + i % 26)));
      if (s.ok()) s = t->Flush();
    }
    ASSERT_OK(s);
    ASSERT_OK(t->Close());
    std::vector<std::string> problems;
    ASSERT_OK(CheckDirectory(&env, "d", &problems));
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  } else {
    EXPECT_TRUE(s.IsCorruption()) << s.ToString();
  }
}

// N fields wider than any we create (written by another program) keep
// every digit of what is stored in them.
TEST(StoreFaultsTest, WideNumericFieldKeepsItsDigits) {
  MemEnv env;
  ASSERT_OK(Table::Create(&env, "d/W.DBF", {{"IMPORTE", FieldType::kNumeric, 20, 2}}));
  std::string* b = env.Contents("d/W.DBF");
  Put(b->data() + D::kHeaderSize, D::kFieldWidth, 100);
  Put(b->data(), D::kRecordLength, 101);
  std::unique_ptr<Table> t = OpenTable(&env, "d/W.DBF");
  ASSERT_TRUE(t);
  ASSERT_OK(t->AppendBlank());
  ASSERT_OK(t->SetNumber(1, -1234567.5));
  ASSERT_OK(t->Flush());
  ASSERT_OK(t->GoTo(1));
  std::string v = t->GetString(1);
  ASSERT_EQ(v.size(), 100u);
  EXPECT_EQ(v, std::string(89, ' ') + "-1234567.50");
  EXPECT_EQ(t->GetNumber(1), -1234567.5);
}

// The new record of an append is locked before anyone can see it: when its
// lock is taken already the append is refused (and retried by ADDREC),
// never reported as done without the lock.
TEST(StoreFaultsTest, AppendNeverHandsOutAnUnlockedRecord) {
  MemEnv env;
  MakeKeyed(&env, 2, 0);
  std::unique_ptr<File> other;
  ASSERT_OK(env.OpenFile("d/K.DBF", OpenMode::kReadWrite, &other));
  ASSERT_OK(other->TryLock(kRecordLock + 1, 1, LockMode::kExclusive));
  std::unique_ptr<Table> t = OpenTable(&env, "d/K.DBF");
  Status s = t->AppendBlank();
  EXPECT_TRUE(s.IsLocked()) << s.ToString();
  uint32_t n = 99;
  ASSERT_OK(t->RecordCount(&n));
  EXPECT_EQ(n, 0u);
  ASSERT_OK(other->Unlock(kRecordLock + 1, 1));
  ASSERT_OK(t->AppendBlank());
  EXPECT_TRUE(t->HoldsLock(1));
  EXPECT_TRUE(other->TryLock(kRecordLock + 1, 1, LockMode::kExclusive).IsLocked());
}

// A record count raised behind the table's back (a damaged header) is
// refused, not believed: rebuilding would otherwise try to hold billions of
// keys in memory.
TEST(StoreFaultsTest, CountRaisedBeyondTheFileIsCorruption) {
  MemEnv env;
  MakeKeyed(&env, 2, 5);
  std::unique_ptr<Table> t = OpenTable(&env, "d/K.DBF");
  ASSERT_OK(t->OpenIndex("d/K.NDX"));
  Put(env.Contents("d/K.DBF")->data(), D::kRecordCount, 0x7FFFFFF0u);
  Status s = t->Reindex();
  EXPECT_TRUE(s.IsCorruption()) << s.ToString();
  uint32_t n = 0;
  EXPECT_TRUE(t->RecordCount(&n).IsCorruption());
  ASSERT_OK(t->SetOrder(0));
  EXPECT_TRUE(t->GoBottom().IsCorruption());
}

// A header counting records the file lost (a power cut that kept the
// header but not the data) is reported by check and set right by reindex,
// which keeps every whole record and says how many were missing.
TEST(StoreFaultsTest, CountBeyondTheFileIsRepairedByReindex) {
  MemEnv env;
  MakeKeyed(&env, 2, 5);
  std::string* b = env.Contents("d/K.DBF");
  const uint32_t hlen = layout::Get(b->data(), D::kHeaderLength);
  b->resize(hlen + 3 * 3 + 1);  // three whole records and a piece
  std::vector<std::string> problems, done;
  ASSERT_OK(CheckDirectory(&env, "d", &problems));
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems[0].find("K.DBF"), std::string::npos) << problems[0];
  problems.clear();
  ASSERT_OK(ReindexDirectory(&env, "d", &done, &problems));
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  EXPECT_NE(::testing::PrintToString(done).find("5"), std::string::npos)
      << ::testing::PrintToString(done);
  ASSERT_OK(CheckDirectory(&env, "d", &problems));
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  std::unique_ptr<Table> t = OpenTable(&env, "d/K.DBF");
  uint32_t n = 0;
  ASSERT_OK(t->RecordCount(&n));
  EXPECT_EQ(n, 3u);
  ASSERT_OK(t->GoTo(3));
  EXPECT_EQ(t->GetString(1), "C ");
  EXPECT_EQ(b->size(), hlen + 3 * 3 + 1u);
  EXPECT_EQ(b->back(), D::kEndOfFile);
}

// ---- Stations as real processes -----------------------------------------

class StoreStationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/libratex_faults_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ASSERT_OK(Table::Create(
        Env::Default(), Path("T.DBF"),
        {{"CLAVE", FieldType::kCharacter, 10, 0}, {"VALOR", FieldType::kNumeric, 12, 2}}));
    std::unique_ptr<Table> t = OpenTable(Env::Default(), Path("T.DBF"));
    std::string sdf;
    for (int i = 0; i < 3000; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "K%09d%12.2f\n", (i * 7919) % 3000, i * 0.5);
      sdf += line;
    }
    ASSERT_OK(Env::Default()->WriteStringToFile(Path("T.TXT"), sdf));
    ASSERT_OK(t->AppendFromSdf(Path("T.TXT")));
    ASSERT_OK(t->CreateIndex(Path("T.NDX"), "CLAVE"));
    ASSERT_OK(t->Close());
  }
  void TearDown() override {
    for (pid_t p : children_) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& n) const { return dir_ + "/" + n; }
  pid_t Spawn(const std::function<int()>& body) {
    pid_t p = ::fork();
    if (p == 0) {
      ::alarm(30);
      ::_exit(body());
    }
    children_.push_back(p);
    return p;
  }
  int Wait(pid_t p) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      int st;
      if (::waitpid(p, &st, WNOHANG) == p) {
        std::erase(children_, p);
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  std::string dir_;
  std::vector<pid_t> children_;
};

// One station rebuilds the index over and over (as reindex and a start-up
// rebuild do) while another keeps opening the table with it and reading:
// the reader must never meet a half-written index.
TEST_F(StoreStationsTest, OpeningAnIndexDuringAnotherStationsRebuild) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(1500);
  pid_t rebuilder = Spawn([&] {
    std::unique_ptr<Table> t;
    if (!Table::Open(Env::Default(), Path("T.DBF"), {}, &t).ok()) return 1;
    if (!t->OpenIndex(Path("T.NDX")).ok()) return 2;
    // Alternately rebuilt in place and created afresh, as a station that
    // found the index damaged at start-up does.
    for (int round = 0; Clock::now() < until; ++round) {
      if (round % 2 == 0 && !t->Reindex().ok()) return 3;
      if (round % 2 == 1 &&
          !(t->CloseIndexes().ok() && t->CreateIndex(Path("T.NDX"), "CLAVE").ok()))
        return 4;
    }
    return 0;
  });
  std::string failure;
  int rounds = 0;
  while (Clock::now() < until && failure.empty()) {
    std::unique_ptr<Table> t;
    Status s = Table::Open(Env::Default(), Path("T.DBF"), {}, &t);
    if (s.ok()) s = t->OpenIndex(Path("T.NDX"));
    if (s.ok()) s = t->Seek("K000001500");
    if (s.ok() && !t->Found()) s = Status::NotFound("K000001500 no encontrada");
    if (!s.ok()) failure = s.ToString();
    ++rounds;
  }
  EXPECT_EQ(failure, "") << "after " << rounds << " rounds";
  EXPECT_EQ(Wait(rebuilder), 0);
}

// A station opening the table while another appends must never take the
// appender's fresh count for damage.
TEST_F(StoreStationsTest, OpeningWhileAnotherStationAppends) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(1500);
  pid_t appender = Spawn([&] {
    std::unique_ptr<Table> t;
    if (!Table::Open(Env::Default(), Path("T.DBF"), {}, &t).ok()) return 1;
    while (Clock::now() < until)
      if (!ADDREC(*t, 5) || !t->SetString(1, "NUEVO").ok() || !t->UnlockAll().ok()) return 2;
    return 0;
  });
  std::string failure;
  int rounds = 0;
  while (Clock::now() < until && failure.empty()) {
    std::unique_ptr<Table> t;
    Status s = Table::Open(Env::Default(), Path("T.DBF"), {}, &t);
    if (!s.ok()) failure = s.ToString();
    ++rounds;
  }
  EXPECT_EQ(failure, "") << "after " << rounds << " rounds";
  EXPECT_EQ(Wait(appender), 0);
}

// Checking while a station appends never mistakes the append under way for
// an interrupted one.
TEST_F(StoreStationsTest, CheckDuringAnotherStationsAppends) {
  using Clock = std::chrono::steady_clock;
  ASSERT_OK(
      Table::Create(Env::Default(), Path("A.DBF"), {{"CLAVE", FieldType::kCharacter, 10, 0}}));
  const auto until = Clock::now() + std::chrono::milliseconds(1500);
  pid_t appender = Spawn([&] {
    std::unique_ptr<Table> t;
    if (!Table::Open(Env::Default(), Path("A.DBF"), {}, &t).ok()) return 1;
    while (Clock::now() < until)
      if (!ADDREC(*t, 5) || !t->SetString(1, "NUEVO").ok() || !t->UnlockAll().ok()) return 2;
    return 0;
  });
  std::vector<std::string> problems;
  int rounds = 0;
  while (Clock::now() < until && problems.empty()) {
    ASSERT_OK(CheckDirectory(Env::Default(), dir_, &problems));
    ++rounds;
  }
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems) << " after " << rounds
                                << " rounds";
  EXPECT_EQ(Wait(appender), 0);
}

// A station killed at any point of its work loses nothing it was told was
// written: after reindex every record whose flush returned is there, with
// its values, and found through the index.
TEST_F(StoreStationsTest, KilledStationKeepsEveryFlushedRecord) {
  for (int round = 0; round < 3; ++round) {
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    pid_t p = Spawn([&] {
      ::close(acks[0]);
      std::unique_ptr<Table> t;
      if (!Table::Open(Env::Default(), Path("T.DBF"), {}, &t).ok() ||
          !t->OpenIndex(Path("T.NDX")).ok())
        return 1;
      for (int32_t i = 0;; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "R%dW%07d", round, i);
        if (!ADDREC(*t, 5) || !t->SetString(1, key).ok() || !t->SetNumber(2, i + 0.25).ok())
          return 2;
        if (!t->Flush().ok()) return 3;
        if (::write(acks[1], &i, sizeof i) != sizeof i) return 4;
      }
    });
    ::close(acks[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200 + 90 * round));
    ::kill(p, SIGKILL);
    EXPECT_EQ(Wait(p), 128 + SIGKILL);
    std::vector<int32_t> flushed;
    int32_t i;
    while (::read(acks[0], &i, sizeof i) == sizeof i) flushed.push_back(i);
    ::close(acks[0]);
    ASSERT_FALSE(flushed.empty());
    std::vector<std::string> done, problems;
    ASSERT_OK(ReindexDirectory(Env::Default(), dir_, &done, &problems));
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    ASSERT_OK(CheckDirectory(Env::Default(), dir_, &problems));
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    std::unique_ptr<Table> t = OpenTable(Env::Default(), Path("T.DBF"));
    ASSERT_OK(t->OpenIndex(Path("T.NDX")));
    int missing = 0;
    for (int32_t k : flushed) {
      char key[16];
      std::snprintf(key, sizeof key, "R%dW%07d", round, k);
      ASSERT_OK(t->Seek(key));
      if (!t->Found() || t->GetNumber(2) != k + 0.25) ++missing;
    }
    EXPECT_EQ(missing, 0) << "of " << flushed.size() << " in round " << round;
  }
}

}  // namespace
}  // namespace libratex::store
