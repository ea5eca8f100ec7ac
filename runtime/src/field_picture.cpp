/*
 * Turns field values into display text and typed text back into values. compile() stores the
 * picture, kind and width that the other methods work from. read() takes its route by kind:
 * strings pass through unchanged, numbers go by the picture's cells or as free text, and the rest
 * go through picture_deformat(), apart from dates typed as bare digits. refusal() repeats those
 * conversions to judge a text, so it and read() agree on what the text means.
 */
#include "field_picture.h"

#include <cstdlib>
#include <limits>

#include "datafile/dates.h"
#include "datafile/picture.h"
#include "runtime/entry.h"

namespace zano {

// Defined here so that the header needs only a forward declaration. The destructor is defaulted in
// this file for the same reason: unique_ptr must see the complete type to delete it.
struct FieldPicture::Compiled {
  CompiledPicture pic;
};

FieldPicture::FieldPicture() : compiled_(std::make_unique<Compiled>()) {}
FieldPicture::~FieldPicture() = default;
// Each object owns its own Compiled. Declaring the copy operations suppresses the implicit moves,
// so a move copies too and compiled_ stays non-null.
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
// The year that two-digit years are placed around: today's, or 2000 when today's date does not
// convert.
int reference_year() {
  uint16_t m = 0, d = 0, y = 0;
  if (date_to_parts(date_today(), m, d, y) != 0) return 2000;
  return y;
}

// Looks at the mantissa only, so "0.00E12" is zero although its exponent has other digits. Text
// with no digits at all counts as zero too.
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

// Digits only, 6 or 8 of them: a date typed without its separators, as
// "mm/dd/yy" or "mm/dd/yyyy" text; empty otherwise.
std::string separated_date(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  text = text.substr(b, text.find_last_not_of(' ') - b + 1);
  if (text.size() != 6 && text.size() != 8) return {};
  for (char c : text)
    if (c < '0' || c > '9') return {};
  // "123199" becomes "12/31/99"; the last piece takes two or four digits, whichever are left.
  return std::string(text.substr(0, 2)) + "/" + std::string(text.substr(2, 2)) + "/" +
         std::string(text.substr(4));
}

// The date of "mm/dd/yy" or "mm/dd/yyyy" text, a two-digit year in the 100
// years that end ten years after the reference year; 0 when no such date.
StandardDate date_of(std::string_view mdy, int reference) {
  // Month, day and year are cut at fixed positions 0, 3 and 6, so the text must have two-digit
  // months and days, as separated_date() produces.
  int m = std::atoi(std::string(mdy.substr(0, 2)).c_str());
  int d = std::atoi(std::string(mdy.substr(3, 2)).c_str());
  std::string_view ys = mdy.substr(6);
  int y = std::atoi(std::string(ys).c_str());
  if (ys.size() == 2) {
    int last = reference + 10;
    // With reference 2024 the last year is 2034: 34 gives 2034 - 0 = 2034, and 35 gives 2034 - 99
    // = 1935.
    y = last - ((last - y) % 100 + 100) % 100;
  }
  if (date_parts_valid(uint16_t(m), uint16_t(d), uint16_t(y)) != 0) return 0;
  return date_from_parts(uint16_t(m), uint16_t(d), uint16_t(y));
}

// A free number from typed text: sign, digits, one point, an exponent.
std::string free_number(std::string_view text) {
  // Characters that fit no branch are dropped, so "(1,234.50)" becomes "-1234.50": the opening
  // bracket sets the sign, the comma and closing bracket vanish.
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
      // Leading zeros are skipped, so "007" gives "7". The point puts one zero back when no digit
      // came before it, so "0.5" stays "0.5".
      if (c == '0' && !digits && !point && !exp) continue;
      digits = true;
      out += c;
    } else if ((c == 'E' || c == 'e') && digits && !exp) {
      exp = true;
      out += 'E';
    }
  }
  // Reached by "0", "-" or a lone point; the sign is dropped with them.
  if (out.empty() || out == "0.") return "0";
  return neg ? "-" + out : out;
}
}  // namespace

// On failure kind_ and width_ keep their earlier values.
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
      // The round trip is the test: the text is read by cells and formatted again, and only an
      // exact match counts as still in layout.
      if (shown == text) return picture_deformat(text, &compiled_->pic, reference_year()).value;
      return free_number(text);
    }
    case kDate:
      if (compiled_->pic.count == 1) {
        std::string mdy = separated_date(text);
        // An impossible date reads as "0" here; refusal() is what reports it.
        if (!mdy.empty()) return std::to_string(date_of(mdy, reference_year()));
      }
      [[fallthrough]];
    default:
      return picture_deformat(text, &compiled_->pic, reference_year()).value;
  }
}

std::string FieldPicture::refusal(std::string_view text) const {
  switch (kind_) {
    case kDate:
    case kTime: {
      const char* why = kind_ == kDate ? "Not a valid date" : "Not a valid time";
      if (kind_ == kDate && compiled_->pic.count == 1) {
        std::string mdy = separated_date(text);
        if (!mdy.empty()) return date_of(mdy, reference_year()) != 0 ? "" : why;
      }
      return picture_deformat(text, &compiled_->pic, reference_year()).status == DeformatStatus::ok ? ""
                                                                                                 : why;
    }
    case kNumber: {
      // A picture without a sign would show a negative value as positive.
      const bool sign = (compiled_->pic.numeric_flags & (kNumLeadingSign | kNumTrailingSign)) != 0;
      if (sign) return "";
      // The value is checked after read(), so the test applies to the number that would be stored.
      return range_refusal(read(text), compiled_->pic.setting, 0, std::numeric_limits<int64_t>::max());
    }
    default:
      return "";
  }
}

bool FieldPicture::digit_cell(int i) const {
  // Guards the cell index; before a successful compile() the width is 0 and every index is out of
  // range.
  if (i < 0 || i >= width_) return false;
  return (compiled_->pic.cells[i].cls & kCellClassMask) == kCellDigit;
}

bool FieldPicture::empty_value(std::string_view value) const {
  // Blanks decide for strings only. Other kinds go by zero, so a date value of "0" is empty.
  if (kind_ == kString) return value.find_first_not_of(' ') == std::string_view::npos;
  return is_zero_number(value);
}

}  // namespace zano
