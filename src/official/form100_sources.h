// Short names for the value sources of the file page tables.
#pragma once

#include <string_view>

#include "official/file_page.h"
#include "store/fields.h"

namespace libratex::official::src {

// A slot of A_LIQUI.
constexpr Source Liq(int slot) { return page::ValueSource{page::Slot{page::Vector::kLiqui, slot}}; }
// A slot of A_LIQUIPAT.
constexpr Source Pat(int slot) {
  return page::ValueSource{page::Slot{page::Vector::kLiquiPat, slot}};
}
// A field of the return's declarant record (the family record when joint).
constexpr Source Own(store::TextField f) {
  return page::ValueSource{page::TextOf{page::Record::kDeclarant, f}};
}
constexpr Source Own(store::NumberField f) {
  return page::ValueSource{page::NumberOf{page::Record::kDeclarant, f}};
}
constexpr Source Own(store::DateField f) {
  return page::ValueSource{page::DateOf{page::Record::kDeclarant, f}};
}
// A field of the family record.
constexpr Source Fam(store::TextField f) {
  return page::ValueSource{page::TextOf{page::Record::kFamily, f}};
}
constexpr Source Fam(store::DateField f) {
  return page::ValueSource{page::DateOf{page::Record::kFamily, f}};
}
// A value the page's own function works out, by name.
constexpr Source Calc(std::string_view name) { return page::ValueSource{page::Computed{name}}; }
constexpr Source Lit(std::string_view text) { return Literal{text}; }
// A layout code the page's function gives, written as it is.
constexpr Source Code(std::string_view name) { return Verbatim{name}; }

}  // namespace libratex::official::src
