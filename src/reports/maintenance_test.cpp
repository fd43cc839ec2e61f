// File maintenance: the carry-over from last year's tables (field rules,
// which elements come over, the family counter, a failure half-way leaving
// the office as it was), deleting a family, rebuilding the indexes with the
// in-use marks, and the configuration screen.
#include "reports/maintenance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "entry/test_office.h"
#include "reports/carry_over.h"
#include "reports/entry_procedures.h"
#include "store/family_counter.h"
#include "store/fields.h"
#include "store/layouts.h"
#include "store/navigation.h"
#include "store/reservation.h"
#include "store/testing.h"

namespace libratex::reports {
namespace {

namespace fs = std::filesystem;
using entry::testing::FindRecord;
using entry::testing::ReadRecord;
using entry::testing::ReadTable;
using store::Env;
using store::Status;
using store::Table;

// Turns a table layout into the field list Table::Create takes, one FieldDef per layout field in
// layout order, with the type cast across, so a created table has the layout's columns in the same
// order.
std::vector<store::FieldDef> FieldsOf(const store::TableLayout& layout) {
  std::vector<store::FieldDef> fields;
  for (const auto& f : layout.fields)
    fields.push_back({f.name, static_cast<store::FieldType>(f.type), f.length, f.decimals});
  return fields;
}

// One record to append: fields by name, numbers written through their text.
using Values = std::map<std::string, std::string>;

// Adds one record: a blank record, each named field set from its text (numbers too), then a flush
// and a release of every lock. The first failing step's status is returned and the steps after it
// are skipped.
Status Append(Table& t, const Values& values) {
  LIBRATEX_RETURN_IF_ERROR(t.AppendBlank());
  for (const auto& [name, v] : values) LIBRATEX_RETURN_IF_ERROR(t.SetString(name, v));
  LIBRATEX_RETURN_IF_ERROR(t.Flush());
  return t.UnlockAll();
}

// Creates the table file from the layout, opens it with default options, appends the records in
// vector order and closes it. The tests rely on that order, because record r of the file is the
// r-th entry, as FindRecord and GoTo(r) expect.
Status WriteTable(Env* env, const std::string& path, const store::TableLayout& layout,
                  const std::vector<Values>& records) {
  LIBRATEX_RETURN_IF_ERROR(Table::Create(env, path, FieldsOf(layout)));
  std::unique_ptr<Table> t;
  LIBRATEX_RETURN_IF_ERROR(Table::Open(env, path, {}, &t));
  for (const Values& v : records) LIBRATEX_RETURN_IF_ERROR(Append(*t, v));
  return t->Close();
}

// Last year's office: family 5 finished and printed with a spouse, family 12
// left reserved by a station, and family 5's elements and wealth items.
const std::vector<Values> kLista16 = {
    {{"RENTANUM", "5"},
     {"DECLANUM", "0"},
     {"DECLANOM", "GARCIA PEREZ ANA"},
     {"CARACTER", "RP"},
     {"ELEDECLAR", "C"},
     {"RENIMPRES", "+ "},
     {"PATIMPRES", "+ "},
     {"REVISADO", "+"},
     {"CUOTA", "1234.56"},
     {"TIPOMED", "12.3456"},
     {"CUOAHORRO", "7"},
     {"PERIODO", "20161231"},
     {"DIAS", "366"},
     {"NOMBRVIA", "MAYOR"},
     {"CONYUCLA", "+"}},
    {{"RENTANUM", "5"},
     {"DECLANUM", "1"},
     {"DECLANOM", "GARCIA PEREZ ANA"},
     {"BASEGEN", "20000"},
     {"ELEDECLAR", "I"}},
    {{"RENTANUM", "5"}, {"DECLANUM", "2"}, {"DECLANOM", "LOPEZ RUIZ JUAN"}},
    {{"RENTANUM", "12"}, {"DECLANUM", "0"}, {"DECLANOM", "ZAPATA"}, {"CARACTER", "R "}},
    {{"RENTANUM", "12"}, {"DECLANUM", "1"}, {"DECLANOM", "ZAPATA"}},
};

// Family 5's property element in section B. Each of VALOR1 to VALOR35 holds k*10 (VALOR20 is
// "200"), so a check can tell which numbered column survived the carry-over and which was cleared.
Values Property() {
  Values v = {{"RENTANUM", "5"},  {"DECLANUM", "1"},    {"APARTADO", "B "},
              {"ELEMENTO", "1"},  {"CLAVE", "CA"},      {"TEXTO", "1234567AB0001 CALLE MAYOR 3"},
              {"VALOR", "90000"}, {"VALORANT", "88000"}};
  for (int k = 1; k <= 35; ++k) v["VALOR" + std::to_string(k)] = std::to_string(k * 10);
  return v;
}

// Last year's seven element records for family 5. It is built anew on each call, so every
// WriteTable gets its own copy. The comments mark which of them the carry-over is expected to
// take.
const std::vector<Values> Renta16() {
  return {
      Property(),
      // Work income: not carried.
      {{"RENTANUM", "5"},
       {"DECLANUM", "1"},
       {"APARTADO", "A "},
       {"ELEMENTO", "1"},
       {"TEXTO", "EMPRESA"},
       {"VALOR1", "20000"}},
      // A security with a value: carried, its value now last year's.
      {{"RENTANUM", "5"},
       {"DECLANUM", "1"},
       {"APARTADO", "C "},
       {"ELEMENTO", "1"},
       {"CLAVE", "DE"},
       {"TEXTO", "ACCIONES"},
       {"VALOR", "3000"},
       {"VALOR1", "50"},
       {"VALOR31", "7"}},
      // Wealth items: a bank account without value comes, FA with value does not.
      {{"RENTANUM", "5"}, {"DECLANUM", "2"}, {"CLAVE", "BA"}, {"TEXTO", "CUENTA"}},
      {{"RENTANUM", "5"}, {"DECLANUM", "2"}, {"CLAVE", "FA"}, {"TEXTO", "DEUDA"}, {"VALOR", "500"}},
      {{"RENTANUM", "5"}, {"DECLANUM", "2"}, {"CLAVE", "FB"}, {"VALOR", "100"}},
      {{"RENTANUM", "5"}, {"DECLANUM", "2"}, {"CLAVE", "H "}, {"TEXTO", "COCHE"}},
  };
}

// Reads field f as text. The tests compare numbers through their written form, such as "0" or
// "90000", and blank-padded text comes back without its trailing blanks.
std::string Get(const ReadRecord& r, const std::string& f) { return r[f]; }

// Builds a temporary base holding the office directory and a sibling RENTA16 directory with last
// year's LISTA16 and RENTA16. This year's LISTA17 holds a single family, "NUEVA", which must turn
// up as the backup after the carry-over.
class CarryOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = entry::testing::MakeTempDir("carry");
    office_ = base_ + "/oficina";
    fs::create_directories(office_);
    fs::create_directories(base_ + "/RENTA16");
    entry::testing::WriteOffice(office_);
    Env* env = Env::Default();
    // ASSERT_OK stops SetUp at the first failed write, so a test never runs against a half-built
    // last year.
    ASSERT_OK(WriteTable(env, base_ + "/RENTA16/LISTA16.DBF", store::Lista17Layout(), kLista16));
    ASSERT_OK(WriteTable(env, base_ + "/RENTA16/RENTA16.DBF", store::Renta17Layout(), Renta16()));
    // This year's office already had a family, which goes to the backup.
    ASSERT_OK(WriteTable(env, office_ + "/LISTA17.DBF", store::Lista17Layout(),
                         {{{"RENTANUM", "1"}, {"DECLANUM", "0"}, {"DECLANOM", "NUEVA"}}}));
  }
  // Removes the whole base, so the office and last year's directory both go.
  void TearDown() override { fs::remove_all(base_); }

  // Opens the office's RENTEXTO.DBF exclusively and hands it to CarryOver, along with the office,
  // last year's directory resolved from "RENTA16" beside the office, and the 2017 parameters. The
  // texto table is destroyed when Run returns.
  Status Run(CarryOverResult* result) {
    std::unique_ptr<Table> texto;
    store::TableOptions o;
    o.exclusive = true;
    LIBRATEX_RETURN_IF_ERROR(Table::Open(Env::Default(), office_ + "/RENTEXTO.DBF", o, &texto));
    return CarryOver(Env::Default(), office_, LastYearDir(office_, "RENTA16"), kParams2017, *texto,
                     result);
  }

  std::string base_, office_;
};

TEST_F(CarryOverTest, FamiliesComeOverClearedAndFree) {
  CarryOverResult result;
  ASSERT_OK(Run(&result));
  // All five LISTA16 records come over: three for family 5 and two for family 12. The highest
  // family number among them is 12.
  EXPECT_EQ(result.families, 5);
  EXPECT_EQ(result.highest, 12);
  const auto lista = ReadTable(office_, "LISTA17.DBF");
  ASSERT_EQ(lista.size(), 5u);
  const ReadRecord* fam = FindRecord(lista, 5, 0);
  ASSERT_NE(fam, nullptr);
  // The names and address stay, while the marks and amounts come back cleared. The period moves to
  // 20171231 with 365 days, where last year's record had 366.
  const std::map<std::string, std::string> want = {{"DECLANOM", "GARCIA PEREZ ANA"},
                                                   {"NOMBRVIA", "MAYOR"},
                                                   {"CONYUCLA", "+"},
                                                   {"ELEDECLAR", "0"},
                                                   {"RENIMPRES", ""},
                                                   {"PATIMPRES", "0"},
                                                   {"REVISADO", ""},
                                                   {"CARACTER", ""},
                                                   {"CUOTA", "0"},
                                                   {"TIPOMED", "0"},
                                                   {"CUOAHORRO", "0"},
                                                   {"PERIODO", "20171231"},
                                                   {"DIAS", "365"}};
  for (const auto& [f, v] : want) EXPECT_EQ(Get(*fam, f), v) << f;
  EXPECT_EQ(Get(*FindRecord(lista, 5, 1), "BASEGEN"), "0");
  EXPECT_EQ(Get(*FindRecord(lista, 12, 0), "CARACTER"), "");  // the reservation did not come
  // This year's table is kept as the newest backup.
  const auto backup = ReadTable(office_, "LISTA17.DB1");
  ASSERT_EQ(backup.size(), 1u);
  EXPECT_EQ(Get(backup[0], "DECLANOM"), "NUEVA");
  EXPECT_TRUE(fs::exists(office_ + "/RENTA17.DB1"));
  // None of these names may be left in the office after a successful carry-over.
  for (const char* leftover : {"LISTA17.NUE", "RENTA17.NUE", "LISTA17.NDN", "LISTA17.NDV"})
    EXPECT_FALSE(fs::exists(office_ + "/" + leftover)) << leftover;
}

// The carried family records are last year's put through ClearFamilyRecord,
// byte for byte, whatever way the carry-over applies the rules.
TEST_F(CarryOverTest, FamilyRecordsAreLastYearsThroughTheFieldRules) {
  // The carried records must match a copy of LISTA16 run through ClearFamilyRecord. The copy is
  // taken so that last year's own file is never written.
  CarryOverResult result;
  ASSERT_OK(Run(&result));
  const std::string reference = base_ + "/REFERENCIA.DBF";
  fs::copy_file(base_ + "/RENTA16/LISTA16.DBF", reference);
  std::unique_ptr<Table> want, got;
  ASSERT_OK(Table::Open(Env::Default(), reference, {}, &want));
  ASSERT_OK(Table::Open(Env::Default(), office_ + "/LISTA17.DBF", {}, &got));
  uint32_t count = 0, carried = 0;
  ASSERT_OK(want->RecordCount(&count));
  ASSERT_OK(got->RecordCount(&carried));
  // Records are compared by position, so the carry-over must keep both the count and the order of
  // last year's records.
  ASSERT_EQ(carried, count);
  // Table records are numbered from 1.
  for (uint32_t r = 1; r <= count; ++r) {
    ASSERT_OK(want->GoTo(r));
    ASSERT_OK(ClearFamilyRecord(*want, kParams2017));
    // The cleared record is flushed to the copy before its raw bytes are compared with the carried
    // one.
    ASSERT_OK(want->Flush());
    ASSERT_OK(got->GoTo(r));
    EXPECT_EQ(got->RawRecord(), want->RawRecord()) << "record " << r;
  }
}

TEST_F(CarryOverTest, ElementsCarriedByKindWithLastYearsValue) {
  CarryOverResult result;
  ASSERT_OK(Run(&result));
  const auto renta = ReadTable(office_, "RENTA17.DBF");
  std::map<std::string, const ReadRecord*> by_text;
  // Indexes the carried elements by TEXTO. The three expected texts all differ, so no entry
  // overwrites another.
  for (const ReadRecord& r : renta) by_text[Get(r, "TEXTO")] = &r;
  // The property, the shares, the bank account without value: FA, FB, the
  // work element and the car without value stay behind.
  EXPECT_EQ(renta.size(), 3u);
  EXPECT_EQ(result.elements, 3);
  ASSERT_TRUE(by_text.count("1234567AB0001 CALLE MAYOR 3"));
  const ReadRecord& b = *by_text["1234567AB0001 CALLE MAYOR 3"];
  EXPECT_EQ(Get(b, "APARTADO"), "B");
  EXPECT_EQ(Get(b, "CLAVE"), "CA");
  // The carry-over clears VALOR and moves last year's VALOR, 90000, into VALORANT.
  EXPECT_EQ(Get(b, "VALOR"), "0");
  EXPECT_EQ(Get(b, "VALORANT"), "90000");
  for (int k = 1; k <= 35; ++k) {
    // With k*10 in every column, VALOR2 to VALOR7 keep 20 to 70, VALOR20 and VALOR21 keep 200 and
    // 210, and VALOR31 to VALOR35 keep 310 to 350. Every other column reads "0".
    const bool kept = (k >= 2 && k <= 7) || k == 20 || k == 21 || k > 30;
    EXPECT_EQ(Get(b, "VALOR" + std::to_string(k)), kept ? std::to_string(k * 10) : "0") << k;
  }
  ASSERT_TRUE(by_text.count("ACCIONES"));
  const ReadRecord& c = *by_text["ACCIONES"];
  EXPECT_EQ(Get(c, "APARTADO"), "");  // now a wealth item only
  EXPECT_EQ(Get(c, "VALORANT"), "3000");
  EXPECT_EQ(Get(c, "VALOR1"), "0");
  // VALOR31 keeps its 7 while VALOR1's 50 is cleared.
  EXPECT_EQ(Get(c, "VALOR31"), "7");
  ASSERT_TRUE(by_text.count("CUENTA"));
  EXPECT_EQ(Get(*by_text["CUENTA"], "CLAVE"), "BA");
}

// Last year's table of another structure that still has the fields the
// carry-over reads (here with a field of its own at the end) comes over
// field by field: the same elements, with the same rules.
TEST_F(CarryOverTest, OtherStructureComesOverFieldByField) {
  // Appends a copy of field 5 under the name NOTAS, so last year's table no longer has the current
  // layout. It is written over the RENTA16.DBF made in SetUp.
  store::TableLayout older = store::Renta17Layout();
  older.fields.push_back(older.fields[5]);  // TEXTO's kind, under another name
  older.fields.back().name = "NOTAS";
  ASSERT_OK(WriteTable(Env::Default(), base_ + "/RENTA16/RENTA16.DBF", older, Renta16()));
  CarryOverResult result;
  ASSERT_OK(Run(&result));
  EXPECT_EQ(result.elements, 3);
  std::map<std::string, std::string> values;
  for (const ReadRecord& r : ReadTable(office_, "RENTA17.DBF"))
    values[Get(r, "TEXTO")] = Get(r, "VALORANT") + "/" + Get(r, "VALOR");
  EXPECT_EQ(values,
            (std::map<std::string, std::string>{{"1234567AB0001 CALLE MAYOR 3", "90000/0"},
                                                {"ACCIONES", "3000/0"},
                                                {"CUENTA", "/0"}}));  // no value last year: blank
}

// After the carry-over, the family counter in TEXTO must hold 12, the highest family carried. The
// office is opened afresh here, so the lookups also prove the new indexes were built.
TEST_F(CarryOverTest, NextFamilyFollowsTheHighestCarried) {
  CarryOverResult result;
  ASSERT_OK(Run(&result));
  store::Office office;
  ASSERT_OK(office.Open(Env::Default(), office_));
  ASSERT_OK(office.TEXTO().GoTo(store::kFamilyCounterRecord));
  bool valid = false;
  EXPECT_EQ(store::ReadFamilyCounter(office.TEXTO(), &valid), 12);
  EXPECT_TRUE(valid);
  // The indexes of the new tables are in place and right.
  bool found = false;
  ASSERT_OK(store::SeekFamily(office.LISTA17(), 12, &found));
  EXPECT_TRUE(found);
  // Finds family 5, person 1, section "B ", which is the carried property.
  ASSERT_OK(store::SeekSection(office.RENTA17(), 5, 1, "B ", &found));
  EXPECT_TRUE(found);
}

TEST_F(CarryOverTest, LastYearsDirectoryIsOnlyRead) {
  // Iterating this directory_iterator uses it up, so it serves for the before list only.
  const auto before = fs::directory_iterator(base_ + "/RENTA16");
  std::vector<std::string> names_before;
  for (const auto& e : before) names_before.push_back(e.path().filename().string());
  CarryOverResult result;
  ASSERT_OK(Run(&result));
  std::vector<std::string> names_after;
  for (const auto& e : fs::directory_iterator(base_ + "/RENTA16"))
    names_after.push_back(e.path().filename().string());
  // Both lists are sorted because directory iteration order is unspecified. Only the file names
  // are compared, not their contents.
  std::sort(names_before.begin(), names_before.end());
  std::sort(names_after.begin(), names_after.end());
  EXPECT_EQ(names_after, names_before);
}

TEST_F(CarryOverTest, ForeignLastYearTableIsNamedAndNothingChanges) {
  Env* env = Env::Default();
  // Replaces last year's RENTA16.DBF with a table that has a single NOMBRE field, so none of the
  // fields the carry-over reads are there.
  ASSERT_OK(Table::Create(env, base_ + "/RENTA16/RENTA16.DBF",
                          {{"NOMBRE", store::FieldType::kCharacter, 10, 0}}));
  std::string before;
  ASSERT_OK(env->ReadFileToString(office_ + "/LISTA17.DBF", &before));
  CarryOverResult result;
  Status s = Run(&result);
  // The carry-over must refuse with a bad-structure status that names the file, and must leave
  // LISTA17.DBF unchanged byte for byte.
  EXPECT_TRUE(s.IsBadStructure()) << s.ToString();
  EXPECT_NE(s.ToString().find("RENTA16.DBF"), std::string::npos) << s.ToString();
  std::string after;
  ASSERT_OK(env->ReadFileToString(office_ + "/LISTA17.DBF", &after));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(fs::exists(office_ + "/LISTA17.NUE"));
}

TEST(LastYearDirTest, AbsoluteOrBesideTheOffice) {
  // A relative name has its trailing blank dropped and is joined to the office under "..". A
  // trailing slash on the office is not doubled. An absolute name is returned unchanged.
  EXPECT_EQ(LastYearDir("/srv/oficina", "RENTA16 "), "/srv/oficina/../RENTA16");
  EXPECT_EQ(LastYearDir("/srv/oficina/", "RENTA16"), "/srv/oficina/../RENTA16");
  EXPECT_EQ(LastYearDir("/srv/oficina", "/datos/a16"), "/datos/a16");
}

// Every file of the in-memory office, by name.
std::map<std::string, std::string> Snapshot(store::MemEnv& env, const std::string& dir) {
  // Maps each file name to its full contents, so two snapshots compare every file byte for byte.
  std::vector<std::string> names;
  env.GetChildren(dir, &names);
  std::map<std::string, std::string> files;
  for (const std::string& n : names) files[n] = *env.Contents(dir + "/" + n);
  return files;
}

// A write failing at any point of the carry-over leaves every file of the
// office as it was, byte for byte, and no file behind.
TEST(CarryOverFaultTest, FailureAtAnyWriteLeavesTheOfficeAsItWas) {
  store::MemEnv env;
  const std::string office = "/of/oficina";
  ASSERT_OK(store::CreateEmptyOffice(&env, office));
  ASSERT_OK(WriteTable(&env, office + "/LISTA17.DBF", store::Lista17Layout(),
                       {{{"RENTANUM", "1"}, {"DECLANUM", "0"}, {"DECLANOM", "NUEVA"}}}));
  {
    // Opening and closing an Office here gives the in-memory office its index files before the
    // snapshot is taken.
    store::Office o;  // the indexes, as a station leaves them
    ASSERT_OK(o.Open(&env, office));
  }
  ASSERT_OK(WriteTable(&env, "/of/RENTA16/LISTA16.DBF", store::Lista17Layout(), kLista16));
  ASSERT_OK(WriteTable(&env, "/of/RENTA16/RENTA16.DBF", store::Renta17Layout(), Renta16()));
  const auto before = Snapshot(env, office);
  bool succeeded = false;
  int failures = 0;
  // Makes the write after the n-th one fail, for n = 0, 1, 2 and so on. Each failed run must
  // restore the office, because the next try starts from whatever state the last one left. The
  // loop ends at the first run that succeeds.
  for (int n = 0; n < 2000 && !succeeded; ++n) {
    Status s;
    {
      std::unique_ptr<Table> texto;
      store::TableOptions o;
      o.exclusive = true;
      ASSERT_OK(Table::Open(&env, office + "/RENTEXTO.DBF", o, &texto));
      env.FailWritesAfter(n);
      CarryOverResult result;
      s = CarryOver(&env, office, "/of/RENTA16", kParams2017, *texto, &result);
      // The fault is cleared inside the scope, before the next snapshot reads the files.
      env.ClearFaults();
    }
    if (s.ok()) {
      succeeded = true;
      break;
    }
    ++failures;
    ASSERT_EQ(Snapshot(env, office), before)
        << "after a failure at write " << n << ": " << s.ToString();
  }
  EXPECT_TRUE(succeeded);
  // More than ten failed tries means the fault was met at more than ten different writes of the
  // carry-over.
  EXPECT_GT(failures, 10);
  // The run that succeeded really did change the office.
  EXPECT_NE(Snapshot(env, office), before);
}

// ---- Screens ------------------------------------------------------------

class MaintenanceTest : public entry::testing::StationTest {
 protected:
  // A station test fixture over its own office directory, tagged "maint".
  MaintenanceTest() : StationTest("maint") {}

  // Appends a head record (DECLANUM 0) carrying the in-use mark and the stored mark, a person
  // record 1, and one work element in RENTA17. Tests pass "R " for in use, and "3 " for stored,
  // which is shown as A:RENTA_3.DBF.
  void AddFamily(int n, const std::string& name, const std::string& mark = "  ",
                 const std::string& stored = "- ") {
    Table& lista = station_->office().LISTA17();
    ASSERT_OK(Append(lista, {{"RENTANUM", std::to_string(n)},
                             {"DECLANUM", "0"},
                             {"DECLANOM", name},
                             {"CARACTER", mark},
                             {"RENIMPRES", stored}}));
    ASSERT_OK(
        Append(lista, {{"RENTANUM", std::to_string(n)}, {"DECLANUM", "1"}, {"DECLANOM", name}}));
    Table& renta = station_->office().RENTA17();
    ASSERT_OK(Append(renta, {{"RENTANUM", std::to_string(n)},
                             {"DECLANUM", "1"},
                             {"APARTADO", "A "},
                             {"ELEMENTO", "1"},
                             {"TEXTO", "EMPRESA"}}));
  }
  // Locks the counter record of TEXTO around the write, then releases every lock.
  void SetCounter(int n) {
    Table& texto = station_->office().TEXTO();
    ASSERT_OK(texto.GoTo(store::kFamilyCounterRecord));
    ASSERT_OK(texto.LockRecord());
    ASSERT_OK(store::WriteFamilyCounter(texto, n));
    ASSERT_OK(texto.UnlockAll());
  }
  // Runs the maintenance menu with a single option in MOPCION and scripted keys. The tests use '1'
  // to rebuild, '2' to carry over, '3' to delete and '4' for configuration.
  void Man(char option, std::string_view keys) {
    entry::Program& p = station_->Start(keys);
    p.ui.MOPCION = std::string(1, option);
    ENTRAMAN(p);
  }
};

TEST_F(MaintenanceTest, DeletedFamilyIsGoneAndItsNumberNotGivenAgain) {
  AddFamily(11, "ALBA");
  AddFamily(12, "BRAVO");
  SetCounter(12);
  // Types family 12, confirms with '+', then leaves the family prompt with '-'.
  Man('3', "12<Enter>+-");
  const auto lista = ReadTable(dir_, "LISTA17.DBF");
  EXPECT_NE(FindRecord(lista, 12, 0, /*deleted=*/true), nullptr);
  EXPECT_NE(FindRecord(lista, 12, 1, true), nullptr);
  EXPECT_EQ(FindRecord(lista, 12, 0), nullptr);
  EXPECT_NE(FindRecord(lista, 11, 0), nullptr);
  // The deleted family's records stay in the file as deleted records. Family 11's element is the
  // one still live, and family 12's is the deleted one.
  int live_elements = 0, deleted_elements = 0;
  for (const ReadRecord& r : ReadTable(dir_, "RENTA17.DBF"))
    (r.deleted ? deleted_elements : live_elements) += 1;
  EXPECT_EQ(live_elements, 1);
  EXPECT_EQ(deleted_elements, 1);
  // The office is shared again, and the counter still says 12: the next
  // family is 13, not 12 again.
  Table& texto = station_->office().TEXTO();
  ASSERT_OK(texto.GoTo(store::kFamilyCounterRecord));
  bool valid = false;
  EXPECT_EQ(store::ReadFamilyCounter(texto, &valid), 12);
  EXPECT_FALSE(station_->office().exclusive());
}

TEST_F(MaintenanceTest, FamilyInUseOrStoredIsNotDeleted) {
  AddFamily(7, "RESERVADA", "R ");
  AddFamily(8, "GUARDADA", "  ", "3 ");
  // Family 7 is in use and 8 is stored, so both are refused. Family 9 does not exist. '-' leaves
  // the prompt.
  Man('3', "7<Enter>8<Enter>9<Enter>-");
  const auto lista = ReadTable(dir_, "LISTA17.DBF");
  EXPECT_NE(FindRecord(lista, 7, 0), nullptr);
  EXPECT_NE(FindRecord(lista, 8, 0), nullptr);
}

TEST_F(MaintenanceTest, DeletePromptSaysWhyFamilyStays) {
  AddFamily(8, "GUARDADA", "  ", "3 ");
  entry::Program& p = station_->Start("8<Enter>");
  p.ui.MOPCION = "3";
  // The refusal waits for a key that the script does not have, so ENTRAMAN throws and the screen
  // is read as it stands at that moment.
  EXPECT_THROW(ENTRAMAN(p), console::ScriptExhausted);
  EXPECT_NE(station_->Row(23).find("¡ ESTA GUARDADA !"), std::string::npos) << station_->Screen();
  EXPECT_NE(station_->Row(19).find("Está en el disquete con A:RENTA_3.DBF"), std::string::npos);
}

TEST_F(MaintenanceTest, RebuildAsksThenFreesAFamilyLeftReserved) {
  AddFamily(4, "DEJADA", "RP");
  // Answers both of the rebuild's questions with '+'. The in-use mark goes and the wealth-tax
  // print mark stays, so "RP" becomes " P".
  Man('1', "++");
  const auto lista = ReadTable(dir_, "LISTA17.DBF");
  // The in-use mark goes; the wealth-tax print mark stays.
  EXPECT_EQ(Get(*FindRecord(lista, 4, 0), "CARACTER"), " P");
  bool found = false;
  ASSERT_OK(store::SeekFamily(station_->office().LISTA17(), 4, &found));
  EXPECT_TRUE(found);
}

TEST_F(MaintenanceTest, RebuildCanLeaveTheMarks) {
  AddFamily(4, "DEJADA", "R ");
  entry::Program& p = station_->Start("+");
  p.ui.MOPCION = "1";
  // The first run stops at the question that counts the families in use. The office is then opened
  // again, and the second run answers '-', so "R " stays (read back as "R").
  EXPECT_THROW(ENTRAMAN(p), console::ScriptExhausted);
  EXPECT_NE(station_->Row(23).find("HAY 1 FAMILIAS EN USO"), std::string::npos)
      << station_->Screen();
  station_->office().Open(Env::Default(), dir_);
  Man('1', "+-");
  EXPECT_EQ(Get(*FindRecord(ReadTable(dir_, "LISTA17.DBF"), 4, 0), "CARACTER"), "R");
}

TEST_F(MaintenanceTest, AnotherStationKeepsMaintenanceOut) {
  // While a second station holds the same office, maintenance is refused, and after a key the
  // office is left open and shared.
  entry::testing::Station other(dir_);
  entry::Program& p = station_->Start("");
  p.ui.MOPCION = "1";
  EXPECT_THROW(ENTRAMAN(p), console::ScriptExhausted);
  EXPECT_NE(station_->Row(23).find("¡ HAY OTRO USUARIO EN RED. NO PUEDE CONTINUAR"),
            std::string::npos)
      << station_->Screen();
  // A key, and the office is shared again as it was.
  ASSERT_OK(station_->office().Open(Env::Default(), dir_));
  entry::Program& again = station_->Start("x");
  again.ui.MOPCION = "1";
  ENTRAMAN(again);
  EXPECT_TRUE(station_->office().IsOpen());
  EXPECT_FALSE(station_->office().exclusive());
}

TEST(CarryOverScreenTest, TakesLastYearBesideTheOffice) {
  // The office and last year's installation side by side, as MMEMDIRANT
  // names it: relative to the office's parent.
  const std::string base = entry::testing::MakeTempDir("carryscr");
  const std::string office = base + "/oficina";
  fs::create_directories(office);
  // Last year's files are in ANT16, beside the office. The keys name that directory and confirm
  // with '+'.
  fs::create_directories(base + "/ANT16");
  entry::testing::WriteOffice(office);
  ASSERT_OK(
      WriteTable(Env::Default(), base + "/ANT16/LISTA16.DBF", store::Lista17Layout(), kLista16));
  ASSERT_OK(
      WriteTable(Env::Default(), base + "/ANT16/RENTA16.DBF", store::Renta17Layout(), Renta16()));
  std::ofstream(office + "/RENPUENT.NEG") << "x";
  {
    // The station lives in its own scope, so it is destroyed before the files are read and the
    // base is removed.
    entry::testing::Station station(office);
    entry::Program& p = station.Start("<Ctrl-Y>ANT16<Enter>+");
    p.ui.MOPCION = "2";
    ENTRAMAN(p);
    EXPECT_EQ(p.settings.Get(store::setting::MMEMDIRANT), "ANT16");
    EXPECT_TRUE(station.office().IsOpen());
    EXPECT_FALSE(station.office().exclusive());
    bool found = false;
    ASSERT_OK(store::SeekFamily(station.office().LISTA17(), 12, &found));
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(ReadTable(office, "LISTA17.DBF").size(), 5u);
  // After the carry-over, RENPUENT.NEG is gone and RENPUENT.POS exists in its place.
  EXPECT_TRUE(fs::exists(office + "/RENPUENT.POS"));
  EXPECT_FALSE(fs::exists(office + "/RENPUENT.NEG"));
  fs::remove_all(base);
}

TEST_F(MaintenanceTest, CarryOverScreenNamesMissingFiles) {
  entry::Program& p = station_->Start("<Ctrl-Y>NOHAY<Enter>");
  p.ui.MOPCION = "2";
  EXPECT_THROW(ENTRAMAN(p), console::ScriptExhausted);
  // A directory with no last-year files is refused with a message naming it as \NOHAY.
  EXPECT_NE(station_->Row(23).find("¡ NO ESTAN LOS FICHEROS EN EL DIRECTORIO \\NOHAY!"),
            std::string::npos)
      << station_->Screen();
}

// ---- Configuration ------------------------------------------------------

class ConfigurationTest : public MaintenanceTest {};

TEST_F(ConfigurationTest, PageLengthOf66AcceptedAnd70Refused) {
  // Through the date, the Windows mark and program, the printer check, to
  // the page length.
  station_->session().MFECHA = "20180115";
  entry::Program& p = station_->Start("<Enter><Enter><Enter><Enter>70<Enter>");
  p.ui.MOPCION = "4";
  EXPECT_THROW(ENTRAMAN(p), console::ScriptExhausted);
  EXPECT_NE(station_->Row(23).find("Tamaño de página: 72 o 66"), std::string::npos)
      << station_->Screen();
  // 70 is refused and the page length stays at 72.
  EXPECT_EQ(station_->session().MLONG, 72);
}

TEST_F(ConfigurationTest, ChangesAppliedSavedAndMarkerFollows) {
  // The marker is written with "solo" in it; after RENSOLO1.NEG becomes RENSOLO1.POS, that same
  // content is checked.
  std::ofstream(dir_ + "/RENSOLO1.NEG") << "solo";
  station_->session().MFECHA = "20180115";
  // Page length 66, cursor 3, one PDF at a time; then a pass without
  // changes and the confirmation.
  const std::string keys =
      "<Enter><Enter><Enter><Enter>66<Enter><Enter><Enter>3<Enter><Enter>"
      "<Enter>+<Enter><Enter><Enter>" +
      std::string("<PgDn>") + "<Enter>";
  Man('4', keys);
  EXPECT_EQ(station_->session().MLONG, 66);
  EXPECT_EQ(station_->ui().MCURSOR, 3);
  store::Settings saved;
  // The settings are loaded again from RENMEMOR.MEM, to check that they were saved as well as
  // applied.
  saved.Load(dir_ + "/RENMEMOR.MEM");
  EXPECT_EQ(saved.Get(store::setting::MMEMPAGINA), 66);
  EXPECT_EQ(saved.Get(store::setting::MMEMCURSOR), 3);
  EXPECT_EQ(saved.Get(store::setting::MMEMSOLO1), "+");
  std::string marker;
  ASSERT_OK(Env::Default()->ReadFileToString(dir_ + "/RENSOLO1.POS", &marker));
  EXPECT_EQ(marker, "solo");
}

}  // namespace
}  // namespace libratex::reports
