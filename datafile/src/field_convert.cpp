/*
 * Converts one field's stored value into the stored form of another field. An input object reads
 * the source bytes by their type, as an integer, a double or text; the destination type then
 * selects a writer that fits the result to the output length. Integers reach other integer types
 * directly, while conversions between other numeric forms go through a double. A PICTURE display
 * is read back to a plain value and formatted again where needed, and copied as bytes where it can
 * stand as it is.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "datafile/bytes.h"
#include "datafile/field_types.h"
#include "datafile/picture.h"

namespace zano {
namespace {

// The status is dropped, so an unreadable display still yields the value text that came with it,
// such as "0" for a bad date.
std::string read_back(std::string_view display, const CompiledPicture* picture, int reference_year) {
  return picture_deformat(display, picture, reference_year).value;
}

// Text to number: at most 32 characters, trailing blanks dropped.
double text_number(std::string_view text) {
  text = text.substr(0, 32);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return 0;
  return text_to_real(text);
}

// Zero lengths are skipped: an empty element may come with a null pointer.
void copy_n(uint8_t* to, const uint8_t* from, size_t n) {
  if (n) std::memmove(to, from, n);
}
void fill_n(uint8_t* to, uint8_t byte, size_t n) {
  if (n) std::memset(to, byte, n);
}

std::string_view as_text(const uint8_t* p, size_t n) { return {reinterpret_cast<const char*>(p), n}; }

// Cut at the first NUL so that bytes after the terminator do not make equal pictures compare as
// different.
std::string_view picture_text_of(const FieldShape& f) {
  std::string_view t = f.picture_text;
  size_t nul = t.find('\0');
  return nul == std::string_view::npos ? t : t.substr(0, nul);
}

// The copy rule: the first out-length bytes, or the input then blanks.
void copy_bytes(const uint8_t* in, size_t in_len, uint8_t* out, size_t out_len) {
  // The fill runs before the copy, so a shorter input must not overlap the output.
  if (in_len >= out_len) {
    copy_n(out, in, out_len);
  } else {
    fill_n(out, ' ', out_len);
    copy_n(out, in, in_len);
  }
}

// A text result: left-aligned, blank padded, cut at the output length.
void put_text(std::string_view text, uint8_t* out, size_t out_len) {
  copy_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out, out_len);
}

// Reads of numeric inputs that tolerate a field shorter than its type's width.
template <size_t N>
void read_fixed(const FieldShape& f, const uint8_t* p, uint8_t (&buf)[N]) {
  // Bytes the field lacks stay zero instead of being read from beyond its end.
  std::memset(buf, 0, N);
  copy_n(buf, p, std::min<size_t>(N, f.length));
}

template <size_t N>
void write_fixed(const FieldShape& f, const uint8_t (&buf)[N], uint8_t* p) {
  copy_n(p, buf, std::min<size_t>(N, f.length));
}

// Keeps a reference to the shape and a bare pointer to the bytes, so both must outlive it.
class Input {
 public:
  Input(const FieldShape& f, const uint8_t* p, int reference_year)
      : f_(f), p_(p), type_(field_type_of(f.type)), year_(reference_year) {}

  FieldType type() const { return type_; }
  bool is_integer() const {
    return type_ == FieldType::LONG || type_ == FieldType::SHORT || type_ == FieldType::BYTE;
  }
  bool is_text() const {
    return type_ == FieldType::STRING || type_ == FieldType::GROUP || type_ == FieldType::PICTURE;
  }

  // LONG, SHORT (sign-extended) and BYTE (zero-extended) as a 32-bit value.
  int32_t integer() const {
    uint8_t b[4];
    read_fixed(f_, p_, b);
    switch (type_) {
      case FieldType::LONG: return get_i32(b);
      case FieldType::SHORT: return get_i16(b);
      default: return b[0];
    }
  }

  double real() const {
    if (is_integer()) return integer();
    switch (type_) {
      case FieldType::REAL: {
        uint8_t b[8];
        read_fixed(f_, p_, b);
        uint64_t bits = uint64_t(get_u32(b)) | (uint64_t(get_u32(b + 4)) << 32);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
      }
      case FieldType::DECIMAL: {
        uint8_t b[kMaxPackedDecimalBytes] = {};
        copy_n(b, p_, std::min<size_t>(packed_decimal_size(f_.digits, f_.decimals), f_.length));
        return decimal_to_real(b, f_.digits, f_.decimals);
      }
      // The display is turned back into its value first, so a date field gives its day number and
      // not the digits as shown.
      case FieldType::PICTURE: return text_number(read_back(bytes(), f_.picture, year_));
      default: return text_number(bytes());
    }
  }

  // A number's text: decimal for the integer types, 14 digits for the others.
  std::string number_text() const {
    return is_integer() ? long_text(integer()) : real_text(real());
  }

  std::string_view bytes() const { return f_.length ? as_text(p_, f_.length) : std::string_view(); }
  const uint8_t* data() const { return p_; }
  size_t length() const { return f_.length; }

 private:
  const FieldShape& f_;
  const uint8_t* p_;
  FieldType type_;
  int year_;
};

void put_long(const FieldShape& f, int32_t v, uint8_t* p) {
  uint8_t b[4];
  put_u32(b, uint32_t(v));
  write_fixed(f, b, p);
}

void put_short(const FieldShape& f, int16_t v, uint8_t* p) {
  uint8_t b[2];
  put_u16(b, uint16_t(v));
  write_fixed(f, b, p);
}

void put_real(const FieldShape& f, double v, uint8_t* p) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  uint8_t b[8];
  // The low 32 bits go first, the order in which Input::real puts them together again.
  put_u32(b, uint32_t(bits));
  put_u32(b + 4, uint32_t(bits >> 32));
  write_fixed(f, b, p);
}

void put_decimal(const FieldShape& f, double v, uint8_t* p) {
  uint8_t b[kMaxPackedDecimalBytes];
  decimal_from_real(v, b, f.digits, f.decimals);
  copy_n(p, b, std::min<size_t>(packed_decimal_size(f.digits, f.decimals), f.length));
}

// Text written into a PICTURE field: formatted by its picture when it has one.
void put_formatted(const FieldShape& out, std::string_view value, uint8_t* p) {
  if (out.picture)
    put_text(picture_format(value, *out.picture), p, out.length);
  else
    put_text(value, p, out.length);
}

}  // namespace

void field_convert_value(const FieldShape& in_shape, const uint8_t* in_value, const FieldShape& out,
                         uint8_t* out_value, int reference_year) {
  const Input in(in_shape, in_value, reference_year);
  const FieldType to = field_type_of(out.type);
  // With an unknown type on either side the output is left untouched.
  if (!is_field_type(in.type()) || !is_field_type(to)) return;
  const bool same = in.type() == to;

  switch (to) {
    case FieldType::LONG:
    case FieldType::SHORT:
    case FieldType::BYTE:
    case FieldType::REAL:
      // Equal numeric types are copied as bytes, which keeps a REAL bit for bit when the lengths
      // match. DECIMAL is left out because two such fields can differ in digits and decimals, so
      // it is read and packed again.
      if (same) {
        copy_bytes(in.data(), in.length(), out_value, out.length);
        return;
      }
      break;
    default: break;
  }

  switch (to) {
    case FieldType::LONG:
      // Integer sources bypass the double; text such as "12" is read by real() and then narrowed
      // by long_from_real.
      put_long(out, in.is_integer() ? in.integer() : long_from_real(in.real()), out_value);
      return;
    case FieldType::SHORT: {
      int32_t v = in.is_integer() ? in.integer() : long_from_real(in.real());
      put_short(out, short_from_long(v), out_value);
      return;
    }
    case FieldType::BYTE: {
      int32_t v = in.is_integer() ? in.integer() : long_from_real(in.real());
      uint8_t b[1] = {byte_from_long(v)};
      write_fixed(out, b, out_value);
      return;
    }
    case FieldType::REAL: put_real(out, in.real(), out_value); return;
    case FieldType::DECIMAL: put_decimal(out, in.real(), out_value); return;
    case FieldType::STRING:
    case FieldType::GROUP:
      // A PICTURE source counts as text here, so its display is copied with its punctuation. A
      // number is written left-aligned: 42 in five bytes is "42" and three blanks.
      if (in.is_text())
        copy_bytes(in.data(), in.length(), out_value, out.length);
      else
        put_text(in.number_text(), out_value, out.length);
      return;
    case FieldType::PICTURE:
      // Plain text is taken as display text already and is not run through the picture; NUL bytes
      // become blanks.
      if (in.type() == FieldType::STRING || in.type() == FieldType::GROUP) {
        copy_bytes(in.data(), in.length(), out_value, out.length);
        std::replace(out_value, out_value + out.length, uint8_t(0), uint8_t(' '));
      } else if (in.type() == FieldType::PICTURE) {
        // The same picture text means the same layout, so the display is copied. Otherwise it is
        // read back to its value and formatted anew, as when two date pictures order their parts
        // differently.
        if (picture_text_of(in_shape) == picture_text_of(out))
          copy_bytes(in.data(), in.length(), out_value, out.length);
        else
          put_formatted(out, read_back(in.bytes(), in_shape.picture, reference_year), out_value);
      } else {
        put_formatted(out, in.number_text(), out_value);
      }
      return;
  }
}

}  // namespace zano
