// The compaction job of batchtool17 (program compactall): every data file of
// a directory in turn compacted in place by the sort tool's library, its
// deleted records dropped and its keys built. Exit codes as the back-up jobs
// have them: 0 done, 1 nothing to compact, 2 a file in use at another station
// (left as it was; the others are compacted), 3 interrupted (stopped between
// two files), 4 failed.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zano::batch {

// The data files (*.DAT, any case) of a host directory, sorted by name.
std::vector<std::string> data_files_in(const std::string& dir);

// Compacts them, writing one line per file to `say`; `stop` is looked at
// between files. The exit code.
int compact_all(const std::string& dir, const std::function<void(std::string_view)>& say,
                const std::atomic<bool>& stop);

}  // namespace zano::batch
