// The capital-income screens typed through the income-data menu: each
// section's element stored as typed (read back by python3-dbfread), the
// windows and refusals on the screen, and the family computed by
// libratex-tool calc the same as when its elements are written straight
// into the tables.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/tax_year.h"
#include "entry/capital_income.h"
#include "entry/cover.h"
#include "entry/entry_procedures.h"
#include "entry/test_office.h"
#include "store/fields.h"
#include "store/navigation.h"
#include "tax/sections.h"

namespace libratex::entry {
namespace {

namespace fs = std::filesystem;
using testing::Fields;
using testing::FindRecord;
using testing::ReadLista17;
using testing::ReadRecord;
using testing::ReadTable;

constexpr const char* E = "<Enter>";

// `n` fields left as they are.
std::string Enters(int n) {
  std::string k;
  for (int i = 0; i < n; ++i) k += E;
  return k;
}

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

// One element as a table would hold it.
struct Stored {
  std::string section;
  std::string text;
  double value = 0;  // VALOR
  std::map<int, double> columns;
};

class CapitalScreenTest : public testing::IncomeStationTest {
 protected:
  CapitalScreenTest() : IncomeStationTest("capital") {}

  std::vector<ReadRecord> Elements() { return ReadTable(dir_, "RENTA17.DBF"); }
  // Writes element `number` straight into RENTA17, as another program would.
  static void Write(store::Office& office, int number, const Stored& e) {
    store::Table& t = office.RENTA17();
    ASSERT_TRUE(store::ADDREC(t, 0));
    ASSERT_TRUE(t.SetNumber(store::renta::RENTANUM, 1).ok());
    ASSERT_TRUE(t.SetNumber(store::renta::DECLANUM, 1).ok());
    ASSERT_TRUE(t.SetString(store::renta::APARTADO, e.section).ok());
    ASSERT_TRUE(t.SetNumber(store::renta::ELEMENTO, number).ok());
    ASSERT_TRUE(t.SetString(store::renta::CLAVE, "  ").ok());
    ASSERT_TRUE(t.SetString(store::renta::TEXTO, e.text).ok());
    ASSERT_TRUE(t.SetNumber(store::renta::VALOR(), e.value).ok());
    const int n = tax::FindSection(e.section)->columns;
    for (int k = 1; k <= n; ++k) {
      const auto it = e.columns.find(k);
      ASSERT_TRUE(t.SetNumber(store::renta::VALOR(k), it == e.columns.end() ? 0 : it->second).ok());
    }
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockRecord().ok());
  }

  // The live element of `section`, checked against what it must hold.
  void ExpectStored(const Stored& want) {
    const std::vector<ReadRecord> records = Elements();
    const ReadRecord* found = nullptr;
    for (const ReadRecord& r : records)
      if (!r.deleted && r["APARTADO"] == TrimRight(want.section)) found = &r;
    ASSERT_NE(found, nullptr) << want.section << "\n" << station_->Screen();
    EXPECT_EQ((*found)["TEXTO"], want.text) << want.section;
    EXPECT_EQ(std::stod((*found)["VALOR"]), want.value) << want.section;
    const int n = tax::FindSection(want.section)->columns;
    for (int k = 1; k <= n; ++k) {
      const auto it = want.columns.find(k);
      const double v = it == want.columns.end() ? 0 : it->second;
      EXPECT_DOUBLE_EQ(std::stod((*found)["VALOR" + std::to_string(k)]), v)
          << want.section << " VALOR" << k;
    }
  }
};

// Characters of a UTF-8 text, as the screen shows them.
int Utf8Length(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

long Day(int y, int m, int d) { return DateToElementDay(Date{y, m, d}); }

// What each section's screen stores: the keys typed, and the record.
struct Scenario {
  std::string keys;
  Stored stored;
};

std::vector<Scenario> Scenarios() {
  namespace b = tax::col::B;
  namespace f3 = tax::col::F3;
  std::vector<Scenario> out;
  // A flat let part of the year and at the owner's disposal the rest: the
  // imputation worked out by Ins, the interest of four earlier years and of
  // 2017 and the other expenses in their windows.
  out.push_back({"C 1+<Enter>" + Fields({"9872023vh5797s0001wx", "piso centro"}) + Enters(3) +
                     Enters(1) + Fields({"3", "0"}) + "<Ins>" +
                     Fields({"100000", "50", "182", "1"}) + E + Fields({"1900", "10000"}) +
                     Fields({"1000", "500", "", "", "3000"}) +
                     Fields({"300", "", "200", "1000", "", ""}) + Fields({"2000", "", "", "", ""}) +
                     E + "---",
                 {"B ",
                  "P 9872023VH5797S0001WXPISO CENTRO",
                  100000,
                  {{b::kImputedIncome, 498.63},
                   {b::kImputationKey, 1},
                   {b::kDays, 182},
                   {b::kOwnershipPercent, 100},
                   {b::kUse, 3},
                   {b::kCadastralSituation, 1},
                   {b::kRentalWithholding, 1900},
                   {b::kRentalGross, 10000},
                   {b::kInterestUpkeep, 3000},
                   {b::kInterestUpkeepApplied, 3000},
                   {b::kOtherExpenses, 1500},
                   {b::kDwellingLetReduction, 2000},
                   {b::kNetReducedRental, 2000},
                   {b::kComputablePercent, 50},
                   {b::kNature, 1},
                   {b::kPendingApplied, 1500},
                   {24, 300},
                   {26, 200},
                   {27, 1000},
                   {b::kPendingFirst, 1000},
                   {b::kPendingFirst + 1, 500}}}});
  // A deposit: the withholding worked out by Ins from the income typed in
  // its window.
  out.push_back({"B11+<Enter>" + Fields({"deposito banco uno"}) + "<Ins>" + Fields({"1000"}) + E +
                     Enters(20) + Fields({"30", ""}) + E + "---",
                 {"C1", "DEPOSITO BANCO UNO", 0, {{1, 190}, {8, 1000}, {23, 30}}}});
  out.push_back({"B21+<Enter>" + Fields({"alquiler maquinaria"}) + Fields({"380", "2000"}) +
                     Enters(8) + Fields({"100", "50"}) + E + "---",
                 {"C2", "ALQUILER MAQUINARIA", 0, {{1, 380}, {8, 2000}, {23, 100}, {15, 50}}}});
  out.push_back({"G11+" + Fields({"premio sorteo", "2000", "10000", "", "", "", ""}) + Enters(5) +
                     Fields({"", "", "", "", "150", ""}) + E + "---",
                 {"F2", "PREMIO SORTEO", 0, {{11, 2000}, {12, 10000}, {24, 10000}, {9, 150}}}});
  // Real estate held since 1990: the part generated up to 19-01-2006 and
  // its reduction.
  out.push_back({"G21+" +
                     Fields({"piso calle mayor", "3", "", "", "", "150690", "200517", "", "",
                             "30000", "30000", "", "20000"}) +
                     Enters(11) + E + "---",
                 {"F3",
                  "PISO CALLE MAYOR              3",
                  0,
                  {{f3::kTransferValue, 30000},
                   {f3::kReducibleTransferValue, 30000},
                   {f3::kAcquisitionValue, 20000},
                   {f3::kGain, 10000},
                   {f3::kGainLessExempt, 10000},
                   {f3::kTransitionalPart, 5791.99},
                   {f3::kTransitionalReduction, 3217.45},
                   {f3::kGainReduced, 6782.55},
                   {f3::kGainIntegrated, 6782.55},
                   {f3::kAcquisitionDate, static_cast<double>(Day(1990, 6, 15))},
                   {f3::kTransferDate, static_cast<double>(Day(2017, 5, 20))},
                   {f3::kYearsHeld, 27},
                   {f3::kYearsTo1994, 5},
                   {f3::kGainCopy, 6782.55},
                   {f3::kSituation, 1}}}});
  out.push_back({"G31+" + Fields({"saldos anteriores", "500", "", ""}) +
                     Fields({"", "", "", "", "", "", "",    "", "", "",
                             "", "", "", "", "", "", "700", "", "", ""}) +
                     E + "---",
                 {"F4", "SALDOS ANTERIORES", 0, {{2, 500}, {27, 700}}}});
  out.push_back({"G41+" + Fields({"otros importes", "", "300", "", "", ""}) + Enters(5) +
                     Enters(6) + E + "---",
                 {"F5", "OTROS IMPORTES", 0, {{2, 300}}}});
  return out;
}

// Each section's element typed on its screen is stored as typed, and the
// family computes the same as when they are written straight into RENTA17.
TEST_F(CapitalScreenTest, TypedElementsAreWhatCalcComputes) {
  CreateFamily();
  const std::string direct = dir_ + "-direct";
  fs::copy(dir_, direct, fs::copy_options::recursive);
  const std::vector<Scenario> scenarios = Scenarios();
  for (const Scenario& s : scenarios) {
    ASSERT_TRUE(Income(s.keys)) << s.stored.section << "\n" << station_->Screen();
    ExpectStored(s.stored);
  }
  {
    store::Office office;
    ASSERT_TRUE(office.Open(store::Env::Default(), direct).ok());
    for (const Scenario& s : scenarios) Write(office, 1, s.stored);
    store::Table& lista = office.LISTA17();
    bool found = false;
    ASSERT_TRUE(store::SeekFamily(lista, 1, &found).ok() && found);
    ASSERT_TRUE(store::RECLOCK(lista, 0));
    ASSERT_TRUE(lista.SetString(store::lista::ELEDECLAR, " ").ok());
    ASSERT_TRUE(lista.Flush().ok());
    ASSERT_TRUE(office.Close().ok());
  }
  station_.reset();
  std::string typed, written;
  const int rc = RunTool("calc " + dir_ + " 1", &typed);
  ASSERT_NE(rc, -1) << "libratex-tool not built";
  ASSERT_EQ(rc, 0) << typed;
  ASSERT_EQ(RunTool("calc " + direct + " 1", &written), 0) << written;
  fs::remove_all(direct);
  EXPECT_EQ(typed, written);
}

// Where a screen stops and what it shows there: windows of codes and of
// further data, help lines, and the refusals of bad input on row 23.
TEST_F(CapitalScreenTest, WindowsHelpAndRefusalsWhereTheScreenWaits) {
  CreateFamily();
  const std::string property = "C 1+<Enter>" + Fields({"9872023vh5797s0001wx", "piso"});
  const std::string transfer = "G21+" + Fields({"acciones", "7", "", ""});
  struct Shown {
    int row, col;
    std::string text;
  };
  struct Case {
    std::string keys;
    std::vector<Shown> shown;
    std::string message;  // on row 23
  };
  const Case cases[] = {
      {property + E + E, {{13, 46, "╔"}, {17, 47, "[1] En España excepto [2]"}}, ""},
      {property + "150" + E, {}, "Porcentaje de propiedad: 0 a 100"},
      {property + Enters(4) + "9" + E, {}, "Clave de uso: 0 a 8"},
      {property + Enters(4) + "7" + E, {{9, 63, "NIF:"}, {10, 63, "si es residente"}}, ""},
      {property + Enters(4) + "7" + E + "12345678" + E,
       {},
       "Letra del N.I.F. corregida: pulse Intro"},
      {property + Enters(4) + "0" + E + "3" + E + "12345678Z" + E,
       {{10, 63, "NIF:  12345678Z"}},
       "(+) Calculadora / (Insert) Cálculo Imputación"},
      {property + Enters(6) + "<Ins>" + Fields({"100000", "50", "400"}), {}, "Días: 0 a 365"},
      {property + Enters(6) + "<Ins>" + Fields({"100000", "101"}), {}, "Parte computable: 0 a 100"},
      {property + Enters(7) + "-5" + E, {}, "No se admiten importes negativos"},
      {property + Enters(7) + Fields({"", "2000"}),
       {{6, 48, "Pendientes 2013"}, {10, 48, "Suma pendientes"}, {11, 48, "Ejercicio  2017"}},
       ""},
      // The movable-capital help announces the rate the computation uses.
      {"B11+<Enter>" + Fields({"cuenta"}), {}, "(+) Calculadora / (Insert) Cálculo 19% s/Ingreso"},
      {"B11+<Enter>" + Fields({"cuenta"}) + "<Ins>",
       {{8, 67, "       0.00"}, {10, 70, "x19.0% ="}},
       ""},
      // The keys of one field (col 9's "+" and Ins) leave the calculator of
      // the others in the group alone.
      {"B11+<Enter>" + Fields({"cuenta", ""}) + "+", {{14, 3, " CALCULADORA "}}, ""},
      {"G21+" + Fields({"acciones"}), {{12, 46, "0 Acc./Part.negociadas en Bolsa"}}, ""},
      {"G21+" + Fields({"acciones", "x"}), {}, "Tipo de bien: 0 a 9 o D"},
      {"G21+" + Fields({"piso", "3"}), {{10, 48, "[1] Clave situación inmueble"}}, ""},
      {"G21+" + Fields({"piso", "3", "", "+"}),
       {{5, 57, "INM.NO AFECT EN ESPAÑA"}, {6, 57, "OPE.APLAZADA"}},
       ""},
      {transfer + Fields({"150517", "010317"}),
       {},
       "La transmisión no puede ser anterior a la adquisición"},
      {transfer + Fields({"150517", "010118"}), {}, "La transmisión ha de ser de 2017 o anterior"},
      {transfer + Fields({"150516", "010317", "", "", "5000", "", "1000"}) + Enters(6) + "6000" + E,
       {{13, 67, "   4,000.00"}, {17, 67, "   4,000.00"}},
       "La parte reducible no puede superar la ganancia"},
      {transfer + Fields({"150516", "010317", "", "", "1000", "", "5000"}),
       {{11, 67, "   4,000.00"}, {12, 67, "   4,000.00"}},
       ""},
  };
  for (const Case& k : cases) {
    ASSERT_FALSE(Income(k.keys)) << k.keys;
    for (const Shown& s : k.shown)
      EXPECT_EQ(station_->At(s.row, s.col, Utf8Length(s.text)), s.text) << k.keys << "\n"
                                                                        << station_->Screen();
    if (!k.message.empty()) {
      EXPECT_NE(station_->Row(23).find(k.message), std::string::npos)
          << k.keys << ": " << station_->Row(23);
    }
  }
  // None of them was stored.
  EXPECT_TRUE(Elements().empty());
}

// Esc leaves a new element unwritten, in the middle of any group or window;
// so does a blank first text.
TEST_F(CapitalScreenTest, EscapeWritesNothing) {
  CreateFamily();
  const std::string property = "C 1+<Enter>" + Fields({"9872023vh5797s0001wx", "piso"});
  for (const std::string& keys :
       {property + Enters(4) + "<Esc>---",
        property + Enters(7) + Fields({"1000", "2000"}) + "<Esc><Esc><Esc>---",
        "B11+<Enter>" + Fields({"cuenta", "190"}) + "<Esc>---",
        "G21+" + Fields({"acciones", "7", "", "", "150516", "010317"}) + "<Esc>---",
        // A property without its cadastral reference asks to go: nothing to
        // store for a new one.
        "C 1+<Enter>" + Fields({"", ""}) + E + "---"}) {
    ASSERT_TRUE(Income(keys)) << keys << "\n" << station_->Screen();
    EXPECT_TRUE(Elements().empty()) << keys;
  }
}

// The summary of a section: totals in the places of the fields, the figures
// worked out from them, and nothing where a column makes no sense summed.
TEST_F(CapitalScreenTest, SummaryShowsTheSectionTotals) {
  CreateFamily();
  namespace b = tax::col::B;
  namespace f3 = tax::col::F3;
  const Stored elements[] = {
      {"B ",
       "P REF1",
       0,
       {{b::kImputedIncome, 498.63},
        {b::kOwnershipPercent, 100},
        {b::kRentalGross, 10000},
        {b::kPendingApplied, 1500},
        {b::kInterestUpkeepApplied, 3000},
        {b::kInterestUpkeep, 3000},
        {b::kOtherExpenses, 1500},
        {b::kNetReducedRental, 2000},
        {b::kPendingFirst, 1000},
        {b::kPendingFirst + 1, 500}}},
      {"B ", "P REF2", 0, {{b::kImputedIncome, 100}, {b::kOwnershipPercent, 50}}},
      {"C2", "UNO", 0, {{8, 1000}, {tax::col::C2::kExpenses, 100}}},
      {"C2", "DOS", 0, {{8, 500}, {tax::col::C2::kExpenses, 50}, {tax::col::C2::kReductions, 20}}},
      {"F3", "PERDIDA", 0, {{f3::kLoss, 2000}, {f3::kLossIntegrated, 2000}}},
      {"F3",
       "GANANCIA",
       0,
       {{f3::kGain, 10000},
        {f3::kGainLessExempt, 10000},
        {f3::kGainReduced, 6782.55},
        {f3::kGainIntegrated, 6782.55},
        {f3::kYearsHeld, 27}}},
  };
  int number = 0;
  std::string last;
  for (const Stored& e : elements) {
    number = e.section == last ? number + 1 : 1;
    last = e.section;
    Write(station_->office(), number, e);
  }
  struct Shown {
    int row, col;
    std::string text;
  };
  struct Case {
    std::string keys;
    std::vector<Shown> shown;
  };
  const Case cases[] = {
      {"C 1",
       {{5, 11, " RESUMEN DE TODOS"},
        {7, 23, "      "},  // shares are not added up
        {11, 67, "     598.63"},
        {12, 67, "  10,000.00"},
        {13, 27, "   1,500.00"},
        {13, 67, "   4,500.00"},
        {15, 67, "   1,500.00"},
        {16, 67, "   4,000.00"},
        {20, 67, "   2,000.00"},
        {21, 67, "   2,598.63"}}},
      {"B21",
       {{7, 67, "   1,500.00"},
        {13, 67, "           "},  // the expenses' total goes a row below
        {14, 67, "     150.00"},
        {15, 67, "   1,350.00"},
        {16, 67, "      20.00"},
        {17, 67, "   1,330.00"}}},
      {"G21",
       {{8, 75, "   "},
        {11, 67, "   2,000.00"},
        {12, 67, "   2,000.00"},
        {13, 67, "  10,000.00"},
        {17, 67, "  10,000.00"},
        {20, 67, "   6,782.55"},
        {21, 67, "   6,782.55"}}},
      {"G11", {{5, 11, " NINGUNO"}}},
  };
  for (const Case& k : cases) {
    ASSERT_FALSE(Income(k.keys)) << k.keys;
    for (const Shown& s : k.shown)
      EXPECT_EQ(station_->At(s.row, s.col, Utf8Length(s.text)), s.text) << k.keys << "\n"
                                                                        << station_->Screen();
  }
}

// A property that is a wealth item of key "B " (rural) is stored as rural
// when revised, whatever its column said; it has no reference of its own.
TEST_F(CapitalScreenTest, LinkedRuralPropertyIsStoredAsRural) {
  CreateFamily();
  namespace b = tax::col::B;
  Stored linked{"B ",
                "PPARCELA 12",
                50000,
                {{b::kNature, 1}, {b::kOwnershipPercent, 100}, {b::kCadastralSituation, 1}}};
  Write(station_->office(), 1, linked);
  {
    store::Table& t = station_->office().RENTA17();
    ASSERT_TRUE(t.GoTo(1).ok());
    ASSERT_TRUE(store::RECLOCK(t, 0));
    ASSERT_TRUE(t.SetString(store::renta::CLAVE, "B ").ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockRecord().ok());
  }
  // The wealth key kept, then its item window (the item's fields and the
  // confirmation) left as they are, before the property's own fields.
  ASSERT_TRUE(Income("C 11" + std::string(E) + "+" + Enters(9) + Enters(3) + Enters(3) + Enters(2) +
                     Enters(5) + Enters(6) + Enters(5) + E + "---"))
      << station_->Screen();
  linked.columns[b::kNature] = 2;
  ExpectStored(linked);
}

}  // namespace
}  // namespace libratex::entry
