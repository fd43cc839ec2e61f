// The pop-up windows of the cover screens and the tax-number check.
#include <string>
#include <vector>

#include "base/region.h"
#include "console/cp850.h"
#include "console/declare.h"
#include "console/form.h"
#include "console/helpers.h"
#include "entry/checks.h"
#include "entry/cover.h"
#include "entry/family_select.h"

namespace libratex::entry {
namespace {

using console::Cp850;
using console::Ui;

}  // namespace

// True only when FindRegion knows the code; nothing else about the code is checked.
bool ValidRegion(int code) { return FindRegion(code) != nullptr; }

bool F_COMUNI(Ui& ui, int c) {
  console::F_ABRECUAD(ui, 2, c, 24, c + 28, "TABLA DE COMUNIDADES");
  int row = 5;
  for (const Region& r : Regions()) {
    // Regions go one per row from row 5 down, and codes up to 9 start one column further right so
    // the last digits line up: code 7 is at c+3, code 12 at c+2.
    ui.Say(row, r.code <= 9 ? c + 3 : c + 2, std::to_string(r.code) + " " + std::string(r.name));
    ++row;
  }
  // The range hint goes on the message row only when the table is drawn at the screen's left edge.
  if (c == 0) ui.Say(23, 29, Cp850(" Código Comunidad Autónoma : 1 a 13 y 16 a 20"));
  return true;
}

bool F_FAMILIAR(Ui& ui, int kind) {
  console::F_ABRECUAD(ui, 7, 54, 22, 78, "RELACION FAMILIAR");
  // Kind 1 shows "Hijo Menor" and leaves out options 1 and 5, kind 2 adds them, and any other kind
  // shows neither.
  ui.Say(11, 55, kind == 1 ? "0 Hijo Menor" : "0 Hijo ");
  if (kind == 2) ui.Say(12, 55, "1 Otros Descendientes");
  ui.Say(13, 55, "2 Hijo Incapacitado");
  ui.Say(14, 55, "  Judicialmente");
  ui.Say(15, 55, "3 Hijo Conviviviendo");
  ui.Say(16, 55, "  con padres no casados");
  ui.Say(17, 55, Cp850("4 Hijo situación 2 y 3"));
  if (kind == 2) ui.Say(18, 55, "5 Ascendiente");
  ui.Say(19, 55, "6 Hijo Custo.comparti.");
  ui.Say(20, 55, Cp850("7 Hijo situación 2 y 6"));
  return true;
}

bool F_WEADIC(Ui& ui, std::string_view text) {
  // Columns 37-77 of row 23 are blanked first, so a longer earlier hint leaves no tail.
  ui.Clear(23, 37, 23, 77);
  ui.Say(23, 39, text);
  return true;
}

bool F_ADICIO(Program& p, CoverData& d, int person, std::string_view name,
              std::string_view relation) {
  return F_ADICIO(p.ui, d, person, name, relation);
}

bool F_ADICIO(Ui& ui, CoverData& d, int person, std::string_view name, std::string_view relation) {
  // Nothing opens on Escape or in the display pass, and the result is true either way.
  if (ui.LastKey() == console::key::kEsc || ui.MPASA == console::Pass::kDisplay) return true;
  // What a field's window wrote beside it on the message row must not stay
  // beside this one.
  ui.Clear(23, 1, 23, 78);
  console::F_ABRECUAD(ui, 7, 36, 24, 78, Cp850(" DATOS COMPLEMENTARIOS "));
  if (ui.colour()) ui.SetColour(console::kColourFrame);
  ui.Say(10, 38, name);
  if (ui.colour()) ui.SetColour(console::kColourNormal);

  // person is 1-based. i indexes the per-person arrays and the date arrays use k = person - 3, so
  // person 5 gives i 4 and k 2.
  const std::size_t i = static_cast<std::size_t>(person - 1);
  const bool dates = person >= 3;
  // Persons 3 and up get death and adoption dates, except that relation "5" skips adoption.
  const bool adoption = dates && relation != "5";
  std::vector<console::Field> fields;
  // Each hint is converted once and shown beside its field through F_WEADIC.
  auto help = [](std::string text) {
    return [text = Cp850(text)](Ui& u) { return F_WEADIC(u, text); };
  };
  auto add = [&](int row, console::Binding var, std::string picture, std::string help_text,
                 console::FieldRule rule) {
    console::Check valid;
    // A field without a rule has no check. With one, a value that passes also clears the left part
    // of row 23, where a refusal is written.
    if (rule)
      valid = [checked = console::Checked(var, std::move(rule))](Ui& u) {
        if (!checked(u)) return false;
        u.Clear(23, 1, 23, 35);  // a refusal beside the window is answered
        return true;
      };
    fields.push_back({row, 67, std::move(var), std::move(picture), help(std::move(help_text)),
                      std::move(valid)});
  };
  if (person <= 8) {
    ui.Say(12, 38, "Sexo . . . . . . . . . . . .");
    add(12, console::Binding(d.A_SEXO, i, "A_SEXO"), "9", "[1] Hombre /[2] Mujer",
        OneOf("12", "Sexo: 1 Hombre o 2 Mujer"));
  }
  ui.Say(13, 38, "Fecha de nacimiento  . . . .");
  add(13, console::Binding::Date(d.A_NACI, i, "A_NACI"), "", "De 1884 a 2017",
      DateWithin("18840101", "20171231", false, "Nacimiento: de 1884 a 2017"));
  if (dates) {
    const std::size_t k = static_cast<std::size_t>(person - 3);
    if (adoption) {
      ui.Say(14, 38, Cp850("Fecha de adopción  . . . . ."));
      add(14, console::Binding::Date(d.A_ADOP, k, "A_ADOP"), "", "De 1884 a 2017 o vacio",
          DateWithin("18840101", "20171231", true, Cp850("Adopción: de 1884 a 2017")));
    }
    ui.Say(15, 38, "Fecha de fallecimiento . . .");
    add(15, console::Binding::Date(d.A_FALL, k, "A_FALL"), "", "De 01-01-2017 a 30-12-2017 o vacio",
        DateWithin("20170101", "20171230", true, "Fallece: 01-01-2017 a 30-12-2017"));
  }
  if (person <= 8) {
    // Persons above 8 get no sex, country or move fields. Otherwise country and move sit at rows
    // 16-17 below the dates, or 14-15 when there are none.
    const int row = dates ? 16 : 14;
    ui.Say(row, 38, Cp850("Código País de residencia. ."));
    ui.Say(row + 1, 38, "Cambio de domicilio  . . . .");
    add(row, console::Binding(d.A_PAIS, i, "A_PAIS"), "!!!", "Blanco o Código s/Manual IRPF", {});
    add(row + 1, console::Binding(d.A_CAMB, i, "A_CAMB"), "#", "[+] Si",
        OneOf(" +", "Cambio: [+] o en blanco"));
  }

  // Dates are typed with their century while the window is open.
  const console::UiConfig saved = ui.config();
  // Confirm is set again after SetConfig, so the window keeps the caller's setting, and it is set
  // once more on restore.
  const bool confirm = ui.confirm();
  console::UiConfig four = saved;
  four.four_digit_years = true;
  ui.SetConfig(four);
  ui.SetConfirm(confirm);
  ui.SetKey(console::key::kEsc, console::EscapeAction());
  // Every field is painted before reading, so the whole window shows from the first field.
  for (const console::Field& f : fields) console::ShowField(ui, f);
  console::Read(ui, fields, "F_ADICIO");
  // The caller's two-digit-year configuration comes back as soon as Read returns.
  ui.SetConfig(saved);
  ui.SetConfirm(confirm);
  console::F_CIERCUAD(ui);
  // The message row is cleared so no hint outlives the window.
  ui.Clear(23, 1, 23, 78);
  return true;
}

}  // namespace libratex::entry
