#include "common/frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datafile/help.h"
#include "runtime/help_screen.h"
#include "runtime/paths.h"
#include "runtime/run.h"
#include "runtime/runtime.h"
#include "runtime/screen.h"
#include "runtime/settings.h"

namespace zano {
namespace {

// The wait for locked files and held records while the files are opened.
constexpr int kOpenWait = 120;

constexpr std::string_view kTotsFiles[] = {"CODEFILE", "MASTER", "SERVICE", "CLMTYPE", "DXCODE",
                                           "CITY",     "ZIPCODE", "DOCTOR", "INACTIVE", "SPECIAL"};
constexpr std::string_view kSurFiles[] = {"MASTER", "SERVICE", "CODEFILE", "CLMTYPE", "DXCODE",
                                          "CITY",   "ZIPCODE", "DOCTOR",   "HTYPE",   "PROVIDER"};
constexpr std::string_view kCstmFiles[] = {"CODEFILE", "CLMTYPE", "DXCODE", "CITY",   "ZIPCODE", "DOCTOR",
                                           "HTYPE",    "PROVIDER", "DXCAT", "CPTCAT", "PRTCODE"};
constexpr std::string_view kFinFiles[] = {"RECEV", "ARFOM", "CSHCNTRL", "MASTER", "SERVICE", "DOCTOR"};
constexpr std::string_view kUtilFiles[] = {"MASTER", "SERVICE", "CLMTYPE", "INACTIVE", "SPECIAL"};

Program* g_current = nullptr;

[[noreturn]] void misuse(std::string_view what, std::string_view name) {
  std::fprintf(stderr, "program frame: %.*s: %.*s\n", int(what.size()), what.data(), int(name.size()),
               name.data());
  std::abort();
}

}  // namespace

const ProgramSpec kZanoTots = {"ZANOTOTS", "C:\\ZANODIR\\ZANOMAIN.HLP", kTotsFiles};
const ProgramSpec kZanoSur = {"ZANOSUR", "C:\\ZANODIR\\ZANOMAIN.HLP", kSurFiles};
const ProgramSpec kZanoCstm = {"ZANOCSTM", "ZANOCSTM.HLP", kCstmFiles};
const ProgramSpec kZanoFin = {"ZANOFIN", "C:\\ZANODIR\\ZANOFIN.HLP", kFinFiles};
const ProgramSpec kZanoUtil = {"ZANOUTIL", "ZANOUTIL.HLP", kUtilFiles};
const ProgramSpec kZanoNubk = {"ZANONUBK", "ZANONUBK.HLP", {}};
const ProgramSpec kZanoBak = {"ZANOBAK", "ZANOBAK.HLP", {}};

// ---- DeclaredFile ----------------------------------------------------------------

RecordView DeclaredFile::record() {
  if (file_.is_open() && file_.data() && file_.data_length() >= decl_.record_size)
    return RecordView(decl_, file_.data(), file_.data_length());
  return RecordView(decl_, spare_.bytes().data(), spare_.bytes().size());
}

std::string DeclaredFile::path() const {
  auto p = dos_path(decl_.name);
  return p ? *p : std::string(decl_.name);
}

// ---- Program ----------------------------------------------------------------------

Program::Program(const ProgramSpec& spec) : spec_(spec) {
  for (std::string_view name : spec.files) {
    const FileDecl* d = find_file_declaration(name);
    if (!d) misuse("no declaration for the data file", name);
    files_.push_back(std::make_unique<DeclaredFile>(*d));
  }
  previous_ = g_current;
  g_current = this;
  previous_closer_ = set_data_files_closer([this] {
    close_files();
    if (previous_closer_) previous_closer_();
  });
}

Program::~Program() {
  close_files();
  set_data_files_closer(previous_closer_);
  if (g_current == this) g_current = previous_;
}

DeclaredFile& Program::file(std::string_view name) {
  for (auto& f : files_)
    if (f->decl().base_name() == name || f->decl().name == name) return *f;
  misuse("the program declares no such file", name);
}

void Program::close_files() {
  for (auto& f : files_) f->file().close();
}

void Program::main_procedure(const std::function<void()>& first_procedure) {
  Screen& s = runtime().screen();
  s.set_colour(7, 0);
  s.blank_window();
  name_help_file(spec_.help_file);
  G_OPENFILES();
  s.set_colour(-1, -1);
  if (first_procedure) first_procedure();
}

void Program::G_OPENFILES() {
  for (auto& f : files_) f->file().set_wait(kOpenWait);
  for (auto& f : files_) G_OPENFILES2(*f);
  for (auto& f : files_) f->file().set_wait(-1);
  runtime().screen().blank_window();
}

void Program::show_row25(std::string_view text) {
  Runtime& rt = runtime();
  rt.screen().text_centred(25, 1, 80, text);
  // The text stays up while the open, rebuild or create runs.
  rt.refresh();
}

void Program::cannot_share(DeclaredFile& f, int code) {
  std::string text = "Cannot share " + std::string(f.decl().name) + " - Error:" + record_error_text(code);
  // The stop service never returns; the loop keeps to the rule that the
  // program goes no further even if one did.
  for (;;) stop(text);
}

void Program::G_OPENFILES2(DeclaredFile& f) {
  std::string name(f.decl().name);
  Screen& s = runtime().screen();
  DataFile& df = f.file();
  show_row25("Sharing File: " + name);
  int r = df.open(f.path());
  if (r == 0) return;
  switch (r) {
    case record_error::kKeysDamaged: {
      s.set_colour(0, 7);
      show_row25("Rebuilding keys for " + name);
      int b = df.build_keys();
      if (b == record_error::kInUse) {
        show_row25("Exclusive access required to rebuild keys for " + name);
        runtime().wait_key();
        df.close();
        s.set_colour(7, 0);
        return;
      }
      if (b != 0) cannot_share(f, b);
      df.close();
      int o = df.open(f.path());
      if (o != 0) cannot_share(f, o);
      s.set_colour(7, 0);
      s.blank(25, 1, 1, 80);
      return;
    }
    case record_error::kFileNotFound: {
      // Another station starting at the same moment may create it too: the
      // one whose file is in place first wins and both open that file.
      int c = df.create_missing(declaration_layout(f.decl(), f.path()));
      if (c != 0) cannot_share(f, c);
      return;
    }
    default:
      cannot_share(f, r);
  }
}

void Program::G_RUNPROC(std::string_view program_name) {
  Screen& s = runtime().screen();
  WindowSpec spec;
  spec.row = 1;
  spec.col = 1;
  spec.height = kScreenRows;
  spec.width = kScreenCols;
  spec.fg = 7;
  spec.bg = 0;
  s.open_window(spec);
  s.place_cursor(25, 1);
  runtime().refresh();
  // A child that keeps the key trace counts on from this program's keys and
  // ends its lines with "keys n", so the trace never reads as this program's end.
  const char* before = std::getenv("ZANO_TRACE_KEYS");
  const std::string kept = before ? before : "";
  const bool tracing = !settings().terminal_trace.empty();
  if (tracing) setenv("ZANO_TRACE_KEYS", std::to_string(runtime().trace_count()).c_str(), 1);
  // The run service closes the data files first; the child's result is not read.
  run_program(program_name);
  if (tracing) {
    if (before)
      setenv("ZANO_TRACE_KEYS", kept.c_str(), 1);
    else
      unsetenv("ZANO_TRACE_KEYS");
    // The keys the child read count for this program too: its last line
    // "keys n" says how many were read on the terminal by then.
    if (FILE* t = std::fopen(settings().terminal_trace.c_str(), "r")) {
      char line[64];
      long long last = -1;
      while (std::fgets(line, sizeof line, t))
        if (std::strncmp(line, "keys ", 5) == 0) last = std::atoll(line + 5);
      std::fclose(t);
      if (last >= 0) runtime().count_keys_from(last);
    }
  }
  G_OPENFILES();
  s.close_window();
}

Program& program() {
  if (!g_current) misuse("no current program", "");
  return *g_current;
}
bool has_program() { return g_current != nullptr; }

void G_OPENFILES() { program().G_OPENFILES(); }
void G_OPENFILES2(DeclaredFile& f) { program().G_OPENFILES2(f); }
void G_RUNPROC(std::string_view program_name) { program().G_RUNPROC(program_name); }

void name_help_file(std::string_view help_file) {
  std::vector<std::string> dirs;
  std::string base = dos_base_name(help_file);
  if (base.size() != help_file.size()) {
    if (auto p = dos_path(help_file)) {
      size_t slash = p->rfind('/');
      if (slash != std::string::npos) dirs.push_back(slash == 0 ? "/" : p->substr(0, slash));
    }
  }
  for (std::string& d : help_search_dirs()) dirs.push_back(std::move(d));
  HelpViewer& viewer = help_viewer();
  viewer.set_search_dirs(std::move(dirs));
  viewer.set_file(base);
  if (has_runtime()) install_help(runtime(), viewer);
}

}  // namespace zano
