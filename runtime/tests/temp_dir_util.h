// A fresh temporary directory for one test, removed with everything in it.
#pragma once
#include <string>

namespace zano::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + rel
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// Whole file as bytes; empty when missing.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes, unsigned mode = 0644);
void make_dir(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace zano::testing
