/*
 * One test builds family 7 as a family record (DECLANUM 0) and a declarant record, plus a
 * liquidation with two slots set, and views it through the declarant. It checks that Read and
 * ReadNumber resolve vector slots, numeric and text fields of either record, and computed names
 * through an optional resolver. It also checks the fallbacks: text padded to its field width, and
 * 0 or blanks for a slot past the array, a missing field, no resolver, or an empty view.
 */
#include "page/source.h"

#include <gtest/gtest.h>

namespace libratex::page {
namespace {

TEST(PageSource, ReadsSlotsFieldsAndComputedValuesOfOneReturn) {
  tax::FamilySnapshot family;
  tax::ListaRecord fam;
  fam.AddNumber("RENTANUM", 7);
  fam.AddNumber("DECLANUM", 0);
  fam.AddText("DELEG", "MADRID");
  family.lista.push_back(fam);
  tax::ListaRecord decl;
  decl.AddNumber("RENTANUM", 7);
  decl.AddNumber("DECLANUM", 1);
  decl.AddText("DECLANOM", "GARCIA PEREZ, ANA");
  decl.AddNumber("CUOTA", -300.5);
  family.lista.push_back(decl);
  tax::Liquidation liq;
  liq.A_LIQUI[tax::kNetWorkIncome] = 21000.25;
  liq.A_LIQUIPAT[24] = 5;
  // The view points at lista[1], the declarant, yet the Record::kFamily reads below must still
  // find DELEG, which only lista[0] holds.
  ReturnView view{&family, &family.lista[1], &liq, false};
  // Only the name "twice" yields 2.0; every other computed name reads as 0.
  Resolver resolve = [](const ReturnView&, std::string_view name) {
    return Value{false, {}, name == "twice" ? 2.0 : 0.0};
  };

  EXPECT_DOUBLE_EQ(ReadNumber(view, Slot{Vector::kLiqui, tax::kNetWorkIncome}), 21000.25);
  EXPECT_DOUBLE_EQ(ReadNumber(view, Slot{Vector::kLiquiPat, 24}), 5);
  EXPECT_DOUBLE_EQ(ReadNumber(view, Slot{Vector::kLiqui, 239}), 0);  // outside the array
  EXPECT_DOUBLE_EQ(ReadNumber(view, NumberOf{Record::kDeclarant, store::lista::CUOTA}), -300.5);
  Value name = Read(view, TextOf{Record::kDeclarant, store::lista::DECLANOM});
  ASSERT_TRUE(name.isText);
  EXPECT_EQ(name.text, "GARCIA PEREZ, ANA                  ");  // the field's 35 characters
  EXPECT_EQ(Read(view, TextOf{Record::kFamily, store::lista::DELEG}).text, "MADRID              ");
  EXPECT_EQ(Read(view, TextOf{Record::kFamily, store::lista::ADMIN}).text,
            std::string(20, ' '));  // missing field: blanks
  EXPECT_DOUBLE_EQ(ReadNumber(view, Computed{"twice"}, resolve), 2);
  EXPECT_DOUBLE_EQ(ReadNumber(view, Computed{"twice"}), 0);  // no resolver
  // A value-initialised view has no snapshot, record or liquidation, and reads through it must
  // still give 0 and the field's 20 blanks.
  ReturnView empty{};
  EXPECT_DOUBLE_EQ(ReadNumber(empty, Slot{Vector::kLiqui, 1}), 0);
  EXPECT_EQ(Read(empty, TextOf{Record::kFamily, store::lista::DELEG}).text, std::string(20, ' '));
}

}  // namespace
}  // namespace libratex::page
