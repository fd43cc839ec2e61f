// The activity pages of the income-tax file that read the office's
// reference table RENTABLA: the module lines of the activities in
// objective estimation (file page 07) and the product groups of the
// agricultural ones (file page 08).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "entry/activity_yield.h"
#include "official/file_golden.h"
#include "official/form100_file.h"
#include "official/form100_pages.h"
#include "official/ren_validator.h"
#include "store/delivered.h"
#include "store/env.h"
#include "store/table.h"
#include "tax/sections.h"
#include "tax/snapshot_fixture.h"

namespace libratex::official {
namespace {

using tax::testing::FamilyBuilder;
using testing::ExpectGolden;

// The reference data as an office has them: RENTABLA built from module and
// product-group sources in the delivered format, read back as the batch
// reads it.
entry::ActivityReference ActivitiesFrom(std::string_view modules_tsv, std::string_view groups_tsv) {
  store::MemEnv env;
  entry::ActivityReference ref;
  store::Status s = store::WriteRentabla(&env, "RENTABLA.DBF", modules_tsv, groups_tsv);
  EXPECT_TRUE(s.ok()) << s.ToString();
  store::TableOptions options;
  options.read_only = true;
  std::unique_ptr<store::Table> t;
  s = store::Table::Open(&env, "RENTABLA.DBF", options, &t);
  EXPECT_TRUE(s.ok()) << s.ToString();
  if (t != nullptr) {
    EXPECT_TRUE(entry::ReadActivityReference(*t, &ref).ok());
  }
  return ref;
}

void Identify(tax::FamilySnapshot& f, const char* name, const char* nif) {
  for (std::size_t i = 0; i < 2 && i < f.lista.size(); ++i) {
    f.lista[i].AddText("DECLANOM", name);
    f.lista[i].AddText("DECLADNI", nif);
  }
  tax::ListaRecord& fam = f.lista.front();
  fam.AddText("CODIGVIA", "CALLE");
  fam.AddText("NOMBRVIA", "Mayor");
  fam.AddText("NUMERVIA", "12");
  fam.AddText("CODIGPOS", "28013");
  fam.AddText("MUNIC", "Madrid");
  fam.AddText("PROVI", "Madrid");
  fam.AddText("ELEDECLAR", "I");
  fam.AddText("PERIODO", "20171231", 'D');
}

const tax::DeclarationResult& OwnReturn(const tax::FinishResult& r) {
  for (const auto& d : r.declarations)
    if (!d.joint && d.DECLANUM == 1) return d;
  static tax::DeclarationResult none;
  ADD_FAILURE() << "no return of declarant 1";
  return none;
}

// The fixture builder puts a type character at text position 31; the
// activity texts keep their own there.
char At31(const std::string& text) { return text.size() > 30 ? text[30] : ' '; }

// The boxes of file page `page` in `text` (its first record), by position.
std::map<int, page::Value> Boxes(const std::string& text, int page) {
  std::map<int, page::Value> out;
  const PageDecl* decl = Form100Page(page);
  const std::size_t at = text.find(OpenTag("100", page));
  if (decl == nullptr || at == std::string::npos) {
    ADD_FAILURE() << "no page " << page;
    return out;
  }
  PageValues values;
  if (!DecodePage(*decl, std::string_view(text).substr(at, decl->length), &values)) {
    ADD_FAILURE() << "page " << page << " does not decode";
    return out;
  }
  for (std::size_t i = 0; i < decl->fields.size(); ++i) out[decl->fields[i].pos] = values[i];
  return out;
}

// Heading 722 has its second module slot empty in the table: its two
// modules are the slots 1 and 3, and the screen kept them in columns 1-2
// and 11-12.  Heading 653.2 has two modules in slots 1 and 2.
constexpr std::string_view kModules =
    "#heading\tname\texceso\tlabel1\tamount1\tlabel2\tamount2\tlabel3\tamount3\n"
    "722\tTransporte de mercancías\t15000.00\tPers.asalariado\t3000.00\t\t\t"
    "Carga vehículos t\t100.00\n"
    "653.2\tComercio menor de muebles\t20000.00\tPers.no asalariado\t10000.00\t"
    "Superficie local m2\t50.00\n";

// Two activities in objective estimation on one sub-page.  Boxes worked
// out by hand:
//   activity 1, "TRANSPORTE DE MERCANCIAS", heading text "722.  ":
//     0141 = "2" (the one declarant), 0142 = "722  " (three digits and two
//     blanks), 0143 = 0;
//     module 1 "PERS ASALARIADO" (the alphabetic field drops the dot),
//       units 1.50 = 000000150, yield 1.50 x 3000.00 = 4500.00;
//     module 2 "CARGA VEH CULOS T" (the accented letter is not in the
//       field's alphabet), units 120.00, yield 120 x 100.00 = 12000.00;
//     modules 3-7 blank and zero;
//     0144 = 4500 + 12000 = 16500.00, 0145 = 0146 = 0, 0147 = 16500.00;
//     0148-0150 = 0100; 16500.00 with the indices exceeds the threshold
//     15000.00 and the small-size index is 1: 0153 = 16500 + 1500 x 0.30
//     = 16950.00, and as the indexed yield 16500 stays below it 0151 =
//     0130; 0152 = 0100; 0154 = 5 % = 847.50; 0158 = 16950 - 847.50 =
//     16102.50 = 0160.
//   activity 2, "MUEBLES SOTO", heading text "653.2 ", cash basis:
//     0142 = "653.2" (four digits, a dot after the third), 0143 = 1;
//     module 1 "PERS NO ASALARIADO", 1.00, 10000.00;
//     module 2 "SUPERFICIE LOCAL M" (the digit goes), 80.00, 80 x 50.00 =
//       4000.00;
//     0144 = 14000.00, 0145 = 1000.00 (first deduction), 0147 = 13000.00;
//     new-activity index 0.80: 0152 = 0080, 0153 = 13000 x 0.80 =
//     10400.00, not above 20000.00: 0151 = 0000; 0154 = 520.00; 0158 =
//     0160 = 9880.00.
//   0161 = 0165 = 16102.50 + 9880.00 = 25982.50 (no small-income
//   reduction, 0162 = 0).
TEST(Form100ActivityPages, ModulesGolden) {
  namespace D4 = tax::col::D4;
  const entry::ActivityReference activities = ActivitiesFrom(kModules, "");
  const std::string transport = "TRANSPORTE DE MERCANCIAS   722.  ";
  std::string furniture = "MUEBLES SOTO               653.2 ";
  furniture.resize(60, ' ');
  furniture[59] = '+';
  tax::FamilySnapshot f = FamilyBuilder(33)
                              .Person(1)
                              .Element(1, "D4",
                                       {{D4::kUnitsFirst, 1.5},
                                        {D4::kUnitsFirst + 1, 120},
                                        {D4::kModuleYieldFirst, 4500},
                                        {D4::kModuleYieldFirst + 1, 12000},
                                        {D4::kCorrectingIndex, 1},
                                        {D4::kSmallSizeIndex, 1},
                                        {D4::kSeasonalIndex, 1},
                                        {D4::kNewActivityIndex, 1},
                                        {D4::kModulesNetYield, 16950},
                                        {D4::kGeneralReduction, 847.50},
                                        {D4::kNetYield, 16102.50}},
                                       At31(transport), transport)
                              .Element(1, "D4",
                                       {{D4::kUnitsFirst, 1},
                                        {D4::kUnitsFirst + 1, 80},
                                        {D4::kModuleYieldFirst, 10000},
                                        {D4::kModuleYieldFirst + 1, 4000},
                                        {D4::kFirstDeduction, 1000},
                                        {D4::kCorrectingIndex, 1},
                                        {D4::kSmallSizeIndex, 1},
                                        {D4::kSeasonalIndex, 1},
                                        {D4::kNewActivityIndex, 0.80},
                                        {D4::kModulesNetYield, 10400},
                                        {D4::kGeneralReduction, 520},
                                        {D4::kNetYield, 9880}},
                                       At31(furniture), furniture)
                              .Build();
  Identify(f, "Soto Vega, Ana", "3456789X");
  tax::FinishResult r = tax::ReviewIncomeTax(f);
  const std::string text = Form100Text({&f, &OwnReturn(r), &activities}, FileOrigin{});
  testing::ExpectValidRen(text);
  ExpectGolden("100033_1.REN", text);
}

// Three product groups of the groups table, in the return's order.
constexpr std::string_view kGroups =
    "#seq\taeat_code\tgroup\tindex\tindex_transformed\tsource\tnote\n"
    "1\t1\tGanado porcino de carne\t0.13\t0.23\tx\t\n"
    "2\t2\tRemolacha azucarera\t0.13\t0.23\tx\t\n"
    "3\t3\tGanado bovino de leche\t0.20\t0.30\tx\t\n";

// A farm with two product groups, natural products.  Boxes worked out by
// hand:
//   0166 = "2", 0167 = 1 (activity class), 0168 = 0;
//   group 1: income 20000.00, index "0,13", 20000 x 0.13 = 2600.00;
//   group 2: no income, so no index and no yield;
//   group 3: income 15000.00, index "0,20", 15000 x 0.20 = 3000.00;
//   groups 4-16 empty;
//   0169 = 35000.00, 0170 (column 18) = 2600 + 3000 = 5600.00, 0172 = 0,
//   0173 = 5600.00;
//   indices: outside means 1.00 -> 0000, salaried staff 0.90 -> 0090,
//   leased land and bought feed 1.00 -> 0000, the second feed index 0000;
//   the combined index 0.95 is the ecological one: 0178 = 0095, 0179 =
//   0000 (it would be 0080 for electric irrigation); small yield and
//   forestry 1.00 -> 0000;
//   0182 (column 20) = 5600 x 0.90 x 0.95 = 4788.00, 0183 = 5 % = 239.40,
//   0184 = 4548.60, 0185 = 0186 = 0, 0187 = 4548.60 = 0189;
//   0190 = 0194 = 4548.60 (slot 22), 0191 = 0.
TEST(Form100ActivityPages, ProductGroupsGolden) {
  namespace D5 = tax::col::D5;
  const entry::ActivityReference activities = ActivitiesFrom("", kGroups);
  // Name (1-18), 19, the combined index (20-23), forestry (24-27), class
  // (28-32), flags (33, 34), the indices of 35-54.
  const std::string text = "GRANJA LA VEGA     0.951.001      1.000.901.001.001.00";
  tax::FamilySnapshot f = FamilyBuilder(34)
                              .Person(1)
                              .Element(1, "D5",
                                       {{D5::kGroupIncomeFirst, 20000},
                                        {D5::kGroupIncomeFirst + 2, 15000},
                                        {D5::kPreviousYield, 5600},
                                        {D5::kCorrectedYield, 4788},
                                        {D5::kGeneralReduction, 239.40},
                                        {D5::kNetYield, 4548.60}},
                                       At31(text), text)
                              .Build();
  Identify(f, "Vega Ruiz, Pedro", "4567890W");
  tax::FinishResult r = tax::ReviewIncomeTax(f);
  const std::string file = Form100Text({&f, &OwnReturn(r), &activities}, FileOrigin{});
  testing::ExpectValidRen(file);
  ExpectGolden("100034_1.REN", file);
}

// The table's index of a product group follows the element's flags: the
// natural products' index, the transformed products' one (text position
// 33 "+"), or the modified coefficient of positions 55-59 for every group
// when the coefficients were reduced (position 34 "+").  A group the table
// has no figure for (the second, here) writes no index and no yield
// rather than an index of 0.
TEST(Form100ActivityPages, ProductGroupIndexFollowsTheFlags) {
  namespace D5 = tax::col::D5;
  const entry::ActivityReference activities =
      ActivitiesFrom("", "1\t1\tGanado porcino de carne\t0.13\t0.23\tx\t\n");
  const struct {
    const char* flags;  // positions 33 and 34
    const char* modified;
    const char* index1;
    double yield1;
    const char* index2;
    double yield2;
  } cases[] = {
      {"  ", "     ", "0,13", 1300, "", 0},
      {"+ ", "     ", "0,23", 2300, "", 0},
      {" +", "0.50 ", "0,50", 5000, "0,50", 250},
      {"++", "0.50 ", "0,23", 2300, "", 0},  // transformed products are never reduced
  };
  for (const auto& c : cases) {
    std::string text(60, ' ');
    text.replace(0, 6, "GRANJA");
    text.replace(27, 1, "1");
    text.replace(32, 2, c.flags);
    text.replace(54, 5, c.modified);
    const double previous = c.yield1 + c.yield2;
    tax::FamilySnapshot f = FamilyBuilder(34)
                                .Person(1)
                                .Element(1, "D5",
                                         {{D5::kGroupIncomeFirst, 10000},
                                          {D5::kGroupIncomeFirst + 1, 500},
                                          {D5::kPreviousYield, previous},
                                          {D5::kCorrectedYield, previous},
                                          {D5::kNetYield, previous}},
                                         At31(text), text)
                                .Build();
    Identify(f, "Prueba", "1234567Z");
    tax::FinishResult r = tax::ReviewIncomeTax(f);
    const std::string file = Form100Text({&f, &OwnReturn(r), &activities}, FileOrigin{});
    testing::ExpectValidRen(file);
    auto boxes = Boxes(file, 8);
    SCOPED_TRACE(std::string("flags '") + c.flags + "'");
    EXPECT_EQ(boxes[28].text, c.index1);
    EXPECT_DOUBLE_EQ(boxes[34].number, c.yield1);
    EXPECT_DOUBLE_EQ(boxes[45].number, 500);  // the income is written all the same
    EXPECT_EQ(boxes[56].text, c.index2);
    EXPECT_DOUBLE_EQ(boxes[62].number, c.yield2);
  }
}

std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(LIBRATEX_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  EXPECT_FALSE(out.str().empty()) << name;
  return out.str();
}

// Every heading delivered in the modules table: an activity typed with it
// (one unit of each of its modules) gives a page 07 the layout accepts,
// its modules named in slot order and the lines after them empty.
TEST(Form100ActivityPages, EveryDeliveredHeadingWritesItsModules) {
  namespace D4 = tax::col::D4;
  const entry::ActivityReference activities =
      ActivitiesFrom(ReadSource("rentabla-modulos.tsv"), ReadSource("rentabla-agricolas.tsv"));
  ASSERT_FALSE(activities.modules.empty());
  for (const entry::ModuleHeading& h : activities.modules) {
    std::string text = "ACTIVIDAD                  " + h.iae;
    text.resize(33, ' ');
    std::vector<std::pair<int, double>> cols = {{D4::kCorrectingIndex, 1},
                                                {D4::kSmallSizeIndex, 1},
                                                {D4::kSeasonalIndex, 1},
                                                {D4::kNewActivityIndex, 1}};
    double sum = 0;
    for (std::size_t i = 0; i < h.unit_amounts.size(); ++i) {
      cols.push_back({D4::kUnitsFirst + static_cast<int>(i), 1});
      cols.push_back({D4::kModuleYieldFirst + static_cast<int>(i), h.unit_amounts[i]});
      sum += h.unit_amounts[i];
    }
    cols.push_back({D4::kModulesNetYield, sum});
    cols.push_back({D4::kNetYield, sum});
    tax::FamilySnapshot f =
        FamilyBuilder(35).Person(1).Element(1, "D4", cols, At31(text), text).Build();
    Identify(f, "Prueba", "1234567Z");
    tax::FinishResult r = tax::ReviewIncomeTax(f);
    const std::string file = Form100Text({&f, &OwnReturn(r), &activities}, FileOrigin{});
    SCOPED_TRACE("heading " + h.iae);
    testing::ExpectValidRen(file);
    auto boxes = Boxes(file, 7);
    // The heading the search finds first (two lines share 659.4 and 691.9).
    const entry::ModuleHeading* found = entry::FindHeading(activities, h.iae);
    ASSERT_NE(found, nullptr);
    for (std::size_t m = 0; m < 7; ++m) {
      const int at = 21 + 44 * static_cast<int>(m);
      const bool has = m < found->labels.size();
      EXPECT_EQ(boxes[at].text.empty(), !has) << "module " << m + 1;
      if (m < h.unit_amounts.size() && found == &h) {
        EXPECT_DOUBLE_EQ(boxes[at + 33].number, h.unit_amounts[m]) << "module " << m + 1;
      }
    }
  }
}

}  // namespace
}  // namespace libratex::official
