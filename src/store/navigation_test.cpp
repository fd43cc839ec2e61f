/*
 * Tests the navigation helpers on an in-memory office. The key builders are checked directly. Each
 * fixture test starts from a fresh MemEnv and office built in SetUp, which seeds LISTA17 with
 * declarant records. The test then adds RENTA17 elements and checks the record numbers the helpers
 * return.
 */
#include "store/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/office.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

const std::string kDir = "office";

// Families 12 and 7, their records added out of order the way an office
// creates them (a spouse added after another family was created).
class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(env_.CreateDir(kDir));
    ASSERT_OK(CreateEmptyOffice(&env_, kDir));
    ASSERT_OK(office_.Open(&env_, kDir));
    Person(12, 0, "PEREZ GIL LUIS");   // 1
    Person(12, 1, "PEREZ GIL LUIS");   // 2
    Person(7, 0, "GARCIA LOPEZ ANA");  // 3
    Person(7, 1, "GARCIA LOPEZ ANA");  // 4
    Person(12, 2, "SANZ MORA EVA");    // 5
    Person(120, 0, "OTRA FAMILIA");    // 6: its key starts like family 12's
  }

  // Appends and flushes one LISTA17 record, so record numbers follow call order. ASSERT_OK in this
  // void helper ends only the helper, not the calling test.
  void Person(int family, int declarant, const std::string& name) {
    Table& t = office_.LISTA17();
    ASSERT_OK(t.AppendBlank());
    ASSERT_OK(t.SetNumber("RENTANUM", family));
    ASSERT_OK(t.SetNumber("DECLANUM", declarant));
    ASSERT_OK(t.SetString("DECLANOM", name));
    ASSERT_OK(t.Flush());
  }

  // Uses EXPECT_OK rather than ASSERT_OK because ASSERT_OK cannot sit in a function that returns a
  // value. The result is the appended record's number.
  uint32_t Element(int family, int declarant, const std::string& section, int number,
                   const std::string& text) {
    Table& t = office_.RENTA17();
    EXPECT_OK(t.AppendBlank());
    EXPECT_OK(t.SetNumber("RENTANUM", family));
    EXPECT_OK(t.SetNumber("DECLANUM", declarant));
    EXPECT_OK(t.SetString("APARTADO", section));
    EXPECT_OK(t.SetNumber("ELEMENTO", number));
    EXPECT_OK(t.SetString("TEXTO", text));
    EXPECT_OK(t.Flush());
    return t.RecNo();
  }

  MemEnv env_;
  Office office_;
};

// Worked case: SectionKey(12, 1, "A") joins FamilyKey(12) " 12", declarant "1" and the section
// padded to two characters "A ", giving " 121A ". SectionScope drops the trailing blank.
TEST(NavigationKeys, FamilyAndSectionKeysAreRightAligned) {
  EXPECT_EQ(FamilyKey(7), "  7");
  EXPECT_EQ(FamilyKey(998), "998");
  EXPECT_EQ(SectionKey(12, 1, "A "), " 121A ");
  EXPECT_EQ(SectionKey(12, 1, "A"), " 121A ");
  EXPECT_EQ(SectionKey(7, 0, "C1"), "  70C1");
  EXPECT_EQ(SectionScope(12, 1, "A "), " 121A");
}

TEST_F(NavigationTest, FamilyRecordComesFirstThenItsDeclarants) {
  std::vector<uint32_t> recnos;
  ASSERT_OK(FamilyRecords(office_.LISTA17(), 12, &recnos));
  // Family 12's records come back in record order, 1, 2, 5, even though record 5 was added after
  // family 7's.
  EXPECT_EQ(recnos, (std::vector<uint32_t>{1, 2, 5}));
  ASSERT_OK(FamilyRecords(office_.LISTA17(), 7, &recnos));
  EXPECT_EQ(recnos, (std::vector<uint32_t>{3, 4}));
  // A family with no records yields an empty list, not an error.
  ASSERT_OK(FamilyRecords(office_.LISTA17(), 8, &recnos));
  EXPECT_TRUE(recnos.empty());
}

TEST_F(NavigationTest, DeclarantIsFoundWithinItsFamilyOnly) {
  Table& lista = office_.LISTA17();
  bool found = false;
  ASSERT_OK(SeekDeclarant(lista, 12, 2, &found));
  ASSERT_TRUE(found);
  EXPECT_EQ(lista.RecNo(), 5u);
  ASSERT_OK(SeekDeclarant(lista, 12, 0, &found));
  ASSERT_TRUE(found);
  EXPECT_EQ(lista.RecNo(), 1u);
  ASSERT_OK(SeekDeclarant(lista, 7, 2, &found));
  EXPECT_FALSE(found);  // family 7 has no spouse; family 12's must not answer
}

TEST_F(NavigationTest, DeletedDeclarantIsInvisible) {
  Table& lista = office_.LISTA17();
  ASSERT_OK(lista.GoTo(5));
  ASSERT_OK(lista.Delete());
  // found starts true, so the check shows SeekDeclarant cleared it for the deleted record.
  bool found = true;
  ASSERT_OK(SeekDeclarant(lista, 12, 2, &found));
  EXPECT_FALSE(found);
}

TEST_F(NavigationTest, SectionElementsInOrderOfAddition) {
  const uint32_t a1 = Element(12, 1, "A ", 1, "EMPRESA UNO");
  Element(12, 1, "C1", 1, "BANCO");
  Element(12, 2, "A ", 1, "EMPRESA CONYUGE");
  const uint32_t a2 = Element(12, 1, "A ", 2, "EMPRESA DOS");
  // Family 120 shares section and declarant with the query, so its absence shows the scope
  // separates families.
  Element(120, 1, "A ", 1, "OTRA FAMILIA");
  std::vector<uint32_t> recnos;
  ASSERT_OK(SectionElements(office_.RENTA17(), 12, 1, "A ", &recnos));
  EXPECT_EQ(recnos, (std::vector<uint32_t>{a1, a2}));
  int next = 0;
  ASSERT_OK(NextElementNumber(office_.RENTA17(), 12, 1, "A ", &next));
  // The highest number in family 12, declarant 1, section "A " is 2, so the next is 3. Section C1
  // and declarant 2 do not count.
  EXPECT_EQ(next, 3);
  ASSERT_OK(NextElementNumber(office_.RENTA17(), 12, 1, "B ", &next));
  // A section with no elements starts numbering at 1.
  EXPECT_EQ(next, 1);
}

// An element whose text was blanked is stored and then deleted: no listing
// shows it, in the elements' order or in the printing order.
TEST_F(NavigationTest, BlankedAndDeletedElementLeavesEveryListing) {
  const uint32_t keep = Element(12, 1, "A ", 1, "EMPRESA UNO");
  const uint32_t gone = Element(12, 1, "A ", 2, "EMPRESA DOS");
  Table& renta = office_.RENTA17();
  ASSERT_OK(renta.GoTo(gone));
  ASSERT_OK(renta.SetString("TEXTO", ""));
  ASSERT_OK(renta.Flush());
  ASSERT_OK(renta.Delete());

  std::vector<uint32_t> recnos;
  ASSERT_OK(SectionElements(renta, 12, 1, "A ", &recnos));
  EXPECT_EQ(recnos, (std::vector<uint32_t>{keep}));

  // Walks the printing order by hand, so the deleted record must also be skipped there.
  ASSERT_OK(renta.SetOrder(2));  // family + section + declarant
  ASSERT_OK(renta.Seek(FamilyKey(12) + "A "));
  std::vector<uint32_t> printed;
  // Stops at the end of the table or once the section moves past "A ".
  while (renta.Found() && !renta.Eof() && renta.GetString("APARTADO") == "A ") {
    printed.push_back(renta.RecNo());
    ASSERT_OK(renta.Skip(1));
  }
  EXPECT_EQ(printed, (std::vector<uint32_t>{keep}));
  ASSERT_OK(renta.SetOrder(1));

  // Its number is free again only when it was the highest.
  int next = 0;
  ASSERT_OK(NextElementNumber(renta, 12, 1, "A ", &next));
  // Only element 1 remains, so the next number is 2.
  EXPECT_EQ(next, 2);
}

}  // namespace
}  // namespace libratex::store
