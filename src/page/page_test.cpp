#include "page/page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/cp850.h"
#include "base/text.h"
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

namespace libratex::page {
namespace {

// Element blocks, drawn from gathered rows a test lays out itself.
BlockRow Row(std::string code, std::string label, std::string text,
             std::initializer_list<std::pair<int, double>> cols) {
  BlockRow r{std::move(code), std::move(label), text + std::string(60 - text.size(), ' '), {}};
  for (const auto& [c, v] : cols) r.col[c - 1] = v;
  return r;
}

// Five properties on a block of two a sub-page: three sub-pages, the
// remainder row summing what the later sub-pages show one by one.  One
// savings account on a one-page block of one row, and no gains at all.
Gatherers FakeGatherers(std::vector<std::string>* asked) {
  Gatherers g;
  g.count = [](const BlockContext&, const BlockQuery& q, Gatherer) {
    return q.section == "B " ? 3 : 0;
  };
  g.gather = [asked](const BlockContext& ctx, const BlockQuery& q, Gatherer, int subpage) {
    asked->push_back(std::string(q.section) + "/" + std::string(ctx.declarants) + "/" +
                     std::to_string(subpage));
    Block b;
    if (q.section == "B ") {
      if (subpage == 1) {
        b.rows[0] = Row("B ", "DECLAR", "28PISO CALLE MAYOR", {{9, 6000}});
        b.rows[1] = Row("B ", "CONYUG", "28LOCAL CALLE SOL", {{9, 1200.5}});
        b.rows[2] = Row("00", "RESUM.", "RESUMEN DE RESTANTES", {{9, 3100}});
      } else if (subpage == 2) {
        b.rows[0] = Row("B ", "DECLAR", "41GARAJE", {{9, 600}});
        b.rows[1] = Row("B ", "DECLAR", "41TRASTERO", {{9, 500}});
        b.rows[2] = Row("00", "RESUM.", "RESUMEN DE RESTANTES", {{9, 2000}});
      } else {
        b.rows[0] = Row("B ", "COMUN ", "08NAVE", {{9, 2000}});
      }
      b.taken = 5;
    } else if (q.section == "C1") {
      b.rows[0] = Row("C1", "DECLAR", "CUENTA", {{8, 3000}, {1, 570}});
      b.taken = 1;
    }
    return b;
  };
  return g;
}

PageDecl BlockPage() {
  PageDecl p{.code = "T ", .title = "PRUEBA DE BLOQUES"};
  p.text = {"INMUEBLES ARRENDADOS",
            "    :",
            "    :",
            "    :",
            "TOTAL IMPUTACIONES . . . .",
            "AHORRO",
            "  INTERESES . . . . . . . .",
            "GANANCIAS",
            "  SIN GANANCIAS",
            "FIN DE LA PAGINA"};
  p.boxes = {{0, 40, Format::kAmount, Slot{Vector::kLiqui, 101}}};
  p.blocks.push_back(BlockDecl{
      .query = {"B ", 2, "1"},
      .gatherer = Gatherer::kPaged,
      .first_line = 1,
      .lines = 3,
      .first_row = 1,
      .shown_rows = 3,
      .row_boxes = {{0, 0, Format::kDigits, RowNumber{3}, 1, 3},
                    {0, 6, Format::kText, RowText{1}, 3, 20},
                    {0, 27, Format::kText, RowLabel{}},
                    {0, 40, Format::kAmount, RowColumn{9}},
                    {0, 55, Format::kAmount, RowComputed{"doble"}}},
      .resolve = [](const ReturnView&, const Block&, const BlockRow* row, std::string_view name) {
        return Value{false, {}, row != nullptr && name == "doble" ? 2 * row->Col(9) : 0};
      }});
  p.blocks.push_back(BlockDecl{
      .first_line = 4, .lines = 1, .boxes = {{4, 40, Format::kAmount, Slot{Vector::kLiqui, 103}}}});
  p.blocks.push_back(BlockDecl{
      .query = {"C1", 1},
      .first_line = 5,
      .lines = 2,
      .first_row = 6,
      .row_boxes = {{0, 30, Format::kAmount, RowColumn{8}}, {0, 45, Format::kAmount, RowColumn{1}}},
      .boxes = {{5, 30, Format::kText, Computed{"cuenta"}}},
      .resolve = [](const ReturnView&, const Block& b, const BlockRow*, std::string_view name) {
        return Value{true, name == "cuenta" ? std::string(TrimRight(b.Row(1).text)) : "", 0};
      }});
  p.blocks.push_back(BlockDecl{.query = {"F3", 3, "3"},
                               .joint_declarants = "012",
                               .first_line = 7,
                               .lines = 2,
                               .first_row = 8,
                               .row_boxes = {{0, 40, Format::kAmount, RowColumn{2}}},
                               .when_empty = {{8, 40, Format::kText, Computed{"ninguna"}}}});
  p.resolve = [](const ReturnView&, std::string_view name) {
    return Value{true, name == "ninguna" ? "NINGUNA" : "", 0};
  };
  return p;
}

TEST(PageBlocks, RowsGoOnTheirLinesAndEmptyBlocksLeaveTheirLinesBlank) {
  SmallReturn r;
  r.liq.A_LIQUI[101] = 95.40;
  r.liq.A_LIQUI[103] = 10300;
  const PageDecl p = BlockPage();
  std::vector<std::string> asked;
  const Gatherers g = FakeGatherers(&asked);
  EXPECT_EQ(SubpageCount(p, r.View(), g), 3);
  // By hand, sub-page 1: properties 1 and 2 numbered 1 and 2, their texts
  // from character 3, the remainder row numbered 3 with its text from
  // character 1 and the sum 3100 of properties 3-5; the doubled figure
  // computed from each row; the totals (slots 101 and 103); the account's
  // income 3000 and withholding 570; no
  // gains, so their two lines are blank but for "NINGUNA" drawn on the
  // first sub-page.  Sub-page 2: the
  // third and fourth properties numbered 4 and 5 (3 a sub-page), the
  // remainder 2000; the totals and the account only on sub-page 1.
  // Sub-page 3: the fifth property, COMUN, numbered 7.
  std::string text;
  for (int s = 1; s <= 3; ++s)
    text += "-- " + std::to_string(s) + "\n" + RenderSubpage(p, r.View(), s, 80, g).Utf8Text();
  testing::ExpectGolden(Testdata("block_page.txt"), text);
  // The one-page blocks are gathered once per sub-page drawn, the paged one
  // for its own sub-page; the declarant's own digit, never the joint list.
  EXPECT_EQ(asked[0], "C1/1/1");
  EXPECT_NE(std::find(asked.begin(), asked.end(), "B /1/3"), asked.end());
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "F3/1/1"), 4);
}

TEST(PageBlocks, AJointReturnGathersTheFamilyOrTheBlocksOwnList) {
  SmallReturn r;
  r.family.MMENUDECLA = "0123";
  ReturnView joint = r.View();
  joint.joint = true;
  EXPECT_EQ(ReviewDeclarants(joint), "0123");
  EXPECT_EQ(ReviewDeclarants(r.View()), "1");
  std::vector<std::string> asked;
  RenderSubpage(BlockPage(), joint, 1, 80, FakeGatherers(&asked));
  EXPECT_NE(std::find(asked.begin(), asked.end(), "C1/0123/1"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "F3/012/1"), asked.end());
}

TEST(PageBlocks, APageWithoutBlocksHasOneSubpage) {
  SmallReturn r;
  EXPECT_EQ(SubpageCount(r.page, r.View()), 1);
  EXPECT_EQ(RenderSubpage(r.page, r.View(), 1).Utf8Text(), Render(r.page, r.View()).Utf8Text());
}

}  // namespace
}  // namespace libratex::page
