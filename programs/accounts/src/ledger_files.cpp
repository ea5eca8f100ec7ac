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
// Prints or deletes the .STM and .CLT files of the LEDGER folder as a batch. LGRGRP and DELSTAT
// take the same path: find the folder, list its files, work through the names and show a result of
// done and failed ones. DELSTAT also shows the list and waits for a Y before it deletes. Both
// return 1 for a missing folder or any failed file, and 0 otherwise, also when there was nothing
// to do.
bool has_report_extension(const std::string& name) { return has_extension(name, {"STM", "CLT"}); }
}  // namespace

std::string ledger_folder() { return data_folder("LEDGER"); }

std::vector<std::string> ledger_report_files(const std::string& folder) {
  return files_with_extensions(folder, {"STM", "CLT"});
}

LedgerFileResult print_ledger_files(const std::string& folder, const std::vector<std::string>& names,
                                    const std::function<void(const std::string&)>& progress) {
  return print_files(folder, names, progress);
}

LedgerFileResult delete_ledger_files(const std::string& folder, const std::vector<std::string>& names) {
  LedgerFileResult r;
  // One failed file doesn't stop the rest: each name ends up in either done or failed, the latter
  // with its reason.
  for (const std::string& n : names) {
    std::string path = folder + "/" + n;
    // Extension and file type are tested again here, so the function doesn't rely on how the
    // caller made the list. A file that has gone since the listing is reported here.
    if (!has_report_extension(n) || !regular_file(path)) {
      r.failed.push_back({n, "not a regular statement or letter file"});
    } else if (::unlink(path.c_str()) != 0) {
      // errno is read straight after unlink, before another call can change it.
      r.failed.push_back({n, std::strerror(errno)});
    } else {
      r.done.push_back(n);
    }
  }
  return r;
}

int LGRGRP() {
  Runtime& rt = runtime();
  file_screen(rt, "Batch Print Diskfile Statement Reports");
  std::string folder = ledger_folder();
  if (folder.empty()) {
    rt.screen().text(4, 4, "There is no LEDGER folder in the data directory: nothing printed.");
    wait_and_close(rt);
    return 1;
  }
  std::vector<std::string> names = ledger_report_files(folder);
  if (names.empty()) {
    rt.screen().text(4, 4, "No statement or letter files (.STM, .CLT) in LEDGER: nothing printed.");
    wait_and_close(rt);
    return 0;
  }
  // Counts the progress calls. It is raised before use, so the first of three files shows as 1 of
  // 3.
  size_t at = 0;
  LedgerFileResult r = print_ledger_files(folder, names, [&](const std::string& n) {
    show_file_line(rt, "Printing " + n + " (" + std::to_string(++at) + " of " + std::to_string(names.size()) + ")");
  });
  std::string summary = "Printed " + files_text(r.done.size()) + " of " + std::to_string(names.size()) +
                        " from LEDGER" + (r.done.empty() ? "." : ":");
  show_file_result(rt, summary, r);
  wait_and_close(rt);
  return r.failed.empty() ? 0 : 1;
}

int DELSTAT() {
  Runtime& rt = runtime();
  file_screen(rt, "Delete Diskfile Statement Reports");
  std::string folder = ledger_folder();
  if (folder.empty()) {
    rt.screen().text(4, 4, "There is no LEDGER folder in the data directory: nothing deleted.");
    wait_and_close(rt);
    return 1;
  }
  std::vector<std::string> names = ledger_report_files(folder);
  if (names.empty()) {
    rt.screen().text(4, 4, "No statement or letter files (.STM, .CLT) in LEDGER: nothing deleted.");
    wait_and_close(rt);
    return 0;
  }
  // Nothing is deleted yet: the names are put in done only so that show_file_result can display
  // them as a list.
  LedgerFileResult listed;
  listed.done = names;
  show_file_result(rt, "Statement and letter files in LEDGER:", listed);
  rt.screen().text_centred(kScreenRows - 2, 2, kScreenCols - 2,
                           std::string(names.size() == 1 ? "Delete this file?" : "Delete these " + files_text(names.size()) + "?") +
                               "  Y to delete, any other key keeps them");
  int k = rt.wait_key();
  rt.screen().blank(kScreenRows - 2, 2, 1, kScreenCols - 2);
  // Only Y or y goes on; any other key, Esc included, keeps the files and still returns 0.
  if (k != 'Y' && k != 'y') {
    show_file_result(rt, "Nothing deleted.", {});
    wait_and_close(rt);
    return 0;
  }
  // Works on the names that were shown, not on a new listing, so a file added during the question
  // is left alone.
  LedgerFileResult r = delete_ledger_files(folder, names);
  std::string summary = "Deleted " + files_text(r.done.size()) + " of " + std::to_string(names.size()) +
                        " from LEDGER" + (r.done.empty() ? "." : ":");
  show_file_result(rt, summary, r);
  wait_and_close(rt);
  return r.failed.empty() ? 0 : 1;
}

}  // namespace zano::tots
