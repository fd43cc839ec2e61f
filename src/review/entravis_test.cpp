// The income-tax review on a headless screen: keys in, the 25x80 text out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "console/headless.h"
#include "entry/test_office.h"
#include "review/entry_procedures.h"
#include "review/screen_output.h"
#include "store/settings.h"

namespace libratex::review {
namespace {

namespace fs = std::filesystem;
using entry::Program;

// Fixture for the review tests: each test builds family 7 in the station's office, then drives
// ENTRAVIS or ENTVISPA with scripted keys and reads the headless 25x80 screen through station_.
class EntravisTest : public entry::testing::StationTest {
 protected:
  EntravisTest() : StationTest("review") {}

  // Family 7, the wage earner of Madrid (salary 30000, social security
  // 1905, 4000 withheld): 829.64 to pay.  `state` is its ELEDECLAR.
  void AddWageEarner(const char* state) {
    store::Office& office = station_->office();
    long family_record = 0;
    // Two LISTA17 records are written for family 7. DECLANUM 0 is the family's own record, and its
    // record number is kept so the tests can GoTo it later. DECLANUM 1 is the declarant. Both get
    // the same ELEDECLAR.
    for (int d : {0, 1}) {
      store::Table& t = office.LISTA17();
      ASSERT_TRUE(store::ADDREC(t));
      if (d == 0) family_record = static_cast<long>(t.RecNo());
      ASSERT_TRUE(t.SetNumber("RENTANUM", 7).ok());
      ASSERT_TRUE(t.SetNumber("DECLANUM", d).ok());
      ASSERT_TRUE(t.SetNumber("COMUNIDAD", 12).ok());
      ASSERT_TRUE(t.SetString("CONYUCLA", " ").ok());
      ASSERT_TRUE(t.SetString("DECLANAC", "19800301").ok());
      ASSERT_TRUE(t.SetString("DECLANOM", "LOPEZ MARTIN, ANA").ok());
      ASSERT_TRUE(t.SetString("ELEDECLAR", state).ok());
      ASSERT_TRUE(t.Flush().ok());
      ASSERT_TRUE(t.UnlockAll().ok());
    }
    // One income line for declarant 1: VALOR2 holds the 4000 withheld, VALOR4 the 30000 salary and
    // VALOR10 the 1905 social security, the figures the page 16 tests look for.
    store::Table& r = office.RENTA17();
    ASSERT_TRUE(store::ADDREC(r));
    ASSERT_TRUE(r.SetNumber("RENTANUM", 7).ok());
    ASSERT_TRUE(r.SetNumber("DECLANUM", 1).ok());
    ASSERT_TRUE(r.SetString("APARTADO", "A ").ok());
    ASSERT_TRUE(r.SetNumber("ELEMENTO", 1).ok());
    ASSERT_TRUE(r.SetString("TEXTO", "EMPRESA").ok());
    ASSERT_TRUE(r.SetNumber("VALOR2", 4000).ok());
    ASSERT_TRUE(r.SetNumber("VALOR4", 30000).ok());
    ASSERT_TRUE(r.SetNumber("VALOR10", 1905).ok());
    ASSERT_TRUE(r.Flush().ok());
    ASSERT_TRUE(r.UnlockAll().ok());
    // The session points at the family record just written. MMENUDECLA "1" is the digit list the
    // declarant choice offers.
    entry::FamilyState& f = station_->session().family;
    f.MNUMERO = 7;
    f.MREGISLIS = family_record;
    f.MNOMBRE = "LOPEZ MARTIN, ANA";
    f.MMENUDECLA = "1";
  }

  // Runs the review with `keys`; false when the keys ran out first (the
  // screen then shows where the review waited).
  bool Review(std::string_view keys) {
    // True only when ENTRAVIS returned by itself. A script that runs out at any key read throws
    // ScriptExhausted, which turns into false.
    Program& p = station_->Start(keys);
    try {
      ENTRAVIS(p);
      return true;
    } catch (const console::ScriptExhausted&) {
      return false;
    }
  }
  store::Settings& Settings() { return station_->program().settings; }
};

TEST_F(EntravisTest, AnUnfinishedFamilyIsRefused) {
  // A blank ELEDECLAR is neither 'I', 'S', 'C' nor '0', so the unfinished message appears and the
  // empty script runs out at its key wait.
  AddWageEarner(" ");
  EXPECT_FALSE(Review(""));
  EXPECT_NE(station_->Row(23).find("¡ RENTA INACABADA !"), std::string::npos) << station_->Screen();
}

TEST_F(EntravisTest, PageIndexMarksThePagesWithData) {
  AddWageEarner("I");
  // "1" picks declarant 1; the script then runs out at the page prompt with the index drawn.
  EXPECT_FALSE(Review("1"));
  const std::string screen = station_->Screen();
  EXPECT_NE(station_->Row(3).find("RENTA : 007/ 1.- DECLAR. LOPEZ MARTIN, ANA"), std::string::npos)
      << screen;
  // Work income flags page 3; page 4 (real estate) has no data.
  EXPECT_EQ(station_->At(12, 1, 8), "-> 3.- R") << screen;
  EXPECT_EQ(station_->At(13, 1, 8), "   4.- C") << screen;
  // "L" is marked whatever the data holds; page 1, at row 10, never gets a mark.
  EXPECT_EQ(station_->At(20, 38, 6), "-> L.-") << screen;
  EXPECT_NE(station_->Row(23).find("¿ PAGINA ?    [  ]  [- ] Salir / [+ ] Por Impresora"),
            std::string::npos)
      << screen;
}

TEST_F(EntravisTest, APageWithoutDataSaysSoAndThePromptStays) {
  AddWageEarner("I");
  // Page 4 passes the menu but has no data, so the message waits for a key and the script ends
  // there.
  EXPECT_FALSE(
      Review("1"
             "4<Enter>"));
  EXPECT_NE(station_->Row(23).find("¡ PAGINA SIN DATOS !. Pulse una tecla ..."), std::string::npos)
      << station_->Screen();
  // Pages 2 and 17 are not in the menu: refused with the warning, the
  // prompt stays as it was.
  EXPECT_FALSE(
      Review("1"
             "2<Enter>17"));
  EXPECT_NE(station_->Row(23).find("¿ PAGINA ?"), std::string::npos) << station_->Screen();
}

// Returns never opened or never finished are refused, each review with
// its own message, and nothing else is shown.
TEST_F(EntravisTest, ReturnsNeverOpenedOrNeverFinishedAreRefusedWithTheirMessages) {
  // The wealth flag picks ENTVISPA and the PATIMPRES field, otherwise ENTRAVIS and ELEDECLAR; says
  // is the row-23 text expected.
  struct Case {
    bool wealth;
    const char* state;
    const char* says;
  };
  // "0" and "0 " start with a zero and read as not activated. A single blank is not 'I', 'S' or
  // 'C', and two blanks match the unfinished test, so both read as unfinished.
  const Case cases[] = {
      {false, "0", "¡ RENTA SIN ACTIVAR !"},
      {false, " ", "¡ RENTA INACABADA !"},
      {true, "0 ", "¡ PATRIMONIO SIN ACTIVAR !"},
      {true, "  ", "¡ PATRIMONIO INACABADO !"},
  };
  // One family serves every case; each case rewrites the family record in place under a RECLOCK
  // before running the review.
  AddWageEarner("I");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    store::Table& t = station_->office().LISTA17();
    ASSERT_TRUE(t.GoTo(static_cast<uint32_t>(station_->session().family.MREGISLIS)).ok());
    ASSERT_TRUE(store::RECLOCK(t));
    ASSERT_TRUE(t.SetString(c.wealth ? "PATIMPRES" : "ELEDECLAR", c.state).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
    // With no keys, the key wait after the message throws, so reaching FAIL means the procedure
    // returned without showing one.
    Program& p = station_->Start("");
    try {
      c.wealth ? ENTVISPA(p) : ENTRAVIS(p);
      FAIL() << "no message";
    } catch (const console::ScriptExhausted&) {
    }
    EXPECT_NE(station_->Row(23).find(c.says), std::string::npos) << station_->Screen();
    // No "CALCULANDO" on screen shows the refusal came before any computation started.
    EXPECT_EQ(station_->Screen().find("CALCULANDO"), std::string::npos) << station_->Screen();
  }
}

// A wealth page whose key flags are all 0 says so, and the prompt stays.
TEST_F(EntravisTest, AWealthPageWithoutDataSaysSo) {
  AddWageEarner("I");
  store::Table& t = station_->office().LISTA17();
  ASSERT_TRUE(t.GoTo(static_cast<uint32_t>(station_->session().family.MREGISLIS)).ok());
  ASSERT_TRUE(store::RECLOCK(t));
  // "- " passes the wealth gate; a wage earner has nothing on wealth page 3.
  ASSERT_TRUE(t.SetString("PATIMPRES", "- ").ok());
  ASSERT_TRUE(t.Flush().ok());
  ASSERT_TRUE(t.UnlockAll().ok());
  // "1" picks declarant 1 and "3<Enter>" asks for page 3, which has no data.
  Program& p = station_->Start("13<Enter>");
  try {
    ENTVISPA(p);
    FAIL() << "the review ended";
  } catch (const console::ScriptExhausted&) {
  }
  EXPECT_NE(station_->Row(23).find("¡ PAGINA SIN DATOS !. Pulse una tecla ..."), std::string::npos)
      << station_->Screen();
  // "x" dismisses the message, the first "-" leaves the page prompt and the second the declarant
  // choice. No pending keys means every scripted key was read.
  Program& q = station_->Start("13<Enter>x--");
  ENTVISPA(q);
  EXPECT_EQ(station_->PendingKeys(), 0u);
}

TEST_F(EntravisTest, APageIsShownAScreenfulAtATimeAndEndStopsIt) {
  AddWageEarner("I");
  // "116" picks declarant 1 and page 16, which has data because of the withholdings; the first
  // screenful stops there.
  EXPECT_FALSE(Review("116"));
  std::string screen = station_->Screen();
  EXPECT_NE(screen.find("RETENCIONES Y PAGOS A CUENTA"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Retenciones del trabajo"), std::string::npos) << screen;
  EXPECT_NE(screen.find("   4,000.00"), std::string::npos) << screen;
  EXPECT_NE(station_->Row(23).find("VISUALIZANDO PAGINA 16  / [Fin] FINALIZA"), std::string::npos);
  // The second screenful holds the result; End leaves the page, "-" the
  // prompt, "-" the declarant choice: the review ends.
  EXPECT_FALSE(Review("116 "));
  screen = station_->Screen();
  EXPECT_NE(screen.find("RESULTADO DE LA DECLARACION"), std::string::npos) << screen;
  EXPECT_NE(screen.find("     829.64"), std::string::npos) << screen;
  EXPECT_TRUE(Review("116<End>--"));
}

// The viewer writes the printed file's name and a copy of its contents into the test directory.
TEST_F(EntravisTest, ThePrintFileIsTheStationsOwnAndGoesAfterTheViewer) {
  AddWageEarner("I");
  // The viewer copies what it is shown, so the test can read it.
  const std::string viewer = dir_ + "/visor.sh";
  std::ofstream(viewer) << "#!/bin/sh\ncp \"$1\" " << dir_ << "/visto.txt\necho \"$1\" > " << dir_
                        << "/nombre.txt\n";
  ::chmod(viewer.c_str(), 0755);
  Program& p = station_->Start("");
  // With MMEMIMPWIN "+", printing goes through the viewer named in MMEMDIRWIN. The keys are queued
  // only after the settings are in place.
  p.settings.Set(store::setting::MMEMIMPWIN, "+");
  p.settings.Set(store::setting::MMEMDIRWIN, viewer);
  // "1" picks declarant 1, "+" switches to printer mode, "16" prints page 16, and "--" leaves the
  // prompt and then the choice.
  station_->Keys("1+16--");
  try {
    ENTRAVIS(p);
  } catch (const console::ScriptExhausted&) {
    FAIL() << station_->Screen();
  }
  std::ifstream name_in(dir_ + "/nombre.txt");
  std::string name;
  std::getline(name_in, name);
  EXPECT_EQ(name, StationFile(dir_, "VISRENTA"));
  // The name carries this run's process id, as StationFile gives when no station name is set.
  EXPECT_NE(name.find("-" + std::to_string(::getpid()) + ".TXT"), std::string::npos);
  EXPECT_FALSE(fs::exists(name)) << "the station's file is removed after the viewer";
  std::ifstream seen(dir_ + "/visto.txt", std::ios::binary);
  std::stringstream text;
  text << seen.rdbuf();
  EXPECT_NE(text.str().find("RENTA : 007/ 1.- DECLAR. LOPEZ MARTIN, ANA  PAGINA 16\n"),
            std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("     829.64\n"), std::string::npos);
}

// Every text file the review and the finishing write is named for the
// station: the name the office gave it, else this machine and this run.
TEST(StationFileTest, EachStationHasItsOwnPrintFiles) {
  // A copy of the variable is kept because the pointer getenv returns cannot be relied on after
  // setenv or unsetenv.
  const char* before = std::getenv("LIBRATEX_PUESTO");
  const std::string saved = before != nullptr ? before : "";
  ::unsetenv("LIBRATEX_PUESTO");
  char host[64] = {};
  ::gethostname(host, sizeof host - 1);
  for (const char* base : {"VISRENTA", "VISPATRI", "COMPARA"}) {
    SCOPED_TRACE(base);
    const std::string own = StationFile("/oficina", base);
    // Comparing rfind with 0 is a prefix check: the name starts with the directory, the base and a
    // dash.
    EXPECT_EQ(own.rfind("/oficina/" + std::string(base) + "-", 0), 0u) << own;
    EXPECT_NE(own.find("-" + std::to_string(::getpid()) + ".TXT"), std::string::npos) << own;
    ::setenv("LIBRATEX_PUESTO", "PUESTO 2/B", 1);
    // The space and the slash in "PUESTO 2/B" both become underscores, and the process id is left
    // out.
    EXPECT_EQ(StationFile("/oficina", base), "/oficina/" + std::string(base) + "-PUESTO_2_B.TXT");
    ::unsetenv("LIBRATEX_PUESTO");
  }
  // The variable is put back only if it was set before, so an unset environment stays unset.
  if (before != nullptr) ::setenv("LIBRATEX_PUESTO", saved.c_str(), 1);
}

// The wealth review printed through the print file: the station's own
// VISPATRI, shown and removed.
TEST_F(EntravisTest, TheWealthPrintFileIsTheStationsOwnAndGoesAfterTheViewer) {
  AddWageEarner("I");
  store::Table& t = station_->office().LISTA17();
  ASSERT_TRUE(t.GoTo(static_cast<uint32_t>(station_->session().family.MREGISLIS)).ok());
  ASSERT_TRUE(store::RECLOCK(t));
  ASSERT_TRUE(t.SetString("PATIMPRES", "- ").ok());
  ASSERT_TRUE(t.Flush().ok());
  ASSERT_TRUE(t.UnlockAll().ok());
  const std::string viewer = dir_ + "/visor.sh";
  std::ofstream(viewer) << "#!/bin/sh\ncp \"$1\" " << dir_ << "/visto.txt\necho \"$1\" > " << dir_
                        << "/nombre.txt\n";
  ::chmod(viewer.c_str(), 0755);
  // "1" picks declarant 1, "+" switches to printer mode, "10" prints the liquidation page, and
  // "--" leaves twice.
  Program& p = station_->Start("1+10--");
  p.settings.Set(store::setting::MMEMIMPWIN, "+");
  p.settings.Set(store::setting::MMEMDIRWIN, viewer);
  try {
    ENTVISPA(p);
  } catch (const console::ScriptExhausted&) {
    FAIL() << station_->Screen();
  }
  std::ifstream name_in(dir_ + "/nombre.txt");
  std::string name;
  std::getline(name_in, name);
  EXPECT_EQ(name, StationFile(dir_, "VISPATRI"));
  EXPECT_FALSE(fs::exists(name)) << "the station's file is removed after the viewer";
  std::ifstream seen(dir_ + "/visto.txt", std::ios::binary);
  std::stringstream text;
  text << seen.rdbuf();
  EXPECT_NE(text.str().find("PATRIMONIO : 007/ 1.- DECLAR. LOPEZ MARTIN, ANA  PAGINA 10"),
            std::string::npos)
      << text.str();
}

TEST_F(EntravisTest, APrinterThatIsNotReadyNeverLosesTheReview) {
  AddWageEarner("I");
  store::Settings& settings = station_->Start("").settings;
  settings.Set(store::setting::MMEMIMPWIN, "-");
  settings.Set(store::setting::MMEMIMPRE, "+");
  // Printing goes straight to MMEMLPT, a path that cannot be opened, so the printer reads as not
  // ready.
  settings.Set(store::setting::MMEMLPT, "/nonexistent-dir/lp0");
  // After "x" the not-ready line is still on row 23, so the review has not dropped the page.
  EXPECT_FALSE(Review("1+16x"));
  EXPECT_NE(station_->Row(23).find("¡ IMPRESORA NO PREPARADA !  (-) No Imprimir"),
            std::string::npos)
      << station_->Screen();
  // "-" gives up printing: back at the page prompt, still in printer mode,
  // and the review goes on.
  EXPECT_FALSE(Review("1+16x-"));
  EXPECT_NE(station_->Row(23).find("¿ PAGINA ?"), std::string::npos) << station_->Screen();
  EXPECT_NE(station_->Row(0).find("POR IMPRESORA"), std::string::npos) << station_->Screen();
  // The last two dashes leave the page prompt and the declarant choice, so ENTRAVIS returns on its
  // own.
  EXPECT_TRUE(Review("1+16x---"));
}

TEST_F(EntravisTest, TheWealthReviewRefusesAnUnfinishedReturnAndShowsAFinishedOne) {
  AddWageEarner("I");
  Program& p = station_->Start("");
  try {
    ENTVISPA(p);
  } catch (const console::ScriptExhausted&) {
  }
  // AddWageEarner never sets PATIMPRES, and the wealth gate reads the new record's value as
  // unfinished.
  EXPECT_NE(station_->Row(23).find("¡ PATRIMONIO INACABADO !"), std::string::npos)
      << station_->Screen();
  // Finished ("- "): declarant 1, then the liquidation page on the screen.
  store::Table& t = station_->office().LISTA17();
  ASSERT_TRUE(t.GoTo(static_cast<uint32_t>(station_->session().family.MREGISLIS)).ok());
  ASSERT_TRUE(store::RECLOCK(t));
  ASSERT_TRUE(t.SetString("PATIMPRES", "- ").ok());
  ASSERT_TRUE(t.Flush().ok());
  ASSERT_TRUE(t.UnlockAll().ok());
  // "1" picks declarant 1 and "10" the liquidation page; the script ends while that page is shown.
  Program& q = station_->Start("110");
  try {
    ENTVISPA(q);
  } catch (const console::ScriptExhausted&) {
  }
  const std::string screen = station_->Screen();
  EXPECT_NE(screen.find("PATRIMONIO : 007/ 1.- DECLAR. LOPEZ MARTIN, ANA  PAGINA 10"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("CUOTA INTEGRA"), std::string::npos) << screen;
  // "-" at the page prompt goes back to the declarant choice, "-" leaves.
  Program& r = station_->Start("110<End>--");
  ENTVISPA(r);
}

}  // namespace
}  // namespace libratex::review
