/*
 * Keeps one process-wide block of display texts and lookup bytes at fixed offsets, starting from
 * built-in defaults that a file can replace. Accessors cut views out of the block, and two case
 * maps derived from its letter lists are rebuilt after the constructor or an overlay changes the
 * bytes. Reading a file runs a path search, a signature check and an overlay on a copy of the
 * current block, which is installed whole at the end. Views taken from options() point into the
 * shared block, so a later install changes what they show.
 */
#include "datafile/options.h"

#include <cstring>

#include "datafile/bytes.h"
#include "datafile/fileio.h"

namespace zano {
namespace {

// At most size - 1 bytes are copied, so the slot's last byte keeps the zero that ends the text for
// slot(). "JAN" in a 4-byte slot would take 3 bytes and leave the fourth as NUL.
void put_text(std::array<uint8_t, OptionsBlock::kSize>& b, size_t offset, size_t size,
              std::string_view text) {
  // Defaults always fit with their NUL; the block is zeroed beforehand.
  std::memcpy(b.data() + offset, text.data(), text.size() < size ? text.size() : size - 1);
}

constexpr const char* kShortNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char* kLongNames[12] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};
// The position in this array is the kind number that disk_error_kind() takes, from 0, so
// reordering the texts changes which message a number gives.
constexpr const char* kDiskKindTexts[9] = {
    "General failure",  "Printer off-line", "File allocation table",
    "Memory image corrupt", "Write to write protected disk", "Device not ready",
    "CRC data error",   "Sector not found", "Printer out of paper"};
constexpr const char* kDiskChoiceTexts[4] = {
    "(A)bort  - End this program!", "(I)gnore - Error is not important",
    "(R)etry  - After correcting error", "(F)ail   - Return error to program"};

// The block is built on first use, so code that runs during static initialisation can already read
// the defaults.
OptionsBlock& global_block() {
  static OptionsBlock block;
  return block;
}

// The candidates of the search in order: the name as given when it has a
// directory part, then the bare name in each search directory.
std::vector<std::string> candidates(std::string_view name,
                                    const std::vector<std::string>& search_dirs) {
  std::vector<std::string> out;
  size_t cut = name.find_last_of("\\/");
  std::string_view bare = cut == std::string_view::npos ? name : name.substr(cut + 1);
  // A name that ends in a separator, or whose last part is a dot entry, cannot be a file; the
  // empty list makes both searches fail.
  if (bare.empty() || bare == "." || bare == "..") return out;
  if (cut != std::string_view::npos) out.emplace_back(name);
  // For "sub/a.dat" and the directories "x" and "", the list becomes "sub/a.dat", "x/a.dat",
  // "./a.dat". A bare name is not tried in the current directory unless a search entry leads
  // there.
  for (const std::string& dir : search_dirs) {
    std::string p = dir.empty() ? std::string(".") : dir;
    if (p.back() != '/' && p.back() != '\\') p += '/';
    p += bare;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

OptionsBlock::OptionsBlock() {
  bytes_.fill(0);
  // The default table is the identity: entry i holds i, which orders characters by their byte
  // value.
  for (int i = 0; i < 256; ++i) bytes_[kCollatingTable + i] = uint8_t(i);
  put_text(bytes_, kUpperList, kCaseListSlot, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  put_text(bytes_, kLowerList, kCaseListSlot, "abcdefghijklmnopqrstuvwxyz");
  for (int m = 0; m < 12; ++m) {
    put_text(bytes_, kShortMonths + m * kShortMonthSlot, kShortMonthSlot, kShortNames[m]);
    put_text(bytes_, kLongMonths + m * kLongMonthSlot, kLongMonthSlot, kLongNames[m]);
  }
  put_text(bytes_, kDiskAction, 8, "Action:");
  put_text(bytes_, kDiskDuring, 13, " during ");
  put_text(bytes_, kDiskRead, 11, "read");
  put_text(bytes_, kDiskWrite, 11, "write");
  put_text(bytes_, kDiskHeading, 26, "Error on disk ");
  put_text(bytes_, kDeviceHeading, 41, "Error on ");
  for (size_t k = 0; k < kDiskKindCount; ++k)
    put_text(bytes_, kDiskKinds + k * kDiskKindSlot, kDiskKindSlot, kDiskKindTexts[k]);
  for (size_t c = 0; c < kDiskChoiceCount; ++c)
    put_text(bytes_, kDiskChoices + c * kDiskChoiceSlot, kDiskChoiceSlot, kDiskChoiceTexts[c]);
  // These are four single bytes without a terminator, hence the plain copy instead of put_text(),
  // which would keep back a byte for the NUL.
  std::memcpy(bytes_.data() + kDiskLetters, "ARIF", 4);
  put_text(bytes_, kHelpNone, 21, "No help is available");
  put_text(bytes_, kHelpNoFile, 26, "Help file cannot be found");
  put_text(bytes_, kHelpNoTopic, 36, "No help for this topic can be found");
  put_text(bytes_, kAmWord, 3, "AM");
  put_text(bytes_, kPmWord, 3, "PM");
  // This has to follow the two letter lists above, because the maps are computed from the bytes
  // stored there.
  rebuild_case_maps();
}

// Data shorter than the block replaces just its front, and the rest keeps its earlier values; data
// beyond kSize is ignored. The case maps are rebuilt because the letter lists may have been
// overwritten.
void OptionsBlock::overlay(const uint8_t* data, size_t size) {
  if (size > kSize) size = kSize;
  if (size > 0) std::memcpy(bytes_.data(), data, size);
  rebuild_case_maps();
}

// The view ends at the first NUL, or spans the whole slot when an overlay filled it without one.
// It is not a copy: it refers to bytes_ and lives no longer than the block.
std::string_view OptionsBlock::slot(size_t offset, size_t size) const {
  const char* p = reinterpret_cast<const char*>(bytes_.data()) + offset;
  const void* nul = std::memchr(p, 0, size);
  return {p, nul != nullptr ? size_t(static_cast<const char*>(nul) - p) : size};
}

// A character is looked for in the source list; at its first position there
// the other list's character at that position is the result. Past the end of
// a shorter other list, and outside the source list, it stays unchanged.
void OptionsBlock::rebuild_case_maps() {
  for (int i = 0; i < 256; ++i) to_upper_[i] = to_lower_[i] = uint8_t(i);
  std::string_view up = upper_list(), low = lower_list();
  // Walking backwards lets the earliest position win when a character is repeated. With the lower
  // list "aba" and the upper list "XYZ", 'a' is first mapped to 'Z' and then overwritten with 'X'.
  for (size_t i = low.size(); i-- > 0;) {
    uint8_t c = uint8_t(low[i]);
    to_upper_[c] = i < up.size() ? uint8_t(up[i]) : c;
  }
  for (size_t i = up.size(); i-- > 0;) {
    uint8_t c = uint8_t(up[i]);
    to_lower_[c] = i < low.size() ? uint8_t(low[i]) : c;
  }
}

std::string_view OptionsBlock::short_month(int month) const {
  // Months count from 1. A number out of range gives an empty view, so slot() is not asked to read
  // beyond the month table.
  if (month < 1 || month > 12) return {};
  return slot(kShortMonths + size_t(month - 1) * kShortMonthSlot, kShortMonthSlot);
}

std::string_view OptionsBlock::long_month(int month) const {
  if (month < 1 || month > 12) return {};
  return slot(kLongMonths + size_t(month - 1) * kLongMonthSlot, kLongMonthSlot);
}

std::string_view OptionsBlock::disk_error_kind(int kind) const {
  if (kind < 0 || size_t(kind) >= kDiskKindCount) return {};
  return slot(kDiskKinds + size_t(kind) * kDiskKindSlot, kDiskKindSlot);
}

std::string_view OptionsBlock::disk_error_choice(int choice) const {
  if (choice < 0 || size_t(choice) >= kDiskChoiceCount) return {};
  return slot(kDiskChoices + size_t(choice) * kDiskChoiceSlot, kDiskChoiceSlot);
}

// On false the block is untouched. Exactly four bytes holding the signature are accepted and
// change nothing, since the overlay is then empty.
bool options_parse(const uint8_t* data, size_t size, OptionsBlock& block) {
  if (data == nullptr || size < 4 || get_u32(data) != kOptionsSignature) return false;
  block.overlay(data + 4, size - 4);
  return true;
}

const OptionsBlock& options() { return global_block(); }

// Assigns into the existing object, so references obtained earlier from options() stay valid and
// see the new contents.
void options_install(const OptionsBlock& block) { global_block() = block; }

std::optional<std::string> file_find_along_search(std::string_view name,
                                                  const std::vector<std::string>& search_dirs) {
  for (const std::string& c : candidates(name, search_dirs)) {
    // The layer finds a name in other letter case; report the name as it is.
    if (file_is_regular(c)) return file_resolve_name(c);
  }
  return std::nullopt;
}

// Unlike file_find_along_search(), this goes on to the next candidate when a regular file exists
// but cannot be opened. The caller must close the returned handle; *found stays empty if nothing
// was opened.
FileHandle file_open_along_path(std::string_view name, int mode,
                                const std::vector<std::string>& search_dirs, std::string* found) {
  if (found != nullptr) found->clear();
  for (const std::string& c : candidates(name, search_dirs)) {
    if (!file_is_regular(c)) continue;
    FileHandle h = file_open(c, mode);
    if (h == kNoFile) continue;
    if (found != nullptr) *found = file_resolve_name(c);
    return h;
  }
  return kNoFile;
}

bool options_file_read(const std::vector<std::string>& search_dirs) {
  FileHandle h = file_open_along_path(kOptionsFileName, kOpenRead, search_dirs, nullptr);
  if (h == kNoFile) return false;
  uint8_t buf[4 + OptionsBlock::kSize];
  size_t got = 0;
  // A read may deliver fewer bytes than asked for, so it repeats until the buffer is full or the
  // file ends. Anything past the signature and one block is left unread.
  while (got < sizeof buf) {
    long n = file_read(h, buf + got, sizeof buf - got);
    if (n < 0) {  // a failed read applies nothing
      file_close(h);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  file_close(h);
  // Starting from the options in force, not from the defaults, means a short file keeps the
  // current values for the part it does not cover.
  OptionsBlock block = options();
  if (!options_parse(buf, got, block)) return false;
  options_install(block);
  return true;
}

}  // namespace zano
