/*
 * Checks key-script parsing and key names, Screen clipping, box drawing, save and restore, and the
 * parsing of colour settings.
 */
#include <gtest/gtest.h>

#include "console/cp850.h"
#include "console/keys.h"
#include "console/screen.h"

namespace libratex::console {
namespace {

TEST(KeysTest, ScriptNamesAndCharacters) {
  // Plain characters and bracketed names each give one key, 8 in all: <lt> is '<' and <Timeout> an
  // empty key.
  const auto keys = ParseKeyScript("añ<Enter><PgDn><lt><Timeout><F2><Ctrl-Y>");
  ASSERT_EQ(keys.size(), 8u);
  EXPECT_EQ(keys[0], Key{'a'});
  // ñ arrives as the CP850 byte 0xA4, not as its UTF-8 bytes.
  EXPECT_EQ(keys[1], Key{0xA4});
  EXPECT_EQ(keys[2], key::kEnter);
  EXPECT_EQ(keys[3], key::kPgDn);
  EXPECT_EQ(keys[4], Key{'<'});
  EXPECT_FALSE(keys[5].has_value());
  // F2 is the code right after F1, and Ctrl-Y is byte 25.
  EXPECT_EQ(keys[6], key::kF1 + 1);
  EXPECT_EQ(keys[7], Key{25});
  EXPECT_THROW(ParseKeyScript("<Nope>"), std::invalid_argument);
  EXPECT_EQ(KeyName(key::kPgUp), "PgUp");
  EXPECT_EQ(KeyName(0xA4), "ñ");
}

TEST(ScreenTest, WriteCutsAtTheLastColumnAndBoxesFill) {
  Screen s;
  // Columns 76 to 79 take "abcd", and "ef" is dropped.
  s.Write(0, 76, "abcdef", 7);
  EXPECT_EQ(s.TextAt(0, 76, 4), "abcd");
  s.Box(2, 2, 4, 6, Cp850("╔═╗║╝═╚║░"), 7);
  EXPECT_EQ(Utf8FromCp850(s.TextAt(2, 2, 5)), "╔═══╗");
  EXPECT_EQ(Utf8FromCp850(s.TextAt(3, 2, 5)), "║░░░║");
  EXPECT_EQ(Utf8FromCp850(s.TextAt(4, 2, 5)), "╚═══╝");
  const ScreenImage saved = s.Save(2, 2, 4, 6);
  // A frame string of nine blanks clears both the frame and the inside.
  s.Box(2, 2, 4, 6, std::string(9, ' '), 7);
  EXPECT_EQ(s.TextAt(3, 2, 5), "     ");
  s.Restore(saved);
  EXPECT_EQ(Utf8FromCp850(s.TextAt(3, 2, 5)), "║░░░║");
}

TEST(ScreenTest, ColourSettings) {
  // N/W gives 0 on 7 and GR+/B+ gives 14 on 9; the two empty pairs keep border and background, and
  // W/B gives 7 on 1.
  const Colours normal = ParseColours("N/W,GR+/B+,,,W/B", DefaultColours());
  EXPECT_EQ(normal.standard, MakeAttr(0, 7));
  EXPECT_EQ(normal.enhanced, MakeAttr(14, 9));
  EXPECT_EQ(normal.unselected, MakeAttr(7, 1));
  // Empty pairs keep what the earlier setting gave.
  const Colours frame = ParseColours("B/W,,,,", normal);
  EXPECT_EQ(frame.standard, MakeAttr(1, 7));
  EXPECT_EQ(frame.enhanced, normal.enhanced);
  EXPECT_EQ(ParseColours("", frame), DefaultColours());
}

}  // namespace
}  // namespace libratex::console
