// Real-estate income ("B "): one element per property, with the imputed
// income of a property at the owner's disposal, the rental income and its
// expenses (interest and upkeep with the four previous years still pending,
// and the other expenses, each in a window of its own), the reductions and
// the minimum computable income.  The element can be a wealth item too.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "base/text.h"
#include "console/cp850.h"
#include "console/fields.h"
#include "console/helpers.h"
#include "console/keys.h"
#include "entry/capital_fields.h"
#include "entry/capital_income.h"
#include "entry/checks.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

namespace c = tax::col::B;
using capital::NotNegative;
using capital::Shown;
using capital::Within;
using console::Binding;
using console::Cp850;
using console::Ui;

// Part 3 of the text: the mark of a property entered here.
constexpr int kMarkPart = 3;
// Parts of the element text, numbered from 1. kLeftNothing is passed to F_INMO2 when no typed
// column is being left, so the irregular reduction is not recomputed.
constexpr int kReferencePart = 1;
constexpr int kDescriptionPart = 2;
constexpr int kOtherPartyPart = 4;
constexpr int kLeftNothing = 0;

// How much of the other party's number the text keeps.
int OtherPartyWidth() {
  // Width of part 4 in the text layout of section "B ", or 0 when the layout has no such part,
  // which gives F_VALINM4 an empty picture.
  for (const tax::TextPart& tp : tax::FindSection("B ")->text)
    if (tp.part == kOtherPartyPart) return tp.length;
  return 0;
}

// The windows of codes beside the code fields.
void CodeTable(Ui& ui, int top, const char* title, int first_row,
               std::initializer_list<const char*> lines) {
  // Opens a titled box from row `top`, column 46 down to the bottom right corner, then writes one
  // line per row from `first_row` at column 47.
  console::F_ABRECUAD(ui, top, 46, 24, 79, title);
  int row = first_row;
  for (const char* line : lines) ui.Say(row++, 47, Cp850(line));
}

// Code windows for the situation field (1-4), the use field (0-8) and the dwelling field (0-4).
// Their ranges match the Within checks given in Declare.
void F_WHENINM2(Ui& ui) {
  CodeTable(ui, 13, " CLAVES SITUACION REF.CAT. ", 17,
            {"[1] En España excepto [2]", "[2] En País Vasco o Navarra",
             "[3] Sin referencia catastral", "[4] Situado en el extranjero"});
}

void F_WHENINM1(Ui& ui) {
  CodeTable(ui, 12, " CLAVES DE USO ", 15,
            {"[0] Vivienda habitual", "[1] Arrendado", "[2] A disposición",
             "[3] Arrendado+A disposición", "[4] Arrendado+Afec.activ.econ.",
             "[5] A disposición+Afec.act.eco.", "[6] Afec.actividades económicas",
             "[7] Arrend.Entidad atrib.rentas", "[8] Viv.hijos/cónyuge separado"});
}

void F_WHENINM3(Ui& ui) {
  CodeTable(ui, 13, " CLAVES VIVIENDA HABITUAL ", 16,
            {"[0] No es vivienda habitual", "[1] Vivienda o garaje propiedad",
             "[2]     \"       \"    usufructo", "[3] Vivienda en arrendamiento",
             "[4] Otras situaciones"});
}

// Use codes 7 and 8 ask for another party's tax number (entity or former spouse), and so does
// dwelling code 3 (landlord).
bool OtherPartyOfUse(const Element& e) { return e.Col(c::kUse) == 7 || e.Col(c::kUse) == 8; }
bool OtherPartyOfDwelling(const Element& e) { return e.Col(c::kDwelling) == 3; }

// The other party's tax number beside the code that asks for it.
void ShowOtherParty(Ui& ui, const Element& e) {
  // Both rows are cleared first so that a number shown for another element does not stay behind.
  // When both codes ask, only the use row shows it.
  const std::string nif = "NIF: " + e.Part(kOtherPartyPart);
  ui.Clear(9, 63, 9, 78);
  ui.Clear(10, 63, 10, 78);
  if (Blank(e.Part(kOtherPartyPart))) return;
  if (OtherPartyOfUse(e))
    ui.Say(9, 63, nif);
  else if (OtherPartyOfDwelling(e))
    ui.Say(10, 63, nif);
}

// F_VALINM4: the tax number of the entity or former spouse (after the use
// code, `which` 1) or of the landlord (after the dwelling code, 2).
void F_VALINM4(Ui& ui, Element& e, int which) {
  // Row 9 belongs to the use code and row 10 to the dwelling code. When the code does not ask for
  // a number, only that row is cleared.
  const int row = which == 1 ? 9 : 10;
  const bool asked = which == 1 ? OtherPartyOfUse(e) : OtherPartyOfDwelling(e);
  if (!asked) {
    ui.Clear(row, 63, row, 78);
    return;
  }
  // The dwelling code gives the landlord; otherwise use 7 gives the entity and use 8 the former
  // spouse.
  const char* title = which == 2            ? " NIF ARRENDADOR "
                      : e.Col(c::kUse) == 7 ? " NIF ENTIDAD "
                                            : " NIF EXCONYUGE ";
  console::F_ABRECUAD(ui, 6, 61, 14, 79, title);
  ui.Say(9, 63, "NIF:");
  ui.Say(10, 63, "si es residente");
  // Text parts are numbered from 1 and A_TEXTOELE from 0, hence the -1. The picture has one
  // character per position the part keeps, and FitsPart checks the typed number against the same
  // width.
  Binding nif(e.A_TEXTOELE, kOtherPartyPart - 1, "A_TEXTOELE");
  console::FieldDecl d{9,
                       68,
                       nif,
                       std::string(static_cast<std::size_t>(OtherPartyWidth()), '!'),
                       console::kHelpText,
                       Cp850("N.I.F. (en blanco si no es residente)")};
  d.valid = console::Checked(
      nif, capital::FitsPart(Nif(false), static_cast<std::size_t>(OtherPartyWidth())));
  console::Group g{.fields = {d}};
  capital::EditWindow(ui, g, "F_VALINM4");
  // Shown after the window however it ended, so the row holds the part as it now stands, even when
  // blank.
  ui.Say(row, 63, "NIF: " + e.Part(kOtherPartyPart));
}

// Declared ahead because both the Ins binding and F_CALCUINM itself refer to it.
void F_CALCUINM(Ui& ui, Element& e, int k);

// Ins on the imputed income and on the minimum computable income.
std::function<void(Ui&, Element&)> CalculaImputacion(int k) {
  // `k` is captured by value, so each field's Ins writes into that field's own column.
  return [k](Ui& ui, Element& e) { F_CALCUINM(ui, e, k); };
}

// F_CALCUINM: the imputation worked out from the value, its computable
// part, the days and the key, into column `k` (1 or 14).
void F_CALCUINM(Ui& ui, Element& e, int k) {
  // Keeps the field where Ins was pressed before the window's own fields become active, so the
  // result can be written into it. Ins and '+' are released while the window is open and bound
  // again at the end whatever the outcome: Ins back to this calculation and '+' to the calculator.
  console::ActiveField* target = ui.Active();
  ui.ReleaseKey(console::key::kIns);
  ui.ReleaseKey('+');
  console::F_ABRECUAD(ui, 3, 43, 17, 79, " CALCULO DE LA IMPUTACION ");
  ui.Say(6, 48, "Valor IPPF");
  ui.Say(7, 48, "Parte Computable          %");
  ui.Say(8, 48, Cp850("Días Computables"));
  ui.Say(9, 48, "Clave del Valor");
  ui.Say(10, 48, "Tabla de Claves");
  ui.Say(11, 45, Cp850("[0] Viv.habitual : Sin Imputación"));
  ui.Say(12, 45, "[1] Valor Catastral 1-1-94 x 2%");
  ui.Say(13, 45, "[2]\" Catast.revisado  x 1,1%");
  ui.Say(14, 45, "[3]\" Compra    x 0.50 x 1,1%");
  // The key is edited in a copy and stored in the element only when the window is accepted.
  double key = e.Col(c::kImputationKey);
  Binding value(e.MVALOR, "MVALOR");
  Binding part(e.A_ELEMENTO, c::kComputablePercent - 1, "A_ELEMENTO");
  Binding days(e.A_ELEMENTO, c::kDays - 1, "A_ELEMENTO");
  Binding which(key, "MCLAVEINM");
  auto field = [](int row, Binding b, std::string picture, console::FieldRule rule) {
    console::FieldDecl d{row, 67, b, std::move(picture), console::kHelpAmount, ""};
    d.valid = console::Checked(b, std::move(rule));
    return d;
  };
  // The value must not be negative, the computable part lies in 0-100, the days in 0-365 and the
  // key in 0-3, matching the table drawn above.
  console::Group g{.fields = {
                       field(6, value, std::string(tax::picture::kAmount), NotNegative()),
                       field(7, part, "999.99", Within(0, 100, "Parte computable")),
                       field(8, days, "999", Within(0, 365, "Días")),
                       field(9, which, "9", Within(0, 3, "Clave")),
                   }};
  // On acceptance the result goes into the column and, when there was a field, into that field on
  // screen too, so the two agree.
  if (capital::EditWindow(ui, g, "F_CALCUINM")) {
    e.Col(c::kImputationKey) = key;
    const double result = ImputedIncome(e.MVALOR, e.Col(c::kComputablePercent), e.Col(c::kDays),
                                        static_cast<int>(key));
    if (target != nullptr) target->SetNumber(result);
    e.Col(k) = result;
  }
  ui.SetKey('+', console::CalculaAction());
  ui.SetKey(console::key::kIns,
            [&e, k](Ui& u, std::string_view, int, std::string_view) { F_CALCUINM(u, e, k); });
}

// Row 13 shows the pending sum, the year's interest and everything applied against the rent. Row
// 14 shows the year's interest carried forward. Row 16 shows the rent less applied interest and
// other expenses, before reductions. Row 21 shows imputed income plus net reduced rental.
void ShowFigures(Ui& ui, const Element& e) {
  ui.Say(13, 27, Shown(PendingInterest(e)));
  ui.Say(13, 44, Shown(e.Col(c::kInterestUpkeep)));
  ui.Say(13, 67, Shown(Round2(e.Col(c::kPendingApplied) + e.Col(c::kInterestUpkeepApplied))));
  ui.Say(14, 44, Shown(e.Col(c::kInterestUpkeepLeft)));
  ui.Say(15, 67, Shown(e.Col(c::kOtherExpenses)));
  ui.Say(16, 67,
         Shown(Round2(e.Col(c::kRentalGross) -
                      (e.Col(c::kPendingApplied) + e.Col(c::kInterestUpkeepApplied) +
                       e.Col(c::kOtherExpenses)))));
  ui.Say(18, 67, Shown(e.Col(c::kIrregularReduction)));
  ui.Say(19, 67, Shown(e.Col(c::kAdditionToMinimum)));
  ui.Say(20, 67, Shown(e.Col(c::kNetReducedRental)));
  ui.Say(21, 67, Shown(Round2(e.Col(c::kImputedIncome) + e.Col(c::kNetReducedRental))));
}

// F_GASTOIN1: interest and upkeep, the four previous years' first.
void F_GASTOIN1(Ui& ui, Element& e) {
  console::F_ABRECUAD(ui, 3, 43, 17, 79, " INTS. MAS CONSER. ");
  ui.Say(6, 48, "Pendientes 2013");
  ui.Say(7, 48, "    \"      2014");
  ui.Say(8, 48, "    \"      2015");
  ui.Say(9, 48, "    \"      2016");
  ui.Say(10, 48, "Suma pendientes");
  ui.Say(11, 48, "Ejercicio  2017");
  ui.Say(10, 67, Shown(PendingInterest(e)));
  console::Group g;
  // Rows 6 to 9 take the four pending columns in order, and row 11 takes the year's interest.
  for (int k = c::kPendingFirst; k <= c::kPendingLast; ++k)
    g.fields.push_back(capital::WindowColumn(e, 6 + k - c::kPendingFirst, 67, k));
  g.fields.push_back(capital::WindowColumn(e, 11, 67, c::kInterestUpkeep));
  // Each check of the window refreshes the pending sum and stores it, uncapped, in
  // kPendingApplied; F_INMO2 then caps it at the gross rent.
  capital::EditWindow(ui, g, "F_GASTOIN1", [&e](Ui& u) {
    e.Col(c::kPendingApplied) = PendingInterest(e);
    u.Say(10, 67, Shown(PendingInterest(e)));
    return true;
  });
  // Runs whatever way the window ended, with no column left, so a typed irregular reduction is
  // kept.
  F_INMO2(e, kLeftNothing);
}

// F_GASTOIN2: the other expenses by kind.
void F_GASTOIN2(Ui& ui, Element& e) {
  console::F_ABRECUAD(ui, 3, 43, 17, 79, " CALCULO DE GASTOS ");
  const char* labels[] = {"Tributos",        "Cobros dudosos", "Servicios",  "Amortiz.Inmueb.",
                          "Amortiz.Muebles", "Otros gastos",   "Suma gastos"};
  // One label per expense column from row 6; the last label is the sum, shown on row 12.
  for (int i = 0; i < 7; ++i) ui.Say(6 + i, 48, labels[i]);
  auto sum = [](const Element& x) {
    double s = 0;
    for (int k = c::kExpenseFirst; k <= c::kExpenseLast; ++k) s += x.Col(k);
    return Round2(s);
  };
  ui.Say(12, 67, Shown(sum(e)));
  console::Group g;
  for (int k = c::kExpenseFirst; k <= c::kExpenseLast; ++k)
    g.fields.push_back(capital::WindowColumn(e, 6 + k - c::kExpenseFirst, 67, k));
  // On each check the rounded sum becomes kOtherExpenses, which F_INMO2 then deducts.
  capital::EditWindow(ui, g, "F_GASTOIN2", [&e, sum](Ui& u) {
    e.Col(c::kOtherExpenses) = sum(e);
    u.Say(12, 67, Shown(e.Col(c::kOtherExpenses)));
    return true;
  });
  F_INMO2(e, kLeftNothing);
}

// A typed amount of the screen: never negative, F_INMO2 on leaving it.
ElementOptions Amount(int k, std::string help = {}) {
  // The rule runs F_INMO2 with the column being left. Leaving the irregular income column
  // recomputes its 30% reduction; leaving any other amount just refreshes the derived columns.
  return {.calculator = true,
          .text = Cp850(help),
          .check = NotNegative(),
          .rule = [k](Element& e, const Binding&) {
            F_INMO2(e, k);
            return std::string();
          }};
}

// A code field with text help, the optional window of codes beside it and a range check from low
// to high.
ElementOptions Code(std::string help, int low, int high, std::string what,
                    std::function<void(Ui&)> window = {}) {
  return {.help = console::kHelpText,
          .text = Cp850(help),
          .window = std::move(window),
          .check = Within(low, high, std::move(what))};
}

// An amount that also calculates the imputation into its own column on Ins, as its help text tells
// the user.
ElementOptions Imputation(int k) {
  ElementOptions o = Amount(k, " / (Insert) Cálculo Imputación");
  o.keys = {{console::key::kIns, CalculaImputacion(k)}};
  return o;
}

SectionScreen Declare() {
  const SectionFields f("B ");
  SectionScreen s;
  s.section = f.section();
  s.texts = "B ";
  s.asset_link = true;
  // The element can be tied to a wealth item through MCLAVE. Groups marked `unlinked` are offered
  // only while that key is blank; a tied element gets its nature from the item in the shares
  // group.
  auto unlinked = [](const Element& e) { return Blank(e.MCLAVE); };

  ElementGroup names{
      .fields = {f.FirstPart(5, 18, kReferencePart, "Referencia catastral. En blanco anula"),
                 f.Part(5, 40, kDescriptionPart,
                        {.help = console::kHelpText,
                         .text = Cp850("Descripción/NI extranjero: Entidad/Arrendador")})},
      .active = unlinked,
      .after = [](Ui&, Element& e, console::GroupEdit) {
        // Runs whatever way the names group was left, so every element entered here carries the
        // mark.
        e.Part(kMarkPart) = "P ";
        return true;
      }};
  ElementGroup shares{.fields = {f.Column(7, 23, c::kOwnershipPercent,
                                          {.calculator = true,
                                           .text = " /[0.00] Sin propiedad",
                                           .check = Within(0, 100, "Porcentaje de propiedad")}),
                                 f.Column(7, 41, c::kUsufructPercent,
                                          {.calculator = true,
                                           .text = " /[0.00] Sin usufructo",
                                           .check = Within(0, 100, "Porcentaje de usufructo")}),
                                 f.Column(8, 56, c::kCadastralSituation,
                                          Code("Claves de Situación Catastral", 1, 4,
                                               "Situación catastral", F_WHENINM2))},
                      // A property that is a wealth item takes its nature from the item.
                      .after = [](Ui&, Element& e, console::GroupEdit) {
                        // An item key of "B " gives 2 (rustic); any other non-blank key gives 1
                        // (urban).
                        if (!Blank(e.MCLAVE)) e.Col(c::kNature) = e.MCLAVE == "B " ? 2 : 1;
                        return true;
                      }};
  ElementGroup nature{.fields = {f.Column(8, 77, c::kNature,
                                          Code("Naturaleza del Inmueble: [1] Urbana / [2] Rústica",
                                               1, 2, "Naturaleza"))},
                      .active = unlinked};
  ElementOptions use = Code("Claves de Uso", 0, 8, "Clave de uso", F_WHENINM1);
  // Accepting the use or dwelling code opens the NIF window when that code asks for a number, and
  // otherwise clears its row.
  use.accepted = [](Ui& ui, Element& e) { F_VALINM4(ui, e, 1); };
  ElementOptions dwelling =
      Code("Claves de Vivienda Habitual", 0, 4, "Clave de vivienda", F_WHENINM3);
  dwelling.accepted = [](Ui& ui, Element& e) { F_VALINM4(ui, e, 2); };
  ElementGroup uses{.fields = {f.Column(9, 56, c::kUse, std::move(use)),
                               f.Column(10, 56, c::kDwelling, std::move(dwelling)),
                               f.Column(11, 67, c::kImputedIncome, Imputation(c::kImputedIncome))}};
  ElementGroup rental{
      .fields = {f.Column(12, 51, c::kRentalWithholding, Amount(c::kRentalWithholding)),
                 f.Column(12, 67, c::kRentalGross, Amount(c::kRentalGross))},
      .after = [](Ui& ui, Element& e, console::GroupEdit how) {
        // Only an edited rental group opens the two expense windows, in order, and redraws the
        // figures. Any other outcome leaves the expenses as they are.
        if (how != console::GroupEdit::kEdited) return true;
        F_GASTOIN1(ui, e);
        F_GASTOIN2(ui, e);
        ShowFigures(ui, e);
        return true;
      }};
  ElementGroup reductions{
      .fields = {f.Column(17, 67, c::kDwellingLetReduction, Amount(c::kDwellingLetReduction)),
                 f.Column(18, 44, c::kIrregularIncome, Amount(c::kIrregularIncome)),
                 f.Column(18, 67, c::kIrregularReduction, Amount(c::kIrregularReduction)),
                 f.Column(19, 44, c::kMinimumIncome, Imputation(c::kMinimumIncome)),
                 f.Column(19, 67, c::kAdditionToMinimum, Amount(c::kAdditionToMinimum))}};
  s.groups = {names, shares, nature, uses, rental, reductions};
  // The element screen also shows the other party's number; the summary shows only the figures.
  s.figures = [](Ui& ui, const Element& e) {
    ShowFigures(ui, e);
    ShowOtherParty(ui, e);
  };
  s.summary_figures = ShowFigures;
  // Codes, percentages and the day count are left out of the summed columns.
  s.not_summed = {c::kImputationKey,  c::kDays,   c::kOwnershipPercent,   c::kUse,
                  c::kDwelling,       c::kNature, c::kCadastralSituation, c::kComputablePercent,
                  c::kUsufructPercent};
  s.join_rule = PropertyMarkNeedsReference;
  // A new element covers the whole year, with full ownership, a full computable part, situation 1
  // (in Spain) and urban nature.
  s.fresh = [](Element& e) {
    e.Col(c::kDays) = 365;
    e.Col(c::kOwnershipPercent) = 100;
    e.Col(c::kCadastralSituation) = 1;
    e.Col(c::kComputablePercent) = 100;
    e.Col(c::kNature) = 1;
  };
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

}  // namespace

// The yearly amount depends on the key: 2% of the computable part for key 1, 1.1% for key 2, and
// 1.1% of half of it for key 3. Key 0 or any other key gives nothing. The amount is then prorated
// by days over 365, rounding each step. Example: value 100000, part 50, 73 days, key 3:
// Round2(100000*50*0.50) = 2500000, times 0.011/100 = 275, times 73/365 = 55.
double ImputedIncome(double value, double percent, double days, int key) {
  double yearly = 0;
  switch (key) {
    case 1:
      yearly = Round2(value * percent * 0.02 / 100);
      break;
    case 2:
      yearly = Round2(value * percent * 0.011 / 100);
      break;
    case 3:
      yearly = Round2(Round2(value * percent * 0.50) * 0.011 / 100);
      break;
    default:
      return 0;
  }
  return Round2(yearly * days / 365);
}

// Rounded sum of the four pending years' columns.
double PendingInterest(const Element& e) {
  double s = 0;
  for (int k = c::kPendingFirst; k <= c::kPendingLast; ++k) s += e.Col(k);
  return Round2(s);
}

// Works the rental income down from the gross rent: pending interest, the year's interest, other
// expenses, reductions, then the minimum. Example: gross 10000, pending 3000, year's interest
// 9000, other expenses 500. Net is 7000, 7000 of interest is applied, 2000 is left over and net
// falls to -500. With a minimum of 1200 the addition is 1700 and the net reduced rental is 1200.
void F_INMO2(Element& e, int left) {
  double net = e.Col(c::kRentalGross);
  e.Col(c::kInterestUpkeepApplied) = e.Col(c::kInterestUpkeep);
  // What is pending from earlier years goes first; the year's own interest
  // only takes the room the rent leaves.
  if (e.Col(c::kPendingApplied) >= e.Col(c::kRentalGross)) {
    // Pending interest at or above the rent is capped at the rent, and nothing of the year's
    // interest is applied.
    e.Col(c::kPendingApplied) = e.Col(c::kRentalGross);
    net = 0;
    e.Col(c::kInterestUpkeepApplied) = 0;
  } else {
    net = Round2(net - e.Col(c::kPendingApplied));
    e.Col(c::kInterestUpkeepApplied) = std::min(e.Col(c::kInterestUpkeepApplied), net);
  }
  // The part of the year's interest not applied is what carries forward.
  e.Col(c::kInterestUpkeepLeft) =
      Round2(e.Col(c::kInterestUpkeep) - e.Col(c::kInterestUpkeepApplied));
  // Other expenses can take the net below zero; only the minimum below brings it back up.
  net = Round2(net - e.Col(c::kInterestUpkeepApplied) - e.Col(c::kOtherExpenses));
  // Only leaving the irregular income column recomputes the reduction as 30% of that income;
  // otherwise the typed reduction stands.
  if (left == c::kIrregularIncome)
    e.Col(c::kIrregularReduction) = Round2(e.Col(c::kIrregularIncome) * 0.30);
  net = Round2(net - e.Col(c::kDwellingLetReduction) - e.Col(c::kIrregularReduction));
  const double minimum = e.Col(c::kMinimumIncome);
  // A positive minimum above the net adds the difference, so the net reduced rental never falls
  // below that minimum.
  e.Col(c::kAdditionToMinimum) = minimum > 0 && minimum > net ? Round2(minimum - net) : 0;
  e.Col(c::kNetReducedRental) = Round2(net + e.Col(c::kAdditionToMinimum));
}

// Built on the first call and shared by every later call.
const SectionScreen& DATOSB() {
  static const SectionScreen screen = Declare();
  return screen;
}

}  // namespace libratex::entry
