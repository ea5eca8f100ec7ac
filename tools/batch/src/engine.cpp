/*
 * Executes a script one statement at a time and keeps the state the statements share: the
 * errorlevel, the screen attribute and the current text attribute. run() finds the labels, moves a
 * program counter and hands the work to small methods. Commands go to the runner, and their exit
 * codes become the errorlevel that later jumps test. Boxes and tagged text go to the console,
 * while echoed text goes to out_, which a statement can redirect. File checks and redirections use
 * the runner's current directory, so a change of directory affects the statements after it.
 */
#include "batch/engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "runtime/dos_dir.h"
#include "runtime/paths.h"

namespace zano::batch {
namespace {

// The index is the colour number in a PC text attribute, so the order must stay: 8 to 15 are 0 to
// 7 with the intensity bit 8 added, as red 4 and bright red 12.
constexpr const char* kColourNames[16] = {
    "black",       "blue",         "green",       "cyan",       "red",        "magenta",
    "brown",       "white",        "gray",        "bright blue", "bright green", "bright cyan",
    "bright red",  "bright magenta", "yellow",    "bright white"};

bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter for bytes above 127: tolower does not accept the negative values they have
  // where char is signed.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int fg_of(uint8_t a) { return a & 15; }
int bg_of(uint8_t a) { return (a >> 4) & 7; }
// Bits 0 to 3 hold the foreground, 4 to 6 the background and 7 the blink flag. Bright white 15 on
// blue 1 gives 0x1F, or 0x9F when it blinks.
uint8_t attr_of(int fg, int bg, bool blink) {
  return uint8_t((fg & 15) | ((bg & 7) << 4) | (blink ? 0x80 : 0));
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The host directory of a DOS directory part, relative to `cwd`.
std::string host_dir(std::string_view dir, const std::string& cwd) {
  if (dir.empty()) return cwd;
  // A drive letter counts as rooted even with no backslash after it. A path that dos_path cannot
  // map becomes empty, which is_directory answers with false.
  bool rooted = is_separator(dir.front()) || (dir.size() >= 2 && dir[1] == ':');
  if (rooted) return dos_path(dir).value_or(std::string());
  return host_path_in(cwd, dir);
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int colour_of_tag(std::string_view name) {
  for (int i = 0; i < 16; ++i)
    if (same_text(name, kColourNames[i])) return i;
  return -1;
}

Engine::Engine(Console& console, StandardOutput& out, CommandRunner& runner)
    : console_(console), out_(out), runner_(runner) {
  console_.set_screen_attr(screen_attr_);
}

void Engine::clear_screen(int fg, int bg) {
  screen_attr_ = attr_of(fg, bg, false);
  text_attr_ = screen_attr_;
  console_.set_screen_attr(screen_attr_);
  console_.clear(screen_attr_);
}

// Writes the box row by row in code page 437 line characters, the inside as blanks in the box's
// colours. Style 1 gives single lines, other values double ones.
void Engine::draw_box(int style, int fg, int bg, int height, int width, int col, int row) {
  if (height < 1 || width < 1) return;
  if (console_.monochrome()) {
    // Blue would show as underlined on a monochrome display.
    if (fg == 1) fg = 7;
    if (fg == 9) fg = 15;
  }
  uint8_t a = attr_of(fg, bg, false);
  bool single = style == 1;
  const char tl = single ? '\xDA' : '\xC9', tr = single ? '\xBF' : '\xBB';
  const char bl = single ? '\xC0' : '\xC8', br = single ? '\xD9' : '\xBC';
  const char h = single ? '\xC4' : '\xCD', v = single ? '\xB3' : '\xBA';
  for (int r = 0; r < height; ++r) {
    std::string cells(size_t(width), ' ');
    bool edge = r == 0 || r == height - 1;
    if (edge) std::fill(cells.begin(), cells.end(), h);
    if (width >= 1) cells.front() = r == 0 ? tl : r == height - 1 ? bl : v;
    if (width >= 2) cells.back() = r == 0 ? tr : r == height - 1 ? br : v;
    if (height == 1) {
      cells.front() = tl;
      if (width >= 2) cells.back() = tr;
    }
    console_.draw(row + r, col, cells, a);
  }
}

void Engine::locate(int col, int row) {
  // std::clamp needs an upper bound no lower than the lower one, hence the max for a console that
  // reports no size. On 80 columns, column 95 becomes 80 and column 0 becomes 1.
  col = std::clamp(col, 1, std::max(1, console_.cols()));
  row = std::clamp(row, 1, std::max(1, console_.rows()));
  console_.locate(col, row);
}

// Collects text into runs of one colour and lets each known tag change the attribute for what
// follows. The pair "~<" prints a plain "<". The colours return to the screen's at the end, so a
// tag does not carry over into the next call.
void Engine::print_tagged(std::string_view text) {
  std::string run;  // text waiting in the current colours
  auto flush = [&] {
    if (!run.empty()) console_.write(run, text_attr_);
    run.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '~' && i + 1 < text.size() && text[i + 1] == '<') {
      run += '<';
      ++i;
      continue;
    }
    if (c == '<') {
      size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        std::string_view name = text.substr(i + 1, close - i - 1);
        int fg = fg_of(text_attr_), bg = bg_of(text_attr_);
        bool blink = text_attr_ & 0x80;
        bool known = true;
        int colour = colour_of_tag(name);
        if (colour >= 0) {
          fg = colour;
        } else if (same_text(name, "bold")) {
          // Adds the intensity bit alone: brown 6 becomes yellow 14, and a bright colour stays as
          // it is.
          fg |= 8;
        } else if (same_text(name, "blink")) {
          blink = true;
        } else if (same_text(name, "highlight")) {
          fg = 15;
          bg = 0;
        } else if (same_text(name, "normal")) {
          fg = fg_of(screen_attr_);
          bg = bg_of(screen_attr_);
          blink = false;
        } else if (same_text(name, "reverse")) {
          // The intensity bit stays with the foreground, since a background has no room for it:
          // yellow 14 on blue 1 becomes bright blue 9 on brown 6.
          int nf = bg | (fg & 8), nb = fg & 7;
          fg = nf;
          bg = nb;
        } else if (same_text(name, "underline")) {
          // The underline attribute of a monochrome display: foreground 1 on black.
          fg = (fg & 8) | 1;
          bg = 0;
        } else {
          known = false;
        }
        if (known) {
          // The waiting text goes out before the attribute changes, or it would take the colours
          // of the tag that follows it.
          flush();
          text_attr_ = attr_of(fg, bg, blink);
          i = close;
          continue;
        }
      }
    }
    // An unknown or unclosed tag also ends up here with i still on its "<", so it is printed as
    // ordinary text, character by character.
    run += c;
  }
  flush();
  reset_colours();
}

void Engine::reset_colours() { text_attr_ = screen_attr_; }

void Engine::echo_text(std::string_view text) { out_.write(text); }

void Engine::wait_key() { console_.read_key(); }

// A command that did not run leaves the errorlevel as it was, so a test after it sees the value of
// an earlier command.
void Engine::run_command(std::string_view line) {
  CommandResult r = runner_.run(line);
  console_.refresh();
  if (!r.ran) {
    console_.tty(std::string(kUnableToRun) + std::string(line) + "\r\n");
    return;
  }
  errorlevel_ = uint16_t(r.exit_code);
}

// Runs a key-reading command whose exit code goes to the errorlevel, where the script tests it.
// False sends the script to the statement's label: the console is gone, the command did not run,
// or it returned kNoKey.
bool Engine::read_key(std::string_view line) {
  if (console_.gone()) return false;
  CommandResult r = runner_.run(line);
  console_.refresh();
  if (!r.ran) {
    console_.tty(std::string(kUnableToRun) + std::string(line) + "\r\n");
    return false;
  }
  errorlevel_ = uint16_t(r.exit_code);
  return r.exit_code != kNoKey && !console_.gone();
}

bool Engine::file_exists(std::string_view name) const {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  if (name.empty()) return false;
  const std::string cwd = runner_.current_dir();
  size_t cut = name.find_last_of("\\/");
  std::string dir;
  if (cut != std::string_view::npos) {
    dir = std::string(name.substr(0, cut));
    // "\X" and "A:\X" keep their root.
    if (dir.empty() || (dir.size() == 2 && dir[1] == ':')) dir = std::string(name.substr(0, cut + 1));
  } else if (name.size() >= 2 && name[1] == ':') {
    // A drive with no separator is taken at its root, so "A:nul" looks for the directory "A:\".
    dir = std::string(name.substr(0, 2)) + "\\";
  }
  // A name ending in "nul" is searched with the system attribute only: the
  // device is found in every directory that exists.
  if (name.size() >= 3 && same_text(name.substr(name.size() - 3), "nul"))
    return is_directory(host_dir(dir, cwd));
  return dos_file_exists(name, cwd);
}

void Engine::redirect_output(std::string_view target) {
  // An empty string means success. After a failure the script still goes on with its next
  // statement.
  std::string failure = out_.redirect(target, runner_.current_dir());
  if (!failure.empty()) console_.tty(failure + "\r\n");
}

void Engine::end_redirect() { out_.end_redirect(); }

void Engine::to_data_dir() { runner_.change_dir(data_dir()); }

void Engine::run(const Script& script) {
  // Labels are collected first so that jumps can go forward as well as back. Of two equal labels
  // the later one counts.
  std::map<std::string, size_t> labels;
  for (size_t i = 0; i < script.statements.size(); ++i)
    if (script.statements[i].op == Op::kLabel) labels[script.statements[i].label] = i;
  auto jump = [&](const std::string& to, size_t& pc) {
    auto it = labels.find(to);
    // An unknown label puts the counter past the last statement, which ends the script.
    pc = it == labels.end() ? script.statements.size() : it->second;
  };
  size_t pc = 0;
  while (pc < script.statements.size()) {
    // The counter moves on before the statement acts, so a jump can simply overwrite it.
    const Statement& st = script.statements[pc++];
    switch (st.op) {
      case Op::kLabel: break;
      case Op::kGoto: jump(st.label, pc); break;
      case Op::kIfErrorlevel:
        // True for the given value and for higher ones: with errorlevel 3 a test for 1 jumps too,
        // so scripts test the highest value first.
        if (errorlevel_ >= unsigned(st.a)) jump(st.label, pc);
        break;
      case Op::kIfExist:
        if (file_exists(st.text)) jump(st.label, pc);
        break;
      case Op::kIfNotExist:
        if (!file_exists(st.text)) jump(st.label, pc);
        break;
      case Op::kClear: clear_screen(st.a, st.b); break;
      case Op::kDrawBox: draw_box(st.a, st.b, st.c, st.d, st.e, st.f, st.g); break;
      case Op::kLocate: locate(st.a, st.b); break;
      case Op::kPrintTagged: print_tagged(st.text); break;
      case Op::kResetColours: reset_colours(); break;
      case Op::kEcho: echo_text(st.text); break;
      case Op::kWaitKey: wait_key(); break;
      case Op::kRun: run_command(st.text); break;
      case Op::kReadKey:
        if (!read_key(st.text)) jump(st.label, pc);
        break;
      case Op::kRedirect: redirect_output(st.text); break;
      case Op::kEndRedirect: end_redirect(); break;
      case Op::kToDataDir: to_data_dir(); break;
      case Op::kEnd: pc = script.statements.size(); break;
    }
  }
}

}  // namespace zano::batch
