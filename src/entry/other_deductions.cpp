// Other deductions ("OD"), the data of a complementary return ("DC") and
// the regional deductions ("DA"): one screen procedure for three sections.
// The regional deductions take the layout of the declarant's region, over
// the region's own texts.
#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "console/cp850.h"
#include "console/helpers.h"
#include "console/picture.h"
#include "entry/checks.h"
#include "entry/elements.h"
#include "tax/deductions.h"
#include "tax/law2017.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

namespace od = tax::col::OD;
namespace dc = tax::col::DC;
using console::Cp850;
using console::Ui;

// Formats with the amount picture as a number. The DA sum line uses it, so the total lines up with
// the amount fields above it.
std::string Amount(double v) {
  return console::Picture(tax::picture::kAmount, console::ValueKind::kNumber).FormatNumber(v);
}

// These are the summary's number column and labels, shared by the three screens. DeclareDC calls
// this and then sets number_col again to the same 11.
void SetLabels(SectionScreen& s) {
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
}

// ---- OD ------------------------------------------------------------------

// The bases in their rows; their rates and limits are the computation's
// (tax::ODLineDeduction).
struct Base {
  // The OD column that holds the base. It is also the base's slot in BasesOf and the line number
  // given to tax::ODLineDeduction.
  int base;
  // The screen row of both the base (column 51) and its applied deduction (column 67).
  int row;
  const char* limit;  // the help's suffix: the line's limit, for the user
};

// The order is the order of the fields on the screen. F_OD also walks it to write every line's
// deduction. Only these bases are fed to the computation: there are no entries for 7 and 8.
constexpr Base kBases[] = {
    {1, 8, ". Máximo 12.080,00"},
    {2, 9, ". Máxim. 9.040,00"},
    {3, 10, ". Máximo conjunto 9.040,00"},
    {4, 11, ". Máximo conjunto 9.040,00"},
    {5, 12, ". Máximo 50.000,00"},
    {6, 13, ". Límites B.Imp.<24.107,20 : 9.040,00 "},
    {9, 17, ""},
    {10, 18, ""},
    {11, 19, ""},
    {12, 20, ""},
    {13, 21, ""},
};

// Linear search. An unlisted base falls back to the first entry, so it would get base 1's limit
// text.
const Base& BaseOf(int base) {
  for (const Base& b : kBases)
    if (b.base == base) return b;
  return kBases[0];
}

// The element's bases where the return adds them, with the repeated
// donations' rates.
tax::SlotVector<45> BasesOf(const Element& e) {
  // Only the listed bases are copied, each into the slot of the same number, for example column 5
  // into b[5]. Other slots keep whatever the vector holds on construction.
  tax::SlotVector<45> b;
  for (const Base& line : kBases) b[line.base] = e.Col(line.base);
  // The raised-rate slot is filled only on an exact match with the repeated-donation rate, so the
  // lower rate leaves it untouched.
  if (e.Col(od::kRate12) == tax::law::kRepeatedDonationRate12)
    b[tax::od_base::kRaisedRate12] = tax::law::kRepeatedDonationRate12;
  if (e.Col(od::kRate13) == tax::law::kRepeatedDonationRate13)
    b[tax::od_base::kRaisedRate13] = tax::law::kRepeatedDonationRate13;
  return b;
}

// What the return takes of a base, beside it: its deduction within the
// line's own limits.
double AppliedDeduction(const Element& e, int base) {
  // Recomputed from all bases at each draw, not read from the stored deduction column. This is why
  // a base's shared limit shows at once on the other lines.
  return tax::ODLineDeduction(base, BasesOf(e));
}

// The rule reruns F_OD after the base changes, so every stored deduction follows the new value.
// The empty string it returns is its result when there is nothing to say.
ElementOptions BaseOptions(int base) {
  ElementOptions o = NonNegative({.calculator = true, .text = Cp850(BaseOf(base).limit)});
  o.rule = [base](Element& e, const console::Binding&) {
    F_OD(e, base);
    return std::string();
  };
  return o;
}

// The help and the message show the integer parts with ".0" appended. RateOptions(12, 35, 40)
// gives "35.0/40.0". The check accepts exactly low or high; 37, for example, gets "Tipo:
// 35.0/40.0". The rule reruns F_OD because BasesOf reads the rate.
ElementOptions RateOptions(int base, double low, double high) {
  const std::string both =
      std::to_string(static_cast<int>(low)) + ".0/" + std::to_string(static_cast<int>(high)) + ".0";
  ElementOptions o{.calculator = true,
                   .text = Cp850(". Tipo aplicable>150: " + both + "->Reiteración de donaciones ")};
  o.check = [low, high, both](const console::Binding& b) {
    const double v = b.Number();
    return v == low || v == high ? std::string() : "Tipo: " + both;
  };
  o.rule = [base](Element& e, const console::Binding&) {
    F_OD(e, base);
    return std::string();
  };
  return o;
}

SectionScreen DeclareOD() {
  const SectionFields f("OD");
  SectionScreen s;
  s.section = f.section();
  s.texts = "OD";
  ElementGroup g{
      .fields = {
          f.FirstPart(5, 16, 1, "En blanco anula/Descripción/Extranjero NI"),
          f.CodePart(5, 50, 6,
                     {.help = console::kHelpText,
                      .text = Cp850("[1] Préstamo/[3] Ref.Catastral"),
                      .check = OneOf(" 13")}),
          f.Part(
              5, 58, 4,
              {.help = console::kHelpText, .text = Cp850("Código de la Cuenta/Refer.Catastral")}),
          f.DateInPart(6, 16, 2, 0,
                       {.help = console::kHelpText,
                        .text = Cp850("Viv.Habitual: Fecha Adquis./Obras/Depósito.")}),
          f.NifPart(6, 30, 3, "N.I.F. del Promotor/Constructor/Arrendador/Empresa"),
          f.Column(6, 49, od::kPaidToDeveloper,
                   NonNegative({.calculator = true,
                                .text = ". Importe pagado al Promotor/Constructor/Arrendador"})),
          f.Column(6, 68, od::kPercent,
                   NonNegative({.calculator = true,
                                .text = Cp850(". Porcentaje: Préstamo invertido/Participación "
                                              "deducción")})),
      }};
  // Each rate field is pushed just before its base's field. Rows 20 and 21 are then entered left
  // to right: rate at column 41, then base at column 51.
  for (const Base& b : kBases) {
    if (b.base == 12) g.fields.push_back(f.Column(20, 41, od::kRate12, RateOptions(12, 35, 40)));
    if (b.base == 13) g.fields.push_back(f.Column(21, 41, od::kRate13, RateOptions(13, 30, 35)));
    g.fields.push_back(f.Column(b.row, 51, b.base, BaseOptions(b.base)));
  }
  s.groups = {g};
  // Each applied deduction is shown at column 67 on its base's row, worked out by
  // AppliedDeduction.
  for (const Base& b : kBases) s.applied.push_back({b.base, b.row, 67, AppliedDeduction});
  // Rates and the percentage are not amounts, so the summary over all elements leaves them out of
  // its column totals.
  s.not_summed = {od::kRate12, od::kRate13, od::kPercent};
  // OpenOtherDeductions puts both rates into their allowed pairs when an element is opened, before
  // the rate checks ever see them.
  s.opened = OpenOtherDeductions;
  SetLabels(s);
  return s;
}

// ---- DC ------------------------------------------------------------------

// F_WHENCOMP: the window of the complementary-return keys.
void F_WHENCOMP(Ui& ui) {
  // The window covers rows 5 to 24 and columns 46 to 79. The sixteen lines go on rows 8 to 23, one
  // per key that DeclareDC's key check accepts besides blank.
  console::F_ABRECUAD(ui, 5, 46, 24, 79, " CLAVES DE COMPLEMENTARIA ");
  static const char* const kLines[] = {
      "[0] Solicitud de rectificación",  "[1] Por atrasos de trabajo",
      "[2] Devolución cláusula suelo",   "[3] Pérdida condición contribu.",
      "[4] Traslado resid.rentas ptes.", "[5] Traslado resid.gananc.ptes.",
      "[6] Traslado resid.UE socios",    "[7] No efecto cambio C.Autónoma",
      "[8] Disposición antic.prev.soc.", "[9] Disposición patrim.protegi.",
      "[A] Incumpli.reinver.viv.habi.",  "[B] Incumpli.reinver.r.vitali.",
      "[C] Incumpli.accio.trabajadores", "[D] Pérdida exención despido",
      "[E] Adquis.valo.pérdida patrim.", "[F] Otros supuestos complemen.",
  };
  int row = 8;
  for (const char* line : kLines) ui.Say(row++, 47, Cp850(line));
}

SectionScreen DeclareDC() {
  const SectionFields f("DC");
  SectionScreen s;
  s.section = f.section();
  s.texts = "DC";
  ElementField operations =
      f.PicturedPart(5, 76, 2, "9",
                     {.help = console::kHelpText,
                      .text = Cp850("Nº Operaciones Rég.Especial fusión entidades no residentes")});
  // The key is a single character with the "!" picture. F_WHENCOMP is shown as its window, and the
  // check allows blank, 0-9 and A-F.
  ElementField key = f.PicturedPart(
      20, 34, 4, "!",
      {.help = console::kHelpText,
       .text = "Claves de Complementaria",
       .window = F_WHENCOMP,
       .check = OneOf(" 0123456789ABCDEF", Cp850("Clave: 0 a 9, A a F o en blanco"))});
  ElementField receipt = f.PicturedPart(21, 55, 5, "#############",
                                        {.help = console::kHelpText,
                                         .text = Cp850("Núm.Justificante si Rectificación "
                                                       "Autoliquidación")});
  ElementGroup g{.fields = {f.FirstPart(5, 18), operations,
                            f.CodePart(6, 36, 3,
                                       {.help = console::kHelpText,
                                        .text = Cp850("[+] Pérdida deducciones D.A.45.2a y .3 "
                                                      "Viv.Habit."),
                                        .check = OneOf(" +", "Valores: + o en blanco")})}};
  // Row by row, left before right.
  constexpr std::array<std::tuple<int, int, int>, 12> kRows{{
      {7, 1, 2},
      {8, 3, 4},
      {9, dc::kForeignIncome24, dc::kForeignTax25},
      {10, dc::kPaymentOnAccount30, dc::kPaymentOnAccount19},
      {11, 0, dc::kHalfRateBase},
      {12, dc::kQuotaAddition7, dc::kQuotaAddition8},
      {13, 20, 21},
      {14, 22, 23},
      {15, 0, dc::kExemptWithProgression},
      {16, 0, dc::kAverageRateCapIncome},
      {17, 0, dc::kAverageRateBase},
      {18, 0, dc::kHalfRateBase14},
  }};
  // A left column of 0 means that row has only its column-67 field. Row 11, for example, gets just
  // dc::kHalfRateBase. Left goes before right, so the cursor moves in reading order.
  for (auto [row, left, right] : kRows) {
    if (left != 0) g.fields.push_back(f.Column(row, 36, left, NonNegative()));
    g.fields.push_back(f.Column(row, 67, right, NonNegative()));
  }
  // The key, the adjustment and the receipt are pushed after the table, which ends on row 18. This
  // keeps the field order matching rows 20 and 21.
  g.fields.push_back(key);
  // The adjustment of the result may go either way.
  g.fields.push_back(f.Column(20, 67, dc::kResultAdjustment));
  g.fields.push_back(receipt);
  s.groups = {g};
  SetLabels(s);
  s.number_col = 11;
  return s;
}

// ---- DA ------------------------------------------------------------------

// Where a region's deduction columns stand: column k at (row, col).
struct Place {
  // k is the DA column, shown at screen row `row` and screen column `col`.
  int k, row, col;
};

// Columns first..last one under the other at column 67 from `row`.
void Down(std::vector<Place>& out, int first, int last, int row) {
  // The row rises with k: Down(p, 5, 10, 10) puts columns 5..10 on rows 10..15.
  for (int k = first; k <= last; ++k) out.push_back({k, row++, 67});
}

// The vector's order is the fields' order. Where a row holds two columns, the one at screen column
// 36 comes first even when its number is higher, as with {17, 21, 36} before {16, 21, 67} in
// region 5. A region with no case gets no columns.
std::vector<Place> PlacesOf(int region) {
  std::vector<Place> p;
  switch (region) {
    case 1:
    case 3:
      Down(p, 1, 15, 7);
      break;
    case 2:
      Down(p, 1, 12, 7);
      p.insert(p.end(), {{13, 19, 36}, {14, 19, 67}, {15, 20, 36}, {16, 20, 67}, {17, 21, 36}});
      break;
    case 4:
    case 9:
    case 12:
      Down(p, 1, 11, 7);
      break;
    case 5:
      Down(p, 1, 13, 7);
      p.insert(p.end(), {{14, 20, 36}, {15, 20, 67}, {17, 21, 36}, {16, 21, 67}});
      break;
    case 6:
      Down(p, 1, 8, 7);
      p.insert(p.end(), {{10, 15, 36}, {9, 15, 67}});
      break;
    case 7:
    case 11:
      Down(p, 1, 13, 7);
      break;
    case 8:
      p = {{1, 7, 67}, {2, 8, 67}, {3, 9, 36}, {4, 9, 67}};
      Down(p, 5, 10, 10);
      p.insert(p.end(), {{11, 16, 36},
                         {12, 16, 67},
                         {13, 17, 67},
                         {15, 18, 36},
                         {14, 18, 67},
                         {16, 19, 36},
                         {17, 19, 67},
                         {18, 20, 36},
                         {19, 20, 67},
                         {20, 21, 67}});
      break;
    case 10:
      Down(p, 1, 12, 7);
      break;
    case 13:
      Down(p, 1, 9, 7);
      break;
    case 16:
      Down(p, 1, 7, 7);
      break;
    case 17:
      p = {{1, 7, 36},   {2, 7, 67},   {3, 8, 67},   {4, 9, 67},   {5, 10, 36},  {6, 10, 67},
           {7, 11, 36},  {8, 11, 67},  {9, 12, 67},  {10, 13, 36}, {11, 13, 67}, {12, 14, 36},
           {25, 14, 67}, {13, 15, 36}, {14, 15, 67}, {26, 16, 36}, {15, 16, 67}, {16, 17, 36},
           {17, 17, 67}, {18, 18, 36}, {19, 18, 67}, {20, 19, 36}, {21, 19, 67}, {22, 20, 36},
           {23, 20, 67}, {24, 21, 36}, {27, 21, 67}};
      break;
    default:
      break;
  }
  return p;
}

ElementOptions Help(std::string text) { return {.help = console::kHelpText, .text = Cp850(text)}; }

SectionScreen DeclareDA(int region) {
  const SectionFields f("DA");
  SectionScreen s;
  s.section = f.section();
  s.texts = "DA";
  std::vector<ElementField> fields{
      f.FirstPart(5, 18, 1, "En blanco anula /NIF extranjero /Descripción")};
  // DAColumnsCounted decides whether the region has a layout at all, which gates the rent fields
  // below.
  const bool has_layout = tax::DAColumnsCounted(region) > 0;
  // The landlord's NIF goes at column 40 only for regions 1 to 12 and 17.
  if ((region >= 1 && region <= 12) || region == 17)
    fields.push_back(f.NifPart(5, 40, 2, "N.I.F. del arrendador"));
  switch (region) {
    case 1:
      fields.push_back(f.Part(5, 52, 4, Help("Código Cuenta de Cotización")));
      break;
    case 5:
      fields.push_back(f.Part(5, 52, 4, Help("Referencia Catastral")));
      break;
    case 6:
      fields.push_back(f.NifPart(5, 51, 3, "N.I.F. constructor"));
      break;
    case 8:
      fields.push_back(f.NifPart(5, 51, 3, "N.I.F. de otras deducciones"));
      // With four-digit years a date takes ten places: the second one goes
      // under the first, where row 6 is free past the rents.
      fields.push_back(f.DateInPart(5, 62, 4, 0, Help("Viv.Habitual: Fecha Visado")));
      fields.push_back(f.DateInPart(6, 62, 4, 8, Help("Autoempleo: Fecha Alta")));
      break;
    case 11:
      fields.push_back(f.Part(5, 52, 4, Help("Código O.V.Industria")));
      break;
    case 16: {
      fields.push_back(f.PicturedPart(5, 52, 3, "!!!!!", Help("Código del Municipio vivienda")));
      break;
    }
    case 17: {
      fields.push_back(f.NifPart(5, 52, 3, "N.I.F. del arrendador por desplazamiento"));
      fields.push_back(f.PicturedPart(5, 64, 4, "!!!!!!!!!!",
                                      {.help = console::kHelpText,
                                       .text = "N.I.F. del constructor",
                                       .check = Nif(false, kNifWidth)}));
      break;
    }
    default:
      break;
  }
  // The two rent amounts on row 6 appear for every region with counted columns except 4, 13 and
  // 16.
  if (has_layout && region != 4 && region != 13 && region != 16) {
    fields.push_back(f.Column(
        6, 36, tax::col::DA::kPaidToLandlord,
        NonNegative({.calculator = true, .text = ". Cantidades satisfechas al arrendador"})));
    fields.push_back(
        f.Column(6, 49, tax::col::DA::kRents,
                 NonNegative({.calculator = true,
                              .text = Cp850(". Arrendamientos con derecho a deducción")})));
  }
  for (const Place& pl : PlacesOf(region))
    fields.push_back(f.Column(pl.row, pl.col, pl.k, NonNegative()));
  s.groups = {{.fields = std::move(fields)}};
  // DASummedColumns gives 0 when the count is 0 or 15 and over, and then no sum is drawn.
  const int n = DASummedColumns(region);
  if (n > 0)
    s.figures = [n](Ui& ui, const Element& e) {
      double sum = 0;
      for (int k = 1; k <= n; ++k) sum += e.Col(k);
      ui.Say(n + 7, 56, "SUMA [568]");
      ui.Say(n + 7, 67, Amount(Round2(sum)));
    };
  // Resolves the screen for a given region through DATOSOD's table of prebuilt screens.
  s.by_region = [](int r) -> const SectionScreen& { return DATOSOD("DA", r); };
  SetLabels(s);
  return s;
}

}  // namespace

// The base argument is ignored. Every line is recomputed from the full set, because the dwelling
// lines share one limit, and the result is written to its own column base + kDeductionOffset.
void F_OD(Element& e, int /*base*/) {
  // The dwelling lines share one limit: one base moves the others' part.
  const tax::SlotVector<45> bases = BasesOf(e);
  for (const Base& b : kBases)
    e.Col(b.base + od::kDeductionOffset) = tax::ODLineDeduction(b.base, bases);
}

void OpenOtherDeductions(Element& e) {
  // Any rate outside its pair is reset to the lower one. A new element's 0 becomes 35 and 30,
  // while a stored 40 or 35 stays.
  if (e.Col(od::kRate12) != 35 && e.Col(od::kRate12) != 40) e.Col(od::kRate12) = 35;
  if (e.Col(od::kRate13) != 30 && e.Col(od::kRate13) != 35) e.Col(od::kRate13) = 30;
}

int DASummedColumns(int region) {
  const int n = tax::DAColumnsCounted(region);
  // For example, a count of 11 gives 11, and a count of 15 gives 0.
  return n > 0 && n < 15 ? n : 0;
}

const SectionScreen& DATOSOD(std::string_view code, int region) {
  // Function-local statics are built once, on the first call. The language makes that
  // initialisation happen only once even with concurrent callers.
  static const SectionScreen od_screen = DeclareOD();
  static const SectionScreen dc_screen = DeclareDC();
  // All 22 DA screens, regions 0 to 21, are declared up front in one pass.
  static const std::array<SectionScreen, 22> da = [] {
    std::array<SectionScreen, 22> all;
    for (int r = 0; r < 22; ++r) all[static_cast<std::size_t>(r)] = DeclareDA(r);
    return all;
  }();
  if (code == "OD") return od_screen;
  if (code == "DC") return dc_screen;
  // Any code other than "OD" or "DC" returns a DA screen. A region outside 0..21 falls back to
  // region 0.
  return da[static_cast<std::size_t>(region >= 0 && region < 22 ? region : 0)];
}

}  // namespace libratex::entry
