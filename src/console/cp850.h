// The code page the screen draws in, under the names the screens use for it
// (console::Cp850 on every literal they show).  The conversions themselves
// are the bottom layer's (base/cp850.h).
#pragma once

#include "base/cp850.h"

namespace libratex::console {

using ::libratex::Cp850;
using ::libratex::Cp850FromUnicode;
using ::libratex::UnicodeFromCp850;
using ::libratex::Upper850;
using ::libratex::Utf8FromCp850;

}  // namespace libratex::console
