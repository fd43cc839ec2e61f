// LIBRATEX-17: works in the current directory and takes no arguments.
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include "console/terminal.h"
#include "console/terminal_loan.h"
#include "console/ui.h"
#include "shell/red.h"

int main() {
  using namespace libratex;
  try {
    console::TerminalGuard guard;
    std::unique_ptr<console::TerminalBackend> terminal;
    try {
      terminal = std::make_unique<console::TerminalBackend>();
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "%s\n", e.what());  // no terminal to work on
      return 1;
    }
    auto ui = std::make_unique<console::Ui>(std::move(terminal));
    shell::RedOptions options;
    options.terminal = console::RealTerminalLoan();
    return shell::RED(*ui, options);
  } catch (const std::exception& e) {
    // Reached only through a fault of the program: the terminal is given
    // back first so that the message can be read.
    console::RestoreTerminal();
    std::fprintf(stderr, "LIBRATEX-17: error interno: %s\n", e.what());
    return 1;
  }
}
