#include "review/wealth_pages.h"

#include <cstdio>

#include "base/cp850.h"
#include "base/money.h"
#include "page/picture.h"

namespace libratex::review {
namespace {

using page::Box;
using page::Computed;
using page::Format;
using page::PageDecl;

constexpr int kValueColumn = 65;

// The keys of each asset page, with their A_LIQUIPAT slot (the key's box).
struct KeyOfPage {
  std::string_view key;
  int slot;
  std::string_view title;
};
struct AssetPage {
  int page;
  std::vector<KeyOfPage> keys;
};
const std::vector<AssetPage>& AssetPages() {
  static const std::vector<AssetPage> pages = {
      {2,
       {{"A ", 1, "BIENES INMUEBLES DE NATURALEZA URBANA"},
        {"B ", 2, "BIENES INMUEBLES DE NATURALEZA RUSTICA"}}},
      {3,
       {{"C1", 3, "ACTIVIDADES EMPRESARIALES"},
        {"C2", 4, "ACTIVIDADES PROFESIONALES"},
        {"C3", 5, "VIVIENDA HABITUAL: EXENCION"}}},
      {4,
       {{"D ", 6, "DEPOSITOS EN CUENTA"},
        {"E1", 7, "DEUDA PUBLICA Y OBLIGACIONES"},
        {"E2", 8, "OTROS VALORES DE CESION"}}},
      {5,
       {{"F1", 9, "ACCIONES NEGOCIADAS"},
        {"F2", 10, "ACCIONES NO NEGOCIADAS"},
        {"F3", 11, "INSTITUCIONES DE INVERSION COLECTIVA"}}},
      {6,
       {{"F4", 12, "PARTICIPACIONES"},
        {"F6", 24, "OTRAS PARTICIPACIONES"},
        {"F5", 13, "PARTICIPACIONES EXENTAS"},
        {"G ", 14, "SEGUROS DE VIDA Y RENTAS"},
        {"H ", 15, "RENTAS TEMPORALES O VITALICIAS"}}},
      {7,
       {{"I ", 16, "JOYAS, PIELES Y VEHICULOS"},
        {"J ", 17, "OBJETOS DE ARTE Y ANTIGUEDADES"},
        {"K ", 18, "DERECHOS REALES"},
        {"L ", 19, "CONCESIONES ADMINISTRATIVAS"}}},
      {8,
       {{"M ", 20, "DERECHOS DE PROPIEDAD INTELECTUAL"},
        {"N ", 21, "OPCIONES CONTRACTUALES"},
        {"O ", 22, "DEMAS BIENES Y DERECHOS"},
        {"DE", 23, "DEUDAS"}}},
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

// A record's line, by its key's layout (characters of TEXTO, 1-based).
std::string RecordLine(const tax::ElementRecord& e) {
  const auto part = [&e](int from, int len) {
    std::string t = e.TEXTO;
    t.resize(70, ' ');
    return t.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(len));
  };
  const std::string& k = e.CLAVE;
  if (k == "A ") {
    const char mark = part(2, 1)[0];
    return part(1, 1) + " " +
           ((mark == 'H' || mark == 'V' || mark == 'L') ? std::string(1, mark) : "O") + " " +
           part(3, 20) + " " + part(23, 37);
  }
  if (k == "B ") return part(1, 1) + " " + part(2, 20) + " " + part(22, 11) + " " + part(33, 11);
  if (k == "C1") return part(28, 6) + " " + part(34, 20) + " " + part(1, 27);
  if (k == "C2" || k == "C3")
    return part(28, 6) + " " + part(34, 1) + " " + part(35, 20) + " " + part(1, 27);
  if (k == "D ") return part(1, 38) + " " + part(39, 20);
  if (k == "H ") return part(1, 40) + " " + part(41, 1) + " " + part(42, 10);
  if (k == "K ") return part(1, 1) + " " + part(2, 20) + " " + part(22, 25) + " " + part(47, 10);
  return part(1, 60);
}

std::string Digits3(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%03d", n % 1000);
  return b;
}

// A page of label/figure lines (the summary's totals and the liquidation).
struct FigureLine {
  std::string_view caption;
  std::string_view figure;  // "" a heading or blank line
};

void AddFigureLines(PageDecl& p, const std::vector<FigureLine>& lines) {
  for (const FigureLine& l : lines) {
    const int row = static_cast<int>(p.text.size());
    std::string text = Cp850(l.caption);
    if (!l.figure.empty()) {
      text += ' ';
      while (text.size() < kValueColumn - 2) text += text.size() % 2 ? '.' : ' ';
      p.boxes.push_back(Box{row, kValueColumn, Format::kWealthAmount, Computed{l.figure}});
    }
    p.text.push_back(text);
  }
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
  if (name == "MSUMVIVHAB") {
    // The habitual dwellings: urban property marked "H" at character 2.
    double sum = 0;
    for (const tax::ElementRecord& e : family.elements)
      if (e.IsWealth() && e.CLAVE == "A " && e.TEXTO.size() > 1 && e.TEXTO[1] == 'H')
        sum += MulRound2(e.VALOR, Weight(e, d.DECLANUM));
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

PageDecl WealthPage(const tax::FamilySnapshot& family, const tax::WealthDeclarantResult& d, int n) {
  PageDecl p;
  p.resolve = [&family, &d](const page::ReturnView&, std::string_view name) -> page::Value {
    return {false, {}, WealthFigure(family, d, name)};
  };
  if (n >= 2 && n <= 8) {
    for (const AssetPage& ap : AssetPages()) {
      if (ap.page != n) continue;
      for (const KeyOfPage& k : ap.keys) {
        if (d.liq.A_CLAVE[k.slot] == 0) continue;  // the key has no records
        p.text.push_back(Cp850("CLAVE " + std::string(k.key) + " " + std::string(k.title)));
        // Shared records first (half), then the declarant's own.
        double total = 0;
        for (int pass = 0; pass < 2; ++pass) {
          for (const tax::ElementRecord& e : family.elements) {
            if (!e.IsWealth() || e.CLAVE != k.key) continue;
            const double w = Weight(e, d.DECLANUM);
            if (w == 0 || (pass == 0) != (e.DECLANUM == 0)) continue;
            const double value = MulRound2(e.VALOR, w);
            total += value;
            const int row = static_cast<int>(p.text.size());
            p.text.push_back(RecordLine(e).substr(0, kValueColumn - 1));
            const std::string shown = page::VispaAmount(value);
            p.text[static_cast<std::size_t>(row)].resize(kValueColumn, ' ');
            p.text[static_cast<std::size_t>(row)] += shown;
          }
        }
        char box[8];
        std::snprintf(box, sizeof box, "%02d", k.slot);
        std::string t =
            (k.key == "A " ? "S U M A . . .[" : "T O T A L . .[") + std::string(box) + "]";
        t.resize(kValueColumn, ' ');
        t += page::VispaAmount(Round2(total));
        p.text.push_back(t);
        if (k.key == "A ") {
          const int row = static_cast<int>(p.text.size());
          p.text.push_back(Cp850("EXENCION VIV.HABITUAL ["));
          p.boxes.push_back(Box{row, 23, Format::kWealthAmount, Computed{"MSUMVIVEXE"}});
          p.text.push_back(Cp850("TOTAL NO EXENTOS. .[01]"));
          p.boxes.push_back(Box{row + 1, kValueColumn, Format::kWealthAmount, Computed{"S1"}});
        }
        p.text.emplace_back();
      }
    }
    return p;
  }
  if (n == 1 || n == 9) {
    // The identification, from the family's and the declarant's records.
    p.text = {"DELEGACION     :                       DECLARACION  :          -",
              "ADMINISTRACION :                       PERIODO DEL  :            AL",
              "CODIGO         :                       REGIM.MATRIM.:",
              "DECLARANTE:",
              "DISMIN.:     O.REAL :",
              ""};
    using page::Record;
    using page::TextOf;
    namespace lista = store::lista;
    p.boxes = {{0, 17, Format::kText, TextOf{Record::kFamily, lista::DELEG}},
               {1, 17, Format::kText, TextOf{Record::kFamily, lista::ADMIN}},
               {2, 17, Format::kText, TextOf{Record::kFamily, lista::CODIGADM}},
               {1, 66, Format::kDate, page::DateOf{Record::kFamily, lista::PERIODO}},
               {3, 12, Format::kText, TextOf{Record::kDeclarant, lista::DECLADNI}},
               {3, 23, Format::kText, TextOf{Record::kDeclarant, lista::DECLANOM}},
               {3, 60, Format::kDigits, page::NumberOf{Record::kDeclarant, lista::DECLAANO}, 1, 4},
               {4, 9, Format::kText, TextOf{Record::kDeclarant, lista::DECLADIS}},
               {4, 22, Format::kText, TextOf{Record::kFamily, lista::DECLAEXT}}};
    if (n == 1) return p;
    AddFigureLines(p, {{"VALOR DE LOS BIENES Y DERECHOS", ""},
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
                       {"Bienes en el extranjero", "MBIENEXTR"}});
    return p;
  }
  if (n == 10) {
    AddFigureLines(p, {{"LIQUIDACION", ""},
                       {"Base liquidable", "MBASLIQ"},
                       {"Bienes en el extranjero", "MBIENEXTR"},
                       {"Base para el tipo", "MBASLIQ+MBIENEXTR"},
                       {"CUOTA INTEGRA", "MCUOINT"},
                       {"Bases imponibles del I.R.P.F.", "MPATGENER"},
                       {"Ajuste de las bases (PATDIVIR)", "MPATDIVIR"},
                       {"Base del ahorro excluida", "MBASAHORRO"},
                       {"Limite del 60 por 100", "MLIMIRP"},
                       {"Cuota integra del I.R.P.F.", "MCUOIRP"},
                       {"Cuota del ahorro excluida", "MCUOAHORRO"},
                       {"Cuota de patrimonio de bienes productivos", "MPARINT"},
                       {"Suma de cuotas", "MSUMCUO"},
                       {"Exceso sobre el limite", "MDEDEXC"},
                       {"Reduccion maxima (80 por 100)", "MDEDLIM"},
                       {"CUOTA TRAS EL LIMITE", "MCUOEFE"},
                       {"", ""},
                       {"Tipo medio efectivo", "MTIPMED"},
                       {"Impuesto satisfecho en el extranjero", "MCUOEXT"},
                       {"Cuota de los bienes en el extranjero", "MPOREXT"},
                       {"Deduccion por impuesto extranjero", "MDEDEXT"},
                       {"Base en Ceuta y Melilla", "MBASCEU"},
                       {"Cuota de la base en Ceuta y Melilla", "MPORCEU"},
                       {"Bonificacion Ceuta y Melilla", "MDEDCEU"},
                       {"Cuota antes de la bonificacion", "MCUOMIN"},
                       {"Bonificacion autonomica", "MCUOBONIF"},
                       {"CUOTA A INGRESAR", "MCUOING"},
                       {"Declaracion anterior ingresada", "CUOTAEFE"},
                       {"Diferencia a ingresar", "MCUOING-CUOTAEFE"}});
    // The rate is a percentage with two decimals, not an amount.
    for (Box& b : p.boxes)
      if (std::get<Computed>(b.source).name == "MTIPMED") b.format = Format::kDecimal;
  }
  return p;
}

std::vector<page::PrintedPage> RenderWealthRun(const tax::FamilySnapshot& family,
                                               const tax::WealthDeclarantResult& d,
                                               std::string_view typed) {
  std::vector<int> pages;
  std::string name = "PAGINA " + std::string(typed);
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
    const PageDecl p = WealthPage(family, d, n);
    out.push_back({heading + "  " + (pages.size() > 1 ? "PAGINA " + std::to_string(n) : name),
                   page::Render(p, view)});
  }
  return out;
}

}  // namespace libratex::review
