// The activity files other programs export for the business-activity
// sections: one fixed-width text file per regime (EMPDN17.TXT ...), loaded
// into the table of the same name (EMPDN17.DBF ...), which the program
// delivers empty and whose fields fix the widths of the text lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/env.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::store {

struct ActivityFile {
  std::string_view section;  // APARTADO of the elements it feeds
  std::string_view name;     // base name of the .TXT and the .DBF
};
// In the order the maintenance option loads them.
inline constexpr ActivityFile kActivityFiles[] = {
    {"D1", "EMPDN17"}, {"D2", "EMPDS17"}, {"D4", "EMPEM17"}, {"D5", "AGREM17"}};
const ActivityFile* ActivityFileOf(std::string_view section);

// The delivered tables' fields: the declarant's number in the other
// program, the element text, and the 31 columns as thirteen-character
// numbers in three runs (columns 1-10, 11-20, 21-31).
inline constexpr int kActivityNumberWidth = 13;
inline constexpr int kActivityTextWidth = 60;
const std::vector<FieldDef>& ActivityTableFields();
// Column k (1-31) of a record: the k-th thirteen characters of the runs,
// read as a number (blank reads 0).
double ActivityColumn(const Table& t, int k);

// What a load did: the records loaded, or why nothing was (UTF-8, naming
// the file and the line).
struct ActivityLoad {
  Status status;
  std::string message;
  uint32_t records = 0;
};

// Loads NAME.TXT of `dir` into NAME.DBF, all or nothing: every line is
// checked first (its length against the table's record, numbers where the
// table keeps numbers, code page 850), then the records are written into a
// fresh copy of the table that replaces it only when whole.  The table is
// opened exclusively, so a station that has it open refuses the load.
ActivityLoad LoadActivityFile(Env* env, const std::string& dir, std::string_view name);

}  // namespace libratex::store
