// The archive format: POSIX ustar, as every tar reads it. 512-byte headers,
// each member's bytes padded to 512, two zero blocks at the end. The jobs
// write regular files only; a reader reports every other kind so that a
// restore can refuse it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zano::backup {

inline constexpr size_t kTarBlock = 512;
// The largest member the 11 octal digits of the size field hold.
inline constexpr uint64_t kTarMaxSize = (uint64_t(1) << 33) - 1;

using TarBlock = std::array<uint8_t, kTarBlock>;

struct TarMember {
  std::string name;  // "/"-separated, relative
  uint64_t size = 0;
  uint32_t mode = 0660;
  int64_t mtime = 0;  // seconds since 1970
  char type = '0';    // '0' regular, '5' directory, anything else: not ours
};

// The header block of a regular file; nullopt when the name cannot be stored
// (empty, or longer than the 100 + 155 bytes of the name and prefix fields
// allow at a "/") or the size exceeds kTarMaxSize.
std::optional<TarBlock> tar_header(const TarMember& m);

enum class TarHeaderStatus { kMember, kEnd, kBad };
struct TarHeaderRead {
  TarHeaderStatus status = TarHeaderStatus::kBad;
  TarMember member;
  std::string problem;  // for kBad
};
// Reads one header block: a member, the zero block that ends the archive, or
// a block that is no sound ustar header (checksum, magic, size digits).
TarHeaderRead tar_read_header(const TarBlock& block);

// Zero bytes that follow a member of `size` bytes to fill its last block.
inline size_t tar_padding(uint64_t size) { return size_t((kTarBlock - size % kTarBlock) % kTarBlock); }

// A member name that a restore may write: relative, no empty, "." or ".."
// component, no backslash or NUL. Empty text when sound, else why not.
std::string tar_name_problem(std::string_view name);

}  // namespace zano::backup
