// The record loop of a conversion over hostile layouts: fields of any type,
// offset and length, arrays with any counts and strides, any plan. Every
// record must be carried without reading or writing outside a record and in
// bounded time, and the output must count the input's records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/convert.h"
#include "datafile/fileio.h"

namespace {

struct Bytes {
  const uint8_t* p;
  size_t n;
  uint8_t u8() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
};

void layout(Bytes& b, zano::DataFileControl& c) {
  using namespace zano;
  c.header.record_length = uint16_t(kRecordPrefixSize + b.u8() % 200);
  c.pictures = {PictureDescriptor::from_text("@N-10.2"), PictureDescriptor::from_text("@D1"),
                PictureDescriptor::from_text("@S5")};
  const int arrays = b.u8() % 3;
  for (int a = 0; a < arrays; ++a) {
    ArrayDescriptor d;
    d.head_word1 = b.u8();
    const int dims = 1 + b.u8() % 4;
    for (int k = 0; k < dims; ++k) d.dimensions.push_back({b.u16(), uint16_t(b.u8() % 40)});
    c.arrays.push_back(d);
  }
  const int fields = 1 + b.u8() % 8;
  for (int i = 0; i < fields; ++i) {
    FieldDescriptor f;
    f.type = b.u8();
    f.offset = uint16_t(b.u16() % 260);
    f.length = uint16_t(b.u8() % 40);
    f.digits = uint8_t(b.u8() % 20);
    f.decimals = uint8_t(b.u8() % 10);
    f.array_number = uint16_t(b.u8() % 4);
    f.picture_number = uint16_t(b.u8() % 5);
    c.fields.push_back(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zano;
  Bytes b{data, size};
  DataFileControl in, out;
  layout(b, in);
  layout(b, out);
  ConversionPlan plan;
  for (size_t i = 0; i < out.fields.size(); ++i) plan.push_back(uint16_t(b.u8() % (in.fields.size() + 2)));
  const uint8_t flags = b.u8();
  const size_t len = in.header.record_length;
  const uint32_t records = uint32_t(std::min<size_t>(6, b.n / len));
  std::vector<uint8_t> file(b.p, b.p + records * len);
  if (flags & 1) file.resize(file.size() / 2);  // fewer records than counted
  in.header.record_count = records;
  in.header.first_record_offset = 0;
  out.header.first_record_offset = kDataFileHeaderSize;

  MemFileIo mem;
  ScopedFileIo use(mem);
  mem.add_file("I.DAT", file);
  in.path = "I.DAT";
  in.handle = file_open("I.DAT", kOpenRead);
  out.path = "O.DAT";
  out.handle = file_create("O.DAT");
  ConversionDecisions d;
  d.convert_fields = (flags & 2) == 0;
  ConversionCounters counters;
  int r = datafile_convert_records(in, out, plan, d, &counters);
  if (r == 0 && (counters.records != records || out.header.record_count != records)) __builtin_trap();
  if (r == 0 && (flags & 1) && records > 0) __builtin_trap();  // a short file must fail
  file_close(in.handle);
  file_close(out.handle);
  return 0;
}
