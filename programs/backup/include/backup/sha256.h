// SHA-256 (FIPS 180-4), fed in pieces. The back-up jobs take every file's sum
// as they read it and compare it with the archive read back.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zano::backup {

class Sha256 {
 public:
  Sha256() { reset(); }
  void reset();
  void update(const void* data, size_t length);
  void update(std::string_view s) { update(s.data(), s.size()); }
  // The digest; the object must be reset before it is fed again.
  std::array<uint8_t, 32> finish();
  // The digest as 64 lower-case hex digits.
  std::string finish_hex();

 private:
  void block(const uint8_t* p);
  uint32_t h_[8];
  uint8_t buf_[64];
  size_t used_ = 0;
  uint64_t bytes_ = 0;
};

std::string sha256_hex(std::string_view data);

}  // namespace zano::backup
