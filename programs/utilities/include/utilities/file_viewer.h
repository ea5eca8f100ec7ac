// The file manager's viewer and printer: FILESPEC asks for a file name and
// VIEWFILE pages through the file while it is still reading it; PRN2CON
// sends a file to the printer.
//
// Names are seen from the directory the manager shows (manager_shell()),
// not from the data directory. Only regular files are opened: a directory,
// device or pipe counts as not found.
//
// Text lines: LF or FF ends a line, CR is dropped, 1Ah ends the file, a tab
// goes to the next column of 8. The viewer splits a line at 255 characters,
// the printer at 80; the printer sends CR LF line ends and keeps each FF.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zano::utilities {

// The whole-name prefill of FILESPEC's entry (the highlighted file), set by
// DIRECT before it calls FILESPEC; FILESPEC clears it when it is done.
extern std::string FILESPEC_PREFILL;

void FILESPEC();
// Returns on Esc or when the file cannot be opened (after the
// "File Not Found!" window).
void VIEWFILE(std::string_view name);
void PRN2CON();

// One text line of a file read at a byte position: the text (at most `limit`
// characters), and the position of the next line; false at the end of the
// file (no line there).
class TextLines {
 public:
  explicit TextLines(int fd) : fd_(fd) {}
  bool read(int64_t pos, size_t limit, std::string* text, int64_t* next);
  // True when the line's end was a form feed.
  bool ended_by_form_feed() const { return form_feed_; }
  // True when a read of the file failed (not its end): what was read
  // before stands, nothing after it.
  bool failed() const { return failed_; }

 private:
  int byte_at(int64_t pos);  // -1 at the end
  int fd_;
  std::vector<uint8_t> buf_;
  int64_t buf_pos_ = -1;
  bool form_feed_ = false;
  bool failed_ = false;
};

// The printer's job for a file's lines: CR LF line ends, lines split at 80,
// each FF kept. *failed is set when a read failed before the file's end.
std::string printer_text(int fd, bool* failed = nullptr);

}  // namespace zano::utilities
