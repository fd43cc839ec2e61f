/*
 * Tests Table against an in-memory environment: creating and reopening a dBASE-style file, reading
 * and writing fields with width checks, moving through records with deleted ones hidden or shown,
 * and keeping NDX indexes in step with edits. Every test starts from the empty 13-field
 * RENTA17.DBF that SetUp creates in env_. Each Table opened on env_ acts as a separate station:
 * all of them share the same file bytes and locks. That is how the later tests check that one
 * station sees another's appends, key changes, index rebuilds, record locks, held locks and append
 * locks.
 */
#include "store/table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/text.h"
#include "store/dbf_format.h"
#include "store/ndx.h"
#include "store/testing.h"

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
  // With the default of three there are 13 fields, the count that HeaderBytes checks in the header
  // length 32 + 32 * 13 + 1.
  for (int k = 1; k <= values; ++k)
    f.push_back({"VALOR" + std::to_string(k), FieldType::kNumeric, 12, 2});
  return f;
}

class TableTest : public ::testing::Test {
 protected:
  // Create runs before any Open, so each test sees a table with no records.
  void SetUp() override { ASSERT_OK(Table::Create(&env_, "d/RENTA17.DBF", ElementFields())); }
  std::unique_ptr<Table> OpenT() {
    std::unique_ptr<Table> t;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; a failed open returns a null pointer.
    Status s = Table::Open(&env_, "d/RENTA17.DBF", {}, &t);
    EXPECT_OK(s);
    return t;
  }
  // Leaves the cursor on the new record and, as LocksBetweenStations shows, holding its lock. The
  // Flush writes the record, so indexes and other stations see it when Add returns.
  void Add(Table& t, int fam, int decl, const std::string& apartado, int elem = 1) {
    ASSERT_OK(t.AppendBlank());
    ASSERT_OK(t.SetNumber("RENTANUM", fam));
    ASSERT_OK(t.SetNumber("DECLANUM", decl));
    ASSERT_OK(t.SetString("APARTADO", apartado));
    ASSERT_OK(t.SetNumber("ELEMENTO", elem));
    ASSERT_OK(t.Flush());
  }
  // Record numbers in the active order.
  std::vector<uint32_t> Order(Table& t) {
    // Follows the active index and the deleted-hidden setting, because it moves with GoTop and
    // Skip rather than by record number.
    std::vector<uint32_t> v;
    EXPECT_OK(t.GoTop());
    while (!t.Eof()) {
      v.push_back(t.RecNo());
      EXPECT_OK(t.Skip(1));
    }
    return v;
  }
  // Shared by every Table a test opens, so several opens of one path behave as stations on the
  // same file.
  MemEnv env_;
};

TEST_F(TableTest, FieldTypesRoundTrip) {
  auto t = OpenT();
  ASSERT_OK(t->AppendBlank());
  ASSERT_OK(t->SetString("TEXTO", "Ni\xA4o"));  // CP850 byte kept as is
  ASSERT_OK(t->SetNumber("VALOR", -1234.005));
  ASSERT_OK(t->SetString("FECHA", "20171231"));
  ASSERT_OK(t->SetNumber(11, 1.005));  // VALOR1 by position
  ASSERT_OK(t->Close());
  t = OpenT();
  ASSERT_OK(t->GoTo(1));
  // Character fields come back padded with blanks to their full width of 70.
  EXPECT_EQ(t->GetString("TEXTO").substr(0, 5), "Ni\xA4o ");
  EXPECT_EQ(t->GetString("TEXTO").size(), 70u);
  EXPECT_EQ(t->GetString("VALOR"), "      -1234.01");
  // Field names are matched without regard to case.
  EXPECT_DOUBLE_EQ(t->GetNumber("valor"), -1234.01);
  EXPECT_EQ(t->GetString(11), "        1.01");
  EXPECT_EQ(t->GetString("FECHA"), "20171231");
  EXPECT_EQ(t->Field(11).name, "VALOR1");
}

TEST_F(TableTest, ValuesThatDoNotFitAreRefusedAndChangeNothing) {
  auto t = OpenT();
  ASSERT_OK(t->AppendBlank());
  ASSERT_OK(t->SetNumber("RENTANUM", 998));
  // 1000 needs four digits in a width-3 field; the status names the field that refused it.
  Status s = t->SetNumber("RENTANUM", 1000);
  EXPECT_TRUE(s.IsOverflow()) << s.ToString();
  EXPECT_EQ(s.field(), "RENTANUM");
  // -1 needs two characters, one more than the width-1 field has.
  EXPECT_TRUE(t->SetNumber("DECLANUM", -1).IsOverflow());
  EXPECT_TRUE(t->SetString("APARTADO", "ABC").IsOverflow());
  EXPECT_OK(t->SetString("APARTADO", "AB   "));  // trailing blanks do not count
  // Rounds to 100000000000.00, which is 15 characters against a width of 14.
  EXPECT_TRUE(t->SetNumber("VALOR", 99999999999.995).IsOverflow());
  // Decimal commas, thousands separators, letters, a lone sign, exponents and inner blanks are
  // rejected as invalid input, not as overflow.
  for (const char* bad : {"12,50", "1.234,5", "abc", "-", "1e5", "1 2"})
    EXPECT_EQ(t->SetString("VALOR", bad).code(), StatusCode::kInvalidArgument) << bad;
  EXPECT_OK(t->SetString("VALOR", "  -12.5 "));
  EXPECT_EQ(t->GetString("VALOR"), "        -12.50");
  // The refused 1000 left the earlier 998 in place.
  EXPECT_EQ(t->GetString("RENTANUM"), "998");
  // Only 13 fields exist, so position 99 is not found; the message of the read names the file.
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
  ASSERT_OK(t->Close());
  const std::string& b = *env_.Contents("d/RENTA17.DBF");
  namespace D = layout::dbf;
  // 0x03 is the dBASE III type byte for a table without a memo file.
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x03);
  EXPECT_EQ(layout::Get(b.data(), D::kRecordCount), 2u);
  uint32_t hl = layout::Get(b.data(), D::kHeaderLength),
           rl = layout::Get(b.data(), D::kRecordLength);
  // A 32-byte file header, one 32-byte descriptor for each of the 13 fields, and a terminator
  // byte: 449.
  EXPECT_EQ(hl, 32u + 32u * 13 + 1);
  EXPECT_EQ(b[hl - 1], 0x0D);
  // Header, two fixed-length records, and the one-byte end-of-file marker checked next.
  EXPECT_EQ(b.size(), hl + 2 * rl + 1);
  EXPECT_EQ(b.back(), 0x1A);
  EXPECT_GE(static_cast<uint8_t>(b[1]), 117);  // year since 1900
}

TEST_F(TableTest, ManyFieldsFitTheHeader) {
  std::vector<FieldDef> f;
  for (int i = 1; i <= 300; ++i)
    f.push_back({"F" + std::to_string(i), FieldType::kCharacter, 1, 0});
  // 300 descriptors make a header of 32 + 9600 + 1 bytes. Position 256 is checked because it would
  // not fit in one byte.
  ASSERT_OK(Table::Create(&env_, "d/LISTA17.DBF", f));
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(&env_, "d/LISTA17.DBF", {}, &t));
  EXPECT_EQ(t->FieldCount(), 300);
  EXPECT_EQ(t->FieldPos("F256"), 256);
}

TEST_F(TableTest, DeletedRecordsHiddenOrShown) {
  auto t = OpenT();
  for (int i = 1; i <= 3; ++i) Add(*t, i, 1, "A ");
  ASSERT_OK(t->GoTo(2));
  ASSERT_OK(t->Delete());
  // Deleted records are hidden by default, so Skip passes over record 2.
  EXPECT_EQ(Order(*t), (std::vector<uint32_t>{1, 3}));
  t->SetDeletedHidden(false);
  EXPECT_EQ(Order(*t), (std::vector<uint32_t>{1, 2, 3}));
  ASSERT_OK(t->GoTo(2));
  EXPECT_TRUE(t->Deleted());
  // Recall clears the mark, so record 2 stays visible after hiding is switched back on.
  ASSERT_OK(t->Recall());
  t->SetDeletedHidden(true);
  EXPECT_EQ(Order(*t), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(TableTest, SkipAndEnds) {
  auto t = OpenT();
  ASSERT_OK(t->GoTop());
  // On an empty table GoTop sets both ends at once.
  EXPECT_TRUE(t->Eof());
  EXPECT_TRUE(t->Bof());
  for (int i = 1; i <= 3; ++i) Add(*t, i, 1, "A ");
  ASSERT_OK(t->GoBottom());
  EXPECT_EQ(t->RecNo(), 3u);
  ASSERT_OK(t->Skip(1));
  EXPECT_TRUE(t->Eof());
  // Past the last record the record number is the count plus one.
  EXPECT_EQ(t->RecNo(), 4u);
  ASSERT_OK(t->Skip(-1));
  EXPECT_EQ(t->RecNo(), 3u);
  // Skipping back beyond the first record stops on record 1 with Bof set, rather than failing.
  ASSERT_OK(t->Skip(-5));
  EXPECT_TRUE(t->Bof());
  EXPECT_EQ(t->RecNo(), 1u);
  EXPECT_TRUE(t->GoTo(9).IsNotFound());
}

class IndexedTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    t_ = OpenT();
    ASSERT_OK(t_->CreateIndex("d/RENTA17.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"));
    ASSERT_OK(t_->CreateIndex("d/IMPRE17.NDX", "STR(RENTANUM,3)+APARTADO+STR(DECLANUM,1)"));
  }
  std::unique_ptr<Table> t_;
};

TEST_F(IndexedTest, KeyOfFamilyTwelveDeclarantOneSectionA) {
  Add(*t_, 12, 1, "A ");
  // STR(12,3) gives " 12", STR(1,1) gives "1" and APARTADO adds "A ".
  EXPECT_EQ(t_->CurrentKey(), " 121A ");
  ASSERT_OK(t_->Seek(" 121A "));
  EXPECT_TRUE(t_->Found());
}

TEST_F(IndexedTest, SeekExactPrefixSoftAndEqualKeysInRecordOrder) {
  Add(*t_, 12, 1, "B ");  // 1
  Add(*t_, 12, 1, "A ");  // 2
  Add(*t_, 3, 2, "A ");   // 3
  Add(*t_, 12, 1, "A ");  // 4
  Add(*t_, 12, 1, "A ");  // 5
  // The keys are "  32A " for record 3, " 121A " for records 2, 4 and 5, and " 121B " for record
  // 1. Equal keys stay in record-number order.
  EXPECT_EQ(Order(*t_), (std::vector<uint32_t>{3, 2, 4, 5, 1}));
  ASSERT_OK(t_->Seek(" 121A"));
  EXPECT_TRUE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 2u);
  // A shorter key matches the first entry that begins with it.
  ASSERT_OK(t_->Seek(" 12"));  // prefix
  EXPECT_EQ(t_->RecNo(), 2u);
  // A miss without soft seek leaves the cursor at Eof.
  ASSERT_OK(t_->Seek(" 121C "));
  EXPECT_FALSE(t_->Found());
  EXPECT_TRUE(t_->Eof());
  t_->SetSoftSeek(true);
  // With soft seek a miss lands on the next greater key, " 121B ", which is record 1.
  ASSERT_OK(t_->Seek(" 121AZ"));
  EXPECT_FALSE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 1u);
  ASSERT_OK(t_->SetOrder(2));
  EXPECT_EQ(Order(*t_), (std::vector<uint32_t>{3, 2, 4, 5, 1}));
  // In order 2 the key is family + section + declarant, so " 12B " is a prefix of record 1's " 12B
  // 1".
  ASSERT_OK(t_->Seek(" 12B "));
  EXPECT_EQ(t_->RecNo(), 1u);
}

TEST_F(IndexedTest, FieldChangeMovesTheKeyInEveryIndex) {
  Add(*t_, 5, 1, "A ");
  Add(*t_, 6, 1, "A ");
  ASSERT_OK(t_->GoTo(1));
  // After Flush, record 1's new key "  71A " sorts after record 2's "  61A " in both indexes, and
  // no key for family 5 is left.
  ASSERT_OK(t_->SetNumber("RENTANUM", 7));
  ASSERT_OK(t_->Flush());
  EXPECT_EQ(Order(*t_), (std::vector<uint32_t>{2, 1}));
  ASSERT_OK(t_->SetOrder(2));
  EXPECT_EQ(Order(*t_), (std::vector<uint32_t>{2, 1}));
  ASSERT_OK(t_->Seek("  5"));
  EXPECT_FALSE(t_->Found());
}

TEST_F(IndexedTest, DeletedHiddenFromSeek) {
  Add(*t_, 4, 1, "A ");
  Add(*t_, 4, 1, "A ");
  ASSERT_OK(t_->GoTo(1));
  ASSERT_OK(t_->Delete());
  // Record 1 has the same key but is deleted, so the seek skips to the next equal key.
  ASSERT_OK(t_->Seek("  41A "));
  EXPECT_TRUE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 2u);
}

TEST_F(IndexedTest, SearchWhileAndContinue) {
  Add(*t_, 8, 0, "  ");
  Add(*t_, 8, 1, "A ");
  Add(*t_, 8, 2, "A ");
  Add(*t_, 9, 2, "A ");
  Add(*t_, 8, 2, "B ");
  // The keys in order are "  80  " (1), "  81A " (2), "  82A " (3), "  82B " (5) and "  92A " (4);
  // the seek lands on record 1.
  ASSERT_OK(t_->Seek("  8"));
  auto decl2 = [](const Table& t) { return t.GetNumber("DECLANUM") == 2; };
  auto fam8 = [](const Table& t) { return t.GetNumber("RENTANUM") == 8; };
  // The first condition picks the record and the second bounds the scan: moving forward from
  // record 1 while the family is 8, the first record with declarant 2 is record 3.
  ASSERT_OK(t_->Locate(decl2, fam8));
  EXPECT_TRUE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 3u);
  ASSERT_OK(t_->Continue());
  EXPECT_TRUE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 5u);
  // After record 5 the next record is 4 of family 9, where the bound fails: nothing is found and
  // the cursor stays there.
  ASSERT_OK(t_->Continue());
  EXPECT_FALSE(t_->Found());
  EXPECT_EQ(t_->RecNo(), 4u);  // where family 8 ended
}

TEST_F(IndexedTest, ManyKeysSplitAndStayOrdered) {
  // Enough appends and changes to split pages several levels deep.
  std::map<std::pair<std::string, uint32_t>, int> expect;
  for (int i = 0; i < 3000; ++i) {
    // 7919 mod 997 is nonzero and 997 is prime, so families spread over 1 to 997, and each still
    // fits STR(,3).
    int fam = (i * 7919) % 997 + 1;
    Add(*t_, fam, i % 9, i % 2 ? "A " : "B ");
  }
  // Moving every third record to family 1 makes a long run of equal keys and deletes keys all over
  // the tree.
  for (uint32_t r = 1; r <= 3000; r += 3) {
    ASSERT_OK(t_->GoTo(r));
    ASSERT_OK(t_->SetNumber("RENTANUM", 1));
  }
  ASSERT_OK(t_->Flush());
  for (int k = 1; k <= 2; ++k) {
    std::vector<IndexEntry> all;
    // Each index still holds exactly one entry per record, so no move lost or duplicated a key.
    Status s = t_->GetIndex(k)->Scan(&all);
    ASSERT_OK(s);
    EXPECT_EQ(all.size(), 3000u);
  }
  ASSERT_OK(t_->SetOrder(1));
  std::vector<uint32_t> order = Order(*t_);
  ASSERT_EQ(order.size(), 3000u);
  std::string last;
  for (uint32_t r : order) {
    ASSERT_OK(t_->GoTo(r));
    std::string k = t_->CurrentKey();
    // Keys never decrease along the active order.
    ASSERT_LE(last, k);
    last = k;
  }
  // Walking back visits the same records in reverse.
  std::vector<uint32_t> back;
  ASSERT_OK(t_->GoBottom());
  while (!t_->Bof()) {
    back.push_back(t_->RecNo());
    ASSERT_OK(t_->Skip(-1));
  }
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, order);
}

TEST_F(IndexedTest, MovingEveryKeyKeepsTheTreeValid) {
  for (int i = 0; i < 500; ++i) Add(*t_, i % 50 + 1, 1, "A ");
  for (uint32_t r = 1; r <= 500; ++r) {
    ASSERT_OK(t_->GoTo(r));
    // Every record gets family 900 + r % 7 and declarant 9, so no entry may keep its old key.
    ASSERT_OK(t_->SetNumber("RENTANUM", 900 + r % 7));
    ASSERT_OK(t_->SetNumber("DECLANUM", 9));
    ASSERT_OK(t_->Flush());
  }
  std::vector<IndexEntry> all;
  Status s = t_->GetIndex(1)->Scan(&all);
  ASSERT_OK(s);
  EXPECT_EQ(all.size(), 500u);
  // Character 3 of the key is the declarant digit, right after the three-character family.
  for (const auto& e : all) EXPECT_EQ(e.key[3], '9');
}

// Random appends, key changes and deletions over a few keys (long runs of
// equal keys across pages), checked against a plain ordered set.
TEST_F(IndexedTest, RandomChangesMatchAModel) {
  std::set<std::pair<std::string, uint32_t>> model;
  // Element 0 is a placeholder, so keys[r] lines up with record numbers that start at 1.
  std::vector<std::string> keys(1, "");
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so every run makes the same steps.
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 4000; ++step) {
    uint32_t count = static_cast<uint32_t>(keys.size()) - 1;
    int fam = static_cast<int>(rnd(4)) + 1;
    // Only four families give long runs of equal keys. The first 50 steps always append; after
    // that one step in three appends on average.
    if (count < 50 || rnd(3) == 0) {
      Add(*t_, fam, 1, "A ");
      keys.push_back(t_->CurrentKey());
      model.insert({keys.back(), t_->RecNo()});
    } else {
      // Picks an existing record, 1 to count.
      uint32_t r = rnd(count) + 1;
      ASSERT_OK(t_->GoTo(r));
      ASSERT_OK(t_->SetNumber("RENTANUM", fam));
      ASSERT_OK(t_->Flush());
      // The model keeps (key, record number) pairs, which is how the index orders equal keys.
      model.erase({keys[r], r});
      keys[r] = t_->CurrentKey();
      model.insert({keys[r], r});
    }
  }
  std::vector<IndexEntry> all;
  Status s = t_->GetIndex(1)->Scan(&all);
  ASSERT_OK(s);
  std::vector<std::pair<std::string, uint32_t>> got;
  for (const auto& e : all) got.push_back({e.key, e.recno});
  using Entries = std::vector<std::pair<std::string, uint32_t>>;
  // Scan returns entries in key order, then record-number order, the same order as the std::set.
  EXPECT_EQ(got, Entries(model.begin(), model.end()));
  std::vector<uint32_t> order = Order(*t_);
  ASSERT_EQ(order.size(), model.size());
  auto it = model.begin();
  for (uint32_t r : order) EXPECT_EQ(r, (it++)->second);
}

TEST_F(IndexedTest, NumericIndex) {
  std::unique_ptr<Table>& t = t_;
  ASSERT_OK(t->CreateIndex("d/NUM.NDX", "RENTANUM"));
  ASSERT_OK(t->SetOrder(3));
  // A numeric expression orders by value, so 7, 7, 30, 112 gives records 2, 4, 1, 3, with the
  // equal 7s in record order.
  for (int fam : {30, 7, 112, 7}) Add(*t, fam, 0, "  ");
  EXPECT_EQ(Order(*t), (std::vector<uint32_t>{2, 4, 1, 3}));
  // Seek on a numeric index takes a number, not key text.
  ASSERT_OK(t->Seek(112.0));
  EXPECT_TRUE(t->Found());
  EXPECT_EQ(t->RecNo(), 3u);
}

// Indexes built together from one pass are the files built one by one,
// over enough records for several pages, with equal keys and a deleted
// record; a bad expression among them leaves none open.
TEST_F(TableTest, IndexesBuiltTogetherAreTheFilesBuiltOneByOne) {
  std::unique_ptr<Table> t = OpenT();
  // Families 0 to 250, declarants 0 to 2 and elements 0 to 4, so there are many equal keys; the
  // third index is then unique on family and section.
  for (int i = 0; i < 700; ++i) Add(*t, (i * 37) % 251, i % 3, i % 2 ? "A " : "B ", i % 5);
  ASSERT_OK(t->GoTo(9));
  ASSERT_OK(t->Delete());
  const std::vector<Table::IndexFile> files = {
      {"RENTA17.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"},
      {"NUM.NDX", "RENTANUM"},
      {"UNICO.NDX", "STR(RENTANUM,3)+APARTADO", true}};
  for (const Table::IndexFile& f : files)
    ASSERT_OK(t->CreateIndex("d/1" + f.path, f.expression, f.unique));
  std::unique_ptr<Table> together = OpenT();
  std::vector<Table::IndexFile> at_once = files;
  for (Table::IndexFile& f : at_once) f.path = "d/2" + f.path;
  // Builds all three from one pass over the records and leaves order 1 active.
  ASSERT_OK(together->CreateIndexes(at_once));
  EXPECT_EQ(together->IndexCount(), 3);
  EXPECT_EQ(together->Order(), 1);
  for (const Table::IndexFile& f : files) {
    ASSERT_NE(env_.Contents("d/1" + f.path), nullptr) << f.path;
    ASSERT_NE(env_.Contents("d/2" + f.path), nullptr) << f.path;
    // The index files must be byte for byte the same as those built by CreateIndex one at a time.
    EXPECT_EQ(*env_.Contents("d/2" + f.path), *env_.Contents("d/1" + f.path)) << f.path;
  }
  std::unique_ptr<Table> bad = OpenT();
  // NOHAY is not a field of the table. The failure leaves no index open, not even the valid first
  // one.
  EXPECT_FALSE(bad->CreateIndexes({{"d/3A.NDX", "RENTANUM"}, {"d/3B.NDX", "NOHAY+1"}}).ok());
  EXPECT_EQ(bad->IndexCount(), 0);
}

TEST_F(IndexedTest, SecondStationSeesAppendsAndKeyChangesAtOnce) {
  std::unique_ptr<Table> other = OpenT();
  ASSERT_OK(other->OpenIndex("d/RENTA17.NDX"));
  // The empty result first, so that a later hit cannot come from an untouched cache.
  ASSERT_OK(other->Seek("  1"));  // fills its caches
  EXPECT_FALSE(other->Found());
  Add(*t_, 1, 1, "A ");
  ASSERT_OK(other->Seek("  1"));
  EXPECT_TRUE(other->Found());
  // t_ is still on the record Add just appended.
  ASSERT_OK(t_->SetNumber("RENTANUM", 2));
  ASSERT_OK(t_->Flush());
  ASSERT_OK(other->Seek("  1"));
  EXPECT_FALSE(other->Found());
  ASSERT_OK(other->Seek("  2"));
  EXPECT_TRUE(other->Found());
  EXPECT_EQ(other->GetNumber("RENTANUM"), 2);
}

TEST_F(IndexedTest, ARebuildByAnotherStationIsSeenAtOnce) {
  Add(*t_, 1, 1, "A ");
  ASSERT_OK(t_->Close());
  std::unique_ptr<Table> reader = OpenT();
  ASSERT_OK(reader->OpenIndex("d/RENTA17.NDX"));
  ASSERT_OK(reader->Seek("  1"));
  ASSERT_TRUE(reader->Found());
  // Another station changes the record without the index open, then
  // rebuilds it: same shape, other contents.
  std::unique_ptr<Table> writer = OpenT();
  ASSERT_OK(writer->GoTo(1));
  ASSERT_OK(writer->SetNumber("RENTANUM", 2));
  ASSERT_OK(writer->CreateIndex("d/RENTA17.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"));
  // reader still has the index open from before the rebuild, yet its next seek sees the new
  // contents.
  ASSERT_OK(reader->Seek("  1"));
  EXPECT_FALSE(reader->Found());
  ASSERT_OK(reader->Seek("  2"));
  EXPECT_TRUE(reader->Found());
}

TEST_F(IndexedTest, ReindexAndZap) {
  // Families 40 down to 1, so after Reindex the smallest key, family 1, is record 40.
  for (int i = 0; i < 40; ++i) Add(*t_, 40 - i, 1, "A ");
  ASSERT_OK(t_->Reindex());
  EXPECT_EQ(Order(*t_).front(), 40u);
  std::unique_ptr<Table> other = OpenT();
  // Zap needs the only open of the table; while another Table is open it is refused as locked.
  EXPECT_TRUE(t_->Zap().IsLocked());  // another station has it open
  other.reset();
  ASSERT_OK(t_->Zap());
  uint32_t n = 99;
  ASSERT_OK(t_->RecordCount(&n));
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(Order(*t_).empty());
  // After Zap, record numbers start again at 1.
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
  ASSERT_OK(b->GoTo(2));
  // a holds record 2 from its append, so b cannot lock it.
  EXPECT_TRUE(b->LockRecord().IsLocked());
  ASSERT_OK(b->GoTo(1));
  EXPECT_OK(b->LockRecord());
  ASSERT_OK(a->GoTo(1));
  EXPECT_TRUE(a->LockRecord().IsLocked());
  ASSERT_OK(b->UnlockAll());
  // Once b lets go of record 1, a can take it.
  EXPECT_OK(a->LockRecord());
  EXPECT_FALSE(a->HoldsLock(2));  // taking one released the other
  // Exclusive open refused while others have the table open.
  std::unique_ptr<Table> x;
  TableOptions ex;
  ex.exclusive = true;
  // An exclusive open is refused while a and b are open; once it succeeds, a shared open is
  // refused in turn.
  EXPECT_TRUE(Table::Open(&env_, "d/RENTA17.DBF", ex, &x).IsLocked());
  a.reset();
  b.reset();
  ASSERT_OK(Table::Open(&env_, "d/RENTA17.DBF", ex, &x));
  std::unique_ptr<Table> y;
  EXPECT_TRUE(Table::Open(&env_, "d/RENTA17.DBF", {}, &y).IsLocked());
}

// A held lock (an office semaphore) survives every other lock operation of
// its station on the table, and goes only when released by number.
TEST_F(TableTest, HeldLockSurvivesTheStationsOtherLocks) {
  auto a = OpenT();
  auto b = OpenT();
  Add(*a, 1, 1, "A ");
  Add(*a, 2, 1, "A ");
  Add(*a, 3, 1, "A ");
  ASSERT_OK(a->GoTo(3));
  // HoldRecord takes a lock that ordinary locks, appends and UnlockAll leave in place.
  ASSERT_OK(a->HoldRecord());
  ASSERT_OK(a->GoTo(1));
  ASSERT_OK(a->HoldRecord());  // a second held lock keeps the first
  ASSERT_OK(a->GoTo(2));
  ASSERT_OK(a->LockRecord());  // an ordinary lock releases only ordinary ones
  Add(*a, 4, 1, "A ");         // so does an append
  ASSERT_OK(a->GoTo(3));
  // Record 3 is held, not ordinarily locked, so neither this call nor UnlockAll on the next line
  // frees it.
  ASSERT_OK(a->UnlockRecord());
  ASSERT_OK(a->UnlockAll());
  EXPECT_TRUE(a->HoldsLock(1));
  EXPECT_TRUE(a->HoldsLock(3));
  EXPECT_FALSE(a->HoldsLock(2));
  for (uint32_t r : {1u, 3u}) {
    ASSERT_OK(b->GoTo(r));
    EXPECT_TRUE(b->LockRecord().IsLocked()) << r;
  }
  // A held lock goes only through ReleaseRecord with its number.
  ASSERT_OK(a->ReleaseRecord(3));
  ASSERT_OK(b->GoTo(3));
  EXPECT_OK(b->LockRecord());
  ASSERT_OK(b->GoTo(1));
  // b is on record 1, which a still holds.
  EXPECT_TRUE(b->HoldRecord().IsLocked());
  a.reset();  // closing gives back what was held
  // b is still on record 1, which a held until its Table was closed.
  EXPECT_TRUE(HOLDLOCK(*b, 0));
}

// Held under lock, the record is read afresh: what the previous holder wrote
// is what the holder changes.
TEST_F(TableTest, HoldRecordReadsWhatThePreviousHolderWrote) {
  auto a = OpenT();
  auto b = OpenT();
  Add(*a, 1, 1, "A ");
  // b moves to the record before a writes, so the test can show that HoldRecord reads the record
  // again.
  ASSERT_OK(b->GoTo(1));
  ASSERT_OK(a->GoTo(1));
  ASSERT_OK(a->HoldRecord());
  ASSERT_OK(a->SetString("TEXTO", "escrito por a"));
  ASSERT_OK(a->ReleaseRecord(1));
  ASSERT_OK(b->HoldRecord());
  EXPECT_EQ(libratex::Trim(b->GetString("TEXTO")), "escrito por a");
}

TEST_F(TableTest, ReclockGivesUpAfterItsTimeAndCountsKeys) {
  auto a = OpenT();
  auto b = OpenT();
  Add(*a, 1, 1, "A ");
  ASSERT_OK(b->GoTo(1));
  int polls = 0;
  // Each poll asks for a 500 ms wait and reports a key; nothing really waits.
  auto poll = [&](int ms) {
    EXPECT_EQ(ms, 500);
    ++polls;
    return true;  // a key each time: no real waiting
  };
  // With time 2 and a key reported on each poll, RECLOCK polls four times and then fails.
  EXPECT_FALSE(RECLOCK(*b, 2, poll));
  EXPECT_EQ(polls, 4);
  polls = 0;
  auto release_on_third = [&](int) {
    if (++polls == 3) {
      EXPECT_OK(a->UnlockAll());
    }
    return false;
  };
  // With time 0 and no key reported, RECLOCK keeps polling; the third poll frees the record and
  // the lock is taken.
  EXPECT_TRUE(RECLOCK(*b, 0, release_on_third));
  EXPECT_EQ(polls, 3);
}

TEST_F(TableTest, AddrecRetriesWhileAnotherStationAppends) {
  auto t = OpenT();
  // Another station in the middle of an append holds the append region.
  std::unique_ptr<File> other;
  ASSERT_OK(env_.OpenFile("d/RENTA17.DBF", OpenMode::kReadWrite, &other));
  // Locks the same byte range that the table's append uses, as a second station would in the
  // middle of an append.
  ASSERT_OK(other->TryLock(0x40000002, 1, LockMode::kExclusive));
  EXPECT_TRUE(t->AppendBlank().IsLocked());
  int polls = 0;
  // With 1 and a key reported on each poll, ADDREC gives up after two polls.
  EXPECT_FALSE(ADDREC(*t, 1, [&](int) { return ++polls > 0; }));
  EXPECT_EQ(polls, 2);
  polls = 0;
  auto release_on_second = [&](int) {
    if (++polls == 2) {
      EXPECT_OK(other->Unlock(0x40000002, 1));
    }
    return false;
  };
  // With 0, ADDREC retries until the second poll frees the range. It then appends record 1 and
  // leaves it locked.
  ASSERT_TRUE(ADDREC(*t, 0, release_on_second));
  EXPECT_EQ(t->RecNo(), 1u);
  EXPECT_TRUE(t->HoldsLock(1));
}

TEST_F(TableTest, AnotherStationsAppendsAreSeenInRecordOrder) {
  auto a = OpenT();
  auto b = OpenT();
  Add(*a, 1, 1, "A ");
  // b sees each of a's appends without reopening: GoTop finds record 1, Skip reaches a record
  // appended later, and GoBottom finds record 4.
  ASSERT_OK(b->GoTop());
  EXPECT_EQ(b->RecNo(), 1u);
  Add(*a, 2, 1, "A ");
  ASSERT_OK(b->Skip(1));
  EXPECT_EQ(b->RecNo(), 2u);
  Add(*a, 3, 1, "A ");
  ASSERT_OK(b->GoTo(3));
  Add(*a, 4, 1, "A ");
  ASSERT_OK(b->GoBottom());
  EXPECT_EQ(b->RecNo(), 4u);
  // Past the last record b is at Eof, on record number count + 1.
  ASSERT_OK(b->Skip(1));
  EXPECT_TRUE(b->Eof());
  EXPECT_EQ(b->RecNo(), 5u);
}

TEST_F(TableTest, ConsistentReadRefusesWritesAndKeepsItsLock) {
  auto t = OpenT();
  Add(*t, 1, 1, "A ");
  ASSERT_OK(t->UnlockAll());
  std::unique_ptr<File> other;
  ASSERT_OK(env_.OpenFile("d/RENTA17.DBF", OpenMode::kReadWrite, &other));
  Status s = t->ReadConsistent([&]() -> Status {
    LIBRATEX_RETURN_IF_ERROR(t->GoTop());
    LIBRATEX_RETURN_IF_ERROR(t->Skip(1));  // inner reads leave the lock held
    EXPECT_TRUE(other->TryLock(0x40000001, 1, LockMode::kExclusive).IsLocked());
    EXPECT_TRUE(t->AppendBlank().code() == StatusCode::kInvalidArgument);
    return Status::OK();
  });
  EXPECT_OK(s);
  EXPECT_OK(other->TryLock(0x40000001, 1, LockMode::kExclusive));
}

TEST_F(TableTest, AppendFromByFieldNameAndSdf) {
  auto t = OpenT();
  // The TEXTO and VALOR1 values on the next lines go to this record, because Add leaves the cursor
  // on it.
  Add(*t, 5, 1, "C1");
  ASSERT_OK(t->SetString("TEXTO", "texto"));
  ASSERT_OK(t->SetNumber("VALOR1", 12.5));
  Add(*t, 6, 2, "A ");
  ASSERT_OK(t->Delete());
  ASSERT_OK(t->Close());
  std::vector<FieldDef> f = {{"VALOR1", FieldType::kNumeric, 15, 3},
                             {"NUEVO", FieldType::kCharacter, 4, 0},
                             {"RENTANUM", FieldType::kNumeric, 3, 0},
                             {"TEXTO", FieldType::kCharacter, 70, 0}};
  // Two of the new table's fields have the source's names, but VALOR1 has another width and
  // decimals. NUEVO is not in the source, and RENTANUM is placed elsewhere.
  ASSERT_OK(Table::Create(&env_, "d/NEW.DBF", f));
  std::unique_ptr<Table> n;
  ASSERT_OK(Table::Open(&env_, "d/NEW.DBF", {}, &n));
  // Copies by field name, so each value lands in its own field whatever the field's position.
  ASSERT_OK(n->AppendFrom("d/RENTA17.DBF"));
  uint32_t count;
  ASSERT_OK(n->RecordCount(&count));
  EXPECT_EQ(count, 1u);  // the deleted record stays behind
  ASSERT_OK(n->GoTo(1));
  // 12.5 is written again at 3 decimals in width 15.
  EXPECT_EQ(n->GetString("VALOR1"), "         12.500");
  // NUEVO has no source field and stays blank.
  EXPECT_EQ(n->GetString("NUEVO"), "    ");
  EXPECT_EQ(n->GetString("TEXTO").substr(0, 6), "texto ");
  ASSERT_OK(n->CopyToSdf("d/OUT.TXT"));
  // Writing the table to SDF text and reading it back adds a second record equal to the first.
  ASSERT_OK(n->AppendFromSdf("d/OUT.TXT"));
  ASSERT_OK(n->RecordCount(&count));
  EXPECT_EQ(count, 2u);
  ASSERT_OK(n->GoTo(2));
  EXPECT_EQ(n->GetString("VALOR1"), "         12.500");
  EXPECT_EQ(n->GetString("RENTANUM"), "  5");

  // A value that does not fit stops the append before anything is written.
  std::vector<FieldDef> narrow = {{"VALOR1", FieldType::kNumeric, 1, 0}};
  ASSERT_OK(Table::Create(&env_, "d/NARROW.DBF", narrow));
  std::unique_ptr<Table> w;
  ASSERT_OK(Table::Open(&env_, "d/NARROW.DBF", {}, &w));
  // 12.5 at 0 decimals needs two characters against a width of 1. The status names the field and
  // source record 1, and no record is written.
  Status s = w->AppendFrom("d/NEW.DBF");
  EXPECT_TRUE(s.IsOverflow()) << s.ToString();
  EXPECT_EQ(s.field(), "VALOR1");
  EXPECT_EQ(s.record(), 1u);
  ASSERT_OK(w->RecordCount(&count));
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace libratex::store
