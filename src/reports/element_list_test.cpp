// The element list of finishing: declarant headings, printed section codes,
// the debts left out, and a new sheet on paper when the page is full.
#include "reports/element_list.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp850.h"
#include "tax/snapshot_fixture.h"

namespace libratex::reports {
namespace {

// Family 12 whose lista records 0 to 3 carry the names. The family record also carries HIJO1PAR,
// which makes digit 3's relation "HIJO1".
tax::FamilySnapshot Family() {
  tax::testing::FamilyBuilder b(12);
  b.Couple().Person(1).Person(2).Person(3);
  b.Element(1, "A ", {}, ' ', "EMPRESA SA").Element(1, "B ", {}, ' ', "1234567AB CALLE MAYOR");
  b.Element(2, "E2", {}, ' ', "TIENDA");
  // Declarant 2 gets a debt with key "FA", which must not appear in the list, and a bank account
  // with key "BA", which must.
  tax::ElementRecord debt;
  debt.DECLANUM = 2;
  debt.APARTADO = "  ";
  debt.CLAVE = "FA";
  debt.TEXTO = "PRESTAMO";
  b.Raw(debt);
  tax::ElementRecord account = debt;
  account.CLAVE = "BA";
  account.ELEMENTO = 1;
  account.TEXTO = "CUENTA";
  b.Raw(account);
  // Declarant 3's section "J1" must print as "I1".
  b.Element(3, "J1", {}, ' ', "PLAN");
  tax::FamilySnapshot f = b.Build();
  f.lista[0].SetText("DECLANOM", "GARCIA PEREZ ANA");
  f.lista[0].SetText("HIJO1PAR", "HIJO");
  f.lista[1].SetText("DECLANOM", "GARCIA PEREZ ANA");
  f.lista[2].SetText("DECLANOM", "LOPEZ RUIZ JUAN");
  f.lista[3].SetText("DECLANOM", "LOPEZ GARCIA EVA");
  return f;
}

TEST(ElementListTest, DeclarantByDeclarantWithPrintedCodes) {
  // Not paper, so lines end in "\n" and no sheet breaks occur. The description wraps each key in
  // angle brackets, while records with blank keys stay without a description.
  const std::string text = ElementList(Family(), {false, 72, "20180402"}, [](std::string_view k) {
    return "<" + std::string(k) + ">";
  });
  const std::string rule(79, '-');
  // Twenty-eight characters of heads padded to 78, then the closing "*", as wide as the 79-dash
  // rule.
  const std::string heads = "*NUM*RENTA*PATRI*DESCRIPCION" + std::string(50, ' ') + "*";
  // Stored section "B " prints as "D " and "E2" as "F1". The "FA" debt is absent, and the
  // blank-section account shows only its described key.
  EXPECT_EQ(text, rule +
                      "\n"
                      "ELEMENTOS DE :  12/ 1.- DECLAR. GARCIA PEREZ ANA\n" +
                      heads +
                      "\n"
                      "    1  A          EMPRESA SA\n"
                      "    2  D          1234567AB CALLE MAYOR\n" +
                      rule +
                      "\n"
                      "ELEMENTOS DE :  12/ 2.- CONYUG. LOPEZ RUIZ JUAN\n" +
                      heads +
                      "\n"
                      "    1        <BA>   CUENTA\n"
                      "    3  F1         TIENDA\n" +
                      rule +
                      "\n"
                      "ELEMENTOS DE :  12/ 3.- HIJO1 LOPEZ GARCIA EVA\n" +
                      heads +
                      "\n"
                      "    4  I1         PLAN\n");
}

// Seventy elements of one declarant on 66-line paper force exactly one sheet break.
TEST(ElementListTest, NewSheetOnPaperRepeatsTheHeadings) {
  tax::testing::FamilyBuilder b(7);
  b.Person(1);
  for (int i = 0; i < 70; ++i) b.Element(1, "A ", {}, ' ', "PAGADOR");
  PageSetup paper{true, 66, "20180402"};
  const std::string text = ElementList(b.Build(), paper);
  const std::size_t ff = text.find('\f');
  ASSERT_NE(ff, std::string::npos);
  // 3 heading lines and 53 elements fill the first sheet (66 - 10 lines).
  EXPECT_EQ(text.substr(0, ff).find("   54  A"), std::string::npos);
  EXPECT_NE(text.substr(0, ff).find("   53  A"), std::string::npos);
  const std::string second = text.substr(ff + 1);
  // rfind at position 0 tests that the second sheet starts with the date line, directly after the
  // form feed.
  EXPECT_EQ(second.rfind("Fecha : 02-04-2018", 0), 0u) << second.substr(0, 200);
  // Searched from "gina" so that the accented byte before it does not enter the pattern.
  EXPECT_NE(second.find("gina : 2"), std::string::npos);
  EXPECT_NE(second.find("ELEMENTOS DE :   7/ 1.- DECLAR."), std::string::npos);
  // The second sheet holds five heading lines and the 17 remaining elements, 22 lines, well below
  // 56, so no second form feed follows.
  EXPECT_EQ(text.find('\f', ff + 1), std::string::npos);
}

// Without a description of its own the list shows a wealth key as the
// wealth items show it: stored "C3" is "D ", "E1" is "F1"; keys outside the
// table (the bank account) as they are.
TEST(ElementListTest, WealthKeysAsShown) {
  // No description is passed, so the default shown form applies. The raw records keep element
  // number 0, as the expected lines show.
  tax::testing::FamilyBuilder b(9);
  b.Person(1);
  for (const char* key : {"C3", "E1", "BA"}) {
    tax::ElementRecord r;
    r.DECLANUM = 1;
    r.APARTADO = "  ";
    r.CLAVE = key;
    r.TEXTO = "BIEN";
    b.Raw(r);
  }
  const std::string text = ElementList(b.Build(), {false, 72, "20180402"});
  for (const char* line :
       {"    0        D    BIEN\n", "    0        F1   BIEN\n", "    0        BA   BIEN\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Codes missing from the table, "A " and "C1", come back unchanged.
TEST(ElementListTest, PrintedSectionCodes) {
  const std::pair<const char*, const char*> cases[] = {{"B ", "D "}, {"C ", "B "}, {"E1", "C "},
                                                       {"E2", "F1"}, {"F1", "G1"}, {"J3", "I3"},
                                                       {"A ", "A "}, {"C1", "C1"}};
  for (const auto& [stored, printed] : cases) EXPECT_EQ(PrintedSection(stored), printed) << stored;
}

}  // namespace
}  // namespace libratex::reports
