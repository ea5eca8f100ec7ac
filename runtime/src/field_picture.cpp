#include "field_picture.h"

#include <cstdlib>

#include "datafile/dates.h"

#include "datafile/picture.h"

namespace zano {

struct FieldPicture::Compiled {
  CompiledPicture pic;
};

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
int reference_year() {
  uint16_t m = 0, d = 0, y = 0;
  if (date_to_parts(date_today(), m, d, y) != 0) return 2000;
  return y;
}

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

bool FieldPicture::empty_value(std::string_view value) const {
  if (kind_ == kString) return value.find_first_not_of(' ') == std::string_view::npos;
  return is_zero_number(value);
}

}  // namespace zano
