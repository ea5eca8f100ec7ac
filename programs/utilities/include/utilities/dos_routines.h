// The utility program's DOS routines: the directory search (SETDIR,
// NEXTDIR), making and removing directories (MAKEDIR, REMOVEDIR), the print
// spooler (SPOOL), leaving the program (GODOS), and its command line and
// environment (COMMAND_LINE, ENVIRONMENT).
//
// Every routine first sets the routines' error code to 0 and leaves a DOS
// error code there on failure: 2 file not found, 3 path not found, 5 access
// denied, 16 attempt to remove the current directory, 18 no more files.
// ERRORCODE() reads it and ERROR() gives its text (record_error_text); no
// routine shows anything or stops the program.
//
// String parameters lose their trailing blanks and may hold at most 128
// characters (a longer one is refused: 3, or 2 for SPOOL). Names are seen
// from the file manager's current directory (manager_shell()); the data files
// stay where the data directory puts them.
//
// BOOT (restarting the machine) is not built: a program has no business
// restarting the computer, and nothing calls it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/dos_dir.h"
#include "runtime/dos_shell.h"

namespace zano::utilities {

inline constexpr size_t kDosStringLimit = 128;

// The command interpreter of the file manager, program-wide: its current
// directory is the one the manager shows and the routines see names from. It
// starts in the data directory and stays where the user left it.
DosShell& manager_shell();
// Ends the interpreter (tests: the next manager_shell() starts anew in the
// data directory).
void reset_manager_shell();

// The find area: the DOS layout of kFindAreaSize bytes, and the search state
// the area's reserved bytes held on DOS, with the entry's whole name (the
// layout cuts it to 12 bytes).
struct FindArea {
  std::array<uint8_t, kFindAreaSize> bytes{};
  DosDirEntry entry;  // the entry as found, its whole host name in entry.name
  DosDirSearch search;

  uint8_t attribute() const { return bytes[21]; }
  uint16_t time() const { return uint16_t(bytes[22] | bytes[23] << 8); }
  uint16_t date() const { return uint16_t(bytes[24] | bytes[25] << 8); }
  uint32_t size() const {
    return uint32_t(bytes[26]) | uint32_t(bytes[27]) << 8 | uint32_t(bytes[28]) << 16 | uint32_t(bytes[29]) << 24;
  }
  // The 13 name bytes as a blank-padded string.
  std::string name13() const { return std::string(reinterpret_cast<const char*>(bytes.data()) + 30, 13); }
};

// The routines' error code and its text.
int ERRORCODE();
std::string ERROR();

// Starts a search with the attribute mask 16h (hidden, system and
// directories included). The first entry waits in the area for the first
// NEXTDIR; a failure is remembered and NEXTDIR reports it again.
void SETDIR(std::string_view pattern, FindArea& area);
// The next entry into the area (the first one after SETDIR); 18 after the last.
void NEXTDIR(FindArea& area);
void MAKEDIR(std::string_view path);
void REMOVEDIR(std::string_view path);
// There is no resident print spooler: always error 5 (files are printed
// through the printer service).
void SPOOL(std::string_view file_name);
// Ends the program through its exit procedures with the number as its exit
// status. Never returns.
[[noreturn]] void GODOS(int number);
// The program's command tail (its arguments joined by blanks), trailing
// blanks removed; empty when longer than 128 characters.
std::string COMMAND_LINE();
// The value of an environment variable: the name upper-cased (a to z) with a
// "=" appended unless it ends with one; empty when not set or when the name
// is longer than 255 characters.
std::string ENVIRONMENT(std::string_view name);

// The routines' string copy: trailing blanks removed; false when more than
// 128 characters remain.
bool dos_string(std::string_view in, std::string* out);

}  // namespace zano::utilities
