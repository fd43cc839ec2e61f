// Economic activities (DATOSD): one screen procedure for the four regimes,
// "D1" and "D2" direct estimation, "D4" modules, "D5" agricultural
// indices.  Declarations on the element engine; the yields are worked out
// by the pure functions of activity_yield.h and only placed here.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/money.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/fields.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/picture.h"
#include "entry/activity_yield.h"
#include "entry/checks.h"
#include "entry/elements.h"
#include "entry/family_select.h"
#include "store/fields.h"
#include "tax/sections.h"

namespace libratex::entry {

// Clears *out, then scans the table from the top. Records with CLAVE "3" become module headings:
// their IAE, their threshold and up to seven label and unit pairs. Records with CLAVE "7" add one
// natural and one transformed number. Other records are ignored. It returns the status that ended
// the scan: a failed GoTop or Skip, or else the last Skip's status.
store::Status ReadActivityReference(store::Table& rentabla, ActivityReference* out) {
  *out = ActivityReference{};
  namespace rb = store::rentabla;
  store::Status st = rentabla.GoTop();
  while (st.ok() && !rentabla.Eof()) {
    const std::string kind(Trim(rentabla.GetString(rb::CLAVE)));
    if (kind == "3") {
      ModuleHeading h;
      h.iae = rentabla.GetString(rb::IAE);
      h.threshold = rentabla.GetNumber(rb::EXCESO);
      for (int k = 1; k <= 7; ++k) {
        const double unit = rentabla.GetNumber(rb::NUMERO(k));
        // A zero unit marks an unused slot; skipping it keeps labels and unit_amounts the same
        // length and index-aligned, possibly fewer than seven.
        if (unit == 0) continue;
        h.labels.push_back(rentabla.GetString(rb::TEXTO(k)));
        h.unit_amounts.push_back(unit);
      }
      out->modules.push_back(std::move(h));
    } else if (kind == "7") {
      out->natural.push_back(rentabla.GetNumber(rb::NUMERO(1)));
      out->transformed.push_back(rentabla.GetNumber(rb::NUMERO(2)));
    }
    st = rentabla.Skip(1);
  }
  return st;
}

namespace {

using console::Binding;
using console::Cp850;
using console::GroupEdit;
using console::Ui;

std::string Shown(std::string_view picture, double v) {
  // Formats the number through the given picture, as a field of that picture would show it.
  return console::Picture(picture, console::ValueKind::kNumber).FormatNumber(v);
}
std::string Amount(double v) { return Shown(tax::picture::kAmount, v); }

// A heading typed through "###.##" keeps the picture's dot even when left
// blank.
bool NoHeading(std::string_view heading) {
  // A heading left blank in a "###.##" field still reads "." after trimming.
  const std::string_view t = Trim(heading);
  return t.empty() || t == ".";
}
void BlankEmptyHeading(std::vector<std::string>& parts) {
  // Part 2, the heading, is replaced by six blanks when it holds no heading; the size check covers
  // elements with fewer parts.
  if (parts.size() >= 2 && NoHeading(parts[1])) parts[1] = std::string(6, ' ');
}

// The totals of the summary carry no element number.
bool IsSummary(const Element& e) { return e.MELEMENTO == 0; }

ElementOptions Help(std::string text, std::string_view accepted = {}) {
  // The text goes through Cp850, and only a non-empty accepted list adds a OneOf check.
  ElementOptions o{.help = console::kHelpText, .text = Cp850(text)};
  if (!accepted.empty()) o.check = OneOf(accepted);
  return o;
}

// An amount whose leaving runs the regime's recompute told which column it
// was.
using Recompute = void (*)(Element&, int);
ElementOptions Recomputed(Recompute recompute, int k, std::string suffix = {}) {
  // The rule runs the recompute with the field's column and returns an empty message, so leaving
  // the field is never refused.
  return {.calculator = true,
          .text = Cp850(suffix),
          .rule = [recompute, k](Element& e, const Binding&) {
            recompute(e, k);
            return std::string();
          }};
}

// The article 32.2.3 field: Ins (as well as +) on it asks the sum of the
// other income in a window and puts the reduction in the field.
void F_CALCRE32(Ui& ui, const std::string& variable) {
  // Does nothing outside a form or on a field that is not a number.
  console::ActiveField* field = ui.Active();
  if (field == nullptr || field->kind() != console::ValueKind::kNumber) return;
  field->SetNumber(0);
  // Ins is released while the window is open, so pressing it there does not start this routine
  // again.
  ui.ReleaseKey(console::key::kIns);
  const console::HotKeyAction* esc_was = ui.KeyAction(console::key::kEsc);
  // The outer Esc action is copied, so it can be put back after the window; the temporary Esc
  // action only marks the window as left and ends the inner read.
  const console::HotKeyAction saved_esc = esc_was ? *esc_was : console::HotKeyAction{};
  bool left = false;
  ui.SetKey(console::key::kEsc, [&left](Ui& u, std::string_view, int, std::string_view) {
    left = true;
    u.EndRead();
  });
  console::F_ABRECUAD(ui, 5, 63, 11, 79, " SUMA RENTAS ");
  double other = 0;
  std::vector<console::Field> form{
      {8,
       67,
       Binding(other, "MSUMA"),
       std::string(tax::picture::kAmount),
       [](Ui& u) { return console::F_WHEN(u, console::kHelpAmount, ""); },
       {}}};
  console::ShowField(ui, form.front());
  // Blocks until the single MSUMA field is left.
  console::Read(ui, form, "F_CALCRE32");
  console::F_CIERCUAD(ui);
  if (saved_esc) ui.SetKey(console::key::kEsc, saved_esc);
  ui.SetKey('+', console::CalculaAction());
  // After Esc, the field stays at the 0 set above; otherwise it receives the reduction worked out
  // from the typed sum.
  if (!left) field->SetNumber(SmallIncomeReduction(other));
  // Ins is bound again for the next time, and acts only when the field being edited is this same
  // variable.
  ui.SetKey(console::key::kIns, [variable](Ui& u, std::string_view, int, std::string_view var) {
    if (var == variable) F_CALCRE32(u, variable);
  });
}

ElementOptions SmallIncomeField(Recompute recompute, int k) {
  ElementOptions o = Recomputed(recompute, k, " / (Insert) Cálculo Reducc.32.2.3 s/Suma Rentas");
  // The variable name for column k is "A_ELEMENTO[k-1]"; for example, column 20 gives
  // "A_ELEMENTO[19]", the name the hot key's action is compared with.
  const std::string variable = "A_ELEMENTO[" + std::to_string(k - 1) + "]";
  // Entering the field binds Ins to the calculation and never refuses the entry.
  o.when = [variable](Ui& ui) {
    ui.SetKey(console::key::kIns, [variable](Ui& u, std::string_view, int, std::string_view var) {
      if (var == variable) F_CALCRE32(u, variable);
    });
    return true;
  };
  o.rule = [recompute, k](Element& e, const Binding&) {
    recompute(e, k);
    return std::string();
  };
  return o;
}

// A four-character index kept in a text part, typed as a number "9.99".
ElementField IndexPart(int row, int col, int part, ElementOptions options) {
  // The part number is 1-based, so part 10 is index 9.
  const std::size_t i = static_cast<std::size_t>(part - 1);
  console::Var<Element> var{[i](Element& e) {
    std::vector<std::string>& parts = e.A_TEXTOELE;
    // The text is read and written as it stands. Reading a number parses the trimmed text with
    // strtod, and text that is not a number gives 0. Writing a number formats it with "%4.2f" and
    // cuts it to 4 characters: 0.75 gives "0.75" and 1 gives "1.00". The accessors hold a
    // reference to the element's parts, so they are valid only while that element lives.
    return Binding::Custom(
        console::ValueKind::kNumber, "A_TEXTOELE[" + std::to_string(i) + "]",
        [&parts, i] { return parts.at(i); }, [&parts, i](std::string_view v) { parts.at(i) = v; },
        [&parts, i] { return std::strtod(std::string(Trim(parts.at(i))).c_str(), nullptr); },
        [&parts, i](double v) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "%4.2f", v);
          parts.at(i) = std::string(buf).substr(0, 4);
        });
  }};
  return {row, col, std::move(var), std::string(tax::picture::kIndex), std::move(options)};
}

// The reference data, read for each element from RENTABLA.
std::shared_ptr<const ActivityReference> LoadReference(Program& p) {
  // A failed read is shown to the user, but the reference is still returned with whatever was
  // read, possibly nothing.
  auto ref = std::make_shared<ActivityReference>();
  const store::Status st = ReadActivityReference(OfficeOf(p).RENTABLA(), ref.get());
  if (!st.ok()) ShowStoreError(p, st);
  return ref;
}

// ---------------------------------------------------------------------------
// D1 and D2: direct estimation.

namespace d = tax::col::D;

template <bool kSimplified>
void DirectRecompute(Element& e, int left) {
  (void)F_EMPRD1(e, kSimplified, left, e.Part(4), e.Part(6));
}

template <bool kSimplified>
void DirectFiguresShown(Ui& ui, const Element& e) {
  // Works on a copy, as if the net yield column had been left, so drawing the figures never
  // changes the element.
  Element copy = e;
  const DirectFigures f = F_EMPRD1(copy, kSimplified, d::kNetYield, e.Part(4), e.Part(6));
  ui.Say(12, 27, Amount(f.income));
  if (kSimplified) {
    ui.Say(14, 68, Amount(f.expenses));
    ui.Say(15, 56, Amount(f.difference));
    // The rate shows as "10" or " 5"; the summary shows no rate.
    if (!IsSummary(e)) ui.Say(15, 40, f.rate == 10 ? "10" : " 5");
  } else {
    ui.Say(15, 68, Amount(f.expenses));
  }
  ui.Say(16, 68, Amount(f.after_provision));
  ui.Say(21, 68, Amount(e.Col(d::kNetYield)));
}

SectionScreen DirectScreen(std::string_view code) {
  // Any code other than "D2" gets the normal direct screen.
  const bool simplified = code == "D2";
  const Recompute r = simplified ? DirectRecompute<true> : DirectRecompute<false>;
  const SectionFields f(code);
  SectionScreen s;
  s.section = f.section();
  s.texts = code;
  s.imports = true;
  s.join_rule = BlankEmptyHeading;
  std::vector<ElementField> expenses_right;
  // Columns 13 to 19 go down rows 7 to 13 at column 68; for example, column 16 goes to row 10.
  for (int k = 13; k <= 19; ++k)
    expenses_right.push_back(f.Column(7 + k - 13, 68, k, Recomputed(r, k)));
  // The simplified regime has the provision field at row 15; the normal regime has column 20 at
  // row 14.
  if (simplified)
    expenses_right.push_back(
        f.Column(15, 68, d::kProvision,
                 Recomputed(r, d::kProvision, ". Máximo del conjunto de actividades: 2,000.00")));
  else
    expenses_right.push_back(f.Column(14, 68, 20, Recomputed(r, 20)));
  std::vector<ElementField> expenses_left;
  // Columns 5 to 12 go down rows 14 to 21 at column 27.
  for (int k = 5; k <= 12; ++k)
    expenses_left.push_back(f.Column(14 + k - 5, 27, k, Recomputed(r, k)));
  ElementField heading = f.Part(5, 45, 2, Help("Epígrafe I.A.E. para Mercantil y Profesional"));
  heading.picture = "###.##";
  ElementField key = f.Part(
      5, 43, 4,
      Help("Clave: [1]Mercantil /[2]Agr.Gan./[3]No merc./[4]Art.Dep./[5]O.Profes.", "12345"));
  key.picture = "9";
  s.groups = {
      {.fields = {f.FirstPart(5, 15, 1, "Actividad. En blanco anula"), key, heading,
                  f.CodePart(5, 52, 5, Help("[+] Criterio de imputación cobros y pagos", " +"))}},
      {.fields = {f.Column(7, 3, d::kWithholdings, Recomputed(r, d::kWithholdings)),
                  f.Column(7, 15, d::kInstalments, Recomputed(r, d::kInstalments)),
                  f.Column(8, 27, d::kIncome1, Recomputed(r, d::kIncome1)),
                  f.Column(9, 27, d::kIncome2, Recomputed(r, d::kIncome2)),
                  f.Column(10, 27, d::kIncome3, Recomputed(r, d::kIncome3)),
                  f.Column(11, 27, d::kIncome4, Recomputed(r, d::kIncome4))}},
      {.fields = expenses_left},
      {.fields = expenses_right},
      {.fields = {f.Column(17, 51, d::kIrregularYield, Recomputed(r, d::kIrregularYield)),
                  f.Column(17, 68, d::kIrregularReduction, Recomputed(r, d::kIrregularReduction)),
                  f.Column(18, 68, d::kNoProvisionReduction,
                           Recomputed(r, d::kNoProvisionReduction)),
                  f.Column(19, 68, d::kSmallIncomeReduction,
                           SmallIncomeField(r, d::kSmallIncomeReduction)),
                  f.Column(20, 68, d::kFurtherReduction, Recomputed(r, d::kFurtherReduction))}},
  };
  s.figures = simplified ? DirectFiguresShown<true> : DirectFiguresShown<false>;
  s.summary_totals = [simplified](Element& totals) {
    // The summary's provision is capped at 2,000, however much the single activities add up to.
    if (simplified) totals.Col(d::kProvision) = std::min(totals.Col(d::kProvision), 2000.0);
  };
  s.open = [r](Program& p, Element& e) {
    e.reference = LoadReference(p);
    // Left column 0 recomputes every figure once the reference is loaded.
    r(e, 0);
  };
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

// ---------------------------------------------------------------------------
// D4: objective estimation by modules.

namespace m = tax::col::D4;

int Modules(const Element& e) {
  // A_BASE holds the threshold and then one unit amount per module, so a heading with 3 units
  // gives a size of 4 and 3 modules.
  return e.A_BASE.empty() ? 0 : static_cast<int>(e.A_BASE.size()) - 1;
}

void ModuleRecompute(Element& e, int left) { (void)F_EMPRS1(e, left); }

// The heading's modules into A_BASE; false when the heading is not in the
// module records.
bool TakeHeading(Element& e) {
  // It is cleared first, so a failed lookup leaves no modules, and the module groups become
  // inactive.
  e.A_BASE.clear();
  if (e.reference == nullptr) return false;
  const ModuleHeading* h = FindHeading(*e.reference, e.Part(2));
  if (h == nullptr) return false;
  e.A_BASE.push_back(h->threshold);
  for (double unit : h->unit_amounts) e.A_BASE.push_back(unit);
  return true;
}

const ModuleHeading* HeadingOf(const Element& e) {
  return e.reference ? FindHeading(*e.reference, e.Part(2)) : nullptr;
}

void ModuleFiguresShown(Ui& ui, const Element& e) {
  Element copy = e;
  const ModuleFigures f = F_EMPRS1(copy, m::kNetYield);
  if (!IsSummary(e)) {
    const ModuleHeading* h = HeadingOf(e);
    // Rows 7 to 13 hold modules 1 to 7; rows beyond the heading's modules are blanked from column
    // 1 to 44.
    for (int i = 1; i <= 7; ++i) {
      const int row = 6 + i;
      if (h != nullptr && i <= static_cast<int>(h->labels.size())) {
        std::string label = h->labels[static_cast<std::size_t>(i - 1)];
        // Labels are padded or cut to exactly 15 characters.
        label.resize(15, ' ');
        ui.Say(row, 1, label + " ");
        ui.Say(row, 17, Shown("99,999.99", h->unit_amounts[static_cast<std::size_t>(i - 1)]));
        ui.Say(row, 26, "x");
      } else {
        ui.Clear(row, 1, row, 44);
      }
    }
    if (h != nullptr) ui.Say(19, 6, Shown("99,999.99", h->threshold));
    // "1.30" is shown only when the excess applies and the heading is known; otherwise blanks
    // clear any earlier text.
    ui.Say(19, 17, f.excess && h != nullptr ? "1.30" : "    ");
  }
  ui.Say(14, 35, Shown(tax::picture::kAmount6, f.module_sum));
  ui.Say(17, 35, Shown(tax::picture::kAmount6, f.reduced_sum));
  ui.Say(8, 68, Amount(e.Col(m::kModulesNetYield)));
  ui.Say(9, 68, Amount(e.Col(m::kGeneralReduction)));
  ui.Say(13, 68, Amount(f.before_final));
  ui.Say(18, 68, Amount(e.Col(m::kNetYield)));
}

SectionScreen ModuleScreen() {
  const SectionFields f("D4");
  const Recompute r = ModuleRecompute;
  SectionScreen s;
  s.section = f.section();
  s.texts = "D4";
  s.imports = true;
  s.join_rule = BlankEmptyHeading;
  ElementField heading = f.Part(5, 43, 2,
                                {.help = console::kHelpText,
                                 .text = Cp850("Epígrafe I.A.E. (---. Mejillón en batea)"),
                                 .rule = [](Element& e, const Binding& value) {
                                   // The field is accepted when it is blank, when no reference is
                                   // loaded to check against, or when the heading is found.
                                   if (NoHeading(value.Text()) || e.reference == nullptr ||
                                       FindHeading(*e.reference, value.Text()) != nullptr)
                                     return std::string();
                                   return Cp850("¡ Epigrafe del I.A.E. Incorrecto !");
                                 }});
  heading.picture = "###.##";
  ElementGroup header{
      .fields = {f.FirstPart(5, 15, 1, "Actividad. En blanco anula"), heading,
                 f.CodePart(5, 50, 4, Help("[+] Criterio de imputación cobros y pagos", " +"))}};
  // A blank activity or heading leaves no modules and is accepted. An unknown heading warns twice,
  // waits for a key, and returns false, so the element is given up. A known heading sets its
  // defaults and recomputes everything.
  header.after = [](Ui& ui, Element& e, GroupEdit) {
    if (NoHeading(e.Part(2)) || Blank(e.Part(1))) {
      e.A_BASE.clear();
      return true;
    }
    if (!TakeHeading(e)) {
      // The element is given up: nothing stored, the totals as they were.
      ui.Warn();
      ui.Warn();
      ui.Clear(23, 1, 23, 78);
      ui.Say(23, 4, Cp850("¡ Epigrafe del I.A.E. Incorrecto ! Pulse una tecla para continuar."));
      ui.WaitKey();
      ui.Clear(23, 1, 23, 78);
      return false;
    }
    ModuleDefaults(e);
    F_EMPRS1(e, 0);
    return true;
  };
  // The groups after the header can be edited only while the element has modules.
  auto body = [](const Element& e) { return !e.A_BASE.empty(); };
  s.groups.push_back(std::move(header));
  s.groups.push_back({.fields = {f.Column(6, 6, m::kInstalments,
                                          Recomputed(r, m::kInstalments, ". Pagos Fraccionados"))},
                      .active = body});
  // The module on row 6+i is active only while i ≤ Modules; with 3 modules, rows 7 to 9 can be
  // edited and rows 10 to 13 are skipped.
  for (int i = 1; i <= 7; ++i)
    s.groups.push_back({.fields = {f.Column(6 + i, 27, m::kUnitsFirst + i - 1,
                                            Recomputed(r, m::kUnitsFirst + i - 1)),
                                   f.Column(6 + i, 36, m::kModuleYieldFirst + i - 1,
                                            Recomputed(r, m::kModuleYieldFirst + i - 1))},
                        .active = [i](const Element& e) { return i <= Modules(e); }});
  s.groups.push_back(
      {.fields = {f.Column(15, 35, m::kFirstDeduction, Recomputed(r, m::kFirstDeduction)),
                  f.Column(16, 35, m::kSecondDeduction, Recomputed(r, m::kSecondDeduction))},
       .active = body});
  ElementOptions fresh = Recomputed(r, m::kNewActivityIndex,
                                    ". Indice Nueva Actividad, Válido : 1/0.80/0.90/0.60/0.70");
  fresh.check = [](const Binding& v) {
    const double x = v.Number();
    // Only the five listed values pass; anything else gets the message.
    return x == 1 || x == 0.80 || x == 0.90 || x == 0.60 || x == 0.70
               ? std::string()
               : Cp850("Índice nueva actividad: 1, 0.80, 0.90, 0.60 o 0.70");
  };
  s.groups.push_back(
      {.fields = {f.Column(18, 6, m::kCorrectingIndex,
                           Recomputed(r, m::kCorrectingIndex, ". Indice Especial")),
                  f.Column(18, 17, m::kSmallSizeIndex,
                           Recomputed(r, m::kSmallSizeIndex, ". Indice Pequeña Dimensión")),
                  f.Column(18, 28, m::kSeasonalIndex,
                           Recomputed(r, m::kSeasonalIndex, ". Indice Temporada")),
                  f.Column(19, 28, m::kNewActivityIndex, fresh),
                  f.Column(20, 35, m::kModulesNetYield, Recomputed(r, m::kModulesNetYield))},
       .active = body});
  s.groups.push_back(
      {.fields = {f.Column(10, 68, m::kSubtracted1, Recomputed(r, m::kSubtracted1)),
                  f.Column(11, 68, m::kSubtracted2, Recomputed(r, m::kSubtracted2)),
                  f.Column(12, 68, m::kAdded, Recomputed(r, m::kAdded)),
                  f.Column(16, 51, m::kIrregularYield, Recomputed(r, m::kIrregularYield)),
                  f.Column(16, 68, m::kIrregularReduction, Recomputed(r, m::kIrregularReduction)),
                  f.Column(17, 68, m::kSmallIncomeReduction,
                           SmallIncomeField(r, m::kSmallIncomeReduction)),
                  f.Column(21, 68, m::kWithholdings, Recomputed(r, m::kWithholdings))},
       .active = body});
  s.figures = ModuleFiguresShown;
  s.open = [](Program& p, Element& e) {
    e.reference = LoadReference(p);
    double& special = e.Col(m::kCorrectingIndex);
    // A correcting index at or below 0, or above 1, is reset to 1.
    if (special <= 0 || special > 1) special = 1;
    e.A_BASE.clear();
    // A stored element shows its modules at once.
    if (!NoHeading(e.Part(2)) && TakeHeading(e)) {
      ModuleDefaults(e);
      F_EMPRS1(e, 0);
    }
  };
  // The index columns are not amounts to add up.
  s.not_summed = {m::kCorrectingIndex, m::kSmallSizeIndex, m::kSeasonalIndex, m::kNewActivityIndex};
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

// ---------------------------------------------------------------------------
// D5: agricultural activities.

namespace a = tax::col::D5;

void AgriculturalRecompute(Element& e, int left) { (void)F_EMPRD51(e, left); }

// A "+" in part 3 marks transformed products, and a "+" in part 4 marks the extraordinary
// reduction.
bool Transformed(const Element& e) { return e.Part(3).starts_with("+"); }
bool Reduced(const Element& e) { return e.Part(4).starts_with("+"); }

// The product groups' indices for the element's flags; a group with income
// and no confirmed index is named on row 23.
void TakeIndices(Ui* ui, Element& e) {
  std::vector<int> unconfirmed;
  // Part 10 holds the modified index as text; text that is not a number gives 0.
  const double modified = std::strtod(std::string(Trim(e.Part(10))).c_str(), nullptr);
  // Without a reference, all 17 indices are 0.
  e.A_COEF = e.reference ? AgriculturalIndices(*e.reference, Transformed(e), Reduced(e), modified,
                                               &unconfirmed)
                         : std::vector<double>(17, 0.0);
  D5DefaultIndices(e);
  if (ui == nullptr) return;
  // Only the first unconfirmed group that has income is reported; groups with no income are passed
  // over. With a null ui, nothing is shown.
  for (int g : unconfirmed) {
    if (e.Col(g) == 0) continue;
    ui->Warn();
    ui->Clear(23, 1, 23, 78);
    ui->Say(23, 4, UnconfirmedIndex(g));
    break;
  }
}

void AgriculturalFiguresShown(Ui& ui, const Element& e) {
  Element copy = e;
  const AgriculturalFigures f = F_EMPRD51(copy, a::kNetYield);
  if (!IsSummary(e)) {
    // Groups 1 to 16 take rows 6 to 21. Each shows its index and its income times that index,
    // rounded to 2 decimals; a missing index counts as 0.
    for (int g = 1; g <= 16; ++g) {
      const std::size_t i = static_cast<std::size_t>(g - 1);
      const double index = i < e.A_COEF.size() ? e.A_COEF[i] : 0;
      ui.Say(5 + g, 26, Shown(tax::picture::kIndex, index));
      ui.Say(5 + g, 30, Shown(tax::picture::kAmount6, Round2(e.Col(g) * index)));
    }
    ui.Say(14, 64, "5");
  }
  ui.Say(7, 52, Amount(f.income_sum));
  ui.Say(10, 68, Amount(f.reduced));
  ui.Say(17, 68, Amount(f.after_young));
  ui.Say(21, 68, Amount(e.Col(a::kNetYield)));
}

SectionScreen AgriculturalScreen() {
  const SectionFields f("D5");
  const Recompute r = AgriculturalRecompute;
  SectionScreen s;
  s.section = f.section();
  s.texts = "D5";
  s.imports = true;
  ElementField activity_class =
      f.Part(5, 36, 2, Help("Clase Actividad : 1/2/3/4/5/6/7/8/9", "123456789"));
  activity_class.picture = "9";
  // The indices are taken again after each of the first three groups, because those groups set the
  // flags and the modified index they depend on.
  auto indices = [](Ui& ui, Element& e, GroupEdit) {
    TakeIndices(&ui, e);
    return true;
  };
  s.groups.push_back(
      {.fields = {f.FirstPart(5, 15, 1, "Actividad. En blanco anula"),
                  f.CodePart(5, 34, 11, Help("[+] Criterio de imputación cobros y pagos", " +")),
                  activity_class, f.CodePart(5, 38, 3, Help("[+] Transformación productos", " +"))},
       .after = indices});
  s.groups.push_back(
      {.fields = {f.CodePart(
           5, 40, 4, Help("[+] Reducción de coeficientes por causas extraordinarias", " +"))},
       .active = [](const Element& e) { return !Transformed(e); },
       .after = indices});
  s.groups.push_back({.fields = {IndexPart(5, 42, 10, Help("Coeficiente modificado"))},
                      .active = [](const Element& e) { return !Transformed(e) && Reduced(e); },
                      .after = indices});
  s.groups.push_back(
      {.fields = {
           f.Column(5, 52, a::kWithholdings, Recomputed(r, a::kWithholdings, ". Retenciones")),
           f.Column(5, 68, a::kInstalments, Recomputed(r, a::kInstalments, ". Pagos Fracc"))}});
  std::vector<ElementField> incomes;
  for (int g = 1; g <= 16; ++g) {
    ElementOptions o = Recomputed(r, g, ". Ingresos");
    // Refuses a non-zero income in a group whose index is missing or 0; otherwise it recomputes
    // from that group's column.
    o.rule = [g](Element& e, const Binding& value) {
      const std::size_t i = static_cast<std::size_t>(g - 1);
      if (value.Number() != 0 && (i >= e.A_COEF.size() || e.A_COEF[i] == 0))
        return UnconfirmedIndex(g);
      F_EMPRD51(e, g);
      return std::string();
    };
    incomes.push_back(f.Column(5 + g, 15, g, std::move(o)));
  }
  s.groups.push_back({.fields = incomes});
  s.groups.push_back(
      {.fields = {f.Column(7, 68, a::kPreviousYield, Recomputed(r, a::kPreviousYield)),
                  f.Column(9, 68, a::kPreviousDeduction, Recomputed(r, a::kPreviousDeduction))}});
  struct IndexField {
    int col;
    const char* help;
    // Lists up to five accepted texts; the unused slots are null and are skipped.
    const char* accepted[5];
  };
  static constexpr IndexField kIndices[7] = {
      {45, "Medios Ajenos. Válido : 1/0.75", {"1.00", "0.75"}},
      {50,
       "Personal Asalariado. Válido : 1/0.90/0.85/0.80/0.75",
       {"1.00", "0.90", "0.85", "0.80", "0.75"}},
      {55, "Tierras arrendadas. Válido : 1/0.90", {"1.00", "0.90"}},
      {60, "Piensos Adquiridos más 50%. Válido : 1/0.95/0.75", {"1.00", "0.95", "0.75"}},
      {65, "Agri.Ecológica/Regadio Eléctric. Válido : 1/0.95/0.80", {"1.00", "0.95", "0.80"}},
      {70, "Rend.Minorado<=9.447,91. Válido : 1/0.90", {"1.00", "0.90"}},
      {75, "Determ.Activ.Forestales. Válido : 1/0.80", {"1.00", "0.80"}},
  };
  std::vector<ElementField> index_fields;
  for (int which = 0; which < 7; ++which) {
    const IndexField& x = kIndices[which];
    ElementOptions o = Help(x.help);
    o.check = [x](const Binding& v) {
      char buf[16];
      // Compares text, not numbers: 0.9 is formatted as "0.90" and so matches that entry.
      std::snprintf(buf, sizeof buf, "%4.2f", v.Number());
      for (const char* ok : x.accepted)
        if (ok != nullptr && std::string_view(buf) == ok) return std::string();
      return Cp850(x.help);
    };
    o.rule = [](Element& e, const Binding&) {
      // Any index change recomputes from kLeftIndex.
      F_EMPRD51(e, kLeftIndex);
      return std::string();
    };
    // kD5IndexParts gives the text part that holds each of the seven indices.
    index_fields.push_back(IndexPart(12, x.col, kD5IndexParts[which], std::move(o)));
  }
  s.groups.push_back({.fields = index_fields});
  ElementOptions young =
      Recomputed(r, a::kYoungFarmerPercent, ". Reducción Ley 19/95. Válido : 0 ó 25");
  // Only 0 or 25 is accepted.
  young.check = [](const Binding& v) {
    return v.Number() == 0 || v.Number() == 25 ? std::string()
                                               : Cp850("Reducción Ley 19/95: 0 ó 25");
  };
  s.groups.push_back(
      {.fields = {
           f.Column(13, 68, a::kCorrectedYield, Recomputed(r, a::kCorrectedYield)),
           f.Column(15, 63, a::kYoungFarmerPercent, young),
           f.Column(15, 68, a::kYoungFarmerReduction, Recomputed(r, a::kYoungFarmerReduction)),
           f.Column(16, 68, a::kFurtherReduction, Recomputed(r, a::kFurtherReduction)),
           f.Column(19, 48, a::kIrregularYield, Recomputed(r, a::kIrregularYield)),
           f.Column(19, 68, a::kIrregularReduction, Recomputed(r, a::kIrregularReduction)),
           f.Column(20, 68, a::kSmallIncomeReduction,
                    SmallIncomeField(r, a::kSmallIncomeReduction))}});
  s.figures = AgriculturalFiguresShown;
  s.open = [](Program& p, Element& e) {
    e.reference = LoadReference(p);
    const double young = e.Col(a::kYoungFarmerPercent);
    // A stored percentage other than 0 or 25 is reset to 0 on opening.
    if (young != 0 && young != 25) e.Col(a::kYoungFarmerPercent) = 0;
    // A null ui means no message is shown while the element is being opened.
    TakeIndices(nullptr, e);
    F_EMPRD51(e, 0);
  };
  s.not_summed = {a::kYoungFarmerPercent};
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

}  // namespace

std::string UnconfirmedIndex(int group) {
  return Cp850("Grupo " + std::to_string(group) +
               ": índice de rendimiento sin confirmar. No se puede calcular");
}

const SectionScreen& DATOSD(std::string_view code) {
  // Each screen is built once, on the first call, and the same object is returned from then on.
  static const SectionScreen d1 = DirectScreen("D1");
  static const SectionScreen d2 = DirectScreen("D2");
  static const SectionScreen d4 = ModuleScreen();
  static const SectionScreen d5 = AgriculturalScreen();
  if (code == "D2") return d2;
  if (code == "D4") return d4;
  if (code == "D5") return d5;
  // Any code other than "D2", "D4" or "D5" gets the D1 screen.
  return d1;
}

}  // namespace libratex::entry
