#include "office/fees.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "console/headless.h"
#include "entry/test_office.h"
#include "office/entry_procedures.h"
#include "office/invoices.h"
#include "store/family_counter.h"
#include "store/fields.h"
#include "store/layouts.h"

namespace libratex::office {
namespace {

using entry::testing::ReadRecord;
using entry::testing::ReadTable;
using entry::testing::Station;
namespace lista = store::lista;

constexpr int kFamily = 5;

class FeesTest : public entry::testing::StationTest {
 protected:
  FeesTest() : StationTest("fees") {}
  void SetUp() override {
    StationTest::SetUp();
    store::Table& t = station_->office().LISTA17();
    for (int d : {0, 1}) {
      ASSERT_TRUE(t.AppendBlank().ok());
      ASSERT_TRUE(t.SetNumber(lista::RENTANUM, kFamily).ok());
      ASSERT_TRUE(t.SetNumber(lista::DECLANUM, d).ok());
      ASSERT_TRUE(t.SetString(lista::DECLANOM, "GARCIA LOPEZ, ANA").ok());
      ASSERT_TRUE(t.Flush().ok());
      if (d == 0) family_record_ = t.RecNo();
    }
    ASSERT_TRUE(t.UnlockAll().ok());
    store::Settings& s = station_->Start("").settings;
    s.Set(store::setting::MMEMFACTUR, "+");
    s.Set(store::setting::MMEMIVA, 21);
    s.Set(store::setting::MMEMRET, 15);
  }
  // The station on family 5 with `keys` waiting.
  entry::Program& Start(std::string_view keys) {
    entry::Program& p = station_->Start(keys);
    entry::FamilyState& f = p.session.family;
    f.MNUMERO = kFamily;
    f.MNOMBRE = Pad("GARCIA LOPEZ, ANA", 35);
    f.MMENUDECLA = "1";
    f.MREGISLIS = family_record_;
    return p;
  }
  // Runs the preparation until its keys run out; the screen then.
  std::string RunUntilKeysEnd(std::string_view keys) {
    try {
      PrepareFees(Start(keys));
    } catch (const console::ScriptExhausted& e) {
      return e.screen();
    }
    return "(ended)";
  }
  std::vector<ReadRecord> Invoices() { return ReadTable(dir_, "RENTA17.DBF"); }
  std::string CounterText() {
    return ReadTable(dir_, "RENTEXTO.DBF").at(kInvoiceCounterRecord - 1)["TEXTO"];
  }
  uint32_t family_record_ = 0;
};

// A new invoice: a standard concept by its number (flags and amount copied,
// the amount then typed), the outlays concept, the payment text; the totals
// as the lines are entered, the number the office's next one.
const char* const kNewInvoice =
    "1"                                   // declarant
    "<Enter>"                             // number 1, as offered
    "150118<Enter>"                       // date
    "TRANSFERENCIA<Enter>"                // payment
    "1<Enter><Enter><Enter>120<Enter>"    // concept 1, flags kept, amount
    "6<Enter><Enter><Enter>35.40<Enter>"  // SUPLIDOS
    "<Enter>";                            // third line left blank: the form ends

TEST_F(FeesTest, NewInvoiceShowsItsTotalsAndIsStoredUnderTheNextNumber) {
  const std::string screen = RunUntilKeysEnd(kNewInvoice);
  const auto row = [&screen](int r) {
    std::size_t at = 0;
    for (int i = 0; i < r; ++i) at = screen.find('\n', at) + 1;
    return std::string(TrimRight(screen.substr(at, screen.find('\n', at) - at)));
  };
  EXPECT_NE(row(6).find("    1"), std::string::npos) << row(6);
  EXPECT_NE(row(6).find("15-01-18"), std::string::npos) << row(6);
  EXPECT_NE(row(6).find("ALTA"), std::string::npos) << row(6);
  EXPECT_NE(row(13).find("DECLARACION I.R.P.F."), std::string::npos) << row(13);
  EXPECT_NE(row(13).find("+      +           120.00"), std::string::npos) << row(13);
  EXPECT_NE(row(14).find("SUPLIDOS"), std::string::npos) << row(14);
  EXPECT_NE(row(14).find("-      -            35.40"), std::string::npos) << row(14);
  EXPECT_NE(row(17).find("21%               120.00          25.20"), std::string::npos) << row(17);
  EXPECT_NE(row(18).find("15%               120.00         -18.00"), std::string::npos) << row(18);
  EXPECT_NE(row(19).find("162.60"), std::string::npos) << row(19);
  EXPECT_NE(row(23).find("CORRECTO"), std::string::npos) << row(23);
  EXPECT_TRUE(Invoices().empty());  // nothing written before the confirmation

  EXPECT_EQ(RunUntilKeysEnd(std::string(kNewInvoice) + "<Enter>-"), "(ended)");
  const auto recs = Invoices();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0]["CLAVE"], "FA");
  EXPECT_EQ(recs[0]["TEXTO"], "   115-01-18                DECLARACION I.R.P.F.          ++");
  EXPECT_EQ(recs[0]["VALOR"], "120");
  EXPECT_EQ(recs[1]["TEXTO"], "   115-01-18                SUPLIDOS                      --");
  EXPECT_EQ(recs[1]["VALOR"], "35.4");
  EXPECT_EQ(recs[2]["CLAVE"], "FB");
  EXPECT_EQ(recs[2]["TEXTO"], "TRANSFERENCIA");
  for (const auto& r : recs) {
    EXPECT_EQ(r["RENTANUM"], "5");
    EXPECT_EQ(r["DECLANUM"], "1");
  }
  EXPECT_EQ(CounterText().substr(0, 12), "   120180115");
}

// A stored invoice opens shown, as a modification; "+" edits it: clearing a
// line's concept deletes its record, clearing the payment deletes "FB", and
// the number stays its own (the counter does not move).
TEST_F(FeesTest, ModifyingAnInvoiceDeletesClearedLinesAndKeepsItsNumber) {
  ASSERT_EQ(RunUntilKeysEnd(std::string(kNewInvoice) + "<Enter>-"), "(ended)");
  const std::string screen = RunUntilKeysEnd("1");
  EXPECT_NE(screen.find("MODIFICACION"), std::string::npos) << screen;
  EXPECT_EQ(RunUntilKeysEnd("1+"
                            "<Enter><Enter>"                // number, date
                            "<Ctrl-Y><Enter>"               // payment cleared
                            "<Enter><Enter><Enter><Enter>"  // line 1 kept
                            "<Ctrl-Y><Enter>"               // line 2 cleared
                            "<Enter>"                       // line 3 blank
                            "<Enter>-"),
            "(ended)");
  int live = 0;
  for (const auto& r : Invoices()) {
    if (r.deleted) continue;
    ++live;
    EXPECT_EQ(r["CLAVE"], "FA");
    EXPECT_EQ(r["TEXTO"].substr(0, 12), "   115-01-18");
  }
  EXPECT_EQ(live, 1);
  EXPECT_EQ(CounterText().substr(0, 12), "   120180115");
}

// "0" prepares without a number: "SOLO PREPARAR" stands for the date, the
// lines carry number 0, and the counter is not spent.
TEST_F(FeesTest, PrepareOnlyLeavesTheCounterAlone) {
  EXPECT_EQ(RunUntilKeysEnd("1"
                            "0<Enter>"
                            "<Enter>"
                            "4<Enter><Enter><Enter>80<Enter>"
                            "<Enter><Enter>"  // lines 2 and 3 blank
                            "<Enter>-"),
            "(ended)");
  const auto recs = Invoices();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["TEXTO"].substr(0, 4), "   0");
  EXPECT_EQ(recs[0]["TEXTO"].substr(28), "ASESORAMIENTO FISCAL          ++");
  InvoiceCounter c;
  ASSERT_TRUE(
      ReadInvoiceCounter(station_->office().TEXTO(), station_->office().RENTA17(), &c).ok());
  EXPECT_EQ(c.last, 0);
}

// "+" on a concept opens the concept table's editor: the entry changed there
// is written into record 1 (the family counter after it untouched, though
// another station moved it while the window was open) and "1" then copies
// the new entry into the line.
TEST_F(FeesTest, ConceptTableEditedFromTheInvoiceKeepsTheFamilyCounter) {
  {  // Another station has given family 57.
    Station other(dir_);
    store::Table& t = other.office().TEXTO();
    ASSERT_TRUE(t.GoTo(store::kFamilyCounterRecord).ok());
    ASSERT_TRUE(store::RECLOCK(t, 0));
    ASSERT_TRUE(store::WriteFamilyCounter(t, 57).ok());
    ASSERT_TRUE(t.UnlockRecord().ok());
  }
  const std::string window = RunUntilKeysEnd(
      "1<Enter>150118<Enter><Enter>"  // declarant, number, date, payment
      "+<Enter>"                      // the concept table's editor
      "<Ctrl-Y>HONORARIOS<Enter>"     // entry 1
      "<Enter>-<Enter>90<Enter>"      // subject to VAT, not to withholding, 90
      "-");                           // entry 2: to the confirmation
  EXPECT_NE(window.find(" MODIFICACION DE CONCEPTOS "), std::string::npos) << window;
  EXPECT_NE(window.find("¿CORRECTO?  [ ]  [+] Revisar / [-] Desechar"), std::string::npos)
      << window;
  const std::string screen = RunUntilKeysEnd(
      "1<Enter>150118<Enter><Enter>+<Enter><Ctrl-Y>HONORARIOS<Enter><Enter>-<Enter>90<Enter>"
      "-"
      "<Enter>"     // confirmed: written
      "1<Enter>");  // entry 1 into the line
  const std::string record1 = ReadTable(dir_, "RENTEXTO.DBF").at(0)["TEXTO"];
  EXPECT_EQ(record1.substr(0, 42), Pad("HONORARIOS", 30) + "+-     90.00");
  EXPECT_EQ(record1.substr(60, 3), " 57");
  EXPECT_NE(screen.find("HONORARIOS                                         +      -            "
                        "90.00"),
            std::string::npos)
      << screen;

  // Esc in the window leaves the table as it was.
  RunUntilKeysEnd("1<Enter>150118<Enter><Enter>+<Enter><Ctrl-Y>OTRA COSA<Enter><Esc>");
  EXPECT_EQ(ReadTable(dir_, "RENTEXTO.DBF").at(0)["TEXTO"].substr(0, 30), Pad("HONORARIOS", 30));
}

// The amount of a line offers the calculator on "+".
TEST_F(FeesTest, CalculatorOnTheLineAmount) {
  const std::string screen = RunUntilKeysEnd(
      "1<Enter>150118<Enter><Enter>"
      "HONORARIOS<Enter>+<Enter>+<Enter>"
      "+200*15%+<Enter><Enter>");
  EXPECT_NE(screen.find("HONORARIOS"), std::string::npos) << screen;
  EXPECT_NE(screen.find("230.00"), std::string::npos) << screen;
}

TEST_F(FeesTest, NothingHappensWhenTheOfficeDoesNotInvoiceOnFinishing) {
  station_->Start("").settings.Set(store::setting::MMEMFACTUR, "-");
  EXPECT_EQ(RunUntilKeysEnd(""), "(ended)");
}

// The office utilities take one station at a time: a second one is turned
// away with the message, and the first keeps its semaphore.
TEST_F(FeesTest, ASecondStationIsTurnedAwayFromTheOfficeUtilities) {
  ASSERT_TRUE(station_->office().TEXTO().GoTo(store::kOfficeUtilitiesRecord).ok());
  ASSERT_TRUE(station_->office().TEXTO().HoldRecord().ok());
  Station other(dir_);
  entry::Program& q = other.Start("");
  q.ui.MOPCION = "1";
  std::string screen;
  try {
    ENTRADES(q);
  } catch (const console::ScriptExhausted& e) {
    screen = e.screen();
  }
  EXPECT_NE(screen.find("¡ HAY OTRO USUARIO EN UTILIDADES DE DESPACHO !"), std::string::npos)
      << screen;
  EXPECT_TRUE(station_->office().TEXTO().HoldsLock(store::kOfficeUtilitiesRecord));
}

}  // namespace
}  // namespace libratex::office
