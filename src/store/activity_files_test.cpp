/*
 * Tests the loading of companion text files into an activity table held in an in-memory
 * environment. Each test's fixture creates an empty EMPDN17.DBF in "of/", `Load` writes the text
 * file and runs the load, and `Records` reopens the table to read back what it holds. Lines are
 * built by `Line` to the exact record width, so each damaged case changes one thing from a valid
 * line.
 */
#include "store/activity_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace libratex::store {
namespace {

// A line of a companion file: number, text, 31 columns of 13 characters.
std::string Line(int number, std::string text, double first_column = 0) {
  // Widths add up to 4 + 60 + 31 × 13 = 467 characters, the record length that the failure
  // messages quote; a number above 9999 would widen the first field past four characters.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4d", number);
  std::string line = buf;
  text.resize(kActivityTextWidth, ' ');
  line += text;
  for (int k = 1; k <= 31; ++k) {
    // Only column 1 carries the given value, so `Records` can check it through `ActivityColumn(*t,
    // 1)`.
    std::snprintf(buf, sizeof buf, "%13.2f", k == 1 ? first_column : 0.0);
    line += buf;
  }
  return line;
}

class ActivityFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Table::Create(&env_, "of/EMPDN17.DBF", ActivityTableFields()).ok());
  }
  ActivityLoad Load(const std::string& text) {
    // Each call overwrites the text file, so a later load in the same test sees only its own text.
    EXPECT_TRUE(env_.WriteStringToFile("of/EMPDN17.TXT", text).ok());
    return LoadActivityFile(&env_, "of", "EMPDN17");
  }
  // The table's records: number and column 1 of each.
  std::vector<std::pair<std::string, double>> Records() {
    std::unique_ptr<Table> t;
    EXPECT_TRUE(Table::Open(&env_, "of/EMPDN17.DBF", TableOptions{}, &t).ok());
    std::vector<std::pair<std::string, double>> out;
    for (Status st = t->GoTop(); st.ok() && !t->Eof(); st = t->Skip(1))
      out.emplace_back(t->GetString(t->FieldPos("NUMERO")), ActivityColumn(*t, 1));
    EXPECT_TRUE(t->Close().ok());
    return out;
  }
  MemEnv env_;
};

TEST_F(ActivityFilesTest, WholeFileLoadedAndReadBack) {
  // CR LF or LF, a code page 850 letter, the end mark after the last line.
  const std::string text = Line(12,
                                "PANADER\xA1"
                                "A",
                                30000.5) +
                           "\r\n" + Line(7, "OTRA", -1) + "\n" + Line(3, "TERCERA") + "\r\n\x1A";
  // Three lines with mixed CR LF and LF endings and a trailing end mark must give three records;
  // the end mark does not count as a line.
  const ActivityLoad load = Load(text);
  ASSERT_TRUE(load.status.ok()) << load.message;
  EXPECT_EQ(load.records, 3u);
  const auto recs = Records();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0], (std::pair<std::string, double>{"  12", 30000.5}));
  EXPECT_EQ(recs[1], (std::pair<std::string, double>{"   7", -1}));
  // A second load replaces what the table held.
  ASSERT_TRUE(Load(Line(5, "SOLA") + "\r\n").status.ok());
  EXPECT_EQ(Records().size(), 1u);
}

// A damaged file is refused with its name and the line, and the table
// keeps what it held before.
TEST_F(ActivityFilesTest, DamagedLinesRefusedWithTheirLineAndNothingLoaded) {
  // One record, number "   1", is loaded first; every damaged case below must leave it as the only
  // record.
  ASSERT_TRUE(Load(Line(1, "ANTES", 10) + "\r\n").status.ok());
  std::string letters = Line(2, "X");
  // Column 2 starts after the 4-character number, the 60-character text and column 1, at offset
  // 77.
  letters.replace(4 + kActivityTextWidth + 13, 13, "       12,5AB");
  std::string number = Line(2, "X");
  number.replace(0, 4, "A1  ");
  std::string control = Line(2, "X");
  // Offset 10 is reported as column 11, because columns count from 1.
  control[10] = '\t';
  const std::string good = Line(2, "BIEN") + "\r\n";
  struct Case {
    std::string text;
    std::string message;
  };
  // The second line's text starts at offset 4, so the two UTF-8 bytes replacing the seventh letter
  // of "PANADER" sit at offset 11, reported as column 12.
  const Case cases[] = {
      {good + Line(3, "CORTA").substr(0, 200) + "\r\n",
       "EMPDN17.TXT, línea 2: línea corta (200 caracteres; la tabla pide 467)"},
      {good + good + Line(3, "LARGA") + "0000\r\n",
       "EMPDN17.TXT, línea 3: no es un fichero de EMPDN17 (471 caracteres"},
      {letters + "\r\n", "EMPDN17.TXT, línea 1: columna 2 (campo VALOR1) no numérica: \"12,5AB\""},
      {good + number + "\r\n", "EMPDN17.TXT, línea 2: campo NUMERO no numérico: \"A1\""},
      {good +
           Line(3,
                "PANADER\xC3\x8D"
                "A") +
           "\r\n",
       "EMPDN17.TXT, línea 2: código de página incorrecto en la columna 12"},
      {control + "\r\n", "EMPDN17.TXT, línea 1: carácter de control en la columna 11"},
  };
  for (const Case& k : cases) {
    const ActivityLoad load = Load(k.text);
    EXPECT_FALSE(load.status.ok()) << k.message;
    // Only a prefix is compared, so a message may go on past the expected text, as the
    // 471-character case does.
    EXPECT_EQ(load.message.substr(0, k.message.size()), k.message);
    EXPECT_EQ(load.records, 0u);
    const auto recs = Records();
    ASSERT_EQ(recs.size(), 1u) << k.message;
    EXPECT_EQ(recs[0].first, "   1") << k.message;
    // No leftover EMPDN17.NUE may remain after a refused load.
    EXPECT_FALSE(env_.FileExists("of/EMPDN17.NUE")) << k.message;
  }
}

TEST_F(ActivityFilesTest, MissingTableIsNamed) {
  // SetUp only creates EMPDN17.DBF, so EMPEM17.DBF does not exist here.
  ASSERT_TRUE(env_.WriteStringToFile("of/EMPEM17.TXT", Line(1, "X") + "\r\n").ok());
  const ActivityLoad load = LoadActivityFile(&env_, "of", "EMPEM17");
  EXPECT_FALSE(load.status.ok());
  EXPECT_EQ(load.message, "Falta la tabla EMPEM17.DBF para cargar EMPEM17.TXT");
}

}  // namespace
}  // namespace libratex::store
