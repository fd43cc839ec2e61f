// The main of every test program from the store up: strict field names, so
// that a field reached by a name its table lacks stops the test with the name
// instead of reading as blank.
#include <gtest/gtest.h>

#include "store/table.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  libratex::store::SetStrictFieldNames(true);
  return RUN_ALL_TESTS();
}
