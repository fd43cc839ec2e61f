// Deductions for investment in economic activities ("M4", three pages of
// one element) and the second deduction on investments ("M5", two pages).
// The pages are declarations the element engine runs one after another.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "console/cp850.h"
#include "console/picture.h"
#include "entry/checks.h"
#include "entry/elements.h"
#include "entry/family_select.h"
#include "store/office.h"
#include "tax/deductions.h"
#include "tax/finishing.h"
#include "tax/sections.h"
#include "tax/snapshot_loader.h"

namespace libratex::entry {
namespace {

namespace m4 = tax::col::M4;
using console::Cp850;
using console::Ui;

constexpr int kM4RatePart = 3;
constexpr int kM5KindPart = 2;

std::string Amount(double v) {
  return console::Picture(tax::picture::kAmount, console::ValueKind::kNumber).FormatNumber(v);
}

double Sum(const Element& e, int first, int last) {
  double sum = 0;
  for (int k = first; k <= last; ++k) sum += e.Col(k);
  return Round2(sum);
}

// An amount whose leaving redraws the page's figures (the engine runs them
// after every accepted field); `rule` works something out first.
ElementOptions Entered(std::string suffix = {}, void (*rule)(Element&) = nullptr) {
  ElementOptions o = NonNegative({.calculator = true, .text = Cp850(suffix)});
  if (rule != nullptr)
    o.rule = [rule](Element& e, const console::Binding&) {
      rule(e);
      return std::string();
    };
  return o;
}

// A column of amounts one under the other, from `row` on.
void Stack(std::vector<ElementField>& out, const SectionFields& f, int row, int col, int first,
           int last) {
  for (int k = first; k <= last; ++k) out.push_back(f.Column(row++, col, k, Entered()));
}

// ---- What the return applies ---------------------------------------------

// The declarant's return as his stored data give it: the room his general
// deductions have.  Worked out when an element opens; left out (amounts
// shown as applied whole) when the family cannot be computed.
void OpenWithReturn(Program& p, Element& e) {
  store::Office& office = OfficeOf(p);
  tax::FamilySnapshot family;
  if (!tax::LoadFamily(office.LISTA17(), office.RENTA17(), p.session.family.MNUMERO, &family).ok())
    return;
  tax::FinishResult r = tax::FinishIncomeTax(family, p.session.tax_year);
  for (tax::DeclarationResult& d : r.declarations)
    if (!d.joint && d.declarants == p.session.family.MDECLAR) {
      e.computed = std::make_shared<const tax::Liquidation>(std::move(d.liq));
      return;
    }
}

// What the limits of the return leave of column k of the element: what
// the element adds to the return's applied amounts once the declarant's
// other entries (his return's, less this element as it was stored) have
// taken theirs.
template <int (*Position)(int), int Columns>
double Applied(const Element& e, int k) {
  const int pos = Position(k);
  if (!e.computed || pos == 0) return e.Col(k);
  tax::SlotVector<81> others = e.computed->A_DED_SDO;
  for (int c = 1; c <= Columns; ++c) {
    const std::size_t i = static_cast<std::size_t>(c - 1);
    const double stored = i < e.A_ELEANTE.size() ? e.A_ELEANTE[i] : 0;
    if (Position(c) != 0) others[Position(c)] = Round2(others[Position(c)] - stored);
  }
  tax::SlotVector<81> all = others;
  for (int c = 1; c <= Columns; ++c)
    if (Position(c) != 0) all[Position(c)] = Round2(all[Position(c)] + e.Col(c));
  const tax::GeneralDeductionRoom room = tax::GeneralRoomOf(*e.computed);
  return Round2(tax::ApplyGeneralDeductions(all, room)[pos] -
                tax::ApplyGeneralDeductions(others, room)[pos]);
}

constexpr auto AppliedM4 = Applied<tax::M4Position, 70>;
constexpr auto AppliedM5 = Applied<tax::M5Position, 30>;

// The same over a sum line of columns First..Last.
template <double (*Of)(const Element&, int), int First, int Last>
double AppliedSum(const Element& e, int) {
  double sum = 0;
  for (int k = First; k <= Last; ++k) sum = Round2(sum + Of(e, k));
  return sum;
}

// Where a page shows what is applied: left of the amounts as typed.
constexpr int kAppliedCol = 54;

// ---- M4 ------------------------------------------------------------------

// F_DEDUM1_2: page 1's sums.
void M4FirstPageFigures(Ui& ui, const Element& e) {
  ui.Say(7, 67, Amount(e.Col(m4::kRateDeduction1)));
  ui.Say(8, 67, Amount(e.Col(m4::kRateDeduction2)));
  ui.Say(14, 67, Amount(Sum(e, 3, 4)));
  ui.Say(20, 67, Amount(Sum(e, 5, 9)));
}

// F_DEDUM2_2: the grid's sum and the whole with columns 5-9.
void M4GridFigures(Ui& ui, const Element& e) {
  const double grid = Sum(e, 10, 65);
  ui.Say(20, 67, Amount(grid));
  ui.Say(21, 67, Amount(Round2(grid + Sum(e, 5, 9))));
}

SectionScreen DeclareM4() {
  const SectionFields f("M4");
  SectionScreen s;
  s.section = f.section();
  s.texts = "M4";
  s.first_texts = "M1";
  const std::string invested = ". importe invertido con derecho a deducción";
  const std::string yields = ". Rendimientos netos invertidos";
  ElementGroup first{
      .fields = {
          f.FirstPart(5, 16),
          f.PicturedPart(6, 45, kM4RatePart, "!",
                         {.help = console::kHelpText,
                          .text = Cp850("[ ] 5.0% / [+] 2.5%->Inversión con dedución anterior"),
                          .check = OneOf(" +", "Valores: + o en blanco"),
                          .rule =
                              [](Element& e, const console::Binding&) {
                                F_DEDUM1_1(e);
                                return std::string();
                              }}),
          f.Column(7, 24, m4::kNetYieldsInvested1, Entered(yields)),
          f.Column(7, 51, m4::kInvested1, Entered(invested, F_DEDUM1_1)),
          f.Column(8, 24, m4::kNetYieldsInvested2, Entered(yields)),
          f.Column(8, 51, m4::kInvested2, Entered(invested, F_DEDUM1_1)),
      }};
  ElementGroup second{.fields = {f.Column(10, 51, m4::kInvested2016,
                                          Entered(". Importe invertido 2016 límit. 25/50 o 60/90")),
                                 f.Column(12, 67, 3, Entered()), f.Column(13, 67, 4, Entered())}};
  ElementGroup third;
  Stack(third.fields, f, 15, 67, 5, 9);
  s.groups = {first, second, third};
  s.figures = M4FirstPageFigures;
  s.open = OpenWithReturn;
  for (int k : {3, 4}) s.applied.push_back({k, 9 + k, kAppliedCol, AppliedM4});
  for (int k = 5; k <= 9; ++k) s.applied.push_back({k, 10 + k, kAppliedCol, AppliedM4});
  s.applied.push_back({3, 14, kAppliedCol, AppliedSum<AppliedM4, 3, 4>});
  s.applied.push_back({5, 20, kAppliedCol, AppliedSum<AppliedM4, 5, 9>});
  // The grid's lines have no room beside them: their sums do.
  const std::vector<AppliedAmount> grid{{10, 20, kAppliedCol, AppliedSum<AppliedM4, 10, 65>},
                                        {5, 21, kAppliedCol, AppliedSum<AppliedM4, 5, 65>}};

  SectionPage two{.texts = "M2", .figures = M4GridFigures, .applied = grid};
  // Three columns of thirteen lines on page 2, of six, six and five on 3.
  constexpr std::array<std::array<int, 3>, 3> kSecond{{{14, 10, 22}, {40, 23, 35}, {67, 36, 48}}};
  constexpr std::array<std::array<int, 3>, 3> kThird{{{14, 49, 54}, {40, 55, 60}, {67, 61, 65}}};
  for (auto [col, first_k, last_k] : kSecond) {
    ElementGroup g;
    Stack(g.fields, f, 7, col, first_k, last_k);
    two.groups.push_back(std::move(g));
  }
  SectionPage three{.texts = "M3", .figures = M4GridFigures, .applied = grid};
  for (auto [col, first_k, last_k] : kThird) {
    ElementGroup g;
    Stack(g.fields, f, 7, col, first_k, last_k);
    three.groups.push_back(std::move(g));
  }
  s.later_pages = {two, three};
  s.summary = [](Ui& ui, const Element& t) {
    const double rated = Round2(t.Col(m4::kRateDeduction1) + t.Col(m4::kRateDeduction2));
    const double rest = Round2(Sum(t, 5, 9) + Sum(t, 10, 65));
    ui.Say(7, 67, Amount(rated));
    ui.Say(9, 67, Amount(Sum(t, 3, 4)));
    ui.Say(10, 67, Amount(rest));
    ui.Say(11, 67, Amount(Round2(rest + Sum(t, 3, 4) + rated)));
  };
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

// ---- M5 ------------------------------------------------------------------

// F_DEDUM5_2: page 1's sums.
void M5FirstPageFigures(Ui& ui, const Element& e) {
  ui.Say(10, 67, Amount(Sum(e, 1, 2)));
  ui.Say(17, 67, Amount(Sum(e, 3, 7)));
  ui.Say(18, 67, Amount(Sum(e, 1, 7)));
}

// F_DEDUM7_2: the differences of the lines of page 2.
void M5SecondPageFigures(Ui& ui, const Element& e) {
  for (int line = 0; line < 3; ++line)
    ui.Say(9 + line, 67, Amount(Round2(e.Col(21 + line) - e.Col(26 + line))));
}

SectionScreen DeclareM5() {
  const SectionFields f("M5");
  SectionScreen s;
  s.section = f.section();
  s.texts = "M5";
  s.first_texts = "M6";
  ElementGroup amounts12;
  Stack(amounts12.fields, f, 8, 67, 1, 2);
  ElementGroup amounts37;
  Stack(amounts37.fields, f, 12, 67, 3, 7);
  s.groups = {{.fields = {f.FirstPart(5, 18)}}, amounts12, amounts37};
  s.figures = M5FirstPageFigures;
  s.open = OpenWithReturn;
  for (int k : {1, 2}) s.applied.push_back({k, 7 + k, kAppliedCol, AppliedM5});
  for (int k = 3; k <= 7; ++k) s.applied.push_back({k, 9 + k, kAppliedCol, AppliedM5});
  s.applied.push_back({1, 10, kAppliedCol, AppliedSum<AppliedM5, 1, 2>});
  s.applied.push_back({3, 17, kAppliedCol, AppliedSum<AppliedM5, 3, 7>});
  s.applied.push_back({1, 18, kAppliedCol, AppliedSum<AppliedM5, 1, 7>});
  // Columns 22 and 23 redraw nothing of their own: the engine's figures
  // after every field show the same differences all the same.
  SectionPage two{
      .texts = "M9",
      .groups = {{.fields = {f.Column(8, 37, 20, Entered()), f.Column(8, 49, 25, Entered()),
                             f.CodePart(8, 63, kM5KindPart,
                                        {.help = console::kHelpText,
                                         .text = Cp850("[1] A.F.Inmob./[2] Resto A.F./[3] Deuda "
                                                       "Púb. /[4] Acc.Part. /[5] Varios"),
                                         .check = OneOf(" 12345")}),
                             f.Column(9, 37, 21, Entered()), f.Column(9, 49, 26, Entered()),
                             f.Column(10, 37, 22, Entered()), f.Column(10, 49, 27, Entered()),
                             f.Column(11, 37, 23, Entered()), f.Column(11, 49, 28, Entered()),
                             f.Column(12, 49, 29, Entered())}}},
      .figures = M5SecondPageFigures};
  s.later_pages = {two};
  s.summary = [](Ui& ui, const Element& t) {
    ui.Say(7, 67, Amount(Sum(t, 1, 2)));
    ui.Say(8, 67, Amount(Sum(t, 3, 7)));
    ui.Say(9, 67, Amount(Sum(t, 1, 7)));
  };
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

}  // namespace

void F_DEDUM1_1(Element& e) {
  const double rate = e.Part(kM4RatePart) == "+" ? 0.025 : 0.050;
  e.Col(m4::kRateDeduction1) = MulRound2(e.Col(m4::kInvested1), rate);
  e.Col(m4::kRateDeduction2) = MulRound2(e.Col(m4::kInvested2), rate);
}

const SectionScreen& DATOSM4() {
  static const SectionScreen screen = DeclareM4();
  return screen;
}

const SectionScreen& DATOSM5() {
  static const SectionScreen screen = DeclareM5();
  return screen;
}

}  // namespace libratex::entry
