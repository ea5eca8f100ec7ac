// Record services of the run time: one DataFile object per open data file
// (its control block, the record buffer, the current position in the chosen
// order and the record hold), memory files, the run-time error codes with
// their texts, and the verifier the tests and tools use.
//
// Every operation returns a run-time error code (0 = done) and leaves it in
// error_code(); error_text() is its short text (at most 30 characters, the
// width of a form's message line). The codes the programs test:
//   2  the data or memory file is missing
//   35 no record at that key value or position
//   40 the add or put would duplicate a unique key
//   43 the record is held by another station
//   46 the key files must be rebuilt (build_keys)
//   55 the file is in use by another station (rebuild, create)
//
// Sharing between stations (processes on this machine or over a network file
// system) uses open-file-description locks on a lock space far beyond the
// data (docs/record-services.md has the layout):
//   - every opener holds the presence byte shared; build_keys and create take
//     it exclusively and get 55 while another station has the file open
//     (create_missing needs no lock: it never overwrites a file in place);
//   - add, put and delete run under the update byte held exclusively, and
//     re-read the data header, the key headers and the memo header under it;
//     every read runs under the same byte held shared, so a reader sees whole
//     operations;
//   - a record hold is a lock on the record's own byte of the hold area.
// A station that dies leaves no lock behind (the system drops its locks).
//
// Each operation is written to the file when it returns (no fsync per
// operation). While an operation changes a key file, that file's header
// carries a marker in its reserved word; a file left marked by a dead station
// opens with 46 and is refused for updates with 46 until build_keys rebuilds it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"

namespace zano {

struct KeyCache;
class FileMap;
class KeyFileEdit;
class KeyPageStore;

// Run-time error codes.
namespace record_error {
inline constexpr int kNone = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNoMemory = 8;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kWriteFault = 29;
inline constexpr int kReadFault = 30;
inline constexpr int kNoRecord = 33;        // next/previous past the end, nothing current
inline constexpr int kNotFound = 35;
inline constexpr int kNotOpen = 36;
inline constexpr int kDuplicateKey = 40;
inline constexpr int kHeld = 43;
inline constexpr int kInvalidName = 45;     // open status 6
inline constexpr int kKeysDamaged = 46;     // open status 3 and 5, the update marker
inline constexpr int kBadFile = 47;         // open status 4
inline constexpr int kOldFormat = 48;       // open status 11
inline constexpr int kFileLocked = 49;      // open status 12
inline constexpr int kOwnerMissing = 50;    // open status 13
inline constexpr int kOwnerWrong = 51;      // open status 14
inline constexpr int kMemoMissing = 52;     // open status 15
inline constexpr int kMemoInvalid = 53;     // open status 16
inline constexpr int kRollback = 54;        // open status 17 (a .LOG beside the file)
inline constexpr int kInUse = 55;
inline constexpr int kBadKeyNumber = 56;
}  // namespace record_error

// The short text of a run-time error code (at most 30 characters).
const char* record_error_text(int code);
// The run-time code an open status is reported with.
int record_error_from_open(OpenStatus status);

// Where the hold limit and the wait are measured; polled, never waited on
// without a bound. The default is the machine's steady clock.
class HoldClock {
 public:
  virtual ~HoldClock() = default;
  virtual double seconds() = 0;         // a monotonic reading
  virtual void pause(double seconds) = 0;
};
HoldClock& steady_hold_clock();

// A saved place in a key order: the record and its encoded key value.
struct RecordPosition {
  uint32_t record = 0;
  std::vector<uint8_t> key;  // empty for record order
};

// One open data file. Not copyable; closing (or destruction) releases the
// hold and every lock.
class DataFile {
 public:
  DataFile();
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Opens the data file, its memo file and key files shared with other
  // stations: 0; 2 missing; 46 a key file missing, unreadable or marked by an
  // interrupted update (the file is then closed; build_keys repairs it);
  // other open statuses by record_error_from_open. Meeting a file another
  // station has taken for exclusive use, it waits within the wait setting
  // (then 55). The path is kept for build_keys after a failed open.
  [[nodiscard]] int open(std::string_view path, std::string_view owner_id = {});
  // Creates the data file described by `layout` (path, header and descriptor
  // lists as a declaration gives them), an empty memo file when it has MEMO,
  // and its key files, replacing a file of that name: everything is written
  // under temporary names and renamed into place, the data file last, so a
  // failed create leaves the old file as it was. Replacing needs exclusive
  // use (55 while another station has it open). The file is left closed.
  [[nodiscard]] int create(const DataFileControl& layout);
  // Creates the data file of `layout` that an open found missing (2), as
  // stations that start together do: the files are written under temporary
  // names and the data file is linked into place last, so when another
  // station got there first its file is kept, never truncated. Then the file
  // in place, ours or the other station's, is opened shared (as open). 0; 29
  // the files could not be written (3 their directory is missing); else as
  // open.
  [[nodiscard]] int create_missing(const DataFileControl& layout);
  int close();
  bool is_open() const { return ctl_.handle != kNoFile; }

  // Rebuilds every key file and recounts the header's record and deleted
  // counts, the deleted chain and the live bounds from the records' status
  // bytes. Needs exclusive use: 55 while another station has the file open.
  // Works on the open file, or on the path of the last open when closed (the
  // file stays closed then).
  [[nodiscard]] int build_keys();

  // The file's name as DOS shows it: upper case, without its directory.
  std::string dos_name() const;

  // The record buffer: 0 blanks (every field its blank value), -1 the
  // lowest values, 1 the highest values. The memo buffer becomes blanks.
  void clear(int how = 0);
  uint8_t* data() { return record_.empty() ? nullptr : record_.data() + kRecordPrefixSize; }
  const uint8_t* data() const { return record_.empty() ? nullptr : record_.data() + kRecordPrefixSize; }
  size_t data_length() const { return ctl_.data_length(); }
  std::vector<uint8_t>& memo() { return ctl_.memo_buffer; }

  // Positioning for next/previous. `key` is a key number from 1 (its place
  // among the file's keys); 0 is record order. first: before the first entry
  // (previous: after the last). at_value: at the buffer's value of the key
  // (next gives the first record with that value or the one after it,
  // previous the last with that value or the one before). at_position: at a
  // saved position among equal keys (next gives that record when it is still
  // there).
  [[nodiscard]] int position_first(int key);
  [[nodiscard]] int position_at_value(int key);
  [[nodiscard]] int position_at(int key, const RecordPosition& saved);
  [[nodiscard]] int next();
  [[nodiscard]] int previous();
  // True when next (previous) would find no record.
  bool at_end();
  bool at_beginning();

  // Reads by the buffer's value of a key (first record with exactly that
  // value; 35 none) or by record number (35 beyond the file or deleted).
  [[nodiscard]] int get_by_key(int key);
  [[nodiscard]] int get(uint32_t record);
  // The current record and, after a keyed read, its key value.
  RecordPosition position() const;
  uint32_t record_number() const { return current_; }

  // add: a new record from the buffer (a deleted record's place is reused
  // newest first when the file has RECLAIM). put: the current record from the
  // buffer. del: the current record. 40 duplicate unique key; 43 held by
  // another station (put, del); 35 the record is gone (put, del). A success
  // ends the hold.
  [[nodiscard]] int add();
  [[nodiscard]] int put();
  [[nodiscard]] int del();
  // 40 when the buffer's value of a unique key belongs to a record other
  // than the current one, else 0.
  [[nodiscard]] int unique_test();

  // The next record read (next, previous, get, get_by_key) is held. The first
  // try waits at most `limit_seconds`; 0 means without limit, which waits
  // the wait setting. A station keeps one hold per file: a new hold releases
  // the previous one. Another station's hold gives 43 and leaves the buffer.
  void hold(double limit_seconds);
  void release();
  uint32_t held() const { return held_; }
  // The wait for held records and for exclusive use, in seconds; -1 = the
  // default (10).
  void set_wait(int seconds) { wait_ = seconds; }
  int wait() const { return wait_; }
  void set_clock(HoldClock* clock) { clock_ = clock; }

  int error_code() const { return error_; }
  const char* error_text() const { return record_error_text(error_); }

  // The engine's control block (header, descriptors, handles).
  const DataFileControl& control() const { return ctl_; }
  const std::string& path() const { return path_; }

 private:
  int fail(int code) { return error_ = code; }
  int done() { return error_ = 0; }
  int io_error(int fallback);
  double wait_seconds() const { return wait_ < 0 ? 10.0 : double(wait_); }

  int open_files(bool exclusive);
  void close_files();
  void reset_caches();
  int take_presence(bool exclusive, bool wait);
  DataFileControl new_file(const DataFileControl& layout) const;
  int reload_header();
  int reload_keys(bool check_marker);
  int read_record(uint32_t n, uint8_t* out);
  int write_record(uint32_t n, const uint8_t* rec);
  int write_data_header();
  bool encode_key(size_t k, const uint8_t* rec, uint8_t* out) const;
  bool key_in_file(size_t k, const uint8_t* key) const;
  int find(bool forward, uint32_t* rec, std::vector<uint8_t>* key);
  template <typename Locate>
  int locked_read(Locate locate);
  int read_step(bool forward);
  bool peek(bool forward);
  int validator_key() const;
  std::vector<bool> all_keys() const;
  int begin_update();
  int take_hold(uint32_t rec);
  int held_elsewhere(uint32_t rec);
  int read_live_unheld(uint32_t n, std::vector<uint8_t>& old);
  int check_unique(const uint8_t* rec, uint32_t self);
  int mark_keys(const std::vector<bool>& touched, bool on);
  long data_read(int64_t offset, void* buf, size_t count);
  int read_key_header(size_t k);
  int write_key_header(size_t k);
  int write_key_marker(size_t k);
  int key_sound(size_t k);
  int step_checked(bool forward, const std::vector<uint8_t>& entry);
  bool key_matches(const uint8_t* rec, const std::vector<uint8_t>& key) const;
  int prepare_key_changes(const std::vector<bool>& touched, uint32_t n,
                          const std::vector<std::vector<uint8_t>>* was,
                          const std::vector<std::vector<uint8_t>>* now,
                          std::vector<std::unique_ptr<KeyFileEdit>>& edits);
  int write_key_changes(std::vector<std::unique_ptr<KeyFileEdit>>& edits);
  int rebuild_locked();
  int memo_load(const uint8_t* rec);
  int memo_free(uint32_t link);
  int memo_store(uint32_t* link);
  int memo_read_text(uint32_t link, std::vector<uint8_t>& out);
  int lock(int64_t offset, int type, bool wait);

  DataFileControl ctl_;
  std::string path_;
  std::string owner_;
  std::vector<uint8_t> record_;
  int lock_fd_ = -1;
  bool exclusive_ = false;
  uint32_t current_ = 0;
  // Navigation: the key (0 record order) and where next/previous go from.
  int nav_key_ = 0;
  int nav_mode_ = 0;  // 0 from the ends, 1 at a target, 2 from the current entry
  uint32_t nav_rec_ = 0;
  uint32_t nav_rec_back_ = 0;
  std::vector<uint8_t> nav_value_;
  std::vector<uint8_t> cur_value_;  // key value of the current record in nav_key_
  // Where the current entry lies in its key file's leaves, kept while that
  // key file's cache is of the same header (generation): next and previous
  // step from it instead of seeking from the root. `pending_place_` is what
  // the read under way found; it counts only when the read does.
  struct KeyPlace {
    int key = 0;  // 0: none
    uint32_t page = 0;
    uint16_t index = 0;
    uint64_t generation = 0;
    std::vector<uint8_t> entry;
  };
  KeyPlace place_, pending_place_;
  // A record-order walk from an end is counted: one that ends short of the
  // live records the header counts (with the counts as when it began) is
  // damage.
  bool walk_counted_ = false;
  bool walk_started_ = false;
  bool walk_forward_ = true;
  uint32_t walk_seen_ = 0;
  uint32_t walk_records_ = 0;
  uint32_t walk_deleted_ = 0;
  bool hold_next_ = false;
  double hold_limit_ = 0;
  uint32_t held_ = 0;
  int wait_ = -1;
  int error_ = 0;
  HoldClock* clock_ = nullptr;
  std::vector<std::unique_ptr<KeyCache>> caches_;  // per key, pages between operations
  std::vector<std::unique_ptr<KeyPageStore>> stores_;  // per key, under an update's edits
  std::unique_ptr<FileMap> data_map_;
};

// A memory file: one record at byte 1 of a small file of its own.
class MemoryFile {
 public:
  // 0, or 2 when the file is missing (other open failures by their DOS code).
  [[nodiscard]] int open(std::string_view path);
  // Creates (or empties) the file; 0 or the DOS code.
  [[nodiscard]] int create(std::string_view path);
  // Reads `length` bytes from the start: a short file gives the bytes it has
  // and leaves the rest of `buf` as it was. 0, or 30 when the read fails.
  [[nodiscard]] int read(uint8_t* buf, size_t length);
  // Writes `length` bytes at the start; 0, or 29 when the write fails.
  [[nodiscard]] int write(const uint8_t* buf, size_t length);
  int close();
  ~MemoryFile() { close(); }
  int error_code() const { return error_; }

 private:
  FileHandle handle_ = kNoFile;
  int error_ = 0;
};

// What the verifier found; empty problems = sound.
struct VerifyReport {
  std::vector<std::string> problems;
  uint32_t live = 0;
  uint32_t deleted = 0;
  bool ok() const { return problems.empty(); }
};

// Checks a data file that no station is writing: the header's record count
// against the file's length (the records it counts all there, no whole
// record beyond them; a record cut short at the end is no record), the deleted count and chain (every deleted
// record once, nothing else), the live bounds, every memo chain and the
// memo free chain (no block twice), and every key file against the records
// (each live record's non-null key exactly once, in order, the header
// counts true, no marker left set).
VerifyReport verify_data_file(std::string_view path, std::string_view owner_id = {});

}  // namespace zano
