// The pages of the income-tax file (form 100, 2017), field by field as the
// tax agency's record layout places them.
#pragma once

#include <span>

#include "official/file_page.h"

namespace libratex::official {

// Pages 01 to 32 in file order.
std::span<const PageDecl> Form100Pages();

// Page `number` (1-32), or nullptr.
const PageDecl* Form100Page(int number);

}  // namespace libratex::official
