// In-memory stand-ins for the batch run time's console, standard output and
// command runner.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "batch/commands.h"
#include "batch/console.h"
#include "batch/output.h"

namespace zano::batch::test {

struct FakeCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

// A 80 x 25 screen (or another size) with a cursor and a queue of keys. No
// keys left reads as a terminal that has gone.
class FakeConsole : public Console {
 public:
  FakeConsole(int rows = 25, int cols = 80);
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  bool monochrome() const override { return mono; }
  void set_screen_attr(uint8_t attr) override { screen = attr; }
  void clear(uint8_t attr) override;
  void draw(int row, int col, std::string_view cp437, uint8_t attr) override;
  void locate(int col, int row) override {
    crow = row;
    ccol = col;
  }
  void write(std::string_view cp437, uint8_t attr) override;
  void tty(std::string_view cp437) override;
  void refresh() override { ++refreshes; }
  int read_key() override;
  bool gone() const override { return gone_; }

  std::string row_text(int row) const;  // CP437, trailing blanks kept
  std::string text() const;             // every row, trailing blanks cut, joined by "\n"
  const FakeCell& at(int row, int col) const { return cells_[size_t((row - 1) * cols_ + (col - 1))]; }

  bool mono = false;
  uint8_t screen = 0x07;
  int crow = 1, ccol = 1;
  int clears = 0, refreshes = 0, key_waits = 0;
  std::deque<int> keys;
  std::vector<std::string> log;  // "clear", "wait" in order, for the tests
  std::vector<std::string> at_waits;  // the screen text at each key wait

 private:
  void put(uint8_t ch, uint8_t attr);
  void newline();
  int rows_, cols_;
  std::vector<FakeCell> cells_;
  bool gone_ = false;
};

// Standard output onto the fake console, or into the text of a redirection.
class FakeOutput : public StandardOutput {
 public:
  explicit FakeOutput(FakeConsole& c) : console_(c) {}
  void write(std::string_view cp437) override;
  std::string redirect(std::string_view target, const std::string& dir) override;
  void end_redirect() override;

  std::map<std::string, std::string> files;  // target -> what went there
  std::string fail_with;                      // a redirection failure to give
  std::string current;                        // the target now, "" none

 private:
  FakeConsole& console_;
};

// Records every command; "cd" moves within a real directory tree; the key
// reader answers from `keys` (none left: 255); other commands answer from
// `codes` (by command line, else 0) and may run a hook.
class FakeRunner : public CommandRunner {
 public:
  explicit FakeRunner(std::string dir) : dir_(std::move(dir)) {}
  CommandResult run(std::string_view line) override;
  std::string current_dir() const override { return dir_; }
  bool change_dir(const std::string& host_dir) override {
    dir_ = host_dir;
    return true;
  }

  std::vector<std::string> commands;  // every line, the key reader's too
  std::deque<int> keys;               // the key reader's exit codes
  std::map<std::string, int> codes;
  std::map<std::string, std::function<void()>> hooks;
  std::vector<std::string> unable;  // lines that "cannot run"
  FakeOutput* out = nullptr;        // where "type" and the hooks can write

  // The commands other than the key reader's.
  std::vector<std::string> work() const;

 private:
  std::string dir_;
};

}  // namespace zano::batch::test
