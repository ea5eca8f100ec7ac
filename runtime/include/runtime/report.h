// Printed reports: bands of text sent to the printer or to a file.
//
// A Band is the bytes of one printed block as they reach the paper: text and
// values formatted by pictures at 1-based columns of the current line, and
// control bytes (CR, LF, FF, printer
// codes) as they stand. Nothing is translated: text is CP437 and NUL bytes
// are kept. A line feed moves the paper one line; the band's line feeds are
// what the page counts.
//
// A Report is opened on a target, prints bands one at a time and is closed:
// - "" (no target): the standard printer; "LPT1" (also "LPT2", "LPT3",
//   "PRN", any case, a trailing ":" allowed), with or without a "+" in
//   front: the printer. One closed report is one print job (printer.h).
// - any other text is a DOS file name (paths.h); a "+" in front adds to the
//   end of the file, else the file is started anew.
// Pages: the header band goes before the first band of every page, the
// footer band ends every page. A new page is started only before a band that
// has a line feed and would begin below the page length (the line feeds
// printed on the page reach the page length), so a band is never split and a
// band longer than the page runs past it. Header and footer are made when
// they are printed, so they can show the page number.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "datafile/fileio.h"
#include "datafile/picture.h"

namespace zano {

class Band {
 public:
  Band() = default;
  // A band of these bytes as they stand.
  static Band of(std::string_view bytes) { return Band().raw(bytes); }

  // Text at a 1-based column of the current line: blanks fill up to the
  // column; text already placed there is overwritten. A column left of
  // what the paper has passed (control bytes since) prints at once.
  Band& at(int column, std::string_view text);
  // A value (as text: datafile/picture.h) formatted by a picture at a column,
  // as wide as the picture. The picture text may start with "@"; a
  // malformed one prints nothing.
  Band& field(int column, const CompiledPicture& picture, std::string_view value);
  Band& field(int column, std::string_view picture, std::string_view value);
  // Bytes as they stand. CR returns to column 1; other bytes below 0x20 do
  // not move the column, every other byte moves it by one.
  Band& raw(std::string_view bytes);
  Band& cr() { return raw("\r"); }
  Band& lf(int count = 1);
  Band& ff() { return raw("\f"); }
  // The line end of the printed layouts: line feed, then carriage return.
  Band& next_line() { return raw("\n\r"); }

  std::string bytes() const { return done_ + line_; }
  int line_feeds() const;

 private:
  void flush();
  std::string done_;  // bytes up to the last control byte
  std::string line_;  // text placed since, starting at column line_col_
  int line_col_ = 1;
  int line_feeds_ = 0;
};

class Report;
// Makes a header or footer band when it is printed.
using BandMaker = std::function<Band(const Report&)>;

struct ReportLayout {
  int page_length = 0;  // lines per page; 0 = no page breaks
  BandMaker header;     // empty: none
  BandMaker footer;
};

// Contract: open, print any number of bands, close; a failed open shows a
// message (notice.h) and returns false, and the report stays closed (print
// and close then do nothing and return false). A write that fails shows a
// message once and makes print and close return false. Destroying an open
// report closes it.
class Report {
 public:
  Report() = default;
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  bool open(std::string_view target, ReportLayout layout = {});
  bool print(const Band& band);
  bool close();

  bool is_open() const { return open_; }
  bool to_printer() const { return to_printer_; }
  // The page being printed (1 on the first page; 0 before the first band).
  int page() const { return page_; }
  // Line feeds printed on the current page so far (header included).
  int line() const { return lines_; }
  ReportLayout& layout() { return layout_; }

 private:
  bool emit(const std::string& bytes);
  void start_page();
  void end_page();
  void write_failed();

  ReportLayout layout_;
  bool open_ = false;
  bool to_printer_ = false;
  bool failed_ = false;
  bool page_open_ = false;
  int page_ = 0;
  int lines_ = 0;
  std::string target_;
  FileHandle file_ = kNoFile;
  std::string job_;  // the printer job being built
};

// True when the target names the printer ("" , "LPT1", "+LPT1", "prn:", ...).
bool report_target_is_printer(std::string_view target);

}  // namespace zano
