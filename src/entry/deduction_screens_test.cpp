// The deduction screens headless: keys in, the 25x80 screen and the tables
// looked at afterwards, and the computation run on what was typed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "console/cp850.h"
#include "entry/cover.h"
#include "entry/elements.h"
#include "entry/entry_procedures.h"
#include "entry/test_office.h"
#include "store/fields.h"
#include "store/navigation.h"
#include "tax/deductions.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

using testing::Fields;
using testing::ReadRecord;
using testing::ReadTable;

constexpr const char* E = "<Enter>";

// `n` fields left as they are.
std::string Skip(int n) {
  std::string k;
  for (int i = 0; i < n; ++i) k += E;
  return k;
}

// Runs the built tool; its output in *out.  -1 when it has not been built.
int RunTool(const std::string& args, std::string* out) {
  const std::string tool = std::string(LIBRATEX_BINARY_DIR) + "/libratex-tool";
  if (!std::filesystem::exists(tool)) return -1;
  const std::string cmd = "timeout 60 " + tool + " " + args + " 2>&1";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out->append(buf, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every array named `name` in the tool's JSON, in order, as the texts of
// its numbers.
std::vector<std::vector<std::string>> Arrays(const std::string& json, const std::string& name) {
  std::vector<std::vector<std::string>> out;
  const std::string key = "\"" + name + "\": [";
  for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    std::istringstream items(json.substr(from, json.find(']', from) - from));
    std::vector<std::string> values;
    for (std::string v; std::getline(items, v, ',');) values.emplace_back(Trim(v));
    out.push_back(std::move(values));
  }
  return out;
}

class DeductionScreenTest : public testing::IncomeStationTest {
 protected:
  DeductionScreenTest() : IncomeStationTest("deduct") {}

  // Family 1 in region 12 with a spouse who files.
  // The filing couple of the fixture.
  void CreateFamily() { IncomeStationTest::CreateFamily("+"); }
  // The spouse lives in `region` (her record and the session say so).
  void SpouseRegion(int region) {
    store::Table& t = station_->office().LISTA17();
    bool found = false;
    ASSERT_TRUE(store::SeekFamily(t, 1, &found).ok() && found);
    while (!t.Eof() && t.GetNumber(store::lista::DECLANUM) != 2) ASSERT_TRUE(t.Skip(1).ok());
    ASSERT_FALSE(t.Eof());
    ASSERT_TRUE(store::RECLOCK(t, 0));
    ASSERT_TRUE(t.SetNumber(store::lista::COMUNIDAD, region).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockRecord().ok());
    station_->session().family.MCONYUCOM = region;
  }
  std::vector<ReadRecord> Elements(std::string_view section) {
    std::vector<ReadRecord> out;
    for (const ReadRecord& r : ReadTable(dir_, "RENTA17.DBF"))
      if (!r.deleted && r["APARTADO"] == Trim(section)) out.push_back(r);
    return out;
  }
  // Declarant 1 earns `gross` as an employee (work element stored as the
  // screen would), so that his return has a quota for the deductions.
  void AddWorkIncome(double gross) {
    store::Table& t = station_->office().RENTA17();
    ASSERT_TRUE(store::ADDREC(t, 0));
    ASSERT_TRUE(t.SetNumber(store::renta::RENTANUM, 1).ok());
    ASSERT_TRUE(t.SetNumber(store::renta::DECLANUM, 1).ok());
    ASSERT_TRUE(t.SetString(store::renta::APARTADO, "A ").ok());
    ASSERT_TRUE(t.SetNumber(store::renta::ELEMENTO, 1).ok());
    ASSERT_TRUE(t.SetString(store::renta::TEXTO, "EMPRESA").ok());
    ASSERT_TRUE(t.SetNumber(store::renta::VALOR(4), gross).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockRecord().ok());
  }
  std::string Calc() {
    station_.reset();
    std::string out;
    const int rc = RunTool("calc " + dir_ + " 1", &out);
    EXPECT_NE(rc, -1) << "libratex-tool not built";
    EXPECT_EQ(rc, 0) << out;
    return out;
  }
};

// M4 over its three pages: page 1 stored, then pages 2 and 3 opened in the
// display pass and revised; each confirmation stores the whole element.
TEST_F(DeductionScreenTest, InvestmentElementOverItsThreePages) {
  CreateFamily();
  std::string k = "M41+";
  k += Fields({"inversion", "", "", "10000", "", ""});  // description, rate, 66, 1, 67, 2
  k += Fields({"", "300", "200"});                      // 70, 3, 4
  k += Fields({"100"}) + Skip(4) + E;                   // 5-9, confirmed
  k += "+" + Fields({"50"}) + Skip(12) + Skip(13) + Skip(13) + E;  // page 2 revised
  k += "+" + Fields({"25"}) + Skip(5) + Skip(6) + Skip(5);         // page 3 revised
  ASSERT_FALSE(Income(k));
  // Page 3 waits for its confirmation: its texts and the grid's sums.
  EXPECT_NE(station_->Row(3).find("(3/3)"), std::string::npos) << station_->Row(3);
  EXPECT_EQ(station_->At(5, 18, 9), "INVERSION");
  EXPECT_EQ(station_->At(20, 67, 11), "      75.00");  // 10-65
  EXPECT_EQ(station_->At(21, 67, 11), "     175.00");  // and 5-9
  // Page 3 again from the element prompt: pages 1 and 2 shown and left as
  // stored, page 3 revised.
  ASSERT_TRUE(Income("M411<Enter>" + std::string(E) + E + "+" + Fields({"25"}) + Skip(5) + Skip(6) +
                     Skip(5) + E + "---"));
  const auto recs = Elements("M4");
  ASSERT_EQ(recs.size(), 1u);
  const ReadRecord& r = recs[0];
  EXPECT_EQ(r["TEXTO"], "INVERSION");
  EXPECT_EQ(r["VALOR1"], "10000");
  EXPECT_EQ(r["VALOR68"], "500");  // 5 % of column 1
  EXPECT_EQ(r["VALOR3"], "300");
  EXPECT_EQ(r["VALOR4"], "200");
  EXPECT_EQ(r["VALOR5"], "100");
  EXPECT_EQ(r["VALOR10"], "50");
  EXPECT_EQ(r["VALOR49"], "25");
  // The section's summary over its own texts.
  ASSERT_FALSE(Income("M41"));
  EXPECT_EQ(station_->At(5, 11, 17), " RESUMEN DE TODOS");
  EXPECT_EQ(station_->At(7, 67, 11), "     500.00");
  EXPECT_EQ(station_->At(9, 67, 11), "     500.00");
  EXPECT_EQ(station_->At(10, 67, 11), "     175.00");
  EXPECT_EQ(station_->At(11, 67, 11), "   1,175.00");
  // The computation takes columns 3-65 as entered amounts, slot 1 first.
  const std::string json = Calc();
  const auto entered = Arrays(json, "A_DED_SDO");
  ASSERT_FALSE(entered.empty()) << json;
  ASSERT_GE(entered[0].size(), 50u);
  EXPECT_EQ(entered[0][0], "300");
  EXPECT_EQ(entered[0][1], "200");
  EXPECT_EQ(entered[0][2], "100");
  EXPECT_EQ(entered[0][7], "50");
  EXPECT_EQ(entered[0][46], "25");
}

// An OD element: each base's deduction worked out as its field is left, the
// political donations capped, the donation rates as typed; what the screen
// showed is what is stored.
TEST_F(DeductionScreenTest, OtherDeductionsWorkOutEachBase) {
  CreateFamily();
  std::string k = "OD1+";
  k += Fields({"vivienda", "", "", "", "1234567L", "", ""});  // row 5 and 6
  k += Fields({"", "", "", "", ""}) + Fields({"9040"});       // bases 1-6
  k += Fields({"", "", "1000"});                              // bases 9-11
  k += Fields({"<Ctrl-Y>40", "250", "", "300"});              // rate, base 12, rate, base 13
  ASSERT_FALSE(Income(k));
  EXPECT_EQ(station_->At(13, 67, 11), "     908.52");
  EXPECT_EQ(station_->At(19, 51, 11), "   1,000.00");  // entered
  EXPECT_EQ(station_->At(19, 67, 11), "     120.00");  // applied: 20 % capped
  EXPECT_EQ(station_->At(20, 67, 11), "     160.00");
  EXPECT_EQ(station_->At(21, 67, 11), "     157.50");
  EXPECT_EQ(station_->At(6, 30, 10), "  1234567L");  // the cover's width
  ASSERT_TRUE(Income(k + E + "---"));
  const auto recs = Elements("OD");
  ASSERT_EQ(recs.size(), 1u);
  const ReadRecord& r = recs[0];
  EXPECT_EQ(r["TEXTO"].substr(0, 8), "VIVIENDA");
  EXPECT_EQ(r["TEXTO"].substr(20, 10), "  1234567L");
  EXPECT_EQ(r["VALOR6"], "9040");
  EXPECT_EQ(r["VALOR19"], "908.52");
  EXPECT_EQ(r["VALOR24"], "120");
  EXPECT_EQ(r["VALOR25"], "160");
  EXPECT_EQ(r["VALOR26"], "157.5");
  EXPECT_EQ(r["VALOR27"], "40");
  EXPECT_EQ(r["VALOR28"], "30");
  const std::string json = Calc();
  EXPECT_NE(json.find("\"A_OD_BASE\""), std::string::npos) << json;
}

// Bases beyond their line's limit: the base stays as typed, on the screen
// and in the table, and beside it the deduction of what the return takes
// of it, the dwelling lines sharing one limit.
TEST_F(DeductionScreenTest, CappedBasesShowWhatTheReturnTakes) {
  CreateFamily();
  std::string k = "OD1+" + Fields({"limites", "", "", "", "", "", ""});  // rows 5 and 6
  k += Fields({"15000", "5000", "5000", "5000", "60000", "10000"});      // bases 1-6
  k += Fields({"", "", "1000"});                                         // bases 9-11
  ASSERT_FALSE(Income(k));
  struct Shown {
    int row;
    const char* base;
    const char* applied;
  };
  const Shown shown[] = {
      {8, "  15,000.00", "   2,416.00"},  // 20 % of 12,080.00
      {9, "   5,000.00", "     750.00"},
      {10, "   5,000.00", "     606.00"},  // 15 % of what line 2 left: 4,040.00
      {11, "   5,000.00", "       0.00"},
      {12, "  60,000.00", "  10,000.00"},  // 20 % of 50,000.00
      {13, "  10,000.00", "     908.52"},  // 10.05 % of 9,040.00
      {19, "   1,000.00", "     120.00"},  // 20 % of 600.00
  };
  for (const Shown& s : shown) {
    EXPECT_EQ(station_->At(s.row, 51, 11), s.base) << s.row;
    EXPECT_EQ(station_->At(s.row, 67, 11), s.applied) << s.row;
  }
  ASSERT_TRUE(Income(k + Fields({"", "", "", ""}) + E + "---"));
  const auto recs = Elements("OD");
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["VALOR1"], "15000");
  EXPECT_EQ(recs[0]["VALOR5"], "60000");
  EXPECT_EQ(recs[0]["VALOR14"], "2416");
  EXPECT_EQ(recs[0]["VALOR17"], "0");
  // The summary holds the limits on the section's sums.
  ASSERT_FALSE(Income("OD1"));
  EXPECT_EQ(station_->At(8, 51, 11), "  15,000.00");
  EXPECT_EQ(station_->At(8, 67, 11), "   2,416.00");
}

// An amount as the screen shows it ("  1,000.00").
double Shown(std::string text) {
  std::erase(text, ',');
  return std::stod(text);
}

// M4 amounts beyond what the return's limits leave them: each stays as
// typed in its field and in the table, and beside it stands what the
// return applies, the figure the computation gives.
TEST_F(DeductionScreenTest, InvestmentAmountsShowWhatTheReturnApplies) {
  CreateFamily();
  AddWorkIncome(40000);
  // Columns 3 and 4 share the group's 25 % of the quota: the first takes it.
  const std::string k =
      "M41+" + Fields({"inversion", "", "", "", "", ""}) + Fields({"", "1000000", "200"});
  ASSERT_FALSE(Income(k));
  EXPECT_NE(station_->Row(11).find("Aplicado"), std::string::npos) << station_->Screen();
  const double applied = Shown(station_->At(12, 54, 11));
  EXPECT_EQ(Shown(station_->At(12, 67, 11)), 1000000);
  EXPECT_GT(applied, 0);
  EXPECT_LT(applied, 1000000);
  EXPECT_EQ(Shown(station_->At(13, 67, 11)), 200);
  EXPECT_EQ(Shown(station_->At(13, 54, 11)), 0);
  EXPECT_EQ(Shown(station_->At(14, 54, 11)), applied);  // the sum line
  // Page 1 stored, page 2 revised: a grid line finds the group's share
  // taken by what page 1 stored.
  ASSERT_FALSE(Income(k + Skip(5) + E + "+" + Fields({"500"})));
  EXPECT_EQ(Shown(station_->At(20, 67, 11)), 500);
  EXPECT_EQ(Shown(station_->At(20, 54, 11)), 0);
  const auto recs = Elements("M4");
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["VALOR3"], "1000000");
  EXPECT_EQ(recs[0]["VALOR4"], "200");
  const std::string json = Calc();
  const auto returns = Arrays(json, "A_DED_APL");
  ASSERT_FALSE(returns.empty()) << json;
  ASSERT_GE(returns[0].size(), 2u);
  EXPECT_DOUBLE_EQ(std::stod(returns[0][0]), applied) << "declarant 1's return";
  EXPECT_DOUBLE_EQ(std::stod(returns[0][1]), 0);
}

// Values the deduction screens refuse in the field, with the reason.
TEST_F(DeductionScreenTest, RefusedValuesSayWhy) {
  CreateFamily();
  struct Case {
    std::string keys;
    std::string reason;
  };
  const Case cases[] = {
      {"OD1+" + Fields({"x", "", "", "", "", "", ""}) + "-5" + E, "Importe negativo no admitido"},
      {"OD1+" + Fields({"x", "2"}), "Valores: 1, 3 o en blanco"},
      {"OD1+" + Fields({"x"}) + Skip(15) + "<Ctrl-Y>37" + E, "Tipo: 35.0/40.0"},
      {"I41+" + Fields({"x", "7"}), "Clave de deducción: 1 a 6"},
      {"I41+" + Fields({"x", ""}), "Clave de deducción: 1 a 6"},
      {"I41+" + Fields({"x", "4"}) + "123456789" + E, "N.I.F. demasiado largo: 8 cifras"},
      {"I41+" + Fields({"x", "1", "", "", ""}) + Skip(2) + "-1" + E, "Número negativo no admitido"},
      {"M41+" + Fields({"x", "*"}), "Valores: + o en blanco"},
      {"M41+" + Fields({"x", "", "", "-1"}), "Importe negativo no admitido"},
      {"DC1+" + Fields({"x"}) + Skip(21) + "G" + E, "Clave: 0 a 9, A a F o en blanco"},
      // M5's page 2, reached through the stored element.
      {"M51+" + Fields({"canarias", "1000", ""}) + Skip(5) + E + "+" + Fields({"", "", "7"}),
       "Valores: 1, 2, 3, 4, 5 o en blanco"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(Income(c.keys)) << c.keys;
    EXPECT_NE(station_->Row(23).find(c.reason), std::string::npos)
        << c.keys << ": " << station_->Row(23);
  }
  EXPECT_EQ(Elements("M5").size(), 1u);
  EXPECT_EQ(Elements("M5")[0]["VALOR1"], "1000");
}

// J4: the key window while the key is typed, its label once accepted, the
// disabled person's number asked for keys 4 and 5 only, nine characters
// each, and the text parts after it in their places.
TEST_F(DeductionScreenTest, FamilyDeductionKeyWindowAndNumbers) {
  CreateFamily();
  ASSERT_FALSE(Income("I41+" + Fields({"familia"})));
  EXPECT_NE(station_->Row(10).find("CLAVE DE DEDUCCION"), std::string::npos) << station_->Screen();
  EXPECT_EQ(station_->At(12, 46, 16), "1 Por maternidad");
  EXPECT_EQ(station_->At(15, 46, 28), "4 Descendiente discapacitado");
  ASSERT_FALSE(Income("I41+" + Fields({"familia", "4"})));
  EXPECT_EQ(station_->At(5, 58, 19), "DESCENDIENTE       ");
  EXPECT_EQ(station_->At(6, 48, 7), "NIF   [");
  EXPECT_TRUE(Blank(station_->At(12, 46, 30))) << "the window closed";
  ASSERT_FALSE(Income("I41+" + Fields({"familia", "1"})));
  EXPECT_EQ(station_->At(5, 58, 19), "MATERNINAD         ");
  EXPECT_TRUE(Blank(station_->At(6, 48, 31)));
  std::string k = "I41+" + Fields({"familia", "5", "1234567L"});
  // The first assigning person's letter is corrected, then accepted.
  k += Fields({"1200", "300", ""}) + Skip(4) + Fields({"7654321", "", "", "1111111G"});
  ASSERT_FALSE(Income(k));
  EXPECT_EQ(station_->At(11, 67, 11), "     900.00");
  EXPECT_EQ(station_->At(16, 53, 9), "07654321J");
  ASSERT_TRUE(Income(k + E + "---"));
  const auto recs = Elements("J4");
  ASSERT_EQ(recs.size(), 1u);
  std::string want = "FAMILIA";
  want.resize(30, ' ');
  want += "501234567L07654321J         01111111G";
  EXPECT_EQ(recs[0]["TEXTO"], want);
  EXPECT_EQ(recs[0]["VALOR1"], "1200");
  EXPECT_EQ(recs[0]["VALOR2"], "300");
}

// DA in the layouts of two regions: declarant 1 in Madrid (eleven amounts
// and their sum line), the spouse in the Valencian region, whose column 27
// the computation carries too.
TEST_F(DeductionScreenTest, RegionalDeductionsInTheLayoutOfEachRegion) {
  CreateFamily();
  SpouseRegion(17);
  // Madrid: description, landlord, rows 6, then columns 1-11.
  std::string madrid = "DA1+" + Fields({"alquiler joven", "", "", ""}) + Skip(4) + Fields({"1000"});
  madrid += Skip(6);
  ASSERT_FALSE(Income(madrid));
  EXPECT_NE(station_->Row(6).find("MADRID"), std::string::npos) << station_->Screen();
  EXPECT_EQ(station_->At(18, 56, 10), "SUMA [568]");
  EXPECT_EQ(station_->At(18, 67, 11), "   1,000.00");
  ASSERT_TRUE(Income(madrid + E + "---"));
  // Valencia: description, three numbers, row 6, then 27 amounts, the last
  // column 27.
  std::string valencia = "DA2+" + Fields({"transporte"}) + Skip(5) + Skip(26) + Fields({"300"});
  ASSERT_FALSE(Income(valencia));
  EXPECT_NE(station_->Row(6).find("C. VALENCIANA"), std::string::npos) << station_->Screen();
  for (int row = 7; row <= 21; ++row)
    EXPECT_EQ(station_->Row(row).find("SUMA [568]"), std::string::npos) << "no sum line";
  ASSERT_TRUE(Income(valencia + E + "---"));
  ASSERT_FALSE(Income("DA2"));
  EXPECT_EQ(station_->At(21, 67, 11), "     300.00");
  const auto recs = Elements("DA");
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0]["DECLANUM"], "1");
  EXPECT_EQ(recs[0]["VALOR5"], "1000");
  EXPECT_EQ(recs[1]["DECLANUM"], "2");
  EXPECT_EQ(recs[1]["VALOR27"], "300");
  const std::string json = Calc();
  bool carried = false;
  for (const auto& od : Arrays(json, "A_OD_BASE"))
    if (od.size() >= 43 && od[42] == "300") carried = true;
  EXPECT_TRUE(carried) << json;
}

// The complementary-return key: its window while it is typed, a blank key
// accepted and the window gone.
TEST_F(DeductionScreenTest, ComplementaryKeyWindow) {
  CreateFamily();
  const std::string to_key = "DC1+" + Fields({"complementaria"}) + Skip(21);
  ASSERT_FALSE(Income(to_key));
  EXPECT_NE(station_->Row(6).find("CLAVES DE COMPLEMENTARIA"), std::string::npos)
      << station_->Screen();
  EXPECT_EQ(station_->At(8, 47, 30), "[0] Solicitud de rectificación");
  EXPECT_EQ(station_->At(23, 47, 30), "[F] Otros supuestos complemen.");
  ASSERT_FALSE(Income(to_key + E));
  EXPECT_EQ(station_->Row(6).find("CLAVES DE COMPLEMENTARIA"), std::string::npos);
  ASSERT_TRUE(Income(to_key + "A" + E + "-250" + E + E + E + "---"));
  const auto recs = Elements("DC");
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["TEXTO"].substr(32, 1), "A");
  EXPECT_EQ(recs[0]["VALOR26"], "-250");  // the adjustment may go either way
}

// Storing page 1 of an M4 element writes characters 1-17 of its text and
// blanks the rest.
TEST_F(DeductionScreenTest, InvestmentFirstPageBlanksTheRestOfTheText) {
  CreateFamily();
  {
    store::Table& t = station_->office().RENTA17();
    ASSERT_TRUE(store::ADDREC(t, 0));
    ASSERT_TRUE(t.SetNumber(store::renta::RENTANUM, 1).ok());
    ASSERT_TRUE(t.SetNumber(store::renta::DECLANUM, 1).ok());
    ASSERT_TRUE(t.SetString(store::renta::APARTADO, "M4").ok());
    ASSERT_TRUE(t.SetNumber(store::renta::ELEMENTO, 1).ok());
    ASSERT_TRUE(t.SetString(store::renta::TEXTO, "VIEJA       XXXX+RESTO DE OTRO PROGRAMA").ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockRecord().ok());
  }
  // Page 1 revised with a new description, pages 2 and 3 left.
  ASSERT_TRUE(Income("M411<Enter>+<Ctrl-Y>" + Fields({"nueva"}) + Skip(5) + Skip(3) + Skip(5) + E +
                     E + E + "---"))
      << station_->Screen();
  const auto recs = Elements("M4");
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["TEXTO"], "NUEVA       XXXX+");
}

// What the deductions of the OD bases come to as each is left.
TEST(OtherDeductionsTest, EachBaseWorksOutItsDeduction) {
  struct Case {
    int base;
    double amount;
    double rate;  // of bases 12 and 13 above 150.00
    double deduction;
  };
  const Case cases[] = {
      {12, 100, 35, 80},    {12, 150, 35, 120},  {12, 250, 35, 155}, {12, 250, 40, 160},
      {13, 300, 30, 157.5}, {13, 100, 30, 75},   {11, 1000, 0, 120}, {11, 500, 0, 100},
      {6, 9040, 0, 908.52}, {1, 12080, 0, 2416}, {9, 333.33, 0, 50}, {10, 0.05, 0, 0.01},
  };
  for (const Case& c : cases) {
    Element e = EmptyElement(*tax::FindSection("OD"));
    OpenOtherDeductions(e);
    if (c.base == 12) e.Col(tax::col::OD::kRate12) = c.rate;
    if (c.base == 13) e.Col(tax::col::OD::kRate13) = c.rate;
    e.Col(c.base) = c.amount;
    F_OD(e, c.base);
    EXPECT_DOUBLE_EQ(e.Col(c.base + 13), c.deduction) << c.base << " " << c.amount;
  }
}

// Rates the screen cannot show as stored are taken as the lower one.
TEST(OtherDeductionsTest, OpeningTakesTheDonationRatesItCanShow) {
  struct Case {
    double stored12, stored13, shown12, shown13;
  };
  const Case cases[] = {{0, 0, 35, 30}, {40, 35, 40, 35}, {37, 31, 35, 30}, {35, 30, 35, 30}};
  for (const Case& c : cases) {
    Element e = EmptyElement(*tax::FindSection("OD"));
    e.Col(tax::col::OD::kRate12) = c.stored12;
    e.Col(tax::col::OD::kRate13) = c.stored13;
    OpenOtherDeductions(e);
    EXPECT_EQ(e.Col(tax::col::OD::kRate12), c.shown12) << c.stored12;
    EXPECT_EQ(e.Col(tax::col::OD::kRate13), c.shown13) << c.stored13;
  }
}

// The regional layouts: which columns each region's screen has, and which
// its sum line adds.
TEST(RegionalLayoutTest, ColumnsAndSumLineByRegion) {
  struct Case {
    int region;
    int amounts;  // deduction columns on the screen (rows 6's two apart)
    bool rent;    // columns 29 and 30 on row 6
    int summed;   // columns the sum line adds, 0 for none
  };
  const Case cases[] = {
      {1, 15, true, 0},  {2, 17, true, 0},  {4, 11, false, 11}, {5, 17, true, 0},
      {6, 10, true, 9},  {8, 20, true, 0},  {13, 9, false, 9},  {16, 7, false, 7},
      {17, 27, true, 0}, {18, 0, false, 0}, {20, 0, false, 0},  {14, 0, false, 0},
  };
  for (const Case& c : cases) {
    const SectionScreen& s = DATOSOD("DA", c.region);
    Element e = EmptyElement(*s.section);
    int amounts = 0;
    bool rent = false;
    for (const ElementField& f : s.groups.at(0).fields) {
      const std::string name = f.var.bind(e).name();
      if (!name.starts_with("A_ELEMENTO[")) continue;
      const int k = std::stoi(name.substr(11)) + 1;
      if (k >= 29)
        rent = true;
      else
        ++amounts;
    }
    EXPECT_EQ(amounts, c.amounts) << c.region;
    EXPECT_EQ(rent, c.rent) << c.region;
    EXPECT_EQ(DASummedColumns(c.region), c.summed) << c.region;
  }
  // Codes without deductions offer only the description.
  EXPECT_EQ(DATOSOD("DA", 21).groups.at(0).fields.size(), 1u);
}

// The one count of each region's deduction columns (the computation's)
// against the region's screen: every counted column has its field, and a
// field past the count is only Cantabria's col 10, which is no deduction.
TEST(RegionalLayoutTest, EveryCountedColumnStandsOnTheRegionsScreen) {
  for (int region = 0; region <= 21; ++region) {
    const int n = tax::DAColumnsCounted(region);
    const SectionScreen& s = DATOSOD("DA", region);
    Element e = EmptyElement(*s.section);
    std::vector<int> on_screen;
    for (const ElementField& f : s.groups.at(0).fields) {
      const std::string name = f.var.bind(e).name();
      if (!name.starts_with("A_ELEMENTO[")) continue;
      const int k = std::stoi(name.substr(11)) + 1;
      if (k <= tax::col::DA::kDeductionLast) on_screen.push_back(k);
    }
    for (int k = 1; k <= n; ++k)
      EXPECT_NE(std::find(on_screen.begin(), on_screen.end(), k), on_screen.end())
          << "region " << region << " counts col " << k << " without its field";
    for (int k : on_screen)
      EXPECT_TRUE(k <= n || (region == 6 && k == 10)) << "region " << region << " col " << k;
  }
  EXPECT_EQ(tax::DAColumnsCounted(2), 17);
}

}  // namespace
}  // namespace libratex::entry
