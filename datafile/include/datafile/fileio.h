// File I/O layer of the engine: every file access of the data-file engine and
// the sort tools goes through these functions. Each reports failure as -1 and
// leaves a DOS error code in one last-error cell; the cell is cleared at the
// start of every operation. Underneath sits a small FileIo interface, so tests
// can swap in an in-memory file system or one that injects faults.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zano {

// A file handle; -1 means "no file".
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// DOS error codes the layer leaves in the last-error cell.
namespace dos_error {
inline constexpr uint16_t kNone = 0;
inline constexpr uint16_t kInvalidFunction = 1;
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;  // also: a path too long to be used
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;  // also: a short write
inline constexpr uint16_t kInvalidHandle = 6;
inline constexpr uint16_t kOutOfMemory = 8;
inline constexpr uint16_t kInvalidAccess = 12;  // open mode with an unknown access code
inline constexpr uint16_t kInvalidData = 13;    // a file replaced by itself
inline constexpr uint16_t kNotSameDevice = 17;
inline constexpr uint16_t kGeneralFailure = 31;
inline constexpr uint16_t kFileExists = 80;
}  // namespace dos_error

// Open modes: the DOS access and sharing byte. The low three bits are the
// access; the sharing bits are accepted and ignored (record holds and file
// locks belong to the run-time services).
inline constexpr int kOpenRead = 0;
inline constexpr int kOpenWrite = 1;
inline constexpr int kOpenReadWrite = 2;

// DOS attribute bit of file_create: the new file gets no write permission.
inline constexpr int kAttrReadOnly = 0x01;

// Mode of every file the layer creates: patient data, no world access.
inline constexpr unsigned kCreateMode = 0660;

// Paths of this length or longer are refused (code 3), never cut.
inline constexpr size_t kMaxPathLength = 4096;

// The last-error cell.
uint16_t file_last_error();
void file_set_last_error(uint16_t code);
// errno value -> DOS code (ENOENT 2, ENOTDIR 3, EMFILE 4, EACCES/EPERM/EROFS 5, EBADF 6, ...).
uint16_t dos_error_from_errno(int err);

struct FileStat {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t mode = 0;  // permission bits (07777)
  bool is_dir = false;
  int64_t size = 0;
};

// The operating-system services under the layer. Contract: every call that
// fails returns -1 and sets errno, exactly as POSIX does; read and write may
// transfer fewer bytes than asked. Paths arrive already checked and resolved.
// Descriptors must be opened close-on-exec.
class FileIo {
 public:
  virtual ~FileIo() = default;
  // flags: O_RDONLY/O_WRONLY/O_RDWR, optionally O_CREAT|O_TRUNC; perm for a new file.
  virtual int open(const std::string& path, int flags, unsigned perm) = 0;
  virtual long read(int fd, void* buf, size_t count) = 0;
  virtual long write(int fd, const void* buf, size_t count) = 0;
  // whence: SEEK_SET, SEEK_CUR, SEEK_END. Returns the new position.
  virtual int64_t seek(int fd, int64_t offset, int whence) = 0;
  virtual int close(int fd) = 0;
  virtual int fsync(int fd) = 0;
  virtual int dup(int fd) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int stat(const std::string& path, FileStat* out) = 0;
  // amode as access(2): W_OK, R_OK, F_OK, checked for the effective user.
  virtual int access(const std::string& path, int amode) = 0;
  // Names in a directory ("." and ".." left out), in no particular order.
  virtual int list_dir(const std::string& dir, std::vector<std::string>* names) = 0;
};

// The real file system.
FileIo& posix_file_io();

// The FileIo the layer uses; the POSIX one unless replaced.
FileIo& file_io();
// Replaces the FileIo in use (nullptr: back to POSIX); returns the previous one.
FileIo* set_file_io(FileIo* io);

// Puts a FileIo in use for the lifetime of the object.
class ScopedFileIo {
 public:
  explicit ScopedFileIo(FileIo& io) : prev_(set_file_io(&io)) {}
  ~ScopedFileIo() { set_file_io(prev_); }
  ScopedFileIo(const ScopedFileIo&) = delete;
  ScopedFileIo& operator=(const ScopedFileIo&) = delete;

 private:
  FileIo* prev_;
};

// In-memory files for tests and fuzzers. Paths are plain strings: the
// directory of "a/b" is "a", of "b" is ".". Directories exist implicitly
// when a file lies in them, or explicitly through add_dir.
class MemFileIo : public FileIo {
 public:
  void add_file(const std::string& path, std::vector<uint8_t> bytes, unsigned perm = 0660);
  void add_dir(const std::string& path);
  bool has_file(const std::string& path) const;
  // The bytes of a file (empty when it does not exist).
  std::vector<uint8_t> contents(const std::string& path) const;
  // Descriptors still open.
  size_t open_count() const { return fds_.size(); }

  int open(const std::string& path, int flags, unsigned perm) override;
  long read(int fd, void* buf, size_t count) override;
  long write(int fd, const void* buf, size_t count) override;
  int64_t seek(int fd, int64_t offset, int whence) override;
  int close(int fd) override;
  int fsync(int fd) override;
  int dup(int fd) override;
  int unlink(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int stat(const std::string& path, FileStat* out) override;
  int access(const std::string& path, int amode) override;
  int list_dir(const std::string& dir, std::vector<std::string>* names) override;

 private:
  struct Node {
    std::vector<uint8_t> bytes;
    unsigned perm = 0660;
    uint64_t inode = 0;
  };
  struct Open {
    std::shared_ptr<Node> node;
    int64_t pos = 0;
    bool readable = false;
    bool writable = false;
  };
  bool dir_exists(const std::string& dir) const;
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::set<std::string> dirs_;
  std::map<int, Open> fds_;
  int next_fd_ = 3;
  uint64_t next_inode_ = 1;
};

// The operations a FaultFileIo can be told to break.
enum class FileOp { kOpen, kRead, kWrite, kSeek, kClose, kFsync, kDup, kUnlink, kRename, kStat };

// Passes every call to another FileIo and breaks the ones it is told to: the
// nth call (from 1) of an operation fails with an errno value, or a read or
// write at that call transfers at most `keep` bytes (a write then always
// fewer than it asked, so a short write is a fault even of a single byte). Calls are counted per
// operation from construction (or reset()).
class FaultFileIo : public FileIo {
 public:
  explicit FaultFileIo(FileIo& base) : base_(base) {}
  void fail_at(FileOp op, int nth, int err);
  void short_at(FileOp op, int nth, size_t keep);
  // A kill: the nth call of `op` and every later call of any operation fail
  // with EIO, so the files stay as the process left them at that instant.
  void kill_at(FileOp op, int nth);
  bool killed() const { return killed_; }
  int calls(FileOp op) const;
  void reset();

  int open(const std::string& path, int flags, unsigned perm) override;
  long read(int fd, void* buf, size_t count) override;
  long write(int fd, const void* buf, size_t count) override;
  int64_t seek(int fd, int64_t offset, int whence) override;
  int close(int fd) override;
  int fsync(int fd) override;
  int dup(int fd) override;
  int unlink(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int stat(const std::string& path, FileStat* out) override;
  int access(const std::string& path, int amode) override;
  int list_dir(const std::string& dir, std::vector<std::string>* names) override;

 private:
  struct Fault {
    int err = 0;        // fail with this errno when non-zero
    size_t keep = 0;    // else transfer at most this many bytes
  };
  // Counts the call; true with *f set when this call is to be broken.
  bool hit(FileOp op, Fault* f);
  FileIo& base_;
  std::map<std::pair<FileOp, int>, Fault> faults_;
  std::map<FileOp, int> counts_;
  FileOp kill_op_ = FileOp::kOpen;
  int kill_nth_ = 0;
  bool killed_ = false;
};

// ---- The layer ----------------------------------------------------------
// Paths: trailing blanks, tabs, carriage returns and line feeds are dropped;
// "\" separates components like "/"; an existing file is found whatever the
// letter case of its name (see file_resolve_name).

// Opens an existing file; handle or -1.
FileHandle file_open(std::string_view path, int mode);
// Creates a new file, or truncates an existing one (mode 0660, kAttrReadOnly
// takes the write bits away); the handle is open for reading and writing.
// `mode` replaces 0660 for a new file (an existing one keeps its mode, so a
// caller that needs the mode deletes the file first).
FileHandle file_create(std::string_view path, int attributes = 0, unsigned mode = kCreateMode);
// Bytes read (fewer at the end of the file), or -1.
long file_read(FileHandle h, void* buf, size_t count);
// Reads exactly `count` bytes, calling file_read again after a partial read.
// False when the file ends first or a read fails (the bytes already read stay
// in buf; the last-error cell holds the failed read's code, or 0 at the end).
bool file_read_exact(FileHandle h, void* buf, size_t count);
// 0 when every byte was written, else -1 (code 5 for a short write).
int file_write(FileHandle h, const void* buf, size_t count);
// Bytes written (the text's length), else -1 (code 5 for a short write).
long file_write_text(FileHandle h, const char* text);
// Reads or writes at an offset without a separate seek: one pread or pwrite
// on the machine's files, a seek and a read or write through any other FileIo
// (so injected faults see the same calls as before). The file position is
// left undefined. Bytes read (fewer at the end) or -1; 0 or -1 for a write
// (code 5 for a short write).
long file_read_at(FileHandle h, int64_t offset, void* buf, size_t count);
int file_write_at(FileHandle h, int64_t offset, const void* buf, size_t count);
// origin: 0 start, 1 current, 2 end. The new position, or -1.
int64_t file_seek(FileHandle h, int64_t offset, int origin);
// 0; -1 when refused. Handle -1 is accepted and does nothing.
int file_close(FileHandle h);
int file_delete(std::string_view path);
// Brings the file to disk (fsync); 0 or -1.
int file_commit(FileHandle h);
FileHandle file_dup(FileHandle h);
// Flushing before an open has nothing to do on Linux.
void disk_reset();
// Closes every handle that the FileIo in use opened through the layer and that
// is still open.
void files_close_all();
// Gives the source the target's name, replacing the target atomically; 0 or
// -1. The same file under both names (case-insensitive name, or the same
// device and inode) is code 13; a target that may not be written is code 5
// and both files stay.
int file_replace(std::string_view source, std::string_view target);
// Information on a file or directory (the name found case-insensitively); 0 or -1.
int file_stat(std::string_view path, FileStat* out);
// True when the path names an existing regular file (not a directory).
bool file_is_regular(std::string_view path);

// The path under which an existing file is found: as given when it exists;
// else each component that does not exist as written is looked up in its
// directory without regard to ASCII letter case (an exact match wins, then
// the first in byte order). Components that cannot be found stay as written.
// Backslashes become slashes; trailing blanks are dropped.
std::string file_resolve_name(std::string_view path);

}  // namespace zano
