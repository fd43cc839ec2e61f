/*
 * Exercises Read and ReadGets, the form readers, through a HeadlessUi whose key script supplies
 * every key. Each test binds fields to local variables through Binding, runs the read, then checks
 * the variables, the value Read returns and the screen through t.At(row, column, width). Together
 * the tests fix how fields are entered and left, how hot keys and the pre-edit and validation
 * hooks take part, and how numbers, dates, list elements and texts longer than their picture are
 * edited. A script that is too short ends a test with ScriptExhausted instead of hanging it.
 */
#include "console/form.h"

#include <gtest/gtest.h>

#include "console/fields.h"
#include "console/helpers.h"
#include "console/test_support.h"

namespace libratex::console {
namespace {

using testing::HeadlessUi;

// Three text fields of three capitals on row 5.
struct ThreeFields {
  // The picture "!!!" upper-cases what is typed, so "abc" is stored as "ABC"; the three fields sit
  // ten columns apart on row 5.
  std::string a = "   ", b = "   ", c = "   ";
  std::vector<Field> fields;
  ThreeFields() {
    // The two empty members are the pre-edit and validation hooks, pre and valid, which some tests
    // set afterwards through fields[i].
    fields.push_back(Field{5, 10, Binding(a, "MA"), "!!!", {}, {}});
    fields.push_back(Field{5, 20, Binding(b, "MB"), "!!!", {}, {}});
    fields.push_back(Field{5, 30, Binding(c, "MC"), "!!!", {}, {}});
  }
};

// With confirm off a full field is left at once: "abc" fills a, "def" flows into b, and Enter on
// the last field ends the form. With confirm on, "def" is dropped and each field waits for Enter.
TEST(FormTest, ConfirmModeDecidesWhetherAFullFieldIsLeft) {
  {
    HeadlessUi t("abcdef<Enter>");
    t.ui.SetConfirm(false);
    ThreeFields f;
    Read(t.ui, f.fields);
    EXPECT_EQ(f.a, "ABC");
    EXPECT_EQ(f.b, "DEF");
  }
  {
    HeadlessUi t("abcdef<Enter>gh<Enter><Enter>");
    t.ui.SetConfirm(true);
    ThreeFields f;
    Read(t.ui, f.fields);
    EXPECT_EQ(f.a, "ABC");  // typing past the end is ignored
    EXPECT_EQ(f.b, "GH ");
    // 23 columns cover all three fields from column 10: "ABC", seven blanks, "GH ", seven blanks
    // and the untouched "   " of c.
    EXPECT_EQ(t.At(5, 10, 23), "ABC       GH           ");
  }
}

TEST(FormTest, MovingKeys) {
  struct Case {
    const char* keys;
    const char* a;
    const char* b;
    const char* c;
  };
  // In the last case, "q" goes into a, Down moves to b for "w", and two Ups stop at a, where "e"
  // lands on the first position and replaces "q".
  const Case cases[] = {
      {"<Down><Down>x<Up>y<PgDn>", "   ", "Y  ", "X  "},
      {"x<Enter>y<Enter>z<Enter>", "X  ", "Y  ", "Z  "},  // leaving the last field ends the form
      {"<Up>x<Tab><PgUp>", "X  ", "   ", "   "},          // Up on the first field stays there
      {"q<Down>w<Up><Up>e<PgDn>", "E  ", "W  ", "   "},   // the cursor starts at the first position
  };
  for (const auto& c : cases) {
    HeadlessUi t(c.keys);
    ThreeFields f;
    Read(t.ui, f.fields);
    EXPECT_EQ(f.a, c.a) << c.keys;
    EXPECT_EQ(f.b, c.b) << c.keys;
    EXPECT_EQ(f.c, c.c) << c.keys;
    // No key may be left over, so PgDn or leaving the last field must end the form at the exact
    // point each script expects.
    EXPECT_EQ(t.backend().Pending(), 0u) << c.keys;
  }
}

// An Esc with no action bound is ignored and typing goes on. Once EscapeAction is bound, Esc ends
// the read with false, drops what was typed and sets the display pass.
TEST(FormTest, EscDoesNothingUnlessBound) {
  {
    HeadlessUi t("<Esc>ab<PgDn>");
    ThreeFields f;
    Read(t.ui, f.fields);
    EXPECT_EQ(f.a, "AB ");
  }
  {
    HeadlessUi t("ab<Esc>");
    t.ui.SetKey(key::kEsc, EscapeAction());
    ThreeFields f;
    EXPECT_FALSE(Read(t.ui, f.fields));
    EXPECT_EQ(f.a, "   ");  // what was typed is dropped
    EXPECT_EQ(t.ui.MPASA, Pass::kDisplay);
    EXPECT_EQ(t.ui.MOPCION, "-");
    EXPECT_EQ(t.ui.KeyAction(key::kEsc), nullptr);  // F_ESCAPE releases itself
  }
}

TEST(FormTest, HotKeyGetsRoutineLineAndVariableUntilReleased) {
  HeadlessUi t("<Down><F2>z<Enter><F2><PgDn>");
  std::vector<std::string> calls;
  t.ui.SetKey(
      key::kF1 + 1, [&calls](Ui& ui, std::string_view routine, int line, std::string_view var) {
        calls.push_back(std::string(routine) + ":" + std::to_string(line) + ":" + std::string(var));
        ui.ReleaseKey(key::kF1 + 1);
      });
  ThreeFields f;
  Read(t.ui, f.fields, "DATOS1");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "DATOS1:2:MB");
  EXPECT_EQ(f.b, "Z  ");  // the hot key itself was not typed
  EXPECT_EQ(f.c, "   ");  // F2 once released is an ordinary key
}

// "a<Enter>" leaves a; b is skipped because its pre-edit returns false; the first Enter on c is
// refused while c is blank, keeping the cursor there, and "c<Enter>" then passes, so the check
// runs twice.
TEST(FormTest, PreEditFalseSkipsAndValidationFalseKeepsTheCursor) {
  HeadlessUi t("a<Enter><Enter>c<Enter>");
  ThreeFields f;
  int checks = 0;
  f.fields[1].pre = [](Ui&) { return false; };
  f.fields[2].valid = [&](Ui&) {
    ++checks;
    return f.c != "   ";
  };
  Read(t.ui, f.fields);
  EXPECT_EQ(f.a, "A  ");
  EXPECT_EQ(f.b, "   ");
  EXPECT_EQ(f.c, "C  ");
  EXPECT_EQ(checks, 2);  // the empty value was refused once
}

// The validation rewrites the value right-aligned and returns false, so the cursor stays and the
// field is redrawn with the corrected text; the second Enter finds "        12" and accepts it.
TEST(FormTest, ValidationThatCorrectsTheValueIsShownInTheField) {
  HeadlessUi t("12<Enter><Enter>");
  std::string nif = "          ";
  std::vector<Field> fields{Field{5, 7, Binding(nif, "MDECLADNI"), "!!!!!!!!!!", {}, [&](Ui&) {
                                    if (nif == "        12") return true;
                                    nif = "        12";
                                    return false;
                                  }}};
  Read(t.ui, fields);
  EXPECT_EQ(nif, "        12");
  EXPECT_EQ(t.At(5, 7, 10), "        12");
}

// Read reports a change only when a value ends up different: typing "ABC" over "ABC" is no change,
// while "abd" or an x in b is.
TEST(FormTest, ReportsWhetherAnythingChanged) {
  struct Case {
    const char* keys;
    bool changed;
  };
  const Case cases[] = {
      {"<PgDn>", false}, {"ABC<PgDn>", false}, {"abd<PgDn>", true}, {"<Down>x<PgDn>", true}};
  for (const auto& c : cases) {
    HeadlessUi t(c.keys);
    ThreeFields f;
    f.a = "ABC";
    EXPECT_EQ(Read(t.ui, f.fields), c.changed) << c.keys;
  }
}

// The field starts at 77, shown as "      77.00" in the 11-column picture. The first typed digit
// clears it, so "1234.5" stands alone; Enter alone keeps 77; Ctrl-Y gives 0; erasing with
// Backspace or Del first also leaves the new digits alone.
TEST(FormTest, NumbersClearOnTheFirstKeyAndAlignOnThePoint) {
  struct Case {
    const char* keys;
    double value;
    const char* shown;
  };
  const Case cases[] = {
      {"1234.5<Enter>", 1234.5, "   1,234.50"},
      {"<Enter>", 77, "      77.00"},
      {"<Right>9<Enter>", 977, "     977.00"},  // moving first keeps the value and overwrites
      {"-20<Enter>", -20, "     -20.00"},
      {".05<Enter>", 0.05, "       0.05"},
      {"<Ctrl-Y><Enter>", 0, "       0.00"},
      // Erasing the shown number before typing: the new digits stand alone.
      {"<Backspace><Backspace>5<Enter>", 5, "       5.00"},
      {"<Del>5<Enter>", 5, "       5.00"},
  };
  for (const auto& c : cases) {
    HeadlessUi t(c.keys);
    double amount = 77;
    std::vector<Field> fields{Field{8, 40, Binding(amount, "MIMPORTE"), "9999,999.99", {}, {}}};
    Read(t.ui, fields);
    EXPECT_DOUBLE_EQ(amount, c.value) << c.keys;
    EXPECT_EQ(t.At(8, 40, 11), c.shown) << c.keys;
  }
}

// 29-02-17 does not exist, because 2017 is not a leap year, so it is refused with one bell and a
// reason on row 23. After Home, 28-02-17 is stored year first as "20170228".
TEST(FormTest, DatesAreTypedAsDayMonthYearAndInvalidOnesRefused) {
  HeadlessUi t("290217<Enter><Home>280217<Enter>");
  std::string date = "20171231";
  std::vector<Field> fields{Field{5, 20, Binding::Date(date, "MPERIODO"), "", {}, {}}};
  EXPECT_EQ(Read(t.ui, fields), true);
  EXPECT_EQ(date, "20170228");
  EXPECT_EQ(t.At(5, 20, 8), "28-02-17");
  EXPECT_EQ(t.backend().bells(), 1);
  EXPECT_EQ(t.At(23, 4, 15), "Fecha no válida");  // the refusal says why

  // With four-digit years the same field takes eight digits and shows the year in full.
  UiConfig four;
  four.four_digit_years = true;
  HeadlessUi t4("01011999<Enter>", four);
  std::vector<Field> f4{Field{5, 20, Binding::Date(date, "MPERIODO"), "", {}, {}}};
  Read(t4.ui, f4);
  EXPECT_EQ(date, "19990101");
  EXPECT_EQ(t4.At(5, 20, 10), "01-01-1999");
}

// The binding edits element 5 of the vector in place and names it "A_ELEMENTO[5]"; the
// neighbouring element stays 0.
TEST(FormTest, ElementOfAListIsEditedInPlace) {
  HeadlessUi t("12.5<Enter>");
  std::vector<double> A_ELEMENTO(10, 0.0);
  std::vector<std::string> names;
  t.ui.SetKey(key::kF1,
              [&names](Ui&, std::string_view, int, std::string_view v) { names.emplace_back(v); });
  t.Keys("");
  std::vector<Field> fields{
      Field{9, 30, Binding(A_ELEMENTO, 5, "A_ELEMENTO"), "99,999,999.99", {}, {}}};
  EXPECT_EQ(fields[0].var.name(), "A_ELEMENTO[5]");
  EXPECT_TRUE(Read(t.ui, fields));
  EXPECT_DOUBLE_EQ(A_ELEMENTO[5], 12.5);
  EXPECT_DOUBLE_EQ(A_ELEMENTO[4], 0);
  std::vector<double> shorter(3);
  // Building a binding past the end does not throw; only reading its number does, with
  // std::out_of_range.
  Binding out_of_range(shorter, 5, "A_CORTO");
  EXPECT_THROW(out_of_range.Number(), std::out_of_range);
}

// 42 goes into the number. In the text, "x" overwrites the first character giving "xde  "; Home
// and Ins switch to inserting at the start, so "ab" pushes the rest right and the trailing blanks
// fall off the end, giving "abxde".
TEST(FormTest, IntegerVariablesAndInsertMode) {
  HeadlessUi t("42<Enter>x<Home><Ins>ab<Enter>");
  int number = 0;
  std::string text = "cde  ";
  std::vector<Field> fields{Field{3, 3, Binding(number, "MNUMERO"), "999", {}, {}},
                            Field{4, 3, Binding(text, "MTEXTO"), "XXXXX", {}, {}}};
  Read(t.ui, fields);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(text, "abxde");
}

// The picture shows 11 of the 12 characters; typing replaces only the first two, and the twelfth,
// off screen, is kept.
TEST(FormTest, TextLongerThanItsPictureKeepsItsTail) {
  HeadlessUi t("xy<Enter>");
  std::string via = "CALLE MAYOR+";  // the last character is not on the screen
  std::vector<Field> fields{Field{3, 3, Binding(via, "MNOMBRVIA"), "!!!!!!!!!!!", {}, {}}};
  Read(t.ui, fields);
  EXPECT_EQ(via, "XYLLE MAYOR+");
}

// F_GET draws the value through the picture at once and queues one get; ReadGets reads it and
// empties the queue. With confirm off, the fourth letter fills the field and ends the read without
// Enter.
TEST(FormTest, GetsDeclaredWithFGetAreShownAndRead) {
  HeadlessUi t("pe");
  t.ui.SetConfirm(false);
  std::string name = "ana ";
  F_GET(t.ui, 2, 2, LIBRATEX_VAR(name), "@!");
  EXPECT_EQ(t.At(2, 2, 4), "ANA ");  // shown at once through the picture
  EXPECT_EQ(t.ui.gets().size(), 1u);
  t.Keys("ña");
  ReadGets(t.ui);
  // The variable holds CP850, so the expected text is converted before comparing.
  EXPECT_EQ(name, Cp850("PEÑA"));
  EXPECT_TRUE(t.ui.gets().empty());
}

// Two keys cannot finish a three-field form; the exception carries the screen, where "AB " shows
// how far typing got.
TEST(FormTest, RunningOutOfKeysFailsInsteadOfHanging) {
  HeadlessUi t("ab");
  ThreeFields f;
  try {
    Read(t.ui, f.fields);
    FAIL() << "expected the script to run out";
  } catch (const ScriptExhausted& e) {
    EXPECT_NE(e.screen().find("AB "), std::string::npos);
  }
}

// A <Timeout> entry yields no key to a timed wait. Once the script is empty a wait throws, unless
// idle timeouts are on, and even then only timed waits return empty.
TEST(FormTest, TimedWaitsAndTimeouts) {
  HeadlessUi t("<Timeout>x");
  EXPECT_FALSE(t.ui.WaitKeyFor(500).has_value());
  EXPECT_EQ(t.ui.WaitKeyFor(500), Key{'x'});
  EXPECT_EQ(t.ui.LastKey(), Key{'x'});
  EXPECT_THROW(t.ui.WaitKeyFor(500), ScriptExhausted);
  t.backend().SetIdleTimeouts(true);
  EXPECT_FALSE(t.ui.WaitKeyFor(500).has_value());
  EXPECT_THROW(t.ui.WaitKey(), ScriptExhausted);
}

}  // namespace
}  // namespace libratex::console
