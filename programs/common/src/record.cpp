#include "common/record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "datafile/bytes.h"

namespace zano {
namespace {

[[noreturn]] void misuse(const FileDecl& decl, std::string_view label, const char* what) {
  std::fprintf(stderr, "record access: %.*s: %.*s: %s\n", int(decl.name.size()), decl.name.data(),
               int(label.size()), label.data(), what);
  std::abort();
}

bool is_text(FieldType t) {
  return t == FieldType::STRING || t == FieldType::PICTURE || t == FieldType::GROUP;
}
bool is_integer(FieldType t) {
  return t == FieldType::LONG || t == FieldType::SHORT || t == FieldType::BYTE;
}
bool is_decimal(FieldType t) { return t == FieldType::DECIMAL; }
bool is_any(FieldType) { return true; }

}  // namespace

RecordView::RecordView(const FileDecl& decl, uint8_t* data, size_t length)
    : decl_(&decl), data_(data), length_(length) {}

const FieldDecl& RecordView::field(std::string_view label) const {
  const FieldDecl* f = decl_->field(label);
  if (!f) misuse(*decl_, label, "no such field");
  if (f->end() > length_) misuse(*decl_, label, "field beyond the bytes at hand");
  return *f;
}

const FieldDecl& RecordView::typed(std::string_view label, bool ok(FieldType)) const {
  const FieldDecl& f = field(label);
  if (!ok(f.type)) misuse(*decl_, label, "wrong type for this access");
  return f;
}

std::string RecordView::get_raw(std::string_view label) const {
  const FieldDecl& f = typed(label, is_text);
  return std::string(reinterpret_cast<const char*>(data_ + f.offset), f.length);
}

std::string RecordView::get_string(std::string_view label) const {
  std::string s = get_raw(label);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void RecordView::set_string(std::string_view label, std::string_view cp437) {
  const FieldDecl& f = typed(label, is_text);
  size_t n = std::min<size_t>(cp437.size(), f.length);
  std::memcpy(data_ + f.offset, cp437.data(), n);
  std::memset(data_ + f.offset + n, ' ', f.length - n);
}

int32_t RecordView::get_long(std::string_view label) const {
  const FieldDecl& f = typed(label, is_integer);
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

bool RecordView::set_long(std::string_view label, int32_t value) {
  const FieldDecl& f = typed(label, is_integer);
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

DecimalStatus RecordView::money(std::string_view label, int64_t* cents) const {
  const FieldDecl& f = typed(label, is_decimal);
  return decimal_to_cents(data_ + f.offset, f.digits, f.decimals, cents);
}

int64_t RecordView::get_scaled(std::string_view label, uint8_t scale) const {
  const FieldDecl& f = typed(label, is_decimal);
  int64_t v = 0;
  if (decimal_to_scaled(data_ + f.offset, f.digits, f.decimals, scale, &v) != DecimalStatus::kOk) return 0;
  return v;
}

bool RecordView::set_scaled(std::string_view label, int64_t value, uint8_t scale) {
  const FieldDecl& f = typed(label, is_decimal);
  return decimal_from_scaled_checked(value, scale, data_ + f.offset, f.digits, f.decimals) ==
         DecimalStatus::kOk;
}

void RecordView::blank(std::string_view label) {
  const FieldDecl& f = typed(label, is_any);
  std::memset(data_ + f.offset, field_blank_byte(f.type), f.length);
}

void RecordView::blank_all() {
  // In field order: a GROUP comes before the fields inside it.
  for (const FieldDecl& f : decl_->fields)
    if (f.end() <= length_) std::memset(data_ + f.offset, field_blank_byte(f.type), f.length);
}

Record::Record(const FileDecl& decl) : RecordView(decl, nullptr, decl.record_size), bytes_(decl.record_size, 0) {
  static_cast<RecordView&>(*this) = RecordView(decl, bytes_.data(), bytes_.size());
  blank_all();
}

Record::Record(const Record& other)
    : RecordView(other.decl(), nullptr, other.bytes_.size()), bytes_(other.bytes_) {
  static_cast<RecordView&>(*this) = RecordView(other.decl(), bytes_.data(), bytes_.size());
}

Record& Record::operator=(const Record& other) {
  if (this != &other) {
    bytes_ = other.bytes_;
    static_cast<RecordView&>(*this) = RecordView(other.decl(), bytes_.data(), bytes_.size());
  }
  return *this;
}

void Record::assign(const uint8_t* src, size_t n) {
  std::memcpy(bytes_.data(), src, std::min(n, bytes_.size()));
}

}  // namespace zano
