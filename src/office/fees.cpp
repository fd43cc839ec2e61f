/*
 * Prepares, edits and stores one fee invoice per declarant of the current family. PrepareFees runs
 * only when the MMEMFACTUR setting is "+". PREPAFAC then loops over the declarant prompt and calls
 * Invoice for each digit chosen. Invoice reads the invoice counter, fills a Work copy with Load,
 * and lets Edit run a form over the number, the date, the payment text and the kInvoiceLines
 * lines, whose validators redraw each line and the totals. After confirmation, a new numbered
 * invoice gets its number from GiveInvoiceNumber, which calls WriteRecords with that number; every
 * other invoice goes straight to WriteRecords. Work.A_REGI and Work.bank_record carry the stored
 * record numbers between Load and WriteRecords, so that blanked entries can be deleted.
 */
#include "office/fees.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/text.h"
#include "console/cp850.h"
#include "console/fields.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/keys.h"
#include "console/picture.h"
#include "entry/elements.h"
#include "entry/family_select.h"
#include "office/invoices.h"
#include "office/utilities.h"

namespace libratex::office {
namespace {

using console::Binding;
using console::Cp850;
using console::Field;
using console::Ui;
namespace setting = store::setting;

// Amount switches to the wide picture when a value goes beyond ±9,999,999.99; both pictures are 13
// characters long, so the columns stay aligned.
constexpr const char* kAmountPicture = "99,999,999.99";
constexpr const char* kWideAmountPicture = "999999,999.99";
// Invoice line i is drawn at row kFirstLineRow + i.
constexpr int kFirstLineRow = 13;

// The working copy of one declarant's invoice.
struct Work {
  int MNUMFAC = 0;
  int proposed = 0;  // the number offered to a new invoice
  std::string MFECFAC = std::string(8, ' ');
  // MALTA is true for an invoice not yet stored with a number; Load clears it for a stored
  // numbered invoice, and the counter checks in Edit apply only while it is true.
  bool MALTA = true;
  std::string MESTADO = "ALTA";
  // A_REGI holds the record number of each line's stored record, with 0 meaning no record;
  // WriteRecords reads and updates it.
  std::vector<int> A_REGI = std::vector<int>(kInvoiceLines, 0);
  std::vector<std::string> A_VAR1 = std::vector<std::string>(kInvoiceLines, "");
  // The flag strings are used through their first character, so they must not be empty; they start
  // as a single blank.
  std::vector<std::string> A_VAR2 = std::vector<std::string>(kInvoiceLines, " ");
  std::vector<std::string> A_VAR3 = std::vector<std::string>(kInvoiceLines, " ");
  std::vector<double> A_VALO = std::vector<double>(kInvoiceLines, 0);
  std::string MBANCO = std::string(kPaymentWidth, ' ');
  // Record number of the stored payment text, 0 when there is none.
  uint32_t bank_record = 0;
  // Set by Edit to end Invoice without saving: leave by "-" or a negative number, abandon by Esc.
  bool leave = false;
  bool abandon = false;

  InvoiceLine Line(int i) const {
    const auto k = static_cast<std::size_t>(i);
    // The concept text is trimmed and only the first character of each flag is kept.
    return InvoiceLine{std::string(TrimRight(A_VAR1[k])), A_VAR2[k][0], A_VAR3[k][0], A_VALO[k]};
  }
  std::vector<InvoiceLine> Lines() const {
    std::vector<InvoiceLine> v;
    for (int i = 0; i < kInvoiceLines; ++i) v.push_back(Line(i));
    return v;
  }
};

std::string Formatted(const char* picture, double v) {
  return console::Picture(picture, console::ValueKind::kNumber).FormatNumber(v);
}
std::string Amount(double v) {
  return Formatted(v > 9999999.99 || v < -9999999.99 ? kWideAmountPicture : kAmountPicture, v);
}
std::string Digits(int n, int width) {
  char buf[16];
  // Zero-pads to the given width; for example, Digits(7, 4) gives "0007".
  std::snprintf(buf, sizeof buf, "%0*d", width, n);
  return buf;
}

double Rate(const entry::Program& p, const store::NumberSetting& s) {
  const double r = p.settings.Get(s);
  // A rate setting outside 1 to 99 counts as 0, so a stored 0 or 150 computes totals with no VAT
  // or withholding.
  return r >= 1 && r <= 99 ? r : 0;
}

// F_SUMAFAC: the totals at rows 17-19.
void ShowTotals(entry::Program& p, const Work& w) {
  Ui& ui = p.ui;
  const InvoiceTotals t =
      ComputeTotals(w.Lines(), Rate(p, setting::MMEMIVA), Rate(p, setting::MMEMRET));
  ui.Say(17, 39, Digits(static_cast<int>(Rate(p, setting::MMEMIVA)), 2));
  ui.Say(18, 39, Digits(static_cast<int>(Rate(p, setting::MMEMRET)), 2));
  ui.Say(17, 50, Amount(t.vat_base));
  ui.Say(17, 65, Amount(t.vat));
  ui.Say(18, 50, Amount(t.withholding_base));
  // The withholding is shown with its sign flipped.
  ui.Say(18, 65, Amount(-t.withholding));
  ui.Say(19, 65, Amount(t.total));
}

// F_SAYFACTU: one line at its row.
void ShowLine(Ui& ui, const Work& w, int i) {
  const auto k = static_cast<std::size_t>(i);
  const int row = kFirstLineRow + i;
  ui.Say(row, 2, Pad(w.A_VAR1[k], kConceptWidth));
  ui.Say(row, 53, w.A_VAR2[k].substr(0, 1));
  ui.Say(row, 60, w.A_VAR3[k].substr(0, 1));
  ui.Say(row, 65, Amount(w.A_VALO[k]));
}

void ShowHeader(Ui& ui, const Work& w) {
  ui.Say(6, 19, Formatted("9,999", w.MNUMFAC));
  // Number 0 means the invoice is only prepared, so no date is shown.
  if (w.MNUMFAC == 0)
    ui.Say(6, 34, "SOLO PREPARAR");
  else
    ui.Say(6, 34, console::Picture("", console::ValueKind::kDate).FormatDate(w.MFECFAC) + "     ");
  ui.Say(6, 49, Pad(w.MESTADO, 12));
  ui.Say(8, 19, Pad(w.MBANCO, kPaymentWidth));
}

void ShowAll(entry::Program& p, const Work& w) {
  ShowHeader(p.ui, w);
  for (int i = 0; i < kInvoiceLines; ++i) ShowLine(p.ui, w, i);
  ShowTotals(p, w);
}

void Help(Ui& ui, std::string_view text) {
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, text);
}

// The concept table in a window, until a key.
void ShowConcepts(entry::Program& p) {
  Ui& ui = p.ui;
  Concepts c;
  // The concept table is read afresh on each call, so it reflects any changes made through
  // F_MODICONC.
  store::Status st = ReadConcepts(p.office->TEXTO(), &c);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return;
  }
  console::F_ABRECUAD(ui, 7, 33, 22, 79, " TABLA DE CONCEPTOS ");
  // Concept n is labelled n + 1, the digit that the concept field in Edit takes to copy it.
  for (int n = 0; n < kConcepts; ++n) {
    const InvoiceLine& e = c[static_cast<std::size_t>(n)];
    ui.Say(10 + n, 35,
           std::to_string(n + 1) + ":" + Pad(e.text, kConceptWidth) + " " + e.vat + " " +
               e.withholding + Formatted("99,999.99", e.amount));
  }
  ui.WaitKey();
  console::F_CIERCUAD(ui);
}

// F_MODICONC: the nine standard concepts edited in a window and, once
// confirmed, written record by record (WriteConcepts keeps the rest of each
// record, record 1's family counter among it).
void F_MODICONC(entry::Program& p) {
  Ui& ui = p.ui;
  Concepts c;
  store::Status st = ReadConcepts(p.office->TEXTO(), &c);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return;
  }
  // Parallel vectors give each form field something to bind to; c is rebuilt from them only after
  // confirmation.
  std::vector<std::string> text, vat, withholding;
  std::vector<double> amount;
  for (const InvoiceLine& e : c) {
    text.push_back(Pad(e.text, kConceptWidth));
    vat.push_back(std::string(1, e.vat));
    withholding.push_back(std::string(1, e.withholding));
    amount.push_back(e.amount);
  }
  console::F_ABRECUAD(ui, 9, 33, 24, 79, " MODIFICACION DE CONCEPTOS ");
  auto help = [](Ui& u, std::string_view t) {
    u.Clear(23, 34, 23, 78);
    u.Say(23, 36, t);
    return true;
  };
  bool discard = false;
  std::vector<Field> form;
  for (int n = 0; n < kConcepts; ++n) {
    const auto k = static_cast<std::size_t>(n);
    const int row = 12 + n;
    ui.Say(row, 34, std::to_string(n + 1));
    // "-" on a concept goes to the confirmation: a hot key there, since the
    // concept already holds text that the key would only overwrite.
    form.push_back(Field{row, 36, Binding(text, k, "A_VAR1"), "@!",
                         [help](Ui& u) {
                           // Bound only while a concept text field is active; the field's exit and
                           // the flag fields release it, so "-" types normally in the flag fields.
                           u.SetKey('-', [](Ui& v, std::string_view, int, std::string_view) {
                             v.EndRead(true);
                           });
                           return help(u, "[Flechas Arr./Aba.] / [-] Salir");
                         },
                         [](Ui& u) {
                           u.ReleaseKey('-');
                           return true;
                         }});
    auto flag = [&, k, row](int col, std::vector<std::string>& list, std::string label) {
      return Field{row,
                   col,
                   Binding(list, k, "A_VAR"),
                   "!",
                   [help, label](Ui& u) {
                     u.ReleaseKey('-');
                     return help(u, label + ": [+] Sujeto /[-] No sujeto");
                   },
                   [&list, k](Ui& u) {
                     return list[k] == "+" || list[k] == "-" ? true : console::Refuse(u, "");
                   }};
    };
    form.push_back(flag(67, vat, "I.V.A. "));
    form.push_back(flag(69, withholding, "Ret.IRPF "));
    form.push_back(
        Field{row, 71, Binding(amount, k, "A_VALO"), "99999.99",
              [help](Ui& u) { return help(u, "Importe a Facturar"); },
              [&amount, k](Ui& u) { return amount[k] >= 0 ? true : console::Refuse(u, ""); }});
  }
  // The Esc action already bound (the invoice's abandon key from Edit) is kept, so Esc here only
  // drops the concept changes and then the old binding comes back.
  const console::HotKeyAction* bound = ui.KeyAction(console::key::kEsc);
  const console::HotKeyAction outer_esc = bound != nullptr ? *bound : console::HotKeyAction{};
  ui.SetKey(console::key::kEsc, [&discard](Ui& u, std::string_view, int, std::string_view) {
    discard = true;
    u.EndRead();
  });
  for (const Field& f : form) console::ShowField(ui, f);
  while (true) {
    console::Read(ui, form, "F_MODICONC");
    ui.ReleaseKey('-');
    // Esc during the form skips the question and writes nothing.
    if (discard) break;
    ui.Clear(23, 34, 23, 78);
    ui.Say(23, 35, Cp850("¿CORRECTO?  [ ]  [+] Revisar / [-] Desechar"));
    std::string answer = " ";
    std::vector<Field> q;
    q.push_back(Field{23, 48, Binding(answer, "MOPCION"), "!", {}, [&answer](Ui& u) {
                        return console::F_MENU(u, answer, " +-");
                      }});
    ui.SetConfirm(false);
    console::Read(ui, q);
    ui.RestoreConfirm();
    // "-" or Esc discards, "+" reopens the form with the values as edited, and any other answer
    // writes the concepts.
    if (discard || answer == "-") break;
    if (answer == "+") continue;
    for (int n = 0; n < kConcepts; ++n) {
      const auto k = static_cast<std::size_t>(n);
      // Only the first character of each flag is stored.
      c[k] = InvoiceLine{std::string(TrimRight(text[k])), vat[k][0], withholding[k][0], amount[k]};
    }
    st = WriteConcepts(p.office->TEXTO(), c, WaitPoll(p));
    if (!st.ok()) entry::ShowStoreError(p, st);
    break;
  }
  // The invoice's own Esc (abandoning it) is bound again.
  if (outer_esc)
    ui.SetKey(console::key::kEsc, outer_esc);
  else
    ui.ReleaseKey(console::key::kEsc);
  console::F_CIERCUAD(ui);
}

// Fills the working copy from what is stored.
store::Status Load(entry::Program& p, int declarant, const InvoiceCounter& counter, Work* w) {
  StoredInvoice inv;
  LIBRATEX_RETURN_IF_ERROR(
      LoadInvoice(p.office->RENTA17(), p.session.family.MNUMERO, declarant, &inv));
  *w = Work{};
  // The number offered to a new invoice follows the counter; for example, a counter at 41 gives
  // 42.
  w->proposed = counter.last + 1;
  // Only an invoice with lines and a nonzero number is loaded as a change. Lines stored under
  // number 0 load as a new invoice with the proposed number and date.
  if (!inv.lines.empty() && inv.number > 0) {
    w->MALTA = false;
    w->MESTADO = "MODIFICACION";
    w->MNUMFAC = inv.number;
    w->MFECFAC = inv.date;
  } else {
    w->MNUMFAC = w->proposed;
    // The date defaults to the counter's date, or to today when the counter has none.
    w->MFECFAC = Blank(counter.date) ? Today() : counter.date;
  }
  // Relies on the stored invoice having at most kInvoiceLines lines, with line_records parallel to
  // lines.
  for (std::size_t i = 0; i < inv.lines.size(); ++i) {
    w->A_REGI[i] = static_cast<int>(inv.line_records[i]);
    w->A_VAR1[i] = inv.lines[i].text;
    w->A_VAR2[i] = std::string(1, inv.lines[i].vat);
    w->A_VAR3[i] = std::string(1, inv.lines[i].withholding);
    w->A_VALO[i] = inv.lines[i].amount;
  }
  w->bank_record = inv.payment_record;
  w->MBANCO = Pad(inv.payment, kPaymentWidth);
  return store::Status::OK();
}

// F_DATOSFAC: the editing pass over the working copy.
void Edit(entry::Program& p, Work& w, const InvoiceCounter& counter) {
  Ui& ui = p.ui;
  std::vector<Field> form;
  // Padding gives each bound field its full edit width.
  for (auto& v : w.A_VAR1) v = Pad(v, kConceptWidth);
  w.MBANCO = Pad(w.MBANCO, kPaymentWidth);
  const std::string flags = "+-";

  Field number{6,
               19,
               Binding(w.MNUMFAC, "MNUMFAC"),
               "9,999",
               [&w](Ui& u) {
                 Help(u, Cp850("(0) Sólo Preparar / (-) Salir "));
                 u.Say(6, 49, Pad(w.MESTADO, 12));
                 u.SetKey('-', console::SetMenuAction());
                 return true;
               },
               [&w, &counter](Ui& u) {
                 u.ReleaseKey('-');
                 if (w.MNUMFAC < 0) return console::Refuse(u, "");
                 // A new numbered invoice must be above the counter. With the counter at 41, 41 is
                 // refused while 42 or 50 is accepted. Number 0 is always allowed, and a stored
                 // invoice may keep any non-negative number.
                 if (w.MALTA && w.MNUMFAC != 0 && w.MNUMFAC <= counter.last)
                   return console::Refuse(
                       u, Cp850("¡ ALTA ANTERIOR : ") + Digits(counter.last, 4) + " !");
                 ShowHeader(u, w);
                 return true;
               }};
  form.push_back(number);
  form.push_back(Field{6, 34, Binding::Date(w.MFECFAC, "MFECFAC"), "",
                       [&w](Ui& u) {
                         Help(u, "");
                         // The date field is skipped when the number is 0.
                         return w.MNUMFAC != 0;
                       },
                       [&w, &counter](Ui& u) {
                         if (Blank(w.MFECFAC)) return console::Refuse(u, "");
                         // Dates are compared as strings, so the stored date form must sort in
                         // date order.
                         if (w.MALTA && !Blank(counter.date) && w.MFECFAC < counter.date)
                           return console::Refuse(
                               u, Cp850("¡ ALTA ANTERIOR : ") + ShortDate(counter.date) + " !");
                         return true;
                       }});
  form.push_back(Field{8, 19, Binding(w.MBANCO, "MBANCO"), "@!", {}, {}});
  for (int i = 0; i < kInvoiceLines; ++i) {
    const auto k = static_cast<std::size_t>(i);
    form.push_back(Field{
        kFirstLineRow + i, 2, Binding(w.A_VAR1, k, "A_VAR1"), "@!",
        [](Ui& u) {
          u.ReleaseKey('+');
          u.Say(21, 2, "Movimiento Pantalla : [Flechas Arr./Aba.]");
          Help(u, "Blanco borra. Tabla: [1-9] Asignar /[.] Mostrar /[+] Modificar /[-] Salir");
          return true;
        },
        [&p, &w, i, k](Ui& u) {
          // The concept field doubles as a command line. "-" clears it and ends editing, "." shows
          // the concept table and "+" edits it. Returning false keeps the cursor on the field.
          const std::string v(Trim(w.A_VAR1[k]));
          if (v == "-") {
            w.A_VAR1[k] = std::string(kConceptWidth, ' ');
            w.leave = true;
            u.EndRead();
            return true;
          }
          if (v == "." || v == "+") {
            w.A_VAR1[k] = std::string(kConceptWidth, ' ');
            if (v == ".")
              ShowConcepts(p);
            else
              F_MODICONC(p);
            ShowLine(u, w, i);
            return false;
          }
          // Any text starting with 1 to 9 is replaced by that concept; for example, "3" copies
          // c[2], flags and amount included.
          if (!v.empty() && v[0] >= '1' && v[0] <= '9') {
            Concepts c;
            store::Status st = ReadConcepts(p.office->TEXTO(), &c);
            if (!st.ok()) {
              entry::ShowStoreError(p, st);
              return false;
            }
            const InvoiceLine& e = c[static_cast<std::size_t>(v[0] - '1')];
            w.A_VAR1[k] = Pad(e.text, kConceptWidth);
            w.A_VAR2[k] = std::string(1, e.vat);
            w.A_VAR3[k] = std::string(1, e.withholding);
            w.A_VALO[k] = e.amount;
          } else if (v.empty()) {
            w.A_VAR2[k] = " ";
            w.A_VAR3[k] = " ";
            w.A_VALO[k] = 0;
          }
          ShowLine(u, w, i);
          ShowTotals(p, w);
          return true;
        }});
    auto flag_field = [&](int col, std::vector<std::string>& list, std::string label) {
      return Field{kFirstLineRow + i,
                   col,
                   Binding(list, k, "A_VAR"),
                   "!",
                   [&w, k, label](Ui& u) {
                     u.ReleaseKey('+');
                     Help(u, label + " : [+] Sujeto / [-] No sujeto");
                     // The flag fields are skipped while the line's concept is blank; the amount
                     // field does the same.
                     return !Blank(w.A_VAR1[k]);
                   },
                   [&list, k, flags](Ui& u) {
                     if (list[k].empty() || flags.find(list[k][0]) == std::string::npos)
                       return console::Refuse(u, "");
                     return true;
                   }};
    };
    form.push_back(flag_field(53, w.A_VAR2, "I.V.A. "));
    form.push_back(flag_field(60, w.A_VAR3, "Ret.IRPF "));
    form.push_back(Field{kFirstLineRow + i, 65, Binding(w.A_VALO, k, "A_VALO"), kAmountPicture,
                         [&w, k](Ui& u) {
                           Help(u, "Importe a Facturar  / [+] Calculadora");
                           if (Blank(w.A_VAR1[k])) return false;
                           // "+" opens the calculator only while an amount field is active; the
                           // amount field's exit releases it, and so does entering a concept or
                           // flag field.
                           u.SetKey('+', console::CalculaAction());
                           return true;
                         },
                         [&p, &w, i, k](Ui& u) {
                           u.ReleaseKey('+');
                           // Amounts beyond ±kMaxInvoiceAmount are refused before the line and
                           // totals are redrawn.
                           if (w.A_VALO[k] > kMaxInvoiceAmount || w.A_VALO[k] < -kMaxInvoiceAmount)
                             return console::Refuse(u, Cp850("¡ IMPORTE DEMASIADO GRANDE !"));
                           ShowLine(u, w, i);
                           ShowTotals(p, w);
                           return true;
                         }});
  }
  // Esc abandons the whole invoice; F_MODICONC saves and restores this binding while its own
  // window is open.
  ui.SetKey(console::key::kEsc, [&w](Ui& u, std::string_view, int, std::string_view) {
    w.abandon = true;
    u.EndRead();
  });
  console::Read(ui, form, "F_DATOSFAC");
  // Every hot key set during the form is released so none stays active in later prompts.
  ui.ReleaseKey('+');
  ui.ReleaseKey(console::key::kEsc);
  ui.ReleaseKey('-');
  ui.Clear(21, 1, 21, 78);
  // A negative number left after the read ends the invoice without saving.
  if (w.MNUMFAC < 0) w.leave = true;
}

// F_TRASPFAC: the lines and the payment text of number `n`.
store::Status WriteRecords(entry::Program& p, Work& w, int n) {
  store::Table& renta = p.office->RENTA17();
  const int family = p.session.family.MNUMERO;
  // The declarant is the digit in MDECLAR, which PREPAFAC has already checked.
  const int declarant = p.session.family.MDECLAR[0] - '0';
  const store::KeyPoll poll = WaitPoll(p);
  for (int i = 0; i < kInvoiceLines; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const InvoiceLine line = w.Line(i);
    auto rec = static_cast<uint32_t>(w.A_REGI[k]);
    // A blank line deletes its stored record, if any, and its slot returns to 0. The first failing
    // call returns at once, leaving the lines before it already written.
    if (Blank(line.text)) {
      if (rec != 0) LIBRATEX_RETURN_IF_ERROR(DeleteInvoiceRecord(renta, rec, poll));
      w.A_REGI[k] = 0;
      continue;
    }
    LIBRATEX_RETURN_IF_ERROR(StoreInvoiceRecord(renta, &rec, family, declarant, kLineCode,
                                                LineText(n, w.MFECFAC, line), line.amount, poll));
    w.A_REGI[k] = static_cast<int>(rec);
  }
  // A blank payment text deletes its stored record instead.
  const std::string bank(TrimRight(w.MBANCO));
  if (!bank.empty()) {
    LIBRATEX_RETURN_IF_ERROR(
        StoreInvoiceRecord(renta, &w.bank_record, family, declarant, kPaymentCode, bank, 0, poll));
  } else if (w.bank_record != 0) {
    LIBRATEX_RETURN_IF_ERROR(DeleteInvoiceRecord(renta, w.bank_record, poll));
    w.bank_record = 0;
  }
  return store::Status::OK();
}

// One declarant's invoice: load, edit, confirm, store.
void Invoice(entry::Program& p, int declarant) {
  Ui& ui = p.ui;
  store::Table& texto = p.office->TEXTO();
  store::Table& renta = p.office->RENTA17();
  InvoiceCounter counter;
  Work w;
  store::Status st = ReadInvoiceCounter(texto, renta, &counter);
  if (st.ok()) st = Load(p, declarant, counter, &w);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return;
  }
  ShowAll(p, w);
  // A new invoice goes straight to editing; a stored one is shown first and is edited only after
  // "+".
  bool edit = w.MALTA;
  while (true) {
    if (edit) {
      Edit(p, w, counter);
      if (w.leave || w.abandon) return;
    }
    edit = true;
    ShowAll(p, w);
    console::F_CORRECTO(ui, " +-");
    // "+" edits again, "-" leaves without saving, and any other answer tries to store the invoice.
    if (ui.MOPCION == "+") continue;
    if (ui.MOPCION == "-") return;
    const std::vector<InvoiceLine> lines = w.Lines();
    const std::string refusal = AmountRefusal(
        lines, ComputeTotals(lines, Rate(p, setting::MMEMIVA), Rate(p, setting::MMEMRET)));
    if (!refusal.empty()) {
      console::Refuse(ui, refusal);
      ui.WaitKey();
      // After an amount refusal, the loop goes back into Edit because edit is now true.
      continue;
    }
    Help(ui, "GUARDANDO . . . ");
    if (w.MALTA && w.MNUMFAC != 0) {
      // If the proposed number was kept, 0 lets GiveInvoiceNumber pick the number; for example, a
      // kept 42 passes 0, while a typed 50 passes 50.
      const int wanted = w.MNUMFAC == w.proposed ? 0 : w.MNUMFAC;
      int given = 0;
      st = GiveInvoiceNumber(
          texto, renta, wanted, w.MFECFAC,
          [&](int n) {
            given = n;
            return WriteRecords(p, w, n);
          },
          &counter, WaitPoll(p));
      // The counter was updated by the call, so the next number is proposed and the invoice goes
      // back to editing.
      if (st.code() == store::StatusCode::kInvalidArgument) {
        // Another station gave that number meanwhile.
        console::Refuse(ui, Cp850("¡ ALTA ANTERIOR : ") + Digits(counter.last, 4) + " !");
        w.proposed = counter.last + 1;
        w.MNUMFAC = w.proposed;
        ui.WaitKey();
        continue;
      }
      // The given number is shown in the working copy only on success.
      if (st.ok()) w.MNUMFAC = given;
    } else {
      // Stored invoices and prepare-only invoices (number 0) are written under their own number,
      // without touching the counter.
      st = WriteRecords(p, w, w.MNUMFAC);
    }
    if (!st.ok()) entry::ShowStoreError(p, st);
    Help(ui, "");
    return;
  }
}

}  // namespace

void PREPAFAC(entry::Program& p) {
  if (p.office == nullptr || !p.office->IsOpen()) return;
  Ui& ui = p.ui;
  entry::FamilyState& f = p.session.family;
  entry::F_PANTA(p, "fa");
  // The declarant prompt rewrites MMENSAJE, so the caller's message is restored on exit.
  const std::string saved_message = ui.MMENSAJE;
  while (true) {
    entry::DeclarantPrompt prompt;
    prompt.MMENUVAL = f.MMENUDECLA;
    prompt.MPANTAENTR = ui.SaveScreen(2, 0, 24, 79);
    ui.MMENSAJE = "/ [" + entry::F_DECLA(f.MMENUDECLA) + "] Declarantes";
    entry::F_DECLARAN(p, "FA", prompt);
    // "-", an empty answer or anything other than a digit ends the loop.
    if (f.MDECLAR == "-" || f.MDECLAR.empty() || f.MDECLAR[0] < '0' || f.MDECLAR[0] > '9') break;
    Invoice(p, f.MDECLAR[0] - '0');
    // The screen saved before the prompt is restored after each declarant's invoice.
    ui.RestoreScreen(prompt.MPANTAENTR);
  }
  ui.MMENSAJE = saved_message;
}

void PrepareFees(entry::Program& p) {
  // Nothing runs unless the MMEMFACTUR setting is exactly "+".
  if (p.settings.Get(setting::MMEMFACTUR) != "+") return;
  PREPAFAC(p);
}

}  // namespace libratex::office
