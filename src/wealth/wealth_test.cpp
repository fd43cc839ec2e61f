#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "console/cp850.h"
#include "entry/asset_link.h"
#include "entry/cover.h"
#include "entry/elements.h"
#include "entry/test_office.h"
#include "store/fields.h"
#include "tax/finishing.h"
#include "tax/snapshot_fixture.h"
#include "tax/wealth_classes.h"
#include "wealth/entry_procedures.h"
#include "wealth/items.h"

namespace libratex::wealth {
namespace {

namespace fs = std::filesystem;
using entry::Program;
using entry::testing::Fields;
using entry::testing::ReadRecord;
using entry::testing::ReadTable;

constexpr const char* E = "<Enter>";

// ---------------------------------------------------------------------------
// The class table.

TEST(WealthClasses, KeysConvertBothWaysAndOthersStayAsTheyAre) {
  for (const tax::WealthClass& c : tax::WealthClasses()) {
    EXPECT_EQ(tax::F_ADAPPA(c.shown), c.stored) << c.shown;
    EXPECT_EQ(tax::F_DEVUPA(c.stored), c.shown) << c.stored;
    EXPECT_EQ(tax::F_TITULPAT(c.stored, '1'), c.title);
    EXPECT_EQ(tax::F_TITULPAT(c.stored, '3'), c.form_number);
  }
  struct Case {
    const char* shown;
    const char* stored;
  };
  for (const Case& k : {Case{"D ", "C3"}, Case{"E ", "D "}, Case{"M ", "K "}, Case{"H1", "F6"},
                        Case{"H2", "F5"}, Case{"Q ", "O "}, Case{"DE", "DE"}})
    EXPECT_EQ(tax::F_ADAPPA(k.shown), k.stored) << k.shown;
  EXPECT_EQ(tax::F_ADAPPA("ZZ"), "ZZ");
  EXPECT_EQ(tax::F_DEVUPA("ZZ"), "ZZ");
  EXPECT_EQ(tax::F_TITULPAT("ZZ", '1'), "");
  EXPECT_EQ(tax::F_TITULPAT("E1", '2'), "DESCRIPCION");
  EXPECT_EQ(tax::ClassTextsCode("C3"), "c ");
  EXPECT_EQ(tax::ClassTextsCode("G "), "e ");
}

// Every layout's parts fit in the text and on the line before the value,
// without overlapping each other on the screen.
TEST(WealthClasses, LayoutsFitTheTextAndTheLine) {
  for (const tax::WealthClass& c : tax::WealthClasses()) {
    const tax::ItemLayout& l = tax::LayoutOf(c.layout);
    ASSERT_EQ(l.id, c.layout);
    int last_col = 1;
    for (const tax::ItemPart& p : l.parts) {
      EXPECT_GE(p.from, 1);
      EXPECT_LE(p.from + p.length - 1, 70) << c.shown;
      const int width = p.amount ? 13 : p.length;
      EXPECT_GT(p.col, last_col) << c.shown;
      last_col = p.col + width - 1;
    }
    EXPECT_LT(last_col, tax::kItemValueCol) << c.shown;
  }
}

TEST(WealthClasses, AmountsInTheTextAreWholeNumbersRightAligned) {
  EXPECT_EQ(tax::ItemAmountText(1234.56), "      1235");
  EXPECT_EQ(tax::ItemAmountText(0.49), "          ");
  EXPECT_EQ(tax::ItemAmountText(0), "          ");
  EXPECT_EQ(tax::ItemAmount("      1235"), 1235);
  EXPECT_EQ(tax::ItemAmount("          "), 0);
  // The positions a layout does not edit keep what they held (an urban
  // property's 60-70, the real-estate screen's data).
  const tax::ItemLayout& urban = tax::LayoutOf(tax::ItemLayoutId::kUrban);
  std::string text(70, ' ');
  text.replace(59, 11, "X12345678Z ");
  const std::string joined = tax::JoinItem(urban, {"P", "H", "REF", "CALLE"}, text);
  EXPECT_EQ(joined.substr(0, 5), "PHREF");
  EXPECT_EQ(joined.substr(59, 11), "X12345678Z ");
}

// ---------------------------------------------------------------------------
// Screens on a real office.

// The first cover screen of a new family with a spouse who files.
std::string CoupleKeys() {
  std::string k = Fields({""});
  k += Fields({"", "12345678Z", "GARCIA PEREZ, JUAN", "", "", "12", "G"});
  k += Fields({"1", "01011970", "", ""});
  k += Fields({"CALLE", "MAYOR", "1", "", "", "", "", "28001", "MADRID", "MADRID", "", ""});
  k += Fields({"+", "87654321X", "LOPEZ RUIZ, ANA", "", "", ""});
  k += Fields({"2", "02021972", "", ""});
  return k + E + "+" + E;
}

// Runs the built tool; its output in *out.  -1 when it has not been built.
int RunTool(const std::string& args, std::string* out) {
  const std::string tool = std::string(LIBRATEX_BINARY_DIR) + "/libratex-tool";
  if (!fs::exists(tool)) return -1;
  const std::string cmd = "timeout 60 " + tool + " " + args + " 2>&1";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out->append(buf, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A movable-capital section whose elements can be wealth items: one
// description and one column, enough to drive the wealth key step.
const entry::SectionScreen& LinkedSection() {
  static const entry::SectionFields f("C1");
  static const entry::SectionScreen s{
      .section = f.section(),
      .texts = "C1",
      .groups = {{.fields = {f.FirstPart(8, 2)}}, {.fields = {f.Column(10, 60, 8)}}},
      .asset_link = true};
  return s;
}

class WealthScreenTest : public entry::testing::StationTest {
 protected:
  WealthScreenTest() : StationTest("wealth") {}

  void CreateCouple() {
    Program& p = station_->Start(CoupleKeys());
    p.session.family.MNUMERO = 999;
    entry::ENTRACAR(p);
    ASSERT_EQ(station_->PendingKeys(), 0u) << station_->Screen();
    ASSERT_EQ(p.session.family.MNUMERO, 1);
    ASSERT_EQ(p.session.family.MMENUDECLA, "012");
  }
  // Runs the wealth data with `keys`; false when they ran out with the
  // program waiting.
  bool Wealth(std::string_view keys) {
    const entry::FamilyState family = station_->session().family;
    Program& p = station_->Start(keys);
    p.session.family = family;
    try {
      ENTRAPAT(p);
    } catch (const console::ScriptExhausted&) {
      return false;
    }
    EXPECT_EQ(station_->PendingKeys(), 0u) << station_->Screen();
    return true;
  }
  // Runs the linked test section of declarant 1 with `keys`.
  bool Section(std::string_view keys) {
    const entry::FamilyState family = station_->session().family;
    Program& p = station_->Start(keys);
    p.session.family = family;
    entry::SectionState s;
    s.screen = &LinkedSection();
    s.MAPARTADO = "C1";
    s.MDECLAR = 1;
    s.MPANTAENTR = p.ui.SaveScreen(2, 0, 24, 79);
    try {
      entry::RunSection(p, s);
    } catch (const console::ScriptExhausted&) {
      return false;
    }
    EXPECT_EQ(station_->PendingKeys(), 0u) << station_->Screen();
    return true;
  }
  std::vector<ReadRecord> Live() {
    std::vector<ReadRecord> out;
    for (const ReadRecord& r : ReadTable(dir_, "RENTA17.DBF"))
      if (!r.deleted) out.push_back(r);
    return out;
  }
  static const ReadRecord* ByText(const std::vector<ReadRecord>& recs, std::string_view start) {
    for (const ReadRecord& r : recs)
      if (r["TEXTO"].starts_with(start)) return &r;
    return nullptr;
  }
};

// One class for one declarant: option, declarant, the lines typed (each
// ending past its value), "-" on the next key, and the confirmation.
std::string ClassKeys(std::string_view option, std::string_view declarant,
                      const std::vector<std::string>& lines) {
  std::string k = std::string(option) + std::string(declarant);
  for (const std::string& l : lines) k += l;
  return k + "-" + E + "-";
}

TEST_F(WealthScreenTest, ItemsOfSeveralClassesForACoupleWithSharedItems) {
  CreateCouple();
  std::string keys;
  // The couple's flat (declarant 0), her annuity, his account and his debt.
  keys += ClassKeys("A ", "0", {Fields({"P", "H", "1234567AB", "CALLE MAYOR 1", "800000"})});
  keys += ClassKeys("J ", "2", {Fields({"ASEGURADORA X", "V", "1234.56", "20000"})});
  keys += ClassKeys("E ", "1",
                    {Fields({"BANCO UNO 0001", "CORRIENTE", "15000.50"}),
                     Fields({"BANCO DOS 0002", "PLAZO", "4999.50"})});
  keys += ClassKeys("DE", "1", {Fields({"PRESTAMO HIPOTECARIO", "30000"})});
  keys += "-";
  ASSERT_TRUE(Wealth(keys)) << station_->Screen();

  const std::vector<ReadRecord> recs = Live();
  ASSERT_EQ(recs.size(), 5u);
  const ReadRecord* flat = ByText(recs, "PH1234567AB");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ((*flat)["DECLANUM"], "0");
  EXPECT_EQ((*flat)["CLAVE"], "A");
  EXPECT_EQ((*flat)["APARTADO"], "");
  EXPECT_EQ((*flat)["VALOR"], "800000");
  const ReadRecord* annuity = ByText(recs, "ASEGURADORA X");
  ASSERT_NE(annuity, nullptr);
  EXPECT_EQ((*annuity)["DECLANUM"], "2");
  EXPECT_EQ((*annuity)["CLAVE"], "H");
  EXPECT_EQ((*annuity)["TEXTO"].substr(40), "V      1235");
  const ReadRecord* account = ByText(recs, "BANCO UNO 0001");
  ASSERT_NE(account, nullptr);
  EXPECT_EQ((*account)["CLAVE"], "D");
  EXPECT_EQ((*account)["VALOR"], "15000.5");
  EXPECT_EQ((*account)["TEXTO"].substr(38), "CORRIENTE");
  const ReadRecord* debt = ByText(recs, "PRESTAMO");
  ASSERT_NE(debt, nullptr);
  EXPECT_EQ((*debt)["CLAVE"], "DE");
  // The wealth return is to be finished again.
  const ReadRecord* fam = entry::testing::FindRecord(entry::testing::ReadLista17(dir_), 1, 0);
  ASSERT_NE(fam, nullptr);
  EXPECT_EQ((*fam)["PATIMPRES"], "");

  // The list shows them again with their total; an annuity's amount comes
  // back rounded to units.
  ASSERT_FALSE(Wealth("E 1"));
  EXPECT_NE(station_->Row(8).find("BANCO UNO 0001"), std::string::npos) << station_->Screen();
  EXPECT_NE(station_->Row(19).find("20,000.00"), std::string::npos) << station_->Screen();
  ASSERT_FALSE(Wealth("J 2"));
  EXPECT_NE(station_->Row(8).find("1,235.00"), std::string::npos) << station_->Screen();

  // Marking: A (row 8 left), E (row 13 left), J (row 11 right), DE (row
  // 19 right) and DC.
  ASSERT_FALSE(Wealth("."));
  EXPECT_EQ(station_->At(8, 1, 2), "->");
  EXPECT_EQ(station_->At(9, 1, 2), "  ");
  EXPECT_EQ(station_->At(13, 1, 2), "->");
  EXPECT_EQ(station_->At(11, 38, 2), "->");
  EXPECT_EQ(station_->At(19, 38, 2), "->");
  EXPECT_EQ(station_->At(20, 38, 2), "->");

  std::string out;
  const int rc = RunTool("calc " + dir_ + " 1", &out);
  if (rc == -1) GTEST_SKIP() << "libratex-tool not built";
  ASSERT_EQ(rc, 0) << out;
  // His taxable base: half the flat less the dwelling's exempt 300000, the
  // accounts, less the debt: 100000 + 20000 - 30000.  Hers: 100000 and the
  // annuity's 20000.
  EXPECT_NE(out.find("\"IMPOPAT\": 90000"), std::string::npos) << out;
  EXPECT_NE(out.find("\"IMPOPAT\": 120000"), std::string::npos) << out;
  EXPECT_NE(out.find("\"IMPOPAT\": 210000"), std::string::npos) << out;
}

TEST_F(WealthScreenTest, BadKeysAndNegativeValuesAreRefused) {
  CreateCouple();
  // "X " is no class; a negative value and an ownership "Z" are refused in
  // their fields.
  ASSERT_FALSE(Wealth("X "));
  EXPECT_NE(station_->Row(23).find("Clave no válida"), std::string::npos) << station_->Screen();
  ASSERT_FALSE(Wealth("A 1Z<Enter>"));
  EXPECT_NE(station_->Row(23).find("Valor no admitido"), std::string::npos) << station_->Screen();
  ASSERT_FALSE(Wealth("E 1" + Fields({"BANCO", ""}) + "-5<Enter>"));
  EXPECT_NE(station_->Row(23).find("negativos"), std::string::npos) << station_->Screen();
  EXPECT_TRUE(Live().empty());
}

TEST_F(WealthScreenTest, BlankingAnItemDeletesItOrOnlyUnlinksAnIncomeElement) {
  CreateCouple();
  ASSERT_TRUE(Wealth(
      ClassKeys("E ", "1", {Fields({"BANCO UNO", "", "100"}), Fields({"BANCO DOS", "", "200"})}) +
      "-"));
  // Make the second one an income element too, as the income screens do.
  {
    store::Table& t = station_->office().RENTA17();
    bool found = false;
    ASSERT_TRUE(t.GoTop().ok());
    while (!t.Eof() && !found) {
      if (t.GetString(store::renta::TEXTO).starts_with("BANCO DOS")) {
        found = true;
        ASSERT_TRUE(store::RECLOCK(t, 0));
        ASSERT_TRUE(t.SetString(store::renta::APARTADO, "C1").ok());
        ASSERT_TRUE(t.SetNumber(store::renta::ELEMENTO, 1).ok());
        ASSERT_TRUE(t.Flush().ok());
        t.UnlockRecord();
      } else {
        ASSERT_TRUE(t.Skip(1).ok());
      }
    }
    ASSERT_TRUE(found);
  }
  // Both keys blanked: Ctrl-Y blanks the field.
  ASSERT_TRUE(Wealth("E 1+<Ctrl-Y><Enter><Ctrl-Y><Enter>-" + std::string(E) + "-" + "-"))
      << station_->Screen();
  const std::vector<ReadRecord> recs = Live();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["APARTADO"], "C1");
  EXPECT_EQ(recs[0]["CLAVE"], "");
  EXPECT_TRUE(recs[0]["TEXTO"].starts_with("BANCO DOS"));
}

// Ins in the value field offers last year's value; accepted, it becomes the
// item's value.  Esc in that window leaves the value as it was.
TEST_F(WealthScreenTest, InsRecallsLastYearsValue) {
  CreateCouple();
  const tax::WealthClass& accounts = *tax::ClassByShown("E ");
  ItemLine l = BlankLine(tax::LayoutOf(accounts.layout));
  l.parts[0] = "CUENTA ANTIGUA";
  l.value = 100;
  ASSERT_TRUE(StoreItems(station_->office().RENTA17(), 1, 1, accounts, {l}).ok());
  {
    store::Table& t = station_->office().RENTA17();
    ASSERT_TRUE(t.GoTo(1).ok());
    ASSERT_TRUE(store::RECLOCK(t, 0));
    ASSERT_TRUE(t.SetNumber(store::renta::VALORANT, 650).ok());
    ASSERT_TRUE(t.Flush().ok());
    t.UnlockRecord();
  }
  ASSERT_TRUE(Wealth("E 1+" + Fields({"", ""}) + "<Ins><Esc><Enter>-" + E + "-" + "-"));
  EXPECT_EQ(Live().at(0)["VALOR"], "100");
  ASSERT_TRUE(Wealth("E 1+" + Fields({"", ""}) + "<Ins><Enter><Enter>-" + E + "-" + "-"));
  EXPECT_EQ(Live().at(0)["VALOR"], "650");
  EXPECT_EQ(Live().at(0)["VALORANT"], "650");
}

// Paging: PgDn makes the bottom line the top one, PgUp goes nine lines up;
// a total above 9,999,999.99 takes the wider picture.
TEST_F(WealthScreenTest, PagesOfALongListAndItsTotal) {
  CreateCouple();
  const tax::WealthClass& accounts = *tax::ClassByShown("E ");
  const tax::ItemLayout& layout = tax::LayoutOf(accounts.layout);
  std::vector<ItemLine> lines;
  for (int n = 1; n <= 25; ++n) {
    ItemLine l = BlankLine(layout);
    l.parts[0] = "CUENTA " + std::to_string(n);
    l.value = 1000000;
    lines.push_back(l);
  }
  ASSERT_TRUE(StoreItems(station_->office().RENTA17(), 1, 1, accounts, lines).ok());
  struct Case {
    const char* keys;
    const char* top;  // the line on row 8
  } cases[] = {{"", "CUENTA 1 "},
               {"<PgDn>", "CUENTA 10"},
               {"<PgDn><PgDn>", "CUENTA 19"},
               {"<PgDn><PgDn><PgDn>", "CUENTA 25"},
               {"<PgDn><PgDn><PgUp>", "CUENTA 10"},
               {"<PgDn><PgUp><PgUp>", "CUENTA 1 "},
               {"<Down><Down>", "CUENTA 1 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_FALSE(Wealth(std::string("E 1+") + c.keys));
    EXPECT_EQ(station_->At(8, 2, 9), c.top) << station_->Screen();
  }
  EXPECT_NE(station_->Row(19).find("25000,000.00"), std::string::npos) << station_->Screen();
  // Scrolling by one line past the bottom of the page.
  std::string down = "E 1+";
  for (int k = 0; k < 10; ++k) down += "<Down>";
  ASSERT_FALSE(Wealth(down));
  EXPECT_EQ(station_->At(8, 2, 9), "CUENTA 2 ") << station_->Screen();
  EXPECT_EQ(station_->At(17, 2, 9), "CUENTA 11") << station_->Screen();
}

// The declaration-wide data go to the declarant's record; while the income
// return has no result its two figures are typed here too.
TEST_F(WealthScreenTest, DeclarationWideDataOfADeclarant) {
  CreateCouple();
  std::string keys = "DC1+";
  keys += Fields(
      {"25000", "4000", "300", "1000", "200", "50", "10000", "20000", "0", "0", "0", "0", "0"});
  ASSERT_TRUE(Wealth(keys + E + "-" + "-")) << station_->Screen();
  const auto lista = entry::testing::ReadLista17(dir_);
  const ReadRecord* r = entry::testing::FindRecord(lista, 1, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ((*r)["PATGENER"], "25000");
  EXPECT_EQ((*r)["PATCUOTR"], "4000");
  EXPECT_EQ((*r)["PATDIVIR"], "300");
  EXPECT_EQ((*r)["BASAHORRO"], "1000");
  EXPECT_EQ((*r)["CUOAHORRO"], "200");
  EXPECT_EQ((*r)["CUOTAEXT"], "50");
  EXPECT_EQ((*r)["BASEEXT"], "10000");
  EXPECT_EQ((*r)["BASENO"], "20000");
  EXPECT_EQ((*entry::testing::FindRecord(lista, 1, 2))["PATGENER"], "") << "her record untouched";
  // Shown again with the state of the income return; declarant 0 is not
  // offered, and a negative amount is refused.
  ASSERT_FALSE(Wealth("DC0"));
  EXPECT_EQ(station_->PendingKeys(), 0u);
  ASSERT_FALSE(Wealth("DC1"));
  EXPECT_NE(station_->Row(5).find("SIN DATOS"), std::string::npos) << station_->Screen();
  EXPECT_NE(station_->Row(8).find("25,000.00"), std::string::npos) << station_->Screen();
  ASSERT_FALSE(Wealth("DC1+-5<Enter>"));
  EXPECT_NE(station_->Row(23).find("negativos"), std::string::npos) << station_->Screen();
}

// ---------------------------------------------------------------------------
// The wealth key of an income element.

TEST_F(WealthScreenTest, AnElementLinkedToANewItemAndToAFreeOne) {
  CreateCouple();
  // A free account of declarant 1, entered on its own.
  ASSERT_TRUE(Wealth(ClassKeys("E ", "1", {Fields({"CAJA LIBRE 9", "AHORRO", "700"})}) + "-"));
  {
    // Its previous year's value, as the carry-over leaves it.
    store::Table& t = station_->office().RENTA17();
    ASSERT_TRUE(t.GoTo(1).ok());
    ASSERT_TRUE(store::RECLOCK(t, 0));
    ASSERT_TRUE(t.SetNumber(store::renta::VALORANT, 650).ok());
    ASSERT_TRUE(t.Flush().ok());
    t.UnlockRecord();
  }
  // Element 1: a new account typed in the window ("E " stores "D ").
  ASSERT_TRUE(Section("+E " + Fields({"BANCO NUEVO 1", "CORRIENTE", "3000"}) + E +
                      Fields({"", "12"}) + E + "-"))
      << station_->Screen();
  // Element 2: "+" lists the free items and line 1 is taken; the key
  // window then shows the item.  Discarded at the confirmation, nothing
  // was written: the item is still free.
  const std::string take =
      "++1" + std::string(E) + E + Fields({"", "", ""}) + E + Fields({"", "34"});
  ASSERT_TRUE(Section(take + "-" + "-")) << station_->Screen();
  {
    const std::vector<ReadRecord> recs = Live();
    ASSERT_EQ(recs.size(), 2u);
    const ReadRecord* free = ByText(recs, "CAJA LIBRE 9");
    ASSERT_NE(free, nullptr);
    EXPECT_EQ((*free)["APARTADO"], "") << "taken over before the confirmation";
  }
  ASSERT_TRUE(Section(take + E + "-")) << station_->Screen();

  const std::vector<ReadRecord> recs = Live();
  ASSERT_EQ(recs.size(), 2u);
  const ReadRecord* linked = ByText(recs, "BANCO NUEVO 1");
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ((*linked)["APARTADO"], "C1");
  EXPECT_EQ((*linked)["ELEMENTO"], "1");
  EXPECT_EQ((*linked)["CLAVE"], "D");
  EXPECT_EQ((*linked)["VALOR"], "3000");
  EXPECT_EQ((*linked)["VALOR8"], "12");
  const ReadRecord* taken = ByText(recs, "CAJA LIBRE 9");
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ((*taken)["APARTADO"], "C1");
  EXPECT_EQ((*taken)["ELEMENTO"], "2");
  EXPECT_EQ((*taken)["VALOR"], "700");
  EXPECT_EQ((*taken)["VALORANT"], "650");
  EXPECT_EQ((*taken)["VALOR8"], "34");
}

TEST_F(WealthScreenTest, GivingUpTheLinkKeepsTheItem) {
  CreateCouple();
  ASSERT_TRUE(Section("+E " + Fields({"BANCO NUEVO 1", "CORRIENTE", "3000"}) + E +
                      Fields({"", "12"}) + E + "-"))
      << station_->Screen();
  // The element's description blanked: the income side gives the record up.
  // Editing it again: the key and the item stay ("E", its three fields and
  // the window's confirmation), then the description is blanked.
  ASSERT_TRUE(Section("1" + std::string(E) + "+" + E + E + E + E + E + "<Ctrl-Y>" + E + E + "-"))
      << station_->Screen();
  const std::vector<ReadRecord> recs = Live();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0]["APARTADO"], "");
  EXPECT_EQ(recs[0]["ELEMENTO"], "0");
  EXPECT_EQ(recs[0]["CLAVE"], "D");
  EXPECT_TRUE(recs[0]["TEXTO"].starts_with("BANCO NUEVO 1")) << recs[0]["TEXTO"];
  EXPECT_EQ(recs[0]["VALOR"], "3000");
  EXPECT_EQ(recs[0]["VALOR8"], "0");
  // It is a free item of the wealth list now.
  ASSERT_FALSE(Wealth("E 1+"));
  EXPECT_NE(station_->Row(19).find("Sin Renta Asignada"), std::string::npos) << station_->Screen();
}

TEST_F(WealthScreenTest, FreeItemsArePickedByLineAndBadLinesRefused) {
  CreateCouple();
  ASSERT_FALSE(Section("++"));
  EXPECT_NE(station_->Row(21).find("¡ NO HAY LIBRES !"), std::string::npos) << station_->Screen();
  ASSERT_TRUE(Wealth(ClassKeys("E ", "2", {Fields({"DE ELLA", "", "1"})}) + "-"));
  // Another declarant's item is not offered to declarant 1.
  ASSERT_FALSE(Section("++"));
  EXPECT_NE(station_->Row(21).find("¡ NO HAY LIBRES !"), std::string::npos) << station_->Screen();
  ASSERT_TRUE(Wealth(ClassKeys("E ", "1", {Fields({"DE EL", "", "1"})}) + "-"));
  ASSERT_FALSE(Section("++2" + std::string(E)));
  EXPECT_NE(station_->Row(21).find("¡ NO VALIDO !"), std::string::npos) << station_->Screen();
  EXPECT_NE(station_->Row(9).find("DE EL"), std::string::npos) << station_->Screen();
}

// ---------------------------------------------------------------------------
// A couple filing their income tax jointly, worked by hand: region 8 (the
// state scale, exempt minimum 700000), no income, so that the joint limit
// (60 % of nothing) takes the most it may, 80 % of the family's quota.
//
//   Shared flat, habitual dwelling, 800000: 400000 each, 300000 exempt.
//   Him: 100000 + account 1500000 - debt 100000 = 1500000; liquidable
//   800000; quota 2506.86 + 131500.25 x 0.9 % = 3690.36.
//   Her: 100000 + account 900000 = 1000000; liquidable 300000; quota
//   334.26 + 132870.55 x 0.3 % = 732.87.
//   Family: BASEPAT 1100000, CUOTAPAT 4423.23; the limit leaves
//   S = P = 4423.23 against 0, reduction capped at 3538.58, shared:
//   him 3538.58 x 3690.36 / 4423.23 = 2952.28 (to pay 738.08), her 586.30
//   (to pay 146.57).  Neither is obliged by assets (1900000 and 1300000
//   with the dwelling's exempt part are not above 2000000); both by the
//   quota.
TEST(WealthJointFiling, WorkedByHand) {
  tax::testing::FamilyBuilder b;
  b.Couple().Person(1, ' ', 8).Person(2, ' ', 8);
  auto item = [](int d, const char* key, double value, std::string text) {
    tax::ElementRecord e;
    e.DECLANUM = d;
    e.CLAVE = key;
    e.TEXTO = std::move(text);
    e.TEXTO.resize(70, ' ');
    e.VALOR = value;
    return e;
  };
  b.Raw(item(0, "A ", 800000, "PH1234567AB         CALLE MAYOR 1"));
  b.Raw(item(1, "D ", 1500000, "BANCO UNO"));
  b.Raw(item(1, "DE", 100000, "PRESTAMO"));
  b.Raw(item(2, "D ", 900000, "BANCO DOS"));
  tax::FamilySnapshot f = b.Build();
  f.MutableDeclarant(0)->SetText("ELEDECLAR", "C");
  const tax::FinishResult income = tax::FinishIncomeTax(f);
  const tax::WealthFinishResult w = tax::FinishWealthTax(f, income);
  ASSERT_EQ(w.declarants.size(), 2u);
  struct Expect {
    double MBASIMP, MBASLIQ, MCUOINT, MDEDEFE, MCUOING;
  } expect[] = {{1500000, 800000, 3690.36, 2952.28, 738.08},
                {1000000, 300000, 732.87, 586.30, 146.57}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(w.declarants[i].digits);
    const tax::WealthValues& v = w.declarants[i].values;
    EXPECT_DOUBLE_EQ(v.dwelling_exempt, 300000);
    EXPECT_DOUBLE_EQ(v.MBASIMP, expect[i].MBASIMP);
    EXPECT_DOUBLE_EQ(v.MBASLIQ, expect[i].MBASLIQ);
    EXPECT_DOUBLE_EQ(v.MCUOINT, expect[i].MCUOINT);
    EXPECT_DOUBLE_EQ(v.MDEDLIM, 3538.58);
    EXPECT_DOUBLE_EQ(v.MDEDEFE, expect[i].MDEDEFE);
    EXPECT_DOUBLE_EQ(v.MCUOING, expect[i].MCUOING);
    EXPECT_EQ(w.declarants[i].PATOBLIG, '+');
  }
  EXPECT_DOUBLE_EQ(w.BASEPAT, 1100000);
  EXPECT_DOUBLE_EQ(w.CUOTAPAT, 4423.23);
  EXPECT_DOUBLE_EQ(w.IMPOPAT, 2500000);
  EXPECT_DOUBLE_EQ(w.MTOTCUO, 884.65);
}

}  // namespace
}  // namespace libratex::wealth
