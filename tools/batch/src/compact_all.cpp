/*
 * Runs the sort tool over the data files of one directory in turn and sums the results up in one
 * exit code. The directory scan gives the sorted list of names; the memory limits are taken from
 * the settings once and used for every file. The stop flag is looked at only before each file, and
 * a file that fails or is in use does not keep the next ones from their turn.
 */
#include "batch/compact_all.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "datasort/sort_tool.h"
#include "runtime/settings.h"

namespace zano::batch {

std::vector<std::string> data_files_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // The shortest name taken is one character and the extension: "A.DAT" has 5, a bare ".DAT" has
    // 4 and is left out.
    if (n.size() < 5) continue;
    std::string ext = n.substr(n.size() - 4);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (ext != ".DAT" || n.find('~') != std::string::npos) continue;
    // stat follows links, so a link to a regular file counts, while a directory named like a data
    // file does not.
    struct stat st {};
    if (stat((dir + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

int compact_all(const std::string& dir, const std::function<void(std::string_view)>& say,
                const std::atomic<bool>& stop) {
  std::vector<std::string> files = data_files_in(dir);
  if (files.empty()) {
    say("No data file to compact in " + dir + ".");
    return 1;
  }
  const Settings& s = settings();
  SortBudget budget;
  budget.combine_bytes = s.sort_copy_memory;
  budget.run_bytes = s.sort_run_memory;
  budget.merge_bytes = s.sort_merge_memory;
  budget.key_bytes = s.sort_key_memory;
  int done = 0, in_use = 0, failed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (stop) {
      // The current file counts as not done: with 5 files and i at 2, 3 are reported.
      say("Interrupted: " + std::to_string(files.size() - i) + " files were not compacted.");
      return 3;
    }
    const std::string& name = files[i];
    say("Compacting " + name + " (" + std::to_string(i + 1) + " of " + std::to_string(files.size()) + ")");
    SortToolOptions o;
    o.inputs = dir + "/" + name;
    o.budget = budget;
    SortPrompt nobody;  // no questions: a file that needs an answer is not compacted
    SortToolResult r = sort_tool_run(o, nobody);
    if (r.exit_code == 0) {
      ++done;
      say("  " + name + " compacted, keys built.");
    } else if (r.files > 0) {
      // Compacted, every record kept, but records share a unique key.
      ++failed;
      say("  " + name + " compacted: " + r.text + ".");
    } else if (r.code == sort_code::kInUse) {
      ++in_use;
      say("  " + name + " is in use at another station: left as it was.");
    } else {
      ++failed;
      say("  " + name + " not compacted: " + r.text + ".");
    }
  }
  say(std::to_string(done) + " of " + std::to_string(files.size()) + " data files compacted.");
  // A failure outranks a file in use: one of each gives 4, not 2.
  if (failed) return 4;
  if (in_use) return 2;
  return 0;
}

}  // namespace zano::batch
