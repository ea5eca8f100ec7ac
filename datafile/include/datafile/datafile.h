// The data-file format: the 85-byte header, the field, key, picture and array
// descriptors behind it, the record prefix, the owner scrambling and the
// in-memory control block of an open data file. Everything on disk is
// little-endian; every structure here is the plain (unscrambled) form, and
// encode/decode convert it to and from its exact bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/fileio.h"

namespace zano {

inline constexpr uint16_t kDataFileSignature = 0x3343;
inline constexpr uint16_t kOldDataFileSignature = 0x3243;  // older format, refused

inline constexpr size_t kDataFileHeaderSize = 85;
inline constexpr size_t kFieldDescriptorSize = 27;
inline constexpr size_t kKeyDescriptorSize = 19;
inline constexpr size_t kKeyComponentSize = 6;
inline constexpr size_t kArrayHeadSize = 6;
inline constexpr size_t kArrayDimensionSize = 4;
inline constexpr size_t kRecordPrefixSize = 5;
inline constexpr size_t kMaxPictureLength = 256;  // picture text with its NUL
inline constexpr size_t kMaxKeyLength = 245;
inline constexpr size_t kMaxArrayDimensions = 16;
inline constexpr size_t kKeyPageSize = 512;
inline constexpr size_t kMaxOwnerIdLength = 255;

// The starting value of every OwnerKey. A named constant of the engine, the
// same for every file; owner_key_derive takes another one for callers that
// carry it as a setting.
inline constexpr uint16_t kOwnerKeyBase = 0x5A17;

// The status of opening a data file (reading its layout is one step of that).
enum class OpenStatus : uint8_t {
  kOpened = 0,
  kNoMemory = 1,             // a descriptor list, page buffer, memo buffer or key control block
  kOpenFailed = 2,           // the data file cannot be opened (missing, or refused)
  kKeyOpenFailed = 3,        // a key file cannot be opened
  kBadLayout = 4,            // header or descriptor short, bad signature, or a layout that does not add up
  kKeyHeaderUnreadable = 5,  // a key file's header or root page cannot be read
  kInvalidName = 6,          // the path is not a valid file name
  kOldFormat = 11,           // signature 0x3243
  kLocked = 12,              // the file is marked locked
  kOwnerIdMissing = 13,      // OWNER file and no owner ID given
  kOwnerIdWrong = 14,        // header checksum mismatch
  kMemoOpenFailed = 15,      // the memo file cannot be opened
  kMemoInvalid = 16,         // memo header unreadable or signature not 0x334D
  kRollbackPending = 17,     // a .LOG file beside the data file
  kOpenRefused = 18,         // the data file exists but cannot be opened (never created over)
  kRecordsDamaged = 19,      // the header's records disagree with the file's length or live bounds
};

// Bits of the header's flags word.
struct DataFileFlags {
  static constexpr uint16_t kLocked = 0x01;
  static constexpr uint16_t kOwner = 0x02;    // header and descriptors scrambled, checksum kept
  static constexpr uint16_t kEncrypt = 0x04;  // record and memo data scrambled too (with kOwner)
  static constexpr uint16_t kMemo = 0x08;
  static constexpr uint16_t kCompressed = 0x10;
  static constexpr uint16_t kReclaim = 0x20;
  static constexpr uint16_t kProtect = 0x40;
  static constexpr uint16_t kCreate = 0x80;
  // What the system's own files carry.
  static constexpr uint16_t kSystemFile = kCreate | kReclaim;
  static constexpr uint16_t kSystemMemoFile = kCreate | kReclaim | kMemo;
};

// Bits of a key descriptor's flags byte.
struct KeyFlags {
  static constexpr uint8_t kKindMask = 0x0F;
  static constexpr uint8_t kKey = 0x00;    // has a key file
  static constexpr uint8_t kIndex = 0x01;  // takes a key number, has no key file
  static constexpr uint8_t kDup = 0x10;
  static constexpr uint8_t kNoCase = 0x20;
  static constexpr uint8_t kNullsKept = 0x40;  // clear for OPT keys
};

// The status byte of a record prefix. Readers test kDeleted only; the tools
// leave a mark of their own in the low four bits.
struct RecordStatus {
  static constexpr uint8_t kDeleted = 0x10;
  static constexpr uint8_t kMarkMask = 0x0F;
  static constexpr uint8_t kConverted = 0x01;
  static constexpr uint8_t kCombined = 0x02;
  static bool deleted(uint8_t status) { return (status & kDeleted) != 0; }
};

using OwnerKey = uint16_t;

// Blank-padded fixed text of the header and descriptors.
template <size_t N>
using FixedText = std::array<char, N>;
template <size_t N>
FixedText<N> fixed_text(std::string_view s) {
  FixedText<N> t;
  t.fill(' ');
  for (size_t i = 0; i < N && i < s.size(); ++i) t[i] = s[i];
  return t;
}
// The text without its trailing blanks.
template <size_t N>
std::string fixed_text_str(const FixedText<N>& t) {
  size_t n = N;
  while (n > 0 && t[n - 1] == ' ') --n;
  return std::string(t.data(), n);
}

// The 85 bytes at offset 0 of a data file.
struct DataFileHeader {
  uint16_t signature = kDataFileSignature;
  uint16_t flags = 0;
  uint8_t key_count = 0;
  uint32_t record_count = 0;   // deleted records included
  uint32_t deleted_count = 0;
  uint16_t field_count = 0;
  uint16_t picture_count = 0;
  uint16_t array_count = 0;
  uint16_t record_length = 0;  // the 5-byte prefix included
  uint32_t first_record_offset = 0;
  uint32_t last_live_record = 0;   // 0 when none
  uint32_t first_live_record = 0;  // 0 when none
  uint32_t deleted_head = 0;       // newest deleted record; 0: chain empty
  FixedText<12> record_label = fixed_text<12>("");
  FixedText<12> memo_label = fixed_text<12>("");
  FixedText<3> file_prefix = fixed_text<3>("");
  FixedText<3> record_prefix = fixed_text<3>("");
  uint16_t memo_length = 0;
  std::array<uint8_t, 6> reserved{};  // zero in new files; carried as read
  uint32_t created_time = 0;          // StandardTime
  uint32_t created_date = 0;          // StandardDate
  uint16_t checksum = 0;

  void encode(uint8_t* out) const;  // 85 bytes
  static DataFileHeader decode(const uint8_t* in);
  bool has(uint16_t flag) const { return (flags & flag) != 0; }
};

// One field: 27 bytes.
struct FieldDescriptor {
  uint8_t type = 0;  // low 4 bits: the field type; the rest carried as read
  FixedText<16> label = fixed_text<16>("");  // "MAS:PT_LNAME"
  uint16_t offset = 0;                        // in the record data, after the prefix
  uint16_t length = 0;                        // of one element
  uint8_t digits = 0;                         // DECIMAL: before the point
  uint8_t decimals = 0;                       // DECIMAL: after the point
  uint16_t array_number = 0;                  // 0, or from 1
  uint16_t picture_number = 0;                // 0, or from 1

  uint8_t field_type() const { return type & 0x0F; }
  void encode(uint8_t* out) const;
  static FieldDescriptor decode(const uint8_t* in);
};

// One key component: 6 bytes.
struct KeyComponent {
  uint8_t type = 0;           // copy of the field's type byte
  uint16_t field_number = 0;  // from 1
  uint16_t offset = 0;        // the field's offset
  uint8_t length = 0;         // the field's length

  void encode(uint8_t* out) const;
  static KeyComponent decode(const uint8_t* in);
};

// One key or index: 19 bytes on disk, followed there by its components. In
// memory the components of all keys lie in DataFileControl::components, in
// file order; first_component is the index of this key's first one there.
struct KeyDescriptor {
  uint8_t component_count = 0;
  FixedText<16> label = fixed_text<16>("");  // "MAS:ID_KEY"
  uint8_t flags = 0;                          // KeyFlags
  uint8_t key_length = 0;                     // sum of the component lengths
  uint16_t first_component = 0;               // in memory only (from 0)

  bool is_index() const { return (flags & KeyFlags::kKindMask) == KeyFlags::kIndex; }
  void encode(uint8_t* out) const;
  static KeyDescriptor decode(const uint8_t* in);
};

// A picture: a u16 length, then that many bytes of text with its NUL.
struct PictureDescriptor {
  std::vector<uint8_t> bytes;  // the text and its terminating NUL

  static PictureDescriptor from_text(std::string_view text);
  // The text up to its NUL.
  std::string text() const;
};

struct ArrayDimension {
  uint16_t count = 0;   // elements
  uint16_t stride = 0;  // bytes between elements
};

// An array: a 6-byte head of three u16 words (the second the dimension
// count), then 4 bytes per dimension. The first and third head words are
// carried unchanged.
struct ArrayDescriptor {
  uint16_t head_word1 = 0;
  uint16_t head_word3 = 0;
  std::vector<ArrayDimension> dimensions;  // the last varies fastest

  size_t size() const { return kArrayHeadSize + kArrayDimensionSize * dimensions.size(); }
};

// The 5 bytes before every record.
struct RecordPrefix {
  uint8_t status = 0;  // RecordStatus
  uint32_t link = 0;   // live: first memo block; deleted: next older deleted record

  void encode(uint8_t* out) const;
  static RecordPrefix decode(const uint8_t* in);
};

// The 6-byte head of a memo file, kept in the control block of an open file.
struct MemoFileHeader {
  uint16_t signature = 0x334D;
  uint32_t first_free = 0;
};

// The block of one key file of an open data file; defined with the key files.
struct KeyFileControl;

// The in-memory block of a data file, passed to every data-file operation.
// Closed: handles kNoFile, lists empty. The header and every descriptor are
// held plain; scrambling happens only on the way to and from the disk.
struct DataFileControl {
  std::string path;      // the data file's path
  std::string owner_id;  // for OWNER files, at most kMaxOwnerIdLength characters
  OwnerKey owner_key = 0;
  DataFileHeader header;
  std::vector<FieldDescriptor> fields;
  std::vector<KeyDescriptor> keys;
  std::vector<KeyComponent> components;  // of all keys, in file order
  std::vector<PictureDescriptor> pictures;
  std::vector<ArrayDescriptor> arrays;
  FileHandle handle = kNoFile;
  int open_mode = kOpenReadWrite;  // the mode the data, memo and key files are opened with
  OpenStatus status = OpenStatus::kOpened;
  std::array<uint16_t, 2> position{};  // current position; 0 after opening
  std::vector<uint8_t> key_page;       // kKeyPageSize bytes while open

  // Key files: one control block per key, in key order.
  std::vector<std::shared_ptr<KeyFileControl>> key_files;

  // Memo file.
  FileHandle memo_handle = kNoFile;
  MemoFileHeader memo_header;
  std::vector<uint8_t> memo_buffer;  // memo length bytes: the current record's memo
  uint16_t memo_crc = 0;             // CRC-16 of memo_buffer when last read or written

  // Empties the descriptor lists (the header stays).
  void clear_layout();
  // The components of key k (from 0).
  const KeyComponent* key_components(size_t k) const { return components.data() + keys[k].first_component; }
  // Bytes of record data (after the prefix); 0 when the record length is below 5.
  size_t data_length() const { return header.record_length > 5 ? header.record_length - 5u : 0; }
};

// 85 + 27 × fields + 19 × keys + 6 × components + Σ (2 + picture length)
// + Σ (6 + 4 × dimensions), from the control block's lists.
uint64_t datafile_first_record_offset(const DataFileControl& ctl);
// Sets the header's counts and first-record offset from the lists and the
// keys' component counts and first components from their order.
void datafile_set_counts(DataFileControl& ctl);

// 16-bit sum of the 85 header bytes as unsigned values.
uint16_t datafile_header_checksum(const uint8_t* header85);

// The OwnerKey of an owner ID: the base plus each pair of characters as a
// little-endian word, modulo 65,536; an odd last character is not added.
OwnerKey owner_key_derive(std::string_view owner_id, uint16_t base = kOwnerKeyBase);
// XORs every whole little-endian word with the key; a final odd byte stays.
// Its own inverse.
void owner_scramble(OwnerKey key, uint8_t* buf, size_t length);
// Scrambles (or unscrambles) the data part of one record (prefix first,
// record length bytes) when the file has ENCRYPT; otherwise does nothing.
void datafile_crypt_record(const DataFileControl& ctl, uint8_t* record);

// Writes the 85-byte header at offset 0: for OWNER files with a fresh
// checksum and scrambled with ctl.owner_key. The in-memory header is left as
// it is; one positional write (the file position is left undefined). 0, or -1
// when the write fails (the error in the last-error cell).
int datafile_write_header(DataFileControl& ctl);
// Writes the header, then every field, key with its components, picture and
// array descriptor. 0, or -1 at the first failed write. A control block whose
// header counts or first-record offset do not match its lists is refused
// with -1 and code 13 before anything is written.
int datafile_write_layout(DataFileControl& ctl);
// Reads and checks the header and loads every descriptor list from
// ctl.handle, which is open and positioned at 0; ctl.owner_id is the owner ID
// given (derives ctl.owner_key). On success the handle stays open at the
// first-record offset; on failure it is closed. The status is stored in
// ctl.status and returned: 1, 4, 11, 12, 13, 14 (see OpenStatus).
OpenStatus datafile_read_layout(DataFileControl& ctl);
// Clears the locked bit in the file's header (the file is opened by
// ctl.path, the header written, the file closed): 0; 6 when the name is not
// valid; 2 when the file cannot be opened or its header not written.
OpenStatus datafile_unlock(DataFileControl& ctl);
// Stamps the header with the current StandardTime and today's StandardDate
// (0 when the clock reads a date outside the StandardDate range).
void datafile_stamp_created(DataFileControl& ctl);

}  // namespace zano
