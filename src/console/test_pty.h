// A child process on a pseudo-terminal of its own, for the tests of what
// only a real terminal does (signals, hang-ups, what is left on the user's
// screen).  Console tests and tests above the console share it.
//
// Everything the child writes is collected, and the child is never raced:
// Finish() reads its terminal to the end (the child's side closed, EIO on
// Linux) before reaping it, so nothing it wrote last is lost, whatever the
// load of the machine.  A child that never ends is killed after a generous
// guard, so that a broken program fails its test instead of hanging it.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace libratex::console::testing {

class PtyChild {
 public:
  struct Options {
    int rows = 25;
    int cols = 80;
    // Hang-ups ignored, as under nohup; otherwise every stop signal has its
    // default action in the child, whatever the test runner was given.
    bool ignore_hangup = false;
  };

  // How the child ended.
  struct End {
    bool by_itself = false;  // false: the guard had to kill it
    int status = 0;          // as waitpid gives it
  };

  // Runs `body` in a forked child on the terminal; the child ends with
  // status 0 when `body` returns.  An exception ends it through
  // std::terminate, never in the test framework's copy.
  static PtyChild Fork(const std::function<void()>& body, const Options& options) {
    PtyChild c(options);
    if (c.pid_ == 0) {
      [&body]() noexcept { body(); }();
      std::_Exit(0);
    }
    return c;
  }
  static PtyChild Fork(const std::function<void()>& body) { return Fork(body, Options{}); }

  // Runs `program` without arguments in `dir`, with a UTF-8 locale.
  static PtyChild Exec(const std::string& program, const std::string& dir, const Options& options) {
    PtyChild c(options);
    if (c.pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) std::_Exit(127);
      ::setenv("LANG", "C.UTF-8", 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    return c;
  }
  static PtyChild Exec(const std::string& program, const std::string& dir) {
    return Exec(program, dir, Options{});
  }

  PtyChild(PtyChild&& o) noexcept
      : pid_(std::exchange(o.pid_, -1)),
        master_(std::exchange(o.master_, -1)),
        output_(std::move(o.output_)),
        seen_(o.seen_),
        ended_(o.ended_),
        end_(o.end_) {}
  PtyChild& operator=(PtyChild&&) = delete;
  PtyChild(const PtyChild&) = delete;
  ~PtyChild() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      Finish();
    }
    CloseTerminal();
  }

  pid_t pid() const { return pid_; }
  // Everything read from the terminal so far.
  const std::string& output() const { return output_; }

  // Reads until `done(output())` holds; false when the child's side closed
  // (or the guard ran out) first.
  bool ReadUntil(const std::function<bool(const std::string&)>& done) {
    const auto guard = Clock::now() + kGuard;
    while (!done(output_)) {
      if (master_ < 0 || Clock::now() > guard || !ReadSome(100)) return false;
    }
    return true;
  }

  // Reads until the program, having shown `text` since the last call, waits
  // for a key.  The real back end ends every showing of the screen before
  // a key wait with the cursor-style control ("ESC [ n SP q"), so a wait is
  // known for certain, not guessed from time.
  bool ReadUntilWaiting(std::string_view text) {
    std::size_t after = std::string::npos;
    const bool ok = ReadUntil([&](const std::string& out) {
      const std::size_t at = out.find(text, seen_);
      if (at == std::string::npos) return false;
      after = CursorStyleAfter(out, at + text.size());
      return after != std::string::npos;
    });
    if (ok) seen_ = after;
    return ok;
  }

  // Reads until the program next waits for a key; `shown` gets what it
  // wrote since the wait before.  False when it ended first.
  bool NextWait(std::string* shown = nullptr) {
    std::size_t after = std::string::npos;
    const bool ok = ReadUntil([&](const std::string& out) {
      after = CursorStyleAfter(out, seen_);
      return after != std::string::npos;
    });
    if (!ok) return false;
    if (shown) *shown = output_.substr(seen_, after - seen_);
    seen_ = after;
    return true;
  }

  // Sends keys (bytes) as the user types them.
  void Type(std::string_view keys) {
    for (char c : keys) {
      while (::write(master_, &c, 1) != 1) {
        if (errno != EINTR && errno != EAGAIN) return;
      }
    }
  }

  void Signal(int sig) { ::kill(pid_, sig); }

  // The user goes away: the terminal is closed under the child (a hang-up).
  // Its output can no longer be read.
  void CloseTerminal() {
    if (master_ < 0) return;
    std::erase(LiveMasters(), master_);
    ::close(master_);
    master_ = -1;
  }

  // Reads the terminal to its end, then reaps the child.  With the terminal
  // closed it only waits, within the guard.
  End Finish() {
    End end;
    if (ended_) return end_;
    const auto guard = Clock::now() + kGuard;
    bool killed = false;
    while (true) {
      if (master_ >= 0) {
        if (!ReadSome(100)) break;  // end of the terminal: the child's side is closed
      } else {
        if (::waitpid(pid_, &end.status, WNOHANG) == pid_) {
          ended_ = true;
          end.by_itself = !killed;
          return end_ = end;
        }
        ::usleep(10000);
      }
      if (!killed && Clock::now() > guard) {
        ::kill(pid_, SIGKILL);
        killed = true;
      }
    }
    while (::waitpid(pid_, &end.status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    end.by_itself = !killed;
    return end_ = end;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kGuard{60};

  explicit PtyChild(const Options& options) {
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.cols);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ > 0) {
      LiveMasters().push_back(master_);
    } else {
      // Another child's terminal held open here would never hang up when
      // its test closes it.
      for (int fd : LiveMasters()) ::close(fd);
      for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_DFL);
      if (options.ignore_hangup) ::signal(SIGHUP, SIG_IGN);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::setenv("TERM", "xterm", 1);
    }
  }

  // The terminals of the children alive in this process.
  static std::vector<int>& LiveMasters() {
    static std::vector<int> masters;
    return masters;
  }

  // One wait of at most `ms` for output.  False at the end of the terminal.
  bool ReadSome(int ms) {
    pollfd p{master_, POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    if (r < 0) return errno == EINTR;
    if (r == 0) return true;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<std::size_t>(n));
      return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
  }

  // Offset just past the first cursor-style control at or after `from`.
  static std::size_t CursorStyleAfter(const std::string& out, std::size_t from) {
    for (std::size_t at = out.find("\033[", from); at != std::string::npos;
         at = out.find("\033[", at + 1)) {
      if (at + 5 <= out.size() && out[at + 2] >= '1' && out[at + 2] <= '6' &&
          out.compare(at + 3, 2, " q") == 0)
        return at + 5;
    }
    return std::string::npos;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  std::size_t seen_ = 0;
  bool ended_ = false;
  End end_;
};

}  // namespace libratex::console::testing
