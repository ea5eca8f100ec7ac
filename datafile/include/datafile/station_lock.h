// The lock bytes every station uses on a data file (docs/record-services.md),
// defined here once for the record services and the tools alike: open-file-
// description locks far beyond the data (records end below 2^48 bytes), at
// 2^62 the presence byte (held shared by every opener, exclusively by whoever
// rebuilds or replaces the file), at 2^62 + 1 the update byte (exclusive for
// each add, put and delete, shared for a read) and from 2^62 + 64 one byte per
// record number for its hold. The locks sit on the file itself, so they follow
// it through a rename and vanish with the station.
//
// Locks need the real file system; while another FileIo is in use (in-memory
// tests) every call succeeds without locking anything.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zano {

inline constexpr int64_t kStationLockBase = int64_t(1) << 62;
inline constexpr int64_t kStationLockPresence = kStationLockBase;
inline constexpr int64_t kStationLockUpdate = kStationLockBase + 1;
inline constexpr int64_t kStationLockHoldBase = kStationLockBase + 64;  // + record number

// One byte at `offset` of `fd` with an open-file-description lock (F_RDLCK,
// F_WRLCK or F_UNLCK), waiting for it when `wait`. 0; EAGAIN when another
// station's lock is in the way; another errno value otherwise.
int ofd_lock(int fd, int64_t offset, int type, bool wait);

// The locks of one station on one file; released when destroyed.
class StationLock {
 public:
  StationLock() = default;
  ~StationLock() { release(); }
  StationLock(const StationLock&) = delete;
  StationLock& operator=(const StationLock&) = delete;
  StationLock(StationLock&& o) noexcept : fd_(o.fd_), skip_(o.skip_) { o.fd_ = -1; }
  StationLock& operator=(StationLock&& o) noexcept;

  // Both take the lock on the file the path names once the lock is held (a
  // tool may swap a new file in meanwhile), trying again a few times.
  // Exclusive use of the file: no other station may have it open. 0; EAGAIN
  // when another station has it; another errno value when the file cannot be
  // opened or locked.
  int take_exclusive(std::string_view path);
  // Reading the whole file: the presence byte shared and the update byte
  // shared, so no writer changes it meanwhile. 0; EAGAIN when a station holds
  // it exclusively or is updating it; another errno value otherwise.
  int take_for_reading(std::string_view path);
  bool held() const { return fd_ >= 0 || skip_; }
  // Drops every lock of this object.
  void release();

  // Tests only: called between opening the path and locking it.
  static void set_before_lock_for_testing(void (*hook)());

 private:
  int open_path(std::string_view path, bool write);
  int take(std::string_view path, bool exclusive);
  int fd_ = -1;
  bool skip_ = false;  // not on the real file system
};

}  // namespace zano
