#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "console/test_pty.h"
#include "entry/test_office.h"
#include "shell/declaration.h"

namespace libratex::shell {
namespace {

using console::testing::PtyChild;
using entry::testing::FindRecord;
using entry::testing::ReadLista17;
using entry::testing::Station;

using entry::testing::Fields;

constexpr const char* E = "<Enter>";

// A new family: declarant 1 with a spouse, no children.
std::string NewFamilyKeys() {
  std::string k = "+";  // the family prompt's "(+) Alta"
  k += Fields({""});
  k += Fields({"", "12345678Z", "GARCIA PEREZ, JUAN", "", "", "12", "G"});
  k += Fields({"1", "01011970", "", ""});
  k += Fields({"CALLE", "MAYOR", "1", "", "", "", "", "28001", "MADRID", "MADRID", "", ""});
  k += Fields({"+", "87654321X", "LOPEZ RUIZ, ANA", "", "", ""});
  k += Fields({"2", "02021972", "", ""});
  k += E;    // store the first screen
  k += "+";  // next number
  k += E;    // second screen, display pass: leave
  return k;
}

class DeclarationMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = entry::testing::MakeTempDir("declmenu");
    entry::testing::WriteOffice(dir_);
    station_ = std::make_unique<Station>(dir_);
  }
  void TearDown() override {
    station_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Runs the declaration path; true when it returned to the main menu,
  // false when the keys ran out with a prompt waiting.
  bool Path(std::string_view keys) {
    entry::Program& p = station_->Start(keys);
    try {
      DeclarationPath(p, Dispatch{});
      return true;
    } catch (const console::ScriptExhausted&) {
      return false;
    }
  }
  // Frees the family a run left reserved when its keys ran out in the menu.
  void Release() { ReleaseFamily(station_->program()); }
  std::string dir_;
  std::unique_ptr<Station> station_;
};

TEST_F(DeclarationMenuTest, CreateLeaveFindAgainAndEdit) {
  // Create, see the menu of the new family, leave it: the prompt offers the
  // same number and the family is free again.
  ASSERT_FALSE(Path(NewFamilyKeys() + "-"));
  EXPECT_EQ(station_->At(23, 4, 11), "¿ FAMILIA ?");
  EXPECT_EQ(station_->At(23, 17, 3), "  1");
  auto recs = ReadLista17(dir_);
  ASSERT_NE(FindRecord(recs, 1, 0), nullptr);
  EXPECT_EQ((*FindRecord(recs, 1, 0))["CARACTER"], "");
  EXPECT_EQ(station_->session().family.MNUMERO, 1);

  // Find it by a name search, then by number; its menu; the guards of an
  // unactivated family; cover data revised with a new telephone.
  std::string k = ".GAR";
  k += E;
  ASSERT_FALSE(Path(k));
  EXPECT_EQ(station_->At(15, 37, 24), "  1/1 GARCIA PEREZ, JUAN");
  EXPECT_EQ(station_->At(16, 36, 43), std::string(43, ' '));  // the spouse's name does not match
  k += "1";
  k += E;
  k += "5";
  ASSERT_FALSE(Path(k));
  Release();
  EXPECT_EQ(station_->At(1, 4, 35), "Familia    :   1 GARCIA PEREZ, JUAN");
  EXPECT_EQ(station_->At(5, 18, 21), "[1] Datos de Carátula");
  EXPECT_NE(station_->Row(23).find("¡ RENTA SIN ACTIVAR !"), std::string::npos)
      << station_->Row(23);
  k += "4";
  ASSERT_FALSE(Path(k));
  Release();
  EXPECT_NE(station_->Row(23).find(" ¡ SIN ACTIVAR DATOS ECONOMICOS !"), std::string::npos);
  k += "1+";  // cover data: display pass, then revise
  k += Fields({"", "", "", "", "", "", "", ""}) + Fields({"", "", "", ""});
  k += Fields({"", "", "", "", "", "", "<Ctrl-Y>912345678", "", "", "", "", ""});
  k += Fields({"", "", "", "", "", ""}) + Fields({"", "", "", ""});
  k += E;  // store
  k += E;  // second screen as is
  k += "-";
  ASSERT_FALSE(Path(k));
  EXPECT_EQ(station_->At(23, 17, 3), "  1");
  recs = ReadLista17(dir_);
  EXPECT_EQ((*FindRecord(recs, 1, 0))["TELEFONO"], "912345678");
  EXPECT_EQ((*FindRecord(recs, 1, 0))["CARACTER"], "");
  EXPECT_EQ((*FindRecord(recs, 1, 0))["ELEDECLAR"], "0");
}

TEST_F(DeclarationMenuTest, BackspaceErasesTheShownNumberAndEscKeepsTheFamily) {
  // The number left in the prompt erased with Backspace before typing the
  // family wanted (it once became 11, "1" typed after "  1"); then the cover
  // data left with Esc: the family stays chosen and reserved.
  std::string k = NewFamilyKeys() + "-<Backspace><Backspace><Backspace>1" + E;
  k += "1+300617";
  k += E;
  k += "<Esc>";
  ASSERT_FALSE(Path(k));
  EXPECT_EQ(station_->At(23, 4, 10), "¿ OPCION ?") << station_->Row(23);
  EXPECT_EQ(station_->At(1, 4, 35), "Familia    :   1 GARCIA PEREZ, JUAN");
  EXPECT_EQ((*FindRecord(ReadLista17(dir_), 1, 0))["CARACTER"], "R") << station_->Screen();
  Release();
}

TEST_F(DeclarationMenuTest, FamilyInUseAtAnotherStationIsRefused) {
  ASSERT_FALSE(Path(NewFamilyKeys()));  // still in the new family's menu
  Station other(dir_);
  entry::Program& q = other.Start("1<Enter>");
  try {
    DeclarationPath(q, Dispatch{});
  } catch (const console::ScriptExhausted&) {
  }
  EXPECT_NE(other.Row(23).find("(+) Alta  ¡ RESERVADA !"), std::string::npos) << other.Row(23);
}

// The real program on a pseudo-terminal, for what only a terminal does.
const std::string& Program() {
  static const std::string program = std::string(LIBRATEX_BINARY_DIR) + "/libratex";
  return program;
}

// Answers the program's start-up notices until the main menu waits.
::testing::AssertionResult ToMainMenu(PtyChild& run) {
  for (int waits = 0; waits < 10; ++waits) {
    std::string shown;
    if (!run.NextWait(&shown))
      return ::testing::AssertionFailure() << "ended before its menu:\n" << run.output();
    if (shown.find("OPCION") != std::string::npos) return ::testing::AssertionSuccess();
    run.Type("x");
  }
  return ::testing::AssertionFailure() << "no menu after ten notices:\n" << run.output();
}

// Whether the program ended as a station whose user is gone: on its own,
// through the hang-up (its signal, or status 128 + SIGHUP when the signal
// was ignored or put off until the station was in order).
::testing::AssertionResult EndedByHangUp(const PtyChild::End& end) {
  if (!end.by_itself) return ::testing::AssertionFailure() << "still running; killed";
  if (WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGHUP)
    return ::testing::AssertionSuccess();
  if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == 128 + SIGHUP)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status " << end.status;
}

TEST_F(DeclarationMenuTest, ClosedTerminalOrCtrlCFreesTheFamilyInUse) {
  if (!std::filesystem::exists(Program())) GTEST_SKIP() << "the program is not built";
  ASSERT_FALSE(Path(NewFamilyKeys() + "-"));  // family 1, free again
  station_.reset();
  auto marker = [this] { return (*FindRecord(ReadLista17(dir_), 1, 0))["CARACTER"]; };
  for (int sig : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(::testing::Message() << "signal " << sig);
    PtyChild run = PtyChild::Exec(Program(), dir_);
    ASSERT_TRUE(ToMainMenu(run));
    run.Type("1");
    ASSERT_TRUE(run.ReadUntilWaiting("FAMILIA ?")) << run.output();
    run.Type("1\r");  // family 1
    ASSERT_TRUE(run.ReadUntilWaiting("GARCIA PEREZ")) << run.output();
    ASSERT_EQ(marker(), "R");
    run.Signal(sig);
    const PtyChild::End end = run.Finish();
    ASSERT_TRUE(end.by_itself);
    ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), 128 + sig);
    EXPECT_EQ(marker(), "");
  }
}

// The user goes away (the terminal window closed, the connection dropped)
// while the station waits at each kind of wait: the program must end, not
// read an ended terminal for ever, and free the family it holds.  With
// hang-ups ignored (nohup) only the end of the terminal tells.
TEST_F(DeclarationMenuTest, ClosedTerminalEndsTheStationAtEveryWait) {
  if (!std::filesystem::exists(Program())) GTEST_SKIP() << "the program is not built";
  ASSERT_FALSE(Path(NewFamilyKeys() + "-"));  // family 1, free again
  station_.reset();
  auto marker = [this] { return (*FindRecord(ReadLista17(dir_), 1, 0))["CARACTER"]; };
  // An office as delivered, whose first start shows the installation notice.
  const std::string delivered = entry::testing::MakeTempDir("delivered");
  for (const auto& f : std::filesystem::directory_iterator(
           std::filesystem::path(LIBRATEX_BINARY_DIR) / "delivered"))
    std::filesystem::copy_file(f.path(), std::filesystem::path(delivered) / f.path().filename());
  std::filesystem::copy_file(std::filesystem::path(LIBRATEX_SOURCE_DIR) / "data/RENMEMOR.RES",
                             std::filesystem::path(delivered) / "RENMEMOR.RES",
                             std::filesystem::copy_options::overwrite_existing);

  enum class Wait { kInstallationNotice, kMainMenu, kFamilyField, kSearchWindow, kFamilyMenu };
  const struct {
    Wait wait;
    const char* name;
  } kWaits[] = {{Wait::kInstallationNotice, "installation notice"},
                {Wait::kMainMenu, "main menu"},
                {Wait::kFamilyField, "family number field"},
                {Wait::kSearchWindow, "name search window"},
                {Wait::kFamilyMenu, "declaration menu, family reserved"}};
  for (const auto& w : kWaits) {
    for (bool ignore_hangup : {false, true}) {
      SCOPED_TRACE(::testing::Message() << w.name << (ignore_hangup ? ", nohup" : ""));
      PtyChild::Options options;
      options.ignore_hangup = ignore_hangup;
      if (w.wait == Wait::kInstallationNotice) {
        std::filesystem::remove_all(delivered + "-run");
        std::filesystem::copy(delivered, delivered + "-run");
        PtyChild run = PtyChild::Exec(Program(), delivered + "-run", options);
        ASSERT_TRUE(run.ReadUntilWaiting("Primera instalaci")) << run.output();
        run.CloseTerminal();
        EXPECT_TRUE(EndedByHangUp(run.Finish()));
        continue;
      }
      PtyChild run = PtyChild::Exec(Program(), dir_, options);
      ASSERT_TRUE(ToMainMenu(run));
      if (w.wait != Wait::kMainMenu) {
        run.Type("1");
        ASSERT_TRUE(run.ReadUntilWaiting("FAMILIA ?")) << run.output();
      }
      if (w.wait == Wait::kSearchWindow) {
        run.Type(".");
        ASSERT_TRUE(run.ReadUntilWaiting("PRIMEROS DIGITOS")) << run.output();
      }
      if (w.wait == Wait::kFamilyMenu) {
        run.Type("1\r");
        ASSERT_TRUE(run.ReadUntilWaiting("GARCIA PEREZ")) << run.output();
        ASSERT_EQ(marker(), "R");
      }
      run.CloseTerminal();
      EXPECT_TRUE(EndedByHangUp(run.Finish()));
      EXPECT_EQ(marker(), "");
    }
  }
  std::filesystem::remove_all(delivered);
  std::filesystem::remove_all(delivered + "-run");
}

// The goodbye of the orderly exit stays on the user's screen after the
// program's own screen is gone.
TEST_F(DeclarationMenuTest, GoodbyeStaysOnTheUsersScreen) {
  if (!std::filesystem::exists(Program())) GTEST_SKIP() << "the program is not built";
  station_.reset();
  PtyChild run = PtyChild::Exec(Program(), dir_);
  ASSERT_TRUE(ToMainMenu(run));
  run.Type("-");
  ASSERT_TRUE(run.ReadUntilWaiting("SALIR DEL PROGRAMA")) << run.output();
  run.Type("+");
  const PtyChild::End end = run.Finish();
  ASSERT_TRUE(end.by_itself);
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
  const std::string& out = run.output();
  const std::size_t restored = out.rfind("\033[?1049l");
  ASSERT_NE(restored, std::string::npos);
  EXPECT_NE(out.find("Salida de LIBRATEX-17. Gracias por su utilizaci\xC3\xB3n", restored),
            std::string::npos)
      << out.substr(restored);
}

TEST_F(DeclarationMenuTest, WithoutTablesTheOptionSaysItIsNotAvailable) {
  entry::Program& p = station_->Start("");
  p.office = nullptr;
  EXPECT_THROW(DeclarationPath(p, Dispatch{}), console::ScriptExhausted);
  EXPECT_NE(station_->Row(23).find("OPCION NO DISPONIBLE"), std::string::npos) << station_->Row(23);
}

}  // namespace
}  // namespace libratex::shell
