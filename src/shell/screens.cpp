/*
 * Draws the title window over the screen, with its lines of text centred between the window's
 * borders and the product name both in the frame title and on the last line. Each text is
 * converted to code page 850 before it is measured, so centring counts one byte per shown
 * character. Colour is switched on only for the text and back to normal at the end, and only when
 * the display has colour.
 */
#include "shell/screens.h"

#include "console/cp850.h"
#include "console/helpers.h"

namespace libratex::shell {
namespace {

using console::Cp850;

// Title window: rows 5-19, columns 12-67.
constexpr int kTop = 5, kLeft = 12, kBottom = 19, kRight = 67;

}  // namespace

// The product name is MVERSION with "-17" appended, so it depends on the session having been set
// up first.
std::string ProductName(const entry::Program& p) { return p.session.MVERSION + "-17"; }

void ShowTitleScreen(entry::Program& p) {
  console::Ui& ui = p.ui;
  const std::string name = ProductName(p);
  console::F_ABRECUAD(ui, kTop, kLeft, kBottom, kRight, " " + name + " ");
  if (ui.colour()) ui.SetColour(console::kColourTitle);
  const auto centre = [&](int row, std::string_view utf8) {
    // Measured after conversion: in UTF-8 "Í" takes two bytes but shows as one character, and in
    // CP850 it takes one.
    const std::string text = Cp850(utf8);
    // Centres within the inner columns 13 to 66: for "EJERCICIO 2017" (14 bytes) the start is (13
    // + 66 - 14) / 2 = 32, and integer division puts the odd spare column on the right.
    ui.Say(row, (kLeft + 1 + kRight - 1 - static_cast<int>(text.size())) / 2, text);
  };
  centre(9, "IMPUESTO SOBRE LA RENTA DE LAS PERSONAS FÍSICAS");
  centre(10, "E IMPUESTO SOBRE EL PATRIMONIO");
  centre(12, "EJERCICIO 2017");
  centre(14, "Declaraciones de los clientes del despacho");
  centre(18, "Modelos 100 y 714  -  " + name);
  if (ui.colour()) ui.SetColour(console::kColourNormal);
}

}  // namespace libratex::shell
