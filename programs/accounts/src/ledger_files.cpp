// LGRGRP and DELSTAT: batch printing and deleting the statement and letter
// files of the LEDGER folder.
#include "accounts/ledger_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

#include "runtime/keys.h"
#include "runtime/notice.h"
#include "runtime/paths.h"
#include "runtime/printer.h"
#include "runtime/runtime.h"

namespace zano::tots {

namespace {

bool has_report_extension(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext == "STM" || ext == "CLT";
}

bool regular_file(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ledger_folder() {
  auto p = dos_path("LEDGER");
  struct stat st;
  if (!p || ::stat(p->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return *p;
}

std::vector<std::string> ledger_report_files(const std::string& folder) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (has_report_extension(n) && regular_file(folder + "/" + n)) names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

LedgerFileResult print_ledger_files(const std::string& folder, const std::vector<std::string>& names,
                                    const std::function<void(const std::string&)>& progress) {
  LedgerFileResult r;
  // The printer's messages go into the summary instead of one box per file.
  std::string notice;
  NoticeHook previous = set_notice_hook([&notice](std::string_view m) { notice = std::string(m); });
  for (const std::string& n : names) {
    if (progress) progress(n);
    std::string path = folder + "/" + n;
    if (!regular_file(path)) {
      r.failed.push_back({n, "not a regular file"});
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in.good() && !in.eof()) {
      r.failed.push_back({n, "cannot be read"});
      continue;
    }
    notice.clear();
    PrintOutcome o = deliver_job(bytes);
    if (o.delivered)
      r.done.push_back(n);
    else
      r.failed.push_back({n, notice.empty() ? o.reason : notice});
  }
  set_notice_hook(std::move(previous));
  return r;
}

LedgerFileResult delete_ledger_files(const std::string& folder, const std::vector<std::string>& names) {
  LedgerFileResult r;
  for (const std::string& n : names) {
    std::string path = folder + "/" + n;
    if (!has_report_extension(n) || !regular_file(path)) {
      r.failed.push_back({n, "not a regular statement or letter file"});
    } else if (::unlink(path.c_str()) != 0) {
      r.failed.push_back({n, std::strerror(errno)});
    } else {
      r.done.push_back(n);
    }
  }
  return r;
}

// ---- The screens -----------------------------------------------------------------

namespace {

constexpr int kFirstRow = 6;
constexpr int kLastRow = 21;
constexpr int kNameWidth = 15;
constexpr int kNameColumns = 5;

void screen_title(Runtime& rt, std::string_view title) {
  Screen& s = rt.screen();
  s.open_window({1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 15, 1});
  s.frame(1, 1, kScreenRows - 1, kScreenCols, Frame::kDouble);
  s.text_centred(2, 2, kScreenCols - 2, title);
  s.hide_cursor();
}

// The names in columns, then the failures one a line, as far as the rows go.
void show_result(Runtime& rt, std::string_view summary, const LedgerFileResult& r) {
  Screen& s = rt.screen();
  s.blank(4, 2, kLastRow - 3, kScreenCols - 2);
  s.text(4, 4, summary);
  int row = kFirstRow;
  size_t i = 0;
  for (; i < r.done.size() && row <= kLastRow; ++i) {
    s.text(row, 4 + int(i % kNameColumns) * kNameWidth, r.done[i].substr(0, kNameWidth - 1));
    if (i % kNameColumns == kNameColumns - 1) ++row;
  }
  if (i % kNameColumns != 0) ++row;
  size_t shown_failures = 0;
  if (!r.failed.empty() && row < kLastRow) {
    ++row;
    s.text(row++, 4, "Not done:");
    // Each failure with its reason, wrapped at blanks.
    const size_t width = kScreenCols - 10;
    for (; shown_failures < r.failed.size() && row <= kLastRow; ++shown_failures) {
      const auto& [name, why] = r.failed[shown_failures];
      std::string text = name + ": " + why;
      int indent = 6;
      while (!text.empty() && row <= kLastRow) {
        size_t cut = text.size() <= width ? text.size() : text.rfind(' ', width);
        if (cut == std::string::npos || cut == 0) cut = std::min(width, text.size());
        s.text(row++, indent, text.substr(0, cut));
        text.erase(0, std::min(text.size(), cut + (cut < text.size() && text[cut] == ' ' ? 1 : 0)));
        indent = 8;
      }
    }
  }
  size_t hidden = (r.done.size() - i) + (r.failed.size() - shown_failures);
  if (hidden > 0) s.text(kLastRow + 1, 4, "... and " + std::to_string(hidden) + " more");
}

void wait_for_key(Runtime& rt) {
  rt.screen().text_centred(kScreenRows - 2, 2, kScreenCols - 2, "Press any key to continue");
  rt.wait_key();
  rt.screen().close_window();
}

std::string files_text(size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace

int LGRGRP() {
  Runtime& rt = runtime();
  screen_title(rt, "Batch Print Diskfile Statement Reports");
  std::string folder = ledger_folder();
  if (folder.empty()) {
    rt.screen().text(4, 4, "There is no LEDGER folder in the data directory: nothing printed.");
    wait_for_key(rt);
    return 1;
  }
  std::vector<std::string> names = ledger_report_files(folder);
  if (names.empty()) {
    rt.screen().text(4, 4, "No statement or letter files (.STM, .CLT) in LEDGER: nothing printed.");
    wait_for_key(rt);
    return 0;
  }
  size_t at = 0;
  LedgerFileResult r = print_ledger_files(folder, names, [&](const std::string& n) {
    rt.screen().blank(4, 2, 1, kScreenCols - 2);
    rt.screen().text(4, 4, "Printing " + n + " (" + std::to_string(++at) + " of " +
                               std::to_string(names.size()) + ")");
    rt.refresh();
  });
  std::string summary = "Printed " + files_text(r.done.size()) + " of " + std::to_string(names.size()) +
                        " from LEDGER" + (r.done.empty() ? "." : ":");
  show_result(rt, summary, r);
  wait_for_key(rt);
  return r.failed.empty() ? 0 : 1;
}

int DELSTAT() {
  Runtime& rt = runtime();
  screen_title(rt, "Delete Diskfile Statement Reports");
  std::string folder = ledger_folder();
  if (folder.empty()) {
    rt.screen().text(4, 4, "There is no LEDGER folder in the data directory: nothing deleted.");
    wait_for_key(rt);
    return 1;
  }
  std::vector<std::string> names = ledger_report_files(folder);
  if (names.empty()) {
    rt.screen().text(4, 4, "No statement or letter files (.STM, .CLT) in LEDGER: nothing deleted.");
    wait_for_key(rt);
    return 0;
  }
  LedgerFileResult listed;
  listed.done = names;
  show_result(rt, "Statement and letter files in LEDGER:", listed);
  rt.screen().text_centred(kScreenRows - 2, 2, kScreenCols - 2,
                           std::string(names.size() == 1 ? "Delete this file?" : "Delete these " + files_text(names.size()) + "?") +
                               "  Y to delete, any other key keeps them");
  int k = rt.wait_key();
  rt.screen().blank(kScreenRows - 2, 2, 1, kScreenCols - 2);
  if (k != 'Y' && k != 'y') {
    rt.screen().blank(4, 2, kLastRow - 2, kScreenCols - 2);
    rt.screen().text(4, 4, "Nothing deleted.");
    wait_for_key(rt);
    return 0;
  }
  LedgerFileResult r = delete_ledger_files(folder, names);
  std::string summary = "Deleted " + files_text(r.done.size()) + " of " + std::to_string(names.size()) +
                        " from LEDGER" + (r.done.empty() ? "." : ":");
  show_result(rt, summary, r);
  wait_for_key(rt);
  return r.failed.empty() ? 0 : 1;
}

}  // namespace zano::tots
