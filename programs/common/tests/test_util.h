// Helpers of the common procedures' tests: a fresh temporary directory that
// is also the data directory while the test runs, and whole-file reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zano::common_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool exists(const std::string& path);

}  // namespace zano::common_test
