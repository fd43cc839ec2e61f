// 6.2: the automatic numbering of the prepared invoices (number 0), in
// family order, each number given under the office counter's lock.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/picture.h"
#include "entry/family_select.h"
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

// One prepared invoice: its unnumbered "FA" records.
struct Prepared {
  int family = 0;
  int declarant = 0;
  // Record numbers of the invoice's unnumbered line records, in scan order. NumberRecords goes
  // back to each one with GoTo.
  std::vector<uint32_t> records;
};

// The prepared invoices of families from..to, in family, declarant order.
store::Status FindPrepared(store::Table& renta, int from, int to, std::vector<Prepared>* out) {
  // The caller's order is restored after the scan, whatever it returned.
  const int saved = renta.Order();
  store::Status s = renta.SetOrder(3);
  if (s.ok()) {
    renta.SetSoftSeek(true);
    // Soft seek starts at the first family at or above from, even when from itself has no records.
    s = renta.Seek(store::FamilyKey(from));
    renta.SetSoftSeek(false);
  }
  for (; s.ok() && !renta.Eof(); s = renta.Skip(1)) {
    const int family = static_cast<int>(renta.GetNumber(renta::RENTANUM));
    if (family > to) break;
    if (renta.GetString(renta::CLAVE) != kLineCode) continue;
    // Only lines numbered 0 count as prepared. A text whose first four characters don't read as a
    // number also gives 0 and is taken.
    if (LineNumber(renta.GetString(renta::TEXTO)) != 0) continue;
    const int declarant = static_cast<int>(renta.GetNumber(renta::DECLANUM));
    // Lines are grouped by family and declarant only. Unnumbered lines of one declarant merge even
    // when numbered lines lie between them in the scan.
    if (out->empty() || out->back().family != family || out->back().declarant != declarant)
      out->push_back(Prepared{family, declarant, {}});
    out->back().records.push_back(renta.RecNo());
  }
  (void)renta.SetOrder(saved);
  return s;
}

// Number and date written over positions 1-12 of each record, each under
// its own lock.
store::Status NumberRecords(store::Table& renta, const Prepared& inv, int number,
                            const std::string& date, const store::KeyPoll& poll) {
  for (uint32_t rec : inv.records) {
    LIBRATEX_RETURN_IF_ERROR(renta.GoTo(rec));
    // If a lock fails, the records handled before this one keep their new number.
    if (!store::RECLOCK(renta, 0, poll))
      return store::Status::IOError("no se pudo bloquear el registro").WithFile(renta.Path());
    std::string t = renta.GetString(renta::TEXTO);
    // Padding to 60 keeps substr(12) valid when the stored text is shorter.
    t.resize(60, ' ');
    // The head is the four-character number followed by the date as dd-mm-yy, as LineText lays
    // them out. The concept and flags from character 13 on are kept.
    const std::string head = LineText(number, date, InvoiceLine{}).substr(0, 12);
    store::Status s = renta.SetString(renta::TEXTO, head + t.substr(12));
    if (s.ok()) s = renta.Flush();
    // The unlock is tried even when the write failed. A write error is reported ahead of an unlock
    // error.
    store::Status u = renta.UnlockRecord();
    LIBRATEX_RETURN_IF_ERROR(s);
    LIBRATEX_RETURN_IF_ERROR(u);
  }
  return store::Status::OK();
}

}  // namespace

void FACTURAR(entry::Program& p) {
  Ui& ui = p.ui;
  store::Table& texto = p.office->TEXTO();
  store::Table& renta = p.office->RENTA17();
  InvoiceCounter counter;
  // The counter is read first, because the first number offered is last + 1.
  store::Status st = ReadInvoiceCounter(texto, renta, &counter);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return;
  }
  Title(ui, " 6.2.- FACTURACION AUTOMATICA ");
  int first = counter.last + 1;
  std::string date = Today();
  int from = 0;
  int to = kLastFamilyAnswer;
  ui.Say(8, 10, Cp850("Número Inicial   : "));
  ui.Say(10, 10, "Fecha a Facturar : ");
  std::vector<Field> form;
  form.push_back(
      Field{8, 29, Binding(first, "MNUMINI"), "9,999", {}, [&](Ui& u) {
              u.Clear(8, 40, 8, 78);
              // The start must lie above the last number given and not past kLastInvoiceNumber.
              if (first > counter.last && first <= kLastInvoiceNumber) return true;
              u.Say(8, 40, Cp850("¡ NUMERO NO VALIDO !, anterior ") + std::to_string(counter.last));
              return console::Refuse(u, "");
            }});
  form.push_back(Field{10, 29, Binding::Date(date, "MFECHA"), "", {}, [&](Ui& u) {
                         u.Clear(10, 40, 10, 78);
                         // The date must be non-blank and not before the counter's date, when the
                         // counter has one. Both are compared as yyyymmdd text.
                         if (!Blank(date) && (Blank(counter.date) || date >= counter.date))
                           return true;
                         u.Say(10, 40,
                               Cp850("¡ FECHA NO VALIDA !, anterior ") + ShortDate(counter.date));
                         return console::Refuse(u, "");
                       }});
  AddFamilyRange(p, form, 12, from, to);
  if (!AskRange(p, form, "¿ CORRECTO ?  [ ]  [+] Revisar / [-] Salir", from, to)) return;

  Say23(ui, "PROCESANDO, NO INTERRUMPIR . . .");
  std::vector<Prepared> prepared;
  st = FindPrepared(renta, from, to, &prepared);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return;
  }
  if (prepared.empty()) {
    Say23(ui, Cp850("¡ NO HAY FACTURACION AUTOMATICA !, Pulse un tecla ..."));
    ui.WaitKey();
    ui.Clear(23, 1, 23, 78);
    return;
  }
  const store::KeyPoll poll = WaitPoll(p);
  const console::Picture number_picture("9,999", console::ValueKind::kNumber);
  bool shown_first = false;
  // The typed number is asked for only on the first invoice.
  int wanted = first;
  for (const Prepared& inv : prepared) {
    int given = 0;
    // GiveInvoiceNumber passes the chosen number to the lambda, which writes it into the records.
    // The first error stops the run, and the invoices already numbered keep their numbers.
    st = GiveInvoiceNumber(
        texto, renta, wanted, date,
        [&](int n) {
          given = n;
          return NumberRecords(renta, inv, n, date, poll);
        },
        &counter, poll);
    if (!st.ok()) {
      entry::ShowStoreError(p, st);
      break;
    }
    // Asking for 0 lets GiveInvoiceNumber give the number after its counter.
    wanted = 0;  // the next ones follow the counter
    const std::string name = DeclarantName(p, inv.family, inv.declarant).substr(0, 29);
    // Row 18 shows the first invoice created; row 19 is rewritten with each later one, ending on
    // the last.
    if (!shown_first) {
      ui.Say(18, 10, Cp850("Creada Fac.Núm. :        Cliente : "));
      ui.Say(18, 28, number_picture.FormatNumber(given));
      ui.Say(18, 45, Number3(inv.family));
      ui.Say(18, 49, name);
      ui.Say(19, 10, "Hasta   \"   \"   :           \"    : ");
      shown_first = true;
    }
    ui.Say(19, 28, number_picture.FormatNumber(given));
    ui.Say(19, 45, Number3(inv.family));
    ui.Say(19, 49, name);
  }
  Say23(ui, "PROCESO TERMINADO, Pulse una tecla ...");
  ui.WaitKey();
  ui.Clear(23, 1, 23, 78);
}

}  // namespace libratex::office
