// The office's invoices as stored: the nine standard concepts of RENTEXTO
// records 1-9, the invoice lines ("FA") and payment text ("FB") of a
// declarant in RENTA17, the totals of an invoice and the office's last
// invoice number.
//
// The last invoice number and its date are kept once for the office, in
// RENTEXTO record 10, and every number is given under that record's lock:
// two stations invoicing at once never give one number twice, and the
// numbers follow one another without gaps.  The lock is taken beside any
// other lock of the station on RENTEXTO (Table::HoldRecord), so the office
// utilities' own semaphore (record 16) stays held meanwhile.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/table.h"

namespace libratex::office {

using store::KeyPoll;
using store::Status;
using store::Table;

// RENTEXTO record of the office's last invoice number: characters 1-4 the
// number right-aligned (0-9999), 5-12 the date of that invoice as YYYYMMDD.
inline constexpr int kInvoiceCounterRecord = 10;
inline constexpr int kLastInvoiceNumber = 9999;
inline constexpr int kConcepts = 9;
inline constexpr int kConceptWidth = 30;
inline constexpr int kInvoiceLines = 3;
inline constexpr int kPaymentWidth = 60;
// The widest amount an invoice line or total may carry: the screen's
// "99,999,999.99".  Larger ones are refused before anything is stored.
inline constexpr double kMaxInvoiceAmount = 99999999.99;

// RENTA17 codes (CLAVE) of invoice lines and of the payment text.
inline constexpr std::string_view kLineCode = "FA";
inline constexpr std::string_view kPaymentCode = "FB";

// One standard concept (a RENTEXTO record 1-9) or one invoice line.
struct InvoiceLine {
  std::string text;        // concept, 30 characters at most, CP850, upper case
  char vat = ' ';          // '+' subject to VAT
  char withholding = ' ';  // '+' subject to the income-tax withholding
  double amount = 0;
};
using Concepts = std::array<InvoiceLine, kConcepts>;

// The standard concepts, read from RENTEXTO records 1-9 (characters 1-30
// concept, 31 and 32 the flags, 33-42 the default amount).
Status ReadConcepts(Table& texto, Concepts* concepts);
// Rewrites characters 1-42 of records 1-9, one record at a time under its
// own lock, re-read once locked: the rest of each record (record 1's family
// counter, written by other stations meanwhile) is kept as it is on disk,
// and no other lock of the station on the table is given up.  An amount that
// does not fit its ten characters is refused before anything is written.
Status WriteConcepts(Table& texto, const Concepts& concepts, const KeyPoll& poll = {});

// The totals of an invoice, amounts rounded to cents.
struct InvoiceTotals {
  double base = 0;      // sum of the lines
  double vat_base = 0;  // lines subject to VAT
  double vat = 0;       // vat_base x rate
  double withholding_base = 0;
  double withholding = 0;  // withholding_base x rate, positive
  double total = 0;        // base + vat - withholding
};
InvoiceTotals ComputeTotals(const std::vector<InvoiceLine>& lines, double vat_rate,
                            double withholding_rate);
// "" when every line amount and the total fit the invoice's fields; else the
// refusal to show.
std::string AmountRefusal(const std::vector<InvoiceLine>& lines, const InvoiceTotals& totals);

// The TEXTO of an "FA" record: number in 4, date as dd-mm-yy, 16 blanks,
// concept in 30, the two flags.
std::string LineText(int number, std::string_view yyyymmdd, const InvoiceLine& line);
// The parts of an "FA" TEXTO.
int LineNumber(std::string_view texto);        // 0 when blank or not a number
std::string LineDate(std::string_view texto);  // YYYYMMDD, blanks when none
InvoiceLine LineOf(std::string_view texto, double amount);
// dd-mm-yy of a YYYYMMDD text; 8 blanks for an empty date.
std::string ShortDate(std::string_view yyyymmdd);

// A declarant's invoice as stored: its "FA" records in key order (at most
// three are used) and its "FB" record.
struct StoredInvoice {
  int number = 0;
  std::string date = "        ";
  std::vector<uint32_t> line_records;
  std::vector<InvoiceLine> lines;
  uint32_t payment_record = 0;
  std::string payment;
};
// Reads family/declarant's invoice through RENTA17's third index (family +
// declarant + code); the table's active order is put back.
Status LoadInvoice(Table& renta, int family, int declarant, StoredInvoice* invoice);

// Writes one "FA" or "FB" record of family/declarant under its lock
// (RECLOCK, or ADDREC when `recno` is 0, both waited for without limit):
// TEXTO and, for "FA", VALOR.  `*recno` is the record written.
Status StoreInvoiceRecord(Table& renta, uint32_t* recno, int family, int declarant,
                          std::string_view code, std::string_view texto, double valor,
                          const KeyPoll& poll = {});
// Deletes record `recno` under its lock.
Status DeleteInvoiceRecord(Table& renta, uint32_t recno, const KeyPoll& poll = {});

// The office's last invoice number and its date.
struct InvoiceCounter {
  int last = 0;
  std::string date = "        ";  // YYYYMMDD or blanks
};
// Reads the counter.  When record 10 holds no number (blank, as delivered, or
// damaged) the highest invoice number in RENTA17 stands in for it, and the
// next number given writes it back.
Status ReadInvoiceCounter(Table& texto, Table& renta, InvoiceCounter* counter);

// Gives one invoice number.  Under the counter's lock (waited for without
// limit, `poll` shortening the half-second pauses): the number is `wanted`
// or, when `wanted` is 0, the last number + 1; `date` (YYYYMMDD) becomes the
// counter's date when later.  The counter is written first, then `write`
// stores the records that carry the number, both before the lock is given
// back; when `write` fails the counter is put back.  Refused
// (InvalidArgument, nothing written, `*counter` the values that refused it)
// when `wanted` is not above the last number or the number would pass 9999.
// `*counter` holds the new values on success.
Status GiveInvoiceNumber(Table& texto, Table& renta, int wanted, std::string_view date,
                         const std::function<Status(int number)>& write, InvoiceCounter* counter,
                         const KeyPoll& poll = {});

// Holds a RENTEXTO record (by number) for as long as the object lives,
// unless the station held it already, in which case it is left held.
class RecordHold {
 public:
  RecordHold(Table& table, uint32_t recno, const KeyPoll& poll, Status* status);
  ~RecordHold();
  RecordHold(const RecordHold&) = delete;
  RecordHold& operator=(const RecordHold&) = delete;
  Status Release();

 private:
  Table& table_;
  uint32_t recno_;
  bool taken_ = false;
};

}  // namespace libratex::office
