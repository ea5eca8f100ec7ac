// File helpers the back-up and restore jobs share: every byte goes through
// the engine's FileIo, so tests can break any write or sync.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/sha256.h"
#include "backup/tar.h"

namespace zano::backup::detail {

std::string join(std::string_view dir, std::string_view name);
std::string errno_text(int err);

// The entry of `dir` named `name` whatever its case (an exact match first).
std::optional<std::string> find_entry(const std::string& dir, std::string_view name);
bool same_nocase(std::string_view a, std::string_view b);

bool is_regular(const std::string& path);  // not following a symbolic link
bool is_dir(const std::string& path);
int64_t mtime_of(const std::string& path);

// Makes a folder and its missing parents (mode 0770); 0 or errno.
int make_dirs(const std::string& path);
// Syncs a directory so that a rename in it lasts; errors are ignored (some
// file systems refuse it).
void sync_dir(const std::string& path);

// Buffered writes to a file created by FileIo; the first error sticks.
class Writer {
 public:
  ~Writer();
  int create(const std::string& path);  // 0 or errno
  void write(const void* data, size_t n);
  void zeros(size_t n);
  int finish(bool sync);  // flush, sync, close: 0 or the first errno
  int error() const { return err_; }

 private:
  void flush();
  int fd_ = -1;
  int err_ = 0;
  std::vector<uint8_t> buf_;
};

// Reads exactly n bytes; 0, errno, or -1 at a premature end.
int read_exact(int fd, void* buf, size_t n);

// Copies the bytes of an open file descriptor into the writer, `size` bytes,
// feeding the sum. 0, errno, or -1 when the file ends early.
int copy_into(int fd, uint64_t size, Writer& w, Sha256* sum, const std::function<bool()>& stop);

// Removes what a killed job left: files in `dir` whose name ends in
// `marker` + a process number that no longer runs.
void remove_stale(const std::string& dir, std::string_view marker);

}  // namespace zano::backup::detail
