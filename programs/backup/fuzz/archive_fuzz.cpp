// An archive of any bytes, read as a restore reads it before it changes
// anything: headers, names, kinds and sums. Nothing may be read outside the
// bytes, and a name that could reach outside the data directory must never
// pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "backup/jobs.h"
#include "backup/tar.h"
#include "datafile/fileio.h"

using namespace zano;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemFileIo mem;
  mem.add_file("a.tar", std::vector<uint8_t>(data, data + size));
  ScopedFileIo use(mem);
  std::string problem = backup::archive_problem("a.tar");
  // Every header the bytes hold: a name that passes the check is relative
  // and free of "..".
  for (size_t pos = 0; pos + backup::kTarBlock <= size; pos += backup::kTarBlock) {
    backup::TarBlock b;
    std::copy(data + pos, data + pos + backup::kTarBlock, b.begin());
    auto h = backup::tar_read_header(b);
    if (h.status != backup::TarHeaderStatus::kMember) continue;
    if (!backup::tar_name_problem(h.member.name).empty()) continue;
    const std::string& n = h.member.name;
    if (n.empty() || n[0] == '/') __builtin_trap();
    // ".." only as a whole part: "OPTIONS../L" stays inside.
    for (size_t start = 0; start <= n.size();) {
      size_t slash = n.find('/', start);
      if (slash == std::string::npos) slash = n.size();
      if (n.compare(start, slash - start, "..") == 0) __builtin_trap();
      start = slash + 1;
    }
  }
  if (mem.open_count() != 0) __builtin_trap();
  return 0;
}
