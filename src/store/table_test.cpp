#include "store/table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "store/dbf_format.h"
#include "store/ndx.h"

namespace libratex::store {
namespace {

// The element table's shape, cut down: the positional VALORk columns start
// at field 11.
std::vector<FieldDef> ElementFields(int values = 3) {
  std::vector<FieldDef> f = {
      {"RENTANUM", FieldType::kNumeric, 3, 0},   {"DECLANUM", FieldType::kNumeric, 1, 0},
      {"APARTADO", FieldType::kCharacter, 2, 0}, {"ELEMENTO", FieldType::kNumeric, 3, 0},
      {"CLAVE", FieldType::kCharacter, 2, 0},    {"TEXTO", FieldType::kCharacter, 70, 0},
      {"VALOR", FieldType::kNumeric, 14, 2},     {"VALORANT", FieldType::kNumeric, 14, 2},
      {"LIBRE1", FieldType::kCharacter, 1, 0},   {"FECHA", FieldType::kDate, 8, 0},
  };
  for (int k = 1; k <= values; ++k)
    f.push_back({"VALOR" + std::to_string(k), FieldType::kNumeric, 12, 2});
  return f;
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Table::Create(&env_, "d/RENTA17.DBF", ElementFields()).ok());
  }
  std::unique_ptr<Table> OpenT() {
    std::unique_ptr<Table> t;
    Status s = Table::Open(&env_, "d/RENTA17.DBF", {}, &t);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return t;
  }
  void Add(Table& t, int fam, int decl, const std::string& apartado, int elem = 1) {
    ASSERT_TRUE(t.AppendBlank().ok());
    ASSERT_TRUE(t.SetNumber("RENTANUM", fam).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", decl).ok());
    ASSERT_TRUE(t.SetString("APARTADO", apartado).ok());
    ASSERT_TRUE(t.SetNumber("ELEMENTO", elem).ok());
    ASSERT_TRUE(t.Flush().ok());
  }
  // Record numbers in the active order.
  std::vector<uint32_t> Order(Table& t) {
    std::vector<uint32_t> v;
    EXPECT_TRUE(t.GoTop().ok());
    while (!t.Eof()) {
      v.push_back(t.RecNo());
      EXPECT_TRUE(t.Skip(1).ok());
    }
    return v;
  }
  MemEnv env_;
};

TEST_F(TableTest, FieldTypesRoundTrip) {
  auto t = OpenT();
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->SetString("TEXTO", "Ni\xA4o").ok());  // CP850 byte kept as is
  ASSERT_TRUE(t->SetNumber("VALOR", -1234.005).ok());
  ASSERT_TRUE(t->SetString("FECHA", "20171231").ok());
  ASSERT_TRUE(t->SetNumber(11, 1.005).ok());  // VALOR1 by position
  ASSERT_TRUE(t->Close().ok());
  t = OpenT();
  ASSERT_TRUE(t->GoTo(1).ok());
  EXPECT_EQ(t->GetString("TEXTO").substr(0, 5), "Ni\xA4o ");
  EXPECT_EQ(t->GetString("TEXTO").size(), 70u);
  EXPECT_EQ(t->GetString("VALOR"), "      -1234.01");
  EXPECT_DOUBLE_EQ(t->GetNumber("valor"), -1234.01);
  EXPECT_EQ(t->GetString(11), "        1.01");
  EXPECT_EQ(t->GetString("FECHA"), "20171231");
  EXPECT_EQ(t->Field(11).name, "VALOR1");
}

TEST_F(TableTest, ValuesThatDoNotFitAreRefusedAndChangeNothing) {
  auto t = OpenT();
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->SetNumber("RENTANUM", 998).ok());
  Status s = t->SetNumber("RENTANUM", 1000);
  EXPECT_TRUE(s.IsOverflow()) << s.ToString();
  EXPECT_EQ(s.field(), "RENTANUM");
  EXPECT_TRUE(t->SetNumber("DECLANUM", -1).IsOverflow());
  EXPECT_TRUE(t->SetString("APARTADO", "ABC").IsOverflow());
  EXPECT_TRUE(t->SetString("APARTADO", "AB   ").ok());  // trailing blanks do not count
  EXPECT_TRUE(t->SetNumber("VALOR", 99999999999.995).IsOverflow());
  for (const char* bad : {"12,50", "1.234,5", "abc", "-", "1e5", "1 2"})
    EXPECT_EQ(t->SetString("VALOR", bad).code(), StatusCode::kInvalidArgument) << bad;
  EXPECT_TRUE(t->SetString("VALOR", "  -12.5 ").ok());
  EXPECT_EQ(t->GetString("VALOR"), "        -12.50");
  EXPECT_EQ(t->GetString("RENTANUM"), "998");
  EXPECT_TRUE(t->SetNumber(99, 1).IsNotFound());
  double v;
  Status r = t->ReadNumber(99, &v);
  EXPECT_TRUE(r.IsNotFound());
  EXPECT_NE(r.Mensaje().find("RENTA17.DBF"), std::string::npos) << r.Mensaje();
}

TEST_F(TableTest, HeaderBytes) {
  auto t = OpenT();
  Add(*t, 1, 1, "A ");
  Add(*t, 2, 1, "B ");
  ASSERT_TRUE(t->Close().ok());
  const std::string& b = *env_.Contents("d/RENTA17.DBF");
  namespace D = layout::dbf;
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x03);
  EXPECT_EQ(layout::Get(b.data(), D::kRecordCount), 2u);
  uint32_t hl = layout::Get(b.data(), D::kHeaderLength),
           rl = layout::Get(b.data(), D::kRecordLength);
  EXPECT_EQ(hl, 32u + 32u * 13 + 1);
  EXPECT_EQ(b[hl - 1], 0x0D);
  EXPECT_EQ(b.size(), hl + 2 * rl + 1);
  EXPECT_EQ(b.back(), 0x1A);
  EXPECT_GE(static_cast<uint8_t>(b[1]), 117);  // year since 1900
}

TEST_F(TableTest, ManyFieldsFitTheHeader) {
  std::vector<FieldDef> f;
  for (int i = 1; i <= 300; ++i)
    f.push_back({"F" + std::to_string(i), FieldType::kCharacter, 1, 0});
  ASSERT_TRUE(Table::Create(&env_, "d/LISTA17.DBF", f).ok());
  std::unique_ptr<Table> t;
  ASSERT_TRUE(Table::Open(&env_, "d/LISTA17.DBF", {}, &t).ok());
  EXPECT_EQ(t->FieldCount(), 300);
  EXPECT_EQ(t->FieldPos("F256"), 256);
}

TEST_F(TableTest, DeletedRecordsHiddenOrShown) {
  auto t = OpenT();
  for (int i = 1; i <= 3; ++i) Add(*t, i, 1, "A ");
  ASSERT_TRUE(t->GoTo(2).ok());
  ASSERT_TRUE(t->Delete().ok());
  EXPECT_EQ(Order(*t), (std::vector<uint32_t>{1, 3}));
  t->SetDeletedHidden(false);
  EXPECT_EQ(Order(*t), (std::vector<uint32_t>{1, 2, 3}));
  ASSERT_TRUE(t->GoTo(2).ok());
  EXPECT_TRUE(t->Deleted());
  ASSERT_TRUE(t->Recall().ok());
  t->SetDeletedHidden(true);
  EXPECT_EQ(Order(*t), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(TableTest, SkipAndEnds) {
  auto t = OpenT();
  ASSERT_TRUE(t->GoTop().ok());
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(t->Bof());
  for (int i = 1; i <= 3; ++i) Add(*t, i, 1, "A ");
  ASSERT_TRUE(t->GoBottom().ok());
  EXPECT_EQ(t->RecNo(), 3u);
  ASSERT_TRUE(t->Skip(1).ok());
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->RecNo(), 4u);
  ASSERT_TRUE(t->Skip(-1).ok());
  EXPECT_EQ(t->RecNo(), 3u);
  ASSERT_TRUE(t->Skip(-5).ok());
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(t->RecNo(), 1u);
  EXPECT_TRUE(t->GoTo(9).IsNotFound());
}

class IndexedTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    t_ = OpenT();
    ASSERT_TRUE(t_->CreateIndex("d/RENTA17.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO").ok());
    ASSERT_TRUE(t_->CreateIndex("d/IMPRE17.NDX", "STR(RENTANUM,3)+APARTADO+STR(DECLANUM,1)").ok());
  }
  std::unique_ptr<Table> t_;
};

TEST_F(IndexedTest, KeyOfFamilyTwelveDeclarantOneSectionA) {
  Add(*t_, 12, 1, "A ");
  EXPECT_EQ(t_->CurrentKey(), " 121A ");
  ASSERT_TRUE(t_->Seek(" 121A ").ok());
  EXPECT_TRUE(t_->Found());
}

TEST_F(IndexedTest, SeekExactPrefixSoftAndEqualKeysInRecordOrder) {
  Add(*t_, 12, 1, "B ");  // 1
  Add(*t_, 12, 1, "A ");  // 2
  Add(*t_, 3, 2, "A ");   // 3
  Add(*t_, 12, 1, "A ");  // 4
  Add(*t_, 12, 1, "A ");  // 5
  EXPECT_EQ(Order(*t_), (std::vector<uint32_t>{3, 2, 4, 5, 1}));
  ASSERT_TRUE(t_->Seek(" 121A").ok());
  EXPECT_TRUE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 2u);
  ASSERT_TRUE(t_->Seek(" 12").ok());  // prefix
  EXPECT_EQ(t_->RecNo(), 2u);
  ASSERT_TRUE(t_->Seek(" 121C ").ok());
  EXPECT_FALSE(t_->Found());
  EXPECT_TRUE(t_->Eof());
  t_->SetSoftSeek(true);
  ASSERT_TRUE(t_->Seek(" 121AZ").ok());
  EXPECT_FALSE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 1u);
  ASSERT_TRUE(t_->SetOrder(2).ok());
  EXPECT_EQ(Order(*t_), (std::vector<uint32_t>{3, 2, 4, 5, 1}));
  ASSERT_TRUE(t_->Seek(" 12B ").ok());
  EXPECT_EQ(t_->RecNo(), 1u);
}

TEST_F(IndexedTest, FieldChangeMovesTheKeyInEveryIndex) {
  Add(*t_, 5, 1, "A ");
  Add(*t_, 6, 1, "A ");
  ASSERT_TRUE(t_->GoTo(1).ok());
  ASSERT_TRUE(t_->SetNumber("RENTANUM", 7).ok());
  ASSERT_TRUE(t_->Flush().ok());
  EXPECT_EQ(Order(*t_), (std::vector<uint32_t>{2, 1}));
  ASSERT_TRUE(t_->SetOrder(2).ok());
  EXPECT_EQ(Order(*t_), (std::vector<uint32_t>{2, 1}));
  ASSERT_TRUE(t_->Seek("  5").ok());
  EXPECT_FALSE(t_->Found());
}

TEST_F(IndexedTest, DeletedHiddenFromSeek) {
  Add(*t_, 4, 1, "A ");
  Add(*t_, 4, 1, "A ");
  ASSERT_TRUE(t_->GoTo(1).ok());
  ASSERT_TRUE(t_->Delete().ok());
  ASSERT_TRUE(t_->Seek("  41A ").ok());
  EXPECT_TRUE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 2u);
}

TEST_F(IndexedTest, SearchWhileAndContinue) {
  Add(*t_, 8, 0, "  ");
  Add(*t_, 8, 1, "A ");
  Add(*t_, 8, 2, "A ");
  Add(*t_, 9, 2, "A ");
  Add(*t_, 8, 2, "B ");
  ASSERT_TRUE(t_->Seek("  8").ok());
  auto decl2 = [](const Table& t) { return t.GetNumber("DECLANUM") == 2; };
  auto fam8 = [](const Table& t) { return t.GetNumber("RENTANUM") == 8; };
  ASSERT_TRUE(t_->Locate(decl2, fam8).ok());
  EXPECT_TRUE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 3u);
  ASSERT_TRUE(t_->Continue().ok());
  EXPECT_TRUE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 5u);
  ASSERT_TRUE(t_->Continue().ok());
  EXPECT_FALSE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 4u);  // where family 8 ended
}

TEST_F(IndexedTest, ManyKeysSplitAndStayOrdered) {
  // Enough appends and changes to split pages several levels deep.
  std::map<std::pair<std::string, uint32_t>, int> expect;
  for (int i = 0; i < 3000; ++i) {
    int fam = (i * 7919) % 997 + 1;
    Add(*t_, fam, i % 9, i % 2 ? "A " : "B ");
  }
  for (uint32_t r = 1; r <= 3000; r += 3) {
    ASSERT_TRUE(t_->GoTo(r).ok());
    ASSERT_TRUE(t_->SetNumber("RENTANUM", 1).ok());
  }
  ASSERT_TRUE(t_->Flush().ok());
  for (int k = 1; k <= 2; ++k) {
    std::vector<IndexEntry> all;
    Status s = t_->GetIndex(k)->Scan(&all);
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(all.size(), 3000u);
  }
  ASSERT_TRUE(t_->SetOrder(1).ok());
  std::vector<uint32_t> order = Order(*t_);
  ASSERT_EQ(order.size(), 3000u);
  std::string last;
  for (uint32_t r : order) {
    ASSERT_TRUE(t_->GoTo(r).ok());
    std::string k = t_->CurrentKey();
    ASSERT_LE(last, k);
    last = k;
  }
  // Walking back visits the same records in reverse.
  std::vector<uint32_t> back;
  ASSERT_TRUE(t_->GoBottom().ok());
  while (!t_->Bof()) {
    back.push_back(t_->RecNo());
    ASSERT_TRUE(t_->Skip(-1).ok());
  }
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, order);
}

TEST_F(IndexedTest, MovingEveryKeyKeepsTheTreeValid) {
  for (int i = 0; i < 500; ++i) Add(*t_, i % 50 + 1, 1, "A ");
  for (uint32_t r = 1; r <= 500; ++r) {
    ASSERT_TRUE(t_->GoTo(r).ok());
    ASSERT_TRUE(t_->SetNumber("RENTANUM", 900 + r % 7).ok());
    ASSERT_TRUE(t_->SetNumber("DECLANUM", 9).ok());
    ASSERT_TRUE(t_->Flush().ok());
  }
  std::vector<IndexEntry> all;
  Status s = t_->GetIndex(1)->Scan(&all);
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(all.size(), 500u);
  for (const auto& e : all) EXPECT_EQ(e.key[3], '9');
}

// Random appends, key changes and deletions over a few keys (long runs of
// equal keys across pages), checked against a plain ordered set.
TEST_F(IndexedTest, RandomChangesMatchAModel) {
  std::set<std::pair<std::string, uint32_t>> model;
  std::vector<std::string> keys(1, "");
  uint32_t seed = 12345;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 4000; ++step) {
    uint32_t count = static_cast<uint32_t>(keys.size()) - 1;
    int fam = static_cast<int>(rnd(4)) + 1;
    if (count < 50 || rnd(3) == 0) {
      Add(*t_, fam, 1, "A ");
      keys.push_back(t_->CurrentKey());
      model.insert({keys.back(), t_->RecNo()});
    } else {
      uint32_t r = rnd(count) + 1;
      ASSERT_TRUE(t_->GoTo(r).ok());
      ASSERT_TRUE(t_->SetNumber("RENTANUM", fam).ok());
      ASSERT_TRUE(t_->Flush().ok());
      model.erase({keys[r], r});
      keys[r] = t_->CurrentKey();
      model.insert({keys[r], r});
    }
  }
  std::vector<IndexEntry> all;
  Status s = t_->GetIndex(1)->Scan(&all);
  ASSERT_TRUE(s.ok()) << s.ToString();
  std::vector<std::pair<std::string, uint32_t>> got;
  for (const auto& e : all) got.push_back({e.key, e.recno});
  using Entries = std::vector<std::pair<std::string, uint32_t>>;
  EXPECT_EQ(got, Entries(model.begin(), model.end()));
  std::vector<uint32_t> order = Order(*t_);
  ASSERT_EQ(order.size(), model.size());
  auto it = model.begin();
  for (uint32_t r : order) EXPECT_EQ(r, (it++)->second);
}

TEST_F(IndexedTest, NumericIndex) {
  std::unique_ptr<Table>& t = t_;
  ASSERT_TRUE(t->CreateIndex("d/NUM.NDX", "RENTANUM").ok());
  ASSERT_TRUE(t->SetOrder(3).ok());
  for (int fam : {30, 7, 112, 7}) Add(*t, fam, 0, "  ");
  EXPECT_EQ(Order(*t), (std::vector<uint32_t>{2, 4, 1, 3}));
  ASSERT_TRUE(t->Seek(112.0).ok());
  EXPECT_TRUE(t->Found());
  EXPECT_EQ(t->RecNo(), 3u);
}

TEST_F(IndexedTest, SecondStationSeesAppendsAndKeyChangesAtOnce) {
  std::unique_ptr<Table> other = OpenT();
  ASSERT_TRUE(other->OpenIndex("d/RENTA17.NDX").ok());
  ASSERT_TRUE(other->Seek("  1").ok());  // fills its caches
  EXPECT_FALSE(other->Found());
  Add(*t_, 1, 1, "A ");
  ASSERT_TRUE(other->Seek("  1").ok());
  EXPECT_TRUE(other->Found());
  ASSERT_TRUE(t_->SetNumber("RENTANUM", 2).ok());
  ASSERT_TRUE(t_->Flush().ok());
  ASSERT_TRUE(other->Seek("  1").ok());
  EXPECT_FALSE(other->Found());
  ASSERT_TRUE(other->Seek("  2").ok());
  EXPECT_TRUE(other->Found());
  EXPECT_EQ(other->GetNumber("RENTANUM"), 2);
}

TEST_F(IndexedTest, ARebuildByAnotherStationIsSeenAtOnce) {
  Add(*t_, 1, 1, "A ");
  ASSERT_TRUE(t_->Close().ok());
  std::unique_ptr<Table> reader = OpenT();
  ASSERT_TRUE(reader->OpenIndex("d/RENTA17.NDX").ok());
  ASSERT_TRUE(reader->Seek("  1").ok());
  ASSERT_TRUE(reader->Found());
  // Another station changes the record without the index open, then
  // rebuilds it: same shape, other contents.
  std::unique_ptr<Table> writer = OpenT();
  ASSERT_TRUE(writer->GoTo(1).ok());
  ASSERT_TRUE(writer->SetNumber("RENTANUM", 2).ok());
  ASSERT_TRUE(
      writer->CreateIndex("d/RENTA17.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO").ok());
  ASSERT_TRUE(reader->Seek("  1").ok());
  EXPECT_FALSE(reader->Found());
  ASSERT_TRUE(reader->Seek("  2").ok());
  EXPECT_TRUE(reader->Found());
}

TEST_F(IndexedTest, ReindexAndZap) {
  for (int i = 0; i < 40; ++i) Add(*t_, 40 - i, 1, "A ");
  ASSERT_TRUE(t_->Reindex().ok());
  EXPECT_EQ(Order(*t_).front(), 40u);
  std::unique_ptr<Table> other = OpenT();
  EXPECT_TRUE(t_->Zap().IsLocked());  // another station has it open
  other.reset();
  ASSERT_TRUE(t_->Zap().ok());
  uint32_t n = 99;
  ASSERT_TRUE(t_->RecordCount(&n).ok());
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(Order(*t_).empty());
  Add(*t_, 3, 1, "A ");
  EXPECT_EQ(Order(*t_), (std::vector<uint32_t>{1}));
}

TEST_F(TableTest, LocksBetweenStations) {
  auto a = OpenT();
  auto b = OpenT();
  Add(*a, 1, 1, "A ");
  Add(*a, 2, 1, "A ");  // appending released the lock of record 1, holds 2
  EXPECT_TRUE(a->HoldsLock(2));
  EXPECT_FALSE(a->HoldsLock(1));
  ASSERT_TRUE(b->GoTo(2).ok());
  EXPECT_TRUE(b->LockRecord().IsLocked());
  ASSERT_TRUE(b->GoTo(1).ok());
  EXPECT_TRUE(b->LockRecord().ok());
  ASSERT_TRUE(a->GoTo(1).ok());
  EXPECT_TRUE(a->LockRecord().IsLocked());
  ASSERT_TRUE(b->UnlockAll().ok());
  EXPECT_TRUE(a->LockRecord().ok());
  EXPECT_FALSE(a->HoldsLock(2));  // taking one released the other
  // Exclusive open refused while others have the table open.
  std::unique_ptr<Table> x;
  TableOptions ex;
  ex.exclusive = true;
  EXPECT_TRUE(Table::Open(&env_, "d/RENTA17.DBF", ex, &x).IsLocked());
  a.reset();
  b.reset();
  ASSERT_TRUE(Table::Open(&env_, "d/RENTA17.DBF", ex, &x).ok());
  std::unique_ptr<Table> y;
  EXPECT_TRUE(Table::Open(&env_, "d/RENTA17.DBF", {}, &y).IsLocked());
}

TEST_F(TableTest, ReclockGivesUpAfterItsTimeAndCountsKeys) {
  auto a = OpenT();
  auto b = OpenT();
  Add(*a, 1, 1, "A ");
  ASSERT_TRUE(b->GoTo(1).ok());
  int polls = 0;
  auto poll = [&](int ms) {
    EXPECT_EQ(ms, 500);
    ++polls;
    return true;  // a key each time: no real waiting
  };
  EXPECT_FALSE(RECLOCK(*b, 2, poll));
  EXPECT_EQ(polls, 4);
  polls = 0;
  auto release_on_third = [&](int) {
    if (++polls == 3) {
      EXPECT_TRUE(a->UnlockAll().ok());
    }
    return false;
  };
  EXPECT_TRUE(RECLOCK(*b, 0, release_on_third));
  EXPECT_EQ(polls, 3);
}

TEST_F(TableTest, AddrecRetriesWhileAnotherStationAppends) {
  auto t = OpenT();
  // Another station in the middle of an append holds the append region.
  std::unique_ptr<File> other;
  ASSERT_TRUE(env_.OpenFile("d/RENTA17.DBF", OpenMode::kReadWrite, &other).ok());
  ASSERT_TRUE(other->TryLock(0x40000002, 1, LockMode::kExclusive).ok());
  EXPECT_TRUE(t->AppendBlank().IsLocked());
  int polls = 0;
  EXPECT_FALSE(ADDREC(*t, 1, [&](int) { return ++polls > 0; }));
  EXPECT_EQ(polls, 2);
  polls = 0;
  auto release_on_second = [&](int) {
    if (++polls == 2) {
      EXPECT_TRUE(other->Unlock(0x40000002, 1).ok());
    }
    return false;
  };
  ASSERT_TRUE(ADDREC(*t, 0, release_on_second));
  EXPECT_EQ(t->RecNo(), 1u);
  EXPECT_TRUE(t->HoldsLock(1));
}

TEST_F(TableTest, AnotherStationsAppendsAreSeenInRecordOrder) {
  auto a = OpenT();
  auto b = OpenT();
  Add(*a, 1, 1, "A ");
  ASSERT_TRUE(b->GoTop().ok());
  EXPECT_EQ(b->RecNo(), 1u);
  Add(*a, 2, 1, "A ");
  ASSERT_TRUE(b->Skip(1).ok());
  EXPECT_EQ(b->RecNo(), 2u);
  Add(*a, 3, 1, "A ");
  ASSERT_TRUE(b->GoTo(3).ok());
  Add(*a, 4, 1, "A ");
  ASSERT_TRUE(b->GoBottom().ok());
  EXPECT_EQ(b->RecNo(), 4u);
  ASSERT_TRUE(b->Skip(1).ok());
  EXPECT_TRUE(b->Eof());
  EXPECT_EQ(b->RecNo(), 5u);
}

TEST_F(TableTest, ConsistentReadRefusesWritesAndKeepsItsLock) {
  auto t = OpenT();
  Add(*t, 1, 1, "A ");
  ASSERT_TRUE(t->UnlockAll().ok());
  std::unique_ptr<File> other;
  ASSERT_TRUE(env_.OpenFile("d/RENTA17.DBF", OpenMode::kReadWrite, &other).ok());
  Status s = t->ReadConsistent([&]() -> Status {
    LIBRATEX_RETURN_IF_ERROR(t->GoTop());
    LIBRATEX_RETURN_IF_ERROR(t->Skip(1));  // inner reads leave the lock held
    EXPECT_TRUE(other->TryLock(0x40000001, 1, LockMode::kExclusive).IsLocked());
    EXPECT_TRUE(t->AppendBlank().code() == StatusCode::kInvalidArgument);
    return Status::OK();
  });
  EXPECT_TRUE(s.ok()) << s.ToString();
  EXPECT_TRUE(other->TryLock(0x40000001, 1, LockMode::kExclusive).ok());
}

TEST_F(TableTest, AppendFromByFieldNameAndSdf) {
  auto t = OpenT();
  Add(*t, 5, 1, "C1");
  ASSERT_TRUE(t->SetString("TEXTO", "texto").ok());
  ASSERT_TRUE(t->SetNumber("VALOR1", 12.5).ok());
  Add(*t, 6, 2, "A ");
  ASSERT_TRUE(t->Delete().ok());
  ASSERT_TRUE(t->Close().ok());
  std::vector<FieldDef> f = {{"VALOR1", FieldType::kNumeric, 15, 3},
                             {"NUEVO", FieldType::kCharacter, 4, 0},
                             {"RENTANUM", FieldType::kNumeric, 3, 0},
                             {"TEXTO", FieldType::kCharacter, 70, 0}};
  ASSERT_TRUE(Table::Create(&env_, "d/NEW.DBF", f).ok());
  std::unique_ptr<Table> n;
  ASSERT_TRUE(Table::Open(&env_, "d/NEW.DBF", {}, &n).ok());
  ASSERT_TRUE(n->AppendFrom("d/RENTA17.DBF").ok());
  uint32_t count;
  ASSERT_TRUE(n->RecordCount(&count).ok());
  EXPECT_EQ(count, 1u);  // the deleted record stays behind
  ASSERT_TRUE(n->GoTo(1).ok());
  EXPECT_EQ(n->GetString("VALOR1"), "         12.500");
  EXPECT_EQ(n->GetString("NUEVO"), "    ");
  EXPECT_EQ(n->GetString("TEXTO").substr(0, 6), "texto ");
  ASSERT_TRUE(n->CopyToSdf("d/OUT.TXT").ok());
  ASSERT_TRUE(n->AppendFromSdf("d/OUT.TXT").ok());
  ASSERT_TRUE(n->RecordCount(&count).ok());
  EXPECT_EQ(count, 2u);
  ASSERT_TRUE(n->GoTo(2).ok());
  EXPECT_EQ(n->GetString("VALOR1"), "         12.500");
  EXPECT_EQ(n->GetString("RENTANUM"), "  5");

  // A value that does not fit stops the append before anything is written.
  std::vector<FieldDef> narrow = {{"VALOR1", FieldType::kNumeric, 1, 0}};
  ASSERT_TRUE(Table::Create(&env_, "d/NARROW.DBF", narrow).ok());
  std::unique_ptr<Table> w;
  ASSERT_TRUE(Table::Open(&env_, "d/NARROW.DBF", {}, &w).ok());
  Status s = w->AppendFrom("d/NEW.DBF");
  EXPECT_TRUE(s.IsOverflow()) << s.ToString();
  EXPECT_EQ(s.field(), "VALOR1");
  EXPECT_EQ(s.record(), 1u);
  ASSERT_TRUE(w->RecordCount(&count).ok());
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace libratex::store
