// Reductions of the tax base for contributions to social-welfare schemes
// ("J1"): six kinds of contribution, each with the excesses of earlier
// years still to be applied, edited in a window of its own and kept in the
// same element.
#include <string>

#include "console/cp850.h"
#include "console/fields.h"
#include "console/helpers.h"
#include "console/picture.h"
#include "entry/checks.h"
#include "entry/elements.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

namespace c = tax::col::J1;
using console::Cp850;
using console::Ui;

// One contribution kind that carries excesses of earlier years. Its excess columns run from first
// to last inclusive, and first_year is the year of the first of them.
struct Kind {
  int contribution;
  int first;  // its excess columns, the oldest year first
  int last;
  int first_year;
  int row;  // of the contribution on the main screen
  const char* title;
};

// KindOf(kind) reads kKinds[kind - 1], so kinds 1 to 6 follow this order. Declare numbers the
// contributions in the same order, skipping spouse plans; for example, kind 3 is the disabled
// plans on row 13.
constexpr Kind kKinds[] = {
    {c::kGeneralPlans, c::kGeneralPlansExcessFirst, c::kGeneralPlansExcessLast, 2012, 10,
     " EXCESOS P.PEN.REGIM.GENERAL"},
    {c::kDependencyInsurance, c::kDependencyExcessFirst, c::kDependencyExcessLast, 2013, 11,
     " EXCESOS SEG.COLEC.DEPEN. "},
    {c::kDisabledPlans, c::kDisabledExcessFirst, c::kDisabledExcessLast, 2012, 13,
     " EXCESOS P.PEN.DEL DISCAPA. "},
    {c::kRelativesDisabled, c::kRelativesExcessFirst, c::kRelativesExcessLast, 2012, 14,
     " EXCESOS P.PEN.FAMILA DISC. "},
    {c::kProtectedAssets, c::kProtectedExcessFirst, c::kProtectedExcessLast, 2013, 15,
     " EXCESOS PATRIM.DISCAPA. "},
    {c::kSportsmen, c::kSportsmenExcessFirst, c::kSportsmenExcessLast, 2012, 16,
     " EXCESOS MUTUA DEPORTISTAS "},
};

// Each year of a window takes one row from row 6 down. Column 67 holds both the window's amounts
// and each kind's excess total on the main screen.
constexpr int kWindowFirstRow = 6;
constexpr int kWindowCol = 67;

std::string Amount(double v) {
  return console::Picture(tax::picture::kAmount, console::ValueKind::kNumber).FormatNumber(v);
}

// Kinds are 1-based and not range-checked: only 1 to 6 are valid.
const Kind& KindOf(int kind) { return kKinds[kind - 1]; }

// The first group holds part 1 at (5,15) and part 2, the disabled person's N.I.F. checked by
// Nif(false), at (5,61).
SectionScreen Declare() {
  const SectionFields f("J1");
  SectionScreen s;
  s.section = f.section();
  s.texts = "J1";
  s.groups.push_back({.fields = {f.FirstPart(5, 15, 1, "En blanco anula."),
                                 f.Part(5, 61, 2,
                                        {.help = console::kHelpText,
                                         .text = Cp850("N.I.F. del minusválido, en su caso"),
                                         .check = Nif(false)})}});
  // Each contribution is a group of its own: leaving it opens its window.
  int kind = 0;
  // Spouse plans have no excesses: that contribution sits on row 12 with no window, and the kind
  // counter advances only for the other six. Trace: general plans is kind 1 on row 10, dependency
  // is kind 2 on row 11, spouse plans on row 12, and disabled plans is kind 3 on row 13.
  for (int k : {c::kGeneralPlans, c::kDependencyInsurance, c::kSpousePlans, c::kDisabledPlans,
                c::kRelativesDisabled, c::kProtectedAssets, c::kSportsmen}) {
    // For a kind-bearing contribution, kind + 1 is the number the ++kind below is about to assign,
    // so the row is that kind's row.
    const int row = k == c::kSpousePlans ? 12 : KindOf(kind + 1).row;
    ElementGroup g{.fields = {f.Column(row, 55, k)}};
    if (k != c::kSpousePlans) {
      const int this_kind = ++kind;
      // this_kind is captured by value. The window opens only when the group was edited, and the
      // callback returns true whether or not it opened, so leaving the group always goes on.
      g.after = [this_kind](Ui& ui, Element& e, console::GroupEdit how) {
        if (how == console::GroupEdit::kEdited) F_EXCEANT(ui, e, this_kind);
        return true;
      };
    }
    s.groups.push_back(std::move(g));
  }
  // Writes each kind's excess total at that kind's main-screen row, column 67.
  s.figures = [](Ui& ui, const Element& e) {
    for (int kind = 1; kind <= 6; ++kind)
      ui.Say(KindOf(kind).row, kWindowCol, Amount(F_EXCE(e, kind)));
  };
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

}  // namespace

// Sums the kind's excess columns inclusive and rounds the sum to two decimals.
double F_EXCE(const Element& e, int kind) {
  const Kind& k = KindOf(kind);
  double sum = 0;
  for (int col = k.first; col <= k.last; ++col) sum += e.Col(col);
  return Round2(sum);
}

// Opens a window on rows 3 to 17, columns 43 to 79, under the kind's title, with one editable
// amount per year and a running sum. Returns whether the group was edited.
bool F_EXCEANT(Ui& ui, Element& e, int kind) {
  const Kind& k = KindOf(kind);
  console::F_ABRECUAD(ui, 3, 43, 17, 79, k.title);
  // The sum row follows the last year row: five years use rows 6 to 10 and put the sum on row 11.
  const int years = k.last - k.first + 1;
  const int sum_row = kWindowFirstRow + years;
  console::Group group;
  for (int i = 0; i < years; ++i) {
    const int year = k.first_year + i;
    const int row = kWindowFirstRow + i;
    ui.Say(row, 48,
           i == 0 ? "Ejercicio " + std::to_string(year) + "."
                  : "    \"     " + std::to_string(year) + ".");
    console::FieldDecl d{
        row,
        kWindowCol,
        console::Binding(e.A_ELEMENTO, static_cast<std::size_t>(k.first + i - 1), "A_ELEMENTO"),
        std::string(tax::picture::kAmount),
        console::kHelpAmount,
        ""};
    // Redraws the window's sum after each amount and accepts any value.
    d.valid = [&e, kind, sum_row](Ui& u) {
      u.Say(sum_row, kWindowCol, Amount(F_EXCE(e, kind)));
      return true;
    };
    group.fields.push_back(std::move(d));
  }
  ui.Say(sum_row, 48, "Suma excesos. .");
  ui.Say(sum_row, kWindowCol, Amount(F_EXCE(e, kind)));
  const bool edited = console::EditGroup(ui, group, "F_EXCEANT");
  // Esc closes the window only: the element stays in editing.
  ui.MPASA = console::Pass::kEdit;
  // After the window closes, the main-screen figure of this kind is redrawn so that it shows the
  // new excess total.
  console::F_CIERCUAD(ui);
  ui.Say(k.row, kWindowCol, Amount(F_EXCE(e, kind)));
  return edited;
}

// Built once, on the first call, as a function-local static; every later call returns the same
// screen.
const SectionScreen& DATOSJ1() {
  static const SectionScreen screen = Declare();
  return screen;
}

}  // namespace libratex::entry
