/*
 * Composes report text in bands and sends them, page by page, to a file or into one print job. A
 * Band holds the current line in line_, where columns can still be overwritten, and moves it to
 * done_ when raw bytes arrive. A Report has to be opened before print takes anything; print then
 * starts and ends pages itself through the layout's header and footer, and close ends the last
 * page. After a failed write nothing more is emitted until the next open.
 */
#include "runtime/report.h"

#include "runtime/notice.h"
#include "runtime/paths.h"
#include "runtime/printer.h"

namespace zano {
namespace {

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string dos_error_text(uint16_t code) {
  switch (code) {
    case dos_error::kFileNotFound: return "File not found";
    case dos_error::kPathNotFound: return "Path not found";
    case dos_error::kTooManyOpenFiles: return "Too many open files";
    case dos_error::kAccessDenied: return "Access denied";
    default: return "Error " + std::to_string(code);
  }
}

}  // namespace

// ---- Band ---------------------------------------------------------------

int Band::line_feeds() const {
  // line_feeds_ covers flushed text only. Feeds in the line still being composed are counted
  // afresh here, because at() accepts text containing '\n'.
  int n = line_feeds_;
  for (char c : line_) n += c == '\n';
  return n;
}

// Moves line_col_ past the flushed text, so at() goes on measuring from the left edge of the
// paper. Ten characters flushed from column 1 make it 11, and column 15 is then index 4 of the new
// line_.
void Band::flush() {
  for (char c : line_) line_feeds_ += c == '\n';
  done_ += line_;
  line_col_ += static_cast<int>(line_.size());
  line_.clear();
}

// Overwrites what lies under the text and keeps what is on either side. With line_col_ at 1,
// column 5 is index 4, so "ab" makes the line at least 6 long. An empty text still pads the line
// up to its column.
Band& Band::at(int column, std::string_view text) {
  if (column < 1) column = 1;
  // A column the paper has passed: the text follows what is there.
  size_t pos = column < line_col_ ? line_.size() : static_cast<size_t>(column - line_col_);
  if (line_.size() < pos) line_.append(pos - line_.size(), ' ');
  if (line_.size() < pos + text.size()) line_.resize(pos + text.size(), ' ');
  line_.replace(pos, text.size(), text);
  return *this;
}

Band& Band::field(int column, const CompiledPicture& picture, std::string_view value) {
  if (picture.width == 0) return *this;
  return at(column, picture_format(value, picture));
}

// A leading '@' is dropped before compiling. A picture that does not compile leaves the band as it
// was.
Band& Band::field(int column, std::string_view picture, std::string_view value) {
  if (!picture.empty() && picture.front() == '@') picture.remove_prefix(1);
  auto pic = std::make_unique<CompiledPicture>();
  if (picture_compile(picture, *pic) != 0) return *this;
  return field(column, *pic, value);
}

// The composed line goes out first, so the bytes follow it. Only '\r' returns to column 1: '\n' is
// counted but keeps the column, and other control bytes take no column.
Band& Band::raw(std::string_view bytes) {
  flush();
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    done_ += ch;
    if (c == '\r') {
      line_col_ = 1;
    } else if (c == '\n') {
      ++line_feeds_;
    } else if (c >= 0x20) {
      ++line_col_;
    }
  }
  return *this;
}

Band& Band::lf(int count) {
  for (int i = 0; i < count; ++i) raw("\n");
  return *this;
}

// ---- Report -------------------------------------------------------------

bool report_target_is_printer(std::string_view target) {
  // Blanks, case, a leading '+' and one final ':' do not matter: "+lpt1:" becomes "LPT1". An empty
  // target, or a '+' alone, also means the printer.
  std::string t = upper(trimmed(target));
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  if (!t.empty() && t.back() == ':') t.pop_back();
  return t.empty() || t == "LPT1" || t == "LPT2" || t == "LPT3" || t == "PRN";
}

Report::~Report() {
  if (open_) close();
}

bool Report::open(std::string_view target, ReportLayout layout) {
  // Closing first sends the old report's last footer and job while its own layout is still in
  // place.
  if (open_) close();
  layout_ = std::move(layout);
  failed_ = false;
  page_open_ = false;
  page_ = 0;
  lines_ = 0;
  job_.clear();
  target_ = trimmed(target);
  if (report_target_is_printer(target_)) {
    to_printer_ = true;
    open_ = true;
    return true;
  }
  to_printer_ = false;
  bool append = !target_.empty() && target_.front() == '+';
  std::string name = append ? target_.substr(1) : target_;
  auto path = dos_path(name);
  if (!path) {
    notify_user("Cannot open " + name + " - Path not found");
    return false;
  }
  FileHandle h = kNoFile;
  if (append) {
    h = file_open(*path, kOpenWrite);
    // Appending creates the file only when it was not found; any other error is reported instead
    // of being hidden by a create.
    if (h == kNoFile && file_last_error() == dos_error::kFileNotFound) h = file_create(*path);
    if (h != kNoFile && file_seek(h, 0, 2) < 0) {
      file_close(h);
      h = kNoFile;
    }
  } else {
    h = file_create(*path);
  }
  if (h == kNoFile) {
    notify_user("Cannot open " + name + " - " + dos_error_text(file_last_error()));
    return false;
  }
  file_ = h;
  open_ = true;
  return true;
}

// Tells the user once per open report; later failures find failed_ set and stay silent.
void Report::write_failed() {
  if (!failed_) {
    std::string name = target_.empty() || target_.front() != '+' ? target_ : target_.substr(1);
    notify_user("Cannot write " + name + " - " + dos_error_text(file_last_error()));
  }
  failed_ = true;
}

bool Report::emit(const std::string& bytes) {
  if (bytes.empty() || failed_) return !failed_;
  if (to_printer_) {
    job_ += bytes;
    return true;
  }
  if (file_write(file_, bytes.data(), bytes.size()) != 0) {
    write_failed();
    return false;
  }
  return true;
}

void Report::start_page() {
  // The page number goes up before the header is built, so the header gets the report with its new
  // page already counted.
  ++page_;
  lines_ = 0;
  page_open_ = true;
  if (layout_.header) {
    Band b = layout_.header(*this);
    emit(b.bytes());
    lines_ += b.line_feeds();
  }
}

void Report::end_page() {
  if (layout_.footer) {
    Band b = layout_.footer(*this);
    emit(b.bytes());
    lines_ += b.line_feeds();
  }
  page_open_ = false;
}

// A page breaks only before a band, when the count has already reached the limit. With a length of
// 60 and 58 lines used, a band of 5 feeds still prints and makes 63; the next band with a feed
// starts a new page. A band without feeds never breaks one, and a length of 0 or less means one
// endless page.
bool Report::print(const Band& band) {
  if (!open_) return false;
  if (!page_open_) {
    start_page();
  } else if (layout_.page_length > 0 && band.line_feeds() > 0 &&
             lines_ >= layout_.page_length) {
    end_page();
    start_page();
  }
  emit(band.bytes());
  lines_ += band.line_feeds();
  return !failed_;
}

bool Report::close() {
  if (!open_) return false;
  if (page_open_) end_page();
  open_ = false;
  // Read after end_page, so that a failure while writing the last footer counts too.
  bool ok = !failed_;
  if (to_printer_) {
    if (ok && !job_.empty()) {
      PrintOutcome o = print_job(job_);
      ok = o.delivered || o.held;
    }
    job_.clear();
    return ok;
  }
  // The file is closed even after a failed write, since the call stands before the test of ok;
  // only the message is skipped then.
  if (file_close(file_) != 0 && ok) {
    write_failed();
    ok = false;
  }
  file_ = kNoFile;
  return ok;
}

}  // namespace zano
