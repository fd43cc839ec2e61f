/*
 * Shows a file with an outside program while the terminal is handed to it. ShowFile first tries
 * the configured viewer, if it passes ViewerRunnable, and then each pager in the options in order.
 * It returns after the first program that actually starts. Every run is wrapped by RunOnTerminal,
 * which suspends the terminal before the run and resumes it afterwards, even when RunProgram
 * throws.
 */
#include "console/viewer.h"

#include "base/text.h"
#include "console/process.h"

namespace libratex::console {
namespace {

// "C:\WINDOWS\NOTEPAD" and the like name programs of another system.
bool ForeignPath(std::string_view p) {
  // A backslash anywhere, or a drive letter followed by a colon, marks the path as foreign.
  return p.find('\\') != std::string_view::npos ||
         (p.size() >= 2 && p[1] == ':' &&
          ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')));
}

// Runs `program` on `file` with the terminal lent to it.
ProgramRun RunOnTerminal(const std::string& program, const std::string& file,
                         const TerminalLoan& loan) {
  // Resume is called on the normal path and on the exception path alike, so the screen is always
  // taken back.
  if (loan.suspend) loan.suspend();
  ProgramRun run;
  try {
    run = RunProgram({program, file});
  } catch (...) {
    if (loan.resume) loan.resume();
    throw;
  }
  if (loan.resume) loan.resume();
  return run;
}

}  // namespace

bool ViewerRunnable(std::string_view configured) {
  configured = Trim(configured);
  // Blank names, foreign paths and names FindProgram cannot resolve are all refused.
  return !configured.empty() && !ForeignPath(configured) && FindProgram(configured).has_value();
}

ViewerRun ShowFile(std::string_view configured, const std::string& file, const TerminalLoan& loan,
                   const ViewerOptions& options) {
  ViewerRun result;
  configured = Trim(configured);
  if (ViewerRunnable(configured)) {
    std::string program = *FindProgram(configured);
    ProgramRun run = RunOnTerminal(program, file, loan);
    // A program that failed to start falls through to the pagers. A program that started counts
    // whatever its exit code.
    if (run.started) {
      result.outcome = ViewerRun::Outcome::kConfigured;
      result.program = std::string(configured);
      result.exit_code = run.exit_code;
      return result;
    }
  }
  for (const auto& pager : options.pagers) {
    auto path = FindProgram(pager);
    // A pager that cannot be found is skipped without lending the terminal.
    if (!path) continue;
    ProgramRun run = RunOnTerminal(*path, file, loan);
    if (run.started) {
      result.outcome = ViewerRun::Outcome::kPager;
      result.program = pager;
      result.exit_code = run.exit_code;
      return result;
    }
  }
  // Reached only when nothing started: outcome kNone, exit_code -1, program empty.
  return result;
}

}  // namespace libratex::console
