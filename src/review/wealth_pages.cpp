#include "review/wealth_pages.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/cp850.h"
#include "base/money.h"
#include "base/text.h"
#include "page/picture.h"
#include "tax/vectors.h"
#include "tax/wealth_classes.h"

namespace libratex::review {
namespace {

using page::Box;
using page::Computed;
using page::Format;
using page::PageDecl;

constexpr int kValueColumn = 65;

// The keys of each asset page, in the order the page lists them.
struct AssetPage {
  int page;
  std::vector<std::string_view> keys;
};
const std::vector<AssetPage>& AssetPages() {
  static const std::vector<AssetPage> pages = {
      {2, {"A ", "B "}},
      {3, {"C1", "C2", "C3"}},
      {4, {"D ", "E1", "E2"}},
      {5, {"F1", "F2", "F3"}},
      {6, {"F4", "F6", "F5", "G ", "H "}},
      {7, {"I ", "J ", "K ", "L "}},
      {8, {"M ", "N ", "O ", "DE"}},
  };
  return pages;
}

const tax::ListaRecord* ReturnRecord(const tax::FamilySnapshot& family, int d) {
  return family.Declarant(d);
}

// Whose records a declarant's review lists, and at which weight: a spouse
// the couple's shared records at half, then his own; anyone else his own.
double Weight(const tax::ElementRecord& e, int d) {
  if (e.DECLANUM == d) return 1;
  if (e.DECLANUM == 0 && (d == 1 || d == 2)) return 0.5;
  return 0;
}

// The canvas column of an item's value: the item list's screen column.
constexpr int kItemValue = tax::kItemValueCol - 1;
// The fewest rows a sheet may have: "Continuación", a key's title and
// column heading, one record.
constexpr int kMinSheetRows = 8;
// Where the scale lines put the bound and the rest of the base.
constexpr int kScaleColumn = 28;

bool ListsKey(const tax::ElementRecord& e, std::string_view key) {
  // Every record with this wealth key, a rented flat linked to its income
  // element included, as the computation adds them up.
  return e.CLAVE == key && tax::WealthKeySlot(e.CLAVE) != 0;
}

// A record's line: the parts of its key's layout at the item list's
// columns (the item list and its review read alike), then its value.
std::string RecordLine(const tax::ElementRecord& e, const tax::ItemLayout& layout, double value) {
  std::string line(static_cast<std::size_t>(kItemValue), ' ');
  const std::vector<std::string> parts = tax::CutItem(layout, e.TEXTO);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const tax::ItemPart& part = layout.parts[i];
    std::string shown = parts[i];
    if (part.amount) {
      shown = page::VispaAmount(tax::ItemAmount(shown));
    } else if (layout.id == tax::ItemLayoutId::kUrban && part.from == 2) {
      // A use the form does not know is printed as "other".
      shown = shown == "H" || shown == "V" || shown == "L" ? shown : "O";
    }
    line.replace(static_cast<std::size_t>(part.col - 1), shown.size(), shown);
  }
  line.resize(static_cast<std::size_t>(kItemValue), ' ');
  return line + page::VispaAmount(value);
}

// The column heading of a key's list: each part's caption over its column,
// a star on the blank before it, and the value's.
std::string ColumnHeading(std::string_view key, const tax::ItemLayout& layout) {
  std::vector<std::string> captions;
  switch (layout.id) {
    case tax::ItemLayoutId::kUrban:
      captions = {"C", "T", "REFERENCIA CATASTRAL", " SITUACION DEL INMUEBLE"};
      break;
    case tax::ItemLayoutId::kRural:
      captions = {"T", "MUNICIPIO", "POLIGONO", "PARCELA", "SUPERF", "CULTIV"};
      break;
    case tax::ItemLayoutId::kBusinessAsset:
      captions = {"EPIGR.", "DESCRIPCION DEL BIEN", "ACTIVIDAD"};
      break;
    case tax::ItemLayoutId::kBusinessProperty:
      captions = {"EPIGR.", "N", "REFERENCIA CATASTRAL", "ACTIVIDAD"};
      break;
    case tax::ItemLayoutId::kAccount:
      captions = {"ENTIDAD Y NUMERO DE CUENTA", "CLASE DE CUENTA"};
      break;
    case tax::ItemLayoutId::kAnnuity:
      captions = {tax::F_TITULPAT(key, '2'), "C", "IMPORTE ANUAL"};
      break;
    case tax::ItemLayoutId::kRightOfUse:
      captions = {"C", "DERECHO", "BIEN SOBRE EL QUE RECAE", "IMPORTE"};
      break;
    case tax::ItemLayoutId::kDescription:
      captions = {tax::F_TITULPAT(key, '2')};
      if (captions[0].empty()) captions[0] = "DESCRIPCION";
      break;
  }
  std::string line(78, ' ');
  for (std::size_t i = 0; i < layout.parts.size() && i < captions.size(); ++i) {
    const std::size_t col = static_cast<std::size_t>(layout.parts[i].col - 1);
    line[col - 1] = '*';
    const std::string c = Cp850(captions[i]);
    line.replace(col, std::min(c.size(), line.size() - col), c.substr(0, line.size() - col));
  }
  line.replace(static_cast<std::size_t>(kItemValue - 1), 15, "*    VALOR    *");
  return line;
}

std::string Digits3(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%03d", n % 1000);
  return b;
}

// A line of a page before the page is cut into sheets, with the boxes
// written on it (their row is the line's on its sheet).
struct Line {
  std::string text;  // CP850
  std::vector<Box> boxes;
};

// Cuts a page's lines into sheets of at most `rows` lines.
class Sheets {
 public:
  explicit Sheets(int rows) : rows_(std::max(rows, kMinSheetRows)) { sheets_.emplace_back(); }

  int Room() const { return rows_ - static_cast<int>(sheets_.back().size()); }
  void Break() {
    if (!sheets_.back().empty()) sheets_.emplace_back();
  }
  // Adds a line, on a new sheet when this one is full; there the line
  // before it is repeated first when `repeat` (the subtotal the rest goes
  // on from).
  void Add(Line line, bool repeat = false) {
    if (Room() <= 0) {
      const Line last = sheets_.back().back();
      sheets_.emplace_back();
      if (repeat) sheets_.back().push_back(last);
    }
    sheets_.back().push_back(std::move(line));
  }

  std::vector<PageDecl> Pages(const page::Resolver& resolve) const {
    std::vector<PageDecl> out;
    for (const std::vector<Line>& sheet : sheets_) {
      PageDecl p;
      p.resolve = resolve;
      for (const Line& l : sheet) {
        for (Box b : l.boxes) {
          b.row = static_cast<int>(p.text.size());
          p.boxes.push_back(b);
        }
        p.text.push_back(l.text);
      }
      out.push_back(std::move(p));
    }
    return out;
  }

 private:
  int rows_;
  std::vector<std::vector<Line>> sheets_;
};

// `text` (CP850 already, or plain ASCII) with dot leaders up to `width`.
std::string Leader(std::string text, int width) {
  text += ' ';
  while (text.size() < static_cast<std::size_t>(width)) text += text.size() % 2 ? '.' : ' ';
  return text;
}

// A line of a figure page: caption, dot leaders, the figure at column 65.
Line Figure(std::string_view caption, std::string_view figure,
            Format format = Format::kWealthAmount) {
  Line l{Cp850(caption), {}};
  if (!figure.empty()) {
    l.text = Leader(l.text, kValueColumn - 2);
    l.boxes.push_back(Box{0, kValueColumn, format, Computed{figure}});
  }
  return l;
}

// The asset page `n`: each key with records, listed with its title, column
// heading and total; a key that does not fit its sheet goes on in the next
// one under "Continuación" and its title and heading again.
void AssetLines(const tax::FamilySnapshot& family, const tax::WealthDeclarantResult& d, int n,
                Sheets& sheets) {
  for (const AssetPage& ap : AssetPages()) {
    if (ap.page != n) continue;
    for (std::string_view key : ap.keys) {
      const int slot = tax::WealthKeySlot(key);
      const tax::WealthClass* cls = tax::ClassByStored(key);
      if (slot == 0 || cls == nullptr || d.liq.A_CLAVE[slot] == 0) continue;
      const tax::ItemLayout& layout = tax::LayoutOf(cls->layout);
      const std::vector<Line> opening = {{Cp850(cls->title), {}}, {ColumnHeading(key, layout), {}}};
      const auto reopen = [&] {
        sheets.Break();
        sheets.Add({Cp850("Continuación"), {}});
        for (const Line& l : opening) sheets.Add(l);
      };
      if (sheets.Room() < static_cast<int>(opening.size()) + 1) sheets.Break();
      for (const Line& l : opening) sheets.Add(l);
      // Shared records first (half), then the declarant's own.
      double total = 0;
      for (int pass = 0; pass < 2; ++pass) {
        for (const tax::ElementRecord& e : family.elements) {
          if (!ListsKey(e, key) || (pass == 0) != (e.DECLANUM == 0)) continue;
          const double w = Weight(e, d.DECLANUM);
          if (w == 0) continue;
          const double value = MulRound2(e.VALOR, w);
          total = Round2(total + value);
          if (sheets.Room() < 1) reopen();
          sheets.Add({RecordLine(e, layout, value), {}});
        }
      }
      std::vector<Line> closing;
      std::string t =
          key == "A " ? "S U M A . . .[  ]" : "T O T A L . .[" + tax::F_TITULPAT(key, '3') + "]";
      t.resize(static_cast<std::size_t>(kItemValue), ' ');
      closing.push_back({t + page::VispaAmount(total), {}});
      if (key == "A ") {
        std::string exempt = "EXENCION VIV.HABITUAL [";
        exempt.resize(23 + 13, ' ');
        closing.push_back(
            {exempt + "]", {Box{0, 23, Format::kWealthAmount, Computed{"MSUMVIVEXE"}}}});
        closing.push_back({"TOTAL NO EXENTOS. .[01]",
                           {Box{0, kItemValue, Format::kWealthAmount, Computed{"S1"}}}});
      }
      if (sheets.Room() < static_cast<int>(closing.size())) reopen();
      for (const Line& l : closing) sheets.Add(l);
      if (sheets.Room() > 0) sheets.Add({"", {}});
    }
  }
}

// The identification, from the family's and the declarant's records.
void IdentificationLines(Sheets& sheets) {
  using page::Record;
  using page::TextOf;
  namespace lista = store::lista;
  sheets.Add({"DELEGACION     :                       DECLARACION  :          -",
              {{0, 17, Format::kText, TextOf{Record::kFamily, lista::DELEG}}}});
  sheets.Add({"ADMINISTRACION :                       PERIODO DEL  :            AL",
              {{0, 17, Format::kText, TextOf{Record::kFamily, lista::ADMIN}},
               {0, 66, Format::kDate, page::DateOf{Record::kFamily, lista::PERIODO}}}});
  sheets.Add({"CODIGO         :                       REGIM.MATRIM.:",
              {{0, 17, Format::kText, TextOf{Record::kFamily, lista::CODIGADM}}}});
  sheets.Add(
      {"DECLARANTE:",
       {{0, 12, Format::kText, TextOf{Record::kDeclarant, lista::DECLADNI}},
        {0, 23, Format::kText, TextOf{Record::kDeclarant, lista::DECLANOM}},
        {0, 60, Format::kDigits, page::NumberOf{Record::kDeclarant, lista::DECLAANO}, 1, 4}}});
  sheets.Add({"DISMIN.:     O.REAL :",
              {{0, 9, Format::kText, TextOf{Record::kDeclarant, lista::DECLADIS}},
               {0, 22, Format::kText, TextOf{Record::kFamily, lista::DECLAEXT}}}});
  sheets.Add({"", {}});
}

void SummaryLines(Sheets& sheets) {
  for (const auto& [caption, figure] : std::vector<std::pair<const char*, const char*>>{
           {"VALOR DE LOS BIENES Y DERECHOS", ""},
           {"Inmuebles urbanos no exentos", "S1"},
           {"Inmuebles rusticos", "S2"},
           {"Actividades empresariales y profesionales", "S3+4"},
           {"Depositos en cuenta", "S6"},
           {"Deuda publica y obligaciones", "S7"},
           {"Otros valores de cesion", "S8"},
           {"Acciones negociadas", "S9"},
           {"Acciones no negociadas", "S10"},
           {"Instituciones de inversion colectiva", "S11"},
           {"Participaciones", "S12"},
           {"Seguros de vida y rentas", "S14"},
           {"Rentas temporales o vitalicias", "S15"},
           {"Joyas, pieles y vehiculos", "S16"},
           {"Objetos de arte y antiguedades", "S17"},
           {"Derechos reales", "S18"},
           {"Concesiones administrativas", "S19"},
           {"Propiedad intelectual", "S20"},
           {"Opciones contractuales", "S21"},
           {"Demas bienes y derechos", "S22"},
           {"TOTAL BIENES Y DERECHOS", "MTOTBIE"},
           {"Deudas", "S23"},
           {"BASE IMPONIBLE", "MBASIMP"},
           {"Minimo exento", "MDEDGEN"},
           {"BASE LIQUIDABLE", "MBASLIQ"},
           {"Vivienda habitual", "MSUMVIVHAB"},
           {"Vivienda habitual exenta", "MSUMVIVEXE"},
           {"Vivienda habitual: exencion", "S5"},
           {"Otras participaciones", "S24"},
           {"Participaciones exentas", "S13"},
           {"Bienes en el extranjero", "MBIENEXTR"}})
    sheets.Add(Figure(caption, figure));
}

// The liquidation; a sheet that ends inside it repeats its last figure at
// the top of the next, the subtotal the rest goes on from.
void LiquidationLines(Sheets& sheets) {
  const auto add = [&sheets](std::string_view caption, std::string_view figure,
                             Format format = Format::kWealthAmount) {
    sheets.Add(Figure(caption, figure, format), true);
  };
  add("LIQUIDACION", "");
  add("Base liquidable", "MBASLIQ");
  add("Bienes en el extranjero", "MBIENEXTR");
  add("Base para el tipo", "MBASLIQ+MBIENEXTR");
  // The bracket of the scale the base reached: its bound and the quota
  // there, then the rest of the base at the bracket's rate.
  Line bound{Leader("  Base hasta", kScaleColumn - 2), {}};
  bound.text.resize(kScaleColumn + 15, ' ');
  bound.text = Leader(bound.text + "Cuota", kValueColumn - 2);
  bound.boxes = {{0, kScaleColumn, Format::kWealthAmount, Computed{"ESCALA_BASE"}},
                 {0, kValueColumn, Format::kWealthAmount, Computed{"ESCALA_CUOTA"}}};
  sheets.Add(bound, true);
  Line rest{Leader("  Resto de base", kScaleColumn - 2), {}};
  rest.text.resize(kScaleColumn + 15, ' ');
  rest.text = Leader(rest.text + "al tipo      %", kValueColumn - 2);
  rest.boxes = {{0, kScaleColumn, Format::kWealthAmount, Computed{"ESCALA_RESTO"}},
                {0, kScaleColumn + 23, Format::kText, Computed{"ESCALA_TIPO"}},
                {0, kValueColumn, Format::kWealthAmount, Computed{"ESCALA_CUOTA_RESTO"}}};
  sheets.Add(rest, true);
  add("CUOTA INTEGRA", "MCUOINT");
  add("Bases imponibles del I.R.P.F.", "MPATGENER");
  add("Ajuste de las bases (PATDIVIR)", "MPATDIVIR");
  add("Base del ahorro excluida", "MBASAHORRO");
  add("Limite del 60 por 100", "MLIMIRP");
  add("Cuota integra del I.R.P.F.", "MCUOIRP");
  add("Cuota del ahorro excluida", "MCUOAHORRO");
  add("Cuota de patrimonio de bienes productivos", "MPARINT");
  add("Suma de cuotas", "MSUMCUO");
  add("Exceso sobre el limite", "MDEDEXC");
  add("Reduccion maxima (80 por 100)", "MDEDLIM");
  add("CUOTA TRAS EL LIMITE", "MCUOEFE");
  add("", "");
  // The rate is a percentage with two decimals, not an amount.
  add("Tipo medio efectivo", "MTIPMED", Format::kDecimal);
  add("Impuesto satisfecho en el extranjero", "MCUOEXT");
  add("Cuota de los bienes en el extranjero", "MPOREXT");
  add("Deduccion por impuesto extranjero", "MDEDEXT");
  add("Base en Ceuta y Melilla", "MBASCEU");
  add("Cuota de la base en Ceuta y Melilla", "MPORCEU");
  add("Bonificacion Ceuta y Melilla", "MDEDCEU");
  add("Cuota antes de la bonificacion", "MCUOMIN");
  add("Bonificacion autonomica", "MCUOBONIF");
  add("CUOTA A INGRESAR", "MCUOING");
  add("Declaracion anterior ingresada", "CUOTAEFE");
  add("Diferencia a ingresar", "MCUOING-CUOTAEFE");
}

}  // namespace

double WealthFigure(const tax::FamilySnapshot& family, const tax::WealthDeclarantResult& d,
                    std::string_view name) {
  const tax::WealthValues& v = d.values;
  const tax::ListaRecord* own = ReturnRecord(family, d.DECLANUM);
  const tax::ListaRecord* fam = family.FamilyRecord();
  const auto field = [own](const char* f) { return own != nullptr ? own->Number(f) : 0.0; };
  // The income-tax return the joint limit read.
  const tax::ListaRecord* income = fam != nullptr && fam->Char("ELEDECLAR") == 'C' ? fam : own;
  const auto income_field = [income](const char* f) {
    return income != nullptr ? income->Number(f) : 0.0;
  };
  if (name == "MTOTBIE") return v.MTOTBIE;
  if (name == "MBASIMP") return v.MBASIMP;
  if (name == "MDEDGEN") return v.MDEDGEN;
  if (name == "MBASLIQ") return v.MBASLIQ;
  if (name == "MCUOINT") return v.MCUOINT;
  if (name == "MBIENEXTR") return v.MBIENEXTR;
  if (name == "MBASLIQ+MBIENEXTR") return Round2(v.MBASLIQ + v.MBIENEXTR);
  if (name == "MTIPMED") return v.MTIPMED;
  if (name == "MDEDEXT") return v.MDEDEXT;
  if (name == "MDEDCEU") return v.MDEDCEU;
  if (name == "MLIMIRP") return v.MLIMIRP;
  if (name == "MSUMCUO") return v.MSUMCUO;
  if (name == "MDEDEXC") return v.MDEDEXC;
  if (name == "MDEDLIM") return v.MDEDLIM;
  if (name == "MCUOEFE") return v.MCUOEFE;
  if (name == "MCUOMIN") return v.MCUOMIN;
  if (name == "MCUOBONIF") return v.MCUOBONIF;
  if (name == "MCUOING") return v.MCUOING;
  if (name == "MSUMVIVEXE") return v.dwelling_exempt;
  // The bracket the scale reached for the liquidable base and the assets
  // abroad: its bound and the quota there, the rest of the base and the
  // quota on it.
  const tax::BracketHit& scale = v.scale_line;
  if (name == "ESCALA_BASE") return scale.lower_bound;
  if (name == "ESCALA_CUOTA") return scale.lower_quota;
  if (name == "ESCALA_RESTO")
    return scale.quota > 0 ? Round2(Round2(v.MBASLIQ + v.MBIENEXTR) - scale.lower_bound) : 0;
  if (name == "ESCALA_CUOTA_RESTO") return Round2(scale.quota - scale.lower_quota);
  if (name == "MSUMVIVHAB") {
    // The habitual dwellings: urban property marked "H" at character 2.
    double sum = 0;
    for (const tax::ElementRecord& e : family.elements)
      if (ListsKey(e, "A ") && e.TextAt(2) == 'H') sum += MulRound2(e.VALOR, Weight(e, d.DECLANUM));
    return Round2(sum);
  }
  if (name == "MPATGENER") return income_field("PATGENER");
  if (name == "MCUOIRP") return income_field("PATCUOTR");
  if (name == "MPATDIVIR") return field("PATDIVIR");
  if (name == "MBASAHORRO") return field("BASAHORRO");
  if (name == "MCUOAHORRO") return field("CUOAHORRO");
  // The wealth quota on productive assets: what the limit's sum adds to
  // the income quota.
  if (name == "MPARINT") return Round2(v.MSUMCUO - income_field("PATCUOTR") + field("CUOAHORRO"));
  if (name == "MCUOEXT") return field("CUOTAEXT");
  if (name == "MPOREXT") return MulRound2(field("BASEEXT"), v.MTIPMED / 100);
  if (name == "MBASCEU") return field("BASECEU");
  if (name == "MPORCEU")
    return v.MBASLIQ == 0 ? 0 : Round2(field("BASECEU") * v.MCUOINT / v.MBASLIQ);
  if (name == "CUOTAEFE") return field("CUOTAEFE");
  if (name == "MCUOING-CUOTAEFE") {
    const double rest = Round2(v.MCUOING - field("CUOTAEFE"));
    return field("CUOTAEFE") > 0 && rest > 0 ? rest : 0;
  }
  if (name.starts_with("S")) {  // "S7": slot 7 of A_LIQUIPAT; "S3+4" a sum
    double sum = 0;
    int slot = 0;
    for (std::size_t i = 1; i <= name.size(); ++i) {
      if (i < name.size() && name[i] >= '0' && name[i] <= '9') {
        slot = slot * 10 + (name[i] - '0');
      } else {
        sum += d.liq.A_LIQUIPAT[slot];
        slot = 0;
      }
    }
    return Round2(sum);
  }
  return 0;
}

bool WealthPageHasData(const tax::WealthDeclarantResult& d, int n) {
  if (n == 1 || n == 9 || n == 10) return true;
  if (n < 2 || n > 8) return false;
  return d.liq.A_PAGINAPA[n] != 0;
}

std::string WealthHeading(const tax::FamilySnapshot& family, int declarant) {
  const tax::ListaRecord* r = family.Declarant(declarant);
  std::string name = r != nullptr ? r->Text("DECLANOM") : std::string();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const std::string relation = declarant == 1   ? "DECLAR."
                               : declarant == 2 ? "CONYUG."
                                                : "HIJO " + std::to_string(declarant - 2);
  return "PATRIMONIO : " + Digits3(family.RENTANUM) + "/ " + std::to_string(declarant) + ".- " +
         relation + " " + name;
}

std::vector<PageDecl> WealthSheets(const tax::FamilySnapshot& family,
                                   const tax::WealthDeclarantResult& d, int n, int rows) {
  Sheets sheets(rows);
  if (n >= 2 && n <= 8) AssetLines(family, d, n, sheets);
  if (n == 1 || n == 9) IdentificationLines(sheets);
  if (n == 9) SummaryLines(sheets);
  if (n == 10) LiquidationLines(sheets);
  return sheets.Pages([&family, &d](const page::ReturnView&, std::string_view name) {
    if (name == "ESCALA_TIPO") {
      // The bracket's rate, four wide with two decimals.
      const double rate = d.values.scale_line.rate * 100;
      return page::Value{true, rate > 0 ? page::FormatNumber(rate, "9.99") : "", 0};
    }
    return page::Value{false, {}, WealthFigure(family, d, name)};
  });
}

PageDecl WealthPage(const tax::FamilySnapshot& family, const tax::WealthDeclarantResult& d, int n) {
  return WealthSheets(family, d, n, std::numeric_limits<int>::max()).front();
}

bool StartsContinuation(const page::PrintedPage& sheet) {
  return sheet.canvas.rows() > 0 && sheet.canvas.TrimmedRow(0) == Cp850("Continuación");
}

std::vector<page::PrintedPage> RenderWealthRun(const tax::FamilySnapshot& family,
                                               const tax::WealthDeclarantResult& d,
                                               std::string_view typed, int sheet_rows) {
  std::vector<int> pages;
  std::string name = "PAGINA " + std::string(TrimRight(typed));
  if (typed == "00") {
    name = "TODAS LAS PAGINAS";
    for (int n : {9, 10, 2, 3, 4, 5, 6, 7, 8})
      if (WealthPageHasData(d, n)) pages.push_back(n);
  } else if (typed == "9 ") {
    name = "PAGINA RESUMEN";
    pages = {9, 10};
  } else {
    int n = 0;
    for (char c : typed)
      if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    if (n >= 1 && n <= 10) pages.push_back(n);
  }
  const tax::ListaRecord* record = family.Declarant(d.DECLANUM);
  const page::ReturnView view{&family, record, &d.liq, false};
  const std::string heading = WealthHeading(family, d.DECLANUM);
  std::vector<page::PrintedPage> out;
  for (int n : pages) {
    const std::string page_name = pages.size() > 1 ? "PAGINA " + std::to_string(n) : name;
    const std::vector<PageDecl> sheets = WealthSheets(family, d, n, sheet_rows);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      // Sheets after the first are numbered as the page's sub-pages.
      const std::string sub = i == 0 ? "" : "/" + std::to_string(i + 1);
      out.push_back({heading + "  " + page_name + sub, page::Render(sheets[i], view)});
    }
  }
  return out;
}

}  // namespace libratex::review
