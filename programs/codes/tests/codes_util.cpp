/*
 * Gives a test its own temporary directory, settings and runtime, and drives a screen procedure
 * with scripted keys. A script is queued on the backend and the procedure reads it; once it runs
 * out, the when_out hook lets screen_after copy the screen and type the keys that end the
 * procedure. The program's files live in that directory, so they are opened after it is set up and
 * released before it is removed.
 */
#include "codes_util.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/form_action.h"
#include "common/memory_files.h"
#include "runtime/paths.h"
#include "runtime/settings.h"

namespace zano::cstm::testing {

void DataDirTest::SetUp() {
  char tmpl[] = "/tmp/zanocstm-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir = tmpl;
  set_data_dir(dir);
  Settings s = default_settings();
  s.printer_file = dir + "/printer.out";
  install_settings(s);
  reset_settings_groups();
  rt = std::make_unique<Runtime>(backend);
  // Not part of the fixture, so a value left by an earlier test would carry over.
  FORM_ACTION = 0;
}

void DataDirTest::TearDown() {
  rt.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void DataDirTest::run(std::string_view script, const std::function<void()>& procedure) {
  backend.type(script);
  try {
    procedure();
  } catch (const ScriptExhausted& e) {
    ADD_FAILURE() << "waited for a key after the script:\n" << e.what();
  }
  EXPECT_EQ(backend.keys_left(), 0u) << rt->screen().dump();
}

std::vector<std::string> DataDirTest::screen_after(std::string_view script, const std::function<void()>& procedure,
                                                   std::string_view leave) {
  std::vector<std::string> rows;
  backend.when_out = [this, &rows, leave] {
    // A filler at index 0, so that screen row r is rows[r].
    rows.push_back("");
    for (int r = 1; r <= kScreenRows; ++r) rows.push_back(screen_text(r));
    backend.type(leave);
  };
  run(script, procedure);
  // The hook refers to the local rows and must not outlive this call when it never fired.
  backend.when_out = nullptr;
  return rows;
}

std::string DataDirTest::file_bytes(const std::string& name) {
  std::ifstream in(dir + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void ProgramTest::SetUp() {
  DataDirTest::SetUp();
  prog = std::make_unique<Program>(kZanoCstm);
  prog->G_OPENFILES();
}

void ProgramTest::TearDown() {
  prog.reset();
  DataDirTest::TearDown();
}

std::vector<std::string> ProgramTest::records(ProgramDataFile& f, std::vector<FieldLabel> fields) {
  std::vector<std::string> out;
  DataFile& file = f.file();
  if (file.position_first(1) != 0) return out;
  while (file.next() == 0) {
    std::string row;
    for (FieldLabel l : fields) {
      if (!row.empty()) row += "/";
      row += clip(field_value(f.rec(), l));
    }
    out.push_back(row);
  }
  return out;
}

}  // namespace zano::cstm::testing
