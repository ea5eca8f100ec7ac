/*
 * Builds small data files out of plain rows for the sort tests and reads them back for checking.
 * sample_layout makes the control block. write_sample passes each row through row_bytes, encrypts
 * it with the layout and writes layout and records through the file layer. read_sample goes the
 * other way, so records can be compared as plain bytes. Record numbers count from 1, and 0 in a
 * header field means no record. file_bytes uses a standard stream instead, so it sees the file
 * exactly as it lies on disk.
 */
#include "datasort_util.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "datafile/bytes.h"
#include "datafile/fileio.h"
#include "datafile/field_types.h"
#include "datafile/packed_decimal.h"

namespace zano::testing {

TempDir::TempDir() {
  std::string t = (std::filesystem::temp_directory_path() / "datasortXXXXXX").string();
  // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and path_
  // is taken only afterwards.
  if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
  path_ = t;
}

TempDir::~TempDir() {
  // With an error code remove_all does not throw on a failed removal, and a destructor must not
  // throw.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {
// Offsets count from the first data byte, so the 5-byte record prefix is not part of them.
FieldDescriptor field(const char* label, FieldType type, uint16_t off, uint16_t len,
                      uint8_t digits = 0, uint8_t decimals = 0, uint16_t array = 0) {
  FieldDescriptor f;
  f.type = uint8_t(type);
  f.label = fixed_text<16>(label);
  f.offset = off;
  f.length = len;
  f.digits = digits;
  f.decimals = decimals;
  f.array_number = array;
  return f;
}
}  // namespace

DataFileControl sample_layout(uint16_t flags, bool dup_key) {
  DataFileControl c;
  c.header.flags = flags;
  // The prefix is one status byte and a 4-byte link; the data ends with RATE at 24 + 8 = 32.
  c.header.record_length = 5 + 32;
  c.header.record_label = fixed_text<12>("SAMPLE");
  c.header.file_prefix = fixed_text<3>("SAM");
  c.header.record_prefix = fixed_text<3>("SAM");
  if (flags & DataFileFlags::kMemo) c.header.memo_length = 300;
  c.fields.push_back(field("SAM:ID", FieldType::LONG, 0, 4));
  c.fields.push_back(field("SAM:NAME", FieldType::STRING, 4, 10));
  c.fields.push_back(field("SAM:AMT", FieldType::DECIMAL, 14, 4, 5, 2));
  // The length is that of one element. Array number 1 means c.arrays[0], while 0 marks a field
  // that is no array. Three elements of 2 bytes fill 18 to 23, right up to RATE.
  c.fields.push_back(field("SAM:VALS", FieldType::SHORT, 18, 2, 0, 0, 1));
  c.fields.push_back(field("SAM:RATE", FieldType::REAL, 24, 8));
  ArrayDescriptor a;
  a.dimensions.push_back(ArrayDimension{3, 2});
  c.arrays.push_back(a);
  KeyDescriptor k;
  k.label = fixed_text<16>("SAM:ID_KEY");
  k.flags = dup_key ? KeyFlags::kDup : 0;
  k.component_count = 1;
  k.key_length = 4;
  c.components.push_back(KeyComponent{uint8_t(FieldType::LONG), 1, 0, 4});
  c.keys.push_back(k);
  // Runs last, once the field, array, component and key lists are filled.
  datafile_set_counts(c);
  return c;
}

std::vector<uint8_t> row_bytes(const DataFileControl& c, const Row& r) {
  std::vector<uint8_t> b(c.header.record_length, 0);
  // A live row gets status 0, so a test can tell it from a record that has been through the tool,
  // which carries kCombined.
  b[0] = r.deleted ? RecordStatus::kDeleted : 0;
  put_u32(b.data() + 1, r.link);
  uint8_t* d = b.data() + 5;
  put_u32(d, uint32_t(r.id));
  // Blanks first, then at most 10 bytes of the name: "N1" becomes N1 and eight blanks, and a
  // longer name is cut.
  std::memset(d + 4, ' ', 10);
  std::memcpy(d + 4, r.name.data(), std::min<size_t>(10, r.name.size()));
  decimal_from_cents(r.cents, d + 14, 5, 2);
  for (int i = 0; i < 3; ++i) put_u16(d + 18 + 2 * i, uint16_t(r.vals[i]));
  std::memcpy(d + 24, &r.rate, 8);
  return b;
}

// The layout is taken by value, so the caller's copy keeps its old counts. Links go out as the
// rows give them; no chain is built here. Six rows with 2 and 5 deleted give a deleted count of 2,
// deleted head 5, first live 1 and last live 6.
void write_sample(const std::string& path, const std::vector<Row>& rows, DataFileControl c) {
  c.header.record_count = uint32_t(rows.size());
  c.header.deleted_count = 0;
  c.header.deleted_head = 0;
  c.header.first_live_record = c.header.last_live_record = 0;
  std::vector<uint8_t> data;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].deleted) {
      ++c.header.deleted_count;
      c.header.deleted_head = uint32_t(i + 1);
    } else {
      if (!c.header.first_live_record) c.header.first_live_record = uint32_t(i + 1);
      c.header.last_live_record = uint32_t(i + 1);
    }
    std::vector<uint8_t> b = row_bytes(c, rows[i]);
    datafile_crypt_record(c, b.data());
    data.insert(data.end(), b.begin(), b.end());
  }
  c.handle = file_create(path);
  if (c.handle == kNoFile) throw std::runtime_error("create " + path);
  // The layout has to be written first, because the records follow directly at the position it
  // leaves.
  if (datafile_write_layout(c) != 0) throw std::runtime_error("layout");
  // With no rows the file ends after its layout, which makes a valid empty input.
  if (!data.empty() && file_write(c.handle, data.data(), data.size()) != 0)
    throw std::runtime_error("write");
  file_close(c.handle);
}

std::vector<int32_t> FileImage::ids() const {
  std::vector<int32_t> v;
  for (const auto& r : records) v.push_back(get_i32(r.data() + 5));
  return v;
}

FileImage read_sample(const std::string& path, const std::string& owner_id) {
  DataFileControl c;
  // Set before the layout is read, since no owner key is supplied here for an encrypted file.
  c.owner_id = owner_id;
  c.handle = file_open(path, kOpenRead);
  if (c.handle == kNoFile) throw std::runtime_error("open " + path);
  if (datafile_read_layout(c) != OpenStatus::kOpened) throw std::runtime_error("layout " + path);
  FileImage img;
  img.header = c.header;
  for (uint32_t i = 0; i < c.header.record_count; ++i) {
    std::vector<uint8_t> b(c.header.record_length);
    if (file_read(c.handle, b.data(), b.size()) != long(b.size()))
      throw std::runtime_error("short " + path);
    // The same call that write_sample makes before writing turns the record back into plain bytes.
    datafile_crypt_record(c, b.data());
    img.records.push_back(std::move(b));
  }
  file_close(c.handle);
  return img;
}

// A file that cannot be opened gives an empty vector and no error.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

}  // namespace zano::testing
