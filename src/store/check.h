// Whole-directory services of the command-line tool: checking, rebuilding
// indexes and dumping a table as CSV.
#pragma once

#include <string>
#include <vector>

#include "store/env.h"
#include "store/status.h"

namespace libratex::store {

// Checks every .DBF in `dir` (header, record count against the file size,
// trailing bytes) and every .NDX (structure, key order, exactly one entry
// per visible record with the right key).  Each fault is one line in
// `problems`, naming file and record.  The Status is not OK only when the
// directory cannot be read.
Status CheckDirectory(Env* env, const std::string& dir, std::vector<std::string>* problems);

// Rebuilds every .NDX in `dir` from the expression stored in it; repairs the
// tail of a table left by an interrupted append first.  `done` gets one line
// per file rebuilt; faults go to `problems`.
Status ReindexDirectory(Env* env, const std::string& dir, std::vector<std::string>* done,
                        std::vector<std::string>* problems);

// The table at `path` as CSV in UTF-8: a header line of field names, then
// one line per record (deleted ones skipped), fields trimmed on the right.
Status DumpCsv(Env* env, const std::string& path, std::string* csv);

// The table an index file belongs to, among the .DBF files of its directory
// (same base name, then the known pairs, then the only table whose fields
// evaluate its expression).  NotFound when none fits.
Status FindIndexTable(Env* env, const std::string& dir, const std::string& ndx_name,
                      std::string* dbf_name);

}  // namespace libratex::store
