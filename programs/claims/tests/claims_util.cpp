/*
 * Gives each test a claims program on a throwaway data directory, with a backend that takes
 * scripted keys and keeps the screens it was handed. SetUp builds the directory, the run time and
 * the open files in that order; TearDown drops them in reverse. The add and read helpers work
 * through each file's record buffer, so what a helper leaves there is what the test goes on with.
 */
#include "claims_util.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/form_action.h"
#include "common/memory_files.h"
#include "common/output_device.h"
#include "runtime/paths.h"

namespace zano::claims::testing {

void RecordingBackend::present(const Screen& s) {
  TestBackend::present(s);
  std::vector<std::string> rows;
  for (int r = 1; r <= kScreenRows; ++r) rows.push_back(s.text_at(r, 1, kScreenCols));
  screens.push_back(std::move(rows));
}

// Rows count from 1, as on the screen: row 24 is rows[23]. The index is unchecked, so row must lie
// in 1 to kScreenRows.
bool RecordingBackend::showed_in_row(int row, std::string_view text) const {
  for (const auto& rows : screens)
    if (rows[size_t(row - 1)].find(text) != std::string::npos) return true;
  return false;
}

void ClaimsTest::SetUp() {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/zanosur-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir = tmpl;
  set_data_dir(dir);
  ASSERT_EQ(::mkdir((dir + "/INSFRM").c_str(), 0770), 0);
  rt = std::make_unique<Runtime>(backend);
  prog = std::make_unique<Program>(kZanoSur);
  prog->G_OPENFILES();
  // These globals outlive a test; without the resets one test's leftovers would reach the next.
  FORM_ACTION = 0;
  OUT_DEVICE.clear();
  OUT_TARGET.clear();
  reset_claim_settings();
  reset_settings_groups();
}

void ClaimsTest::TearDown() {
  prog.reset();
  rt.reset();
  std::error_code ec;
  // With an error code remove_all does not throw for a failed removal, so leftovers do not fail
  // the test.
  std::filesystem::remove_all(dir, ec);
}

void ClaimsTest::run(std::string_view script, void (*procedure)()) {
  backend.type(script);
  try {
    procedure();
  } catch (const ScriptExhausted& e) {
    ADD_FAILURE() << "waited for a key after the script:\n" << e.what();
  }
  // Keys left over mean the procedure ended sooner than the script expected; the dump shows the
  // screen at that point.
  EXPECT_EQ(backend.keys_left(), 0u) << rt->screen().dump();
}

uint32_t ClaimsTest::add_patient(int32_t id, std::string_view last, std::string_view first) {
  DataFile& f = MASTER.file();
  f.clear();
  RecordView m = MASTER.rec();
  m.set_long("MAS:ID_NO", id);
  m.set_string("MAS:PT_LNAME", last);
  m.set_string("MAS:PT_FNAME", first);
  m.set_string("MAS:DOCTOR", "DRA");
  m.set_string("MAS:ACCT_TYPE", "INS");
  EXPECT_EQ(f.add(), 0);
  return f.record_number();
}

uint32_t ClaimsTest::add_encounter(int32_t id, int32_t enc) {
  DataFile& f = SERVICE.file();
  f.clear();
  RecordView s = SERVICE.rec();
  s.set_long("SER:ID_NO", id);
  s.set_long("SER:ENC_NO", enc);
  s.set_string("SER:CLAIM_TYPE", "INS");
  s.set_string("SER:DOCTOR", "DRA");
  s.set_string("SER:DIAGNOSIS_1", "OTITIS MEDIA");
  s.set_string("SER:DCODE_1", "382.9");
  // A date is the number mmddyy without its leading zero: 03/15/26 is 31526.
  s.set_long("SER:DATE_SERV_1", 31526);
  s.set_string("SER:CPT_CODE_1", "99213");
  s.set_money("SER:CHARGE_1", 5500);
  s.set_money("SER:HLD_CHG", 5500);
  EXPECT_EQ(f.add(), 0);
  return f.record_number();
}

bool ClaimsTest::read_patient(int32_t id) {
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  return MASTER.file().get_by_key(key_number("MAS:ID_KEY")) == 0;
}

bool ClaimsTest::read_encounter(int32_t enc) {
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ENC_NO", enc);
  return SERVICE.file().get_by_key(key_number("SER:ENC_KEY")) == 0;
}

// Walks the file through the shared SERVICE buffer, so read an encounter again before using its
// fields.
int ClaimsTest::encounter_count() {
  DataFile& f = SERVICE.file();
  if (f.position_first(key_number("SER:ENC_KEY")) != 0) return 0;  // a failed positioning reads nothing
  int n = 0;
  while (f.next() == 0) ++n;
  return n;
}

void ClaimsTest::add_code(std::string_view cls, std::string_view code, std::string_view mod, int64_t charge) {
  DataFile& f = CODEFILE.file();
  f.clear();
  RecordView c = CODEFILE.rec();
  c.set_string("COD:CLASS", cls);
  c.set_string("COD:PROCODE", code);
  c.set_string("COD:MODIFIER", mod);
  c.set_money("COD:CHARGE", charge);
  EXPECT_EQ(f.add(), 0);
}

void ClaimsTest::add_ordered(ProgramDataFile pf, IntegerLabel order, TextLabel field, int n,
                             std::string_view value) {
  pf.file().clear();
  pf.rec().set_long(order, n);
  pf.rec().set_string(field, value);
  EXPECT_EQ(pf.file().add(), 0);
}

std::string ClaimsTest::read_file(const std::string& path) {
  // Binary keeps CR LF as stored; a file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zano::claims::testing
