// Typed access to the fields of one record by their labels, through the
// file's declaration: rec.get_money("SER:HLD_CHG"), rec.set_string
// ("MAS:PT_LNAME", "SMITH"). Every program reads and writes records this way.
//
// The bytes are the record data after the 5-byte prefix (for a data file's
// record buffer: DataFile::data()) or a memory file's settings group.
//  - Strings are CP437 bytes, blank padded to the field's length and cut to it
//    on set; get_string drops the trailing blanks, get_raw keeps them. A GROUP
//    reads and writes like a string over its bytes.
//  - LONG, SHORT and BYTE read as integers; a set that does not fit the type
//    (300 into a BYTE) is refused with false and leaves the field.
//  - DECIMAL is exact: money as integer cents through the packed encodings
//    (never through floating point); a set that needs more digits than the
//    field has is refused with false and leaves the field. A damaged field
//    (a digit nibble above 9) reads as 0 from get_money; money() tells why.
//  - Labels are checked while the program builds (labels.h): a label no file
//    declares, or one of another type than the accessor's (get_money of a
//    STRING), does not build. A label of another file than the view's is a
//    programming error found at run time: it ends the process naming it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/declarations.h"
#include "datafile/packed_decimal.h"

namespace zano {

class RecordView {
 public:
  // `data` holds at least decl.record_size bytes unless `length` says fewer;
  // fields past `length` are a programming error like an unknown label.
  RecordView(const FileDecl& decl, uint8_t* data, size_t length);
  RecordView(const FileDecl& decl, uint8_t* data) : RecordView(decl, data, decl.record_size) {}

  const FileDecl& decl() const { return *decl_; }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t length() const { return length_; }

  std::string get_string(TextLabel label) const;
  std::string get_raw(TextLabel label) const;
  void set_string(TextLabel label, std::string_view cp437);

  int32_t get_long(IntegerLabel label) const;
  bool set_long(IntegerLabel label, int32_t value);

  // DECIMAL in units of 10^-scale (scale 2: cents; 0 whole numbers), rounded
  // half away from zero where the field has more decimals than asked for.
  int64_t get_scaled(DecimalLabel label, uint8_t scale) const;
  bool set_scaled(DecimalLabel label, int64_t value, uint8_t scale);
  int64_t get_money(DecimalLabel label) const { return get_scaled(label, 2); }
  bool set_money(DecimalLabel label, int64_t cents) { return set_scaled(label, cents, 2); }
  DecimalStatus money(DecimalLabel label, int64_t* cents) const;

  // Blank values: STRING, PICTURE and GROUP all blanks, numbers zero; a
  // GROUP is blanked before the fields inside it, so a group of BYTEs holds
  // zeros.
  void blank(FieldLabel label);
  void blank_all();

  // The field of a label; ends the process when the label is another file's.
  const FieldDecl& field(FieldLabel label) const;

 private:
  const FileDecl* decl_;
  uint8_t* data_;
  size_t length_;
};

// A record of its own: the bytes of one record (or settings group) with its
// declaration; starts blank.
class Record : public RecordView {
 public:
  explicit Record(const FileDecl& decl);
  Record(const Record& other);
  Record& operator=(const Record& other);

  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Copies `n` bytes (at most the record's size) from `src` over the start.
  void assign(const uint8_t* src, size_t n);
  bool operator==(const Record& o) const { return &decl() == &o.decl() && bytes_ == o.bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The named record types of the system: a Record of the file's declaration.
#define ZANO_RECORD_TYPE(Name, decl_var) \
  class Name : public Record {           \
   public:                               \
    Name() : Record(decl_var) {}         \
  }
ZANO_RECORD_TYPE(MasterRecord, kMasterFile);
ZANO_RECORD_TYPE(ServiceRecord, kServiceFile);
ZANO_RECORD_TYPE(CodeFileRecord, kCodeFile);
ZANO_RECORD_TYPE(DxCodeRecord, kDxCodeFile);
ZANO_RECORD_TYPE(ClaimTypeRecord, kClaimTypeFile);
ZANO_RECORD_TYPE(CityRecord, kCityFile);
ZANO_RECORD_TYPE(ZipCodeRecord, kZipCodeFile);
ZANO_RECORD_TYPE(DoctorRecord, kDoctorFile);
ZANO_RECORD_TYPE(HcfaTypeRecord, kHcfaTypeFile);
ZANO_RECORD_TYPE(ProviderRecord, kProviderFile);
ZANO_RECORD_TYPE(DxCategoryRecord, kDxCategoryFile);
ZANO_RECORD_TYPE(CptCategoryRecord, kCptCategoryFile);
ZANO_RECORD_TYPE(PrinterCodeRecord, kPrinterCodeFile);
ZANO_RECORD_TYPE(InactiveRecord, kInactiveFile);
ZANO_RECORD_TYPE(SpecialRecord, kSpecialFile);
ZANO_RECORD_TYPE(UserConfigRecord, kUserConfigFile);
ZANO_RECORD_TYPE(SelectedPrinterRecord, kSelectedPrinterFile);
ZANO_RECORD_TYPE(PrinterMenuNamesRecord, kPrinterMenuNamesFile);
ZANO_RECORD_TYPE(LaserFlagRecord, kLaserFlagFile);
#undef ZANO_RECORD_TYPE

}  // namespace zano
