/*
 * Holds one-byte advisory locks on a file named by path, through open file description locks, so a
 * lock lives as long as the object's own descriptor. Both public takes run the same loop: open the
 * path, lock it without waiting, then check that the path still names that file. Results are errno
 * values, with 0 for success.
 */
#include "datafile/station_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "datafile/fileio.h"

namespace zano {

namespace {

void (*before_lock_hook)() = nullptr;

constexpr int kSwapRetries = 8;

}  // namespace

int ofd_lock(int fd, int64_t offset, int type, bool wait) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = short(type);
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    // EACCES is folded into EAGAIN, so a conflicting lock has one value for callers to retry on.
    return errno == EACCES ? EAGAIN : errno;
  }
}

void StationLock::set_before_lock_for_testing(void (*hook)()) { before_lock_hook = hook; }

StationLock& StationLock::operator=(StationLock&& o) noexcept {
  if (this != &o) {
    release();
    fd_ = o.fd_;
    skip_ = o.skip_;
    o.fd_ = -1;
    o.skip_ = false;
  }
  return *this;
}

int StationLock::open_path(std::string_view path, bool write) {
  release();
  if (&file_io() != &posix_file_io()) {
    // Under a replaced file layer no descriptor is opened, and take() reports success with nothing
    // locked.
    skip_ = true;
    return 0;
  }
  std::string p = file_resolve_name(path);
  fd_ = ::open(p.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) return errno;
  return 0;
}

int StationLock::take(std::string_view path, bool exclusive) {
  for (int attempt = 0;; ++attempt) {
    if (int e = open_path(path, exclusive)) return e;
    if (skip_) return 0;
    if (before_lock_hook) before_lock_hook();
    int e = ofd_lock(fd_, kStationLockPresence, exclusive ? F_WRLCK : F_RDLCK, false);
    // A reader shares both bytes, while an exclusive taker write-locks only presence, which
    // already conflicts with each reader.
    if (!e && !exclusive) e = ofd_lock(fd_, kStationLockUpdate, F_RDLCK, false);
    if (e) {
      release();
      return e;
    }
    // The lock only counts if the path still names the file it is on.
    std::string p = file_resolve_name(path);
    struct stat a, b;
    if (fstat(fd_, &a) == 0 && ::stat(p.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
      return 0;
    release();
    if (attempt >= kSwapRetries) return EAGAIN;
  }
}

int StationLock::take_exclusive(std::string_view path) { return take(path, true); }

int StationLock::take_for_reading(std::string_view path) { return take(path, false); }

void StationLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the description drops its locks
  fd_ = -1;
  skip_ = false;
}

}  // namespace zano
