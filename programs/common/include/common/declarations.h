// The file declarations of the programs: every data file's fields and keys
// and every memory file's settings group, as constant tables. They are the
// one source from which a new file's header and descriptors are built
// (declaration_layout), from which the record accessors of record.h find a
// field by its label, and from which the frame creates a missing file.
//
// A declaration lists its fields in field-number order (a GROUP before the
// fields inside it) with their offsets in the record data (after the 5-byte
// record prefix), and its keys in key-number order with their components
// named by field label. A DECIMAL declares its digits before and after the
// point; its length is the packed size, (digits + decimals) / 2 + 1.
//
// Every data file of the system carries the header flags CREATE and RECLAIM
// (0x00A0), with a memo 0x00A8; record label "RECORD"; the file's three
// letters as file prefix and record prefix; a memo's label is its name
// without the prefix ("REMARKS" for INA:REMARKS).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/datafile_open.h"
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

  uint16_t end() const { return uint16_t(offset + length); }
};

inline constexpr size_t kMaxKeyComponents = 6;

struct KeyDecl {
  std::string_view label;  // "MAS:ID_KEY"
  uint8_t flags;           // KeyFlags: 0x30, 0x20 unique, 0x21 index
  std::array<std::string_view, kMaxKeyComponents> components;  // field labels; unused ones empty

  size_t component_count() const;
  bool is_index() const { return (flags & KeyFlags::kKindMask) == KeyFlags::kIndex; }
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
  const FieldDecl* field(std::string_view label) const;
  // Its number from 1, or 0 when there is none.
  size_t field_number(std::string_view label) const;
  // The name without its extension ("MASTER").
  std::string_view base_name() const;
  // The DOS name of key file `key_number` (from 1): "MASTER.K01"; "" for an
  // index, which has no key file.
  std::string key_file_name(size_t key_number) const;
  // The memo file's DOS name ("INACTIVE.MEM"), "" without a memo.
  std::string memo_file_name() const;
  bool has_memo() const { return memo_length > 0; }
};

// ---- The data files ---------------------------------------------------------
// Patients and encounters.
extern const FileDecl kMasterFile;    // MASTER.DAT, MasterRecord
extern const FileDecl kServiceFile;   // SERVICE.DAT, ServiceRecord
// Code tables and the printer table.
extern const FileDecl kCodeFile;      // CODEFILE.DAT, CodeFileRecord
extern const FileDecl kDxCodeFile;    // DXCODE.DAT, DxCodeRecord
extern const FileDecl kClaimTypeFile; // CLMTYPE.DAT, ClaimTypeRecord
extern const FileDecl kCityFile;      // CITY.DAT, CityRecord
extern const FileDecl kZipCodeFile;   // ZIPCODE.DAT, ZipCodeRecord
extern const FileDecl kDoctorFile;    // DOCTOR.DAT, DoctorRecord
extern const FileDecl kHcfaTypeFile;  // HTYPE.DAT, HcfaTypeRecord
extern const FileDecl kProviderFile;  // PROVIDER.DAT, ProviderRecord
extern const FileDecl kDxCategoryFile;   // DXCAT.DAT, DxCategoryRecord
extern const FileDecl kCptCategoryFile;  // CPTCAT.DAT, CptCategoryRecord
extern const FileDecl kPrinterCodeFile;  // PRTCODE.DAT, PrinterCodeRecord
// The inactive and special lists, each with a 200-character memo.
extern const FileDecl kInactiveFile;  // INACTIVE.DAT, InactiveRecord
extern const FileDecl kSpecialFile;   // SPECIAL.DAT, SpecialRecord

// ---- The memory files --------------------------------------------------------
extern const FileDecl kUserConfigFile;       // MEMFILE.DTA, UserConfigRecord, 310 bytes
extern const FileDecl kSelectedPrinterFile;  // MEMFILE2.DTA, SelectedPrinterRecord, 13 bytes
extern const FileDecl kPrinterMenuNamesFile; // MEMFILE3.DTA, PrinterMenuNamesRecord, 45 bytes
extern const FileDecl kLaserFlagFile;        // MEMFILE4.DTA, LaserFlagRecord, 3 bytes
// ZANOSUR declares and reads only the first 250 bytes of UserConfigRecord.
inline constexpr size_t kUserConfigShortLength = 250;

// Every declared data file; a folder that declares more files (the finance
// files) adds its own through register_file_declaration.
std::vector<const FileDecl*> data_file_declarations();
void register_file_declaration(const FileDecl& decl);
// The data file declared under a name ("MASTER" or "MASTER.DAT", any case),
// or nullptr.
const FileDecl* find_file_declaration(std::string_view name);

// ---- Building a file from its declaration ------------------------------------
// The engine's form of a declaration (field and key names without the prefix,
// key components by field number), for datafile_layout_from_declaration.
FileDeclaration engine_declaration(const FileDecl& decl);
// A control block for a new file, built by datafile_layout_from_declaration:
// header (signature, flags, counts, record length = record size + 5,
// first-record offset, labels, prefixes, memo length, creation time and date
// of now) and the field, key, component and picture descriptors. The path is
// `path` (the DOS name when empty). A declaration the engine refuses is a
// programming error and ends the process.
DataFileControl declaration_layout(const FileDecl& decl, std::string_view path = {});

// What is wrong with a declaration: a field outside the record, a GROUP that
// does not cover the fields after it, a DECIMAL whose length is not its
// packed size, a key component that names no field, a key length above the
// maximum, a duplicate label. Empty when sound.
std::vector<std::string> declaration_problems(const FileDecl& decl);

}  // namespace zano
