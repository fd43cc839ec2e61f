#include "console/terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "console/cp850.h"
#include "console/test_pty.h"
#include "console/test_support.h"

namespace libratex::console {
namespace {

using testing::PtyChild;

struct ChildRun {
  std::string output;  // everything the child wrote to its terminal
  int status = 0;
};

// Runs `body` in a child process on a fresh pseudo-terminal of 80x25 and
// collects all it writes there.
ChildRun RunOnPty(const std::function<void()>& body) {
  PtyChild child = PtyChild::Fork(body);
  const PtyChild::End end = child.Finish();
  EXPECT_TRUE(end.by_itself) << child.output();
  return {child.output(), end.status};
}

// The terminal is handed back when the alternate screen is left.
bool Restored(const std::string& out) { return out.find("\033[?1049l") != std::string::npos; }

TEST(TerminalTest, RestoredOnCtrlC) {
  const ChildRun run = RunOnPty([] {
    TerminalGuard guard;
    TerminalBackend term;
    Screen screen;
    screen.Write(0, 0, Cp850("Declaración"), MakeAttr(7, 0));
    term.Present(screen, CursorState{});
    std::raise(SIGINT);
  });
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGINT);
  EXPECT_NE(run.output.find("Declaraci\xC3\xB3n"), std::string::npos);  // drawn as UTF-8
  EXPECT_TRUE(Restored(run.output));
}

TEST(TerminalTest, RestoredOnAnUncaughtException) {
  const ChildRun run = RunOnPty([] {
    TerminalGuard guard;
    TerminalBackend term;
    term.Present(Screen{}, CursorState{});
    throw std::logic_error("fallo de prueba");
  });
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
  const std::size_t restored = run.output.find("\033[?1049l");
  const std::size_t message = run.output.find("Error interno: fallo de prueba");
  ASSERT_NE(restored, std::string::npos);
  ASSERT_NE(message, std::string::npos);
  EXPECT_LT(restored, message);  // the message lands on the user's own screen
}

TEST(TerminalTest, TooSmallTerminalWaitsForTheWindowToGrow) {
  const ChildRun run = RunOnPty([] {
    struct winsize size {};
    size.ws_row = 20;
    size.ws_col = 60;
    ioctl(STDIN_FILENO, TIOCSWINSZ, &size);
    TerminalGuard guard;
    TerminalBackend term;
    // A moment later the user enlarges the window.  (Without SA_RESTART, so
    // that the wait for a key is interrupted as a real resize interrupts it.)
    struct sigaction grow {};
    grow.sa_handler = [](int) {
      struct winsize big {};
      big.ws_row = 25;
      big.ws_col = 80;
      ioctl(STDIN_FILENO, TIOCSWINSZ, &big);
    };
    sigaction(SIGALRM, &grow, nullptr);
    itimerval soon{};
    soon.it_value.tv_usec = 200000;
    setitimer(ITIMER_REAL, &soon, nullptr);
    Screen screen;
    screen.Write(5, 5, "PANTALLA COMPLETA", MakeAttr(7, 0));
    term.Present(screen, CursorState{});
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  const std::size_t notice = run.output.find("demasiado peque");
  const std::size_t screen = run.output.find("PANTALLA COMPLETA");
  ASSERT_NE(notice, std::string::npos);
  ASSERT_NE(screen, std::string::npos);
  EXPECT_LT(notice, screen);
  EXPECT_TRUE(Restored(run.output));
}

// The user goes away while the program waits for a key: the terminal
// closed under it, its hang-up signal delivered or ignored (nohup), a stop
// hook set or not.  The wait must end the program, never read on for ever;
// the hook puts the station's work in order first.
TEST(TerminalTest, AClosedTerminalEndsTheWait) {
  struct Case {
    bool ignore_hangup;
    bool hook;
  };
  for (const Case c :
       {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(::testing::Message()
                 << "hang-up ignored " << c.ignore_hangup << ", hook " << c.hook);
    const std::filesystem::path dir = testing::FreshTestDir("terminal_closed");
    const std::string mark = (dir / "HOOK").string();
    PtyChild::Options options;
    options.ignore_hangup = c.ignore_hangup;
    PtyChild child = PtyChild::Fork(
        [&] {
          TerminalGuard guard;
          TerminalBackend term;
          if (c.hook)
            SetStopHook([&] {
              std::FILE* f = std::fopen(mark.c_str(), "w");
              std::fclose(f);
            });
          Screen screen;
          screen.Write(0, 0, "ESPERANDO", MakeAttr(7, 0));
          term.Present(screen, CursorState{});
          term.ReadKey(-1);
          std::_Exit(3);  // a key came: not what this test sends
        },
        options);
    ASSERT_TRUE(child.ReadUntilWaiting("ESPERANDO")) << child.output();
    child.CloseTerminal();
    const PtyChild::End end = child.Finish();
    ASSERT_TRUE(end.by_itself) << "still running after its terminal closed";
    if (!c.ignore_hangup && !c.hook) {
      // Nothing to put in order: the hang-up ends it as it always did.
      ASSERT_TRUE(WIFSIGNALED(end.status));
      EXPECT_EQ(WTERMSIG(end.status), SIGHUP);
    } else {
      ASSERT_TRUE(WIFEXITED(end.status));
      EXPECT_EQ(WEXITSTATUS(end.status), 128 + SIGHUP);
    }
    EXPECT_EQ(std::filesystem::exists(mark), c.hook);
    std::filesystem::remove_all(dir);
  }
}

// What the program leaves for the user (the goodbye) is written on the
// user's own screen, after the program's full screen is gone.
TEST(TerminalTest, LeftOnExitIsWrittenAfterTheScreenIsGivenBack) {
  const ChildRun run = RunOnPty([] {
    TerminalGuard guard;
    TerminalBackend term;
    term.LeaveOnExit(Cp850("Salida de LIBRATEX-17. Gracias por su utilización"));
    term.Present(Screen{}, CursorState{});
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
  const std::size_t restored = run.output.rfind("\033[?1049l");
  const std::size_t goodbye = run.output.rfind("Gracias por su utilizaci\xC3\xB3n");
  ASSERT_NE(restored, std::string::npos);
  ASSERT_NE(goodbye, std::string::npos);
  EXPECT_LT(restored, goodbye);
}

}  // namespace
}  // namespace libratex::console
