// Movable-capital income: "C1" (savings base, income lines 1-9) and "C2"
// (general base, lines 1-5), one element per account, security or
// contract.  Each income line pairs a withholding with the income it was
// withheld from; Ins on a withholding works it out from the income.  The
// element can be a wealth item too.
#include <functional>
#include <string>
#include <vector>

#include "base/money.h"
#include "console/cp850.h"
#include "console/fields.h"
#include "console/helpers.h"
#include "console/keys.h"
#include "entry/capital_fields.h"
#include "entry/capital_income.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

namespace c1 = tax::col::C1;
namespace c2 = tax::col::C2;
using capital::NotNegative;
using capital::Shown;
using console::Binding;
using console::Cp850;
using console::Ui;

// A column the sections do not name (always 0) that the figures still
// subtract with the expenses, as the stored elements may carry it.
constexpr int kFurtherExpenses = 24;

// Where a section shows its four figures.
struct Places {
  int withholdings_row, less_expenses_row, net_row;
};
constexpr Places kPlacesC1{16, 19, 21};
constexpr Places kPlacesC2{12, 15, 17};

void ShowCapitalFigures(Ui& ui, const Element& e, bool savings) {
  const CapitalFigures f = savings ? SavingsCapitalFigures(e) : GeneralCapitalFigures(e);
  const Places& at = savings ? kPlacesC1 : kPlacesC2;
  ui.Say(at.withholdings_row, 51, Shown(f.withholdings));
  ui.Say(at.withholdings_row, 67, Shown(f.income));
  ui.Say(at.less_expenses_row, 67, Shown(f.less_expenses));
  ui.Say(at.net_row, 67, Shown(f.net));
}

// F_CALCUMOB on withholding column `k`: the income of its line typed in a
// window, and the withholding at the rate.
void F_CALCUMOB(Ui& ui, Element& e, int k, int row, bool savings) {
  console::ActiveField* target = ui.Active();
  ui.ReleaseKey(console::key::kIns);
  ui.ReleaseKey('+');
  const int income = k + 7;
  console::F_ABRECUAD(ui, 5, 63, 11, 79, " INGRESOS ");
  ui.Say(10, 70, "x19.0% =");
  console::Group g{
      .fields = {capital::WindowColumn(e, 8, 67, income, std::string(tax::picture::kAmount), {})}};
  const bool typed = capital::EditWindow(ui, g, "F_CALCUMOB");
  ui.Say(row, 67, Shown(e.Col(income)));
  if (typed) {
    const double withholding = CapitalWithholding(e.Col(income));
    e.Col(k) = withholding;
    if (target != nullptr) target->SetNumber(withholding);
  }
  ShowCapitalFigures(ui, e, savings);
  ui.SetKey('+', console::CalculaAction());
  ui.SetKey(console::key::kIns,
            [&e, k, row, savings](Ui& u, std::string_view, int, std::string_view) {
              F_CALCUMOB(u, e, k, row, savings);
            });
}

// A withholding in column k (1-7) on row `row`: Ins works it out from the
// income beside it.
ElementOptions Withholding(int k, int row, bool savings) {
  return {.calculator = true,
          .text = Cp850(" / (Insert) Cálculo 19% s/Ingreso"),
          .keys = {{console::key::kIns,
                    [k, row, savings](Ui& ui, Element& e) { F_CALCUMOB(ui, e, k, row, savings); }}},
          .check = NotNegative()};
}

// A column with the withholding help but no line of its own to work out
// (an income, or a withholding of lines 8 and 9): no help line; "+" opens
// the calculator, Ins only redraws the figures.
ElementOptions Redrawn(bool savings, bool negative_allowed) {
  ElementOptions o{.help = console::kHelpNone,
                   .keys = {{'+', [](Ui& ui, Element&) { console::F_CALCULA(ui); }},
                            {console::key::kIns, [savings](Ui& ui, Element& e) {
                               ShowCapitalFigures(ui, e, savings);
                             }}}};
  if (!negative_allowed) o.check = NotNegative();
  return o;
}

ElementOptions Typed(std::string help = {}, bool negative_allowed = false) {
  ElementOptions o{.calculator = true, .text = Cp850(help)};
  if (!negative_allowed) o.check = NotNegative();
  return o;
}

// An income line: a yield can be negative (a loss on a financial asset).
ElementOptions Income() { return Typed({}, true); }

SectionScreen Declare(std::string_view code) {
  const bool savings = code == "C1";
  const SectionFields f(code);
  SectionScreen s;
  s.section = f.section();
  s.texts = s.section->code;
  s.asset_link = true;
  ElementGroup names{.fields = {f.FirstPart(5, 18)},
                     .active = [](const Element& e) { return Blank(e.MCLAVE); }};
  ElementGroup lines;
  ElementGroup last;
  if (savings) {
    lines.fields = {
        f.Column(7, 51, 1, Withholding(1, 7, true)),
        f.Column(7, 67, 8, Income()),
        f.Column(8, 39, c1::kUnpractisedWithholding,
                 Typed(" / Retenciones no practicadas deducibles")),
        f.Column(8, 51, c1::kBorneWithholding, Typed(" / Retenciones efectivamente soportadas")),
        f.Column(8, 67, 10, Income()),
        f.Column(9, 51, 2, Withholding(2, 9, true)),
        f.Column(9, 67, 9, Redrawn(true, true)),
        f.Column(10, 51, 4, Withholding(4, 10, true)),
        f.Column(10, 67, 11, Income()),
        f.Column(11, 51, 5, Withholding(5, 11, true)),
        f.Column(11, 67, 12, Income()),
        f.Column(12, 27, c1::kTransitionalCapitalEarlier,
                 Typed(" / 2015/2016: Capitales con reducción Disp.Trans.4")),
        f.Column(12, 39, c1::kTransitionalCapital,
                 Typed(" / 2017: Capitales con reducción Disp.Trans.4")),
        f.Column(12, 51, 6, Withholding(6, 12, true)),
        f.Column(12, 67, 13, Income()),
        f.Column(13, 51, 7, Withholding(7, 13, true)),
        f.Column(13, 67, 14, Income()),
        f.Column(14, 51, c1::kLine8Withholding, Redrawn(true, false)),
        f.Column(14, 67, c1::kLine8Income, Income()),
        f.Column(15, 51, c1::kLine9Withholding, Typed()),
        f.Column(15, 67, c1::kLine9Income, Income()),
    };
    last.fields = {f.Column(18, 67, c1::kExpenses, Typed()),
                   f.Column(20, 67, c1::kReductions, Typed())};
  } else {
    for (int k = c2::kWithholdingFirst; k <= c2::kWithholdingLast; ++k) {
      lines.fields.push_back(f.Column(k + 6, 51, k, Withholding(k, k + 6, false)));
      lines.fields.push_back(f.Column(k + 6, 67, k + 7, Income()));
    }
    last.fields = {f.Column(13, 67, c2::kExpenses, Typed()),
                   f.Column(16, 67, c2::kReductions, Typed())};
  }
  s.groups = {names, lines, last};
  s.figures = [savings](Ui& ui, const Element& e) { ShowCapitalFigures(ui, e, savings); };
  if (!savings) {
    // The summary shows the expenses' total a row below their field.
    s.not_summed = {c2::kExpenses};
    s.summary_figures = [](Ui& ui, const Element& totals) {
      ui.Say(14, 67, Shown(totals.Col(c2::kExpenses)));
      ShowCapitalFigures(ui, totals, false);
    };
  }
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

CapitalFigures Figures(double withholdings, double income, const Element& e, int expenses,
                       int reductions) {
  CapitalFigures f{withholdings, income, 0, 0};
  f.less_expenses = Round2(income - (e.Col(expenses) + e.Col(kFurtherExpenses)));
  f.net = Round2(f.less_expenses - e.Col(reductions));
  return f;
}

}  // namespace

double CapitalWithholding(double income) { return Round2(income * kCapitalWithholdingRate); }

// The income and withholdings are the tax engine's own sums.
CapitalFigures SavingsCapitalFigures(const Element& e) {
  return Figures(Round2(tax::SavingsCapitalWithholdings(e)), Round2(tax::SavingsCapitalGross(e)), e,
                 c1::kExpenses, c1::kReductions);
}

CapitalFigures GeneralCapitalFigures(const Element& e) {
  double withholdings = 0;
  for (int k = c2::kWithholdingFirst; k <= c2::kWithholdingLast; ++k) withholdings += e.Col(k);
  return Figures(Round2(withholdings), Round2(tax::GeneralCapitalGross(e)), e, c2::kExpenses,
                 c2::kReductions);
}

const SectionScreen& DATOSC1() {
  static const SectionScreen screen = Declare("C1");
  return screen;
}

const SectionScreen& DATOSC2() {
  static const SectionScreen screen = Declare("C2");
  return screen;
}

}  // namespace libratex::entry
