// Cross-reads of our files by independent readers: Python's dbfread for
// tables, Perl's XBase::Index for indexes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "store/ndx.h"
#include "store/table.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

// Runs cmd through the shell and returns everything it writes, read in 4096-byte chunks until end
// of file. The commands below add 2>&1 so that a reader's error messages land in the result and
// show up in a failed comparison. If the pipe cannot be opened, the text "popen failed" comes back
// instead, which no expectation matches.
std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

class InteropTest : public ::testing::Test {
 protected:
  // Each test gets its own directory from mkdtemp and a table, opened into t_, whose columns cover
  // numeric with and without decimals, character, date and logical fields.
  void SetUp() override {
    char tmpl[] = "/tmp/libratex_interop_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    std::vector<FieldDef> f = {
        {"RENTANUM", FieldType::kNumeric, 3, 0},   {"DECLANUM", FieldType::kNumeric, 1, 0},
        {"APARTADO", FieldType::kCharacter, 2, 0}, {"DECLANOM", FieldType::kCharacter, 20, 0},
        {"VALOR", FieldType::kNumeric, 12, 2},     {"NACIDO", FieldType::kDate, 8, 0},
        {"CASADO", FieldType::kLogical, 1, 0}};
    ASSERT_OK(Table::Create(Env::Default(), dir_ + "/T.DBF", f));
    ASSERT_OK(Table::Open(Env::Default(), dir_ + "/T.DBF", {}, &t_));
  }
  // The table object is destroyed before its directory is removed.
  void TearDown() override {
    t_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::unique_ptr<Table> t_;
};

TEST_F(InteropTest, DbfreadReadsEveryFieldType) {
  ASSERT_OK(t_->AppendBlank());
  ASSERT_OK(t_->SetNumber("RENTANUM", 12));
  ASSERT_OK(t_->SetString("DECLANOM",
                          "PE\xA5"
                          "A PEREZ"));  // CP850 "Ñ"
  ASSERT_OK(t_->SetNumber("VALOR", -1500.255));
  ASSERT_OK(t_->SetString("NACIDO", "19700228"));
  ASSERT_OK(t_->SetLogical("CASADO", true));
  ASSERT_OK(t_->AppendBlank());
  ASSERT_OK(t_->SetNumber("RENTANUM", 13));
  ASSERT_OK(t_->Delete());
  // Closing writes everything out before the external reader opens the file. VALOR has two
  // decimals, so -1500.255 is expected back as -1500.26. The second record is deleted, so dbfread
  // lists only the first and counts one deleted record.
  ASSERT_OK(t_->Close());
  std::string out = RunCommand(
      "/usr/bin/python3 -c 'import dbfread,sys\n"
      "t=dbfread.DBF(sys.argv[1],encoding=\"cp850\")\n"
      "for r in t: "
      "print(r[\"RENTANUM\"],r[\"DECLANOM\"],r[\"VALOR\"],r[\"NACIDO\"],r[\"CASADO\"])\n"
      "print(len(t.deleted))' " +
      dir_ + "/T.DBF 2>&1");
  EXPECT_EQ(out,
            "12 PE\xC3\x91"
            "A PEREZ -1500.26 1970-02-28 True\n1\n");
}

TEST_F(InteropTest, ReadsATableWrittenByXBase) {
  std::string out = RunCommand(
      "perl -MXBase -e '$t = XBase->create(name => $ARGV[0], field_names => [qw(NOMBRE IMPORTE "
      "FECHA SINO)],"
      " field_types => [qw(C N D L)], field_lengths => [10, 10, 8, 1], field_decimals => [0, 2, 0, "
      "0])"
      " or die XBase->errstr; $t->set_record(0, \"PEREZ\", 12.5, \"20171231\", 1);"
      " $t->set_record(1, \"BORRADO\", -3, \"\", 0); $t->delete_record(1); $t->close' " +
      dir_ + "/P 2>&1");
  // Empty output means the Perl script ran without error. The table it created is then opened as
  // P.dbf.
  ASSERT_EQ(out, "");
  std::unique_ptr<Table> p;
  Status s = Table::Open(Env::Default(), dir_ + "/P.dbf", {}, &p);
  ASSERT_OK(s);
  ASSERT_EQ(p->FieldCount(), 4);
  // Field numbers count from 1: only IMPORTE, the second column, was created with two decimals.
  EXPECT_EQ(p->Field(2).decimals, 2);
  ASSERT_OK(p->GoTop());
  EXPECT_EQ(p->GetString("NOMBRE"), "PEREZ     ");
  EXPECT_DOUBLE_EQ(p->GetNumber("IMPORTE"), 12.5);
  EXPECT_EQ(p->GetString("FECHA"), "20171231");
  EXPECT_TRUE(p->GetLogical("SINO"));
  // Deleted records are hidden after Open, so skipping past the only visible record reaches the
  // end. With hiding turned off, record 2 can be visited and read.
  ASSERT_OK(p->Skip(1));
  EXPECT_TRUE(p->Eof());  // the second record is deleted
  p->SetDeletedHidden(false);
  ASSERT_OK(p->GoTo(2));
  EXPECT_TRUE(p->Deleted());
  EXPECT_DOUBLE_EQ(p->GetNumber("IMPORTE"), -3);
}

TEST_F(InteropTest, XBaseIndexReadsCharacterAndNumericIndexes) {
  // Enough keys for a three-level tree, with duplicates.
  ASSERT_OK(t_->CreateIndex(dir_ + "/T.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO"));
  ASSERT_OK(t_->CreateIndex(dir_ + "/N.NDX", "RENTANUM"));
  // RENTANUM is (i*37)%400+1, giving values 1 to 400, so each value appears three or four times
  // across 1500 records; i=0 gives 1 and i=1 gives 38. The character key is 3 + 1 + 2 = 6 bytes.
  for (int i = 0; i < 1500; ++i) {
    ASSERT_OK(t_->AppendBlank());
    ASSERT_OK(t_->SetNumber("RENTANUM", (i * 37) % 400 + 1));
    ASSERT_OK(t_->SetNumber("DECLANUM", i % 3));
    ASSERT_OK(t_->SetString("APARTADO", i % 2 ? "A " : "C1"));
  }
  ASSERT_OK(t_->Flush());
  // The index as we walk it.
  auto ours = [&](int order) {
    std::string s;
    EXPECT_OK(t_->SetOrder(order));
    EXPECT_OK(t_->GoTop());
    while (!t_->Eof()) {
      s += t_->CurrentKey() + "|" + std::to_string(t_->RecNo()) + "\n";
      EXPECT_OK(t_->Skip(1));
    }
    return s;
  };
  std::string want_char = ours(1), want_num = ours(2);
  const char* perl =
      "perl -MXBase::Index -e '$i = XBase::Index->new($ARGV[0]) or die XBase::Index->errstr;"
      " $i->prepare_select; while (my ($k, $v) = $i->fetch) { print \"$k|$v\\n\" }' ";
  EXPECT_EQ(RunCommand(perl + dir_ + "/T.NDX 2>&1"), want_char);
  EXPECT_EQ(RunCommand(perl + dir_ + "/N.NDX 2>&1"), want_num);
  // After moving most keys (leaves emptied and unlinked, branches collapsed)
  // the other reader still sees our order.
  for (uint32_t r = 1; r <= 1500; ++r) {
    if (r % 3 == 0) continue;
    ASSERT_OK(t_->GoTo(r));
    ASSERT_OK(t_->SetNumber("RENTANUM", 900 + r % 5));
  }
  ASSERT_OK(t_->Flush());
  want_char = ours(1);
  want_num = ours(2);
  EXPECT_EQ(RunCommand(perl + dir_ + "/T.NDX 2>&1"), want_char);
  EXPECT_EQ(RunCommand(perl + dir_ + "/N.NDX 2>&1"), want_num);
  // Built in one pass by a rebuild, the same.
  ASSERT_OK(t_->Reindex());
  EXPECT_EQ(RunCommand(perl + dir_ + "/T.NDX 2>&1"), want_char);
  EXPECT_EQ(RunCommand(perl + dir_ + "/N.NDX 2>&1"), want_num);
}

}  // namespace
}  // namespace libratex::store
