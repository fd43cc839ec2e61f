// The income-tax finishing on a headless screen: keys in, the screen and
// the stored records (read back by python3-dbfread) checked after.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/headless.h"
#include "entry/test_office.h"
#include "finish/entry_procedures.h"
#include "page/golden.h"
#include "review/screen_output.h"
#include "store/settings.h"
#include "store/table.h"
#include "tax/snapshot_loader.h"

namespace libratex::finish {
namespace {

using entry::testing::FindRecord;
using entry::testing::ReadLista17;

struct Person {
  int d;
  double salary, social_security, withheld;
};

class AcabareTest : public entry::testing::StationTest {
 protected:
  AcabareTest() : StationTest("acabare") {}

  // Family 21 in Andalusia: declarant 1 and, when `couple`, a filing spouse,
  // with their salaries (section A: col 4 salary, col 10 social security,
  // col 2 withheld).
  void AddFamily(bool couple, const std::vector<Person>& people) {
    store::Office& office = station_->office();
    store::Table& t = office.LISTA17();
    std::vector<int> digits = couple ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
    for (int d : digits) {
      ASSERT_TRUE(store::ADDREC(t));
      if (d == 0) family_record_ = static_cast<long>(t.RecNo());
      ASSERT_TRUE(t.SetNumber("RENTANUM", 21).ok());
      ASSERT_TRUE(t.SetNumber("DECLANUM", d).ok());
      ASSERT_TRUE(t.SetNumber("COMUNIDAD", 1).ok());
      ASSERT_TRUE(t.SetString("CONYUCLA", couple ? "+" : " ").ok());
      ASSERT_TRUE(t.SetString("DECLANAC", "19750101").ok());
      ASSERT_TRUE(t.SetString("CONYUNAC", "19770101").ok());
      ASSERT_TRUE(t.SetString("DECLANOM", d == 2 ? "RUIZ SANZ, EVA" : "GOMEZ PINO, JUAN").ok());
      ASSERT_TRUE(t.SetString("ELEDECLAR", " ").ok());
      ASSERT_TRUE(t.SetString("PATIMPRES", "0 ").ok());
      ASSERT_TRUE(t.Flush().ok());
      ASSERT_TRUE(t.UnlockAll().ok());
    }
    store::Table& r = office.RENTA17();
    int element = 0;
    for (const Person& p : people) {
      ASSERT_TRUE(store::ADDREC(r));
      ASSERT_TRUE(r.SetNumber("RENTANUM", 21).ok());
      ASSERT_TRUE(r.SetNumber("DECLANUM", p.d).ok());
      ASSERT_TRUE(r.SetString("APARTADO", "A ").ok());
      ASSERT_TRUE(r.SetNumber("ELEMENTO", ++element).ok());
      ASSERT_TRUE(r.SetString("TEXTO", "EMPRESA").ok());
      ASSERT_TRUE(r.SetNumber("VALOR2", p.withheld).ok());
      ASSERT_TRUE(r.SetNumber("VALOR4", p.salary).ok());
      ASSERT_TRUE(r.SetNumber("VALOR10", p.social_security).ok());
      ASSERT_TRUE(r.Flush().ok());
      ASSERT_TRUE(r.UnlockAll().ok());
    }
    entry::FamilyState& f = station_->session().family;
    f.MNUMERO = 21;
    f.MREGISLIS = family_record_;
    f.MNOMBRE = "GOMEZ PINO, JUAN";
    f.MMENUDECLA = couple ? "012" : "1";
  }

  // Runs the finishing with `keys`; "?" when the keys ran out first.
  char Finish(std::string_view keys) {
    entry::Program& p = station_->Start(keys);
    try {
      return ACABARE(p);
    } catch (const console::ScriptExhausted&) {
      return '?';
    }
  }
  std::string Stored(int d, const char* field) {
    const auto records = ReadLista17(dir_);
    const auto* r = FindRecord(records, 21, d);
    return r != nullptr ? (*r)[field] : "<no record>";
  }
  long family_record_ = 0;
};

// The wage earner of the couple fixture alone: 40000 salary, 2540 social
// security, 7000 withheld, no spouse, no children.
TEST_F(AcabareTest, ASingleDeclarantChoosesIndividualAndIsAskedAboutHisPayment) {
  AddFamily(false, {{1, 40000, 2540, 7000}});
  EXPECT_EQ(Finish(""), '?');
  const std::string screen = station_->Screen();
  EXPECT_NE(station_->Row(6).find("1.- GOMEZ PINO, JUAN"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("SUMAN LAS CUOTAS INDIVIDUALES"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("DECLARACION CONJUNTA"), std::string::npos) << screen;
  EXPECT_NE(station_->Row(23).find("DECLARACION   [ ]  [I] Individual / [-] No Acabar"),
            std::string::npos)
      << screen;
  // "S" is not offered; "I" is, and the quota to pay asks about instalments.
  EXPECT_EQ(Finish("SI"), '?');
  EXPECT_NE(station_->Row(23).find("¿FRACCIONAR 1?[ ]  [+] Sí / [-] No"), std::string::npos)
      << station_->Screen();
  EXPECT_EQ(Finish("I+"), 'I');
  EXPECT_EQ(Stored(0, "ELEDECLAR"), "I");
  EXPECT_EQ(Stored(1, "FRACCIONAR"), "+");
  EXPECT_EQ(Stored(0, "SUSPENDE"), "");
  EXPECT_NE(Stored(1, "CUOTA"), "0");
}

// Declarant 1 pays, declarant 2 is refunded; no children.  By hand:
// declarant 1: base 40000 - 2540 - 2000 = 35460; state 4410.85 less 5550 x
// 9.5 % = 527.25: 3883.60; Andalusia 4582.40 less 5550 x 10 % = 555.00:
// 4027.40; 7911.00 - 7000 withheld = 911.00 to pay.  Declarant 2: salary
// 9000, 571.50 social security, 200 withheld, no quota: -200.00.  Sum
// 711.00.  Joint: 40488.50 after the joint reduction; state 5341.12 -
// 527.25 = 4813.87, Andalusia 5537.82 - 555.00 = 4982.82; 9796.69 - 7200 =
// 2596.69 to pay.
TEST_F(AcabareTest, ACoupleOfOppositeSignsSeparatelyIsOfferedTheOffset) {
  AddFamily(true, {{1, 40000, 2540, 7000}, {2, 9000, 571.50, 200}});
  EXPECT_EQ(Finish(""), '?');
  const std::string screen = station_->Screen();
  EXPECT_NE(screen.find("SUMAN LAS CUOTAS INDIVIDUALES . . . . . .     711.00"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("DECLARACION CONJUNTA"), std::string::npos) << screen;
  EXPECT_NE(station_->Row(23).find("[S] Separada / [C] Conjunta / [-] No Acabar"),
            std::string::npos);
  // Both questions, then the offset screen.
  EXPECT_EQ(Finish("S+"), '?');
  EXPECT_NE(station_->Row(23).find("¿DEVOLUCION 2?[ ]  [+] Sí / [-] Renuncia"), std::string::npos)
      << station_->Screen();
  EXPECT_EQ(Finish("S+-"), '?');
  EXPECT_NE(station_->Screen().find("COMPENSACION ENTRE CONYUGES"), std::string::npos);
  EXPECT_NE(station_->Row(23).find("¿ COMPENSA ?  [ ]  [+] Sí /[-] No"), std::string::npos);
  EXPECT_EQ(Finish("S+-+"), 'S');
  EXPECT_EQ(Stored(0, "ELEDECLAR"), "S");
  EXPECT_EQ(Stored(1, "FRACCIONAR"), "+");
  EXPECT_EQ(Stored(2, "FRACCIONAR"), "-");
  EXPECT_EQ(Stored(0, "SUSPENDE"), "+");

  // Jointly: only the family's quota is asked about (2596.69 to pay), no
  // offset; the earlier offset answer is cleared.
  EXPECT_EQ(Finish("C"), '?');
  EXPECT_NE(station_->Row(23).find("¿FRACCIONAR 0?"), std::string::npos) << station_->Screen();
  EXPECT_EQ(Finish("C-"), 'C');
  EXPECT_EQ(Stored(0, "ELEDECLAR"), "C");
  EXPECT_EQ(Stored(0, "FRACCIONAR"), "-");
  EXPECT_EQ(Stored(0, "SUSPENDE"), "");
  EXPECT_EQ(Stored(0, "CUOTA"), "2596.69");
}

TEST_F(AcabareTest, LeavingTheChoiceLeavesTheReturnsUnfinished) {
  AddFamily(true, {{1, 40000, 2540, 7000}, {2, 9000, 571.50, 200}});
  EXPECT_EQ(Finish("-"), ' ');
  EXPECT_EQ(Stored(0, "ELEDECLAR"), "");
  EXPECT_EQ(Stored(0, "SUSPENDE"), "");
  // The results are stored all the same: the review and listings read them.
  EXPECT_EQ(Stored(1, "CUOTA"), "911");
}

TEST_F(AcabareTest, AJointQuotaOfZeroAsksNoPaymentQuestion) {
  AddFamily(true, {});
  EXPECT_EQ(Finish("C"), 'C');
  EXPECT_EQ(Stored(0, "ELEDECLAR"), "C");
  EXPECT_EQ(Stored(0, "FRACCIONAR"), "");
}

TEST_F(AcabareTest, PrintMarksAreShownThenRevisedOnRequest) {
  AddFamily(false, {{1, 40000, 2540, 7000}});
  ASSERT_EQ(Finish("I+"), 'I');
  entry::Program& p = station_->Start("");
  try {
    ESTADRE(p, 'I');
  } catch (const console::ScriptExhausted&) {
  }
  EXPECT_NE(station_->Row(5).find("1.- GOMEZ PINO, JUAN"), std::string::npos) << station_->Screen();
  EXPECT_NE(station_->Row(5).find("-  PENDIENTE   ORDINARIA"), std::string::npos)
      << station_->Screen();
  EXPECT_NE(station_->Row(23).find("¿ CORRECTO ?  [ ]  [+] Revisar"), std::string::npos);
  // "+" opens the marks; "+" marks the return printed; a blank ends.
  entry::Program& q = station_->Start("++<Enter>");
  ESTADRE(q, 'I');
  EXPECT_EQ(Stored(1, "RENIMPRES"), "+");
}

TEST_F(AcabareTest, TheWealthReturnIsFinishedOnlyWhenConfirmed) {
  AddFamily(false, {{1, 40000, 2540, 7000}});
  for (const char* answer : {"-", "+"}) {
    entry::Program& p = station_->Start(answer);
    ACABAPA(p);
    EXPECT_NE(station_->Screen().find("ACABAR PATRIMONIO : ELECCION"), std::string::npos);
    EXPECT_NE(station_->Row(6).find("1.- GOMEZ PINO, JUAN"), std::string::npos)
        << station_->Screen();
    EXPECT_NE(station_->Row(6).find("NO"), std::string::npos) << "no assets: not obliged";
    EXPECT_EQ(Stored(0, "PATIMPRES"), std::string(answer) == "+" ? "-" : "") << answer;
    EXPECT_EQ(Stored(1, "PATIMPRES"), "-");
  }
}

TEST_F(AcabareTest, BankAccountsAreStoredAsBARecordsAndABlankOneIsDeleted) {
  AddFamily(false, {{1, 40000, 2540, 7000}});
  const auto bank_records = [this] {
    std::vector<entry::testing::ReadRecord> out;
    for (const auto& r : entry::testing::ReadTable(dir_, "RENTA17.DBF"))
      if (!r.deleted && r["CLAVE"] == "BA") out.push_back(r);
    return out;
  };
  // Declarant 1's account typed part by part; the confirmation stores it.
  entry::Program& p = station_->Start(
      "1"
      "12"
      "2100"
      "0418"
      "4502"
      "0005"
      "1332"
      "<Enter>-");
  PREPABAN(p);
  auto bank = bank_records();
  ASSERT_EQ(bank.size(), 1u);
  EXPECT_EQ(bank[0]["DECLANUM"], "1");
  EXPECT_EQ(bank[0]["TEXTO"], "1221000418450200051332");
  // The joint return ("0") is offered too; an existing account is shown
  // first.
  entry::Program& q = station_->Start("1");
  try {
    PREPABAN(q);
  } catch (const console::ScriptExhausted&) {
  }
  EXPECT_NE(station_->Row(10).find("IBAN Cuenta Bancaria: ES12 2100 0418 4502 0005 1332"),
            std::string::npos)
      << station_->Screen();
  // Revised to blanks, the account is deleted.
  entry::Program& r = station_->Start("1+" + std::string(22, ' ') + "<Enter>-");
  PREPABAN(r);
  EXPECT_TRUE(bank_records().empty());
}

// The whole option for a single declarant whose wealth return was never
// opened: the choice, his payment question, the print status (a blank
// ends it), the bank accounts ("-" leaves) and the report ("-": not
// printed); no wealth screens.
TEST_F(AcabareTest, TheOptionRunsItsScreensInOrder) {
  AddFamily(false, {{1, 40000, 2540, 7000}});
  entry::Program& p = station_->Start("I+ --");
  ENTRAACA(p);
  EXPECT_EQ(Stored(0, "ELEDECLAR"), "I");
  EXPECT_EQ(Stored(1, "FRACCIONAR"), "+");
  EXPECT_EQ(Stored(0, "PATIMPRES"), "0");
  EXPECT_EQ(station_->PendingKeys(), 0u);
}

// "-" to the choice leaves the returns unfinished, so the print status is
// not shown: the next keys answer the bank accounts and the report.
TEST_F(AcabareTest, LeavingTheChoiceSkipsThePrintStatus) {
  AddFamily(false, {{1, 40000, 2540, 7000}});
  entry::Program& p = station_->Start("---");
  ENTRAACA(p);
  EXPECT_EQ(Stored(0, "ELEDECLAR"), "");
  EXPECT_EQ(station_->PendingKeys(), 0u);
  EXPECT_EQ(station_->Screen().find("ESTADO DE IMPRESION"), std::string::npos)
      << station_->Screen();
}

// An office that invoices is offered the fees of the returns just finished,
// after the bank accounts and before the comparative report.
TEST_F(AcabareTest, AnOfficeThatInvoicesPreparesTheFeesAfterTheBankAccounts) {
  AddFamily(false, {{1, 40000, 2540, 7000}});
  entry::Program& p = station_->Start("I+ -");
  p.settings.Set(store::setting::MMEMFACTUR, "+");
  try {
    ENTRAACA(p);
    FAIL() << "the fee screen never asked\n" << station_->Screen();
  } catch (const console::ScriptExhausted& e) {
    EXPECT_NE(e.screen().find("PREPARACION DE FACTURAS"), std::string::npos) << e.screen();
  }
  EXPECT_EQ(Stored(0, "ELEDECLAR"), "I");
}

// The couple finished separately: each return's quota, class, obligation
// and print mark (911.00 and -200.00, summing 711.00; the joint 2596.69
// computed too), then the list of the family's records, declarant by
// declarant, under their printed section codes ("A " is printed "A "),
// the couple's shared account first, under its shown key ("E", stored
// "D ").
TEST_F(AcabareTest, ComparativeReportOfACoupleFinishedSeparately) {
  AddFamily(true, {{1, 40000, 2540, 7000}, {2, 9000, 571.50, 200}});
  ASSERT_EQ(Finish("S--+"), 'S');
  tax::FamilySnapshot family;
  ASSERT_TRUE(
      tax::LoadFamily(station_->office().LISTA17(), station_->office().RENTA17(), 21, &family)
          .ok());
  tax::ElementRecord account;
  account.RENTANUM = 21;
  account.CLAVE = "D ";
  account.TEXTO = "CUENTA COMUN BANCO DEL SUR";
  account.VALOR = 12000;
  family.elements.insert(family.elements.begin(), account);
  page::testing::ExpectGolden(
      std::string(LIBRATEX_SOURCE_DIR) + "/src/finish/testdata/compara_matrimonio.txt",
      page::PagesText(ComparativeReport(family, {false, 72, "20180531"}),
                      page::TextEncoding::kUtf8));
  // Not printed when the answer is "-".
  entry::Program& p = station_->Start("-");
  IMPRCOMP(p);
  EXPECT_NE(station_->Screen().find("IMPRESION DE INFORME COMPARATIVO"), std::string::npos);
}

// On paper the list's sheets (MLONG - 10 lines each) are printed pages of
// their own, each headed again with the date, the page and the family.
TEST_F(AcabareTest, OnPaperTheElementListGoesOnInSheetsOfItsOwn) {
  std::vector<Person> many;
  for (int i = 0; i < 60; ++i) many.push_back({1, 1000, 0, 0});
  AddFamily(false, many);
  tax::FamilySnapshot family;
  ASSERT_TRUE(
      tax::LoadFamily(station_->office().LISTA17(), station_->office().RENTA17(), 21, &family)
          .ok());
  const auto pages = ComparativeReport(family, {true, 66, "20180531"});
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].canvas.TrimmedRow(0).substr(0, 18), "Fecha : 31-05-2018");
  int listed = 0;
  for (const page::PrintedPage& pg : pages)
    for (int r = 0; r < pg.canvas.rows(); ++r)
      if (pg.canvas.TrimmedRow(r).find("EMPRESA") != std::string::npos) ++listed;
  EXPECT_EQ(listed, 60);
}

// Printed through the print file: the station's own file, shown by the
// viewer and removed afterwards, holding the report and the list.
TEST_F(AcabareTest, TheReportsPrintFileIsTheStationsOwnAndGoesAfterTheViewer) {
  AddFamily(false, {{1, 40000, 2540, 7000}});
  ASSERT_EQ(Finish("I+"), 'I');
  const std::string viewer = dir_ + "/visor.sh";
  std::ofstream(viewer) << "#!/bin/sh\ncp \"$1\" " << dir_ << "/visto.txt\necho \"$1\" > " << dir_
                        << "/nombre.txt\n";
  ::chmod(viewer.c_str(), 0755);
  entry::Program& p = station_->Start(" ");
  p.settings.Set(store::setting::MMEMIMPWIN, "+");
  p.settings.Set(store::setting::MMEMDIRWIN, viewer);
  IMPRCOMP(p);
  std::ifstream name_in(dir_ + "/nombre.txt");
  std::string name;
  std::getline(name_in, name);
  EXPECT_EQ(name, review::StationFile(dir_, "COMPARA"));
  EXPECT_FALSE(std::filesystem::exists(name)) << "the station's file is removed after the viewer";
  std::ifstream seen(dir_ + "/visto.txt", std::ios::binary);
  std::stringstream text;
  text << seen.rdbuf();
  EXPECT_NE(text.str().find("DECLARACION INDIVIDUAL  . . . . . . . .       911.00"),
            std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("ELEMENTOS DE :  21/ 1.- DECLAR. GOMEZ PINO, JUAN"), std::string::npos)
      << text.str();
  EXPECT_EQ(text.str().find('\f'), std::string::npos) << "no form feed in the file";
}

// A printer that is not ready: the message, any key checks again, "-"
// gives up; the finishing's stored results are untouched and the screen
// goes on.
TEST_F(AcabareTest, APrinterThatIsNotReadyLosesNothing) {
  AddFamily(false, {{1, 40000, 2540, 7000}});
  ASSERT_EQ(Finish("I+"), 'I');
  entry::Program& p = station_->Start(" x");
  p.settings.Set(store::setting::MMEMIMPWIN, "-");
  p.settings.Set(store::setting::MMEMIMPRE, "+");
  p.settings.Set(store::setting::MMEMLPT, "/nonexistent-dir/lp0");
  try {
    IMPRCOMP(p);
    FAIL() << "printed to a printer that is not there";
  } catch (const console::ScriptExhausted&) {
  }
  EXPECT_NE(station_->Row(23).find("¡ IMPRESORA NO PREPARADA !  (-) No Imprimir"),
            std::string::npos)
      << station_->Screen();
  entry::Program& q = station_->Start(" x-");
  q.settings.Set(store::setting::MMEMIMPWIN, "-");
  q.settings.Set(store::setting::MMEMIMPRE, "+");
  q.settings.Set(store::setting::MMEMLPT, "/nonexistent-dir/lp0");
  IMPRCOMP(q);
  EXPECT_EQ(station_->PendingKeys(), 0u);
  EXPECT_EQ(Stored(0, "ELEDECLAR"), "I");
  EXPECT_EQ(Stored(1, "CUOTA"), "911");
}

}  // namespace
}  // namespace libratex::finish
