/*
 * Reads and writes the office's invoice data in two tables: concepts in RENTEXTO records 1-9, the
 * number counter in record 10, and "FA"/"FB" records in RENTA17. Small helpers build and parse the
 * fixed-column texts: right-aligned numbers, flags, dd-mm-yy dates. GiveInvoiceNumber holds record
 * 10 through a RecordHold, reads the counter (falling back to the highest "FA" number on file),
 * writes the new value, then runs the caller's write callback and puts the old counter back if
 * that fails. RecordHold retries a busy lock in half-second pauses and leaves alone a lock the
 * station already held.
 */
#include "office/invoices.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "base/cp850.h"
#include "base/money.h"
#include "base/text.h"
#include "store/fields.h"
#include "store/layouts.h"
#include "store/navigation.h"

namespace libratex::office {
namespace {

namespace renta = store::renta;
namespace rentexto = store::rentexto;

// RENTA17's third index: family + declarant + code.
constexpr int kCodeOrder = 3;
// Characters 33-42 of a concept record: the default amount, N(10,2).
constexpr int kConceptAmountWidth = 10;
// 30 + 2 + 10 = 42 characters rewritten per concept record; everything after them, such as record
// 1's family counter at character 61, is left untouched.
constexpr std::size_t kConceptPart = kConceptWidth + 2 + kConceptAmountWidth;

// Padded with blanks to the table's text width, so fixed offsets like t[kConceptWidth] or
// substr(4, 8) stay in range on a short value.
std::string Text78(const Table& texto) {
  std::string t = texto.GetString(rentexto::TEXTO);
  t.resize(store::kRentextoTextWidth, ' ');
  return t;
}

// Anything but '+' or '-' becomes a blank, so stored flags are only '+', '-' or ' '.
char Flag(char c) { return c == '+' || c == '-' ? c : ' '; }

// A right-aligned whole number of at most `max`: blanks then digits.
bool ParseWhole(std::string_view text, int max, int* n) {
  // Leading blanks are skipped and an all-blank text is refused; a blank after a digit is a
  // non-digit, so "  57" gives 57 but " 5 7" fails. The check after each digit keeps v at or below
  // max.
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > max) return false;
  }
  *n = static_cast<int>(v);
  return true;
}

// Blank-padded on the left to `width`; a wider number is returned whole: Right(1, 4) is "   1",
// Right(12345, 4) is "12345".
std::string Right(int n, int width) {
  std::string d = std::to_string(n);
  return d.size() >= static_cast<std::size_t>(width)
             ? d
             : std::string(static_cast<std::size_t>(width) - d.size(), ' ') + d;
}

// Keeps the table's active order across a search in another.
struct OrderGuard {
  Table& t;
  int saved;
  explicit OrderGuard(Table& table) : t(table), saved(table.Order()) {}
  // The error of putting the order back is ignored, since a destructor cannot return it.
  ~OrderGuard() { (void)t.SetOrder(saved); }
};

// The highest invoice number of any "FA" record, in record order.
Status HighestInvoiceOnFile(Table& renta, int* highest) {
  *highest = 0;
  OrderGuard keep(renta);
  // Order 0 walks the records in physical order from the top; a failing Skip ends the loop and is
  // returned.
  LIBRATEX_RETURN_IF_ERROR(renta.SetOrder(0));
  Status s = renta.GoTop();
  for (; s.ok() && !renta.Eof(); s = renta.Skip(1)) {
    if (renta.GetString(renta::CLAVE) != kLineCode) continue;
    // A blank or non-numeric number reads as 0, so it never raises the highest.
    const int n = LineNumber(renta.GetString(renta::TEXTO));
    if (n > *highest) *highest = n;
  }
  return s;
}

}  // namespace

// ---- Concepts ------------------------------------------------------------

Status ReadConcepts(Table& texto, Concepts* concepts) {
  for (int n = 1; n <= kConcepts; ++n) {
    LIBRATEX_RETURN_IF_ERROR(texto.GoTo(static_cast<uint32_t>(n)));
    const std::string t = Text78(texto);
    InvoiceLine& c = (*concepts)[static_cast<std::size_t>(n - 1)];
    c.text = std::string(TrimRight(t.substr(0, kConceptWidth)));
    c.vat = Flag(t[kConceptWidth]);
    c.withholding = Flag(t[kConceptWidth + 1]);
    const std::string amount(Trim(t.substr(kConceptWidth + 2, kConceptAmountWidth)));
    char* end = nullptr;
    // A blank amount is 0; strtod also yields 0 when nothing converts.
    c.amount = amount.empty() ? 0 : Round2(std::strtod(amount.c_str(), &end));
  }
  return Status::OK();
}

Status WriteConcepts(Table& texto, const Concepts& concepts, const KeyPoll& poll) {
  std::array<std::string, kConcepts> parts;
  // All nine are formatted before any record is touched, so one overflowing amount leaves the
  // table unchanged.
  for (int n = 0; n < kConcepts; ++n) {
    const InvoiceLine& c = concepts[static_cast<std::size_t>(n)];
    std::string amount;
    Status fs = store::FormatNumber(c.amount, kConceptAmountWidth, 2, &amount);
    if (!fs.ok())
      return Status::Overflow("importe del concepto " + std::to_string(n + 1) + " demasiado grande")
          .WithFile(texto.Path());
    parts[static_cast<std::size_t>(n)] =
        Pad(c.text, kConceptWidth) + Flag(c.vat) + Flag(c.withholding) + amount;
  }
  for (int n = 1; n <= kConcepts; ++n) {
    LIBRATEX_RETURN_IF_ERROR(texto.GoTo(static_cast<uint32_t>(n)));
    Status hs;
    RecordHold hold(texto, static_cast<uint32_t>(n), poll, &hs);
    LIBRATEX_RETURN_IF_ERROR(hs);
    std::string t = Text78(texto);  // as on disk: the hold re-read it
    // Only the first 42 characters change, on the copy re-read under the lock.
    t.replace(0, kConceptPart, parts[static_cast<std::size_t>(n - 1)]);
    LIBRATEX_RETURN_IF_ERROR(texto.SetString(rentexto::TEXTO, t));
    LIBRATEX_RETURN_IF_ERROR(texto.Flush());
    // Released before the next record, so at most one concept record is held at a time by this
    // loop.
    LIBRATEX_RETURN_IF_ERROR(hold.Release());
  }
  return Status::OK();
}

// ---- Totals --------------------------------------------------------------

InvoiceTotals ComputeTotals(const std::vector<InvoiceLine>& lines, double vat_rate,
                            double withholding_rate) {
  InvoiceTotals t;
  for (const InvoiceLine& l : lines) {
    // Each amount and each running sum is rounded to cents. With 120.00 (++) and 35.40 (--), 21%
    // and 15%: base 155.40, VAT 25.20, withholding 18.00, total 162.60.
    const double a = Round2(l.amount);
    t.base = Round2(t.base + a);
    if (l.vat == '+') t.vat_base = Round2(t.vat_base + a);
    if (l.withholding == '+') t.withholding_base = Round2(t.withholding_base + a);
  }
  t.vat = Round2(t.vat_base * vat_rate / 100);
  t.withholding = Round2(t.withholding_base * withholding_rate / 100);
  t.total = Round2(t.base + t.vat - t.withholding);
  return t;
}

std::string AmountRefusal(const std::vector<InvoiceLine>& lines, const InvoiceTotals& totals) {
  // Lines are checked before totals, so the line message wins when both overflow; negative amounts
  // are bounded alike.
  for (const InvoiceLine& l : lines)
    if (l.amount > kMaxInvoiceAmount || l.amount < -kMaxInvoiceAmount)
      return Cp850("¡ IMPORTE DEMASIADO GRANDE !");
  for (double v : {totals.base, totals.vat_base, totals.vat, totals.withholding_base,
                   totals.withholding, totals.total})
    if (v > kMaxInvoiceAmount || v < -kMaxInvoiceAmount)
      return Cp850("¡ TOTAL DE FACTURA DEMASIADO GRANDE !");
  return "";
}

// ---- "FA" records --------------------------------------------------------

std::string ShortDate(std::string_view yyyymmdd) {
  // Shorter than eight characters or blank gives eight blanks; "20180115" gives "15-01-18".
  if (yyyymmdd.size() < 8 || Trim(yyyymmdd).empty()) return std::string(8, ' ');
  return std::string(yyyymmdd.substr(6, 2)) + "-" + std::string(yyyymmdd.substr(4, 2)) + "-" +
         std::string(yyyymmdd.substr(2, 2));
}

std::string LineText(int number, std::string_view yyyymmdd, const InvoiceLine& line) {
  // Sixty characters: number at 0-3, date at 4-11, blanks at 12-27, concept at 28-57, flags at 58
  // and 59; LineNumber, LineDate and LineOf read these same offsets.
  return Right(number, 4) + ShortDate(yyyymmdd) + std::string(16, ' ') +
         Pad(Upper850(line.text), kConceptWidth) + Flag(line.vat) + Flag(line.withholding);
}

int LineNumber(std::string_view texto) {
  int n = 0;
  // A text shorter than four characters gives 0.
  return texto.size() >= 4 && ParseWhole(texto.substr(0, 4), kLastInvoiceNumber, &n) ? n : 0;
}

std::string LineDate(std::string_view texto) {
  if (texto.size() < 12) return std::string(8, ' ');
  const std::string_view d = texto.substr(4, 8);  // dd-mm-yy
  int dd = 0, mm = 0, yy = 0;
  // Only the three digit pairs are parsed; the separators between them are not looked at.
  if (!ParseWhole(d.substr(0, 2), 31, &dd) || !ParseWhole(d.substr(3, 2), 12, &mm) ||
      !ParseWhole(d.substr(6, 2), 99, &yy))
    return std::string(8, ' ');
  // Two-digit years: the office's invoices are of this century.
  char buf[32];
  // "15-01-18" gives day 15, month 1, year 18, written "20180115".
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", 2000 + yy, mm, dd);
  return buf;
}

InvoiceLine LineOf(std::string_view texto, double amount) {
  std::string t(texto);
  // Padded to 60 so the concept and flag offsets exist on a short text.
  t.resize(60, ' ');
  InvoiceLine l;
  l.text = std::string(TrimRight(t.substr(28, kConceptWidth)));
  l.vat = Flag(t[58]);
  l.withholding = Flag(t[59]);
  l.amount = amount;
  return l;
}

Status LoadInvoice(Table& renta, int family, int declarant, StoredInvoice* inv) {
  *inv = StoredInvoice{};
  OrderGuard keep(renta);
  LIBRATEX_RETURN_IF_ERROR(renta.SetOrder(kCodeOrder));
  // The seek key is the family key, the declarant number and the code, matching the third index;
  // lines are read first, then the payment.
  const std::string prefix = store::FamilyKey(family) + std::to_string(declarant);
  for (std::string_view code : {kLineCode, kPaymentCode}) {
    LIBRATEX_RETURN_IF_ERROR(renta.Seek(prefix + std::string(code)));
    // The loop stops at the first record whose family, declarant or code differs, or at once when
    // the seek found nothing.
    while (renta.Found() && !renta.Eof() && renta.GetNumber(renta::RENTANUM) == family &&
           renta.GetNumber(renta::DECLANUM) == declarant && renta.GetString(renta::CLAVE) == code) {
      const std::string t = renta.GetString(renta::TEXTO);
      if (code == kLineCode) {
        // The number and date come from the first "FA" record in key order only.
        if (inv->lines.empty()) {
          inv->number = LineNumber(t);
          inv->date = LineDate(t);
        }
        // "FA" records past the third are skipped and not returned.
        if (inv->lines.size() < static_cast<std::size_t>(kInvoiceLines)) {
          inv->line_records.push_back(renta.RecNo());
          inv->lines.push_back(LineOf(t, renta.GetNumber(renta::VALOR())));
        }
      } else if (inv->payment_record == 0) {
        inv->payment_record = renta.RecNo();
        inv->payment = std::string(TrimRight(t.substr(0, kPaymentWidth)));
      }
      LIBRATEX_RETURN_IF_ERROR(renta.Skip(1));
    }
  }
  return Status::OK();
}

Status StoreInvoiceRecord(Table& renta, uint32_t* recno, int family, int declarant,
                          std::string_view code, std::string_view texto, double valor,
                          const KeyPoll& poll) {
  // A zero `recno` appends a record and sets its key fields; an existing record keeps its keys and
  // is only locked.
  if (*recno == 0) {
    if (!store::ADDREC(renta, 0, poll))
      return Status::IOError("no se pudo añadir el registro").WithFile(renta.Path());
    *recno = renta.RecNo();
    LIBRATEX_RETURN_IF_ERROR(renta.SetNumber(renta::RENTANUM, family));
    LIBRATEX_RETURN_IF_ERROR(renta.SetNumber(renta::DECLANUM, declarant));
    LIBRATEX_RETURN_IF_ERROR(renta.SetString(renta::CLAVE, code));
  } else {
    LIBRATEX_RETURN_IF_ERROR(renta.GoTo(*recno));
    if (!store::RECLOCK(renta, 0, poll))
      return Status::IOError("no se pudo bloquear el registro").WithFile(renta.Path());
  }
  Status s = renta.SetString(renta::TEXTO, texto);
  // VALOR is written only for "FA" records.
  if (s.ok() && code == kLineCode) s = renta.SetNumber(renta::VALOR(), valor);
  if (s.ok()) s = renta.Flush();
  // The unlock is tried even after a failed write; the first error is the one returned.
  Status u = renta.UnlockRecord();
  return s.ok() ? u : s;
}

Status DeleteInvoiceRecord(Table& renta, uint32_t recno, const KeyPoll& poll) {
  LIBRATEX_RETURN_IF_ERROR(renta.GoTo(recno));
  if (!store::RECLOCK(renta, 0, poll))
    return Status::IOError("no se pudo bloquear el registro").WithFile(renta.Path());
  Status s = renta.Delete();
  Status u = renta.UnlockRecord();
  return s.ok() ? u : s;
}

// ---- The counter ---------------------------------------------------------

namespace {

bool ReadCounterRecord(const Table& texto, InvoiceCounter* c) {
  const std::string t = Text78(texto);
  int n = 0;
  // The first four characters must be a blank-padded number up to 9999; anything else makes
  // CounterOnFile fall back.
  if (!ParseWhole(t.substr(0, 4), kLastInvoiceNumber, &n)) return false;
  c->last = n;
  c->date = t.substr(4, 8);
  // A date that is blank or not all digits is kept as eight blanks.
  if (Trim(c->date).empty() || c->date.find_first_not_of("0123456789") != std::string::npos)
    c->date = std::string(8, ' ');
  return true;
}

Status WriteCounterRecord(Table& texto, const InvoiceCounter& c) {
  std::string t = Text78(texto);
  // Only characters 1-12 change; last never passes 9999, so four columns hold it.
  t.replace(0, 12, Right(c.last, 4) + Pad(c.date, 8));
  LIBRATEX_RETURN_IF_ERROR(texto.SetString(rentexto::TEXTO, t));
  return texto.Flush();
}

// Stands in for a counter record that holds no number.
Status CounterOnFile(Table& texto, Table& renta, InvoiceCounter* c) {
  if (ReadCounterRecord(texto, c)) return Status::OK();
  *c = InvoiceCounter{};
  // The fallback has a blank date and the highest "FA" number as last; nothing is written here.
  return HighestInvoiceOnFile(renta, &c->last);
}

}  // namespace

Status ReadInvoiceCounter(Table& texto, Table& renta, InvoiceCounter* counter) {
  LIBRATEX_RETURN_IF_ERROR(texto.GoTo(kInvoiceCounterRecord));
  return CounterOnFile(texto, renta, counter);
}

Status GiveInvoiceNumber(Table& texto, Table& renta, int wanted, std::string_view date,
                         const std::function<Status(int number)>& write, InvoiceCounter* counter,
                         const KeyPoll& poll) {
  LIBRATEX_RETURN_IF_ERROR(texto.GoTo(kInvoiceCounterRecord));
  Status hs;
  // Held until Release or, on any early return, the destructor, so reading and writing the counter
  // is one step among stations.
  RecordHold hold(texto, kInvoiceCounterRecord, poll, &hs);
  LIBRATEX_RETURN_IF_ERROR(hs);
  InvoiceCounter before;
  LIBRATEX_RETURN_IF_ERROR(CounterOnFile(texto, renta, &before));
  *counter = before;
  // With wanted 0 and last 59 the number is 60; a wanted number may skip ahead of last + 1.
  const int number = wanted == 0 ? before.last + 1 : wanted;
  // Refusals return before anything is written, with `*counter` holding the values read.
  if (number <= before.last)
    return Status::InvalidArgument("número de factura ya dado: " + std::to_string(number));
  if (number > kLastInvoiceNumber)
    return Status::Overflow("no quedan números de factura").WithFile(texto.Path());
  InvoiceCounter after = before;
  after.last = number;
  // YYYYMMDD texts compare in date order, so the counter's date only moves forward.
  if (Trim(before.date).empty() || std::string(date) > before.date) after.date = std::string(date);
  LIBRATEX_RETURN_IF_ERROR(texto.GoTo(kInvoiceCounterRecord));
  // The counter is written before the records, so the number is spent while the lock is held; on
  // failure the old values go back and write's error is returned.
  LIBRATEX_RETURN_IF_ERROR(WriteCounterRecord(texto, after));
  Status ws = write(number);
  if (!ws.ok()) {
    // Nobody else can have taken a number meanwhile: the lock is ours.
    (void)texto.GoTo(kInvoiceCounterRecord);
    (void)WriteCounterRecord(texto, before);
    return ws;
  }
  // If the release fails, `*counter` keeps the values read before.
  LIBRATEX_RETURN_IF_ERROR(hold.Release());
  *counter = after;
  return Status::OK();
}

// ---- Holding a record ----------------------------------------------------

RecordHold::RecordHold(Table& table, uint32_t recno, const KeyPoll& poll, Status* status)
    : table_(table), recno_(recno) {
  *status = Status::OK();
  // Already held by the station: taken_ stays false, so Release does not give that lock up.
  if (table.HoldsLock(recno)) return;
  *status = table.GoTo(recno);
  if (!status->ok()) return;
  // Waited for without limit: whoever holds it is storing, not sitting in a
  // screen.
  *status = table.HoldRecord();
  // Only a locked status is retried, every 500 ms without limit; any other error ends the wait
  // with taken_ false.
  while (status->IsLocked()) {
    if (poll) {
      poll(500);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    *status = table.HoldRecord();
  }
  taken_ = status->ok();
}

RecordHold::~RecordHold() { (void)Release(); }

Status RecordHold::Release() {
  // Without a lock of its own the hold only flushes.
  if (!taken_) return table_.Flush();
  // Cleared first, so the destructor's later Release only flushes.
  taken_ = false;
  return table_.ReleaseRecord(recno_);
}

}  // namespace libratex::office
