// The informative listings on a small office: each listing's text compared
// whole with its golden file, name order through the sorting table, the
// page length on paper, the one-listing-at-a-time lock and the screen
// dialogue writing this station's own file.
#include "reports/listings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/cp850.h"
#include "entry/test_office.h"
#include "reports/entry_procedures.h"
#include "store/testing.h"

namespace libratex::reports {
namespace {

namespace fs = std::filesystem;
using store::Status;
using store::Table;

using Values = std::map<std::string, std::string>;

// Adds a blank record, sets each named field from its text in the map's name order, flushes and
// releases the locks, stopping at the first failing step; the new record stays current.
Status Append(Table& t, const Values& values) {
  LIBRATEX_RETURN_IF_ERROR(t.AppendBlank());
  for (const auto& [name, v] : values) LIBRATEX_RETURN_IF_ERROR(t.SetString(name, v));
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  return t.UnlockAll();
}

// Read in binary so the "\r\n" ends of paper text compare byte for byte; a missing file gives an
// empty string and the comparison fails.
std::string ReadGolden(const std::string& name) {
  std::ifstream in(std::string(LIBRATEX_SOURCE_DIR) + "/src/reports/testdata/" + name,
                   std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes the text beside the golden file when LIBRATEX_UPDATE_GOLDEN is set,
// so a changed layout is looked at before it is accepted.
void ExpectGolden(const std::string& name, const std::string& text) {
  // With the variable set the file is written before it is read back, so the comparison that
  // follows always passes.
  if (std::getenv("LIBRATEX_UPDATE_GOLDEN") != nullptr)
    std::ofstream(std::string(LIBRATEX_SOURCE_DIR) + "/src/reports/testdata/" + name,
                  std::ios::binary)
        << text;
  EXPECT_EQ(text, ReadGolden(name)) << name;
}

class ListingsTest : public entry::testing::StationTest {
 protected:
  ListingsTest() : StationTest("lis") {}
  void SetUp() override {
    StationTest::SetUp();
    Table& l = station_->office().LISTA17();
    // Appends a family's head record, declarant number 0; the defaults are "- " for RENIMPRES, a
    // blank type and blank spouse and child flags.
    auto fam = [&](int n, const std::string& name, const std::string& ele,
                   const std::string& ren = "- ", const std::string& tip = " ",
                   const std::string& spouse = " ", const std::string& child = " ") {
      ASSERT_OK(Append(l, {{"RENTANUM", std::to_string(n)},
                           {"CONYUCLA", spouse},
                           {"HIJO1CLA", child},
                           {"DECLANUM", "0"},
                           {"DECLANOM", name},
                           {"ELEDECLAR", ele},
                           {"RENIMPRES", ren},
                           {"TIPDECLAR", tip}}));
    };
    // Appends declarant d of family n, by default of type "O" with RENIMPRES "- ".
    auto decl = [&](int n, int d, const std::string& name, const std::string& ren = "- ",
                    const std::string& tip = "O") {
      ASSERT_OK(Append(l, {{"RENTANUM", std::to_string(n)},
                           {"DECLANUM", std::to_string(d)},
                           {"DECLANOM", name},
                           {"RENIMPRES", ren},
                           {"TIPDECLAR", tip}}));
    };
    fam(1, "ALONSO GIL MARIA", "0");
    decl(1, 1, "ALONSO GIL MARIA");
    fam(2, "BENITEZ ROS LUIS", " ");
    decl(2, 1, "BENITEZ ROS LUIS");
    fam(3, "CASTRO PAZ ANA", "I");
    decl(3, 1, "CASTRO PAZ ANA");
    // Sets DECLADNI on family 3's declarant 1, the record Append left current.
    ASSERT_OK(l.SetString("DECLADNI", "12345678Z"));
    ASSERT_OK(l.Flush());
    // Family 4 has the spouse flag and two declarants, the first with RENIMPRES "+ " and the
    // second "- ", which the test of the print listings below relies on.
    fam(4, "DIAZ LEON JOSE", "S", "- ", " ", "+");
    decl(4, 1, "DIAZ LEON JOSE", "+ ");
    decl(4, 2, "ABAD SOTO EVA", "- ");
    // Family 5 has RENIMPRES "+ " on its head record and three declarants, the first two with
    // blank RENIMPRES and type.
    fam(5, "ESTEBAN RIO PEDRO", "C", "+ ", "O", "+", "+");
    decl(5, 1, "ESTEBAN RIO PEDRO", "  ", " ");
    decl(5, 2, "FERRER SAEZ LUISA", "  ", " ");
    decl(5, 3, "ESTEBAN FERRER IVAN", "- ", "S");
    // Family 6 repeats family 1's name and has RENIMPRES "3 ", which StoredOnDiskette reads as
    // diskette 3.
    fam(6, "ALONSO GIL MARIA", " ", "3 ");
    decl(6, 1, "ALONSO GIL MARIA");
    // Family 3 earns a salary and lost on a deposit: negative savings
    // yields are left to later years.
    Table& r = station_->office().RENTA17();
    ASSERT_OK(Append(r, {{"RENTANUM", "3"},
                         {"DECLANUM", "1"},
                         {"APARTADO", "A "},
                         {"ELEMENTO", "1"},
                         {"TEXTO", "EMPRESA"},
                         {"VALOR4", "20000"}}));
    ASSERT_OK(Append(r, {{"RENTANUM", "3"},
                         {"DECLANUM", "1"},
                         {"APARTADO", "C1"},
                         {"ELEMENTO", "1"},
                         {"TEXTO", "DEPOSITO"},
                         {"VALOR8", "-500"}}));
  }
  // Builds one listing over the range, expecting success, and renders it as a text file (paper
  // off, MLONG 72), in UTF-8 for the golden comparison.
  std::string Text(int option, bool alphabetical, int from = 0, int to = 999) {
    Listing listing;
    ListingRequest r{option, from, to, alphabetical};
    Status s = BuildListing(station_->office(), r, &listing);
    EXPECT_TRUE(s.ok()) << s.ToString();
    PageSetup setup;
    setup.MFECHA = "20180402";
    return Utf8FromCp850(RenderListing(listing, setup));
  }
};

TEST_F(ListingsTest, EachListingWholeInNumberOrder) {
  ExpectGolden("listado1.txt", Text(1, false));
  ExpectGolden("listado2.txt", Text(2, false));
  ExpectGolden("listado4.txt", Text(4, false));
  ExpectGolden("listado6.txt", Text(6, false));
  ExpectGolden("listado7.txt", Text(7, false));
  ExpectGolden("listado8.txt", Text(8, false));
}

TEST_F(ListingsTest, NameOrderThroughTheSortingTable) {
  ExpectGolden("listado6-alfabetico.txt", Text(6, true));
  // The work table is left empty and its index gone.
  EXPECT_FALSE(fs::exists(dir_ + "/RENALFAB.NDX"));
  const auto rows = entry::testing::ReadTable(dir_, "RENALFAB.DBF");
  for (const auto& r : rows) EXPECT_TRUE(r.deleted);
  EXPECT_TRUE(rows.empty());
}

TEST_F(ListingsTest, RangeAndNothingFound) {
  // Range 3 to 5 of option 1 must leave out family 2, and with nothing counted there is no total
  // line.
  const std::string text = Text(1, false, 3, 5);
  EXPECT_EQ(text.find("BENITEZ"), std::string::npos);
  EXPECT_EQ(text.find("TOTAL"), std::string::npos);
  Listing listing;
  ASSERT_OK(BuildListing(station_->office(), {1, 3, 5, false}, &listing));
  EXPECT_TRUE(listing.empty());
  EXPECT_EQ(Utf8FromCp850(listing.empty_message), "¡ NO HAY INACABADAS !");
}

TEST_F(ListingsTest, SeparateFamilyGivesOneLineInEachPrintListing) {
  // Family 4's pending declarant 2 must appear only among the pending and its printed declarant 1
  // only among the printed.
  const std::string pending = Text(2, false), printed = Text(4, false);
  EXPECT_NE(pending.find("ABAD SOTO EVA"), std::string::npos);
  EXPECT_EQ(pending.find("DIAZ LEON JOSE"), std::string::npos);
  EXPECT_NE(printed.find("DIAZ LEON JOSE"), std::string::npos);
  EXPECT_EQ(printed.find("ABAD SOTO EVA"), std::string::npos);
}

TEST_F(ListingsTest, PaperPagesOf66LinesHold52) {
  Listing listing;
  listing.title = "PRUEBA";
  for (int i = 0; i < 120; ++i) listing.lines.push_back({{{0, std::to_string(i)}}});
  PageSetup paper;
  paper.paper = true;
  paper.MLONG = 66;
  paper.MFECHA = "20180402";
  const std::string text = RenderListing(listing, paper);
  // Paper starts with ESC "C", the page length as one byte (66), and a CR.
  EXPECT_EQ(text.substr(0, 4), std::string("\x1B"
                                           "C") +
                                   char(66) + "\r");
  // Pages break before lines 52 and 104, each headed with its number.
  std::vector<std::string> pages;
  std::size_t start = 0, ff;
  // Only text followed by a form feed makes a page, so three pages means three form feeds.
  while ((ff = text.find('\f', start)) != std::string::npos) {
    pages.push_back(text.substr(start, ff - start));
    start = ff + 1;
  }
  ASSERT_EQ(pages.size(), 3u);
  // "gina : 2" finds the second page's number without depending on the accented byte before it.
  EXPECT_NE(pages[1].find("gina : 2"), std::string::npos);
  EXPECT_NE(pages[1].find("\r\n52\r\n"), std::string::npos);
  EXPECT_NE(pages[1].find("\r\n103\r\n"), std::string::npos);
  EXPECT_EQ(pages[1].find("\r\n104\r\n"), std::string::npos);
  // On the first page the title is written with its blanks between the control codes around it.
  EXPECT_NE(pages[0].find("\x0F\x0E PRUEBA \x12\x14"), std::string::npos);
}

// The first build must succeed and leave RENALFAB free; with the table then held exclusively, the
// second build must report Locked.
TEST_F(ListingsTest, AnotherStationListingKeepsThisOneOut) {
  Listing listing;
  ASSERT_OK(BuildListing(station_->office(), {6, 0, 999, false}, &listing));
  std::unique_ptr<Table> held;
  store::TableOptions o;
  o.exclusive = true;
  ASSERT_OK(Table::Open(store::Env::Default(), dir_ + "/RENALFAB.DBF", o, &held));
  Status s = BuildListing(station_->office(), {6, 0, 999, false}, &listing);
  EXPECT_TRUE(s.IsLocked()) << s.ToString();
}

TEST_F(ListingsTest, ScreenWritesThisStationsFileAndRefusesBadLimits) {
  ::setenv("LIBRATEX_PUESTO", "PUESTO1", 1);
  station_->session().MFECHA = "20180402";
  // 5 to 2 is refused (a key after the message), then 0 to 999 in number
  // order, accepted.
  entry::Program& p = station_->Start("5<Enter>2<Enter>x0<Enter>999<Enter>-<Enter><Enter>");
  p.settings.Set(store::setting::MMEMIMPWIN, "+");
  p.settings.Set(store::setting::MMEMDIRWIN, "true");
  p.ui.MOPCION = "6";
  ENTRALIS(p);
  // Every scripted key was used, so no prompt was left waiting.
  EXPECT_EQ(station_->PendingKeys(), 0u);
  std::ifstream in(dir_ + "/LISTOTAL.PUESTO1.TXT", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), ReadGolden("listado6.txt"));
  ::unsetenv("LIBRATEX_PUESTO");
}

TEST_F(ListingsTest, LowerLimitAboveUpperIsRefused) {
  // With only two keys the alert after the refusal runs the script out, which throws and leaves
  // the screen to be inspected.
  entry::Program& p = station_->Start("5<Enter>2<Enter>");
  p.ui.MOPCION = "1";
  EXPECT_THROW(ENTRALIS(p), console::ScriptExhausted);
  EXPECT_NE(station_->Row(23).find("¡ LIMITES NO VALIDOS !"), std::string::npos)
      << station_->Screen();
  // Rows 8 and 9 show the names LimitAnswer found for families 5 and 2.
  EXPECT_NE(station_->Row(8).find("ESTEBAN RIO PEDRO"), std::string::npos) << station_->Screen();
  EXPECT_NE(station_->Row(9).find("BENITEZ ROS LUIS"), std::string::npos);
}

// Runs a command and gives what it wrote on stdout.
std::string Output(const std::string& command) {
  // Reads the command's whole standard output in 4096-byte reads; an unopened pipe gives an empty
  // string, and the exit status is not looked at.
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  ::pclose(pipe);
  return text;
}

const std::string kTool = std::string(LIBRATEX_BINARY_DIR) + "/libratex-tool";

TEST_F(ListingsTest, SpreadsheetCsvHasOneRowPerLineWithNumbers) {
  // Option 2 over the whole office: one row per listed line with "\r\n" ends, the column names
  // first and the total line last as count and text.
  Output(kTool + " listado " + dir_ + " 2 --csv " + dir_ + "/l2.csv");
  std::ifstream in(dir_ + "/l2.csv", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(),
            "NUMERO,DECLAR.,NOMBRE\r\n"
            "3,1,CASTRO PAZ ANA\r\n"
            "4,2,ABAD SOTO EVA\r\n"
            "2,DECLARACIONES PENDIENTES\r\n");
  // A range, and the names with their accents in UTF-8.
  Output(kTool + " listado " + dir_ + " 6 4 5 --csv " + dir_ + "/l6.csv");
  std::ifstream in6(dir_ + "/l6.csv", std::ios::binary);
  std::stringstream ss6;
  ss6 << in6.rdbuf();
  EXPECT_EQ(ss6.str(),
            "DECLAR.,NOMBRE,CLASE,IMPRESION\r\n"
            "4/1,DIAZ LEON JOSE,ORDIN.,IMPRESA\r\n"
            "4/2,ABAD SOTO EVA,ORDIN.,PENDIENTE\r\n"
            "5/0,ESTEBAN RIO PEDRO,ORDIN.,IMPRESA\r\n"
            "5/1,ESTEBAN RIO PEDRO,,\r\n"
            "5/2,FERRER SAEZ LUISA,,\r\n"
            "5/3,ESTEBAN FERRER IVAN,,\r\n");
}

TEST_F(ListingsTest, SpreadsheetXlsxReadBackWithNumbersAsNumbers) {
  const std::string book = dir_ + "/l4.xlsx";
  EXPECT_NE(Output(kTool + " listado " + dir_ + " 4 --xlsx " + book).find("2 l"),
            std::string::npos);
  const std::string script = dir_ + "/read.py";
  // The Python script prints every cell as its type name and value, so a figure stored as a number
  // reads back as int and an empty cell as None.
  std::ofstream(script) << "import sys\n"
                           "from openpyxl import load_workbook\n"
                           "ws = load_workbook(sys.argv[1]).active\n"
                           "for row in ws.iter_rows(values_only=True):\n"
                           "    print('|'.join(type(v).__name__ + ':' + str(v) for v in row))\n";
  EXPECT_EQ(Output("/usr/bin/python3 " + script + " " + book),
            "str:NUMERO|str:DECLAR.|str:NOMBRE\n"
            "int:4|int:1|str:DIAZ LEON JOSE\n"
            "int:5|int:0|str:ESTEBAN RIO PEDRO\n"
            "int:2|str:DECLARACIONES IMPRESAS|NoneType:None\n");
}

// Each argument list, all on the directory /nohay and with stderr discarded, must end with exit
// status 2, among them the unused option 3 and the range 5 to 2.
TEST(SpreadsheetToolTest, BadArgumentsAreRefused) {
  for (const char* args :
       {"listado /nohay 3 --csv x.csv", "listado /nohay 1", "listado /nohay 1 5 2 --csv x.csv"}) {
    const int status = std::system((kTool + " " + args + " 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
  }
}

}  // namespace
}  // namespace libratex::reports
