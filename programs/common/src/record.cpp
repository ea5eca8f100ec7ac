/*
 * Gives typed access by label to the raw bytes of a data file record. RecordView works on bytes it
 * does not own, so these and the declaration must outlive it; Record adds its own storage and
 * keeps the view pointing at it. Every labelled access goes through field(), which checks the
 * label before a byte is touched.
 */
#include "common/record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "datafile/bytes.h"

namespace zano {
namespace {

// A wrong label is a programming error, not a data error, so the program ends here instead of
// returning a code.
[[noreturn]] void misuse(const FileDecl& decl, std::string_view label, const char* what) {
  std::fprintf(stderr, "record access: %.*s: %.*s: %s\n", int(decl.name.size()), decl.name.data(),
               int(label.size()), label.data(), what);
  std::abort();
}

}  // namespace

RecordView::RecordView(const FileDecl& decl, uint8_t* data, size_t length)
    : decl_(&decl), data_(data), length_(length) {}

// Refuses a label of another file and a field that reaches past length_. With 100 bytes at hand, a
// field at offset 98 of length 4 ends at 102 and aborts.
const FieldDecl& RecordView::field(FieldLabel label) const {
  if (!label.belongs_to(*decl_)) misuse(*decl_, label.text(), "label of another file");
  const FieldDecl& f = label.field();
  if (f.end() > length_) misuse(*decl_, label.text(), "field beyond the bytes at hand");
  return f;
}

std::string RecordView::get_raw(TextLabel label) const {
  const FieldDecl& f = field(label);
  return std::string(reinterpret_cast<const char*>(data_ + f.offset), f.length);
}

std::string RecordView::get_string(TextLabel label) const {
  std::string s = get_raw(label);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Pads with blanks and cuts without notice: in a field of 4 bytes "AB" is stored as "AB  " and
// "ABCDE" as "ABCD".
void RecordView::set_string(TextLabel label, std::string_view cp437) {
  const FieldDecl& f = field(label);
  size_t n = std::min<size_t>(cp437.size(), f.length);
  std::memcpy(data_ + f.offset, cp437.data(), n);
  std::memset(data_ + f.offset + n, ' ', f.length - n);
}

// A BYTE is read without sign and a SHORT with it, so the bits FFFE in a SHORT give -2.
int32_t RecordView::get_long(IntegerLabel label) const {
  const FieldDecl& f = field(label);
  const uint8_t* p = data_ + f.offset;
  switch (f.type) {
    case FieldType::BYTE:
      return p[0];
    case FieldType::SHORT:
      return int16_t(get_u16(p));
    default:
      return int32_t(get_u32(p));
  }
}

// Returns false and leaves the bytes alone when the value does not fit: 256 is refused for a BYTE,
// 40000 for a SHORT.
bool RecordView::set_long(IntegerLabel label, int32_t value) {
  const FieldDecl& f = field(label);
  uint8_t* p = data_ + f.offset;
  switch (f.type) {
    case FieldType::BYTE:
      if (value < 0 || value > 255) return false;
      p[0] = uint8_t(value);
      return true;
    case FieldType::SHORT:
      if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        return false;
      put_u16(p, uint16_t(int16_t(value)));
      return true;
    default:
      put_u32(p, uint32_t(value));
      return true;
  }
}

DecimalStatus RecordView::money(DecimalLabel label, int64_t* cents) const {
  const FieldDecl& f = field(label);
  return decimal_to_cents(data_ + f.offset, f.digits, f.decimals, cents);
}

// A field that does not decode counts as 0 here. Callers that must tell a bad value from a real
// zero can use money(), which passes the status on.
int64_t RecordView::get_scaled(DecimalLabel label, uint8_t scale) const {
  const FieldDecl& f = field(label);
  int64_t v = 0;
  if (decimal_to_scaled(data_ + f.offset, f.digits, f.decimals, scale, &v) != DecimalStatus::kOk) return 0;
  return v;
}

bool RecordView::set_scaled(DecimalLabel label, int64_t value, uint8_t scale) {
  const FieldDecl& f = field(label);
  return decimal_from_scaled_checked(value, scale, data_ + f.offset, f.digits, f.decimals) ==
         DecimalStatus::kOk;
}

// The filling byte depends on the field's type, so blank is not always zero.
void RecordView::blank(FieldLabel label) {
  const FieldDecl& f = field(label);
  std::memset(data_ + f.offset, field_blank_byte(f.type), f.length);
}

// Fields that do not fit wholly within length_ are skipped, not treated as misuse, so a view on a
// shortened record can be blanked too.
void RecordView::blank_all() {
  // In field order: a GROUP comes before the fields inside it.
  for (const FieldDecl& f : decl_->fields)
    if (f.end() <= length_) std::memset(data_ + f.offset, field_blank_byte(f.type), f.length);
}

// The base is built before bytes_ exists, so it starts with a null pointer and is aimed at the
// storage in the body. Blanking needs that pointer and comes last.
Record::Record(const FileDecl& decl) : RecordView(decl, nullptr, decl.record_size), bytes_(decl.record_size, 0) {
  static_cast<RecordView&>(*this) = RecordView(decl, bytes_.data(), bytes_.size());
  blank_all();
}

// A plain member copy would leave the view on the other record's bytes, so it is aimed at this
// object's own copy.
Record::Record(const Record& other)
    : RecordView(other.decl(), nullptr, other.bytes_.size()), bytes_(other.bytes_) {
  static_cast<RecordView&>(*this) = RecordView(other.decl(), bytes_.data(), bytes_.size());
}

Record& Record::operator=(const Record& other) {
  if (this != &other) {
    // The vector may move its storage when assigned, so the view is set after it. The declaration
    // is taken over as well.
    bytes_ = other.bytes_;
    static_cast<RecordView&>(*this) = RecordView(other.decl(), bytes_.data(), bytes_.size());
  }
  return *this;
}

// Extra source bytes are dropped, and with a short source the tail of the record keeps what it
// had.
void Record::assign(const uint8_t* src, size_t n) {
  std::memcpy(bytes_.data(), src, std::min(n, bytes_.size()));
}

}  // namespace zano
