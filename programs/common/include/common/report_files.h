// The report files that the programs leave in folders of the data directory
// (statements and letters in LEDGER, claim forms in INSFRM) and the small
// programs that print or put them away: the folder, its files of some
// extensions, printing each as one job, and the screen on which such a
// program says what it did and waits for a key.
//
// Only regular files count (a link or a folder is left alone); extensions
// are compared in any letter case; names come sorted.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/runtime.h"

namespace zano {

// The host path of a folder of the data directory ("LEDGER"); "" when it is
// missing or no folder.
std::string data_folder(std::string_view dos_name);
// The regular files directly in `folder` whose extension is one of `exts`
// ("STM"), sorted by name.
std::vector<std::string> files_with_extensions(const std::string& folder, std::initializer_list<const char*> exts);
bool has_extension(const std::string& name, std::initializer_list<const char*> exts);
bool regular_file(const std::string& path);

struct FileResult {
  std::vector<std::string> done;                            // printed, deleted or moved
  std::vector<std::pair<std::string, std::string>> failed;  // name, why
};

// Prints each file as one job (runtime/printer.h); a job the printer refuses
// is kept in the spool folder and counts as failed, with the printer's
// reason. `progress` is called before each file.
FileResult print_files(const std::string& folder, const std::vector<std::string>& names,
                       const std::function<void(const std::string&)>& progress = {});

// The screen of such a program: a framed full screen with the title, the
// summary, the names done in columns, then the failures with their reasons.
void file_screen(Runtime& rt, std::string_view title);
void show_file_result(Runtime& rt, std::string_view summary, const FileResult& r);
void show_file_line(Runtime& rt, std::string_view text);  // the summary row alone
// "Press any key to continue", the key, the screen closed.
void wait_and_close(Runtime& rt);
std::string files_text(size_t n);  // "1 file", "3 files"

}  // namespace zano
