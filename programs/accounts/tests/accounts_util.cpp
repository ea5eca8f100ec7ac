/*
 * Gives each test an accounts program of its own, with its files in a fresh temporary directory
 * and its keys coming from a script. Tests fill the master and service files with the add
 * functions, then call a procedure through run or screen_after and look at the screen or the
 * files. The helpers work on the same global files as the program, so they change the current
 * record and buffer it sees.
 */
#include "accounts_util.h"

#include <stdlib.h>

#include <filesystem>

#include "runtime/paths.h"

namespace zano::tots::testing {

void ProgramTest::SetUp() {
  char tmpl[] = "/tmp/zanotots-test-XXXXXX";
  // mkdtemp writes the final name into tmpl, which is why that is an array and not a pointer to a
  // literal.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir = tmpl;
  // Set before the program opens its files, so that they land in the temporary directory.
  set_data_dir(dir);
  rt = std::make_unique<Runtime>(backend);
  prog = std::make_unique<Program>(kZanoTots);
  prog->G_OPENFILES();
  // These globals outlive a test; without the reset a test would start with values left by the one
  // before.
  FORM_ACTION = 0;
  LEDGER_BALANCE = 0;
  LEDGER_BALANCE_FOR = -1;
}

void ProgramTest::TearDown() {
  // Taken down in the reverse order of SetUp, with the directory last.
  prog.reset();
  rt.reset();
  std::error_code ec;
  // The error code keeps a failed removal from throwing out of the teardown.
  std::filesystem::remove_all(dir, ec);
}

void ProgramTest::run(std::string_view script, void (*procedure)()) {
  backend.type(script);
  try {
    procedure();
  } catch (const ScriptExhausted& e) {
    ADD_FAILURE() << "waited for a key after the script:\n" << e.what();
  }
  // Keys left over mean that the procedure ended sooner than the script expected; the screen is
  // added to show where.
  EXPECT_EQ(backend.keys_left(), 0u) << rt->screen().dump();
}

std::vector<std::string> ProgramTest::screen_after(std::string_view script, void (*procedure)(),
                                                  std::string_view leave) {
  std::vector<std::string> rows;
  backend.when_out = [this, &rows, leave] {
    // An empty entry at index 0 lets tests use the screen's own numbers: rows[1] is row 1.
    rows.push_back("");
    for (int r = 1; r <= kScreenRows; ++r) rows.push_back(screen_text(r));
    // The leave keys let the procedure finish once the screen has been copied.
    backend.type(leave);
  };
  run(script, procedure);
  // The callback refers to the local rows, so it must not outlive this function.
  backend.when_out = nullptr;
  return rows;
}

uint32_t ProgramTest::add_patient(int32_t id, std::string_view last, std::string_view first,
                                  std::string_view male, std::string_view female) {
  DataFile& f = MASTER.file();
  f.clear();
  RecordView m = MASTER.rec();
  m.set_long("MAS:ID_NO", id);
  m.set_string("MAS:PT_LNAME", last);
  m.set_string("MAS:PT_FNAME", first);
  // An empty last name makes a bare record, with the other fields as clear left them.
  if (!last.empty()) {
    m.set_string("MAS:MALE", male);
    m.set_string("MAS:FEMALE", female);
    m.set_string("MAS:DOCTOR", "DRA");
    m.set_string("MAS:ACCT_TYPE", "PVT");
    m.set_long("MAS:DOB", 80000);
  }
  EXPECT_EQ(f.add(), 0);
  return f.record_number();
}

void ProgramTest::add_encounter(int32_t id, int32_t enc, int64_t bal_fwd, int64_t hld_chg,
                                int64_t amt_paid, int64_t roa, int64_t adj_off) {
  DataFile& f = SERVICE.file();
  f.clear();
  RecordView s = SERVICE.rec();
  s.set_long("SER:ID_NO", id);
  s.set_long("SER:ENC_NO", enc);
  s.set_money("SER:BAL_FWD", bal_fwd);
  s.set_money("SER:HLD_CHG", hld_chg);
  s.set_money("SER:AMT_PAID", amt_paid);
  s.set_money("SER:ROA", roa);
  s.set_money("SER:ADJ_OFF", adj_off);
  EXPECT_EQ(f.add(), 0);
}

bool ProgramTest::read_patient(int32_t id) {
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  return MASTER.file().get_by_key(key_number("MAS:ID_KEY")) == 0;
}

// Counts by walking the id key to its end, which moves the master file's position.
int ProgramTest::master_count() {
  DataFile& f = MASTER.file();
  EXPECT_EQ(f.position_first(key_number("MAS:ID_KEY")), 0);
  int n = 0;
  while (f.next() == 0) ++n;
  return n;
}

}  // namespace zano::tots::testing
