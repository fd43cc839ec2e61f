/*
 * Checks the amount writers, the general picture formatter and the print-file conversion against
 * strings worked out by hand.
 */
#include "page/picture.h"

#include <gtest/gtest.h>

#include "base/cp850.h"

namespace libratex::page {
namespace {

TEST(PagePicture, AmountWritersChooseTheirPictureByTheAmount) {
  struct Case {
    double value;
    const char* visu;
    const char* vispa;
  };
  // Each value goes through both writers; the last row fits the wealth picture but not the income
  // one, where all seven digits take every integer position, including the comma, and leave none
  // for the sign.
  const Case cases[] = {
      {0, "", ""},
      {0.004, "", ""},  // rounds to zero: nothing
      {0.005, "       0.01", "         0.01"},
      {1234.5, "   1,234.50", "     1,234.50"},
      {-300.5, "    -300.50", "      -300.50"},
      {9999999.99, "9999,999.99", " 9,999,999.99"},
      {10000000, "10000000.00", "10,000,000.00"},  // above 9,999,999.99: no comma
      {99999999.99, "99999999.99", "99,999,999.99"},
      {100000000, "***********", "100000,000.00"},
      {-1234567.891, "***********", "-1,234,567.89"},  // no room for the sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(VisuAmount(c.value), c.visu);
    EXPECT_EQ(VispaAmount(c.value), c.vispa);
  }
}

TEST(PagePicture, NumbersInAnyPicture) {
  EXPECT_EQ(FormatNumber(19.5, "999.99"), " 19.50");
  EXPECT_EQ(FormatNumber(3, "9"), "3");
  // Twelve needs two positions in a one-digit picture, so the picture fills with asterisks.
  EXPECT_EQ(FormatNumber(12, "9"), "*");
  EXPECT_EQ(FormatNumber(-5, "9"), "*");  // no room for the sign
  EXPECT_EQ(FormatNumber(1.005, "99.99"), " 1.01");
  EXPECT_EQ(FormatNumber(-0.004, "99.99"), " 0.00");
}

TEST(PagePicture, PrintFileTextKeepsSpanishLettersInCodePage1252) {
  EXPECT_EQ(Alfamin(Cp850("AÑO DE ESPAÑA   ")), "A\xD1O DE ESPA\xD1\x41");
  EXPECT_EQ(Alfamin(Cp850("acción: é í ó ú ç Ç ñ")),
            "acci\xF3n: \xE9 \xED \xF3 \xFA \xE7 \xC7 \xF1");
  EXPECT_EQ(Alfamin("a{b}c|d~e^f`g"), "a b c d e f g");
  // Only trailing blanks are trimmed, so the two unmapped letters and the tab each keep their
  // position as a blank.
  EXPECT_EQ(Alfamin(Cp850("ÜÁ\tx")), "   x");  // letters without a print form, controls
  EXPECT_EQ(Alfamin("[A\\B]_"), "[A\\B]_");
}

}  // namespace
}  // namespace libratex::page
