// 6.4: the listing of invoices (LIMIFACT's selection, CABEFACT's page
// header, LISTFACT's invoice body), printed through the office's printer.
#include <string>
#include <vector>

#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/picture.h"
#include "console/printer.h"
#include "entry/family_select.h"
#include "entry/output.h"
#include "office/circulars.h"
#include "office/entry_procedures.h"
#include "office/invoices.h"
#include "office/utilities.h"
#include "store/fields.h"
#include "store/navigation.h"

namespace libratex::office {
namespace {

using console::Binding;
using console::Cp850;
using console::Field;
using console::Ui;
namespace renta = store::renta;
namespace setting = store::setting;

// Printer control characters, sent with Raw around the listing title and the letterhead lines, and
// ESC to open the page-length command in LIMIFACT.
constexpr char kSI = '\x0F', kSO = '\x0E', kDC2 = '\x12', kDC4 = '\x14', kESC = '\x1B';
// Lines per pre-printed form. When printing forms, LIMIFACT sends this in the page-length command
// instead of the configured page length.
constexpr int kFormLength = 24;

// One invoice found by the selection.
struct Found {
  int family = 0;
  int declarant = 0;
  int number = 0;
  std::string date_text;  // dd-mm-yy as stored
  // Only the lines with a nonzero amount, in the order their records were met. An invoice whose
  // lines are all zero still appears, with no lines.
  std::vector<InvoiceLine> lines;
  // Filled from LoadInvoice after the scan. It stays empty when that load fails, or is skipped
  // after an earlier error; Body then leaves out the PAGADERA row.
  std::string payment;
};

// Every money column of the listing and the forms goes through this 999,999.99 picture.
std::string Money(double v) {
  return console::Picture("999,999.99", console::ValueKind::kNumber).FormatNumber(v);
}
std::string Num4(int n) {
  return console::Picture("9,999", console::ValueKind::kNumber).FormatNumber(n);
}
// Truncates the rate to an integer and pads it to two characters: 21 gives "21", 7.5 gives " 7". A
// rate of 100 comes out three wide.
std::string Rate2(double r) {
  const std::string d = std::to_string(static_cast<int>(r));
  return d.size() < 2 ? " " + d : d;
}

// The invoices whose number and date lie in their ranges, of families
// from..to, in family order: consecutive "FA" records of one number make
// one invoice; lines of amount 0 are left out.
store::Status Select(entry::Program& p, int n1, int n2, const std::string& d1,
                     const std::string& d2, int from, int to, std::vector<Found>* out) {
  store::Table& renta = p.office->RENTA17();
  // The caller's order is put back after the scan, whatever the scan returned.
  const int saved = renta.Order();
  // Order 3 runs by family. Soft seek lands on the first family at or above from, even when from
  // has no records: with families 3, 7 and 9, from 4 starts at 7.
  store::Status s = renta.SetOrder(3);
  if (s.ok()) {
    renta.SetSoftSeek(true);
    s = renta.Seek(store::FamilyKey(from));
    renta.SetSoftSeek(false);
  }
  for (; s.ok() && !renta.Eof(); s = renta.Skip(1)) {
    const int family = static_cast<int>(renta.GetNumber(renta::RENTANUM));
    // The order is by family, so the first family past to ends the scan.
    if (family > to) break;
    // Only line records (kLineCode) belong to invoices; every other record is skipped.
    if (renta.GetString(renta::CLAVE) != kLineCode) continue;
    const std::string t = renta.GetString(renta::TEXTO);
    const int number = LineNumber(t);
    const std::string date = LineDate(t);
    // Both ranges are inclusive. Dates compare as text, so the stored yyyymmdd form puts them in
    // date order.
    if (number < n1 || number > n2 || date < d1 || date > d2) continue;
    const int declarant = static_cast<int>(renta.GetNumber(renta::DECLANUM));
    // A new invoice starts whenever family, declarant or number differs from the last one. Lines
    // are merged only when their records are consecutive in this order. The date shown is
    // characters 4-11 of the invoice's first record, the dd-mm-yy part.
    if (out->empty() || out->back().family != family || out->back().declarant != declarant ||
        out->back().number != number)
      out->push_back(Found{family, declarant, number, t.substr(4, 8), {}, ""});
    const InvoiceLine line = LineOf(t, renta.GetNumber(renta::VALOR()));
    if (line.amount != 0) out->back().lines.push_back(line);
  }
  (void)renta.SetOrder(saved);
  // Payments are looked up by family and declarant, not by number. After the first failure no more
  // lookups are made, and that error is returned.
  for (Found& f : *out) {
    StoredInvoice inv;
    if (s.ok()) s = LoadInvoice(renta, f.family, f.declarant, &inv);
    f.payment = inv.payment;
  }
  return s;
}

// CABEFACT.
void PageHeader(console::PrintOutput& out, int page, const std::string& today) {
  out.Say(0, 5, "Fecha : " + ShortDate(today));
  // Pages below 10 get a leading zero: page 3 prints as "Página : 03".
  out.Say(0, 60, std::string(Cp850("Página : ")) + (page < 10 ? "0" : "") + std::to_string(page));
  // The empty Say at row 2, column 13 places the title that Raw sends next.
  out.Say(2, 13, "");
  out.Raw(std::string{kSI, kSO} + "LISTADO DE FACTURAS" + std::string{kDC2, kDC4});
  const std::string bar = "\xB3";
  out.Say(4, 0, bar + " NUM." + bar + " FECHA  " + bar + " CLIENTE");
  out.Say(4, 31, bar + "   C O N C E P T O");
  out.Say(4, 62, bar + "BASE " + bar + " IMPORTE  " + bar);
  // The header fills rows 0 to 5; Body continues from there.
  out.Say(5, 0, std::string(79, '-'));
}

// LISTFACT: the rows one invoice takes.
int BodyRows(const Found& f, const InvoiceTotals& t) {
  // Must count exactly the rows Body prints, since LIMIFACT breaks pages on it. Three lines with
  // both taxes and a payment take 3+1+1+1+1+1 = 8 rows. One line with no taxes and no payment
  // takes 2+1+1 = 4.
  const int lines = static_cast<int>(f.lines.size());
  return std::max(2, lines) + (t.vat_base != 0) + (t.withholding_base != 0) + 1 +
         (f.payment.empty() ? 0 : 1) + 1;
}

void Body(console::PrintOutput& out, const Found& f, const InvoiceTotals& t,
          const std::string& name, double vat_rate, double withholding_rate) {
  // Body starts one row below the current printer row, so each invoice follows the previous
  // separator.
  int row = out.row() + 1;
  out.Say(row, 1, Num4(f.number));
  out.Say(row, 7, f.date_text);
  out.Say(row, 16, Number3(f.family) + "/" + std::to_string(f.declarant));
  const std::size_t lines = f.lines.size();
  // At least two rows are always printed, because the second one carries the client name at column
  // 1 even when there are fewer lines.
  for (std::size_t i = 0; i < std::max<std::size_t>(lines, 2); ++i) {
    if (i == 1) out.Say(row, 1, Pad(name, 30));
    if (i < lines) {
      const InvoiceLine& l = f.lines[i];
      out.Say(row, 32, Pad(l.text, kConceptWidth));
      if (l.vat == '+') out.Say(row, 63, "I.");
      if (l.withholding == '+') out.Say(row, 66, "R.");
      out.Say(row, 69, Money(l.amount));
    }
    ++row;
  }
  if (t.vat_base != 0) {
    out.Say(row, 32, "I.V.A.   " + Rate2(vat_rate) + "% S/B.I. ");
    out.Say(row, 52, Money(t.vat_base));
    out.Say(row, 69, Money(t.vat));
    ++row;
  }
  if (t.withholding_base != 0) {
    out.Say(row, 32, "RET.IRPF " + Rate2(withholding_rate) + "% S/B.R. ");
    out.Say(row, 52, Money(t.withholding_base));
    // Withholding is printed negative because it is taken off the total.
    out.Say(row, 69, Money(-t.withholding));
    ++row;
  }
  out.Say(row, 32, "T O T A L   F A C T U R A");
  out.Say(row, 69, Money(t.total));
  ++row;
  if (!f.payment.empty()) {
    out.Say(row, 1, "PAGADERA :");
    out.Say(row, 12, f.payment);
    ++row;
  }
  out.Say(row, 0, std::string(79, '-'));
}

// IMPRFACT: one invoice (or receipt) on the pre-printed 24-line form.
void InvoiceForm(entry::Program& p, console::PrintOutput& out, const Found& f,
                 const InvoiceTotals& t, bool invoice, double vat_rate, double withholding_rate) {
  namespace lista = store::lista;
  store::Table& l = p.office->LISTA17();
  Addressee to;
  // If the addressee can't be read, the name and address print blank.
  if (!ReadAddressee(l, f.family, f.declarant, &to).ok()) to = Addressee{};
  const std::string& name = to.name;
  const std::string& street = to.street;
  const std::string& postal = to.postal;
  std::string nif;
  bool found = false;
  // The NIF comes from the declarant's LISTA17 record. It stays blank when that record isn't
  // found, and it is printed only on invoices.
  if (store::SeekDeclarant(l, f.family, f.declarant, &found).ok() && found)
    nif = l.GetString(lista::DECLADNI);
  const console::Picture star("**,***,***", console::ValueKind::kNumber);
  int row = out.row();
  out.Say(row, 10, Number3(f.family) + "/" + std::to_string(f.declarant));
  row += 2;
  // A receipt leaves out "Fra." but still prints the number.
  if (invoice) out.Say(row, 10, "Fra.");
  out.Say(row, 15, Num4(f.number));
  out.Say(row, 25, std::string(Trim(p.settings.Get(setting::MMEMLUGAR))));
  out.Say(row, 56, star.FormatNumber(t.total));
  row += 2;
  out.Say(row, 23, f.date_text);
  out.Say(row, 48, "A la vista");
  row += 2;
  for (const InvoiceLine& line : f.lines) {
    out.Say(row, 15, Pad(line.text, kConceptWidth));
    out.Say(row, 56, Money(line.amount));
    ++row;
  }
  if (t.vat_base != 0) {
    out.Say(row, 15, "I.V.A.   " + Rate2(vat_rate) + "% S/B.I. ");
    out.Say(row, 35, Money(t.vat_base));
    out.Say(row, 56, Money(t.vat));
    ++row;
  }
  if (t.withholding_base != 0) {
    out.Say(row, 15, "RET.IRPF " + Rate2(withholding_rate) + "% S/B.R. ");
    out.Say(row, 35, Money(t.withholding_base));
    out.Say(row, 56, Money(-t.withholding));
  }
  // Lines past row 11 would run into the payment block: a form carries at
  // most three lines and both tax lines, which end at row 11.
  if (invoice) {
    // Invoices print the payment with its label on row 12; receipts print it without a label on
    // row 13.
    out.Say(12, 3, "PAGADERA :");
    out.Say(12, 15, f.payment);
  } else {
    out.Say(13, 15, f.payment);
  }
  // With the letterhead, invoices print six heading lines from row 13 and receipts print five from
  // row 14. Without it, the row jumps six. Either way the addressee lands on row 19: 13+6 or 14+5.
  row = 13;
  if (p.settings.Get(setting::MMEMCABFAC) == "+") {
    const store::TextSetting heads[] = {setting::MMEMLINEA1, setting::MMEMLINEA2,
                                        setting::MMEMLINEA3, setting::MMEMLINEA4,
                                        setting::MMEMLINEA5, setting::MMEMLINEA6};
    if (!invoice) ++row;
    for (int i = 0; i < (invoice ? 6 : 5); ++i, ++row) {
      out.Say(row, 50, "");
      const std::string text(TrimRight(p.settings.Get(heads[i])));
      if (i == 0)
        out.Raw(std::string{kESC, 'E'} + text + std::string{kESC, 'F'});
      else
        out.Raw(std::string{kSI} + text + std::string{kDC2});
    }
  } else {
    row += 6;
  }
  // The NIF goes only on invoices, left of the name.
  if (invoice) out.Say(row, 3, nif);
  out.Say(row, 15, name);
  out.Say(row + 1, 15, street);
  out.Say(row + 2, 15, postal);
  out.FormFeed();
}

}  // namespace

// Without a job, this prints the plain listing or the forms, chosen by the menu option.
void LIMIFACT(entry::Program& p) { LIMIFACT(p, nullptr); }

void LIMIFACT(entry::Program& p, DeclarantJob* job) {
  Ui& ui = p.ui;
  // Forms are printed only without a job and under option "5". A job supplies its own title.
  const bool forms = job == nullptr && ui.MOPCION == "5";
  Title(ui, job != nullptr ? job->title
            : forms        ? " 6.5.- IMPRIMIR FACTURAS "
                           : " 6.4.- LISTADO DE FACTURAS ");
  int n1 = 0, n2 = 0, from = 0, to = kLastFamilyAnswer;
  std::string d1 = Today(), d2 = Today();
  std::vector<Field> form;
  ui.Say(8, 10, Cp850("Desde la Número  : "));
  ui.Say(9, 10, "Hasta \"    \"     : ");
  ui.Say(11, 10, "Desde la Fecha   : ");
  ui.Say(12, 10, "Hasta la Fecha   : ");
  form.push_back(Field{8, 29, Binding(n1, "MDESNUM"), "9,999", {}, {}});
  // The end number is refused when it is below the start.
  form.push_back(Field{9, 29, Binding(n2, "MHASNUM"), "9,999", {}, [&](Ui& u) {
                         return n1 <= n2 ? true
                                         : console::Refuse(u, Cp850("¡ LIMITES NO VALIDOS !"));
                       }});
  form.push_back(Field{11, 29, Binding::Date(d1, "MDESFEC"), "", {}, {}});
  // Dates are compared as text here, the same way Select compares them.
  form.push_back(Field{12, 29, Binding::Date(d2, "MHASFEC"), "", {}, [&](Ui& u) {
                         return d1 <= d2 ? true
                                         : console::Refuse(u, Cp850("¡ LIMITES NO VALIDOS !"));
                       }});
  AddFamilyRange(p, form, 14, from, to);
  std::string kind = "+";
  if (forms) {
    ui.Say(17, 10, "Tipo Factura     :      [+] Si / [-] Tipo Recibo");
    // The kind must be "+" (invoice) or "-" (receipt); InvoiceForm gets kind == "+".
    form.push_back(Field{17, 29, Binding(kind, "MTIPO"), "!", {}, [&kind](Ui& u) {
                           return kind == "+" || kind == "-" ? true : console::Refuse(u, "");
                         }});
  }
  if (job != nullptr && job->labels) {
    ui.Say(17, 10, "Cantid.por Decla.: ");
    // Copies per declarant are asked for only for a labels job, and must be between 1 and 99.
    form.push_back(Field{17, 29, Binding(*job->copies, "MCANTIDAD"), "99", {}, [job](Ui& u) {
                           return *job->copies >= 1 && *job->copies <= 99
                                      ? true
                                      : console::Refuse(u, "1 a 99");
                         }});
  }
  // If AskRange does not confirm, nothing is selected or printed.
  if (!AskRange(p, form,
                Cp850("¿ CORRECTO ?  [ ]  [+] Revisar / [-] Salir  ¡ PREPARE LA IMPRESORA !"), from,
                to, 16))
    return;
  // Nothing is sent, and nothing is lost, while the printer is not ready.
  const console::PrinterTarget printer = entry::OfficePrinter(p);
  if (!entry::WaitPrinterReady(p, printer)) return;
  Say23(ui, "PROCESANDO ...");
  std::vector<Found> found;
  // The selection runs only after the printer is ready.
  store::Status st = Select(p, n1, n2, d1, d2, from, to, &found);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return;
  }
  if (found.empty()) {
    Say23(ui, job != nullptr ? Cp850("¡ NO HAY DECLARANTES PARA IMPRIMIR !, Pulse un tecla ...")
                             : Cp850("¡ NO HAY FACTURAS PARA LISTAR !, Pulse un tecla ..."));
    ui.WaitKey();
    ui.Clear(23, 1, 23, 78);
    return;
  }
  Say23(ui, "IMPRIMIENDO ...");
  const int page_length = PageLength(p);
  // Rows for invoice bodies on each page: a page length of 66 leaves 51.
  const int per_page = page_length - 15;
  const double vat_rate = p.settings.Get(setting::MMEMIVA);
  const double withholding_rate = p.settings.Get(setting::MMEMRET);
  console::PrintOutput out;
  // The printer is opened only now, after the selection has found something to print.
  if (!out.ToPrinter(printer)) {
    Say23(ui, Cp850("¡ IMPRESORA NO PREPARADA ! Pulse una tecla"));
    ui.WaitKey();
    return;
  }
  // The job is called once per invoice found, so a declarant with two invoices in range is passed
  // twice. It stops at the first error, but finish and Close still run, and both failures are
  // reported.
  if (job != nullptr) {
    if (!job->start(out)) return;
    out.SetPosition(0, 0);
    for (const Found& f : found) {
      st = job->print(p, out, f.family, f.declarant);
      if (!st.ok()) break;
    }
    job->finish(out);
    const bool done = out.Close();
    if (!st.ok()) entry::ShowStoreError(p, st);
    if (!done) {
      Say23(ui, Cp850("¡ NO SE PUDO IMPRIMIR TODO ! Pulse una tecla"));
      ui.WaitKey();
    }
    ui.Clear(23, 1, 23, 78);
    return;
  }
  // ESC 'C' followed by a line count: 24 for forms, the configured page length otherwise.
  out.Raw(std::string{kESC, 'C', static_cast<char>(forms ? kFormLength : page_length), '\r'});
  out.SetPosition(0, 0);
  if (forms) {
    for (const Found& f : found)
      InvoiceForm(p, out, f, ComputeTotals(f.lines, vat_rate, withholding_rate), kind == "+",
                  vat_rate, withholding_rate);
    if (!out.Close()) {
      Say23(ui, Cp850("¡ NO SE PUDO IMPRIMIR TODO ! Pulse una tecla"));
      ui.WaitKey();
    }
    ui.Clear(23, 1, 23, 78);
    return;
  }
  int page = 0;
  // used starts past per_page, so the first invoice opens page 1.
  int used = per_page + 1;  // the first invoice opens page 1
  const std::string today = Today();
  for (const Found& f : found) {
    const InvoiceTotals t = ComputeTotals(f.lines, vat_rate, withholding_rate);
    const int rows = BodyRows(f, t);
    // An invoice that doesn't fit in what is left starts a new page. With per_page 51, used 48 and
    // rows 4, 52 > 51 breaks the page.
    if (used + rows > per_page) {
      // No form feed comes before the first page.
      if (page > 0) out.FormFeed();
      PageHeader(out, ++page, today);
      used = 0;
    }
    Body(out, f, t, DeclarantName(p, f.family, f.declarant), vat_rate, withholding_rate);
    used += rows;
  }
  out.FormFeed();
  if (!out.Close()) {
    Say23(ui, Cp850("¡ NO SE PUDO IMPRIMIR TODO ! Pulse una tecla"));
    ui.WaitKey();
  }
  ui.Clear(23, 1, 23, 78);
}

}  // namespace libratex::office
