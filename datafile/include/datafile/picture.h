// Pictures: how a value looks as text of a fixed width, and how such text is
// read back into a value.
//
// A picture text starts at its type letter (the "@" in front of it is not part
// of the text) and may end in blanks, which are ignored:
//   N  numeric     N[$|~cur~][-|(][0|*|_]width[seps decimals][-|)][$|~cur~][B]
//   E  scientific  E width [seps mantissa-digits] [B]
//   D  date        D1..D12 [sep] [B]      (value: a StandardDate)
//   T  time        T1..T4 [sep] [B]       (value: a StandardTime)
//   S  string      S width [B]
//   P  pattern     P pattern P [B]        ("#" digit, "<" digit shown blank
//                                          when a leading zero, others literal)
//
// Values pass as text: a number as its decimal text ("-1234.5", "1.5E-3"), a
// date or time as the decimal text of its day number or time value, a string
// as itself.
//
// Typical use by a screen or report:
//   CompiledPicture pic;
//   if (picture_compile("N-10.2", pic) != 0) { ... the picture is malformed ... }
//   (picture_compile_stored("@N-10.2", pic) for the form kept in data files)
//   std::string shown = picture_format("-5", pic);          // "     -5.00"
//   DeformatResult back = picture_deformat(shown, &pic, 2026);  // {"-5.0", ok}
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zano {

// Kinds, in the low three bits of CompiledPicture::kind_flags.
enum PictureKind : uint8_t {
  kPictureNumeric = 0,
  kPictureScientific = 1,
  kPictureDate = 2,
  kPictureTime = 3,
  kPicturePattern = 4,
  kPictureString = 5,
};

// CompiledPicture::kind_flags bits above the kind.
constexpr uint16_t kPictureKindMask = 0x07;
constexpr uint16_t kPictureBlankWhenZero = 0x08;
// Set for numeric, scientific, string and pattern pictures and for the date
// and time pictures without month names or AM/PM: field entry may take the
// text cell by cell.
constexpr uint16_t kPicturePlainEntry = 0x10;

// CompiledPicture::numeric_flags bits (numeric pictures only).
constexpr uint16_t kNumCurrencyLengthMask = 0x07;
constexpr uint16_t kNumFloating = 0x08;  // sign and currency float next to the number
constexpr uint16_t kNumCurrencyFront = 0x10;
constexpr uint16_t kNumLeadingSign = 0x20;
constexpr uint16_t kNumTrailingSign = 0x40;
constexpr uint16_t kNumFill = 0x80;

// Cell classes (low four bits of PictureCell::cls).
enum PictureCellClass : uint8_t {
  kCellNone = 0,            // string cells
  kCellGrouping = 1,
  kCellLiteral = 2,
  kCellTrailingSign = 3,    // in scientific pictures: the mantissa sign at the left
  kCellExponentLetter = 4,
  kCellExponentSign = 5,
  kCellDecimalPoint = 6,
  kCellDigit = 7,
  kCellLeadingSign = 8,
  kCellCurrency = 9,        // leading currency character
  kCellExponentDigit = 10,
  kCellAmPm = 11,           // first letter of the AM/PM word
};
constexpr uint8_t kCellClassMask = 0x0f;
constexpr uint8_t kCellUnits = 0x10;         // the units digit
constexpr uint8_t kCellZeroBlank = 0x20;     // a leading zero here shows as a blank

struct PictureCell {
  char ch;      // what a literal, sign, separator or currency cell shows
  uint8_t cls;  // class | kCellUnits | kCellZeroBlank
};

// A picture compiled for formatting and reading back. Cell positions below
// are 1-based (0 = none); cells[0] is the leftmost cell of the display.
struct CompiledPicture {
  uint8_t width = 0;           // 1..255; 0 after a failed compile
  uint16_t kind_flags = 0;     // PictureKind | kPictureBlankWhenZero | kPicturePlainEntry
  uint8_t first_digit = 0;     // position of the leftmost digit cell
  uint8_t last_digit = 0;      // position of the rightmost digit cell
  uint8_t digit_cells = 0;     // number of digit cells
  uint8_t count = 0;           // N: integer digit cells; E: mantissa integer digits; D, T: picture number
  uint8_t setting = 0;         // N: decimal places; E: fraction digits; D, T: separator (0 = layout's own)
  uint8_t point_cell = 0;      // position of the decimal point cell
  char point_char = 0;
  char lead_sign_char = 0;
  uint8_t lead_sign_cell = 0;
  char trail_sign_char = 0;
  uint8_t trail_sign_cell = 0;
  char fill_char = 0;          // '0', '*' or '_' (N with a fill)
  char currency[7] = {};       // not NUL-terminated; length in numeric_flags
  uint16_t numeric_flags = 0;  // kNum* bits
  PictureCell cells[255] = {};

  PictureKind kind() const { return PictureKind(kind_flags & kPictureKindMask); }
  bool blank_when_zero() const { return (kind_flags & kPictureBlankWhenZero) != 0; }
};

// Compiles a picture text (up to its first NUL, trailing blanks ignored).
// Returns 0 on success; 1 for an empty text or a numeric or scientific picture
// too narrow for its elements; 2 for a missing, unrecognised or doubled type
// letter; otherwise the 1-based position of the character at which the text
// was rejected (one past the end when something is missing at the end).
// On failure `out` is reset (width 0), so formatting with it shows nothing.
uint16_t picture_compile(std::string_view text, CompiledPicture& out);
// The same for a picture as data files and declarations keep it ("@N-10.2"):
// one leading "@" is skipped; results and positions are picture_compile's of
// the text after it.
uint16_t picture_compile_stored(std::string_view text, CompiledPicture& out);

// Formats a value text into exactly picture.width characters. Never fails:
// a number too large shows "*" across the width, an unreadable number as 0
// (numeric) or blanks (scientific), an invalid date or time as the picture's
// literal cells only. String pictures take the value as it stands.
std::string picture_format(std::string_view value, const CompiledPicture& picture);
// The same into a caller's buffer of at least picture.width + 1 bytes; writes
// width characters and a terminating NUL.
void picture_format(std::string_view value, const CompiledPicture& picture, char* display);

enum class DeformatStatus : uint8_t {
  ok = 0,
  // The text held something the picture cannot read: a date or time whose
  // parts are not valid, an overflow display of "*", or characters that are
  // not part of the number in its digit cells. The value is still what the
  // reading rules give (0 for dates, times and patterns; the digits read for
  // numbers), so callers that only want a value may ignore the status.
  invalid = 1,
};

struct DeformatResult {
  std::string value;  // decimal text of the number, StandardDate or StandardTime
  DeformatStatus status = DeformatStatus::ok;
};

// Reads display text back into a value text. At most 300 characters are read,
// and no more than the picture's width. Without a picture (nullptr), and for
// string pictures, the text is read as a free number (the caller of a string
// field keeps the text itself as its value).
// Dates: a two-digit year (one or two digits typed) falls in the 100 years
// that end ten years after `reference_year` (the caller's current year; with
// 2026: 1937 to 2036); a year typed with more digits is taken as it stands.
// A blank date or time gives "0" with status ok (no date, no time).
DeformatResult picture_deformat(std::string_view display, const CompiledPicture* picture,
                                int reference_year);

// Month number 1..12 from a month name whose first letter is upper case
// ("JUN", "Jun", "June"); 0 when the text names none. *digit_pos (optional)
// receives the position of the first digit after the name (text.size() when
// none).
int month_from_name(std::string_view text, size_t* digit_pos = nullptr);

// Drops trailing zeros after a decimal point; a point left last gets one "0"
// after it ("5.00" -> "5.0", "1.250" -> "1.25"). Texts without a point are
// unchanged. Returns the new length.
size_t trim_fraction_zeros(std::string& text);

// Reads a 32-bit signed number. A last letter B, O or H (either case) reads
// the rest in base 2, 8 or 16. Trailing and leading blanks are ignored, "-"
// negates. *error (optional) is set when the text holds anything else, when
// reading stopped before its end, or when the value passes the 32-bit range
// (the value reached so far is returned). The text is not changed.
int32_t text_to_long(std::string_view text, bool* error = nullptr);

// Reads a floating-point number (at most 99 characters). A last letter B, H or
// O reads the rest by radix_text_to_real; a last letter E is an error (0).
// *error (optional) is set when characters are left over; *point_or_exponent
// (optional) tells whether the text held "." or "E".
double text_to_real(std::string_view text, bool* error = nullptr,
                    bool* point_or_exponent = nullptr);

// The value of `digits` in base 2 ('B'), 8 ('O') or 16 ('H'), either case. A
// character outside the base's digits sets *error and ends the reading with
// the value so far; an unknown radix letter gives 0 with *error set.
double radix_text_to_real(char radix, std::string_view digits, bool* error = nullptr);

}  // namespace zano
