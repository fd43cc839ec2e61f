#include "store/reservation.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "store/check.h"
#include "store/family_counter.h"
#include "store/navigation.h"
#include "store/office.h"

namespace libratex::store {
namespace {

class FreeReservationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/libratex_free_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ASSERT_TRUE(CreateEmptyOffice(dir_).ok());
    ASSERT_TRUE(office_.Open(Env::Default(), dir_).ok());
    AddFamily(1, "RP");
    AddFamily(2, "  ");
  }
  void TearDown() override {
    office_.Close();
    std::filesystem::remove_all(dir_);
  }
  void AddFamily(int n, const std::string& marker) {
    Table& t = office_.LISTA17();
    ASSERT_TRUE(t.AppendBlank().ok());
    ASSERT_TRUE(t.SetNumber("RENTANUM", n).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", 0).ok());
    ASSERT_TRUE(t.SetString("CARACTER", marker).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }
  std::string Marker(int n) {
    bool found = false;
    EXPECT_TRUE(SeekFamily(office_.LISTA17(), n, &found).ok() && found);
    return office_.LISTA17().GetString("CARACTER");
  }
  std::string dir_;
  Office office_;
};

TEST_F(FreeReservationTest, ClearsOnlyTheStationsMark) {
  FreeOutcome outcome;
  ASSERT_TRUE(FreeReservation(office_.LISTA17(), 1, 1, &outcome).ok());
  EXPECT_EQ(outcome, FreeOutcome::kFreed);
  EXPECT_EQ(Marker(1), " P");  // the wealth-tax print mark stays

  ASSERT_TRUE(FreeReservation(office_.LISTA17(), 2, 1, &outcome).ok());
  EXPECT_EQ(outcome, FreeOutcome::kWasFree);
  EXPECT_EQ(Marker(2), "  ");
}

TEST_F(FreeReservationTest, UnknownFamilyAndHeldRecordAreReported) {
  FreeOutcome outcome;
  EXPECT_TRUE(FreeReservation(office_.LISTA17(), 7, 1, &outcome).IsNotFound());

  // Another station holds the family record: give up after the wait and
  // leave the mark.
  std::unique_ptr<Table> other;
  ASSERT_TRUE(Table::Open(Env::Default(), dir_ + "/LISTA17.DBF", {}, &other).ok());
  ASSERT_TRUE(other->OpenIndex(dir_ + "/LISTA17.NDX").ok());
  bool found = false;
  ASSERT_TRUE(SeekFamily(*other, 1, &found).ok() && found);
  ASSERT_TRUE(other->LockRecord().ok());
  EXPECT_TRUE(FreeReservation(office_.LISTA17(), 1, 0.5, &outcome).IsLocked());
  ASSERT_TRUE(other->UnlockAll().ok());
  EXPECT_EQ(Marker(1), "RP");
}

// Two stations of one process are two holders: each FamilyLocks is its own
// open description of the file.  The mark is tested and set on the first
// character only; the wealth-tax print mark "P" survives every step.
TEST_F(FreeReservationTest, EveryStepKeepsTheSecondCharacter) {
  AddFamily(3, " P");
  Office other;
  ASSERT_TRUE(other.Open(Env::Default(), dir_).ok());
  Table& mine = office_.LISTA17();
  FamilyLocks& my_locks = office_.family_locks();
  ReserveOutcome got;

  ASSERT_TRUE(ReserveFamily(mine, my_locks, 3, kStationMark, kOneAttempt, &got).ok());
  EXPECT_EQ(got, ReserveOutcome::kReserved);  // " P" is free: only the first character counts
  EXPECT_EQ(Marker(3), "RP");
  ASSERT_TRUE(
      ReserveFamily(other.LISTA17(), other.family_locks(), 3, kStationMark, kOneAttempt, &got)
          .ok());
  EXPECT_EQ(got, ReserveOutcome::kInUse);
  FreeOutcome freed;
  ASSERT_TRUE(FreeReservation(other.LISTA17(), 3, 1, &freed).ok());
  EXPECT_EQ(freed, FreeOutcome::kLive);
  EXPECT_EQ(Marker(3), "RP");

  ASSERT_TRUE(ReleaseFamily(mine, my_locks, 3, 0).ok());
  EXPECT_EQ(Marker(3), " P");
  EXPECT_FALSE(my_locks.Holds(3));

  // A batch's mark, then the batch's station closes without clearing it:
  // the other station takes the stale mark over.
  ASSERT_TRUE(ReserveFamily(mine, my_locks, 3, kBatchMark, kOneAttempt, &got).ok());
  EXPECT_EQ(Marker(3), "IP");
  my_locks.Close();
  ASSERT_TRUE(
      ReserveFamily(other.LISTA17(), other.family_locks(), 3, kStationMark, kOneAttempt, &got)
          .ok());
  EXPECT_EQ(got, ReserveOutcome::kTakenOver);
  EXPECT_EQ(Marker(3), "RP");
  // Releasing a family one does not hold never touches its mark.
  ASSERT_TRUE(ReleaseFamily(mine, my_locks, 3, 0).ok());
  EXPECT_EQ(Marker(3), "RP");
  other.Close();  // stale again
  ASSERT_TRUE(FreeReservation(mine, 3, 1, &freed).ok());
  EXPECT_EQ(freed, FreeOutcome::kFreed);
  EXPECT_EQ(Marker(3), " P");
}

// A station working in another process.  It reserves `family`, says so on
// `ready`, and waits until the test ends it: by closing the hold pipe (the
// station then leaves the family, or exits without leaving it) or with
// SIGKILL.  Every wait is a blocking read or waitpid, never a sleep.
class Holder {
 public:
  enum class Ending { kLeaves, kExitsWithoutLeaving, kKilled };

  Holder(const std::string& dir, int family, Ending ending) : ending_(ending) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(60);
      ::close(ready[0]);
      ::close(hold[1]);
      Office office;
      ReserveOutcome got = ReserveOutcome::kInUse;
      const bool ok = office.Open(Env::Default(), dir).ok() &&
                      ReserveFamily(office.LISTA17(), office.family_locks(), family, kStationMark,
                                    kOneAttempt, &got)
                          .ok() &&
                      got == ReserveOutcome::kReserved;
      (void)!::write(ready[1], ok ? "R" : "x", 1);
      char b;
      while (::read(hold[0], &b, 1) > 0) {
      }
      if (ending == Ending::kLeaves)
        ReleaseFamily(office.LISTA17(), office.family_locks(), family, 0);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    char b = 0;
    held_ = ::read(ready[0], &b, 1) == 1 && b == 'R';
    ::close(ready[0]);
  }
  ~Holder() { End(); }

  bool held() const { return held_; }

  // Ends the station as chosen and reaps it.
  void End() {
    if (pid_ <= 0) return;
    if (ending_ == Ending::kKilled) ::kill(pid_, SIGKILL);
    ::close(hold_);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  Ending ending_;
  pid_t pid_ = -1;
  int hold_ = -1;
  bool held_ = false;
};

TEST_F(FreeReservationTest, ALiveHolderIsNeverOverriddenAndADeadOneIsTakenOverAtOnce) {
  using Ending = Holder::Ending;
  enum class Then { kAsk, kFree };
  struct Case {
    Ending ending;
    Then then;
    ReserveOutcome asked;  // for kAsk
    FreeOutcome freed;     // for kFree
  };
  const Case cases[] = {
      {Ending::kLeaves, Then::kAsk, ReserveOutcome::kReserved, {}},
      {Ending::kLeaves, Then::kFree, {}, FreeOutcome::kWasFree},
      {Ending::kExitsWithoutLeaving, Then::kAsk, ReserveOutcome::kTakenOver, {}},
      {Ending::kExitsWithoutLeaving, Then::kFree, {}, FreeOutcome::kFreed},
      {Ending::kKilled, Then::kAsk, ReserveOutcome::kTakenOver, {}},
      {Ending::kKilled, Then::kFree, {}, FreeOutcome::kFreed},
  };
  int family = 10;
  for (const Case& c : cases) {
    ++family;
    AddFamily(family, " P");
    SCOPED_TRACE("family " + std::to_string(family));
    Holder holder(dir_, family, c.ending);
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(Marker(family), "RP");

    // While the holder lives, neither a station nor the administrator
    // gets the family, and its mark stays.
    ReserveOutcome got;
    ASSERT_TRUE(ReserveFamily(office_.LISTA17(), office_.family_locks(), family, kStationMark,
                              kOneAttempt, &got)
                    .ok());
    EXPECT_EQ(got, ReserveOutcome::kInUse);
    FreeOutcome freed;
    ASSERT_TRUE(FreeReservation(office_.LISTA17(), family, 1, &freed).ok());
    EXPECT_EQ(freed, FreeOutcome::kLive);
    EXPECT_EQ(Marker(family), "RP");

    holder.End();
    if (c.then == Then::kAsk) {
      ASSERT_TRUE(ReserveFamily(office_.LISTA17(), office_.family_locks(), family, kStationMark,
                                kOneAttempt, &got)
                      .ok());
      EXPECT_EQ(got, c.asked);
      EXPECT_EQ(Marker(family), "RP");
      ASSERT_TRUE(ReleaseFamily(office_.LISTA17(), office_.family_locks(), family, 0).ok());
    } else {
      ASSERT_TRUE(FreeReservation(office_.LISTA17(), family, 1, &freed).ok());
      EXPECT_EQ(freed, c.freed);
    }
    EXPECT_EQ(Marker(family), " P");
  }
}

TEST(FamilyLockOffsetsTest, StayBelowTheTablesOwnLocks) {
  // The table's open, update, append and index-building locks start at
  // 0x40000000 and its record locks follow; the family bytes must not
  // reach them, whatever the family number.
  EXPECT_LT(FamilyLockOffset(kLastFamily), 0x40000000ULL);
  EXPECT_GT(FamilyLockOffset(kFirstFamily), FamilyLockOffset(0));
  EXPECT_GE(FamilyLockOffset(0), kFamilyLockBase);
}

class FamilyCounterTest : public FreeReservationTest {
 protected:
  void SetCounter(const std::string& text) {
    Table& t = office_.TEXTO();
    ASSERT_TRUE(t.GoTo(kFamilyCounterRecord).ok());
    ASSERT_TRUE(RECLOCK(t, 1));
    std::string all = t.GetString("TEXTO");
    all.resize(kRentextoTextWidth, ' ');
    all.replace(kFamilyCounterOffset, kFamilyCounterWidth, text);
    ASSERT_TRUE(t.SetString("TEXTO", all).ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }
  std::vector<std::string> Check() {
    office_.Close();
    std::vector<std::string> problems;
    EXPECT_TRUE(CheckDirectory(Env::Default(), dir_, &problems).ok());
    EXPECT_TRUE(office_.Open(Env::Default(), dir_).ok());
    return problems;
  }
};

TEST_F(FamilyCounterTest, OnlyANumberFrom0To998IsACounter) {
  struct Case {
    std::string text;
    bool valid;
    int value;
  };
  const Case cases[] = {
      {"  0", true, 0},  {" 41", true, 41}, {"998", true, 998}, {"  7", true, 7},
      {"-50", false, 0}, {"999", false, 0}, {"   ", false, 0},  {" 5x", false, 0},
      {"4 1", false, 0}, {"+12", false, 0}, {"***", false, 0},
  };
  for (const Case& c : cases) {
    SetCounter(c.text);
    bool valid = true;
    EXPECT_EQ(ReadFamilyCounter(office_.TEXTO(), &valid), c.value) << c.text;
    EXPECT_EQ(valid, c.valid) << c.text;
  }
}

TEST_F(FamilyCounterTest, HighestFamilyPassesOverImpossibleNumbers) {
  // -49 and 999 sort among and after the possible numbers in the index.
  AddFamily(150, "  ");
  AddFamily(-49, "  ");
  AddFamily(999, "  ");
  int highest = 0;
  ASSERT_TRUE(HighestFamilyNumber(office_.LISTA17(), &highest).ok());
  EXPECT_EQ(highest, 150);
  int count = 0;
  ASSERT_TRUE(CountFamilies(office_.LISTA17(), &count).ok());
  EXPECT_EQ(count, 3);  // 1, 2 and 150

  // A number outside 1-998 never gets a family's lock.
  EXPECT_FALSE(office_.family_locks().Take(office_.LISTA17(), -49).ok());
  EXPECT_FALSE(office_.family_locks().Take(office_.LISTA17(), 999).ok());
  ASSERT_TRUE(WriteFamilyCounter(office_.TEXTO(), 150).ok());
  EXPECT_FALSE(WriteFamilyCounter(office_.TEXTO(), 999).ok());
  EXPECT_FALSE(WriteFamilyCounter(office_.TEXTO(), -1).ok());
}

TEST_F(FamilyCounterTest, CheckReportsADamagedCounterAndImpossibleFamilies) {
  // Only the lines about family numbers are looked at: other checks may
  // have their say about these hand-made records.
  auto numbers = [this] {
    std::vector<std::string> lines;
    for (const std::string& p : Check())
      if (p.find("contador de familias") != std::string::npos ||
          p.find("número de familia") != std::string::npos)
        lines.push_back(p);
    return lines;
  };
  AddFamily(150, "  ");
  EXPECT_EQ(numbers(), std::vector<std::string>{});
  SetCounter("-50");
  AddFamily(-49, "  ");
  const std::vector<std::string> problems = numbers();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0],
            "LISTA17.DBF: registro 4: número de familia imposible (\"-49\"); los números van de 1 "
            "a 998");
  EXPECT_EQ(problems[1],
            "RENTEXTO.DBF: registro 1: contador de familias dañado (\"-50\"); la próxima alta lo "
            "repone con el número más alto de LISTA17.DBF (150)");
}

}  // namespace
}  // namespace libratex::store
