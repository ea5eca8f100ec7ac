// Pieces of the command interpreter shared by its source files.
#pragma once
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/cp437.h"
#include "runtime/dos_shell.h"

namespace zano::dos_shell_detail {

enum class Device { kNone, kPrinter, kNul, kCon };
// PRN, LPT1, NUL and CON in any case, in any directory, with an extension
// or a trailing ":".
Device device_of(std::string_view name);

// The text without its double quotes.
std::string unquote(std::string_view s);

bool write_all(int fd, std::string_view s);

std::string trim(std::string_view s);
std::string lower(std::string_view s);
std::string upper_ascii(std::string_view s);

// One key from a terminal (no echo, no line; the rest of a key's sequence
// goes with it) or one byte from elsewhere; -1 at the end of the input.
int read_key(int fd);
// One line with its end from a terminal (echoed, the interrupt and suspend
// keys made plain characters, so a Ctrl-Z ends the text of "copy con") or
// from elsewhere; false at the end of the input.
bool read_console_line(int fd, std::string* line);

struct Token {
  std::string text;
  bool is_switch = false;  // text is the switch letter, lower case
  bool plus = false;       // a "+" of copy
};
// Splits arguments: blanks separate, double quotes group; with `plus`, "+"
// is a word of its own. "/" followed by one letter and then the end of the
// word starts a switch when the letter is one of `switches`; a word that is
// just "/" and a letter is a switch of a command with switches (an unknown
// one: the command says so); every other "/" is a path separator.
std::vector<Token> tokenize(std::string_view args, std::string_view switches, bool plus);

// The new name of `name` under a wildcard pattern, as ren and copy give it:
// "?" takes the name's character at its place, "*" the rest of that part,
// other characters stand; name and extension part by part.
std::string apply_wildcard_name(std::string_view name, std::string_view pattern);

}  // namespace zano::dos_shell_detail

namespace zano {

// ---- Output of one command ---------------------------------------------------
// The console (the terminal taken from the program's screen at first use), a
// file, NUL, or a print job collected until the command ends.
class DosShell::Output {
 public:
  enum class Kind { kConsole, kFile, kNul, kPrinter };
  Output(DosShell& shell, Kind kind, int fd) : shell_(shell), kind_(kind), fd_(fd) {
    if (kind_ == Kind::kConsole) tty_ = ::isatty(fd_) == 1;
  }
  Kind kind() const { return kind_; }
  bool console_tty() const { return kind_ == Kind::kConsole && tty_; }
  // Text of the interpreter: "\n" ends a line (CR LF on the printer).
  void text(std::string_view s) {
    if (kind_ == Kind::kPrinter) {
      for (char c : s) {
        if (c == '\n') printed_ += '\r';
        printed_ += c;
      }
      return;
    }
    put(s);
  }
  void line(std::string_view s) {
    text(s);
    text("\n");
  }
  // File bytes as they stand; a terminal gets CP437 shown as UTF-8.
  void raw(std::string_view s) {
    if (kind_ == Kind::kPrinter) {
      printed_.append(s);
    } else if (console_tty()) {
      std::string shown;
      for (unsigned char c : s) {
        if (c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\b' || c == 7) {
          shown += static_cast<char>(c);
        } else {
          append_utf8(shown, cp437_to_unicode(c));
        }
      }
      put(shown);
    } else {
      put(s);
    }
  }
  bool failed() const { return failed_; }
  std::string take_print_job() { return std::move(printed_); }

 private:
  void put(std::string_view s) {
    if (kind_ == Kind::kNul || s.empty()) return;
    if (kind_ == Kind::kConsole) shell_.take_terminal();
    if (!dos_shell_detail::write_all(fd_, s)) failed_ = true;
  }
  DosShell& shell_;
  Kind kind_;
  int fd_;
  bool tty_ = false;
  bool failed_ = false;
  std::string printed_;
};


}  // namespace zano
