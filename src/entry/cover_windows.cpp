// The pop-up windows of the cover screens and the tax-number check.
#include <string>
#include <vector>

#include "base/region.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "entry/cover.h"
#include "entry/cover_form.h"
#include "entry/family_select.h"

namespace libratex::entry {
namespace {

using console::Cp850;
using console::Ui;

constexpr char kNifLetters[] = "RWAGMYFPDXBNJZSQVHLCKET";

// A date check of the complementary window on "YYYYMMDD" texts.
console::Check DateCheck(const std::string& date, bool optional, const char* from, const char* to) {
  return [&date, optional, from, to](Ui& u) {
    if (optional && cover::Blank(date)) return true;
    if (!cover::Blank(date) && date >= from && date <= to) return true;
    u.Warn();
    return false;
  };
}

}  // namespace

bool F_NIF(std::string& value) {
  std::string v = value;
  v.resize(10, ' ');
  std::size_t i = v.find_first_not_of(' ');
  long long n = 0;
  std::size_t digits = 0;
  for (; i != std::string::npos && i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i, ++digits)
    if (digits < 12) n = n * 10 + (v[i] - '0');
  if (n == 0) return true;
  // Numbers of more than nine digits have no place in the field.
  if (n > 999999999) return false;
  const long long r = n % 23;
  const char letter = r == 0 ? 'T' : kNifLetters[r - 1];
  const std::size_t last = v.find_last_not_of(' ');
  const bool right = last != std::string::npos && v[last] == letter;
  std::string num = std::to_string(n);
  value = std::string(9 - num.size(), ' ') + num + letter;
  return right;
}

bool ValidRegion(int code) { return FindRegion(code) != nullptr; }

bool F_COMUNI(Ui& ui, int c) {
  console::F_ABRECUAD(ui, 2, c, 24, c + 28, "TABLA DE COMUNIDADES");
  int row = 5;
  for (const Region& r : Regions()) {
    ui.Say(row, r.code <= 9 ? c + 3 : c + 2, std::to_string(r.code) + " " + std::string(r.name));
    ++row;
  }
  if (c == 0) ui.Say(23, 29, Cp850(" Código Comunidad Autónoma : 1 a 13 y 16 a 20"));
  return true;
}

bool F_FAMILIAR(Ui& ui, int kind) {
  console::F_ABRECUAD(ui, 7, 54, 22, 78, "RELACION FAMILIAR");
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
  ui.Clear(23, 37, 23, 77);
  ui.Say(23, 39, text);
  return true;
}

bool F_ADICIO(Program& p, CoverData& d, int person, std::string_view name,
              std::string_view relation) {
  Ui& ui = p.ui;
  if (ui.LastKey() == console::key::kEsc || ui.MPASA == "+") return true;
  console::F_ABRECUAD(ui, 7, 36, 24, 78, Cp850(" DATOS COMPLEMENTARIOS "));
  if (ui.colour()) ui.SetColour(console::kColourFrame);
  ui.Say(10, 38, name);
  if (ui.colour()) ui.SetColour(console::kColourNormal);

  const int i = person - 1;
  const bool dates = person >= 3;
  const bool adoption = dates && relation != "5";
  std::vector<console::Field> fields;
  auto help = [](std::string text) {
    return [text = Cp850(text)](Ui& u) { return F_WEADIC(u, text); };
  };
  if (person <= 8) {
    ui.Say(12, 38, "Sexo . . . . . . . . . . . .");
    fields.push_back({12, 67, console::Binding(d.A_SEXO, i, "A_SEXO"), "9",
                      help("[1] Hombre /[2] Mujer"), cover::OneOf(d.A_SEXO[i], "12")});
  }
  ui.Say(13, 38, "Fecha de nacimiento  . . . .");
  fields.push_back({13, 67, console::Binding::Date(d.A_NACI, i, "A_NACI"), "",
                    help("De 1884 a 2017"), DateCheck(d.A_NACI[i], false, "18840101", "20171231")});
  if (dates) {
    if (adoption) {
      ui.Say(14, 38, Cp850("Fecha de adopción  . . . . ."));
      fields.push_back({14, 67, console::Binding::Date(d.A_ADOP, person - 3, "A_ADOP"), "",
                        help("De 1884 a 2017 o vacio"),
                        DateCheck(d.A_ADOP[person - 3], true, "18840101", "20171231")});
    }
    ui.Say(15, 38, "Fecha de fallecimiento . . .");
    fields.push_back({15, 67, console::Binding::Date(d.A_FALL, person - 3, "A_FALL"), "",
                      help("De 01-01-2017 a 30-12-2017 o vacio"),
                      DateCheck(d.A_FALL[person - 3], true, "20170101", "20171230")});
  }
  if (person <= 8) {
    const int row = dates ? 16 : 14;
    ui.Say(row, 38, Cp850("Código País de residencia. ."));
    ui.Say(row + 1, 38, "Cambio de domicilio  . . . .");
    fields.push_back({row,
                      67,
                      console::Binding(d.A_PAIS, i, "A_PAIS"),
                      "!!!",
                      help("Blanco o Código s/Manual IRPF"),
                      {}});
    fields.push_back({row + 1, 67, console::Binding(d.A_CAMB, i, "A_CAMB"), "#", help("[+] Si"),
                      cover::OneOf(d.A_CAMB[i], " +")});
  }

  // Dates are typed with their century while the window is open.
  const console::UiConfig saved = ui.config();
  const bool confirm = ui.confirm();
  console::UiConfig four = saved;
  four.four_digit_years = true;
  ui.SetConfig(four);
  ui.SetConfirm(confirm);
  ui.SetKey(console::key::kEsc, console::EscapeAction());
  for (const console::Field& f : fields) console::ShowField(ui, f);
  console::Read(ui, fields, "F_ADICIO");
  ui.SetConfig(saved);
  ui.SetConfirm(confirm);
  console::F_CIERCUAD(ui);
  return true;
}

}  // namespace libratex::entry
