// Golden official files of the tests: compared whole with the files kept in
// testdata/golden; LIBRATEX_UPDATE_GOLDEN=1 writes them instead (then read
// the boxes that changed by hand before committing).
#pragma once

#include <string>

#include "page/golden.h"

namespace libratex::official::testing {

inline void ExpectGolden(const std::string& name, const std::string& text) {
  page::testing::ExpectGolden(
      std::string(LIBRATEX_SOURCE_DIR) + "/src/official/testdata/golden/" + name, text);
}

}  // namespace libratex::official::testing
