/*
 * Finds executables along absolute paths only, splits a command line at blanks, and runs a program
 * in a forked child without a shell. RunProgram forks and execs argv[0] through execvp. A
 * close-on-exec pipe lets the parent tell a failed exec, where the child writes its errno, from a
 * started program, where the pipe closes with nothing read. Optional input reaches the child's
 * standard input through a second pipe. While the child runs, the parent ignores SIGINT, SIGQUIT
 * and SIGPIPE, and it puts the earlier handlers back before returning.
 */
#include "console/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace libratex::console {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // A path counts only if it is a regular file the process may execute, so a directory with its
  // execute bit set is refused.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Writes all of `data` to `fd`; false when the reader went away.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // An interrupted write is retried; any other error ends the loop, such as EPIPE once the child
    // has closed its input, which SIGPIPE being ignored in RunProgram turns into an error return.
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write leaves the rest of the data in the view for the next round.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> FindProgram(std::string_view program) {
  if (program.empty()) return std::nullopt;
  std::string name(program);
  // The program runs in the shared office directory: a relative path, or
  // a relative entry of PATH (an empty one means "."), would run whatever
  // another user put there.  Only absolute paths are run.
  if (name.find('/') != std::string::npos) {
    // A name with a slash is never searched along PATH: "bin/tex" gives nullopt, while
    // "/usr/bin/tex" is returned only if it is executable.
    if (name[0] == '/' && IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    // Empty and relative entries are skipped, so PATH "bin::/usr/bin" tries only /usr/bin/<name>.
    if (dir.empty() || dir[0] != '/') {
      if (colon == std::string_view::npos) break;
      dirs.remove_prefix(colon + 1);
      continue;
    }
    std::string candidate;
    candidate.reserve(dir.size() + 1 + name.size());
    candidate.append(dir);
    candidate.push_back('/');
    candidate.append(name);
    if (IsExecutableFile(candidate)) return candidate;
    // Without this stop, colon + 1 wraps to 0 on the last entry and the loop would never end.
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

// Only spaces and tabs separate words, and runs of them collapse: "tex  -q\tfile " gives three
// words and an all-blank command gives none.
std::vector<std::string> SplitCommand(std::string_view command) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
    size_t start = i;
    while (i < command.size() && command[i] != ' ' && command[i] != '\t') ++i;
    if (i > start) words.emplace_back(command.substr(start, i - start));
  }
  return words;
}

ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::optional<std::string>& input) {
  ProgramRun run;
  if (argv.empty()) {
    run.error = ENOENT;
    return run;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec
  // closes it unread.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    run.error = errno;
    return run;
  }
  int feed[2] = {-1, -1};
  // The feed pipe exists only when input is given; otherwise feed stays -1 and the child inherits
  // the parent's standard input.
  if (input && ::pipe2(feed, O_CLOEXEC) != 0) {
    run.error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return run;
  }

  struct sigaction ignore {
  }, old_int{}, old_quit{}, old_pipe{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  ::sigaction(SIGPIPE, &ignore, &old_pipe);

  pid_t pid = ::fork();
  if (pid == 0) {
    // Ignored dispositions survive exec, so the child resets the three signals to their defaults
    // before exec.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGINT, &dfl, nullptr);
    ::sigaction(SIGQUIT, &dfl, nullptr);
    ::sigaction(SIGPIPE, &dfl, nullptr);
    if (input) ::dup2(feed[0], STDIN_FILENO);  // dup2 clears close-on-exec
    ::execvp(args[0], args.data());
    // Reached only when execvp failed: the errno goes to the parent through the report pipe, and
    // _exit(127) skips atexit handlers and stdio flushing.
    int err = errno;
    (void)!::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  // After this, the child holds the only read end, so writes fail rather than block once the child
  // has gone.
  if (input) ::close(feed[0]);
  if (pid < 0) {
    run.error = errno;
    ::close(report[0]);
    if (input) ::close(feed[1]);
  } else {
    int err = 0;
    ssize_t got;
    do {
      // Blocks until the child either writes its errno or execs, which closes the write end
      // through O_CLOEXEC and makes read return 0.
      got = ::read(report[0], &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // Only a full int counts as a failed exec; an empty read means the program started.
    if (got == static_cast<ssize_t>(sizeof err)) {
      run.error = err;
      if (input) ::close(feed[1]);
    } else {
      run.started = true;
      if (input) {
        WriteAll(feed[1], *input);
        ::close(feed[1]);
      }
    }
    int status = 0;
    // The child is reaped even after a failed exec, when it has exited with 127.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (run.started) {
      // Death by a signal maps to 128 plus its number, for example 137 for SIGKILL (9).
      run.exit_code = WIFEXITED(status)     ? WEXITSTATUS(status)
                      : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                            : -1;
    }
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  return run;
}

}  // namespace libratex::console
