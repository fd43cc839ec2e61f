#include "base/cp850.h"

#include <gtest/gtest.h>

#include "base/cp1252.h"
#include "base/utf8.h"

namespace libratex {
namespace {

TEST(Cp850Test, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Cp850(Utf8FromCp850(one)), one) << b;
    EXPECT_EQ(Cp850FromUnicode(UnicodeFromCp850(static_cast<unsigned char>(b))), b);
  }
}

TEST(Cp850Test, SpanishLettersAndBoxCharacters) {
  EXPECT_EQ(Cp850("ñÑáéíóúü¿¡"), "\xA4\xA5\xA0\x82\xA1\xA2\xA3\x81\xA8\xAD");
  EXPECT_EQ(Cp850("añoÁ¿¡ºç╔"), "a\xA4o\xB5\xA8\xAD\xA7\x87\xC9");
  EXPECT_EQ(Cp850("╔═╗║╝═╚║"), "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA");
  EXPECT_EQ(Cp850("░└─┘"), "\xB0\xC0\xC4\xD9");
  EXPECT_EQ(Cp850("€"), "?");  // not in the code page
  EXPECT_EQ(Upper850(Cp850("peña camión")), Cp850("PEÑA CAMIÓN"));
}

TEST(Cp850Test, BytesThatAreNotUtf8BecomeOneQuestionMarkEach) {
  struct Case {
    std::string_view utf8, cp850;
  };
  const Case cases[] = {
      {"a\xFF"
       "b",
       "a?b"},
      {"\xC3", "?"},              // cut at the end
      {"\xE2\x95", "??"},         // three-byte character cut after two
      {"\xC3(", "?("},            // lead byte without its continuation
      {"\x80\xA4", "??"},         // continuation bytes alone
      {"\xF0\x9F\x98\x80", "?"},  // a whole character outside the code page
      {"x\xC3\xB1y", "x\xA4y"},   // ñ among ASCII
  };
  for (const Case& c : cases) EXPECT_EQ(Cp850(c.utf8), c.cp850);
}

TEST(Utf8Test, DecodesAndEncodesEveryLength) {
  for (char32_t cp : {U'a', U'ñ', U'€', U'╔', U'\U0001F600'}) {
    std::string s;
    AppendUtf8(s, cp);
    const Utf8Char c = DecodeUtf8(s, 0);
    EXPECT_EQ(c.code_point, cp);
    EXPECT_EQ(c.length, static_cast<int>(s.size()));
    if (s.size() > 1) {
      const Utf8Char cut = DecodeUtf8(s.substr(0, s.size() - 1), 0);
      EXPECT_EQ(cut.length, 0);
      EXPECT_TRUE(cut.cut);
    }
  }
  EXPECT_FALSE(DecodeUtf8("\xE2(x", 0).cut);
  EXPECT_EQ(DecodeUtf8("\xE2(x", 0).length, 0);
}

TEST(Cp1252Test, OfficialFilesFromMemoryAndFromLiterals) {
  // Spanish letters sit at their Latin 1 places.
  EXPECT_EQ(Cp1252FromUtf8("ñÑáÁçºª¿¡ü"), "\xF1\xD1\xE1\xC1\xE7\xBA\xAA\xBF\xA1\xFC");
  EXPECT_EQ(Cp1252FromCp850(Cp850("ñÑáÁçºª¿¡ü")), "\xF1\xD1\xE1\xC1\xE7\xBA\xAA\xBF\xA1\xFC");
  EXPECT_EQ(Cp1252FromUtf8("10 €"), "10 \x80");
  // Box characters and dotless i have no place in CP1252.
  EXPECT_EQ(Cp1252FromCp850("\xC9\xCD\xD5"), "???");
  EXPECT_EQ(Cp1252FromUtf8("a\xFF"
                           "b"),
            "a?b");
}

TEST(Cp1252Test, EveryAssignedByteRoundTrips) {
  int unassigned = 0;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = UnicodeFromCp1252(static_cast<unsigned char>(b));
    if (cp == 0xFFFD) {
      ++unassigned;
      continue;
    }
    EXPECT_EQ(Cp1252FromUnicode(cp), b);
    std::string utf8;
    AppendUtf8(utf8, cp);
    EXPECT_EQ(Cp1252FromUtf8(utf8), std::string(1, static_cast<char>(b)));
  }
  EXPECT_EQ(unassigned, 5);
  // Every CP850 character that CP1252 also has keeps its identity.
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = UnicodeFromCp850(static_cast<unsigned char>(b));
    const int w = Cp1252FromUnicode(cp);
    if (w >= 0) {
      EXPECT_EQ(UnicodeFromCp1252(static_cast<unsigned char>(w)), cp);
    }
  }
}

}  // namespace
}  // namespace libratex
