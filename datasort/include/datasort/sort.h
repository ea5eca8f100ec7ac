// Sorting a data file by a sort key: records are sorted in memory runs of
// the budget's size; with more than one run the sorted runs go to a run file
// (".T00") and are merged. The sorted file is written as ".NEW" and renamed
// over the data file, so the data file is either the old one or the sorted
// one. Records equal in the key keep the order of their record numbers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "datafile/station_lock.h"
#include "datasort/combine.h"
#include "datasort/sort_key.h"

namespace zano {

namespace sort_result {
inline constexpr int kDone = 0;
inline constexpr int kNoMemory = 1;
inline constexpr int kReadFailed = 2;
inline constexpr int kCreateFailed = 3;   // .NEW or .T00
inline constexpr int kWriteFailed = 4;
inline constexpr int kFewerRecords = 5;   // fewer records than the header counts
inline constexpr int kRunReadFailed = 9;  // filling a merge buffer
inline constexpr int kRunRefillFailed = 10;
inline constexpr int kReopenFailed = -1;  // the sorted file cannot be opened after the rename
}  // namespace sort_result

// What a sort did, for tests and the benchmark.
struct SortStats {
  size_t run_records = 0;     // R
  size_t runs = 0;            // record count div R + 1
  size_t merge_records = 0;   // merge buffer size B (0: no merge)
};

// Sorts the plain data file at `path`, open in ctl.handle (ctl holds its
// layout and header), by `key`. Deleted records kept in the file are chained
// anew in their new order (the newest the highest-numbered). On success the
// data file is open again in ctl.handle for reading and writing and, when
// `hold` is given, `hold` holds the sorted file exclusively; the live bounds
// are the caller's to recompute. On failure ctl.handle is closed, no ".NEW"
// or ".T00" remains and the data file is unchanged. A file of fewer than 2
// records is left exactly as it was. An ENCRYPT file is compared on its plain
// data; the run file holds its records scrambled as the data file does.
int datafile_sort(std::string_view path, DataFileControl& ctl, const SortKey& key,
                  const SortBudget& budget, StationLock* hold = nullptr,
                  SortStats* stats = nullptr);

// The sorted file only: writes the records of the data file open in
// ctl.handle, sorted by `key`, as a complete data file at `sorted_path`,
// with `run_path` as the run file (created readable by its owner only when
// the file is ENCRYPT, and deleted at the end). The data file is not
// changed and ctl.handle stays open. `commit` brings the sorted file to disk
// before it is closed (not needed when it is only renamed between temporary
// names and synced later). On success *written tells whether a sorted file
// was written (not for fewer than 2 records) and *deleted_head gives the
// head of its deleted chain. On failure neither file remains.
int datafile_sort_to(DataFileControl& ctl, const SortKey& key, const SortBudget& budget,
                     const std::string& sorted_path, const std::string& run_path, bool commit,
                     bool* written, uint32_t* deleted_head, SortStats* stats = nullptr);

// Mode of the run file of an ENCRYPT file.
inline constexpr unsigned kPrivateFileMode = 0600;

}  // namespace zano
