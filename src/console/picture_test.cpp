/*
 * Table-driven tests of Picture. Each case builds a Picture from a picture string and checks one
 * conversion: number formatting and parsing, text formatting and its round trip through ParseText,
 * per-position Accepts, and date layouts with the century window. Text cases convert UTF-8 to
 * CP850 before the call and back before comparing, so expected values are written in UTF-8.
 */
#include "console/picture.h"

#include <gtest/gtest.h>

#include "console/cp850.h"

namespace libratex::console {
namespace {

// Used in both directions: FormatsNumbers formats `value` and expects `shown`, and ParsesNumbers
// parses `shown` and expects `value`.
struct NumberCase {
  const char* picture;
  double value;
  const char* shown;
};

TEST(PictureTest, FormatsNumbers) {
  // The overflow case rounds 999999.995 to 1000000.00. That needs seven integer digits, but the
  // picture has six integer positions, so the whole field is filled with asterisks.
  const NumberCase cases[] = {
      {"9999,999.99", 1234.5, "   1,234.50"},
      {"9999,999.99", 1234567.891, "1234,567.89"},
      {"99,999,999.99", 0, "         0.00"},
      {"99,999,999.99", -1500, "    -1,500.00"},
      {"999,999.99", 999999.994, "999,999.99"},
      {"999,999.99", 999999.995, "**********"},  // rounds past the width
      {"999.99", 1.005, "  1.01"},               // half away from zero on the decimal value
      {"999.99", -1.005, " -1.01"},
      {"9.99", 0.5, "0.50"},
      {"999", 42, " 42"},
      {"999", -1, " -1"},
      {"999", 1000, "***"},
      {"99", 7, " 7"},
      {"9", 3, "3"},
      {"999,999,999.99", 230, "        230.00"},
      {"***,***.99", 1234.5, "**1,234.50"},
      {"***,***.99", 12.5, "*****12.50"},
  };
  for (const auto& c : cases) {
    // No text width is passed; number pictures do not use it.
    Picture p(c.picture, ValueKind::kNumber);
    EXPECT_EQ(p.FormatNumber(c.value), c.shown) << c.picture << " " << c.value;
  }
}

TEST(PictureTest, ParsesNumbers) {
  // The cleared-field case reads as 1234 because the comma and blanks are dropped, and the
  // trailing point adds nothing.
  const NumberCase cases[] = {
      {"9999,999.99", 1234.5, "   1,234.50"},
      {"9999,999.99", 1234, "123,4  .  "},  // typed over a cleared field
      {"999,999.99", -20.25, "    -20.25"},
      {"999", 12, "12 "},
      {"999", 0, "   "},
      {"999.99", 0.5, "   .5 "},
  };
  for (const auto& c : cases) {
    Picture p(c.picture, ValueKind::kNumber);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which covers values such as 20.25 and
    // 0.5 coming back through strtod.
    EXPECT_DOUBLE_EQ(p.ParseNumber(c.shown), c.value) << c.picture << " '" << c.shown << "'";
  }
}

struct TextCase {
  const char* picture;
  const char* value;
  const char* shown;
};

TEST(PictureTest, FormatsAndParsesText) {
  // The "@!" and "" cases have no template, so their width is the CP850 length of the value. "peña
  // " is five bytes there, and "" gives the mask "XXXXX".
  const TextCase cases[] = {
      {"!!!!!", "abc  ", "ABC  "},
      {"@!", "peña ", "PEÑA "},
      {"XXXX", "abCd", "abCd"},
      {"#", "-", "-"},
      {"!", "g", "G"},
      {"", "libre", "libre"},
  };
  for (const auto& c : cases) {
    const std::string value = Cp850(c.value);
    Picture p(c.picture, ValueKind::kText, static_cast<int>(value.size()));
    EXPECT_EQ(Utf8FromCp850(p.FormatText(value)), c.shown) << c.picture;
    // Parsing the formatted text must give the same shown text back.
    EXPECT_EQ(Utf8FromCp850(p.ParseText(p.FormatText(value))), c.shown) << c.picture;
  }
}

// Each picture has a single position 0. Passing a text width of 1 gives "@!", which has no
// template, the mask "X".
TEST(PictureTest, AcceptsOnlyWhatEachPositionAllows) {
  struct Case {
    const char* picture;
    ValueKind kind;
    unsigned char typed;
    bool ok;
    unsigned char stored;
  };
  const Case cases[] = {
      {"9", ValueKind::kText, '5', true, '5'},
      {"9", ValueKind::kText, 'a', false, 0},
      {"9", ValueKind::kText, ' ', false, 0},
      {"#", ValueKind::kText, ' ', true, ' '},
      {"#", ValueKind::kText, '-', true, '-'},
      {"#", ValueKind::kText, 'x', false, 0},
      {"!", ValueKind::kText, 'a', true, 'A'},
      {"!", ValueKind::kText, 0xA4, true, 0xA5},  // ñ -> Ñ
      {"X", ValueKind::kText, 'a', true, 'a'},
      {"@!", ValueKind::kText, 'q', true, 'Q'},
      {"999", ValueKind::kNumber, '-', true, '-'},
      {"999", ValueKind::kNumber, 'x', false, 0},
      {"A", ValueKind::kText, '1', false, 0},
      {"A", ValueKind::kText, 0xA4, true, 0xA4},
  };
  for (const auto& c : cases) {
    Picture p(c.picture, c.kind, 1);
    unsigned char out = 0;
    // `out` starts at 0 and is compared only when the character is accepted.
    EXPECT_EQ(p.Accepts(0, c.typed, &out), c.ok) << c.picture << " " << int(c.typed);
    if (c.ok) {
      EXPECT_EQ(out, c.stored) << c.picture;
    }
  }
}

TEST(PictureTest, DatesInBothWidthsAndTheCenturyWindow) {
  // An empty picture with a date kind still gets the date mask.
  Picture short_dates("", ValueKind::kDate);
  Picture long_dates("", ValueKind::kDate, 0, true);
  EXPECT_EQ(short_dates.mask(), "99-99-99");
  EXPECT_EQ(long_dates.mask(), "99-99-9999");
  EXPECT_EQ(short_dates.FormatDate("20171231"), "31-12-17");
  EXPECT_EQ(long_dates.FormatDate("20171231"), "31-12-2017");
  // Eight blanks and empty text both show the empty layout.
  EXPECT_EQ(short_dates.FormatDate("        "), "  -  -  ");
  EXPECT_EQ(long_dates.FormatDate(""), "  -  -    ");

  struct Case {
    const char* shown;
    std::optional<std::string> date;
  };
  // The cases cover both edges of the century window (20 gives 1920, 19 gives 2019), a leap day,
  // an invalid day, the empty field and a partly blank field.
  const Case short_cases[] = {
      {"31-12-17", "20171231"},   {"01-01-20", "19200101"}, {"31-12-19", "20191231"},
      {"15-06-99", "19990615"},   {"29-02-16", "20160229"}, {"29-02-17", std::nullopt},
      {"32-01-17", std::nullopt}, {"  -  -  ", "        "}, {"1 -01-17", std::nullopt},
  };
  for (const auto& c : short_cases) EXPECT_EQ(short_dates.ParseDate(c.shown), c.date) << c.shown;
  // A four-digit year is not windowed, so 1919 stays 1919.
  EXPECT_EQ(long_dates.ParseDate("01-01-1919"), "19190101");
  EXPECT_EQ(long_dates.ParseDate("31-12-2017"), "20171231");
  // "@D" makes a text field a date field.
  EXPECT_EQ(Picture("@D", ValueKind::kText).kind(), ValueKind::kDate);
}

}  // namespace
}  // namespace libratex::console
