// Running another program of this machine and waiting for it, without a
// shell in between: the program gets exactly the arguments given, so no file
// name or setting can turn into extra commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace libratex::console {

// The full path of `program`: itself when it is an absolute path to an
// executable file, else the first executable match along the absolute
// entries of PATH.  Relative paths and relative PATH entries are never
// used: the programs run in the shared office directory.
std::optional<std::string> FindProgram(std::string_view program);

// Outcome of RunProgram.
struct ProgramRun {
  bool started = false;  // false: the program could not be executed at all
  int exit_code = -1;    // exit status, or 128 + signal number
  int error = 0;         // errno of the failed start
};

// Runs argv[0] (searched along PATH) with argv, waits for it and returns how
// it went.  When `input` is given it is written to the program's standard
// input, which is then closed; otherwise the program shares our terminal.
// Interrupt and quit from the keyboard go to the program only.
ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::optional<std::string>& input = std::nullopt);

// Splits a configured command into words at blanks.  No quoting, no
// expansion: what is written is what is run.
std::vector<std::string> SplitCommand(std::string_view command);

}  // namespace libratex::console
