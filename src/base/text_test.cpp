/*
 * Checks trimming, blank detection and padding on empty, all-blank, tabbed and inner-spaced texts.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace libratex {
namespace {

TEST(TextTest, TrimPadBlank) {
  struct Case {
    std::string_view in, trimmed, trimmed_right;
    bool blank;
  };
  // Inner double spaces survive trimming, and a lone tab trims to empty although Blank, which
  // knows only spaces, calls it not blank.
  const Case cases[] = {
      {"", "", "", true},
      {"   ", "", "", true},
      {" \tLPT1 \t", "LPT1", " \tLPT1", false},
      {"GARCIA  ", "GARCIA", "GARCIA", false},
      {"  DE LA  CRUZ", "DE LA  CRUZ", "  DE LA  CRUZ", false},
      {"\t", "", "", false},  // a tab is not a blank field
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Trim(c.in), c.trimmed) << "[" << c.in << "]";
    EXPECT_EQ(TrimRight(c.in), c.trimmed_right) << "[" << c.in << "]";
    EXPECT_EQ(Blank(c.in), c.blank) << "[" << c.in << "]";
  }
  EXPECT_EQ(Pad("AB", 4), "AB  ");
  EXPECT_EQ(Pad("ABCDEF", 4), "ABCD");
  EXPECT_EQ(Pad("", 2), "  ");
  // Width 0 gives the empty text.
  EXPECT_EQ(Pad("AB", 0), "");
}

}  // namespace
}  // namespace libratex
