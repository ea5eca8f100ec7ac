// GRPRNT and MOVINS: printing and storing back the claim files of INSFRM.
#include "claims/claim_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/runtime.h"
#include "runtime/values.h"

namespace zano::claims {

namespace {

// Moves `from` to `to` unless `to` exists; 0 or the errno (EEXIST: taken).
int move_no_replace(const std::string& from, const std::string& to) {
  // The flag makes the existence test and the rename one step in the kernel, so a file that turns
  // up under the new name in the meantime is still not overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two errors mean that the flag or the call is not supported here. Every other error is
  // the final answer, EEXIST included, and goes to the caller as it is.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link never replaces, then the old name goes.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    // Saved first because the unlink below may change errno, and the caller should hear why the
    // old name could not be removed.
    int e = errno;
    ::unlink(to.c_str());  // the claim stays where it was, once
    return e;
  }
  return 0;
}

}  // namespace

std::string insfrm_folder() { return data_folder("INSFRM"); }

std::vector<std::string> claim_files(const std::string& folder) { return files_with_extensions(folder, {"INS"}); }

// Each number is cut to its width by the remainder, so the text is eight digits and fits the
// buffer. A date that cannot be split gives "00000000", which is still a usable folder name.
std::string store_folder_name(StandardDate day) {
  uint16_t m = 0, d = 0, y = 0;
  if (date_to_parts(day, m, d, y) != 0) return "00000000";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04u%02u%02u", unsigned(y % 10000), unsigned(m % 100), unsigned(d % 100));
  return buf;
}

FileResult print_claim_files(const std::string& folder, const std::vector<std::string>& names,
                             const std::function<void(const std::string&)>& progress) {
  return print_files(folder, names, progress);
}

// Each name ends up in either done or failed. Trouble with the dated folder itself fails all names
// with one shared reason before any file is touched; after that a failure concerns its own file
// and the loop goes on.
FileResult store_claim_files(const std::string& folder, const std::vector<std::string>& names, StandardDate day) {
  FileResult r;
  const std::string dated = store_folder_name(day);
  const std::string target = folder + "/" + dated;
  // EEXIST is the normal case from the second run of a day on, so it is not a failure here.
  if (::mkdir(target.c_str(), 0770) != 0 && errno != EEXIST) {
    const std::string why = dated + " cannot be made: " + std::strerror(errno);
    for (const std::string& n : names) r.failed.push_back({n, why});
    return r;
  }
  struct stat st;
  // EEXIST also comes when a plain file or a link has the folder's name. lstat does not follow a
  // link, so a link to a folder is refused too.
  if (::lstat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    for (const std::string& n : names) r.failed.push_back({n, dated + " is not a folder"});
    return r;
  }
  for (const std::string& n : names) {
    const std::string from = folder + "/" + n;
    if (!regular_file(from)) {
      r.failed.push_back({n, "not a regular file"});
      continue;
    }
    int e = move_no_replace(from, target + "/" + n);
    if (e == 0)
      r.done.push_back(n);
    else if (e == EEXIST)
      r.failed.push_back({n, "a file of that name is already in " + dated + "; left in INSFRM"});
    else
      r.failed.push_back({n, std::strerror(e)});
  }
  return r;
}

int GRPRNT() {
  Runtime& rt = runtime();
  file_screen(rt, "Batch Print Insurance Forms");
  const std::string folder = insfrm_folder();
  if (folder.empty()) {
    show_file_line(rt, "There is no INSFRM folder in the data directory: nothing printed.");
    wait_and_close(rt);
    return 1;
  }
  const std::vector<std::string> names = claim_files(folder);
  if (names.empty()) {
    show_file_line(rt, "No insurance form files (.INS) in INSFRM: nothing printed.");
    wait_and_close(rt);
    return 0;
  }
  size_t at = 0;
  // The counter lives outside the callback and rises with each call, so the first call shows "1
  // of" the total.
  FileResult r = print_claim_files(folder, names, [&](const std::string& n) {
    show_file_line(rt, "Printing " + n + " (" + std::to_string(++at) + " of " + std::to_string(names.size()) + ")");
  });
  show_file_result(rt,
                   "Printed " + files_text(r.done.size()) + " of " + std::to_string(names.size()) + " from INSFRM" +
                       (r.done.empty() ? "." : ":"),
                   r);
  wait_and_close(rt);
  return r.failed.empty() ? 0 : 1;
}

int MOVINS() {
  Runtime& rt = runtime();
  file_screen(rt, "Store Back Insurance Forms");
  const std::string folder = insfrm_folder();
  if (folder.empty()) {
    show_file_line(rt, "There is no INSFRM folder in the data directory: nothing stored.");
    wait_and_close(rt);
    return 1;
  }
  const std::vector<std::string> names = claim_files(folder);
  // Leaving here, before the store step, means that a run with nothing to store makes no empty
  // dated folder.
  if (names.empty()) {
    show_file_line(rt, "No insurance form files (.INS) in INSFRM: nothing stored.");
    wait_and_close(rt);
    return 0;
  }
  // Read once and used for both the move and the message, so a run across midnight still names the
  // folder that the files went to.
  const StandardDate day = today();
  FileResult r = store_claim_files(folder, names, day);
  show_file_result(rt,
                   "Stored " + files_text(r.done.size()) + " of " + std::to_string(names.size()) + " in INSFRM\\" +
                       store_folder_name(day) + (r.done.empty() ? "." : ":"),
                   r);
  wait_and_close(rt);
  return r.failed.empty() ? 0 : 1;
}

}  // namespace zano::claims
