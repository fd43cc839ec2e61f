// The families of the liquidation pages' tests (file pages 01, 14-15 and
// 17-31), shared by the tests that read their files and those that read
// their boxes.  Each comes without its identification, which a test that
// writes the whole file adds (a joint return's "C" or a suspension goes
// after it).
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tax/snapshot.h"
#include "tax/snapshot_fixture.h"

namespace libratex::official::testing {

// A 70-character element text with `parts` placed at their 1-based
// positions.
inline std::string TextWith(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string t(70, ' ');
  for (const auto& [pos, s] : parts) t.replace(static_cast<std::size_t>(pos - 1), s.size(), s);
  return t;
}

// `f` with one more element of declarant `d`, its elements in order.
inline tax::FamilySnapshot WithElement(tax::FamilySnapshot f, int d, const char* section,
                                       const std::vector<std::pair<int, double>>& cols,
                                       std::string text) {
  tax::ElementRecord e;
  e.RENTANUM = f.RENTANUM;
  e.DECLANUM = d;
  e.APARTADO = section;
  e.ELEMENTO = static_cast<int>(f.elements.size()) + 1;
  e.TEXTO = std::move(text);
  for (const auto& [k, v] : cols) e.SetCol(k, v);
  f.elements.push_back(std::move(e));
  f.SortElements();
  return f;
}

// `f` with a refund account ("BA" asset record) of declarant `d`.
inline tax::FamilySnapshot WithBankAccount(tax::FamilySnapshot f, int d) {
  tax::ElementRecord bank;
  bank.DECLANUM = d;
  bank.APARTADO = "  ";
  bank.CLAVE = "BA";
  bank.TEXTO = "0049123456789012345678";
  f.elements.push_back(bank);
  f.SortElements();
  return f;
}

// Two disabled descendants (J4 kind "4"), one from 1 January to 30 June.
inline tax::FamilySnapshot TwoDescendantsFamily() {
  tax::FamilySnapshot f =
      tax::testing::FamilyBuilder(21).Person(1).Element(1, "A ", {{4, 20000}}).Build();
  f = WithElement(f, 1, "J4", {{1, 1200}, {2, 100}, {6, 1}, {17, 0}, {18, 180}},
                  TextWith({{1, "HIJO PRIMERO CON NOMBRE"}, {31, "4"}, {32, "12345678"}}));
  return WithElement(
      f, 1, "J4", {{1, 1000}, {6, 2}, {17, 31}, {18, 364}},
      TextWith({{1, "HIJO SEGUNDO"}, {31, "4"}, {32, "X1234567L"}, {41, "87654321"}}));
}

// A couple's dwellings: their shared house and the wife's flat.
inline tax::FamilySnapshot DwellingsFamily() {
  tax::FamilySnapshot f = tax::testing::FamilyBuilder(23)
                              .Person(1)
                              .Person(2)
                              .Couple()
                              .Element(1, "A ", {{4, 20000}})
                              .Element(2, "A ", {{4, 15000}})
                              .Build();
  f = WithElement(f, 0, "B ", {{4, 100}, {6, 1}, {7, 1}},
                  TextWith({{1, "CASA"}, {3, "9872023VH5797S0001WX"}}));
  return WithElement(f, 2, "B ", {{4, 50}, {6, 3}, {7, 4}},
                     TextWith({{1, "PISO"}, {61, "12345678Z"}}));
}

// Madrid's deductions for rent and a birth, with the landlord's number.
inline tax::FamilySnapshot MadridFamily() {
  tax::FamilySnapshot f = tax::testing::FamilyBuilder(26)
                              .Person(1)
                              .Element(1, "A ", {{4, 30000}, {2, 4500}, {10, 1905}})
                              .Build();
  return WithElement(f, 1, "DA", {{1, 600}, {5, 1000}, {29, 7200}, {30, 7200}},
                     TextWith({{1, "ALQUILER Y NACIMIENT"}, {21, "12345678Z"}}));
}

// A couple's pension plans, the wife's also for a disabled person.
inline tax::FamilySnapshot PlansFamily() {
  tax::FamilySnapshot f = tax::testing::FamilyBuilder(31)
                              .Person(1)
                              .Person(2)
                              .Couple()
                              .Element(1, "A ", {{4, 40000}, {2, 8000}})
                              .Element(2, "A ", {{4, 50000}, {2, 11000}})
                              .Build();
  f = WithElement(f, 1, "J1", {{1, 6000}, {3, 1000}, {13, 2000}},
                  TextWith({{1, "PLAN MARIDO"}, {46, "12345678Z"}}));
  return WithElement(f, 2, "J1", {{1, 9000}, {7, 500}, {19, 3000}},
                     TextWith({{1, "PLAN MUJER"}, {46, "87654321X"}}));
}

// Carry-forwards of every kind: balances of losses, a reinvested
// dwelling, a let flat's pending interest, plans' excesses.
inline tax::FamilySnapshot CarryForwardsFamily() {
  return tax::testing::FamilyBuilder(32)
      .Person(1)
      .Element(1, "A ", {{4, 40000}, {2, 7000}})
      .Element(
          1, "F4",
          {{7, 600}, {23, 500}, {25, 300}, {26, 10000}, {2, 250}, {11, 200}, {13, 100}, {28, 1000}})
      .Element(1, "F5", {{1, 200000}, {2, 50000}, {3, 150000}, {4, 50000}, {5, 37500}})
      .Element(1, "B ",
               {{3, 365},
                {4, 100},
                {5, 1},
                {9, 2000},
                {10, 1500},
                {11, 200},
                {12, 1300},
                {22, 700},
                {30, 400},
                {32, 300}})
      .Element(1, "J1", {{1, 7000}, {2, 1500}, {4, 1000}})
      .Build();
}

// A complementary return or rectification of reason `reason` (DC text
// 33) with its receipt and a refund account.
inline tax::FamilySnapshot RectificationFamily(char reason) {
  tax::FamilySnapshot f = tax::testing::FamilyBuilder(33)
                              .Person(1)
                              .Element(1, "A ", {{4, 30000}, {2, 4500}, {10, 1905}})
                              .Build();
  f = WithElement(
      f, 1, "DC", {{26, 500}},
      TextWith({{1, "RECTIFICACION"}, {33, std::string(1, reason)}, {34, "1001234567890"}}));
  return WithBankAccount(f, 1);
}

// A couple of whom one may suspend his payment against the other's refund.
inline tax::FamilySnapshot SuspensionFamily() {
  return tax::testing::FamilyBuilder(34)
      .Person(1)
      .Person(2)
      .Couple()
      .Element(1, "A ", {{4, 30000}, {2, 4500}, {10, 1905}})
      .Build();
}

}  // namespace libratex::official::testing
