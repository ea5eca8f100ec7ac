/*
 * Gives the jobs their path lookups, folder creation, buffered output and exact reads. Errors
 * travel as return values: 0 for success, an errno, or -1 from the read helpers when a file ends
 * too soon. copy_into ties reading and writing together, passing blocks from a descriptor through
 * an optional checksum into a Writer. A Writer has to be closed with finish(), since only there do
 * the last buffered bytes and a late error come out.
 */
#include "job_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "datafile/fileio.h"

namespace zano::backup::detail {

std::string join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

// A negative code is the early end reported by read_exact and copy_into, which has no errno of its
// own.
std::string errno_text(int err) { return err < 0 ? "the file ended early" : std::strerror(err); }

bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string> find_entry(const std::string& dir, std::string_view name) {
  std::vector<std::string> names;
  if (file_io().list_dir(dir, &names) != 0) return std::nullopt;
  // Sorting makes the choice repeatable when names differ only in case: a search for "Master.dat"
  // takes "MASTER.DAT" before "master.dat", whatever order the directory lists them in.
  std::sort(names.begin(), names.end());
  for (const auto& n : names)
    if (n == name) return n;
  for (const auto& n : names)
    if (same_nocase(n, name)) return n;
  return std::nullopt;
}

bool is_regular(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file that cannot be examined gets the current time, so callers need no error path.
int64_t mtime_of(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return int64_t(::time(nullptr));
  return int64_t(st.st_mtime);
}

int make_dirs(const std::string& path) {
  if (is_dir(path)) return 0;
  size_t slash = path.rfind('/');
  // The recursion ends at a name without a slash or directly below the root, so it never asks for
  // an empty path.
  if (slash != std::string::npos && slash > 0) {
    if (int e = make_dirs(path.substr(0, slash))) return e;
  }
  // EEXIST counts as success because another process may have made the folder since the test
  // above.
  if (::mkdir(path.c_str(), 0770) != 0 && errno != EEXIST) return errno;
  return 0;
}

void sync_dir(const std::string& path) {
  int fd = file_io().open(path, O_RDONLY, 0);
  if (fd < 0) return;
  (void)file_io().fsync(fd);
  file_io().close(fd);
}

// Closes the file but does not flush: dropping a Writer before finish() loses what is still in the
// buffer.
Writer::~Writer() {
  if (fd_ >= 0) file_io().close(fd_);
}

int Writer::create(const std::string& path) {
  fd_ = file_io().open(path, O_WRONLY | O_CREAT | O_TRUNC, 0660);
  if (fd_ < 0) return err_ = errno;
  // write() fills the buffer up to its capacity, so this sets the block size. With no capacity
  // there would be no room and write() would not advance.
  buf_.reserve(size_t(1) << 16);
  return 0;
}

// A short write is continued where it stopped. After an error the remaining bytes are dropped, and
// clear() keeps the capacity for the next block.
void Writer::flush() {
  size_t done = 0;
  while (!err_ && done < buf_.size()) {
    long n = file_io().write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err_ = errno;
    } else if (n == 0) {
      // A write that takes no bytes is reported as a full disk, as repeating it could loop
      // forever.
      err_ = ENOSPC;
    } else {
      done += size_t(n);
    }
  }
  buf_.clear();
}

// After an error further data is ignored without notice; the caller learns of it from error() or
// finish(). With a capacity of 65536, 100000 bytes cause one flush and leave 34464 in the buffer.
void Writer::write(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0 && !err_) {
    size_t room = buf_.capacity() - buf_.size();
    size_t k = std::min(room, n);
    buf_.insert(buf_.end(), p, p + k);
    p += k;
    n -= k;
    if (buf_.size() == buf_.capacity()) flush();
  }
}

void Writer::zeros(size_t n) {
  static const uint8_t zero[kTarBlock] = {};
  while (n > 0) {
    size_t k = std::min(n, sizeof zero);
    write(zero, k);
    n -= k;
  }
}

int Writer::finish(bool sync) {
  if (fd_ < 0) return err_;
  flush();
  if (!err_ && sync && file_io().fsync(fd_) != 0) err_ = errno;
  // The file is closed even after an error, but a failing close does not replace the first one.
  // Setting fd_ to -1 keeps the destructor from closing it again.
  if (file_io().close(fd_) != 0 && !err_) err_ = errno;
  fd_ = -1;
  return err_;
}

int read_exact(int fd, void* buf, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    long r = file_io().read(fd, p, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return -1;
    p += r;
    n -= size_t(r);
  }
  return 0;
}

int copy_into(int fd, uint64_t size, Writer& w, Sha256* sum, const std::function<bool()>& stop) {
  std::vector<uint8_t> buf(size_t(1) << 16);
  while (size > 0) {
    // Asked before each block of up to 64 KiB. EINTR means a stop here, since read_exact retries
    // its own interrupted reads.
    if (stop && stop()) return EINTR;
    size_t k = size_t(std::min<uint64_t>(size, buf.size()));
    if (int e = read_exact(fd, buf.data(), k)) return e;
    if (sum) sum->update(buf.data(), k);
    w.write(buf.data(), k);
    if (w.error()) return w.error();
    size -= k;
  }
  return 0;
}

void remove_stale(const std::string& dir, std::string_view marker) {
  std::vector<std::string> names;
  if (file_io().list_dir(dir, &names) != 0) return;
  for (const auto& n : names) {
    size_t at = n.rfind(marker);
    if (at == std::string::npos) continue;
    std::string digits = n.substr(at + marker.size());
    // At most nine digits keep the number below 2^31, so it fits a 32-bit pid_t.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    pid_t pid = pid_t(std::stol(digits));
    if (pid == ::getpid()) continue;
    // Signal 0 sends nothing and only tests whether the process exists. EPERM means that it exists
    // but belongs to another user, so its file stays.
    if (::kill(pid, 0) == 0 || errno == EPERM) continue;  // still running
    (void)file_io().unlink(join(dir, n));
  }
}

}  // namespace zano::backup::detail
