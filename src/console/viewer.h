// Showing a review, listing or statistics file with the office's viewer.
//
// The viewer named in the settings is run with the file name as its only
// argument and the program waits for it.  When that program cannot run here
// (the delivered setting names a desktop program of another system), a
// terminal pager is used instead and the caller says so on the message row.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace libratex::console {

// Lends the terminal to another program: Suspend() gives it back to the
// system as it was before the program took it over, Resume() takes it again
// and redraws the screen as it was.
struct TerminalLoan {
  std::function<void()> suspend;
  std::function<void()> resume;
};

// What happened when a file was shown.
struct ViewerRun {
  enum class Outcome {
    kConfigured,  // the configured viewer ran
    kPager,       // the configured one could not run; the pager ran
    kNone,        // nothing could show the file
  };
  Outcome outcome = Outcome::kNone;
  std::string program;  // the program that ran (for the message)
  int exit_code = -1;
};

// Options for tests and unusual installations.
struct ViewerOptions {
  std::vector<std::string> pagers = {"less", "more"};  // tried in this order
};

// True when `configured` names a program this system can run: not a path of
// another platform ("C:\..."), and an executable file or a program on PATH.
bool ViewerRunnable(std::string_view configured);

// Shows `file` with `configured` (trailing blanks ignored), else with the
// first pager found.  The terminal is lent for the run and taken back after
// it, whatever the program did.
ViewerRun ShowFile(std::string_view configured, const std::string& file, const TerminalLoan& loan,
                   const ViewerOptions& options = {});

}  // namespace libratex::console
