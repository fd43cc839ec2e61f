/*
 * Runs the automatic numbering and the invoice listing and forms through ENTRADES with scripted
 * keys, against a small office built in SetUp. SetUp gives six LISTA17 declarants: families 3, 7
 * and 9, each with declarants 0 and 1. Family 9 is invoiced as number 1 through GiveInvoiceNumber,
 * and three unnumbered lines are stored for families 3 and 7. Run returns the screen at the moment
 * the key script runs out, or "(ended)" when ENTRADES returns first. Heads reads RENTA17.DBF from
 * disk and lists each record's family and first twelve text characters, so the tests check the
 * number and date as written.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/cp850.h"
#include "base/text.h"
#include "console/headless.h"
#include "entry/test_office.h"
#include "office/entry_procedures.h"
#include "office/invoices.h"
#include "office/utilities.h"
#include "page/golden.h"
#include "store/fields.h"
#include "store/navigation.h"

namespace libratex::office {
namespace {

using entry::testing::ReadTable;
namespace lista = store::lista;

class NumberingTest : public entry::testing::StationTest {
 protected:
  NumberingTest() : StationTest("numbering") {}
  void SetUp() override {
    StationTest::SetUp();
    store::Table& t = station_->office().LISTA17();
    for (int family : {3, 7, 9})
      for (int d : {0, 1}) {
        ASSERT_TRUE(t.AppendBlank().ok());
        ASSERT_TRUE(t.SetNumber(lista::RENTANUM, family).ok());
        ASSERT_TRUE(t.SetNumber(lista::DECLANUM, d).ok());
        ASSERT_TRUE(t.SetString(lista::DECLANOM, "CLIENTE " + std::to_string(family)).ok());
        ASSERT_TRUE(t.Flush().ok());
      }
    ASSERT_TRUE(t.UnlockAll().ok());
    // Family 9 was invoiced (number 1); 3 and 7 are prepared, 3 with two lines.
    InvoiceCounter c;
    // Asking for number 0 makes the counter give 1, dated 20180110. The later refusals are checked
    // against that number and date.
    ASSERT_TRUE(GiveInvoiceNumber(
                    station_->office().TEXTO(), station_->office().RENTA17(), 0, "20180110",
                    [this](int n) {
                      Line(9, n, "20180110");
                      return Status::OK();
                    },
                    &c)
                    .ok());
    Line(3, 0, "20180110");
    Line(3, 0, "20180110");
    Line(7, 0, "20180110");
  }
  // Stores one line for declarant 1: 50 with both flags "+". Number 0 makes it a prepared invoice.
  void Line(int family, int number, const char* date) {
    uint32_t rec = 0;
    ASSERT_TRUE(StoreInvoiceRecord(station_->office().RENTA17(), &rec, family, 1, kLineCode,
                                   LineText(number, date, {"HONORARIOS", '+', '+', 50}), 50)
                    .ok());
  }
  std::string Run(std::string_view keys) {
    entry::Program& p = station_->Start(keys);
    // Option "2" leads ENTRADES to the automatic numbering, as the screens checked below show.
    p.ui.MOPCION = "2";
    // ScriptExhausted is thrown when the keys run out, carrying the screen at that moment.
    try {
      ENTRADES(p);
    } catch (const console::ScriptExhausted& e) {
      return e.screen();
    }
    return "(ended)";
  }
  std::string Heads() {
    std::string r;
    for (const auto& rec : ReadTable(dir_, "RENTA17.DBF"))
      r += rec["RENTANUM"] + ":" + rec["TEXTO"].substr(0, 12) + " ";
    return r;
  }
};

TEST_F(NumberingTest, PreparedInvoicesTakeTheNextNumbersInFamilyOrder) {
  const std::string screen =
      Run("<Enter>"         // first number: 2, as offered
          "150218<Enter>"   // date
          "<Enter><Enter>"  // every family
          "<Enter>");       // confirmed
  EXPECT_NE(screen.find("PROCESO TERMINADO"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Creada Fac.Núm. :     2  Cliente :   3 CLIENTE 3"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Hasta   \"   \"   :     3     \"    :   7 CLIENTE 7"), std::string::npos)
      << screen;
  // Family 9 keeps number 1, dated 10-01-18. Both family 3 lines take 2, and family 7 takes 3, all
  // dated 15-02-18 as typed.
  EXPECT_EQ(Heads(), "9:   110-01-18 3:   215-02-18 3:   215-02-18 7:   315-02-18 ");
  // The counter record now holds last number 3 and date 20180215.
  EXPECT_EQ(ReadTable(dir_, "RENTEXTO.DBF").at(kInvoiceCounterRecord - 1)["TEXTO"].substr(0, 12),
            "   320180215");

  // Nothing left to number: said, and nothing changes.
  const std::string again = Run("<Enter>150218<Enter><Enter><Enter><Enter>");
  EXPECT_NE(again.find("¡ NO HAY FACTURACION AUTOMATICA !"), std::string::npos) << again;
  EXPECT_EQ(Heads(), "9:   110-01-18 3:   215-02-18 3:   215-02-18 7:   315-02-18 ");
}

// The listing (4) and the invoice forms (5) of a small office, compared
// whole with their golden files (today's date stands as dd-mm-yy).
TEST_F(NumberingTest, PrintedInvoicesMatchTheirGoldenFiles) {
  Run("<Enter>150218<Enter><Enter><Enter><Enter>");  // numbers 2 and 3
  {
    store::Table& l = station_->office().LISTA17();
    bool found = false;
    ASSERT_TRUE(store::SeekFamily(l, 3, &found).ok() && found);
    ASSERT_TRUE(store::RECLOCK(l, 0));
    ASSERT_TRUE(l.SetString(lista::CODIGVIA, "CL").ok());
    ASSERT_TRUE(l.SetString(lista::NOMBRVIA, "MAYOR").ok());
    ASSERT_TRUE(l.SetString(lista::NUMERVIA, "12").ok());
    ASSERT_TRUE(l.SetString(lista::PUERTVIA, "B").ok());
    ASSERT_TRUE(l.SetString(lista::CODIGPOS, "15001").ok());
    ASSERT_TRUE(l.SetString(lista::MUNIC, Cp850("A CORUÑA")).ok());
    ASSERT_TRUE(l.SetString(lista::PROVI, Cp850("A CORUÑA")).ok());
    ASSERT_TRUE(l.UnlockAll().ok());
  }
  // The page length (66), VAT rate (21), withholding rate (15), place and two letterhead lines
  // printed below.
  store::Settings& s = station_->Start("").settings;
  s.Set(store::setting::MMEMPAGINA, 66);
  s.Set(store::setting::MMEMIVA, 21);
  s.Set(store::setting::MMEMRET, 15);
  s.Set(store::setting::MMEMLUGAR, Cp850("A Coruña"));
  s.Set(store::setting::MMEMCABFAC, "+");
  s.Set(store::setting::MMEMLINEA1, "ASESORIA PEREZ");
  s.Set(store::setting::MMEMLINEA2, "C/ REAL 1");
  struct Case {
    const char* option;
    const char* extra_keys;
    const char* golden;
  };
  for (const Case& c : {Case{"4", "", "listado.txt"}, Case{"5", "<Enter>", "facturas.txt"}}) {
    // MMEMLPT names the output file, which is read back from dir_ under the golden file's name.
    s.Set(store::setting::MMEMLPT, c.golden);
    // The first Enter keeps 0 as the start number. Dates run from 01-01-18 to the offered today,
    // and the extra Enter for option 5 keeps kind "+".
    entry::Program& p = station_->Start(std::string("<Enter>9999<Enter>"    // numbers 0-9999
                                                    "010118<Enter><Enter>"  // 2018 to today
                                                    "<Enter><Enter>") +     // every family
                                        c.extra_keys +
                                        "<Enter>");  // confirmed
    p.ui.MOPCION = c.option;
    ENTRADES(p);
    std::ifstream in(dir_ + "/" + c.golden, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    std::string text = got.str();
    const std::string today = ShortDate(Today());
    // Each occurrence of today's date, eight characters, is replaced so the golden files don't
    // depend on the day.
    for (std::size_t at; (at = text.find(today)) != std::string::npos;)
      text.replace(at, 8, "dd-mm-yy");
    const std::string path = std::string(LIBRATEX_SOURCE_DIR) + "/src/office/testdata/" + c.golden;
    page::testing::ExpectGolden(path, text);
  }
}

TEST_F(NumberingTest, NumbersAndDatesBeforeTheLastAreRefused) {
  // 1 is not above the counter's last number (1), so it is refused.
  const std::string screen = Run("1<Enter>");
  EXPECT_NE(screen.find("¡ NUMERO NO VALIDO !, anterior 1"), std::string::npos) << screen;
  // 01-01-18 is before the counter's date of 10-01-18.
  const std::string date = Run("<Enter>010118<Enter>");
  EXPECT_NE(date.find("¡ FECHA NO VALIDA !, anterior 10-01-18"), std::string::npos) << date;
}

TEST_F(NumberingTest, AFamilyRangeStartingPastItsEndIsRefused) {
  // The families run from 8 to 4, a start past the end.
  const std::string screen = Run("<Enter>150218<Enter>8<Enter>4<Enter>");
  EXPECT_NE(screen.find("¡ LIMITES NO VALIDOS !"), std::string::npos) << screen;
  EXPECT_NE(screen.find("CLIENTE 9"), std::string::npos) << screen;  // first from 8
}

}  // namespace
}  // namespace libratex::office
