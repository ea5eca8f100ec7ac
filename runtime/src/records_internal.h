// Shared inside the record services: the lock layout and the memo helpers.
#pragma once
#include <cstdint>

#include <array>
#include <unordered_map>

#include "datafile/datafile.h"
#include "datafile/key_page.h"
#include "datafile/station_lock.h"  // the lock bytes and ofd_lock

namespace zano {

// The reserved word of a key file header: bit 31 is set while an update
// changes the file; bits 0-30 count the updates, so a station can tell that
// its cached pages are still those of the file.
inline constexpr uint32_t kKeyUpdateMarker = 0x80000000u;
inline constexpr uint32_t kKeyChangeMask = 0x7FFFFFFFu;
inline bool key_marked(uint32_t reserved) { return (reserved & kKeyUpdateMarker) != 0; }

// Reads or writes at an offset through the file I/O layer: one pread or
// pwrite on the machine's files, a seek and a read or write through any
// other FileIo (so injected faults still see every call). Bytes read or -1;
// 0 or -1 for a write (every byte written).
long read_at(FileHandle h, int64_t offset, void* buf, size_t count);
int write_at(FileHandle h, int64_t offset, const void* buf, size_t count);

// Reads the 6-byte memo header into ctl.memo_header; 0, or -1 when it cannot
// be read or its signature is wrong.
int memo_header_read(DataFileControl& ctl);

// Reads of one file through a shared read-only mapping when the file lies
// on a local file system and the machine's files are in use (writes go
// through the I/O layer, and the mapping shows them at once); otherwise, as
// on network file systems, through read_at.
class FileMap {
 public:
  FileMap() = default;
  ~FileMap() { reset(); }
  FileMap(const FileMap&) = delete;
  FileMap& operator=(const FileMap&) = delete;
  void attach(FileHandle h);
  void reset();
  // True while reads go through the mapping.
  bool mapped() const { return use_ && &file_io() == &posix_file_io(); }
  // As read_at.
  long read(int64_t offset, void* buf, size_t count);

 private:
  bool remap();
  FileHandle h_ = kNoFile;
  bool use_ = false;
  uint8_t* base_ = nullptr;
  size_t mapped_ = 0;  // bytes mapped
  size_t size_ = 0;    // bytes of the file known to exist
};

// Pages of one key file kept between operations. Valid while the file's
// header (its change count included) reads as it did when they were cached.
// A mapped key file is read straight from its mapping, and only the checks
// each page's bytes passed are kept (one byte a page, by page number); a
// file read through the I/O layer keeps copies of at most kMaxPages pages,
// the oldest going first when a new one comes in.
struct KeyCache {
  static constexpr size_t kMaxPages = 32768;  // 16 MB a key file

  KeyFileHeader header;
  uint64_t generation = 0;  // moves whenever the header or the pages may have
  bool valid = false;
  bool sound = false;  // the whole tree was checked under this header

  FileMap map;
  std::vector<uint8_t> checked;  // mapped: the checks of page n at n
  struct Page {
    std::array<uint8_t, kKeyPageSize> bytes;
    uint8_t checked = 0;  // the walks' checks these bytes passed
  };
  std::unordered_map<uint32_t, Page> pages;
  std::vector<uint32_t> order;  // the cached page numbers, oldest at `oldest`
  size_t oldest = 0;

  // Forgets every page and check.
  void clear() {
    ++generation;
    checked.clear();
    pages.clear();
    order.clear();
    oldest = 0;
  }
  // The copy of page n, made room for when it is new.
  Page& keep(uint32_t n) {
    auto it = pages.find(n);
    if (it != pages.end()) return it->second;
    if (order.size() < kMaxPages) {
      order.push_back(n);
    } else {
      pages.erase(order[oldest]);
      order[oldest] = n;
      oldest = (oldest + 1) % order.size();
    }
    return pages[n];
  }
};

// A key file's pages through its cache; writes go to the file and the cache.
class CachedKeyStore final : public KeyPageStore {
 public:
  CachedKeyStore(FileHandle h, KeyCache& cache) : h_(h), cache_(cache) {}
  bool read_page(uint32_t n, uint8_t out[kKeyPageSize]) override;
  bool write_page(uint32_t n, const uint8_t in[kKeyPageSize]) override;
  uint64_t size_bytes() override;
  bool read_page_checks(uint32_t n, uint8_t out[kKeyPageSize], uint8_t* checks) override;
  void set_page_checked(uint32_t n, uint8_t check) override;

 private:
  FileHandle h_;
  KeyCache& cache_;
};

}  // namespace zano
