/*
 * Tests the calculator over an amount field and the screen cycle built from field tables. Each
 * scenario drives a HeadlessUi with a scripted key string and checks the bound values, the screen
 * text, the bell count and which hot keys remain bound. AmountForm declares its fields one at a
 * time with F_GET and reads them, while PersonScreen, MarkedLine and BlockScreen build ScreenForm
 * or Group tables for RunScreen and EditGroup. Scripts that end mid-screen surface as
 * ScriptExhausted, which the tests catch to inspect the screen at that moment.
 */
#include "console/fields.h"

#include <gtest/gtest.h>

#include "console/helpers.h"
#include "console/test_support.h"

namespace libratex::console {
namespace {

using testing::HeadlessUi;

// An amount field offering the calculator, followed by a text field.
struct AmountForm {
  double amount = 0;
  std::string note = "    ";
  void Declare(Ui& ui) {
    // The pre-edit of help kind kHelpAmount binds '+' to the calculator.
    F_GET(ui, 5, 40, Binding(amount, "MIMPORTE"), "99,999,999.99",
          [](Ui& u) { return F_WHEN(u, kHelpAmount, ""); });
    F_GET(ui, 6, 40, Binding(note, "MNOTA"), "XXXX");
  }
  bool Run(Ui& ui) {
    Declare(ui);
    return ReadGets(ui, "DATOSA");
  }
};

// Runs until the keys run out and returns the screen at that moment.
std::string StopWhenKeysRunOut(HeadlessUi& t, AmountForm& form) {
  // The read should only end by exhausting the script; a normal return means the keys ended the
  // form too early.
  try {
    form.Run(t.ui);
  } catch (const ScriptExhausted&) {
    return ScreenText(t.ui.screen());
  }
  ADD_FAILURE() << "the form ended before the keys ran out";
  return "";
}

TEST(CalculatorTest, PercentageAddedToTheTotal) {
  // The field's 0 is the first operand. 200 then * makes the total 200. 15 then % makes the
  // operand 30 with the total kept. + folds that into an operand of 230, and Enter stores 230. The
  // next Enter accepts the field, and "ok" then PgDn ends the form.
  HeadlessUi t("+200*15%+<Enter><Enter>ok<PgDn>");
  AmountForm form;
  form.Run(t.ui);
  EXPECT_DOUBLE_EQ(form.amount, 230);
  EXPECT_EQ(t.At(5, 40, 13), "       230.00");
  EXPECT_EQ(t.At(14, 0, 19), "                   ");  // the window is gone
  EXPECT_TRUE(t.ui.A_VENTANA.empty());
}

TEST(CalculatorTest, WindowLayout) {
  // Stops with 12 in the total and * pending, so the total row reads "12.00*" and the operand is
  // back to 0.
  HeadlessUi t("+12*");
  AmountForm form;
  StopWhenKeysRunOut(t, form);
  EXPECT_EQ(t.At(14, 3, 13), " CALCULADORA ");
  EXPECT_EQ(t.At(16, 2, 15), "         12.00*");
  EXPECT_EQ(t.At(17, 2, 14), "          0.00");
  EXPECT_EQ(t.At(18, 0, 19), "║═════════════════║");
  EXPECT_EQ(t.At(19, 2, 15), "[%] [/] [*] [-]");
  EXPECT_EQ(t.At(20, 2, 11), "[7] [8] [9]");
  EXPECT_EQ(t.At(21, 2, 15), "[4] [5] [6] [+]");
  EXPECT_EQ(t.At(22, 0, 19), "║ [1] [2] [3]     ║");
  EXPECT_EQ(t.At(23, 2, 15), "[  0  ] [.] [=]");
  EXPECT_EQ(t.At(24, 0, 1), "╚");
}

TEST(CalculatorTest, EnterStoresTheOperandAloneAndTheFieldsValueIsTheFirstOperand) {
  // 41.5 is the first operand; Enter alone folds it into a zero total and writes 41.5 back.
  HeadlessUi t("+<Enter><Enter><PgDn>");
  AmountForm form;
  form.amount = 41.5;
  form.Run(t.ui);
  EXPECT_DOUBLE_EQ(form.amount, 41.5);
  HeadlessUi t2("+<Right>7<Enter><Enter><PgDn>");  // overwrite inside the shown operand
  AmountForm form2;
  form2.amount = 3;
  form2.Run(t2.ui);
  EXPECT_DOUBLE_EQ(form2.amount, 73);
}

TEST(CalculatorTest, DivisionByZeroShowsEAndStartsAgain) {
  // 100 is folded with + pending and / becomes pending; 0 with Enter hits the zero-divisor check,
  // giving a bell, E, and a reset total with + pending.
  HeadlessUi t("+100/0<Enter>");
  AmountForm form;
  StopWhenKeysRunOut(t, form);
  EXPECT_EQ(t.At(16, 17, 1), "E");
  EXPECT_EQ(t.At(16, 2, 15), "          0.00+");
  EXPECT_EQ(t.backend().bells(), 1);
}

TEST(CalculatorTest, TotalsAboveTheLimitShowE) {
  // 999999999 then + makes the total 999999999; 1 then + makes 1000000000, past the limit, so E
  // and a reset follow.
  HeadlessUi t("+999999999+1+");
  AmountForm form;
  StopWhenKeysRunOut(t, form);
  EXPECT_EQ(t.At(16, 17, 1), "E");
  EXPECT_EQ(t.At(16, 2, 15), "          0.00+");
}

TEST(CalculatorTest, EscLeavesTheFieldUnchanged) {
  // Esc in the calculator drops 7*3, so the field keeps 50.
  HeadlessUi t("+7*3<Esc><Enter><PgDn>");
  AmountForm form;
  form.amount = 50;
  EXPECT_FALSE(form.Run(t.ui));
  EXPECT_DOUBLE_EQ(form.amount, 50);
}

TEST(CalculatorTest, OnATextFieldPlusDoesNothingAndIsNotTyped) {
  // On the text field '+' is swallowed: no window opens, and a and b fill the field.
  HeadlessUi t("a+b<Enter>");
  std::string text = "   ";
  F_GET(t.ui, 5, 5, Binding(text, "MTEXTO"), "XXX",
        [](Ui& u) { return F_WHEN(u, kHelpAmount, ""); });
  ReadGets(t.ui);
  EXPECT_EQ(text, "ab ");
  EXPECT_TRUE(t.ui.A_VENTANA.empty());
}

TEST(CalculatorTest, AfterTheCalculatorEscEndsTheForm) {
  // The calculator rebinds Esc to EscapeAction, so the Esc after it ends the form with "-" and the
  // display pass; the note is never reached, and neither key remains bound.
  HeadlessUi t("+5<Enter><Esc>");
  AmountForm form;
  form.Run(t.ui);
  EXPECT_DOUBLE_EQ(form.amount, 5);
  EXPECT_EQ(t.ui.MPASA, Pass::kDisplay);
  EXPECT_EQ(t.ui.MOPCION, "-");
  EXPECT_EQ(form.note, "    ");
  EXPECT_EQ(t.ui.KeyAction('+'), nullptr);
  EXPECT_EQ(t.ui.KeyAction(key::kEsc), nullptr);
}

TEST(CalculatorTest, ConfirmModeIsPutBackAsTheSettingSays) {
  UiConfig off;
  off.MMEMCONFIR = "-";
  // With MMEMCONFIR "-" the calculator turns confirm mode off again, so four characters filling
  // the note end the form without Enter.
  HeadlessUi t("+2<Enter><Enter>abcd", off);
  t.ui.SetConfirm(false);
  AmountForm form;
  form.Run(t.ui);  // "abcd" fills the last field, which ends the form
  EXPECT_DOUBLE_EQ(form.amount, 2);
  EXPECT_EQ(form.note, "abcd");
  EXPECT_FALSE(t.ui.confirm());
}

// --- The screen cycle -----------------------------------------------------------

struct PersonScreen {
  std::string MDECLANOM = "     ";
  std::string MCONYUCLA = " ";
  std::string MCONYUNOM = "     ";
  std::string MCODIGVIA = "     ";
  double MIMPORTE = 0;
  double MTOTAL = 0;
  int recomputes = 0;
  ScreenForm form;

  PersonScreen() {
    form.routine = "DATOS1";
    // Counts its runs and doubles the amount into the total at (12, 40).
    form.recompute = [this](Ui& ui) {
      ++recomputes;
      MTOTAL = MIMPORTE * 2;
      ui.Say(12, 40, Picture("999,999.99", ValueKind::kNumber).FormatNumber(MTOTAL));
      return true;
    };
    // Group 0: a required name whose validation refuses five blanks, then an amount that offers
    // the calculator.
    form.groups.push_back(Group{{
        FieldDecl{5,
                  10,
                  LIBRATEX_VAR(MDECLANOM),
                  "!!!!!",
                  kHelpRequired,
                  "",
                  {},
                  [this](Ui&) { return MDECLANOM != "     "; }},
        FieldDecl{6, 10, LIBRATEX_VAR(MIMPORTE), "999,999.99", kHelpAmount, ""},
    }});
    // Group 1: an optional mark whose help binds '.', then a name beside it; the tests show a
    // blank mark ending the group and clearing row 8 from column 7.
    form.groups.push_back(Group{{
        FieldDecl{8,
                  4,
                  LIBRATEX_VAR(MCONYUCLA),
                  "#",
                  kHelpOptional,
                  Cp850(" /[+] Cónyuge"),
                  {},
                  [this](Ui& ui) {
                    return F_NULO(ui, MCONYUCLA, 8, 7, 8, 78) && F_MENU(ui, MCONYUCLA, " +-");
                  }},
        FieldDecl{8, 7, LIBRATEX_VAR(MCONYUNOM), "!!!!!", kHelpRequired, ""},
    }});
    // Group 2: a text field whose help announces "[.] Salto"; all three groups share block 0.
    form.groups.push_back(Group{{
        FieldDecl{10, 2, LIBRATEX_VAR(MCODIGVIA), "!!!!!", kHelpText,
                  "Tipo nuevo de vía / [.] Salto"},
    }});
  }
};

TEST(ScreenCycleTest, NewItemIsEditedThenStored) {
  // '+' after the amount is typed into the mark because the amount's validation released it; 12
  // doubles to 24.00.
  HeadlessUi t("ana<Enter>12<Enter>+<Enter>pepe<Enter>calle<Enter><Enter>");
  PersonScreen s;
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kStore);
  EXPECT_EQ(s.MDECLANOM, "ANA  ");
  EXPECT_EQ(s.MCONYUNOM, "PEPE ");
  EXPECT_EQ(s.MCODIGVIA, "CALLE");
  EXPECT_EQ(t.At(12, 40, 10), "     24.00");  // recomputed as the amount was left
  EXPECT_EQ(t.ui.KeyAction(key::kEsc), nullptr);
}

TEST(ScreenCycleTest, RequiredFieldKeepsTheCursorAndHelpLineIsShown) {
  HeadlessUi t("<Enter>");
  PersonScreen s;
  try {
    // The blank name is refused, and the script runs out with the cursor still at (5, 10).
    RunScreen(t.ui, s.form, Pass::kEdit);
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(t.At(23, 4, 16), "Dato obligatorio");
  EXPECT_EQ(t.ui.Row(), 5);
  EXPECT_EQ(t.ui.Col(), 10);
}

TEST(ScreenCycleTest, EmptyLeadingFieldEndsItsGroupAndClearsTheLine) {
  // The empty mark ends group 1 and blanks the old name on row 8; the next group then takes
  // "calle".
  HeadlessUi t("ana<Enter><Enter><Enter>calle<Enter><Enter>");
  PersonScreen s;
  s.MCONYUNOM = "VIEJO";
  t.ui.Say(8, 7, "VIEJO");
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kStore);
  EXPECT_EQ(t.At(8, 7, 5), "     ");
  EXPECT_EQ(s.MCODIGVIA, "CALLE");
}

TEST(ScreenCycleTest, DotSkipsTheRestOfTheScreen) {
  // '.' on the mark sets the skip; group 2 shares block 0, so it is skipped too, and the last
  // Enter confirms.
  HeadlessUi t("ana<Enter><Enter>.<Enter>");
  PersonScreen s;
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kStore);
  EXPECT_TRUE(t.ui.M_SALTO);
  EXPECT_EQ(s.MCODIGVIA, "     ");
}

TEST(ScreenCycleTest, DotDoesNothingWhereTheHelpDoesNotAnnounceIt) {
  // The name field (kind 3 without "[.] Salto") takes "." as a character.
  HeadlessUi t("a.<Enter><Enter><Enter>x<Enter><Enter>");
  PersonScreen s;
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kStore);
  EXPECT_EQ(s.MDECLANOM, "A.   ");
  EXPECT_FALSE(t.ui.M_SALTO);
}

TEST(ScreenCycleTest, StoredRecordIsShownThenRevisedOnPlus) {
  // Enter at the confirmation of a display pass returns kUnchanged; the total shows 10.00 from 5
  // doubled.
  HeadlessUi t("<Enter>");
  PersonScreen s;
  s.MDECLANOM = "LUISA";
  s.MIMPORTE = 5;
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kDisplay), ScreenOutcome::kUnchanged);
  EXPECT_EQ(t.At(5, 10, 5), "LUISA");
  EXPECT_EQ(t.At(12, 40, 10), "     10.00");

  // "+" at the confirmation reopens editing; the amount 7 is typed, and '.' skips the rest.
  HeadlessUi t2("+<Enter>7<Enter>.<Enter>");
  PersonScreen s2;
  s2.MDECLANOM = "LUISA";
  EXPECT_EQ(RunScreen(t2.ui, s2.form, Pass::kDisplay), ScreenOutcome::kStore);
  EXPECT_DOUBLE_EQ(s2.MIMPORTE, 7);
}

TEST(ScreenCycleTest, MinusDiscardsAndEscLeaves) {
  {
    HeadlessUi t("ana<Enter><Enter>.-");
    PersonScreen s;
    EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kDiscard);
  }
  {
    // Esc mid-field ends the screen without keeping the typed "an".
    HeadlessUi t("an<Esc>");
    PersonScreen s;
    EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kEscape);
    EXPECT_EQ(t.ui.MPASA, Pass::kDisplay);
    EXPECT_EQ(s.MDECLANOM, "     ");
  }
  {
    // In a display pass Esc reaches the confirmation and still counts as kEscape.
    HeadlessUi t("<Esc>");
    PersonScreen s;
    EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kDisplay), ScreenOutcome::kEscape);
  }
}

TEST(ScreenCycleTest, RequiredGroupCannotBeLeftEmptyWithThePageKeys) {
  // Both page keys only ring while the required group's name is blank; once it is filled, PgDn
  // leaves the group. The third bell comes at the confirmation.
  HeadlessUi t("<PgDn><PgUp>ana<Enter><PgDn>.<Enter>");
  PersonScreen s;
  s.form.groups[0].required = true;
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kStore);
  EXPECT_EQ(s.MDECLANOM, "ANA  ");
  EXPECT_EQ(t.backend().bells(), 3);  // two refused page keys and the confirmation
}

TEST(ScreenCycleTest, CallersKeysAreSetAsideAndGivenBack) {
  // The caller's '-' is saved and released for the screen, so it is typed into the name, and it is
  // bound again afterwards.
  HeadlessUi t("a-b<Enter><Enter><Enter>.<Enter>");
  int calls = 0;
  t.ui.SetKey('-', [&calls](Ui&, std::string_view, int, std::string_view) { ++calls; });
  PersonScreen s;
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kStore);
  EXPECT_EQ(s.MDECLANOM, "A-B  ");  // typed, not taken by the caller's key
  EXPECT_EQ(calls, 0);
  EXPECT_NE(t.ui.KeyAction('-'), nullptr);
  EXPECT_EQ(t.ui.KeyAction(key::kEsc), nullptr);
}

// --- One group at a time --------------------------------------------------------

// A line whose mark is always filled in: the line counts as blank while its
// name is, so the page keys must not leave it before the name is typed.
struct MarkedLine {
  std::string MMARCA = "+";
  std::string MNOMBRE = "     ";
  // The mark is always '+', so the group's own blank check lets only the name decide.
  Group group{.fields = {FieldDecl{5, 4, LIBRATEX_VAR(MMARCA), "#", kHelpNone, ""},
                         FieldDecl{5, 7, LIBRATEX_VAR(MNOMBRE), "!!!!!", kHelpNone, ""}},
              .required = true,
              .blank = [this](Ui&) { return MNOMBRE == "     "; }};
};

TEST(EditGroupTest, BlankCheckHoldsThePageKeysUntilTheGroupIsFilled) {
  // PgDn on the mark rings; Enter accepts the mark, and "ana" fills the name, ending the group.
  HeadlessUi t("<PgDn><Enter>ana<Enter>");
  MarkedLine l;
  t.ui.MPASA = Pass::kEdit;
  EXPECT_TRUE(EditGroup(t.ui, l.group, "LINEA"));
  EXPECT_EQ(l.MNOMBRE, "ANA  ");
  EXPECT_EQ(t.backend().bells(), 1);
  EXPECT_EQ(t.ui.KeyAction(key::kPgDn), nullptr);
  EXPECT_NE(t.ui.KeyAction(key::kEsc), nullptr);
}

TEST(EditGroupTest, EscEndsTheEditing) {
  // Esc inside the name returns false and leaves MPASA at kDisplay, with the typed letters not
  // stored.
  HeadlessUi t("<Enter>an<Esc>");
  MarkedLine l;
  t.ui.MPASA = Pass::kEdit;
  EXPECT_FALSE(EditGroup(t.ui, l.group, "LINEA"));
  EXPECT_EQ(t.ui.MPASA, Pass::kDisplay);
  EXPECT_EQ(l.MNOMBRE, "     ");
}

// --- Blocks, after-hooks, the missing-data check and the store step -------------

// Four optional lines in two blocks, as the children and the relatives of
// a cover screen; each after-hook notes what the pass did with its line.
struct BlockScreen {
  std::vector<std::string> A_LINEA = std::vector<std::string>(4, "  ");
  std::string seen;  // E edited, S skipped, - shown
  ScreenForm form{.routine = "LINEAS"};
  BlockScreen() {
    for (int i = 0; i < 4; ++i)
      form.groups.push_back(Group{
          .fields = {FieldDecl{5 + i, 4, Binding(A_LINEA, i, "A_LINEA"), "!!", kHelpOptional, ""}},
          .block = i / 2,
          .after = [this](Ui&, GroupEdit how) {
            seen += how == GroupEdit::kEdited ? 'E' : how == GroupEdit::kSkipped ? 'S' : '-';
            return true;
          }});
  }
};

TEST(ScreenBlockTest, DotSkipsToTheEndOfItsBlockOnly) {
  struct Case {
    std::string keys;
    Pass start;
    std::string seen;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a<Enter>.b<Enter>c<Enter><Enter>", Pass::kEdit, "ESEE", {"A ", "  ", "B ", "C "}},
      {"..<Enter>", Pass::kEdit, "SSSS", {"  ", "  ", "  ", "  "}},
      {"a<Enter>b<Enter>.<Enter>", Pass::kEdit, "EESS", {"A ", "B ", "  ", "  "}},
      {"<Enter>", Pass::kDisplay, "----", {"  ", "  ", "  ", "  "}},
  };
  for (const Case& c : cases) {
    HeadlessUi t(c.keys);
    BlockScreen s;
    const ScreenOutcome want =
        c.start == Pass::kEdit ? ScreenOutcome::kStore : ScreenOutcome::kUnchanged;
    EXPECT_EQ(RunScreen(t.ui, s.form, c.start), want) << c.keys;
    EXPECT_EQ(s.seen, c.seen) << c.keys;
    EXPECT_EQ(s.A_LINEA, c.lines) << c.keys;
  }
}

TEST(ScreenBlockTest, AfterHookThatMeetsEscEndsTheScreen) {
  HeadlessUi t("a<Enter>b<Enter>");
  BlockScreen s;
  s.form.groups[0].after = [](Ui& ui, GroupEdit) {
    ui.MPASA = Pass::kDisplay;  // as Esc in a window opened by the hook
    return false;
  };
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kEscape);
  EXPECT_EQ(s.A_LINEA[1], "  ");  // never reached
}

TEST(ScreenCycleTest, GapAtTheConfirmationIsNamedAndEditingReopens) {
  // '.' skips the MCODIGVIA group, so the gap is named at the confirmation, and the script runs
  // out while waiting for the key.
  HeadlessUi t("ana<Enter><Enter>.<Enter>");
  PersonScreen s;
  int stores = 0;
  s.form.missing = [&s](Ui&) { return s.MCODIGVIA == "     " ? Cp850("tipo de vía") : ""; };
  const StoreStep store = [&stores](Ui&) {
    ++stores;
    return StoreResult::kStored;
  };
  EXPECT_THROW(RunScreen(t.ui, s.form, Pass::kEdit, store), ScriptExhausted);
  EXPECT_EQ(t.At(23, 4, 51), "Falta o es incorrecto: tipo de vía. Pulse una tecla");
  EXPECT_EQ(stores, 0);

  // The key, then the editing pass with everything as typed.
  HeadlessUi t2("ana<Enter><Enter>.<Enter> <Enter><Enter><Enter>calle<Enter><Enter>");
  PersonScreen s2;
  s2.form.missing = [&s2](Ui&) { return s2.MCODIGVIA == "     " ? Cp850("tipo de vía") : ""; };
  EXPECT_EQ(RunScreen(t2.ui, s2.form, Pass::kEdit, store), ScreenOutcome::kStore);
  EXPECT_EQ(s2.MDECLANOM, "ANA  ");
  EXPECT_EQ(s2.MCODIGVIA, "CALLE");
  EXPECT_EQ(stores, 1);
}

TEST(ScreenCycleTest, StoredDataWithAGapOpenInTheEditingPass) {
  // The display pass finds the name blank, shows the screen and names the gap; the space answers
  // it, and editing starts at once.
  HeadlessUi t(" ana<Enter><Enter>.<Enter>");
  PersonScreen s;
  s.form.missing = [&s](Ui&) { return s.MDECLANOM == "     " ? "nombre" : ""; };
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kDisplay), ScreenOutcome::kStore);
  EXPECT_EQ(s.MDECLANOM, "ANA  ");
}

TEST(ScreenCycleTest, FailedStoreKeepsWhatWasTypedAndGivingUpDiscards) {
  struct Case {
    StoreResult second;
    ScreenOutcome outcome;
  };
  for (const Case& c : {Case{StoreResult::kStored, ScreenOutcome::kStore},
                        Case{StoreResult::kLeave, ScreenOutcome::kDiscard}}) {
    // Confirmed, refused by the store, confirmed again as it stands.
    HeadlessUi t("ana<Enter>5<Enter>.<Enter><Enter><Enter>.<Enter>");
    PersonScreen s;
    std::vector<std::string> names_seen;
    const StoreStep store = [&](Ui&) {
      names_seen.push_back(s.MDECLANOM);
      // The first store asks for revision; the second confirmation gives the case's result, with
      // the same typed name both times.
      return names_seen.size() == 1 ? StoreResult::kRevise : c.second;
    };
    EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit, store), c.outcome);
    EXPECT_EQ(names_seen, (std::vector<std::string>{"ANA  ", "ANA  "}));
    EXPECT_DOUBLE_EQ(s.MIMPORTE, 5);
  }
}

TEST(ScreenCycleTest, FieldWindowOpensOnEntryAndGoesWhenAcceptedOrOnEsc) {
  struct Case {
    std::string keys;
    ScreenOutcome outcome;
  };
  // A refused x keeps the window. Then either ok is accepted, closing it, or Esc ends the group
  // and EditGroup's cleanup closes it.
  for (const Case& c : {Case{"x<Enter>ok<Enter><Enter>", ScreenOutcome::kStore},
                        Case{"x<Enter><Esc>", ScreenOutcome::kEscape}}) {
    HeadlessUi t(c.keys);
    std::string code = "  ";
    int opened = 0;
    ScreenForm form{
        .routine = "VENTANA",
        .groups = {
            Group{.fields = {FieldDecl{
                      .row = 5,
                      .col = 4,
                      .var = Binding(code, "MCODIGO"),
                      .picture = "!!",
                      .valid = [&code](Ui& ui) { return code == "OK" || Refuse(ui, "Vale OK"); },
                      .window =
                          [&opened](Ui& ui) {
                            ++opened;
                            F_ABRECUAD(ui, 2, 0, 24, 28, "TABLA");
                          }}}}}};
    EXPECT_EQ(RunScreen(t.ui, form, Pass::kEdit), c.outcome) << c.keys;
    EXPECT_EQ(opened, 1) << c.keys;  // a refused value keeps the window open
    EXPECT_TRUE(t.ui.A_VENTANA.empty()) << c.keys;
  }
}

TEST(RefuseTest, TheReasonGoesBesideAWindowOnTheMessageRow) {
  struct Case {
    int left, right;  // the window's columns, rows 7-24
    int col;          // where the reason starts
  };
  // The reason starts at column 4 unless a window spans it; beside the window at columns 0-28 it
  // starts at column 30, and the frame character on row 23 is kept.
  for (const Case& c : {Case{36, 78, 4}, Case{0, 28, 30}, Case{0, 0, 4}}) {
    HeadlessUi t;
    if (c.right > 0) F_ABRECUAD(t.ui, 7, c.left, 24, c.right, "");
    const std::string frame = t.At(23, c.left, 1);
    EXPECT_FALSE(Refuse(t.ui, "Fecha no valida"));
    EXPECT_EQ(t.At(23, c.col, 15), "Fecha no valida") << c.left;
    if (c.right > 0) {
      EXPECT_EQ(t.At(23, c.left, 1), frame) << c.left;
    }
    EXPECT_EQ(t.backend().bells(), 1);
  }
}

}  // namespace
}  // namespace libratex::console
