/*
 * Tests Office over an in-memory Env. SetUp writes an empty office, opens it once so every index
 * file gets built, adds one RENTA17 element (family 12, declarant 1, section "A ") and closes it
 * again. Each test then reopens that directory and checks one of these: which table sits in which
 * slot and alias; the rebuilding of an index that is missing, keyed on another expression or
 * damaged; the naming of a missing table; and lending slot 4 and taking it back.
 */
#include "store/office.h"

#include <gtest/gtest.h>

#include <string>

#include "store/ndx.h"
#include "store/prepare.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

// A relative directory inside the MemEnv, so every path below is built as kDir + "/" + file.
const std::string kDir = "office";

class OfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(env_.CreateDir(kDir));
    ASSERT_OK(CreateEmptyOffice(&env_, kDir));
    Office first;  // creates every index
    ASSERT_OK(first.Open(&env_, kDir));
    // This single element is what later tests seek as " 121A " after an index was rebuilt. It
    // shows that the rebuilt file was filled from the table rather than left as an empty tree.
    ASSERT_OK(AddElement(first.RENTA17(), 12, 1, "A ", "EMPRESA"));
    ASSERT_OK(first.Close());
  }

  // Appends one blank record and fills the fields the RENTA17 layout needs. Flush writes it out
  // before UnlockAll gives back what this station holds on the table.
  static Status AddElement(Table& t, int family, int declarant, const char* section,
                           const char* text) {
    LIBRATEX_RETURN_IF_ERROR(t.AppendBlank());
    LIBRATEX_RETURN_IF_ERROR(t.SetNumber("RENTANUM", family));
    LIBRATEX_RETURN_IF_ERROR(t.SetNumber("DECLANUM", declarant));
    LIBRATEX_RETURN_IF_ERROR(t.SetString("APARTADO", section));
    LIBRATEX_RETURN_IF_ERROR(t.SetNumber("ELEMENTO", 1));
    LIBRATEX_RETURN_IF_ERROR(t.SetString("TEXTO", text));
    LIBRATEX_RETURN_IF_ERROR(t.Flush());
    return t.UnlockAll();
  }

  MemEnv env_;
};

TEST_F(OfficeTest, SlotsHoldTheirTablesWithTheirIndexes) {
  Office office;
  ASSERT_OK(office.Open(&env_, kDir));
  EXPECT_EQ(office.ByAlias("texto"), office.InSlot(2));
  EXPECT_EQ(office.ByAlias("RENTEXTO"), office.InSlot(2));
  EXPECT_EQ(office.ByAlias("RENTA17"), office.InSlot(3));
  EXPECT_EQ(office.ByAlias("RENTABLA"), office.InSlot(4));
  EXPECT_EQ(office.ByAlias("LISTA17"), office.InSlot(5));
  EXPECT_EQ(office.InSlot(6), nullptr);
  EXPECT_EQ(office.TEXTO().IndexCount(), 1);
  EXPECT_EQ(office.RENTA17().IndexCount(), 3);
  EXPECT_EQ(office.RENTABLA().IndexCount(), 0);
  EXPECT_EQ(office.LISTA17().IndexCount(), 1);
}

// Whichever of the three is missing, all three end up open in their order
// and the elements' order stays the active one.
TEST_F(OfficeTest, MissingDeclarationIndexIsRebuiltAndFirstStaysActive) {
  // The passes share one fixture, so each pass deletes its file from the state the previous pass
  // rebuilt. A rebuild must therefore also work beside index files that a rebuild has just
  // written.
  for (const char* missing : {"RENTA17.NDX", "IMPRE17.NDX", "PATRI17.NDX"}) {
    SCOPED_TRACE(missing);
    ASSERT_OK(env_.DeleteFile(kDir + "/" + missing));
    Office office;
    Messages messages;
    // PrepareAndOpen gets RENTEXTO exclusively here, because no other station is open. It builds
    // the missing index in that window before the shared Office::Open.
    ASSERT_OK(PrepareAndOpen(&env_, kDir, office, messages));
    EXPECT_TRUE(env_.FileExists(kDir + "/" + missing));
    Table& renta = office.RENTA17();
    ASSERT_EQ(renta.IndexCount(), 3);
    EXPECT_EQ(renta.Order(), 1);
    EXPECT_EQ(renta.GetIndex(1)->Path(), kDir + "/RENTA17.NDX");
    EXPECT_EQ(renta.GetIndex(2)->Path(), kDir + "/IMPRE17.NDX");
    EXPECT_EQ(renta.GetIndex(3)->Path(), kDir + "/PATRI17.NDX");
    ASSERT_OK(renta.Seek(" 121A "));
    EXPECT_TRUE(renta.Found());
  }
}

TEST_F(OfficeTest, IndexKeyedOnAnotherExpressionIsRebuilt) {
  {
    std::unique_ptr<Table> t;
    ASSERT_OK(Table::Open(&env_, kDir + "/LISTA17.DBF", TableOptions{}, &t));
    // The block scope closes this table before the Office opens the same files. The office must
    // see the DECLANOM key and rebuild on the layout's expression, which the check below expects
    // to contain RENTANUM.
    ASSERT_OK(t->CreateIndex(kDir + "/LISTA17.NDX", "DECLANOM"));
  }
  Office office;
  ASSERT_OK(office.Open(&env_, kDir));
  EXPECT_NE(office.LISTA17().GetIndex(1)->Expr().text().find("RENTANUM"), std::string::npos);
}

// An index holds nothing of its own: a damaged one is rebuilt from its table.
TEST_F(OfficeTest, DamagedIndexIsRebuilt) {
  *env_.Contents(kDir + "/RENTA17.NDX") = std::string(512, 'x');
  Office office;
  ASSERT_OK(office.Open(&env_, kDir));
  // The 512 bytes of 'x' are not a valid header. OpenOrCreateIndexes takes the resulting error as
  // damage and rebuilds the file instead of failing the open.
  ASSERT_OK(office.RENTA17().Seek(" 121A "));
  EXPECT_TRUE(office.RENTA17().Found());
}

TEST_F(OfficeTest, MissingTableIsReportedByName) {
  ASSERT_OK(env_.DeleteFile(kDir + "/RENTABLA.DBF"));
  Office office;
  Status st = office.Open(&env_, kDir);
  // OpenSlot adds the file name to Table::Open's NotFound. OpenAs then closes the slots it had
  // already opened, so IsOpen is false.
  EXPECT_TRUE(st.IsNotFound());
  EXPECT_NE(st.file().find("RENTABLA.DBF"), std::string::npos);
  EXPECT_FALSE(office.IsOpen());
}

TEST_F(OfficeTest, SlotFourCanBeLentAndTakenBack) {
  Office office;
  ASSERT_OK(office.Open(&env_, kDir));
  // CloseSlot leaves only slot 4 empty, and ReopenSlot opens it again through OpenSlot with the
  // stored env and dir.
  ASSERT_OK(office.CloseSlot(kSlotRentabla));
  EXPECT_EQ(office.InSlot(kSlotRentabla), nullptr);
  ASSERT_OK(office.ReopenSlot(kSlotRentabla));
  EXPECT_TRUE(office.IsOpen());
}

}  // namespace
}  // namespace libratex::store
