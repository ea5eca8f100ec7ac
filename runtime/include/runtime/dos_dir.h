// Directories as DOS showed them: wildcard matching, the directory search
// behind find-first / find-next with its attribute mask and the 43-byte find
// area, making and removing directories, and DOS names resolved against a
// directory of the caller's (the file manager's and the command interpreter's
// own current directory; the process's never changes).
//
// An entry keeps its whole host name; only the find area cuts it (to 12
// bytes, a zero and blanks). Attributes come from the file's mode: directory
// for a directory; read-only when this user may not write it; hidden for a
// name with a leading dot; system for anything that is neither a regular file
// nor a directory (a device, a pipe, a socket, a dangling link).
//
// Codes are the DOS error numbers: 2 file not found, 3 path not found, 5
// access denied, 16 attempt to remove the current directory, 18 no more files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zano {

namespace dos_attr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolume = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
// The mask of the file manager's search: hidden, system and directories.
inline constexpr uint8_t kSearchAll = kHidden | kSystem | kDirectory;
}  // namespace dos_attr

// True when the name matches the DOS wildcard pattern, letters compared
// without regard to ASCII case. The pattern and the name are each split at
// their last dot into a name and an extension part, matched part by part:
// "*" matches any run of characters, "?" any one character or, at the end of
// a part, nothing. A pattern part without a dot has an empty extension, so
// "NAME" matches only names without one, but "*.*" also matches names
// without a dot and the pattern "*" alone matches every name. "." and ".."
// match only patterns made of wildcards alone ("*.*", "*", "????????.???").
bool dos_wildcard_match(std::string_view pattern, std::string_view name);
// True when the text holds "*" or "?".
bool dos_has_wildcards(std::string_view text);

// The DOS time and date words of a host time stamp (local time): hours in bits
// 11-15, minutes 5-10, seconds / 2 in 0-4; year - 1980 in bits 9-15, month
// 5-8, day 0-4. Times before 1980 give 1 January 1980, 0:00; after 2107 its
// last day.
uint16_t dos_time_word(int64_t unix_seconds);
uint16_t dos_date_word(int64_t unix_seconds);

struct DosDirEntry {
  std::string name;        // the whole host name
  uint8_t attributes = 0;  // dos_attr bits
  uint16_t time = 0;       // DOS time word of the last change
  uint16_t date = 0;       // DOS date word of the last change
  uint32_t size = 0;       // bytes; 0 for directories; 0xFFFFFFFF from 4 GiB on
};

// The find area of find-first / find-next: 21 bytes of search state (left
// alone), attribute at 21, time at 22, date at 24 and size at 26 (little-
// endian), the name at 30: at most 12 bytes (a longer name is cut), a zero,
// blanks to the end of the 13 bytes. Never writes past kFindAreaSize.
inline constexpr size_t kFindAreaSize = 43;
void fill_find_area(const DosDirEntry& entry, uint8_t* area);

// The host path of a DOS name seen from `dir` (an absolute host directory):
// "\" and "/" both separate; a relative name joins `dir`; a name with a drive
// or a leading separator goes through dos_path (paths.h); "." and ".." are
// taken apart textually (".." at "/" stays at "/"); existing components are
// found whatever their case. nullopt for an empty name or an unknown drive.
std::optional<std::string> dos_path_from(std::string_view dir, std::string_view name);

// The directory search. first() reads the directory of the pattern's path
// part (relative: against `dir`; empty: the data directory), keeps the
// entries whose name matches the last part and whose attributes the mask
// admits (entries with the hidden, system or directory bit only when the mask
// has that bit; read-only and plain files always), and hands out "." and ".."
// first (neither at "/"), then the others sorted by name without regard to case.
//
// first(): 0 with the first entry; 3 when the directory does not exist (or
// the pattern has no last part), 5 when it cannot be read, 2 when nothing
// matches a name without wildcards, 18 when nothing matches a wildcard
// pattern. next(): 0 with the next entry, 18 after the last (and again at
// every later call), or the first()'s failure code again when it failed.
class DosDirSearch {
 public:
  int first(std::string_view pattern, uint8_t attribute_mask, DosDirEntry* entry,
            std::string_view dir = {});
  int next(DosDirEntry* entry);
  // The host directory searched by the last first() (empty when it failed
  // before knowing it).
  const std::string& directory() const { return directory_; }

 private:
  std::vector<DosDirEntry> entries_;
  size_t next_ = 0;
  int error_ = 18;
  std::string directory_;
};

// The attributes of a host path (lstat for links that lead nowhere); -1 when
// it does not exist.
int dos_attributes_of(const std::string& host_path);
// An entry for an existing host path; false when it does not exist.
bool dos_entry_of(const std::string& host_path, DosDirEntry* entry);

// Makes a directory (mode 0770, no world access: it will hold report files
// with patient data). 0; 3 when the parent is missing or the name empty; 5
// when it exists already or may not be made.
[[nodiscard]] int dos_make_dir(std::string_view name, std::string_view dir = {});
// Removes an empty directory. 0; 3 when it does not exist or is not a
// directory; 16 when it is `current_dir` (or the data directory, or the
// process's current directory); 5 when it is not empty or may not be removed.
[[nodiscard]] int dos_remove_dir(std::string_view name, std::string_view dir, std::string_view current_dir);

// The batch tools' file test: true when a search for the name (wildcards
// allowed; read-only, hidden and system files included, directories not)
// finds an entry. A device name (NUL, CON, PRN, LPT1, with any extension) is
// there in every directory that exists, so "LEDGER\NUL" tests for the
// directory LEDGER.
bool dos_file_exists(std::string_view name, std::string_view dir = {});

// True when a station has the data file open: for a data file itself, or for
// a key (".Knn") or memo (".MEM") file the data file of the same stem beside
// it (any case); read through the presence lock every opener holds shared.
// Any file another station holds the presence lock of counts the same way.
bool dos_file_in_use_by_station(const std::string& host_path);

}  // namespace zano
