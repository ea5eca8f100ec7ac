// Key files of an open data file: encoding a record's key, building a key
// file from the data file (external sort with a ".KTP" spill file and the
// ".BLD" duplicates report), and opening, checking and closing the key files.
// Page layout and tree code: key_page.h; runs, merge and report: key_build.h.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/fileio.h"
#include "datafile/key_build.h"
#include "datafile/key_page.h"

namespace zano {

inline constexpr uint8_t kKeyStateNoFile = 1;
inline constexpr uint8_t kKeyStateOpen = 2;

// The block of one key (or index) of an open data file, kept in
// DataFileControl::key_files in key order. An INDEX has state 1 and no file.
struct KeyFileControl {
  FileHandle handle = kNoFile;
  uint8_t state = kKeyStateNoFile;
  unsigned key_number = 0;       // from 1
  unsigned first_component = 0;  // in DataFileControl::components, from 0
  std::string path;
  KeyFileHeader header;
  std::array<uint16_t, 2> position{};  // current page position; 0 after opening
  std::vector<uint8_t> page;           // kKeyPageSize bytes: the root page after opening
};

// A key file seen through an open handle, page by page.
class FileKeyPageStore final : public KeyPageStore {
 public:
  explicit FileKeyPageStore(FileHandle h) : h_(h) {}
  bool read_page(uint32_t n, uint8_t out[kKeyPageSize]) override;
  bool write_page(uint32_t n, const uint8_t in[kKeyPageSize]) override;
  // One seek and one write.
  bool write_pages(uint32_t first, const uint8_t* in, size_t count) override;
  uint64_t size_bytes() override;

 private:
  FileHandle h_;
};

// Reads page 0 of the key file into kc.header; 0, or -1 when it cannot be read whole.
int key_header_read(KeyFileControl& kc);
// Writes page 0 from kc.header (the rest of the page zero); 0 or -1.
int key_header_write(KeyFileControl& kc);

// Settings of a key build. The budget bounds the build's memory (the run and
// the merge buffers) in place of the machine's free memory; progress gets the
// texts "Building key file" or "Building key file #<n>" before each key.
struct KeyBuildSettings {
  KeyBuildBudget budget;
  std::function<void(std::string_view text)> progress;
};

// Writes the encoded key (key length bytes) of `record` (prefix included,
// record length bytes, plain) for key `key_number` (from 1) whose first
// component is `first_component`. False when a component lies outside the record.
bool key_encode(const DataFileControl& ctl, unsigned first_component, unsigned key_number,
                const uint8_t* record, uint8_t* key);
// 1 when every component of the encoded key is null, else 0.
int key_is_null(const DataFileControl& ctl, unsigned first_component, unsigned key_number,
                const uint8_t* key);

// Appends to the duplicates report of a key build; 0 or -1. The report is
// created beside the data file (".BLD") at its first line.
class KeyReportFile {
 public:
  explicit KeyReportFile(std::string path);
  ~KeyReportFile();
  KeyReportFile(const KeyReportFile&) = delete;
  KeyReportFile& operator=(const KeyReportFile&) = delete;
  int key_report_duplicates(std::string_view key_path, uint32_t record, uint32_t group_first);
  // Closes the report when one was opened; 0 or -1.
  int close();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  FileHandle handle_ = kNoFile;
  bool failed_ = false;
  KeyDuplicateReport report_;
};

// Builds the key file of one KEY from the data file's records: reads every
// record from the first-record offset (ctl.handle open), skips deleted ones
// and, for keys without flag 0x40, null keys; sorts within the budget
// (spilling runs to the key file's ".KTP"); writes the tree under a temporary
// name (".KNW") and renames it over the key file. Duplicates of a key without
// DUP go to `report` when one is given. 0; or -1 with ctl.status 5 (1 when the
// record buffer cannot be had), the spill and the temporary file deleted and
// no key file left under the key's name. The key files must not be open.
int key_build(unsigned first_component, unsigned key_number, DataFileControl& ctl,
              const KeyBuildSettings& settings = {}, KeyReportFile* report = nullptr);

// Builds the file of every KEY (an INDEX is skipped) from one pass over the
// records, then writes the trees in key order, with the progress texts and
// one ".BLD" report; the key files are the same bytes as key_build gives one
// by one. A failure closes the data file's handle and the report and returns
// -1: one in the pass deletes the key file of the key that failed (the first
// key's on a failed read), one in a tree deletes that key's file; the key
// files built before stay. 0 on success.
int key_build_all(DataFileControl& ctl, const KeyBuildSettings& settings = {});

// Opens every key file with ctl.open_mode, reads and checks its header against
// the key's descriptor and the file's length (entry size = key length + 4,
// entries per page = 499 div entry size, flags and component count equal,
// page and entry counts within the file), and reads the root page. An INDEX
// gets state 1 and no file. Status: 0; 3 when a key file cannot be opened; 5
// when its header or root cannot be read or fails the checks (damaged: the
// run time rebuilds it); 1 without memory. On failure every key file opened
// so far is closed. The status is also left in ctl.status.
OpenStatus key_open_all(DataFileControl& ctl);
// Closes every open key file and empties the key list.
void key_close_all(DataFileControl& ctl);

// Upper-cases the letters a to z in place; no other byte changes.
void ascii_upper(uint8_t* buf, size_t length);
// Read or write a block of any size in pieces of at most 65,500 bytes. Read:
// the bytes read (fewer at the end of the file), or 0 when the first piece
// fails. Write: 0, or -1.
uint64_t block_read_large(FileHandle h, uint8_t* buf, uint64_t length);
int block_write_large(FileHandle h, const uint8_t* buf, uint64_t length);

}  // namespace zano
