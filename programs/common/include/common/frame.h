// The frame every menu program stands in: its description (name, help file,
// data files in opening order), the declared data files with their record
// buffers, the main procedure, G_OPENFILES / G_OPENFILES2 (open every file,
// creating a missing one and rebuilding damaged keys), G_RUNPROC (run another
// program, then open the files again) and the closing screen ENDLOGO.
//
// A program builds one Program from its ProgramSpec and calls main_procedure
// with its first procedure; when that returns, the program's main() calls
// end_program(), which runs the exit procedures (ENDLOGO among them when the
// first procedure handed it over) and closes the files. The screen work goes
// through the current Runtime, which must exist while the frame runs.
//
// G_OPENFILES2 on a file's open code:
//   0  opened;
//   46 "Rebuilding keys for NAME" on row 25 in black on white, the keys
//      rebuilt, the file opened again; when the rebuild gets 55 (another
//      station has the file open) "Exclusive access required to rebuild keys
//      for NAME", a key is waited for and the file stays closed: the program
//      runs on without it (its operations answer with the run time's error,
//      its record() is a blank spare buffer) until the next G_OPENFILES;
//   2  the file is created empty with its key files (an INDEX has none) and
//      its memo file, and opened (when the create is refused because another
//      station created the file at the same moment and has it open, that
//      file is opened);
//   any other code, and any failure of the rebuild (but 55), of the create or
//   of the open after them: the stop service with "Cannot share NAME -
//   Error:" and the run time's error text. The program ends there.
#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/declarations.h"
#include "common/record.h"
#include "runtime/records.h"

namespace zano {

struct ProgramSpec {
  std::string_view name;       // "ZANOTOTS": also the banner of ENDLOGO
  std::string_view help_file;  // "C:\\ZANODIR\\ZANOMAIN.HLP"
  std::span<const std::string_view> files;  // base names in opening order: "CODEFILE", "MASTER", ...
};

extern const ProgramSpec kZanoTots;
extern const ProgramSpec kZanoSur;
extern const ProgramSpec kZanoCstm;
extern const ProgramSpec kZanoFin;
extern const ProgramSpec kZanoUtil;
extern const ProgramSpec kZanoNubk;
extern const ProgramSpec kZanoBak;

// One data file a program declares: the declaration and the run time's
// DataFile that holds the record buffer, the position and the hold.
class DeclaredFile {
 public:
  explicit DeclaredFile(const FileDecl& decl) : decl_(decl), spare_(decl) {}
  DeclaredFile(const DeclaredFile&) = delete;
  DeclaredFile& operator=(const DeclaredFile&) = delete;

  const FileDecl& decl() const { return decl_; }
  DataFile& file() { return file_; }
  bool is_open() const { return file_.is_open(); }
  // The record buffer seen through the declaration. While the file is not
  // open (left closed after a 55) a blank spare buffer stands in, so field
  // access never meets a missing buffer.
  RecordView record();
  // Where the file lies: its DOS name in the data directory.
  std::string path() const;

 private:
  const FileDecl& decl_;
  DataFile file_;
  Record spare_;
};

class Program {
 public:
  // Looks every file its ProgramSpec lists up in the declarations (a name without one
  // ends the process: a program declared a file nobody described) and makes
  // this the current program. While it lives, the run service closes its
  // data files before a child program runs.
  explicit Program(const ProgramSpec& spec);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const ProgramSpec& spec() const { return spec_; }
  // The declared file of that base name ("MASTER"); ends the process when the
  // program does not declare it.
  DeclaredFile& file(std::string_view name);
  // The same as a record view: program.record("SERVICE").get_money("SER:ROA").
  RecordView record(std::string_view name) { return file(name).record(); }
  const std::vector<std::unique_ptr<DeclaredFile>>& files() const { return files_; }

  // The main procedure: white on black, the screen blanked, the help file
  // named, G_OPENFILES, the default colours, then the first procedure.
  void main_procedure(const std::function<void()>& first_procedure);
  void G_OPENFILES();
  void G_OPENFILES2(DeclaredFile& f);
  void G_RUNPROC(std::string_view program_name);
  // Closes every data file (the run service's closer, end of the program).
  void close_files();

 private:
  [[noreturn]] void cannot_share(DeclaredFile& f, int code);
  void show_row25(std::string_view text);

  const ProgramSpec& spec_;
  std::vector<std::unique_ptr<DeclaredFile>> files_;
  std::function<void()> previous_closer_;
  Program* previous_ = nullptr;
};

// The current program; ends the process when there is none.
Program& program();
bool has_program();

// One data file of the current program by its base name, for the procedures
// that read and write the program's record buffers: a program holds one per
// file (MASTER, SERVICE, ...) and reaches the buffer, the file and the
// declaration through it.
struct ProgramDataFile {
  std::string_view name;  // "MASTER"
  DeclaredFile& declared() const { return program().file(name); }
  DataFile& file() const { return declared().file(); }
  const FileDecl& decl() const { return declared().decl(); }
  RecordView rec() const { return declared().record(); }
};

// The procedures by their names, on the current program.
void G_OPENFILES();
void G_OPENFILES2(DeclaredFile& f);
void G_RUNPROC(std::string_view program_name);

// Names the help file from which F1 shows topics: a name with a directory
// ("C:\ZANODIR\ZANOMAIN.HLP") is looked for there first, then along the
// help search directories of the settings; the run time's F1 goes to it.
void name_help_file(std::string_view help_file);

// The closing screen of a program: its banner in block letters, held for
// three seconds through a silent tone (so no key cuts it short), then left
// for the exit. Does nothing without a run time. The layout is endlogo.cpp's.
void ENDLOGO(std::string_view banner);
// Hands ENDLOGO with this banner to the exit service (the first procedures of
// ZANOTOTS, ZANOSUR and ZANOFIN do so at start).
void hand_endlogo_to_exit(std::string_view banner);

}  // namespace zano
