/*
 * Tests a screen declared as a static ScreenOf<Section> table and run on the shared screen engine.
 * The table combines a required-text rule, a rule that refuses negative amounts, the calculator on
 * an amount field, and a recompute that derives the net amount and redraws it. The first test
 * types a whole section and checks the stored net. The second checks a refusal, then walks the
 * declared groups to read back each field's bound name.
 */
#include "console/declare.h"

#include <gtest/gtest.h>

#include "console/test_support.h"

namespace libratex::console {
namespace {

using testing::HeadlessUi;

// The working copy of an income section: a description, two amounts and
// their computed net.
struct Section {
  std::string MTEXTO = std::string(10, ' ');
  double MBRUTO = 0;
  double MGASTOS = 0;
  double MNETO = 0;
};

FieldRule Positive() {
  // Returns the refusal reason for a negative value and an empty string to accept it; the -5 typed
  // in the first test is refused this way.
  return [](const Binding& b) { return b.Number() < 0 ? std::string("Importe negativo") : ""; };
}

// A section screen is a static declaration and no loop of its own.
const ScreenOf<Section>& SectionScreen() {
  // A function-local static built once on first call, so both tests and the walk over its groups
  // see the same declaration object.
  static const ScreenOf<Section> s{
      .routine = "DATOS2",
      .groups = {{.fields = {Text(7, 20, V(&Section::MTEXTO, "MTEXTO"), 10,
                                  {.help = kHelpRequired,
                                   .check =
                                       [](const Binding& b) {
                                         return b.Text() == std::string(10, ' ')
                                                    ? std::string("Dato obligatorio")
                                                    : "";
                                       }}),
                             Amount(9, 20, V(&Section::MBRUTO, "MBRUTO"), "99,999.99"),
                             Amount(10, 20, V(&Section::MGASTOS, "MGASTOS"), "99,999.99",
                                    {.calculator = true, .check = Positive()})}}},
      .recompute =
          [](Ui& ui, Section& s) {
            // Net is gross minus expenses: with 1000 and 20 it is 980, drawn at (12, 20) through a
            // nine-character picture.
            s.MNETO = s.MBRUTO - s.MGASTOS;
            ui.Say(12, 20, Picture("99,999.99", ValueKind::kNumber).FormatNumber(s.MNETO));
            return true;
          },
      .missing = [](const Section& s) { return s.MBRUTO == 0 ? std::string("ingresos") : ""; }};
  return s;
}

TEST(DeclaredScreenTest, SectionRunsOnTheEngineWithItsRulesAndRecompute) {
  // The name is typed, 1000 is the gross, and -5 is refused by Positive. In the calculator, 200
  // then * puts 200 in the total; 10 then % turns the operand into 200*10/100 = 20; Enter writes
  // 20 into the field. The last two Enters accept the field and confirm.
  HeadlessUi t("nomina<Enter>1000<Enter>-5<Enter><Ctrl-Y>+200*10%<Enter><Enter><Enter>");
  Section s;
  std::vector<double> stored;
  // The store step sees the net already recomputed, since recompute runs when the expense field is
  // accepted.
  const auto outcome = RunScreen(t.ui, SectionScreen(), s, Pass::kEdit, [&](Ui&) {
    stored.push_back(s.MNETO);
    return StoreResult::kStored;
  });
  EXPECT_EQ(outcome, ScreenOutcome::kStore);
  EXPECT_EQ(s.MTEXTO, "NOMINA    ");
  EXPECT_DOUBLE_EQ(s.MGASTOS, 20);  // -5 refused, then 10% of 200 from the calculator
  EXPECT_EQ(stored, std::vector<double>{980});
  EXPECT_EQ(t.At(12, 20, 9), "   980.00");
}

TEST(DeclaredScreenTest, RefusalShowsTheRuleReasonAndTheDeclarationCanBeWalked) {
  HeadlessUi t("<Enter>");
  Section s;
  // A blank description is refused, and the script then runs out while the cursor waits in that
  // field, which surfaces as ScriptExhausted.
  EXPECT_THROW(RunScreen(t.ui, SectionScreen(), s, Pass::kEdit), ScriptExhausted);
  EXPECT_EQ(t.At(23, 4, 16), "Dato obligatorio");
  // The kHelpRequired help line starts with the same words, so the single bell is what shows the
  // refusal.
  EXPECT_EQ(t.backend().bells(), 1);

  std::vector<std::string> names;
  for (const auto& g : SectionScreen().groups)
    for (const auto& f : g.fields) names.push_back(f.var.bind(s).name());
  EXPECT_EQ(names, (std::vector<std::string>{"MTEXTO", "MBRUTO", "MGASTOS"}));
}

}  // namespace
}  // namespace libratex::console
