#include "console/terminal_loan.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <cstdio>

namespace libratex::console {

TerminalLoan RealTerminalLoan() {
  TerminalLoan loan;
  loan.suspend = [] {
    def_prog_mode();
    std::fputs("\033[0 q", stdout);  // the terminal's own cursor for the other program
    std::fflush(stdout);
    endwin();
  };
  loan.resume = [] {
    reset_prog_mode();
    // The other program drew over everything: repaint all of it.
    clearok(curscr, TRUE);
    refresh();
  };
  return loan;
}

}  // namespace libratex::console
