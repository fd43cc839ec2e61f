/*
 * Holds the shared cached layouts to the column numbers that other code addresses directly. It
 * checks that LISTA17's positional blocks sit at fixed field numbers, that its names are unique
 * and at most ten characters, and that the named columns stay outside those blocks. For RENTA17 it
 * checks that VALORk is field 10 + k and that the indexes open in the expected order. For RENTABLA
 * it checks that texts and numbers sit in their column ranges.
 */
#include "store/layouts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace libratex::store {
namespace {

// A column name paired with its expected 1-based field number.
struct PositionCase {
  const char* field;
  int position;
};

// The cover screens address these columns by number; moving any of them
// would make the screens read one person's data into another's.
TEST(Lista17Layout, PositionalBlocksSitWhereTheScreensAddressThem) {
  const TableLayout& t = Lista17Layout();
  // The cases take the first and last column of most blocks. If a block grows or shrinks by one
  // column, at least one expectation shifts.
  const PositionCase cases[] = {
      {"HIJO1CLA", 33},   {"HIJO1CEU", 40},   {"HIJO6CLA", 73},   {"HIJO6CEU", 80},
      {"OTRO1DNI", 81},   {"OTRO1RED", 87},   {"OTRO4RED", 108},  {"DECLASEX", 109},
      {"DECLANAC", 110},  {"DECLACAM", 112},  {"DECLABORR", 116}, {"CONYUSEX", 117},
      {"CONYUNAC", 118},  {"CONYUBORR", 124}, {"HIJO1SEX", 125},  {"HIJO1NAC", 126},
      {"HIJO1ADO", 133},  {"HIJO1FAL", 134},  {"HIJO6FAL", 184},  {"OTRO1NAC", 185},
      {"OTRO4NIVE", 200}, {"DECLAPAIC", 241}, {"CONYUPAIC", 242}, {"HIJO6PAIC", 248},
  };
  for (const auto& c : cases) {
    // Compares an optional<int> with an int, so a missing name (nullopt) fails too, and the
    // message names the field.
    EXPECT_EQ(t.Position(c.field), c.position) << c.field;
  }
}

TEST(Lista17Layout, HasEveryNamedFieldOnceAndEnoughColumns) {
  const TableLayout& t = Lista17Layout();
  EXPECT_GE(static_cast<int>(t.fields.size()), kLista17MinimumFields);
  std::set<std::string> names;
  for (const auto& f : t.fields) {
    // dBASE caps field names at ten characters.
    EXPECT_LE(f.name.size(), 10u) << f.name;
    // `insert` reports false for a name already seen, which flags the duplicate.
    EXPECT_TRUE(names.insert(f.name).second) << "duplicate " << f.name;
  }
  for (const char* name :
       {"RENTANUM",  "DECLANUM",  "CARACTER",   "ELEDECLAR", "PATIMPRES", "RENIMPRES", "DELEG",
        "ADMIN",     "CODIGADM",  "COMUNIDAD",  "DIAS",      "PERIODO",   "REGIMMAT",  "CODIGVIA",
        "NOMBRVIA",  "NUMERVIA",  "ESCALVIA",   "PISOVIA",   "PUERTVIA",  "TELEFONO",  "CODIGPOS",
        "MUNIC",     "PROVI",     "DECLACLA",   "DECLADNI",  "DECLANOM",  "DECLAPAI",  "DECLAANO",
        "DECLADIS",  "DECLACEU",  "DECLAEXT",   "DECLAASI",  "CONYUCLA",  "CONYUDNI",  "CONYUNOM",
        "CONYUANO",  "CONYUDIS",  "CONYUCEU",   "REPRESDNI", "REPRESNOM", "CUSTODNIF", "CUSTODNOM",
        "TIPDECLAR", "SUSPENDE",  "FRACCIONAR", "OBLDEC",    "PATOBLIG",  "REVISADO",  "CUOTA",
        "BASEREN",   "BASEGEN",   "GANAGEN",    "REDULIM",   "REDULIQ",   "GANAESP",   "BASEESP",
        "ANUHIJOS",  "RETENCION", "PENSIEXE",   "TIPOMED",   "CUOTAREN",  "CUOTAEFE",  "CUOTALIQ",
        "CUOTAEXT",  "BASEEXT",   "BASEPAT",    "BASENO",    "BASECEU",   "CUOTAPAT",  "NUMERICO",
        "PATGENER",  "PATDIVIR",  "PATCUOTR",   "BIENCAT",   "BIENVAL",   "IMPOPAT",   "BIENEXTR",
        "BASAHORRO", "CUOAHORRO", "PAIS"}) {
    // Named columns may sit in 1 to 32, 201 to 240 or from 249 on. For example, CONYUCLA at 201
    // passes, while a named column in 241 to 248 would fail.
    const auto pos = t.Position(name);
    ASSERT_TRUE(pos.has_value()) << name;
    // Named fields stay out of the positional blocks.
    EXPECT_TRUE(*pos <= 32 || (*pos > 200 && *pos <= 240) || *pos > 248) << name;
  }
}

TEST(Renta17Layout, ValueColumnKIsFieldTenPlusK) {
  const TableLayout& t = Renta17Layout();
  // Ten fixed columns plus the seventy value columns.
  ASSERT_EQ(t.fields.size(), 80u);
  for (int k = 1; k <= kElementColumns; ++k) {
    // The 0-based index is 10 + k - 1, so VALOR1 is `fields[10]`, field 11.
    const auto& f = t.fields[static_cast<std::size_t>(10 + k - 1)];
    EXPECT_EQ(f.name, "VALOR" + std::to_string(k));
    EXPECT_EQ(f.type, 'N');
    EXPECT_EQ(f.decimals, 2);
  }
  for (const char* name :
       {"RENTANUM", "DECLANUM", "APARTADO", "ELEMENTO", "CLAVE", "TEXTO", "VALOR", "VALORANT"}) {
    const auto pos = t.Position(name);
    ASSERT_TRUE(pos.has_value()) << name;
    // The fixed columns must all sit within the first ten.
    EXPECT_LE(*pos, 10) << name;
  }
  ASSERT_EQ(t.indexes.size(), 3u);
  EXPECT_EQ(t.indexes[0].file, "RENTA17.NDX");
  EXPECT_EQ(t.indexes[1].file, "IMPRE17.NDX");
  EXPECT_EQ(t.indexes[2].file, "PATRI17.NDX");
}

TEST(RentablaLayout, TextsAtFourToTenAndNumbersFromEleven) {
  const TableLayout& t = RentablaLayout();
  EXPECT_EQ(t.fields[0].name, "CLAVE");
  for (int p = 4; p <= 10; ++p) EXPECT_EQ(t.fields[static_cast<std::size_t>(p - 1)].type, 'C');
  // Covers column 11 to the end, that is NUMERO1 to NUMERO7 at 11 to 17. EXCESO at column 3 is not
  // checked.
  for (std::size_t p = 11; p <= t.fields.size(); ++p) EXPECT_EQ(t.fields[p - 1].type, 'N');
  EXPECT_TRUE(t.indexes.empty());
}

}  // namespace
}  // namespace libratex::store
