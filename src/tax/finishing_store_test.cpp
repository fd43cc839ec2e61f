// The finishing computation on a real office directory: loaded from the
// tables, stored back under record locks, and through `libratex-tool calc`.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/navigation.h"
#include "store/office.h"
#include "store/reservation.h"
#include "tax/finishing.h"
#include "tax/office_fixture.h"
#include "tax/snapshot_loader.h"

namespace libratex::tax {
namespace {

namespace fs = std::filesystem;

class FinishingStoreTest : public testing::OfficeTest {
 protected:
  FinishingStoreTest() : OfficeTest("/tmp/tax_finish_XXXXXX") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OfficeTest::SetUp());
    // The single wage earner of the finishing tests: Madrid, born 1980,
    // salary 30000, social security 1905, withholdings 4000: quota 829.64.
    AddRecord(7, 0, "  ");
    AddRecord(7, 1, "  ");
    store::Table& t = office_.RENTA17();
    ASSERT_TRUE(store::ADDREC(t));
    ASSERT_TRUE(t.SetNumber("RENTANUM", 7).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", 1).ok());
    ASSERT_TRUE(t.SetString("APARTADO", "A ").ok());
    ASSERT_TRUE(t.SetNumber("ELEMENTO", 1).ok());
    ASSERT_TRUE(t.SetString("TEXTO", "EMPRESA").ok());
    ASSERT_TRUE(t.SetNumber("VALOR2", 4000).ok());
    ASSERT_TRUE(t.SetNumber("VALOR4", 30000).ok());
    ASSERT_TRUE(t.SetNumber("VALOR10", 1905).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }
  void AddRecord(int family, int d, const char* caracter) {
    store::Table& t = office_.LISTA17();
    ASSERT_TRUE(store::ADDREC(t));
    ASSERT_TRUE(t.SetNumber("RENTANUM", family).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", d).ok());
    ASSERT_TRUE(t.SetNumber("COMUNIDAD", 12).ok());
    ASSERT_TRUE(t.SetString("CONYUCLA", " ").ok());
    ASSERT_TRUE(t.SetString("DECLANAC", "19800301").ok());
    ASSERT_TRUE(t.SetString("CARACTER", caracter).ok());
    ASSERT_TRUE(t.SetString("RENIMPRES", "+I").ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }

  double Field(int d, const char* name) {
    bool found = false;
    EXPECT_TRUE(store::SeekDeclarant(office_.LISTA17(), 7, d, &found).ok());
    EXPECT_TRUE(found);
    return office_.LISTA17().GetNumber(name);
  }
  std::string Text(int d, const char* name) {
    bool found = false;
    EXPECT_TRUE(store::SeekDeclarant(office_.LISTA17(), 7, d, &found).ok());
    return office_.LISTA17().GetString(name);
  }

  FinishResult Compute() {
    FamilySnapshot family;
    EXPECT_TRUE(LoadFamily(office_.LISTA17(), office_.RENTA17(), 7, &family).ok());
    return FinishIncomeTax(family);
  }
};

TEST_F(FinishingStoreTest, StoresEveryResultFieldOnItsRecord) {
  FinishResult r = Compute();
  ASSERT_TRUE(StoreFinishResults(office_.LISTA17(), r, 1).ok());
  EXPECT_DOUBLE_EQ(Field(1, "CUOTA"), 829.64);
  EXPECT_DOUBLE_EQ(Field(1, "CUOTAREN"), 4829.64);
  EXPECT_DOUBLE_EQ(Field(1, "CUOTALIQ"), 4829.64);
  EXPECT_DOUBLE_EQ(Field(1, "BASEGEN"), 26095);
  EXPECT_DOUBLE_EQ(Field(1, "RETENCION"), 4000);
  EXPECT_DOUBLE_EQ(Field(1, "TIPOMED"), 9.46);
  EXPECT_DOUBLE_EQ(Field(1, "PATGENER"), 26095);
  EXPECT_EQ(Text(1, "OBLDEC"), "+");
  EXPECT_EQ(Text(1, "TIPDECLAR"), "O");
  EXPECT_EQ(Text(1, "RENIMPRES"), "- ");
  // No joint return for a single person: the family record is untouched.
  EXPECT_DOUBLE_EQ(Field(0, "CUOTA"), 0);
  EXPECT_EQ(Text(0, "RENIMPRES"), "+I");
  EXPECT_FALSE(office_.LISTA17().HoldsLock(office_.LISTA17().RecNo()));
}

TEST_F(FinishingStoreTest, ARecordHeldByAnotherStationIsReportedNotSkipped) {
  FinishResult r = Compute();
  std::unique_ptr<store::Table> other;
  ASSERT_TRUE(store::Table::Open(store::Env::Default(), dir_ + "/LISTA17.DBF", {}, &other).ok());
  ASSERT_TRUE(other->OpenIndex(dir_ + "/LISTA17.NDX").ok());
  bool found = false;
  ASSERT_TRUE(store::SeekDeclarant(*other, 7, 1, &found).ok());
  ASSERT_TRUE(found);
  ASSERT_TRUE(other->LockRecord().ok());

  store::Status s = StoreFinishResults(office_.LISTA17(), r, 0.5);
  EXPECT_TRUE(s.IsLocked()) << s.ToString();
  EXPECT_DOUBLE_EQ(Field(1, "CUOTA"), 0);

  ASSERT_TRUE(other->UnlockAll().ok());
  EXPECT_TRUE(StoreFinishResults(office_.LISTA17(), r, 1).ok());
  EXPECT_DOUBLE_EQ(Field(1, "CUOTA"), 829.64);
}

// A store stopped half-way (here by a record held elsewhere; a killed
// station stops the same way, between two records) must not leave the family
// marked finished over a mix of old and new results: it shows as needing
// finishing again until every return is written, then keeps its choice.
TEST_F(FinishingStoreTest, AnInterruptedStoreLeavesTheFamilyToFinishAgain) {
  bool found = false;
  ASSERT_TRUE(store::SeekDeclarant(office_.LISTA17(), 7, 0, &found).ok());
  ASSERT_TRUE(store::RECLOCK(office_.LISTA17(), 1));
  ASSERT_TRUE(office_.LISTA17().SetString("ELEDECLAR", "I").ok());
  ASSERT_TRUE(office_.LISTA17().Flush().ok());
  ASSERT_TRUE(office_.LISTA17().UnlockAll().ok());
  FinishResult r = Compute();
  ASSERT_TRUE(StoreFinishResults(office_.LISTA17(), r, 1).ok());
  EXPECT_EQ(Text(0, "ELEDECLAR"), "I");

  std::unique_ptr<store::Table> other;
  ASSERT_TRUE(store::Table::Open(store::Env::Default(), dir_ + "/LISTA17.DBF", {}, &other).ok());
  ASSERT_TRUE(other->OpenIndex(dir_ + "/LISTA17.NDX").ok());
  ASSERT_TRUE(store::SeekDeclarant(*other, 7, 1, &found).ok());
  ASSERT_TRUE(other->LockRecord().ok());
  EXPECT_TRUE(StoreFinishResults(office_.LISTA17(), r, 0.5).IsLocked());
  EXPECT_EQ(Text(0, "ELEDECLAR"), " ");

  // Storing again completes the results; the choice is the user's to make
  // again at the next finishing.
  ASSERT_TRUE(other->UnlockAll().ok());
  ASSERT_TRUE(StoreFinishResults(office_.LISTA17(), r, 1).ok());
  EXPECT_DOUBLE_EQ(Field(1, "CUOTA"), 829.64);
  EXPECT_EQ(Text(0, "ELEDECLAR"), " ");
}

TEST_F(FinishingStoreTest, AValueThatDoesNotFitChangesNothing) {
  FinishResult r = Compute();
  for (StoredField& f : r.declarations[0].liquidationFields) {
    if (std::string(f.name) == "CUOTA") f.number = 1e15;
  }
  store::Status s = StoreFinishResults(office_.LISTA17(), r, 1);
  EXPECT_TRUE(s.IsOverflow()) << s.ToString();
  EXPECT_EQ(s.field(), "CUOTA");
  // Not even the fields before it were written.
  EXPECT_DOUBLE_EQ(Field(1, "BASEGEN"), 0);
  EXPECT_EQ(Text(1, "RENIMPRES"), "+I");
}

// A family's returns are stored all or none: a value that does not fit in
// the joint return, written last, keeps the declarant's record unchanged too.
TEST_F(FinishingStoreTest, AValueThatDoesNotFitInALaterReturnChangesNoRecord) {
  FinishResult r = Compute();
  ASSERT_EQ(r.declarations.size(), 1u);
  DeclarationResult joint = r.declarations[0];
  joint.DECLANUM = 0;
  joint.joint = true;
  for (StoredField& f : joint.liquidationFields) {
    if (std::string(f.name) == "PATGENER") f.number = -1e15;
  }
  r.declarations.push_back(joint);
  store::Status s = StoreFinishResults(office_.LISTA17(), r, 1);
  EXPECT_TRUE(s.IsOverflow()) << s.ToString();
  EXPECT_EQ(s.field(), "PATGENER");
  EXPECT_DOUBLE_EQ(Field(1, "CUOTA"), 0);
  EXPECT_EQ(Text(1, "RENIMPRES"), "+I");
  EXPECT_EQ(Text(0, "RENIMPRES"), "+I");
}

// Runs the built tool; output in *out.  Skips when it has not been built.
int RunTool(const std::string& args, std::string* out) {
  const std::string tool = std::string(LIBRATEX_BINARY_DIR) + "/libratex-tool";
  if (!fs::exists(tool)) return -1;
  const std::string cmd = "timeout 30 " + tool + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FinishingStoreTest, CalcToolPrintsAndStoresOnlyWhenAsked) {
  ASSERT_TRUE(office_.Close().ok());
  std::string out;
  int rc = RunTool("calc " + dir_ + " 7", &out);
  if (rc == -1) GTEST_SKIP() << "libratex-tool not built";
  ASSERT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("\"declarantes\": \"1\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"conjunta\": false"), std::string::npos) << out;
  EXPECT_NE(out.find("\"CUOTA\": 829.64"), std::string::npos) << out;
  // A_LIQUI element 0 is slot 1: the salary.
  EXPECT_NE(out.find("\"A_LIQUI\": [30000, 0, 0, 0, 1905, 26095, 0,"), std::string::npos) << out;

  ASSERT_TRUE(office_.Open(store::Env::Default(), dir_).ok());
  EXPECT_DOUBLE_EQ(Field(1, "CUOTA"), 0);
  ASSERT_TRUE(office_.Close().ok());

  out.clear();
  ASSERT_EQ(RunTool("calc " + dir_ + " 7 --store", &out), 0) << out;
  ASSERT_TRUE(office_.Open(store::Env::Default(), dir_).ok());
  EXPECT_DOUBLE_EQ(Field(1, "CUOTA"), 829.64);
  // The tool held the family as a station does while it stored, and left
  // it free again.
  bool found = false;
  ASSERT_TRUE(store::SeekFamily(office_.LISTA17(), 7, &found).ok());
  ASSERT_TRUE(found);
  EXPECT_EQ(office_.LISTA17().GetString("CARACTER"), "  ");
  ASSERT_TRUE(office_.Close().ok());

  out.clear();
  EXPECT_EQ(RunTool("calc " + dir_ + " 8", &out), 1);
  EXPECT_NE(out.find("no existe la familia 8"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(RunTool("calc " + dir_ + " 999", &out), 1);
  out.clear();
  EXPECT_EQ(RunTool("calc " + dir_, &out), 2);

  // A damaged table: a clear message and a failure, never a crash.
  fs::resize_file(dir_ + "/LISTA17.DBF", 100);
  out.clear();
  EXPECT_EQ(RunTool("calc " + dir_ + " 7", &out), 1) << out;
  EXPECT_NE(out.find("libratex-tool calc: "), std::string::npos) << out;
}

// The elements of the JSON array `name` of the first return in `json`
// (element 0 is slot 1); empty when it is missing.
std::vector<double> JsonArray(const std::string& json, const std::string& name) {
  std::vector<double> out;
  const std::size_t at = json.find("\"" + name + "\": [");
  if (at == std::string::npos) return out;
  std::size_t pos = json.find('[', at) + 1;
  const std::size_t end = json.find(']', pos);
  while (pos < end) {
    std::size_t used = 0;
    out.push_back(std::stod(json.substr(pos, end - pos), &used));
    pos += used;
    while (pos < end && (json[pos] == ',' || json[pos] == ' ')) ++pos;
  }
  return out;
}

// The deduction vectors travel whole, slot 1 first: the entered M5 amount
// beside the part of it the quota allows, and the donation's base.
TEST_F(FinishingStoreTest, CalcPrintsTheDeductionVectors) {
  // Family 9: the wage earner of family 7 (full quota 4829.64) with a
  // donation of 100 (OD col 12, A_OD_BASE 12) and a Canary investment of
  // 10000 (M5 col 1, A_DED_SDO/A_DED_APL 71), which may take 60 % of the
  // full quota: 4829.64 x 0.60 = 2897.784 -> 2897.78.
  AddRecord(9, 0, "  ");
  AddRecord(9, 1, "  ");
  store::Table& t = office_.RENTA17();
  auto element = [&](const char* section, std::vector<std::pair<int, double>> cols) {
    ASSERT_TRUE(store::ADDREC(t));
    ASSERT_TRUE(t.SetNumber("RENTANUM", 9).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", 1).ok());
    ASSERT_TRUE(t.SetString("APARTADO", section).ok());
    ASSERT_TRUE(t.SetNumber("ELEMENTO", 1).ok());
    for (const auto& [col, value] : cols) {
      ASSERT_TRUE(t.SetNumber("VALOR" + std::to_string(col), value).ok());
    }
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  };
  element("A ", {{2, 4000}, {4, 30000}, {10, 1905}});
  element("OD", {{12, 100}});
  element("M5", {{1, 10000}});
  ASSERT_TRUE(office_.Close().ok());
  std::string out;
  const int rc = RunTool("calc " + dir_ + " 9", &out);
  if (rc == -1) GTEST_SKIP() << "libratex-tool not built";
  ASSERT_EQ(rc, 0) << out;
  const std::vector<double> sdo = JsonArray(out, "A_DED_SDO");
  const std::vector<double> apl = JsonArray(out, "A_DED_APL");
  const std::vector<double> od = JsonArray(out, "A_OD_BASE");
  ASSERT_EQ(sdo.size(), 81u) << out;
  ASSERT_EQ(apl.size(), 81u) << out;
  ASSERT_EQ(od.size(), 45u) << out;
  for (int slot = 1; slot <= 81; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_DOUBLE_EQ(sdo[slot - 1], slot == 71 ? 10000 : 0);
    EXPECT_DOUBLE_EQ(apl[slot - 1], slot == 71 ? 2897.78 : 0);
  }
  for (int slot = 1; slot <= 45; ++slot) {
    EXPECT_DOUBLE_EQ(od[slot - 1], slot == 12 ? 100 : 0) << "slot " << slot;
  }
  EXPECT_EQ(JsonArray(out, "A_LIQUI").size(), 238u);
}

// calc --store takes the family as a station does: refused while a live
// station holds it, a stale reservation taken over with a notice, and the
// wealth-tax print mark in the second character kept throughout.
TEST_F(FinishingStoreTest, CalcStoresUnlessALiveStationHoldsTheFamily) {
  struct Case {
    const char* what;
    std::string mark;  // CARACTER before
    bool live;         // a station (this process) holds the family
    int rc;
    std::string said;   // in the tool's output
    std::string after;  // CARACTER after
    double cuota;
  };
  const std::vector<Case> cases = {
      {"live", "  ", true, 1, "en uso en otro puesto", "R ", 0},
      {"stale", "RP", false, 0, "reserva de un puesto que ya no trabaja: liberada", " P", 829.64},
      {"free", " P", false, 0, "\"CUOTA\": 829.64", " P", 829.64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::Table& t = office_.LISTA17();
    bool found = false;
    ASSERT_TRUE(store::SeekFamily(t, 7, &found).ok() && found);
    ASSERT_TRUE(store::RECLOCK(t, 1));
    ASSERT_TRUE(t.SetString("CARACTER", c.mark).ok());
    ASSERT_TRUE(t.UnlockAll().ok());
    ASSERT_TRUE(store::SeekDeclarant(t, 7, 1, &found).ok() && found);
    ASSERT_TRUE(store::RECLOCK(t, 1));
    ASSERT_TRUE(t.SetNumber("CUOTA", 0).ok());
    ASSERT_TRUE(t.UnlockAll().ok());
    store::Office station;
    if (c.live) {
      ASSERT_TRUE(station.Open(store::Env::Default(), dir_).ok());
      store::ReserveOutcome got;
      ASSERT_TRUE(store::ReserveFamily(station.LISTA17(), station.family_locks(), 7,
                                       store::kStationMark, store::kOneAttempt, &got)
                      .ok());
      ASSERT_EQ(got, store::ReserveOutcome::kReserved);
    }
    ASSERT_TRUE(office_.Close().ok());
    std::string out;
    int rc = RunTool("calc " + dir_ + " 7 --store", &out);
    if (rc == -1) GTEST_SKIP() << "libratex-tool not built";
    EXPECT_EQ(rc, c.rc) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    ASSERT_TRUE(office_.Open(store::Env::Default(), dir_).ok());
    EXPECT_DOUBLE_EQ(Field(1, "CUOTA"), c.cuota);
    EXPECT_EQ(Text(0, "CARACTER"), c.after);
  }
}

// liberar frees a family only when no station is working on it.
TEST_F(FinishingStoreTest, LiberarRefusesALiveReservationAndFreesAStaleOne) {
  auto station = std::make_unique<store::Office>();
  ASSERT_TRUE(station->Open(store::Env::Default(), dir_).ok());
  store::ReserveOutcome got;
  ASSERT_TRUE(store::ReserveFamily(station->LISTA17(), station->family_locks(), 7,
                                   store::kStationMark, store::kOneAttempt, &got)
                  .ok());
  ASSERT_TRUE(office_.Close().ok());
  std::string out;
  int rc = RunTool("liberar " + dir_ + " 7", &out);
  if (rc == -1) GTEST_SKIP() << "libratex-tool not built";
  EXPECT_EQ(rc, 1) << out;
  EXPECT_NE(out.find("un puesto está trabajando en la familia 7"), std::string::npos) << out;

  station.reset();  // the station goes without leaving the family
  struct Step {
    std::string said;
    std::string mark;
  };
  for (const Step& step :
       {Step{"Familia 7 liberada.", "  "}, Step{"La familia 7 no estaba reservada.", "  "}}) {
    out.clear();
    EXPECT_EQ(RunTool("liberar " + dir_ + " 7", &out), 0) << out;
    EXPECT_NE(out.find(step.said), std::string::npos) << out;
    ASSERT_TRUE(office_.Open(store::Env::Default(), dir_).ok());
    EXPECT_EQ(Text(0, "CARACTER"), step.mark);
    ASSERT_TRUE(office_.Close().ok());
  }
}

// The tool's usage: asked for, on stdout with status 0; after wrong
// arguments to any command, with status 2.
TEST(ToolUsageTest, HelpAndWrongArguments) {
  struct Case {
    const char* args;
    int status;
  };
  const Case cases[] = {
      {"--help", 0},
      {"check --help", 0},
      {"", 2},
      {"frobnicate", 2},
      {"check", 2},
      {"check a b", 2},
      {"check --full /", 2},
      {"reindex", 2},
      {"dump /tmp", 2},
      {"dump /tmp ../x", 2},
      {"dump /tmp a b", 2},
      {"calc", 2},
      {"liberar", 2},
      {"liberar /tmp 1 2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    const int rc = RunTool(c.args, &out);
    if (rc == -1) GTEST_SKIP() << "libratex-tool not built";
    EXPECT_EQ(rc, c.status) << out;
    EXPECT_NE(out.find("uso: libratex-tool"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace libratex::tax
