/*
 * Places each official file under base/AEAT/model, creating directories as needed. Writes it under
 * a temporary name and then renames it. Keeps a one-field list table of the files written.
 * FileList::Open must succeed before Append, Names or DeleteListed are used, and all three share
 * the table it opened exclusively. Names turns each entry back into a bare file name, and
 * DeleteListed removes from disk only those that look like this kind's own files.
 */
#include "official/output.h"

#include <regex>

#include "base/text.h"

namespace libratex::official {
namespace {

constexpr int kEntryWidth = 60;
// An entry is "\AEAT\" (6 characters), the model (3) and "\" (1), so the name starts at index 10.
// A name such as "714123_4.PAT" is 12 characters long.
constexpr std::size_t kNameFrom = 10, kNameLength = 12;  // characters 11-22

// For example, name "714123_4.PAT" gives "\AEAT\714\714123_4.PAT".
std::string Entry(const FileKind& kind, const std::string& name) {
  return "\\AEAT\\" + std::string(kind.model) + "\\" + name;
}

}  // namespace

std::string AeatDirectory(const std::string& base, const FileKind& kind) {
  // A blank base means the current directory. A base already ending in '/' gets no second slash:
  // "out/" gives "out/AEAT/714".
  std::string dir = base.empty() ? "." : base;
  if (dir.back() != '/') dir += '/';
  return dir + "AEAT/" + std::string(kind.model);
}

store::Status MakeDirectories(store::Env* env, const std::string& dir) {
  if (env->FileExists(dir)) return store::Status::OK();  // every file of a batch after the first
  std::string path;
  std::size_t from = 0;
  // Each pass takes the prefix up to the next slash. "a/b/c" tries "a", "a/b" and "a/b/c"; the
  // `<=` lets the last component through. A leading '/' yields an empty first prefix, which is
  // skipped.
  while (from <= dir.size()) {
    std::size_t slash = dir.find('/', from);
    if (slash == std::string::npos) slash = dir.size();
    path = dir.substr(0, slash);
    from = slash + 1;
    if (path.empty() || path == "." || env->FileExists(path)) continue;
    store::Status s = env->CreateDir(path);
    // A failed CreateDir counts only when the directory still does not exist afterwards.
    if (!s.ok() && !env->FileExists(path)) return s;
  }
  return store::Status::OK();
}

store::Status WriteOfficialFile(store::Env* env, const std::string& dir, const std::string& name,
                                std::string_view bytes, bool sync) {
  const std::string path = dir + "/" + name;
  // The user hears of the file he asked for, whatever part of the way failed.
  auto named = [&path](const store::Status& cause) {
    store::Status s =
        store::Status::IOError("no se ha podido escribir " + path + ": " + cause.ToString());
    s.WithFile(path);
    return s;
  };
  const std::string temp = path + ".tmp";
  std::unique_ptr<store::File> file;
  // The directory is made when missing: only the batch's first file finds
  // it so.
  store::Status s = env->OpenFile(temp, store::OpenMode::kCreateTruncate, &file);
  // Directories are made, and the open retried once, only when the first open failed and `dir` is
  // missing.
  if (!s.ok() && !env->FileExists(dir)) {
    s = MakeDirectories(env, dir);
    if (!s.ok()) return named(s);
    s = env->OpenFile(temp, store::OpenMode::kCreateTruncate, &file);
  }
  if (s.ok()) s = file->WriteAt(0, bytes);
  if (s.ok() && sync) s = file->Sync();
  // The handle is released before the rename, and before any deletion of the temporary file.
  file.reset();
  if (s.ok()) s = env->RenameFile(temp, path);
  if (!s.ok()) {
    // On any failure the temporary file is removed, leaving whatever was under the real name
    // untouched.
    if (env->FileExists(temp)) env->DeleteFile(temp);
    return named(s);
  }
  return s;
}

bool IsOfficialFileName(std::string_view name) {
  // The pattern does not tie the extension to the model. DeleteListed therefore also compares the
  // first three characters with the kind's model.
  static const std::regex kName(R"(^(100|714)[0-9]{3}_[0-9]\.(REN|PAT)$)");
  return std::regex_match(name.begin(), name.end(), kName);
}

store::Status FileList::Open(store::Env* env, const std::string& office_dir, const FileKind& kind,
                             std::unique_ptr<FileList>* out) {
  const std::string path = office_dir + "/" + std::string(kind.list) + ".DBF";
  // A missing list is created with a single 60-character TEXTO field.
  if (!env->FileExists(path)) {
    store::Status s =
        store::Table::Create(env, path, {{"TEXTO", store::FieldType::kCharacter, kEntryWidth, 0}});
    if (!s.ok()) return s;
  }
  store::TableOptions options;
  options.exclusive = true;
  std::unique_ptr<store::Table> table;
  store::Status s = store::Table::Open(env, path, options, &table);
  if (!s.ok()) return s;
  if (table->FieldPos("TEXTO") == 0)
    return store::Status::BadStructure("sin el campo TEXTO").WithFile(path);
  out->reset(new FileList(kind, std::move(table)));
  return store::Status::OK();
}

FileList::~FileList() { Close(); }

store::Status FileList::Close() {
  if (!table_) return store::Status::OK();
  store::Status s = table_->Close();
  table_.reset();
  return s;
}

store::Status FileList::Append(const std::string& name) {
  store::Status s = table_->AppendBlank();
  if (s.ok()) s = table_->SetString("TEXTO", Entry(kind_, name));
  // Flushing after each entry puts every file written on the list before the next one.
  if (s.ok()) s = table_->Flush();
  return s;
}

store::Status FileList::Names(std::vector<std::string>* names) {
  names->clear();
  store::Status s = table_->GoTop();
  while (s.ok() && !table_->Eof()) {
    std::string entry = table_->GetString("TEXTO");
    // An entry of 10 characters or fewer gives an empty name, which DeleteListed then refuses.
    names->push_back(entry.size() > kNameFrom
                         ? std::string(TrimRight(entry.substr(kNameFrom, kNameLength)))
                         : std::string());
    s = table_->Skip();
  }
  return s;
}

store::Status FileList::DeleteListed(const std::string& dir, std::vector<std::string>* deleted,
                                     std::vector<std::string>* refused) {
  std::vector<std::string> names;
  store::Status s = Names(&names);
  if (!s.ok()) return s;
  store::Env* env = table_->env();
  for (const std::string& name : names) {
    bool ours = IsOfficialFileName(name) && name.substr(0, 3) == kind_.model;
    if (!ours) {
      refused->push_back(name);
      continue;
    }
    const std::string path = dir + "/" + name;
    // Files already gone are neither an error nor reported as deleted.
    if (!env->FileExists(path)) continue;
    s = env->DeleteFile(path);
    // A failed deletion returns before Zap, so the list keeps every name.
    if (!s.ok()) return s;
    deleted->push_back(name);
  }
  // The list is emptied even when some names were refused.
  return table_->Zap();
}

}  // namespace libratex::official
