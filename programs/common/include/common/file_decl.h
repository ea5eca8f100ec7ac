// The shape of a file declaration: a data file's (or memory file's) fields
// and keys as constant tables (file_tables.h holds the system's files). The
// lookups are constexpr so that labels are found while the program builds
// (labels.h).
//
// A declaration lists its fields in field-number order (a GROUP before the
// fields inside it) with their offsets in the record data (after the 5-byte
// record prefix), and its keys in key-number order with their components
// named by field label. A DECIMAL declares its digits before and after the
// point; its length is the packed size, (digits + decimals) / 2 + 1.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "datafile/field_types.h"

namespace zano {

struct FieldDecl {
  std::string_view label;  // "MAS:PT_LNAME"; in a settings group the bare name ("USER_NAME")
  FieldType type;
  uint16_t offset;  // in the record data
  uint16_t length;  // bytes
  uint8_t digits = 0;    // DECIMAL: before the point
  uint8_t decimals = 0;  // DECIMAL: after the point
  std::string_view picture = {};  // PICTURE fields: their picture text ("@P###-##-####P")

  constexpr uint16_t end() const { return uint16_t(offset + length); }
};

inline constexpr size_t kMaxKeyComponents = 6;

struct KeyDecl {
  std::string_view label;  // "MAS:ID_KEY"
  uint8_t flags;           // KeyFlags: 0x30, 0x20 unique, 0x21 index
  std::array<std::string_view, kMaxKeyComponents> components;  // field labels; unused ones empty

  constexpr size_t component_count() const {
    size_t n = 0;
    while (n < components.size() && !components[n].empty()) ++n;
    return n;
  }
  constexpr bool is_index() const { return (flags & KeyFlags::kKindMask) == KeyFlags::kIndex; }
};

// One file: a data file (".DAT") or a memory file (".DTA", no keys, no header).
struct FileDecl {
  std::string_view name;          // DOS name as the program declares it: "MASTER.DAT"
  std::string_view prefix;        // "MAS": file prefix and record prefix; "" for a memory file
  std::string_view record_label;  // "RECORD"
  std::string_view memo_label;    // "" without a memo
  uint16_t memo_length;           // bytes of memo text per record; 0 without a memo
  uint16_t flags;                 // DataFileFlags of the header; 0 for a memory file
  uint16_t record_size;           // data bytes per record (the prefix not counted)
  std::span<const FieldDecl> fields;
  std::span<const KeyDecl> keys;

  // The field with this label (exact, upper case), or nullptr.
  constexpr const FieldDecl* field(std::string_view label) const {
    size_t n = field_number(label);
    return n == 0 ? nullptr : &fields[n - 1];
  }
  // Its number from 1, or 0 when there is none.
  constexpr size_t field_number(std::string_view label) const {
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].label == label) return i + 1;
    return 0;
  }
  // The key number (from 1) of a key label, or 0 when there is none.
  constexpr int key_number(std::string_view label) const {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i].label == label) return int(i) + 1;
    return 0;
  }
  // The name without its extension ("MASTER").
  constexpr std::string_view base_name() const {
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
  }
  // Whether a label names this file by its prefix ("MAS:..."); a memory
  // file's bare labels have none.
  constexpr bool owns_prefix_of(std::string_view label) const {
    return !prefix.empty() && label.size() > prefix.size() && label.substr(0, prefix.size()) == prefix &&
           label[prefix.size()] == ':';
  }
  // The DOS name of key file `key_number` (from 1): "MASTER.K01"; "" for an
  // index, which has no key file.
  std::string key_file_name(size_t key_number) const;
  // The memo file's DOS name ("INACTIVE.MEM"), "" without a memo.
  std::string memo_file_name() const;
  constexpr bool has_memo() const { return memo_length > 0; }
};

}  // namespace zano
