// The finishing computation on a real office directory: loaded from the
// tables, stored back under record locks, and through `libratex-tool calc`.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/money.h"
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

// The wealth finishing through the tool.  Family 11, a couple in Catalonia
// (region 9, exempt minimum 500000), filing separately ("S"):
//   declarant 1: the wage earner of family 7; B 410000 and half the shared
//     C1 of 40000: taxable base 430000, under the minimum: nothing to pay,
//     430000 of assets, not obliged.
//   declarant 2: no income; her dwelling 500000 (300000 exempt, 200000 in
//     slot 1), half the shared C1 (20000), C2 1620000 and debts DE 50000:
//     taxable 1790000, liquidable 1290000, quota 2632.21 + 621500.25 x
//     0.945 % = 8505.39; assets with the dwelling 2140000: obliged.  Her own
//     income return is empty (PATGENER 0, PATCUOTR 0), so the limit 0 x 60 %
//     is passed by the whole quota on productive assets, 8505.39; the
//     reduction stops at 80 % of it, 6804.312 -> 6804.31: 1701.08 to pay.
//   family: liquidable 1290000, quota 8505.39, taxable 2220000.
class CalcWealthTest : public FinishingStoreTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FinishingStoreTest::SetUp());
    for (int d = 0; d <= 2; ++d) {
      store::Table& t = office_.LISTA17();
      ASSERT_TRUE(store::ADDREC(t));
      ASSERT_TRUE(t.SetNumber("RENTANUM", 11).ok());
      ASSERT_TRUE(t.SetNumber("DECLANUM", d).ok());
      ASSERT_TRUE(t.SetNumber("COMUNIDAD", 9).ok());
      ASSERT_TRUE(t.SetString("CONYUCLA", "+").ok());
      ASSERT_TRUE(t.SetString("DECLANAC", d == 2 ? "19820510" : "19800301").ok());
      ASSERT_TRUE(t.SetString("CARACTER", "  ").ok());
      ASSERT_TRUE(t.SetString("ELEDECLAR", "S").ok());
      ASSERT_TRUE(t.SetString("RENIMPRES", "- ").ok());
      ASSERT_TRUE(t.SetString("PATIMPRES", "  ").ok());
      ASSERT_TRUE(t.Flush().ok());
      ASSERT_TRUE(t.UnlockAll().ok());
    }
    store::Table& t = office_.RENTA17();
    auto add = [&](int d, const char* section, const char* key, const char* text, double valor,
                   std::vector<std::pair<int, double>> cols) {
      ASSERT_TRUE(store::ADDREC(t));
      ASSERT_TRUE(t.SetNumber("RENTANUM", 11).ok());
      ASSERT_TRUE(t.SetNumber("DECLANUM", d).ok());
      ASSERT_TRUE(t.SetString("APARTADO", section).ok());
      ASSERT_TRUE(t.SetNumber("ELEMENTO", 1).ok());
      ASSERT_TRUE(t.SetString("CLAVE", key).ok());
      ASSERT_TRUE(t.SetString("TEXTO", text).ok());
      ASSERT_TRUE(t.SetNumber("VALOR", valor).ok());
      for (const auto& [col, value] : cols) {
        ASSERT_TRUE(t.SetNumber("VALOR" + std::to_string(col), value).ok());
      }
      ASSERT_TRUE(t.Flush().ok());
      ASSERT_TRUE(t.UnlockAll().ok());
    };
    add(1, "A ", "  ", "EMPRESA", 0, {{2, 4000}, {4, 30000}, {10, 1905}});
    add(0, "  ", "C1", "  CUENTA COMUN", 40000, {});
    add(1, "  ", "B ", "  SOLAR", 410000, {});
    add(2, "  ", "A ", " HVIVIENDA HABITUAL", 500000, {});
    add(2, "  ", "C2", "  ACCIONES", 1620000, {});
    add(2, "  ", "DE", "  PRESTAMO", 50000, {});
  }
  void SetFamily(const char* name, const std::string& value) {
    bool found = false;
    ASSERT_TRUE(store::SeekDeclarant(office_.LISTA17(), 11, 0, &found).ok() && found);
    ASSERT_TRUE(store::RECLOCK(office_.LISTA17(), 1));
    ASSERT_TRUE(office_.LISTA17().SetString(name, value).ok());
    ASSERT_TRUE(office_.LISTA17().Flush().ok());
    ASSERT_TRUE(office_.LISTA17().UnlockAll().ok());
  }
  double Field11(int d, const char* name) {
    bool found = false;
    EXPECT_TRUE(store::SeekDeclarant(office_.LISTA17(), 11, d, &found).ok() && found);
    return office_.LISTA17().GetNumber(name);
  }
  std::string Text11(int d, const char* name) {
    bool found = false;
    EXPECT_TRUE(store::SeekDeclarant(office_.LISTA17(), 11, d, &found).ok() && found);
    return office_.LISTA17().GetString(name);
  }
  std::pair<FinishResult, WealthFinishResult> Compute11() {
    FamilySnapshot family;
    EXPECT_TRUE(LoadFamily(office_.LISTA17(), office_.RENTA17(), 11, &family).ok());
    FinishResult income = FinishIncomeTax(family);
    WealthFinishResult wealth = FinishWealthTax(family, income);
    return {std::move(income), std::move(wealth)};
  }
};

// The JSON piece of one declarant's wealth entry, from its digits to the
// end of its A_LIQUIPAT.
std::string WealthEntry(const std::string& json, char digit) {
  const std::size_t at = json.find(std::string("{\"digits\": \"") + digit + "\"");
  if (at == std::string::npos) return "";
  return json.substr(at, json.find(']', at) + 1 - at);
}

TEST_F(CalcWealthTest, PrintsEachDeclarantsWealthTaxAndTheFamilySums) {
  ASSERT_TRUE(office_.Close().ok());
  std::string out;
  const int rc = RunTool("calc " + dir_ + " 11", &out);
  if (rc == -1) GTEST_SKIP() << "libratex-tool not built";
  ASSERT_EQ(rc, 0) << out;
  const std::string one = WealthEntry(out, '1');
  const std::string two = WealthEntry(out, '2');
  EXPECT_NE(one.find("\"BASEPAT\": 0, \"IMPOPAT\": 430000, \"CUOTAPAT\": 0"), std::string::npos)
      << out;
  EXPECT_NE(one.find("\"PATOBLIG\": \"-\", \"CUOING\": 0"), std::string::npos) << out;
  EXPECT_NE(two.find("\"BASEPAT\": 1290000, \"IMPOPAT\": 1790000, \"CUOTAPAT\": 8505.39"),
            std::string::npos)
      << out;
  EXPECT_NE(two.find("\"PATOBLIG\": \"+\", \"CUOING\": 1701.08"), std::string::npos) << out;
  EXPECT_NE(out.find("\"family\": {\"BASEPAT\": 1290000, \"CUOTAPAT\": 8505.39, "
                     "\"IMPOPAT\": 2220000}"),
            std::string::npos)
      << out;
  // A_LIQUIPAT whole, slot 1 first: the shared C1 (slot 3) half to each.
  std::vector<double> expect1(24, 0), expect2(24, 0);
  expect1[1] = 410000;
  expect1[2] = 20000;
  expect2[0] = 200000;
  expect2[2] = 20000;
  expect2[3] = 1620000;
  expect2[22] = 50000;
  EXPECT_EQ(JsonArray(one, "A_LIQUIPAT"), expect1) << one;
  EXPECT_EQ(JsonArray(two, "A_LIQUIPAT"), expect2) << two;
  // No joint wealth return: one entry per declarant, none for "0".
  EXPECT_EQ(WealthEntry(out, '0'), "");
  // The whole document, income and wealth, is one JSON value.
  const std::string file = dir_ + "/calc.json";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(out.c_str(), f);
  std::fclose(f);
  const std::string check =
      "/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
      "sys.exit(len(d[\"wealth\"][\"declarants\"]) != 2)' " +
      file;
  EXPECT_EQ(std::system(check.c_str()), 0) << out;
}

// The limit reads the income figures of the same run by the family's
// choice; stored values of an earlier run never enter.
TEST_F(CalcWealthTest, TheLimitTakesTheIncomeFiguresOfThisRun) {
  // Stale income results of an old run on the records: ignored.
  for (int d = 0; d <= 2; ++d) {
    bool found = false;
    ASSERT_TRUE(store::SeekDeclarant(office_.LISTA17(), 11, d, &found).ok() && found);
    ASSERT_TRUE(store::RECLOCK(office_.LISTA17(), 1));
    ASSERT_TRUE(office_.LISTA17().SetNumber("PATGENER", 9000000).ok());
    ASSERT_TRUE(office_.LISTA17().SetNumber("PATCUOTR", 1).ok());
    ASSERT_TRUE(office_.LISTA17().Flush().ok());
    ASSERT_TRUE(office_.LISTA17().UnlockAll().ok());
  }
  struct Case {
    const char* choice;
    double cuoing2;
  } cases[] = {
      // Separate: her own empty income return, the 80 % floor binds.
      {"S", 1701.08},
      // Income returns not finished: the limit takes nothing away.
      {" ", 8505.39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    SetFamily("ELEDECLAR", c.choice);
    auto [income, wealth] = Compute11();
    ASSERT_EQ(wealth.declarants.size(), 2u);
    EXPECT_DOUBLE_EQ(wealth.declarants[1].values.MCUOING, c.cuoing2);
    EXPECT_DOUBLE_EQ(wealth.MTOTCUO, c.cuoing2);
  }
  // Joint: the joint return's bases and full quota of this run against
  // the family's sums; the reduction, all of it declarant 2's share.
  SetFamily("ELEDECLAR", "C");
  auto [income, wealth] = Compute11();
  ASSERT_TRUE(income.hasJoint);
  const DeclarationResult& joint = income.declarations.back();
  double G = 0, Q = 0;
  for (const StoredField& f : joint.liquidationFields) {
    if (std::string(f.name) == "PATGENER") G = f.number;
    if (std::string(f.name) == "PATCUOTR") Q = f.number;
  }
  ASSERT_GT(G, 0);
  const WealthValues& v = wealth.declarants[1].values;
  EXPECT_DOUBLE_EQ(v.MLIMIRP, Round2(G * 60 / 100));
  EXPECT_DOUBLE_EQ(v.MSUMCUO, Round2(Q + 8505.39));
  const double excess = std::max(0.0, Round2(Q + 8505.39 - Round2(G * 60 / 100)));
  EXPECT_DOUBLE_EQ(v.MCUOING, Round2(8505.39 - std::min(excess, 6804.31)));
}

// --store writes every wealth field on its record and the sums on the
// family record; the family's wealth status keeps "finished" when it was,
// and a wealth return never opened ("0 ") is left alone.
TEST_F(CalcWealthTest, StoreWritesTheWealthFieldsBack) {
  struct Case {
    std::string before, after;
    bool stored;
  } cases[] = {
      {"  ", "  ", true},
      {"- ", "- ", true},
      {"+I", "- ", true},
      {"0 ", "0 ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("PATIMPRES \"" + c.before + "\"");
    for (int d = 0; d <= 2; ++d) {
      bool found = false;
      ASSERT_TRUE(store::SeekDeclarant(office_.LISTA17(), 11, d, &found).ok() && found);
      ASSERT_TRUE(store::RECLOCK(office_.LISTA17(), 1));
      ASSERT_TRUE(office_.LISTA17().SetNumber("BASEPAT", 0).ok());
      ASSERT_TRUE(office_.LISTA17().SetNumber("IMPOPAT", 0).ok());
      ASSERT_TRUE(office_.LISTA17().SetString("PATOBLIG", " ").ok());
      ASSERT_TRUE(office_.LISTA17().SetString("PATIMPRES", d == 0 ? c.before : "+I").ok());
      ASSERT_TRUE(office_.LISTA17().Flush().ok());
      ASSERT_TRUE(office_.LISTA17().UnlockAll().ok());
    }
    ASSERT_TRUE(office_.Close().ok());
    std::string out;
    const int rc = RunTool("calc " + dir_ + " 11 --store", &out);
    if (rc == -1) GTEST_SKIP() << "libratex-tool not built";
    ASSERT_EQ(rc, 0) << out;
    ASSERT_TRUE(office_.Open(store::Env::Default(), dir_).ok());
    EXPECT_EQ(Text11(0, "PATIMPRES"), c.after);
    // The income results are stored either way.
    EXPECT_EQ(Text11(2, "RENIMPRES"), "- ");
    if (!c.stored) {
      EXPECT_NE(out.find("patrimonio sin activar"), std::string::npos) << out;
      EXPECT_DOUBLE_EQ(Field11(2, "BASEPAT"), 0);
      EXPECT_EQ(Text11(2, "PATIMPRES"), "+I");
      continue;
    }
    EXPECT_DOUBLE_EQ(Field11(1, "BASEPAT"), 0);
    EXPECT_DOUBLE_EQ(Field11(1, "IMPOPAT"), 430000);
    EXPECT_DOUBLE_EQ(Field11(1, "CUOTAPAT"), 0);
    EXPECT_EQ(Text11(1, "PATOBLIG"), "-");
    EXPECT_EQ(Text11(1, "PATIMPRES"), "- ");
    EXPECT_DOUBLE_EQ(Field11(2, "BASEPAT"), 1290000);
    EXPECT_DOUBLE_EQ(Field11(2, "IMPOPAT"), 1790000);
    EXPECT_DOUBLE_EQ(Field11(2, "CUOTAPAT"), 8505.39);
    EXPECT_EQ(Text11(2, "PATOBLIG"), "+");
    EXPECT_EQ(Text11(2, "PATIMPRES"), "- ");
    EXPECT_DOUBLE_EQ(Field11(0, "BASEPAT"), 1290000);
    EXPECT_DOUBLE_EQ(Field11(0, "CUOTAPAT"), 8505.39);
    EXPECT_DOUBLE_EQ(Field11(0, "IMPOPAT"), 2220000);
    // Family 7 next door is not touched.
    EXPECT_DOUBLE_EQ(Field(0, "IMPOPAT"), 0);
  }
}

// A declarant's record held at another station stops the store with
// Locked before the family sums are written, and the family shows the
// wealth return as not finished; a value too wide writes nothing at all.
TEST_F(CalcWealthTest, StoreIsAllOrNothingUnderRecordLocks) {
  SetFamily("PATIMPRES", "- ");
  auto [income, wealth] = Compute11();
  std::unique_ptr<store::Table> other;
  ASSERT_TRUE(store::Table::Open(store::Env::Default(), dir_ + "/LISTA17.DBF", {}, &other).ok());
  ASSERT_TRUE(other->OpenIndex(dir_ + "/LISTA17.NDX").ok());
  bool found = false;
  ASSERT_TRUE(store::SeekDeclarant(*other, 11, 2, &found).ok() && found);
  ASSERT_TRUE(other->LockRecord().ok());
  store::Status s = StoreWealthResults(office_.LISTA17(), wealth, 0.5);
  EXPECT_TRUE(s.IsLocked()) << s.ToString();
  EXPECT_DOUBLE_EQ(Field11(2, "BASEPAT"), 0);
  EXPECT_DOUBLE_EQ(Field11(0, "BASEPAT"), 0);
  EXPECT_EQ(Text11(0, "PATIMPRES"), "  ");
  ASSERT_TRUE(other->UnlockAll().ok());
  // The same store again completes it; the status was lost with the
  // interruption, as with the income returns.
  ASSERT_TRUE(StoreWealthResults(office_.LISTA17(), wealth, 1).ok());
  EXPECT_DOUBLE_EQ(Field11(2, "BASEPAT"), 1290000);
  EXPECT_DOUBLE_EQ(Field11(0, "IMPOPAT"), 2220000);
  EXPECT_EQ(Text11(0, "PATIMPRES"), "  ");

  // Too wide for its 15-character field: the family sum, written last.
  SetFamily("PATIMPRES", "- ");
  WealthFinishResult wide = wealth;
  wide.declarants[1].fields[0].number = 1;
  wide.familyFields[2].number = 1e15;
  s = StoreWealthResults(office_.LISTA17(), wide, 1);
  EXPECT_TRUE(s.IsOverflow()) << s.ToString();
  EXPECT_EQ(s.field(), "IMPOPAT");
  EXPECT_DOUBLE_EQ(Field11(2, "BASEPAT"), 1290000);
  EXPECT_EQ(Text11(0, "PATIMPRES"), "- ");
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
