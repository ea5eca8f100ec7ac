#include "field_picture.h"

#include <cstdlib>

#include "datafile/dates.h"

#if __has_include("datafile/picture.h")
#include "datafile/picture.h"
#define ZANO_HAVE_PICTURES 1
#endif

namespace zano {

#ifdef ZANO_HAVE_PICTURES
struct FieldPicture::Compiled {
  CompiledPicture pic;
};
#else
// Until the pictures library is in: strings, plain numbers and patterns.
struct FieldPicture::Compiled {
  int decimals = 0;
  std::string pattern;
};
#endif

FieldPicture::FieldPicture() : compiled_(std::make_unique<Compiled>()) {}
FieldPicture::~FieldPicture() = default;
FieldPicture::FieldPicture(const FieldPicture& o)
    : compiled_(std::make_unique<Compiled>(*o.compiled_)), kind_(o.kind_), width_(o.width_) {}
FieldPicture& FieldPicture::operator=(const FieldPicture& o) {
  if (this != &o) {
    *compiled_ = *o.compiled_;
    kind_ = o.kind_;
    width_ = o.width_;
  }
  return *this;
}

namespace {
#ifdef ZANO_HAVE_PICTURES
int reference_year() {
  uint16_t m = 0, d = 0, y = 0;
  if (date_to_parts(date_today(), m, d, y) != 0) return 2000;
  return y;
}
#endif

bool is_zero_number(std::string_view v) {
  bool digit = false;
  for (char c : v) {
    if (c == 'E' || c == 'e') break;
    if (c >= '1' && c <= '9') return false;
    if (c == '0') digit = true;
  }
  (void)digit;
  return true;
}

// A free number from typed text: sign, digits, one point, an exponent.
std::string free_number(std::string_view text) {
  std::string out;
  bool neg = false, point = false, digits = false, exp = false;
  for (char c : text) {
    if ((c == '-' || c == '(') && !digits && !point && !exp) {
      neg = true;
    } else if (c == '.' && !point && !exp) {
      point = true;
      if (!digits) out += '0';
      out += '.';
    } else if (c >= '0' && c <= '9') {
      if (c == '0' && !digits && !point && !exp) continue;
      digits = true;
      out += c;
    } else if ((c == 'E' || c == 'e') && digits && !exp) {
      exp = true;
      out += 'E';
    }
  }
  if (out.empty() || out == "0.") return "0";
  return neg ? "-" + out : out;
}
}  // namespace

#ifdef ZANO_HAVE_PICTURES
bool FieldPicture::compile(std::string_view text) {
  if (!text.empty() && text[0] == '@') text.remove_prefix(1);
  if (picture_compile(text, compiled_->pic) != 0) return false;
  width_ = compiled_->pic.width;
  switch (compiled_->pic.kind()) {
    case kPictureNumeric: kind_ = kNumber; break;
    case kPictureScientific: kind_ = kScientific; break;
    case kPictureDate: kind_ = kDate; break;
    case kPictureTime: kind_ = kTime; break;
    case kPicturePattern: kind_ = kPattern; break;
    default: kind_ = kString; break;
  }
  return true;
}

std::string FieldPicture::format(std::string_view value) const {
  return picture_format(value, compiled_->pic);
}

std::string FieldPicture::read(std::string_view text) const {
  switch (kind_) {
    case kString:
      return std::string(text);
    case kNumber:
    case kScientific: {
      // Text still in the picture's layout reads by its cells; typed text
      // placed anywhere reads as a free number.
      std::string shown = picture_format(picture_deformat(text, &compiled_->pic, reference_year()).value,
                                         compiled_->pic);
      if (shown == text) return picture_deformat(text, &compiled_->pic, reference_year()).value;
      return free_number(text);
    }
    default:
      return picture_deformat(text, &compiled_->pic, reference_year()).value;
  }
}

bool FieldPicture::digit_cell(int i) const {
  if (i < 0 || i >= width_) return false;
  return (compiled_->pic.cells[i].cls & kCellClassMask) == kCellDigit;
}
#else
bool FieldPicture::compile(std::string_view text) {
  if (!text.empty() && text[0] == '@') text.remove_prefix(1);
  if (text.empty()) return false;
  char k = char(text[0] & ~0x20);
  std::string_view body = text.substr(1);
  if (k == 'P') {
    size_t end = body.find(text[0]);
    if (end == std::string_view::npos || end == 0) return false;
    compiled_->pattern = std::string(body.substr(0, end));
    kind_ = kPattern;
    width_ = int(compiled_->pattern.size());
    return true;
  }
  if (k != 'S' && k != 'N') return false;
  int w = std::atoi(std::string(body).c_str());
  if (w < 1 || w > 255) return false;
  kind_ = k == 'S' ? kString : kNumber;
  width_ = w;
  if (size_t dot = body.find('.'); dot != std::string_view::npos)
    compiled_->decimals = std::atoi(std::string(body.substr(dot + 1)).c_str());
  return true;
}

std::string FieldPicture::format(std::string_view value) const {
  std::string out;
  if (kind_ == kNumber) {
    double v = std::atof(std::string(value).c_str());
    char buf[300];
    std::snprintf(buf, sizeof buf, "%*.*f", width_, compiled_->decimals, v);
    out = buf;
    if (int(out.size()) > width_) out = std::string(size_t(width_), '*');
    return out;
  }
  if (kind_ == kPattern) {
    std::string digits;
    for (char c : value)
      if (c >= '0' && c <= '9') digits += c;
    out = compiled_->pattern;
    int d = int(digits.size()) - 1;
    for (int i = width_ - 1; i >= 0; --i) {
      char& c = out[size_t(i)];
      if (c == '#' || c == '<') c = d >= 0 ? digits[size_t(d--)] : (c == '#' ? '0' : ' ');
    }
    return out;
  }
  out = std::string(value.substr(0, std::min<size_t>(value.size(), size_t(width_))));
  out.resize(size_t(width_), ' ');
  return out;
}

std::string FieldPicture::read(std::string_view text) const {
  if (kind_ == kString) return std::string(text);
  if (kind_ == kPattern) {
    std::string digits;
    for (int i = 0; i < width_ && i < int(text.size()); ++i)
      if (digit_cell(i)) digits += (text[size_t(i)] >= '0' && text[size_t(i)] <= '9') ? text[size_t(i)] : '0';
    size_t nz = digits.find_first_not_of('0');
    return nz == std::string::npos ? "0" : digits.substr(nz);
  }
  return free_number(text);
}

bool FieldPicture::digit_cell(int i) const {
  if (kind_ != kPattern || i < 0 || i >= width_) return false;
  char c = compiled_->pattern[size_t(i)];
  return c == '#' || c == '<';
}
#endif

bool FieldPicture::empty_value(std::string_view value) const {
  if (kind_ == kString) return value.find_first_not_of(' ') == std::string_view::npos;
  return is_zero_number(value);
}

}  // namespace zano
