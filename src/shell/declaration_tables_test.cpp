#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "entry/test_office.h"
#include "shell/declaration.h"

namespace libratex::shell {
namespace {

using entry::testing::FindRecord;
using entry::testing::ReadLista17;
using entry::testing::Station;

constexpr const char* E = "<Enter>";

std::string Fields(std::initializer_list<std::string_view> values) {
  std::string keys;
  for (std::string_view v : values) keys += std::string(v) + E;
  return keys;
}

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
class ProgramOnTerminal {
 public:
  ProgramOnTerminal(const std::string& program, const std::string& dir) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      ::setenv("TERM", "xterm", 1);
      ::setenv("LANG", "C.UTF-8", 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~ProgramOnTerminal() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ > 0; }
  // Reads what the program shows (so that it never blocks writing) for
  // `ms` milliseconds.
  void Drain(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{};
      p.fd = master_;
      p.events = POLLIN;
      if (::poll(&p, 1, 20) > 0) {
        char buf[4096];
        if (::read(master_, buf, sizeof buf) <= 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  void Type(std::string_view keys) {
    for (char c : keys) {
      ASSERT_EQ(::write(master_, &c, 1), 1);
      Drain(150);
    }
  }
  void Signal(int sig) { ::kill(pid_, sig); }
  // True when the program ended within `ms` milliseconds.
  bool Ended(int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return ended_ = true;
      Drain(50);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
};

TEST_F(DeclarationMenuTest, ClosedTerminalOrCtrlCFreesTheFamilyInUse) {
  const std::string program = std::string(LIBRATEX_BINARY_DIR) + "/libratex";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "the program is not built";
  ASSERT_FALSE(Path(NewFamilyKeys() + "-"));  // family 1, free again
  station_.reset();
  auto marker = [this] { return (*FindRecord(ReadLista17(dir_), 1, 0))["CARACTER"]; };
  for (int sig : {SIGHUP, SIGINT}) {
    ProgramOnTerminal run(program, dir_);
    ASSERT_TRUE(run.started());
    run.Drain(500);
    run.Type("xxxx");  // past the start-up messages; ignored by the main menu
    run.Type("11\r");  // option 1, family 1
    std::string seen;
    for (int i = 0; i < 50 && (seen = marker()) != "R"; ++i) run.Drain(100);
    ASSERT_EQ(seen, "R") << "signal " << sig;
    run.Signal(sig);
    ASSERT_TRUE(run.Ended(5000)) << "signal " << sig;
    EXPECT_EQ(marker(), "") << "signal " << sig;
  }
}

TEST_F(DeclarationMenuTest, WithoutTablesTheOptionSaysItIsNotAvailable) {
  entry::Program& p = station_->Start("");
  p.office = nullptr;
  EXPECT_THROW(DeclarationPath(p, Dispatch{}), console::ScriptExhausted);
  EXPECT_NE(station_->Row(23).find("OPCION NO DISPONIBLE"), std::string::npos) << station_->Row(23);
}

}  // namespace
}  // namespace libratex::shell
