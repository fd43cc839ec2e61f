// Family deductions ("J4"): maternity, large family, disabled descendant or
// ascendant, ascendant with two children; one element per right.  The key
// is chosen from a window of its own, and the disabled person's number is
// asked only for the keys that need it.
#include <string>

#include "console/cp850.h"
#include "console/helpers.h"
#include "console/picture.h"
#include "entry/checks.h"
#include "entry/elements.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

namespace c = tax::col::J4;
using console::Cp850;
using console::Ui;

constexpr int kKeyPart = tax::text::J4::kKey.part;
constexpr int kDisabledPart = 3;

std::string Amount(double v) {
  return console::Picture(tax::picture::kAmount, console::ValueKind::kNumber).FormatNumber(v);
}

bool AsksDisabled(const Element& e) {
  const std::string& k = e.Part(kKeyPart);
  return k == "4" || k == "5";
}

// F_MOSTFAMI: the window of the deduction keys, open while the key is typed.
void F_MOSTFAMI(Ui& ui) {
  console::F_ABRECUAD(ui, 9, 44, 22, 78, " CLAVE DE DEDUCCION ");
  static const char* const kLines[] = {
      "1 Por maternidad",
      "2 Familia Numerosa General",
      "3    \"       \"     Especial",
      "4 Descendiente discapacitado",
      "5 Ascendiente        \"",
      "6 Ascendiente con 2 hijos",
  };
  int row = 12;
  for (const char* line : kLines) ui.Say(row++, 46, line);
}

// F_FAMIL: the key's label, the place of the disabled person's number and
// what is left of the right.
void F_FAMIL(Ui& ui, const Element& e) {
  ui.Say(5, 58, F_VARIFAMI(e.Part(kKeyPart)));
  if (AsksDisabled(e))
    ui.Say(6, 48, "NIF   [" + e.Part(kDisabledPart) + "]");
  else
    ui.Clear(6, 48, 6, 78);
  ui.Say(11, 67, Amount(Round2(e.Col(c::kDeduction) - e.Col(c::kAdvance) - e.Col(c::kIncrease))));
}

// A number of people (two digits): the picture takes a sign, the right
// does not.
ElementOptions Count() {
  return {.help = console::kHelpText, .check = [](const console::Binding& b) {
            return b.Number() < 0 ? Cp850("Número negativo no admitido") : std::string();
          }};
}

SectionScreen Declare() {
  const SectionFields f("J4");
  SectionScreen s;
  s.section = f.section();
  s.texts = "J4";
  ElementOptions key{.help = console::kHelpText,
                     .text = Cp850("Válido [1]/[2]/[3]/[4]/[5]/[6]"),
                     .window = F_MOSTFAMI,
                     .check = OneOf("123456", Cp850("Clave de deducción: 1 a 6")),
                     .rule = [](Element& e, const console::Binding&) {
                       // Only keys 4 and 5 name a disabled person.
                       if (!AsksDisabled(e)) e.Part(kDisabledPart) = std::string(9, ' ');
                       return std::string();
                     }};
  s.groups = {
      // The help as the office knows it, without the blanks that would push
      // it past the end of row 23.
      {.fields = {f.FirstPart(5, 16, 1,
                              "En blanco anula. Si Familia Numerosa: Nº Identificación/"
                              "Nombre/Descripción"),
                  f.CodePart(5, 55, kKeyPart, std::move(key))}},
      {.fields = {f.NifPart(6, 55, kDisabledPart, "NIF del Discapacitado")},
       .active = [](const Element& e) { return AsksDisabled(e); }},
      {.fields = {f.Column(8, 67, c::kDeduction, NonNegative()),
                  f.Column(9, 67, c::kAdvance, NonNegative()),
                  f.Column(10, 67, c::kIncrease, NonNegative()),
                  f.DateColumn(13, 36, c::kStartDate,
                               {.help = console::kHelpText, .text = "Formato dd-mm-aa"}),
                  f.DateColumn(13, 54, c::kEndDate,
                               {.help = console::kHelpText, .text = "Formato dd-mm-aa"}),
                  f.Column(14, 60, c::kNumber5, Count()), f.Column(15, 60, c::kNumber6, Count()),
                  f.NifPart(16, 53, 4, "NIF del cedente 1º"),
                  f.NifPart(17, 53, 5, "NIF del cedente 2º"),
                  f.NifPart(18, 53, 6, "NIF del beneficiario")}},
  };
  s.figures = F_FAMIL;
  s.not_summed = {c::kNumber5, c::kNumber6, c::kStartDate, c::kEndDate};
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

}  // namespace

std::string F_VARIFAMI(std::string_view key) {
  static const char* const kLabels[] = {
      "MATERNINAD         ", "F.NUMEROSA GENERAL ", "F.NUMEROSA ESPECIAL",
      "DESCENDIENTE       ", "ASCENDIENTE        ", "ASCENDIENTE 2 HIJOS",
  };
  if (key.size() != 1 || key[0] < '1' || key[0] > '6') return std::string(19, ' ');
  return kLabels[key[0] - '1'];
}

const SectionScreen& DATOSJ4() {
  static const SectionScreen screen = Declare();
  return screen;
}

}  // namespace libratex::entry
