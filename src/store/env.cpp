/*
 * Implements the Env and File interfaces the store uses for all file access: a POSIX one over
 * descriptors and an in-memory one for tests. PosixEnv refuses symbolic links when writing and
 * gives new files the group and mode of the office's existing tables. PosixFile loops over pread
 * and pwrite and takes open-file-description byte-range locks. Errors become Status values
 * carrying Spanish text, the errno and the path. MemEnv keeps a path-to-bytes map in a State
 * shared with every MemFile, and that same State holds the switches that make writes fail or tear.
 * ReadFileToString and WriteStringToFile build on OpenFile, so they work with either Env.
 */
#include "store/env.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace libratex::store {

namespace {

// The system's own error texts are English (or in the machine's language):
// the user gets Spanish ones, with the number for the technician.
std::string ErrnoText(int err) {
  // Codes without their own text fall to a generic one; PosixError always appends the number, so
  // nothing is lost.
  switch (err) {
    case ENOENT:
      return "no existe";
    case EACCES:
    case EPERM:
      return "sin permiso (compruebe el grupo y los permisos del directorio)";
    case ENOSPC:
      return "disco lleno";
    case EDQUOT:
      return "cuota de disco agotada";
    case EROFS:
      return "disco de solo lectura";
    case ELOOP:
      return "es un enlace simbólico: no se escribe a través de él";
    case EISDIR:
      return "es un directorio";
    case ENOTDIR:
      return "una parte del camino no es un directorio";
    case EIO:
      return "error físico de lectura o escritura";
    case EMFILE:
    case ENFILE:
      return "demasiados ficheros abiertos";
    case EBUSY:
    case ETXTBSY:
      return "está en uso";
    case EEXIST:
      return "ya existe";
    case ENAMETOOLONG:
      return "nombre demasiado largo";
    case EXDEV:
      return "está en otro disco";
    case EFBIG:
      return "fichero demasiado grande";
    case ENOLCK:
      return "el sistema no admite más bloqueos";
    case EBADF:
    case EINVAL:
      return "operación no válida sobre el fichero";
    default:
      return "error del sistema";
  }
}

// Only ENOENT maps to NotFound, so callers can tell a missing file from other failures. For
// example, EACCES on open gives IOError "apertura: sin permiso (...) (errno 13)" on Linux.
Status PosixError(const std::string& path, const char* what, int err) {
  const std::string text =
      std::string(what) + ": " + ErrnoText(err) + " (errno " + std::to_string(err) + ")";
  Status s = err == ENOENT ? Status::NotFound(text) : Status::IOError(text);
  s.WithFile(path);
  return s;
}

// "RENTEXTO.DBF" gives ".", "/X" gives "/", and "d/a/B.DBF" gives "d/a".
std::string DirOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A file created by one station must be writable by the others, whatever
// this user's umask: new files take the group and the permission bits of the
// office's existing tables (see the README on setting up a shared office).
void ShareLikeOffice(int fd, const std::string& path) {
  const std::string dir = DirOf(path);
  // RENTEXTO.DBF is tried first, then LISTA17.DBF. The first existing regular file supplies the
  // group and mode; if neither exists, the new file keeps what it was given.
  for (const char* ref : {"RENTEXTO.DBF", "LISTA17.DBF"}) {
    const std::string ref_path = dir + "/" + ref;
    // The file being created would otherwise serve as its own reference.
    if (ref_path == path) continue;
    struct stat st;
    if (::stat(ref_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Both may fail (a group this user is not in): the file then keeps
    // what the system gave it, as any other file of the user.
    (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    (void)!::fchmod(fd, st.st_mode & 0666);
    // One reference is enough. The mode was masked with 0666, so only read and write bits carry
    // over, never execute or special bits.
    return;
  }
}

// Owns the descriptor, which the destructor closes; the path is kept only for error messages.
class PosixFile final : public File {
 public:
  PosixFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  Status ReadAt(uint64_t offset, size_t n, char* buf, size_t* got) override {
    size_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on until n bytes are read, end of
    // file is reached, or a real error occurs; EINTR retries.
    while (done < n) {
      ssize_t r = ::pread(fd_, buf + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return PosixError(path_, "lectura", errno);
      }
      // Zero means end of file. The short count goes back in *got and is not an error, so a read
      // past the end gives got == 0.
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return Status::OK();
  }

  Status WriteAt(uint64_t offset, std::string_view data) override {
    size_t done = 0;
    // Short writes and EINTR are retried until every byte of data is written.
    while (done < data.size()) {
      ssize_t r =
          ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return PosixError(path_, "escritura", errno);
      }
      done += static_cast<size_t>(r);
    }
    return Status::OK();
  }

  Status Size(uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return PosixError(path_, "tamaño", errno);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::OK();
  }

  Status Truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return PosixError(path_, "recorte", errno);
    return Status::OK();
  }

  Status Sync() override {
    if (::fsync(fd_) != 0) return PosixError(path_, "escritura a disco", errno);
    return Status::OK();
  }

  Status TryLock(uint64_t offset, uint64_t len, LockMode mode) override {
    // TryLock uses the non-waiting command and Lock the waiting one; both map shared to a read
    // lock and exclusive to a write lock.
    return DoLock(offset, len, mode == LockMode::kShared ? F_RDLCK : F_WRLCK, false);
  }
  Status Lock(uint64_t offset, uint64_t len, LockMode mode) override {
    return DoLock(offset, len, mode == LockMode::kShared ? F_RDLCK : F_WRLCK, true);
  }
  Status Unlock(uint64_t offset, uint64_t len) override {
    return DoLock(offset, len, F_UNLCK, false);
  }

  const std::string& Path() const override { return path_; }

 private:
  // Open-file-description locks belong to this descriptor, so closing
  // another descriptor of the same file (another Table on it) keeps them.
  Status DoLock(uint64_t offset, uint64_t len, short type, bool wait) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(len);
    // Open-file-description commands require l_pid to be zero.
    fl.l_pid = 0;
    for (;;) {
      if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return Status::OK();
      if (errno == EINTR) continue;
      // A conflict on the non-waiting command reports EAGAIN or EACCES. Both become Locked, so
      // callers can tell a busy range from an I/O failure.
      if (errno == EAGAIN || errno == EACCES)
        return Status::Locked("bloqueo ocupado").WithFile(path_);
      return PosixError(path_, "bloqueo", errno);
    }
  }

  std::string path_;
  int fd_;
};

class PosixEnv final : public Env {
 public:
  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override {
    // O_CLOEXEC keeps the descriptor out of any child process the program starts.
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kReadOnly:
        flags |= O_RDONLY;
        break;
      case OpenMode::kReadWrite:
        // kReadOnly still follows links; only the writing modes refuse them.
        flags |= O_RDWR | O_NOFOLLOW;
        break;
      case OpenMode::kCreateTruncate:
        // The office directory is shared: a link placed there must never
        // make a station create, empty or write a file somewhere else (the
        // same holds for kReadWrite above).
        flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    }
    int fd = -1;
    bool created = false;
    if (mode == OpenMode::kCreateTruncate) {
      do {
        // Creating with O_EXCL and without O_TRUNC first shows whether this call made the file,
        // which decides whether ShareLikeOffice runs. On EEXIST the open below truncates the
        // existing file instead.
        fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_EXCL, 0664);
      } while (fd < 0 && errno == EINTR);
      created = fd >= 0;
      if (fd < 0 && errno != EEXIST) return PosixError(path, "creación", errno);
    }
    if (fd < 0) {
      do {
        // With O_NOFOLLOW, a symbolic link at the path fails with ELOOP and is reported as "es un
        // enlace simbólico".
        fd = ::open(path.c_str(), flags, 0664);
      } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) return PosixError(path, "apertura", errno);
    // A file this open created is a new regular file; one it found is checked.
    if (mode == OpenMode::kCreateTruncate && !created) {
      struct stat st;
      // A path that already existed and is not a regular file is closed and refused, reported with
      // EISDIR's text.
      const int err = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EISDIR);
      if (err != 0) {
        ::close(fd);
        return PosixError(path, "creación", err);
      }
    }
    // Only a file this call created gets the office's group and mode; an existing file keeps its
    // own.
    if (created) ShareLikeOffice(fd, path);
    *out = std::make_unique<PosixFile>(path, fd);
    return Status::OK();
  }
  // access follows links, so a dangling link counts as absent.
  bool FileExists(const std::string& path) override { return ::access(path.c_str(), F_OK) == 0; }
  Status DeleteFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return PosixError(path, "borrado", errno);
    return Status::OK();
  }
  Status RenameFile(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return PosixError(from, "cambio de nombre", errno);
    return Status::OK();
  }
  Status GetChildren(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return PosixError(dir, "lectura del directorio", errno);
    // Names come in whatever order the filesystem gives; they are not sorted.
    while (struct dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names->push_back(n);
    }
    ::closedir(d);
    return Status::OK();
  }
  Status CreateDir(const std::string& dir) override {
    // An existing entry with that name counts as success.
    if (::mkdir(dir.c_str(), 0775) != 0 && errno != EEXIST)
      return PosixError(dir, "creación del directorio", errno);
    return Status::OK();
  }
};

}  // namespace

Env* Env::Default() {
  // Created once and never deleted, so it stays valid even during static destruction.
  static PosixEnv* env = new PosixEnv;
  return env;
}

Status Env::ReadFileToString(const std::string& path, std::string* data) {
  std::unique_ptr<File> f;
  LIBRATEX_RETURN_IF_ERROR(OpenFile(path, OpenMode::kReadOnly, &f));
  uint64_t size = 0;
  LIBRATEX_RETURN_IF_ERROR(f->Size(&size));
  // The buffer is sized from Size and then cut to the bytes actually read, in case the file shrank
  // in between.
  data->assign(size, '\0');
  size_t got = 0;
  LIBRATEX_RETURN_IF_ERROR(f->ReadAt(0, size, data->data(), &got));
  data->resize(got);
  return Status::OK();
}

Status Env::WriteStringToFile(const std::string& path, std::string_view data, bool sync) {
  std::unique_ptr<File> f;
  // kCreateTruncate empties an existing file first, so shorter data leaves no old tail.
  LIBRATEX_RETURN_IF_ERROR(OpenFile(path, OpenMode::kCreateTruncate, &f));
  LIBRATEX_RETURN_IF_ERROR(f->WriteAt(0, data));
  // Without sync, the data may still sit in the system cache when this returns.
  if (sync) LIBRATEX_RETURN_IF_ERROR(f->Sync());
  return Status::OK();
}

// ---- In-memory Env -------------------------------------------------------

namespace {

// owner is the number of the MemFile that took the lock. Each open gets a new number, so two
// handles on one path conflict like two descriptors.
struct MemLock {
  uint64_t owner;
  uint64_t offset;
  uint64_t len;
  bool exclusive;
};

struct MemData {
  std::string bytes;
  std::vector<MemLock> locks;
};

}  // namespace

// Shared by the MemEnv and every MemFile it opened. writes_before_failure of -1 means no
// countdown. Once failing is set, every write, truncate, sync and create fails until ClearFaults
// or FailWritesAfter.
struct MemEnv::State {
  std::map<std::string, std::shared_ptr<MemData>> files;
  uint64_t next_owner = 1;
  int writes_before_failure = -1;
  bool failing = false;
  bool tear_next = false;
};

namespace {

bool Overlaps(const MemLock& l, uint64_t offset, uint64_t len) {
  // Ranges are half-open: a lock over [10,20) does not overlap a request at offset 20, but a
  // request at 15 of length 1 does.
  return l.offset < offset + len && offset < l.offset + l.len;
}

class MemFile final : public File {
 public:
  MemFile(std::shared_ptr<MemEnv::State> state, std::shared_ptr<MemData> data, std::string path,
          bool writable)
      : state_(std::move(state)),
        data_(std::move(data)),
        path_(std::move(path)),
        writable_(writable),
        owner_(state_->next_owner++) {}
  // Closing a handle drops its locks, just as closing a descriptor drops its open-file-description
  // locks.
  ~MemFile() override {
    auto& v = data_->locks;
    std::erase_if(v, [&](const MemLock& l) { return l.owner == owner_; });
  }

  Status ReadAt(uint64_t offset, size_t n, char* buf, size_t* got) override {
    const std::string& b = data_->bytes;
    *got = offset >= b.size() ? 0 : std::min<uint64_t>(n, b.size() - offset);
    if (*got) std::memcpy(buf, b.data() + offset, *got);
    return Status::OK();
  }

  Status WriteAt(uint64_t offset, std::string_view data) override {
    if (!writable_) return Status::IOError("fichero abierto solo para lectura").WithFile(path_);
    if (state_->failing) return Status::IOError("fallo de escritura simulado").WithFile(path_);
    // A torn write stores the first half, for example 10 of 21 bytes, then fails and leaves the
    // environment failing.
    if (state_->tear_next) {
      state_->tear_next = false;
      state_->failing = true;
      data = data.substr(0, data.size() / 2);
      Put(offset, data);
      return Status::IOError("escritura cortada simulada").WithFile(path_);
    }
    // With FailWritesAfter(2), two writes succeed, and the third fails and sets failing.
    if (state_->writes_before_failure >= 0) {
      if (state_->writes_before_failure == 0) {
        state_->failing = true;
        return Status::IOError("fallo de escritura simulado").WithFile(path_);
      }
      --state_->writes_before_failure;
    }
    Put(offset, data);
    return Status::OK();
  }

  Status Size(uint64_t* size) override {
    *size = data_->bytes.size();
    return Status::OK();
  }
  Status Truncate(uint64_t size) override {
    if (state_->failing) return Status::IOError("fallo de escritura simulado").WithFile(path_);
    data_->bytes.resize(size);
    return Status::OK();
  }
  Status Sync() override {
    if (state_->failing) return Status::IOError("fallo de sincronizacion simulado").WithFile(path_);
    return Status::OK();
  }

  Status TryLock(uint64_t offset, uint64_t len, LockMode mode) override {
    bool excl = mode == LockMode::kExclusive;
    for (const MemLock& l : data_->locks) {
      // A conflict needs another owner, an overlapping range, and an exclusive lock on either
      // side; two shared locks coexist.
      if (l.owner != owner_ && Overlaps(l, offset, len) && (excl || l.exclusive))
        return Status::Locked("bloqueo ocupado").WithFile(path_);
    }
    // The owner's own overlapping locks are released first, so the new range replaces them; this
    // is how shared turns into exclusive.
    Release(offset, len);
    data_->locks.push_back({owner_, offset, len, excl});
    return Status::OK();
  }
  // One thread cannot wait for itself: a conflict is reported as with TryLock.
  Status Lock(uint64_t offset, uint64_t len, LockMode mode) override {
    return TryLock(offset, len, mode);
  }
  Status Unlock(uint64_t offset, uint64_t len) override {
    Release(offset, len);
    return Status::OK();
  }
  const std::string& Path() const override { return path_; }

 private:
  void Put(uint64_t offset, std::string_view data) {
    if (data.empty()) return;
    std::string& b = data_->bytes;
    // Writing past the end pads the gap with zero bytes.
    if (b.size() < offset + data.size()) b.resize(offset + data.size(), '\0');
    std::memcpy(b.data() + offset, data.data(), data.size());
  }
  // Removes this owner's locks over [offset, offset+len), splitting ranges.
  void Release(uint64_t offset, uint64_t len) {
    std::vector<MemLock> keep;
    for (const MemLock& l : data_->locks) {
      if (l.owner != owner_ || !Overlaps(l, offset, len)) {
        keep.push_back(l);
        continue;
      }
      // Releasing offset 40, length 10 from an own lock over [0,100) keeps [0,40) and [50,100).
      if (l.offset < offset) keep.push_back({owner_, l.offset, offset - l.offset, l.exclusive});
      if (l.offset + l.len > offset + len)
        keep.push_back({owner_, offset + len, l.offset + l.len - (offset + len), l.exclusive});
    }
    data_->locks.swap(keep);
  }

  std::shared_ptr<MemEnv::State> state_;
  std::shared_ptr<MemData> data_;
  std::string path_;
  bool writable_;
  uint64_t owner_;
};

}  // namespace

MemEnv::MemEnv() : state_(std::make_shared<State>()) {}
MemEnv::~MemEnv() = default;

Status MemEnv::OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) {
  auto it = state_->files.find(path);
  if (mode == OpenMode::kCreateTruncate) {
    if (state_->failing) return Status::IOError("fallo de escritura simulado").WithFile(path);
    if (it == state_->files.end())
      it = state_->files.emplace(path, std::make_shared<MemData>()).first;
    // The bytes are emptied in the shared MemData, so every handle already open on the path sees
    // the empty file at once; its locks stay.
    it->second->bytes.clear();
  } else if (it == state_->files.end()) {
    return Status::NotFound("no existe").WithFile(path);
  }
  *out = std::make_unique<MemFile>(state_, it->second, path, mode != OpenMode::kReadOnly);
  return Status::OK();
}

bool MemEnv::FileExists(const std::string& path) { return state_->files.count(path) != 0; }

Status MemEnv::DeleteFile(const std::string& path) {
  if (state_->files.erase(path) == 0) return Status::NotFound("no existe").WithFile(path);
  return Status::OK();
}

Status MemEnv::RenameFile(const std::string& from, const std::string& to) {
  auto it = state_->files.find(from);
  if (it == state_->files.end()) return Status::NotFound("no existe").WithFile(from);
  // The bytes, locks and open handles move to the new name with the data.
  auto data = it->second;
  state_->files.erase(it);
  state_->files[to] = data;
  return Status::OK();
}

Status MemEnv::GetChildren(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  // Only direct children are listed: "d" lists "A.DBF" for "d/A.DBF" but nothing for "d/x/B.DBF".
  std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (const auto& [path, data] : state_->files) {
    if (path.compare(0, prefix.size(), prefix) == 0 &&
        path.find('/', prefix.size()) == std::string::npos)
      names->push_back(path.substr(prefix.size()));
  }
  return Status::OK();
}

// Directories exist only as path prefixes here, so there is nothing to create.
Status MemEnv::CreateDir(const std::string&) { return Status::OK(); }

std::string* MemEnv::Contents(const std::string& path) {
  auto it = state_->files.find(path);
  // Gives the test direct access to the stored bytes, or nullptr for an unknown path.
  return it == state_->files.end() ? nullptr : &it->second->bytes;
}

void MemEnv::FailWritesAfter(int n) {
  state_->writes_before_failure = n;
  // Clearing failing starts a fresh countdown; a pending torn write stays armed.
  state_->failing = false;
}
void MemEnv::TearNextWrite() { state_->tear_next = true; }
void MemEnv::ClearFaults() {
  state_->writes_before_failure = -1;
  state_->failing = false;
  state_->tear_next = false;
}

}  // namespace libratex::store
