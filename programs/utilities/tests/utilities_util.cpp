/*
 * Gives each test its own temporary data directory, settings, runtime and opened program, and
 * takes them down again afterwards. Tests fill the files through the add helpers, drive a
 * procedure with scripted keys through run or screen_after, and then check the screen or read the
 * files back. The helpers work on the shared record buffers of MASTER, SERVICE and CLMTYPE, so
 * each call replaces the record the previous one left there. SetUp must have succeeded before any
 * helper is used.
 */
#include "utilities_util.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/form_action.h"
#include "common/output_device.h"
#include "runtime/paths.h"
#include "runtime/settings.h"

namespace zano::utilities::testing {

void UtilityTest::SetUp() {
  char tmpl[] = "/tmp/zanoutil-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir = tmpl;
  // The data directory and the settings are in place before G_OPENFILES runs, so the program opens
  // its files in this test's directory.
  set_data_dir(dir);
  Settings st = default_settings();
  st.printer_file = dir + "/printer.out";  // never the machine's printer
  install_settings(st);
  rt = std::make_unique<Runtime>(backend);
  prog = std::make_unique<Program>(kZanoUtil);
  prog->G_OPENFILES();
  // These globals outlive a single test, so values left by an earlier one are reset here.
  FORM_ACTION = 0;
  ORIG_BAL = DEL_AMT = 0;
  ALL_DELETED = 0;
  INACT_ID = 0;
  OUT_DEVICE.clear();
  OUT_TARGET.clear();
}

void UtilityTest::TearDown() {
  // Taken down in the reverse order of SetUp: the program, then the runtime, and the directory
  // last, when neither object exists any more.
  prog.reset();
  rt.reset();
  // With an error_code, remove_all reports a failure there instead of throwing out of the
  // teardown.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void UtilityTest::run(std::string_view script, const std::function<void()>& procedure) {
  backend.type(script);
  try {
    procedure();
  } catch (const ScriptExhausted& e) {
    ADD_FAILURE() << "waited for a key after the script:\n" << e.what();
  }
  // Keys left over fail the test as well: the procedure returned earlier than the script expected.
  // The screen dump shows where it stood.
  EXPECT_EQ(backend.keys_left(), 0u) << rt->screen().dump();
}

std::vector<std::string> UtilityTest::screen_after(std::string_view script,
                                                   const std::function<void()>& procedure,
                                                   std::string_view leave) {
  std::vector<std::string> rows;
  // Runs inside read_key when no key is left. The backend takes the hook away before calling it,
  // so it fires once, and the keys typed from `leave` then answer the waiting read.
  backend.when_out = [this, &rows, leave] {
    // The empty first row makes the index equal the screen row number.
    rows.push_back("");
    for (int r = 1; r <= kScreenRows; ++r) rows.push_back(screen_text(r));
    backend.type(leave);
  };
  run(script, procedure);
  // The hook refers to the local `rows`. If the procedure ended without using up the script it is
  // still set, and must not outlive this call.
  backend.when_out = nullptr;
  return rows;
}

bool UtilityTest::screen_has(std::string_view text) {
  for (int r = 1; r <= kScreenRows; ++r)
    if (screen_text(r).find(text) != std::string::npos) return true;
  return false;
}

uint32_t UtilityTest::add_patient(int32_t id, std::string_view last, std::string_view first,
                                  std::string_view type, int32_t dob) {
  DataFile& f = MASTER.file();
  f.clear();
  RecordView m = MASTER.rec();
  m.set_long("MAS:ID_NO", id);
  m.set_string("MAS:PT_LNAME", last);
  m.set_string("MAS:PT_FNAME", first);
  m.set_string("MAS:ACCT_TYPE", type);
  m.set_string("MAS:DOCTOR", "DRA");
  m.set_long("MAS:DOB", dob);
  EXPECT_EQ(f.add(), 0);
  return f.record_number();
}

uint32_t UtilityTest::add_encounter(int32_t id, int32_t enc, int64_t cents) {
  DataFile& f = SERVICE.file();
  f.clear();
  RecordView s = SERVICE.rec();
  s.set_long("SER:ID_NO", id);
  s.set_long("SER:ENC_NO", enc);
  s.set_money("SER:HLD_CHG", cents);
  s.set_string("SER:DIAGNOSIS_1", "OTITIS MEDIA");
  // Each encounter number gives its own date, in the same order: encounter 2 is dated 80002.
  s.set_long("SER:DATE_SERV_1", 80000 + enc);
  EXPECT_EQ(f.add(), 0);
  return f.record_number();
}

void UtilityTest::add_type(std::string_view type) {
  DataFile& f = CLMTYPE.file();
  f.clear();
  CLMTYPE.rec().set_string("CLM:CLM_TYPE", type);
  EXPECT_EQ(f.add(), 0);
}

// On success the patient's record stays in the MASTER buffer, where the test can check its fields.
bool UtilityTest::read_patient(int32_t id) {
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  return MASTER.file().get_by_key(key_number("MAS:ID_KEY")) == 0;
}

std::vector<int32_t> UtilityTest::encounters_of(int32_t id) {
  std::vector<int32_t> out;
  DataFile& f = SERVICE.file();
  f.clear(-1);
  SERVICE.rec().set_long("SER:ID_NO", id);
  if (f.position_at_value(key_number("SER:ID2_KEY")) != 0) return out;
  // The key order keeps a patient's encounters together, so the first record with another ID_NO
  // ends the list. With patients 7 and 8 on file, reading 7 stops at the first record of 8.
  while (f.next() == 0 && SERVICE.rec().get_long("SER:ID_NO") == id)
    out.push_back(SERVICE.rec().get_long("SER:ENC_NO"));
  return out;
}

std::string UtilityTest::file_bytes(const std::string& name) {
  std::ifstream in(dir + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace zano::utilities::testing
