// The review pages of three fixture returns, each compared whole with its
// golden file (LIBRATEX_UPDATE_GOLDEN=1 rewrites them; read the difference).
#include "review/pages.h"

#include <gtest/gtest.h>

#include "page/golden.h"
#include "tax/snapshot_fixture.h"

namespace libratex::review {
namespace {

using tax::testing::FamilyBuilder;

std::string Golden(const std::string& name) {
  return std::string(LIBRATEX_SOURCE_DIR) + "/src/review/testdata/" + name;
}

// Wage earner in Madrid: salary 30000 (A col 4), social security 1905 (col
// 10), 4000 withheld (col 2).  By hand: net work income 28095 less the 2000
// allowance = 26095 (slot 6 on page 3, base of page 12); state quota
// 2997.00 - 527.25 = 2469.75, Madrid 2887.14 - 527.25 = 2359.89; liquid
// quota 4829.64 (page 15 and L3); 4829.64 - 4000 = 829.64 to pay (page 16,
// slot 220).
tax::FamilySnapshot WageEarner() {
  FamilyBuilder b(7);
  b.Person(1, ' ', 12);
  b.Element(1, "A ", {{2, 4000}, {4, 30000}, {10, 1905}});
  tax::FamilySnapshot f = b.Build();
  tax::ListaRecord* fam = f.MutableDeclarant(0);
  fam->SetText("DECLANOM", "LOPEZ MARTIN, ANA");
  fam->SetText("ELEDECLAR", "I");
  fam->SetText("PERIODO", "20171231");
  fam->SetNumber("DIAS", 365);
  fam->SetText("NOMBRVIA", "CALLE DE ALCALA DE HENARES NUMERO LARGO");
  fam->SetText("CODIGVIA", "CL");
  fam->SetText("NUMERVIA", "12");
  fam->SetText("CODIGPOS", "28014");
  fam->SetText("MUNIC", "MADRID");
  fam->SetText("PROVI", "MADRID");
  tax::ListaRecord* one = f.MutableDeclarant(1);
  one->SetText("DECLANOM", "LOPEZ MARTIN, ANA");
  one->SetText("DECLADNI", "12345678Z");
  one->SetText("DECLANAC", "19800301");
  return f;
}

std::string Cp850Name() { return "GOMEZ PE\xA5\x41, JUAN"; }  // PEÑA in code page 850

// Married couple in Andalusia with two children who do not file; 40000 and
// 9000 of salary.  By hand, the joint return: minimum 5550 + the children
// whole 2400 + 2700 + 2800 = 13450 (page 14: slots 40 and 41 = 7900); joint
// reduction 3400 (page 13, slot 29); liquid quota 4038.37 + 4172.82 =
// 8211.19; 7200 withheld; 1011.19 to pay (page 16, L3).
tax::FamilySnapshot Couple() {
  FamilyBuilder b(21);
  b.Person(1, ' ', 1).Person(2, ' ', 1).Couple();
  b.Element(1, "A ", {{2, 7000}, {4, 40000}, {10, 2540}});
  b.Element(2, "A ", {{2, 200}, {4, 9000}, {10, 571.50}});
  tax::FamilySnapshot f = b.Build();
  tax::ListaRecord* fam = f.MutableDeclarant(0);
  fam->SetNumber("COMUNIDAD", 1);
  fam->SetText("DECLANOM", Cp850Name());
  fam->SetText("ELEDECLAR", "C");
  fam->SetText("REGIMMAT", "2");
  fam->SetText("DECLANAC", "19750101");
  fam->SetText("CONYUNAC", "19770101");
  fam->SetText("CONYUNOM", "RUIZ SANZ, EVA");
  f.MutableDeclarant(1)->SetText("DECLANAC", "19750101");
  f.MutableDeclarant(2)->SetText("DECLANAC", "19770101");
  const char* births[] = {"20100501", "20150501"};
  const char* names[] = {"GOMEZ RUIZ, LUIS", "GOMEZ RUIZ, SARA"};
  for (int n = 1; n <= 2; ++n) {
    const std::string p = "HIJO" + std::to_string(n);
    fam->SetText(p + "CLA", "-");
    fam->SetText(p + "FAM", "0");
    fam->SetText(p + "CON", "0");
    fam->SetText(p + "NAC", births[n - 1]);
    fam->SetText(p + "NOM", names[n - 1]);
  }
  return f;
}

// Pensioner in Madrid born 1945 with savings interest: pension 12000 (300
// withheld), interest 3000 (570 withheld) and custody fees 30.  By hand:
// reduction for obtaining work income 3700 - 750 x 1.15625 = 2832.81 (page
// 3, slot 7); savings capital 3000, net 2970 (page 3, slots 10 and 11);
// savings quota 282.15 state and regional (page 15); 653.06 - 870 =
// -216.94 refunded (page 16).
tax::FamilySnapshot Pensioner() {
  FamilyBuilder b(300);
  b.Person(1, ' ', 12);
  b.Element(1, "A ", {{2, 300}, {4, 12000}}, '1');
  b.Element(1, "C1", {{1, 570}, {8, 3000}, {15, 30}});
  tax::FamilySnapshot f = b.Build();
  f.MutableDeclarant(1)->SetText("DECLANAC", "19450610");
  f.MutableDeclarant(1)->SetText("DECLANOM", "SANZ GIL, PEDRO");
  return f;
}

// The couple above with a savings account and their dwelling held in
// common (declarant 0): account interest 1000 with 190 withheld; the
// dwelling, key 1, wholly theirs, cadastral situation 1.  By hand: the
// joint return's page 3 shows the account whole (190 withheld, 1000
// income, slot 10 = 1000, net reduced 1000); the husband's own return
// shows half of it (95 and 500); page 1 of the joint return lists the
// dwelling as "COMUN " with key 1, 100.00 % and situation 1; his own page
// 1 lists it as his ("DECLAR") at half: 50.00 %, and the key and the
// situation, halved to 0.50 by the one-page gatherer, shown rounded as 1.
tax::FamilySnapshot CoupleWithSavings() {
  tax::FamilySnapshot f = Couple();
  tax::testing::FamilyBuilder extra(21);
  extra.Element(0, "C1", {{1, 190}, {8, 1000}}, ' ', "CUENTA AHORRO BANCO");
  extra.Element(0, "B ", {{4, 100}, {6, 1}, {7, 1}}, ' ', "41VIVIENDA FAMILIAR");
  for (tax::ElementRecord e : extra.Build().elements) {
    e.ELEMENTO += 10;
    f.elements.push_back(e);
  }
  f.SortElements();
  return f;
}

// A landlord in Madrid: five properties that are let or available (use 1,
// 1, 1, 2, 3), the dwelling (use 0, key 1) and a warehouse used in his
// business (use 6, half his).  By hand, page 4: the five properties of
// kind 1 take two a sub-page, so three sub-pages: on the first the flat
// (6000 gross, 4200 net reduced) and the shop (3000, 2100) numbered 1 and
// 2, then "RESUMEN DE RESTANTES" numbered 3 summing the garage, the box
// room and the apartment (gross 600 + 2400 = 3000, imputed 150 + 300 =
// 450, net 420 + 1680 = 2100); the totals slot 101 = 450, slot 103 = 4200 +
// 2100 + 420 + 1680 = 8400 and their sum 8850; the warehouse, numbered 1,
// under the properties used in activities (50.00 %, situation 1).  The
// second sub-page: the garage and the box room numbered 4 and 5 and the
// apartment as the remainder (numbered 6); the third: the apartment,
// numbered 7; no totals nor warehouse after the first.
tax::FamilySnapshot Landlord() {
  FamilyBuilder b(45);
  b.Person(1, ' ', 12);
  b.Element(1, "B ", {{5, 1}, {3, 365}, {4, 100}, {7, 1}, {9, 6000}, {19, 4200}}, ' ',
            "28PISO CALLE MAYOR 1");
  b.Element(1, "B ", {{5, 1}, {4, 100}, {7, 1}, {9, 3000}, {19, 2100}}, ' ',
            "28LOCAL CALLE DEL SOL 3");
  b.Element(1, "B ", {{5, 1}, {4, 100}, {7, 1}, {9, 600}, {19, 420}}, ' ', "41GARAJE TRIANA");
  b.Element(1, "B ", {{5, 2}, {4, 100}, {7, 1}, {1, 150}}, ' ', "41TRASTERO TRIANA");
  b.Element(1, "B ", {{5, 3}, {4, 100}, {7, 1}, {1, 300}, {9, 2400}, {19, 1680}}, ' ',
            "08APARTAMENTO SITGES");
  b.Element(1, "B ", {{5, 0}, {6, 1}, {4, 100}, {7, 1}}, ' ', "28VIVIENDA HABITUAL");
  b.Element(1, "B ", {{5, 6}, {4, 50}, {7, 1}}, ' ', "28NAVE POLIGONO SUR");
  tax::FamilySnapshot f = b.Build();
  tax::ListaRecord* fam = f.MutableDeclarant(0);
  fam->SetText("ELEDECLAR", "I");
  f.MutableDeclarant(1)->SetText("DECLANOM", "VEGA ORTIZ, LUIS");
  return f;
}

// An element text with `what` at 1-based position `at` of 70 blanks.
std::string TextWith(std::initializer_list<std::pair<int, std::string_view>> parts) {
  std::string t(70, ' ');
  for (const auto& [at, what] : parts)
    t.replace(static_cast<std::size_t>(at - 1), what.size(), what);
  return t;
}

// A self-employed man with three activities in modules and a farm.  By
// hand, page 6: the activities two a sub-page, side by side.  The bar
// (heading 673.2, cash basis "+" at character 60): 2 and 45.50 units
// yielding 8000 and 3000, sum 11000, first deduction 500, previous net
// 10500; its indices 1, 1, 1 and 1 give 10500, below its modules' net
// yield 12000, so the index 1.30 shows.  The taxi: 1 unit yielding 6000,
// net 6000, not below its 5000: no 1.30.  The carpentry, 3 units
// yielding 9000, on the second sub-page alone; the summed row of every
// activity (col 24 none) and the total only on the first.  The modules are
// named by the table of yields (Activities below): the bar's five names,
// the taxi's three; the carpentry's heading 463.2 is sought as "463.", so
// it takes the names of 463.1, the first of its group, not its own.  Page
// 7: the farm's groups 20000, previous yield 5200, combined index 0.95
// shown as "0.95" then "1.00", net 5200.
tax::FamilySnapshot SelfEmployed() {
  FamilyBuilder b(77);
  b.Person(1, ' ', 12);
  const std::vector<std::pair<int, double>> unit_indices = {{8, 1}, {9, 1}, {10, 1}, {18, 1}};
  auto with = [&](std::vector<std::pair<int, double>> cols) {
    cols.insert(cols.end(), unit_indices.begin(), unit_indices.end());
    return cols;
  };
  b.Element(1, "D4",
            with({{1, 2}, {2, 45.5}, {11, 8000}, {12, 3000}, {19, 500}, {22, 12000}, {30, 10500}}));
  b.Element(1, "D4", with({{1, 1}, {11, 6000}, {22, 5000}, {30, 6000}}));
  b.Element(1, "D4", with({{1, 3}, {11, 9000}, {22, 9000}, {30, 9000}}));
  b.Element(1, "D5", {{1, 20000}, {18, 5200}, {30, 5200}});
  tax::FamilySnapshot f = b.Build();
  const std::string texts[] = {TextWith({{1, "BAR LA PLAZA"}, {28, "673.2"}, {60, "+"}}),
                               TextWith({{1, "TAXI"}, {28, "721.2"}}),
                               TextWith({{1, "CARPINTERIA"}, {28, "463.2"}}),
                               TextWith({{1, "CEREAL SECANO"}, {20, "0.95"}})};
  for (std::size_t i = 0; i < f.elements.size(); ++i) f.elements[i].TEXTO = texts[i];
  f.MutableDeclarant(0)->SetText("ELEDECLAR", "I");
  f.MutableDeclarant(1)->SetText("DECLANOM", "MORA PAZ, ANTONIO");
  return f;
}

// A partner in entities under attribution of income.  The workshop (half
// his, cash basis): income 40000, expenses 25000, provision 750, net 14250;
// the advisers (a quarter): 12000, 4000, net 8000; the shop: 6000 less
// 7000, a loss of 1000; the estate passes only capital income (3000) and
// is no activity.  By hand, page 5: the three activities two a sub-page,
// so the workshop and the advisers on the first, with the shop summed
// below them ("RESUMEN DE RESTANTES", no share, no identity number) and
// alone on the second; the estate nowhere; slot 18 = 14250 + 8000 - 1000
// = 21250 on the first sub-page only.
tax::FamilySnapshot Partner() {
  FamilyBuilder b(88);
  b.Person(1, ' ', 12);
  b.Element(1, "D6", {{1, 50}, {12, 40000}, {13, 25000}, {31, 750}, {15, 14250}});
  b.Element(1, "D6", {{1, 33.33}, {2, 3000}, {5, 3000}});
  b.Element(1, "D6", {{1, 25}, {12, 12000}, {13, 4000}, {15, 8000}});
  b.Element(1, "D6", {{1, 50}, {12, 6000}, {13, 7000}, {15, -1000}});
  tax::FamilySnapshot f = b.Build();
  const std::string texts[] = {
      TextWith({{1, "C.B. TALLER MECANICO"}, {28, "E12345674"}, {37, "+"}}),
      TextWith({{1, "HERENCIA YACENTE"}, {28, "E98765432"}}),
      TextWith({{1, "S.C. ASESORES"}, {28, "J87654321"}}),
      TextWith({{1, "C.B. TIENDA"}, {28, "E11223344"}})};
  for (std::size_t i = 0; i < f.elements.size(); ++i) f.elements[i].TEXTO = texts[i];
  f.MutableDeclarant(0)->SetText("ELEDECLAR", "I");
  f.MutableDeclarant(1)->SetText("DECLANOM", "RIOS LUNA, PABLO");
  return f;
}

// The couple above with transfers.  His flat (asset kind 1) bought on
// 15-03-2005 (day -4310) for 150000 and sold on 30-06-2017 (day 180) for
// 200000: a gain of 50000, integrated whole; his bank shares (kind 0):
// a gain of 1000.  Her shop (kind 6), 80000 sold for 60000 on 15-02-2017:
// a loss of 20000; her farm (kind 3) bought 20-05-1990, sold 03-11-2017
// for 30000 against 10000: gain 20000, transitional reduction 5000, so
// 15000 integrated.  By hand, page 10 of the joint return: the shares
// under the kind-0 transfers; the other transfers two a sub-page: the flat
// and the shop, then the farm summed below them (remainder row, without
// kind or dates), and the farm alone on the second sub-page; the gains by
// declarant: his 50000 + 1000 = 51000, hers 20000 and 15000 integrated
// (the shop's loss integrates no gain, so her row sums the farm alone);
// slot 93 = 50000 + 1000 + 15000 = 66000 and slot 95 = 20000.
tax::FamilySnapshot CoupleWithGains() {
  tax::FamilySnapshot f = Couple();
  tax::testing::FamilyBuilder extra(21);
  extra.Element(1, "F3",
                {{1, 200000},
                 {3, 150000},
                 {6, 50000},
                 {10, 50000},
                 {14, 50000},
                 {15, 50000},
                 {17, -4310},
                 {18, 180},
                 {19, 13}},
                '1', "PISO CALLE LUNA 4");
  extra.Element(1, "F3", {{1, 6000}, {3, 5000}, {6, 1000}, {10, 1000}, {14, 1000}, {15, 1000}}, '0',
                "ACCIONES BANCO");
  extra.Element(2, "F3", {{1, 60000}, {3, 80000}, {4, 20000}, {5, 20000}, {17, -2284}, {18, 45}},
                '6', "LOCAL COMERCIAL");
  extra.Element(2, "F3",
                {{1, 30000},
                 {3, 10000},
                 {6, 20000},
                 {10, 20000},
                 {11, 20000},
                 {12, 5000},
                 {14, 15000},
                 {15, 15000},
                 {17, -9723},
                 {18, 306}},
                '3', "FINCA RUSTICA");
  for (tax::ElementRecord e : extra.Build().elements) {
    e.ELEMENTO += 10;
    f.elements.push_back(e);
  }
  f.SortElements();
  return f;
}

// The module headings of the table of yields the pages are named from (the
// modules with a unit amount, as the office's RENTABLA gives them).
const entry::ActivityReference& Activities() {
  static const entry::ActivityReference ref = [] {
    entry::ActivityReference r;
    const auto heading = [&](const char* iae, std::vector<std::string> labels) {
      entry::ModuleHeading h;
      h.iae = iae;
      h.labels = std::move(labels);
      h.unit_amounts.assign(h.labels.size(), 100);
      r.modules.push_back(std::move(h));
    };
    heading("463.1 ", {"PERSONAL EMPLEADO", "SUPERFICIE TALLER"});
    heading("463.2 ", {"NO TOMAR ESTE", "NI ESTE"});
    heading("673.2 ", {"PERSONAL ASALARIADO", "PERSONAL NO ASALAR.", "POTENCIA ELECTRICA", "MESAS",
                       "MAQUINAS RECREATIVAS"});
    heading("721.2 ", {"PERSONAL NO ASALAR.", "DISTANCIA RECORRIDA", "ASIENTOS"});
    return r;
  }();
  return ref;
}

struct Case {
  const char* fixture;
  tax::FamilySnapshot (*build)();
  int declaration;  // index in the finishing's declarations (the joint one last)
  const char* page;
};

class ReviewPage : public ::testing::TestWithParam<Case> {};

TEST_P(ReviewPage, MatchesItsGoldenFile) {
  const Case& c = GetParam();
  tax::FamilySnapshot family = c.build();
  const tax::FinishResult r = tax::ReviewIncomeTax(family);
  ASSERT_LT(static_cast<std::size_t>(c.declaration), r.declarations.size());
  const auto pages =
      RenderIncomeRun(family, r.declarations[c.declaration], {c.page}, &Activities());
  ASSERT_GE(pages.size(), 1u);
  std::string code = c.page;
  if (code[1] == ' ') code.pop_back();
  const std::string suffix =
      std::string(c.fixture) == "ahorro" ? "_" + std::to_string(c.declaration) : "";
  page::testing::ExpectGolden(Golden(std::string(c.fixture) + "_" + code + suffix + ".txt"),
                              page::PagesText(pages, page::TextEncoding::kUtf8));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReviewPage,
    ::testing::Values(
        Case{"asalariado", WageEarner, 0, "1 "}, Case{"asalariado", WageEarner, 0, "3 "},
        Case{"asalariado", WageEarner, 0, "15"}, Case{"asalariado", WageEarner, 0, "16"},
        Case{"matrimonio", Couple, 2, "1 "}, Case{"matrimonio", Couple, 2, "13"},
        Case{"matrimonio", Couple, 2, "14"}, Case{"matrimonio", Couple, 2, "L3"},
        Case{"matrimonio", Couple, 1, "16"}, Case{"pensionista", Pensioner, 0, "3 "},
        Case{"pensionista", Pensioner, 0, "15"}, Case{"pensionista", Pensioner, 0, "L1"},
        Case{"ahorro", CoupleWithSavings, 2, "1 "}, Case{"ahorro", CoupleWithSavings, 2, "3 "},
        Case{"ahorro", CoupleWithSavings, 0, "1 "}, Case{"ahorro", CoupleWithSavings, 0, "3 "},
        Case{"casero", Landlord, 0, "1 "}, Case{"casero", Landlord, 0, "4 "},
        Case{"autonomo", SelfEmployed, 0, "6 "}, Case{"autonomo", SelfEmployed, 0, "7 "},
        Case{"socio", Partner, 0, "5 "}, Case{"ganancias", CoupleWithGains, 2, "10"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string code = info.param.page;
      if (code[1] == ' ') code.pop_back();
      return std::string(info.param.fixture) + "_" + code + "_" +
             std::to_string(info.param.declaration);
    });

// A couple whose joint general base leaves less for the plans than they
// paid in: she and he pay 4000 and 6000 into pension plans (J1 col 1),
// each within his own limit (A_DEDU 4000 and 6000); she also pays 1500
// into the plan of her disabled brother (J1 col 13, his identifier at
// characters 46-55 of her J1 text); he pays a compensatory pension (J2).
// The liquidation as the engine leaves it when the base binds: general
// base 8400, joint reduction 3400, so 5000 are left for the plans (slot
// 30) and nothing for the disabled plan (slot 31), liquidable base 0.
tax::FamilySnapshot PlanContributors() {
  FamilyBuilder b(62);
  b.Person(1, ' ', 12).Person(2, ' ', 12).Couple();
  b.Element(1, "J1", {{1, 4000}}, ' ', "PLAN PENSIONES BANCO");
  b.Element(2, "J1", {{1, 6000}, {13, 1500}}, ' ',
            TextWith({{1, "PLAN PENSIONES CAJA"}, {46, "87654321X"}}).substr(0, 60));
  b.Element(1, "J2", {{1, 2000}});
  tax::FamilySnapshot f = b.Build();
  tax::ListaRecord* fam = f.MutableDeclarant(0);
  fam->SetText("DECLANOM", "PRIETO SOLER, MARTA");
  fam->SetText("ELEDECLAR", "C");
  return f;
}

tax::DeclarationResult PlanContributorsJoint() {
  tax::DeclarationResult d;
  d.joint = true;
  d.declarants = "12";
  tax::Liquidation& liq = d.liq;
  liq.ResetPersons(2);
  liq.A_LIQUI[28] = 8400;
  liq.A_LIQUI[29] = 3400;
  liq.A_LIQUI[30] = 5000;
  liq.A_PLAN[1] = 4000;
  liq.A_PLAN[2] = 6000;
  liq.A_DEDU[1] = 4000;
  liq.A_DEDU[2] = 6000;
  liq.A_PLAN2[2] = 1500;
  liq.A_APARTADO[tax::kSecPlans] = 1;
  liq.A_APARTADO[tax::kSecJ2] = 1;
  return d;
}

// Page 13's tables by person.  By hand, the plans: the two ask 4000 + 6000
// of the 5000 left, so she is given ROUND(5000 x 4000 / 10000) = 2000 and
// he the remaining 3000; 2000 and 3000 stay unreduced.  The disabled plan:
// hers alone, labelled by her entry (the spouse's, "CONYUG.") with her
// brother's identifier; nothing of slot 31 is left, so all 1500 stay
// unreduced.  Nobody paid into protected wealth or sportsmen's funds: their
// tables are blank, and the page ends with hers.  Without the contributions'
// flag every table is blank, slot 148's line with them.
TEST(ReviewPage13, ShowsHowEachReductionWasSharedBetweenTheContributors) {
  const tax::FamilySnapshot family = PlanContributors();
  struct {
    bool plans_flag;
    const char* golden;
  } cases[] = {{true, "aportaciones_13.txt"}, {false, "aportaciones_13_sin_aportaciones.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    tax::DeclarationResult d = PlanContributorsJoint();
    d.liq.A_APARTADO[tax::kSecPlans] = c.plans_flag ? 1 : 0;
    page::testing::ExpectGolden(
        Golden(c.golden),
        page::PagesText(RenderIncomeRun(family, d, {"13"}), page::TextEncoding::kUtf8));
  }
}

TEST(ReviewRun, EverySubpageOfAPageIsRunWithItsNumberInTheHeading) {
  tax::FamilySnapshot family = Landlord();
  const tax::FinishResult r = tax::ReviewIncomeTax(family);
  const auto pages = RenderIncomeRun(family, r.declarations[0], {"3 ", "4 ", "12"});
  std::vector<std::string> headings;
  for (const page::PrintedPage& p : pages)
    headings.push_back(p.heading.substr(p.heading.find("PAGINA")));
  EXPECT_EQ(headings, (std::vector<std::string>{"PAGINA 3 ", "PAGINA 4 ", "PAGINA 4 /2",
                                                "PAGINA 4 /3", "PAGINA 12"}));
}

// A return without work income: the work block's lines stay blank and the
// savings block stands on the line it has under work income.
TEST(ReviewRun, WithoutWorkIncomeTheCapitalBlocksKeepTheirLines) {
  FamilyBuilder b(301);
  b.Person(1, ' ', 12);
  b.Element(1, "C1", {{1, 570}, {8, 3000}});
  tax::FamilySnapshot saver = b.Build();
  tax::FamilySnapshot pensioner = Pensioner();
  const auto line_of = [](tax::FamilySnapshot& f, std::string_view text) {
    const tax::FinishResult r = tax::ReviewIncomeTax(f);
    const auto pages = RenderIncomeRun(f, r.declarations[0], {"3 "});
    const page::Canvas& c = pages.at(0).canvas;
    for (int row = 0; row < c.rows(); ++row)
      if (c.Row(row).find(text) != std::string::npos) return row;
    return -1;
  };
  const int savings = line_of(pensioner, "CAPITAL MOBILIARIO. BASE DEL AHORRO");
  ASSERT_GT(savings, 25);
  EXPECT_EQ(line_of(saver, "CAPITAL MOBILIARIO. BASE DEL AHORRO"), savings);
  EXPECT_EQ(line_of(saver, "Retribuciones dinerarias"), -1);
}

TEST(ReviewRun, PagesOfARunFollowTheMenuAndTheFlags) {
  tax::FamilySnapshot family = Pensioner();
  const tax::FinishResult r = tax::ReviewIncomeTax(family);
  const tax::Liquidation liq = WithReviewFlags(r.declarations[0].liq);
  // Work income and savings capital flag page 3; nothing else is flagged;
  // the pages without a flag (1, 12-16) always run; never the summary.
  EXPECT_EQ(PagesOfRun("00", liq),
            (std::vector<std::string>{"1 ", "3 ", "12", "13", "14", "15", "16"}));
  EXPECT_EQ(PagesOfRun("L ", liq), (std::vector<std::string>{"L1", "L2", "L3"}));
  EXPECT_EQ(PagesOfRun("4 ", liq), (std::vector<std::string>{"4 "}));
  EXPECT_FALSE(PageHasData("4 ", liq));
  EXPECT_TRUE(PageHasData("3 ", liq));
  EXPECT_TRUE(PagesOfRun("2 ", liq).empty());  // no page 2 in the review
  EXPECT_TRUE(PagesOfRun("17", liq).empty());  // nor 17
}

TEST(ReviewRun, TheReviewRaisesTheFlagsOfDeductionAndImputationPages) {
  tax::Liquidation liq;
  liq.A_LIQUI[72] = 10;
  liq.A_APARTADO[36] = 1;
  liq.A_APARTADO[41] = 1;
  liq.A_LIQUI[89] = 5;
  const tax::Liquidation f = WithReviewFlags(liq);
  EXPECT_TRUE(PageHasData("19", f));
  EXPECT_TRUE(PageHasData("9 ", f));
  EXPECT_TRUE(PageHasData("10", f));
  EXPECT_TRUE(PageHasData("21", f));
  EXPECT_FALSE(PageHasData("21", liq));
}

TEST(ReviewRun, SlotExpressionsSumAndKeepPositives) {
  tax::Liquidation liq;
  liq.A_LIQUI[1] = 100.10;
  liq.A_LIQUI[2] = 0.20;
  liq.A_LIQUI[4] = 50;
  page::ReturnView view{nullptr, nullptr, &liq, false};
  EXPECT_DOUBLE_EQ(SlotExpression(view, "1+2-4").number, 50.30);
  EXPECT_DOUBLE_EQ(SlotExpression(view, "4-1>0").number, 0);
  EXPECT_DOUBLE_EQ(SlotExpression(view, "1-4>0").number, 50.10);
  EXPECT_DOUBLE_EQ(SlotExpression(view, "tipo").number, 0);
}

}  // namespace
}  // namespace libratex::review
