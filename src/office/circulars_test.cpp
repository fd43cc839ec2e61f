#include "office/circulars.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

namespace libratex::office {
namespace {

using entry::testing::ReadTable;
namespace lista = store::lista;
using Lines = std::vector<std::string>;

TEST(CircularName, OnlyLettersDigitsAndUnderscoreUpToEight) {
  struct Case {
    const char* typed;
    const char* want;
  };
  const Case cases[] = {
      {"CARTA_1", "CARTA_1"}, {"  CARTA_1 ", "CARTA_1"}, {"CARTA 1", ""},   {"", ""},
      {"        ", ""},       {"ABCDEFGH", "ABCDEFGH"},  {"ABCDEFGHI", ""}, {"carta", ""},
      {"CARTA-1", ""},        {"CARTA.TXT", ""},         {"../X", ""},      {"2018", "2018"},
  };
  for (const Case& c : cases) EXPECT_EQ(CircularName(c.typed), c.want) << c.typed;
  EXPECT_EQ(CircularName(Cp850("ÑANDU")), "");
  EXPECT_EQ(CircularFile("CARTA_1"), "CARTA_1.TXT");
}

// Whatever wrote the file, the lines come as CP850, without tabs or bytes
// that would drive the printer.
TEST(CircularText, LineEndsCodePagesTabsAndControlBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines want;
  };
  const Case cases[] = {
      {"CR LF", "uno\r\ndos\r\n", {"uno", "dos"}},
      {"LF alone and a last line without end", "uno\ndos", {"uno", "dos"}},
      {"CR alone", "uno\rdos\r", {"uno", "dos"}},
      {"empty lines kept", "uno\r\n\r\ndos\r\n", {"uno", "", "dos"}},
      {"tabs to the next stop of eight", "a\tb\r\n", {"a       b"}},
      {"escape sequences blanked",
       "a\x1b"
       "E"
       "b\x0c\r\n",
       {"a Eb "}},
      {"end-of-file byte dropped", "uno\r\n\x1a", {"uno"}},
      {"our own code page", Cp850("Coruña, año\r\n"), {Cp850("Coruña, año")}},
      {"UTF-8", "Coruña, año\r\n", {Cp850("Coruña, año")}},
      {"Windows 1252",
       "Coru\xF1"
       "a, a\xF1"
       "o, Le\xF3n\r\n",
       {Cp850("Coruña, año, León")}},
  };
  for (const Case& c : cases) EXPECT_EQ(CircularText(c.bytes), c.want) << c.what;
}

TEST(BodyLines, LongLinesWrapBetweenWordsAtTheWidthOfThePage) {
  const std::string long_line =
      std::string(60, 'a') + " " + std::string(8, 'b') + " " + std::string(5, 'c');
  EXPECT_EQ(
      BodyLines({long_line, "", "fin   ", "", ""}),
      (Lines{std::string(60, 'a') + " " + std::string(8, 'b'), std::string(5, 'c'), "", "fin"}));
  EXPECT_EQ(BodyLines({std::string(75, 'x')}), (Lines{std::string(70, 'x'), std::string(5, 'x')}));
  EXPECT_TRUE(BodyLines({"", "   "}).empty());
}

// A letter longer than its first page: the number 1 between hyphens two
// lines below the last line of page 1, the number 2 at row page length - 9 of
// the last page; a letter of one page carries no number.
TEST(PrintLetter, PageNumbersOfALongLetter) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("carta-" + std::to_string(::getpid()))).string();
  LetterSettings s;
  s.file = "CARTA.TXT";
  s.place = "LUGO";
  s.date = "01-02-18";
  s.page_length = 40;  // 28 body lines a page; 10 on page 1 after the address
  Addressee to{4, 1, Pad("NOMBRE", 35), "CALLE", "27001 LUGO"};
  auto pages_of = [&](int lines) {
    Lines body;
    for (int i = 1; i <= lines; ++i) body.push_back("linea " + std::to_string(i));
    console::PrintOutput out;
    EXPECT_TRUE(out.ToFile(path));
    PrintLetter(out, s, body, &to);
    EXPECT_TRUE(out.Close());
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Lines> pages(1);
    std::string line;
    for (char c : text.str()) {
      if (c == '\n') {
        pages.back().push_back(line);
        line.clear();
      } else if (c == '\f') {
        pages.back().push_back(line);
        line.clear();
        pages.emplace_back();
      } else {
        line += c;
      }
    }
    pages.pop_back();  // after the last form feed
    return pages;
  };
  const auto one = pages_of(10);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].at(17), "          linea 1");
  EXPECT_EQ(one[0].back(), "          linea 10");

  const auto two = pages_of(12);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].at(26), "          linea 10");
  EXPECT_EQ(two[0].at(28), std::string(40, ' ') + "-1-");
  EXPECT_EQ(two[1].at(3), "          linea 11");
  EXPECT_EQ(two[1].at(40 - 9), std::string(40, ' ') + "-2-");
  std::filesystem::remove(path);
}

class CircularsTest : public entry::testing::StationTest {
 protected:
  CircularsTest() : StationTest("circulars") {}
  struct Person {
    int family, declarant;
    const char* name;
    const char* eledeclar;
    const char* patimpres;
  };
  void SetUp() override {
    StationTest::SetUp();
    store::Table& t = station_->office().LISTA17();
    const Person people[] = {
        {3, 0, "PEREZ GOMEZ, JUAN", "I", "- "}, {3, 1, "PEREZ GOMEZ, JUAN", "I", "- "},
        {3, 2, "RUIZ SANZ, MARIA", "I", "- "},  {7, 0, "LOPEZ DIAZ, ANA", " ", "  "},
        {7, 1, "LOPEZ DIAZ, ANA", " ", "  "},   {9, 0, "GIL RUIZ, LUIS", "0", "0 "},
        {9, 1, "GIL RUIZ, LUIS", "0", "0 "},    {12, 0, "MORA VIDAL, EVA", "S", "+ "},
        {12, 1, "MORA VIDAL, EVA", "S", "+ "},
    };
    for (const Person& w : people) {
      ASSERT_TRUE(t.AppendBlank().ok());
      ASSERT_TRUE(t.SetNumber(lista::RENTANUM, w.family).ok());
      ASSERT_TRUE(t.SetNumber(lista::DECLANUM, w.declarant).ok());
      ASSERT_TRUE(t.SetString(lista::DECLANOM, w.name).ok());
      ASSERT_TRUE(t.SetString(lista::ELEDECLAR, w.eledeclar).ok());
      ASSERT_TRUE(t.SetString(lista::PATIMPRES, w.patimpres).ok());
      if (w.declarant == 0) {
        ASSERT_TRUE(t.SetString(lista::CODIGVIA, "CL").ok());
        ASSERT_TRUE(t.SetString(lista::NOMBRVIA, "MAYOR DE LA VILLA NUEVA").ok());
        ASSERT_TRUE(t.SetString(lista::NUMERVIA, std::to_string(w.family)).ok());
        ASSERT_TRUE(t.SetString(lista::PUERTVIA, "B").ok());
        ASSERT_TRUE(t.SetString(lista::CODIGPOS, "15001").ok());
        ASSERT_TRUE(t.SetString(lista::MUNIC, Cp850("A CORUÑA")).ok());
        ASSERT_TRUE(t.SetString(lista::PROVI, Cp850("A CORUÑA")).ok());
      }
      ASSERT_TRUE(t.Flush().ok());
    }
    ASSERT_TRUE(t.UnlockAll().ok());
    // One invoice, of family 3's second declarant.
    InvoiceCounter c;
    ASSERT_TRUE(GiveInvoiceNumber(
                    station_->office().TEXTO(), station_->office().RENTA17(), 0, "20180110",
                    [this](int n) {
                      uint32_t rec = 0;
                      return StoreInvoiceRecord(
                          station_->office().RENTA17(), &rec, 3, 2, kLineCode,
                          LineText(n, "20180110", {"HONORARIOS", '+', '+', 50}), 50);
                    },
                    &c)
                    .ok());
    store::Settings& s = station_->Start("").settings;
    s.Set(store::setting::MMEMPAGINA, 36);
    s.Set(store::setting::MMEMLUGAR, Cp850("A Coruña"));
    s.Set(store::setting::MMEMCABE, "+");
    s.Set(store::setting::MMEMLINEA1, "ASESORIA PEREZ");
    s.Set(store::setting::MMEMLINEA2, "C/ REAL 1");
    s.Set(store::setting::MMEMIMPWIN, "-");
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs office option `option` with `keys`; the screen when the keys ran
  // out, "(ended)" when the option ended.
  std::string Run(const char* option, std::string_view keys) {
    entry::Program& p = station_->Start(keys);
    p.ui.MOPCION = option;
    try {
      ENTRADES(p);
    } catch (const console::ScriptExhausted& e) {
      return e.screen();
    }
    return "(ended)";
  }
  // Printed output, today's date as dd-mm-yy, compared whole with its golden.
  void ExpectGolden(const std::string& name) {
    std::string text = ReadFile(name);
    const std::string today = ShortDate(Today());
    for (std::size_t at; (at = text.find(today)) != std::string::npos;)
      text.replace(at, 8, "dd-mm-yy");
    const std::string path = std::string(LIBRATEX_SOURCE_DIR) + "/src/office/testdata/" + name;
    page::testing::ExpectGolden(path, text);
  }
};

// The circular: eight lines, one of them longer than the page and one with a
// tab, so that the letter takes two pages of 36 lines.
const char* const kCircular =
    "Estimado cliente:\r\n"
    "\r\n"
    "Le recordamos que el plazo de presentacion de la declaracion de la renta termina "
    "el 30 de junio.\r\n"
    "\tTraiga sus certificados.\r\n"
    "\r\n"
    "Un saludo,\r\n"
    "\r\n"
    "La direccion\r\n";

TEST_F(CircularsTest, CircularsByDeclarationsMatchTheirGoldenFile) {
  WriteFile("CARTA_1.TXT", kCircular);
  station_->Start("").settings.Set(store::setting::MMEMLPT, "circular_declaraciones.txt");
  EXPECT_EQ(Run("6",
                "CARTA_1<Enter>"  // the circular
                "-"               // by declarations
                "3<Enter>7<Enter>"
                "-<Enter>"  // every declarant, not the family record
                "+<Enter>+<Enter>"
                "<Enter>"),  // confirmed
            "(ended)");
  ExpectGolden("circular_declaraciones.txt");
  // The scratch table is left empty, RENTABLA where it was.
  EXPECT_TRUE(ReadTable(dir_, "RENCIRCU.DBF").empty());
}

// Three labels of the only invoice: a full row of two, then the third alone
// at the end of the run.
TEST_F(CircularsTest, LabelsByInvoicesMatchTheirGoldenFile) {
  station_->Start("").settings.Set(store::setting::MMEMLPT, "etiquetas_facturas.txt");
  EXPECT_EQ(Run("7",
                "+"                     // by invoices
                "<Enter>9999<Enter>"    // numbers 0-9999
                "010118<Enter><Enter>"  // 2018 to today
                "<Enter><Enter>"        // every family
                "<Ctrl-Y>3<Enter>"      // three a declarant
                "<Enter>"),             // confirmed
            "(ended)");
  ExpectGolden("etiquetas_facturas.txt");
}

TEST_F(CircularsTest, NothingToPrintIsSaidAndNothingIsPrinted) {
  station_->Start("").settings.Set(store::setting::MMEMLPT, "nada.txt");
  const std::string none = Run("7", "-<Enter><Enter>+<Enter>-<Enter>-<Enter><Enter><Enter>");
  EXPECT_NE(none.find("¡ ESTAS CONDICIONES NO IMPRIMIRAN NADA !"), std::string::npos) << none;
  EXPECT_NE(none.find("¡ ESTAS CONDICIONES NO IMPRIMEN !"), std::string::npos) << none;
  const std::string empty = Run("7",
                                "+<Enter>9999<Enter>010117<Enter>311217<Enter><Enter><Enter>"
                                "<Enter><Enter>");
  EXPECT_NE(empty.find("¡ NO HAY DECLARANTES PARA IMPRIMIR !"), std::string::npos) << empty;
  const std::string missing = Run("6", "NOHAY<Enter>");
  EXPECT_NE(missing.find("¡ ESTA CIRCULAR NO EXISTE !"), std::string::npos) << missing;
}

// A scratch table that is not a table stops the run with a message naming
// it; nothing is lost (the office's tables are not touched).
TEST_F(CircularsTest, ADamagedScratchTableIsNamed) {
  WriteFile("CARTA_1.TXT", kCircular);
  WriteFile("RENCIRCU.DBF", "esto no es una tabla");
  station_->Start("").settings.Set(store::setting::MMEMLPT, "danada.txt");
  const std::string screen = Run("6", "CARTA_1<Enter>-<Enter><Enter><Enter><Enter><Enter><Enter>");
  EXPECT_NE(screen.find("RENCIRCU.DBF"), std::string::npos) << screen;
}

// The selection by declarations, on the families of the fixture: 3 and 12
// finished, 7 unfinished (ELEDECLAR blank), 9 unfinished ("0" and "0 ").
TEST_F(CircularsTest, SelectionByDeclarations) {
  struct Case {
    const char* what;
    DeclarationSelection sel;
    const char* want;
  };
  const Case cases[] = {
      {"every family, its first record", {0, 999, true, true, true}, "3/0 7/0 9/0 12/0"},
      {"every declarant, not the family record",
       {0, 999, false, true, true},
       "3/1 3/2 7/1 9/1 12/1"},
      {"unfinished only", {0, 999, true, true, false}, "7/0 9/0"},
      {"finished only", {0, 999, false, false, true}, "3/1 3/2 12/1"},
      {"a range inside", {4, 9, true, true, true}, "7/0 9/0"},
      {"a range between families", {10, 11, true, true, true}, ""},
      {"nothing asked", {0, 999, true, false, false}, ""},
  };
  for (const Case& c : cases) {
    std::vector<Recipient> got;
    ASSERT_TRUE(SelectDeclarations(station_->office().LISTA17(), c.sel, &got).ok()) << c.what;
    std::string text;
    for (const Recipient& r : got)
      text +=
          (text.empty() ? "" : " ") + std::to_string(r.family) + "/" + std::to_string(r.declarant);
    EXPECT_EQ(text, c.want) << c.what;
  }
}

// RENCIRCU holds the body lines while a run prints (read here by another
// program), and nothing once it is closed; a second opening while it is
// open is refused, naming the file.
TEST_F(CircularsTest, ScratchTableHoldsTheBodyLinesWhileOpen) {
  std::unique_ptr<CircularScratch> scratch;
  ASSERT_TRUE(CircularScratch::Open(station_->office(), &scratch).ok());
  ASSERT_TRUE(scratch->Load(CircularText(kCircular)).ok());
  const auto rows = ReadTable(dir_, "RENCIRCU.DBF");
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0]["TEXTO"], "Estimado cliente:");
  EXPECT_EQ(rows[2]["TEXTO"], "Le recordamos que el plazo de presentacion de la declaracion de la");
  EXPECT_EQ(rows[3]["TEXTO"], "renta termina el 30 de junio.");
  EXPECT_EQ(rows[4]["TEXTO"], "        Traiga sus certificados.");
  Lines back;
  ASSERT_TRUE(scratch->Lines(&back).ok());
  EXPECT_EQ(back, BodyLines(CircularText(kCircular)));
  std::unique_ptr<CircularScratch> second;
  const store::Status st = CircularScratch::Open(station_->office(), &second);
  EXPECT_TRUE(st.IsLocked()) << st.ToString();
  ASSERT_TRUE(scratch->Close().ok());
  EXPECT_TRUE(ReadTable(dir_, "RENCIRCU.DBF").empty());
}

// Option 3 end to end: a name with a blank refused with its message, the
// circular created, typed and corrected with the editor's keys, saved; the
// test copy printed with placeholders for the address.
TEST_F(CircularsTest, EditorCreatesTheCircularAndPrintsATestCopy) {
  const std::string refused = Run("3", "CARTA 1<Enter>");
  EXPECT_NE(refused.find("¡ NOMBRE NO VALIDO ! Solo :"), std::string::npos) << refused;
  EXPECT_NE(refused.find("Letras : A hasta Z, sin Ñ ni ñ"), std::string::npos) << refused;

  station_->Start("").settings.Set(store::setting::MMEMLPT, "prueba.txt");
  EXPECT_EQ(Run("3",
                "CARTA 1<Enter><Ctrl-Y>CARTA_2<Enter>"  // refused, then a good name
                "+"                                     // create it
                "Estimado cliente:<Enter>"
                "linea que sobra<Enter>"
                "Le recordamos<Up><Ctrl-Y>"  // the middle line deleted
                "<Ctrl-End> la cita.<Ctrl-Home><Ctrl-T>Querido "
                "<Ctrl-W>"
                "<Enter>+<Enter>"  // save it, print a test copy
                "<Enter>"),        // confirmed
            "(ended)");
  EXPECT_EQ(ReadFile("CARTA_2.TXT"), "Querido cliente:\r\nLe recordamos la cita.\r\n");
  const std::string copy = ReadFile("prueba.txt");
  EXPECT_NE(copy.find("NOMBRE"), std::string::npos) << copy;
  EXPECT_NE(copy.find("C.POSTAL  POBLACION"), std::string::npos) << copy;
  EXPECT_NE(copy.find("N/Ref.: CARTA_2.TXT DECLA."), std::string::npos) << copy;
  EXPECT_NE(copy.find("          Querido cliente:"), std::string::npos) << copy;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/TEXTO.TXT"));
  EXPECT_TRUE(ReadTable(dir_, "RENCIRCU.DBF").empty());

  // Opened again, the text is there; Esc leaves it as it was.
  EXPECT_EQ(Run("3", "CARTA_2<Enter>borrado<Esc><Enter>-<Enter><Enter>"), "(ended)");
  EXPECT_EQ(ReadFile("CARTA_2.TXT"), "Querido cliente:\r\nLe recordamos la cita.\r\n");
}

}  // namespace
}  // namespace libratex::office
