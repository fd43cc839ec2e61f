// ENTRALIS: the range and order of a listing asked on screen, then the
// listing on the printer or in its text file for the viewer.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/printer.h"
#include "entry/family_select.h"
#include "entry/output.h"
#include "reports/entry_procedures.h"
#include "reports/listings.h"
#include "reports/screen_common.h"
#include "store/navigation.h"

namespace libratex::reports {
namespace {

using console::Cp850;
using console::Ui;
using entry::Program;

// Gives the centred heading of each listing, with the blanks F_CENTRA draws around it; any option
// outside 1, 2, 4, 6, 7 and 8 gets an empty string, but ENTRALIS only gets this far after
// ListingExists has accepted the option.
std::string TitleOf(int option) {
  switch (option) {
    case 1:
      return " 4.1.- LISTADO DE DECLARACIONES INACABADAS ";
    case 2:
      return " 4.2.- LISTADO DE RENTAS PENDIENTES DE IMPRIMIR ";
    case 4:
      return " 4.4.- LISTADO DE RENTAS IMPRESAS ";
    case 6:
      return " 4.6.- LISTADO TOTAL DE DECLARANTES ";
    case 7:
      return " 4.7.- LISTADO DE PARTIDAS PENDIENTES DE APLICAR ";
    case 8:
      return " 4.8.- LISTADO PARA SOLICITUD DE DATOS 2018 ";
  }
  return "";
}

// What a limit typed in the range stands for: the family's name, or the
// end of the range it reaches.
std::string LimitAnswer(Program& p, int n, bool lower) {
  // The two ends of the full range, 0 and 999, are answered in words and never reach SeekFamily.
  if (lower && n == 0) return "DESDE EL CLIENTE INICIAL";
  if (!lower && n == 999) return "HASTA EL CLIENTE FINAL";
  bool found = false;
  store::Table& lista = entry::OfficeOf(p).LISTA17();
  // Only numbers 1 to 998 are looked up, and the seek moves LISTA17's current record; a number not
  // found, or a failing seek, falls through to the plain limit label.
  if (n >= 1 && n <= 998 && store::SeekFamily(lista, n, &found).ok() && found)
    return console::Utf8FromCp850(lista.GetString("DECLANOM"));
  return lower ? "LIMITE INFERIOR" : "LIMITE SUPERIOR";
}

// Reads one three-digit limit at column 29, with the caller's value as the default, then rewrites
// columns 35 to 78 with what the limit stands for, cut to 43 CP850 bytes so it ends at column 78.
int AskLimit(Program& p, int row, const std::string& label, int value, bool lower) {
  Ui& ui = p.ui;
  ui.Say(row, 10, Cp850(label));
  std::vector<console::Field> form;
  form.push_back({row, 29, console::Binding(value, lower ? "MDESDE" : "MHASTA"), "999", {}, {}});
  console::Read(ui, form, "ENTRALIS");
  ui.Clear(row, 35, row, 78);
  ui.Say(row, 35, Cp850(LimitAnswer(p, value, lower)).substr(0, 43));
  return value;
}

}  // namespace

void ENTRALIS(Program& p) {
  Ui& ui = p.ui;
  // atoi gives 0 for text that is not a number, and ListingExists refuses 0, so the screen is left
  // untouched.
  const int option = std::atoi(ui.MOPCION.c_str());
  if (!ListingExists(option)) return;
  console::F_CENTRA(ui, 3, 1, 78, Cp850(TitleOf(option)));
  ListingRequest request;
  request.option = option;
  std::string order = "-";
  // Each pass clears rows 5 to 21 and asks again with the previous answers as defaults: "+" at the
  // confirmation goes round again, "-" leaves without listing, and a blank goes on to the listing.
  while (true) {
    ui.Clear(5, 1, 21, 78);
    request.from = AskLimit(p, 8, "Desde el Cliente : ", request.from, true);
    request.to = AskLimit(p, 9, "Hasta    \"  \"    : ", request.to, false);
    // From 5 to 2, for example, shows the alert and asks again with both limits kept as typed.
    if (request.from > request.to) {
      Alert(p, "¡ LIMITES NO VALIDOS !");
      continue;
    }
    // Options 7 and 8 are never asked for an order, so they stay in number order.
    if (option <= 6) {
      ui.Say(11, 10, Cp850("Orden Alfabético :   (+) Si / (-) Numérico"));
      std::vector<console::Field> form;
      // The check hands the field's text, or a blank when no field is active, to F_MENU with "+-",
      // so only those two signs are taken.
      form.push_back({11, 29, console::Binding(order, "MORDEN"), "!", {}, [](Ui& u) {
                        const console::ActiveField* f = u.Active();
                        return console::F_MENU(u, f ? f->Text() : " ", "+-");
                      }});
      console::Read(ui, form, "ENTRALIS");
      request.alphabetical = order == "+";
    }
    const char answer =
        AskSign(ui, "¿ CORRECTO ?  [ ]  [+] Revisar / [-] Salir  ¡ PREPARE LA IMPRESORA !", " +-");
    if (answer == '-') return;
    if (answer == ' ') break;
  }

  Listing listing;
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("PROCESANDO . . ."));
  ui.Present();
  // The alphabetical build needs the work table alone; Locked means another station is listing at
  // the same time.
  store::Status s = BuildListing(entry::OfficeOf(p), request, &listing);
  ui.Clear(23, 1, 23, 78);
  if (s.IsLocked()) {
    Alert(p, "¡ HAY OTRO USUARIO EN LISTADOS. NO PUEDE CONTINUAR ");
    return;
  }
  if (!s.ok()) {
    entry::ShowStoreError(p, s);
    return;
  }
  PageSetup setup;
  setup.MLONG = p.session.MLONG;
  setup.MFECHA = p.session.MFECHA;
  // MMEMIMPWIN "+" sends the listing to this station's text file and the viewer; any other value
  // prints it.
  const bool to_file = p.settings.Get(store::setting::MMEMIMPWIN) == "+";
  if (!to_file) {
    const console::PrinterTarget printer = entry::OfficePrinter(p);
    // setup.paper is set only once the printer is ready, so the file branch keeps "\n" line ends
    // and one heading.
    if (!entry::WaitPrinterReady(p, printer)) return;
    setup.paper = true;
    console::PrintOutput out;
    if (!out.ToPrinter(printer)) {
      Alert(p, "¡ IMPRESORA NO PREPARADA !");
      return;
    }
    out.Raw(RenderListing(listing, setup));
    out.Close();
  } else {
    const std::string file = p.office_dir + "/" + ListingFileName(option);
    // RenderListing gives CP850, converted to UTF-8 before the file is rewritten; the empty
    // message comes before the viewer opens.
    std::ofstream(file, std::ios::binary) << Utf8FromCp850(RenderListing(listing, setup));
    if (listing.empty()) Alert(p, Utf8FromCp850(listing.empty_message));
    entry::ViewFile(p, file);
    return;
  }
  // On paper the rendered text is sent even when nothing was listed, and the message follows it.
  if (listing.empty()) Alert(p, Utf8FromCp850(listing.empty_message));
}

}  // namespace libratex::reports
