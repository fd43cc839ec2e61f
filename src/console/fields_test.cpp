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
  try {
    form.Run(t.ui);
  } catch (const ScriptExhausted&) {
    return ScreenText(t.ui.screen());
  }
  ADD_FAILURE() << "the form ended before the keys ran out";
  return "";
}

TEST(CalculatorTest, PercentageAddedToTheTotal) {
  HeadlessUi t("+200*15%+<Enter><Enter>ok<PgDn>");
  AmountForm form;
  form.Run(t.ui);
  EXPECT_DOUBLE_EQ(form.amount, 230);
  EXPECT_EQ(t.At(5, 40, 13), "       230.00");
  EXPECT_EQ(t.At(14, 0, 19), "                   ");  // the window is gone
  EXPECT_TRUE(t.ui.A_VENTANA.empty());
}

TEST(CalculatorTest, WindowLayout) {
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
  HeadlessUi t("+100/0<Enter>");
  AmountForm form;
  StopWhenKeysRunOut(t, form);
  EXPECT_EQ(t.At(16, 17, 1), "E");
  EXPECT_EQ(t.At(16, 2, 15), "          0.00+");
  EXPECT_EQ(t.backend().bells(), 1);
}

TEST(CalculatorTest, TotalsAboveTheLimitShowE) {
  HeadlessUi t("+999999999+1+");
  AmountForm form;
  StopWhenKeysRunOut(t, form);
  EXPECT_EQ(t.At(16, 17, 1), "E");
  EXPECT_EQ(t.At(16, 2, 15), "          0.00+");
}

TEST(CalculatorTest, EscLeavesTheFieldUnchanged) {
  HeadlessUi t("+7*3<Esc><Enter><PgDn>");
  AmountForm form;
  form.amount = 50;
  EXPECT_FALSE(form.Run(t.ui));
  EXPECT_DOUBLE_EQ(form.amount, 50);
}

TEST(CalculatorTest, OnATextFieldPlusDoesNothingAndIsNotTyped) {
  HeadlessUi t("a+b<Enter>");
  std::string text = "   ";
  F_GET(t.ui, 5, 5, Binding(text, "MTEXTO"), "XXX",
        [](Ui& u) { return F_WHEN(u, kHelpAmount, ""); });
  ReadGets(t.ui);
  EXPECT_EQ(text, "ab ");
  EXPECT_TRUE(t.ui.A_VENTANA.empty());
}

TEST(CalculatorTest, AfterTheCalculatorEscEndsTheForm) {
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
    form.recompute = [this](Ui& ui) {
      ++recomputes;
      MTOTAL = MIMPORTE * 2;
      ui.Say(12, 40, Picture("999,999.99", ValueKind::kNumber).FormatNumber(MTOTAL));
      return true;
    };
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
    form.groups.push_back(Group{{
        FieldDecl{10, 2, LIBRATEX_VAR(MCODIGVIA), "!!!!!", kHelpText,
                  "Tipo nuevo de vía / [.] Salto"},
    }});
  }
};

TEST(ScreenCycleTest, NewItemIsEditedThenStored) {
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
    RunScreen(t.ui, s.form, Pass::kEdit);
  } catch (const ScriptExhausted&) {
  }
  EXPECT_EQ(t.At(23, 4, 16), "Dato obligatorio");
  EXPECT_EQ(t.ui.Row(), 5);
  EXPECT_EQ(t.ui.Col(), 10);
}

TEST(ScreenCycleTest, EmptyLeadingFieldEndsItsGroupAndClearsTheLine) {
  HeadlessUi t("ana<Enter><Enter><Enter>calle<Enter><Enter>");
  PersonScreen s;
  s.MCONYUNOM = "VIEJO";
  t.ui.Say(8, 7, "VIEJO");
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kStore);
  EXPECT_EQ(t.At(8, 7, 5), "     ");
  EXPECT_EQ(s.MCODIGVIA, "CALLE");
}

TEST(ScreenCycleTest, DotSkipsTheRestOfTheScreen) {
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
  HeadlessUi t("<Enter>");
  PersonScreen s;
  s.MDECLANOM = "LUISA";
  s.MIMPORTE = 5;
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kDisplay), ScreenOutcome::kUnchanged);
  EXPECT_EQ(t.At(5, 10, 5), "LUISA");
  EXPECT_EQ(t.At(12, 40, 10), "     10.00");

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
    HeadlessUi t("an<Esc>");
    PersonScreen s;
    EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kEscape);
    EXPECT_EQ(t.ui.MPASA, Pass::kDisplay);
    EXPECT_EQ(s.MDECLANOM, "     ");
  }
  {
    HeadlessUi t("<Esc>");
    PersonScreen s;
    EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kDisplay), ScreenOutcome::kEscape);
  }
}

TEST(ScreenCycleTest, RequiredGroupCannotBeLeftEmptyWithThePageKeys) {
  HeadlessUi t("<PgDn><PgUp>ana<Enter><PgDn>.<Enter>");
  PersonScreen s;
  s.form.groups[0].required = true;
  EXPECT_EQ(RunScreen(t.ui, s.form, Pass::kEdit), ScreenOutcome::kStore);
  EXPECT_EQ(s.MDECLANOM, "ANA  ");
  EXPECT_EQ(t.backend().bells(), 3);  // two refused page keys and the confirmation
}

TEST(ScreenCycleTest, CallersKeysAreSetAsideAndGivenBack) {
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
  Group group{.fields = {FieldDecl{5, 4, LIBRATEX_VAR(MMARCA), "#", kHelpNone, ""},
                         FieldDecl{5, 7, LIBRATEX_VAR(MNOMBRE), "!!!!!", kHelpNone, ""}},
              .required = true,
              .blank = [this](Ui&) { return MNOMBRE == "     "; }};
};

TEST(EditGroupTest, BlankCheckHoldsThePageKeysUntilTheGroupIsFilled) {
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
  HeadlessUi t("<Enter>an<Esc>");
  MarkedLine l;
  t.ui.MPASA = Pass::kEdit;
  EXPECT_FALSE(EditGroup(t.ui, l.group, "LINEA"));
  EXPECT_EQ(t.ui.MPASA, Pass::kDisplay);
  EXPECT_EQ(l.MNOMBRE, "     ");
}

}  // namespace
}  // namespace libratex::console
