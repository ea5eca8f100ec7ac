/*
 * Keeps the screen as one array of cells, collects redirected output as text by target, and
 * answers command lines from tables that the tests fill in. Engine output arrives through write
 * and tty, which share the cursor, or through draw, which leaves it alone. Each key wait saves the
 * screen text, so a test can still see a message that a later clear has wiped.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "fakes.h"
#include "runtime/paths.h"

namespace zano::batch::test {

// Rows lie one after another, and positions count from 1: row 2, column 1 of an 80-column screen
// is cell 80.
FakeConsole::FakeConsole(int rows, int cols) : rows_(rows), cols_(cols), cells_(size_t(rows * cols)) {}

void FakeConsole::clear(uint8_t attr) {
  for (auto& c : cells_) c = {' ', attr};
  crow = ccol = 1;
  ++clears;
  log.push_back("clear");
}

void FakeConsole::draw(int row, int col, std::string_view cp437, uint8_t attr) {
  for (size_t i = 0; i < cp437.size(); ++i) {
    int c = col + int(i);
    // Cells off the screen are skipped, not wrapped: four characters from column 79 of 80 leave
    // two.
    if (row < 1 || row > rows_ || c < 1 || c > cols_) continue;
    cells_[size_t((row - 1) * cols_ + (c - 1))] = {uint8_t(cp437[i]), attr};
  }
}

// Moves down without touching the column, so the callers set ccol themselves. At the bottom, the
// top row is rotated to the end and blanked in the screen attribute, not in that of the last
// clear.
void FakeConsole::newline() {
  if (++crow > rows_) {
    std::rotate(cells_.begin(), cells_.begin() + cols_, cells_.end());
    for (int c = 0; c < cols_; ++c) cells_[size_t((rows_ - 1) * cols_ + c)] = {' ', screen};
    crow = rows_;
  }
}

void FakeConsole::put(uint8_t ch, uint8_t attr) {
  // The wrap waits for the next character. Filling column 80 leaves ccol at 81, so a full bottom
  // row does not scroll until more is written.
  if (ccol > cols_) {
    ccol = 1;
    newline();
  }
  cells_[size_t((crow - 1) * cols_ + (ccol - 1))] = {ch, attr};
  ++ccol;
}

void FakeConsole::write(std::string_view cp437, uint8_t attr) {
  for (char c : cp437) put(uint8_t(c), attr);
}

void FakeConsole::tty(std::string_view cp437) {
  for (char ch : cp437) {
    uint8_t c = uint8_t(ch);
    if (c == '\r') {
      ccol = 1;
    } else if (c == '\n') {
      newline();
    } else if (c == '\a') {
    } else if (c == '\b') {
      if (ccol > 1) --ccol;
    } else {
      // The teletype keeps the attribute of the cell it writes over.
      if (ccol > cols_) {
        // Done here ahead of put, because the attribute is read from the cell first. With the
        // cursor at column 81 of row 25, the index would be 2000, one past the last cell.
        ccol = 1;
        newline();
      }
      put(c, cells_[size_t((crow - 1) * cols_ + (ccol - 1))].attr);
    }
  }
}

int FakeConsole::read_key() {
  ++key_waits;
  log.push_back("wait");
  // Saved before the queue is looked at, so the screen is kept even when no key is left.
  at_waits.push_back(text());
  if (keys.empty()) {
    gone_ = true;
    return -1;
  }
  int k = keys.front();
  keys.pop_front();
  return k;
}

std::string FakeConsole::row_text(int row) const {
  std::string s;
  for (int c = 1; c <= cols_; ++c) s += char(at(row, c).ch);
  return s;
}

std::string FakeConsole::text() const {
  std::string all;
  for (int r = 1; r <= rows_; ++r) {
    std::string s = row_text(r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    all += s + "\n";
  }
  return all;
}

void FakeOutput::write(std::string_view cp437) {
  if (current.empty() || current == "CON")
    console_.tty(cp437);
  else
    files[current] += std::string(cp437);
}

std::string FakeOutput::redirect(std::string_view target, const std::string&) {
  if (!fail_with.empty()) return fail_with;
  current = target_name(target);
  // Makes an empty entry, so a redirection that receives no text can still be seen by the tests.
  files[current];
  return {};
}

void FakeOutput::end_redirect() { current.clear(); }

CommandResult FakeRunner::run(std::string_view line) {
  std::string l(line);
  // Recorded before any answer is chosen, so lines that cannot run are counted too.
  commands.push_back(l);
  if (std::find(unable.begin(), unable.end(), l) != unable.end()) return {false, 0};
  if (l.rfind("zanokey", 0) == 0) {
    if (keys.empty()) return {true, 255};
    int k = keys.front();
    keys.pop_front();
    return {true, k};
  }
  // The hook runs before the code is looked up. A line with an entry in codes returns here, so its
  // md, rd or cd is not carried out on the real tree.
  if (auto h = hooks.find(l); h != hooks.end()) h->second();
  if (auto c = codes.find(l); c != codes.end()) return {true, c->second};
  // md and rd on the real tree, so that a later cd finds the folder.
  if (l.rfind("md ", 0) == 0) return {true, ::mkdir(host_path_in(dir_, l.substr(3)).c_str(), 0700) == 0 ? 0 : 1};
  if (l.rfind("rd ", 0) == 0) return {true, ::rmdir(host_path_in(dir_, l.substr(3)).c_str()) == 0 ? 0 : 1};
  std::string to;
  if (l == "cd.." || l == "cd ..")
    to = "..";
  else if (l.rfind("cd ", 0) == 0)
    to = l.substr(3);
  if (!to.empty()) {
    // Going up cuts the last part of the path: /tmp/x/holdmcd becomes /tmp/x. The folder changes
    // only if the new path is a real one; otherwise the answer is 1.
    std::string next = to == ".." ? dir_.substr(0, dir_.find_last_of('/')) : host_path_in(dir_, to);
    struct stat st {};
    if (stat(next.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {true, 1};
    dir_ = next;
  }
  return {true, 0};
}

std::vector<std::string> FakeRunner::work() const {
  std::vector<std::string> w;
  for (const auto& c : commands)
    if (c.rfind("zanokey", 0) != 0) w.push_back(c);
  return w;
}

}  // namespace zano::batch::test
