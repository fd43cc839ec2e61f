// Payments to another person that reduce the tax base: compensatory
// pensions and annuities ("J2", two amounts a recipient) and annuities for
// children ("J3", one).  One declaration for both sections.
#include <string>

#include "console/cp850.h"
#include "entry/checks.h"
#include "entry/elements.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

SectionScreen Declare(std::string_view code) {
  const SectionFields f(code);
  SectionScreen s;
  s.section = f.section();
  s.texts = s.section->code;
  ElementGroup names{
      .fields = {f.FirstPart(5, 15, 1, "En blanco anula. Nombre del Perceptor/Extranjero NI"),
                 f.Part(5, 61, 2,
                        {.help = console::kHelpText,
                         .text = console::Cp850("Cálculo Automático del N.I.F., si tiene"),
                         .check = Nif(false)})}};
  ElementGroup amounts;
  if (code == "J2") {
    amounts.fields = {f.Column(9, 67, tax::col::J2::kPension),
                      f.Column(11, 67, tax::col::J2::kAnnuity)};
  } else {
    amounts.fields = {f.Column(10, 67, tax::col::J3::kChildAnnuity)};
  }
  s.groups = {names, amounts};
  s.number_col = 11;
  s.label_all = " RESUMEN DE TODOS";
  s.label_none = " NINGUNO";
  return s;
}

}  // namespace

const SectionScreen& DATOSJ2(std::string_view code) {
  static const SectionScreen j2 = Declare("J2");
  static const SectionScreen j3 = Declare("J3");
  return code == "J3" ? j3 : j2;
}

}  // namespace libratex::entry
