// Cross-reads of our files by independent readers: Python's dbfread for
// tables, Perl's XBase::Index for indexes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "store/ndx.h"
#include "store/table.h"

namespace libratex::store {
namespace {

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
  void SetUp() override {
    char tmpl[] = "/tmp/libratex_interop_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    std::vector<FieldDef> f = {
        {"RENTANUM", FieldType::kNumeric, 3, 0},   {"DECLANUM", FieldType::kNumeric, 1, 0},
        {"APARTADO", FieldType::kCharacter, 2, 0}, {"DECLANOM", FieldType::kCharacter, 20, 0},
        {"VALOR", FieldType::kNumeric, 12, 2},     {"NACIDO", FieldType::kDate, 8, 0},
        {"CASADO", FieldType::kLogical, 1, 0}};
    ASSERT_TRUE(Table::Create(Env::Default(), dir_ + "/T.DBF", f).ok());
    ASSERT_TRUE(Table::Open(Env::Default(), dir_ + "/T.DBF", {}, &t_).ok());
  }
  void TearDown() override {
    t_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::unique_ptr<Table> t_;
};

TEST_F(InteropTest, DbfreadReadsEveryFieldType) {
  ASSERT_TRUE(t_->AppendBlank().ok());
  ASSERT_TRUE(t_->SetNumber("RENTANUM", 12).ok());
  ASSERT_TRUE(t_->SetString("DECLANOM",
                            "PE\xA5"
                            "A PEREZ")
                  .ok());  // CP850 "Ñ"
  ASSERT_TRUE(t_->SetNumber("VALOR", -1500.255).ok());
  ASSERT_TRUE(t_->SetString("NACIDO", "19700228").ok());
  ASSERT_TRUE(t_->SetLogical("CASADO", true).ok());
  ASSERT_TRUE(t_->AppendBlank().ok());
  ASSERT_TRUE(t_->SetNumber("RENTANUM", 13).ok());
  ASSERT_TRUE(t_->Delete().ok());
  ASSERT_TRUE(t_->Close().ok());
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
  ASSERT_EQ(out, "");
  std::unique_ptr<Table> p;
  Status s = Table::Open(Env::Default(), dir_ + "/P.dbf", {}, &p);
  ASSERT_TRUE(s.ok()) << s.ToString();
  ASSERT_EQ(p->FieldCount(), 4);
  EXPECT_EQ(p->Field(2).decimals, 2);
  ASSERT_TRUE(p->GoTop().ok());
  EXPECT_EQ(p->GetString("NOMBRE"), "PEREZ     ");
  EXPECT_DOUBLE_EQ(p->GetNumber("IMPORTE"), 12.5);
  EXPECT_EQ(p->GetString("FECHA"), "20171231");
  EXPECT_TRUE(p->GetLogical("SINO"));
  ASSERT_TRUE(p->Skip(1).ok());
  EXPECT_TRUE(p->Eof());  // the second record is deleted
  p->SetDeletedHidden(false);
  ASSERT_TRUE(p->GoTo(2).ok());
  EXPECT_TRUE(p->Deleted());
  EXPECT_DOUBLE_EQ(p->GetNumber("IMPORTE"), -3);
}

TEST_F(InteropTest, XBaseIndexReadsCharacterAndNumericIndexes) {
  // Enough keys for a three-level tree, with duplicates.
  ASSERT_TRUE(t_->CreateIndex(dir_ + "/T.NDX", "str(RENTANUM,3)+str(DECLANUM,1)+APARTADO").ok());
  ASSERT_TRUE(t_->CreateIndex(dir_ + "/N.NDX", "RENTANUM").ok());
  for (int i = 0; i < 1500; ++i) {
    ASSERT_TRUE(t_->AppendBlank().ok());
    ASSERT_TRUE(t_->SetNumber("RENTANUM", (i * 37) % 400 + 1).ok());
    ASSERT_TRUE(t_->SetNumber("DECLANUM", i % 3).ok());
    ASSERT_TRUE(t_->SetString("APARTADO", i % 2 ? "A " : "C1").ok());
  }
  ASSERT_TRUE(t_->Flush().ok());
  // The index as we walk it.
  auto ours = [&](int order) {
    std::string s;
    EXPECT_TRUE(t_->SetOrder(order).ok());
    EXPECT_TRUE(t_->GoTop().ok());
    while (!t_->Eof()) {
      s += t_->CurrentKey() + "|" + std::to_string(t_->RecNo()) + "\n";
      EXPECT_TRUE(t_->Skip(1).ok());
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
    ASSERT_TRUE(t_->GoTo(r).ok());
    ASSERT_TRUE(t_->SetNumber("RENTANUM", 900 + r % 5).ok());
  }
  ASSERT_TRUE(t_->Flush().ok());
  want_char = ours(1);
  want_num = ours(2);
  EXPECT_EQ(RunCommand(perl + dir_ + "/T.NDX 2>&1"), want_char);
  EXPECT_EQ(RunCommand(perl + dir_ + "/N.NDX 2>&1"), want_num);
  // Built in one pass by a rebuild, the same.
  ASSERT_TRUE(t_->Reindex().ok());
  EXPECT_EQ(RunCommand(perl + dir_ + "/T.NDX 2>&1"), want_char);
  EXPECT_EQ(RunCommand(perl + dir_ + "/N.NDX 2>&1"), want_num);
}

}  // namespace
}  // namespace libratex::store
