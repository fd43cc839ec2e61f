/*
 * Tests of the official-file batch against a temporary office. They cover selection, preparation
 * and marking with their quantities and failures, the deletion of earlier files and the name
 * check, and then whole runs. Forked child processes act as other stations, holding the print
 * semaphore or a family reservation until the test lets them go. The print menu and the direct
 * preparation are driven on a headless screen by scripted keys. The command-line tool runs as a
 * separate process, and its output, errors and exit code are checked. Wealth-tax variants repeat
 * these paths on a second set of families.
 */
#include "official/batch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "console/headless.h"
#include "entry/test_office.h"
#include "official/entry_procedures.h"
#include "official/pat_validator.h"
#include "official/ren_validator.h"
#include "store/delivered.h"
#include "store/layouts.h"
#include "store/office.h"

namespace libratex::official {
namespace {

using entry::testing::FindRecord;
using entry::testing::ReadTable;

// Reads the whole file as bytes; an unopened path gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class BatchTest : public ::testing::Test {
 protected:
  // Each test gets a fresh directory with a written office, opened through office_; a failed open
  // stops the test.
  void SetUp() override {
    dir_ = entry::testing::MakeTempDir("official-batch");
    entry::testing::WriteOffice(dir_);
    ASSERT_TRUE(office_.Open(store::Env::Default(), dir_).ok());
  }
  void TearDown() override {
    (void)office_.Close();
    std::filesystem::remove_all(dir_);
  }

  // One LISTA17 record: family, declarant and text fields by name.
  void Add(int family, int d, const std::map<std::string, std::string>& fields) {
    store::Table& t = office_.LISTA17();
    // COMUNIDAD is set to 12 on every record. Flush and UnlockAll leave the record on disk and
    // unlocked before the code under test seeks or locks it.
    ASSERT_TRUE(store::ADDREC(t));
    ASSERT_TRUE(t.SetNumber("RENTANUM", family).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", d).ok());
    ASSERT_TRUE(t.SetNumber("COMUNIDAD", 12).ok());
    for (const auto& [name, value] : fields) ASSERT_TRUE(t.SetString(name, value).ok()) << name;
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }
  // One RENTA17 wage line of `amount` for the declarant, with the same flush and unlock as Add.
  void AddWages(int family, int d, double amount) {
    store::Table& t = office_.RENTA17();
    ASSERT_TRUE(store::ADDREC(t));
    ASSERT_TRUE(t.SetNumber("RENTANUM", family).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", d).ok());
    ASSERT_TRUE(t.SetNumber("ELEMENTO", 1).ok());
    ASSERT_TRUE(t.SetString("APARTADO", "A ").ok());
    ASSERT_TRUE(t.SetString("TEXTO", "EMPRESA").ok());
    ASSERT_TRUE(t.SetNumber(10 + 4, amount).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }

  // Five families: 1 finished individually, 2 finished jointly (two
  // declarants, one declaration), 3 not finished, 4 already printed, 6 a
  // second individual one.
  void Office() {
    // Family 1 has ELEDECLAR 'I' and one class-'O' declarant with wages, so it is pending under
    // classes "OS".
    Add(1, 0, {{"ELEDECLAR", "I"}, {"DECLANOM", "UNO"}});
    Add(1, 1, {{"DECLANOM", "UNO"}, {"DECLADNI", "11111111H"}, {"TIPDECLAR", "O"}});
    AddWages(1, 1, 20000);
    // Family 2 is 'C', so its single declaration comes from the family record and is numbered 0.
    Add(2, 0, {{"ELEDECLAR", "C"}, {"CONYUCLA", "+"}, {"DECLANOM", "DOS"}, {"TIPDECLAR", "O"}});
    Add(2, 1, {{"DECLANOM", "DOS"}, {"TIPDECLAR", "O"}});
    Add(2, 2, {{"DECLANOM", "DOS B"}, {"TIPDECLAR", "O"}});
    Add(3, 0, {{"ELEDECLAR", " "}});
    Add(3, 1, {{"TIPDECLAR", "O"}});
    Add(4, 0, {{"ELEDECLAR", "I"}});
    // Declarant 4/1 is printed already ("+ "), so a batch skips it but the direct path writes it
    // again.
    Add(4, 1, {{"TIPDECLAR", "O"}, {"RENIMPRES", "+ "}});
    Add(6, 0, {{"ELEDECLAR", "I"}});
    Add(6, 1, {{"TIPDECLAR", "O"}, {"DECLANOM", "SEIS"}});
  }

  // One RENTA17 asset line with key, text and value, used by the wealth-tax families.
  void AddAsset(int family, int d, const char* key, const char* text, double value) {
    store::Table& t = office_.RENTA17();
    ASSERT_TRUE(store::ADDREC(t));
    ASSERT_TRUE(t.SetNumber("RENTANUM", family).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", d).ok());
    ASSERT_TRUE(t.SetString("CLAVE", key).ok());
    ASSERT_TRUE(t.SetString("TEXTO", text).ok());
    ASSERT_TRUE(t.SetNumber("VALOR", value).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }

  // Wealth-tax returns: 11 finished (one declarant), 12 a finished couple
  // whose first declarant was printed already, 13 computed but not
  // finished ("  ").
  void WealthOffice() {
    // Family 11's record says "- ", so it counts as finished.
    Add(11, 0, {{"PATIMPRES", "- "}, {"DECLANOM", "ONCE"}});
    Add(11, 1, {{"PATIMPRES", "- "}, {"DECLANOM", "ONCE"}, {"DECLADNI", "11111111H"}});
    AddAsset(11, 1, "D ", "CUENTA CORRIENTE", 2500000);
    Add(12, 0, {{"PATIMPRES", "- "}, {"CONYUCLA", "+"}, {"DECLANOM", "DOCE"}});
    // Declarant 12/1 already starts with '+', so only 12/2 is pending in a batch.
    Add(12, 1, {{"PATIMPRES", "+ "}, {"DECLANOM", "DOCE"}});
    Add(12, 2, {{"PATIMPRES", "- "}, {"DECLANOM", "DOCE B"}});
    AddAsset(12, 0, "A ", "UH1234567AB0001N0001ABCALLE REAL 5", 200000);
    // Family 13's record is blank, so the family is not finished despite its declarant's "- ".
    Add(13, 0, {{"PATIMPRES", "  "}});
    Add(13, 1, {{"PATIMPRES", "- "}});
  }

  void ExpectValidPat(const std::string& path) {
    // Asserts that the file exists, then adds one failure for each problem the form-714 validator
    // reports.
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    for (const auto& e : testing::ValidatePat(ReadFile(path), testing::Form714Layout()))
      ADD_FAILURE() << path << ": " << e;
  }

  PrepareOptions Options() {
    // Only the office directory is set; the other options keep their defaults, so there is no
    // separate base, nothing is deleted, and the signing date is today.
    PrepareOptions o;
    o.office_dir = dir_;
    return o;
  }

  void ExpectValidFile(const std::string& path) {
    // Adds one failure for each problem the form-100 validator reports on the file's bytes.
    for (const auto& e : testing::ValidateRen(ReadFile(path), testing::Form100Layout()))
      ADD_FAILURE() << path << ": " << e;
  }

  std::string dir_;
  store::Office office_;
};

TEST_F(BatchTest, QuantityBelowTheCountWritesAndMarksTheFirstOnly) {
  Office();
  store::FamilyLocks locks;
  BatchSelection sel;
  // Range 0 to 999 with classes "OS" selects families 1, 2 and 6. Family 3 is unfinished and
  // family 4's only declaration is printed.
  ASSERT_TRUE(SelectFamilies(office_.LISTA17(), locks, 0, 999, "OS", &sel).ok());
  ASSERT_EQ(sel.families, (std::vector<int>{1, 2, 6}));
  ASSERT_EQ(sel.pending.size(), 3u);  // the joint family counts once
  // Pending follows family order: 1/1, 2/0, 6/1.
  EXPECT_EQ(sel.pending[1].declarant, 0);
  EXPECT_EQ(sel.pending[0].label, "001/1.- UNO");
  // Selected families carry the batch mark.
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  // While selected, the family record shows the batch mark as CARACTER "I"; an unselected family
  // has none.
  EXPECT_EQ(FindRecord(recs, 2, 0)->field.at("CARACTER"), "I");
  EXPECT_EQ(FindRecord(recs, 3, 0)->field.at("CARACTER"), "");

  PrepareReport report;
  // Quantity 2 of 3, so only the first two declarations are written and listed.
  ASSERT_TRUE(PrepareFiles(office_.LISTA17(), office_.RENTA17(), sel, 2, Options(), &report).ok());
  EXPECT_TRUE(report.failures.empty());
  const std::string aeat = dir_ + "/AEAT/100/";
  EXPECT_TRUE(std::filesystem::exists(aeat + "100001_1.REN"));
  EXPECT_TRUE(std::filesystem::exists(aeat + "100002_0.REN"));
  EXPECT_FALSE(std::filesystem::exists(aeat + "100006_1.REN"));
  ExpectValidFile(aeat + "100001_1.REN");
  ExpectValidFile(aeat + "100002_0.REN");
  auto list = ReadTable(dir_, "INTERREN.DBF");
  ASSERT_EQ(list.size(), 2u);
  // The list holds office-relative paths written with backslashes.
  EXPECT_EQ(list[0].field.at("TEXTO"), "\\AEAT\\100\\100001_1.REN");

  // Marking with class gives "+O" to both written declarations. 6/1 was never written and stays
  // blank, yet every family's batch mark is cleared.
  ASSERT_TRUE(MarkAndRelease(office_.LISTA17(), locks, sel, true, true).ok());
  recs = ReadTable(dir_, "LISTA17.DBF");
  EXPECT_EQ(FindRecord(recs, 1, 1)->field.at("RENIMPRES"), "+O");
  EXPECT_EQ(FindRecord(recs, 2, 0)->field.at("RENIMPRES"), "+O");
  EXPECT_EQ(FindRecord(recs, 6, 1)->field.at("RENIMPRES"), "");  // beyond the quantity
  for (int f : {1, 2, 6}) EXPECT_EQ(FindRecord(recs, f, 0)->field.at("CARACTER"), "") << f;
}

TEST_F(BatchTest, MarkingAnsweredNoAndNothingPrepared) {
  Office();
  store::FamilyLocks locks;
  BatchSelection sel;
  ASSERT_TRUE(SelectFamilies(office_.LISTA17(), locks, 1, 1, "OS", &sel).ok());
  PrepareReport report;
  ASSERT_TRUE(PrepareFiles(office_.LISTA17(), office_.RENTA17(), sel, 1, Options(), &report).ok());
  // Marking refused: the written declaration gets the default not_marked "- ", which the test
  // reads back as "-".
  ASSERT_TRUE(MarkAndRelease(office_.LISTA17(), locks, sel, false, false).ok());
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  EXPECT_EQ(FindRecord(recs, 1, 1)->field.at("RENIMPRES"), "-");

  // A quantity of 0 (or "-" at the confirmation) prepares nothing: no
  // return is marked and the selection marks go.
  ASSERT_TRUE(SelectFamilies(office_.LISTA17(), locks, 6, 6, "OS", &sel).ok());
  ASSERT_TRUE(PrepareFiles(office_.LISTA17(), office_.RENTA17(), sel, 0, Options(), &report).ok());
  ASSERT_TRUE(MarkAndRelease(office_.LISTA17(), locks, sel, true, false).ok());
  recs = ReadTable(dir_, "LISTA17.DBF");
  EXPECT_EQ(FindRecord(recs, 6, 1)->field.at("RENIMPRES"), "");
  EXPECT_EQ(FindRecord(recs, 6, 0)->field.at("CARACTER"), "");
}

TEST_F(BatchTest, AFileThatCannotBeWrittenIsReportedByNameAndNotMarked) {
  Office();
  // A plain file where the base directory should be makes every write fail.
  std::ofstream(dir_ + "/blocker") << "not a directory";
  PrepareOptions o = Options();
  o.aeat_base = dir_ + "/blocker";
  store::FamilyLocks locks;
  BatchSelection sel;
  ASSERT_TRUE(SelectFamilies(office_.LISTA17(), locks, 1, 2, "OS", &sel).ok());
  PrepareReport report;
  ASSERT_TRUE(PrepareFiles(office_.LISTA17(), office_.RENTA17(), sel, 2, o, &report).ok());
  // Both declarations fail, and each failure names its own file.
  ASSERT_EQ(report.failures.size(), 2u);
  EXPECT_NE(report.failures[0].Texto().find("100001_1.REN"), std::string::npos)
      << report.failures[0].Texto();
  ASSERT_TRUE(MarkAndRelease(office_.LISTA17(), locks, sel, true, false).ok());
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  // Nothing was written, so nothing is marked, but the batch marks of families 1 and 2 are still
  // cleared.
  EXPECT_EQ(FindRecord(recs, 1, 1)->field.at("RENIMPRES"), "");
  EXPECT_EQ(FindRecord(recs, 2, 0)->field.at("RENIMPRES"), "");
  EXPECT_EQ(FindRecord(recs, 1, 0)->field.at("CARACTER"), "");
}

// The module lines of page 07 are named from the office's RENTABLA; a
// table that is not one stops the batch before any file, naming it.
TEST_F(BatchTest, ModuleNamesComeFromTheOfficeTable) {
  Office();
  {
    // A module line for declarant 1/1 with module 722, which the rewritten RENTABLA names.
    store::Table& t = office_.RENTA17();
    ASSERT_TRUE(store::ADDREC(t));
    ASSERT_TRUE(t.SetNumber("RENTANUM", 1).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", 1).ok());
    ASSERT_TRUE(t.SetNumber("ELEMENTO", 2).ok());
    ASSERT_TRUE(t.SetString("APARTADO", "D4").ok());
    ASSERT_TRUE(t.SetString("TEXTO", "TRANSPORTE                 722.").ok());
    ASSERT_TRUE(t.SetNumber("VALOR1", 2).ok());
    ASSERT_TRUE(t.SetNumber("VALOR11", 6000).ok());
    ASSERT_TRUE(t.SetNumber("VALOR22", 6000).ok());
    ASSERT_TRUE(t.SetNumber("VALOR30", 6000).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }
  // The office's own open of RENTABLA is closed before the file is rewritten and reopened
  // afterwards.
  ASSERT_TRUE(office_.CloseSlot(store::kSlotRentabla).ok());
  ASSERT_TRUE(store::WriteRentabla(store::Env::Default(), dir_ + "/RENTABLA.DBF",
                                   "722\tTransporte\t15000.00\tPers.asalariado\t3000.00\n", "")
                  .ok());
  ASSERT_TRUE(office_.ReopenSlot(store::kSlotRentabla).ok());
  store::FamilyLocks locks;
  BatchSelection sel;
  ASSERT_TRUE(SelectFamilies(office_.LISTA17(), locks, 1, 1, "OS", &sel).ok());
  PrepareReport report;
  ASSERT_TRUE(PrepareFiles(office_.LISTA17(), office_.RENTA17(), sel, 1, Options(), &report).ok());
  const std::string path = dir_ + "/AEAT/100/100001_1.REN";
  ExpectValidFile(path);
  const std::string file = ReadFile(path);
  const std::size_t page07 = file.find("<T10007000>");
  ASSERT_NE(page07, std::string::npos);
  // The table's "Pers.asalariado" appears upper-cased, with the full stop turned into a blank and
  // padding to 24 characters.
  EXPECT_EQ(file.substr(page07 + 20, 24), "PERS ASALARIADO         ");
  // Clears family 1's batch mark before the selections below.
  ASSERT_TRUE(MarkAndRelease(office_.LISTA17(), locks, sel, false, false).ok());

  // Not a table at all, and a table of other fields.
  const std::function<void()> foreign[] = {
      [this] { std::ofstream(dir_ + "/RENTABLA.DBF", std::ios::trunc) << "no es una tabla"; },
      [this] {
        std::filesystem::remove(dir_ + "/RENTABLA.DBF");
        ASSERT_TRUE(store::WriteEmptyTable(store::Env::Default(), dir_ + "/RENTABLA.DBF",
                                           store::RentextoLayout())
                        .ok());
      },
  };
  // Each case first removes the file written above, so its absence afterwards shows the batch
  // stopped before writing.
  for (const auto& make : foreign) {
    std::filesystem::remove(path);
    make();
    BatchSelection again;
    ASSERT_TRUE(SelectFamilies(office_.LISTA17(), locks, 1, 1, "OS", &again).ok());
    const store::Status s =
        PrepareFiles(office_.LISTA17(), office_.RENTA17(), again, 1, Options(), &report);
    // PrepareFiles fails as a whole, and its text names RENTABLA.DBF.
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.Texto().find("RENTABLA.DBF"), std::string::npos) << s.Texto();
    EXPECT_FALSE(std::filesystem::exists(path));
    // The marks are cleared even after the failed preparation.
    ASSERT_TRUE(MarkAndRelease(office_.LISTA17(), locks, again, false, false).ok());
  }
}

TEST_F(BatchTest, EarlierFilesDeletedOnlyWhenTheyAreOurs) {
  Office();
  const std::string aeat = dir_ + "/AEAT/100";
  std::filesystem::create_directories(aeat);
  std::ofstream(aeat + "/100009_1.REN") << "old";
  std::ofstream(aeat + "/NOTAS.TXT") << "keep";
  std::ofstream(dir_ + "/SECRETO.DBF") << "keep";
  {
    std::unique_ptr<FileList> list;
    ASSERT_TRUE(FileList::Open(store::Env::Default(), dir_, kIncomeTaxFile, &list).ok());
    // The list gets an official income-tax name, another file of the same directory, a path
    // leading out of it, and a wealth-tax name.
    ASSERT_TRUE(list->Append("100009_1.REN").ok());
    ASSERT_TRUE(list->Append("NOTAS.TXT").ok());
    ASSERT_TRUE(list->Append("../SECRETO.DBF").ok());
    ASSERT_TRUE(list->Append("714009_1.PAT").ok());  // another kind's name
  }
  PrepareOptions o = Options();
  o.delete_earlier = true;
  store::FamilyLocks locks;
  BatchSelection sel;
  ASSERT_TRUE(SelectFamilies(office_.LISTA17(), locks, 1, 1, "OS", &sel).ok());
  PrepareReport report;
  ASSERT_TRUE(PrepareFiles(office_.LISTA17(), office_.RENTA17(), sel, 1, o, &report).ok());
  ASSERT_TRUE(MarkAndRelease(office_.LISTA17(), locks, sel, true, false).ok());
  // Only the official income-tax name is deleted; the other three are refused and their files
  // kept.
  EXPECT_EQ(report.deleted, (std::vector<std::string>{"100009_1.REN"}));
  // Refused names come back as the list holds them, so the long path appears cut short.
  EXPECT_EQ(report.refused,
            (std::vector<std::string>{"NOTAS.TXT", "../SECRETO.D", "714009_1.PAT"}));
  EXPECT_FALSE(std::filesystem::exists(aeat + "/100009_1.REN"));
  EXPECT_TRUE(std::filesystem::exists(aeat + "/NOTAS.TXT"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/SECRETO.DBF"));
  auto list = ReadTable(dir_, "INTERREN.DBF");
  ASSERT_EQ(list.size(), 1u);  // emptied, then this run's file
}

TEST(OfficialNames, OnlyOurOwnNames) {
  // Accepted names are six digits, an underscore, one digit and an upper-case .REN or .PAT. The
  // rejected ones cover a wrong extension, five digits, lower case, a path, two declarant digits,
  // model 200, a trailing blank and an empty name.
  for (const char* ok : {"100001_1.REN", "714998_0.PAT", "100000_9.REN"})
    EXPECT_TRUE(IsOfficialFileName(ok)) << ok;
  for (const char* bad : {"100001_1.PAT1", "10001_1.REN", "100001_1.ren", "../100001_1.REN",
                          "100001_12.REN", "200001_1.REN", "100001_1.REN ", ""})
    EXPECT_FALSE(IsOfficialFileName(bad)) << bad;
}

// A child process holding something until the parent says so: it writes
// one byte when it holds, and lets go when the parent closes its pipe.
struct Holder {
  pid_t pid = -1;
  int to_child = -1;
  template <typename F>
  static Holder Start(F hold) {
    // `up` carries the child's one "holding" byte to the parent. `down` stays open from parent to
    // child until Finish closes it.
    int up[2], down[2];
    EXPECT_EQ(::pipe(up), 0);
    EXPECT_EQ(::pipe(down), 0);
    Holder h;
    h.pid = ::fork();
    // In the child, `hold` takes what it must hold, then calls the callback, which signals and
    // blocks until the parent closes its end of `down`. _exit leaves without running the atexit
    // handlers or flushing the stdio buffers inherited across the fork.
    if (h.pid == 0) {
      ::close(up[0]);
      ::close(down[1]);
      hold([&] {
        char c = 'h';
        (void)!::write(up[1], &c, 1);
        (void)!::read(down[0], &c, 1);  // until the parent closes
      });
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    char c = 0;
    // Start returns only once the child holds. The parent has closed its copy of up[1], so a child
    // that exits early, for example with code 3 or 4, makes this read return 0 instead of hanging.
    EXPECT_EQ(::read(up[0], &c, 1), 1);  // it holds now
    ::close(up[0]);
    h.to_child = down[1];
    return h;
  }
  // Closing `to_child` ends the child's blocking read, so it lets go and exits. The raw wait
  // status is 0 only for a normal exit with code 0.
  int Finish() {
    ::close(to_child);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
};

// Another station, a process of its own, holding family `family` reserved
// until Finish().
Holder StationHolding(const std::string& dir, int family) {
  // The child opens the office itself and reserves `family` with the station mark. Exit code 3
  // means a failed open and 4 a failed reservation.
  return Holder::Start([dir, family](auto held) {
    store::Office o;
    if (!o.Open(store::Env::Default(), dir).ok()) ::_exit(3);
    store::FamilyLocks locks;
    store::ReserveOutcome outcome;
    if (!store::ReserveFamily(o.LISTA17(), locks, family, store::kStationMark, 5, &outcome).ok())
      ::_exit(4);
    held();
    store::ReleaseFamily(o.LISTA17(), locks, family, 5);
  });
}

TEST_F(BatchTest, TwoStationsStartingABatchOneIsRefused) {
  const std::string dir = dir_;
  Holder other = Holder::Start([dir](auto held) {
    std::unique_ptr<PrintSemaphore> sem;
    if (!PrintSemaphore::Take(store::Env::Default(), dir, &sem).ok()) ::_exit(3);
    held();
  });
  std::unique_ptr<PrintSemaphore> mine;
  // While the child holds the semaphore, this station's single attempt is Locked. Once the child
  // has finished and dropped its semaphore, the same attempt succeeds.
  EXPECT_TRUE(PrintSemaphore::Take(store::Env::Default(), dir_, &mine).IsLocked());
  EXPECT_EQ(other.Finish(), 0);
  EXPECT_TRUE(PrintSemaphore::Take(store::Env::Default(), dir_, &mine).ok());
}

TEST_F(BatchTest, AFamilyInUseIsSkippedAndNamed) {
  Office();
  (void)office_.Close();
  const std::string dir = dir_;
  Holder station = StationHolding(dir, 1);
  ASSERT_TRUE(office_.Open(store::Env::Default(), dir_).ok());
  store::FamilyLocks locks;
  BatchSelection sel;
  ASSERT_TRUE(SelectFamilies(office_.LISTA17(), locks, 0, 999, "OS", &sel).ok());
  // Family 1 is finished and pending but reserved elsewhere, so it is listed as in use and not
  // selected.
  EXPECT_EQ(sel.in_use, (std::vector<int>{1}));
  EXPECT_EQ(sel.families, (std::vector<int>{2, 6}));
  ASSERT_TRUE(MarkAndRelease(office_.LISTA17(), locks, sel, false, false).ok());
  EXPECT_EQ(station.Finish(), 0);
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  EXPECT_EQ(FindRecord(recs, 1, 0)->field.at("CARACTER"), "");  // the station gave it back
}

}  // namespace
}  // namespace libratex::official

namespace libratex::official {
namespace {

// The print menu on a headless screen, on the office of BatchTest.
class PrintMenuTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    Office();
    // Every menu test starts on the Office() families with a fresh station.
    station_ = std::make_unique<entry::testing::Station>(dir_);
  }
  void TearDown() override {
    station_.reset();
    BatchTest::TearDown();
  }
  // Runs the print menu on `keys`; the screen when the keys ran out.
  std::string Run(std::string_view keys) {
    // The menu runs until it returns, giving an empty string, or until the scripted keys run out,
    // giving the screen at that moment.
    entry::Program& p = station_->Start(keys);
    try {
      ENTRAIMP(p);
    } catch (const console::ScriptExhausted& e) {
      return e.screen();
    }
    return {};
  }
  std::unique_ptr<entry::testing::Station> station_;
};

TEST_F(PrintMenuTest, OnlyEntrySixIsTaken) {
  // Keys 1 to 8 except 6 are each refused with a bell, then "-" leaves the menu; a normal end
  // gives an empty string.
  std::string left = Run("1234578-");
  EXPECT_EQ(left, "");
  EXPECT_GE(station_->Bells(), 7);
  EXPECT_NE(station_->Screen().find("[6] Preparar Declaraciones para Internet"), std::string::npos);
  EXPECT_NE(station_->Screen().find("Desactivada"), std::string::npos);
}

TEST_F(PrintMenuTest, QuantityBelowTheCountMarkingAnsweredNo) {
  // Range 0-999, quantity 1 of 3, keep the earlier files, start, marking No.
  std::string left = Run("6<Enter><Enter>1<Enter><Enter><Enter>--");
  EXPECT_EQ(left, "");
  // Quantity 1 writes only 1/1. Marking "No" gives it "-" and leaves 2/0 blank.
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/AEAT/100/100001_1.REN"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/AEAT/100/100002_0.REN"));
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  EXPECT_EQ(FindRecord(recs, 1, 1)->field.at("RENIMPRES"), "-");
  EXPECT_EQ(FindRecord(recs, 2, 0)->field.at("RENIMPRES"), "");
  for (int f : {1, 2, 6}) EXPECT_EQ(FindRecord(recs, f, 0)->field.at("CARACTER"), "") << f;
}

TEST_F(PrintMenuTest, MinusAtTheConfirmationOffersNoMarking) {
  // "-" at the start confirmation leaves the batch before anything is prepared.
  std::string left = Run("6<Enter><Enter><Enter><Enter>-");
  // Back at the menu prompt: no marking question came.
  EXPECT_NE(left.find("OPCION"), std::string::npos) << left;
  EXPECT_EQ(left.find("MARCAR"), std::string::npos) << left;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/AEAT/100/100001_1.REN"));
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  for (int f : {1, 2, 6}) EXPECT_EQ(FindRecord(recs, f, 0)->field.at("CARACTER"), "") << f;
}

TEST_F(PrintMenuTest, QuantityZeroClearsTheSelectionMarks) {
  // Quantity 0 prepares nothing, 1/1 stays unmarked, and the marks of the selected families are
  // still cleared.
  std::string left = Run("6<Enter><Enter>0<Enter><Enter><Enter>");
  EXPECT_NE(left.find("OPCION"), std::string::npos) << left;
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  for (int f : {1, 2, 6}) EXPECT_EQ(FindRecord(recs, f, 0)->field.at("CARACTER"), "") << f;
  EXPECT_EQ(FindRecord(recs, 1, 1)->field.at("RENIMPRES"), "");
}

TEST_F(PrintMenuTest, AnotherStationPrintingRefusesTheBatch) {
  const std::string dir = dir_;
  // While a child holds the print semaphore, entry 6 stops with a message and the child still
  // exits cleanly.
  Holder other = Holder::Start([dir](auto held) {
    std::unique_ptr<PrintSemaphore> sem;
    if (!PrintSemaphore::Take(store::Env::Default(), dir, &sem).ok()) ::_exit(3);
    held();
  });
  std::string left = Run("6");
  EXPECT_NE(left.find("HAY OTRO USUARIO IMPRIMIENDO RENTAS CONTINUAS"), std::string::npos) << left;
  EXPECT_EQ(other.Finish(), 0);
}

}  // namespace
}  // namespace libratex::official

namespace libratex::official {
namespace {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// libratex-tool with `args`, its output and errors collected whole.
ToolRun RunTool(const std::string& dir, const std::string& args) {
  const std::string err_path = dir + "/tool.err";
  // stderr goes to a file, so the pipe carries stdout alone.
  const std::string cmd =
      std::string(LIBRATEX_BINARY_DIR) + "/libratex-tool " + args + " 2>" + err_path;
  ToolRun r;
  FILE* pipe = ::popen(cmd.c_str(), "r");
  // A failed popen leaves status -1 and no output.
  if (pipe == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int status = ::pclose(pipe);
  // The status is also -1 when the tool did not exit normally.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadFile(err_path);
  return r;
}

TEST_F(BatchTest, ToolWritesOneLinePerFileAndNamesTheFamilyInUse) {
  Office();
  (void)office_.Close();
  const std::string dir = dir_;
  // Family 2 is held by another station during the whole run.
  Holder station = StationHolding(dir, 2);
  ToolRun r = RunTool(dir_, "ficheros " + dir_ + " 0 999");
  EXPECT_EQ(station.Finish(), 0);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string aeat = dir_ + "/AEAT/100/";
  // One output line per file written, in pending order; family 2's joint file is absent.
  EXPECT_EQ(r.out, aeat + "100001_1.REN\n" + aeat + "100006_1.REN\n");
  EXPECT_NE(r.err.find("familia 2 en uso"), std::string::npos) << r.err;
  ExpectValidFile(aeat + "100001_1.REN");
  ExpectValidFile(aeat + "100006_1.REN");
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  // The tool marks what it wrote. Family 2 stays unmarked, and every batch mark is cleared.
  EXPECT_EQ(FindRecord(recs, 1, 1)->field.at("RENIMPRES"), "+");
  EXPECT_EQ(FindRecord(recs, 2, 0)->field.at("RENIMPRES"), "");
  for (int f : {1, 2, 6}) EXPECT_EQ(FindRecord(recs, f, 0)->field.at("CARACTER"), "") << f;

  // Marked as printed: a second run has nothing left to write.
  r = RunTool(dir_, "ficheros " + dir_ + " 1 1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // A range whose start passes its end exits with 1; a missing range exits with 2.
  EXPECT_EQ(RunTool(dir_, "ficheros " + dir_ + " 5 1").status, 1);
  EXPECT_EQ(RunTool(dir_, "ficheros " + dir_).status, 2);
}

}  // namespace
}  // namespace libratex::official

namespace libratex::official {
namespace {

class DirectTest : public PrintMenuTest {
 protected:
  std::string RunDirect(int family, std::string_view keys) {
    entry::Program& p = station_->Start(keys);
    // Sets the session's current family before the direct preparation runs.
    p.session.family.MNUMERO = family;
    try {
      IMPRDIRE(p);
    } catch (const console::ScriptExhausted& e) {
      return e.screen();
    }
    return {};
  }
};

TEST_F(DirectTest, UnfinishedReturnsAreRefused) {
  // Family 3 has a blank ELEDECLAR, so the direct path refuses it.
  std::string left = RunDirect(3, "1");
  EXPECT_NE(left.find("RENTA SIN ACABAR"), std::string::npos) << left;
}

TEST_F(DirectTest, PreparesEveryDeclarationAndMarksWithBlanksOnNo) {
  // Family 4 was printed already: the direct path writes it again.
  std::string left = RunDirect(4, "1<Enter>-");
  EXPECT_NE(left.find("DECLARACION"), std::string::npos) << left;
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/AEAT/100/100004_1.REN"));
  ExpectValidFile(dir_ + "/AEAT/100/100004_1.REN");
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  // Marking "No" in the direct path replaces the earlier "+ " with blanks.
  EXPECT_EQ(FindRecord(recs, 4, 1)->field.at("RENIMPRES"), "");
  left = RunDirect(2, "1<Enter><Enter>-");
  recs = ReadTable(dir_, "LISTA17.DBF");
  // With the marking accepted, the joint declaration 2/0 gets "+".
  EXPECT_EQ(FindRecord(recs, 2, 0)->field.at("RENIMPRES"), "+");
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/AEAT/100/100002_0.REN"));
}

}  // namespace
}  // namespace libratex::official

namespace libratex::official {
namespace {

TEST_F(BatchTest, WealthBatchWritesTheFinishedDeclarantsAndMarksThem) {
  WealthOffice();
  store::FamilyLocks locks;
  BatchSelection sel;
  // Classes "OS" play no part for wealth-tax files.
  ASSERT_TRUE(SelectFamilies(office_.LISTA17(), locks, 0, 999, "OS", &sel, kWealthTaxFile).ok());
  EXPECT_EQ(sel.families, (std::vector<int>{11, 12}));
  ASSERT_EQ(sel.pending.size(), 2u);
  EXPECT_EQ(sel.pending[1].family, 12);
  EXPECT_EQ(sel.pending[1].declarant, 2);  // declarant 1 was printed
  PrepareReport report;
  ASSERT_TRUE(PrepareFiles(office_.LISTA17(), office_.RENTA17(), sel, 2, Options(), &report).ok());
  EXPECT_TRUE(report.failures.empty());
  const std::string aeat = dir_ + "/AEAT/714/";
  ExpectValidPat(aeat + "714011_1.PAT");
  ExpectValidPat(aeat + "714012_2.PAT");
  // 12/1 was printed already, so no file is written for it.
  EXPECT_FALSE(std::filesystem::exists(aeat + "714012_1.PAT"));
  // The list was closed with the run: another open of it is exclusive.
  std::unique_ptr<FileList> again;
  // Opening the list again succeeds because PrepareFiles closed it.
  EXPECT_TRUE(FileList::Open(store::Env::Default(), dir_, kWealthTaxFile, &again).ok());
  again.reset();
  auto list = ReadTable(dir_, "INTERPAT.DBF");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].field.at("TEXTO"), "\\AEAT\\714\\714011_1.PAT");

  ASSERT_TRUE(MarkAndRelease(office_.LISTA17(), locks, sel, true, true).ok());
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  // With class, wealth declarations get "++"; 12/1 keeps its earlier mark.
  EXPECT_EQ(FindRecord(recs, 11, 1)->field.at("PATIMPRES"), "++");
  EXPECT_EQ(FindRecord(recs, 12, 2)->field.at("PATIMPRES"), "++");
  EXPECT_EQ(FindRecord(recs, 12, 1)->field.at("PATIMPRES"), "+");
  EXPECT_EQ(FindRecord(recs, 11, 1)->field.at("RENIMPRES"), "");  // the income mark untouched
  for (int f : {11, 12}) EXPECT_EQ(FindRecord(recs, f, 0)->field.at("CARACTER"), "") << f;
}

TEST_F(BatchTest, ToolWealthFilesSkipTheFamilyInUse) {
  WealthOffice();
  (void)office_.Close();
  const std::string dir = dir_;
  Holder station = StationHolding(dir, 12);
  // --patrimonio makes the tool write wealth-tax files.
  ToolRun r = RunTool(dir_, "ficheros " + dir_ + " 0 999 --patrimonio");
  EXPECT_EQ(station.Finish(), 0);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string aeat = dir_ + "/AEAT/714/";
  EXPECT_EQ(r.out, aeat + "714011_1.PAT\n");
  EXPECT_NE(r.err.find("familia 12 en uso"), std::string::npos) << r.err;
  ExpectValidPat(aeat + "714011_1.PAT");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/AEAT/100"));  // no income-tax file
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  EXPECT_EQ(FindRecord(recs, 11, 1)->field.at("PATIMPRES"), "+");
  // 12/2 keeps "-" because its family was held for the whole run.
  EXPECT_EQ(FindRecord(recs, 12, 2)->field.at("PATIMPRES"), "-");
  // The family is free again: a second run writes it, and only it.
  r = RunTool(dir_, "ficheros " + dir_ + " 0 999 --patrimonio");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, aeat + "714012_2.PAT\n");
}

TEST_F(DirectTest, WealthFilesOfTheFamilyPreparedAndMarked) {
  WealthOffice();
  // Family 13's record has a blank PATIMPRES, so the wealth-tax direct path refuses it.
  std::string left = RunDirect(13, "2");
  EXPECT_NE(left.find("PATRIMONIO SIN ACABAR"), std::string::npos) << left;
  // Family 12: both declarants, the printed one too; marking answered No.
  left = RunDirect(12, "2<Enter>-");
  EXPECT_NE(left.find("DECLARACION"), std::string::npos) << left;
  ExpectValidPat(dir_ + "/AEAT/714/714012_1.PAT");
  ExpectValidPat(dir_ + "/AEAT/714/714012_2.PAT");
  auto recs = ReadTable(dir_, "LISTA17.DBF");
  // Marking "No" gives both declarants "-", the one printed before too.
  EXPECT_EQ(FindRecord(recs, 12, 1)->field.at("PATIMPRES"), "-");
  EXPECT_EQ(FindRecord(recs, 12, 2)->field.at("PATIMPRES"), "-");
  // Family 11 marked: "+" and the blank setting.
  left = RunDirect(11, "2<Enter><Enter>");
  recs = ReadTable(dir_, "LISTA17.DBF");
  // With the marking accepted, 11/1 gets "+".
  EXPECT_EQ(FindRecord(recs, 11, 1)->field.at("PATIMPRES"), "+");
  // "-" at the preparation writes nothing and asks nothing.
  std::filesystem::remove_all(dir_ + "/AEAT");
  left = RunDirect(11, "2-");
  EXPECT_EQ(left.find("MARCAR"), std::string::npos) << left;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/AEAT/714/714011_1.PAT"));
}

TEST_F(PrintMenuTest, WealthPrintMenuTakesOnlyMinus) {
  // Entries 1 to 6 each ring the bell, and "-" leaves the wealth-tax menu.
  entry::Program& p = station_->Start("123456-");
  std::string left;
  try {
    ENTIMPPA(p);
  } catch (const console::ScriptExhausted& e) {
    left = e.screen();
  }
  EXPECT_EQ(left, "");
  EXPECT_GE(station_->Bells(), 6);
  EXPECT_NE(station_->Screen().find("IMPRIMIR DECLARACIONES DE PATRIMONIO"), std::string::npos);
}

}  // namespace
}  // namespace libratex::official
