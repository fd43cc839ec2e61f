/*
 * Tests two lookups over the wealth keys. WealthKeySlot gives a stored key's slot in the key list,
 * or 0 when it matches no whole cell. SetWealthPageFlags marks in A_PAGINAPA the form pages that
 * the keys set in A_CLAVE need.
 */
#include "tax/vectors.h"

#include <gtest/gtest.h>

#include <vector>

namespace libratex::tax {
namespace {

TEST(WealthKeysTest, SlotOfEachStoredKey) {
  struct Case {
    const char* key;
    int slot;
  };
  const Case cases[] = {
      {"A ", 1},
      {"A", 1},
      {"B ", 2},
      {"C1", 3},
      {"C3", 5},
      {"D ", 6},
      {"E2", 8},
      {"F1", 9},
      {"F5", 13},
      {"G ", 14},
      {"O ", 22},
      {"DE", 23},
      {"F6", 24},
      {"A   ", 1},
      // Only whole cells of the list match.
      {" B", 0},
      {"1C", 0},
      {"3D", 0},
      {"E ", 0},
      {"ZZ", 0},
      {"a ", 0},
      {"", 0},
      {"  ", 0},
      {"C", 0},
      {"A B", 0},
  };
  // The key is printed in brackets so that blanks show in a failure message.
  for (const Case& c : cases) EXPECT_EQ(WealthKeySlot(c.key), c.slot) << "[" << c.key << "]";
}

TEST(WealthKeysTest, PageFlagsFollowTheKeysPresent) {
  struct Case {
    std::vector<int> keys;
    std::vector<int> pages;  // besides 1, 9 and 10
  };
  const Case cases[] = {
      {{}, {}},    {{1}, {2}},    {{2}, {2}},  {{3}, {3}},
      {{5}, {3}},  {{6, 8}, {4}}, {{9}, {5}},  {{11}, {5}},
      {{12}, {6}}, {{15}, {6}},   {{24}, {6}}, {{16}, {7}},
      {{19}, {7}}, {{20}, {8}},   {{23}, {8}}, {{1, 13, 22}, {2, 6, 8}},
  };
  for (const Case& c : cases) {
    Liquidation liq;
    for (int k : c.keys) liq.A_CLAVE[k] = 1;
    SetWealthPageFlags(liq);
    for (int p = 1; p <= 10; ++p) {
      // Pages 1, 9 and 10 are expected in every case, even with no key set; so {1, 13, 22} expects
      // pages 1, 2, 6, 8, 9 and 10.
      bool expected = p == 1 || p == 9 || p == 10;
      for (int q : c.pages) expected = expected || q == p;
      EXPECT_EQ(liq.A_PAGINAPA[p], expected ? 1 : 0) << "page " << p << " case " << (&c - cases);
    }
  }
}

}  // namespace
}  // namespace libratex::tax
