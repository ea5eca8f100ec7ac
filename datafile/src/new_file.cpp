/*
 * Builds names for files beside a given path, writes and compares whole files, and moves a
 * finished file to a name not yet in use. A caller typically takes a name from temp_path_beside,
 * fills it with write_whole_file and then puts it into place. File access goes through the fileio
 * layer, except that file_link_new calls link and unlink directly when the POSIX implementation is
 * active.
 */
#include "new_file.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "datafile/fileio.h"

namespace zano::detail {

namespace {

// Keeps the closing slash, so a name can be appended directly; a path without one gives an empty
// string.
std::string directory_of(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

uint64_t unique_number() {
  static std::atomic<uint64_t> counter{0};
  static const uint64_t seed = [] {
    std::random_device rd;
    return (uint64_t(rd()) << 32) ^ rd();
  }();
  uint64_t t = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  // The counter separates calls within one clock tick, and the process id separates forked
  // processes that inherited the same seed.
  uint64_t x = seed ^ (uint64_t(::getpid()) << 20) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ t;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return x;
}

}  // namespace

std::string with_extension(std::string_view path, std::string_view extension) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "v1.2/data" with ".MEM" gives
  // "v1.2/data.MEM".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) dot = path.size();
  return std::string(path.substr(0, dot)) + std::string(extension);
}

std::string temp_path_beside(std::string_view beside, std::string_view extension) {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string dir = directory_of(beside);
  for (;;) {
    uint64_t x = unique_number();
    std::string name = "~";
    for (int i = 0; i < 7; ++i) {
      // Takes base-36 digits from the low end, so 37 would give "~1100000". Seven digits keep only
      // part of the number, which is why the name is still looked up below.
      name += digits[x % 36];
      x /= 36;
    }
    std::string p = dir + name + std::string(extension);
    FileStat st;
    if (file_stat(p, &st) != 0) return p;
  }
}

int file_link_new(std::string_view from, std::string_view to) {
  // Resolving finds a file of the target's name in another letter case too.
  std::string src = file_resolve_name(from), dst = file_resolve_name(to);
  FileStat st;
  if (file_stat(dst, &st) == 0) return 1;
  if (&file_io() == &posix_file_io()) {
    // link fails when the target exists, where a rename would replace it, so a file created since
    // the lookup above is kept.
    if (::link(src.c_str(), dst.c_str()) != 0) {
      if (errno == EEXIST) return 1;
      file_set_last_error(dos_error_from_errno(errno));
      return -1;
    }
    ::unlink(src.c_str());
    return 0;
  }
  // Another FileIo (in-memory tests) has no link: a test-and-rename, which is
  // atomic there as nothing runs between the two.
  return file_replace(src, dst) == 0 ? 0 : -1;
}

int write_whole_file(std::string_view path, const std::vector<uint8_t>& bytes) {
  FileHandle h = file_create(path);
  if (h < 0) return -1;
  int w = file_write(h, bytes.data(), bytes.size());
  // Saved before closing, which may set an error of its own; a failed write takes precedence over
  // a failed close.
  uint16_t err = file_last_error();
  int c = file_close(h);
  if (w != 0 || c != 0) {
    if (w != 0) file_set_last_error(err);
    file_delete(path);
    return -1;
  }
  return 0;
}

bool same_contents(std::string_view a, std::string_view b) {
  FileHandle ha = file_open(a, kOpenRead);
  if (ha < 0) return false;
  FileHandle hb = file_open(b, kOpenRead);
  if (hb < 0) {
    file_close(ha);
    return false;
  }
  bool same = true;
  uint8_t ba[4096], bb[4096];
  for (;;) {
    long na = file_read(ha, ba, sizeof ba);
    long nb = file_read(hb, bb, sizeof bb);
    // Read errors are tested first, so a negative count never reaches memcmp. Two empty files
    // compare equal.
    if (na < 0 || nb < 0 || na != nb || std::memcmp(ba, bb, size_t(na)) != 0) {
      same = false;
      break;
    }
    if (na == 0) break;
  }
  file_close(ha);
  file_close(hb);
  return same;
}

}  // namespace zano::detail
