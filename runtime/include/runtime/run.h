// Running other programs, the exit procedures and the end of a program.
//
// A program names another by a bare DOS name of at most 12 characters
// ("LGRGRP.EXE", "MDATA.BAT"). The name is looked for in the program
// directory of the settings, then in the absolute directories of PATH, and in
// the data directory only when the settings allow it (a PATH entry that is
// the data directory is skipped otherwise). A name the build registered
// (installed_program_name, runtime/installation.h) finds only its installed
// program, whatever the name's case and extension. Any other name finds a
// file with or without the name's extension and in any letter case
// ("LGRGRP.EXE" finds "lgrgrp"); a name without extension also finds
// NAME.COM, NAME.EXE, NAME.BAT. A .BAT runs through /bin/sh, anything else
// must be executable.
//
// First the data files are closed (the hook the record services register),
// also when the program is not found; before the child starts the terminal
// is handed over (the hook the screen layer registers); the child runs with
// the data directory as its current directory and the parent waits for it.
// After it, the terminal is taken back; opening the data files again is the
// caller's.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zano {

// ---- Hooks of the layers above ---------------------------------------------
struct TerminalHandover {
  std::function<void()> suspend;  // give the terminal to a child
  std::function<void()> resume;   // take it back and restore the screen
};
// Installs the hooks (empty members: nothing to do); returns the old ones.
TerminalHandover set_terminal_handover(TerminalHandover hooks);
// The hooks in place.
TerminalHandover terminal_handover();
// Installs the procedure that closes every open data file; returns the old one.
std::function<void()> set_data_files_closer(std::function<void()> close_all);
// Closes every open data file through the installed procedure (none: nothing).
void close_data_files();

// ---- Running a program ---------------------------------------------------
struct ProgramFile {
  std::string path;
  bool batch = false;  // a .BAT, run through /bin/sh
};
// Where a bare program name is found; nullopt when nowhere, or when the name
// is not bare (a directory part, a drive, more than 12 characters).
std::optional<ProgramFile> find_program(std::string_view name);
// The same search with `path_list` (colon-separated) in place of PATH.
std::optional<ProgramFile> find_program(std::string_view name, std::string_view path_list);

enum class RunStatus {
  kFinished,     // the child ran; exit_code holds its result
  kNotFound,     // no such program: the data files are closed, the terminal kept
  kCannotStart,  // found but could not be started (reason says why)
};
struct RunResult {
  RunStatus status = RunStatus::kNotFound;
  int exit_code = -1;  // the child's exit code; 128 + signal when killed
  std::string reason;
};
// Runs the named program with these arguments and waits for it.
RunResult run_program(std::string_view name, const std::vector<std::string>& args = {});

// A child process as the command interpreter starts it: argv[0] is the path
// to run. Nothing is closed or handed over here: the caller does that.
struct ChildSpec {
  std::vector<std::string> argv;
  std::string directory;                              // empty: the data directory
  const std::vector<std::string>* environment = nullptr;  // nullptr: this process's
  int stdin_fd = -1;                                  // -1: this process's
  int stdout_fd = -1;
};
// Starts the child and waits for it, with the keyboard's interrupt left to
// the child (kFinished or kCannotStart).
RunResult run_child(const ChildSpec& spec);

// ---- Exit procedures and the end of a program ------------------------------
// Registers a procedure to run when the program ends or is stopped. They run
// once each, the last registered first.
void register_exit_procedure(std::function<void()> proc);
// Runs (and forgets) the registered exit procedures.
void run_exit_procedures();
// Ends the program: exit procedures, data files closed, printing ended, the
// terminal handed back (the suspend hook), exit.
[[noreturn]] void end_program(int exit_code = 0);

// Shows a stop message and waits for a key; the run time (runtime.h)
// installs its message box while it lives. Without one the message goes to
// standard error.
using StopDisplay = std::function<void(std::string_view message)>;
StopDisplay set_stop_display(StopDisplay display);
// The stop service: shows the message, waits for a key, then ends the
// program as end_program does, with exit code 1. Never returns.
[[noreturn]] void stop(std::string_view message);

}  // namespace zano
