/*
 * Tests four pieces of the console text editing. WrapLine's cut rules and ExpandTabs' eight-column
 * tab stops are checked as plain functions. TextEditor is checked key by key in a window 10 wide
 * and 3 high: each case builds a fresh editor, feeds it the keys parsed from a script, requires
 * every key to keep it editing, then compares the text and the cursor. EditText is run on a
 * headless Ui, which returns the edited lines only when the script ends with Ctrl-W.
 */
#include "console/text_editor.h"

#include <gtest/gtest.h>

#include "console/headless.h"

namespace libratex::console {
namespace {

using Lines = std::vector<std::string>;

// A line is cut after the last blank that still fits, and the blanks at the cut are dropped. A
// word wider than the width is cut inside. For example, "uno dos tres" at width 8 fits "uno dos "
// exactly, but the trailing blank is dropped, so "tres" starts the next line.
TEST(WrapLine, CutsAfterTheLastBlankThatFitsOrInsideAWordTooLong) {
  struct Case {
    const char* line;
    int width;
    Lines want;
  };
  const Case cases[] = {
      {"", 10, {""}},
      {"corta", 10, {"corta"}},
      {"exactamente", 11, {"exactamente"}},
      {"uno dos tres", 7, {"uno dos", "tres"}},
      {"uno dos tres", 8, {"uno dos", "tres"}},  // the blank after "dos" is dropped
      {"uno  dos", 4, {"uno", "dos"}},           // several blanks at the cut
      {"abcdefghij klm", 4, {"abcd", "efgh", "ij", "klm"}},
      {"    sangria", 4, {"    ", "sang", "ria"}},
  };
  // Streaming the line into the expectation names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(WrapLine(c.line, c.width), c.want) << c.line;
}

TEST(ExpandTabs, FillsToTheNextStop) {
  // Stops fall every 8 columns: "a" takes column 0, the tab fills columns 1 to 7 with seven
  // blanks, and "b" lands on column 8.
  EXPECT_EQ(ExpandTabs("a\tb"), "a       b");
  EXPECT_EQ(ExpandTabs("\t"), std::string(8, ' '));
  // A tab already standing on a stop (column 8) goes to the next one (16), so it adds a full eight
  // blanks.
  EXPECT_EQ(ExpandTabs("12345678\tx"), "12345678        x");
}

// Each key's effect on a small text, from a given cursor position (reached
// with keys too), in a window 10 wide and 3 high.
TEST(TextEditor, KeysChangeTheTextAsTheirGuideSays) {
  struct Case {
    const char* what;
    Lines start;
    const char* keys;
    Lines want;
    // The cursor position expected after the keys, 0-based.
    int row, col;
  };
  // Some cases worked through: with Ins on, "XY" overwrites "ab" and leaves "c". Typing " tresx"
  // after "uno dos" would need 13 columns, so "tresx" moves to a new line and the cursor ends at
  // 1,5. Ctrl-B joins "uno dos tres cuatro" up to the blank line and rewraps it at 10, then leaves
  // the cursor on that blank line. PgDn moves 3 rows, the window height.
  const Case cases[] = {
      {"typing inserts", {"abc"}, "<Right>xy", {"axybc"}, 0, 3},
      {"Ins toggles overwriting", {"abc"}, "<Ins>XY", {"XYc"}, 0, 2},
      {"Enter splits the line", {"abcdef"}, "<Right><Right><Enter>", {"ab", "cdef"}, 1, 0},
      {"Backspace at the start joins", {"ab", "cd"}, "<Down><Backspace>", {"abcd"}, 0, 2},
      {"Del at the end joins", {"ab", "cd"}, "<End><Del>", {"abcd"}, 0, 2},
      {"Ctrl-Y deletes the line", {"uno", "dos", "tres"}, "<Down><Ctrl-Y>", {"uno", "tres"}, 1, 0},
      {"Ctrl-Y on the only line empties it", {"uno"}, "<Ctrl-Y>", {}, 0, 0},
      {"Ctrl-T deletes the word and its blanks", {"a bb  ccc"}, "<Ctrl-T><Ctrl-T>", {"ccc"}, 0, 0},
      {"typing past the edge carries the word over",
       {"uno dos"},
       "<End> tresx",
       {"uno dos", "tresx"},
       1,
       5},
      {"a word wider than the window is cut", {""}, "abcdefghijkl", {"abcdefghij", "kl"}, 1, 2},
      {"Ctrl-B refills the paragraph and goes past it",
       {"uno", "dos", "tres cuatro", "", "otro"},
       "<Ctrl-B>",
       {"uno dos", "tres", "cuatro", "", "otro"},
       3,
       0},
      {"Ctrl-End and Ctrl-Home", {"uno", "dos"}, "<Ctrl-End>x<Ctrl-Home>y", {"yuno", "dosx"}, 0, 1},
      {"Ctrl-PgDn and Ctrl-PgUp",
       {"uno", "dos"},
       "<Ctrl-PgDn>x<Ctrl-PgUp>y",
       {"yuno", "dosx"},
       0,
       1},
      {"Tab fills to the next stop", {"ab"}, "<End><Tab>c", {"ab      c"}, 0, 9},
      {"Up and Down keep to the line's length",
       {"abcdef", "ab"},
       "<End><Down>",
       {"abcdef", "ab"},
       1,
       2},
      {"PgDn moves a window down",
       {"1", "2", "3", "4", "5"},
       "<PgDn>x",
       {"1", "2", "3", "x4", "5"},
       3,
       1},
      {"a long loaded line is wrapped",
       {"uno dos tres cuatro"},
       "",
       {"uno dos", "tres", "cuatro"},
       0,
       0},
      {"tabs of a loaded line are expanded", {"a\tb"}, "", {"a       b"}, 0, 0},
  };
  for (const Case& c : cases) {
    // Lines given at construction are wrapped and have their tabs expanded, as the last two cases
    // (with no keys) show.
    TextEditor e(c.start, 10, 3);
    for (const auto& k : ParseKeyScript(c.keys))
      ASSERT_EQ(e.Apply(*k), TextEditor::Outcome::kEditing) << c.what;
    EXPECT_EQ(e.Text(), c.want) << c.what;
    EXPECT_EQ(e.row(), c.row) << c.what;
    EXPECT_EQ(e.col(), c.col) << c.what;
  }
}

TEST(TextEditor, CtrlWKeepsAndEscDiscards) {
  TextEditor e({"x"}, 10, 3);
  // Key code 23 is Ctrl-W.
  EXPECT_EQ(e.Apply(23), TextEditor::Outcome::kKeep);
  EXPECT_EQ(e.Apply(key::kEsc), TextEditor::Outcome::kDiscard);
}

// The editor on the screen: the window shows the text as it is typed, and
// only Ctrl-W gives it back.
TEST(EditText, ShowsTheTextInItsWindowAndGivesItBackOnCtrlW) {
  // The typed text is inserted before the existing line, because the cursor starts at its
  // beginning and each Enter splits the line there; "vieja" therefore ends up as the last line.
  auto ui = MakeHeadlessUi("Estimado cliente:<Enter><Enter>Le recordamos<Enter><Ctrl-W>");
  Lines text = {"vieja"};
  ASSERT_TRUE(EditText(*ui, 7, 16, 22, 75, &text));
  EXPECT_EQ(text, (Lines{"Estimado cliente:", "", "Le recordamos", "vieja"}));
  // The offset of row 7, column 16 in ScreenText, when each screen row takes 81 characters there.
  EXPECT_EQ(ScreenText(ui->screen()).substr(81 * 7 + 16, 17), "Estimado cliente:");

  auto discard = MakeHeadlessUi("borrado<Esc>");
  Lines kept = {"vieja"};
  // Esc returns false and leaves the vector exactly as it was.
  EXPECT_FALSE(EditText(*discard, 7, 16, 22, 75, &kept));
  EXPECT_EQ(kept, Lines{"vieja"});
}

}  // namespace
}  // namespace libratex::console
