// Golden files for page tests: the whole expected text of a page is kept in
// a file beside the tests and compared whole.  Run the test with
// LIBRATEX_UPDATE_GOLDEN=1 to write the files from what the code gives
// (then read the difference before committing it).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace libratex::page::testing {

inline void ExpectGolden(const std::string& path, const std::string& actual) {
  const char* update = std::getenv("LIBRATEX_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << actual;
    ASSERT_TRUE(out.good()) << "no se pudo escribir " << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "falta " << path << " (LIBRATEX_UPDATE_GOLDEN=1 lo escribe)";
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << "página distinta de " << path;
}

}  // namespace libratex::page::testing
