#include "console/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "console/cp850.h"

namespace libratex::console {
namespace {

struct ChildRun {
  std::string output;  // everything the child wrote to its terminal
  int status = 0;
};

// Runs `body` in a child process on a fresh pseudo-terminal of 80x25 and
// collects what it writes there; the child is killed after five seconds.
ChildRun RunOnPty(const std::function<void()>& body) {
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    // Nothing may escape into the test framework of the forked copy: an
    // exception ends the child through std::terminate.
    [&body]() noexcept { body(); }();
    std::_Exit(0);
  }
  ChildRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[4096];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // the child has gone and closed its side
      run.output.append(buf, static_cast<std::size_t>(n));
    }
    if (waitpid(pid, &run.status, WNOHANG) == pid) {
      close(master);
      return run;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, &run.status, 0);
  close(master);
  return run;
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

}  // namespace
}  // namespace libratex::console
