// Damaged and foreign files: always a Status naming the file, never a crash.
#include <gtest/gtest.h>

#include <cstdlib>

#include "store/check.h"
#include "store/dbf_format.h"
#include "store/ndx.h"
#include "store/table.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

namespace D = layout::dbf;

// With the deletion flag, a record is 1 + 3 + 1 + 2 + 8 + 10 = 25 bytes, and the five field
// descriptors end the header at byte 32 + 5 × 32 = 192, where the damage cases below write.
std::vector<FieldDef> Fields() {
  return {{"RENTANUM", FieldType::kNumeric, 3, 0},
          {"DECLANUM", FieldType::kNumeric, 1, 0},
          {"APARTADO", FieldType::kCharacter, 2, 0},
          {"FECHA", FieldType::kDate, 8, 0},
          {"VALOR", FieldType::kNumeric, 10, 2}};
}

// A small indexed table in d/.
void MakeTable(MemEnv* env, int records) {
  ASSERT_OK(Table::Create(env, "d/T.DBF", Fields()));
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(env, "d/T.DBF", {}, &t));
  ASSERT_OK(t->CreateIndex("d/T.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"));
  // RENTANUM takes (i × 13) % 97 + 1, always between 1 and 97 and within its three digits.
  // APARTADO alternates "B " and "A ", and VALOR is i × 1.25, so record r holds (r − 1) × 1.25.
  // DECLANUM stays blank.
  for (int i = 0; i < records; ++i) {
    ASSERT_OK(t->AppendBlank());
    ASSERT_OK(t->SetNumber("RENTANUM", (i * 13) % 97 + 1));
    ASSERT_OK(t->SetString("APARTADO", i % 2 ? "A " : "B "));
    ASSERT_OK(t->SetNumber("VALOR", i * 1.25));
  }
  ASSERT_OK(t->Close());
}

struct BadTable {
  const char* name;
  std::function<void(std::string*)> damage;
  StatusCode code;
};

TEST(BadInputTest, DamagedTablesAreRefusedWithTheFileName) {
  // The type byte of the first field descriptor is at 32 + 11; 500 records in the count is far
  // beyond the five the file holds.
  const BadTable cases[] = {
      {"empty file", [](std::string* b) { b->clear(); }, StatusCode::kCorruption},
      {"cut inside the header", [](std::string* b) { b->resize(40); }, StatusCode::kCorruption},
      {"count beyond the file",
       [](std::string* b) { layout::Put(b->data(), D::kRecordCount, 500); },
       StatusCode::kCorruption},
      {"foreign version byte", [](std::string* b) { (*b)[0] = 0x30; }, StatusCode::kCorruption},
      {"memo field type", [](std::string* b) { (*b)[32 + 11] = 'M'; }, StatusCode::kNotSupported},
      {"record length not the sum of fields",
       [](std::string* b) { layout::Put(b->data(), D::kRecordLength, 99); },
       StatusCode::kCorruption},
      {"header terminator missing", [](std::string* b) { (*b)[32 + 5 * 32] = 'X'; },
       StatusCode::kCorruption},
      {"text file", [](std::string* b) { *b = "RENTANUM;DECLANUM\n1;2\n"; },
       StatusCode::kCorruption},
  };
  for (const BadTable& c : cases) {
    MemEnv env;
    MakeTable(&env, 5);
    // `Contents` gives the stored bytes themselves, so the damage lands in the file the next open
    // reads.
    c.damage(env.Contents("d/T.DBF"));
    std::unique_ptr<Table> t;
    Status s = Table::Open(&env, "d/T.DBF", {}, &t);
    EXPECT_EQ(s.code(), c.code) << c.name << ": " << s.ToString();
    // Every refusal must carry the table's path as well as a non-empty message.
    EXPECT_EQ(s.file(), "d/T.DBF") << c.name;
    EXPECT_FALSE(s.Mensaje().empty());
  }
}

TEST(BadInputTest, DamagedIndexesAndExpressions) {
  MemEnv env;
  MakeTable(&env, 5);
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(&env, "d/T.DBF", {}, &t));
  const std::pair<const char*, std::function<void(std::string*)>> cases[] = {
      {"cut header", [](std::string* b) { b->resize(100); }},
      {"no expression", [](std::string* b) { (*b)[layout::ndx::kExpression] = 0; }},
      {"unknown field", [](std::string* b) { std::memcpy(b->data() + 24, "NOHAY", 6); }},
      {"key length lies",
       [](std::string* b) { layout::Put(b->data(), layout::ndx::kKeyLength, 9); }},
      {"root beyond the file",
       [](std::string* b) { layout::Put(b->data(), layout::ndx::kRootPage, 77); }},
  };
  // A copy of the good index is taken once, and each case starts from it again so that only its
  // own damage applies.
  std::string good = *env.Contents("d/T.NDX");
  for (const auto& [name, damage] : cases) {
    *env.Contents("d/T.NDX") = good;
    damage(env.Contents("d/T.NDX"));
    Status s = t->OpenIndex("d/T.NDX");
    EXPECT_FALSE(s.ok()) << name;
    EXPECT_EQ(s.file(), "d/T.NDX") << name << ": " << s.ToString();
  }
  // A field the table lacks is refused as an invalid argument whose detail names the field.
  Status s = t->CreateIndex("d/X.NDX", "str(RENTANUM,3)+NOHAY");
  EXPECT_EQ(s.code(), StatusCode::kInvalidArgument);
  EXPECT_NE(s.detail().find("NOHAY"), std::string::npos) << s.ToString();
  // `str` on a character field, adding a number to a character field, and `trim` are all refused,
  // while the combination on the following line is accepted.
  EXPECT_FALSE(t->CreateIndex("d/X.NDX", "str(APARTADO,3)").ok());
  EXPECT_FALSE(t->CreateIndex("d/X.NDX", "RENTANUM+APARTADO").ok());
  EXPECT_FALSE(t->CreateIndex("d/X.NDX", "trim(APARTADO)").ok());
  EXPECT_OK(t->CreateIndex("d/X.NDX", "upper(APARTADO)+dtos(FECHA)+substr(APARTADO,2,1)"));
}

// Random byte flips and truncations of valid files: every outcome is a
// Status; walks over what opens must end.
TEST(BadInputTest, CorruptionLoop) {
  MemEnv base;
  // Three hundred records give the index more than one level, so flips can land in inner pages as
  // well as leaves.
  MakeTable(&base, 300);  // a two-level index
  const std::string dbf = *base.Contents("d/T.DBF"), ndx = *base.Contents("d/T.NDX");
  uint32_t seed = 2017;
  // A linear congruential generator with a fixed seed makes every run damage the same bytes in the
  // same order; the shift drops its weakest low bits.
  auto rnd = [&](uint32_t n) {
    seed = seed * 1664525 + 1013904223;
    return (seed >> 8) % n;
  };
  // LIBRATEX_FUZZ_ITERATIONS runs a longer loop by hand.
  const char* env_iters = std::getenv("LIBRATEX_FUZZ_ITERATIONS");
  const int iterations = env_iters ? std::atoi(env_iters) : 400;
  for (int iter = 0; iter < iterations; ++iter) {
    MemEnv env;
    std::string a = dbf, b = ndx;
    // Odd iterations damage the table and even ones the index.
    std::string& victim = iter % 2 ? a : b;
    // One time in five the file is cut to a random shorter length; otherwise one to eight single
    // bits are flipped, half of them within the first 1100 bytes.
    if (rnd(5) == 0) {
      victim.resize(rnd(static_cast<uint32_t>(victim.size())));
    } else {
      int flips = 1 + static_cast<int>(rnd(8));
      for (int k = 0; k < flips; ++k) {
        // Mostly the headers and the first pages, where structure lives.
        uint32_t span = rnd(2) ? 1100 : static_cast<uint32_t>(victim.size());
        uint32_t at = rnd(std::min<uint32_t>(span, static_cast<uint32_t>(victim.size())));
        victim[at] = static_cast<char>(victim[at] ^ (1u << rnd(8)));
      }
    }
    ASSERT_OK(env.WriteStringToFile("d/T.DBF", a));
    ASSERT_OK(env.WriteStringToFile("d/T.NDX", b));
    std::vector<std::string> problems;
    // The check must finish with OK whatever it finds, so problems are reported and not returned
    // as errors.
    EXPECT_OK(CheckDirectory(&env, "d", &problems));
    std::unique_ptr<Table> t;
    if (!Table::Open(&env, "d/T.DBF", {}, &t).ok()) continue;
    if (!t->OpenIndex("d/T.NDX").ok()) continue;
    int steps = 0;
    Status s = t->GoTop();
    while (s.ok() && !t->Eof() && ++steps < 2000) s = t->Skip(1);
    EXPECT_LT(steps, 2000) << "walk did not end, iteration " << iter;
    (void)t->Seek(" 14");
    (void)t->GoBottom();
    (void)t->Skip(-3);
    if (t->AppendBlank().ok()) {
      (void)t->SetNumber("RENTANUM", 5);
      (void)t->Flush();
    }
  }
}

TEST(BadInputTest, InterruptedAppendIsReportedAndRepaired) {
  MemEnv env;
  MakeTable(&env, 20);
  {
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Open(&env, "d/T.DBF", {}, &t));
    // With the append's write torn, the check must report exactly one problem, on T.DBF. After
    // reindex, a second check must find none.
    env.TearNextWrite();  // the record reaches the disk by halves
    EXPECT_TRUE(t->AppendBlank().IsIOError());
    env.ClearFaults();
  }
  std::vector<std::string> problems;
  ASSERT_OK(CheckDirectory(&env, "d", &problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("T.DBF"), std::string::npos) << problems[0];
  std::vector<std::string> done;
  problems.clear();
  ASSERT_OK(ReindexDirectory(&env, "d", &done, &problems));
  EXPECT_TRUE(problems.empty());
  ASSERT_OK(CheckDirectory(&env, "d", &problems));
  EXPECT_TRUE(problems.empty()) << problems[0];
}

// A disk that stops writing at every possible step of an append with its
// index: the caller hears of it, earlier records stay whole, and check /
// reindex bring the files back.
TEST(BadInputTest, WriteFailuresAreReportedAndRepairable) {
  // Writes fail after 0, 1, … 11 successful ones, which covers each step of an append with its
  // index.
  for (int after = 0; after < 12; ++after) {
    MemEnv env;
    MakeTable(&env, 40);
    {
      std::unique_ptr<Table> t;
      ASSERT_OK(Table::Open(&env, "d/T.DBF", {}, &t));
      ASSERT_OK(t->OpenIndex("d/T.NDX"));
      env.FailWritesAfter(after);
      Status s = t->AppendBlank();
      if (s.ok()) s = t->SetNumber("RENTANUM", 50);
      if (s.ok()) s = t->Flush();
      // An append that succeeds, when `after` is large enough, is also acceptable; only a failure
      // has to be an I/O error naming a file.
      if (!s.ok()) {
        EXPECT_TRUE(s.IsIOError()) << after << ": " << s.ToString();
        EXPECT_FALSE(s.file().empty());
      }
      env.ClearFaults();
    }
    std::vector<std::string> done, problems;
    ASSERT_OK(ReindexDirectory(&env, "d", &done, &problems));
    EXPECT_TRUE(problems.empty()) << after;
    ASSERT_OK(CheckDirectory(&env, "d", &problems));
    EXPECT_TRUE(problems.empty()) << after << ": " << problems[0];
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Open(&env, "d/T.DBF", {}, &t));
    // Only the forty records from `MakeTable` are checked, so a record 41 left by a completed
    // append is not examined.
    for (uint32_t r = 1; r <= 40; ++r) {
      ASSERT_OK(t->GoTo(r));
      EXPECT_EQ(t->GetNumber("VALOR"), (r - 1) * 1.25) << after;
    }
  }
}

TEST(BadInputTest, IndexMissingARecordIsReportedByNumber) {
  MemEnv env;
  MakeTable(&env, 20);
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(&env, "d/T.DBF", {}, &t));
  ASSERT_OK(t->OpenIndex("d/T.NDX"));
  ASSERT_OK(t->GoTo(7));
  // The entry of record 7 is taken out of the index directly, leaving the table untouched, so the
  // two disagree only there.
  ASSERT_OK(t->GetIndex(1)->Remove(t->CurrentKey(), 7));
  // Dropping the table without `Close` leaves the damaged index as it is for the check.
  t.reset();
  std::vector<std::string> problems;
  ASSERT_OK(CheckDirectory(&env, "d", &problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("T.NDX: falta el registro 7"), std::string::npos) << problems[0];
}

TEST(BadInputTest, IndexesFindTheirTables) {
  MemEnv env;
  for (const char* name : {"d/RENTA17.DBF", "d/LISTA17.DBF"})
    ASSERT_OK(Table::Create(&env, name, {{"RENTANUM", FieldType::kNumeric, 3, 0}}));
  ASSERT_OK(Table::Create(&env, "d/WORK.DBF", {{"DECLANOM", FieldType::kCharacter, 9, 0}}));
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(&env, "d/WORK.DBF", {}, &t));
  ASSERT_OK(t->CreateIndex("d/RENALFAB.NDX", "DECLANOM"));
  // All four indexes are built on WORK.DBF, yet each is matched by name before its key is looked
  // at. LISTA17 matches by base name and IMPRE17 by the fixed pair for RENTA17. RENALFAB and ODD
  // go to WORK.DBF, the only table with DECLANOM.
  ASSERT_OK(t->CreateIndex("d/IMPRE17.NDX", "DECLANOM"));  // content does not matter here
  ASSERT_OK(t->CreateIndex("d/LISTA17.NDX", "DECLANOM"));
  ASSERT_OK(t->CreateIndex("d/ODD.NDX", "DECLANOM"));
  ASSERT_OK(env.WriteStringToFile("d/NONE.NDX", "not an index"));
  const std::pair<const char*, const char*> cases[] = {
      {"LISTA17.NDX", "LISTA17.DBF"},  // same base name
      {"IMPRE17.NDX", "RENTA17.DBF"},  // known pair
      {"RENALFAB.NDX", "WORK.DBF"},    // the only table with its fields
      {"ODD.NDX", "WORK.DBF"},
  };
  for (const auto& [ndx, dbf] : cases) {
    std::string got;
    ASSERT_OK(FindIndexTable(&env, "d", ndx, &got)) << ndx;
    EXPECT_EQ(got, dbf) << ndx;
  }
  std::string got;
  // A file without an index header has no key to match, so no table is found.
  EXPECT_FALSE(FindIndexTable(&env, "d", "NONE.NDX", &got).ok());
}

TEST(BadInputTest, DumpConvertsToUtf8AndQuotes) {
  MemEnv env;
  ASSERT_OK(Table::Create(
      &env, "d/T.DBF",
      {{"NOMBRE", FieldType::kCharacter, 12, 0}, {"VALOR", FieldType::kNumeric, 8, 2}}));
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(&env, "d/T.DBF", {}, &t));
  ASSERT_OK(t->AppendBlank());
  ASSERT_OK(t->SetString("NOMBRE", "MU\xA5OZ, JOS\x90"));
  ASSERT_OK(t->SetNumber("VALOR", 3.5));
  ASSERT_OK(t->Close());
  std::string csv;
  ASSERT_OK(DumpCsv(&env, "d/T.DBF", &csv));
  // Trailing blanks are cut, the comma forces quotes, numbers lose their leading blanks as in
  // "3.50", and each code page 850 byte becomes a two-byte UTF-8 sequence.
  EXPECT_EQ(csv, "NOMBRE,VALOR\n\"MU\xC3\x91OZ, JOS\xC3\x89\",3.50\n");
}

}  // namespace
}  // namespace libratex::store
