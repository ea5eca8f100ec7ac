// FILESPEC, VIEWFILE and PRN2CON (utilities/file_viewer.h).
#include "utilities/file_viewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "common/output_device.h"
#include "runtime/cp437.h"
#include "runtime/entry.h"
#include "runtime/memory_table.h"
#include "runtime/printer.h"
#include "runtime/records.h"
#include "runtime/run.h"
#include "runtime/runtime.h"
#include "runtime/values.h"
#include "utilities/dos_routines.h"
#include "utilities/file_windows.h"

namespace zano::utilities {

std::string FILESPEC_PREFILL;

namespace {

constexpr size_t kViewRecord = 255;
constexpr size_t kPrintRecord = 80;
constexpr int kRows = 23;
constexpr int kMaxColumn = 240;
constexpr size_t kBlock = 256;

// Opens a name typed in the manager's windows: seen from the manager's
// directory, regular files only. -1 with errno ENOENT when there is no such
// file (or it is no regular file), another errno when it cannot be read.
int open_typed(std::string_view typed, int* error) {
  std::string name = cp437_to_utf8(typed);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  *error = ENOENT;
  if (name.empty()) return -1;
  std::optional<std::string> path = manager_shell().resolve(name);
  if (!path) return -1;
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = errno == ENOENT || errno == ENOTDIR ? ENOENT : errno;
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *error = 0;
  return fd;
}

void file_not_found() {
  Runtime& rt = runtime();
  ScreenSpec s;
  s.window = {9, 23, 9, 37, Frame::kDouble, {}, 15, 4};
  s.texts = {{3, 12, "File Not Found!"}, {7, 7, "Press any key to RETURN..."}};
  EntryScreen w(rt, s);
  w.open();
  rt.screen().hide_cursor();
  rt.wait_key();
  w.close();
}

// The viewer's state over one open file.
class Viewer {
 public:
  Viewer(int fd, std::string name) : lines_(fd), name_(std::move(name)) {}

  void run() {
    Runtime& rt = runtime();
    Screen& s = rt.screen();
    s.open_window({1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 7, 0});
    s.hide_cursor();
    read_on(kRows);
    draw_all();
    status();
    for (;;) {
      if (rt.key_waiting() || finished_) {
        int k = rt.wait_key();
        if (k == key::kEsc || k == key::kCtrlEsc) break;
        act(k);
        status();
        continue;
      }
      // Between keys the file is read on; the status shows how far.
      for (int i = 0; i < 200 && !finished_; ++i) read_one();
      status();
      rt.refresh();
    }
    s.close_window();
  }

 private:
  bool read_one() {
    if (finished_) return false;
    std::string text;
    int64_t next = 0;
    if (!lines_.read(read_pos_, kViewRecord, &text, &next)) {
      finished_ = true;
      return false;
    }
    block_.push_back(read_pos_);
    if (block_.size() == kBlock) {
      blocks_.add(std::move(block_));
      block_.clear();
    }
    ++count_;
    read_pos_ = next;
    return true;
  }
  // Reads until `n` lines are known or the file ends (a page is never drawn
  // with its end marker before the end is known).
  void read_on(int64_t n) {
    while (count_ < n && read_one()) {
    }
  }
  int64_t position(int64_t n) const {
    size_t b = size_t((n - 1) / int64_t(kBlock)), at = size_t((n - 1) % int64_t(kBlock));
    if (b < blocks_.count()) return (*blocks_.get(b + 1))[at];
    return block_[at];
  }
  void draw_row(int row, int64_t n) {
    Screen& s = runtime().screen();
    if (n == count_ + 1 && finished_) {
      std::string mid = " End Of File ";
      size_t left = (80 - mid.size()) / 2;
      std::string line(left, char(0xC4));
      line += mid;
      line.append(80 - line.size(), char(0xC4));
      s.text(row, 1, line);
      return;
    }
    std::string text, shown;
    int64_t next;
    if (n >= 1 && n <= count_ && lines_.read(position(n), kViewRecord, &text, &next) &&
        size_t(column_ - 1) < text.size())
      shown = text.substr(size_t(column_ - 1), 80);
    shown.resize(80, ' ');
    s.text(row, 1, shown);
  }
  void draw_all() {
    read_on(first_ + kRows - 1);
    for (int r = 1; r <= kRows; ++r) draw_row(r, first_ + r - 1);
  }
  void act(int k) {
    Runtime& rt = runtime();
    Screen& s = rt.screen();
    switch (k) {
      case key::kDown:
        read_on(first_ + kRows);
        if (first_ < count_) {
          ++first_;
          s.scroll(1, 1, kRows, 80, 1);
          draw_row(kRows, first_ + kRows - 1);
        } else {
          rt.beep();
        }
        return;
      case key::kUp:
        if (first_ > 1) {
          --first_;
          s.scroll(1, 1, kRows, 80, -1);
          draw_row(1, first_);
        } else {
          rt.beep();
        }
        return;
      case key::kPgDn:
        read_on(first_ + 2 * kRows);
        first_ = std::max<int64_t>(1, std::min<int64_t>(first_ + kRows, count_));
        break;
      case key::kPgUp: first_ = std::max<int64_t>(1, first_ - kRows); break;
      case key::kCtrlPgUp: first_ = 1; break;
      // The last page of the lines read so far ends with the last of them.
      case key::kCtrlPgDn: first_ = std::max<int64_t>(1, count_ - kRows + 1); break;
      case key::kHome: column_ = 1; break;
      case key::kRight: column_ = std::min(column_ + 10, kMaxColumn + 1); break;
      case key::kLeft: column_ = std::max(column_ - 10, 1); break;
      default: return;
    }
    draw_all();
  }
  void status() {
    Screen& s = runtime().screen();
    std::string row(80, ' ');
    auto put = [&](size_t col, const std::string& t) { row.replace(col - 1, std::min(t.size(), 81 - col), t); };
    put(2, "File:");
    std::string shown = utf8_to_cp437(name_);
    shown.resize(12, ' ');
    put(8, shown);
    put(22, "Line:");
    // Up to the "Col:" text: 12 cells hold a first line and a count of
    // 999,999 lines each in the usual shapes.
    std::string lines = std::to_string(first_) + "/" + std::to_string(count_);
    lines.resize(12, ' ');
    put(28, lines);
    put(40, "Col: +");
    char col[8];
    std::snprintf(col, sizeof col, "%3d", column_);
    put(46, col);
    put(58, finished_ ? "*Finished*" : "*Reading*");
    char mem[16];
    std::snprintf(mem, sizeof mem, "%7ld", available_memory());
    put(71, mem);
    put(79, "K");
    s.text(25, 1, row, make_attr(0, 7));
  }

  TextLines lines_;
  std::string name_;
  MemoryTable<std::vector<int64_t>> blocks_;  // full blocks of line positions
  std::vector<int64_t> block_;                // the block being filled
  int64_t count_ = 0;                         // lines read
  int64_t read_pos_ = 0;                      // where reading goes on
  bool finished_ = false;
  int64_t first_ = 1;
  int column_ = 1;
};

}  // namespace

int TextLines::byte_at(int64_t pos) {
  constexpr size_t kChunk = 65536;
  if (buf_pos_ < 0 || pos < buf_pos_ || pos >= buf_pos_ + int64_t(buf_.size())) {
    int64_t start = pos - pos % int64_t(kChunk);
    buf_.resize(kChunk);
    long n = ::pread(fd_, buf_.data(), kChunk, start);
    if (n < 0) failed_ = true;
    if (n <= 0) {
      buf_.clear();
      buf_pos_ = -1;
      return -1;
    }
    buf_.resize(size_t(n));
    buf_pos_ = start;
    if (pos >= buf_pos_ + int64_t(buf_.size())) return -1;
  }
  return buf_[size_t(pos - buf_pos_)];
}

bool TextLines::read(int64_t pos, size_t limit, std::string* text, int64_t* next) {
  text->clear();
  form_feed_ = false;
  // CRs are dropped: a file whose last LF is followed only by a CR (the
  // LF CR line ends of the reports) has no further line.
  while (byte_at(pos) == '\r') ++pos;
  int c = byte_at(pos);
  if (c < 0 || c == 0x1A) return false;
  for (;;) {
    c = byte_at(pos);
    if (c < 0 || c == 0x1A) break;  // the end of the file ends the last line
    if (c == '\n' || c == '\f') {
      ++pos;
      form_feed_ = c == '\f';
      break;
    }
    if (text->size() >= limit) break;  // the rest is the next line
    ++pos;
    if (c == '\r') continue;
    if (c == '\t') {
      size_t to = std::min((text->size() / 8 + 1) * 8, limit);
      text->append(to - text->size(), ' ');
      continue;
    }
    text->push_back(char(c));
  }
  // A split line whose rest is only its line end has no further line.
  if (text->size() >= limit) {
    int64_t p = pos;
    while (byte_at(p) == '\r') ++p;
    int e = byte_at(p);
    if (e == '\n' || e == '\f') {
      form_feed_ = e == '\f';
      pos = p + 1;
    }
  }
  *next = pos;
  return true;
}

std::string printer_text(int fd, bool* failed) {
  TextLines lines(fd);
  std::string out, text;
  int64_t pos = 0, next = 0;
  while (lines.read(pos, kPrintRecord, &text, &next)) {
    if (!(lines.ended_by_form_feed() && text.empty())) out += text + "\r\n";
    if (lines.ended_by_form_feed()) out += '\f';
    pos = next;
  }
  if (failed) *failed = lines.failed();
  return out;
}

void VIEWFILE(std::string_view name) {
  int error = 0;
  int fd = open_typed(name, &error);
  if (fd < 0) {
    file_not_found();
    return;
  }
  std::string n = cp437_to_utf8(name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  Viewer(fd, n).run();
  ::close(fd);
}

void FILESPEC() {
  std::string name = FILESPEC_PREFILL;
  FILESPEC_PREFILL.clear();
  for (;;) {
    if (!ask_name(NameWindow::kFilespec, &name)) return;
    VIEWFILE(name);
  }
}

void PRN2CON() {
  Runtime& rt = runtime();
  Screen& s = rt.screen();
  OUT_TARGET.clear();
  OUT_DEVICE = "PRINTER";
  if (!ask_name(NameWindow::kPrint, &OUT_TARGET)) return;
  int error = 0;
  int fd = open_typed(OUT_TARGET, &error);
  if (fd < 0) {
    if (error != ENOENT) stop(record_error_text(error == EACCES ? record_error::kAccessDenied : 31));
    s.text_centred(22, 1, 80, "REPORT FILE DOES NOT EXIST");
    s.text_centred(23, 1, 80, "Press any key to EXIT");
    rt.beep();
    rt.wait_key();
    return;
  }
  bool failed = false;
  std::string job = printer_text(fd, &failed);
  ::close(fd);
  // A read that fails stops the program, as every unexpected file error does;
  // nothing half-read is printed.
  if (failed) stop(record_error_text(record_error::kReadFault));
  print_job(job);
}

}  // namespace zano::utilities
