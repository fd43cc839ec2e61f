// Lending the real terminal to another program (the viewer of review and
// listing files) and taking it back with the screen as it was.
#pragma once

#include "console/viewer.h"

namespace libratex::console {

// The loan of the terminal taken over by TerminalBackend: suspend gives the
// terminal back to the system in its normal mode, resume takes it again and
// repaints the whole screen.
TerminalLoan RealTerminalLoan();

}  // namespace libratex::console
