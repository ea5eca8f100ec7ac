// A field's picture as the entry engine uses it: its width, how a value looks
// and how typed text reads back. Wraps the pictures of datafile/picture.h.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace zano {

class FieldPicture {
 public:
  enum Kind : char { kString = 'S', kNumber = 'N', kScientific = 'E', kDate = 'D', kTime = 'T',
                     kPattern = 'P' };
  FieldPicture();
  ~FieldPicture();
  FieldPicture(const FieldPicture&);
  FieldPicture& operator=(const FieldPicture&);

  // "@S20", "@N9.2", "@D1", "@P##/##/##P" (the "@" may be left out). False
  // when the picture is malformed.
  bool compile(std::string_view text);
  int width() const { return width_; }
  Kind kind() const { return kind_; }
  std::string format(std::string_view value) const;
  // The value text of a display text (a string picture's value is the text).
  // Typed into a D1 field, 6 or 8 digits without separators read as
  // mmddyy or mmddyyyy.
  std::string read(std::string_view text) const;
  // Why typed text cannot be taken ("Not a valid date"; a negative number
  // in a picture without a sign); empty when it can.
  std::string refusal(std::string_view text) const;
  // Pattern pictures: whether cell i (0-based) takes a digit.
  bool digit_cell(int i) const;
  // A value that a required field refuses: blank text, or zero.
  bool empty_value(std::string_view value) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
  Kind kind_ = kString;
  int width_ = 0;
};

}  // namespace zano
