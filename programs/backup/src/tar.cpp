/*
 * Builds and parses ustar header blocks and screens member names. tar_header fills the fixed
 * fields and adds the checksum last; tar_read_header verifies that sum before it takes any other
 * field, and tells the all-zero end block from a damaged one. File data and padding are left to
 * the caller. The name is returned as found, so a caller has to pass it to tar_name_problem before
 * using it as a path.
 */
#include "backup/tar.h"

#include <cstring>

namespace zano::backup {
namespace {

// Writes `value` as `digits` octal digits followed by a NUL.
void put_octal(uint8_t* field, size_t digits, uint64_t value) {
  // Filled from the right. Digits that do not fit are dropped at the left without notice, so
  // tar_header checks the size beforehand.
  for (size_t i = digits; i-- > 0;) {
    field[i] = uint8_t('0' + (value & 7));
    value >>= 3;
  }
  field[digits] = 0;
}

void put_text(uint8_t* field, size_t width, std::string_view s) {
  if (!s.empty()) std::memcpy(field, s.data(), std::min(width, s.size()));
}

// Octal digits, blanks or NULs around them; nullopt for anything else.
std::optional<uint64_t> get_octal(const uint8_t* field, size_t width) {
  size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  uint64_t v = 0;
  size_t digits = 0;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i, ++digits) {
    // With v below 2^60, v * 8 plus a digit still fits into 64 bits.
    if (v >> 60) return std::nullopt;
    v = v * 8 + uint64_t(field[i] - '0');
  }
  for (; i < width; ++i)
    if (field[i] != ' ' && field[i] != 0) return std::nullopt;
  if (digits == 0) return std::nullopt;
  return v;
}

std::string get_text(const uint8_t* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n]) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// Bytes 148 to 155 are the checksum field itself and count as blanks, so the sum is the same
// before and after it is filled in.
uint32_t checksum_of(const TarBlock& b) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kTarBlock; ++i) sum += (i >= 148 && i < 156) ? uint32_t(' ') : b[i];
  return sum;
}

// Some old tar programs summed signed bytes. The two sums differ only if a byte is above 127.
int32_t signed_checksum_of(const TarBlock& b) {
  int32_t sum = 0;
  for (size_t i = 0; i < kTarBlock; ++i)
    sum += (i >= 148 && i < 156) ? int32_t(' ') : int32_t(int8_t(b[i]));
  return sum;
}

}  // namespace

std::optional<TarBlock> tar_header(const TarMember& m) {
  if (m.name.empty() || m.size > kTarMaxSize) return std::nullopt;
  std::string_view name = m.name, prefix;
  if (name.size() > 100) {
    // Split at a "/" so that the prefix takes at most 155 bytes and the rest at most 100.
    size_t cut = std::string_view::npos;
    // Goes from the right, so the prefix is the longest that fits. A 120-byte name with its last
    // "/" at index 30 gives a prefix of 30 bytes and a name of 89; that "/" is not stored, and
    // tar_read_header puts it back.
    for (size_t i = name.size() - 1; i > 0; --i) {
      if (name[i] == '/' && i <= 155 && name.size() - i - 1 <= 100 && name.size() - i - 1 > 0) {
        cut = i;
        break;
      }
    }
    if (cut == std::string_view::npos) return std::nullopt;
    prefix = name.substr(0, cut);
    name = name.substr(cut + 1);
  }
  TarBlock b{};
  put_text(&b[0], 100, name);
  put_octal(&b[100], 7, m.mode & 07777);
  put_octal(&b[108], 7, 0);  // uid
  put_octal(&b[116], 7, 0);  // gid
  put_octal(&b[124], 11, m.size);
  put_octal(&b[136], 11, uint64_t(m.mtime < 0 ? 0 : m.mtime));
  b[156] = uint8_t(m.type);
  put_text(&b[257], 6, std::string_view("ustar\0", 6));
  put_text(&b[263], 2, "00");
  put_text(&b[265], 32, "zano");
  put_text(&b[297], 32, "zano");
  put_octal(&b[329], 7, 0);
  put_octal(&b[337], 7, 0);
  put_text(&b[345], 155, prefix);
  // Has to follow every other field, because it sums them.
  put_octal(&b[148], 6, checksum_of(b));
  b[155] = ' ';
  return b;
}

TarHeaderRead tar_read_header(const TarBlock& b) {
  TarHeaderRead r;
  bool zero = true;
  for (uint8_t c : b) zero = zero && c == 0;
  if (zero) {
    r.status = TarHeaderStatus::kEnd;
    return r;
  }
  auto sum = get_octal(&b[148], 8);
  if (!sum || (*sum != checksum_of(b) && int64_t(*sum) != int64_t(signed_checksum_of(b)))) {
    r.problem = "header checksum does not match";
    return r;
  }
  if (std::memcmp(&b[257], "ustar", 5) != 0) {
    r.problem = "not a ustar header";
    return r;
  }
  auto size = get_octal(&b[124], 12);
  if (!size) {
    r.problem = "bad size field";
    return r;
  }
  // An unreadable mode or time gets a default, unlike the size, without which the next header
  // could not be found.
  auto mode = get_octal(&b[100], 8);
  auto mtime = get_octal(&b[136], 12);
  r.member.size = *size;
  r.member.mode = mode ? uint32_t(*mode & 07777) : 0660;
  r.member.mtime = mtime ? int64_t(*mtime) : 0;
  r.member.type = b[156] == 0 ? '0' : char(b[156]);
  std::string name = get_text(&b[0], 100);
  // The prefix field is ustar's (GNU tar keeps other data there).
  if (std::memcmp(&b[257], "ustar\0", 6) == 0) {
    std::string prefix = get_text(&b[345], 155);
    if (!prefix.empty()) name = prefix + "/" + name;
  }
  r.member.name = name;
  r.status = TarHeaderStatus::kMember;
  return r;
}

std::string tar_name_problem(std::string_view name) {
  if (name.empty()) return "an empty name";
  if (name.front() == '/') return "an absolute name";
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return "a name with a backslash or NUL";
  // For "a/" the loop runs once more with start equal to the length and meets an empty last part,
  // which is allowed; in "a//b" the empty part lies in the middle and is refused.
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view part = name.substr(start, slash - start);
    if (part == "..") return "a name with \"..\"";
    if (part.empty() || part == ".") {
      // A trailing "/" of a directory entry is allowed.
      if (!(part.empty() && slash == name.size() && start > 0)) return "a name with an empty or \".\" part";
    }
    start = slash + 1;
  }
  return "";
}

}  // namespace zano::backup
