// Where the official files go and the list tables of the files written
// (INTERREN for the income tax, INTERPAT for the wealth tax).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/env.h"
#include "store/status.h"
#include "store/table.h"

namespace libratex::official {

// One kind of official file: its model, its directory under AEAT/, its
// extension and its list table.
struct FileKind {
  std::string_view model;      // "100", "714"
  std::string_view extension;  // "REN", "PAT"
  std::string_view list;       // "INTERREN", "INTERPAT"
};
inline constexpr FileKind kIncomeTaxFile{"100", "REN", "INTERREN"};
inline constexpr FileKind kWealthTaxFile{"714", "PAT", "INTERPAT"};

// `base`/AEAT/`model`: the directory of a kind's files.  `base` is the
// setting MMEMDIRFIC, the office directory when it is blank.
std::string AeatDirectory(const std::string& base, const FileKind& kind);

// Creates the directory and its parents when missing.
store::Status MakeDirectories(store::Env* env, const std::string& dir);

// Writes `bytes` as `dir`/`name`, replacing the file: written whole under a
// temporary name (synced to disk first when `sync`, as the office asks with
// MMEMDOS "-"), then renamed, so a failure never leaves a half file under
// the real name.  The failure names the file.
store::Status WriteOfficialFile(store::Env* env, const std::string& dir, const std::string& name,
                                std::string_view bytes, bool sync = true);

// Whether `name` is one of our own file names ("100nnn_d.REN",
// "714nnn_d.PAT"): the only names the deletion of earlier output touches.
bool IsOfficialFileName(std::string_view name);

// The list table of one kind of file in the office directory, opened
// exclusively for one run and closed by Close() or the destructor.  An
// entry is "\AEAT\" + model + "\" + name (the name at characters 11-22).
class FileList {
 public:
  // Opens (creating it when missing) the list of `kind` in `office_dir`.
  static store::Status Open(store::Env* env, const std::string& office_dir, const FileKind& kind,
                            std::unique_ptr<FileList>* out);
  ~FileList();
  store::Status Close();

  store::Status Append(const std::string& name);
  // The names listed, in record order (characters 11-22 of each entry).
  store::Status Names(std::vector<std::string>* names);

  // Deletes every file the list names from `dir` (only names of our own
  // files; anything else is left alone and reported in `refused`), then
  // empties the list.  Files already gone are no fault.
  store::Status DeleteListed(const std::string& dir, std::vector<std::string>* deleted,
                             std::vector<std::string>* refused);

 private:
  FileList(FileKind kind, std::unique_ptr<store::Table> table)
      : kind_(kind), table_(std::move(table)) {}
  FileKind kind_;
  std::unique_ptr<store::Table> table_;
};

}  // namespace libratex::official
