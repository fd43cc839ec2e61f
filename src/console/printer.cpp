/*
 * Chooses where print jobs go and writes them. ChoosePrinter turns the printer setting, then
 * LIBRATEX_LPT, then lpr, then a file in the office into a PrinterTarget, and PrinterReady probes
 * that target. PrintOutput runs one job at a time: ToPrinter or ToFile opens it, Say, Raw and
 * FormFeed write through Put while tracking row_ and col_, and Close ends it. Command jobs are
 * kept in memory and the program runs only in Close, so only Close reports whether the command
 * succeeded.
 */
#include "console/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"
#include "console/process.h"

namespace libratex::console {
namespace {

std::optional<PrinterTarget> FromText(std::string_view text, const std::string& office_dir) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  PrinterTarget t;
  // Only one word that is not found as a program is a path; anything else is a command, including
  // a single word that names a program.
  std::vector<std::string> words = SplitCommand(text);
  if (words.size() == 1 && !FindProgram(words[0])) {
    if (text.front() == '/') {
      t.kind = PrinterTarget::Kind::kDevice;
      t.path = words[0];
    } else {
      t.kind = PrinterTarget::Kind::kFile;
      // A word not starting with '/' is joined to office_dir, even when it holds slashes.
      t.path = office_dir + "/" + words[0];
    }
  } else {
    t.kind = PrinterTarget::Kind::kCommand;
    t.argv = std::move(words);
  }
  return t;
}

// Gives the directory a file would be created in: "a/b" gives "a", "/x" gives "/", and "x" gives
// ".".
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

PrinterTarget ChoosePrinter(std::string_view configured, const std::string& office_dir) {
  // A blank setting makes FromText return nothing, so the environment variable is tried next, and
  // then the fallback.
  if (auto t = FromText(configured, office_dir)) return *t;
  if (const char* env = std::getenv("LIBRATEX_LPT"))
    if (auto t = FromText(env, office_dir)) return *t;
  PrinterTarget t;
  if (FindProgram("lpr")) {
    t.kind = PrinterTarget::Kind::kCommand;
    t.argv = {"lpr"};
  } else {
    t.kind = PrinterTarget::Kind::kFile;
    t.path = office_dir + "/" + std::string(kPrinterFile);
  }
  return t;
}

bool PrinterReady(const PrinterTarget& target) {
  switch (target.kind) {
    case PrinterTarget::Kind::kCommand:
      // A command is ready when its first word is found as a program; the command is not run.
      return !target.argv.empty() && FindProgram(target.argv[0]).has_value();
    case PrinterTarget::Kind::kDevice:
    case PrinterTarget::Kind::kFile: {
      struct stat st {};
      // A missing path counts as ready only for a file target whose directory is writable, because
      // the job will create it; a missing device is not ready.
      if (::stat(target.path.c_str(), &st) != 0)
        return target.kind == PrinterTarget::Kind::kFile &&
               ::access(DirectoryOf(target.path).c_str(), W_OK) == 0;
      if (S_ISDIR(st.st_mode)) return false;
      // The test open is closed at once; it only shows whether the device would take a write.
      if (S_ISCHR(st.st_mode)) {
        // A printer that is off or out of paper refuses a non-blocking open.
        int fd = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        return true;
      }
      return ::access(target.path.c_str(), W_OK) == 0;
    }
  }
  return false;
}

// Ending a job here still closes the file or runs the spooler; the result is discarded.
PrintOutput::~PrintOutput() { Close(); }

namespace {

// Output files live in the shared office directory: a symbolic link placed
// there must never make a station create or overwrite a file elsewhere, so
// links are not followed (the open fails and the job is refused).  New files
// are group-writable, for the next station's user.
std::FILE* OpenOwnFile(const std::string& path, bool append) {
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd;
  do {
    // The open is retried when a signal interrupts it.
    fd = ::open(path.c_str(), flags, 0664);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Anything at the path that is not a regular file, such as a FIFO or a device, is refused and
  // its descriptor closed.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, append ? "ab" : "wb");
  // When fdopen fails, the descriptor is closed here so it is not leaked.
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace

bool PrintOutput::ToPrinter(const PrinterTarget& target) {
  // Any job already open is ended first, and its result is lost.
  Close();
  failed_ = false;
  row_ = col_ = 0;
  newline_ = "\r\n";
  if (target.kind == PrinterTarget::Kind::kCommand) {
    if (target.argv.empty()) return false;
    argv_ = target.argv;
    spool_.clear();
    // Nothing runs yet; bytes collect in spool_ until Close.
    mode_ = Mode::kSpool;
    return true;
  }
  // The stand-in file collects every job; a device is simply written.
  file_ = target.kind == PrinterTarget::Kind::kFile ? OpenOwnFile(target.path, true)
                                                    : std::fopen(target.path.c_str(), "wb");
  if (!file_) return false;
  mode_ = Mode::kStream;
  return true;
}

bool PrintOutput::ToFile(const std::string& path) {
  Close();
  failed_ = false;
  row_ = col_ = 0;
  newline_ = "\n";
  file_ = OpenOwnFile(path, false);
  if (!file_) return false;
  mode_ = Mode::kStream;
  return true;
}

bool PrintOutput::Close() {
  // Any short write reported by Put makes the result false.
  bool ok = !failed_;
  if (mode_ == Mode::kStream && file_) {
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
  } else if (mode_ == Mode::kSpool) {
    // The collected bytes go to the program's input; the job succeeds only if it started and
    // exited with 0.
    ProgramRun run = RunProgram(argv_, spool_);
    ok = run.started && run.exit_code == 0 && ok;
    spool_.clear();
  } else {
    // With no job open, Close succeeds, so a second Close returns true.
    ok = true;
  }
  // Resetting the mode makes later writes go nowhere until ToPrinter or ToFile opens a new job.
  mode_ = Mode::kNone;
  return ok;
}

void PrintOutput::Put(std::string_view bytes) {
  // With no job open, the bytes are dropped.
  if (mode_ == Mode::kSpool) {
    spool_.append(bytes);
  } else if (mode_ == Mode::kStream) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  }
}

void PrintOutput::Say(int row, int col, std::string_view text) {
  if (row < 0) row = 0;
  if (col < 0) col = 0;
  // The page is ejected first, and the row then counts down from 0.
  if (row < row_) FormFeed();
  if (row > row_) {
    std::string lines;
    for (int r = row_; r < row; ++r) lines += newline_;
    Put(lines);
    row_ = row;
    col_ = 0;
  }
  // Moving left returns the carriage; the loop below then pads with blanks to the column.
  if (col < col_) {
    Put("\r");
    col_ = 0;
  }
  if (col > col_) Put(std::string(static_cast<size_t>(col - col_), ' '));
  Put(text);
  // The column counts bytes, so each CP850 character counts as one.
  col_ = col + static_cast<int>(text.size());
}

void PrintOutput::Raw(std::string_view bytes) {
  Put(bytes);
  // Only the column moves; a line end inside `bytes` does not change row_.
  col_ += static_cast<int>(bytes.size());
}

void PrintOutput::FormFeed() {
  Put("\f");
  row_ = col_ = 0;
}

}  // namespace libratex::console
