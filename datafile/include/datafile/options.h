// The process-wide options block: collating table, case lists, month names,
// disk-error prompt texts, help messages and AM/PM words, with the defaults
// built in and an OPTIONS.CTL file that may replace them once at start-up.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/fileio.h"

namespace zano {

// One 1,359-byte block laid out exactly as OPTIONS.CTL overlays it. Every text
// slot holds a NUL-terminated string padded with zeros; the accessors read a
// slot up to its first NUL and never past the slot's end, whatever the bytes.
// The case maps behind upper()/lower() are rebuilt whenever the bytes change.
class OptionsBlock {
 public:
  static constexpr size_t kSize = 1359;

  // Offsets and sizes of the slots.
  static constexpr size_t kCollatingTable = 0;  // 256 weights
  static constexpr size_t kUpperList = 256, kLowerList = 307, kCaseListSlot = 51;
  static constexpr size_t kCaseListMax = 50;  // characters before the NUL
  static constexpr size_t kShortMonths = 358, kShortMonthSlot = 4;
  static constexpr size_t kLongMonths = 406, kLongMonthSlot = 13;
  static constexpr size_t kDiskAction = 562, kDiskDuring = 570, kDiskRead = 583, kDiskWrite = 594;
  static constexpr size_t kDiskHeading = 605, kDeviceHeading = 631;
  static constexpr size_t kDiskKinds = 672, kDiskKindSlot = 50, kDiskKindCount = 9;
  static constexpr size_t kDiskChoices = 1122, kDiskChoiceSlot = 36, kDiskChoiceCount = 4;
  static constexpr size_t kDiskLetters = 1266;  // 4 letters, no terminator
  static constexpr size_t kHelpNone = 1270, kHelpNoFile = 1291, kHelpNoTopic = 1317;
  static constexpr size_t kAmWord = 1353, kPmWord = 1356;

  // The built-in defaults.
  OptionsBlock();

  // Lays up to kSize bytes over the block from its first byte; the rest keeps
  // what it held. Extra bytes are ignored.
  void overlay(const uint8_t* data, size_t size);

  const std::array<uint8_t, kSize>& bytes() const { return bytes_; }

  // Weight of byte value c.
  uint8_t weight(uint8_t c) const { return bytes_[kCollatingTable + c]; }
  std::string_view upper_list() const { return slot(kUpperList, kCaseListMax); }
  std::string_view lower_list() const { return slot(kLowerList, kCaseListMax); }
  // Case mapping through the lists (see upper_char in collate.h).
  uint8_t upper(uint8_t c) const { return to_upper_[c]; }
  uint8_t lower(uint8_t c) const { return to_lower_[c]; }

  // month 1-12; an empty view for a month out of range.
  std::string_view short_month(int month) const;
  std::string_view long_month(int month) const;

  std::string_view disk_error_action() const { return slot(kDiskAction, 8); }
  std::string_view disk_error_during() const { return slot(kDiskDuring, 13); }
  std::string_view disk_error_read() const { return slot(kDiskRead, 11); }
  std::string_view disk_error_write() const { return slot(kDiskWrite, 11); }
  std::string_view disk_error_disk_heading() const { return slot(kDiskHeading, 26); }
  std::string_view disk_error_device_heading() const { return slot(kDeviceHeading, 41); }
  // kind 0-8, choice 0-3; an empty view out of range.
  std::string_view disk_error_kind(int kind) const;
  std::string_view disk_error_choice(int choice) const;
  // The four answer letters (Abort, Retry, Ignore, Fail), all four bytes.
  std::string_view disk_error_letters() const {
    return {reinterpret_cast<const char*>(bytes_.data()) + kDiskLetters, 4};
  }
  std::string_view help_none() const { return slot(kHelpNone, 21); }
  std::string_view help_file_missing() const { return slot(kHelpNoFile, 26); }
  std::string_view help_no_topic() const { return slot(kHelpNoTopic, 36); }
  std::string_view am_word() const { return slot(kAmWord, 3); }
  std::string_view pm_word() const { return slot(kPmWord, 3); }

 private:
  std::string_view slot(size_t offset, size_t size) const;
  void rebuild_case_maps();

  std::array<uint8_t, kSize> bytes_;
  std::array<uint8_t, 256> to_upper_;
  std::array<uint8_t, 256> to_lower_;
};

// The 32-bit signature at the start of OPTIONS.CTL (bytes 86 A7 00 00).
inline constexpr uint32_t kOptionsSignature = 0xA786;
inline constexpr const char* kOptionsFileName = "OPTIONS.CTL";

// Parses the bytes of an options file over `block`. Returns true when the
// file holds the signature and its block bytes were laid over; false (block
// unchanged) when it is shorter than 4 bytes or has another signature.
bool options_parse(const uint8_t* data, size_t size, OptionsBlock& block);

// The process-wide block that the case operations, comparisons and pictures
// read. It holds the defaults until options_install or options_file_read
// replaces it at start-up, and is read-only from then on.
const OptionsBlock& options();
void options_install(const OptionsBlock& block);

// The search for OPTIONS.CTL and help files: when `name` has a directory
// part ("\" or "/"), the name as given; then the bare file name in each of
// `search_dirs` in order (the caller's: the data directory first, then the
// installation's directories). Names are found whatever their letter case, so
// files copied from DOS media in lower case are found. Never looks along the
// shell's PATH.
//
// The path of the first regular file along the search, or nothing.
std::optional<std::string> file_find_along_search(std::string_view name,
                                                  const std::vector<std::string>& search_dirs);
// Opens the first regular file along the search that opens with `mode`
// (file_open of fileio.h) and writes its path into *found (may be null).
// kNoFile and an empty *found when every try fails.
FileHandle file_open_along_path(std::string_view name, int mode,
                                const std::vector<std::string>& search_dirs, std::string* found);

// Start-up: finds OPTIONS.CTL along the search and, when it holds the
// signature, lays it over the process-wide block. Returns true when a file
// was applied; any failure leaves the block as it was and is not reported.
bool options_file_read(const std::vector<std::string>& search_dirs);

}  // namespace zano
