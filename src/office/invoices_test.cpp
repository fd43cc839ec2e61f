#include "office/invoices.h"

#include <gtest/gtest.h>

#include "base/cp850.h"
#include "base/text.h"
#include "entry/test_office.h"
#include "store/family_counter.h"
#include "store/fields.h"
#include "store/layouts.h"

namespace libratex::office {
namespace {

using entry::testing::ReadTable;
using entry::testing::Station;

InvoiceLine L(double amount, char vat, char withholding, std::string text = "HONORARIOS") {
  return InvoiceLine{std::move(text), vat, withholding, amount};
}

// The totals of an invoice: VAT on the lines marked for it, withholding on
// those marked for it, "SUPLIDOS" (outlays, neither) only in the base; each
// product rounded half away from zero to cents.
TEST(InvoiceTotals, TableOfCases) {
  struct Case {
    const char* what;
    std::vector<InvoiceLine> lines;
    double vat_rate, withholding_rate;
    InvoiceTotals want;
  };
  const Case cases[] = {
      {"no lines", {}, 21, 15, {0, 0, 0, 0, 0, 0}},
      {"fee with VAT and withholding", {L(100, '+', '+')}, 21, 15, {100, 100, 21, 100, 15, 106}},
      {"fee with VAT only", {L(100, '+', '-')}, 21, 15, {100, 100, 21, 0, 0, 121}},
      {"fee with withholding only", {L(100, '-', '+')}, 21, 15, {100, 0, 0, 100, 15, 85}},
      {"outlays (SUPLIDOS) outside both bases",
       {L(100, '+', '+'), L(35.40, '-', '-', "SUPLIDOS")},
       21,
       15,
       {135.40, 100, 21, 100, 15, 141.40}},
      {"blank flags count as not subject", {L(50, ' ', ' ')}, 21, 15, {50, 0, 0, 0, 0, 50}},
      {"half cents of VAT round away from zero",
       {L(2.50, '+', '-')},
       21,
       15,
       {2.50, 2.50, 0.53, 0, 0, 3.03}},
      {"half cents of withholding round away from zero",
       {L(0.10, '-', '+')},
       15,
       15,
       {0.10, 0, 0, 0.10, 0.02, 0.08}},
      {"three lines, mixed",
       {L(120.33, '+', '+'), L(80.10, '+', '-'), L(12.00, '-', '-', "SUPLIDOS")},
       21,
       19,
       {212.43, 200.43, 42.09, 120.33, 22.86, 231.66}},
      {"a credit line",
       {L(100, '+', '+'), L(-20, '+', '+')},
       21,
       15,
       {80, 80, 16.80, 80, 12, 84.80}},
      {"total above 9,999,999.99",
       {L(9000000, '+', '-')},
       21,
       15,
       {9000000, 9000000, 1890000, 0, 0, 10890000}},
  };
  for (const Case& c : cases) {
    const InvoiceTotals t = ComputeTotals(c.lines, c.vat_rate, c.withholding_rate);
    EXPECT_DOUBLE_EQ(t.base, c.want.base) << c.what;
    EXPECT_DOUBLE_EQ(t.vat_base, c.want.vat_base) << c.what;
    EXPECT_DOUBLE_EQ(t.vat, c.want.vat) << c.what;
    EXPECT_DOUBLE_EQ(t.withholding_base, c.want.withholding_base) << c.what;
    EXPECT_DOUBLE_EQ(t.withholding, c.want.withholding) << c.what;
    EXPECT_DOUBLE_EQ(t.total, c.want.total) << c.what;
  }
}

TEST(InvoiceTotals, AmountsBeyondTheInvoiceFieldsAreRefused) {
  struct Case {
    std::vector<InvoiceLine> lines;
    bool refused;
  };
  const Case cases[] = {
      {{L(99999999.99, '-', '-')}, false},
      {{L(100000000.00, '-', '-')}, true},
      {{L(-100000000.00, '-', '-')}, true},
      // Each line fits; their total does not.
      {{L(60000000, '-', '-'), L(60000000, '-', '-')}, true},
      // The base fits; the VAT on it takes the total past the field.
      {{L(90000000, '+', '-')}, true},
  };
  for (const Case& c : cases) {
    const InvoiceTotals t = ComputeTotals(c.lines, 21, 15);
    EXPECT_EQ(!AmountRefusal(c.lines, t).empty(), c.refused) << c.lines[0].amount;
  }
}

TEST(InvoiceLines, TextKeepsItsPositions) {
  const std::string t = LineText(42, "20180115", L(0, '+', '-', Cp850("asesoría fiscal")));
  ASSERT_EQ(t.size(), 60u);
  EXPECT_EQ(t.substr(0, 12), "  4215-01-18");
  EXPECT_EQ(t.substr(12, 16), std::string(16, ' '));
  EXPECT_EQ(t.substr(28, 30), Pad(Cp850("ASESORÍA FISCAL"), 30));
  EXPECT_EQ(t.substr(58), "+-");
  EXPECT_EQ(LineNumber(t), 42);
  EXPECT_EQ(LineDate(t), "20180115");
  const InvoiceLine back = LineOf(t, 12.5);
  EXPECT_EQ(back.text, Cp850("ASESORÍA FISCAL"));
  EXPECT_EQ(back.vat, '+');
  EXPECT_EQ(back.withholding, '-');
  EXPECT_EQ(LineNumber(LineText(0, "        ", L(0, ' ', ' '))), 0);
  EXPECT_EQ(LineNumber("   x"), 0);
  EXPECT_EQ(LineDate(LineText(0, "        ", L(0, ' ', ' '))), "        ");
}

class OfficeRecordsTest : public entry::testing::StationTest {
 protected:
  OfficeRecordsTest() : StationTest("office-records") {}
  store::Table& Texto() { return station_->office().TEXTO(); }
  store::Table& Renta() { return station_->office().RENTA17(); }
  std::string RecordText(int recno) {
    const auto recs = ReadTable(dir_, "RENTEXTO.DBF");
    return recs.at(static_cast<std::size_t>(recno - 1))["TEXTO"];
  }
};

// Rewriting the concepts writes characters 1-42 of records 1-9 only, under
// each record's own lock, from the record as it is on disk: the family
// counter another station wrote into record 1 after this one read the
// concepts survives, and so does this station's lock of record 16.
TEST_F(OfficeRecordsTest, ConceptsRewriteKeepsTheFamilyCounterAndTheOfficeLock) {
  Concepts concepts;
  ASSERT_TRUE(ReadConcepts(Texto(), &concepts).ok());
  EXPECT_EQ(concepts[0].text, "DECLARACION I.R.P.F.");
  EXPECT_EQ(concepts[5].text, "SUPLIDOS");
  EXPECT_EQ(concepts[5].vat, '-');
  ASSERT_TRUE(Texto().GoTo(store::kOfficeUtilitiesRecord).ok());
  ASSERT_TRUE(Texto().HoldRecord().ok());

  {  // Another station gives family 57 meanwhile.
    Station other(dir_);
    store::Table& t = other.office().TEXTO();
    ASSERT_TRUE(t.GoTo(store::kFamilyCounterRecord).ok());
    ASSERT_TRUE(store::RECLOCK(t, 0));
    ASSERT_TRUE(store::WriteFamilyCounter(t, 57).ok());
    ASSERT_TRUE(t.UnlockRecord().ok());
  }
  concepts[0] = L(150.5, '+', '+', "RENTA Y PATRIMONIO");
  concepts[8] = L(99999.99, '-', '-', "OTROS");
  ASSERT_TRUE(WriteConcepts(Texto(), concepts).ok());

  const std::string first = RecordText(1);
  EXPECT_EQ(first.substr(0, 42), Pad("RENTA Y PATRIMONIO", 30) + "++    150.50");
  EXPECT_EQ(first.substr(60, 3), " 57");
  EXPECT_EQ(RecordText(9).substr(0, 42), Pad("OTROS", 30) + "--  99999.99");
  Concepts back;
  ASSERT_TRUE(ReadConcepts(Texto(), &back).ok());
  EXPECT_DOUBLE_EQ(back[0].amount, 150.5);
  EXPECT_EQ(back[5].text, "SUPLIDOS");

  EXPECT_TRUE(Texto().HoldsLock(store::kOfficeUtilitiesRecord));
  for (int r = 1; r <= kConcepts; ++r) EXPECT_FALSE(Texto().HoldsLock(r)) << r;
  Station other(dir_);
  ASSERT_TRUE(other.office().TEXTO().GoTo(store::kOfficeUtilitiesRecord).ok());
  EXPECT_TRUE(other.office().TEXTO().LockRecord().IsLocked());

  // An amount wider than its ten characters changes nothing.
  concepts[2].amount = 100000000;
  EXPECT_TRUE(WriteConcepts(Texto(), concepts).IsOverflow());
  EXPECT_EQ(RecordText(1).substr(0, 30), Pad("RENTA Y PATRIMONIO", 30));
}

TEST_F(OfficeRecordsTest, CounterStandsInFromTheInvoicesOnFileAndMovesForwardOnly) {
  InvoiceCounter c;
  ASSERT_TRUE(ReadInvoiceCounter(Texto(), Renta(), &c).ok());
  EXPECT_EQ(c.last, 0);
  // An office whose invoices were numbered before the counter was kept here.
  uint32_t rec = 0;
  ASSERT_TRUE(StoreInvoiceRecord(Renta(), &rec, 3, 1, kLineCode,
                                 LineText(17, "20180110", L(10, '+', '+')), 10)
                  .ok());
  ASSERT_TRUE(ReadInvoiceCounter(Texto(), Renta(), &c).ok());
  EXPECT_EQ(c.last, 17);

  int written = 0;
  auto write = [&](int n) {
    written = n;
    return Status::OK();
  };
  ASSERT_TRUE(GiveInvoiceNumber(Texto(), Renta(), 0, "20180112", write, &c).ok());
  EXPECT_EQ(written, 18);
  EXPECT_EQ(RecordText(kInvoiceCounterRecord).substr(0, 12), "  1820180112");
  // A number already given is refused, with the counter that refused it.
  EXPECT_FALSE(GiveInvoiceNumber(Texto(), Renta(), 18, "20180112", write, &c).ok());
  EXPECT_EQ(c.last, 18);
  // A number beyond the next one is the user's choice; an earlier date does
  // not take the counter's date back.
  ASSERT_TRUE(GiveInvoiceNumber(Texto(), Renta(), 25, "20180101", write, &c).ok());
  EXPECT_EQ(RecordText(kInvoiceCounterRecord).substr(0, 12), "  2520180112");
  // When the records could not be written the number is not spent.
  auto fail = [](int) { return Status::IOError("disco lleno"); };
  EXPECT_TRUE(GiveInvoiceNumber(Texto(), Renta(), 0, "20180201", fail, &c).IsIOError());
  EXPECT_EQ(RecordText(kInvoiceCounterRecord).substr(0, 12), "  2520180112");
  EXPECT_FALSE(Texto().HoldsLock(kInvoiceCounterRecord));
  EXPECT_EQ(RecordText(1).substr(60, 3), "  0");
}

}  // namespace
}  // namespace libratex::office
