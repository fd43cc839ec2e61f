// Income that reaches the declarant through an entity: the member's share
// of an entity under the income-attribution regime (DATOSD6, "D6") and the
// imputed income of "E2" to "E5" (DATOSE).  Declarations on the element
// engine.
#include <string>
#include <vector>

#include "base/money.h"
#include "console/cp850.h"
#include "console/fields.h"
#include "console/helpers.h"
#include "console/picture.h"
#include "entry/checks.h"
#include "entry/elements.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

using console::Binding;
using console::Cp850;
using console::GroupEdit;
using console::Ui;
namespace c = tax::col::D6;

// Formats a number through the tax amount picture.
std::string Amount(double v) {
  return console::Picture(tax::picture::kAmount, console::ValueKind::kNumber).FormatNumber(v);
}

using Recompute = void (*)(Element&, int);
// Field options for a recomputing amount: the calculator is on, the suffix becomes the help text,
// and after a change the rule runs `recompute` with the field's column `k`. It returns an empty
// message, so the rule never refuses a value.
ElementOptions Recomputed(Recompute recompute, int k, std::string suffix = {}) {
  return {.calculator = true,
          .text = Cp850(suffix),
          .rule = [recompute, k](Element& e, const Binding&) {
            recompute(e, k);
            return std::string();
          }};
}

// Both recomputations run; each one returns early unless `left` is one of its inputs.
void D6Recompute(Element& e, int left) {
  F_ATRIB(e, left);
  F_ATRIB2(e, left);
}

double RealEstateReductions(const Element& e) {
  return Round2(e.Col(c::kRealEstateReduction1) + e.Col(c::kRealEstateReduction2));
}
double ActivityReductions(const Element& e) {
  double s = 0;
  // Sums the columns from kProvision to kActivityReductionLast, both ends included.
  for (int k = c::kProvision; k <= c::kActivityReductionLast; ++k) s += e.Col(k);
  return Round2(s);
}

// The window of the reductions of real-estate (1) or activity (2) income.
bool F_REDUATRI(Ui& ui, Element& e, int kind) {
  console::F_ABRECUAD(ui, 3, 43, 17, 79,
                      kind == 1 ? " REDUCCIONES C.INMOBILIARIO " : " REDUCCIONES A.ECONOMICAS ");
  struct Line {
    int col;
    const char* label;
  };
  const std::vector<Line> lines =
      kind == 1 ? std::vector<Line>{{c::kRealEstateReduction1, "Reducc.a.23.2 ."},
                                    {c::kRealEstateReduction2, "A.23.3 y DT 25."}}
                : std::vector<Line>{{31, "Prov.Gtos.Difi."},
                                    {32, "Reducc.a.32.1 "},
                                    {33, "Reducc.a.32.2.3"},
                                    {34, "Reducc.a.32.3 "}};
  // The sum row sits just below the last line: row 8 for kind 1 and row 10 for kind 2.
  const int sum_row = 6 + static_cast<int>(lines.size());
  auto sum = [&e, kind] { return kind == 1 ? RealEstateReductions(e) : ActivityReductions(e); };
  console::Group group;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = 6 + static_cast<int>(i);
    ui.Say(row, 48, lines[i].label);
    console::FieldDecl d{
        row,
        67,
        Binding(e.A_ELEMENTO, static_cast<std::size_t>(lines[i].col - 1), "A_ELEMENTO"),
        std::string(tax::picture::kAmount),
        console::kHelpAmount,
        ""};
    // `sum` is held by reference; it lives until EditGroup returns.
    d.valid = [&sum, sum_row](Ui& u) {
      u.Say(sum_row, 67, Amount(sum()));
      return true;
    };
    group.fields.push_back(std::move(d));
  }
  ui.Say(sum_row, 48, "Suma Reducciones");
  ui.Say(sum_row, 67, Amount(sum()));
  const bool edited = console::EditGroup(ui, group, "F_REDUATRI");
  // Esc closes the window only: the element stays in editing.
  ui.MPASA = console::Pass::kEdit;
  console::F_CIERCUAD(ui);
  F_ATRIB(e, kind == 1 ? c::kRealEstateExpenses : c::kActivityExpenses);
  return edited;
}

SectionScreen DeclareD6() {
  const SectionFields f("D6");
  const Recompute r = D6Recompute;
  SectionScreen s;
  s.section = f.section();
  s.texts = "D6";
  // Every D6 amount recomputes through D6Recompute with its own column as `left`.
  auto amount = [&f, r](int row, int col, int k, std::string suffix = {}) {
    return f.Column(row, col, k, Recomputed(r, k, std::move(suffix)));
  };
  ElementGroup first{
      .fields = {f.FirstPart(5, 15, 1, "Nombre Entidad/NI Extranjero. En blanco anula"),
                 f.Part(5, 43, 2,
                        {.help = console::kHelpText,
                         .text = Cp850("N.I.F. Entidad Nacional/Blanco Extranjero")}),
                 amount(5, 66, c::kParticipation), amount(7, 3, c::kWithholdings),
                 amount(7, 15, c::kInstalments), amount(8, 27, c::kCapitalGross),
                 amount(8, 39, c::kCapitalExpenses), amount(8, 51, c::kCapitalReductions),
                 amount(8, 67, c::kCapitalNet), amount(9, 67, c::kSavingsAmount6),
                 amount(10, 67, c::kSavingsAmount7), amount(11, 27, c::kRealEstateGross),
                 amount(11, 39, c::kRealEstateExpenses)}};
  // The real-estate reductions window opens only when this group was edited, not when it was
  // merely passed through.
  first.after = [](Ui& ui, Element& e, GroupEdit how) {
    if (how == GroupEdit::kEdited) F_REDUATRI(ui, e, 1);
    return true;
  };
  ElementGroup second{
      .fields = {amount(11, 67, c::kRealEstateNet),
                 f.CodePart(12, 24, 3,
                            {.help = console::kHelpText,
                             .text = Cp850("[+] Criterio de imputación cobros y pagos"),
                             .check = OneOf(" +")}),
                 amount(12, 27, c::kActivityGross), amount(12, 39, c::kActivityExpenses)}};
  // The same rule for the activity reductions after the second group.
  second.after = [](Ui& ui, Element& e, GroupEdit how) {
    if (how == GroupEdit::kEdited) F_REDUATRI(ui, e, 2);
    return true;
  };
  s.groups = {
      std::move(first),
      std::move(second),
      {.fields =
           {amount(12, 67, c::kActivityNet), amount(13, 67, c::kGeneralGains),
            amount(14, 67, c::kGeneralLosses), amount(15, 51, c::kGain, ". Ganancia patrimonial"),
            amount(16, 27, c::kExemptUrban, ". Ganancias exentas 50% inmuebles urbanos"),
            amount(16, 51, c::kExemptNewEntity, ". Ganancias exentas Reinv.Entid.Nueva Creación"),
            amount(17, 27, c::kLifeAnnuityValue, ". Valor trans.destinado renta vitalicia"),
            amount(17, 51, c::kExemptLifeAnnuity, ". Ganancias exentas reinver.renta vitalicia"),
            amount(18, 27, c::kTransitionalValue, ". Valor trans.aplicable D.T.9"),
            amount(18, 51, c::kTransitionalReduction, ". Reducción aplicada D.T.9"),
            amount(19, 27, c::kReducibleGain, ". Ganancia reducible D.T.9"),
            amount(19, 51, c::kReducedGain, ". Ganancia reducida no exenta"),
            amount(20, 67, c::kSavingsGains, ". Ganancia no exenta imputable a 2017"),
            amount(21, 67, c::kSavingsLosses, ". Pérdidas atribuidas por la entidad")}},
  };
  // The two reduction sums are only shown here; they are recomputed from their columns on each
  // display.
  s.figures = [](Ui& ui, const Element& e) {
    ui.Say(11, 51, Amount(RealEstateReductions(e)));
    ui.Say(12, 51, Amount(ActivityReductions(e)));
  };
  // The participation column is listed in not_summed.
  s.not_summed = {c::kParticipation};
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

// ---------------------------------------------------------------------------
// E2 to E5.

void E2Recompute(Element& e, int) { F_E3(e, 1); }
void E3Recompute(Element& e, int) { F_E3(e, 2); }
// Leaving the kImputed column itself recomputes nothing; leaving any other column recomputes
// column 3.
void E5Recompute(Element& e, int left) {
  if (left != tax::col::E5::kImputed) F_E3(e, 3);
}
void NoRecompute(Element&, int) {}

SectionScreen DeclareE(std::string_view code) {
  const SectionFields f(code);
  SectionScreen s;
  s.section = f.section();
  s.texts = code;
  // E4 gets NoRecompute, and so does any other code not named here.
  const Recompute r = code == "E2"   ? E2Recompute
                      : code == "E3" ? E3Recompute
                      : code == "E5" ? E5Recompute
                                     : NoRecompute;
  auto amount = [&f, r](int row, int k, std::string suffix = {}) {
    return f.Column(row, 67, k, Recomputed(r, k, std::move(suffix)));
  };
  // E4 has its own two groups and no wealth key; every other code starts with the name group and
  // sets asset_link.
  if (code == "E4") {
    s.groups = {
        {.fields = {f.FirstPart(5, 15, 1, "En blanco anula. Identidad Cesionario")}},
        {.fields = {f.Part(7, 15, 2,
                           {.help = console::kHelpText, .text = Cp850("Identidad Empleador")}),
                    amount(10, 1), amount(11, 2), amount(12, 3)}},
    };
  } else {
    ElementGroup name{.fields = {f.FirstPart(5, 15, 1, "En blanco anula. Razón social")}};
    if (code == "E2")
      name.fields.push_back(
          f.Part(5, 61, 2, {.help = console::kHelpText, .text = Cp850("N.I.F.")}));
    s.groups.push_back(std::move(name));
    s.asset_link = true;
  }
  if (code == "E2") {
    namespace e2 = tax::col::E2;
    // The imputation criterion accepts only 1 or 2.
    ElementOptions criterion{.help = console::kHelpText,
                             .text = Cp850("[1] Aprobación cuentas /[2] Cierre ejercicio"),
                             .check = [](const Binding& v) {
                               return v.Number() == 1 || v.Number() == 2
                                          ? std::string()
                                          : Cp850("Criterio de imputación: 1 ó 2");
                             }};
    const std::string note = ". Ver nota (*) a pie de pantalla";
    s.groups.push_back(
        {.fields = {f.Column(7, 60, e2::kCriterion, criterion), amount(8, e2::kIncome)}});
    s.groups.push_back({.fields = {amount(10, 2, note), amount(11, 3, note), amount(12, 4, note),
                                   amount(13, 5, note)}});
    s.groups.push_back(
        {.fields = {amount(15, e2::kWithholdings, ". Importe antes de aplicar los límites")}});
    // The criterion column is listed in not_summed.
    s.not_summed = {e2::kCriterion};
  } else if (code == "E3") {
    s.groups.push_back({.fields = {amount(9, 1), amount(10, 2)}});
  } else if (code == "E5") {
    s.groups.push_back({.fields = {amount(9, 1), amount(10, 2), amount(11, 3)}});
  }
  if (code == "E3")
    s.figures = [](Ui& ui, const Element& e) {
      ui.Say(11, 67, Amount(e.Col(tax::col::E3::kImputed)));
    };
  // Opening an E2 or E3 element fills its derived columns at once; E5 is recomputed only when its
  // fields are left.
  s.open = [r](Program&, Element& e) {
    if (r == E2Recompute || r == E3Recompute) r(e, 0);
  };
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

}  // namespace

// Recomputes only the nets that have `left` among their inputs; e.g. gross 1000, expenses 200 and
// reductions 50 give 750.
void F_ATRIB(Element& e, int left) {
  if (left == c::kCapitalGross || left == c::kCapitalExpenses || left == c::kCapitalReductions)
    e.Col(c::kCapitalNet) =
        Round2(e.Col(c::kCapitalGross) - e.Col(c::kCapitalExpenses) - e.Col(c::kCapitalReductions));
  if (left == c::kRealEstateGross || left == c::kRealEstateExpenses)
    e.Col(c::kRealEstateNet) = Round2(e.Col(c::kRealEstateGross) - e.Col(c::kRealEstateExpenses) -
                                      RealEstateReductions(e));
  if (left == c::kActivityGross || left == c::kActivityExpenses)
    e.Col(c::kActivityNet) =
        Round2(e.Col(c::kActivityGross) - e.Col(c::kActivityExpenses) - ActivityReductions(e));
}

void F_ATRIB2(Element& e, int left) {
  const int gains[] = {c::kGain,
                       c::kExemptUrban,
                       c::kExemptNewEntity,
                       c::kExemptLifeAnnuity,
                       c::kTransitionalReduction,
                       c::kReducedGain};
  bool any = false;
  // Nothing is done unless `left` is one of the gain columns.
  for (int k : gains) any = any || k == left;
  if (!any) return;
  // A reduced gain typed by hand is kept; otherwise it is recomputed, e.g. gain 1000 with 500
  // exempt urban and the rest 0 gives 500. The savings gain always copies it.
  if (left != c::kReducedGain)
    e.Col(c::kReducedGain) =
        Round2(e.Col(c::kGain) - e.Col(c::kExemptUrban) - e.Col(c::kExemptLifeAnnuity) -
               e.Col(c::kExemptNewEntity) - e.Col(c::kTransitionalReduction));
  e.Col(c::kSavingsGains) = e.Col(c::kReducedGain);
}

// Kind 1 (E2) sets the fixed 4 and sums columns 7 and 8. Kinds 2 and 3 set column 3 to column 1
// minus column 2, and kind 3 then raises it to at least 15% of column 2; e.g. 50 and 80 give -30,
// raised to 12.
void F_E3(Element& e, int kind) {
  if (kind == 1) {
    e.Col(tax::col::E2::kAlwaysFour) = 4;
    e.Col(tax::col::E2::kWithholdingsTotal) = Round2(e.Col(7) + e.Col(8));
    return;
  }
  e.Col(3) = Round2(e.Col(1) - e.Col(2));
  if (kind == 3) {
    const double floor = Round2(e.Col(2) * 0.15);
    if (e.Col(3) < floor) e.Col(3) = floor;
  }
}

const SectionScreen& DATOSD6() {
  // Built once, on the first call.
  static const SectionScreen screen = DeclareD6();
  return screen;
}

const SectionScreen& DATOSE(std::string_view code) {
  // All four screens are built on the first call; any code not named below gets E2.
  static const SectionScreen e2 = DeclareE("E2");
  static const SectionScreen e3 = DeclareE("E3");
  static const SectionScreen e4 = DeclareE("E4");
  static const SectionScreen e5 = DeclareE("E5");
  if (code == "E3") return e3;
  if (code == "E4") return e4;
  if (code == "E5") return e5;
  return e2;
}

}  // namespace libratex::entry
