/*
 * ENTRADES runs one office utility, chosen by ui.MOPCION, and lets only one station at a time into
 * the office utilities. It checks that the office tables are open and holds record
 * kOfficeUtilitiesRecord of TEXTO. It saves the screen, dispatches to MODICABE or to one of the
 * other utility procedures, and then restores the screen and releases the record. MODICABE copies
 * the letterhead, place, flag and rate settings into padded edit buffers and runs a
 * confirm-and-edit loop. It writes the settings back only when the user accepts.
 */
#include "office/entry_procedures.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "entry/family_select.h"
#include "entry/unavailable.h"
#include "office/utilities.h"
#include "store/layouts.h"

namespace libratex::office {
namespace {

using console::Binding;
using console::Cp850;
using console::Field;
using console::Ui;
namespace setting = store::setting;

// 6.1: the letterhead lines, place of issue, the two "print it" answers and
// the two rates.  Shown first; edited after "+".
void MODICABE(entry::Program& p) {
  Ui& ui = p.ui;
  Title(ui, Cp850(" 6.1.- MODIFICAR CABECERA DE IMPRESOS "));
  const store::TextSetting lines[] = {setting::MMEMLINEA1, setting::MMEMLINEA2,
                                      setting::MMEMLINEA3, setting::MMEMLINEA4,
                                      setting::MMEMLINEA5, setting::MMEMLINEA6};
  std::vector<std::string> text;
  // Each line is padded to 30 characters so its field has a fixed edit width; the trailing spaces
  // are trimmed again when the line is saved.
  for (const auto& s : lines) text.push_back(Pad(p.settings.Get(s), 30));
  std::string place = Pad(p.settings.Get(setting::MMEMLUGAR), 30);
  std::string on_invoice = Pad(p.settings.Get(setting::MMEMCABFAC), 1);
  std::string on_circular = Pad(p.settings.Get(setting::MMEMCABE), 1);
  // The rates are edited as whole numbers with picture "99", so any fraction in the stored setting
  // is dropped here.
  int vat = static_cast<int>(p.settings.Get(setting::MMEMIVA));
  int withholding = static_cast<int>(p.settings.Get(setting::MMEMRET));

  const char* styles[] = {"Compr/Expa   Expandida", "Comprimida   Compr/Expa"};
  ui.Say(6, 54, "EN FACTURA   EN CIRCULAR");
  std::vector<Field> form;
  for (int i = 0; i < 6; ++i) {
    ui.Say(7 + i, 2, "Texto en Linea " + std::to_string(i + 1) + " : ");
    ui.Say(7 + i, 54, i < 2 ? styles[i] : "Comprimida   Comprimida");
    form.push_back(
        Field{7 + i, 21, Binding(text, static_cast<std::size_t>(i), "MMEMLINEA"), "", {}, {}});
  }
  ui.Say(14, 2, Cp850("Lugar de Emisión : "));
  form.push_back(Field{14, 21, Binding(place, "MMEMLUGAR"), "", {}, {}});
  // Each validator holds a reference to its buffer, so the form is valid only while these locals
  // live, that is, during this call.
  auto yes_no = [](std::string& v) {
    return [&v](Ui& u) { return v == "+" || v == "-" ? true : console::Refuse(u, ""); };
  };
  // Rates outside 1 to 99 are refused; for example, 0 or 100 shows "1 a 99" and keeps the cursor
  // on the field.
  auto rate = [](int& v) {
    return [&v](Ui& u) { return v >= 1 && v <= 99 ? true : console::Refuse(u, "1 a 99"); };
  };
  ui.Say(16, 2, "Poner en Factura : ");
  ui.Say(16, 54, "+/-");
  form.push_back(Field{16, 21, Binding(on_invoice, "MMEMCABFAC"), "!", {}, yes_no(on_invoice)});
  ui.Say(17, 2, "Poner en Circular: ");
  ui.Say(17, 54, "+/-");
  form.push_back(Field{17, 21, Binding(on_circular, "MMEMCABE"), "!", {}, yes_no(on_circular)});
  ui.Say(18, 2, "Tipo de I.V.A.   : ");
  ui.Say(18, 54, "%");
  form.push_back(Field{18, 21, Binding(vat, "MMEMIVA"), "99", {}, rate(vat)});
  ui.Say(19, 2, "Tipo Retenc. IRPF: ");
  ui.Say(19, 54, "%");
  form.push_back(Field{19, 21, Binding(withholding, "MMEMRET"), "99", {}, rate(withholding)});
  for (const Field& f : form) console::ShowField(ui, f);
  // "-" returns before any Set, discarding every edit. A blank accepts the values. Any other
  // answer reopens the form with the values edited so far.
  while (true) {
    console::F_CORRECTO(ui, " +-");
    if (ui.MOPCION == "-") return;
    if (ui.MOPCION == " ") break;
    console::Read(ui, form, "MODICABE");
  }
  // Reached only after a blank answer, so the settings change only when the user accepts.
  for (int i = 0; i < 6; ++i) p.settings.Set(lines[i], std::string(TrimRight(text[i])));
  p.settings.Set(setting::MMEMLUGAR, std::string(TrimRight(place)));
  p.settings.Set(setting::MMEMCABFAC, on_invoice);
  p.settings.Set(setting::MMEMCABE, on_circular);
  p.settings.Set(setting::MMEMIVA, vat);
  p.settings.Set(setting::MMEMRET, withholding);
  SaveSettings(p);
}

}  // namespace

void ENTRADES(entry::Program& p) {
  Ui& ui = p.ui;
  // With no office tables open, the option only reports that it is unavailable.
  if (p.office == nullptr || !p.office->IsOpen()) {
    entry::ShowUnavailable(p);
    return;
  }
  // One station at a time in the office utilities: record 16 is held for
  // the whole option, beside the locks the option takes and gives back.
  store::Table& texto = p.office->TEXTO();
  store::Status st = texto.GoTo(store::kOfficeUtilitiesRecord);
  // The record is held only if GoTo reached it. A lock held by another station gets its own
  // warning; any other failure shows the status text.
  if (st.ok()) st = texto.HoldRecord();
  if (!st.ok()) {
    ui.Warn();
    ui.Clear(23, 1, 23, 78);
    ui.Say(23, 4,
           st.IsLocked() ? Cp850("¡ HAY OTRO USUARIO EN UTILIDADES DE DESPACHO ! ") : st.Mensaje());
    ui.WaitKey();
    ui.Clear(23, 1, 23, 78);
    return;
  }
  // Saved here so that whatever the chosen utility draws on rows 2 to 24 is undone before the
  // record is released.
  const console::ScreenImage screen = ui.SaveScreen(2, 0, 24, 79);
  if (ui.MOPCION == "1")
    MODICABE(p);
  else if (ui.MOPCION == "2")
    FACTURAR(p);
  else if (ui.MOPCION == "3")
    EDITCIRC(p);
  else if (ui.MOPCION == "4" || ui.MOPCION == "5")
    LIMIFACT(p);
  else if (ui.MOPCION == "6" || ui.MOPCION == "7")
    LIMICIRC(p, ui.MOPCION == "7");
  else
    entry::ShowUnavailable(p);
  // The release result is ignored, so a failed release is not reported.
  ui.RestoreScreen(screen);
  (void)texto.ReleaseRecord(store::kOfficeUtilitiesRecord);
}

}  // namespace libratex::office
