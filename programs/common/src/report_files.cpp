/*
 * Finds report files in a data folder, sends them to the printer one by one and shows the outcome
 * on a full-screen window. A folder that cannot be resolved becomes an empty string, which the
 * listing turns into an empty list. Printing puts each name into either the done or the failed
 * list of its result, and the result screen lays out both. The window opened by file_screen stays
 * up until wait_and_close, so the two must be paired around the progress and result calls.
 */
#include "common/report_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "runtime/notice.h"
#include "runtime/paths.h"
#include "runtime/printer.h"

namespace zano {

// The extension is raised to capitals but the given ones are not, so callers must pass them in
// capitals without the dot. Only the part after the last dot counts: "a.txt.bak" is tested as
// "BAK".
bool has_extension(const std::string& name, std::initializer_list<const char*> exts) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  for (const char* e : exts)
    if (ext == e) return true;
  return false;
}

bool regular_file(const std::string& path) {
  struct stat st;
  // lstat does not follow symbolic links, so a link is refused even when it points to a regular
  // file.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string data_folder(std::string_view dos_name) {
  auto p = dos_path(dos_name);
  struct stat st;
  if (!p || ::stat(p->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return *p;
}

std::vector<std::string> files_with_extensions(const std::string& folder, std::initializer_list<const char*> exts) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (has_extension(n, exts) && regular_file(folder + "/" + n)) names.push_back(n);
  }
  ::closedir(d);
  // readdir gives no useful order, so the names are sorted by byte value.
  std::sort(names.begin(), names.end());
  return names;
}

FileResult print_files(const std::string& folder, const std::vector<std::string>& names,
                       const std::function<void(const std::string&)>& progress) {
  FileResult r;
  // The printer's messages go into the summary instead of one box per file.
  std::string notice;
  // The hook writes to a local string, so the previous hook must be put back before this function
  // returns.
  NoticeHook previous = set_notice_hook([&notice](std::string_view m) { notice = std::string(m); });
  for (const std::string& n : names) {
    if (progress) progress(n);
    std::string path = folder + "/" + n;
    // Tested again because the file may have changed since it was listed.
    if (!regular_file(path)) {
      r.failed.push_back({n, "not a regular file"});
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A failed open sets the fail bit without end of file, so it is reported here and not sent as
    // an empty job.
    if (!in.good() && !in.eof()) {
      r.failed.push_back({n, "cannot be read"});
      continue;
    }
    // Cleared so that one file's message cannot become the next one's reason.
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

namespace {
constexpr int kFirstRow = 6;
constexpr int kLastRow = 21;
constexpr int kNameWidth = 15;
constexpr int kNameColumns = 5;
}  // namespace

void file_screen(Runtime& rt, std::string_view title) {
  Screen& s = rt.screen();
  s.open_window({1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 15, 1});
  s.frame(1, 1, kScreenRows - 1, kScreenCols, Frame::kDouble);
  s.text_centred(2, 2, kScreenCols - 2, title);
  s.hide_cursor();
}

void show_file_line(Runtime& rt, std::string_view text) {
  rt.screen().blank(4, 2, 1, kScreenCols - 2);
  rt.screen().text(4, 4, text);
  rt.refresh();
}

// The names in columns, then the failures one a line, as far as the rows go.
void show_file_result(Runtime& rt, std::string_view summary, const FileResult& r) {
  Screen& s = rt.screen();
  s.blank(4, 2, kLastRow - 3, kScreenCols - 2);
  s.text(4, 4, summary);
  int row = kFirstRow;
  size_t i = 0;
  for (; i < r.done.size() && row <= kLastRow; ++i) {
    // With i = 7 the name goes to column 4 + 2 * 15 = 34, cut to 14 characters to keep a gap.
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
        // Cuts at the last blank within the width; a longer unbroken word is cut at the width
        // itself.
        size_t cut = text.size() <= width ? text.size() : text.rfind(' ', width);
        if (cut == std::string::npos || cut == 0) cut = std::min(width, text.size());
        s.text(row++, indent, text.substr(0, cut));
        text.erase(0, std::min(text.size(), cut + (cut < text.size() && text[cut] == ' ' ? 1 : 0)));
        indent = 8;
      }
    }
  }
  // Counts only names and failures never started; a failure cut short by the last row counts as
  // shown.
  size_t hidden = (r.done.size() - i) + (r.failed.size() - shown_failures);
  if (hidden > 0) s.text(kLastRow + 1, 4, "... and " + std::to_string(hidden) + " more");
}

void wait_and_close(Runtime& rt) {
  rt.screen().text_centred(kScreenRows - 2, 2, kScreenCols - 2, "Press any key to continue");
  rt.wait_key();
  rt.screen().close_window();
}

std::string files_text(size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace zano
