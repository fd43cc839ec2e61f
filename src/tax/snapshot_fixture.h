// Small in-memory families for the engine's tests and benchmark.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tax/snapshot.h"

namespace libratex::tax::testing {

// Builds a FamilySnapshot record by record.
class FamilyBuilder {
 public:
  explicit FamilyBuilder(int family = 1) {
    f_.RENTANUM = family;
    Person(0);
  }

  // Adds the LISTA17 record of declarant `d` with disability code `dis`;
  // for a child (3..8) also marks him as filing on the family record.
  FamilyBuilder& Person(int d, char dis = ' ', int region = 12) {
    if (d >= 3 && d <= 8 && !f_.lista.empty())
      f_.lista.front().SetText("HIJO" + std::to_string(d - 2) + "CLA", "+");
    ListaRecord r;
    r.AddNumber("RENTANUM", f_.RENTANUM);
    r.AddNumber("DECLANUM", d);
    r.AddText("DECLADIS", std::string(1, dis));
    r.AddDate("DECLANAC", Date{1970, 5, 17});
    r.AddNumber("COMUNIDAD", region);
    r.AddText("CONYUCLA", " ");
    f_.lista.push_back(std::move(r));
    return *this;
  }

  // Declares a filing spouse on the family record (MMENUDECLA "012...").
  FamilyBuilder& Couple() {
    f_.lista.front().SetText("CONYUCLA", "+");
    return *this;
  }

  // Adds an element of section `code` for declarant `d` with columns
  // {col, value} and, when given, a type character at text position 31.
  FamilyBuilder& Element(int d, const char* code, const std::vector<std::pair<int, double>>& cols,
                         char type = ' ', std::string text = "ELEMENTO") {
    ElementRecord e;
    e.RENTANUM = f_.RENTANUM;
    e.DECLANUM = d;
    e.APARTADO = code;
    e.ELEMENTO = ++next_element_;
    text.resize(70, ' ');
    text[30] = type;
    e.TEXTO = text;
    for (const auto& [k, v] : cols) e.SetCol(k, v);
    f_.elements.push_back(std::move(e));
    return *this;
  }

  // Adds a raw element (text taken as given, even short or empty).
  FamilyBuilder& Raw(ElementRecord e) {
    e.RENTANUM = f_.RENTANUM;
    f_.elements.push_back(std::move(e));
    return *this;
  }

  FamilySnapshot Build() {
    FamilySnapshot f = f_;
    f.SortElements();
    f.MMENUDECLA = f.DeriveMenuDecla();
    return f;
  }

 private:
  FamilySnapshot f_;
  int next_element_ = 0;
};

}  // namespace libratex::tax::testing
