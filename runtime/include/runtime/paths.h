// DOS file names on a Linux file system. The programs name their files as DOS
// did ("MASTER.DAT", "LEDGER\1234SMI.STM", "C:\ZANODIR\ZANOMAIN.HLP"); these
// functions turn such a name into the host path to open:
// - "\" and "/" both separate; trailing blanks (fixed-width fields) are dropped;
// - "C:\ZANODIR\..." lies in the installation directory, another drive letter
//   in the directory the settings give it, a rooted name without a drive on
//   drive C;
// - every other name lies in the data directory: the current directory when
//   the program started, fixed then as an absolute path, so that a later
//   change of directory never moves a data, memory or report file;
// - an existing file or directory is found whatever the letter case of its
//   name; a name that does not exist keeps the spelling the system gave it,
//   so new files get that spelling.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zano {

// The data directory (absolute). Fixed from the current directory at the
// first call unless set_data_dir came first.
const std::string& data_dir();
// Fixes the data directory (made absolute against the current directory).
void set_data_dir(std::string_view dir);

// The host path for a DOS name; nullopt when the name is empty or its drive
// letter stands for no directory.
std::optional<std::string> dos_path(std::string_view name);

// Joins a host directory (relative: against the data directory) and a
// relative name, finding existing components whatever their case.
std::string host_path_in(std::string_view dir, std::string_view name);

// The last component of a DOS name ("LEDGER\A.STM" -> "A.STM").
std::string dos_base_name(std::string_view name);

// Finds an existing regular file: the name where it points, then its bare
// name in each directory of the list (relative: against the data
// directory). nullopt when none exists.
std::optional<std::string> find_file_along(std::string_view name,
                                           const std::vector<std::string>& dirs);
// The help and options search directories of the settings as absolute host
// paths (for the searches of datafile/options.h; pass them a name through
// dos_path first).
std::vector<std::string> help_search_dirs();
std::vector<std::string> options_search_dirs();
// find_file_along with the help and options search directories of the settings.
std::optional<std::string> find_help_file(std::string_view name);
std::optional<std::string> find_options_file(std::string_view name);

// True when host path a and b name the same existing directory.
bool same_directory(const std::string& a, const std::string& b);

}  // namespace zano
