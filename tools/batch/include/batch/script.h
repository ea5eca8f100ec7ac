// The script of a batch tool: a fixed list of statements with labels. Control
// moves only by jumps, by errorlevel tests and by file tests; there are no
// variables. Each tool's script is written as data with the builders below,
// one file per tool, so that it reads as a table of screens, keys and jumps.
//
// Lines that a tool writes through standard output end in CR LF, as on the
// PC; a "blank" line is the character 0xFF (shown as a blank) and CR LF.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zano::batch {

enum class Op {
  kLabel,          // text: the label
  kGoto,           // label
  kIfErrorlevel,   // number, label: jump when the errorlevel is at least number
  kIfExist,        // text: a name, label: jump when it exists
  kIfNotExist,     // text: a name, label: jump when it does not exist
  kClear,          // fg, bg
  kDrawBox,        // style, fg, bg, height, width, col, row
  kLocate,         // col, row
  kPrintTagged,    // text
  kResetColours,
  kEcho,           // text (written as it stands)
  kWaitKey,
  kRun,            // text: the command line
  kReadKey,        // text: the key reader's command line, label: where the
                   // screen's leave key goes when no key can be read
  kRedirect,       // text: file or device
  kEndRedirect,
  kToDataDir,      // changes to the data directory
  kEnd,
};

struct Statement {
  Op op;
  std::string text;
  std::string label;
  int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;
};

struct Script {
  std::string name;
  std::vector<Statement> statements;
};

// PC scan codes of the function keys as the key reader reports them.
inline constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                     kF8 = 66, kF9 = 67, kF10 = 68;
// The key reader's exit code when no key can be read (the terminal is gone).
inline constexpr int kNoKey = 255;

// Builders.
inline Statement stmt(Op op, std::string text = {}, std::string label = {}, int a = 0, int b = 0,
                      int c = 0, int d = 0, int e = 0, int f = 0, int g = 0) {
  Statement s;
  s.op = op;
  s.text = std::move(text);
  s.label = std::move(label);
  s.a = a, s.b = b, s.c = c, s.d = d, s.e = e, s.f = f, s.g = g;
  return s;
}
inline Statement label(std::string name) { return stmt(Op::kLabel, {}, std::move(name)); }
inline Statement go_to(std::string name) { return stmt(Op::kGoto, {}, std::move(name)); }
inline Statement if_errorlevel(int at_least, std::string to) {
  return stmt(Op::kIfErrorlevel, {}, std::move(to), at_least);
}
inline Statement if_exist(std::string name, std::string to) {
  return stmt(Op::kIfExist, std::move(name), std::move(to));
}
inline Statement if_not_exist(std::string name, std::string to) {
  return stmt(Op::kIfNotExist, std::move(name), std::move(to));
}
inline Statement clear(int fg, int bg) { return stmt(Op::kClear, {}, {}, fg, bg); }
// Style 1 a single line, anything else a double line.
inline Statement draw_box(int style, int fg, int bg, int height, int width, int col, int row) {
  return stmt(Op::kDrawBox, {}, {}, style, fg, bg, height, width, col, row);
}
inline Statement locate(int col, int row) { return stmt(Op::kLocate, {}, {}, col, row); }
inline Statement print_tagged(std::string text) { return stmt(Op::kPrintTagged, std::move(text)); }
inline Statement reset_colours() { return stmt(Op::kResetColours); }
inline Statement echo(std::string text) { return stmt(Op::kEcho, std::move(text)); }
// A line through standard output: the text and CR LF.
inline Statement line(std::string text) { return echo(std::move(text) + "\r\n"); }
// A line that shows as empty: 0xFF and CR LF.
inline Statement blank_line() { return echo("\xFF\r\n"); }
inline Statement wait_key() { return stmt(Op::kWaitKey); }
inline Statement run(std::string command) { return stmt(Op::kRun, std::move(command)); }
inline Statement read_key(std::string command, std::string leave) {
  return stmt(Op::kReadKey, std::move(command), std::move(leave));
}
inline Statement redirect_output(std::string target) { return stmt(Op::kRedirect, std::move(target)); }
inline Statement end_redirect() { return stmt(Op::kEndRedirect); }
inline Statement to_data_dir() { return stmt(Op::kToDataDir); }
inline Statement end() { return stmt(Op::kEnd); }

// A command with its standard output redirected: redirect, run, end.
inline std::vector<Statement> run_redirected(std::string command, std::string target) {
  return {redirect_output(std::move(target)), run(std::move(command)), end_redirect()};
}

// Problems of a script: a jump to a label it does not have, a label twice.
std::vector<std::string> script_problems(const Script& s);

// One statement or several in a row, so that a script is one brace list.
struct Piece {
  std::vector<Statement> statements;
  Piece(Statement st) { statements.push_back(std::move(st)); }
  Piece(std::vector<Statement> sts) : statements(std::move(sts)) {}
};
Script make_script(std::string name, std::initializer_list<Piece> pieces);

}  // namespace zano::batch
