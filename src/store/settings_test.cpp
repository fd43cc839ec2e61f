/*
 * Tests the MMEM* settings registry and its one-line-per-setting file: code defaults, which names
 * and types it refuses, line formatting and parsing, saving and loading through a directory of its
 * own for each test, concurrent saves from forked processes, and ResetFixed. The fixture gives
 * each file test an empty directory and the path of one settings file in it. Write and Read move
 * raw bytes, so tests can plant byte-order marks, CR LF endings and code page 850 bytes exactly.
 */
#include "store/settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace libratex::store {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name make the directory unique, so separate tests and parallel test
    // processes never share a settings file. remove_all first clears whatever an earlier,
    // interrupted run left behind.
    dir_ = fs::temp_directory_path() /
           ("settings_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "RENMEMOR.MEM").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Binary mode keeps CR LF, the byte-order mark and high bytes exactly as written.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
  std::string path_;
};

TEST(Settings, CodeDefaultsAndSettingsWithoutOne) {
  Settings s;
  EXPECT_EQ(s.Get(setting::MMEMCOLOR), "-");
  EXPECT_EQ(s.Get(setting::MMEMLENGU), "E");
  EXPECT_EQ(s.Get(setting::MMEMHACI), " ");
  // The default is padded to the declared width of 39: the 18 characters of the path plus 21
  // blanks.
  EXPECT_EQ(s.Get(setting::MMEMDIRWIN), std::string("C:\\WINDOWS\\NOTEPAD") + std::string(21, ' '));
  EXPECT_EQ(s.Get(setting::MMEMDIRWIN).size(), 39u);
  // These declared settings have no code default, so they have no entry until a file or a Set
  // gives them one.
  for (const char* none : {"MMEMCONFIR", "MMEMAVISO", "MMEMPAGINA", "MMEMCURSOR", "MMEMNUMERO",
                           "MMEMFECHA", "MMEMLINEA1", "MMEMIVA"})
    EXPECT_FALSE(s.Has(none)) << none;
}

TEST(Settings, RefusesNamesOutsideMmemAndContradictoryTypes) {
  Settings s;
  // Refused: no MMEM prefix, nothing after MMEM, and lower case. MMEMPAGINA is declared as a
  // number, so text is refused. An undeclared MMEM name is accepted with any type.
  EXPECT_FALSE(s.Set("MCOLOR", SettingValue::Text("+")));
  EXPECT_FALSE(s.Set("MMEM", SettingValue::Text("+")));
  EXPECT_FALSE(s.Set("MMEMcolor", SettingValue::Text("+")));
  EXPECT_FALSE(s.Set("MMEMPAGINA", SettingValue::Text("72")));
  EXPECT_TRUE(s.Set("MMEMOTRO", SettingValue::Logical(true)));
}

TEST(Settings, LineFormatRoundTripsEveryByte) {
  std::string all;
  // All 256 byte values, including NUL, CR, LF and the quote, must survive formatting and parsing
  // unchanged.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const SettingValue cases[] = {
      SettingValue::Text("C:\\WINDOWS\\NOTEPAD                     "),
      SettingValue::Text("\a"),
      SettingValue::Text(""),
      SettingValue::Text("Pe\xA5"
                         "a \"100%\"  "),  // CP850 N with tilde, quotes, percent
      SettingValue::Text(all),
      SettingValue::Number(72),
      SettingValue::Number(-1),
      SettingValue::Number(0.1),
      SettingValue::Logical(true),
      SettingValue::Logical(false),
      SettingValue::Date("20171231"),
      SettingValue::Date("        "),
  };
  for (const auto& v : cases) {
    const std::string line = FormatSettingLine("MMEMX", v);
    // No CR or LF may appear, so each setting always stays on exactly one line of the file.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    ParsedSettingLine parsed;
    ASSERT_EQ(ParseSettingLine(line, &parsed), std::nullopt) << line;
    EXPECT_EQ(parsed.name, "MMEMX");
    EXPECT_EQ(parsed.value, v) << line;
  }
  // A control byte inside quotes is written as percent plus two hex digits, here the bell byte as
  // %07.
  EXPECT_EQ(FormatSettingLine("MMEMAVISO", SettingValue::Text("\a")), "MMEMAVISO C \"%07\"");
}

// Bad escapes ("%G0" is not hex, "%4" is too short), a doubled blank between fields, an unknown
// type letter, February 30, a seven-digit date and "nan" are each refused with the kind shown.
TEST(Settings, ParseRefusesDamagedLines) {
  using K = SettingsProblem::Kind;
  const struct {
    const char* line;
    K kind;
  } cases[] = {
      {"MMEMCOLOR", K::kDamagedLine},
      {"MMEMCOLOR C", K::kDamagedLine},
      {"MMEMCOLOR C \"+", K::kDamagedLine},       // cut short
      {"MMEMCOLOR C +", K::kDamagedLine},         // unquoted
      {"MMEMCOLOR C \"a\"b\"", K::kDamagedLine},  // raw quote inside
      {"MMEMCOLOR C \"%G0\"", K::kDamagedLine},
      {"MMEMCOLOR C \"%4\"", K::kDamagedLine},
      {"MMEMCOLOR X \"+\"", K::kDamagedLine},
      {"MMEMCOLOR  C \"+\"", K::kDamagedLine},
      {"COLOR C \"+\"", K::kNotSetting},
      {"MMEMPAGINA N 7x", K::kBadValue},
      {"MMEMPAGINA N ", K::kBadValue},
      {"MMEMPAGINA N nan", K::kBadValue},
      {"MMEMFECHA D 20170230", K::kBadValue},
      {"MMEMFECHA D 2017123", K::kBadValue},
      {"MMEMX L Y", K::kBadValue},
  };
  for (const auto& c : cases) {
    ParsedSettingLine parsed;
    EXPECT_EQ(ParseSettingLine(c.line, &parsed), c.kind) << c.line;
  }
}

TEST_F(SettingsFileTest, SaveThenLoadRestoresEverySetting) {
  Settings saved;
  saved.Set(setting::MMEMCONFIR, "+");
  saved.Set(setting::MMEMAVISO, "\a");
  saved.Set(setting::MMEMPAGINA, 66);
  saved.Set(setting::MMEMFECHA, "20180115");
  saved.Set(setting::MMEMLUGAR,
            "A Coru\xA5"
            "a                     ");
  // An undeclared name must also be written out and read back with its type.
  saved.Set("MMEMOTRO", SettingValue::Logical(true));
  ASSERT_TRUE(saved.Save(path_).ok);

  Settings loaded;
  SettingsLoad r = loaded.Load(path_);
  EXPECT_TRUE(r.ok());
  // A single entry left in the directory shows that the temporary file was renamed into place and
  // not left behind.
  EXPECT_EQ(loaded.All(), saved.All());
  // Nothing but the file itself is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A load overwrites only the names found in the file. MMEMIVA, set before loading, and the code
// default of MMEMLENGU both survive.
TEST_F(SettingsFileTest, LoadIsAdditive) {
  // As an office editor may leave it: a byte-order mark, blanks after a number.
  Write("\xEF\xBB\xBFMMEMCOLOR C \"+\"\nMMEMPAGINA N 72  \n");
  Settings s;
  s.Set(setting::MMEMIVA, 21);
  SettingsLoad r = s.Load(path_);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.loaded, 2);
  EXPECT_EQ(s.Get(setting::MMEMCOLOR), "+");
  EXPECT_EQ(s.Get(setting::MMEMPAGINA), 72);
  EXPECT_EQ(s.Get(setting::MMEMIVA), 21);     // not in the file: kept
  EXPECT_EQ(s.Get(setting::MMEMLENGU), "E");  // code default kept
}

TEST_F(SettingsFileTest, DamagedFileKeepsWhatItCannotReadAndReportsEachLine) {
  Write(
      "# comment\r\n"
      "MMEMCOLOR C \"+\"\r\n"
      "MMEMLENGU C \"C\n"      // cut short
      "MCOLOR C \"+\"\n"       // not a setting
      "MMEMPAGINA C \"72\"\n"  // wrong type for a declared setting
      "MMEMCONFIR C \"++\"\n"  // longer than the setting
      "\x01\x02\xff garbage\n"
      "\n"
      "MMEMCURSOR N 3");  // last line without its end
  Settings s;
  SettingsLoad r = s.Load(path_);
  EXPECT_TRUE(r.file_read);
  EXPECT_EQ(r.loaded, 2);
  EXPECT_EQ(s.Get(setting::MMEMCOLOR), "+");
  EXPECT_EQ(s.Get(setting::MMEMCURSOR), 3);
  EXPECT_EQ(s.Get(setting::MMEMLENGU), "E");
  EXPECT_FALSE(s.Has("MMEMPAGINA"));
  EXPECT_FALSE(s.Has("MMEMCONFIR"));
  using K = SettingsProblem::Kind;
  ASSERT_EQ(r.problems.size(), 5u);
  EXPECT_EQ(r.problems[0].kind, K::kDamagedLine);
  EXPECT_EQ(r.problems[0].line, 3);
  EXPECT_EQ(r.problems[1].kind, K::kNotSetting);
  EXPECT_EQ(r.problems[2].kind, K::kWrongType);
  EXPECT_EQ(r.problems[2].name, "MMEMPAGINA");
  EXPECT_EQ(r.problems[3].kind, K::kBadValue);
  EXPECT_EQ(r.problems[4].kind, K::kDamagedLine);
  EXPECT_EQ(r.problems[4].file, path_);
}

// A missing file gives one kUnreadable problem and leaves every value at its fresh default. A
// directory in the file's place is not read either.
TEST_F(SettingsFileTest, MissingOrUnreadableFileLoadsNothing) {
  Settings s;
  SettingsLoad r = s.Load((dir_ / "NOESTA.MEM").string());
  EXPECT_FALSE(r.file_read);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].kind, SettingsProblem::Kind::kUnreadable);
  EXPECT_EQ(s.All(), Settings().All());

  fs::create_directories(dir_ / "DIR.MEM");  // a directory is not a settings file
  r = s.Load((dir_ / "DIR.MEM").string());
  EXPECT_FALSE(r.file_read);
  EXPECT_EQ(s.All(), Settings().All());
}

TEST_F(SettingsFileTest, FailedSaveLeavesTheOldFileWhole) {
  Write("MMEMCOLOR C \"+\"\n");
  Settings s;
  // The save targets a directory that does not exist, so it must fail, and the file already in the
  // test directory keeps its bytes.
  SettingsSave r = s.Save((dir_ / "NODIR" / "RENMEMOR.MEM").string());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Read(), "MMEMCOLOR C \"+\"\n");
}

// Stations save at the same moment while another one starts: every load
// sees one whole file, never a mixture or a half-written one.
TEST_F(SettingsFileTest, ConcurrentSavesNeverLeaveAHalfFile) {
  Settings first;
  first.Set(setting::MMEMLUGAR, std::string(30, 'A'));
  // A complete file exists before the writers start, so every load in the loop finds a file.
  ASSERT_TRUE(first.Save(path_).ok);
  std::vector<pid_t> writers;
  for (char mark : {'B', 'C'}) {
    // Each child saves 200 times and reports a failed save through exit status 1. _exit skips the
    // atexit handlers and static destructors the child inherited from the test process.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Settings mine;
      mine.Set(setting::MMEMLUGAR, std::string(30, mark));
      for (int i = 0; i < 200; ++i)
        if (!mine.Save(path_).ok) ::_exit(1);
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  // The parent loads while both children write. A torn or mixed file would fail the load or give
  // MMEMLUGAR bytes from more than one writer.
  for (int i = 0; i < 200; ++i) {
    Settings seen;
    SettingsLoad r = seen.Load(path_);
    ASSERT_TRUE(r.ok()) << "load " << i;
    const std::string lugar = seen.Get(setting::MMEMLUGAR);
    ASSERT_EQ(lugar.size(), 30u);
    EXPECT_EQ(lugar, std::string(30, lugar[0]));
  }
  // Both children must end normally with status 0, which means all 400 saves succeeded.
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST(Settings, ResetFixedReplacesPageSetsAndPreviousYearDirectory) {
  Settings s;
  // ResetFixed must overwrite MMEMDIRANT and the page sets that were just set, and leave MMEMCOLOR
  // alone. MMEM3BLO2's fixed value is empty.
  s.Set(setting::MMEMDIRANT, "OTRODIR");
  s.Set(setting::MMEM1BLO1, "1 ");
  s.Set(setting::MMEMCOLOR, "+");
  s.ResetFixed();
  EXPECT_EQ(s.Get(setting::MMEMDIRANT), "RENTA16");
  EXPECT_EQ(s.Get(setting::MMEM1BLO1), "1 2 3 4 5 6 7 8 9 1011121314D S ");
  EXPECT_EQ(s.Get(setting::MMEM3BLO2), "");
  EXPECT_EQ(s.Get(setting::MMEMCOLOR), "+");
}

}  // namespace
}  // namespace libratex::store
