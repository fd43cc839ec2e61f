// The income-tax review pages as declarations.  Each line of a page is a
// caption with, where the form has a box, the source of its value; the
// figures that are sums of slots are named by their slot expression.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/cp850.h"
#include "base/date.h"
#include "base/money.h"
#include "review/pages.h"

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
constexpr int kCaptionWidth = 65;

struct Line {
  std::string_view caption;
  std::optional<ValueSource> source;
  Format format = Format::kAmount;
};

Line L(std::string_view caption) { return {caption, std::nullopt}; }
Line S(std::string_view caption, int slot) { return {caption, Slot{Vector::kLiqui, slot}}; }
Line E(std::string_view caption, std::string_view expression) {
  return {caption, Computed{expression}};
}
Line F(std::string_view caption, store::NumberField field, Format format = Format::kAmount) {
  return {caption, NumberOf{Record::kDeclarant, field}, format};
}

// A caption with a value is led by dots to the value's column; one without
// is a heading, written as it is.
std::string Caption(const Line& line) {
  std::string text = Cp850(line.caption);
  if (!line.source) return text;
  if (static_cast<int>(text.size()) < kCaptionWidth - 2) {
    text += ' ';
    while (static_cast<int>(text.size()) < kCaptionWidth - 1) text += text.size() % 2 ? '.' : ' ';
  }
  return text;
}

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
  PageDecl p{.code = "1 ", .title = "IDENTIFICACION", .resolve = SlotExpression};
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
  const auto txt = [&](int row, int col, Record rec, store::TextField f, int from = 1,
                       int width = 0) {
    p.boxes.push_back(Box{row, col, Format::kText, TextOf{rec, f}, from, width});
  };
  const auto date = [&](int row, int col, Record rec, store::DateField f) {
    p.boxes.push_back(Box{row, col, Format::kDate, page::DateOf{rec, f}});
  };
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
  txt(11, 15, Record::kFamily, lista::CONYUDNI);
  txt(11, 37, Record::kFamily, lista::CONYUNOM);
  date(12, 15, Record::kFamily, lista::CONYUNAC);
  txt(12, 43, Record::kFamily, lista::CONYUDIS);
  for (int n = 1; n <= 4; ++n) {
    const int row = 14 + n;
    txt(row, 12, Record::kFamily, lista::HIJODNI(n));
    txt(row, 24, Record::kFamily, lista::HIJONOM(n), 1, 34);
    txt(row, 60, Record::kFamily, lista::HIJOFAM(n));
    date(row, 63, Record::kFamily, lista::HIJONAC(n));
    txt(row, 74, Record::kFamily, lista::HIJODIS(n));
    txt(row, 76, Record::kFamily, lista::HIJOCON(n));
  }
  for (int n = 1; n <= 3; ++n) {
    const int row = 20 + n;
    txt(row, 12, Record::kFamily, lista::OTRODNI(n));
    txt(row, 24, Record::kFamily, lista::OTRONOM(n), 1, 34);
    txt(row, 60, Record::kFamily, lista::OTROFAM(n));
    date(row, 63, Record::kFamily, lista::OTRONAC(n));
    txt(row, 74, Record::kFamily, lista::OTRODIS(n));
    txt(row, 76, Record::kFamily, lista::OTROCON(n));
  }
  txt(25, 23, Record::kFamily, lista::REPRESDNI);
  txt(25, 45, Record::kFamily, lista::REPRESNOM, 1, 35);
  // The identification's own words, from the family record's codes.
  p.resolve = [](const page::ReturnView& view, std::string_view name) -> page::Value {
    const tax::ListaRecord* fam = view.family != nullptr ? view.family->FamilyRecord() : nullptr;
    if (fam == nullptr) return {};
    if (name == "tipo") {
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
      const Date end = fam->DateOf("PERIODO");
      if (end.year == 0) return {true, "", 0};
      const Date start = DateOfDay(DayNumber(end) - static_cast<long>(fam->Number("DIAS")) + 1);
      return {true, DbfDateText(start), 0};
    }
    if (name == "regimen") {
      const int d = view.declarant != nullptr ? view.declarant->DECLANUM() : 0;
      if (d > 2) return {true, "", 0};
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
    return SlotExpression(view, name);
  };
  return p;
}

std::vector<PageDecl> BuildPages() {
  std::vector<PageDecl> pages;
  pages.push_back(IdentificationPage());
  pages.push_back(LinePage("3 ", "RENDIMIENTOS DEL TRABAJO Y DEL CAPITAL MOBILIARIO", 3,
                           {L("RENDIMIENTOS DEL TRABAJO"),
                            S("Retribuciones dinerarias", 1),
                            S("Retribuciones en especie", 2),
                            S("Contribuciones empresariales a sistemas de prevision", 3),
                            S("Contribuciones a seguros de dependencia", 167),
                            S("Rendimientos tras la dependencia", 166),
                            S("Reducciones de los rendimientos", 4),
                            E("Rendimientos integros del trabajo", "1+2+3+167+166-4"),
                            S("Gastos deducibles", 5),
                            E("Rendimiento neto", "1+2+3+167+166-4-5"),
                            S("Otros gastos deducibles", 153),
                            S("Incremento por movilidad geografica", 156),
                            S("Incremento por discapacidad de trabajadores activos", 47),
                            E("Rendimiento neto antes de la reduccion", "6+7"),
                            S("Reduccion por obtencion de rendimientos del trabajo", 7),
                            S("RENDIMIENTO NETO REDUCIDO DEL TRABAJO", 6),
                            L(""),
                            L("CAPITAL MOBILIARIO"),
                            S("Ingresos integros de la base del ahorro", 10),
                            S("Rendimiento neto reducido de la base del ahorro", 11),
                            S("Ingresos integros de la base general", 12),
                            S("Rendimiento neto reducido de la base general", 13)}));
  pages.push_back(LinePage(
      "4 ", "CAPITAL INMOBILIARIO", 4,
      {L("RENDIMIENTOS DEL CAPITAL INMOBILIARIO"), S("Imputacion de rentas inmobiliarias", 101),
       S("Ingresos integros de los inmuebles arrendados", 102),
       S("Rendimientos netos reducidos de los arrendados", 103),
       E("Suma de rentas inmobiliarias", "101+103")}));
  pages.push_back(LinePage("5 ", "ACTIVIDADES EN ESTIMACION DIRECTA", 5,
                           {L("ACTIVIDADES ECONOMICAS EN ESTIMACION DIRECTA"),
                            S("Ingresos integros de las actividades", 14),
                            S("Rendimiento neto de las actividades", 15)}));
  pages.push_back(LinePage("6 ", "ACTIVIDADES EN ESTIMACION OBJETIVA", 6,
                           {L("ACTIVIDADES EN ESTIMACION OBJETIVA (MODULOS)"),
                            S("Rendimiento neto de las actividades", 20)}));
  pages.push_back(LinePage("7 ", "ACTIVIDADES AGRICOLAS Y GANADERAS", 7,
                           {L("ACTIVIDADES AGRICOLAS, GANADERAS Y FORESTALES"),
                            S("Ingresos integros", 21), S("Rendimiento neto", 22)}));
  pages.push_back(LinePage(
      "8 ", "REGIMEN DE ATRIBUCION DE RENTAS", 8,
      {L("ENTIDADES EN REGIMEN DE ATRIBUCION DE RENTAS"),
       S("Rendimientos del capital mobiliario (base general)", 16),
       S("Rendimientos del capital mobiliario (base del ahorro)", 161),
       S("Otras rentas atribuidas a la base del ahorro", 183),
       S("Rendimientos del capital inmobiliario", 17),
       S("Rendimientos de actividades economicas", 18), S("Pagos a cuenta de las entidades", 160),
       S("Rentas atribuidas por otras entidades", 23),
       S("Retenciones de las rentas atribuidas", 85)}));
  pages.push_back(LinePage(
      "9 ", "IMPUTACIONES DE RENTAS", 9,
      {L("IMPUTACIONES DE RENTAS"), S("Agrupaciones de interes economico", 120),
       S("Transparencia fiscal internacional", 111), S("Cuota satisfecha en el extranjero", 112),
       S("Pagos a cuenta", 113), S("Derechos de imagen", 114)}));
  pages.push_back(LinePage(
      "10", "GANANCIAS Y PERDIDAS PATRIMONIALES", 10,
      {L("GANANCIAS Y PERDIDAS PATRIMONIALES"),
       S("Ganancias de la base general sin transmision", 91),
       S("Ganancias de la base general con transmision", 92),
       S("Otras ganancias de la base general", 182), S("Perdidas de la base general", 94),
       S("Ganancias de la base del ahorro", 93), S("Perdidas de la base del ahorro", 95)}));
  pages.push_back(LinePage(
      "11", "SALDOS DE GANANCIAS Y PERDIDAS", 11,
      {L("SALDOS NETOS DE GANANCIAS Y PERDIDAS"), S("Ganancias de la base general", 91),
       S("Ganancias por transmision de la base general", 92),
       S("Otras ganancias de la base general", 182), S("Perdidas de la base general", 94),
       S("Saldo neto de la base general", 27), S("Ganancias de la base del ahorro", 93),
       S("Perdidas de la base del ahorro", 95), S("Saldo neto de la base del ahorro", 35)}));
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
  pages.push_back(
      LinePage("13", "REDUCCIONES Y BASES LIQUIDABLES", 0,
               {L("REDUCCIONES DE LA BASE IMPONIBLE"), S("Base imponible general", 28),
                S("Reduccion por tributacion conjunta", 29),
                S("Aportaciones a sistemas de prevision social", 30),
                S("Aportaciones a sistemas del conyuge", 148),
                S("Aportaciones a sistemas de personas con discapacidad", 31),
                S("Aportaciones a patrimonios protegidos", 165),
                S("Pensiones compensatorias y anualidades", 169),
                S("Mutualidad de deportistas profesionales", 149), S("BASE LIQUIDABLE GENERAL", 33),
                S("Bases liquidables negativas de anos anteriores", 150), L(""),
                S("Base imponible del ahorro", 37), S("Reduccion por tributacion conjunta", 38),
                S("Pensiones compensatorias aplicadas al ahorro", 170),
                S("BASE LIQUIDABLE DEL AHORRO", 39)}));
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
  pages.push_back(LinePage("16", "RETENCIONES Y RESULTADO", 0,
                           {L("RETENCIONES Y PAGOS A CUENTA"),
                            S("Cuota diferencial", 78),
                            S("Retenciones del trabajo", 79),
                            S("Retenciones del capital mobiliario", 80),
                            S("Retenciones del capital inmobiliario", 81),
                            S("Pagos fraccionados de actividades", 82),
                            S("Pagos a cuenta de entidades en atribucion", 160),
                            S("Retenciones de rentas atribuidas", 85),
                            S("Pagos a cuenta de imputaciones", 113),
                            S("Retenciones de ganancias patrimoniales", 84),
                            S("Retenciones de actividades", 83),
                            S("Pagos a cuenta (DC columna 30)", 151),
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
                            S("Ajuste del resultado (DC)", 143),
                            S("Cuota liquida autonomica", 133),
                            S("Ajuste de la cuota (DC)", 76),
                            S("Ajuste de la cuota autonomica (DC)", 77),
                            S("Otros incrementos estatales", 138),
                            S("Otros incrementos autonomicos", 139),
                            S("Deducciones pendientes", 70),
                            S("Doble imposicion internacional", 75),
                            S("Doble imposicion (transparencia)", 140),
                            S("CUOTA RESULTANTE", 142)}));
  pages.push_back(
      LinePage("18", "DEDUCCIONES POR VIVIENDA Y OTRAS", 18,
               {L("DEDUCCIONES DEL APARTADO OD"), S("Vivienda habitual (regimen transitorio)", 122),
                S("Cuenta vivienda", 124), S("Obras de adecuacion", 59),
                S("Vivienda de personas con discapacidad", 135),
                S("Alquiler de vivienda habitual", 60), S("Alquiler de vivienda (anterior)", 48)}));
  pages.push_back(LinePage(
      "19", "DEDUCCIONES DE LOS APARTADOS M5 Y OD", 19,
      {L("DEDUCCIONES DE LOS APARTADOS M5 Y OD"), S("Donativos", 67),
       S("Donativos a fundaciones", 68), S("Patrimonio historico", 115), S("Ceuta y Melilla", 49),
       S("Empresas de nueva creacion", 62), S("Deducciones al tipo medio (DC)", 72),
       S("Otras deducciones", 61), S("Deduccion de la mitad estatal", 116)}));
  pages.push_back(LinePage(
      "20", "APLICACION DE LAS DEDUCCIONES M4 Y M5", 20,
      {L("APLICACION DE LAS DEDUCCIONES M4 Y M5"), S("Deducciones del apartado M4", 158),
       S("Deducciones de actividades economicas", 63), S("Incentivos a la inversion", 64)}));
  pages.push_back(LinePage("21", "DEDUCCIONES AUTONOMICAS", 21,
                           {L("DEDUCCIONES AUTONOMICAS"), S("Deducciones autonomicas", 89),
                            S("Deducciones autonomicas (apartado DA)", 90)}));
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
                            S("Imputacion de agrupaciones", 120),
                            S("Transparencia fiscal internacional", 111),
                            S("Derechos de imagen", 114),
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
  pages.push_back(LinePage("L3", "LIQUIDACION RESUMIDA: RESULTADO", 0,
                           {L("LIQUIDACION RESUMIDA: RESULTADO"),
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
                            S("Retenciones de ganancias", 84),
                            S("Pagos a cuenta (DC columna 30)", 151),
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
                            S("Ajuste del resultado (DC)", 143)}));
  return pages;
}

}  // namespace

page::Value SlotExpression(const page::ReturnView& view, std::string_view name) {
  if (view.liq == nullptr) return {};
  double total = 0;
  int sign = 1;
  std::size_t i = 0;
  bool positive_only = false;
  while (i < name.size()) {
    const char c = name[i];
    if (c == '+' || c == '-') {
      sign = c == '+' ? 1 : -1;
      ++i;
    } else if (c == '>') {
      positive_only = true;  // "...>0": the sum when positive, else 0
      break;
    } else if (c >= '0' && c <= '9') {
      int slot = 0;
      while (i < name.size() && name[i] >= '0' && name[i] <= '9')
        slot = slot * 10 + (name[i++] - '0');
      total += sign * view.liq->A_LIQUI[slot];
    } else {
      return {};  // not an expression: a name no page answers
    }
  }
  total = Round2(total);
  if (positive_only && total < 0) total = 0;
  return {false, {}, total};
}

const std::vector<page::PageDecl>& IncomePages() {
  static const std::vector<page::PageDecl> pages = BuildPages();
  return pages;
}

const page::PageDecl* FindIncomePage(std::string_view code) {
  for (const page::PageDecl& p : IncomePages())
    if (p.code == code) return &p;
  return nullptr;
}

}  // namespace libratex::review
