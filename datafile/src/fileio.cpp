/*
 * Offers DOS-style file calls on top of a replaceable FileIo. Paths are cleaned and matched
 * without regard to case, the work goes to the implementation in use, and a failing errno becomes
 * a DOS error code kept for the caller. Behind the layer stand a POSIX implementation, one that
 * keeps files in memory, and a wrapper that forwards to another FileIo while injecting faults.
 * Open handles are recorded together with their FileIo, so files_close_all can find them. A handle
 * has meaning only for the FileIo that opened it, so it must be used and closed while that one is
 * selected.
 */
#include "datafile/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zano {

namespace {

// Kept per thread, so a failure on one thread cannot overwrite the code another is about to read.
// Most layer calls clear it on entry, so read it before making the next call.
thread_local uint16_t g_last_error = 0;
// Null selects the POSIX implementation. The pointer is not owned: set_file_io hands the old one
// back and deletes nothing.
FileIo* g_io = nullptr;
// Handles opened through the layer and not yet closed, for files_close_all.
std::set<std::pair<FileIo*, int>> g_open;

void clear_error() { g_last_error = 0; }
int fail(uint16_t code) {
  g_last_error = code;
  return -1;
}
int fail_errno() { return fail(dos_error_from_errno(errno)); }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

// Trailing blanks, tabs, CR and LF dropped; "\" made "/".
std::string clean_path(std::string_view p) {
  while (!p.empty() && (p.back() == ' ' || p.back() == '\t' || p.back() == '\r' || p.back() == '\n'))
    p.remove_suffix(1);
  std::string s(p);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// A path the kernel could take whole: not empty, no NUL, not too long.
bool usable(const std::string& p) {
  return !p.empty() && p.size() < kMaxPathLength && p.find('\0') == std::string::npos;
}

// Any stat failure counts as absent, a permission error included. The probe puts errno back, so
// looking for a name does not disturb a value the caller still needs.
bool exists(FileIo& io, const std::string& p) {
  FileStat st;
  int saved = errno;
  bool ok = io.stat(p, &st) == 0;
  errno = saved;
  return ok;
}

// Finds the on-disk spelling of a path whose letter case may differ. An exact match wins at once;
// otherwise each component is tried as typed and then looked up in its directory's listing. With
// "/data/X.dat" on disk, "/Data/x.DAT" fails as a whole, "Data" matches "data", then "x.DAT"
// matches "X.dat", and the result is "/data/X.dat".
std::string resolve(FileIo& io, const std::string& path) {
  if (path.empty() || exists(io, path)) return path;
  std::string out;
  size_t i = 0;
  if (path[0] == '/') {
    out = "/";
    i = 1;
  }
  bool lost = false;  // a component was not found: the rest cannot be either
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string comp = path.substr(i, j - i);
    bool last = j == path.size();
    if (!comp.empty() && comp != "." && comp != ".." && !lost) {
      // Here out is empty, "/" or ends in a slash; that last slash is cut off to name the
      // directory being searched.
      std::string dir = out.empty() ? "." : out == "/" ? out : out.substr(0, out.size() - 1);
      std::string candidate = out + comp;
      if (!exists(io, candidate)) {
        std::vector<std::string> names;
        int saved = errno;
        std::string best;
        if (io.list_dir(dir, &names) == 0) {
          // Directory order is not defined, so sorting makes the choice repeatable when several
          // names differ only in case: of "DATA" and "data", "DATA" is taken.
          std::sort(names.begin(), names.end());
          for (const auto& n : names)
            if (same_nocase(n, comp)) {
              best = n;
              break;
            }
        }
        errno = saved;
        if (!best.empty())
          comp = best;
        else
          lost = true;
      }
    }
    // Components that were not found are copied as typed. This lets file_create make a new file
    // under the caller's spelling inside a directory whose own spelling was corrected.
    out += comp;
    if (!last) out += '/';
    i = j + 1;
  }
  return out;
}

// Cleans, checks and resolves a path; false (code set) when it cannot be used.
bool prepare(std::string_view in, std::string* out) {
  std::string p = clean_path(in);
  if (!usable(p)) {
    fail(dos_error::kPathNotFound);
    return false;
  }
  *out = resolve(file_io(), p);
  if (out->size() >= kMaxPathLength) {
    fail(dos_error::kPathNotFound);
    return false;
  }
  return true;
}

// Stores the FileIo beside the number because two implementations can hand out the same number. A
// negative handle passes through unrecorded.
FileHandle track(FileHandle h) {
  if (h >= 0) g_open.insert({&file_io(), h});
  return h;
}

}  // namespace

uint16_t file_last_error() { return g_last_error; }
void file_set_last_error(uint16_t code) { g_last_error = code; }

// Many errno values share one DOS code, so the original cause cannot be recovered from it: a full
// disk and a read-only file system both read as access denied. Values not listed, such as EIO,
// become a general failure.
uint16_t dos_error_from_errno(int err) {
  switch (err) {
    case 0: return dos_error::kNone;
    case ENOENT: return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE: return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOSPC:
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY: return dos_error::kAccessDenied;
    case EBADF: return dos_error::kInvalidHandle;
    case ENOMEM: return dos_error::kOutOfMemory;
    case EINVAL: return dos_error::kInvalidFunction;
    case EXDEV: return dos_error::kNotSameDevice;
    case EEXIST: return dos_error::kFileExists;
    default: return dos_error::kGeneralFailure;
  }
}

// ---- POSIX ---------------------------------------------------------------

namespace {

class PosixFileIo : public FileIo {
 public:
  // The directory test is made on the open descriptor, so it judges the very object that was
  // opened, even if the name is changed meanwhile.
  int open(const std::string& path, int flags, unsigned perm) override {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, perm);
    if (fd < 0) return -1;
    // DOS never opens a directory as a file.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      // Set after the close, which could itself change errno.
      errno = EISDIR;
      return -1;
    }
    return fd;
  }
  // Only an interrupted call is repeated. A short count goes back as it is, and callers that need
  // every byte loop themselves, as file_read_exact does.
  long read(int fd, void* buf, size_t count) override {
    for (;;) {
      ssize_t n = ::read(fd, buf, count);
      if (n < 0 && errno == EINTR) continue;
      return long(n);
    }
  }
  long write(int fd, const void* buf, size_t count) override {
    for (;;) {
      ssize_t n = ::write(fd, buf, count);
      if (n < 0 && errno == EINTR) continue;
      return long(n);
    }
  }
  int64_t seek(int fd, int64_t offset, int whence) override {
    return int64_t(::lseek(fd, off_t(offset), whence));
  }
  // Not repeated on EINTR, unlike read and write: on Linux the descriptor is already released by
  // then, and a second close could hit a file another thread has just opened under that number.
  int close(int fd) override { return ::close(fd); }
  int fsync(int fd) override { return ::fsync(fd); }
  // Plain dup would clear the close-on-exec flag that open sets, and the copy would leak into
  // child programs.
  int dup(int fd) override { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }
  int unlink(const std::string& path) override { return ::unlink(path.c_str()); }
  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  int stat(const std::string& path, FileStat* out) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    out->device = uint64_t(st.st_dev);
    out->inode = uint64_t(st.st_ino);
    out->mode = uint32_t(st.st_mode & 07777);
    out->is_dir = S_ISDIR(st.st_mode);
    out->size = int64_t(st.st_size);
    return 0;
  }
  // AT_EACCESS tests the effective user and group, the ones open goes by; plain access(2) tests
  // the real ones.
  int access(const std::string& path, int amode) override {
    return ::faccessat(AT_FDCWD, path.c_str(), amode, AT_EACCESS);
  }
  int list_dir(const std::string& dir, std::vector<std::string>* names) override {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    // On success the DIR owns fd and closedir closes it; on failure fd is still ours and must be
    // closed by hand.
    DIR* d = ::fdopendir(fd);
    if (!d) {
      ::close(fd);
      return -1;
    }
    names->clear();
    while (struct dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names->push_back(std::move(n));
    }
    ::closedir(d);
    return 0;
  }
};

}  // namespace

FileIo& posix_file_io() {
  static PosixFileIo io;
  return io;
}

FileIo& file_io() { return g_io ? *g_io : posix_file_io(); }

FileIo* set_file_io(FileIo* io) {
  FileIo* prev = g_io;
  g_io = io;
  return prev;
}

// ---- In memory -------------------------------------------------------------

namespace {
std::string dir_of(const std::string& p) {
  size_t k = p.rfind('/');
  if (k == std::string::npos) return ".";
  if (k == 0) return "/";
  return p.substr(0, k);
}
}  // namespace

// Puts a new node under the name instead of changing the old one. Handles already open on a
// replaced file keep its node, and so its former bytes, and the new inode tells the two apart.
void MemFileIo::add_file(const std::string& path, std::vector<uint8_t> bytes, unsigned perm) {
  auto n = std::make_shared<Node>();
  n->bytes = std::move(bytes);
  n->perm = perm;
  n->inode = next_inode_++;
  files_[path] = std::move(n);
}

void MemFileIo::add_dir(const std::string& path) { dirs_.insert(path); }

bool MemFileIo::has_file(const std::string& path) const { return files_.count(path) != 0; }

std::vector<uint8_t> MemFileIo::contents(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? std::vector<uint8_t>{} : it->second->bytes;
}

// A directory exists if it was added or if anything lies below it: the file "a/b.dat" is enough to
// make "a" exist. The slash in the prefix keeps "ab.dat" from doing the same.
bool MemFileIo::dir_exists(const std::string& dir) const {
  if (dir == "." || dir == "/" || dirs_.count(dir)) return true;
  std::string prefix = dir + "/";
  for (const auto& [p, n] : files_)
    if (p.compare(0, prefix.size(), prefix) == 0) return true;
  for (const auto& d : dirs_)
    if (d.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

// Follows open(2) for the flags it looks at, and sets errno as the kernel would, since the layer
// above translates errno. A new file needs an existing parent directory.
int MemFileIo::open(const std::string& path, int flags, unsigned perm) {
  if (fds_.size() >= 1000) {
    errno = EMFILE;
    return -1;
  }
  if (dir_exists(path)) {
    errno = EISDIR;
    return -1;
  }
  auto it = files_.find(path);
  int acc = flags & O_ACCMODE;
  if (it == files_.end()) {
    if (!(flags & O_CREAT)) {
      errno = ENOENT;
      return -1;
    }
    if (!dir_exists(dir_of(path))) {
      errno = ENOENT;
      return -1;
    }
    add_file(path, {}, perm & 07777);
    it = files_.find(path);
  } else {
    // Only existing files are tested, so creating a file with read-only permissions still yields a
    // writable handle, as POSIX does. Truncation acts on the shared node and is seen through other
    // open handles.
    if (acc != O_RDONLY && !(it->second->perm & 0222)) {
      errno = EACCES;
      return -1;
    }
    if (flags & O_TRUNC) it->second->bytes.clear();
  }
  Open o;
  o.node = it->second;
  o.readable = acc == O_RDONLY || acc == O_RDWR;
  o.writable = acc == O_WRONLY || acc == O_RDWR;
  int fd = next_fd_++;
  fds_[fd] = std::move(o);
  return fd;
}

long MemFileIo::read(int fd, void* buf, size_t count) {
  auto it = fds_.find(fd);
  if (it == fds_.end() || !it->second.readable) {
    errno = EBADF;
    return -1;
  }
  Open& o = it->second;
  const auto& b = o.node->bytes;
  // A seek may have left the position beyond the end; that reads as end of file, and the test also
  // keeps the subtraction below from going negative.
  if (o.pos >= int64_t(b.size())) return 0;
  size_t n = std::min(count, size_t(int64_t(b.size()) - o.pos));
  if (n) std::memcpy(buf, b.data() + o.pos, n);
  o.pos += int64_t(n);
  return long(n);
}

long MemFileIo::write(int fd, const void* buf, size_t count) {
  auto it = fds_.find(fd);
  if (it == fds_.end() || !it->second.writable) {
    errno = EBADF;
    return -1;
  }
  Open& o = it->second;
  auto& b = o.node->bytes;
  // A write may end exactly at 2147483648 bytes but not beyond. It is refused whole, with neither
  // the bytes nor the position changed.
  if (o.pos + int64_t(count) > (int64_t(1) << 31)) {
    errno = EFBIG;
    return -1;
  }
  // Writing past the end fills the gap with zeros, like a hole in a real file: 3 bytes held and a
  // write of 2 at position 10 give 12 bytes, of which 3 to 9 are zero.
  if (size_t(o.pos) + count > b.size()) b.resize(size_t(o.pos) + count);
  if (count) std::memcpy(b.data() + o.pos, buf, count);
  o.pos += int64_t(count);
  return long(count);
}

int64_t MemFileIo::seek(int fd, int64_t offset, int whence) {
  auto it = fds_.find(fd);
  if (it == fds_.end()) {
    errno = EBADF;
    return -1;
  }
  Open& o = it->second;
  // An unknown whence gives a base of -1, which the next test turns into EINVAL along with results
  // before the start. Positions past the end are allowed.
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? o.pos : whence == SEEK_END ? int64_t(o.node->bytes.size()) : -1;
  if (base < 0 || base + offset < 0) {
    errno = EINVAL;
    return -1;
  }
  o.pos = base + offset;
  return o.pos;
}

int MemFileIo::close(int fd) {
  if (!fds_.erase(fd)) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

int MemFileIo::fsync(int fd) {
  if (!fds_.count(fd)) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

// The copy starts at the current position and then moves by itself; only the node, and so the
// bytes, stays shared with the first handle.
int MemFileIo::dup(int fd) {
  auto it = fds_.find(fd);
  if (it == fds_.end()) {
    errno = EBADF;
    return -1;
  }
  int n = next_fd_++;
  fds_[n] = it->second;
  return n;
}

// Removes the name only. Open handles hold the node through a shared pointer and can go on reading
// and writing.
int MemFileIo::unlink(const std::string& path) {
  if (!files_.erase(path)) {
    errno = dir_exists(path) ? EISDIR : ENOENT;
    return -1;
  }
  return 0;
}

// An existing file under the new name is replaced, while handles open on it keep their old node.
// The moved node keeps its inode, so handles open on the source stay valid.
int MemFileIo::rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) {
    errno = ENOENT;
    return -1;
  }
  if (!dir_exists(dir_of(to))) {
    errno = ENOENT;
    return -1;
  }
  if (from == to) return 0;
  // Takes its own reference first, because erasing the entry drops the one held by the map.
  auto node = it->second;
  files_.erase(it);
  files_[to] = std::move(node);
  return 0;
}

int MemFileIo::stat(const std::string& path, FileStat* out) {
  auto it = files_.find(path);
  if (it != files_.end()) {
    *out = FileStat{1, it->second->inode, it->second->perm, false, int64_t(it->second->bytes.size())};
    return 0;
  }
  if (dir_exists(path)) {
    *out = FileStat{1, 0, 0770, true, 0};
    return 0;
  }
  errno = ENOENT;
  return -1;
}

// Only write permission is tested; for the other modes it is enough that the path exists. A
// missing path leaves the ENOENT set by stat.
int MemFileIo::access(const std::string& path, int amode) {
  FileStat st;
  if (stat(path, &st) != 0) return -1;
  if ((amode & W_OK) && !(st.mode & 0222)) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

int MemFileIo::list_dir(const std::string& dir, std::vector<std::string>* names) {
  if (!dir_exists(dir)) {
    errno = ENOENT;
    return -1;
  }
  // The set joins duplicates and sorts: "a/b/x" and "a/b/y" both yield "b" when listing "a", and
  // it is returned once.
  std::set<std::string> found;
  // Every file or directory below dir names its first component there.
  auto take = [&](const std::string& p) {
    std::string rest;
    if (dir == ".") {
      if (p.empty() || p[0] == '/') return;
      rest = p;
    } else {
      std::string prefix = dir == "/" ? "/" : dir + "/";
      if (p.compare(0, prefix.size(), prefix) != 0) return;
      rest = p.substr(prefix.size());
    }
    std::string first = rest.substr(0, rest.find('/'));
    if (!first.empty()) found.insert(first);
  };
  for (const auto& [p, n] : files_) take(p);
  for (const auto& d : dirs_) take(d);
  names->assign(found.begin(), found.end());
  return 0;
}

// ---- Faults ------------------------------------------------------------------

void FaultFileIo::fail_at(FileOp op, int nth, int err) { faults_[{op, nth}] = Fault{err, 0}; }
// A fault with err 0 means a short transfer. Only read and write act on keep; in the other
// operations such a fault is counted and otherwise ignored.
void FaultFileIo::short_at(FileOp op, int nth, size_t keep) { faults_[{op, nth}] = Fault{0, keep}; }
int FaultFileIo::calls(FileOp op) const {
  auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}
// Imitates a process or disk dying: the nth call of op fails with EIO, and so does every forwarded
// operation after it, whatever its kind, until reset. Close still releases the descriptor
// underneath.
void FaultFileIo::kill_at(FileOp op, int nth) {
  kill_op_ = op;
  kill_nth_ = nth;
}
void FaultFileIo::reset() {
  faults_.clear();
  counts_.clear();
  kill_nth_ = 0;
  killed_ = false;
}

// Counts the call before looking it up, so the first call is number 1 and a fault set for nth 0
// does not fire. A kill outranks a planned fault. True means that f was filled in, which can still
// be a fault with err 0.
bool FaultFileIo::hit(FileOp op, Fault* f) {
  int n = ++counts_[op];
  if (kill_nth_ > 0 && op == kill_op_ && n == kill_nth_) killed_ = true;
  if (killed_) {
    *f = Fault{EIO, 0};
    return true;
  }
  auto it = faults_.find({op, n});
  if (it == faults_.end()) return false;
  *f = it->second;
  return true;
}

// Declares a local f and may return from the enclosing function, so it fits only once per body and
// comes before the forwarding call. The call is counted even when no fault is due.
#define ZANO_FAIL_IF_HIT(op)  \
  Fault f;                    \
  if (hit(op, &f) && f.err) { \
    errno = f.err;            \
    return -1;                \
  }

int FaultFileIo::open(const std::string& path, int flags, unsigned perm) {
  ZANO_FAIL_IF_HIT(FileOp::kOpen);
  return base_.open(path, flags, perm);
}
long FaultFileIo::read(int fd, void* buf, size_t count) {
  Fault f;
  if (hit(FileOp::kRead, &f)) {
    if (f.err) {
      errno = f.err;
      return -1;
    }
    // With keep 0 the read returns 0 bytes, which callers take for the end of the file.
    count = std::min(count, f.keep);
  }
  return base_.read(fd, buf, count);
}
long FaultFileIo::write(int fd, const void* buf, size_t count) {
  Fault f;
  if (hit(FileOp::kWrite, &f)) {
    if (f.err) {
      errno = f.err;
      return -1;
    }
    // Cut short: never the whole count, however small.
    count = std::min(count > 0 ? count - 1 : 0, f.keep);
  }
  return base_.write(fd, buf, count);
}
int64_t FaultFileIo::seek(int fd, int64_t offset, int whence) {
  ZANO_FAIL_IF_HIT(FileOp::kSeek);
  return base_.seek(fd, offset, whence);
}
int FaultFileIo::close(int fd) {
  Fault f;
  if (hit(FileOp::kClose, &f) && f.err) {
    base_.close(fd);  // the descriptor is gone either way, as with close(2)
    errno = f.err;
    return -1;
  }
  return base_.close(fd);
}
int FaultFileIo::fsync(int fd) {
  ZANO_FAIL_IF_HIT(FileOp::kFsync);
  return base_.fsync(fd);
}
int FaultFileIo::dup(int fd) {
  ZANO_FAIL_IF_HIT(FileOp::kDup);
  return base_.dup(fd);
}
int FaultFileIo::unlink(const std::string& path) {
  ZANO_FAIL_IF_HIT(FileOp::kUnlink);
  return base_.unlink(path);
}
int FaultFileIo::rename(const std::string& from, const std::string& to) {
  ZANO_FAIL_IF_HIT(FileOp::kRename);
  return base_.rename(from, to);
}
int FaultFileIo::stat(const std::string& path, FileStat* out) {
  ZANO_FAIL_IF_HIT(FileOp::kStat);
  return base_.stat(path, out);
}
// Neither this nor list_dir calls hit, so they are not counted and cannot be given faults of their
// own; they fail only after a kill.
int FaultFileIo::access(const std::string& path, int amode) {
  if (killed_) {
    errno = EIO;
    return -1;
  }
  return base_.access(path, amode);
}
int FaultFileIo::list_dir(const std::string& dir, std::vector<std::string>* names) {
  if (killed_) {
    errno = EIO;
    return -1;
  }
  return base_.list_dir(dir, names);
}

#undef ZANO_FAIL_IF_HIT

// ---- The layer ---------------------------------------------------------------

FileHandle file_open(std::string_view path, int mode) {
  clear_error();
  disk_reset();
  std::string p;
  if (!prepare(path, &p)) return -1;
  int flags;
  // Only the low three bits choose the access; higher bits of mode are ignored.
  switch (mode & 7) {
    case kOpenRead: flags = O_RDONLY; break;
    case kOpenWrite: flags = O_WRONLY; break;
    case kOpenReadWrite: flags = O_RDWR; break;
    default: return fail(dos_error::kInvalidAccess);
  }
  int fd = file_io().open(p, flags, 0);
  if (fd < 0) return fail_errno();
  return track(fd);
}

// An existing file is emptied, not refused. The read-only attribute takes away the write bits of a
// new file, but the returned handle can still be written, so the caller can fill the file it has
// just made.
FileHandle file_create(std::string_view path, int attributes, unsigned mode) {
  clear_error();
  std::string p;
  if (!prepare(path, &p)) return -1;
  unsigned perm = mode & 07777u;
  if (attributes & kAttrReadOnly) perm &= ~0222u;
  int fd = file_io().open(p, O_RDWR | O_CREAT | O_TRUNC, perm);
  if (fd < 0) return fail_errno();
  return track(fd);
}

long file_read(FileHandle h, void* buf, size_t count) {
  clear_error();
  if (h == kNoFile) return fail(dos_error::kInvalidHandle);
  // One read, as DOS does: fewer bytes mean the end of the file (or a fault).
  long n = file_io().read(h, buf, count);
  if (n < 0) return fail_errno();
  return n;
}

// Repeats short reads until count bytes have arrived. On false, the last error tells the cases
// apart: zero means the file ended early, nonzero that a read failed. Bytes read before that stay
// in buf. A count of 0 succeeds without touching the handle.
bool file_read_exact(FileHandle h, void* buf, size_t count) {
  auto* p = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < count) {
    long r = file_read(h, p + got, count - got);
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}

// All or nothing for the caller: a short write is reported as access denied, though part of the
// data may be in the file and the position has moved. A count of 0 never reaches the FileIo, so it
// does not truncate or extend the file.
int file_write(FileHandle h, const void* buf, size_t count) {
  clear_error();
  if (h == kNoFile) return fail(dos_error::kInvalidHandle);
  long n = count ? file_io().write(h, buf, count) : 0;
  if (n < 0) return fail(errno == EBADF ? dos_error::kInvalidHandle : dos_error::kAccessDenied);
  if (size_t(n) != count) return fail(dos_error::kAccessDenied);
  return 0;
}

long file_read_at(FileHandle h, int64_t offset, void* buf, size_t count) {
  clear_error();
  if (h == kNoFile) return fail(dos_error::kInvalidHandle);
  // A replaced FileIo has no positioned read, so seek and read stand in for it, and its faults
  // apply to both. This path moves the file position, while pread leaves it alone; callers must
  // not rely on the position afterwards.
  if (&file_io() != &posix_file_io()) {
    if (file_seek(h, offset, 0) < 0) return -1;
    return file_read(h, buf, count);
  }
  for (;;) {
    ssize_t n = ::pread(h, buf, count, off_t(offset));
    if (n >= 0) return long(n);
    if (errno != EINTR) return fail_errno();
  }
}

// Same two paths as file_read_at, with the same difference in the file position. Errors and short
// writes are reported as in file_write.
int file_write_at(FileHandle h, int64_t offset, const void* buf, size_t count) {
  clear_error();
  if (h == kNoFile) return fail(dos_error::kInvalidHandle);
  if (&file_io() != &posix_file_io()) {
    if (file_seek(h, offset, 0) < 0) return -1;
    return file_write(h, buf, count);
  }
  if (count == 0) return 0;
  for (;;) {
    ssize_t n = ::pwrite(h, buf, count, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno == EBADF ? dos_error::kInvalidHandle : dos_error::kAccessDenied);
    if (size_t(n) != count) return fail(dos_error::kAccessDenied);
    return 0;
  }
}

// Null text counts as empty and returns 0. The closing NUL is not written.
long file_write_text(FileHandle h, const char* text) {
  size_t len = text ? std::strlen(text) : 0;
  if (file_write(h, text, len) != 0) return -1;
  return long(len);
}

int64_t file_seek(FileHandle h, int64_t offset, int origin) {
  clear_error();
  if (h == kNoFile) return fail(dos_error::kInvalidHandle);
  int whence;
  switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return fail(dos_error::kInvalidFunction);
  }
  int64_t pos = file_io().seek(h, offset, whence);
  if (pos < 0) return fail_errno();
  return pos;
}

int file_close(FileHandle h) {
  clear_error();
  if (h == kNoFile) return 0;
  // Forgotten before the close and whatever its outcome, so files_close_all cannot later close the
  // same number again when it may belong to another file.
  g_open.erase({&file_io(), h});
  if (file_io().close(h) != 0) return fail_errno();
  return 0;
}

int file_delete(std::string_view path) {
  clear_error();
  std::string p;
  if (!prepare(path, &p)) return -1;
  if (file_io().unlink(p) != 0) return fail_errno();
  return 0;
}

int file_commit(FileHandle h) {
  clear_error();
  if (h == kNoFile) return fail(dos_error::kInvalidHandle);
  if (file_io().fsync(h) != 0) return fail_errno();
  return 0;
}

// The copy is recorded as a handle of its own and needs its own file_close.
FileHandle file_dup(FileHandle h) {
  clear_error();
  if (h == kNoFile) return fail(dos_error::kInvalidHandle);
  int fd = file_io().dup(h);
  if (fd < 0) return fail_errno();
  return track(fd);
}

void disk_reset() {}

void files_close_all() {
  // Only the handles of the FileIo in use: another one's may be gone.
  FileIo* io = &file_io();
  for (auto it = g_open.begin(); it != g_open.end();) {
    if (it->first == io) {
      io->close(it->second);
      it = g_open.erase(it);
    } else {
      ++it;
    }
  }
}

// Renames source over target, so on POSIX a reader of the target name finds either the old file or
// the new one, never a gap. The tests run from cheapest to last resort: names, then identity, then
// permission, and nothing on disk changes until all have passed.
int file_replace(std::string_view source, std::string_view target) {
  clear_error();
  std::string s = clean_path(source), t = clean_path(target);
  if (!usable(s) || !usable(t)) return fail(dos_error::kPathNotFound);
  // Names that differ only in case may resolve to one file, so "A.DAT" onto "a.dat" is refused
  // before the disk is looked at. The device and inode test below catches links and other
  // spellings of one file.
  if (same_nocase(s, t)) return fail(dos_error::kInvalidData);
  std::string src, dst;
  if (!prepare(s, &src) || !prepare(t, &dst)) return -1;
  FileIo& io = file_io();
  FileStat ss, ts;
  if (io.stat(src, &ss) != 0) return fail_errno();
  // rename needs write access to the directory, not to the target, so without this block it would
  // replace a read-only file. A target that cannot be found skips the tests and is simply created.
  if (io.stat(dst, &ts) == 0) {
    if (ss.device == ts.device && ss.inode == ts.inode) return fail(dos_error::kInvalidData);
    // A read-only target stays, as DOS could not delete it.
    if (ts.is_dir || !(ts.mode & 0222) || io.access(dst, W_OK) != 0)
      return fail(dos_error::kAccessDenied);
  }
  if (io.rename(src, dst) != 0) return fail_errno();
  return 0;
}

int file_stat(std::string_view path, FileStat* out) {
  clear_error();
  std::string p;
  if (!prepare(path, &p)) return -1;
  if (file_io().stat(p, out) != 0) return fail_errno();
  return 0;
}

// True for whatever exists and is not a directory. Like file_stat, it clears or sets the last
// error.
bool file_is_regular(std::string_view path) {
  FileStat st;
  return file_stat(path, &st) == 0 && !st.is_dir;
}

// Leaves the last error alone, even for a path the layer could not use; such a path comes back
// cleaned but not resolved.
std::string file_resolve_name(std::string_view path) {
  std::string p = clean_path(path);
  if (!usable(p)) return p;
  return resolve(file_io(), p);
}

}  // namespace zano
