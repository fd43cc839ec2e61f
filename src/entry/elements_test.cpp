#include "entry/elements.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/text.h"
#include "console/cp850.h"
#include "console/picture.h"
#include "entry/cover.h"
#include "entry/entry_procedures.h"
#include "entry/test_office.h"
#include "store/fields.h"
#include "store/navigation.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

namespace fs = std::filesystem;
namespace c = tax::col::A;
using testing::FindRecord;
using testing::ReadLista17;
using testing::ReadRecord;
using testing::ReadTable;

using testing::Fields;

constexpr const char* E = "<Enter>";

// The groups of a work-income element: payer, withholding and cash
// remuneration, then the social security contributions.
std::string WorkElementKeys(std::string_view payer, std::string_view withholding,
                            std::string_view cash, std::string_view social_security) {
  std::string k = Fields({payer, "", "", withholding, cash});
  k += Fields({"", "", "", "", ""});
  k += Fields({"", "", "", "", "", ""});
  k += Fields({social_security, "", "", ""});
  return k;
}

// Runs the built tool; its output in *out.  -1 when it has not been built.
int RunTool(const std::string& args, std::string* out) {
  const std::string tool = std::string(LIBRATEX_BINARY_DIR) + "/libratex-tool";
  if (!fs::exists(tool)) return -1;
  const std::string cmd = "timeout 60 " + tool + " " + args + " 2>&1";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out->append(buf, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<ReadRecord> Live(const std::vector<ReadRecord>& recs) {
  std::vector<ReadRecord> out;
  for (const ReadRecord& r : recs)
    if (!r.deleted) out.push_back(r);
  return out;
}

class ElementScreenTest : public testing::IncomeStationTest {
 protected:
  ElementScreenTest() : IncomeStationTest("elements") {}

  // Writes an element straight into RENTA17, as another program would.
  void WriteElement(store::Office& office, int element, std::string_view text,
                    const std::vector<std::pair<int, double>>& columns,
                    std::string_view section = "A ") {
    store::Table& t = office.RENTA17();
    ASSERT_TRUE(store::ADDREC(t, 0));
    ASSERT_TRUE(t.SetNumber(store::renta::RENTANUM, 1).ok());
    ASSERT_TRUE(t.SetNumber(store::renta::DECLANUM, 1).ok());
    ASSERT_TRUE(t.SetString(store::renta::APARTADO, section).ok());
    ASSERT_TRUE(t.SetNumber(store::renta::ELEMENTO, element).ok());
    ASSERT_TRUE(t.SetString(store::renta::TEXTO, text).ok());
    for (int k = 1; k <= 18; ++k) ASSERT_TRUE(t.SetNumber(store::renta::VALOR(k), 0).ok());
    for (auto [k, v] : columns) ASSERT_TRUE(t.SetNumber(store::renta::VALOR(k), v).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockRecord().ok());
  }
  std::vector<ReadRecord> Elements() { return ReadTable(dir_, "RENTA17.DBF"); }
};

// Work income typed on the screen is stored column by column and is what
// the tax engine computes, to the cent, as if written straight into the
// tables.
TEST_F(ElementScreenTest, SalaryTypedOnTheScreenIsWhatCalcComputes) {
  CreateFamily();
  const std::string direct = dir_ + "-direct";
  fs::copy(dir_, direct, fs::copy_options::recursive);

  // A salary and an employment pension (kind "1"), then a contribution to
  // a pension plan with its five windows of earlier excesses left empty.
  std::string keys = "A 1+" + WorkElementKeys("acme sa", "1500", "30000", "1905") + E;
  keys += "+" + Fields({"inss", "", "1", "900", "9000"}) + Fields({"", "", "", "", ""});
  keys += Fields({"", "", "", "", "", ""}) + Fields({"", "", "", ""}) + E + "--";
  keys += "I11+" + Fields({"plan empresa", "", "2000", "", "", "", "", ""});
  keys += Fields({"", "", "", "", ""}) + E + E + Fields({"", "", "", "", "", ""}) +
          Fields({"", "", "", "", "", ""}) + Fields({"", "", "", "", ""}) +
          Fields({"", "", "", "", "", ""}) + E + "---";
  ASSERT_TRUE(Income(keys));

  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[1]["TEXTO"], "INSS                          1");
  EXPECT_EQ(recs[1]["VALOR4"], "9000");
  EXPECT_EQ(recs[2]["APARTADO"], "J1");
  EXPECT_EQ(recs[2]["VALOR1"], "2000");
  const ReadRecord& r = recs[0];
  EXPECT_FALSE(r.deleted);
  EXPECT_EQ(r["RENTANUM"], "1");
  EXPECT_EQ(r["DECLANUM"], "1");
  EXPECT_EQ(r["APARTADO"], "A");
  EXPECT_EQ(r["ELEMENTO"], "1");
  EXPECT_EQ(r["TEXTO"], "ACME SA");
  EXPECT_EQ(r["VALOR2"], "1500");
  EXPECT_EQ(r["VALOR4"], "30000");
  EXPECT_EQ(r["VALOR10"], "1905");
  EXPECT_EQ(r["VALOR15"], "0");
  const auto lista = ReadLista17(dir_);
  // Opening the income data activated the income return; an element
  // without a wealth key leaves the wealth return as it was.
  EXPECT_EQ((*FindRecord(lista, 1, 0))["ELEDECLAR"], "");
  EXPECT_EQ((*FindRecord(lista, 1, 0))["PATIMPRES"], "0");

  {
    store::Office office;
    ASSERT_TRUE(office.Open(store::Env::Default(), direct).ok());
    WriteElement(
        office, 1, "ACME SA",
        {{c::kCashWithholding, 1500}, {c::kCashRemuneration, 30000}, {c::kSocialSecurity, 1905}});
    WriteElement(office, 2, "INSS                          1",
                 {{c::kCashWithholding, 900}, {c::kCashRemuneration, 9000}});
    WriteElement(office, 1, "PLAN EMPRESA", {{tax::col::J1::kGeneralPlans, 2000}}, "J1");
    store::Table& t = office.LISTA17();
    bool found = false;
    ASSERT_TRUE(store::SeekFamily(t, 1, &found).ok() && found);
    ASSERT_TRUE(store::RECLOCK(t, 0));
    ASSERT_TRUE(t.SetString(store::lista::ELEDECLAR, " ").ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(office.Close().ok());
  }
  station_.reset();
  std::string typed, written;
  const int rc = RunTool("calc " + dir_ + " 1", &typed);
  ASSERT_NE(rc, -1) << "libratex-tool not built";
  ASSERT_EQ(rc, 0) << typed;
  ASSERT_EQ(RunTool("calc " + direct + " 1", &written), 0) << written;
  fs::remove_all(direct);
  EXPECT_NE(typed.find("\"A_LIQUI\": [39000, 0, 0, 0, 1905,"), std::string::npos) << typed;
  EXPECT_EQ(typed, written);
}

TEST_F(ElementScreenTest, SummaryShowsTotalsAndWorkedOutFigures) {
  CreateFamily();
  // Two elements; the second has dues above the cap refused, then 400.
  std::string k = "A 1+" + WorkElementKeys("acme sa", "1500", "30000", "1905") + E;
  k += "+" + Fields({"beta sl", "", "", "", "1000"}) + Fields({"", "1000", "150", "50", ""});
  k += Fields({"", "", "", "10000", "30", ""}) + Fields({"", "", "600", "400", ""}) + E;
  ASSERT_FALSE(Income(k));
  EXPECT_EQ(station_->At(5, 12, 16), "RESUMEN DE TODOS");
  EXPECT_EQ(station_->At(8, 67, 11), "  31,000.00");
  EXPECT_EQ(station_->At(10, 67, 11), "   1,100.00");  // 1000 + 150 - 50
  EXPECT_EQ(station_->At(14, 67, 11), "   3,000.00");  // 30 % of 10000
  EXPECT_EQ(station_->At(18, 55, 11), "     400.00");
  // Income 31000 + 1100 - 3000; expenses 1905 + 400.
  EXPECT_EQ(station_->At(15, 67, 11), "  29,100.00");
  EXPECT_EQ(station_->At(20, 67, 11), "   2,305.00");
  EXPECT_EQ(station_->At(21, 67, 11), "  26,795.00");
  EXPECT_NE(station_->Row(23).find("¿ ELEMENTO ?"), std::string::npos);
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1]["ELEMENTO"], "2");
  EXPECT_EQ(recs[1]["VALOR5"], "1100");
  EXPECT_EQ(recs[1]["VALOR9"], "3000");
  EXPECT_EQ(recs[1]["VALOR12"], "400");
}

TEST_F(ElementScreenTest, DuesCapHoldsForTheSectionTotal) {
  CreateFamily();
  {
    store::Office& office = station_->office();
    WriteElement(office, 1, "UNO", {{c::kProfessionalDues, 400}});
    WriteElement(office, 2, "DOS", {{c::kProfessionalDues, 400}, {c::kLegalDefence, 250}});
    WriteElement(office, 3, "TRES", {{c::kLegalDefence, 250}});
  }
  ASSERT_FALSE(Income("A 1"));
  EXPECT_EQ(station_->At(18, 55, 11), "     500.00");
  EXPECT_EQ(station_->At(19, 55, 11), "     300.00");
  EXPECT_EQ(station_->At(20, 67, 11), "     800.00");
}

TEST_F(ElementScreenTest, WorkIncomeNeverOffersTheJointDeclarant) {
  CreateFamily("+");
  ASSERT_EQ(station_->session().family.MMENUDECLA, "012");
  ASSERT_FALSE(Income("A 0"));
  EXPECT_NE(station_->Row(23).find("/ [1/2] Declarantes"), std::string::npos) << station_->Row(23);
  EXPECT_GE(station_->Bells(), 2);  // the prompt's warning and the refusal of "0"
}

TEST_F(ElementScreenTest, FormCodeWithoutItsScreenSaysSoAndTheMenuStays) {
  CreateFamily();
  std::string unbuilt;
  for (const tax::SectionDecl& section : tax::kSections)
    if (unbuilt.empty() && FindSectionScreen(section.code) == nullptr)
      unbuilt = std::string(section.form_code);
  if (unbuilt.empty()) GTEST_SKIP() << "every section has its screen";
  ASSERT_FALSE(Income(unbuilt));
  EXPECT_NE(station_->Row(23).find("¡ AÚN NO DISPONIBLE !"), std::string::npos)
      << station_->Row(23);
  EXPECT_NE(station_->Row(23).find("¿ OPCION ?"), std::string::npos);
  EXPECT_NE(station_->Row(3).find(" DATOS DE RENTA "), std::string::npos) << station_->Row(3);
}

// What the element prompt answers on a section, by the keys typed.
TEST_F(ElementScreenTest, ElementPromptAnswers) {
  CreateFamily();
  struct Case {
    std::string keys;
    std::string message;
  };
  const Case cases[] = {
      {"A 1.", "¡ NO TIENE ! "},
      {"A 15<Enter>", "¡ NO EXISTE !"},
  };
  for (const Case& k : cases) {
    ASSERT_FALSE(Income(k.keys));
    EXPECT_NE(station_->Row(23).find(k.message), std::string::npos)
        << k.keys << ": " << station_->Row(23);
    EXPECT_EQ(station_->At(5, 12, 7), "NINGUNO") << k.keys;
  }
}

TEST_F(ElementScreenTest, NewElementWithBlankTextStoresNothing) {
  CreateFamily();
  ASSERT_TRUE(Income("A 1+" + std::string(E) + E + "---"));
  EXPECT_TRUE(Elements().empty());
  // Nothing stored: the income return stays as the opening left it.
  EXPECT_EQ((*FindRecord(ReadLista17(dir_), 1, 0))["PATIMPRES"], "0");
}

TEST_F(ElementScreenTest, BlankingTheOnlyElementDeletesItAndShowsNinguno) {
  CreateFamily();
  ASSERT_TRUE(Income("A 1+" + WorkElementKeys("acme sa", "1500", "30000", "1905") + E + "---"));
  // Element 1, revised: its text blanked, the cleared element confirmed.
  ASSERT_FALSE(Income("A 11<Enter>+<Ctrl-Y><Enter><Enter>"));
  EXPECT_EQ(station_->At(5, 12, 7), "NINGUNO");
  EXPECT_EQ(station_->At(8, 67, 11), "       0.00");
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_TRUE(recs[0].deleted);
  EXPECT_TRUE(Live(recs).empty());
}

TEST_F(ElementScreenTest, EscapeLeavesTheStoredElementUnchanged) {
  CreateFamily();
  ASSERT_TRUE(Income("A 1+" + WorkElementKeys("acme sa", "1500", "30000", "1905") + E + "---"));
  ASSERT_FALSE(Income("A 11<Enter>+" + Fields({"otro", "", "", "99"}) + "<Esc>"));
  EXPECT_EQ(station_->At(8, 67, 11), "  30,000.00");
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["TEXTO"], "ACME SA");
  EXPECT_EQ(recs[0]["VALOR2"], "1500");
}

// ELEMENTO is N(3) and "+" answers 999: the 999th element cannot be added.
TEST_F(ElementScreenTest, FullSectionRefusesANewElement) {
  CreateFamily();
  WriteElement(station_->office(), kMaxElements, "ULTIMO", {{c::kCashRemuneration, 10}});
  ASSERT_FALSE(Income("A 1+"));
  EXPECT_NE(station_->Row(23).find("¡ SECCION LLENA !"), std::string::npos) << station_->Row(23);
  EXPECT_EQ(Elements().size(), 1u);
}

TEST_F(ElementScreenTest, PaymentsToAnotherPersonStoreTheirAmounts) {
  CreateFamily();
  ASSERT_TRUE(Income("I21+" + Fields({"lopez ruiz, ana", "", "3000", "1200"}) + E + "---"));
  ASSERT_TRUE(Income("I31+" + Fields({"garcia lopez, luis", "", "2400"}) + E + "---"));
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0]["APARTADO"], "J2");
  EXPECT_EQ(recs[0]["TEXTO"], "LOPEZ RUIZ, ANA");
  EXPECT_EQ(recs[0]["VALOR1"], "3000");
  EXPECT_EQ(recs[0]["VALOR2"], "1200");
  EXPECT_EQ(recs[1]["APARTADO"], "J3");
  EXPECT_EQ(recs[1]["VALOR1"], "2400");
  EXPECT_EQ(recs[1]["VALOR2"], "0");
}

// Leaving a contribution opens the window of its kind's earlier excesses,
// even at 0; kinds 2 and 5 start at 2013.
TEST_F(ElementScreenTest, ContributionOpensTheWindowOfItsExcesses) {
  CreateFamily();
  struct Case {
    std::string keys;
    std::string title;
    std::string first_year;
    int sum_row;
  };
  const std::string start = "I11+" + Fields({"plan empresa", ""});
  const Case cases[] = {
      {start + E, "EXCESOS P.PEN.REGIM.GENERAL", "Ejercicio 2012.", 11},
      {start + E + Fields({"", "", "", "", ""}) + E, "EXCESOS SEG.COLEC.DEPEN.", "Ejercicio 2013.",
       10},
  };
  for (const Case& k : cases) {
    ASSERT_FALSE(Income(k.keys));
    EXPECT_NE(station_->Row(4).find(k.title), std::string::npos) << station_->Screen();
    EXPECT_EQ(station_->At(6, 48, 15), k.first_year);
    EXPECT_EQ(
        station_->At(7, 48, 15),
        std::string("    \"     ") + std::to_string(std::stoi(k.first_year.substr(10)) + 1) + ".");
    EXPECT_EQ(station_->At(k.sum_row, 48, 15), "Suma excesos. .");
  }
}

TEST_F(ElementScreenTest, ExcessesAreStoredWithTheirContributionAndEscKeepsEditing) {
  CreateFamily();
  std::string k = "I11+" + Fields({"plan empresa", "", "2000", "100", "200"}) + "<Esc>";
  k += "500" + std::string(E) + Fields({"", "", "", "50"});  // kind 2: 2013..2016
  for (int group = 0; group < 5; ++group) k += E + Fields({"", "", "", "", ""});
  k += E;
  ASSERT_FALSE(Income(k));
  const auto recs = Elements();
  ASSERT_EQ(recs.size(), 1u) << station_->Screen();
  EXPECT_EQ(recs[0]["APARTADO"], "J1");
  EXPECT_EQ(recs[0]["VALOR1"], "2000");
  EXPECT_EQ(recs[0]["VALOR2"], "100");
  EXPECT_EQ(recs[0]["VALOR3"], "200");
  EXPECT_EQ(recs[0]["VALOR7"], "500");
  EXPECT_EQ(recs[0]["VALOR11"], "50");
  // The summary: contributions at 55, their excesses beside them.
  EXPECT_EQ(station_->At(5, 11, 17), " RESUMEN DE TODOS");
  EXPECT_EQ(station_->At(10, 55, 11), "   2,000.00");
  EXPECT_EQ(station_->At(10, 67, 11), "     300.00");
  EXPECT_EQ(station_->At(11, 67, 11), "      50.00");
}

// "." in the menu marks the lines of the sections the base stage met.
TEST_F(ElementScreenTest, DotMarksTheSectionsWithData) {
  CreateFamily();
  WriteElement(station_->office(), 1, "ACME", {{c::kCashRemuneration, 30000}});
  WriteElement(station_->office(), 1, "LOPEZ", {{tax::col::J2::kPension, 3000}}, "J2");
  ASSERT_FALSE(Income("."));
  EXPECT_EQ(station_->At(8, 1, 2), "->");    // A
  EXPECT_EQ(station_->At(13, 38, 2), "->");  // I2
  for (int row = 9; row <= 20; ++row) EXPECT_EQ(station_->At(row, 1, 2), "  ") << row;
  EXPECT_EQ(station_->At(12, 38, 2), "  ");
  EXPECT_NE(station_->Row(23).find("¿ OPCION ?"), std::string::npos);
}

// A screen whose keys, once they run out, are topped up by `between`: what
// another station does while this one waits at a field.
class InterleavedBackend : public console::HeadlessBackend {
 public:
  InterleavedBackend(std::string_view first, std::function<std::string()> between)
      : HeadlessBackend(first), between_(std::move(between)) {}
  std::optional<console::Key> ReadKey(int timeout_ms) override {
    if (Pending() == 0 && between_) {
      auto between = std::move(between_);
      between_ = nullptr;
      Feed(between());
    }
    return HeadlessBackend::ReadKey(timeout_ms);
  }

 private:
  std::function<std::string()> between_;
};

// Two stations add elements to the same section: the one that opened it
// first stores after the other, under the next number, and nothing is lost.
TEST_F(ElementScreenTest, TwoStationsAddingToOneSectionKeepBothElements) {
  CreateFamily();
  store::Office office;
  ASSERT_TRUE(office.Open(store::Env::Default(), dir_).ok());
  Session session = station_->session();
  store::Settings settings;
  settings.Set(store::setting::MMEMDOS, "+");
  auto backend = std::make_unique<InterleavedBackend>(
      "A 1+" + WorkElementKeys("primero", "", "1000", ""), [this] {
        // The other station opens the same section and adds its element
        // while this one sits at the confirmation.
        EXPECT_TRUE(Income("A 1+" + WorkElementKeys("segundo", "", "2000", "") + E + "---"));
        return std::string(E) + "---";
      });
  console::Ui ui(std::move(backend));
  ui.MPANTAMENU = ui.SaveScreen(0, 0, 24, 79);
  Program p{ui, session, settings, dir_, {}, &office};
  ENTRAREN(p);
  ASSERT_TRUE(office.Close().ok());
  const auto recs = Live(Elements());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0]["TEXTO"], "SEGUNDO");
  EXPECT_EQ(recs[0]["ELEMENTO"], "1");
  EXPECT_EQ(recs[1]["TEXTO"], "PRIMERO");
  EXPECT_EQ(recs[1]["ELEMENTO"], "2");
  EXPECT_EQ(recs[1]["VALOR4"], "1000");
}

// The regional texts of "DA": each region's run of the "ca" texts, the
// spouse's region for declarant 2, the rows below the run blanked (to 17 for
// a short run); a region without texts blanks 7-17.
TEST_F(ElementScreenTest, RegionalTextsOfTheRegionalDeductions) {
  struct Case {
    int region;
    int spouse_region;
    std::string declarant;
    std::string row6;  // what row 6 starts with afterwards
    std::string row7;  // and row 7 ("": blank)
    int first_blank;   // rows first_blank to last_blank end blank
    int last_blank;    // the next one keeps what it had
  };
  const Case cases[] = {
      {1, 12, "1", "ANDALUCIA ", "Inversión en vivienda habitual", 22, 21},
      {1, 12, "2", "MADRID ", "Nacimiento o adopción de hijos", 18, 21},
      {6, 1, "1", "CANTABRIA ", "Arrendamiento de vivienda", 16, 17},
      {16, 1, "1", "LA RIOJA ", "Nacimiento o adopción del segundo", 14, 17},
      {17, 1, "1", "C. VALENCIANA ", "Nacimiento o adopción ..", 22, 21},
      {20, 1, "1", "xxxxxxxx", "", 7, 17},
  };
  for (const Case& k : cases) {
    Program& p = station_->Start("");
    p.session.family.MCOMUNIDAD = k.region;
    p.session.family.MCONYUCOM = k.spouse_region;
    for (int row = 5; row <= 21; ++row) p.ui.Say(row, 1, std::string(78, 'x'));
    F_PANTACOM(p, k.declarant);
    EXPECT_EQ(station_->At(6, 1, static_cast<int>(k.row6.size())), k.row6) << k.region;
    // The first record shows only its first 45 characters.
    if (k.region != 20) {
      EXPECT_EQ(station_->At(6, 46, 2), "xx") << k.region;
    }
    if (!k.row7.empty()) {
      EXPECT_EQ(station_->At(7, 1, static_cast<int>(console::Cp850(k.row7).size())), k.row7)
          << k.region;
    }
    for (int row = k.first_blank; row <= k.last_blank; ++row)
      EXPECT_TRUE(Blank(station_->At(row, 1, 78))) << k.region << " row " << row;
    if (k.last_blank < 21) {
      EXPECT_EQ(station_->At(k.last_blank + 1, 1, 1), "x") << k.region;
    }
  }
}

// A finished income return ("S") must be finished again once an element was
// stored; looking at the section leaves it as it was.
TEST_F(ElementScreenTest, StoringAnElementReopensAFinishedReturn) {
  struct Case {
    std::string keys;
    std::string eledeclar;
  };
  const Case cases[] = {
      {"A 1---", "S"},
      {"A 1+" + WorkElementKeys("acme sa", "", "100", "") + E + "---", ""},
  };
  CreateFamily();
  for (const Case& k : cases) {
    {
      store::Table& t = station_->office().LISTA17();
      bool found = false;
      ASSERT_TRUE(store::SeekFamily(t, 1, &found).ok() && found);
      ASSERT_TRUE(store::RECLOCK(t, 0));
      ASSERT_TRUE(t.SetString(store::lista::ELEDECLAR, "S").ok());
      ASSERT_TRUE(t.Flush().ok());
      ASSERT_TRUE(t.UnlockRecord().ok());
    }
    ASSERT_TRUE(Income(k.keys));
    EXPECT_EQ((*FindRecord(ReadLista17(dir_), 1, 0))["ELEDECLAR"], k.eledeclar) << k.keys;
  }
}

// An activity section's prompt offers the import by its declaration and the
// office's setting; Ins without the section's activity table says so and an
// empty new element opens, which stores nothing while its name is blank.
TEST_F(ElementScreenTest, ActivityPromptAnswersInsertWhenTheOfficeImports) {
  CreateFamily();
  const SectionFields d1("D1");
  const SectionScreen activity{
      .section = d1.section(), .groups = {{.fields = {d1.FirstPart(7, 20)}}}, .imports = true};
  const SectionScreen plain{.section = d1.section(), .groups = {{.fields = {d1.FirstPart(7, 20)}}}};
  const std::string kPrompt = "(.) Buscar /(-) Salir /(+) Alta ";
  const std::string kMissing = "NO EXISTE EL FICHERO";
  struct Case {
    const SectionScreen* screen;
    std::string_view setting;
    std::string_view keys;
    std::string shown;      // anywhere on the screen
    std::string not_shown;  // on row 23
  };
  const Case cases[] = {
      {&activity, "+", "<Ins>", kMissing, "xx"},
      // The notice waits for a key; then the empty element opens.
      {&activity, "+", "<Ins>x", "En blanco anula", "(Insert)"},
      {&activity, "+", "<Ins>x<Enter><Enter>", "(+) Alta/(Insert) ", "xx"},
      {&activity, "-", "<Ins>", kPrompt, "(Insert)"},
      {&plain, "+", "<Ins>", kPrompt, "(Insert)"},
  };
  for (const Case& k : cases) {
    const FamilyState family = station_->session().family;
    Program& p = station_->Start(k.keys);
    p.session.family = family;
    p.settings.Set(store::setting::MMEMIMPOR, std::string(k.setting));
    SectionState s{.screen = k.screen, .MAPARTADO = "D1", .MDECLAR = 1};
    s.MPANTAENTR = p.ui.SaveScreen(0, 0, 24, 79);
    EXPECT_THROW(RunSection(p, s), console::ScriptExhausted);
    const std::string row = station_->Row(23);
    const std::string trace = std::string(k.setting) + " " + std::string(k.keys) + ": " + row;
    EXPECT_NE(station_->Screen().find(k.shown), std::string::npos) << trace;
    EXPECT_EQ(row.find(k.not_shown), std::string::npos) << trace;
  }
  EXPECT_TRUE(Elements().empty());
}

// The screen of a station run as a child process: its first timed wait (a
// station waiting for another) sends what the screen shows to the parent
// and waits for the parent to close `go`.
class WaitingStationBackend : public console::HeadlessBackend {
 public:
  WaitingStationBackend(std::string_view keys, int tell, int go)
      : HeadlessBackend(keys), tell_(tell), go_(go) {}
  std::optional<console::Key> ReadKey(int timeout_ms) override {
    if (timeout_ms < 0) return HeadlessBackend::ReadKey(timeout_ms);
    if (tell_ >= 0) {
      const std::string shown = ShownText();
      (void)!::write(tell_, shown.data(), shown.size());
      ::close(tell_);
      tell_ = -1;
      char b;
      while (::read(go_, &b, 1) > 0) {
      }
    }
    return std::nullopt;
  }

 private:
  int tell_;
  int go_;
};

// Another station, as a child process on the same office, running the
// income data with `keys` while the parent holds what it needs.
class OtherStation {
 public:
  OtherStation(const std::string& dir, const Session& session, const std::string& keys) {
    int tell[2];
    int go[2];
    if (::pipe(tell) != 0 || ::pipe(go) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(60);  // a station that never gets its turn must not hang the test
      ::close(tell[0]);
      ::close(go[1]);
      int code = 1;
      try {
        store::Office office;
        if (office.Open(store::Env::Default(), dir).ok()) {
          Session own = session;
          store::Settings settings;
          settings.Set(store::setting::MMEMDOS, "+");
          auto backend = std::make_unique<WaitingStationBackend>(keys, tell[1], go[0]);
          console::HeadlessBackend* b = backend.get();
          console::Ui ui(std::move(backend));
          ui.MPANTAMENU = ui.SaveScreen(0, 0, 24, 79);
          Program p{ui, own, settings, dir, {}, &office};
          ENTRAREN(p);
          code = b->Pending() == 0 && office.Close().ok() ? 0 : 2;
        }
      } catch (...) {
        code = 3;
      }
      ::_exit(code);
    }
    ::close(tell[1]);
    ::close(go[0]);
    tell_ = tell[0];
    go_ = go[1];
  }
  ~OtherStation() {
    Go();
    if (pid_ > 0) Wait();
  }
  // What the station showed when it began to wait ("" if it never waited).
  std::string WaitingScreen() {
    std::string r;
    char buf[512];
    ssize_t n;
    while ((n = ::read(tell_, buf, sizeof buf)) > 0) r.append(buf, static_cast<size_t>(n));
    return r;
  }
  void Go() {
    if (go_ >= 0) ::close(go_);
    go_ = -1;
  }
  // The station's exit code once it has finished; -1 if it was killed.
  int Wait() {
    Go();
    int status = 0;
    const pid_t pid = pid_;
    pid_ = -1;
    if (tell_ >= 0) ::close(tell_);
    tell_ = -1;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int tell_ = -1;
  int go_ = -1;
};

// Two stations append to one section in the same instant: the one that
// finds the other appending waits, and only then reads the highest number
// on file, so the numbers stay distinct.
TEST_F(ElementScreenTest, StationsAppendingAtOnceTakeDistinctNumbers) {
  CreateFamily();
  store::Table& renta = station_->office().RENTA17();
  // This station is in the middle of adding an element.
  ASSERT_TRUE(renta.LockAppend().ok());
  OtherStation other(dir_, station_->session(),
                     "A 1+" + WorkElementKeys("segundo", "", "2000", "") + E + "---");
  const std::string waiting = other.WaitingScreen();
  EXPECT_NE(waiting.find("Registro en uso en otro puesto. Esperando..."), std::string::npos)
      << waiting;
  int next = 0;
  ASSERT_TRUE(store::NextElementNumber(renta, 1, 1, "A ", &next).ok());
  ASSERT_EQ(next, 1);
  WriteElement(station_->office(), next, "PRIMERO", {{c::kCashRemuneration, 1000}});
  ASSERT_TRUE(renta.UnlockAppend().ok());
  ASSERT_EQ(other.Wait(), 0);
  const auto recs = Live(Elements());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0]["TEXTO"], "PRIMERO");
  EXPECT_EQ(recs[0]["ELEMENTO"], "1");
  EXPECT_EQ(recs[1]["TEXTO"], "SEGUNDO");
  EXPECT_EQ(recs[1]["ELEMENTO"], "2");
  EXPECT_EQ(recs[1]["VALOR4"], "2000");
}

// A station holding an element's record makes the storing one wait with
// the message; the store happens once the holder lets go, and what each
// wrote stays.
TEST_F(ElementScreenTest, StoringWaitsForTheStationHoldingTheElement) {
  CreateFamily();
  ASSERT_TRUE(Income("A 1+" + WorkElementKeys("acme sa", "1500", "30000", "1905") + E + "---"));
  store::Table& renta = station_->office().RENTA17();
  ASSERT_TRUE(renta.GoTo(1).ok());
  ASSERT_TRUE(store::RECLOCK(renta, 0));
  ASSERT_TRUE(renta.SetNumber(store::renta::VALORANT, 77).ok());
  ASSERT_TRUE(renta.Flush().ok());
  // The other station revises element 1: a new withholding.
  OtherStation other(dir_, station_->session(),
                     "A 11<Enter>+" + WorkElementKeys("", "<Ctrl-Y>2000", "", "") + E + "---");
  const std::string waiting = other.WaitingScreen();
  EXPECT_NE(waiting.find("Registro en uso en otro puesto. Esperando..."), std::string::npos)
      << waiting;
  ASSERT_TRUE(renta.UnlockRecord().ok());
  ASSERT_EQ(other.Wait(), 0);
  const auto recs = Live(Elements());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["ELEMENTO"], "1");
  EXPECT_EQ(recs[0]["TEXTO"], "ACME SA");
  EXPECT_EQ(recs[0]["VALOR2"], "2000");
  EXPECT_EQ(recs[0]["VALOR4"], "30000");
  EXPECT_EQ(recs[0]["VALORANT"], "77");
}

// ---------------------------------------------------------------------------
// Without a screen.

Element WorkElement() {
  Element e;
  e.A_ELEMENTO.assign(18, 0.0);
  e.A_TEXTOELE = CutText(*tax::FindSection("A "), "");
  return e;
}

TEST(WorkRecomputeTest, LeavingAColumnWorksOutItsFigure) {
  struct Case {
    std::vector<std::pair<int, double>> typed;
    int left;
    int column;
    double expected;
  };
  const Case cases[] = {
      {{{1, 1000}, {3, 150}, {14, 50}}, c::kPaymentsPassedOn, c::kInKindCounted, 1100},
      {{{1, 1000}, {3, 150}, {14, 50}, {5, 900}}, c::kCashRemuneration, c::kInKindCounted, 900},
      {{{1, 1000}, {3, 150}, {14, 50}, {5, 900}}, c::kInKindValue, c::kInKindCounted, 1100},
      {{{7, 10000}, {8, 30}}, c::kReductionPercent, c::kReduction, 3000},
      {{{7, 333.33}, {8, 15}}, c::kReducibleIncome, c::kReduction, 50},  // 49.9995
      {{{7, 10000}, {8, 30}, {9, 1}}, c::kSocialSecurity, c::kReduction, 1},
  };
  for (const Case& k : cases) {
    Element e = WorkElement();
    for (auto [col, v] : k.typed) e.Col(col) = v;
    F_TRAB(e, k.left);
    EXPECT_DOUBLE_EQ(e.Col(k.column), k.expected) << "left col " << k.left;
  }
}

TEST(WorkRecomputeTest, MobilityMarkSetsColumn15) {
  for (auto [mark, expected] : {std::pair{"1", 1.0}, {" ", 0.0}}) {
    Element e = WorkElement();
    e.Col(c::kGeographicMobility) = 1 - expected;
    e.Part(tax::text::A::kMobility.part) = mark;
    F_TRAB(e, 0);
    EXPECT_EQ(e.Col(c::kGeographicMobility), expected) << mark;
  }
}

TEST(ElementTextTest, CutAndJoinKeepPositionsAndDropLeadingBlanks) {
  const tax::SectionDecl& a = *tax::FindSection("A ");
  std::string text = "  ACME";
  text.resize(30, ' ');
  text += "1SEGUNDA";
  text.resize(51, ' ');
  text += "x1";
  auto parts = CutText(a, text);
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[1], "1");
  EXPECT_EQ(parts[2], "SEGUNDA" + std::string(13, ' '));
  EXPECT_EQ(parts[3], "x");
  EXPECT_EQ(parts[4], "1");
  const std::string joined = JoinText(a, parts);
  EXPECT_EQ(joined.size(), 70u);
  EXPECT_EQ(joined.substr(0, 6), "ACME  ");
  EXPECT_EQ(joined.substr(30, 23), text.substr(30, 23));
}

// Parts of `section` each filled with its own letter, part 1 first
// non-blank.
std::vector<std::string> LetteredParts(const tax::SectionDecl& section) {
  std::vector<std::string> parts = CutText(section, "");
  for (const tax::TextPart& tp : section.text)
    parts[static_cast<std::size_t>(tp.part - 1)] =
        std::string(static_cast<std::size_t>(tp.length), static_cast<char>('A' + tp.part));
  return parts;
}

// The text each section keeps, written as the parts in the order it joins
// them (0: one blank), the rest of the 70 characters blank.
std::string InOrder(const std::vector<std::string>& parts, const std::vector<int>& order) {
  std::string t;
  for (int part : order) t += part == 0 ? " " : parts[static_cast<std::size_t>(part - 1)];
  t.resize(tax::kSectionTextLength, ' ');
  return t;
}

TEST(ElementTextTest, EverySectionJoinsItsPartsInItsOrderAndCutsThemBack) {
  const std::vector<int> activity{1, 2, 3, 6, 5, 4, 7};
  for (const tax::SectionDecl& section : tax::kSections) {
    const std::vector<std::string> parts = LetteredParts(section);
    const int count = static_cast<int>(parts.size());
    std::vector<int> order;
    if (section.code == "B ") {
      order = {3, 1, 2, 0, 4};
    } else if (section.code == "D5") {
      order = {1, 14, 12, 13};
      for (int k = 2; k <= count - 3; ++k) order.push_back(k);
    } else if (section.code == "D1" || section.code == "D2") {
      order = activity;
    } else {
      for (int k = 1; k <= count; ++k) order.push_back(k);
    }
    const TextJoinRule rule = section.code == "B " ? PropertyMarkNeedsReference : nullptr;
    const std::string joined = JoinText(section, parts, rule);
    EXPECT_EQ(joined, InOrder(parts, order)) << section.code;
    EXPECT_EQ(CutText(section, joined), parts) << section.code;
  }
}

// The section rule and the first text's leading blanks, as the element
// store meets them.
TEST(ElementTextTest, PropertyElementJoinsByItsRule) {
  const tax::SectionDecl& b = *tax::FindSection("B ");
  auto parts = [](std::string reference, std::string mark) {
    return std::vector<std::string>{std::move(reference), "PISO", std::move(mark), "12345678Z"};
  };
  struct Case {
    std::vector<std::string> parts;
    std::string text;  // its first 70 characters, trailing blanks left off
  };
  const std::string blank_ref(20, ' ');
  const Case cases[] = {
      {parts("9872023VH5797S0001WX", "P "),
       "P 9872023VH5797S0001WXPISO" + std::string(33, ' ') + " 12345678Z"},
      // Leading blanks of the reference go; the mark stays in front.
      {parts("   REF", "P "),
       "P REF" + std::string(17, ' ') + "PISO" + std::string(33, ' ') + " 12345678Z"},
      // No reference: the mark goes too, so the text starts blank.
      {parts(blank_ref, "P "), "  " + blank_ref + "PISO" + std::string(33, ' ') + " 12345678Z"},
      {parts("", "P "), "  " + blank_ref + "PISO" + std::string(33, ' ') + " 12345678Z"},
  };
  for (const Case& k : cases) {
    std::string want = k.text;
    want.resize(tax::kSectionTextLength, ' ');
    EXPECT_EQ(JoinText(b, k.parts, PropertyMarkNeedsReference), want) << k.parts[0];
  }
  // Without the rule a mark alone would keep an element that asks to go.
  EXPECT_EQ(JoinText(b, parts("", "P ")).front(), 'P');
}

TEST(IncomeMenuTest, DeclarantsOfferedBySection) {
  struct Case {
    std::string form_code, section, family, offered;
  };
  const Case cases[] = {
      {"A ", "A ", "012", "12"}, {"A ", "A ", "1", "1"},       {"B1", "C1", "012", "012"},
      {"C ", "B ", "01", "01"},  {"I2", "J2", "0123", "0123"},
  };
  for (const Case& k : cases) {
    const tax::SectionDecl* s = tax::SectionForFormCode(k.form_code);
    ASSERT_NE(s, nullptr) << k.form_code;
    EXPECT_EQ(s->code, k.section) << k.form_code;
    EXPECT_EQ(SectionDeclarants(s->code, k.family), k.offered) << k.form_code;
  }
}

}  // namespace
}  // namespace libratex::entry

namespace libratex::entry {
namespace {

// Every declared section screen against its catalogue entry and its
// labels: fields inside the entry rows, apart from each other and from the
// labels (dates as wide as four-digit years make them), no wider than what
// the table keeps, help lines that fit row 23.
class SectionScreenHarnessTest : public testing::StationTest {
 protected:
  SectionScreenHarnessTest() : StationTest("harness") {}
};

TEST_F(SectionScreenHarnessTest, DeclaredScreensFitTheirLabelsAndTheTable) {
  int screens = 0;
  // Every page of every layout: the regional deductions in the layout of
  // each region over that region's texts.
  auto walk = [this](const tax::SectionDecl& section, const SectionScreen& screen, int region) {
    const std::string who = std::string(section.code) + " region " + std::to_string(region);
    ASSERT_EQ(screen.section, &section) << who;
    std::vector<std::pair<int, int>> summary_places;
    bool first = true;
    for (const SectionPage& page : PagesOf(screen)) {
      Program& p = station_->Start("");
      F_PANTA(p, page.texts);
      if (section.code == "DA") {
        p.session.family.MCOMUNIDAD = region;
        F_PANTACOM(p, "1");
      }
      Element e;
      e.A_ELEMENTO.assign(static_cast<std::size_t>(section.columns), 0.0);
      e.A_TEXTOELE = CutText(section, "");
      struct Span {
        int row, from, to;
        std::string name;
      };
      std::vector<Span> spans;
      for (const ElementGroup& g : page.groups) {
        for (const ElementField& f : g.fields) {
          const console::Binding b = f.var.bind(e);
          // Measured at their widest: dates with four-digit years.
          const console::Picture pic(
              f.picture, b.kind(),
              b.kind() == console::ValueKind::kText ? static_cast<int>(b.Text().size()) : 0, true);
          const Span s{f.row, f.col, f.col + pic.width() - 1, b.name()};
          const std::string at = who + " " + std::string(page.texts) + " " + s.name;
          EXPECT_GE(s.row, 5) << at;
          EXPECT_LE(s.row, 21) << at;
          EXPECT_GE(s.from, 0) << at;
          EXPECT_LE(s.to, 79) << at;
          // What the table keeps: the text part's length, or an N(15,2).
          if (b.kind() == console::ValueKind::kText) {
            EXPECT_LE(pic.width(), static_cast<int>(b.Text().size())) << at;
          } else if (b.kind() == console::ValueKind::kNumber) {
            EXPECT_LE(pic.decimals(), tax::kColumnFieldDecimals) << at;
            EXPECT_LE(pic.width(), tax::kColumnFieldWidth) << at;
          }
          EXPECT_EQ(Blank(station_->At(s.row, s.from, s.to - s.from + 1)), true)
              << at << " lies over its label: " << station_->Row(s.row);
          const auto& o = f.options;
          const std::string help = o.calculator ? "(+) Calculadora " + o.text : o.text;
          EXPECT_LE(4 + static_cast<int>(help.size()), 79) << at << ": " << help;
          for (const Span& other : spans)
            EXPECT_FALSE(other.row == s.row && other.from <= s.to && s.from <= other.to)
                << at << " overlaps " << other.name;
          spans.push_back(s);
          if (first && s.name.starts_with("A_ELEMENTO")) summary_places.emplace_back(s.row, s.from);
        }
      }
      // What the return applies of an amount stands on blank label text and
      // beside the fields, never over them.
      for (const AppliedAmount& a : page.applied) {
        const int to = a.col + static_cast<int>(tax::picture::kAmount.size()) - 1;
        const std::string at =
            who + " " + std::string(page.texts) + " applied of " + std::to_string(a.column);
        EXPECT_TRUE(a.row >= 5 && a.row <= 21 && a.col >= 0 && to <= 79) << at;
        EXPECT_TRUE(Blank(station_->At(a.row, a.col, to - a.col + 1)))
            << at << " lies over its label: " << station_->Row(a.row);
        for (const Span& other : spans)
          EXPECT_FALSE(other.row == a.row && other.from <= to && a.col <= other.to)
              << at << " overlaps " << other.name;
      }
      first = false;
    }
    // The summary label covers no total.
    const int label_to =
        screen.number_col +
        static_cast<int>(std::max(screen.label_all.size(), screen.label_none.size())) - 1;
    if (!screen.summary) {
      for (auto [row, from] : summary_places) {
        EXPECT_FALSE(row == screen.number_row && from <= label_to && screen.number_col <= from)
            << who << " a total under the summary label";
      }
    }
  };
  for (const tax::SectionDecl& section : tax::kSections) {
    const SectionScreen* screen = FindSectionScreen(section.code);
    if (screen == nullptr) continue;
    ++screens;
    if (screen->by_region == nullptr) {
      walk(section, *screen, 0);
      continue;
    }
    for (int region = 0; region <= 21; ++region)
      walk(section, *ScreenForDeclarant(*screen, region), region);
  }
  // Every section of the deductions has its screen.
  for (std::string_view code : {"J4", "M4", "M5", "OD", "DC", "DA"})
    EXPECT_NE(FindSectionScreen(code), nullptr) << code;
  EXPECT_GE(screens, 1);
}

}  // namespace
}  // namespace libratex::entry

namespace libratex::entry {
namespace {

// Every declared section keeps what its screen can hold: random columns in
// their pictures and random text parts stored, then loaded back.
TEST_F(ElementScreenTest, EveryDeclaredSectionKeepsRandomElements) {
  CreateFamily();
  std::mt19937 random(17);
  Program& p = station_->Start("");
  for (const tax::SectionDecl& section : tax::kSections) {
    const SectionScreen* screen = FindSectionScreen(section.code);
    if (screen == nullptr) continue;
    for (int round = 0; round < 3; ++round) {
      Element e = EmptyElement(section);
      for (int k = 1; k <= section.columns; ++k) {
        const tax::ColumnDecl* col = tax::FindColumn(section, k);
        const int digits = col != nullptr && col->Width() > 0 ? col->IntegerDigits() : 2;
        const int decimals = col != nullptr ? col->Decimals() : 0;
        const double top = std::pow(10.0, digits + decimals);
        e.Col(k) = std::floor(std::uniform_real_distribution<double>(0, top)(random)) /
                   std::pow(10.0, decimals);
      }
      for (std::string& part : e.A_TEXTOELE)
        for (char& ch : part) ch = static_cast<char>('A' + random() % 26);
      SectionState s;
      s.screen = screen;
      s.MAPARTADO = std::string(section.code);
      s.MDECLAR = 1;
      ASSERT_EQ(StoreElement(p, s, e), console::StoreResult::kStored) << section.code;
      Element back = EmptyElement(section);
      ASSERT_TRUE(LoadElement(p, s, back).ok());
      EXPECT_EQ(back.A_TEXTOELE, e.A_TEXTOELE) << section.code;
      EXPECT_EQ(back.A_ELEMENTO, e.A_ELEMENTO) << section.code;
      EXPECT_EQ(back.MELEMENTO, round + 1) << section.code;
    }
  }
}

}  // namespace
}  // namespace libratex::entry
