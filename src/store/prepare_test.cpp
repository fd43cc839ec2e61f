/*
 * Exercises start-up preparation on an in-memory file system (MemEnv) seeded by CreateEmptyOffice,
 * and in one case on a real disk directory shared by two processes. Each fixture test lays out a
 * particular mix of tables, reserve copies (.RES), the LISTA17.PAI update marker, indexes and
 * backup generations. It then runs PrepareFiles or PrepareAndOpen and checks which names exist
 * afterwards and where contents went, by comparing Bytes snapshots taken before the call. Failure
 * cases inject write faults or an oversized value and require the directory listing to come back
 * identical. Locking cases keep RENTEXTO.DBF open to play the part of another working station.
 */
#include "store/prepare.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/delivered.h"
#include "store/layouts.h"
#include "store/navigation.h"
#include "store/office.h"
#include "store/table.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

const std::string kDir = "office";

// Every Env path in these tests is relative to the office directory, so file names are always
// passed through here.
std::string P(const std::string& file) { return kDir + "/" + file; }

struct Person {
  int family;
  int declarant;
  std::string name;
};

// A family table of an earlier year: far fewer columns, and a name column
// as wide as `name_width`.
std::vector<FieldDef> OldStructure(int name_width = 35) {
  // Fill never sets OBSOLETO, so that column stays blank in every record of an old table.
  std::vector<FieldDef> f = {{"RENTANUM", FieldType::kNumeric, 3, 0},
                             {"DECLANUM", FieldType::kNumeric, 1, 0},
                             {"DECLANOM", FieldType::kCharacter, name_width, 0},
                             {"COMUNIDAD", FieldType::kNumeric, 2, 0},
                             {"OBSOLETO", FieldType::kCharacter, 10, 0}};
  return f;
}

// Appends one record per person in order and flushes each. The record at the zero-based
// `deleted_index` is deleted right after it is written; -1 deletes none. For example, kFamilies
// with index 2 deletes (7, 2, MARTIN RUIZ ANA) and leaves 4 live records.
void Fill(Env* env, const std::string& path, const std::vector<Person>& people,
          int deleted_index = -1) {
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(env, path, TableOptions{}, &t));
  for (std::size_t i = 0; i < people.size(); ++i) {
    ASSERT_OK(t->AppendBlank());
    ASSERT_OK(t->SetNumber("RENTANUM", people[i].family));
    ASSERT_OK(t->SetNumber("DECLANUM", people[i].declarant));
    ASSERT_OK(t->SetString("DECLANOM", people[i].name));
    // A fixed value, so the upgrade test can check that COMUNIDAD survives the move into the new
    // structure.
    ASSERT_OK(t->SetNumber("COMUNIDAD", 12));
    ASSERT_OK(t->Flush());
    if (static_cast<int>(i) == deleted_index) {
      ASSERT_OK(t->Delete());
    }
  }
  ASSERT_OK(t->Close());
}

// Two families, 7 with declarants 0 to 2 and 12 with declarants 0 and 1, five records in all; the
// upgrade test expects 2 records for family 12.
const std::vector<Person> kFamilies = {
    {7, 0, "GARCIA LOPEZ JUAN"}, {7, 1, "GARCIA LOPEZ JUAN"}, {7, 2, "MARTIN RUIZ ANA"},
    {12, 0, "PEREZ GIL LUIS"},   {12, 1, "PEREZ GIL LUIS"},
};

class PrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(env_.CreateDir(kDir));
    // Every test starts from an office whose tables already exist; installation tests rename them
    // to .RES to fake a fresh delivery.
    ASSERT_OK(CreateEmptyOffice(&env_, kDir));
  }

  // The office with an older family table holding kFamilies, the new
  // structure's reserve copies delivered next to it, and `backups`
  // generations already on disk.
  void OldOfficeWithUpdate(int backups, int name_width = 35) {
    // Writes the old-structure table under the current name, so the update marker and reserve copy
    // below make an upgrade pending.
    ASSERT_OK(Table::Create(&env_, P("LISTA17.DBF"), OldStructure(name_width)));
    Fill(&env_, P("LISTA17.DBF"), kFamilies);
    ASSERT_OK(WriteEmptyTable(&env_, P("LISTA17.RES"), Lista17Layout()));
    ASSERT_OK(env_.WriteStringToFile(P("LISTA17.PAI"), ""));
    ASSERT_OK(env_.WriteStringToFile(P("LISTA17.NDX"), "old index"));
    // Each backup holds "backup g" so rotation can be traced. With 3 generations, after the
    // upgrade DB1 holds the old table, DB2 holds "backup 1", DB3 holds "backup 2", and "backup 3"
    // is gone.
    for (int g = 1; g <= backups; ++g) {
      ASSERT_OK(env_.WriteStringToFile(P("LISTA17.DB" + std::to_string(g)),
                                       "backup " + std::to_string(g)));
    }
  }

  // Size and hash of a file: enough to tell it changed, short to print.
  std::string Bytes(const std::string& file) {
    // Contents points into the MemEnv storage; null means the file does not exist. Contents under
    // 20 bytes are returned raw, so short marker strings stay readable in failures.
    std::string* c = env_.Contents(P(file));
    if (c == nullptr) return "<missing>";
    if (c->size() < 20) return *c;
    return std::to_string(c->size()) + ":" + std::to_string(std::hash<std::string>{}(*c));
  }
  bool Has(const std::string& file) { return env_.FileExists(P(file)); }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // Sorted so that two listings compare equal whatever order the Env returns them in; the Status
    // is not checked.
    env_.GetChildren(kDir, &names);
    std::sort(names.begin(), names.end());
    return names;
  }

  MemEnv env_;
  Messages messages_;
};

TEST_F(PrepareTest, UpgradeRotatesBackupsAndKeepsEveryFamily) {
  OldOfficeWithUpdate(3);
  // Taken before the call so the test can prove LISTA17.DB1 receives exactly the old table's
  // bytes.
  const std::string old_table = Bytes("LISTA17.DBF");

  Office office;
  Preparation what{};
  ASSERT_OK(PrepareAndOpen(&env_, kDir, office, messages_, &what));
  EXPECT_EQ(what, Preparation::kUpgraded);

  EXPECT_EQ(Bytes("LISTA17.DB1"), old_table);
  EXPECT_EQ(Bytes("LISTA17.DB2"), "backup 1");
  EXPECT_EQ(Bytes("LISTA17.DB3"), "backup 2");  // the oldest one is gone
  EXPECT_FALSE(Has("LISTA17.PAI"));
  EXPECT_FALSE(Has("LISTA17.RES"));
  EXPECT_FALSE(Has("LISTA17.NUE"));
  EXPECT_FALSE(Has("LISTA17.DB3~"));

  Table& lista = office.LISTA17();
  // The table now has the new layout's column count rather than OldStructure's five.
  EXPECT_EQ(lista.FieldCount(), static_cast<int>(Lista17Layout().fields.size()));
  bool found = false;
  ASSERT_OK(SeekDeclarant(lista, 7, 2, &found));
  ASSERT_TRUE(found);
  // DECLANOM comes back padded to its field width; "MARTIN RUIZ ANA" is 15 characters, hence
  // substr(0, 15).
  EXPECT_EQ(lista.GetString("DECLANOM").substr(0, 15), "MARTIN RUIZ ANA");
  EXPECT_EQ(lista.GetNumber("COMUNIDAD"), 12);
  std::vector<uint32_t> recnos;
  ASSERT_OK(FamilyRecords(lista, 12, &recnos));
  EXPECT_EQ(recnos.size(), 2u);
}

// Deleted records stay behind in LISTA17.DB1; the count check compares the
// live ones.
TEST_F(PrepareTest, UpgradeCarriesOnlyLiveRecords) {
  ASSERT_OK(Table::Create(&env_, P("LISTA17.DBF"), OldStructure()));
  Fill(&env_, P("LISTA17.DBF"), kFamilies, /*deleted_index=*/2);
  ASSERT_OK(WriteEmptyTable(&env_, P("LISTA17.RES"), Lista17Layout()));
  ASSERT_OK(env_.WriteStringToFile(P("LISTA17.PAI"), ""));
  ASSERT_OK(PrepareFiles(&env_, kDir, &messages_));
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(&env_, P("LISTA17.DBF"), TableOptions{}, &t));
  uint32_t count = 0;
  ASSERT_OK(t->RecordCount(&count));
  EXPECT_EQ(count, kFamilies.size() - 1);
}

TEST_F(PrepareTest, UpgradeWithFewerBackupsOnlyMovesWhatExists) {
  // With a single generation, rotation only moves DB1 to DB2 and puts the old table in DB1; no DB3
  // appears.
  OldOfficeWithUpdate(1);
  ASSERT_OK(PrepareFiles(&env_, kDir, &messages_));
  EXPECT_EQ(Bytes("LISTA17.DB2"), "backup 1");
  EXPECT_TRUE(Has("LISTA17.DB1"));
  EXPECT_FALSE(Has("LISTA17.DB3"));
}

// The append into the new structure fails: the office keeps its table, its
// backups and the update marker, so the next start tries again.
struct FailedAppendCase {
  // Also used as the suffix of the generated test name.
  const char* name;
  int name_width;   // an old column wider than the new one overflows
  int fail_writes;  // writes that succeed before the disk refuses; -1 none
};

class FailedAppendTest : public PrepareTest,
                         public ::testing::WithParamInterface<FailedAppendCase> {};

TEST_P(FailedAppendTest, LeavesTheOfficeAsItWas) {
  const FailedAppendCase& c = GetParam();
  OldOfficeWithUpdate(2, c.name_width);
  // Only in the ValueDoesNotFit case, record 1 gets a name of 50 X's, wider than the 35 the other
  // case uses. The append then fails on the value, not on the disk.
  if (c.name_width > 35) {
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Open(&env_, P("LISTA17.DBF"), TableOptions{}, &t));
    ASSERT_OK(t->GoTo(1));
    ASSERT_OK(t->SetString("DECLANOM", std::string(50, 'X')));
    ASSERT_OK(t->Close());
  }
  // Snapshots taken after that edit and before any fault, so they describe the office exactly as
  // the failing call found it.
  const auto before = Names();
  const std::string old_table = Bytes("LISTA17.DBF");
  // With 1, one write succeeds and every later one is refused until ClearFaults.
  if (c.fail_writes >= 0) env_.FailWritesAfter(c.fail_writes);

  Status st = PrepareFiles(&env_, kDir, &messages_);
  // Faults are cleared before checking, so Names, Bytes and the retry below run on a working disk.
  env_.ClearFaults();

  EXPECT_FALSE(st.ok());
  EXPECT_FALSE(st.file().empty());
  ASSERT_FALSE(messages_.lines.empty());
  // The explanation added to `messages` must name the table that was not upgraded.
  EXPECT_NE(messages_.lines.back().find("LISTA17.DBF"), std::string::npos);
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(Bytes("LISTA17.DBF"), old_table);
  EXPECT_EQ(Bytes("LISTA17.DB1"), "backup 1");
  EXPECT_EQ(Bytes("LISTA17.DB2"), "backup 2");

  // Once the cause is gone the next start completes the upgrade.
  if (c.fail_writes >= 0) {
    ASSERT_OK(PrepareFiles(&env_, kDir, &messages_));
    EXPECT_EQ(Bytes("LISTA17.DB1"), old_table);
    EXPECT_FALSE(Has("LISTA17.PAI"));
  }
}

// Each case runs under its `name`, e.g.
// Causes/FailedAppendTest.LeavesTheOfficeAsItWas/DiskRefusesWrites.
INSTANTIATE_TEST_SUITE_P(Causes, FailedAppendTest,
                         ::testing::Values(FailedAppendCase{"DiskRefusesWrites", 35, 1},
                                           FailedAppendCase{"ValueDoesNotFit", 50, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrepareTest, ReservesNextToCurrentTablesAreDeletedAndDataUntouched) {
  // Writes into the table CreateEmptyOffice made, which already has the current structure; the
  // reserve copies beside it are therefore only leftovers.
  Fill(&env_, P("LISTA17.DBF"), kFamilies);
  ASSERT_OK(WriteEmptyTable(&env_, P("LISTA17.RES"), Lista17Layout()));
  ASSERT_OK(WriteEmptyTable(&env_, P("RENTA17.RES"), Renta17Layout()));
  const std::string lista = Bytes("LISTA17.DBF");
  const std::string renta = Bytes("RENTA17.DBF");

  Preparation what{};
  ASSERT_OK(PrepareFiles(&env_, kDir, &messages_, &what));
  EXPECT_EQ(what, Preparation::kReservesRemoved);
  EXPECT_FALSE(Has("LISTA17.RES"));
  EXPECT_FALSE(Has("RENTA17.RES"));
  EXPECT_EQ(Bytes("LISTA17.DBF"), lista);
  EXPECT_EQ(Bytes("RENTA17.DBF"), renta);
}

// Only LISTA17 has the older structure, yet both tables are expected to go to .PDF. The
// LISTA17.PDF written below is overwritten, and the stale RENTA17.NDX is removed.
TEST_F(PrepareTest, OlderStructureIsSetAsideAndIndexesDropped) {
  ASSERT_OK(Table::Create(&env_, P("LISTA17.DBF"), OldStructure()));
  Fill(&env_, P("LISTA17.DBF"), kFamilies);
  ASSERT_OK(WriteEmptyTable(&env_, P("LISTA17.RES"), Lista17Layout()));
  ASSERT_OK(WriteEmptyTable(&env_, P("RENTA17.RES"), Renta17Layout()));
  ASSERT_OK(env_.WriteStringToFile(P("LISTA17.PDF"), "set aside long ago"));
  ASSERT_OK(env_.WriteStringToFile(P("RENTA17.NDX"), "stale"));
  const std::string old_lista = Bytes("LISTA17.DBF");
  const std::string old_renta = Bytes("RENTA17.DBF");
  const std::string new_lista = Bytes("LISTA17.RES");

  Preparation what{};
  ASSERT_OK(PrepareFiles(&env_, kDir, &messages_, &what));
  EXPECT_EQ(what, Preparation::kOlderSetAside);
  EXPECT_EQ(Bytes("LISTA17.PDF"), old_lista);
  EXPECT_EQ(Bytes("RENTA17.PDF"), old_renta);
  EXPECT_EQ(Bytes("LISTA17.DBF"), new_lista);
  EXPECT_FALSE(Has("LISTA17.RES"));
  EXPECT_FALSE(Has("RENTA17.RES"));
  EXPECT_FALSE(Has("RENTA17.NDX"));
}

TEST_F(PrepareTest, FirstInstallationPutsTheReservesInPlaceAndOpens) {
  // Leaves only reserve copies in place of both tables, as in a fresh installation.
  ASSERT_OK(env_.RenameFile(P("LISTA17.DBF"), P("LISTA17.RES")));
  ASSERT_OK(env_.RenameFile(P("RENTA17.DBF"), P("RENTA17.RES")));

  Office office;
  Preparation what{};
  ASSERT_OK(PrepareAndOpen(&env_, kDir, office, messages_, &what));
  EXPECT_EQ(what, Preparation::kFirstInstallation);
  EXPECT_TRUE(office.IsOpen());
  // PrepareAndOpen is expected to have created an index for each of these five tables before
  // opening.
  for (const char* f :
       {"LISTA17.NDX", "RENTA17.NDX", "IMPRE17.NDX", "PATRI17.NDX", "RENTEXTO.NDX"}) {
    EXPECT_TRUE(Has(f)) << f;
  }
  EXPECT_FALSE(Has("LISTA17.RES"));
  EXPECT_FALSE(Has("RENTA17.RES"));
}

// A declaration table already in place is an office's data: the reserve
// copy must never replace it.
TEST_F(PrepareTest, FirstInstallationNeverReplacesExistingDeclarations) {
  ASSERT_OK(env_.RenameFile(P("LISTA17.DBF"), P("LISTA17.RES")));
  ASSERT_OK(WriteEmptyTable(&env_, P("RENTA17.RES"), Renta17Layout()));
  *env_.Contents(P("RENTA17.RES")) += "different";
  const std::string renta = Bytes("RENTA17.DBF");
  ASSERT_OK(PrepareFiles(&env_, kDir, &messages_));
  EXPECT_EQ(Bytes("RENTA17.DBF"), renta);
}

TEST_F(PrepareTest, AnotherStationInRefusesPendingPreparationAndChangesNothing) {
  OldOfficeWithUpdate(1);
  std::unique_ptr<Table> other;  // another station working
  // Keeping RENTEXTO.DBF open denies the exclusive open that preparation needs.
  ASSERT_OK(Table::Open(&env_, P("RENTEXTO.DBF"), TableOptions{}, &other));
  const auto before = Names();

  Office office;
  Status st = PrepareAndOpen(&env_, kDir, office, messages_);
  EXPECT_TRUE(st.IsLocked());
  // The Status names the table whose preparation is pending, not RENTEXTO.DBF, which is the file
  // that was busy.
  EXPECT_EQ(st.file(), "LISTA17.DBF");
  EXPECT_FALSE(office.IsOpen());
  EXPECT_EQ(Names(), before);
  EXPECT_FALSE(messages_.lines.empty());
}

TEST_F(PrepareTest, AnotherStationInWithNothingPendingStillOpens) {
  std::unique_ptr<Table> other;
  // With nothing pending, the busy RENTEXTO.DBF must not stop the shared open.
  ASSERT_OK(Table::Open(&env_, P("RENTEXTO.DBF"), TableOptions{}, &other));
  Office office;
  ASSERT_OK(PrepareAndOpen(&env_, kDir, office, messages_));
  EXPECT_TRUE(office.IsOpen());
}

// An upgrade cut short after the old table went to LISTA17.DB1 finishes at
// the next start instead of starting the office empty.
TEST_F(PrepareTest, InterruptedUpgradeIsCompletedAtTheNextStart) {
  // With no backups, the first run completes an ordinary upgrade; its result is the reference for
  // the second run.
  OldOfficeWithUpdate(0);
  ASSERT_OK(PrepareFiles(&env_, kDir, &messages_));
  const std::string upgraded = Bytes("LISTA17.DBF");
  // Recreate the moment between the two renames.
  ASSERT_OK(env_.RenameFile(P("LISTA17.DBF"), P("LISTA17.NUE")));
  ASSERT_OK(env_.WriteStringToFile(P("LISTA17.PAI"), ""));
  ASSERT_OK(WriteEmptyTable(&env_, P("LISTA17.RES"), Lista17Layout()));

  ASSERT_OK(PrepareFiles(&env_, kDir, &messages_));
  EXPECT_EQ(Bytes("LISTA17.DBF"), upgraded);
  EXPECT_FALSE(Has("LISTA17.PAI"));
  EXPECT_FALSE(Has("LISTA17.NUE"));
}

// Two real processes on one directory on disk: while a station works, an
// update delivered to the office waits for the next start with nobody in.
TEST(PrepareAcrossStations, UpdateWaitsUntilTheOtherStationLeaves) {
  // mkdtemp replaces the X's in place, so `dir_template` then holds the real directory name.
  char dir_template[] = "/tmp/libratex-prepare-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  Env* env = Env::Default();
  ASSERT_OK(CreateEmptyOffice(env, dir));

  // `ready` carries the child's one-byte answer to the parent. `release` is never written; the
  // child's read returns only when the parent closes its end.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // never outlive a stuck parent
    close(ready[0]);
    close(release[1]);
    Office office;
    Messages messages;
    // Nothing is pending yet, so the child opens the office and keeps its tables open as a working
    // station until it exits.
    const bool opened = PrepareAndOpen(env, dir, office, messages).ok();
    const char answer = opened ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    char c;
    (void)!read(release[0], &c, 1);  // until the parent closes its end
    _exit(opened ? 0 : 1);
  }
  close(ready[1]);
  close(release[0]);
  char answer = 0;
  // The parent blocks here until the child has the office open, so the update below arrives while
  // that station works.
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');

  // An update arrives while the other station works.
  ASSERT_OK(WriteEmptyTable(env, dir + "/LISTA17.RES", Lista17Layout()));
  // The reserve copy plus the marker make an upgrade pending.
  ASSERT_OK(env->WriteStringToFile(dir + "/LISTA17.PAI", ""));
  {
    Office office;
    Messages messages;
    Status st = PrepareAndOpen(env, dir, office, messages);
    // Refused with nothing touched: the marker is still there and no backup was rotated in.
    EXPECT_TRUE(st.IsLocked()) << st.ToString();
    EXPECT_TRUE(env->FileExists(dir + "/LISTA17.PAI"));
    EXPECT_FALSE(env->FileExists(dir + "/LISTA17.DB1"));
  }

  // Closing the write end gives the child end-of-file; it exits, which closes its tables, and
  // waitpid checks it exited with 0.
  close(release[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]);

  {
    Office office;
    Messages messages;
    Preparation what{};
    // The directory is no longer held by another station, so the same pending upgrade now runs to
    // the end.
    Status st = PrepareAndOpen(env, dir, office, messages, &what);
    EXPECT_OK(st);
    EXPECT_EQ(what, Preparation::kUpgraded);
    EXPECT_FALSE(env->FileExists(dir + "/LISTA17.PAI"));
    EXPECT_TRUE(env->FileExists(dir + "/LISTA17.DB1"));
  }
  // Removes the temporary office from disk.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace libratex::store
