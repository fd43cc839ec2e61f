// Work income ("A "): one element per payer.  A declaration on the element
// engine; the figures it works out are the tax engine's own.
#include <string>

#include "console/cp850.h"
#include "console/picture.h"
#include "entry/checks.h"
#include "entry/elements.h"
#include "tax/law2017.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

namespace c = tax::col::A;
using console::Binding;
using console::Cp850;

// Formats a value with the tax amount picture as a number.
std::string Amount(double v) {
  return console::Picture(tax::picture::kAmount, console::ValueKind::kNumber).FormatNumber(v);
}

// A column whose leaving works something out.
ElementOptions Recomputed(int k, double cap = 0, std::string reason = {}) {
  // The field is marked as a calculator. With a positive cap, a value above it is refused with
  // reason; cap 0 means no limit. Otherwise F_TRAB is told which column was left, so only the
  // figures that depend on it are recomputed.
  return {.calculator = true, .rule = [k, cap, reason](Element& e, const Binding& value) {
            if (cap > 0 && value.Number() > cap) return reason;
            F_TRAB(e, k);
            return std::string();
          }};
}

// Text parts get the text help and, only when accepted is not empty, a OneOf check. For example, "
// 1" accepts a blank or 1.
ElementOptions TextHelp(std::string text, std::string_view accepted = {}) {
  ElementOptions o{.help = console::kHelpText, .text = Cp850(text)};
  if (!accepted.empty()) o.check = OneOf(accepted);
  // Calls F_TRAB with 0 as the column left. F_TRAB rewrites the mobility flag on every call,
  // whatever column it is given.
  o.rule = [](Element& e, const Binding&) {
    F_TRAB(e, 0);
    return std::string();
  };
  return o;
}

SectionScreen Declare() {
  const SectionFields f("A ");
  SectionScreen s;
  s.section = f.section();
  s.texts = "A ";
  s.groups = {
      {.fields = {f.FirstPart(8, 3, tax::text::A::kPayer.part),
                  f.CodePart(8, 37, tax::text::A::kMobility.part,
                             TextHelp("Desplazamiento laboral desempleados: [1] Sí", " 1")),
                  f.CodePart(8, 46, tax::text::A::kKind.part,
                             TextHelp("[1] Pensión Lab./[2] P.Compensa./[3] Alimentos Padres "
                                      "/[4] Otros no Activos",
                                      " 1234")),
                  f.Column(8, 51, c::kCashWithholding, Recomputed(c::kCashWithholding)),
                  f.Column(8, 67, c::kCashRemuneration, Recomputed(c::kCashRemuneration))}},
      {.fields = {f.Part(10, 6, tax::text::A::kSecondDescription.part, TextHelp("")),
                  f.Column(10, 27, c::kInKindValue, Recomputed(c::kInKindValue)),
                  f.Column(10, 39, c::kInKindPaymentOnAccount,
                           Recomputed(c::kInKindPaymentOnAccount)),
                  f.Column(10, 51, c::kPaymentsPassedOn, Recomputed(c::kPaymentsPassedOn)),
                  f.Column(10, 67, c::kInKindCounted, Recomputed(c::kInKindCounted))}},
      {.fields = {f.Column(11, 67, c::kEmployerPlanContributions,
                           Recomputed(c::kEmployerPlanContributions)),
                  f.Column(12, 67, c::kEmployerDependencyInsurance,
                           Recomputed(c::kEmployerDependencyInsurance)),
                  f.Column(13, 67, c::kIncomeAfterDependency,
                           Recomputed(c::kIncomeAfterDependency)),
                  f.Column(14, 30, c::kReducibleIncome, Recomputed(c::kReducibleIncome)),
                  f.Column(14, 55, c::kReductionPercent, Recomputed(c::kReductionPercent)),
                  f.Column(14, 67, c::kReduction, Recomputed(c::kReduction))}},
      {.fields = {f.Column(16, 55, c::kSocialSecurity, Recomputed(c::kSocialSecurity)),
                  f.Column(17, 55, c::kOtherContributions, Recomputed(c::kOtherContributions)),
                  f.Column(18, 55, c::kProfessionalDues,
                           Recomputed(c::kProfessionalDues, tax::law::kProfessionalDuesCap,
                                      Cp850("Cuotas a colegios: máximo 500,00"))),
                  f.Column(19, 55, c::kLegalDefence,
                           Recomputed(c::kLegalDefence, tax::law::kLegalDefenceCap,
                                      Cp850("Defensa jurídica: máximo 300,00")))}},
  };
  // Shows the two stored derived columns and the tax engine's income, expenses and net for the
  // element.
  s.figures = [](console::Ui& ui, const Element& e) {
    const WorkFigures w = WorkIncomeFigures(e);
    ui.Say(10, 67, Amount(e.Col(c::kInKindCounted)));
    ui.Say(14, 67, Amount(e.Col(c::kReduction)));
    ui.Say(15, 67, Amount(w.income));
    ui.Say(20, 67, Amount(w.expenses));
    ui.Say(21, 67, Amount(w.net));
  };
  // In the totals of all payers, the summed professional dues and legal defence are capped again,
  // because each element is checked against the cap on its own: two payers of 300 in dues sum 600,
  // and the total is stored as the cap.
  s.summary_totals = [](Element& totals) {
    totals.Col(c::kProfessionalDues) =
        std::min(totals.Col(c::kProfessionalDues), tax::law::kProfessionalDuesCap);
    totals.Col(c::kLegalDefence) =
        std::min(totals.Col(c::kLegalDefence), tax::law::kLegalDefenceCap);
  };
  // The reduction percent is a rate, so it is left out of the summed totals.
  s.not_summed = {c::kReductionPercent};
  return s;
}

}  // namespace

// The mobility column is 1 when the mobility part is exactly "1", and 0 otherwise.
void F_TRAB(Element& e, int left) {
  e.Col(c::kGeographicMobility) = e.Part(tax::text::A::kMobility.part) == "1" ? 1 : 0;
  // In kind counted is value plus payment on account less payments passed on, worked out only when
  // one of those three was left: 1000 + 190 - 0 gives 1190.00.
  if (left == c::kInKindValue || left == c::kInKindPaymentOnAccount || left == c::kPaymentsPassedOn)
    e.Col(c::kInKindCounted) = Round2(e.Col(c::kInKindValue) + e.Col(c::kInKindPaymentOnAccount) -
                                      e.Col(c::kPaymentsPassedOn));
  // The reduction is income times percent over 100, worked out only when one of its two inputs was
  // left: 2000 at 30 gives 600.00.
  if (left == c::kReducibleIncome || left == c::kReductionPercent)
    e.Col(c::kReduction) = Round2(e.Col(c::kReducibleIncome) * e.Col(c::kReductionPercent) / 100);
}

// Only the income is rounded here; expenses and net are the engine's values as they come.
WorkFigures WorkIncomeFigures(const Element& e) {
  return {Round2(tax::WorkIncome(e)), tax::WorkExpenses(e), tax::WorkNet(e)};
}

// Built once, on the first call, as a function-local static.
const SectionScreen& DATOSA() {
  static const SectionScreen screen = Declare();
  return screen;
}

}  // namespace libratex::entry
