// The pages of the wealth-tax file (form 714, 2017), field by field: pages
// 1 to 10 and the payment page "D" (file page 11).
#pragma once

#include <span>

#include "official/file_page.h"

namespace libratex::official {

// File page of the payment document ("D").
inline constexpr int kForm714PaymentPage = 11;

// Pages 1 to 11 in file order.
std::span<const PageDecl> Form714Pages();

// Page `number` (1-11), or nullptr.
const PageDecl* Form714Page(int number);

// Asset pages (2 to 8): the keys each lists, with the rows one sub-page
// holds per key.  Their fields are named "<key>.<row>.<part>" (key without
// its blank: "A1", "A", "DE"), the value of a row "<key>.<row>.valor".
struct AssetKey {
  std::string_view key;  // as stored: "A1" (the habitual dwellings), "A ", "B "...
  int rows;
};
std::span<const AssetKey> Form714AssetKeys(int page);

}  // namespace libratex::official
