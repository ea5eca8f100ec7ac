/*
 * Turns a DataFileControl into the leading bytes of a data file and back: the header, the field
 * descriptors, each key followed by its components, the pictures, the arrays, and then the first
 * record. datafile_write_layout refuses a control block whose counts or first record offset
 * disagree with its vectors, so datafile_set_counts has to run after the last change to them.
 * datafile_read_layout reads the same sequence and reports kOpened after the signature, owner
 * checksum, lock bit and bounds have passed; on any other status it closes the handle. Both
 * directions share ctl.owner_key, which scrambles most of the layout when the kOwner flag is set.
 */
#include "datafile/datafile.h"

#include <cstring>
#include <new>

#include "datafile/bytes.h"
#include "datafile/dates.h"

namespace zano {

// ---- Byte layouts -----------------------------------------------------------

void DataFileHeader::encode(uint8_t* out) const {
  // The values are packed without padding, so the offsets follow from the widths: key_count is one
  // byte at 4, which puts record_count at the odd offset 5. The checksum at 83 ends the header at
  // 85 bytes. A changed width moves everything behind it, here and in decode.
  put_u16(out + 0, signature);
  put_u16(out + 2, flags);
  out[4] = key_count;
  put_u32(out + 5, record_count);
  put_u32(out + 9, deleted_count);
  put_u16(out + 13, field_count);
  put_u16(out + 15, picture_count);
  put_u16(out + 17, array_count);
  put_u16(out + 19, record_length);
  put_u32(out + 21, first_record_offset);
  put_u32(out + 25, last_live_record);
  put_u32(out + 29, first_live_record);
  put_u32(out + 33, deleted_head);
  std::memcpy(out + 37, record_label.data(), 12);
  std::memcpy(out + 49, memo_label.data(), 12);
  std::memcpy(out + 61, file_prefix.data(), 3);
  std::memcpy(out + 64, record_prefix.data(), 3);
  put_u16(out + 67, memo_length);
  std::memcpy(out + 69, reserved.data(), 6);
  put_u32(out + 75, created_time);
  put_u32(out + 79, created_date);
  put_u16(out + 83, checksum);
}

// Takes plain bytes: for an owner file, everything from byte 4 on must be unscrambled first.
// Nothing is checked here; read_layout and layout_sound do that.
DataFileHeader DataFileHeader::decode(const uint8_t* in) {
  DataFileHeader h;
  h.signature = get_u16(in + 0);
  h.flags = get_u16(in + 2);
  h.key_count = in[4];
  h.record_count = get_u32(in + 5);
  h.deleted_count = get_u32(in + 9);
  h.field_count = get_u16(in + 13);
  h.picture_count = get_u16(in + 15);
  h.array_count = get_u16(in + 17);
  h.record_length = get_u16(in + 19);
  h.first_record_offset = get_u32(in + 21);
  h.last_live_record = get_u32(in + 25);
  h.first_live_record = get_u32(in + 29);
  h.deleted_head = get_u32(in + 33);
  std::memcpy(h.record_label.data(), in + 37, 12);
  std::memcpy(h.memo_label.data(), in + 49, 12);
  std::memcpy(h.file_prefix.data(), in + 61, 3);
  std::memcpy(h.record_prefix.data(), in + 64, 3);
  h.memo_length = get_u16(in + 67);
  std::memcpy(h.reserved.data(), in + 69, 6);
  h.created_time = get_u32(in + 75);
  h.created_date = get_u32(in + 79);
  h.checksum = get_u16(in + 83);
  return h;
}

void FieldDescriptor::encode(uint8_t* out) const {
  out[0] = type;
  std::memcpy(out + 1, label.data(), 16);
  put_u16(out + 17, offset);
  put_u16(out + 19, length);
  out[21] = digits;
  out[22] = decimals;
  // Both numbers count from 1, and 0 means the field has no array or no picture. Array number 2 is
  // therefore ctl.arrays[1].
  put_u16(out + 23, array_number);
  put_u16(out + 25, picture_number);
}

FieldDescriptor FieldDescriptor::decode(const uint8_t* in) {
  FieldDescriptor f;
  f.type = in[0];
  std::memcpy(f.label.data(), in + 1, 16);
  f.offset = get_u16(in + 17);
  f.length = get_u16(in + 19);
  f.digits = in[21];
  f.decimals = in[22];
  f.array_number = get_u16(in + 23);
  f.picture_number = get_u16(in + 25);
  return f;
}

void KeyComponent::encode(uint8_t* out) const {
  out[0] = type;
  put_u16(out + 1, field_number);
  put_u16(out + 3, offset);
  out[5] = length;
}

KeyComponent KeyComponent::decode(const uint8_t* in) {
  KeyComponent c;
  c.type = in[0];
  c.field_number = get_u16(in + 1);
  c.offset = get_u16(in + 3);
  c.length = in[5];
  return c;
}

// first_component is not stored. It follows from the order of the keys, so read_layout and
// datafile_set_counts each work it out again.
void KeyDescriptor::encode(uint8_t* out) const {
  out[0] = component_count;
  std::memcpy(out + 1, label.data(), 16);
  out[17] = flags;
  out[18] = key_length;
}

KeyDescriptor KeyDescriptor::decode(const uint8_t* in) {
  KeyDescriptor k;
  k.component_count = in[0];
  std::memcpy(k.label.data(), in + 1, 16);
  k.flags = in[17];
  k.key_length = in[18];
  return k;
}

// The closing NUL is part of bytes and counts in the stored length: a text of 3 characters is kept
// as 4 bytes.
PictureDescriptor PictureDescriptor::from_text(std::string_view text) {
  PictureDescriptor p;
  p.bytes.assign(text.begin(), text.end());
  p.bytes.push_back(0);
  return p;
}

// Stops at the first NUL or at the end of the bytes, so a picture read from disk without a NUL is
// still not overrun.
std::string PictureDescriptor::text() const {
  size_t n = 0;
  while (n < bytes.size() && bytes[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

// One status byte and a four-byte link, 5 bytes in front of every record's data. layout_sound
// takes the same 5 off the record length.
void RecordPrefix::encode(uint8_t* out) const {
  out[0] = status;
  put_u32(out + 1, link);
}

RecordPrefix RecordPrefix::decode(const uint8_t* in) {
  return RecordPrefix{in[0], get_u32(in + 1)};
}

// Leaves the header, the handle and the owner key alone. datafile_unlock still needs the header
// and key after a failed open has cleared the vectors.
void DataFileControl::clear_layout() {
  fields.clear();
  keys.clear();
  components.clear();
  pictures.clear();
  arrays.clear();
}

// ---- Counts, checksum, scrambling -----------------------------------------------

uint64_t datafile_first_record_offset(const DataFileControl& ctl) {
  // Summed in 64 bits so that callers can notice a total the header's 32-bit field cannot hold.
  uint64_t n = kDataFileHeaderSize + kFieldDescriptorSize * uint64_t(ctl.fields.size()) +
               kKeyDescriptorSize * uint64_t(ctl.keys.size()) +
               kKeyComponentSize * uint64_t(ctl.components.size());
  // Each picture has a two-byte length in front of it, so 4 bytes of text take 6 on disk. The size
  // of an array already includes its head.
  for (const auto& p : ctl.pictures) n += 2 + uint64_t(p.bytes.size());
  for (const auto& a : ctl.arrays) n += a.size();
  return n;
}

// The sizes are narrowed to the header's widths, with key_count a single byte, so the caller must
// keep the vectors within them. datafile_layout_from_declaration checks its limits before calling
// this.
void datafile_set_counts(DataFileControl& ctl) {
  ctl.header.field_count = uint16_t(ctl.fields.size());
  ctl.header.key_count = uint8_t(ctl.keys.size());
  ctl.header.picture_count = uint16_t(ctl.pictures.size());
  ctl.header.array_count = uint16_t(ctl.arrays.size());
  // Keys own consecutive runs of components: counts of 2, 1 and 3 give first components 0, 2 and
  // 3.
  uint16_t first = 0;
  for (auto& k : ctl.keys) {
    k.first_component = first;
    first = uint16_t(first + k.component_count);
  }
  ctl.header.first_record_offset = uint32_t(datafile_first_record_offset(ctl));
}

// The checksum field is part of the sum, so it must be zero on entry both when the value is made
// and when it is checked. The largest sum, 85 times 255 or 21675, fits 16 bits.
uint16_t datafile_header_checksum(const uint8_t* header85) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kDataFileHeaderSize; ++i) sum += header85[i];
  return uint16_t(sum);
}

// Adds the id to base two characters at a time, the first as the low byte, wrapping at 16 bits:
// "AB" adds 0x4241. An odd last character adds nothing. Existing files depend on this exact
// result.
OwnerKey owner_key_derive(std::string_view owner_id, uint16_t base) {
  uint16_t key = base;
  for (size_t i = 0; i + 1 < owner_id.size(); i += 2)
    key = uint16_t(key + (uint8_t(owner_id[i]) | (uint8_t(owner_id[i + 1]) << 8)));
  return key;
}

// An XOR, so the same call scrambles and restores. With key 0x1234, even positions take 0x34 and
// odd ones 0x12, counted from buf; both directions must therefore start at the same byte and use
// the same length. An odd last byte stays as it is.
void owner_scramble(OwnerKey key, uint8_t* buf, size_t length) {
  for (size_t i = 0; i + 1 < length; i += 2) {
    buf[i] ^= uint8_t(key);
    buf[i + 1] ^= uint8_t(key >> 8);
  }
}

// kEncrypt has an effect only together with kOwner. The record prefix stays plain, which lets
// datafile_records_sound test status bytes without the key. Calling this twice restores the
// record.
void datafile_crypt_record(const DataFileControl& ctl, uint8_t* record) {
  if (ctl.header.has(DataFileFlags::kOwner) && ctl.header.has(DataFileFlags::kEncrypt))
    owner_scramble(ctl.owner_key, record + kRecordPrefixSize, ctl.data_length());
}

// ---- Writing ---------------------------------------------------------------------

namespace {

bool owner(const DataFileControl& ctl) { return ctl.header.has(DataFileFlags::kOwner); }

// The header's 85 bytes as they go to disk.
void header_bytes(const DataFileHeader& h, OwnerKey key, uint8_t* out) {
  h.encode(out);
  if (h.has(DataFileFlags::kOwner)) {
    // The order matters: the sum is taken over plain bytes with its own field zero, and scrambling
    // comes last. read_layout undoes these steps in reverse.
    put_u16(out + 83, 0);
    put_u16(out + 83, datafile_header_checksum(out));
    // Signature and flags stay plain because a reader must see kOwner before it knows that a key
    // is needed.
    owner_scramble(key, out + 4, kDataFileHeaderSize - 4);
  }
}

// Leaves the file position just behind the header, where datafile_write_layout goes on writing.
int write_header_to(FileHandle h, const DataFileHeader& header, OwnerKey key) {
  uint8_t buf[kDataFileHeaderSize];
  header_bytes(header, key, buf);
  if (file_seek(h, 0, 0) < 0) return -1;
  return file_write(h, buf, sizeof buf);
}

bool layout_consistent(const DataFileControl& ctl) {
  const auto& h = ctl.header;
  if (h.field_count != ctl.fields.size() || h.key_count != ctl.keys.size() ||
      h.picture_count != ctl.pictures.size() || h.array_count != ctl.arrays.size())
    return false;
  // Components are written key by key, so one that belongs to no key would be counted in the first
  // record offset yet missing from the file. The totals must match exactly.
  size_t comps = 0;
  for (const auto& k : ctl.keys) {
    if (size_t(k.first_component) + k.component_count > ctl.components.size()) return false;
    comps += k.component_count;
  }
  if (comps != ctl.components.size()) return false;
  // Picture lengths and dimension counts go to disk as 16-bit words.
  for (const auto& p : ctl.pictures)
    if (p.bytes.size() > 0xFFFF) return false;
  for (const auto& a : ctl.arrays)
    if (a.dimensions.size() > 0xFFFF) return false;
  return h.first_record_offset == datafile_first_record_offset(ctl);
}

}  // namespace

// Rewrites the header alone and does not check it against the vectors, so the counts and the first
// record offset must still describe the layout already on disk.
int datafile_write_header(DataFileControl& ctl) {
  uint8_t buf[kDataFileHeaderSize];
  header_bytes(ctl.header, ctl.owner_key, buf);
  return file_write_at(ctl.handle, 0, buf, sizeof buf);
}

// An inconsistent control block fails with kInvalidData before a byte is written. A later failure
// leaves the file partly written, and the handle stays open for the caller to close.
int datafile_write_layout(DataFileControl& ctl) {
  if (!layout_consistent(ctl)) {
    file_set_last_error(dos_error::kInvalidData);
    return -1;
  }
  // The layout follows the header: written from the start, in sequence.
  if (write_header_to(ctl.handle, ctl.header, ctl.owner_key) != 0) return -1;
  const bool scramble = owner(ctl);
  const OwnerKey key = ctl.owner_key;
  // One buffer serves fields, keys and components: the field descriptor, at 27 bytes, is the
  // longest of the three.
  uint8_t buf[kFieldDescriptorSize];
  for (const auto& f : ctl.fields) {
    f.encode(buf);
    if (scramble) owner_scramble(key, buf, kFieldDescriptorSize);
    if (file_write(ctl.handle, buf, kFieldDescriptorSize) != 0) return -1;
  }
  for (const auto& k : ctl.keys) {
    k.encode(buf);
    if (scramble) owner_scramble(key, buf, kKeyDescriptorSize);
    if (file_write(ctl.handle, buf, kKeyDescriptorSize) != 0) return -1;
    for (size_t i = 0; i < k.component_count; ++i) {
      ctl.components[k.first_component + i].encode(buf);
      if (scramble) owner_scramble(key, buf, kKeyComponentSize);
      if (file_write(ctl.handle, buf, kKeyComponentSize) != 0) return -1;
    }
  }
  for (const auto& p : ctl.pictures) {
    std::vector<uint8_t> out(2 + p.bytes.size());
    // The length word stays plain and the scrambling starts afresh at the text, just as
    // read_layout expects.
    put_u16(out.data(), uint16_t(p.bytes.size()));
    std::memcpy(out.data() + 2, p.bytes.data(), p.bytes.size());
    if (scramble) owner_scramble(key, out.data() + 2, p.bytes.size());
    if (file_write(ctl.handle, out.data(), out.size()) != 0) return -1;
  }
  // Arrays are written plain even in an owner file, and read_layout reads them that way.
  // Scrambling them on one side alone would break the format.
  for (const auto& a : ctl.arrays) {
    std::vector<uint8_t> out(a.size());
    put_u16(out.data(), a.head_word1);
    put_u16(out.data() + 2, uint16_t(a.dimensions.size()));
    put_u16(out.data() + 4, a.head_word3);
    for (size_t i = 0; i < a.dimensions.size(); ++i) {
      // The head takes 6 bytes and each dimension 4, so the second dimension has its count at 10
      // and its stride at 12.
      put_u16(out.data() + 6 + 4 * i, a.dimensions[i].count);
      put_u16(out.data() + 8 + 4 * i, a.dimensions[i].stride);
    }
    if (file_write(ctl.handle, out.data(), out.size()) != 0) return -1;
  }
  return 0;
}

// ---- Reading ----------------------------------------------------------------------

namespace {

// True when n bytes could be read whole.
bool read_exact(FileHandle h, void* buf, size_t n) { return file_read(h, buf, n) == long(n); }

// The checks that keep a damaged or hostile layout from driving any later
// read or encoding out of bounds.
bool layout_sound(const DataFileControl& ctl) {
  const auto& h = ctl.header;
  // The smallest record is the 5-byte prefix and one byte of data.
  if (h.record_length < 6) return false;
  const uint64_t data = h.record_length - 5u;
  for (const auto& f : ctl.fields) {
    if (f.array_number > ctl.arrays.size() || f.picture_number > ctl.pictures.size()) return false;
    // Finds the end of the last array element. Offset 10, length 2 and one dimension of count 3
    // and stride 2 end at 12 + 2 * 2 = 16. The 64-bit sum cannot wrap here, as count and stride
    // have 16 bits each.
    uint64_t end = uint64_t(f.offset) + f.length;
    if (f.array_number) {
      for (const auto& d : ctl.arrays[f.array_number - 1].dimensions)
        if (d.count > 0) end += uint64_t(d.count - 1) * d.stride;
    }
    if (end > data) return false;
  }
  for (const auto& k : ctl.keys) {
    if (k.key_length > kMaxKeyLength) return false;
    unsigned sum = 0;
    for (size_t i = 0; i < k.component_count; ++i) {
      const KeyComponent& c = ctl.components[k.first_component + i];
      if (c.field_number == 0 || c.field_number > ctl.fields.size()) return false;
      if (uint64_t(c.offset) + c.length > data) return false;
      sum += c.length;
    }
    if (sum != k.key_length) return false;
  }
  // The offset is worked out again from what was read, so the header cannot point the records into
  // the layout or beyond it.
  return h.first_record_offset == datafile_first_record_offset(ctl);
}

// Reads in sequence from the current position without seeking, so the handle must stand at byte 0.
// On success it stands at the first record.
OpenStatus read_layout(DataFileControl& ctl) {
  ctl.clear_layout();
  uint8_t hb[kDataFileHeaderSize];
  if (!read_exact(ctl.handle, hb, sizeof hb)) return OpenStatus::kBadLayout;
  uint16_t sig = get_u16(hb);
  if (sig == kOldDataFileSignature) return OpenStatus::kOldFormat;
  if (sig != kDataFileSignature) return OpenStatus::kBadLayout;
  const bool scramble = (get_u16(hb + 2) & DataFileFlags::kOwner) != 0;
  if (scramble) {
    if (ctl.owner_id.empty()) return OpenStatus::kOwnerIdMissing;
    ctl.owner_key = owner_key_derive(ctl.owner_id);
    owner_scramble(ctl.owner_key, hb + 4, kDataFileHeaderSize - 4);
    // The stored sum is taken out, its field zeroed for the check and then put back, so that
    // decode sees the header as written. A wrong owner id normally shows up here as a mismatch.
    uint16_t stored = get_u16(hb + 83);
    put_u16(hb + 83, 0);
    if (datafile_header_checksum(hb) != stored) return OpenStatus::kOwnerIdWrong;
    put_u16(hb + 83, stored);
  }
  ctl.header = DataFileHeader::decode(hb);
  // Tested after decoding because datafile_unlock writes this header back and needs all of it, and
  // the owner key as well.
  if (ctl.header.has(DataFileFlags::kLocked)) return OpenStatus::kLocked;

  const OwnerKey key = ctl.owner_key;
  const auto& h = ctl.header;
  uint8_t buf[kFieldDescriptorSize];
  ctl.fields.reserve(h.field_count);
  for (size_t i = 0; i < h.field_count; ++i) {
    if (!read_exact(ctl.handle, buf, kFieldDescriptorSize)) return OpenStatus::kBadLayout;
    if (scramble) owner_scramble(key, buf, kFieldDescriptorSize);
    ctl.fields.push_back(FieldDescriptor::decode(buf));
  }
  ctl.keys.reserve(h.key_count);
  for (size_t i = 0; i < h.key_count; ++i) {
    if (!read_exact(ctl.handle, buf, kKeyDescriptorSize)) return OpenStatus::kBadLayout;
    if (scramble) owner_scramble(key, buf, kKeyDescriptorSize);
    KeyDescriptor k = KeyDescriptor::decode(buf);
    // With at most 255 keys of 255 components, the index stays at or below 65025 and fits 16 bits.
    k.first_component = uint16_t(ctl.components.size());
    for (size_t j = 0; j < k.component_count; ++j) {
      if (!read_exact(ctl.handle, buf, kKeyComponentSize)) return OpenStatus::kBadLayout;
      if (scramble) owner_scramble(key, buf, kKeyComponentSize);
      ctl.components.push_back(KeyComponent::decode(buf));
    }
    ctl.keys.push_back(k);
  }
  ctl.pictures.reserve(h.picture_count);
  for (size_t i = 0; i < h.picture_count; ++i) {
    if (!read_exact(ctl.handle, buf, 2)) return OpenStatus::kBadLayout;
    uint16_t len = get_u16(buf);
    // A picture text holds at least its NUL and at most 256 bytes.
    if (len == 0 || len > kMaxPictureLength) return OpenStatus::kBadLayout;
    PictureDescriptor p;
    p.bytes.resize(len);
    if (!read_exact(ctl.handle, p.bytes.data(), len)) return OpenStatus::kBadLayout;
    if (scramble) owner_scramble(key, p.bytes.data(), len);
    ctl.pictures.push_back(std::move(p));
  }
  ctl.arrays.reserve(h.array_count);
  for (size_t i = 0; i < h.array_count; ++i) {
    if (!read_exact(ctl.handle, buf, kArrayHeadSize)) return OpenStatus::kBadLayout;
    ArrayDescriptor a;
    a.head_word1 = get_u16(buf);
    uint16_t dims = get_u16(buf + 2);
    a.head_word3 = get_u16(buf + 4);
    if (dims < 1 || dims > kMaxArrayDimensions) return OpenStatus::kBadLayout;
    for (size_t d = 0; d < dims; ++d) {
      if (!read_exact(ctl.handle, buf, kArrayDimensionSize)) return OpenStatus::kBadLayout;
      a.dimensions.push_back(ArrayDimension{get_u16(buf), get_u16(buf + 2)});
    }
    ctl.arrays.push_back(std::move(a));
  }
  if (!layout_sound(ctl)) return OpenStatus::kBadLayout;
  return OpenStatus::kOpened;
}

// The name the system builds (the last component): a DOS name of 1 to 8
// characters, optionally a point and up to 3 more, trailing blanks allowed.
bool name_part_valid(std::string_view path) {
  while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
  size_t cut = path.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  // A drive is cut off here when no separator did it already: "C:DATA.DAT" leaves "DATA.DAT".
  if (cut == std::string_view::npos && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  if (name.empty() || name == "." || name == "..") return false;
  auto ok = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("@`!#$%&'()-_{}", c) != nullptr;
  };
  // Splits at the first point. A second one lands in the extension and is refused there, since
  // ok() does not accept a point.
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  for (char c : base)
    if (c == 0 || !ok(c)) return false;
  for (char c : ext)
    if (c == 0 || !ok(c)) return false;
  return true;
}

}  // namespace

// Expects an open handle at the start of the file. On any status but kOpened the handle is closed
// and set to kNoFile, so the caller must not close it again.
OpenStatus datafile_read_layout(DataFileControl& ctl) {
  OpenStatus s;
  try {
    s = read_layout(ctl);
  } catch (const std::bad_alloc&) {
    s = OpenStatus::kNoMemory;
  }
  if (s != OpenStatus::kOpened) {
    uint16_t err = file_last_error();
    file_close(ctl.handle);
    file_set_last_error(err);  // the failing read's code, not the close's
    ctl.handle = kNoFile;
    if (s != OpenStatus::kLocked) ctl.clear_layout();
  }
  ctl.status = s;
  return s;
}

// Meant to follow a read that returned kLocked, whose header and owner key are still in ctl. It
// opens and closes a handle of its own, so kOpened here means the lock bit is clear, not that the
// file is open.
OpenStatus datafile_unlock(DataFileControl& ctl) {
  ctl.status = OpenStatus::kOpened;
  if (!ctl.header.has(DataFileFlags::kLocked)) return ctl.status;
  if (!name_part_valid(ctl.path)) return ctl.status = OpenStatus::kInvalidName;
  FileHandle h = file_open(ctl.path, kOpenReadWrite);
  if (h < 0) return ctl.status = OpenStatus::kOpenFailed;
  // Works on a copy: ctl.header changes only after both the write and the close have succeeded.
  DataFileHeader unlocked = ctl.header;
  unlocked.flags &= uint16_t(~DataFileFlags::kLocked);
  int w = write_header_to(h, unlocked, ctl.owner_key);
  uint16_t err = file_last_error();
  int c = file_close(h);
  if (w != 0 || c != 0) {
    // The header on disk may still say locked: report it rather than success.
    if (w != 0) file_set_last_error(err);
    return ctl.status = OpenStatus::kOpenFailed;
  }
  ctl.header = unlocked;
  return ctl.status;
}

// A negative date or time is stored as 0, because the header fields are unsigned.
void datafile_stamp_created(DataFileControl& ctl) {
  StandardDate d = date_today();
  StandardTime t = time_now();
  ctl.header.created_date = d < 0 ? 0 : uint32_t(d);
  ctl.header.created_time = t < 0 ? 0 : uint32_t(t);
}

}  // namespace zano
