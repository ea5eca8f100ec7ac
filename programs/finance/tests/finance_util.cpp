/*
 * Gives each test an empty data directory with the finance files open in it, and drives procedures
 * with typed keys. A test usually sets the date, adds records straight to the files, then calls
 * run() or screen_after(), which goes through run(). The helpers share the program's global files
 * and their record buffers, so adding or counting records changes what a buffer holds.
 */
#include "finance_util.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/output_device.h"
#include "runtime/paths.h"

namespace zano::finance::testing {

StandardDate date(int month, int day, int year) { return date_from_parts(uint16_t(month), uint16_t(day), uint16_t(year)); }

void FinanceTest::SetUp() {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/zanofin-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir = tmpl;
  std::filesystem::create_directory(dir + "/FINANCE");
  // Set before the files are opened, so that they are created in this test's directory.
  set_data_dir(dir);
  rt = std::make_unique<Runtime>(backend);
  register_finance_files();
  prog = std::make_unique<Program>(kZanoFin);
  prog->G_OPENFILES();
  // These globals outlive the fixture; without the reset one test's figures would reach the next.
  FORM_ACTION = 0;
  MEM = {};
  ENTER_OR.clear();
  OUT_DEVICE.clear();
  OUT_TARGET.clear();
}

void FinanceTest::TearDown() {
  // Taken down in the reverse order of SetUp, with the directory removed last. The error code
  // keeps a failed removal from throwing.
  prog.reset();
  rt.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void FinanceTest::set_today(int month, int day, int year) {
  backend.virtual_clock().set(date(month, day, year), time_from_parts(10, 0, 0, 0));
}

// The script must fit exactly: waiting for a key too many fails the test, and so does a key left
// unread, with the screen shown.
void FinanceTest::run(std::string_view script, void (*procedure)()) {
  backend.type(script);
  try {
    procedure();
  } catch (const ScriptExhausted& e) {
    ADD_FAILURE() << "waited for a key after the script:\n" << e.what();
  }
  EXPECT_EQ(backend.keys_left(), 0u) << rt->screen().dump();
}

std::vector<std::string> FinanceTest::screen_after(std::string_view script, void (*procedure)(),
                                                   std::string_view leave) {
  std::vector<std::string> rows;
  // Backend::read_key calls this once, when a key is wanted and none is left. The empty first
  // entry puts screen row 1 at index 1. If the script never runs out, the result is empty.
  backend.when_out = [this, &rows, leave] {
    rows.push_back("");
    for (int r = 1; r <= kScreenRows; ++r) rows.push_back(rt->screen().text_at(r, 1, 80));
    backend.type(leave);
  };
  run(script, procedure);
  // The hook refers to the local rows, so it must not outlast this call when it has not fired.
  backend.when_out = nullptr;
  return rows;
}

void FinanceTest::add_receivable(int month, StandardDate d, int64_t prv, int64_t chg, int64_t pmt, int64_t roa,
                                 int64_t adj, int64_t other) {
  DataFile& f = RECEV.file();
  // Clears the month-to-date fields too, which are not set here and would otherwise keep earlier
  // values.
  f.clear();
  RecordView r = RECEV.rec();
  r.set_long("REC:CUR_MONTH", month);
  r.set_long("REC:DATE", d);
  r.set_money("REC:AR_PRVDAY", prv);
  r.set_money("REC:DAY_CHG", chg);
  r.set_money("REC:DAY_PMT", pmt);
  r.set_money("REC:DAY_ROA", roa);
  r.set_money("REC:DAY_ADJ", adj);
  r.set_money("REC:DAY_OR", other);
  // A failed ASSERT leaves only this helper; the test itself goes on.
  ASSERT_EQ(f.add(), 0);
}

void FinanceTest::add_cash(int month, StandardDate d, int64_t open, int64_t pmt, int64_t roa, int64_t out,
                           int64_t bank, int64_t cc) {
  DataFile& f = CSHCNTRL.file();
  f.clear();
  RecordView r = CSHCNTRL.rec();
  r.set_long("CSH:CUR_MONTH", month);
  r.set_long("CSH:DATE", d);
  r.set_money("CSH:OPEN_COH", open);
  r.set_money("CSH:DAY_PMT", pmt);
  r.set_money("CSH:DAY_ROA", roa);
  r.set_money("CSH:PAID_OUT", out);
  r.set_money("CSH:BANK_DEPOS", bank);
  r.set_money("CSH:CC_DEPOS", cc);
  ASSERT_EQ(f.add(), 0);
}

void FinanceTest::add_first_of_month(int month, int64_t cents) {
  DataFile& f = ARFOM.file();
  f.clear();
  ARFOM.rec().set_long("ARF:CUR_MONTH", month);
  ARFOM.rec().set_money("ARF:AR_FOM", cents);
  ASSERT_EQ(f.add(), 0);
}

void FinanceTest::add_income_account(int32_t id, std::string_view kind) {
  DataFile& f = MASTER.file();
  f.clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  // The last name INCOME sets the account apart from a patient; the first name holds its kind.
  MASTER.rec().set_string("MAS:PT_LNAME", "INCOME");
  MASTER.rec().set_string("MAS:PT_FNAME", kind);
  ASSERT_EQ(f.add(), 0);
}

// Reads through the whole file, moving its position; tests with one record then look at it in the
// buffer.
int FinanceTest::count(ProgramDataFile& pf) {
  DataFile& f = pf.file();
  int rc = f.position_first(0);
  EXPECT_EQ(rc, 0) << "positioning " << f.dos_name();
  if (rc != 0) return -1;  // no count at all rather than a wrong one
  int n = 0;
  while (f.next() == 0) ++n;
  return n;
}

std::string FinanceTest::read_file(const std::string& relative) {
  // Binary mode keeps carriage returns and form feeds as written. A file that cannot be opened
  // gives an empty string.
  std::ifstream in(dir + "/" + relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace zano::finance::testing
