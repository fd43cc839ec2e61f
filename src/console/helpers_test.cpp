/*
 * Tests the screen helpers over a HeadlessUi: option matching, window opening and closing,
 * centring, colour, the option and confirmation prompts, the one-key answers, the page break, key
 * release and the F_WHEN help lines. Warnings are counted through the back end's bells, so most
 * tests check both the result and how many bells rang.
 */
#include "console/helpers.h"

#include <gtest/gtest.h>

#include "console/fields.h"
#include "console/form.h"
#include "console/test_support.h"

namespace libratex::console {
namespace {

using testing::HeadlessUi;

TEST(MenuTest, OptionsMatchOnlyAtTheirOwnCells) {
  struct Case {
    const char* value;
    const char* accepted;
    bool ok;
  };
  // Multi-character values match only whole cells of their length: "A " is a cell of "- A B1B2",
  // while " A" straddles two.
  const Case cases[] = {
      {"3", "124678-", false},  {"1", "124678-", true},    {"-", "124678-", true},
      {" ", " +-", true},       {"+", " +-", true},        {"x", " +-", false},
      {"B1", "- A B1B2", true}, {"1B", "- A B1B2", false}, {"- ", "- A B1B2", true},
      {"A ", "- A B1B2", true}, {" A", "- A B1B2", false},
  };
  for (const auto& c : cases) {
    HeadlessUi t;
    EXPECT_EQ(F_MENU(t.ui, c.value, c.accepted), c.ok) << c.value << " in " << c.accepted;
    // Each refusal rings exactly once, and an accepted option never rings.
    EXPECT_EQ(t.backend().bells(), c.ok ? 0 : 1) << "warning for " << c.value;
  }
}

TEST(MenuTest, NoWarningWhenTheWarningIsSilent) {
  UiConfig quiet;
  // An empty MMEMAVISO makes the warning silent, so a refusal rings nothing.
  quiet.MMEMAVISO = "";
  HeadlessUi t("", quiet);
  EXPECT_FALSE(F_MENU(t.ui, "3", "12"));
  EXPECT_EQ(t.backend().bells(), 0);
}

TEST(MenuTest, WritingTheWarningSoundsTheBell) {
  HeadlessUi t;
  // Text beginning with MMEMAVISO rings the bell, and the prefix itself does not appear at column
  // 4.
  t.ui.Say(23, 4, t.ui.config().MMEMAVISO + "Aviso");
  EXPECT_EQ(t.backend().bells(), 1);
  EXPECT_EQ(t.At(23, 4, 6), "Aviso ");
}

TEST(WindowTest, ClosingRestoresInnerThenOuterAndAnExtraCloseIsHarmless) {
  HeadlessUi t;
  t.ui.Say(10, 10, "fondo de pantalla");
  // Kept to prove that closing every window restores the screen exactly, including the text under
  // the outer one.
  const std::string before = ScreenText(t.ui.screen());
  F_ABRECUAD(t.ui, 5, 5, 15, 40, " UNO ");
  EXPECT_EQ(t.At(5, 5, 3), "╔══");
  EXPECT_EQ(t.At(5, 38, 4), "══╗ ");
  EXPECT_EQ(t.At(6, 5, 3), "║░░");
  EXPECT_EQ(t.At(6, 19, 7), "░ UNO ░");  // (6 + 39 - 5) / 2 = 20
  EXPECT_EQ(t.At(7, 5, 3), "║══");       // the title band shares the sides
  EXPECT_EQ(t.At(10, 5, 3), "║  ");
  EXPECT_EQ(t.At(13, 5, 3), "║══");  // the bottom band shares the sides
  EXPECT_EQ(t.At(15, 5, 3), "╚══");
  const std::string outer = ScreenText(t.ui.screen());
  F_ABRECUAD(t.ui, 8, 20, 20, 60, " DOS ");
  // The second window nests inside the first, so both areas are on the stack and the newest
  // rectangle is on top.
  ASSERT_EQ(t.ui.A_VENTANA.size(), 2u);
  EXPECT_EQ(t.ui.A_MARCO.back(), (std::array<int, 4>{8, 20, 20, 60}));
  F_CIERCUAD(t.ui);
  EXPECT_EQ(ScreenText(t.ui.screen()), outer);
  F_CIERCUAD(t.ui);
  EXPECT_EQ(ScreenText(t.ui.screen()), before);
  // A third close with nothing open still returns true and leaves the screen alone.
  EXPECT_TRUE(F_CIERCUAD(t.ui));
  EXPECT_EQ(ScreenText(t.ui.screen()), before);
  EXPECT_TRUE(t.ui.A_MARCO.empty());
}

TEST(WindowTest, CentringOddAndEvenTitles) {
  struct Case {
    const char* text;
    int col;
  };
  // Between 1 and 78 the 21-character title starts at (79 - 21) / 2 = 29; the column just before
  // each title must stay blank.
  const Case cases[] = {{" MENU DE LIBRATEX-17 ", 29}, {"ABC", 38}, {"ABCD", 37}};
  for (const auto& c : cases) {
    HeadlessUi t;
    F_CENTRA(t.ui, 3, 1, 78, c.text);
    EXPECT_EQ(t.At(3, c.col, static_cast<int>(std::string(c.text).size())), c.text);
    EXPECT_EQ(t.At(3, c.col - 1, 1), " ");
  }
}

TEST(WindowTest, FramesAndTitlesUseTheFrameColourInColourMode) {
  UiConfig colour;
  colour.MMEMCOLOR = "+";
  HeadlessUi t("", colour);
  F_ABRECUAD(t.ui, 5, 5, 15, 40, " T ");
  const Attr frame = ParseColours(kColourFrame, DefaultColours()).standard;
  const Attr normal = ParseColours(kColourNormal, DefaultColours()).standard;
  EXPECT_EQ(t.ui.screen().at(5, 5).attr, frame);
  // " T " between columns 6 and 39 starts at (6 + 39 - 3) / 2 = 21, so column 22 is the letter.
  EXPECT_EQ(t.ui.screen().at(6, 22).attr, frame);  // the title
  EXPECT_EQ(t.ui.colours().standard, normal);      // and the normal pair again
}

TEST(WindowTest, ColourIsForcedOffOnAMonochromeDisplay) {
  UiConfig colour;
  colour.MMEMCOLOR = "+";
  // A display without colour turns the colour setting off even when MMEMCOLOR asks for it, and the
  // default colours stay.
  Ui ui(std::make_unique<HeadlessBackend>("", /*colour_display=*/false), colour);
  EXPECT_FALSE(ui.colour());
  EXPECT_EQ(ui.config().MMEMCOLOR, "-");
  EXPECT_EQ(ui.colours(), DefaultColours());
}

TEST(PromptTest, OptionPromptTextAndAnswer) {
  HeadlessUi t("3");
  t.ui.MMENSAJE = Cp850(" ¡ NO EXISTE !");
  EXPECT_TRUE(F_OPCION(t.ui, "123-"));
  EXPECT_EQ(t.ui.MOPCION, "3");
  // The answer field at column 19 falls inside the "[ ]" of the prompt text, so the typed 3 shows
  // between the brackets.
  EXPECT_EQ(t.At(23, 4, 42), "¿ OPCION ?    [3]  [-] Salir ¡ NO EXISTE !");
  EXPECT_EQ(t.At(23, 19, 1), "3");
  EXPECT_TRUE(t.ui.confirm());  // back as the setting says
}

TEST(PromptTest, OptionPromptKeepsAskingUntilTheAnswerIsAccepted) {
  HeadlessUi t("9-");
  // "9" is refused, the cursor stays, and "-" then ends the prompt with false.
  EXPECT_FALSE(F_OPCION(t.ui, "12-"));
  EXPECT_EQ(t.ui.MOPCION, "-");
  EXPECT_EQ(t.backend().bells(), 2);  // the prompt's warning and the refusal of "9"
}

TEST(PromptTest, ConfirmationPrompt) {
  struct Case {
    const char* keys;
    bool result;
    const char* answer;
  };
  const Case cases[] = {
      {"<Enter>", true, " "}, {"+", true, "+"}, {"-", false, "-"}, {"x<Esc>-", false, "-"}};
  for (const auto& c : cases) {
    HeadlessUi t(c.keys);
    EXPECT_EQ(F_CORRECTO(t.ui, " +-"), c.result) << c.keys;
    EXPECT_EQ(t.ui.MOPCION, c.answer) << c.keys;
    EXPECT_EQ(t.At(23, 4, 53),
              "¿ CORRECTO ?  [" + std::string(c.answer) + "]  [+] Revisar / [-] Desechar Cambios");
  }
}

// A numeric prompt bound to the one-key answers, as the family prompt is.
struct NumberPrompt {
  double value = 12;
  int validations = 0;
  bool Run(Ui& ui) {
    ui.SetConfirm(false);
    for (Key k : {Key{'+'}, Key{'-'}, Key{'.'}, key::kIns, key::kEnd, key::kPgDn, key::kPgUp})
      ui.SetKey(k, SetMenuAction());
    F_GET(ui, 23, 17, Binding(value, "MNUMERO"), "999", {}, [this](Ui&) {
      ++validations;
      return value >= 1 && value <= 998;
    });
    return ReadGets(ui, "F_RENTA");
  }
};

TEST(OneKeyTest, AnswersEndThePromptWithoutValidation) {
  struct Case {
    const char* keys;
    double value;
  };
  const Case cases[] = {{"-", -1}, {"<End>", -1},   {"+", 999},
                        {".", 0},  {"<Ins>", 9999}, {"5<Enter>", 5}};
  for (const auto& c : cases) {
    HeadlessUi t(c.keys);
    NumberPrompt p;
    p.Run(t.ui);
    EXPECT_EQ(p.value, c.value) << c.keys;
    // Only the typed 5 is validated; every one-key answer ends the prompt through EndRead without
    // the check.
    EXPECT_EQ(p.validations, c.value == 5 ? 1 : 0) << c.keys;
    EXPECT_EQ(t.backend().Pending(), 0u) << c.keys;
  }
}

TEST(OneKeyTest, PageKeysOnlyWarn) {
  HeadlessUi t("<PgDn><PgUp>7<Enter>");
  NumberPrompt p;
  p.Run(t.ui);
  EXPECT_EQ(p.value, 7);
  // The two bells come from PgDn and PgUp; the field stays open and takes 7.
  EXPECT_EQ(t.backend().bells(), 2);
}

TEST(OneKeyTest, TextVariablesReceiveTheCharacter) {
  struct Case {
    const char* keys;
    const char* value;
  };
  const Case cases[] = {{"+", "+"}, {"-", "-"}, {"<End>", "-"}, {".", "."}, {"<Ins>", "I"}};
  for (const auto& c : cases) {
    HeadlessUi t(c.keys);
    std::string answer = " ";
    for (Key k : {Key{'+'}, Key{'-'}, Key{'.'}, key::kIns, key::kEnd})
      t.ui.SetKey(k, SetMenuAction());
    // The validation always refuses, so the read can end only through the one-key action.
    F_GET(t.ui, 23, 19, Binding(answer, "MDECLAR"), "#", {}, [](Ui&) { return false; });
    ReadGets(t.ui);
    EXPECT_EQ(answer, c.value) << c.keys;
  }
}

TEST(PageBreakTest, EndStopsAndAnyOtherKeyStartsANewPage) {
  {
    HeadlessUi t("<End>");
    t.ui.MOPCION = "2";
    t.ui.Say(15, 1, "ultima linea");
    t.ui.Say(18, 1, "resto");
    // Writing row 15 again puts the cursor back there, so rows 16 to 21, including the text on row
    // 18, are blanked.
    t.ui.Say(15, 1, "ultima linea");
    EXPECT_EQ(F_CORTAR(t.ui), "SI");
    EXPECT_EQ(t.At(18, 1, 5), "     ");  // rows below the cursor blanked
  }
  {
    HeadlessUi t("x");
    t.ui.MOPCION = "2";
    t.ui.MLIN = 19;
    EXPECT_EQ(F_CORTAR(t.ui), "NO");
    EXPECT_EQ(t.ui.MLIN, 2);
  }
  {
    // The script is empty, so reading a key would throw; "NO" comes back without a read and MLIN
    // is untouched.
    HeadlessUi t;  // no key is read for other outputs
    t.ui.MOPCION = "1";
    t.ui.MLIN = 19;
    EXPECT_EQ(F_CORTAR(t.ui), "NO");
    EXPECT_EQ(t.ui.MLIN, 19);
  }
}

TEST(ReleaseTest, AnnouncedKeysAreReleased) {
  HeadlessUi t;
  for (Key k : {Key{'+'}, Key{'-'}, Key{'.'}}) t.ui.SetKey(k, SetMenuAction());
  // Only "[.]" and "[+]" appear in the text, so "-" stays bound.
  F_NADA(t.ui, Cp850("En blanco no hay. [.] Salto /[+] Cónyuge"));
  EXPECT_EQ(t.ui.KeyAction('.'), nullptr);
  EXPECT_EQ(t.ui.KeyAction('+'), nullptr);
  EXPECT_NE(t.ui.KeyAction('-'), nullptr);
}

TEST(WhenTest, HelpKindsWriteTheirTextAndBindTheirKeys) {
  struct Case {
    int kind;
    const char* text;
    const char* shown;
    bool skip_bound;
    bool calc_bound;
  };
  const Case cases[] = {
      {0, "ignorado", "", false, false},
      {1, "Tipo nuevo de vía / [.] Salto", "Tipo nuevo de vía / [.] Salto", true, false},
      {1, "Código Comunidad", "Código Comunidad", false, false},
      {2, " /[+] Cónyuge", "En blanco no hay. [.] Salto /[+] Cónyuge", true, false},
      {3, ". Cálculo Automático del N.I.F.", "Dato obligatorio. Cálculo Automático del N.I.F.",
       false, false},
      {3, " /[.] Salto", "Dato obligatorio /[.] Salto", true, false},
      {4, " Importe", "(+) Calculadora Importe", false, true},
      {5, "", "[ ] Borra Línea /[+] Avanza /[-] Retrocede /[.] Acaba Pantalla", false, false},
  };
  for (const auto& c : cases) {
    HeadlessUi t;
    // Row 23 is first filled with z's, so the checks prove that F_WHEN blanks the whole row and
    // not only where its text goes.
    t.ui.Say(23, 1, std::string(78, 'z'));
    F_WHEN(t.ui, c.kind, Cp850(c.text));
    const std::string shown = c.shown;
    EXPECT_EQ(t.At(23, 1, 3), "   ") << c.kind;
    // The padding is counted on the CP850 text, one byte per screen column, because the UTF-8
    // literal takes more bytes for accented letters.
    EXPECT_EQ(t.At(23, 4, 74), shown + std::string(74 - Cp850(shown).size(), ' '))
        << c.kind << c.text;
    EXPECT_EQ(t.ui.KeyAction('.') != nullptr, c.skip_bound) << c.kind << c.text;
    EXPECT_EQ(t.ui.KeyAction('+') != nullptr, c.calc_bound) << c.kind << c.text;
  }
}

}  // namespace
}  // namespace libratex::console
