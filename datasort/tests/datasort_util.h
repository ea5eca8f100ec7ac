// Small data files for the tests of the sort tools.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/datafile.h"

namespace zano::testing {

// A fresh temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// One record of the sample layout: ID (LONG at 0), NAME (STRING 10 at 4),
// AMT (DECIMAL 5.2 at 14, 4 bytes), VALS (array of 3 SHORT at 18, stride 2)
// and RATE (REAL at 24): 32 data bytes.
struct Row {
  int32_t id = 0;
  std::string name;
  int64_t cents = 0;
  bool deleted = false;
  uint32_t link = 0;
  double rate = 0;
  int16_t vals[3] = {0, 0, 0};
};

// The sample layout (key 1 on ID, unique unless `dup_key`), flags as given.
DataFileControl sample_layout(uint16_t flags = DataFileFlags::kSystemFile, bool dup_key = true);
// The record bytes (prefix first) of a row.
std::vector<uint8_t> row_bytes(const DataFileControl& c, const Row& r);
// Writes a plain data file of these rows at `path` (counts and bounds set).
void write_sample(const std::string& path, const std::vector<Row>& rows,
                  DataFileControl layout = sample_layout());
// Reads the header and records of a plain data file.
struct FileImage {
  DataFileHeader header;
  std::vector<std::vector<uint8_t>> records;
  std::vector<int32_t> ids() const;
};
FileImage read_sample(const std::string& path, const std::string& owner_id = "");
std::vector<uint8_t> file_bytes(const std::string& path);

}  // namespace zano::testing
