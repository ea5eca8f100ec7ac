// Locks one station takes on a data file against the others, on the lock
// bytes the record services use (docs/record-services.md): open-file-
// description locks far beyond the data, at 2^62 the presence byte (held
// shared by every opener, exclusively by whoever rebuilds or replaces the
// file) and at 2^62 + 1 the update byte (exclusive for each add, put and
// delete, shared for a read). The locks sit on the file itself, so they follow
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

// The locks of one station on one file; released when destroyed.
class StationLock {
 public:
  StationLock() = default;
  ~StationLock() { release(); }
  StationLock(const StationLock&) = delete;
  StationLock& operator=(const StationLock&) = delete;
  StationLock(StationLock&& o) noexcept : fd_(o.fd_), skip_(o.skip_) { o.fd_ = -1; }
  StationLock& operator=(StationLock&& o) noexcept;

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

 private:
  int open_path(std::string_view path, bool write);
  int fd_ = -1;
  bool skip_ = false;  // not on the real file system
};

}  // namespace zano
