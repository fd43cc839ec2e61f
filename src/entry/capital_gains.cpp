// Capital gains and losses, one screen for four sections: "F2" gains not
// from transfers, "F3" transfers of assets (the gain or loss, and for assets
// held since before 31-12-1994 the transitional reduction of the part
// generated up to 19-01-2006), "F4" and "F5" grids of amounts carried to
// the return as typed.  What the return integrates is stored in the
// element's columns, so that the accumulation only adds them.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "base/date.h"
#include "base/money.h"
#include "base/tax_year.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/fields.h"
#include "console/helpers.h"
#include "entry/capital_fields.h"
#include "entry/capital_income.h"
#include "entry/checks.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

namespace c = tax::col::F3;
namespace c2 = tax::col::F2;
using capital::NotNegative;
using capital::Shown;
using console::Binding;
using console::Cp850;
using console::Ui;

// Indices of the element's text parts: part 2 holds the asset type code and part 3 the
// deferred-operation flag.
constexpr int kTypePart = 2;
constexpr int kDeferredPart = 3;
// DateColumn refuses any transfer day past this one.
constexpr int kLastDayOfTheYear = 364;  // 31-12-2017 as an element day

// One entry per accepted type code, in the order F_MOSTBIEN lists them.
struct AssetType {
  char code;
  const char* line;   // in the list window
  const char* label;  // beside the field, "" for none
};
constexpr AssetType kAssetTypes[] = {
    {'0', "0 Acc./Part.negociadas en Bolsa", "ACC.EN BOLSA"},
    {'1', "1 Inmuebles afectos A.E.", "INM.AFECTOS "},
    {'2', "2 Otros bienes afectos", "OTROS AFECTO"},
    {'3', "3 Inmuebles no afectos", "INM.NO AFECT"},
    {'4', "4 Inmuebles de Entidades", "INM.ENTIDADE"},
    {'5', "5 Acc. no cotizadas", "ACC.NO COTIZ"},
    {'6', "6 Acc.cotiz.fuera Bolsa", "ACC.NO BOLSA"},
    {'7', "7 Otros elementos", "OTROS ELEMEN"},
    {'8', "8 Socie./Fondo Inversión", "SOC/FON.INVE"},
    {'9', "9 Intereses indemnizatorios", "INTER.INDEMN"},
    {'D', "D Derechos de suscripción", ""},
};

// Indexed by the situation value minus one, so value 1 is the first entry.
struct Situation {
  const char* line;
  const char* label;
};
constexpr Situation kSituations[] = {
    {"[1] En España excepto [2]", "EN ESPAÑA"},
    {"[2] En País Vasco o Navarra", "P.VAS/NAV"},
    {"[3] Sin referencia catastral", "SIN REFER"},
    {"[4] Situado en el extranjero", "EN EXTRAN"},
};

// A blank type gives a space, which matches no entry of kAssetTypes, so it shows no label and is
// not real estate.
char TypeOf(const Element& e) {
  const std::string& t = e.Part(kTypePart);
  return t.empty() ? ' ' : t[0];
}

// Only these two types ask for a situation in F_VARIBIEN.
bool IsRealEstate(char type) { return type == '1' || type == '3'; }

// Asset types whose part up to 19-01-2006 is measured by their value for
// the 2005 wealth tax (listed shares, funds).
bool ValuedIn2005(char type) { return type == '0' || type == '6' || type == '8'; }

// The labels of the type, its situation and the deferred operation.
void ShowLabels(Ui& ui, const Element& e) {
  // The label area is cleared first, so a changed or blanked type leaves no stale text.
  const char type = TypeOf(e);
  ui.Clear(5, 57, 5, 78);
  for (const AssetType& t : kAssetTypes)
    if (t.code == type) ui.Say(5, 57, t.label);
  const double situation = e.Col(c::kSituation);
  // The range check also keeps the index into kSituations within its four entries.
  if (IsRealEstate(type) && situation >= 1 && situation <= 4)
    ui.Say(5, 70, Cp850(kSituations[static_cast<int>(situation) - 1].label));
  ui.Clear(6, 57, 6, 68);
  if (e.Part(kDeferredPart) == "+") ui.Say(6, 57, "OPE.APLAZADA");
}

// Picks one of three layouts. F_INCRE zeroes either the loss or the gain, so at most one of the
// two branches with figures applies.
void ShowF3(Ui& ui, const Element& e) {
  ShowLabels(ui, e);
  const bool loss = e.Col(c::kLoss) > 0;
  const bool gain = e.Col(c::kGain) > 0;
  if (!loss && !gain) {
    ui.Clear(15, 36, 16, 46);
    ui.Clear(18, 36, 19, 46);
    ui.Clear(11, 67, 21, 78);
  } else if (loss) {
    ui.Clear(14, 36, 16, 46);
    ui.Clear(18, 36, 19, 46);
    ui.Clear(13, 67, 21, 78);
    ui.Say(11, 67, Shown(e.Col(c::kLoss)));
    ui.Say(12, 67, Shown(e.Col(c::kLossIntegrated)));
  } else {
    ui.Clear(11, 67, 12, 78);
    ui.Say(13, 67, Shown(e.Col(c::kGain)));
    ui.Say(17, 67, Shown(e.Col(c::kGainLessExempt)));
    ui.Say(18, 36, Shown(e.Col(c::kTransitionalPart)));
    ui.Say(18, 67, Shown(e.Col(c::kTransitionalReduction)));
    ui.Say(20, 67, Shown(e.Col(c::kGainReduced)));
    ui.Say(21, 67, Shown(e.Col(c::kGainIntegrated)));
  }
  // Years held are shown in every layout, with the years picture instead of the amount one.
  ui.Say(8, 75, Shown(e.Col(c::kYearsHeld), tax::picture::kYears));
}

// The summary: the totals of the figures the fields do not show.
void ShowF3Totals(Ui& ui, const Element& totals) {
  // Only these four figures are summed. Columns listed in not_summed, such as the transitional
  // part, have no total.
  ui.Say(11, 67, Shown(totals.Col(c::kLoss)));
  ui.Say(13, 67, Shown(totals.Col(c::kGain)));
  ui.Say(17, 67, Shown(totals.Col(c::kGainLessExempt)));
  ui.Say(20, 67, Shown(totals.Col(c::kGainReduced)));
}

void ShowF2(Ui& ui, const Element& e) {
  ui.Say(8, 67, Shown(e.Col(c2::kNet1)));
  // The payment on account and the withholding are shown as one sum; neither column is changed.
  ui.Say(10, 39, Shown(Round2(e.Col(c2::kPaymentOnAccount1) + e.Col(c2::kWithholding1))));
  ui.Say(10, 67, Shown(e.Col(c2::kGainLine1)));
  ui.Say(13, 67, Shown(e.Col(c2::kNet2)));
  ui.Say(14, 39, Shown(Round2(e.Col(c2::kPaymentOnAccount2) + e.Col(c2::kWithholding2))));
  // The second line's gain is worked out here for display only. F_INCRE_F2 stores the first line's
  // gain but not this one.
  ui.Say(14, 67, Shown(Round2(e.Col(c2::kNet2) + e.Col(c2::kAmount2))));
}

// F_MOSTBIEN: the list of asset types while the type is typed.
void F_MOSTBIEN(Ui& ui) {
  console::F_ABRECUAD(ui, 9, 44, 23, 78, " CLAVE DE BIENES ");
  // Rows 12 to 22 hold the eleven types inside the window that spans rows 9 to 23.
  int row = 12;
  for (const AssetType& t : kAssetTypes) ui.Say(row++, 46, Cp850(t.line));
}

// F_VARIBIEN, once the type is accepted: real estate asks its situation.
void F_VARIBIEN(Ui& ui, Element& e) {
  // Types that are not real estate get situation 0, so ShowLabels prints no situation.
  ui.Clear(23, 1, 23, 78);
  if (!IsRealEstate(TypeOf(e))) {
    e.Col(c::kSituation) = 0;
    ShowLabels(ui, e);
    return;
  }
  // An unset or out-of-range situation starts at 1, so the field opens on a valid value.
  if (e.Col(c::kSituation) < 1 || e.Col(c::kSituation) > 4) e.Col(c::kSituation) = 1;
  console::F_ABRECUAD(ui, 6, 47, 18, 79, " CLAVE SITUACION INMUEBLE ");
  ui.Say(10, 48, Cp850("[ ] Clave situación inmueble"));
  for (int i = 0; i < 4; ++i) ui.Say(12 + i, 48, Cp850(kSituations[i].line));
  ui.Say(17, 52, Cp850("Válido [1]/[2]/[3]/[4]"));
  // The field edits a local copy, written back only when EditWindow reports no Esc, so Esc keeps
  // the earlier situation.
  double situation = e.Col(c::kSituation);
  Binding b(situation, "MSITUACION");
  console::FieldDecl d{10, 49, b, "9", console::kHelpNone, ""};
  d.valid = console::Checked(b, capital::Within(1, 4, "Situación"));
  console::Group g{.fields = {d}};
  if (capital::EditWindow(ui, g, "F_VARIBIEN")) e.Col(c::kSituation) = situation;
  ShowLabels(ui, e);
}

// F_RED2016: the transfer values already reduced up to 2016, asked when a
// reducible transfer value was typed.
void F_RED2016(Ui& ui, Element& e) {
  // With no reducible value there is nothing to accumulate: the earlier reduced value is cleared
  // and no window opens.
  if (e.Col(c::kReducibleTransferValue) == 0) {
    e.Col(c::kEarlierReducedValue) = 0;
    return;
  }
  console::F_ABRECUAD(ui, 3, 43, 17, 79, " ACUMLADO D.T.9 AL 2016 ");
  const char* lines[] = {"Valor acumulado",   "de transmisiones",  "reducidas D.T.9",
                         "al ejercicio 2016", "(Un solo dato por", "contribuyente)"};
  for (int i = 0; i < 6; ++i) ui.Say(6 + i, 48, lines[i]);
  // The field is bound straight to the element's column, so there is no copy to write back
  // afterwards.
  console::Group g{.fields = {capital::WindowColumn(e, 9, 67, c::kEarlierReducedValue)}};
  capital::EditWindow(ui, g, "F_RED2016");
}

// An F3 column typed on the screen: never negative; leaving it works the
// gain out again.
ElementOptions F3Amount(int k, std::string suffix = {}) {
  // Leaving the field passes its column to F_INCRE as the one left, which decides what is
  // recomputed.
  return {.calculator = true,
          .text = Cp850(suffix),
          .check = NotNegative(),
          .rule = [k](Element& e, const Binding&) { return F_INCRE(e, k); }};
}

// Has no rule, so leaving such a field recomputes nothing; it is used for withholdings and the
// exempt values 8 and 9.
ElementOptions Plain(std::string suffix = {}) {
  return {.calculator = true, .text = Cp850(suffix), .check = NotNegative()};
}

// A date kept in column k as days from 1 January of the tax year.
console::Var<Element> DayColumn(int k) {
  return {[k](Element& e) {
    // Column k is stored at index k minus one of A_ELEMENTO, and at() throws if that index is out
    // of range.
    const std::size_t i = static_cast<std::size_t>(k - 1);
    return Binding::Custom(
        console::ValueKind::kDate, "A_ELEMENTO[" + std::to_string(i) + "]",
        [&e, i] { return DbfDateText(ElementDayToDate(e.A_ELEMENTO.at(i))); },
        [&e, i](std::string_view v) {
          const Date d = ParseDbfDate(v);
          // A blank date is stored as day 0, the same number as 1 January. Hence the rule below
          // treats a transfer of 0 as not typed.
          e.A_ELEMENTO.at(i) = d.empty() ? 0 : static_cast<double>(DateToElementDay(d));
        });
  }};
}

ElementField DateColumn(int row, int col, int k) {
  return console::DateField<Element>(
      row, col, DayColumn(k),
      {.help = console::kHelpText,
       .text = "Formato dd-mm-aa",
       .rule = [k](Element& e, const Binding&) -> std::string {
         // Example: acquisition day 100 with the transfer still at 0 passes when acquisition is
         // left, but is refused when transfer is left.
         const double acquired = e.Col(c::kAcquisitionDate);
         const double transferred = e.Col(c::kTransferDate);
         if (k == c::kTransferDate && transferred > kLastDayOfTheYear)
           return Cp850("La transmisión ha de ser de 2017 o anterior");
         // A transfer still at its first day counts as not typed yet.
         if (acquired > transferred && (k == c::kTransferDate || transferred != 0))
           return Cp850(k == c::kTransferDate
                            ? "La transmisión no puede ser anterior a la adquisición"
                            : "La adquisición no puede ser posterior a la transmisión");
         // Only dates that pass these checks reach the recalculation.
         return F_INCRE(e, k);
       }});
}

SectionScreen Transfers(const SectionFields& f) {
  SectionScreen s;
  ElementOptions type{
      .help = console::kHelpText,
      .text = Cp850("Válido [0]/[1]/[2]/[3]/[4]/[5]/[6]/[7]/[8]/[9]/[D]"),
      .window = F_MOSTBIEN,
      .accepted = F_VARIBIEN,
      .check = OneOf("0123456789D", "Tipo de bien: 0 a 9 o D"),
      .rule = [](Element& e, const Binding&) { return F_INCRE(e, kLeftAssetType); }};
  ElementOptions deferred{.help = console::kHelpText,
                          .text = "[+] Imputación Operación a plazos",
                          .check = OneOf(" +", "Valores: + o en blanco")};
  // The help text is converted to CP850 after construction because it contains accented letters.
  deferred.text = Cp850(deferred.text);
  ElementOptions reducible = F3Amount(c::kReducibleTransferValue,
                                      ". Valor transmisión reducible DT 9 Máximo total 400,000");
  // Accepting a reducible value then opens the window of values reduced up to 2016.
  reducible.accepted = F_RED2016;
  ElementGroup first{
      .fields = {
          f.FirstPart(5, 18, 1,
                      "En blanco anula. Si inmueble : Referencia Catastral/ NIF/ "
                      "Descripción",
                      20),
          f.Part(5, 55, kTypePart, std::move(type)),
          f.CodePart(6, 55, kDeferredPart, std::move(deferred)),
          f.Column(7, 36, c::kWithholdings, Plain(" Retenciones e impuestos a cuenta soportados")),
          DateColumn(8, 36, c::kAcquisitionDate),
          DateColumn(8, 54, c::kTransferDate),
          f.Column(8, 75, c::kYearsHeld,
                   {.help = console::kHelpText,
                    .text = Cp850("Años de tenencia"),
                    .check = capital::Within(1, 999, "Años de tenencia"),
                    .rule = [](Element& e, const Binding&) { return F_INCRE(e, c::kYearsHeld); }}),
          f.Column(9, 36, c::kWealthTax2005Value,
                   F3Amount(c::kWealthTax2005Value,
                            ". Valor I. Patrimonio/05 Ac.Cotizadas y Fondos "
                            "Inversión")),
          f.Column(9, 67, c::kTransferValue, F3Amount(c::kTransferValue, " Valor de transmisión")),
          f.Column(10, 36, c::kReducibleTransferValue, std::move(reducible)),
          f.Column(10, 67, c::kAcquisitionValue,
                   F3Amount(c::kAcquisitionValue, " Valor de adquisición")),
      }};
  // Only one of the loss and gain groups can be active, since F_INCRE keeps the other figure at
  // zero.
  ElementGroup loss{.fields = {f.Column(12, 67, c::kLossIntegrated, F3Amount(c::kLossIntegrated))},
                    .active = [](const Element& e) { return e.Col(c::kLoss) > 0; }};
  ElementGroup gain{
      .fields = {f.Column(14, 36, c::kExempt7, F3Amount(c::kExempt7)),
                 f.Column(14, 67, c::kExempt16, F3Amount(c::kExempt16)),
                 f.Column(15, 36, c::kExemptValue8, Plain()),
                 f.Column(15, 67, c::kExempt8, F3Amount(c::kExempt8)),
                 f.Column(16, 36, c::kExemptValue9, Plain()),
                 f.Column(16, 67, c::kExempt9, F3Amount(c::kExempt9)),
                 f.Column(18, 36, c::kTransitionalPart, F3Amount(c::kTransitionalPart)),
                 f.Column(18, 67, c::kTransitionalReduction, F3Amount(c::kTransitionalReduction)),
                 f.Column(19, 36, c::kFurtherAmount, F3Amount(c::kFurtherAmount)),
                 f.Column(19, 67, c::kSubtracted, F3Amount(c::kSubtracted)),
                 f.Column(21, 67, c::kGainIntegrated, F3Amount(c::kGainIntegrated))},
      .active = [](const Element& e) { return e.Col(c::kGain) > 0; }};
  // Groups are visited in this order: the shared data first, then the loss or the gain.
  s.groups = {first, loss, gain};
  s.figures = ShowF3;
  s.summary_figures = ShowF3Totals;
  // Sets the floors of 1 year held and 0 years to 1994 when an element opens, before any field
  // reads them.
  s.opened = [](Element& e) {
    e.Col(c::kYearsHeld) = std::max(e.Col(c::kYearsHeld), 1.0);
    e.Col(c::kYearsTo1994) = std::max(e.Col(c::kYearsTo1994), 0.0);
  };
  // These columns are dates, counts, codes or inputs to the reduction, and they are left out of
  // the summary totals.
  s.not_summed = {c::kReducibleTransferValue, c::kTransitionalPart, c::kAcquisitionDate,
                  c::kTransferDate,           c::kYearsHeld,        c::kFurtherAmount,
                  c::kExemptValue8,           c::kExemptValue9,     c::kSituation,
                  c::kWealthTax2005Value};
  return s;
}

SectionScreen GainsNotFromTransfers(const SectionFields& f) {
  // Each field recomputes the whole F2 derivation through F_INCRE_F2 and never refuses a value
  // beyond NotNegative.
  auto typed = [&f](int row, int col, int k) {
    return f.Column(
        row, col, k,
        {.calculator = true, .check = NotNegative(), .rule = [](Element& e, const Binding&) {
           F_INCRE_F2(e);
           return std::string();
         }});
  };
  SectionScreen s;
  s.groups = {
      {.fields = {f.FirstPart(5, 18, 1,
                              "En blanco anula. Si inmueble : Referencia Catastral/ NIF/ "
                              "Descripción",
                              20),
                  typed(7, 39, c2::kWithholding1), typed(7, 67, c2::kAmount1),
                  typed(8, 27, c2::kValue1), typed(8, 39, c2::kPaymentOnAccount1),
                  typed(8, 51, c2::kPassedOn1), typed(9, 67, c2::kSubtracted)}},
      {.fields = {typed(12, 39, c2::kWithholding2), typed(12, 67, c2::kAmount2),
                  typed(13, 27, c2::kValue2), typed(13, 39, c2::kPaymentOnAccount2),
                  typed(13, 51, c2::kPassedOn2)}},
      {.fields = {typed(16, 67, c2::kAid6), typed(17, 67, c2::kAid25), typed(18, 67, c2::kOther7),
                  typed(19, 67, c2::kOther8), typed(20, 67, c2::kLosses),
                  typed(21, 67, c2::kAid17)}},
  };
  s.figures = ShowF2;
  return s;
}

// F4 and F5: amounts carried to the return as typed; balances of earlier
// years may be of either sign.
SectionScreen Grid(const SectionFields& f, bool first_grid) {
  // These columns carry no check, so negative amounts are accepted.
  auto typed = [&f](int row, int col, int k) { return f.Column(row, col, k); };
  const ElementField name = f.FirstPart(
      5, 18, 1, "En blanco anula. Si inmueble : Referencia Catastral/ NIF/ Descripción", 20);
  SectionScreen s;
  if (first_grid) {
    ElementGroup grid;
    // Screen columns of up to four fields per row; row_of fills them left to right with
    // consecutive element columns.
    const int cols[] = {31, 43, 55, 67};
    auto row_of = [&](int row, int first, int count) {
      for (int i = 0; i < count; ++i) grid.fields.push_back(typed(row, cols[i], first + i));
    };
    // The rows cover element columns 11 to 30 in sequence: 4 on row 14 (11 to 14), 2 on row 15, 4
    // on 17, 2 on 18, 4 on 20 and 4 on 21.
    row_of(14, 11, 4);
    row_of(15, 15, 2);
    row_of(17, 17, 4);
    row_of(18, 21, 2);
    row_of(20, 23, 4);
    row_of(21, 27, 4);
    s.groups = {{.fields = {name, typed(8, 67, 2), typed(9, 67, 3), typed(10, 67, 7)}}, grid};
  } else {
    ElementGroup a{.fields = {name}}, b, last;
    // Columns 1 to 5 go on rows 8 to 12 at column 51, 13 to 17 on the same rows at column 67, and
    // 7 to 12 on rows 15 to 20.
    for (int k = 1; k <= 5; ++k) a.fields.push_back(typed(7 + k, 51, k));
    for (int k = 13; k <= 17; ++k) b.fields.push_back(typed(k - 5, 67, k));
    for (int k = 7; k <= 12; ++k) last.fields.push_back(typed(k + 8, 67, k));
    s.groups = {a, b, last};
  }
  return s;
}

SectionScreen Declare(std::string_view code) {
  const SectionFields f(code);
  // Any code other than F3 or F2 gets a grid, and only F4 gets the first grid layout; F5 and any
  // other code get the second.
  SectionScreen s = code == "F3"   ? Transfers(f)
                    : code == "F2" ? GainsNotFromTransfers(f)
                                   : Grid(f, code == "F4");
  s.section = f.section();
  s.texts = s.section->code;
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

// Days from `from` to `to`.
long Days(const Date& from, const Date& to) { return DayNumber(to) - DayNumber(from); }

// A transfer on or before this day keeps its whole gain in F_REDUCIR; later transfers are prorated
// to it.
constexpr Date kGenerationEnd{2006, 1, 19};  // gains after it are not reduced

}  // namespace

// Both dates are read from the element-day columns that DayColumn writes.
Date AcquisitionDate(const Element& e) { return ElementDayToDate(e.Col(c::kAcquisitionDate)); }
Date TransferDate(const Element& e) { return ElementDayToDate(e.Col(c::kTransferDate)); }

int YearsHeld(const Date& acquired, const Date& transferred) {
  // A same-day or reversed pair counts as one year, which matches the floor set when the screen
  // opens.
  if (DayNumber(acquired) >= DayNumber(transferred)) return 1;
  int years = transferred.year - acquired.year;
  // A year that has started counts as whole. For example, 15-03-2010 to 01-06-2017 gives 7, plus 1
  // because 15-03-2017 falls before the transfer, so 8; a transfer on 15-03-2017 gives 7.
  if (DayNumber(transferred.year, acquired.month, acquired.day) < DayNumber(transferred)) ++years;
  return years;
}

int YearsTo1994(const Date& acquired) {
  // Any day of the year but the last comes before 31-12-1994 (29 February
  // too, though 1994 has none).
  int years = 1994 - acquired.year;
  if (!(acquired.month == 12 && acquired.day == 31)) ++years;
  // An acquisition in 1990 gives 4 + 1 = 5. One on 31-12-1994 gives 0, and any later year gives 0
  // or less, floored to 0.
  return std::max(years, 0);
}

// Stores the years to 1994 in kYearsTo1994 as a side effect, for F_REDUCI2 to read. It then
// returns the part of gain that can be reduced.
double F_REDUCIR(Element& e, double gain) {
  const Date acquired = AcquisitionDate(e);
  const Date transferred = TransferDate(e);
  const int years = YearsTo1994(acquired);
  e.Col(c::kYearsTo1994) = years;
  // An asset acquired too late to have a year before 1995 has no reducible part.
  if (years < 1) {
    e.Col(c::kYearsTo1994) = 0;
    return 0;
  }
  double g = gain;
  const long to_transfer = Days(acquired, transferred);
  // The proration only applies when the transfer falls after 19-01-2006 and after the acquisition;
  // otherwise the whole gain is kept.
  if (DayNumber(transferred) > DayNumber(kGenerationEnd) && to_transfer > 0) {
    // For these types the part is the 2005 wealth-tax value less the acquisition value, floored at
    // 0. It only applies when that value is below the transfer value; otherwise the whole gain
    // stands.
    if (ValuedIn2005(TypeOf(e))) {
      if (e.Col(c::kWealthTax2005Value) < e.Col(c::kTransferValue))
        g = std::max(0.0, Round2(e.Col(c::kWealthTax2005Value) - e.Col(c::kAcquisitionValue)));
    } else {
      // Prorated by days. For example, a gain of 10,000 with 4,000 of 5,000 held days falling
      // before 19-01-2006 gives 8,000.
      g = Round2(g * static_cast<double>(Days(acquired, kGenerationEnd)) /
                 static_cast<double>(to_transfer));
    }
  }
  const double transfer = e.Col(c::kTransferValue);
  const double reducible = e.Col(c::kReducibleTransferValue);
  // Only the reducible share of the transfer value counts. For example, 8,000 with 100,000 of
  // 200,000 reducible gives 4,000.
  if (reducible < transfer && transfer > 0) g = std::max(0.0, Round2(reducible * g / transfer));
  return g;
}

// Turns the reducible part into a reduction by the asset type and the years to 1994.
double F_REDUCI2(double part, int years, char type) {
  struct Row {
    const char* types;
    int limit;
    double percent;
  };
  // Each row lists the types it covers, the year limit, and the percentage applied per year.
  static constexpr Row kRows[] = {{"57", 6, 14.28}, {"068", 3, 25.00}, {"34", 8, 11.11}};
  // Types 1 and 2 get no reduction, types 9 and D get the whole part, and any code in no row gets
  // 0.
  if (type == '1' || type == '2') return 0;
  if (type == '9' || type == 'D') return part;
  for (const Row& r : kRows) {
    if (std::string_view(r.types).find(type) == std::string_view::npos) continue;
    // Beyond the row's limit the whole part is reduced. Type 0 with 4 years, past its limit of 3,
    // gives back the part unchanged.
    if (years > r.limit) return part;
    // Type 3 with 5 years and a part of 10,000 gives 10,000 × 11.11 × 5 / 100 = 5,555.00.
    return Round2(part * r.percent * years / 100);
  }
  return 0;
}

// The column being left, passed as left, decides which derived columns are rewritten. A typed
// derived figure therefore survives until an input it depends on changes. A non-empty result is
// the refusal text for the field.
std::string F_INCRE(Element& e, int left, bool editing) {
  auto is = [left](std::initializer_list<int> ks) {
    return std::find(ks.begin(), ks.end(), left) != ks.end();
  };
  const bool dates = is({c::kAcquisitionDate, c::kTransferDate});
  // F_INCRE2: the gain or the loss.
  if (dates ||
      is({kLeftAssetType, c::kTransferValue, c::kReducibleTransferValue, c::kAcquisitionValue})) {
    // For example, a transfer value of 50,000 and an acquisition value of 60,000 give a loss of
    // 10,000 and a gain of 0.
    const double difference = Round2(e.Col(c::kTransferValue) - e.Col(c::kAcquisitionValue));
    e.Col(c::kLoss) = difference < 0 ? -difference : 0;
    e.Col(c::kGain) = difference < 0 ? 0 : difference;
  }
  if (dates) e.Col(c::kYearsHeld) = YearsHeld(AcquisitionDate(e), TransferDate(e));
  // Outside editing only the gain, the loss and the years are brought up to date, and the copies
  // are left untouched.
  if (!editing) return {};
  auto clear_gain = [&e] {
    // Zeroes every column numbered from kExempt7 through kExempt16, which holds the gain-only
    // figures.
    for (int k = c::kExempt7; k <= c::kExempt16; ++k) e.Col(k) = 0;
  };
  // Neither a gain nor a loss clears both sides.
  if (e.Col(c::kLoss) <= 0 && e.Col(c::kGain) <= 0) {
    e.Col(c::kLossIntegrated) = 0;
    clear_gain();
  } else if (e.Col(c::kLoss) > 0) {
    // The loss integrated follows the loss unless it is the field being left, so a typed value
    // stays.
    if (left != c::kLossIntegrated) e.Col(c::kLossIntegrated) = e.Col(c::kLoss);
    clear_gain();
  } else {
    // For example, a gain of 20,000 with no exemptions leaves a net of 20,000.
    const double g = e.Col(c::kGain) - e.Col(c::kExempt7) - e.Col(c::kExempt8) -
                     e.Col(c::kExempt9) - e.Col(c::kExempt16);
    e.Col(c::kGainLessExempt) = std::max(0.0, Round2(g));
    const double net = e.Col(c::kGainLessExempt);
    // Leaving any of these columns, or a date, re-derives the transitional part. Leaving the part
    // itself keeps it as typed.
    const bool reach =
        dates || is({kLeftNothing, kLeftAssetType, c::kTransferValue, c::kReducibleTransferValue,
                     c::kAcquisitionValue, c::kLossIntegrated, c::kExempt7, c::kExempt8,
                     c::kExempt9, c::kExempt16, c::kYearsHeld, c::kWealthTax2005Value});
    if (reach) e.Col(c::kTransitionalPart) = F_REDUCIR(e, net);
    // The check runs after the part is stored, so a refused part is still in its column.
    if (left == c::kTransitionalPart && e.Col(c::kTransitionalPart) > net)
      return Cp850("La parte reducible no puede superar la ganancia");
    // The reduction follows the part whenever the part was re-derived or typed. For example, type
    // 3 with 5 years and a part of 8,000 gives 4,444.
    const bool reduce = reach || left == c::kTransitionalPart;
    if (reduce)
      e.Col(c::kTransitionalReduction) = F_REDUCI2(
          e.Col(c::kTransitionalPart), static_cast<int>(e.Col(c::kYearsTo1994)), TypeOf(e));
    // Leaving the reduction does not recompute it, so the typed reduction is only checked against
    // the net.
    if (left == c::kTransitionalReduction && e.Col(c::kTransitionalReduction) > net)
      return Cp850("La reducción no puede superar la ganancia");
    // With a net of 20,000, a reduction of 4,444 and 1,000 subtracted, the reduced gain is 14,556.
    // Leaving kGainIntegrated itself recomputes nothing, so a typed integrated gain stays.
    if (reduce || is({c::kTransitionalReduction, c::kSubtracted})) {
      e.Col(c::kGainReduced) =
          std::max(0.0, Round2(net - e.Col(c::kTransitionalReduction) - e.Col(c::kSubtracted)));
      e.Col(c::kGainIntegrated) = e.Col(c::kGainReduced);
    }
    // A gain leaves no integrated loss.
    e.Col(c::kLossIntegrated) = 0;
  }
  // The copies are refreshed on every editing pass that gets this far, but not when a check above
  // refuses the value.
  e.Col(c::kLossCopy) = e.Col(c::kLossIntegrated);
  e.Col(c::kGainCopy) = e.Col(c::kGainIntegrated);
  return {};
}

// Recomputes everything derived on the F2 screen from its typed columns, whichever field was left.
void F_INCRE_F2(Element& e) {
  e.Col(c2::kNet1) =
      Round2(e.Col(c2::kValue1) + e.Col(c2::kPaymentOnAccount1) - e.Col(c2::kPassedOn1));
  // For example, a net of 1,000 plus 500 less 2,000 subtracted is floored to 0.
  e.Col(c2::kGainLine1) =
      std::max(0.0, Round2(e.Col(c2::kNet1) + e.Col(c2::kAmount1) - e.Col(c2::kSubtracted)));
  // The second line's gain is not stored here; ShowF2 works it out for display.
  e.Col(c2::kNet2) =
      Round2(e.Col(c2::kValue2) + e.Col(c2::kPaymentOnAccount2) - e.Col(c2::kPassedOn2));
}

// All four screens are built on the first call and reused afterwards.
const SectionScreen& DATOSH(std::string_view code) {
  static const SectionScreen f2 = Declare("F2");
  static const SectionScreen f3 = Declare("F3");
  static const SectionScreen f4 = Declare("F4");
  static const SectionScreen f5 = Declare("F5");
  if (code == "F3") return f3;
  if (code == "F4") return f4;
  if (code == "F5") return f5;
  // Any code other than F3, F4 or F5 gets the F2 screen.
  return f2;
}

}  // namespace libratex::entry
