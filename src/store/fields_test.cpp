#include "store/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "store/delivered.h"
#include "store/env.h"
#include "store/layouts.h"
#include "store/table.h"

namespace libratex::store {
namespace {

// Every handle names a column of its layout with the layout's type, width,
// decimals and position, and every column of the layout has exactly one
// handle: handles and layouts cannot drift apart.
TEST(FieldHandles, MatchTheirLayoutColumnForColumn) {
  const struct {
    const TableLayout& layout;
    std::vector<FieldRef> handles;
  } kTables[] = {{Lista17Layout(), lista::AllFields()},
                 {Renta17Layout(), renta::AllFields()},
                 {RentextoLayout(), rentexto::AllFields()},
                 {RentablaLayout(), rentabla::AllFields()}};
  for (const auto& t : kTables) {
    SCOPED_TRACE(t.layout.name);
    std::vector<FieldRef> handles = t.handles;
    std::sort(handles.begin(), handles.end(),
              [](const FieldRef& a, const FieldRef& b) { return a.position < b.position; });
    ASSERT_EQ(handles.size(), t.layout.fields.size());
    for (std::size_t i = 0; i < handles.size(); ++i) {
      const LayoutField& column = t.layout.fields[i];
      const FieldRef expected{column.name, static_cast<FieldType>(column.type), column.length,
                              column.decimals, static_cast<int>(i) + 1};
      EXPECT_EQ(handles[i], expected)
          << "column " << i + 1 << " " << column.name << ", handle " << handles[i].name;
    }
  }
}

TEST(FieldHandles, NumberedColumnsOutsideTheirGroupNameNoColumn) {
  const struct {
    FieldRef handle;
    const char* name;
    int position;
  } kCases[] = {
      {lista::HIJOCLA(1).ref(), "HIJO1CLA", 33},  {lista::HIJOCLA(6).ref(), "HIJO6CLA", 73},
      {lista::HIJOCLA(7).ref(), "HIJO?CLA", 0},   {lista::HIJOCLA(0).ref(), "HIJO?CLA", 0},
      {lista::OTRORED(4).ref(), "OTRO4RED", 108}, {lista::OTRORED(5).ref(), "OTRO?RED", 0},
      {renta::VALOR().ref(), "VALOR", 7},         {renta::VALOR(70).ref(), "VALOR70", 80},
      {renta::VALOR(71).ref(), "VALOR?", 0},      {renta::VALOR(-1).ref(), "VALOR?", 0},
      {rentabla::NUMERO(7).ref(), "NUMERO7", 17}, {lista::RESERVA(4).ref(), "RESERVA4", 260},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.handle.name, c.name);
    EXPECT_EQ(c.handle.position, c.position) << c.name;
  }
}

// A table on disk built from the layout, and one whose columns are in
// another order (a later year's structure): a handle finds its field in both.
TEST(FieldHandles, ReachTheirFieldWhereverTheTableHasIt) {
  MemEnv env;
  std::vector<FieldDef> moved = ToFieldDefs(Renta17Layout());
  std::reverse(moved.begin(), moved.end());
  for (const auto& [path, fields] :
       {std::pair{std::string("/o/RENTA17.DBF"), ToFieldDefs(Renta17Layout())},
        std::pair{std::string("/o/OTRO.DBF"), moved}}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(Table::Create(&env, path, fields).ok());
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::Open(&env, path, {}, &t).ok());
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->SetNumber(renta::VALOR(3), 12.345).ok());
    ASSERT_TRUE(t->SetNumber(renta::VALOR(), -7).ok());
    ASSERT_TRUE(t->SetString(renta::APARTADO, "D1").ok());
    ASSERT_TRUE(t->Flush().ok());
    EXPECT_EQ(t->GetNumber("VALOR3"), 12.35);
    EXPECT_EQ(t->GetNumber(renta::VALOR(3)), 12.35);
    EXPECT_EQ(t->GetNumber(renta::VALOR()), -7);
    EXPECT_EQ(t->GetString(renta::APARTADO), "D1");
    EXPECT_EQ(t->GetNumber(renta::VALOR(4)), 0);
  }
}

// In the test programs a name the table lacks is a fault of the program,
// reported with the name, never a blank read in silence.
TEST(FieldHandlesDeathTest, AFieldTheTableLacksStopsTheTests) {
  MemEnv env;
  ASSERT_TRUE(Table::Create(&env, "/o/RENTEXTO.DBF", ToFieldDefs(RentextoLayout())).ok());
  std::unique_ptr<Table> t;
  ASSERT_TRUE(Table::Open(&env, "/o/RENTEXTO.DBF", {}, &t).ok());
  ASSERT_TRUE(t->AppendBlank().ok());
  EXPECT_DEATH(t->GetString("TEXT"), "Campo desconocido TEXT en /o/RENTEXTO.DBF");
  EXPECT_DEATH(t->GetNumber(renta::VALOR(2)), "Campo desconocido VALOR2");
  EXPECT_DEATH((void)t->SetString("CLAVES", "1 "), "Campo desconocido CLAVES");
  // Outside the tests the program reads it as blank and refuses to write it.
  struct Lenient {
    Lenient() { SetStrictFieldNames(false); }
    ~Lenient() { SetStrictFieldNames(true); }
  } lenient;
  EXPECT_EQ(t->GetString("TEXT"), "");
  EXPECT_EQ(t->GetNumber(renta::VALOR(2)), 0);
  EXPECT_FALSE(t->SetString("CLAVES", "1 ").ok());
  EXPECT_FALSE(t->SetNumber(renta::VALOR(2), 1).ok());
}

}  // namespace
}  // namespace libratex::store
