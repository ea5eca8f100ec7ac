// Helpers of the back-up tests: a scratch installation (data directory,
// drive folders, settings), seeded group files, snapshots and archive reads.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backup/jobs.h"
#include "datafile/fileio.h"

namespace zano::backup_test {

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);
std::vector<std::string> list(const std::string& dir);  // sorted names

// rel -> bytes of every regular file under dir, subfolders included.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& dir, const std::vector<std::string>& skip_prefixes = {});

// An archive's members (name -> bytes), read with our own reader.
Snapshot archive_members(const std::string& path);

// A data file with a key and optionally a memo, at `path`, with `records` records.
void make_data_file(const std::string& path, bool memo, int records);

class Scratch {
 public:
  Scratch();
  ~Scratch();
  std::string root, data, drive_a, drive_b;
  std::string at(const std::string& rel) const { return data + "/" + rel; }
  // Every group's files: data files with keys (INACTIVE and SPECIAL with
  // memos), memory files, OPTIONS.CTL and files in the folders.
  void seed();
  backup::JobOptions options(double wait = 0.3);
  std::vector<std::string> lines;  // what the jobs said
};

// Passes every call to the real file system; `on_write` sees each write
// first and may fail it (return an errno value) or act (kill the process).
class HookFileIo : public FileIo {
 public:
  std::function<int(int fd, size_t count)> on_write;
  std::function<void(const std::string& path, int fd)> on_open;
  std::function<void(int fd, void* buf, long n)> on_read;
  int open(const std::string& path, int flags, unsigned perm) override;
  long read(int fd, void* buf, size_t count) override;
  long write(int fd, const void* buf, size_t count) override;
  int64_t seek(int fd, int64_t offset, int whence) override { return posix_file_io().seek(fd, offset, whence); }
  int close(int fd) override { return posix_file_io().close(fd); }
  int fsync(int fd) override { return posix_file_io().fsync(fd); }
  int dup(int fd) override { return posix_file_io().dup(fd); }
  int unlink(const std::string& p) override { return posix_file_io().unlink(p); }
  int rename(const std::string& a, const std::string& b) override { return posix_file_io().rename(a, b); }
  int stat(const std::string& p, FileStat* s) override { return posix_file_io().stat(p, s); }
  int access(const std::string& p, int m) override { return posix_file_io().access(p, m); }
  int list_dir(const std::string& d, std::vector<std::string>* n) override { return posix_file_io().list_dir(d, n); }
};

}  // namespace zano::backup_test
