// The office's tables are read by field position as well as by name, so a
// table whose fields are not exactly the declared ones (a renamed, retyped,
// resized or moved field) would be read and written wrongly without a word.
// It is refused instead, naming the table and the first field that differs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/layouts.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::store {

// OK when `fields` are the fields of `layout`, in order, with the same names,
// types, widths and decimals.  Otherwise BadStructure naming `file` and the
// field (its position and what was expected there).
Status MatchLayout(const std::vector<FieldDef>& fields, const TableLayout& layout,
                   std::string_view file);

// The declared layout of a permanent office table by its file name
// ("LISTA17.DBF", any letter case), or nullptr.
const TableLayout* OfficeLayoutOf(std::string_view file_name);

}  // namespace libratex::store
