// Combining and compacting data files: one or more input data files of the
// same layout are copied into one output data file, their records one input
// after the other, their memos into a new memo file, deleted records dropped
// or kept and chained anew, the record area plain or run-length coded. The
// output is always written under temporary names (".T00", ".M00") and
// swapped in at the end, so no file it replaces is lost on a failure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/datafile_open.h"
#include "datafile/fileio.h"
#include "datafile/station_lock.h"
#include "datafile/swap.h"
#include "datasort/rle.h"

namespace zano {

// Codes of opening the inputs, with the tool's texts (sort_code_text) and
// exit codes (sort_code_exit).
namespace sort_code {
inline constexpr int kFileNotFound = 1;
inline constexpr int kInvalidDataFile = 2;
inline constexpr int kTooManyInputs = 3;
inline constexpr int kInputsDoNotMatch = 4;
inline constexpr int kInvalidFilename = 5;
inline constexpr int kEmptyOutput = 6;
inline constexpr int kInvalidDirectory = 7;
inline constexpr int kNothingToDisplay = 8;
inline constexpr int kNoMemory = 9;
inline constexpr int kOwnerWrong = 11;
inline constexpr int kOwnerMissing = 12;
inline constexpr int kOldFormat = 13;
inline constexpr int kWasLocked = 14;
inline constexpr int kMemoNotFound = 15;
inline constexpr int kBadMemo = 16;
inline constexpr int kLogFound = 17;
inline constexpr int kRecordsDamaged = 19;  // the header's records disagree with the file
inline constexpr int kInUse = 55;  // another station has the file open
inline constexpr int kAccessDenied = 56;  // the user may not write the file it replaces
}  // namespace sort_code

std::string_view sort_code_text(int code);
int sort_code_exit(int code);

// Texts of the tool besides the codes'.
namespace sort_text {
inline constexpr std::string_view kWildcardsNotAllowed = "Wildcards not allowed";
inline constexpr std::string_view kExistingReplaced = "Existing file will be replaced";
inline constexpr std::string_view kOwnerIdRequired = open_text::kOwnerIdRequired;
inline constexpr std::string_view kCombining = "Combining files";
inline constexpr std::string_view kReading = "Reading file";
inline constexpr std::string_view kSortingFiles = "Sorting files";
inline constexpr std::string_view kSortingFile = "Sorting file";
inline constexpr std::string_view kCompressedNotSorted = "Compressed file will not be sorted";
inline constexpr std::string_view kOf = " of ";
inline constexpr std::string_view kMemosCleared = " Memos Will be Cleared";
inline constexpr std::string_view kAbortOrContinue = "Press Ctrl-Esc to Abort or Any Key to Continue";
inline constexpr std::string_view kInsufficientMemory = "Insufficient memory";
inline constexpr std::string_view kCannotWriteOutput = "Cannot write to output file";
inline constexpr std::string_view kCannotReadData = "Cannot read from data file";
inline constexpr std::string_view kCannotWriteData = "Cannot write to data file";
inline constexpr std::string_view kCannotWriteKey = "Cannot write to key file";
inline constexpr std::string_view kCannotUpdateHeader = "Cannot update header of data file";
inline constexpr std::string_view kDuplicateHeading = "Creates Duplicate Keys";
inline constexpr std::string_view kCreated = "Created ";
inline constexpr std::string_view kPressAnyKey = "Press Any Key to Continue";
inline constexpr std::string_view kInUse = "File in use by another station";
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kUnchanged = "The data file is unchanged";
}  // namespace sort_text

// Memory the tool may use, in place of the machine's free memory. Each
// figure plays the part of the largest free block in its formula:
//   combine block B = (combine_bytes - 12) div record length div (inputs + 1),
//     at most 65,520 div record length (B fixes the coded blocks, so the
//     output is the same bytes wherever the same budget is used);
//   sort run R = (run_bytes - 58) div (record length + 8);
//   merge buffer = (merge_bytes - 58) div record length div (runs + 1), at
//     most 65,500, and at least 1.
// key_bytes bounds each key build (run and merge alike).
struct SortBudget {
  size_t combine_bytes = size_t(1) << 20;
  size_t run_bytes = size_t(64) << 20;
  size_t merge_bytes = size_t(16) << 20;
  size_t key_bytes = size_t(8) << 20;
};

// What the tool may ask of a user, supplied by the caller (the screens live
// above this library). It is an OpenPrompt, so the same object answers the
// open sequence's questions (its show and ask_owner_id with the label
// "Owner ID:"); the defaults are "no user": nothing is shown and every
// question is answered no.
class SortPrompt : public OpenPrompt {
 public:
  // True when questions reach a person.
  virtual bool can_ask() const { return false; }
  // A progress text ("Reading file", "Sorting file", "Building key file" ...).
  virtual void progress(std::string_view text) {}
  // Shows the lines and waits for a key; false when it is Ctrl-Esc.
  virtual bool ask_continue(const std::vector<std::string>& lines) { return false; }
  // A window with a heading and lines, closed by any key.
  virtual void notice(std::string_view heading, const std::vector<std::string>& lines) {}
};

// One input being copied.
struct SortInput {
  std::string path;      // as resolved, with its extension
  DataFileControl ctl;   // the header (the first input: the whole layout); memo file
  FileHandle handle = kNoFile;
  uint64_t first_record = 0;
  uint32_t record_count = 0;
  uint32_t left = 0;     // records still to read into the buffer
  bool compressed = false;
  std::vector<uint8_t> buffer;
  size_t filled = 0;     // records in the buffer
  size_t at = 0;         // next record in the buffer
  RleStream rle;
  StationLock lock;
  bool replaced = false;  // the output takes this input's place

  void close();
};

// The state of one run of the tool's first stage.
struct CombineJob {
  std::vector<SortInput> inputs;
  bool several = false;         // a "+" list: "Combining files"
  std::string output_path;      // the output data file
  bool compress = false;
  bool retain_deletions = false;
  bool remove_key_files = false;
  SortBudget budget;
  SortPrompt* prompt = nullptr;  // nullptr: nobody to ask
  // Stop before the swap: the complete output stays under its temporary
  // names, the data file open in output.handle (not yet synced; the memo
  // file synced and closed), for the later stages to finish and swap in.
  bool stage_only = false;

  // Filled by the copy.
  DataFileControl output;        // the output's layout and header
  std::string temp_path;         // ".T00" beside the output
  std::string temp_memo_path;    // ".M00"
  StationLock output_lock;       // on the new file, from before its rename to the key build
  StationLock replaced_lock;     // exclusive use of the file the output replaces
  uint32_t memos = 0;
  uint32_t failed_memos = 0;
  bool swapped = false;          // the output is in place under its name
};

// Whether the file at `path` may be replaced by this user: it is not there,
// or it is a file with write permission the user may use (a read-only file
// stays, as DOS could not delete it; also for root).
bool sort_may_replace(const std::string& path);

// Opens input `in` (path set). The first input's layout is read into
// in.ctl (and copied to job.output); a further input is checked against it.
// 0 when the input is open and matches, else a code of sort_code (every
// input opened so far stays open; the caller closes them).
int sort_input_open(CombineJob& job, SortInput& in, bool further);

// Reads and checks the 85-byte header of a further input (`first` gives the
// owner ID and OwnerKey of an OWNER file): 0; 4 a short read or another
// signature; 11 the older format; 14 the checksum does not match. On success
// `header` holds the plain bytes.
int datafile_read_header(FileHandle h, uint8_t header[kDataFileHeaderSize],
                         const DataFileControl& first);

// Reads `records` records of the input into its buffer (plain, or decoded
// when the input is compressed); the bytes read.
size_t record_block_read(SortInput& in, size_t records);

// Copies the inputs into the output and swaps it in under its name (with
// stage_only: leaves it under the temporary names). 0; 1 no memory; 2 the
// output cannot be written or swapped in; 3 an input cannot be read; -1
// abandoned by the user. On any failure the temporaries are deleted and every
// file that was there before is there as it was.
int datafile_combine(CombineJob& job);

// Recomputes the live bounds (header offsets 29 and 25) from the record
// statuses and writes the header; 0 or -1. The file must be plain.
int datafile_update_live_bounds(DataFileControl& ctl);

// Reads the status byte of record n: 0 (also when n is beyond the record
// count, leaving *status 0), or -1.
int record_status_read(const DataFileControl& ctl, uint32_t n, uint8_t* status);

// Gives `from` the name `to` and `from_memo` the name `to_memo`, then does
// the renames `after` (the key files), as one swap through the journal
// (datafile/swap.h): the old memo file goes aside as ".M01" first and is
// deleted at the end, so the files under the names are always the old set
// or the new one, also after a kill. With no memo files (empty names) only
// the data file moves. On kUnchanged the temporaries are still there.
SwapResult sort_swap_pair(const std::string& from, const std::string& to, const std::string& from_memo,
                          const std::string& to_memo, const std::vector<SwapRename>& after = {});

}  // namespace zano
