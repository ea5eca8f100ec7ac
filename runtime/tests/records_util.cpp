/*
 * Describes a 40-byte person record plus 5 further bytes, with its fields and keys, and reads and
 * writes those fields straight in a DataFile's record buffer. The accessors repeat the offsets 0,
 * 20 and 24 that people_layout gives its fields, so both must change together. Text is padded with
 * blanks on the way in and loses them on the way out.
 */
#include "records_util.h"

#include <cstring>

#include "datafile/bytes.h"

namespace zano::testing {

DataFileControl people_layout(const std::string& path, bool memo) {
  DataFileControl c;
  c.path = path;
  c.header.flags = memo ? DataFileFlags::kSystemMemoFile : DataFileFlags::kSystemFile;
  c.header.record_length = 40 + 5;
  c.header.record_label = fixed_text<12>("PERSON");
  c.header.file_prefix = fixed_text<3>("PER");
  c.header.record_prefix = fixed_text<3>("PER");
  if (memo) {
    c.header.memo_length = 600;
    c.header.memo_label = fixed_text<12>("NOTES");
  }
  auto field = [&](const char* label, uint8_t type, uint16_t off, uint16_t len) {
    FieldDescriptor f;
    f.type = type;
    f.label = fixed_text<16>(label);
    f.offset = off;
    f.length = len;
    c.fields.push_back(f);
  };
  field("PER:NAME", 3, 0, 20);
  field("PER:NUMBER", 1, 20, 4);
  field("PER:TYPE", 3, 24, 6);
  field("PER:FILLER", 3, 30, 10);
  auto key = [&](const char* label, uint8_t flags, std::initializer_list<int> parts) {
    KeyDescriptor k;
    k.label = fixed_text<16>(label);
    k.flags = flags;
    k.component_count = uint8_t(parts.size());
    for (int p : parts) {
      // Parts are field numbers counted from 1, so the fields must be in place before a key is
      // built. {3, 1} takes the type and then the name, giving a key of 6 + 20 = 26 bytes.
      const FieldDescriptor& f = c.fields[p - 1];
      KeyComponent kc;
      kc.type = f.type;
      kc.field_number = uint16_t(p);
      kc.offset = f.offset;
      kc.length = uint8_t(f.length);
      c.components.push_back(kc);
      k.key_length = uint8_t(k.key_length + f.length);
    }
    c.keys.push_back(k);
  };
  key("PER:NAME_KEY", 0x30, {1});
  key("PER:NUMBER_KEY", 0x20, {2});
  key("PER:TYPE_KEY", 0x30, {3, 1});
  datafile_set_counts(c);
  return c;
}

static void put_text(uint8_t* p, size_t len, const std::string& s) {
  // The blanks go in first so that a short value leaves nothing of the previous one behind; a
  // longer value is cut at len, without a terminator.
  std::memset(p, ' ', len);
  std::memcpy(p, s.data(), std::min(len, s.size()));
}

static std::string get_text(const uint8_t* p, size_t len) {
  std::string s(reinterpret_cast<const char*>(p), len);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void set_person(DataFile& f, const std::string& name, int32_t number, const std::string& type) {
  put_text(f.data(), 20, name);
  put_u32(f.data() + 20, uint32_t(number));
  put_text(f.data() + 24, 6, type);
}

std::string person_name(const DataFile& f) { return get_text(f.data(), 20); }
int32_t person_number(const DataFile& f) { return int32_t(get_u32(f.data() + 20)); }
std::string person_type(const DataFile& f) { return get_text(f.data() + 24, 6); }

void set_memo(DataFile& f, const std::string& text) {
  auto& m = f.memo();
  // Clears the old memo to its full size, for the same reason as in put_text.
  std::fill(m.begin(), m.end(), ' ');
  std::memcpy(m.data(), text.data(), std::min(m.size(), text.size()));
}

std::string memo_text(DataFile& f) {
  return get_text(f.memo().data(), f.memo().size());
}

}  // namespace zano::testing
