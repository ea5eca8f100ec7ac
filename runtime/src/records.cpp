/*
 * Keeps a record file with its key and memo files readable and changeable while several stations
 * have it open. Stations work against each other through byte locks on the data file: a shared
 * presence lock while it is open, one byte that guards updates, and one byte per held record.
 * Navigation state picks the next record, and a read either goes without a lock and is confirmed
 * by a key header that has not changed, or runs under the shared update lock. An update takes that
 * lock exclusively, rereads the headers, works out its key edits before writing, marks the key
 * files, writes, and clears the marks last with a raised change count. A mark still standing when
 * no update runs therefore means the keys must be rebuilt, which recovers counts, deleted chain
 * and key files from the records themselves.
 */
#include "runtime/records.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "datafile/bytes.h"
#include "datafile/field_types.h"
#include "datafile/datafile_open.h"
#include "datafile/swap.h"
#include "datafile/key_file.h"
#include "datafile/key_update.h"
#include "datafile/memo.h"
#include "records_internal.h"

namespace zano {

// A code without a case of its own, such as 1 or 32, reads as FILE ERROR. The results are string
// literals, so a caller may keep the pointer.
const char* record_error_text(int code) {
  switch (code) {
    case 0: return "NO ERROR";
    case 2: return "FILE NOT FOUND";
    case 3: return "PATH NOT FOUND";
    case 4: return "TOO MANY OPEN FILES";
    case 5: return "ACCESS DENIED";
    case 6: return "INVALID FILE HANDLE";
    case 8: return "INSUFFICIENT MEMORY";
    case 12: return "INVALID ACCESS CODE";
    case 13: return "INVALID DATA";
    case 15: return "INVALID DRIVE";
    case 16: return "ATTEMPT TO REMOVE CURRENT DIR";
    case 18: return "NO MORE FILES";
    case 29: return "WRITE FAULT";
    case 30: return "READ FAULT";
    case 31: return "GENERAL FAILURE";
    case 33: return "RECORD NOT AVAILABLE";
    case 35: return "RECORD NOT FOUND";
    case 36: return "FILE NOT OPEN";
    case 40: return "CREATES DUPLICATE KEY";
    case 43: return "RECORD IS ALREADY HELD";
    case 45: return "INVALID FILE NAME";
    case 46: return "KEY FILES MUST BE REBUILT";
    case 47: return "INVALID DATA FILE";
    case 48: return "OLD FILE FORMAT";
    case 49: return "FILE IS LOCKED";
    case 50: return "OWNER ID REQUIRED";
    case 51: return "INVALID OWNER ID";
    case 52: return "MEMO FILE MISSING";
    case 53: return "INVALID MEMO FILE";
    case 54: return "LOG FILE FOUND - ROLLBACK";
    case 55: return "FILE IN USE BY ANOTHER STATION";
    case 56: return "INVALID KEY NUMBER";
    default: return "FILE ERROR";
  }
}

// Several causes share one code on purpose of the remedy: unopenable keys, an unreadable key
// header and damaged records all give kKeysDamaged, which build_keys() answers.
int record_error_from_open(OpenStatus status) {
  switch (status) {
    case OpenStatus::kOpened: return 0;
    case OpenStatus::kNoMemory: return record_error::kNoMemory;
    case OpenStatus::kOpenFailed: return record_error::kFileNotFound;
    case OpenStatus::kKeyOpenFailed:
    case OpenStatus::kKeyHeaderUnreadable: return record_error::kKeysDamaged;
    case OpenStatus::kBadLayout: return record_error::kBadFile;
    case OpenStatus::kInvalidName: return record_error::kInvalidName;
    case OpenStatus::kOldFormat: return record_error::kOldFormat;
    case OpenStatus::kLocked: return record_error::kFileLocked;
    case OpenStatus::kOwnerIdMissing: return record_error::kOwnerMissing;
    case OpenStatus::kOwnerIdWrong: return record_error::kOwnerWrong;
    case OpenStatus::kMemoOpenFailed: return record_error::kMemoMissing;
    case OpenStatus::kMemoInvalid: return record_error::kMemoInvalid;
    case OpenStatus::kRollbackPending: return record_error::kRollback;
    case OpenStatus::kOpenRefused: return record_error::kAccessDenied;
    case OpenStatus::kRecordsDamaged: return record_error::kKeysDamaged;  // the rebuild recounts
  }
  // Reached only by a value without a case above. With no default in the switch, a compiler can
  // warn when an enumerator is added and not handled.
  return record_error::kBadFile;
}

namespace {

// Runs on the steady clock, so setting the system time neither shortens nor stretches a wait. Only
// the difference of two readings means anything.
class SteadyHoldClock final : public HoldClock {
 public:
  double seconds() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
  void pause(double s) override {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
  }
};

// Pause between two tries for a refused lock, which makes at most about 100 tries a second.
constexpr double kPollSeconds = 0.01;

// Releases a lock byte when the scope ends.
class Unlock {
 public:
  // Takes no lock itself: build it after the lock was granted, and keep the descriptor open until
  // the scope ends. open() closes the guard's block before it calls close_files() after a failed
  // open_files().
  Unlock(int fd, int64_t offset) : fd_(fd), offset_(offset) {}
  ~Unlock() { ofd_lock(fd_, offset_, F_UNLCK, false); }
  // A copy would release the byte when the first of the two went out of scope, while the other
  // still counted on it.
  Unlock(const Unlock&) = delete;
  Unlock& operator=(const Unlock&) = delete;

 private:
  int fd_;
  int64_t offset_;
};

}  // namespace

// Built on the first call and shared by every DataFile that has no clock_ of its own.
HoldClock& steady_hold_clock() {
  static SteadyHoldClock clock;
  return clock;
}

// Returns the number of bytes read, which is short at the end of the file, or -1 with the last
// error set. The POSIX path names its offset in the call and leaves the file position alone;
// another I/O object is served by a seek and a read, which move it.
long read_at(FileHandle h, int64_t offset, void* buf, size_t count) {
  if (&file_io() == &posix_file_io() && h >= 0) {
    file_set_last_error(0);
    for (;;) {
      ssize_t n = ::pread(h, buf, count, offset);
      if (n >= 0) return long(n);
      // A signal came before anything was read, so the same call is made again.
      if (errno == EINTR) continue;
      file_set_last_error(dos_error_from_errno(errno));
      return -1;
    }
  }
  if (file_seek(h, offset, 0) < 0) return -1;
  return file_read(h, buf, count);
}

// Returns 0 only when all of count was written. Unlike read_at(), which hands back a short count,
// a short write here is a failure.
int write_at(FileHandle h, int64_t offset, const void* buf, size_t count) {
  if (&file_io() == &posix_file_io() && h >= 0) {
    file_set_last_error(0);
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    for (;;) {
      ssize_t n = ::pwrite(h, p, count, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || size_t(n) != count) {
        // A short write sets no errno, so it gets a fixed code instead of one left over from an
        // earlier call.
        file_set_last_error(n < 0 ? dos_error_from_errno(errno) : dos_error::kAccessDenied);
        return -1;
      }
      return 0;
    }
  }
  if (file_seek(h, offset, 0) < 0) return -1;
  return file_write(h, buf, count);
}

namespace {
constexpr size_t kMapSlack = size_t(8) << 20;  // room to grow without a new mapping

// Decides whether a file may be read through a mapping. On the network, cluster and FUSE file
// systems listed, a change made elsewhere need not show up in a mapping already made here, so
// reads must go to the file. When fstatfs fails the answer is also no.
bool local_file_system(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  switch (uint64_t(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case 0x00C36400:  // Ceph
    case 0x47504653:  // GPFS
    case 0x0BD00BD0:  // Lustre
    case 0x01021997:  // 9P
      return false;
    default:
      return true;
  }
}
}  // namespace

// Maps nothing yet: size_ is 0 after the reset, so the first read finds its range past the known
// size and calls remap(). When use_ stays false, reads go through read_at().
void FileMap::attach(FileHandle h) {
  reset();
  h_ = h;
  use_ = h >= 0 && &file_io() == &posix_file_io() && local_file_system(h);
}

// Unmaps and forgets the handle but does not close it; the handle belongs to the control block.
void FileMap::reset() {
  if (base_) munmap(base_, mapped_);
  base_ = nullptr;
  mapped_ = size_ = 0;
  use_ = false;
  h_ = kNoFile;
}

// Brings size_ up to the file's present size and makes a new mapping only when the old one is too
// short. A file of 1 MiB is mapped with 9 MiB; growth to 5 MiB then costs one fstat, since a
// shared mapping shows the added pages, while growth to 10 MiB makes a new mapping of 18 MiB.
bool FileMap::remap() {
  struct stat st;
  if (fstat(h_, &st) != 0) return false;
  size_t size = size_t(st.st_size);
  if (size <= mapped_) {
    size_ = size;
    return true;
  }
  // The old mapping is gone before the new one exists, so no pointer into it may be kept across a
  // read. read() copies the bytes out for that reason.
  if (base_) munmap(base_, mapped_);
  base_ = nullptr;
  mapped_ = size_ = 0;
  size_t want = size + kMapSlack;
  void* p = mmap(nullptr, want, PROT_READ, MAP_SHARED, h_, 0);
  if (p == MAP_FAILED) return false;
  base_ = static_cast<uint8_t*>(p);
  mapped_ = want;
  size_ = size;
  return true;
}

// Asks for the file size only when the range ends past the last known one, so reads inside it need
// no system call. The count is clipped as a file read would be: with a size of 1000, 200 bytes at
// 900 give 100, and at 1000 give 0.
long FileMap::read(int64_t offset, void* buf, size_t count) {
  if (!use_ || &file_io() != &posix_file_io() || offset < 0) return read_at(h_, offset, buf, count);
  if (uint64_t(offset) + count > size_ && !remap()) {
    // One failed mapping turns mapping off until the next attach(), instead of trying again on
    // each read.
    use_ = false;
    return read_at(h_, offset, buf, count);
  }
  file_set_last_error(0);
  if (uint64_t(offset) >= size_) return 0;
  size_t n = std::min<uint64_t>(count, size_ - uint64_t(offset));
  std::memcpy(buf, base_ + offset, n);
  return long(n);
}

bool CachedKeyStore::read_page(uint32_t n, uint8_t out[kKeyPageSize]) {
  uint8_t checks;
  return read_page_checks(n, out, &checks);
}

// Looks in the mapping, then in the kept pages, then in the file. Page 0 is the key header, which
// other stations rewrite, so it is never taken from a kept page. A result of 0 in checks means
// that nothing is noted about the page and the caller has to check it itself.
bool CachedKeyStore::read_page_checks(uint32_t n, uint8_t out[kKeyPageSize], uint8_t* checks) {
  *checks = 0;
  if (n != 0 && cache_.valid && cache_.map.mapped()) {
    // Straight from the mapping: no copy kept, the checks by page number.
    if (cache_.map.read(int64_t(n) * kKeyPageSize, out, kKeyPageSize) != long(kKeyPageSize))
      return false;
    // The table may be shorter than the page number, because it grows only when a check is noted;
    // checks then stays 0.
    if (n < cache_.checked.size()) *checks = cache_.checked[n];
    return true;
  }
  if (n != 0 && cache_.valid) {
    auto it = cache_.pages.find(n);
    if (it != cache_.pages.end()) {
      std::memcpy(out, it->second.bytes.data(), kKeyPageSize);
      *checks = it->second.checked;
      return true;
    }
  }
  // Goes through the map although no mapping was there above: the first such read is what creates
  // it, and without one the map falls back to read_at().
  if (cache_.map.read(int64_t(n) * kKeyPageSize, out, kKeyPageSize) != long(kKeyPageSize))
    return false;
  if (n != 0 && cache_.valid) {
    KeyCache::Page& c = cache_.keep(n);
    std::memcpy(c.bytes.data(), out, kKeyPageSize);
    // Freshly read bytes carry no check, even if an earlier copy of this page had passed one.
    c.checked = 0;
  }
  return true;
}

// Adds bits to those already noted. Without a valid cache nothing is noted, as the result could
// not be tied to a header. Without a mapping, a page that is no longer kept is left out too.
void CachedKeyStore::set_page_checked(uint32_t n, uint8_t check) {
  if (!cache_.valid) return;
  if (cache_.map.mapped()) {
    if (n >= cache_.checked.size()) {
      if (n >= (1u << 26)) return;  // past any file of pages the walks accept
      // Grows at once to the header's page count plus 2, so marking pages in rising order does not
      // resize each time. With 100 pages in the header and n of 5, the table gets 102 entries.
      cache_.checked.resize(std::max<size_t>(n + 1, size_t(cache_.header.page_count) + 2), 0);
    }
    cache_.checked[n] |= check;
    return;
  }
  auto it = cache_.pages.find(n);
  if (it != cache_.pages.end()) it->second.checked |= check;
}

// Writes to the file first and then brings the cache in line, so the cache never holds bytes that
// the file was not given.
bool CachedKeyStore::write_page(uint32_t n, const uint8_t in[kKeyPageSize]) {
  if (write_at(h_, int64_t(n) * kKeyPageSize, in, kKeyPageSize) != 0) {
    // After a failed write the page on disk may be old, new or mixed. Copy and checks are dropped,
    // and the next read takes what the file really holds.
    cache_.pages.erase(n);
    if (n < cache_.checked.size()) cache_.checked[n] = 0;
    return false;
  }
  if (n != 0 && cache_.valid) {
    if (cache_.map.mapped()) {
      // The shared mapping already shows the written bytes; only the noted checks are out of date.
      if (n < cache_.checked.size()) cache_.checked[n] = 0;
      return true;
    }
    KeyCache::Page& c = cache_.keep(n);
    std::memcpy(c.bytes.data(), in, kKeyPageSize);
    c.checked = 0;
  }
  return true;
}

// Seeks to the end and so moves the file position, which the POSIX paths of read_at() and
// write_at() do not depend on. A failed seek counts as size 0.
uint64_t CachedKeyStore::size_bytes() {
  int64_t n = file_seek(h_, 0, 2);
  return n < 0 ? 0 : uint64_t(n);
}

DataFile::DataFile() = default;

// May return fewer bytes than asked for, so callers compare the result with the full length. Until
// open_files() has made the map, the read goes straight to the handle.
long DataFile::data_read(int64_t offset, void* buf, size_t count) {
  if (data_map_) return data_map_->read(offset, buf, count);
  return read_at(ctl_.handle, offset, buf, count);
}
DataFile::~DataFile() { close(); }

// Reads key k's header; the cached pages stay only while it reads as before.
int DataFile::read_key_header(size_t k) {
  KeyFileControl& kc = *ctl_.key_files[k];
  KeyCache& c = *caches_[k];
  uint8_t page[kKeyPageSize];
  if (c.map.read(0, page, kKeyPageSize) != long(kKeyPageSize)) {
    // Without a readable header the kept pages cannot be tied to any state of the file, so all of
    // them go.
    c.valid = false;
    c.clear();
    return record_error::kKeysDamaged;
  }
  kc.header = key_header_decode(page);
  // The header includes the change count, which an update raises in every open key file. Equal
  // headers therefore mean that the kept pages still match the file, and a different one empties
  // the cache.
  if (!c.valid || !(c.header == kc.header)) {
    c.clear();
    c.header = kc.header;
    c.valid = true;
    c.sound = false;
  }
  return 0;
}

int DataFile::write_key_header(size_t k) {
  KeyFileControl& kc = *ctl_.key_files[k];
  KeyCache& c = *caches_[k];
  uint8_t page[kKeyPageSize];
  key_header_encode(kc.header, page);
  if (write_at(kc.handle, 0, page, kKeyPageSize) != 0) {
    c.valid = false;
    c.clear();
    return record_error::kWriteFault;
  }
  // The cache takes the header just written, so the next read_key_header() sees no difference and
  // keeps the pages that this station's own update wrote through the cache.
  c.header = kc.header;
  c.sound = false;
  // Makes a place remembered by find() invalid: page and index may point at another entry after an
  // update.
  ++c.generation;
  return 0;
}

int DataFile::write_key_marker(size_t k) {
  KeyFileControl& kc = *ctl_.key_files[k];
  KeyCache& c = *caches_[k];
  uint8_t word[4];
  put_u32(word, kc.header.reserved);
  if (write_at(kc.handle, kKeyHeaderReservedOffset, word, sizeof word) != 0) {
    c.valid = false;
    c.clear();
    return record_error::kWriteFault;
  }
  // The whole header is copied although only one word was written. That holds because
  // begin_update() read the rest from the file under the same lock.
  c.header = kc.header;
  c.sound = false;
  ++c.generation;
  return 0;
}

// Running out of memory is reported as such, whatever the caller was doing. The failed call must
// be the last one that set file_last_error(), or the code describes something else.
int DataFile::io_error(int fallback) {
  uint16_t e = file_last_error();
  if (e == dos_error::kOutOfMemory) return fail(record_error::kNoMemory);
  return fail(fallback);
}

// Returns 0 or an errno value, of which EAGAIN and EACCES mean that another station has the byte.
// The locks go through lock_fd_, not the handle that data is read by, so closing that one
// descriptor ends them together.
int DataFile::lock(int64_t offset, int type, bool wait) { return ofd_lock(lock_fd_, offset, type, wait); }

// Takes what follows the last slash of either kind and raises a to z: /data/orders.dat gives
// ORDERS.DAT. Other bytes stay as they are.
std::string DataFile::dos_name() const {
  std::string p = path_.empty() ? ctl_.path : path_;
  size_t slash = p.find_last_of("/\\");
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return name;
}

// ---- Opening and closing ---------------------------------------------------

int DataFile::take_presence(bool exclusive, bool wait) {
  // A shared presence lock says that the file is open here, and an exclusive one is granted only
  // when no other station has it open. Without wait the deadline is the present moment, so the
  // first refusal already returns kInUse.
  HoldClock& clk = clock_ ? *clock_ : steady_hold_clock();
  double deadline = clk.seconds() + (wait ? wait_seconds() : 0);
  for (;;) {
    // Asked for without blocking and repeated, because a blocking lock could not keep to the
    // deadline.
    int e = lock(kStationLockPresence, exclusive ? F_WRLCK : F_RDLCK, false);
    if (e == 0) return 0;
    if (e != EAGAIN && e != EACCES) return record_error::kAccessDenied;
    if (clk.seconds() >= deadline) return record_error::kInUse;
    clk.pause(kPollSeconds);
  }
}

// Makes one cache per key, so caches_[k] exists for each key even when its file is not open. Call
// it again after key files were reopened, since each map holds the handle it was attached to.
void DataFile::reset_caches() {
  caches_.clear();
  for (size_t k = 0; k < ctl_.keys.size(); ++k) {
    caches_.push_back(std::make_unique<KeyCache>());
    if (k < ctl_.key_files.size() && ctl_.key_files[k]) caches_[k]->map.attach(ctl_.key_files[k]->handle);
  }
}

// Maps go before the handles they read from, and the lock descriptor goes last, so the other
// stations see this one as present until its files are closed.
void DataFile::close_files() {
  caches_.clear();
  if (data_map_) data_map_->reset();
  key_close_all(ctl_);
  if (ctl_.memo_handle != kNoFile) file_close(ctl_.memo_handle);
  ctl_.memo_handle = kNoFile;
  if (ctl_.handle != kNoFile) file_close(ctl_.handle);
  ctl_.handle = kNoFile;
  if (lock_fd_ >= 0) ::close(lock_fd_);  // drops every lock of this station
  lock_fd_ = -1;
  exclusive_ = false;
  held_ = 0;
  hold_next_ = false;
}

// Opens the data file (and memo file) on the locked path and reads its
// layout; the key files too unless `exclusive` (a rebuild makes them).
int DataFile::open_files(bool exclusive) {
  // Starts from an empty control block. Whatever was opened before a failure stays in it, and the
  // callers clear it up with close_files().
  ctl_ = DataFileControl{};
  ctl_.path = path_;
  ctl_.owner_id = owner_;
  ctl_.open_mode = kOpenReadWrite;
  OpenStatus st = exclusive ? datafile_open_without_keys(ctl_) : datafile_open(ctl_);
  if (st != OpenStatus::kOpened) return record_error_from_open(st);
  // Every record begins with a status byte and a four-byte link. A shorter length would put the
  // field data outside the record buffer.
  if (ctl_.header.record_length < kRecordPrefixSize) return record_error::kBadFile;
  if (!data_map_) data_map_ = std::make_unique<FileMap>();
  data_map_->attach(ctl_.handle);
  if (ctl_.memo_handle != kNoFile) ctl_.memo_buffer.assign(ctl_.header.memo_length, ' ');
  record_.assign(ctl_.header.record_length, 0);
  record_blank(ctl_, record_.data());
  if (exclusive) return 0;
  reset_caches();
  // Refuses the file when a key file is still marked: the shared update lock is held here, so no
  // update can be running and the mark was left behind.
  return reload_keys(true);
}

// Path and owner are stored before anything can fail and stay after a failure, so build_keys() can
// repair a file that this call refused.
int DataFile::open(std::string_view path, std::string_view owner_id) {
  close();
  path_ = file_resolve_name(path);
  owner_ = std::string(owner_id);
  current_ = 0;
  nav_key_ = 0;
  nav_mode_ = 0;
  if (path_.empty() || !datafile_name_valid(path_)) return fail(record_error::kInvalidName);
  // A swap of the tools that was cut off is finished before anything else.
  if (int r = swap_recover(path_))
    return fail(r == 1 ? record_error::kInUse : record_error::kAccessDenied);
  if (file_is_regular(path_with_extension(path_, ".LOG"))) return fail(record_error::kRollback);
  for (int attempt = 0;; ++attempt) {
    // Opened for writing because an exclusive byte lock needs it, and close-on-exec so that a
    // child program does not inherit the descriptor and keep the locks alive.
    lock_fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (lock_fd_ < 0)
      return fail(errno == ENOENT || errno == ENOTDIR ? record_error::kFileNotFound
                                                      : record_error::kAccessDenied);
    int r = take_presence(false, true);
    if (r != 0) {
      close_files();
      return fail(r);
    }
    // A tool may have put another file under the name meanwhile.
    struct stat a, b;
    // The lock belongs to the file that was opened, not to its name. Same device and inode prove
    // that the name still leads there; otherwise this station would hold a lock that nobody else
    // looks at.
    if (fstat(lock_fd_, &a) == 0 && ::stat(path_.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino)
      break;
    close_files();
    // Gives up after nine tries, attempts 0 to 8, when the name is replaced each time.
    if (attempt >= 8) return fail(record_error::kInUse);
  }
  int r;
  {
    // No update is half done while the layout and key headers are read.
    if (lock(kStationLockUpdate, F_RDLCK, true) != 0) {
      close_files();
      return fail(record_error::kAccessDenied);
    }
    Unlock u(lock_fd_, kStationLockUpdate);
    r = open_files(false);
  }
  if (r != 0) {
    close_files();
    return fail(r);
  }
  return done();
}

// Does nothing when neither handle nor lock is open. path_ is kept, so build_keys() still works on
// the closed file. The hold is released first because that needs lock_fd_.
int DataFile::close() {
  if (ctl_.handle == kNoFile && lock_fd_ < 0) return done();
  release();
  close_files();
  ctl_ = DataFileControl{};
  current_ = 0;
  return done();
}

// The control block of a new, empty file of `layout` at path_.
DataFileControl DataFile::new_file(const DataFileControl& layout) const {
  // Copies the layout, then drops everything that belongs to one particular file. The layout may
  // come from an open file, and its handles would otherwise be closed by the datafile_close() that
  // follows a create.
  DataFileControl c = layout;
  c.path = path_;
  c.open_mode = kOpenReadWrite;
  c.status = OpenStatus::kOpened;
  c.handle = c.memo_handle = kNoFile;
  c.key_files.clear();
  datafile_set_counts(c);
  c.header.signature = kDataFileSignature;
  c.header.record_count = c.header.deleted_count = 0;
  c.header.first_live_record = c.header.last_live_record = c.header.deleted_head = 0;
  if (c.header.has(DataFileFlags::kOwner)) c.owner_key = owner_key_derive(c.owner_id);
  datafile_stamp_created(c);
  return c;
}

namespace {
// The code of a create whose files could not be written; a name not found
// while creating is its directory.
int create_error() {
  uint16_t e = file_last_error();
  return e == dos_error::kPathNotFound || e == dos_error::kFileNotFound ? record_error::kPathNotFound
                                                                        : record_error::kWriteFault;
}
}  // namespace

// Replaces a file of this name and leaves the object closed, so the caller opens the new file
// separately.
int DataFile::create(const DataFileControl& layout) {
  close();
  path_ = file_resolve_name(layout.path);
  owner_ = layout.owner_id;
  if (path_.empty()) return fail(record_error::kInvalidName);
  if (int r = swap_recover(path_))
    return fail(r == 1 ? record_error::kInUse : record_error::kAccessDenied);
  // A file already there is replaced only while no other station has it
  // open; stations waiting on it find the new file under the name and
  // open that one.
  lock_fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  // ENOENT is the plain case of no old file. lock_fd_ then stays negative, which the steps below
  // read as nothing to keep and nothing to restore.
  if (lock_fd_ < 0 && errno != ENOENT)
    return fail(errno == ENOTDIR ? record_error::kPathNotFound : record_error::kAccessDenied);
  if (lock_fd_ >= 0) {
    // Waits for up to wait_seconds() until the other stations have closed the file.
    if (int r = take_presence(true, true)) {
      close_files();
      return fail(r);
    }
  }
  DataFileControl c = new_file(layout);
  const std::string memo = memo_file_path(path_);
  // The memo and key files are renamed into place before the data file. So
  // that a failure in between leaves no old record without its memo, the old
  // memo file keeps a second name until the new data file is in place.
  std::string kept;
  if (lock_fd_ >= 0 && file_is_regular(memo)) {
    // The process id keeps two processes from using the same second name: process 1234 adds .~1234
    // to the memo name.
    kept = memo + ".~" + std::to_string(::getpid());
    ::unlink(kept.c_str());
    // A hard link costs no copying. If it cannot be made, kept is emptied and the restore below
    // leaves the memo file alone.
    if (::link(memo.c_str(), kept.c_str()) != 0) kept.clear();
  }
  int r = datafile_create(c, memo, false) == 0 ? 0 : create_error();
  datafile_close(c);
  if (r != 0 && lock_fd_ >= 0) {
    // The old data file is still in place: give it back its memo file and
    // key files of its own (some may have been replaced already).
    FileStat now, old;
    // Different inodes show that the memo file was really replaced. If both names still lead to
    // one file, renaming would do nothing, and removing the second name below is enough.
    if (!kept.empty() && file_stat(memo, &now) == 0 && file_stat(kept, &old) == 0 &&
        (now.device != old.device || now.inode != old.inode) && file_replace(kept, memo) == 0)
      kept.clear();
    ctl_ = DataFileControl{};
    // Opened without keys, as the rebuild makes them from the old records. The error of the create
    // stays the result, however the restore turns out.
    if (open_files(true) == 0) rebuild_locked();
  }
  // kept is empty once the file was moved back, so this removes only a second name that is no
  // longer needed.
  if (!kept.empty()) ::unlink(kept.c_str());
  close_files();
  ctl_ = DataFileControl{};
  return r ? fail(r) : done();
}

// Ends with the file open, unlike create(), which leaves it closed.
int DataFile::create_missing(const DataFileControl& layout) {
  close();
  path_ = file_resolve_name(layout.path);
  owner_ = layout.owner_id;
  if (path_.empty() || !datafile_name_valid(path_)) return fail(record_error::kInvalidName);
  DataFileControl c = new_file(layout);
  OpenStatus s = datafile_create_missing(c);
  // Taken before datafile_close(), which may change the last error. The value is used only when
  // the create failed and no file is in place.
  int err = create_error();
  datafile_close(c);
  // Whether ours or another station's, a file in place is opened like any.
  if (s != OpenStatus::kOpened && !file_is_regular(path_)) return fail(err);
  // The arguments refer to path_ and owner_ themselves. open() must go on building new strings
  // from them before it assigns, and its close() must not clear them.
  return open(path_, owner_);
}

// ---- Header, records and keys under a lock ----------------------------------

int DataFile::reload_header() {
  // Counts and chain heads change under other stations, but the layout may not. A header with
  // another record length, first offset or flags gives kBadFile and leaves the one in memory as it
  // was.
  uint8_t b[kDataFileHeaderSize];
  if (data_read(0, b, sizeof b) != long(sizeof b)) return record_error::kReadFault;
  // With an owner, the first 4 bytes are read as they lie and the 81 after them have to be
  // unscrambled before decoding.
  if (ctl_.header.has(DataFileFlags::kOwner)) owner_scramble(ctl_.owner_key, b + 4, 81);
  DataFileHeader h = DataFileHeader::decode(b);
  if (h.signature != kDataFileSignature || h.record_length != ctl_.header.record_length ||
      h.first_record_offset != ctl_.header.first_record_offset || h.flags != ctl_.header.flags)
    return record_error::kBadFile;
  ctl_.header = h;
  return 0;
}

int DataFile::write_data_header() {
  return datafile_write_header(ctl_) == 0 ? 0 : record_error::kWriteFault;
}

// Rereads the header of each open key file, which also drops cached pages made stale by another
// station. The callers hold the update lock, so a mark seen here comes from an update that never
// finished.
int DataFile::reload_keys(bool check_marker) {
  for (size_t k = 0; k < ctl_.key_files.size(); ++k) {
    auto& kc = ctl_.key_files[k];
    if (!kc || kc->state != kKeyStateOpen) continue;
    if (read_key_header(k) != 0) return record_error::kKeysDamaged;
    if (check_marker && key_marked(kc->header.reserved)) return record_error::kKeysDamaged;
  }
  return 0;
}

int DataFile::read_record(uint32_t n, uint8_t* out) {
  const DataFileHeader& h = ctl_.header;
  // Records count from 1: with the first at offset 300 and a length of 50, record 3 lies at 400. n
  // must not be 0, since n - 1 is unsigned and would wrap to a huge number.
  int64_t off = int64_t(h.first_record_offset) + int64_t(n - 1) * h.record_length;
  if (data_read(off, out, h.record_length) != long(h.record_length))
    return record_error::kReadFault;
  datafile_crypt_record(ctl_, out);
  return 0;
}

int DataFile::write_record(uint32_t n, const uint8_t* rec) {
  const DataFileHeader& h = ctl_.header;
  // Works on a copy, because the encryption changes the bytes in place and the caller goes on
  // using its plain record.
  std::vector<uint8_t> b(rec, rec + h.record_length);
  datafile_crypt_record(ctl_, b.data());
  int64_t off = int64_t(h.first_record_offset) + int64_t(n - 1) * h.record_length;
  if (write_at(ctl_.handle, off, b.data(), b.size()) != 0) return record_error::kWriteFault;
  return 0;
}

bool DataFile::encode_key(size_t k, const uint8_t* rec, uint8_t* out) const {
  const auto& kc = ctl_.key_files[k];
  // Key numbers count from 1 in the data file functions and k counts from 0 here, hence k + 1.
  // False means that no key could be built from the record.
  return key_encode(ctl_, kc->first_component, unsigned(k + 1), rec, out);
}

// Tells whether a record with this key has an entry in key file k. Updates use it to decide which
// files to change, so it must give the same answer when an entry is added and when it is removed.
bool DataFile::key_in_file(size_t k, const uint8_t* key) const {
  const KeyDescriptor& kd = ctl_.keys[k];
  // add(), put() and del() leave an index alone, so it never counts as holding the record's key.
  if (kd.is_index()) return false;
  if (ctl_.key_files[k]->state != kKeyStateOpen) return false;
  if (kd.flags & KeyFlags::kNullsKept) return true;
  // Only a clear answer of not null puts the key in the file; any other result keeps it out.
  return key_is_null(ctl_, ctl_.key_files[k]->first_component, unsigned(k + 1), key) == 0;
}

// Setting the marker writes the reserved word alone (4 bytes: the rest of the
// header is as the update read it); clearing it writes the whole header with
// the update's new counts, one write per key file. The two are never merged.
int DataFile::mark_keys(const std::vector<bool>& touched, bool on) {
  for (size_t k = 0; k < touched.size(); ++k) {
    if (!touched[k]) continue;
    KeyFileControl& kc = *ctl_.key_files[k];
    // A count of 7 is written as 7 with the marker during the update and as 8 without it
    // afterwards. A reader that compares headers thus notices an update even when all of it fell
    // between its two reads. The mask lets the count wrap to 0 without touching the marker bit.
    uint32_t count = kc.header.reserved & kKeyChangeMask;
    kc.header.reserved = on ? count | kKeyUpdateMarker : (count + 1) & kKeyChangeMask;
    // Stops at the first failure. Files already marked stay so, and the next update is then
    // refused until the keys are rebuilt.
    if (int r = on ? write_key_marker(k) : write_key_header(k)) return r;
  }
  return 0;
}

// not_found falls to the default and becomes kKeysDamaged. Callers for whom it is a normal answer
// have to test for it first.
static int key_status_error(KeyUpdateStatus s) {
  switch (s) {
    case KeyUpdateStatus::ok: return 0;
    case KeyUpdateStatus::write_failed: return record_error::kWriteFault;
    case KeyUpdateStatus::unreadable: return record_error::kReadFault;
    default: return record_error::kKeysDamaged;
  }
}

// Looks in each unique key for an entry with the record's value that belongs to a record other
// than self. add() passes 0, which is no record's number, so there any equal entry is a duplicate.
int DataFile::check_unique(const uint8_t* rec, uint32_t self) {
  for (size_t k = 0; k < ctl_.keys.size(); ++k) {
    const KeyDescriptor& kd = ctl_.keys[k];
    if (kd.is_index() || (kd.flags & KeyFlags::kDup)) continue;
    std::vector<uint8_t> key(kd.key_length);
    if (!encode_key(k, rec, key.data())) return record_error::kBadFile;
    // A null key that the file does not keep has no entry and so cannot clash.
    if (!key_in_file(k, key.data())) continue;
    KeyFileControl& kc = *ctl_.key_files[k];
    CachedKeyStore store(kc.handle, *caches_[k]);
    std::vector<uint8_t> e(kc.header.entry_size);
    uint32_t from = 0;
    bool after = false;
    // Equal entries are stepped over in record order; more of them than the
    // header counts is a walk that does not end.
    for (uint64_t seen = 0;; ++seen) {
      if (seen > kc.header.entry_count) return record_error::kKeysDamaged;
      // The first seek includes the starting point and later ones go past the entry just seen. For
      // self of 5, the entry of record 5 is stepped over; if 9 follows with the same value, it is
      // a duplicate.
      KeyUpdateStatus s = key_entry_seek(store, kc.header, key.data(), from, after, e.data());
      if (s == KeyUpdateStatus::not_found) break;
      if (s != KeyUpdateStatus::ok) return key_status_error(s);
      // The seek returns the next entry in order, which may already have a greater key. That ends
      // the equal ones.
      if (std::memcmp(e.data() + kKeyRecordSize, key.data(), key.size()) != 0) break;
      uint32_t n = key_entry_number(e.data());
      // Equal keys lie in rising record order, so a number that does not rise means a damaged
      // tree.
      if (after && n <= from) return record_error::kKeysDamaged;
      if (n != self) return record_error::kDuplicateKey;
      from = n;
      after = true;
    }
  }
  return 0;
}

// Every key file change an update will make, worked out and checked on the
// pages it touches without writing: a walk that meets damage refuses the
// update (46) before anything of it is written. For each touched key of
// record n, the `was` entry is removed and the `now` entry inserted (an
// empty key: none). The edits are written by write_key_changes.
int DataFile::prepare_key_changes(const std::vector<bool>& touched, uint32_t n,
                                  const std::vector<std::vector<uint8_t>>* was,
                                  const std::vector<std::vector<uint8_t>>* now,
                                  std::vector<std::unique_ptr<KeyFileEdit>>& edits) {
  // Edits go before the stores below are replaced, because an edit works on the store it was made
  // with.
  edits.clear();
  edits.resize(touched.size());
  // The stores live in the object rather than in this call, as write_key_changes() writes the
  // edits after this call has returned.
  stores_.resize(touched.size());
  for (size_t k = 0; k < touched.size(); ++k) {
    if (!touched[k]) continue;
    KeyFileControl& kc = *ctl_.key_files[k];
    stores_[k] = std::make_unique<CachedKeyStore>(kc.handle, *caches_[k]);
    edits[k] = std::make_unique<KeyFileEdit>(*stores_[k], kc.header);
    std::vector<uint8_t> e(kc.header.entry_size);
    // An entry is the record number followed by the key bytes, so the number is set once and both
    // passes only exchange the key.
    put_u32(e.data(), n);
    for (int pass = 0; pass < 2; ++pass) {
      const auto* list = pass == 0 ? was : now;
      // A null list or an empty key means nothing to do in this pass: add() has no old entries,
      // del() no new ones, and put() leaves a key empty where the record has no entry.
      if (!list || (*list)[k].empty()) continue;
      std::memcpy(e.data() + kKeyRecordSize, (*list)[k].data(), (*list)[k].size());
      KeyUpdateStatus s = pass == 0 ? edits[k]->remove(e.data()) : edits[k]->insert(e.data());
      // The entry to remove is missing, so the key file no longer agrees with the records.
      if (s == KeyUpdateStatus::not_found) return record_error::kKeysDamaged;
      if (s != KeyUpdateStatus::ok) return key_status_error(s);
    }
  }
  return 0;
}

// Writes the prepared key changes; each key's header (in memory) takes its
// new counts, written with the marker cleared.
int DataFile::write_key_changes(std::vector<std::unique_ptr<KeyFileEdit>>& edits) {
  for (size_t k = 0; k < edits.size(); ++k) {
    if (!edits[k]) continue;
    if (int r = key_status_error(edits[k]->write())) return r;
    // The edit was prepared before the marker was set, so its own reserved word may be out of
    // date. The word from the control block is kept, and mark_keys() counts on from it.
    const uint32_t reserved = ctl_.key_files[k]->header.reserved;
    ctl_.key_files[k]->header = edits[k]->header();
    ctl_.key_files[k]->header.reserved = reserved;
  }
  return 0;
}

// ---- Holds ---------------------------------------------------------------------

int DataFile::take_hold(uint32_t rec) {
  // A station holds one record at a time. Asking again for the same one succeeds at once.
  if (held_ == rec) return 0;
  int e = lock(kStationLockHoldBase + rec, F_WRLCK, false);
  if (e == EAGAIN || e == EACCES) return record_error::kHeld;
  if (e != 0) return record_error::kAccessDenied;
  // The old hold goes only after the new one was granted, so a refusal leaves the station with
  // what it had.
  if (held_ != 0) lock(kStationLockHoldBase + held_, F_UNLCK, false);
  held_ = rec;
  return 0;
}

// Tests by taking the byte for a moment and giving it back. The station's own hold has to be
// sorted out first, because the unlock at the end would drop it.
int DataFile::held_elsewhere(uint32_t rec) {
  if (held_ == rec) return 0;
  int e = lock(kStationLockHoldBase + rec, F_WRLCK, false);
  if (e == EAGAIN || e == EACCES) return record_error::kHeld;
  if (e != 0) return record_error::kAccessDenied;
  lock(kStationLockHoldBase + rec, F_UNLCK, false);
  return 0;
}

// Only notes the wish; the next read takes the lock. A limit of 0 or less means wait_seconds(). A
// failed read leaves the wish standing, while a successful one, release() or closing the file ends
// it.
void DataFile::hold(double limit_seconds) {
  hold_next_ = true;
  hold_limit_ = limit_seconds;
}

void DataFile::release() {
  hold_next_ = false;
  if (held_ != 0 && lock_fd_ >= 0) lock(kStationLockHoldBase + held_, F_UNLCK, false);
  held_ = 0;
}

// ---- Buffer ---------------------------------------------------------------------

void DataFile::clear(int how) {
  // With how of 0 the record is just blank. A negative value fills each field with the lowest
  // value of its type and a positive one with the highest, so a key built from the buffer sorts
  // before or after ordinary ones. The memo is blank in each case.
  if (record_.empty()) return;
  record_blank(ctl_, record_.data());
  for (auto& b : ctl_.memo_buffer) b = ' ';
  if (how == 0) return;
  uint8_t* d = record_.data() + kRecordPrefixSize;
  const size_t len = ctl_.data_length();
  for (const FieldDescriptor& f : ctl_.fields) {
    size_t end = size_t(f.offset) + f.length;
    // A field that would reach past the record's data, or that has no length, is left out so
    // nothing is written outside the buffer.
    if (end > len || f.length == 0) continue;
    uint8_t* p = d + f.offset;
    bool low = how < 0;
    switch (field_type_of(f.type)) {
      case FieldType::LONG:
        // As signed 32-bit numbers these are -2147483648 and 2147483647.
        put_u32(p, low ? 0x80000000u : 0x7FFFFFFFu);
        break;
      case FieldType::SHORT:
        if (f.length >= 2) put_u16(p, low ? 0x8000 : 0x7FFF);
        break;
      case FieldType::REAL:
        if (f.length >= 8) {
          // The lowest value is the negative of the largest double, not the smallest positive one.
          double v = low ? -1.7976931348623157e308 : 1.7976931348623157e308;
          std::memcpy(p, &v, 8);
        }
        break;
      case FieldType::BYTE:
        *p = low ? 0 : 0xFF;
        break;
      case FieldType::DECIMAL:
        // every digit 9 (the first in the low nibble of byte 0, an even
        // digit count leaving the last low nibble 0), the sign for the lowest
        std::memset(p, 0x99, f.length);
        // Five digits in 3 bytes give 09 99 99, and 89 99 99 for the lowest, with the sign in the
        // first nibble. Four digits in 3 bytes leave the last nibble unused: 09 99 90.
        p[0] = low ? 0x89 : 0x09;
        if ((size_t(f.digits) + f.decimals) % 2 == 0 && f.length > 1) p[f.length - 1] = 0x90;
        break;
      case FieldType::GROUP:
        break;  // its fields are set one by one
      default:
        // Text is filled with the extreme byte values rather than with spaces, so that it sorts
        // before or after any real text.
        std::memset(p, low ? 0x00 : 0xFF, f.length);
        break;
    }
  }
}

// ---- Positioning and reading ----------------------------------------------------------

int DataFile::position_first(int key) {
  if (!is_open()) return fail(record_error::kNotOpen);
  if (key < 0 || size_t(key) > ctl_.keys.size() ||
      (key > 0 && ctl_.key_files[key - 1]->state != kKeyStateOpen))
    return fail(record_error::kBadKeyNumber);
  // Key 0 means record order. No direction is chosen yet: next() will begin at the first record
  // and previous() at the last.
  nav_key_ = key;
  nav_mode_ = 0;
  // A walk that starts at an end can be checked against the header's number of live records, so
  // its reads are counted from here.
  walk_counted_ = true;
  walk_started_ = false;
  walk_seen_ = 0;
  return done();
}

// Takes the key from the record buffer, which the caller fills first. In record order there is no
// value to start from, so the position is the same as after position_first().
int DataFile::position_at_value(int key) {
  if (int r = position_first(key)) return r;
  if (key == 0) return done();
  nav_value_.assign(ctl_.keys[key - 1].key_length, 0);
  if (!encode_key(size_t(key - 1), record_.data(), nav_value_.data()))
    return fail(record_error::kBadFile);
  nav_mode_ = 1;
  // Entries with equal keys are ordered by record number. Starting at 0 going forward and at the
  // highest number going back, next() finds the first entry with the value and previous() the
  // last.
  nav_rec_ = 0;
  nav_rec_back_ = UINT32_MAX;
  // A walk that starts in the middle never sees all live records, so it must not be counted.
  walk_counted_ = false;
  return done();
}

int DataFile::position_at(int key, const RecordPosition& saved) {
  if (int r = position_first(key)) return r;
  nav_mode_ = 1;
  walk_counted_ = false;
  // Both directions start at the saved record itself, so the next read returns it again. If it is
  // gone by then, its neighbour in the direction of the read is returned.
  nav_rec_ = nav_rec_back_ = saved.record;
  if (key > 0) {
    nav_value_ = saved.key;
    // A saved key of another length is cut or filled with zeros, as the seek compares full key
    // lengths.
    nav_value_.resize(ctl_.keys[key - 1].key_length, 0);
  }
  return done();
}

RecordPosition DataFile::position() const {
  RecordPosition p;
  p.record = current_;
  if (nav_key_ > 0) p.key = cur_value_;
  return p;
}

// The record next (or previous) would read from the navigation state; 0, 33
// when there is none, 46 when the key file is not sound.
int DataFile::find(bool forward, uint32_t* rec, std::vector<uint8_t>* key) {
  const DataFileHeader& h = ctl_.header;
  if (nav_key_ == 0) {
    // Mode 0 starts at an end, mode 1 at the target itself and mode 2 beside the current record.
    // With current_ at 7, next looks from 8 and previous from 6.
    int64_t n;
    if (nav_mode_ == 0) n = forward ? 1 : int64_t(h.record_count);
    else if (nav_mode_ == 1) n = forward ? int64_t(nav_rec_) : int64_t(nav_rec_back_);
    else n = forward ? int64_t(current_) + 1 : int64_t(current_) - 1;
    // Going back from past the end starts at the last record: target 50 in a file of 40 begins at
    // 40. Going forward from 50, the loop is not entered at all.
    if (n > int64_t(h.record_count)) n = forward ? n : h.record_count;
    uint8_t status[kRecordPrefixSize];
    for (; n >= 1 && n <= int64_t(h.record_count); n += forward ? 1 : -1) {
      int64_t off = int64_t(h.first_record_offset) + (n - 1) * h.record_length;
      if (data_read(off, status, sizeof status) != long(sizeof status))
        return record_error::kReadFault;
      if (!RecordStatus::deleted(status[0])) {
        *rec = uint32_t(n);
        key->clear();
        return 0;
      }
    }
    // A walk from an end that finds other than the live records the header
    // counts (which did not change meanwhile) has met damaged status bytes
    // or counts.
    const uint32_t live = h.deleted_count <= h.record_count ? h.record_count - h.deleted_count : 0;
    // With 10 records and 2 deleted, a walk that ends after 7 has missed one and is reported as
    // damage. The comparison is made only for a walk that has not read yet, or that kept its
    // direction while the header's counts stayed the same.
    if (walk_counted_ && walk_seen_ != live &&
        (!walk_started_ || (walk_forward_ == forward && walk_records_ == h.record_count &&
                            walk_deleted_ == h.deleted_count)))
      return record_error::kKeysDamaged;
    return record_error::kNoRecord;
  }
  KeyFileControl& kc = *ctl_.key_files[nav_key_ - 1];
  KeyCache& cache = *caches_[nav_key_ - 1];
  CachedKeyStore store(kc.handle, cache);
  std::vector<uint8_t> e(kc.header.entry_size);
  KeyUpdateStatus s = KeyUpdateStatus::not_found;
  KeyCursor at;
  bool stepped = false;
  // From the current entry's place, while the key file is as when it was found.
  if (nav_mode_ == 2 && place_.key == nav_key_ && cache.valid &&
      place_.generation == cache.generation && place_.entry.size() == e.size() &&
      key_entry_number(place_.entry.data()) == current_ &&
      std::equal(cur_value_.begin(), cur_value_.end(), place_.entry.begin() + kKeyRecordSize)) {
    // Steps from the remembered page and index instead of searching for the current entry again.
    at = {place_.page, place_.index};
    bool end = false;
    s = key_entry_step(store, kc.header, at, place_.entry.data(), forward, e.data(), &end);
    // not_found from the step means that the entry was not at the remembered place, and the
    // searches below take over. A real end arrives as ok with end set and is turned into not_found
    // only after stepped is known, so no second search follows.
    stepped = s != KeyUpdateStatus::not_found;
    if (s == KeyUpdateStatus::ok && end) s = KeyUpdateStatus::not_found;
  }
  if (stepped) {
  } else if (nav_mode_ == 0) {
    s = forward ? key_entry_first(store, kc.header, e.data(), &at)
                : key_entry_last(store, kc.header, e.data(), &at);
  } else if (nav_mode_ == 1) {
    s = forward ? key_entry_seek(store, kc.header, nav_value_.data(), nav_rec_, false, e.data(), &at)
                : key_entry_seek_back(store, kc.header, nav_value_.data(), nav_rec_back_, true,
                                      e.data(), &at);
  } else {
    // The current entry itself is left out. Equal keys are told apart by record number, so the
    // entry after key A of record 4 may be key A of record 9.
    s = forward ? key_entry_seek(store, kc.header, cur_value_.data(), current_, true, e.data(), &at)
                : key_entry_seek_back(store, kc.header, cur_value_.data(), current_, false,
                                      e.data(), &at);
  }
  if (s == KeyUpdateStatus::ok) {
    // Kept aside, not yet as the place: the read may still be thrown away. locked_read() takes it
    // over only when the whole read succeeds, and peek() never does.
    pending_place_.key = nav_key_;
    pending_place_.page = at.page;
    pending_place_.index = at.index;
    pending_place_.generation = cache.generation;
    pending_place_.entry = e;
  }
  // The end of a key-order read: it counts only when the whole tree is
  // sound, so that a damaged file never ends a list early without a word.
  if (s == KeyUpdateStatus::not_found) {
    if (int r = key_sound(size_t(nav_key_ - 1))) return r;
    return record_error::kNoRecord;
  }
  if (s != KeyUpdateStatus::ok) return key_status_error(s);
  if (int r = step_checked(forward, e)) return r;
  *rec = key_entry_number(e.data());
  key->assign(e.begin() + kKeyRecordSize, e.end());
  if (*rec == 0 || *rec > h.record_count) return record_error::kKeysDamaged;
  return 0;
}

// A step must move in its direction: past the current entry (or not before
// the target). Anything else is a damaged tree leading the walk back.
int DataFile::step_checked(bool forward, const std::vector<uint8_t>& e) {
  if (nav_mode_ == 0) return 0;
  const size_t klen = e.size() - kKeyRecordSize;
  // Builds the starting point in the form of an entry, so that key_entry_compare() orders it by
  // key and then by record number.
  std::vector<uint8_t> t(e.size(), 0);
  const std::vector<uint8_t>& value = nav_mode_ == 1 ? nav_value_ : cur_value_;
  if (value.size() != klen) return 0;
  put_u32(t.data(), nav_mode_ == 1 ? (forward ? nav_rec_ : nav_rec_back_) : current_);
  std::memcpy(t.data() + kKeyRecordSize, value.data(), klen);
  int c = key_entry_compare(e.data(), t.data(), klen);
  // A positioned start may land on the target itself, so equal is allowed there. A step from the
  // current record must really move on, or a walk could circle.
  bool ok = nav_mode_ == 1 ? (forward ? c >= 0 : c <= 0) : (forward ? c > 0 : c < 0);
  return ok ? 0 : record_error::kKeysDamaged;
}

// The whole tree of key k checked once under each header: 0 sound, 46
// damaged, 30 unreadable.
int DataFile::key_sound(size_t k) {
  KeyCache& c = *caches_[k];
  // The walk through the whole tree is costly, so its good result is remembered until the header
  // changes or is written.
  if (c.sound) return 0;
  KeyFileControl& kc = *ctl_.key_files[k];
  CachedKeyStore store(kc.handle, c);
  KeyWalkStatus w = key_tree_verify(store, kc.header);
  if (w == KeyWalkStatus::unreadable) return record_error::kReadFault;
  if (w != KeyWalkStatus::ok) return record_error::kKeysDamaged;
  // Remembered only if the cache still stands for the header that was verified.
  c.sound = c.valid && c.header == kc.header;
  return 0;
}

// The entry's key bytes are the key of the record it leads to.
bool DataFile::key_matches(const uint8_t* rec, const std::vector<uint8_t>& key) const {
  std::vector<uint8_t> mine(ctl_.keys[nav_key_ - 1].key_length);
  // nav_key_ must be above 0 here, which the callers test first.
  if (mine.size() != key.size() || !encode_key(size_t(nav_key_ - 1), rec, mine.data())) return false;
  return mine == key;
}

// One read under the shared update lock, retried while a wanted hold is
// refused and the hold limit has not passed. `locate` finds the record.
template <typename Locate>
int DataFile::locked_read(Locate locate) {
  if (!is_open()) return fail(record_error::kNotOpen);
  HoldClock& clk = clock_ ? *clock_ : steady_hold_clock();
  const bool want_hold = hold_next_;
  const double limit = hold_limit_ > 0 ? hold_limit_ : wait_seconds();
  const double deadline = clk.seconds() + limit;
  // Everything is read into local buffers. record_, current_ and the position change only after
  // success, so a failed read leaves the earlier record in place.
  std::vector<uint8_t> buf(ctl_.header.record_length);
  for (;;) {
    uint32_t rec = 0;
    std::vector<uint8_t> key;
    int r = 0;
    // Without a hold, a read of mapped files takes no lock: the change count
    // of a key file, read again after the read, must read as before with no
    // update under way (every update marks and counts every key file).
    bool checked = false;
    // The check needs one key file whose count can be compared, and mapped files, so that the
    // rereads are cheap. Files with a memo go by the lock, as the memo is read separately.
    const int v = validator_key();
    if (!want_hold && v >= 0 && ctl_.memo_handle == kNoFile && data_map_ && data_map_->mapped() &&
        caches_[v]->map.mapped()) {
      // After three tries that an update disturbed, the read takes the lock and waits its turn.
      for (int attempt = 0; attempt < 3 && !checked; ++attempt) {
        if (read_key_header(size_t(v)) != 0) break;
        const KeyFileHeader before = ctl_.key_files[v]->header;
        // An update is running or was cut off. Only the locked path below can tell which: it waits
        // for a running one.
        if (key_marked(before.reserved)) break;
        // Keeps the reads of the data from moving ahead of the first header read. The second fence
        // keeps the closing header read from moving ahead of the data.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        rec = 0;
        key.clear();
        pending_place_.key = 0;
        r = reload_header();
        if (r == 0) r = locate(&rec, &key);
        if (r == 0) r = read_record(rec, buf.data());
        // A record asked for by number may well be deleted. One reached through a key entry may
        // not, because deleting removes its entries.
        if (r == 0 && RecordStatus::deleted(buf[0]))
          r = key.empty() ? record_error::kNotFound : record_error::kKeysDamaged;
        if (r == 0 && nav_key_ > 0 && !key.empty() && !key_matches(buf.data(), key))
          r = record_error::kKeysDamaged;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (read_key_header(size_t(v)) != 0) break;
        // Confirms failures as well as records: an unchanged header makes a not found as reliable
        // as data that was read.
        checked = ctl_.key_files[v]->header == before;
      }
    }
    if (!checked) {
      rec = 0;
      key.clear();
      pending_place_.key = 0;
      if (lock(kStationLockUpdate, F_RDLCK, true) != 0) return fail(record_error::kAccessDenied);
      Unlock u(lock_fd_, kStationLockUpdate);
      r = reload_header();
      if (r == 0 && nav_key_ > 0) {
        KeyFileControl& kc = *ctl_.key_files[nav_key_ - 1];
        // With the shared lock held no update can be running, so a mark seen now was left by one
        // that did not finish.
        if (read_key_header(size_t(nav_key_ - 1)) != 0 || key_marked(kc.header.reserved))
          r = record_error::kKeysDamaged;
      }
      if (r == 0) r = locate(&rec, &key);
      bool took = false;
      if (r == 0 && want_hold) {
        // Notes whether this try took the hold. If the read fails afterwards, only such a hold is
        // given back; one that the station already had on the record stays.
        took = held_ != rec;
        r = take_hold(rec);
      }
      if (r == 0) r = read_record(rec, buf.data());
      if (r == 0 && RecordStatus::deleted(buf[0]))
        r = key.empty() ? record_error::kNotFound : record_error::kKeysDamaged;
      if (r == 0 && nav_key_ > 0 && !key.empty() && !key_matches(buf.data(), key))
        r = record_error::kKeysDamaged;
      if (r == 0) r = memo_load(buf.data());
      if (r != 0 && took && held_ == rec) release();  // no hold on a record not read
    }
    // The update lock is already released here, because its guard went with the block above. The
    // station that holds the record can therefore write it and let go while this one waits.
    if (r == record_error::kHeld && clk.seconds() < deadline) {
      clk.pause(kPollSeconds);
      continue;
    }
    if (r != 0) {
      place_.key = 0;
      return fail(r);
    }
    record_ = buf;
    current_ = rec;
    place_ = pending_place_;
    if (place_.key != 0 && place_.key != nav_key_) place_.key = 0;
    if (nav_key_ > 0) {
      // A read by number brings no key. It is worked out from the record, so next() and previous()
      // go on in key order from here.
      if (key.empty()) {
        key.assign(ctl_.keys[nav_key_ - 1].key_length, 0);
        encode_key(size_t(nav_key_ - 1), record_.data(), key.data());
      }
      cur_value_ = key;
    }
    nav_mode_ = 2;
    hold_next_ = false;
    return done();
  }
}

// Picks the key file whose change count confirms a read without a lock. The one being walked is
// preferred; in record order any open one will do, since updates mark them all. -1 means none is
// open and reads take the lock.
int DataFile::validator_key() const {
  if (nav_key_ > 0) return nav_key_ - 1;
  for (size_t k = 0; k < ctl_.key_files.size(); ++k)
    if (ctl_.key_files[k] && ctl_.key_files[k]->state == kKeyStateOpen) return int(k);
  return -1;
}

// Updates mark and count these files even where no entry changes, because a reader may be watching
// any one of them.
std::vector<bool> DataFile::all_keys() const {
  std::vector<bool> all(ctl_.keys.size(), false);
  for (size_t k = 0; k < ctl_.key_files.size(); ++k)
    all[k] = ctl_.key_files[k] && ctl_.key_files[k]->state == kKeyStateOpen;
  return all;
}

int DataFile::read_step(bool forward) {
  int r = locked_read([&](uint32_t* rec, std::vector<uint8_t>* key) {
    return find(forward, rec, key);
  });
  if (r == 0 && walk_counted_) {
    // The first successful read fixes the direction and the header counts. find() compares the
    // number of reads with them at the end and skips the comparison if they have changed
    // meanwhile.
    if (!walk_started_) {
      walk_started_ = true;
      walk_forward_ = forward;
      walk_records_ = ctl_.header.record_count;
      walk_deleted_ = ctl_.header.deleted_count;
    } else if (walk_forward_ != forward) {
      walk_counted_ = false;  // a walk that turns back is not counted
    }
    ++walk_seen_;
  }
  return r;
}

int DataFile::next() { return read_step(true); }
int DataFile::previous() { return read_step(false); }

// Looks for a neighbour without moving the position or reading the record. Any failure gives
// false, the same as no record, so at_end() and at_beginning() are then true.
bool DataFile::peek(bool forward) {
  if (!is_open()) return false;
  if (lock(kStationLockUpdate, F_RDLCK, true) != 0) return false;
  Unlock u(lock_fd_, kStationLockUpdate);
  if (reload_header() != 0) return false;
  if (nav_key_ > 0 && read_key_header(size_t(nav_key_ - 1)) != 0) return false;
  uint32_t rec = 0;
  std::vector<uint8_t> key;
  return find(forward, &rec, &key) == 0;
}

bool DataFile::at_end() { return !peek(true); }
bool DataFile::at_beginning() { return !peek(false); }

int DataFile::get(uint32_t record) {
  walk_counted_ = false;
  return locked_read([&](uint32_t* rec, std::vector<uint8_t>* key) {
    // Tested inside the read, after the header was read again, so a record that another station
    // has just added is in range.
    if (record == 0 || record > ctl_.header.record_count) return record_error::kNotFound;
    *rec = record;
    key->clear();
    return 0;
  });
}

int DataFile::get_by_key(int k) {
  if (!is_open()) return fail(record_error::kNotOpen);
  if (k <= 0 || size_t(k) > ctl_.keys.size() || ctl_.key_files[k - 1]->state != kKeyStateOpen)
    return fail(record_error::kBadKeyNumber);
  // The wanted value comes from the record buffer and is worked out before the read replaces it.
  std::vector<uint8_t> value(ctl_.keys[k - 1].key_length);
  if (!encode_key(size_t(k - 1), record_.data(), value.data())) return fail(record_error::kBadFile);
  int saved_key = nav_key_;
  // Set before the read because locked_read() checks the header of this key and compares the
  // record with it. A failure puts the old order back below.
  nav_key_ = k;
  walk_counted_ = false;
  int r = locked_read([&](uint32_t* rec, std::vector<uint8_t>* key) {
    KeyFileControl& kc = *ctl_.key_files[k - 1];
    CachedKeyStore store(kc.handle, *caches_[k - 1]);
    std::vector<uint8_t> e(kc.header.entry_size);
    // Finds the first entry at or after the value, so the key must still be compared. Of several
    // equal ones the record with the lowest number is read.
    KeyUpdateStatus s = key_entry_seek(store, kc.header, value.data(), 0, false, e.data());
    if (s == KeyUpdateStatus::not_found) return record_error::kNotFound;
    if (s != KeyUpdateStatus::ok) return key_status_error(s);
    if (std::memcmp(e.data() + kKeyRecordSize, value.data(), value.size()) != 0)
      return record_error::kNotFound;
    *rec = key_entry_number(e.data());
    key->assign(value.begin(), value.end());
    return 0;
  });
  if (r != 0) nav_key_ = saved_key;
  return r;
}

// Tests the buffer as it stands, without writing. The current record is not counted as its own
// duplicate. Another station may add the value right after the lock is released, so add() and
// put() test again under their own lock.
int DataFile::unique_test() {
  if (!is_open()) return fail(record_error::kNotOpen);
  if (lock(kStationLockUpdate, F_RDLCK, true) != 0) return fail(record_error::kAccessDenied);
  Unlock u(lock_fd_, kStationLockUpdate);
  int r = reload_header();
  if (r == 0) r = reload_keys(true);
  if (r == 0) r = check_unique(record_.data(), current_);
  return r ? fail(r) : done();
}

// ---- Writing ------------------------------------------------------------------------

// Everything an update re-reads under the exclusive update lock.
int DataFile::begin_update() {
  // Another station may have moved counts, the deleted chain or the key trees since this one last
  // looked. Edits worked out from older headers would overwrite its work.
  if (int r = reload_header()) return r;
  if (int r = reload_keys(true)) return r;
  if (ctl_.memo_handle != kNoFile && memo_header_read(ctl_) != 0) return record_error::kMemoInvalid;
  return 0;
}

int DataFile::add() {
  if (!is_open()) return fail(record_error::kNotOpen);
  if (lock(kStationLockUpdate, F_WRLCK, true) != 0) return fail(record_error::kAccessDenied);
  Unlock u(lock_fd_, kStationLockUpdate);
  if (int r = begin_update()) return fail(r);
  DataFileHeader& h = ctl_.header;
  // The buffer may still carry the status and memo link of a record read before. A new record
  // starts with neither.
  record_[0] = 0;
  put_u32(record_.data() + 1, 0);
  if (int r = check_unique(record_.data(), 0)) return fail(r);

  // The place: the newest deleted record when the file reuses them.
  uint32_t n = 0, next_deleted = 0;
  // What the slot's prefix was, put back when the add fails.
  uint8_t was_prefix[kRecordPrefixSize] = {RecordStatus::kDeleted, 0, 0, 0, 0};
  // Deleted records form a chain through their link field. With the head at 9 and record 9 linking
  // to 4, the add takes 9 and the head becomes 4. If record 9 turns out not to be deleted, the new
  // record goes to the end of the file instead.
  if (h.has(DataFileFlags::kReclaim) && h.deleted_head != 0 && h.deleted_head <= h.record_count &&
      h.deleted_count > 0) {
    std::vector<uint8_t> old(h.record_length);
    if (read_record(h.deleted_head, old.data()) == 0 && RecordStatus::deleted(old[0])) {
      std::memcpy(was_prefix, old.data(), kRecordPrefixSize);
      n = h.deleted_head;
      next_deleted = get_u32(old.data() + 1);
      // A link past the last record ends the chain here rather than leading the next add out of
      // the file.
      if (next_deleted > h.record_count) next_deleted = 0;
    }
  }
  const bool reuse = n != 0;
  if (!reuse) {
    if (h.record_count == UINT32_MAX) return fail(record_error::kWriteFault);
    n = h.record_count + 1;
  }

  std::vector<bool> touched(ctl_.keys.size(), false);
  std::vector<std::vector<uint8_t>> keys(ctl_.keys.size());
  for (size_t k = 0; k < ctl_.keys.size(); ++k) {
    if (ctl_.keys[k].is_index()) continue;
    keys[k].assign(ctl_.keys[k].key_length, 0);
    if (!encode_key(k, record_.data(), keys[k].data())) return fail(record_error::kBadFile);
    // keys[k] is filled even when the file keeps no entry for it, since the position below needs
    // the value. prepare_key_changes() skips keys that are not touched.
    touched[k] = key_in_file(k, keys[k].data());
  }
  std::vector<std::unique_ptr<KeyFileEdit>> edits;
  if (int r = prepare_key_changes(touched, n, nullptr, &keys, edits)) return fail(r);
  // Up to here nothing was written, and a refusal leaves the files as they were. From here on a
  // failure leaves marks behind, so the keys have to be rebuilt before the next update.
  if (int r = mark_keys(all_keys(), true)) return fail(r);
  uint32_t link = 0;
  if (ctl_.memo_handle != kNoFile)
    if (int r = memo_store(&link)) return fail(r);
  // The record goes in marked deleted and its status byte turns live as the
  // add's last write to it, after the key files and the header: an add that
  // fails at any point leaves no live record behind (the slot is marked
  // deleted again, as it was), so no rebuild can bring it to life.
  const uint8_t status = record_[0];
  const int64_t at = int64_t(h.first_record_offset) + int64_t(n - 1) * h.record_length;
  // A new slot at the end goes back to deleted without a link. A reused one gets its old link
  // again, so the chain through it stays whole.
  auto undo = [&](int r) {
    write_at(ctl_.handle, at, was_prefix, sizeof was_prefix);
    return fail(r);
  };
  put_u32(record_.data() + 1, link);
  record_[0] = RecordStatus::kDeleted;
  int wr = write_record(n, record_.data());
  // The buffer gets its live status back at once, so it is right for the caller even when the
  // write failed.
  record_[0] = status;
  if (wr != 0) return undo(wr);
  if (int r = write_key_changes(edits)) return undo(r);
  // Reuse takes one record off the deleted chain; otherwise the file grows by one. The count rises
  // only now, after the record and its keys were written.
  if (reuse) {
    h.deleted_head = next_deleted;
    --h.deleted_count;
  } else {
    h.record_count = n;
  }
  if (h.first_live_record == 0 || n < h.first_live_record) h.first_live_record = n;
  if (n > h.last_live_record) h.last_live_record = n;
  if (int r = write_data_header()) return undo(r);
  if (write_at(ctl_.handle, at, &status, 1) != 0) return undo(record_error::kWriteFault);
  if (int r = mark_keys(all_keys(), false)) return undo(r);
  current_ = n;
  if (nav_key_ > 0) cur_value_ = keys[nav_key_ - 1];
  nav_mode_ = 2;
  release();
  return done();
}

// Reads record n for a change or delete under the update lock: it must be a
// live record that no other station holds.
int DataFile::read_live_unheld(uint32_t n, std::vector<uint8_t>& old) {
  // n must be at least 1, which the callers ensure by refusing a current_ of 0.
  if (n > ctl_.header.record_count) return record_error::kNotFound;
  old.assign(ctl_.header.record_length, 0);
  if (int r = read_record(n, old.data())) return r;
  if (RecordStatus::deleted(old[0])) return record_error::kNotFound;
  return held_elsewhere(n);
}

int DataFile::put() {
  if (!is_open()) return fail(record_error::kNotOpen);
  if (current_ == 0) return fail(record_error::kNoRecord);
  if (lock(kStationLockUpdate, F_WRLCK, true) != 0) return fail(record_error::kAccessDenied);
  Unlock u(lock_fd_, kStationLockUpdate);
  if (int r = begin_update()) return fail(r);
  const uint32_t n = current_;
  std::vector<uint8_t> old;
  if (int r = read_live_unheld(n, old)) return fail(r);
  if (int r = check_unique(record_.data(), n)) return fail(r);

  std::vector<bool> touched(ctl_.keys.size(), false);
  std::vector<std::vector<uint8_t>> was(ctl_.keys.size()), now(ctl_.keys.size());
  std::vector<bool> was_in(ctl_.keys.size()), now_in(ctl_.keys.size());
  for (size_t k = 0; k < ctl_.keys.size(); ++k) {
    if (ctl_.keys[k].is_index()) continue;
    was[k].assign(ctl_.keys[k].key_length, 0);
    now[k].assign(ctl_.keys[k].key_length, 0);
    if (!encode_key(k, old.data(), was[k].data()) || !encode_key(k, record_.data(), now[k].data()))
      return fail(record_error::kBadFile);
    was_in[k] = key_in_file(k, was[k].data());
    now_in[k] = key_in_file(k, now[k].data());
    // A key that goes from null to a value is only inserted, the reverse only removed, and a
    // changed value does both. An unchanged one is left out, and its file is just marked and
    // counted.
    touched[k] = was_in[k] != now_in[k] || (now_in[k] && was[k] != now[k]);
  }
  std::vector<std::unique_ptr<KeyFileEdit>> edits;
  {
    std::vector<std::vector<uint8_t>> out(ctl_.keys.size()), in(ctl_.keys.size());
    for (size_t k = 0; k < touched.size(); ++k) {
      if (was_in[k]) out[k] = was[k];
      if (now_in[k]) in[k] = now[k];
    }
    if (int r = prepare_key_changes(touched, n, &out, &in, edits)) return fail(r);
  }
  if (int r = mark_keys(all_keys(), true)) return fail(r);
  uint32_t old_link = get_u32(old.data() + 1), link = old_link;
  bool memo_changed = false;
  if (ctl_.memo_handle != kNoFile) {
    std::vector<uint8_t> text;
    if (int r = memo_read_text(old_link, text)) return fail(r);
    // The stored text is compared first, so a record whose memo did not change keeps its link and
    // no memo blocks are written.
    memo_changed = text != ctl_.memo_buffer;
    if (memo_changed)
      if (int r = memo_store(&link)) return fail(r);
  }
  // Status and link come from the file, not from the buffer, which the caller may have cleared or
  // filled from elsewhere.
  record_[0] = old[0];
  put_u32(record_.data() + 1, link);
  if (int r = write_record(n, record_.data())) return fail(r);
  // The old memo is freed only once the record no longer names it.
  if (memo_changed && old_link != 0)
    if (int r = memo_free(old_link)) return fail(r);
  if (int r = write_key_changes(edits)) return fail(r);
  if (int r = mark_keys(all_keys(), false)) return fail(r);
  // The position follows the record to its new key: after a change from A to M, next() continues
  // behind M.
  if (nav_key_ > 0) cur_value_ = now[nav_key_ - 1];
  release();
  return done();
}

int DataFile::del() {
  if (!is_open()) return fail(record_error::kNotOpen);
  if (current_ == 0) return fail(record_error::kNoRecord);
  if (lock(kStationLockUpdate, F_WRLCK, true) != 0) return fail(record_error::kAccessDenied);
  Unlock u(lock_fd_, kStationLockUpdate);
  if (int r = begin_update()) return fail(r);
  const uint32_t n = current_;
  std::vector<uint8_t> old;
  if (int r = read_live_unheld(n, old)) return fail(r);
  DataFileHeader& h = ctl_.header;

  std::vector<bool> touched(ctl_.keys.size(), false);
  std::vector<std::vector<uint8_t>> was(ctl_.keys.size());
  for (size_t k = 0; k < ctl_.keys.size(); ++k) {
    if (ctl_.keys[k].is_index()) continue;
    was[k].assign(ctl_.keys[k].key_length, 0);
    if (!encode_key(k, old.data(), was[k].data())) return fail(record_error::kBadFile);
    touched[k] = key_in_file(k, was[k].data());
  }
  std::vector<std::unique_ptr<KeyFileEdit>> edits;
  if (int r = prepare_key_changes(touched, n, &was, nullptr, edits)) return fail(r);
  if (int r = mark_keys(all_keys(), true)) return fail(r);
  // Must be read before the next lines, because a deleted record uses the same four bytes for its
  // link in the deleted chain.
  uint32_t old_link = get_u32(old.data() + 1);
  old[0] = RecordStatus::kDeleted;
  put_u32(old.data() + 1, h.deleted_head);
  if (int r = write_record(n, old.data())) return fail(r);
  if (ctl_.memo_handle != kNoFile && old_link != 0)
    if (int r = memo_free(old_link)) return fail(r);
  if (int r = write_key_changes(edits)) return fail(r);
  // The deleted record becomes the head of the chain and already links to the former head.
  // current_ stays on it, so next() goes on from its place.
  h.deleted_head = n;
  ++h.deleted_count;
  // Live bounds: look for the nearest live record inward.
  if (n == h.first_live_record || n == h.last_live_record) {
    uint8_t st[kRecordPrefixSize];
    // Gives 1 for a live record, 0 for a deleted one and -1 when it cannot be read.
    auto live = [&](uint32_t m) -> int {
      int64_t off = int64_t(h.first_record_offset) + int64_t(m - 1) * h.record_length;
      if (data_read(off, st, sizeof st) != long(sizeof st)) return -1;
      return RecordStatus::deleted(st[0]) ? 0 : 1;
    };
    uint32_t lo = h.first_live_record, hi = h.last_live_record;
    if (n == lo) {
      uint32_t m = n + 1;
      for (; m <= hi; ++m) {
        int l = live(m);
        if (l < 0) return fail(record_error::kReadFault);
        if (l) break;
      }
      // With live records 2, 5 and 9, deleting 2 passes over 3 and 4 and stops at 5. If nothing
      // live is left up to hi, lo becomes 0, and hi follows it below.
      lo = m <= hi ? m : 0;
    }
    if (lo == 0) {
      hi = 0;
    } else if (n == hi) {
      uint32_t m = n - 1;
      for (; m >= lo; --m) {
        int l = live(m);
        if (l < 0) return fail(record_error::kReadFault);
        if (l) break;
      }
      hi = m;
    }
    h.first_live_record = lo;
    h.last_live_record = hi;
  }
  if (int r = write_data_header()) return fail(r);
  if (int r = mark_keys(all_keys(), false)) return fail(r);
  release();
  return done();
}

// ---- Rebuild ------------------------------------------------------------------------

int DataFile::rebuild_locked() {
  // The key files are made anew beside the data file: in a directory the
  // user may not write (a missing key file on a read-only share) that is
  // refused access, not a fault of the disk.
  {
    size_t slash = path_.find_last_of('/');
    // orders.dat gives ".", /orders.dat gives "/", and /data/orders.dat gives /data.
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
    if (file_io().access(dir, W_OK) != 0) return record_error::kAccessDenied;
  }
  // The caller must have the file to itself, since links are rewritten and all key files replaced.
  if (int r = reload_header()) return r;
  DataFileHeader& h = ctl_.header;
  FileStat fs;
  if (file_stat(path_, &fs) != 0) return record_error::kReadFault;
  // Counts whole records only: 1030 bytes with the first record at 100 and a length of 200 hold 4,
  // and the 130 bytes left over are not a record.
  uint64_t room = fs.size > int64_t(h.first_record_offset)
                      ? (uint64_t(fs.size) - h.first_record_offset) / h.record_length
                      : 0;
  // Every whole record in the file counts, whatever the header said: a
  // count below them would drop records that lie in the file, one above
  // them names records that are not there. A record cut short at the end
  // (a write that failed) is not one.
  uint32_t count = uint32_t(std::min<uint64_t>(room, UINT32_MAX));
  // Status bytes and links, read through bounded buffers (never the whole
  // mapping): one bit a record for deleted, and the links of the deleted
  // records alone, in record order.
  std::vector<uint64_t> deleted((size_t(count) + 64) / 64, 0);
  // The status byte is kept with the link, so that rewriting a link puts back the same status.
  struct Deleted {
    uint32_t n, link;
    uint8_t status;
  };
  std::vector<Deleted> links;  // in record order
  uint32_t lo = 0, hi = 0;
  {
    // Reads about 1 MiB at a time: a record length of 200 gives 5242 records. A record longer than
    // that is read alone.
    const size_t batch = std::max<size_t>(1, (1u << 20) / h.record_length);
    std::vector<uint8_t> buf(batch * h.record_length);
    for (uint32_t first = 1; first <= count;) {
      uint32_t take = uint32_t(std::min<uint64_t>(batch, uint64_t(count) - first + 1));
      int64_t off = int64_t(h.first_record_offset) + int64_t(first - 1) * h.record_length;
      size_t bytes = size_t(take) * h.record_length;
      if (read_at(ctl_.handle, off, buf.data(), bytes) != long(bytes)) return record_error::kReadFault;
      for (uint32_t i = 0; i < take; ++i) {
        const uint8_t* r = buf.data() + size_t(i) * h.record_length;
        const uint32_t n = first + i;
        if (RecordStatus::deleted(r[0])) {
          // Bits are numbered by the record itself and bit 0 stays unused. That is why the vector
          // has (count + 64) / 64 words: 64 records need bit 64, which lies in a second word.
          deleted[n / 64] |= uint64_t(1) << (n % 64);
          links.push_back(Deleted{n, get_u32(r + 1), r[0]});
        } else {
          if (!lo) lo = n;
          hi = n;
        }
      }
      first += take;
    }
  }
  auto is_deleted = [&](uint32_t n) { return (deleted[n / 64] >> (n % 64)) & 1; };
  auto find_deleted = [&](uint32_t n) {
    // A binary search, which works because the records were read in rising order and links was
    // filled in that order.
    return std::lower_bound(links.begin(), links.end(), n,
                            [](const Deleted& d, uint32_t m) { return d.n < m; });
  };
  auto link_of = [&](uint32_t n) {
    auto it = find_deleted(n);
    return it != links.end() && it->n == n ? it->link : 0u;
  };
  std::vector<uint64_t> on_chain(deleted.size(), 0);
  auto chained = [&](uint32_t n) { return (on_chain[n / 64] >> (n % 64)) & 1; };
  std::vector<uint32_t> chain;
  // Keep the chain's order (newest first) as far as it is sound, then add the
  // deleted records it misses, highest first.
  for (uint32_t n = h.deleted_head; n != 0 && n <= count && is_deleted(n) && !chained(n);
       n = link_of(n)) {
    // Marking each record as it is met ends a chain that runs in a circle: 9 to 4 and back to 9
    // stops after 9 and 4.
    on_chain[n / 64] |= uint64_t(1) << (n % 64);
    chain.push_back(n);
  }
  // If 3, 4, 7 and 9 are deleted and the old chain gave 9 and 4, the result is 9, 4, 7, 3.
  for (auto it = links.rbegin(); it != links.rend(); ++it)
    if (!chained(it->n)) chain.push_back(it->n);
  for (size_t i = 0; i < chain.size(); ++i) {
    uint32_t want = i + 1 < chain.size() ? chain[i + 1] : 0;
    // Links that are right already are not written again. In that example 9 keeps its link, 4 now
    // leads to 7, 7 to 3, and 3 gets 0 as the end.
    if (link_of(chain[i]) == want) continue;
    uint8_t prefix[kRecordPrefixSize];
    prefix[0] = find_deleted(chain[i])->status;
    put_u32(prefix + 1, want);
    int64_t off = int64_t(h.first_record_offset) + int64_t(chain[i] - 1) * h.record_length;
    if (write_at(ctl_.handle, off, prefix, sizeof prefix) != 0) return record_error::kWriteFault;
  }
  h.record_count = count;
  h.deleted_count = uint32_t(chain.size());
  h.deleted_head = chain.empty() ? 0 : chain[0];
  h.first_live_record = lo;
  h.last_live_record = hi;
  // Comes before the keys, so if building them fails, the counts and the chain are already in
  // order and the rebuild can be run again.
  if (int r = write_data_header()) return r;
  // The old key files are closed before new ones are made. Handles and caches from before must not
  // be used afterwards; build_keys() opens the files again and calls reset_caches().
  key_close_all(ctl_);
  if (key_build_all(ctl_) != 0) return record_error::kWriteFault;
  return 0;
}

int DataFile::build_keys() {
  // On an open file the station's shared presence lock is turned into an exclusive one without
  // waiting. Two stations that tried this together would only wait for each other's shared lock.
  if (is_open()) {
    // Exclusive use: no other station may have the file open.
    if (take_presence(true, false) != 0) return fail(record_error::kInUse);
    int r;
    {
      if (lock(kStationLockUpdate, F_WRLCK, true) != 0) {
        // Goes back to the shared lock, because the file stays open here and others may open it
        // again.
        take_presence(false, false);
        return fail(record_error::kAccessDenied);
      }
      Unlock u(lock_fd_, kStationLockUpdate);
      r = rebuild_locked();
      // The rebuild may leave the data file closed. The keys are opened only if it is still there;
      // otherwise everything is closed below.
      if (r == 0 && ctl_.handle != kNoFile && key_open_all(ctl_) != OpenStatus::kOpened)
        r = record_error::kKeysDamaged;
      // Done after a failure too, since the old caches and maps belong to key files that may have
      // been closed.
      reset_caches();
    }
    take_presence(false, false);
    if (ctl_.handle == kNoFile) {
      close_files();
      return fail(r ? r : record_error::kWriteFault);
    }
    return r ? fail(r) : done();
  }
  // path_ is still set after close() or after an open() that was refused, so a file with damaged
  // keys can be rebuilt here and then opened.
  if (path_.empty()) return fail(record_error::kNotOpen);
  lock_fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  if (lock_fd_ < 0) return fail(errno == ENOENT ? record_error::kFileNotFound : record_error::kAccessDenied);
  if (take_presence(true, false) != 0) {
    close_files();
    return fail(record_error::kInUse);
  }
  // Opens the data without the keys, which may be missing or damaged. No update lock is needed, as
  // the exclusive presence lock keeps every other station out.
  int r = open_files(true);
  if (r == 0) r = rebuild_locked();
  close_files();
  ctl_ = DataFileControl{};
  return r ? fail(r) : done();
}

// ---- Memory files ------------------------------------------------------------------

int MemoryFile::open(std::string_view path) {
  // An earlier file is closed first, so the object never owns two handles.
  close();
  handle_ = file_open(path, kOpenReadWrite);
  if (handle_ == kNoFile) {
    uint16_t e = file_last_error();
    // A missing file and a missing directory both become 2; other codes are passed on as they are.
    return error_ = (e == dos_error::kFileNotFound || e == dos_error::kPathNotFound) ? 2 : e;
  }
  return error_ = 0;
}

int MemoryFile::create(std::string_view path) {
  close();
  handle_ = file_create(path);
  return error_ = handle_ == kNoFile ? int(file_last_error()) : 0;
}

int MemoryFile::read(uint8_t* buf, size_t length) {
  if (handle_ == kNoFile) return error_ = record_error::kNotOpen;
  // Read into a buffer of its own, so a failure leaves the caller's memory untouched.
  std::vector<uint8_t> b(length);
  if (file_seek(handle_, 0, 0) < 0) return error_ = record_error::kReadFault;
  long n = file_read(handle_, b.data(), length);
  if (n < 0) return error_ = record_error::kReadFault;
  // A file shorter than length fills only the first n bytes. The rest of buf keeps what it had,
  // and the result is still 0.
  std::memcpy(buf, b.data(), size_t(n));
  return error_ = 0;
}

int MemoryFile::write(const uint8_t* buf, size_t length) {
  if (handle_ == kNoFile) return error_ = record_error::kNotOpen;
  // Each write begins at the start of the file, as read() does, so the content is replaced rather
  // than appended.
  if (file_seek(handle_, 0, 0) < 0 || file_write(handle_, buf, length) != 0)
    return error_ = record_error::kWriteFault;
  return error_ = 0;
}

// Also clears the last error, even when nothing was open.
int MemoryFile::close() {
  if (handle_ != kNoFile) file_close(handle_);
  handle_ = kNoFile;
  return error_ = 0;
}

}  // namespace zano
