#include "datafile/station_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "datafile/fileio.h"

namespace zano {

namespace {

int ofd_lock(int fd, int64_t offset, int type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = short(type);
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = 1;
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    return errno == EACCES ? EAGAIN : errno;
  }
}

}  // namespace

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
    skip_ = true;
    return 0;
  }
  std::string p = file_resolve_name(path);
  fd_ = ::open(p.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) return errno;
  return 0;
}

int StationLock::take_exclusive(std::string_view path) {
  if (int e = open_path(path, true)) return e;
  if (skip_) return 0;
  int e = ofd_lock(fd_, kStationLockPresence, F_WRLCK);
  if (e) release();
  return e;
}

int StationLock::take_for_reading(std::string_view path) {
  if (int e = open_path(path, false)) return e;
  if (skip_) return 0;
  int e = ofd_lock(fd_, kStationLockPresence, F_RDLCK);
  if (!e) e = ofd_lock(fd_, kStationLockUpdate, F_RDLCK);
  if (e) release();
  return e;
}

void StationLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the description drops its locks
  fd_ = -1;
  skip_ = false;
}

}  // namespace zano
