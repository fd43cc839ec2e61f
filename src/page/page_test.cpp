#include "page/page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/cp850.h"
#include "page/golden.h"
#include "page/output.h"

namespace libratex::page {
namespace {

std::string Testdata(const std::string& name) {
  return std::string(LIBRATEX_SOURCE_DIR) + "/src/page/testdata/" + name;
}

// A page of every kind of box, over a small return.
struct SmallReturn {
  tax::FamilySnapshot family;
  tax::Liquidation liq;
  PageDecl page;

  SmallReturn() {
    tax::ListaRecord fam;
    fam.AddNumber("RENTANUM", 12);
    fam.AddNumber("DECLANUM", 0);
    fam.AddText("DELEG", "SEVILLA             ");
    family.lista.push_back(fam);
    tax::ListaRecord d;
    d.AddNumber("RENTANUM", 12);
    d.AddNumber("DECLANUM", 1);
    d.AddText("DECLANOM", Cp850("PEÑA GÓMEZ, JOSÉ"));
    d.AddText("NOMBRVIA", "CALLE DE LA ALAMEDA DE HERCULES NUMERO");
    d.AddDate("DECLANAC", Date{1961, 3, 9});
    family.lista.push_back(d);
    liq.A_LIQUI[tax::kNetWorkIncome] = 21000.25;
    liq.A_LIQUI[tax::kFullQuota] = 12500000;
    liq.A_LIQUI[tax::kWorkReduction] = -35.5;
    page = PageDecl{
        .code = "T ",
        .title = "PAGINA DE PRUEBA",
        .text = {Cp850("DELEGACIÓN :"),
                 Cp850("DECLARANTE :                                  NACIDO"),
                 Cp850("VIA        :"), Cp850("RENDIMIENTO NETO . . . . . . . . [06]"),
                 Cp850("REDUCCION  . . . . . . . . . . . [07]"),
                 Cp850("CUOTA INTEGRA . . . . . . . . . .[50]"),
                 Cp850("TIPO MEDIO  . . . . . . . . . . . %"), Cp850("SIN DATOS . . . . . [08]"),
                 Cp850("HIJOS . . . . . . . . . . . . . ")},
        .boxes = {{0, 13, Format::kText, TextOf{Record::kFamily, store::lista::DELEG}},
                  {1, 13, Format::kText, TextOf{Record::kDeclarant, store::lista::DECLANOM}, 1, 30},
                  {1, 53, Format::kDate, DateOf{Record::kDeclarant, store::lista::DECLANAC}},
                  {2, 13, Format::kText, TextOf{Record::kDeclarant, store::lista::NOMBRVIA}, 1, 29},
                  {3, 39, Format::kAmount, Slot{Vector::kLiqui, tax::kNetWorkIncome}},
                  {4, 39, Format::kAmount, Slot{Vector::kLiqui, tax::kWorkReduction}},
                  {5, 39, Format::kAmount, Slot{Vector::kLiqui, tax::kFullQuota}},
                  {6, 39, Format::kRate, Computed{"rate"}},
                  {7, 39, Format::kAmount, Slot{Vector::kLiqui, 8}},
                  {8, 39, Format::kDigits, Computed{"children"}, 1, 3}},
        .resolve = [](const ReturnView&, std::string_view name) {
          return Value{false, {}, name == "rate" ? 0.1925 : name == "children" ? 2.0 : 0.0};
        }};
  }
  ReturnView View() const { return {&family, &family.lista[1], &liq, false}; }
};

TEST(PageRender, DrawsTheFixedTextAndEveryBoxOverIt) {
  SmallReturn r;
  // By hand: the slot 6 amount with its comma; slot 7 negative; slot 50 is
  // above 9,999,999.99 so it loses its comma; 0.1925 as a percentage; slot
  // 8 is zero and leaves its line as the text has it; the street cut to 29.
  testing::ExpectGolden(Testdata("small_page.txt"), Render(r.page, r.View()).Utf8Text());
}

TEST(PageRender, AnyCanvasWidthCutsWhatFallsOutside) {
  SmallReturn r;
  Canvas narrow = Render(r.page, r.View(), 40);
  EXPECT_EQ(narrow.cols(), 40);
  EXPECT_EQ(narrow.rows(), 9);
  EXPECT_EQ(narrow.Row(3), Cp850("RENDIMIENTO NETO . . . . . . . . [06]   "));
  Canvas tall(3, 10);
  tall.Put(5, 8, "ABCD");
  EXPECT_EQ(tall.rows(), 6);
  EXPECT_EQ(tall.Row(5), "        AB");
  EXPECT_EQ(tall.Row(-1), std::string(10, ' '));
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A line with its runs of blanks made one and no blanks or form feeds at
// either end: pdftotext places words by their position on the sheet and may
// count the blanks between them differently.
std::string Words(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == '\f') c = ' ';
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string TempPath(const std::string& name) {
  return std::string(::testing::TempDir()) + "/page_" + std::to_string(::getpid()) + "_" + name;
}

TEST(PageOutput, TextFileInUtf8OrAsThePrintFile) {
  SmallReturn r;
  std::vector<PrintedPage> pages{
      {Cp850("RENTA : 012/ 1.- DECLARANTE PEÑA  PAGINA T "), Render(r.page, r.View())}};
  const std::string utf8 = PagesText(pages, TextEncoding::kUtf8);
  EXPECT_EQ(utf8.substr(0, utf8.find('\n')), "RENTA : 012/ 1.- DECLARANTE PEÑA  PAGINA T");
  EXPECT_NE(utf8.find("DECLARANTE : PEÑA GÓMEZ, JOSÉ"), std::string::npos);
  EXPECT_EQ(utf8.substr(utf8.size() - 81), "\n" + std::string(kPageRule) + "\n");
  const std::string print = PagesText(pages, TextEncoding::kPrintFile);
  EXPECT_NE(print.find("PE\xD1\x41 G MEZ"), std::string::npos) << "Ó has no print form: a blank";
  const std::string path = TempPath("pages.txt");
  ASSERT_TRUE(WriteFileBytes(path, utf8).ok());
  EXPECT_EQ(Slurp(path), utf8);
  std::remove(path.c_str());
}

TEST(PageOutput, UnwritablePathIsRefusedInSpanish) {
  store::Status s = WriteFileBytes("/nonexistent-dir/x.txt", "x");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.ToString().find("/nonexistent-dir/x.txt: creación: no existe"), std::string::npos)
      << s.ToString();
  s = WritePdf("/nonexistent-dir/x.pdf", "", {});
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.ToString().find("/nonexistent-dir/x.pdf"), std::string::npos) << s.ToString();
}

// The PDF holds the same lines as the text pages: pdftotext (poppler-utils)
// reads them back in order.
TEST(PageOutput, PdfHoldsTheLinesOfTheTextPages) {
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "sin pdftotext";
  SmallReturn r;
  std::vector<PrintedPage> pages{{"RENTA : 012  PAGINA T ", Render(r.page, r.View())},
                                 {"RENTA : 012  PAGINA U ", Render(r.page, r.View())}};
  const std::string pdf = TempPath("pages.pdf");
  const std::string txt = TempPath("pages_pdf.txt");
  ASSERT_TRUE(WritePdf(pdf, Cp850("ASESORÍA FISCAL\nC/ MAYOR 1"), pages).ok());
  ASSERT_EQ(std::system(("pdftotext -layout -enc UTF-8 " + pdf + " " + txt).c_str()), 0);
  const std::string got = Slurp(txt);
  // Every sheet: the letterhead, then the page's lines.
  std::vector<std::string> want;
  std::istringstream text(PagesText(pages, TextEncoding::kUtf8));
  bool sheet_start = true;
  for (std::string line; std::getline(text, line);) {
    if (sheet_start) {
      want.insert(want.end(), {"ASESORÍA FISCAL", "C/ MAYOR 1"});
      sheet_start = false;
    }
    if (line == kPageRule)
      sheet_start = true;
    else if (!line.empty())
      want.push_back(line);
  }
  std::vector<std::string> lines;
  std::istringstream in(got);
  for (std::string line; std::getline(in, line);) {
    line = Words(line);
    if (!line.empty()) lines.push_back(line);
  }
  for (std::string& w : want) w = Words(w);
  EXPECT_EQ(lines, want);
  std::remove(pdf.c_str());
  std::remove(txt.c_str());
}

}  // namespace
}  // namespace libratex::page
