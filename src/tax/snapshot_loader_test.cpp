/*
 * Tests LoadFamily against real tables from the OfficeTest fixture. The helpers append one LISTA17
 * or RENTA17 record each, flushing and unlocking it before returning. Each test then loads one
 * family and checks the snapshot. The cases are a full load followed by the base stage, a missing
 * family, filing children taken from the family record, and declarant records that have no family
 * record.
 */
#include "tax/snapshot_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "store/office.h"
#include "tax/base_stage.h"
#include "tax/office_fixture.h"

namespace libratex::tax {
namespace {

class LoaderTest : public testing::OfficeTest {
 protected:
  LoaderTest() : OfficeTest("/tmp/tax_loader_XXXXXX") {}

  // `children` holds HIJO1CLA, HIJO2CLA... of a family record in order.
  void AddPerson(int family, int d, const char* conyucla = " ", const char* dis = " ",
                 const std::string& children = "") {
    store::Table& t = office_.LISTA17();
    ASSERT_TRUE(store::ADDREC(t));
    ASSERT_TRUE(t.SetNumber("RENTANUM", family).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", d).ok());
    ASSERT_TRUE(t.SetString("CONYUCLA", conyucla).ok());
    ASSERT_TRUE(t.SetString("DECLADIS", dis).ok());
    // Character n of `children` sets HIJO(n+1)CLA, so "+-+" marks children 1 and 3 as filing and
    // child 2 as not.
    for (std::size_t n = 0; n < children.size(); ++n) {
      ASSERT_TRUE(
          t.SetString("HIJO" + std::to_string(n + 1) + "CLA", std::string(1, children[n])).ok());
    }
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }

  void AddElement(int family, int d, const char* section, int col, double value,
                  const std::string& text = "X") {
    store::Table& t = office_.RENTA17();
    ASSERT_TRUE(store::ADDREC(t));
    ASSERT_TRUE(t.SetNumber("RENTANUM", family).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", d).ok());
    ASSERT_TRUE(t.SetString("APARTADO", section).ok());
    ASSERT_TRUE(t.SetString("TEXTO", text).ok());
    // Field 10 + col is VALORcol, the same layout the loader reads.
    ASSERT_TRUE(t.SetNumber(10 + col, value).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }
};

TEST_F(LoaderTest, LoadsAFamilyAndComputesIt) {
  AddPerson(7, 0, "+");
  AddPerson(7, 1, " ", "3");
  AddPerson(7, 2);
  AddPerson(8, 0);
  AddPerson(8, 1);
  // Thirty 'E' characters followed by '%' put the type character at text position 31, which
  // TextAt(31) checks below.
  AddElement(7, 1, "A ", 4, 20000, std::string(30, 'E') + "%");
  AddElement(7, 0, "B ", 9, 1000.01);
  AddElement(8, 1, "B ", 9, 5);
  AddElement(7, 2, "C1", 8, 300);
  AddElement(7, 1, "  ", 1, 99);  // a wealth item

  FamilySnapshot f;
  ASSERT_TRUE(LoadFamily(office_.LISTA17(), office_.RENTA17(), 7, &f).ok());
  // CONYUCLA '+' on the family record gives "012". No HIJOnCLA is set, so no child digits follow.
  EXPECT_EQ(f.MMENUDECLA, "012");
  ASSERT_EQ(f.lista.size(), 3u);
  EXPECT_EQ(f.Declarant(1)->Char("DECLADIS"), '3');
  EXPECT_EQ(f.lista[0].At(1)->name, "RENTANUM");
  // Family 8's element is left out. Family 7's four elements sort by declarant, then section:
  // declarant 0's "B " comes first. Declarant 1's blank wealth item comes before its "A ", since '
  // ' sorts before 'A'. Declarant 2's "C1" comes last.
  ASSERT_EQ(f.elements.size(), 4u);
  EXPECT_EQ(f.elements[0].DECLANUM, 0);
  EXPECT_EQ(f.elements[1].APARTADO, "  ");
  EXPECT_EQ(f.elements[2].TextAt(31), '%');

  Liquidation liq;
  F_REDCALRE(f, "12", liq);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kWorkCash], 20000);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kRentalGross], 1000.02);
  EXPECT_DOUBLE_EQ(liq.A_LIQUI[kSavingsCapitalGross], 300);
  EXPECT_EQ(liq.MTRABAJOS, 0);
}

TEST_F(LoaderTest, MissingFamilyIsNotFound) {
  AddPerson(3, 0);
  FamilySnapshot f;
  // Family 4 has no LISTA17 record, so the load reports NotFound and leaves the snapshot empty.
  store::Status st = LoadFamily(office_.LISTA17(), office_.RENTA17(), 4, &f);
  EXPECT_TRUE(st.IsNotFound());
  EXPECT_TRUE(f.lista.empty());
  // Family 3 has only its family record and no RENTA17 records, and it still loads.
  EXPECT_TRUE(LoadFamily(office_.LISTA17(), office_.RENTA17(), 3, &f).ok());
  EXPECT_TRUE(f.elements.empty());
}

TEST_F(LoaderTest, FilingChildrenComeFromTheFamilyRecord) {
  AddPerson(5, 0, " ", " ", "+-+");
  AddPerson(5, 1);
  AddPerson(5, 3);
  AddPerson(5, 4);  // left behind by a child who no longer files

  FamilySnapshot f;
  ASSERT_TRUE(LoadFamily(office_.LISTA17(), office_.RENTA17(), 5, &f).ok());
  // HIJO1CLA and HIJO3CLA are '+', giving digits 3 and 5 after "1". Declarant 4 (child 2, marked
  // '-') is left out even though its record was loaded.
  EXPECT_EQ(f.MMENUDECLA, "135");
}

TEST_F(LoaderTest, DeclarantsWithoutTheirFamilyRecordAreNotAFamily) {
  AddPerson(6, 1);
  AddElement(6, 1, "A ", 4, 100);
  FamilySnapshot f;
  // Declarant 1 of family 6 is found, but with no DECLANUM 0 record the load is rejected and its
  // element is never read.
  EXPECT_TRUE(LoadFamily(office_.LISTA17(), office_.RENTA17(), 6, &f).IsNotFound());
  EXPECT_TRUE(f.lista.empty());
  EXPECT_TRUE(f.elements.empty());
}

}  // namespace
}  // namespace libratex::tax
