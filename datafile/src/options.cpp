#include "datafile/options.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "datafile/bytes.h"
#include "datafile/collate.h"

namespace zano {
namespace {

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
constexpr const char* kDiskKindTexts[9] = {
    "General failure",  "Printer off-line", "File allocation table",
    "Memory image corrupt", "Write to write protected disk", "Device not ready",
    "CRC data error",   "Sector not found", "Printer out of paper"};
constexpr const char* kDiskChoiceTexts[4] = {
    "(A)bort  - End this program!", "(I)gnore - Error is not important",
    "(R)etry  - After correcting error", "(F)ail   - Return error to program"};

OptionsBlock& global_block() {
  static OptionsBlock block;
  return block;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string> find_in_dir(const std::string& dir, std::string_view bare) {
  std::string base = dir.empty() ? std::string(".") : dir;
  std::string exact = base;
  if (exact.back() != '/') exact += '/';
  std::string prefix = exact;
  exact += bare;
  if (is_regular_file(exact)) return exact;
  DIR* d = ::opendir(base.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    if (same_ignoring_case(e->d_name, bare)) {
      std::string candidate = prefix + e->d_name;
      if (is_regular_file(candidate)) {
        found = candidate;
        break;
      }
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

OptionsBlock::OptionsBlock() {
  bytes_.fill(0);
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
  std::memcpy(bytes_.data() + kDiskLetters, "ARIF", 4);
  put_text(bytes_, kHelpNone, 21, "No help is available");
  put_text(bytes_, kHelpNoFile, 26, "Help file cannot be found");
  put_text(bytes_, kHelpNoTopic, 36, "No help for this topic can be found");
  put_text(bytes_, kAmWord, 3, "AM");
  put_text(bytes_, kPmWord, 3, "PM");
  rebuild_case_maps();
}

void OptionsBlock::overlay(const uint8_t* data, size_t size) {
  if (size > kSize) size = kSize;
  if (size > 0) std::memcpy(bytes_.data(), data, size);
  rebuild_case_maps();
}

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

bool options_parse(const uint8_t* data, size_t size, OptionsBlock& block) {
  if (data == nullptr || size < 4 || get_u32(data) != kOptionsSignature) return false;
  block.overlay(data + 4, size - 4);
  return true;
}

const OptionsBlock& options() { return global_block(); }

void options_install(const OptionsBlock& block) { global_block() = block; }

std::optional<std::string> file_find_along_search(std::string_view name,
                                                  const std::vector<std::string>& search_dirs) {
  size_t cut = name.find_last_of("\\/");
  std::string_view bare = cut == std::string_view::npos ? name : name.substr(cut + 1);
  if (bare.empty() || bare == "." || bare == "..") return std::nullopt;
  if (cut != std::string_view::npos) {
    std::string given(name);
    if (is_regular_file(given)) return given;
  }
  for (const std::string& dir : search_dirs) {
    if (auto found = find_in_dir(dir, bare)) return found;
  }
  return std::nullopt;
}

bool options_file_read(const std::vector<std::string>& search_dirs) {
  auto path = file_find_along_search(kOptionsFileName, search_dirs);
  if (!path) return false;
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t buf[4 + OptionsBlock::kSize];
  size_t got = 0;
  while (got < sizeof buf) {
    ssize_t n = ::read(fd, buf + got, sizeof buf - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {  // a failed read applies nothing
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  ::close(fd);
  OptionsBlock block = options();
  if (!options_parse(buf, got, block)) return false;
  options_install(block);
  return true;
}

}  // namespace zano
