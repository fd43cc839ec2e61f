// The activity screens (D1, D2, D4, D5) run headless on a fresh office with
// the delivered RENTABLA, their elements read back by an independent
// reader, and the import of an activity from the companion tables.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "entry/activity_import.h"
#include "entry/activity_yield.h"
#include "entry/cover.h"
#include "entry/elements.h"
#include "entry/entry_procedures.h"
#include "entry/test_office.h"
#include "store/activity_files.h"
#include "store/delivered.h"
#include "store/fields.h"
#include "store/navigation.h"

namespace libratex::entry {
namespace {

namespace fs = std::filesystem;
using testing::Fields;
using testing::ReadRecord;
using testing::ReadTable;

constexpr const char* E = "<Enter>";

std::string Blanks(int n) {
  std::string k;
  for (int i = 0; i < n; ++i) k += E;
  return k;
}

std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(LIBRATEX_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int RunTool(const std::string& args, std::string* out) {
  const std::string tool = std::string(LIBRATEX_BINARY_DIR) + "/libratex-tool";
  if (!fs::exists(tool)) return -1;
  FILE* pipe = ::popen(("timeout 60 " + tool + " " + args + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out->append(buf, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A line of a companion text file: number, text, 31 columns.
std::string CompanionLine(int number, std::string text,
                          const std::vector<std::pair<int, double>>& cols) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4d", number);
  std::string line = buf;
  text.resize(store::kActivityTextWidth, ' ');
  line += text;
  std::vector<double> v(31, 0.0);
  for (auto [k, x] : cols) v[static_cast<std::size_t>(k - 1)] = x;
  for (double x : v) {
    std::snprintf(buf, sizeof buf, "%13.2f", x);
    line += buf;
  }
  return line;
}

class ActivityScreenTest : public testing::IncomeStationTest {
 protected:
  ActivityScreenTest() : IncomeStationTest("activities") {}
  void SetUp() override {
    StationTest::SetUp();
    station_.reset();
    const store::Status st = store::WriteRentabla(store::Env::Default(), dir_ + "/RENTABLA.DBF",
                                                  ReadSource("rentabla-modulos.tsv"),
                                                  ReadSource("rentabla-agricolas.tsv"));
    ASSERT_TRUE(st.ok()) << st.ToString();
    station_ = std::make_unique<testing::Station>(dir_);
    CreateFamily();
  }
  // The income data with the activity import on (`imports`) or off.
  bool Income(std::string_view keys, bool imports = false) {
    return IncomeStationTest::Income(keys, [imports](Program& p) {
      p.settings.Set(store::setting::MMEMIMPOR, imports ? "+" : "-");
    });
  }
  std::vector<ReadRecord> Elements() {
    std::vector<ReadRecord> live;
    for (ReadRecord& r : ReadTable(dir_, "RENTA17.DBF"))
      if (!r.deleted) live.push_back(std::move(r));
    return live;
  }
  // The same element written straight into RENTA17 of another office.
  static void WriteElement(store::Office& office, const ReadRecord& typed) {
    store::Table& t = office.RENTA17();
    ASSERT_TRUE(store::ADDREC(t, 0));
    ASSERT_TRUE(t.SetNumber(store::renta::RENTANUM, 1).ok());
    ASSERT_TRUE(t.SetNumber(store::renta::DECLANUM, 1).ok());
    ASSERT_TRUE(t.SetString(store::renta::APARTADO, typed["APARTADO"]).ok());
    ASSERT_TRUE(t.SetNumber(store::renta::ELEMENTO, 1).ok());
    ASSERT_TRUE(t.SetString(store::renta::TEXTO, typed["TEXTO"]).ok());
    for (int k = 1; k <= 70; ++k) {
      const std::string v = typed["VALOR" + std::to_string(k)];
      ASSERT_TRUE(t.SetNumber(store::renta::VALOR(k), v.empty() ? 0 : std::stod(v)).ok());
    }
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockRecord().ok());
  }
  void TypedImputation(const std::string& keys, std::string_view section,
                       const std::map<std::string, std::string>& want);
  // calc on this office equals calc on a copy whose element was written
  // straight into the table with the figures read back.
  void ExpectCalcAsWritten(const ReadRecord& typed) {
    const std::string direct = dir_ + "-direct";
    station_.reset();
    {
      fs::copy(dir_, direct, fs::copy_options::recursive);
      store::Office office;
      ASSERT_TRUE(office.Open(store::Env::Default(), direct).ok());
      store::Table& renta = office.RENTA17();
      ASSERT_TRUE(renta.Zap().ok());
      WriteElement(office, typed);
      ASSERT_TRUE(office.Close().ok());
    }
    std::string on_screen, written;
    const int rc = RunTool("calc " + dir_ + " 1", &on_screen);
    ASSERT_NE(rc, -1) << "libratex-tool not built";
    ASSERT_EQ(rc, 0) << on_screen;
    ASSERT_EQ(RunTool("calc " + direct + " 1", &written), 0) << written;
    fs::remove_all(direct);
    EXPECT_EQ(on_screen, written);
  }
};

// D2: the provision of 5 % of 50,000.00 is capped to 2,000.00 and the net
// yield is 48,000.00; what the user typed as a withholding is col 27.
TEST_F(ActivityScreenTest, SimplifiedDirectEstimationTypedAndComputed) {
  std::string k = "E21+" + Fields({"tienda", "1", "64721", ""});
  k += Fields({"100", "200", "50000", "", "", ""}) + Blanks(8) + Blanks(8) + Blanks(5) + E;
  ASSERT_FALSE(Income(k));
  EXPECT_EQ(station_->At(15, 68, 11), "   2,000.00");
  EXPECT_EQ(station_->At(21, 68, 11), "  48,000.00");
  ASSERT_TRUE(Income("-"));
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u);
  const ReadRecord& r = recs[0];
  EXPECT_EQ(r["APARTADO"], "D2");
  std::string text = "TIENDA";
  text.resize(27, ' ');
  text += "647.21";
  text.resize(59, ' ');
  EXPECT_EQ(r["TEXTO"], text + "1");
  EXPECT_EQ(r["VALOR1"], "50000");
  EXPECT_EQ(r["VALOR21"], "2000");
  EXPECT_EQ(r["VALOR27"], "100");
  EXPECT_EQ(r["VALOR28"], "200");
  EXPECT_EQ(r["VALOR30"], "48000");
  ExpectCalcAsWritten(r);
}

// Article 32.2.3: Ins on its field asks the sum of the other income.
TEST_F(ActivityScreenTest, SmallIncomeReductionByItsWindow) {
  std::string k = "E11+" + Fields({"asesoria", "5", "", ""});
  k += Fields({"", "", "12000", "", "", ""}) + Blanks(8) + Blanks(8) + Blanks(3);
  k += "<Ins>9000" + std::string(E) + E + E + E;
  ASSERT_FALSE(Income(k));
  EXPECT_EQ(station_->At(19, 68, 11), "   1,215.00");
  EXPECT_EQ(station_->At(21, 68, 11), "  10,785.00");
  ASSERT_TRUE(Income("-"));
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["VALOR23"], "1215");
  EXPECT_EQ(recs[0]["VALOR30"], "10785");
  ExpectCalcAsWritten(recs[0]);
}

// D4 with heading 641: one unit of "Pers.no asalariado" at 10,581.66,
// under the excess threshold.
TEST_F(ActivityScreenTest, ModulesOfTheHeadingAndTheirYield) {
  ASSERT_FALSE(Income("E41+" + Fields({"fruteria", "641", ""})));
  EXPECT_NE(station_->Row(8).find("Pers.no asalari 10,581.66x"), std::string::npos)
      << station_->Screen();
  std::string k = "E41+" + Fields({"fruteria", "641", ""}) + Fields({"50"});
  k += Fields({"", ""}) + Fields({"1", ""}) + Blanks(2 * 3) + Blanks(2) + Blanks(5);
  k += Fields({"", "", "", "", "", "", "75"}) + E;
  ASSERT_FALSE(Income(k));
  EXPECT_EQ(station_->At(18, 68, 11), "  10,052.58");
  ASSERT_TRUE(Income("-"));
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["VALOR2"], "1");
  EXPECT_EQ(recs[0]["VALOR12"], "10581.66");
  EXPECT_EQ(recs[0]["VALOR22"], "10581.66");
  EXPECT_EQ(recs[0]["VALOR21"], "529.08");
  EXPECT_EQ(recs[0]["VALOR28"], "50");
  EXPECT_EQ(recs[0]["VALOR29"], "75");
  EXPECT_EQ(recs[0]["VALOR30"], "10052.58");
  ExpectCalcAsWritten(recs[0]);
}

// A heading the module records lack is refused in its field.
TEST_F(ActivityScreenTest, UnknownHeadingRefusedInItsField) {
  ASSERT_FALSE(Income("E41+" + Fields({"bar", "99999"})));
  EXPECT_NE(station_->Row(23).find("¡ Epigrafe del I.A.E. Incorrecto !"), std::string::npos)
      << station_->Row(23);
  EXPECT_TRUE(Elements().empty());
}

// A stored element whose heading is not in the module records is given up
// with the message: nothing stored, the summary and the prompt follow.
TEST_F(ActivityScreenTest, StoredElementWithUnknownHeadingIsAbandoned) {
  {
    store::Table& t = station_->office().RENTA17();
    ASSERT_TRUE(store::ADDREC(t, 0));
    ASSERT_TRUE(t.SetNumber(store::renta::RENTANUM, 1).ok());
    ASSERT_TRUE(t.SetNumber(store::renta::DECLANUM, 1).ok());
    ASSERT_TRUE(t.SetString(store::renta::APARTADO, "D4").ok());
    ASSERT_TRUE(t.SetNumber(store::renta::ELEMENTO, 1).ok());
    ASSERT_TRUE(t.SetString(store::renta::TEXTO, "BAR                        999.99").ok());
    ASSERT_TRUE(t.SetNumber(store::renta::VALOR(22), 5000).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockRecord().ok());
  }
  ASSERT_FALSE(Income("E411<Enter>"));
  EXPECT_NE(
      station_->Row(23).find("¡ Epigrafe del I.A.E. Incorrecto ! Pulse una tecla para continuar."),
      std::string::npos)
      << station_->Row(23);
  ASSERT_FALSE(Income("E411<Enter>x"));
  EXPECT_NE(station_->Row(23).find("¿ ELEMENTO ?"), std::string::npos) << station_->Screen();
  EXPECT_EQ(station_->At(20, 35, 10), "  5,000.00");
  ASSERT_TRUE(Income("E411<Enter>x---"));
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["VALOR22"], "5000");
  EXPECT_EQ(recs[0]["TEXTO"], "BAR                        999.99");
}

// D5: 10,000.00 of the first product group at its index 0.13.
TEST_F(ActivityScreenTest, AgriculturalYieldByTheGroupIndex) {
  std::string k = "E51+" + Fields({"granja", "", "1", ""}) + Fields({""}) + Fields({"", ""});
  k += Fields({"10000"}) + Blanks(15) + Blanks(2) + Blanks(7) + Blanks(7) + E;
  ASSERT_FALSE(Income(k));
  EXPECT_EQ(station_->At(21, 68, 11), "   1,235.00");
  ASSERT_TRUE(Income("-"));
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["VALOR1"], "10000");
  EXPECT_EQ(recs[0]["VALOR18"], "1300");
  EXPECT_EQ(recs[0]["VALOR17"], "65");
  EXPECT_EQ(recs[0]["VALOR30"], "1235");
  ExpectCalcAsWritten(recs[0]);
}

// Transformed products of a group whose transformed index is not confirmed:
// its income is refused with the reason, never counted at 0.
TEST_F(ActivityScreenTest, UnconfirmedIndexIsSaidNotComputed) {
  std::string k = "E51+" + Fields({"vivero", "", "1", "+"}) + Fields({"", ""});
  k += Blanks(9) + "5000" + E;
  ASSERT_FALSE(Income(k));
  EXPECT_NE(station_->Row(23).find("Grupo 10: índice de rendimiento sin confirmar"),
            std::string::npos)
      << station_->Row(23);
}

// D6: the real-estate window's reductions are taken off column 11 and
// summed beside it.
TEST_F(ActivityScreenTest, EntityUnderAttributionWithItsReductionsWindow) {
  std::string k =
      "E61+" + Fields({"entidad cb", "", "50", "100", "", "", "", "", "", "", "", "10000", "2000"});
  k += Fields({"1000", "500"}) + Blanks(4) + Blanks(4) + Blanks(14) + E;
  ASSERT_FALSE(Income(k));
  EXPECT_EQ(station_->At(11, 51, 11), "   1,500.00") << station_->Screen();
  EXPECT_EQ(station_->At(11, 67, 11), "   6,500.00");
  ASSERT_TRUE(Income("-"));
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["APARTADO"], "D6");
  EXPECT_EQ(recs[0]["VALOR1"], "50");
  EXPECT_EQ(recs[0]["VALOR11"], "6500");
  EXPECT_EQ(recs[0]["VALOR14"], "500");
  EXPECT_EQ(recs[0]["VALOR27"], "100");
  ExpectCalcAsWritten(recs[0]);
}

// E5 (menu F4): the imputed income is at least 15 % of the amount
// subtracted.
TEST_F(ActivityScreenTest, ImputedIncomeAtLeastFifteenPercent) {
  ASSERT_TRUE(
      Income("F41+<Enter>" + Fields({"sociedad"}) + Fields({"10500", "10000", ""}) + E + "---"));
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["APARTADO"], "E5");
  EXPECT_EQ(recs[0]["VALOR3"], "1500");
  ExpectCalcAsWritten(recs[0]);
}

// An imputed-income element typed through its menu code: the columns read
// back, then calc as if written straight into the table.
void ActivityScreenTest::TypedImputation(const std::string& keys, std::string_view section,
                                         const std::map<std::string, std::string>& want) {
  ASSERT_TRUE(Income(keys + E + "---"));
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["APARTADO"], section);
  for (const auto& [field, value] : want) EXPECT_EQ(recs[0][field], value) << section << field;
  ExpectCalcAsWritten(recs[0]);
}

TEST_F(ActivityScreenTest, ImputedByAnEntityKeepsItsCriterionAndFour) {
  TypedImputation("F11+<Enter>" + Fields({"sociedad", "b12345678"}) + Fields({"1", "5000"}) +
                      Fields({"", "", "", ""}) + Fields({"90"}),
                  "E2",
                  {{"TEXTO", "SOCIEDAD" + std::string(37, ' ') + "B12345678"},
                   {"VALOR1", "5000"},
                   {"VALOR7", "90"},
                   {"VALOR9", "90"},
                   {"VALOR10", "1"},
                   {"VALOR11", "4"}});
}

TEST_F(ActivityScreenTest, ImputationCriterionIsOneOrTwo) {
  ASSERT_FALSE(Income("F11+<Enter>" + Fields({"sociedad", "", "3"})));
  EXPECT_NE(station_->Row(23).find("Criterio de imputación: 1 ó 2"), std::string::npos)
      << station_->Row(23);
}

TEST_F(ActivityScreenTest, ImputedByDifferenceMayBeNegative) {
  TypedImputation("F21+<Enter>" + Fields({"sociedad"}) + Fields({"1000", "1500"}), "E3",
                  {{"VALOR3", "-500"}});
}

TEST_F(ActivityScreenTest, ImageRightsAssignment) {
  TypedImputation("F31+" + Fields({"cesionario"}) + Fields({"empleador", "3000", "100", "200"}),
                  "E4",
                  {{"TEXTO", "CESIONARIO" + std::string(20, ' ') + "EMPLEADOR"},
                   {"VALOR1", "3000"},
                   {"VALOR2", "100"},
                   {"VALOR3", "200"}});
}

// Ins in the element prompt of D2 imports the first activity of the
// declarant's number from EMPDS17; it opens for review and is stored when
// confirmed.
TEST_F(ActivityScreenTest, ActivityImportedByIns) {
  {
    std::ofstream txt(dir_ + "/EMPDS17.TXT", std::ios::binary);
    txt << CompanionLine(7, "OTRA", {{1, 10}}) << "\r\n";
    txt << CompanionLine(12, "PANADERIA                  6441  ",
                         {{1, 30000}, {5, 5000}, {27, 300}})
        << "\r\n";
    txt << CompanionLine(12, "SEGUNDA", {{1, 1}}) << "\r\n";
  }
  ASSERT_TRUE(store::Table::Create(store::Env::Default(), dir_ + "/EMPDS17.DBF",
                                   store::ActivityTableFields())
                  .ok());
  const store::ActivityLoad load = store::LoadActivityFile(store::Env::Default(), dir_, "EMPDS17");
  ASSERT_TRUE(load.status.ok()) << load.message;
  EXPECT_EQ(load.records, 3u);
  // A number the table lacks is asked again; 12 takes its first activity.
  std::string k = "E21<Ins>99" + std::string(E);
  ASSERT_FALSE(Income(k, true));
  EXPECT_NE(station_->Screen().find("¡ NO EXISTE !"), std::string::npos) << station_->Screen();
  // Its activity key is not in the text: "1" is typed.
  k += "12" + std::string(E) + Fields({"", "1", "", ""}) + Blanks(6) + Blanks(8) + Blanks(8) +
       Blanks(5);
  ASSERT_FALSE(Income(k, true));
  EXPECT_EQ(station_->At(21, 68, 11), "  23,750.00") << station_->Screen();
  ASSERT_TRUE(Income(k + E + "---", true));
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u);
  std::string text = "PANADERIA";
  text.resize(27, ' ');
  text += "644.1";
  text.resize(59, ' ');
  EXPECT_EQ(recs[0]["TEXTO"], text + "1");
  EXPECT_EQ(recs[0]["VALOR1"], "30000");
  EXPECT_EQ(recs[0]["VALOR5"], "5000");
  EXPECT_EQ(recs[0]["VALOR27"], "300");
  EXPECT_EQ(recs[0]["VALOR21"], "1250");
  EXPECT_EQ(recs[0]["VALOR30"], "23750");
}

// Ins with the section's table missing says so, then an empty new element
// opens; leaving its name blank stores nothing.
TEST_F(ActivityScreenTest, ImportWithoutTheTableOpensAnEmptyElement) {
  ASSERT_FALSE(Income("E41<Ins>", true));
  EXPECT_NE(station_->Screen().find("NO EXISTE EL FICHERO"), std::string::npos)
      << station_->Screen();
  ASSERT_TRUE(Income("E41<Ins>x" + std::string(E) + E + "---", true));
  EXPECT_TRUE(Elements().empty());
}

// Maintenance's option 5 lists what each file gave: the good one loaded,
// the damaged one named with its line and its table left as it was.
TEST_F(ActivityScreenTest, MaintenanceLoadsEachFileOrNamesItsFault) {
  const store::Status made = store::Table::Create(store::Env::Default(), dir_ + "/EMPDN17.DBF",
                                                  store::ActivityTableFields());
  ASSERT_TRUE(made.ok());
  ASSERT_TRUE(store::Table::Create(store::Env::Default(), dir_ + "/EMPEM17.DBF",
                                   store::ActivityTableFields())
                  .ok());
  std::ofstream(dir_ + "/EMPDN17.TXT", std::ios::binary) << CompanionLine(1, "UNO", {}) << "\r\n"
                                                         << CompanionLine(2, "DOS", {}) << "\r\n";
  std::ofstream(dir_ + "/EMPEM17.TXT", std::ios::binary)
      << CompanionLine(1, "UNO", {}) << "\r\n"
      << CompanionLine(2, "DOS", {}).substr(0, 100) << "\r\n";
  Program& p = station_->Start("+x");
  IMPORTAR_FICHEROS(p);
  EXPECT_EQ(station_->PendingKeys(), 0u);
  const std::string screen = station_->Screen();
  EXPECT_NE(screen.find("EMPDN17.TXT: 2 actividades cargadas"), std::string::npos) << screen;
  EXPECT_NE(screen.find("EMPEM17.TXT, línea 2: línea corta"), std::string::npos) << screen;
  EXPECT_EQ(ReadTable(dir_, "EMPDN17.DBF").size(), 2u);
  EXPECT_TRUE(ReadTable(dir_, "EMPEM17.DBF").empty());
}

TEST(ImportedTextTest, HeadingJustifiedWithItsDot) {
  auto text = [](std::string name, std::string heading, std::string rest = "") {
    name.resize(27, ' ');
    return name + heading + rest;
  };
  const std::pair<std::string, std::string> cases[] = {
      {text("PAN", "6441  "), text("PAN", "644.1 ")},
      {text("PAN", "  6441"), text("PAN", "644.1 ")},
      {text("PAN", "644.1 "), text("PAN", "644.1 ")},  // already with its dot
      {text("PAN", "641   "), text("PAN", "641.  ")},
      {text("PAN", "653.21", "ABCDEFG"), text("PAN", "653.21", "ABCDEFG")},
  };
  for (const auto& [in, want] : cases) {
    std::string w = want;
    w.resize(70, ' ');
    EXPECT_EQ(ImportedText("D1", in), w) << in;
  }
  std::string agri = "ALMENDROS         X1.00";
  std::string want = "ALMENDROS          1.00";
  agri.resize(70, ' ');
  want.resize(70, ' ');
  EXPECT_EQ(ImportedText("D5", agri), want);
}

}  // namespace
}  // namespace libratex::entry
