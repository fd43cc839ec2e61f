// The store's only way to the file system.
//
// Tables and indexes reach their files through an Env, so that tests can run
// on an in-memory file system and can truncate, corrupt or fail writes on
// purpose.  `Env::Default()` is the real, POSIX one.  Byte-range locks are
// part of the seam: on the real Env they are open-file-description locks
// shared with every other process (station) on the same directory; on the
// in-memory Env each open File behaves as a separate station, and Lock
// reports a conflict instead of waiting (one thread cannot wait for itself).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/status.h"

namespace libratex::store {

enum class LockMode { kShared, kExclusive };

// An open file, read and written at explicit offsets.  Not thread-safe.
class File {
 public:
  virtual ~File() = default;

  // Reads up to `n` bytes at `offset` into `buf`; `*got` receives the count
  // (short only at end of file).
  virtual Status ReadAt(uint64_t offset, size_t n, char* buf, size_t* got) = 0;
  // Writes all of `data` at `offset`, growing the file as needed.
  virtual Status WriteAt(uint64_t offset, std::string_view data) = 0;
  virtual Status Size(uint64_t* size) = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Forces written data to the disk.
  virtual Status Sync() = 0;

  // Byte-range locks, owned by this File (not by the process): a second File
  // on the same path in the same process is another owner.  Ranges may lie
  // beyond the end of the file.  TryLock returns Locked when another owner
  // holds a conflicting lock; Lock waits for it.  Changing the mode of a range
  // already held converts it.
  virtual Status TryLock(uint64_t offset, uint64_t len, LockMode mode) = 0;
  virtual Status Lock(uint64_t offset, uint64_t len, LockMode mode) = 0;
  virtual Status Unlock(uint64_t offset, uint64_t len) = 0;

  // The path the file was opened with (for messages).
  virtual const std::string& Path() const = 0;
};

enum class OpenMode {
  kReadOnly,
  kReadWrite,       // must exist
  kCreateTruncate,  // created or emptied, read-write
};

class Env {
 public:
  virtual ~Env() = default;

  // The real file system.  Never deleted.
  static Env* Default();

  virtual Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual Status DeleteFile(const std::string& path) = 0;
  // Replaces `to` if it exists.
  virtual Status RenameFile(const std::string& from, const std::string& to) = 0;
  // Names (not paths) of the entries of `dir`.
  virtual Status GetChildren(const std::string& dir, std::vector<std::string>* names) = 0;
  virtual Status CreateDir(const std::string& dir) = 0;

  // Whole-file helpers built on OpenFile.
  Status ReadFileToString(const std::string& path, std::string* data);
  Status WriteStringToFile(const std::string& path, std::string_view data, bool sync = false);
};

// An in-memory Env with fault injection, for tests.  Paths are plain keys;
// GetChildren lists the names under "dir/".
class MemEnv : public Env {
 public:
  MemEnv();
  ~MemEnv() override;

  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override;
  bool FileExists(const std::string& path) override;
  Status DeleteFile(const std::string& path) override;
  Status RenameFile(const std::string& from, const std::string& to) override;
  Status GetChildren(const std::string& dir, std::vector<std::string>* names) override;
  Status CreateDir(const std::string& dir) override;

  // Direct access to a file's bytes (nullptr when absent), to corrupt or
  // truncate it behind the store's back.
  std::string* Contents(const std::string& path);
  // After `n` more successful WriteAt calls (any file), every write fails
  // with IOError until ClearFaults().  -1 disables.
  void FailWritesAfter(int n);
  // Subsequent writes store only the first half of their data and then fail,
  // as a power cut in the middle of a write would.
  void TearNextWrite();
  void ClearFaults();

  struct State;  // shared with the files it opens

 private:
  std::shared_ptr<State> state_;
};

}  // namespace libratex::store
