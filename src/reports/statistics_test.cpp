// The year-on-year statistics: one declarant's page against last year's
// table built here, on the screen and through the viewer; last year's
// directory only read; last year's table missing or damaged.
#include "reports/statistics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "entry/test_office.h"
#include "page/golden.h"
#include "reports/entry_procedures.h"
#include "store/layouts.h"
#include "store/testing.h"
#include "tax/snapshot_loader.h"

namespace libratex::reports {
namespace {

namespace fs = std::filesystem;
using store::Env;
using store::Status;
using store::Table;

using Values = std::map<std::string, std::string>;

std::vector<store::FieldDef> FieldsOf(const store::TableLayout& layout) {
  std::vector<store::FieldDef> fields;
  for (const auto& f : layout.fields)
    fields.push_back({f.name, static_cast<store::FieldType>(f.type), f.length, f.decimals});
  return fields;
}

Status Append(Table& t, const Values& values) {
  LIBRATEX_RETURN_IF_ERROR(t.AppendBlank());
  for (const auto& [name, v] : values) LIBRATEX_RETURN_IF_ERROR(t.SetString(name, v));
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  return t.UnlockAll();
}

// Family 3's elements of one year: activities in direct estimation (D1,
// net yield in col 30), general movable capital (C2, income in col 8), an
// account (wealth key "D ", slot 6) and, when given, a debt ("DE", slot 23).
std::vector<Values> Elements(const std::string& activity, const std::string& capital,
                             const std::string& account, const std::string& debt) {
  std::vector<Values> v = {
      {{"RENTANUM", "3"},
       {"DECLANUM", "1"},
       {"APARTADO", "D1"},
       {"ELEMENTO", "1"},
       {"TEXTO", "TIENDA"},
       {"VALOR30", activity}},
      {{"RENTANUM", "3"},
       {"DECLANUM", "1"},
       {"APARTADO", "C2"},
       {"ELEMENTO", "2"},
       {"TEXTO", "PRESTAMO A UN AMIGO"},
       {"VALOR8", capital}},
      {{"RENTANUM", "3"},
       {"DECLANUM", "1"},
       {"CLAVE", "D "},
       {"TEXTO", "CUENTA"},
       {"VALOR", account}},
      // Another family's element: never counted.
      {{"RENTANUM", "4"},
       {"DECLANUM", "1"},
       {"APARTADO", "D1"},
       {"ELEMENTO", "1"},
       {"TEXTO", "OTRA"},
       {"VALOR30", "99999"}},
  };
  if (!debt.empty())
    v.push_back({{"RENTANUM", "3"},
                 {"DECLANUM", "1"},
                 {"CLAVE", "DE"},
                 {"TEXTO", "HIPOTECA"},
                 {"VALOR", debt}});
  return v;
}

Status WriteTable(Env* env, const std::string& path, const std::vector<Values>& records) {
  LIBRATEX_RETURN_IF_ERROR(Table::Create(env, path, FieldsOf(store::Renta17Layout())));
  std::unique_ptr<Table> t;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, path, {}, &t));
  for (const Values& v : records) LIBRATEX_RETURN_IF_ERROR(Append(*t, v));
  return t->Close();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file of a directory with its bytes and its modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Files(const std::string& dir) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = {ReadFile(e.path().string()),
                                           fs::last_write_time(e.path())};
  return files;
}

// This year's office in <base>/oficina with family 3 (one declarant) and
// last year's RENTA16.DBF in <base>/RENTA16, where MMEMDIRANT points.
class StatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = entry::testing::MakeTempDir("estad");
    office_ = base_ + "/oficina";
    last_ = base_ + "/RENTA16";
    fs::create_directories(office_);
    fs::create_directories(last_);
    entry::testing::WriteOffice(office_);
    station_ = std::make_unique<entry::testing::Station>(office_);
    Table& lista = station_->office().LISTA17();
    ASSERT_OK(Append(lista, {{"RENTANUM", "3"},
                             {"DECLANUM", "0"},
                             {"DECLANOM", "GARCIA PEREZ ANA"},
                             {"ELEDECLAR", "I"}}));
    ASSERT_OK(
        Append(lista, {{"RENTANUM", "3"}, {"DECLANUM", "1"}, {"DECLANOM", "GARCIA PEREZ ANA"}}));
    Table& renta = station_->office().RENTA17();
    for (const Values& v : Elements("22000", "1500", "5000", "1000")) ASSERT_OK(Append(renta, v));
    ASSERT_OK(
        WriteTable(Env::Default(), last_ + "/RENTA16.DBF", Elements("20000", "1000", "4000", "")));
  }
  void TearDown() override {
    station_.reset();
    fs::remove_all(base_);
  }

  // Starts the program on family 3 with `keys` and runs the statistics;
  // false when the keys ran out with the program waiting.
  bool Run(std::string_view keys) {
    entry::Program& p = station_->Start(keys);
    p.session.family.MNUMERO = 3;
    p.session.family.MMENUDECLA = "1";
    uint32_t recno = 0;
    bool found = false;
    EXPECT_OK(store::SeekFamily(station_->office().LISTA17(), 3, &found));
    recno = station_->office().LISTA17().RecNo();
    p.session.family.MREGISLIS = recno;
    try {
      ENTESTAD(p);
    } catch (const console::ScriptExhausted&) {
      return false;
    }
    return true;
  }

  // The page of declarant 1 as ENTESTAD draws it, from the office's
  // template and the two years computed from the tables.
  std::string PageText(bool with_last_year) {
    std::vector<std::string> lines;
    EXPECT_OK(ReadStatisticsTemplate(station_->office().TEXTO(), &lines));
    tax::FamilySnapshot family;
    EXPECT_OK(
        tax::LoadFamily(station_->office().LISTA17(), station_->office().RENTA17(), 3, &family));
    tax::Liquidation last;
    DeriveStatisticsSlots(last);
    if (with_last_year) {
      std::unique_ptr<LastYearElements> y;
      EXPECT_OK(LastYearElements::Open(Env::Default(), last_, &y));
      std::vector<tax::ElementRecord> elements;
      EXPECT_OK(y->Load(3, &elements));
      EXPECT_EQ(elements.size(), 3u);
      last = StatisticsFigures(WithElements(family, elements), 1);
    }
    const tax::Liquidation now = StatisticsFigures(family, 1);
    page::ReturnView view{&family, family.Declarant(1), &now, false};
    return StatisticsHeading(family, 1) + "\n" +
           page::Render(StatisticsPage(lines, last), view).Utf8Text();
  }

  std::string base_, office_, last_;
  std::unique_ptr<entry::testing::Station> station_;
};

// Worked by hand.  Last year: activity 20,000.00 (slot 15), capital
// 1,000.00 (slot 13); their sum (25), the general taxable base (28) and the
// general liquidable base (33) 21,000.00, which is the total base (no
// savings gains).  This year: 22,000.00 and 1,500.00, bases 23,500.00.
// Shares: 20,000 / 21,000 = 95.2 % -> 95; 1,000 / 21,000 = 4.8 % -> 5;
// 22,000 / 23,500 = 93.6 % -> 94; 1,500 / 23,500 = 6.4 % -> 6.  Changes:
// activity 2,000 / 20,000 = 10; capital 500 / 1,000 = 50; the bases 2,500 /
// 21,000 = 11.9 -> 12.  Wealth: the account 4,000.00 last year (the whole
// net wealth: 100), 5,000.00 this year over a net wealth of 5,000 - 1,000
// debts = 4,000 -> 125, change 25; the debt 1,000.00 is 25 % and has no
// change (nothing last year); the net wealth is the same both years, so
// its change (0) is not written.
TEST_F(StatisticsTest, PageOfOneDeclarantBesideLastYear) {
  page::testing::ExpectGolden(
      std::string(LIBRATEX_SOURCE_DIR) + "/src/reports/testdata/estadistica.txt", PageText(true));
}

// A declarant new this year (no last-year table): last year's columns and
// the changes stay empty; this year's shares are still written.
TEST_F(StatisticsTest, WithoutLastYearOnlyThisYearsColumns) {
  const std::string text = PageText(false);
  std::istringstream in(text);
  std::string line;
  bool seen = false;
  while (std::getline(in, line)) {
    if (line.rfind(" Actividades: estimación directa", 0) != 0) continue;
    seen = true;
    // Last year's amount, its share and the change blank; this year's
    // 22,000.00 and its 94 % the last figures of the line.
    EXPECT_EQ(line.find("20,000.00"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("directa" + std::string(28, ' ') + "22,000.00   94")) << line;
  }
  EXPECT_TRUE(seen) << text;
}

TEST_F(StatisticsTest, ScreenShowsTheLinesAndEndStops) {
  EXPECT_FALSE(Run("1"));
  // First screenful: the heading on row 1, the income lines from row 3.
  EXPECT_NE(station_->Row(1).find("ESTADISTICA DE :   3/ 1.- DECLAR. GARCIA PEREZ ANA"),
            std::string::npos)
      << station_->Screen();
  const std::string activity = station_->Row(8);
  EXPECT_NE(activity.find("Actividades: estimación directa"), std::string::npos)
      << station_->Screen();
  EXPECT_NE(activity.find("20,000.00   95     22,000.00   94   10"), std::string::npos) << activity;
  EXPECT_NE(station_->Row(23).find("VISUALIZANDO ESTADISTICA  / [Fin] Finaliza"),
            std::string::npos);
  // A key: the bases under the general base repeated on top.
  EXPECT_FALSE(Run("1 "));
  EXPECT_NE(station_->Row(4).find("BASE IMPONIBLE GENERAL"), std::string::npos)
      << station_->Screen();
  // End at the first screenful ends the page; "-" leaves.
  EXPECT_TRUE(Run("1<End>-"));
}

TEST_F(StatisticsTest, PrinterThroughTheViewerInTheStationsOwnFile) {
  const std::string viewer = base_ + "/visor.sh";
  std::ofstream(viewer) << "#!/bin/sh\ncp \"$1\" " << base_ << "/visto.txt\necho \"$1\" > " << base_
                        << "/nombre.txt\n";
  ::chmod(viewer.c_str(), 0755);
  entry::Program& p = station_->Start("");
  p.settings.Set(store::setting::MMEMIMPWIN, "+");
  p.settings.Set(store::setting::MMEMDIRWIN, viewer);
  // "+" turns the prompt to the printer, "1" prints, "-" leaves.
  EXPECT_TRUE(Run("+1-")) << station_->Screen();
  std::ifstream name_in(base_ + "/nombre.txt");
  std::string name;
  std::getline(name_in, name);
  // The station's name: its host and its process.
  EXPECT_NE(name.find("/ESTADIS-"), std::string::npos) << name;
  EXPECT_NE(name.find("-" + std::to_string(::getpid()) + ".TXT"), std::string::npos) << name;
  EXPECT_FALSE(fs::exists(name)) << "the station's file goes after the viewer";
  const std::string seen = ReadFile(base_ + "/visto.txt");
  EXPECT_EQ(seen.rfind("      ESTADISTICA DE :   3/ 1.- DECLAR. GARCIA PEREZ ANA\n", 0), 0u)
      << seen;
  EXPECT_NE(seen.find(" Actividades: estimaci\xF3n directa         20,000.00   95"
                      "     22,000.00   94   10\n"),
            std::string::npos)
      << seen;
}

// Last year's directory is only read: no index built there, nothing
// written, not even a time changed, whether its files may be written or not.
TEST_F(StatisticsTest, LastYearsDirectoryStaysUntouched) {
  ::chmod((last_ + "/RENTA16.DBF").c_str(), 0444);
  ::chmod(last_.c_str(), 0555);
  const auto before = Files(last_);
  EXPECT_FALSE(Run("1"));
  EXPECT_NE(station_->Row(8).find("20,000.00"), std::string::npos) << station_->Screen();
  EXPECT_EQ(Files(last_), before);
  ::chmod(last_.c_str(), 0755);
  // Nor does the office keep anything of last year's.
  for (const auto& e : fs::directory_iterator(office_)) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(n.find("16"), std::string::npos) << n;
  }
}

TEST_F(StatisticsTest, MissingLastYearShowsZerosDamagedIsNamed) {
  fs::remove(last_ + "/RENTA16.DBF");
  EXPECT_FALSE(Run("1"));
  const std::string activity = station_->Row(8);
  EXPECT_EQ(activity.find("20,000.00"), std::string::npos) << activity;
  EXPECT_NE(activity.find("22,000.00   94"), std::string::npos) << activity;

  const std::string lista = ReadFile(office_ + "/LISTA17.DBF");
  const std::string renta = ReadFile(office_ + "/RENTA17.DBF");
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"not a table", "esto no es una tabla de elementos"},
      {"a table of other fields", ""},
  };
  for (const Case& c : cases) {
    if (c.bytes.empty()) {
      ASSERT_OK(Table::Create(Env::Default(), last_ + "/RENTA16.DBF",
                              {{"NOMBRE", store::FieldType::kCharacter, 10, 0}}));
    } else {
      std::ofstream(last_ + "/RENTA16.DBF", std::ios::binary) << c.bytes;
    }
    EXPECT_FALSE(Run("")) << c.what;
    EXPECT_NE(station_->Row(23).find("RENTA16.DBF"), std::string::npos) << c.what << "\n"
                                                                        << station_->Screen();
    EXPECT_TRUE(Run(" ")) << c.what;  // the message waits for a key, then the option ends
  }
  EXPECT_EQ(ReadFile(office_ + "/LISTA17.DBF"), lista);
  EXPECT_EQ(ReadFile(office_ + "/RENTA17.DBF"), renta);
}

// The derived slots and the shares, on vectors set by hand: the work income
// less its reduction, the general gains' balance (91 + 92 - 94), the
// welfare reductions together, and a total base of 0 showing no shares.
TEST(StatisticsPageTest, DerivedSlotsAndZeroTotal) {
  tax::Liquidation liq;
  auto& a = liq.A_LIQUI;
  a[6] = 20000;
  a[7] = 1000;
  a[25] = 19000;
  a[91] = 500;
  a[92] = 300;
  a[94] = 200;
  a[30] = 100;
  a[148] = 50;
  a[31] = 25;
  a[149] = 25;
  a[32] = 400;
  a[93] = 700;
  a[95] = 100;
  DeriveStatisticsSlots(liq);
  EXPECT_EQ(a[6], 19000);
  EXPECT_EQ(a[27], 600);
  EXPECT_EQ(a[28], 19600);
  EXPECT_EQ(a[30], 200);
  EXPECT_EQ(a[33], 19000);  // 19600 - 200 - 400
  EXPECT_EQ(a[35], 600);

  // Bases that add up to 0: amounts written, no share anywhere.
  tax::Liquidation zero;
  zero.A_LIQUI[6] = 1000;
  zero.A_LIQUI[32] = 1000;
  zero.A_LIQUI[25] = 1000;
  DeriveStatisticsSlots(zero);
  const std::vector<std::string> lines(StatisticsTemplateLines(), std::string());
  tax::FamilySnapshot family;
  page::ReturnView view{&family, nullptr, &zero, false};
  const page::Canvas c = page::Render(StatisticsPage(lines, zero), view);
  EXPECT_EQ(c.TrimmedRow(1), std::string(42, ' ') + "1,000.00" + std::string(11, ' ') + "1,000.00");
}

}  // namespace
}  // namespace libratex::reports
