// Helpers shared by the console's own files; not part of its interface.
#pragma once

namespace libratex::console::internal {

// Half away from zero on the decimal value `x` was written with (15
// significant digits), so that 1.005 gives 1.01.  The same rule as the
// amounts the program stores; the console cannot link the store, so it
// keeps this copy for what it shows and what the calculator computes.
double RoundDecimal(double x, int decimals);

}  // namespace libratex::console::internal
