// The income-tax review pages as declarations.  Each line of a page is a
// caption with, where the form has a box, the source of its value; the
// figures that are sums of slots are named by their slot expression.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "base/cp850.h"
#include "base/date.h"
#include "base/money.h"
#include "base/tax_year.h"
#include "review/pages.h"
#include "tax/apportion.h"
#include "tax/sections.h"

namespace libratex::review {
namespace {

using page::Box;
using page::Computed;
using page::Format;
using page::NumberOf;
using page::PageDecl;
using page::Record;
using page::Slot;
using page::TextOf;
using page::ValueSource;
using page::Vector;
namespace lista = store::lista;

// Where the amounts of the slot lines stand.
constexpr int kValueColumn = 67;
// Captions shorter than 63 bytes get a space and then a dot leader until they are 64 long, which
// leaves two columns before the value at column 67. A caption of 63 bytes or more gets no leader.
constexpr int kCaptionWidth = 65;

// One caption line of a page. It becomes one text line, plus a box at the value column when
// `source` is set and one box for each entry of `more`. Without a source the line is a heading or
// a blank line, and Caption leaves it unpadded.
struct Line {
  std::string caption;
  std::optional<ValueSource> source;
  Format format = Format::kAmount;
  std::vector<Box> more;  // further values on the line, by column (their row is the line's)
};

// L, S, E and F build the common lines. L is a heading with no value. S is an amount from a slot
// of the liquidation vector. E is a figure named by an expression, answered by the resolver of the
// page or block (SlotExpression or BlockExpression here). F is a number field of the declarant's
// record, shown as an amount unless a format is given.
Line L(std::string_view caption) { return {std::string(caption), std::nullopt}; }
Line S(std::string_view caption, int slot) {
  return {std::string(caption), Slot{Vector::kLiqui, slot}};
}
Line E(std::string_view caption, std::string_view expression) {
  return {std::string(caption), Computed{expression}};
}
Line F(std::string_view caption, store::NumberField field, Format format = Format::kAmount) {
  return {std::string(caption), NumberOf{Record::kDeclarant, field}, format};
}

// A caption with a value is led by dots to the value's column; one without
// is a heading, written as it is.
std::string Caption(const Line& line) {
  // The caption is converted to CP850 before the padding below, so the lengths compared are those
  // of the converted bytes.
  std::string text = Cp850(line.caption);
  if (!line.source) return text;
  // Trace for a 30-byte caption: the space makes it 31 bytes. Each later step appends '.' when the
  // length is odd and ' ' when it is even, so the leader runs ". . ." from index 31 and stops when
  // the line is 64 bytes long.
  if (static_cast<int>(text.size()) < kCaptionWidth - 2) {
    text += ' ';
    while (static_cast<int>(text.size()) < kCaptionWidth - 1) text += text.size() % 2 ? '.' : ' ';
  }
  return text;
}

// A line of several values: the caption as written, each value at its
// column (four-column lines put them at 27, 39, 51 and 67).
Line M(std::string_view caption, std::vector<std::pair<int, std::string_view>> values) {
  // The caption itself has no source, so Caption leaves it unpadded and nothing goes to column 67
  // unless a pair names that column. Each value is a Computed amount, so each name must be an
  // expression the surrounding resolver knows, such as "s1", which sums column 1 of a block's
  // rows. AddLine fills in the row later.
  Line line{std::string(caption), std::nullopt};
  for (const auto& [col, name] : values)
    line.more.push_back(Box{.col = col, .format = Format::kAmount, .source = Computed{name}});
  return line;
}

// The rows of one element block: the heading lines above them, each row's
// lines (captions repeated per row) with its values, and the lines of
// totals below, inside the block, whose figures are named by block
// expressions (BlockExpression).
struct Rows {
  // The section code, the number of rows and an optional kind of the elements to gather. When
  // shown_rows is 0, query.rows is also the number of rows shown.
  page::BlockQuery query;
  // Listing switches to kPaged when its query asks for more than one row. Every other block here
  // names its gatherer or keeps this default.
  page::Gatherer gatherer = page::Gatherer::kOnePage;
  int shown_rows = 0;  // 0: the query's rows
  std::vector<std::string> head;
  // Each shown row repeats these lines; by default that is one blank line. Blocks whose figures
  // all sit in their totals set this to {}, so their rows take no text lines and only their sums
  // (the "s" terms) appear.
  std::vector<std::string> row_lines = {""};
  std::vector<page::RowBox> row;
  std::vector<Line> totals;
  std::string_view joint_declarants = {};
  page::BlockResolver resolve = {};           // empty: BlockExpression
  // A non-zero value puts the rows next to each other. BlockPage then writes the row lines once
  // and sets lines_per_row to 0. The side-by-side blocks here use kSideStep, which is 26.
  int cols_per_row = 0;                       // rows side by side
  page::RowMaker make_rows = {};              // rows laid out from the return, not gathered
  std::optional<ValueSource> only_when = {};  // blank while this is 0
};
// Lines of totals: shown on the first sub-page only (and, with
// `only_when`, while that value is not 0).
struct Totals {
  std::vector<Line> lines;
  std::optional<ValueSource> only_when = {};
};
using Part = std::variant<Line, Rows, Totals>;

// The line's row is the index it gets in p.text, so each of its boxes lands on that row: its own
// value at kValueColumn and each entry of `more`, whose row is overwritten here. `boxes` is the
// page's list for plain lines and the block's list for totals, so totals are shown or blanked
// together with their block.
void AddLine(PageDecl& p, const Line& line, std::vector<Box>* boxes) {
  const int row = static_cast<int>(p.text.size());
  p.text.push_back(Caption(line));
  if (line.source)
    boxes->push_back(
        Box{.row = row, .col = kValueColumn, .format = line.format, .source = *line.source});
  for (Box b : line.more) {
    b.row = row;
    boxes->push_back(b);
  }
}

// A page of lines and element blocks, laid out from the top in order.
PageDecl BlockPage(std::string_view code, std::string_view title, int flagged,
                   const std::vector<Part>& parts) {
  // A flagged page takes the flag index FormPage(code) - 1; an unflagged page keeps 0. Computed
  // sources at page level resolve through SlotExpression, so their names can only use bare slot
  // numbers, with no "s" or "c" terms.
  PageDecl p{.code = code,
             .title = title,
             .flag = flagged != 0 ? FormPage(code) - 1 : 0,
             .resolve = SlotExpression};
  for (const Part& part : parts) {
    // A plain line goes straight onto the page and belongs to no block.
    if (const auto* line = std::get_if<Line>(&part)) {
      AddLine(p, *line, &p.boxes);
      continue;
    }
    // Each Rows or Totals part becomes one block that starts at the current text line, so its
    // heads, row lines and totals all count in b.lines. Its Computed names resolve through
    // BlockExpression unless the Rows part brings its own resolver.
    page::BlockDecl b{.first_line = static_cast<int>(p.text.size()), .resolve = BlockExpression};
    if (const auto* totals = std::get_if<Totals>(&part)) {
      // A Totals part has no query. It is a block only so that its lines are governed as one:
      // shown on the first sub-page and, with only_when set, only while that value is not 0.
      b.only_when = totals->only_when;
      for (const Line& line : totals->lines) AddLine(p, line, &b.boxes);
    } else {
      const Rows& rows = std::get<Rows>(part);
      b.query = rows.query;
      b.make_rows = rows.make_rows;
      b.only_when = rows.only_when;
      b.gatherer = rows.gatherer;
      b.joint_declarants = rows.joint_declarants;
      if (rows.resolve) b.resolve = rows.resolve;
      b.cols_per_row = rows.cols_per_row;
      // Example: RealEstatePage asks for 2 rows of the "B " use-1 elements but shows 3.
      // WorkAndCapitalPage gives no shown_rows, so its "A " block shows the query's 4.
      b.shown_rows = rows.shown_rows > 0 ? rows.shown_rows : rows.query.rows;
      // Rows side by side share their lines; others take their own.
      b.lines_per_row = rows.cols_per_row > 0 ? 0 : static_cast<int>(rows.row_lines.size());
      b.row_boxes = rows.row;
      // The heads are written before first_row is taken, so first_row points at the first row line
      // and the heads stay above every row.
      for (const std::string& h : rows.head) p.text.push_back(Cp850(h));
      b.first_row = static_cast<int>(p.text.size());
      // Side-by-side rows write their lines once, because every row uses the same captions at
      // another column. Other blocks repeat the lines for each shown row: RealEstatePage has 8 row
      // lines and 3 shown rows, so it writes 24 lines.
      for (int r = 0; r < (rows.cols_per_row > 0 ? 1 : b.shown_rows); ++r)
        for (const std::string& l : rows.row_lines) p.text.push_back(Cp850(l));
      for (const Line& line : rows.totals) AddLine(p, line, &b.boxes);
    }
    // The block's length runs from first_line to the end of its totals. For the let properties of
    // page 4 that is 2 heads plus 24 row lines and no totals, 26 lines.
    b.lines = static_cast<int>(p.text.size()) - b.first_line;
    p.blocks.push_back(std::move(b));
  }
  return p;
}

// The result of the return from the payments on account to the
// complementary adjustment, shown alike by page 16 and the summary L3.
std::vector<Line> ResultLines() {
  return {S("Pagos a cuenta (DC columna 30)", 151),
          S("Pagos a cuenta (DC columna 19)", 171),
          S("TOTAL RETENCIONES Y PAGOS A CUENTA", 87),
          S("Resultado antes de las deducciones", 88),
          S("Deduccion por maternidad", 155),
          S("Abono anticipado por maternidad", 159),
          S("Deducciones familiares: 1", 210),
          S("Deducciones familiares: 2", 211),
          S("Deducciones familiares: 3", 218),
          S("Deducciones familiares: 4", 212),
          S("Deducciones familiares: 5", 213),
          S("Deducciones familiares: 6", 219),
          S("Abonos anticipados: 1", 214),
          S("Abonos anticipados: 2", 215),
          S("Abonos anticipados: 3", 216),
          S("Abonos anticipados: 4", 217),
          S("RESULTADO DE LA DECLARACION", 220),
          S("Ajuste del resultado (DC)", 143)};
}

// Lines of a page put together from runs of lines.
std::vector<Line> Join(std::vector<Line> lines, const std::vector<Line>& more,
                       const std::vector<Line>& rest = {}) {
  // `lines` is taken by value, so the first run is copied once and the other two are appended
  // after it, in the order lines, more, rest.
  lines.insert(lines.end(), more.begin(), more.end());
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

// Lays out lines as AddLine does, but only each line's own source becomes a box. The lines passed
// in here come from L, S, E and F and carry nothing in `more`. The page declares no blocks.
PageDecl LinePage(std::string_view code, std::string_view title, int flagged,
                  const std::vector<Line>& lines) {
  // `flagged`: the page is shown only when the liquidation flagged its form page.
  PageDecl p{.code = code,
             .title = title,
             .flag = flagged != 0 ? FormPage(code) - 1 : 0,
             .resolve = SlotExpression};
  for (const Line& line : lines) {
    const int row = static_cast<int>(p.text.size());
    p.text.push_back(Caption(line));
    if (line.source)
      p.boxes.push_back(
          Box{.row = row, .col = kValueColumn, .format = line.format, .source = *line.source});
  }
  return p;
}

// Page 1: who files, for which period, where.
PageDecl IdentificationPage() {
  // Not flagged, so its flag stays 0. The text below is fixed, and every variable part is a box
  // placed over it.
  PageDecl p{.code = "1 ", .title = "IDENTIFICACION", .resolve = SlotExpression};
  // Text rows by index: 1 is the type and period, 2 the regime, 5-8 the declarant, 10 the dwelling
  // heading and 11-13 the dwellings. Then 16-17 are the spouse, 20-23 the children, 26-28 the
  // others and 30 the representative. The box rows below depend on this order.
  p.text = {
      Cp850("DECLARACION ORDINARIA DEL I.R.P.F. 2017"),
      Cp850("TIPO DE DECLARACION :              PERIODO DEL            AL"),
      Cp850("REGIMEN ECONOMICO DEL MATRIMONIO :"),
      "",
      Cp850("DECLARANTE"),
      Cp850("  N.I.F.     :              NOMBRE :"),
      Cp850("  NACIMIENTO :              DISCAPACIDAD :      ASISTENCIA :"),
      Cp850("  DOMICILIO  :"),
      Cp850("  C. POSTAL  :       MUNICIPIO :                    PROVINCIA :"),
      "",
      Cp850("VIVIENDAS  TITULAR  CLAVE  % PROP.  SIT.  REFERENCIA CATASTRAL"),
      "",
      "",
      "",
      "",
      Cp850("CONYUGE"),
      Cp850("  N.I.F.     :              NOMBRE :"),
      Cp850("  NACIMIENTO :              DISCAPACIDAD :"),
      "",
      Cp850("HIJOS       N.I.F.      NOMBRE                              V. NACIMIENTO D C"),
      "  1",
      "  2",
      "  3",
      "  4",
      "",
      Cp850("OTROS       N.I.F.      NOMBRE                              V. NACIMIENTO D C"),
      "  1",
      "  2",
      "  3",
      "",
      Cp850("REPRESENTANTE N.I.F. :              NOMBRE :"),
  };
  // `from` and `width` pass through to the box and choose the part of the text shown, as NOMBRVIA
  // does with width 29 and PROVI with width 16. Otherwise the defaults 1 and 0 are passed.
  const auto txt = [&](int row, int col, Record rec, store::TextField f, int from = 1,
                       int width = 0) {
    p.boxes.push_back(Box{row, col, Format::kText, TextOf{rec, f}, from, width});
  };
  const auto date = [&](int row, int col, Record rec, store::DateField f) {
    p.boxes.push_back(Box{row, col, Format::kDate, page::DateOf{rec, f}});
  };
  // "tipo", "desde" and "regimen" are not slot expressions; the page's own resolver below answers
  // them by name.
  p.boxes.push_back(Box{1, 22, Format::kText, Computed{"tipo"}});
  p.boxes.push_back(Box{1, 47, Format::kDate, Computed{"desde"}});
  date(1, 61, Record::kFamily, lista::PERIODO);
  p.boxes.push_back(Box{2, 35, Format::kText, Computed{"regimen"}});
  txt(5, 15, Record::kDeclarant, lista::DECLADNI);
  txt(5, 37, Record::kDeclarant, lista::DECLANOM);
  date(6, 15, Record::kDeclarant, lista::DECLANAC);
  txt(6, 43, Record::kDeclarant, lista::DECLADIS);
  txt(6, 61, Record::kDeclarant, lista::DECLAASI);
  txt(7, 15, Record::kFamily, lista::CODIGVIA);
  txt(7, 21, Record::kFamily, lista::NOMBRVIA, 1, 29);
  txt(7, 51, Record::kFamily, lista::NUMERVIA);
  txt(7, 59, Record::kFamily, lista::ESCALVIA);
  txt(7, 62, Record::kFamily, lista::PISOVIA);
  txt(7, 65, Record::kFamily, lista::PUERTVIA);
  txt(8, 15, Record::kFamily, lista::CODIGPOS);
  txt(8, 33, Record::kFamily, lista::MUNIC);
  txt(8, 64, Record::kFamily, lista::PROVI, 1, 16);
  // Up to three dwellings (real estate with a dwelling key) on rows 11-13;
  // the lines below them move down by the five lines they take.
  constexpr int kDwellingRow = 11;
  // Rows written as 11 + d and below belong to the text lines after the dwellings. So 11 + d is
  // row 16, the spouse's N.I.F. line, and 25 + d is row 30, the representative's line.
  constexpr int d = 5;
  // Three rows of "B " elements of kind "2" fill rows 11-13, one line each. Each row shows its
  // label at 11, column 6 as digits at 20, column 4 as a decimal at 27, column 7 at 36, and text
  // characters from 3 (20 wide) at 42. When there are no rows, the when_empty boxes write their
  // two computed values on row 11 instead.
  p.blocks.push_back(page::BlockDecl{
      .query = {"B ", 6, "2"},
      .joint_declarants = "012",
      .first_line = kDwellingRow,
      .lines = 3,
      .first_row = kDwellingRow,
      .shown_rows = 3,
      .row_boxes = {{0, 11, Format::kText, page::RowLabel{}},
                    {0, 20, Format::kDigits, page::RowColumn{6}, 1, 5},
                    {0, 27, Format::kDecimal, page::RowColumn{4}},
                    {0, 36, Format::kDigits, page::RowColumn{7}, 1, 4},
                    {0, 42, Format::kText, page::RowText{}, 3, 20}},
      .when_empty = {{kDwellingRow, 11, Format::kText, Computed{"sin vivienda"}},
                     {kDwellingRow, 20, Format::kDigits, Computed{"otras situaciones"}, 1, 5}}});
  txt(11 + d, 15, Record::kFamily, lista::CONYUDNI);
  txt(11 + d, 37, Record::kFamily, lista::CONYUNOM);
  date(12 + d, 15, Record::kFamily, lista::CONYUNAC);
  txt(12 + d, 43, Record::kFamily, lista::CONYUDIS);
  // Four children go on rows 20-23 and three others on rows 26-28. Both tables use the same
  // columns: N.I.F. at 12, name at 24 (34 wide), then 60, the birth date at 63, then 74 and 76.
  for (int n = 1; n <= 4; ++n) {
    const int row = 14 + d + n;
    txt(row, 12, Record::kFamily, lista::HIJODNI(n));
    txt(row, 24, Record::kFamily, lista::HIJONOM(n), 1, 34);
    txt(row, 60, Record::kFamily, lista::HIJOFAM(n));
    date(row, 63, Record::kFamily, lista::HIJONAC(n));
    txt(row, 74, Record::kFamily, lista::HIJODIS(n));
    txt(row, 76, Record::kFamily, lista::HIJOCON(n));
  }
  for (int n = 1; n <= 3; ++n) {
    const int row = 20 + d + n;
    txt(row, 12, Record::kFamily, lista::OTRODNI(n));
    txt(row, 24, Record::kFamily, lista::OTRONOM(n), 1, 34);
    txt(row, 60, Record::kFamily, lista::OTROFAM(n));
    date(row, 63, Record::kFamily, lista::OTRONAC(n));
    txt(row, 74, Record::kFamily, lista::OTRODIS(n));
    txt(row, 76, Record::kFamily, lista::OTROCON(n));
  }
  txt(25 + d, 23, Record::kFamily, lista::REPRESDNI);
  txt(25 + d, 45, Record::kFamily, lista::REPRESNOM, 1, 35);
  // The identification's own words, from the family record's codes.
  p.resolve = [](const page::ReturnView& view, std::string_view name) -> page::Value {
    // The family record may be missing. The two dwelling placeholders are answered before that
    // check, so they show even then; every other name this resolver gets returns an empty value.
    const tax::ListaRecord* fam = view.family != nullptr ? view.family->FamilyRecord() : nullptr;
    // A Value carries a text flag, a text and a number. The placeholders give the text "INDEFI"
    // and the number 4, which their kDigits box shows.
    if (name == "sin vivienda") return {true, "INDEFI", 0};
    if (name == "otras situaciones") return {false, {}, 4};
    if (fam == nullptr) return {};
    if (name == "tipo") {
      // ELEDECLAR picks the word. Any code other than 'I', 'S' or 'C', a blank included, reads
      // "PENDIENTE".
      switch (fam->Char("ELEDECLAR")) {
        case 'I':
          return {true, "INDIVIDUAL", 0};
        case 'S':
          return {true, "SEPARADA", 0};
        case 'C':
          return {true, "CONJUNTA", 0};
        default:
          return {true, "PENDIENTE", 0};
      }
    }
    if (name == "desde") {
      // The period ends on PERIODO and lasts DIAS days, so its start is end - DIAS + 1 counted in
      // day numbers. A 365-day period ending on day N starts on day N - 364. A PERIODO with year 0
      // leaves the start blank.
      const Date end = fam->DateOf("PERIODO");
      if (end.year == 0) return {true, "", 0};
      const Date start = DateOfDay(DayNumber(end) - static_cast<long>(fam->Number("DIAS")) + 1);
      return {true, DbfDateText(start), 0};
    }
    if (name == "regimen") {
      // This `d` is the declarant's number and hides the row offset above. A declarant numbered 3
      // or more gets no regime; with no declarant record the number is 0 and the regime is shown.
      const int d = view.declarant != nullptr ? view.declarant->DECLANUM() : 0;
      if (d > 2) return {true, "", 0};
      // REGIMMAT '1' and '2' have their own words, a blank gives nothing, and any other code reads
      // "OTROS".
      switch (fam->Char("REGIMMAT")) {
        case '1':
          return {true, "SEPARACION", 0};
        case '2':
          return {true, "GANANCIALES", 0};
        case ' ':
          return {true, "", 0};
        default:
          return {true, "OTROS", 0};
      }
    }
    // Names not matched above are answered as slot expressions.
    return SlotExpression(view, name);
  };
  return p;
}

using page::Gatherer;
using page::RowBox;
using page::RowColumn;
using page::RowLabel;
using page::RowNumber;
using page::RowText;

// A heading line with captions at given columns (over the values below).
std::string Head(std::string_view caption, std::vector<std::pair<int, std::string_view>> heads) {
  // Each text overwrites the line from its column, and the line grows with spaces where it is too
  // short. Example: Head("", {{28, "VALORACION"}}) is 28 spaces followed by "VALORACION". A later
  // pair that overlaps an earlier one overwrites it.
  std::string line(caption);
  for (const auto& [col, text] : heads) {
    const std::size_t at = static_cast<std::size_t>(col);
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
  }
  return line;
}

// An amount of the row at `col`, on the row's line `line`.
RowBox Col(int line, int col, int column, Format format = Format::kAmount, int width = 0) {
  // Col leaves `summed` at its default, the field that Code sets to false.
  return RowBox{
      .line = line, .col = col, .format = format, .source = RowColumn{column}, .width = width};
}

// A code or a share of the row: not shown on the remainder row, whose sum
// of it means nothing.
RowBox Code(int line, int col, int column, Format format, int width = 0) {
  RowBox b = Col(line, col, column, format, width);
  b.summed = false;
  return b;
}

// Page 3: work income (its payers summed), the movable capital of the
// savings base and of the general base; each block only when the return has
// elements of its section, else its lines stay blank.
PageDecl WorkAndCapitalPage() {
  // Placed at column 50, so "RETENCIONES" fills columns 50-60 and "INGRESOS" starts at 67, the
  // value column.
  const std::string income_heads = "RETENCIONES      INGRESOS";
  // None of the three blocks has row lines ({}), so their rows take no text. Their figures are
  // slots or block expressions over the gathered rows. For example, "s12<500" sums column 12 of
  // the rows and caps it at 500, and "1+2+3+167+166-4" adds and subtracts liquidation slots.
  return BlockPage(
      "3 ", "RENDIMIENTOS DEL TRABAJO Y DEL CAPITAL MOBILIARIO", 3,
      {L("RENDIMIENTOS DEL TRABAJO Y DEL CAPITAL MOBILIARIO"),
       Rows{.query = {"A ", 4},
            .head = {"", "RENDIMIENTOS DEL TRABAJO"},
            .row_lines = {},
            .totals = {S("Retribuciones dinerarias", 1),
                       L(Head("", {{28, "VALORACION"}, {40, "ING.CUENTA"}, {51, "REPERCUTIDO"}})),
                       M("Retribuciones en especie",
                         {{27, "s1"}, {39, "s3"}, {51, "s14"}, {kValueColumn, "2"}}),
                       S("Contribuciones empresariales a sistemas de prevision", 3),
                       S("Contribuciones a seguros de dependencia", 167),
                       S("Rendimientos tras la dependencia", 166),
                       S("Reducciones de los rendimientos", 4),
                       E("INGRESOS INTEGROS COMPUTABLES", "1+2+3+167+166-4"),
                       L(""),
                       E("Cotizaciones a la Seguridad Social", "s10"),
                       E("Derechos pasivos y mutualidades obligatorias", "s11"),
                       E("Cuotas a colegios profesionales (maximo 500,00)", "s12<500"),
                       E("Gastos de defensa juridica (maximo 300,00)", "s13<300"),
                       S("GASTOS DEDUCIBLES", 5),
                       E("RENDIMIENTO NETO", "1+2+3+167+166-4-5"),
                       S("Otros gastos deducibles", 153),
                       S("Incremento por movilidad geografica", 156),
                       S("Incremento por discapacidad de trabajadores activos", 47),
                       E("Rendimiento neto antes de la reduccion", "6+7"),
                       L(""),
                       S("Reduccion por obtencion de rendimientos del trabajo", 7),
                       S("RENDIMIENTO NETO REDUCIDO DEL TRABAJO", 6),
                       L("")}},
       Rows{.query = {"C1", 1},
            .head = {Head("CAPITAL MOBILIARIO. BASE DEL AHORRO", {{50, income_heads}})},
            .row_lines = {},
            .totals = {M("Intereses de cuentas y depositos", {{51, "s1"}, {67, "s8"}}),
                       M("Otros activos financieros", {{51, "s3"}, {67, "s10"}}),
                       M("Dividendos y participaciones en beneficios", {{51, "s2"}, {67, "s9"}}),
                       M("Letras del Tesoro", {{51, "s4"}, {67, "s11"}}),
                       M("Seguros de vida o invalidez", {{51, "s5"}, {67, "s12"}}),
                       M("Capitales diferidos", {{51, "s6"}, {67, "s13"}}),
                       M("  con reduccion: 2015-2016 y 2017", {{51, "s16"}, {67, "s17"}}),
                       M("Rentas vitalicias o temporales", {{51, "s7"}, {67, "s14"}}),
                       M("Propiedad intelectual e industrial", {{51, "s18"}, {67, "s19"}}),
                       M("Otros rendimientos del capital mobiliario", {{51, "s20"}, {67, "s21"}}),
                       M("INGRESOS INTEGROS Y RETENCIONES",
                         {{51, "s1+s2+s3+s4+s5+s6+s7+s18+s20"}, {67, "10"}}),
                       L(""), E("Gastos deducibles de administracion y custodia", "s23"),
                       E("Rendimiento neto", "10-s23"), E("Reducciones", "s15"),
                       S("RENDIMIENTO NETO REDUCIDO", 11), L("")}},
       Rows{.query = {"C2", 1},
            .head = {"", Head("CAPITAL MOBILIARIO. BASE GENERAL", {{50, income_heads}})},
            .row_lines = {},
            .totals = {
                M("Capitales propios a entidades vinculadas", {{51, "s1"}, {67, "s8"}}),
                M("Asistencia tecnica", {{51, "s2"}, {67, "s9"}}),
                M("Arrendamiento de bienes muebles, negocios, minas", {{51, "s3"}, {67, "s10"}}),
                M("Subarrendamiento", {{51, "s4"}, {67, "s11"}}),
                M("Cesion del derecho a la explotacion de imagen", {{51, "s5"}, {67, "s12"}}),
                M("INGRESOS INTEGROS Y RETENCIONES", {{51, "s1+s2+s3+s4+s5"}, {67, "12"}}), L(""),
                E("Gastos deducibles", "s23"), E("Rendimiento neto", "12-s23"),
                E("Reducciones", "s15"), S("RENDIMIENTO NETO REDUCIDO", 13)}}});
}

// The rows of properties listed by their use, one line each.
Rows PropertiesByUse(std::string_view kind, std::string_view title) {
  // Shows four rows a sub-page of the "B " elements of use `kind`, one line each. Each line holds
  // the number, the label and text characters from 3 (24 wide), then the columns under "% PROP.",
  // "SIT.", "NAT." and "% USUF.". Those four are Code boxes, so the remainder row leaves them
  // blank.
  return Rows{.query = {"B ", 3, kind},
              .gatherer = Gatherer::kPaged,
              .shown_rows = 4,
              .head = {"", std::string(title),
                       Head("NUM TITULAR DESCRIPCION",
                            {{37, "% PROP."}, {46, "SIT."}, {52, "NAT."}, {58, "% USUF."}})},
              .row = {{0, 0, Format::kDigits, RowNumber{5}, 1, 3},
                      {0, 4, Format::kText, RowLabel{}},
                      {0, 11, Format::kText, RowText{1}, 3, 24},
                      Code(0, 37, 4, Format::kDecimal),
                      Code(0, 46, 7, Format::kDigits, 4),
                      Code(0, 52, 21, Format::kDigits, 4),
                      Code(0, 58, 23, Format::kDecimal)}};
}

// Page 4: the let or available properties in full, two a sub-page with the
// rest summed; the totals; the properties of the entities under attribution
// and those used in activities.
PageDecl RealEstatePage() {
  // Each let property takes 8 lines. The first holds the number, the label and text characters
  // from 3 (60 wide); the others hold columns at 27, 39, 51 and 67 under their captions. Day
  // counts, shares and codes are Code boxes and so stay off the remainder row, while the amounts
  // are summed into it.
  return BlockPage("4 ", "CAPITAL INMOBILIARIO", 4,
                   {L("RENDIMIENTOS DEL CAPITAL INMOBILIARIO"),
                    Rows{.query = {"B ", 2, "1"},
                         .gatherer = Gatherer::kPaged,
                         .shown_rows = 3,
                         .head = {"", "NUM TITULAR DESCRIPCION"},
                         .row_lines = {"", "    Dias/% propiedad/uso", "    Imputado/ret./ingresos",
                                       "    Int.+cons./apl./otros", "    Renta min./dif./red.",
                                       "    Red.irr./neto/%c./nat.", "    Pend./%usuf./gastos",
                                       "    Gastos deducibles"},
                         .row = {{0, 0, Format::kDigits, RowNumber{3}, 1, 3},
                                 {0, 4, Format::kText, RowLabel{}},
                                 {0, 11, Format::kText, RowText{1}, 3, 60},
                                 Code(1, 27, 3, Format::kDigits, 11),
                                 Code(1, 42, 4, Format::kDecimal),
                                 Code(1, 51, 5, Format::kDigits, 11),
                                 Code(1, 67, 7, Format::kDigits, 11),
                                 Col(2, 27, 1),
                                 Col(2, 39, 8),
                                 Col(2, 51, 9),
                                 Col(3, 27, 11),
                                 Col(3, 39, 12),
                                 Col(3, 51, 13),
                                 Col(4, 27, 14),
                                 Col(4, 39, 15),
                                 Col(4, 51, 16),
                                 Col(5, 27, 18),
                                 Col(5, 39, 19),
                                 Code(5, 54, 20, Format::kDecimal),
                                 Code(5, 67, 21, Format::kDigits, 11),
                                 Col(6, 27, 22),
                                 Code(6, 42, 23, Format::kDecimal),
                                 Col(6, 51, 24),
                                 Col(6, 67, 25),
                                 Col(7, 27, 26),
                                 Col(7, 39, 27),
                                 Col(7, 51, 28),
                                 Col(7, 67, 29)}},
                    Totals{{L(""), S("Imputacion de rentas inmobiliarias", 101),
                            S("Rendimientos netos reducidos de los arrendados", 103),
                            E("Suma de rentas inmobiliarias", "101+103")}},
                    PropertiesByUse("4", "ARRENDADOS A ENTIDADES EN ATRIBUCION DE RENTAS (USO 7)"),
                    PropertiesByUse("3", "AFECTOS A ACTIVIDADES ECONOMICAS (USOS 4, 5 Y 6)")});
}

// Where a listing's amounts stand: four to a line.
constexpr int kListColumns[] = {27, 39, 51, 67};

// A listing of a section's elements under `title`: per row its label and
// text, then the columns four to a line, each under its head (11
// characters).  One row sums every element; more rows run over sub-pages,
// the rest summed in a remainder row.
Rows Listing(page::BlockQuery query, std::string_view title,
             std::vector<std::pair<int, std::string_view>> columns) {
  // The heads start as a blank line and the title. One heading line for each row line is appended
  // below them as the columns are placed.
  Rows rows{.query = query, .head = {"", std::string(title)}, .row_lines = {}};
  // When RemainderRowBelow holds for the section, one extra row is shown for it. With a single row
  // the gatherer stays kOnePage and shown_rows stays 0, so the query's one row is shown.
  if (query.rows > 1) {
    rows.gatherer = Gatherer::kPaged;
    rows.shown_rows = query.rows + (page::RemainderRowBelow(query.section) ? 1 : 0);
  }
  rows.row = {{0, 0, Format::kText, RowLabel{}}, {0, 7, Format::kText, RowText{}, 1, 20}};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Column i goes on row line i / 4 at kListColumns[i % 4]. With 8 columns, the sixth (i = 5) is
    // on the second line at column 39.
    const int line = static_cast<int>(i / 4);
    const int col = kListColumns[i % 4];
    // Each new row line brings its own heading line, and the first one starts with "TITULAR
    // DESCRIPCION". Heads and row lines grow together, so head.back() is always the heading of the
    // current line.
    if (line >= static_cast<int>(rows.row_lines.size())) {
      rows.row_lines.emplace_back();
      rows.head.push_back(line == 0 ? "TITULAR DESCRIPCION" : "");
    }
    const std::string_view name = columns[i].second;
    std::string& head = rows.head.back();
    // Heads are right-aligned in an 11-character field. "GASTOS" at column 27 starts at 27 + 11 -
    // 6 = 32 and ends at column 37. A head longer than 11 characters starts to the left of its
    // column.
    head = Head(head, {{col + 11 - static_cast<int>(name.size()), name}});
    rows.row.push_back(Col(line, col, columns[i].first));
  }
  return rows;
}

// Two activities side by side: the first at column 27, the second 26 to
// its right; each a column of figures under its text and its holder.
constexpr int kSideColumn = 27;
constexpr int kSideStep = 26;

// `offset` counts from the first activity's column 27. In the tables here, amounts use offset 11
// and texts use 0.
RowBox Side(int line, int offset, page::RowSource source, Format format = Format::kAmount,
            int from = 1, int width = 0) {
  return RowBox{line, kSideColumn + offset, format, std::move(source), from, width};
}

// The module block's own figures of an activity: the units of a module
// (whole numbers without decimals), the index 1.30 and the mark of the
// cash-basis activities; the rest are block expressions.
page::Value ModuleFigure(const page::ReturnView& view, const page::Block& block,
                         const page::BlockRow* row, std::string_view name) {
  // "uK" reads column K of the row as units. A value that rounds to 0 cents is blank, a whole
  // number is shown without decimals and anything else with two, 10 wide either way. Example: 4
  // gives "         4" and 12.5 gives "     12.50".
  if (row != nullptr && name.size() == 2 && name[0] == 'u') {
    const double units = row->Col(name[1] - '0');
    if (Round2(units) == 0) return {true, "", 0};
    char buf[32];
    if (Round2(units) == RoundTo(units, 0))
      std::snprintf(buf, sizeof buf, "%10.0f", units);
    else
      std::snprintf(buf, sizeof buf, "%10.2f", Round2(units));
    return {true, buf, 0};
  }
  if (row != nullptr && name.size() == 2 && name[0] == 'n') {
    // Module k's name, from the table of yields by the activity's heading
    // (text characters 28-33).
    const std::size_t k = static_cast<std::size_t>(name[1] - '0');
    // Without a module_names lookup every name is blank. A module number past the names returned
    // is blank too.
    if (!view.module_names) return {true, "", 0};
    const std::vector<std::string> names = view.module_names(row->TextPart(28, 6));
    return {true, k >= 1 && k <= names.size() ? names[k - 1] : std::string(), 0};
  }
  if (row != nullptr && name == "indice 1,30") {
    // The index applies when the yield it would give is neither nothing
    // nor at least the modules' net yield.
    double net = 0;
    // net is the modules' yields less the two deductions. It is multiplied by the corrector,
    // small-size and seasonal indices and rounded, then multiplied by the new-activity index and
    // rounded again. Example: net 10000 with all four indices at 1 gives 10000. Against a modules'
    // net yield of 12000 the figure is 1.30; against 9000 it is 0.
    for (int c = tax::col::D4::kModuleYieldFirst; c <= tax::col::D4::kModuleYieldLast; ++c)
      net += row->Col(c);
    net -= row->Col(tax::col::D4::kFirstDeduction) + row->Col(tax::col::D4::kSecondDeduction);
    const double indexed =
        Round2(net * row->Col(tax::col::D4::kCorrectingIndex) *
               row->Col(tax::col::D4::kSmallSizeIndex) * row->Col(tax::col::D4::kSeasonalIndex));
    const double yield = Round2(indexed * row->Col(tax::col::D4::kNewActivityIndex));
    return {false, {}, yield != 0 && yield < row->Col(tax::col::D4::kModulesNetYield) ? 1.30 : 0.0};
  }
  // "cobros" marks an activity whose text character 60 is '+'.
  if (row != nullptr && name == "cobros")
    return {true, row->TextAt(60) == '+' ? "COBROS/PAG." : "", 0};
  return BlockExpression(view, block, row, name);
}

// F_VISMODUL: the activities in modules two a sub-page, side by side.
Rows ModulesRows() {
  // The block holds two activities a sub-page, side by side. Its lines are built up below: three
  // text lines, two for each of the seven modules, then one for each of the nine figures, 26 in
  // all.
  Rows rows{.query = {"D4", 2},
            .gatherer = Gatherer::kPaged,
            .shown_rows = 2,
            .head = {"", "ACTIVIDADES POR MODULOS"},
            .row_lines = {"Actividad", "Titular", "Epigrafe"},
            .row = {Side(0, 0, RowText{}, Format::kText, 1, 24),
                    Side(1, 0, page::RowLabel{}, Format::kText),
                    Side(2, 0, RowText{}, Format::kText, 28, 6),
                    Side(2, 10, page::RowComputed{"cobros"}, Format::kText)},
            .resolve = ModuleFigure,
            .cols_per_row = kSideStep};
  // These are string literals, so the names each RowComputed is given stay valid for the program's
  // life.
  static constexpr std::string_view kNames[] = {"n1", "n2", "n3", "n4", "n5", "n6", "n7"};
  static constexpr std::string_view kUnits[] = {"u1", "u2", "u3", "u4", "u5", "u6", "u7"};
  for (int k = 1; k <= 7; ++k) {
    // Each activity's own name of the module over its units and yield.
    rows.row_lines.push_back("Modulo " + std::to_string(k));
    // Row lines are numbered as they are appended, so `line` is the module's name line and line +
    // 1 is its units-and-yield line. Module k's yield is the k-th column counted from
    // kModuleYieldFirst.
    const int line = static_cast<int>(rows.row_lines.size()) - 1;
    rows.row.push_back(Side(line, 0, page::RowComputed{kNames[k - 1]}, Format::kText));
    rows.row_lines.emplace_back("  unidades / rendimiento");
    rows.row.push_back(Side(line + 1, 0, page::RowComputed{kUnits[k - 1]}, Format::kText));
    rows.row.push_back(Side(line + 1, 11, RowColumn{tax::col::D4::kModuleYieldFirst + k - 1}));
  }
  const struct {
    std::string_view caption;
    page::RowSource source;
    Format format;
  } figures[] = {
      {"Suma de rendimientos", page::RowComputed{"c11+c12+c13+c14+c15+c16+c17"}, Format::kAmount},
      {"Primera minoracion", RowColumn{tax::col::D4::kFirstDeduction}, Format::kAmount},
      {"Segunda minoracion", RowColumn{tax::col::D4::kSecondDeduction}, Format::kAmount},
      {"Rendimiento neto previo", page::RowComputed{"c11+c12+c13+c14+c15+c16+c17-c19-c20"},
       Format::kAmount},
      {"Indice corrector", RowColumn{tax::col::D4::kCorrectingIndex}, Format::kDecimal},
      {"Indice de pequena empresa", RowColumn{tax::col::D4::kSmallSizeIndex}, Format::kDecimal},
      {"Indice de temporada", RowColumn{tax::col::D4::kSeasonalIndex}, Format::kDecimal},
      {"Indice 1,30", page::RowComputed{"indice 1,30"}, Format::kDecimal},
      {"Indice de inicio de actividad", RowColumn{tax::col::D4::kNewActivityIndex},
       Format::kDecimal},
  };
  // Amounts stand 11 after the activity's column (38 for the first activity) and the decimal
  // indices 15 after it (42).
  for (const auto& f : figures) {
    rows.row_lines.emplace_back(f.caption);
    const int line = static_cast<int>(rows.row_lines.size()) - 1;
    rows.row.push_back(Side(line, f.format == Format::kAmount ? 11 : 15, f.source, f.format));
  }
  return rows;
}

// The agricultural activity's combined index (text characters 20-23) as
// its two lines show it.
page::Value AgriculturalFigure(const page::ReturnView& view, const page::Block& block,
                               const page::BlockRow* row, std::string_view name) {
  if (row != nullptr && (name == "indice 1" || name == "indice 2")) {
    // The index is read from four text characters, with a comma taken as the decimal point, and
    // rounded to cents. A 0 or unreadable text leaves both lines blank.
    std::string text = row->TextPart(20, 4);
    std::replace(text.begin(), text.end(), ',', '.');
    const double index = Round2(std::strtod(text.c_str(), nullptr));
    if (index == 0) return {true, "", 0};
    // Traced: an index of 1 gives 1.00 on both lines; 0.80 gives 1.00 and 0.80; 0.95 gives 0.95
    // and 1.00. Any other non-zero index, such as 0.76, gives 0.95 and 0.80.
    const double kept = name == "indice 1" ? 0.80 : 0.95;
    if (index == 1 || index == kept) return {true, "1.00", 0};
    return {true, name == "indice 1" ? "0.95" : "0.80", 0};
  }
  return BlockExpression(view, block, row, name);
}

// F_VISAGRIC: the agricultural activities two a sub-page, side by side.
Rows AgriculturalRows() {
  return Rows{
      .query = {"D5", 2},
      .gatherer = Gatherer::kPaged,
      .shown_rows = 2,
      .head = {"", "ACTIVIDADES AGRICOLAS"},
      .row_lines = {"Actividad", "Titular", "Ingresos de los grupos", "Reduccion general",
                    "Rendimiento previo", "Indice combinado", "", "Rendimiento neto"},
      .row = {Side(0, 0, RowText{}, Format::kText, 1, 24),
              Side(1, 0, page::RowLabel{}, Format::kText),
              Side(2, 11,
                   page::RowComputed{"c1+c2+c3+c4+c5+c6+c7+c8+c9+c10+c11+c12+c13+c14+c15+c16"}),
              Side(3, 11, RowColumn{tax::col::D5::kGeneralReduction}),
              Side(4, 11, RowColumn{tax::col::D5::kPreviousYield}),
              Side(5, 18, page::RowComputed{"indice 1"}, Format::kText),
              Side(6, 18, page::RowComputed{"indice 2"}, Format::kText),
              Side(7, 11, RowColumn{tax::col::D5::kNetYield})},
      .resolve = AgriculturalFigure,
      .cols_per_row = kSideStep};
}

// The mark of an element kept on a cash basis (text character `at` "+").
page::Value CashBasisMark(const page::BlockRow& row, int at) {
  // Shared by the blocks that read the mark from a fixed text position; AttributionFigure reads
  // character 37.
  return {true, row.TextAt(at) == '+' ? "COBROS/PAG." : "", 0};
}

page::Value AttributionFigure(const page::ReturnView& view, const page::Block& block,
                              const page::BlockRow* row, std::string_view name) {
  // Only "cobros" belongs to this block. The other names, such as "c31+c32+c33+c34" for the
  // reductions, are block expressions.
  if (row != nullptr && name == "cobros") return CashBasisMark(*row, 37);
  return BlockExpression(view, block, row, name);
}

// F_VISUATRI: the activity income the entities under attribution passed
// to the declarant, two entities a sub-page with the rest summed: the
// entity, its identity number, his share and the cash-basis mark; the
// income, the expenses, the reductions (provision and articles 32) and the
// net.  Their total in the base (slot 18) follows on the first sub-page.
Rows ActivityAttributionRows() {
  // Each entity takes two lines under three heading lines. Text characters 28-36 go to column 36
  // under "N.I.F.", and the participation is a Code box, so the remainder row leaves it blank.
  return Rows{
      .query = {"D6", 2, "A"},
      .gatherer = Gatherer::kPaged,
      .shown_rows = 3,
      .head = {"", "RENDIMIENTOS DE ACTIVIDADES ATRIBUIDOS POR ENTIDADES",
               Head("TITULAR ENTIDAD", {{36, "N.I.F."}, {48, "% PART."}}),
               Head("",
                    {{30, "INGRESOS"}, {44, "GASTOS"}, {51, "REDUCCIONES"}, {68, "RDTO. NETO"}})},
      .row_lines = {"", ""},
      .row = {{0, 0, Format::kText, RowLabel{}},
              {0, 7, Format::kText, RowText{}, 1, 27},
              {0, 36, Format::kText, RowText{}, 28, 9, false},
              Code(0, 48, tax::col::D6::kParticipation, Format::kDecimal),
              {0, 67, Format::kText, page::RowComputed{"cobros"}, 1, 0, false},
              Col(1, 27, tax::col::D6::kActivityGross),
              Col(1, 39, tax::col::D6::kActivityExpenses),
              {1, 51, Format::kAmount, page::RowComputed{"c31+c32+c33+c34"}},
              Col(1, 67, tax::col::D6::kActivityNet)},
      .resolve = AttributionFigure};
}

// The gain's dates: acquisition and transfer (element day counts), shown
// when the element has them; the remainder row has none.
page::Value GainFigure(const page::ReturnView& view, const page::Block& block,
                       const page::BlockRow* row, std::string_view name) {
  // When both day counts are 0, both dates are blank. Otherwise the chosen count goes through
  // ElementDayToDate, and an empty date shows as blank.
  if (row != nullptr && (name == "adquisicion" || name == "transmision")) {
    const double acquired = row->Col(tax::col::F3::kAcquisitionDate);
    const double transferred = row->Col(tax::col::F3::kTransferDate);
    if (acquired == 0 && transferred == 0) return {true, "", 0};
    const Date d = ElementDayToDate(name == "adquisicion" ? acquired : transferred);
    return {true, d.empty() ? std::string() : DbfDateText(d), 0};
  }
  return BlockExpression(view, block, row, name);
}

// F_VIS_F3: the transfers of the other kinds of asset (not shares, funds,
// or the kinds 8, 9 and D), two a sub-page with the rest summed: the
// owner, the asset and its kind, the acquisition and transfer dates; the
// transfer and acquisition values and the loss or gain; the transitional
// reduction, the reduced gain and the gain integrated in the base.
Rows OtherTransfersRows() {
  // Each transfer takes three lines. The first holds the label, text characters 1-20, text
  // character 31 at column 31 and both dates. The second holds the two values and the loss or
  // gain. The third holds the reduction, the reduced gain and the integrated gain.
  return Rows{
      .query = {"F3", 2, "4"},
      .gatherer = Gatherer::kPaged,
      .shown_rows = 3,
      .head = {"", "OTRAS TRANSMISIONES",
               Head("TITULAR DESCRIPCION", {{29, "TIPO"}, {38, "ADQUIRIDO"}, {54, "TRANSMITIDO"}}),
               Head("",
                    {{27, "TRANSMISION"}, {39, "ADQUISICION"}, {55, "PERDIDA"}, {70, "GANANCIA"}}),
               Head("", {{41, "REDUCCION"}, {54, "REDUCIDA"}, {69, "INTEGRADA"}})},
      .row_lines = {"", "", ""},
      .row = {{0, 0, Format::kText, RowLabel{}},
              {0, 7, Format::kText, RowText{}, 1, 20},
              {0, 31, Format::kText, RowText{}, 31, 1, false},
              {0, 38, Format::kDate, page::RowComputed{"adquisicion"}, 1, 0, false},
              {0, 54, Format::kDate, page::RowComputed{"transmision"}, 1, 0, false},
              Col(1, 27, tax::col::F3::kTransferValue),
              Col(1, 39, tax::col::F3::kAcquisitionValue),
              Col(1, 51, tax::col::F3::kLoss),
              Col(1, 67, tax::col::F3::kGain),
              Col(2, 39, tax::col::F3::kTransitionalReduction),
              Col(2, 51, tax::col::F3::kGainReduced),
              Col(2, 67, tax::col::F3::kGainIntegrated)},
      .resolve = GainFigure};
}

// The gains integrated in the base by declarant (every transfer of his
// with a gain integrated), with their withholdings.
Rows GainsByDeclarantRows() {
  // Gathers one row per declarant, one line each (the default row_lines). With no shown_rows, the
  // query's 3 rows are shown.
  return Rows{.query = {"F3", 3, "4"},
              .gatherer = Gatherer::kPerDeclarant,
              .head = {"", "GANANCIAS INTEGRADAS POR DECLARANTE",
                       Head("TITULAR", {{42, "GANANCIA"}, {53, "INTEGRADA"}, {67, "RETENCIONES"}})},
              .row = {{0, 0, Format::kText, RowLabel{}},
                      Col(0, 39, tax::col::F3::kGain),
                      Col(0, 51, tax::col::F3::kGainIntegrated),
                      Col(0, 67, tax::col::F3::kWithholdings)}};
}

// Pages 5-11: the elements of the activities, attributions, imputations
// and gains sections, with the return's figures of each.
std::vector<PageDecl> ElementPages() {
  std::vector<PageDecl> pages;
  // The direct-estimation listing has eight columns, so each of its 3 rows takes two lines of
  // four, run over sub-pages. Its two Totals blocks sit on either side of the attribution table.
  pages.push_back(BlockPage(
      "5 ", "ACTIVIDADES EN ESTIMACION DIRECTA", 5,
      {L("ACTIVIDADES ECONOMICAS EN ESTIMACION DIRECTA"),
       Listing({"D", 3, "D1D2"}, "ACTIVIDADES (NORMAL Y SIMPLIFICADA)",
               {{17, "GASTOS"},
                {21, "PROVISION"},
                {23, "RED.RDTO."},
                {24, "RED.S/PROV."},
                {26, "RED.IRREG."},
                {29, "OTRAS RED."},
                {30, "RDTO.NETO"},
                {31, "INGRESOS"}}),
       Totals{{L(""), S("Rendimiento neto de las actividades", 15)}}, ActivityAttributionRows(),
       Totals{{S("Rendimientos de actividades atribuidos", 18)}}}));
  // A one-row listing of the D4 elements, with only its RED.RDTO. column, stands above the modules
  // table; its single row sums every activity.
  pages.push_back(BlockPage("6 ", "ACTIVIDADES EN ESTIMACION OBJETIVA", 6,
                            {L("ACTIVIDADES EN ESTIMACION OBJETIVA (MODULOS)"),
                             Listing({"D4", 1}, "ACTIVIDADES", {{24, "RED.RDTO."}}), ModulesRows(),
                             Totals{{L(""), S("Rendimiento neto de las actividades", 20)}}}));
  pages.push_back(
      BlockPage("7 ", "ACTIVIDADES AGRICOLAS Y GANADERAS", 7,
                {L("ACTIVIDADES AGRICOLAS, GANADERAS Y FORESTALES"),
                 Listing({"D5", 1}, "ACTIVIDADES", {{31, "RED.RDTO."}}), AgriculturalRows(),
                 Totals{{L(""), S("Ingresos integros", 21), S("Rendimiento neto", 22)}}}));
  pages.push_back(BlockPage(
      "8 ", "REGIMEN DE ATRIBUCION DE RENTAS", 8,
      {L("ENTIDADES EN REGIMEN DE ATRIBUCION DE RENTAS"),
       Listing({"D6", 2}, "ENTIDADES",
               {{5, "CAP.MOBIL."},
                {11, "CAP.INMOB."},
                {15, "ACTIVIDAD."},
                {18, "GANANCIA"},
                {27, "RETENCION."},
                {28, "PAGOS FRAC."}}),
       Listing({"E2", 2}, "RENTAS IMPUTADAS POR ENTIDADES", {{1, "RENTA"}, {9, "IMPUESTO"}}),
       Totals{{L(""), S("Rendimientos del capital mobiliario (base general)", 16),
               S("Rendimientos del capital mobiliario (base del ahorro)", 161),
               S("Otras rentas atribuidas a la base del ahorro", 183),
               S("Rendimientos del capital inmobiliario", 17),
               S("Rendimientos de actividades economicas", 18),
               S("Pagos a cuenta de las entidades", 160),
               S("Rentas atribuidas por otras entidades", 23),
               S("Retenciones de las rentas atribuidas", 85)}}}));
  // Each pair is a section column and its head. These lists serve several listings on pages 9 and
  // 10.
  const std::vector<std::pair<int, std::string_view>> imputed = {
      {1, "RENTA"}, {2, "A DEDUCIR"}, {3, "IMPUTADA"}};
  const std::vector<std::pair<int, std::string_view>> transfer = {
      {1, "TRANSMISION"}, {3, "ADQUISICION"}, {4, "PERDIDA"}, {6, "GANANCIA"}};
  pages.push_back(BlockPage(
      "9 ", "IMPUTACIONES DE RENTAS", 9,
      {L("IMPUTACIONES DE RENTAS"), Listing({"E3", 2}, "RENTAS IMPUTADAS POR DIFERENCIA", imputed),
       Listing({"E4", 2}, "CESION DE DERECHOS DE IMAGEN",
               {{1, "IMPUTADA"}, {2, "DEDUCCION"}, {3, "ING.CUENTA"}}),
       Listing({"E5", 2}, "RENTAS IMPUTADAS. MINIMO DEL 15 %", imputed),
       Totals{{L(""), S("Transparencia fiscal internacional", 120), S("Derechos de imagen", 111),
               S("Cuota satisfecha en el extranjero", 112), S("Pagos a cuenta", 113),
               S("Instituciones en paraisos fiscales", 114)}},
       Listing({"F3", 2, "7"}, "TRANSMISIONES CON VALOR REDUCIDO ANTERIOR",
               {{1, "TRANSMISION"}, {3, "ADQUISICION"}, {30, "VALOR RED."}, {15, "INTEGRADA"}}),
       Listing({"F3", 3, "5"}, "TRANSMISIONES DE TIPO 8", transfer),
       Listing({"F2", 3}, "GANANCIAS SIN TRANSMISION",
               {{12, "IMPORTE"}, {13, "VALORACION"}, {15, "NETO"}, {24, "GANANCIA"}})}));
  const std::vector<std::pair<int, std::string_view>> balances = {
      {2, "GAN.AHORRO"}, {4, "PERDIDAS"}, {5, "INTEGRADAS"}, {15, "SALDO 15"}, {25, "SALDO 25"}};
  pages.push_back(BlockPage(
      "10", "GANANCIAS Y PERDIDAS PATRIMONIALES", 10,
      {L("GANANCIAS Y PERDIDAS PATRIMONIALES"),
       Listing({"F3", 3, "3"}, "TRANSMISIONES DE TIPO 0", transfer),
       Listing({"F3", 3, "8"}, "TRANSMISIONES DE TIPO D", transfer), OtherTransfersRows(),
       GainsByDeclarantRows(), Listing({"F4", 3, "3"}, "SALDOS: GANANCIAS DEL AHORRO", balances),
       Listing({"F4", 3, "4"}, "SALDOS: PERDIDAS DEL AHORRO", balances),
       Totals{{L(""), S("Ganancias de la base general sin transmision", 91),
               S("Ganancias de la base general con transmision", 92),
               S("Otras ganancias de la base general", 182), S("Perdidas de la base general", 94),
               S("Ganancias de la base del ahorro", 93),
               S("Perdidas de la base del ahorro", 95)}}}));
  // Page 11 repeats the gain slots of page 10 and adds the two net balances, slots 27 and 35.
  pages.push_back(BlockPage(
      "11", "SALDOS DE GANANCIAS Y PERDIDAS", 11,
      {L("SALDOS NETOS DE GANANCIAS Y PERDIDAS"),
       Listing({"DC", 2, "1"}, "RENTAS DEL EXTRANJERO",
               {{1, "REND.AHORRO"}, {2, "IMPUESTO"}, {3, "REND.GENER."}, {4, "IMPUESTO"}}),
       Listing({"F4", 3, "5"}, "GANANCIAS DE LA BASE GENERAL DE ANOS ANTERIORES",
               {{7, "GANANCIAS"}}),
       Listing({"F5", 1}, "OTRAS GANANCIAS Y PERDIDAS",
               {{1, "IMPORTE 1"}, {2, "IMPORTE 2"}, {3, "IMPORTE 3"}, {4, "IMPORTE 4"}}),
       Totals{{L(""), S("Ganancias de la base general", 91),
               S("Ganancias por transmision de la base general", 92),
               S("Otras ganancias de la base general", 182), S("Perdidas de la base general", 94),
               S("Saldo neto de la base general", 27), S("Ganancias de la base del ahorro", 93),
               S("Perdidas de la base del ahorro", 95),
               S("Saldo neto de la base del ahorro", 35)}}}));
  return pages;
}

// A deduction shown with its base (recovered from the deduction and its
// rate, the section's column as the candidate) and its state and regional
// halves.
struct DeductionLine {
  std::string_view caption;
  int slot;
  // The deduction's rate, used to work back from the deduction to its base.
  double rate;
  std::string_view candidate;  // block expression of the base entered
};

// A name is split into a word before the colon and a slot after it. Names without a colon, or any
// name when there is no liquidation, give an empty value.
page::Value DeductionFigure(const page::ReturnView& view, const page::Block& block,
                            const std::vector<DeductionLine>& lines, std::string_view name) {
  // "base:N", "state:N", "region:N": the figures of the line of slot N.
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos || view.liq == nullptr) return {};
  const int slot = std::atoi(std::string(name.substr(colon + 1)).c_str());
  const double deduction = view.liq->A_LIQUI[slot];
  const std::string_view what = name.substr(0, colon);
  // The state half is half the deduction, rounded. The regional half is the rest, so the two
  // always add up to the deduction: 300 gives 150 and 150.
  if (what == "state") return {false, {}, MulRound2(deduction, 0.50)};
  if (what == "region") return {false, {}, Round2(deduction - MulRound2(deduction, 0.50))};
  // The base is worked out only for a slot listed in this table with a non-zero deduction. The
  // candidate is a block expression over the section's rows with no current row; an empty
  // candidate evaluates to 0.
  for (const DeductionLine& l : lines)
    if (l.slot == slot && deduction != 0) {
      const double candidate = BlockExpression(view, block, nullptr, l.candidate).number;
      return {false, {}, page::BaseOfDeduction(candidate, deduction, l.rate)};
    }
  return {};
}

// A name built while the pages are declared, kept for the program's life
// (a page's Computed source only views its name).
std::string_view Interned(std::string name) {
  // std::set keeps its elements in place as others are inserted, so a returned view stays valid.
  // Inserting a name already held returns the stored copy.
  static std::set<std::string> names;
  return *names.insert(std::move(name)).first;
}

Rows DeductionRows(std::string_view section, std::string_view title,
                   std::vector<DeductionLine> lines) {
  // One row of the section, taking no text lines. Each deduction is a totals line with its slot at
  // column 67 and its base, state half and regional half at 27, 39 and 51.
  Rows rows{
      .query = {section, 1},
      .head = {Head(title, {{33, "BASE"}, {42, "ESTATAL"}, {50, "AUTONOMICA"}, {73, "TOTAL"}})},
      .row_lines = {}};
  for (const DeductionLine& l : lines) {
    static constexpr std::string_view kWhat[] = {"base:", "state:", "region:"};
    Line line = S(l.caption, l.slot);
    for (int k = 0; k < 3; ++k)
      line.more.push_back(
          Box{.col = kListColumns[k],
              .source = Computed{Interned(std::string(kWhat[k]) + std::to_string(l.slot))}});
    rows.totals.push_back(std::move(line));
  }
  // `lines` is copied into the resolver, which lives on in the page declaration after this call.
  // Names with a colon are the deduction figures; every other name is a slot expression, so "s"
  // and "c" terms give nothing in these blocks.
  rows.resolve = [lines](const page::ReturnView& view, const page::Block& block,
                         const page::BlockRow*, std::string_view name) {
    const page::Value v = DeductionFigure(view, block, lines, name);
    return name.find(':') != std::string_view::npos ? v : SlotExpression(view, name);
  };
  return rows;
}

// Page 18: the dwelling and rent deductions of section OD.
PageDecl DwellingDeductionsPage() {
  return BlockPage(
      "18", "DEDUCCIONES POR VIVIENDA Y OTRAS", 18,
      {L("DEDUCCIONES DEL APARTADO OD"),
       DeductionRows("OD", "",
                     {{"Vivienda habitual (regimen transitorio)", 122, 0.15, "s2+s3+s4"},
                      {"Cuenta vivienda", 124, 0.15, ""},
                      {"Obras de adecuacion", 59, 0.15, ""},
                      {"Vivienda de personas con discapacidad", 135, 0.20, "s1"},
                      {"Alquiler de vivienda habitual", 60, 0.20, "s6"},
                      {"Alquiler de vivienda (anterior)", 48, 0.1005, "s6"}})});
}

// Page 19: donations and the other deductions of sections M5 and OD.
PageDecl OtherDeductionsPage() {
  return BlockPage("19", "DEDUCCIONES DE LOS APARTADOS M5 Y OD", 19,
                   {L("DEDUCCIONES DE LOS APARTADOS M5 Y OD"),
                    DeductionRows("OD", "",
                                  {{"Patrimonio historico", 115, 0.10, "s9"},
                                   {"Ceuta y Melilla", 49, 0.20, ""},
                                   {"Empresas de nueva creacion", 62, 0.15, "s5"}}),
                    Totals{{S("Donativos", 67), S("Donativos a fundaciones", 68),
                            S("Deducciones al tipo medio (DC)", 72), S("Otras deducciones", 61),
                            S("Deduccion de la mitad estatal", 116)}}});
}

// Page 21: the regional deductions entered (section DA) and applied.
PageDecl RegionalDeductionsPage() {
  return BlockPage("21", "DEDUCCIONES AUTONOMICAS", 21,
                   {L("DEDUCCIONES AUTONOMICAS"),
                    Listing({"DA", 1}, "DEDUCCIONES DEL APARTADO DA",
                            {{27, "DEDUCCION"}, {29, "ARRENDADOR"}, {30, "ALQUILERES"}}),
                    Totals{{L(""), S("Deducciones autonomicas", 89),
                            S("Deducciones autonomicas (apartado DA)", 90)}}});
}

// A row text (60 characters) with the person a contributor pays for, as
// the J1 text keeps him: characters 46-55.
std::string ContributionsText(const tax::FamilySnapshot& family, char digit, tax::Variant variant) {
  // Sixty blanks. Only the disabled and protected-wealth tables put the person at index 45, which
  // is character 46 counted from 1.
  std::string text(60, ' ');
  if (variant != tax::Variant::kDisabled && variant != tax::Variant::kProtectedWealth) return text;
  const std::string_view who = tax::ContributionsPerson(family, digit - '0', variant);
  text.replace(45, who.size(), who);
  return text;
}

// Columns of a person's row in the tables of a reduction: his contribution
// of each kind (1-4), the total he was given (5), the excess of each kind
// left unreduced (6-9).
constexpr int kGivenColumn = 5;
constexpr int kExcessColumn = 6;

// The (at most two) persons who contributed to `variant`, one row each, as
// the reduction was shared between them.
page::RowMaker ContributorsOf(tax::Variant variant) {
  // The rows are built from the liquidation rather than gathered. Without a liquidation or a
  // family, the block and so the table stay empty.
  return [variant](const page::ReturnView& view) {
    page::Block block;
    if (view.liq == nullptr || view.family == nullptr) return block;
    const tax::Liquidation& liq = *view.liq;
    const tax::ApportionPersons persons = tax::PersonsOf(liq, variant);
    const tax::Provision given = tax::Apportion(liq, variant);
    const std::string gathered = page::ReviewDeclarants(view);
    // Person n is the n-th digit of the return's declarant string.
    const std::string digits = view.joint ? view.family->MenuVal() : gathered;
    const int who[2] = {persons.first, persons.second};
    // Holds at most two persons. A zero first person ends the loop, so a lone contributor always
    // fills the first row.
    for (int i = 0; i < 2 && who[i] != 0; ++i) {
      page::BlockRow& row = block.rows[static_cast<std::size_t>(i)];
      row.code = "J1";
      row.label = page::PersonLabel(who[i], gathered, page::Labels::kReview);
      // Person numbers count from 1. A number past the end of the digits string gives a blank
      // digit.
      const std::size_t at = static_cast<std::size_t>(who[i] - 1);
      row.text = ContributionsText(*view.family, at < digits.size() ? digits[at] : ' ', variant);
      double total = 0;
      // For kind k (counted from 0), the contribution goes to column k + 1 and the excess to
      // column 6 + k. The row's reduced amount comes from the kind's first entry of the
      // apportionment for the first row and from its second entry for the second row.
      for (int k = 0; k < tax::KindCount(variant); ++k) {
        const tax::ApportionKind& kind = tax::KindOf(variant, k);
        const double contribution = tax::Contribution(liq, variant, k, who[i]);
        const double reduced = given[i == 0 ? kind.first_entry : kind.second_entry];
        row.col[static_cast<std::size_t>(k)] = contribution;
        // The excess is what the person paid beyond what was reduced, never below 0. Paying 8000
        // with 5000 reduced leaves 3000; paying 2000 with 2500 reduced leaves 0.
        row.col[static_cast<std::size_t>(kExcessColumn - 1 + k)] =
            std::max(Round2(contribution - reduced), 0.0);
        total += reduced;
      }
      // Column 5 holds the sum of the reduced amounts over every kind, rounded to cents.
      row.col[kGivenColumn - 1] = Round2(total);
      // `taken` counts the rows built, one or two.
      ++block.taken;
    }
    return block;
  };
}

// F_VIS_J: the table of one reduction by person: his contributions of each
// kind (under `kinds`), what he was given of the applied slot, and what
// was left unreduced.  The plans of disabled persons name the person.
struct ReductionTable {
  tax::Variant variant;
  std::string_view title;
  std::vector<std::string_view> kinds;  // heads of the kinds' columns, in order
  std::string_view applied;             // the slot applied, as a block expression
  int flag;                             // A_APARTADO entry the table needs
  bool names_disabled = false;          // J1 text characters 46-55
};

Rows ReductionRows(const ReductionTable& t) {
  // Kind heads are right-aligned in 11 characters over kListColumns, which has four entries, so a
  // table can hold at most four kinds; the tables here use four or two.
  std::vector<std::pair<int, std::string_view>> heads;
  for (std::size_t k = 0; k < t.kinds.size(); ++k)
    heads.push_back({kListColumns[k] + 11 - static_cast<int>(t.kinds[k].size()), t.kinds[k]});
  // The query names no section and two rows; make_rows supplies the rows instead. The whole table
  // stays blank while the A_APARTADO entry `flag` is 0.
  Rows rows{.query = {"", 2},
            .head = {"", std::string(t.title), Head("", heads)},
            .row_lines = {"        Aportaciones"},
            .row = {{0, 0, Format::kText, RowLabel{}}},
            .make_rows = ContributorsOf(t.variant),
            .only_when = Slot{Vector::kApartado, t.flag}};
  for (std::size_t k = 0; k < t.kinds.size(); ++k)
    rows.row.push_back(Col(0, kListColumns[k], static_cast<int>(k) + 1));
  if (t.names_disabled) {
    rows.row_lines.push_back("        N.I.F. discapacitado");
    rows.row.push_back({1, 39, Format::kText, RowText{}, 46, 10});
  }
  int line = static_cast<int>(rows.row_lines.size());
  rows.row_lines.push_back("        Reducido y reduccion aplicada");
  rows.row.push_back(Col(line, 51, kGivenColumn));
  // The applied slot, such as "30", is a bare slot number, so BlockExpression reads it from the
  // liquidation.
  rows.row.push_back({line, 67, Format::kAmount, page::RowComputed{t.applied}});
  line = static_cast<int>(rows.row_lines.size());
  rows.row_lines.push_back("        Exceso no reducido");
  for (std::size_t k = 0; k < t.kinds.size(); ++k)
    rows.row.push_back(Col(line, kListColumns[k], kExcessColumn + static_cast<int>(k)));
  return rows;
}

// Page 13: the reductions of the bases, then who contributed to each
// welfare reduction and how much of it was his.
PageDecl ReductionsPage() {
  // Every table waits on the contributions' own flag: the disabled plans,
  // protected wealth and sportsmen's funds are J1 contributions too, and
  // have nothing to do with whether compensatory pensions (J2) were paid.
  constexpr int kPlans = tax::kSecPlans;
  // Page 13 is not flagged. Its slot lines come first, then the four tables and the spouse's
  // total, all of which wait on the same flag.
  return BlockPage(
      "13", "REDUCCIONES Y BASES LIQUIDABLES", 0,
      {L("REDUCCIONES DE LA BASE IMPONIBLE"),
       S("Base imponible general", 28),
       S("Reduccion por tributacion conjunta", 29),
       S("Aportaciones a sistemas de prevision social", 30),
       S("Aportaciones a sistemas del conyuge", 148),
       S("Aportaciones a sistemas de personas con discapacidad", 31),
       S("Aportaciones a patrimonios protegidos", 165),
       S("Pensiones compensatorias y anualidades", 169),
       S("Mutualidad de deportistas profesionales", 149),
       S("BASE LIQUIDABLE GENERAL", 33),
       S("Bases liquidables negativas de anos anteriores", 150),
       L(""),
       S("Base imponible del ahorro", 37),
       S("Reduccion por tributacion conjunta", 38),
       S("Pensiones compensatorias aplicadas al ahorro", 170),
       S("BASE LIQUIDABLE DEL AHORRO", 39),
       ReductionRows({tax::Variant::kGeneral,
                      "APORTACIONES A SISTEMAS DE PREVISION SOCIAL",
                      {"EXCESOS ANT", "EXC.DEPEND.", "PLANES", "DEPENDENCIA"},
                      "30",
                      kPlans}),
       Totals{{S("Aportaciones a sistemas del conyuge", 148)}, Slot{Vector::kApartado, kPlans}},
       ReductionRows({tax::Variant::kDisabled,
                      "APORTACIONES A SISTEMAS DE PERSONAS CON DISCAPACIDAD",
                      {"EXCESOS ANT", "EXC.PARIEN.", "PROPIAS", "PARIENTES"},
                      "31",
                      kPlans,
                      true}),
       ReductionRows({tax::Variant::kProtectedWealth,
                      "APORTACIONES A PATRIMONIOS PROTEGIDOS",
                      {"EXCESOS ANT", "APORTACION"},
                      "165",
                      kPlans}),
       ReductionRows({tax::Variant::kSportsmen,
                      "MUTUALIDAD DE DEPORTISTAS PROFESIONALES",
                      {"EXCESOS ANT", "APORTACION"},
                      "149",
                      kPlans})});
}

// Pages are pushed in the order 1, 3, 4, 5-11, 12, 13, 14, 15, 16, 18, 19, 20, 21, L1, L2, L3, and
// FindIncomePage searches them in this order.
std::vector<PageDecl> BuildPages() {
  std::vector<PageDecl> pages;
  pages.push_back(IdentificationPage());
  pages.push_back(WorkAndCapitalPage());
  pages.push_back(RealEstatePage());
  for (PageDecl& p : ElementPages()) pages.push_back(std::move(p));
  // Page 12 has no blocks. Its values are Slot sources, and the page's resolver would answer only
  // slot expressions.
  pages.push_back(LinePage("12", "INTEGRACION Y COMPENSACION DE RENTAS", 0,
                           {L("BASE IMPONIBLE GENERAL"),
                            S("Rendimientos del capital mobiliario del ahorro", 11),
                            S("Rentas atribuidas del capital mobiliario del ahorro", 161),
                            S("Otras rentas atribuidas del ahorro", 183),
                            S("Saldo neto de ganancias y perdidas de la base general", 27),
                            S("Saldos negativos de anos anteriores aplicados", 197),
                            S("Rendimientos e imputaciones de la base general", 25),
                            S("Compensacion del saldo negativo con rendimientos", 199),
                            S("Saldos negativos anteriores aplicados a rendimientos", 198),
                            S("BASE IMPONIBLE GENERAL", 28),
                            L(""),
                            L("BASE IMPONIBLE DEL AHORRO"),
                            S("Saldo neto de ganancias y perdidas del ahorro", 35),
                            S("Saldo negativo de rendimientos compensado con ganancias", 184),
                            S("Saldos de 2013 aplicados a ganancias", 147),
                            S("Saldos de 2014 aplicados a ganancias", 187),
                            S("Saldos de 2015 aplicados a ganancias", 195),
                            S("Saldos de 2016 aplicados a ganancias", 223),
                            S("Otros saldos aplicados a ganancias", 189),
                            S("Saldos de rendimientos aplicados", 193),
                            S("Saldos de 2016 de rendimientos aplicados", 225),
                            S("Saldo negativo de ganancias compensado con rendimientos", 192),
                            S("Saldos de 2013 aplicados a rendimientos", 174),
                            S("Saldos de 2014 aplicados a rendimientos", 188),
                            S("Saldos de 2015 aplicados a rendimientos", 194),
                            S("Saldos de 2016 aplicados a rendimientos", 226),
                            S("Otros saldos aplicados a rendimientos", 190),
                            S("Saldos anteriores de ganancias aplicados a rendimientos", 196),
                            S("Saldos de rendimientos de 2016 aplicados", 224),
                            S("BASE IMPONIBLE DEL AHORRO", 37),
                            L(""),
                            L("GANANCIAS Y PERDIDAS"),
                            S("Ganancias de la base general sin transmision", 91),
                            S("Ganancias de la base general con transmision", 92),
                            S("Otras ganancias generales", 182),
                            S("Perdidas de la base general", 94),
                            S("Ganancias de la base del ahorro", 93),
                            S("Perdidas de la base del ahorro", 95),
                            S("Reduccion por tributacion conjunta", 42)}));
  pages.push_back(ReductionsPage());
  pages.push_back(LinePage(
      "14", "MINIMO PERSONAL Y FAMILIAR", 0,
      {L("MINIMO PERSONAL Y FAMILIAR"), S("Minimo del contribuyente (estatal)", 40),
       S("Minimo del contribuyente (autonomico)", 43), S("Minimo por descendientes", 41),
       S("Minimo por descendientes (autonomico)", 176), S("Minimo por ascendientes", 44),
       S("Minimo por ascendientes (autonomico)", 201), S("Minimo por discapacidad", 45),
       S("Minimo por discapacidad (autonomico)", 202), L(""),
       S("Minimo aplicado a la base general (estatal)", 118),
       S("Minimo aplicado a la base general (autonomico)", 177),
       S("Minimo aplicado a la base del ahorro (estatal)", 119),
       S("Minimo aplicado a la base del ahorro (autonomico)", 178),
       S("Rentas exentas con progresividad", 105), S("Anualidades por alimentos a hijos", 24)}));
  pages.push_back(LinePage("15", "CUOTAS INTEGRAS Y DEDUCCIONES", 0,
                           {L("CUOTAS INTEGRAS"),
                            S("Cuota estatal de las anualidades", 51),
                            S("Cuota estatal de la base general", 53),
                            S("Cuota autonomica de las anualidades", 52),
                            S("Cuota autonomica de la base general", 54),
                            S("Cuota estatal del minimo", 26),
                            S("Cuota autonomica del minimo", 36),
                            S("Cuota estatal de la base del ahorro", 55),
                            S("Cuota autonomica de la base del ahorro", 56),
                            S("Minimo estatal del ahorro", 179),
                            S("Minimo autonomico del ahorro", 180),
                            S("Base liquidable del ahorro", 39),
                            L(""),
                            L("DEDUCCIONES"),
                            S("Vivienda habitual (regimen transitorio)", 122),
                            S("Vivienda habitual: cuenta vivienda", 124),
                            S("Vivienda habitual: obras", 59),
                            S("Vivienda habitual: discapacidad", 135),
                            S("Alquiler de vivienda", 60),
                            S("Empresas de nueva creacion", 62),
                            S("Donativos", 67),
                            S("Donativos a fundaciones", 68),
                            S("Patrimonio historico", 115),
                            S("Ceuta y Melilla", 49),
                            S("Actividades economicas", 63),
                            S("Incentivos a la inversion", 64),
                            S("Deducciones del apartado M4", 158),
                            S("Deduccion de la mitad estatal", 116),
                            S("Deduccion de la mitad autonomica", 117),
                            S("Deducciones al tipo medio (DC)", 72),
                            S("Alquiler de vivienda habitual (anterior)", 48),
                            S("Deducciones autonomicas", 89),
                            S("Deducciones autonomicas (DA)", 90),
                            S("CUOTA LIQUIDA ESTATAL", 134),
                            S("CUOTA LIQUIDA AUTONOMICA", 133),
                            S("Incremento estatal por perdida de derechos", 136),
                            S("Incremento autonomico por perdida de derechos", 137),
                            S("Ajuste de la cuota (DC)", 76),
                            S("Ajuste de la cuota autonomica (DC)", 77),
                            S("Otros incrementos estatales", 138),
                            S("Otros incrementos autonomicos", 139),
                            S("Doble imposicion internacional", 75),
                            S("Doble imposicion (transparencia)", 140),
                            S("Cuota satisfecha en el extranjero", 112),
                            S("Deduccion de dividendos del capital mobiliario", 168),
                            S("CUOTA DIFERENCIAL", 78)}));
  pages.push_back(LinePage(
      "16", "RETENCIONES Y RESULTADO", 0,
      Join({L("RETENCIONES Y PAGOS A CUENTA"), S("Cuota diferencial", 78),
            S("Retenciones del trabajo", 79), S("Retenciones del capital mobiliario", 80),
            S("Retenciones del capital inmobiliario", 81),
            S("Pagos fraccionados de actividades", 82),
            S("Pagos a cuenta de entidades en atribucion", 160),
            S("Retenciones de rentas atribuidas", 85), S("Pagos a cuenta de imputaciones", 113),
            S("Retenciones de ganancias patrimoniales", 84), S("Retenciones de actividades", 83)},
           ResultLines(),
           {S("Cuota liquida autonomica", 133), S("Ajuste de la cuota (DC)", 76),
            S("Ajuste de la cuota autonomica (DC)", 77), S("Otros incrementos estatales", 138),
            S("Otros incrementos autonomicos", 139), S("Deducciones pendientes", 70),
            S("Doble imposicion internacional", 75), S("Doble imposicion (transparencia)", 140),
            S("CUOTA RESULTANTE", 142)})));
  pages.push_back(DwellingDeductionsPage());
  pages.push_back(OtherDeductionsPage());
  pages.push_back(LinePage(
      "20", "APLICACION DE LAS DEDUCCIONES M4 Y M5", 20,
      {L("APLICACION DE LAS DEDUCCIONES M4 Y M5"), S("Deducciones del apartado M4", 158),
       S("Deducciones de actividades economicas", 63), S("Incentivos a la inversion", 64)}));
  pages.push_back(RegionalDeductionsPage());
  // The E lines combine slots: "27>0" shows slot 27 only when it is positive, "33-150" is slot 33
  // less slot 150, and "11+161+183>0" keeps the sum only when it is positive.
  pages.push_back(LinePage("L1", "LIQUIDACION RESUMIDA: BASES", 0,
                           {L("LIQUIDACION RESUMIDA: BASES"),
                            S("Retribuciones dinerarias", 1),
                            S("Retribuciones en especie", 2),
                            S("Contribuciones empresariales", 3),
                            S("Seguros de dependencia", 167),
                            S("Rendimientos tras la dependencia", 166),
                            S("Reducciones", 4),
                            S("Gastos deducibles", 5),
                            E("Otros gastos e incrementos", "153+7+156+157+47"),
                            S("Rendimiento neto del trabajo", 6),
                            S("Capital mobiliario del ahorro: ingresos", 10),
                            E("Capital mobiliario del ahorro: gastos", "10-11"),
                            S("Capital mobiliario del ahorro: neto", 11),
                            S("Capital mobiliario general: ingresos", 12),
                            E("Capital mobiliario general: gastos", "12-13"),
                            S("Capital mobiliario general: neto", 13),
                            S("Imputacion de rentas inmobiliarias", 101),
                            S("Arrendamientos: ingresos", 102),
                            E("Arrendamientos: gastos y reducciones", "102-103"),
                            S("Arrendamientos: neto", 103),
                            S("Estimacion directa", 15),
                            S("Estimacion objetiva", 20),
                            S("Agricolas: ingresos", 21),
                            S("Agricolas: neto", 22),
                            S("Atribucion: capital mobiliario", 16),
                            S("Atribucion: capital mobiliario del ahorro", 161),
                            S("Atribucion: inmobiliario", 17),
                            S("Atribucion: actividades", 18),
                            S("Rentas atribuidas", 23),
                            S("Transparencia fiscal internacional", 120),
                            S("Derechos de imagen", 111),
                            S("Instituciones en paraisos fiscales", 114),
                            S("Reduccion por tributacion conjunta", 42),
                            S("Sistemas de prevision social", 30),
                            S("Sistemas del conyuge", 148),
                            S("Personas con discapacidad", 31),
                            S("Patrimonios protegidos", 165),
                            S("Pensiones compensatorias", 32),
                            S("Mutualidad de deportistas", 149),
                            E("Suma de reducciones", "42+30+148+31+165+32+149"),
                            E("Saldo de ganancias de la base general", "27>0"),
                            S("Saldos negativos aplicados", 197),
                            S("Rendimientos de la base general", 25),
                            E("Compensaciones", "199+198"),
                            S("BASE IMPONIBLE GENERAL", 28),
                            E("Reducciones aplicadas", "29+30+148+31+165+169+149"),
                            S("BASE LIQUIDABLE GENERAL", 33),
                            S("Bases negativas anteriores", 150),
                            E("BASE LIQUIDABLE GENERAL SOMETIDA", "33-150"),
                            S("Saldo de ganancias del ahorro", 35),
                            E("Saldos anteriores aplicados", "184+147+187+189"),
                            E("Rendimientos del ahorro", "11+161+183>0"),
                            E("Compensaciones del ahorro", "192+174+188+190"),
                            S("BASE IMPONIBLE DEL AHORRO", 37),
                            E("Reducciones del ahorro", "38+170"),
                            S("BASE LIQUIDABLE DEL AHORRO", 39)}));
  // "Tipo medio estatal" is the only line of these pages read from the declarant's record; F gives
  // it as a decimal.
  pages.push_back(LinePage("L2", "LIQUIDACION RESUMIDA: CUOTAS", 0,
                           {L("LIQUIDACION RESUMIDA: CUOTAS"),
                            S("Minimo estatal de la base general", 118),
                            S("Minimo autonomico de la base general", 177),
                            S("Minimo estatal del ahorro", 119),
                            S("Minimo autonomico del ahorro", 178),
                            S("Rentas exentas con progresividad", 105),
                            S("Anualidades por alimentos", 24),
                            E("Base con las rentas exentas", "34+105"),
                            S("Base liquidable general gravada", 34),
                            S("Cuota estatal de las anualidades", 51),
                            S("Cuota estatal de la base general", 53),
                            S("Cuota autonomica de las anualidades", 52),
                            S("Cuota autonomica de la base general", 54),
                            S("Cuota estatal del minimo", 26),
                            S("Cuota autonomica del minimo", 36),
                            E("Cuota estatal general", "51+53-26"),
                            E("Cuota autonomica general", "52+54-36"),
                            E("Suma", "51+53-26+52+54-36"),
                            F("Tipo medio estatal", lista::TIPOMED, Format::kDecimal),
                            E("Base del ahorro tras el minimo estatal", "39-119"),
                            E("Cuota estatal del ahorro", "55-179"),
                            E("Base del ahorro tras el minimo autonomico", "39-178"),
                            E("Cuota autonomica del ahorro", "56-180"),
                            S("CUOTA INTEGRA", 50),
                            E("Deducciones por vivienda", "122+124+59+60+135"),
                            S("Empresas de nueva creacion", 62),
                            E("Donativos y patrimonio historico", "67+68+115+49"),
                            E("Actividades e inversiones", "63+64+158"),
                            S("Deduccion de la mitad estatal", 116),
                            S("Deduccion de la mitad autonomica", 117),
                            S("Deducciones al tipo medio", 72),
                            S("Alquiler de vivienda", 48),
                            S("Deducciones de la parte estatal", 65),
                            S("Otras deducciones", 61),
                            S("Deducciones a partes iguales", 73),
                            S("Deducciones autonomicas", 90),
                            S("CUOTA LIQUIDA ESTATAL", 134),
                            S("CUOTA LIQUIDA AUTONOMICA", 133),
                            S("CUOTA LIQUIDA", 74)}));
  // Join appends ResultLines after these lines, so the result runs are the same as on page 16.
  pages.push_back(LinePage("L3", "LIQUIDACION RESUMIDA: RESULTADO", 0,
                           Join({L("LIQUIDACION RESUMIDA: RESULTADO"),
                                 S("Cuota liquida estatal", 134),
                                 S("Cuota liquida autonomica", 133),
                                 S("CUOTA LIQUIDA", 74),
                                 S("Incremento estatal por perdida de derechos", 136),
                                 S("Incremento autonomico por perdida de derechos", 137),
                                 S("Ajuste de la cuota (DC)", 76),
                                 S("Ajuste de la cuota autonomica (DC)", 77),
                                 S("Otros incrementos estatales", 138),
                                 S("Otros incrementos autonomicos", 139),
                                 S("Doble imposicion internacional", 75),
                                 S("Doble imposicion (transparencia)", 140),
                                 S("Cuota satisfecha en el extranjero", 112),
                                 S("Deduccion de dividendos", 168),
                                 S("CUOTA DIFERENCIAL", 78),
                                 S("Retenciones del trabajo", 79),
                                 S("Retenciones del capital mobiliario", 80),
                                 S("Retenciones del capital inmobiliario", 81),
                                 S("Pagos fraccionados", 82),
                                 S("Retenciones de actividades", 83),
                                 S("Pagos a cuenta de entidades", 160),
                                 S("Retenciones de rentas atribuidas", 85),
                                 S("Pagos a cuenta de imputaciones", 113),
                                 S("Retenciones de ganancias", 84)},
                                ResultLines())));
  return pages;
}

}  // namespace

namespace {

// A sum and difference of terms ("1+2-4", "s12<500"): `term` answers one
// term (its letter, or 0 for a bare slot number, and its number).  The sum
// is rounded to cents, then ">0" keeps it only when positive and "<K" caps
// it at K.  Nothing when the name is not an expression.
std::optional<double> Expression(std::string_view name,
                                 const std::function<std::optional<double>(char, int)>& term) {
  // Parsing keeps a running total and the sign of the last '+' or '-' seen. A term is an optional
  // 's' or 'c' followed by a number. Example: "1+2-4" with slots of 100, 50 and 30 gives 120.
  double total = 0;
  int sign = 1;
  std::size_t i = 0;
  bool positive_only = false;
  std::optional<double> cap;
  // Reads a run of digits starting at i and moves i past it; no digits gives 0.
  const auto number = [&] {
    int n = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') n = n * 10 + (name[i++] - '0');
    return n;
  };
  while (i < name.size()) {
    const char c = name[i];
    if (c == '+' || c == '-') {
      sign = c == '+' ? 1 : -1;
      ++i;
    } else if (c == '>') {
      positive_only = true;  // "...>0": the sum when positive, else 0
      break;
    } else if (c == '<') {
      ++i;
      // Anything after the cap's digits is ignored, and a "<" with no digits caps the sum at 0.
      cap = number();
      break;
    } else {
      char letter = 0;
      if (c == 's' || c == 'c') {
        letter = c;
        ++i;
      }
      // A term must have digits after its letter, so names such as "tipo" or "base:122" are not
      // expressions and give nothing.
      if (i >= name.size() || name[i] < '0' || name[i] > '9') return std::nullopt;
      const std::optional<double> v = term(letter, number());
      // A term the caller cannot answer makes the whole name a non-expression.
      if (!v) return std::nullopt;
      total += sign * *v;
    }
  }
  // Rounding comes before the clamps: "s12<500" with a column sum of 620.456 gives 620.46 and then
  // 500. An empty name gives 0.
  total = Round2(total);
  if (positive_only && total < 0) total = 0;
  if (cap && total > *cap) total = *cap;
  return total;
}

}  // namespace

// With no liquidation every name gives nothing. Only bare slot numbers are terms here, so a name
// with an "s" or "c" term is not a slot expression.
page::Value SlotExpression(const page::ReturnView& view, std::string_view name) {
  if (view.liq == nullptr) return {};
  const auto slot = [&](char letter, int n) -> std::optional<double> {
    if (letter != 0) return std::nullopt;
    return view.liq->A_LIQUI[n];
  };
  const std::optional<double> v = Expression(name, slot);
  return v ? page::Value{false, {}, *v} : page::Value{};
}

// "sK" sums column K over every block row from 1 to kBlockRows. "cK" reads the current row, or 0
// on a totals line, which has none. A bare number reads the liquidation, or 0 without one, so
// unlike SlotExpression a missing liquidation still gives a figure.
page::Value BlockExpression(const page::ReturnView& view, const page::Block& block,
                            const page::BlockRow* row, std::string_view name) {
  const auto term = [&](char letter, int n) -> std::optional<double> {
    if (letter == 's') {
      double sum = 0;
      for (int r = 1; r <= page::kBlockRows; ++r) sum += block.Row(r).Col(n);
      return sum;
    }
    if (letter == 'c') return row != nullptr ? row->Col(n) : 0.0;
    return view.liq != nullptr ? view.liq->A_LIQUI[n] : 0.0;
  };
  const std::optional<double> v = Expression(name, term);
  return v ? page::Value{false, {}, *v} : page::Value{};
}

// The pages are built on the first call only. A function-local static is initialized once even
// with concurrent callers, and every later call returns the same pages.
const std::vector<page::PageDecl>& IncomePages() {
  static const std::vector<page::PageDecl> pages = BuildPages();
  return pages;
}

// Codes are compared whole, and pages 1, 3 and 4 have a trailing space, so "1" finds nothing. No
// match gives nullptr.
const page::PageDecl* FindIncomePage(std::string_view code) {
  for (const page::PageDecl& p : IncomePages())
    if (p.code == code) return &p;
  return nullptr;
}

}  // namespace libratex::review
