// Whole-directory services of the command-line tool: checking, rebuilding
// indexes and dumping a table as CSV.
#pragma once

#include <string>
#include <vector>

#include "store/env.h"
#include "store/status.h"

namespace libratex::store {

// Checks every .DBF in `dir` (header, record count against the file size,
// trailing bytes, deletion flags, numbers and dates that do not parse) and
// every .NDX (header values, page structure, branch keys against their
// subtrees, key order, exactly one entry per record with the right key).
// In an office directory (one holding RENTEXTO.DBF) also the office's rules:
// each permanent table has its declared fields, its indexes exist and keep
// their known keys, LISTA17/RENTA17 records have a family number and
// families a name.  Each fault is one line in `problems`, naming file and
// record and ending with the remedy that repairs it.  The Status is not OK
// only when the directory cannot be read.
Status CheckDirectory(Env* env, const std::string& dir, std::vector<std::string>* problems);

// Repairs what check sends to reindex, each table opened exclusively: the
// record count and the bytes after the last record of every table,
// deletion flags other than blank and "*", office records without a family
// number (deleted), then every index rebuilt: the office's from their known
// keys (created when missing), any other from the key stored in it.
// `done` gets one line per repair; faults go to `problems`.
Status ReindexDirectory(Env* env, const std::string& dir, std::vector<std::string>* done,
                        std::vector<std::string>* problems);

// The table at `path` as CSV in UTF-8: a header line of field names, then
// one line per record (deleted ones skipped), fields trimmed on the right,
// control bytes shown as \xHH so that none reaches a terminal.
Status DumpCsv(Env* env, const std::string& path, std::string* csv);

// The table an index file belongs to, among the .DBF files of its directory
// (same base name, then the known pairs, then the only table whose fields
// evaluate its expression).  NotFound when none fits.
Status FindIndexTable(Env* env, const std::string& dir, const std::string& ndx_name,
                      std::string* dbf_name);

}  // namespace libratex::store
