// The demo data: consistent as the programs would have written it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "accounts/demo_data.h"
#include "common/declarations.h"
#include "common/form_action.h"
#include "common/patient.h"
#include "runtime/records.h"

namespace zano::tots::testing {
namespace {

// Each test gets its own copy of the demo data, created in a new temporary directory and removed
// afterwards. The tests that read records walk a file in key order, with position_first and then
// next until it returns nonzero, and look at the current record through a view of the file's
// buffer. Counters or flags gathered on the way are checked after the loop, so an empty file can't
// pass. The last test checks the folders instead.
class DemoData : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zanotots-demo-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Set before the data is created: TearDown runs even after a fatal failure in SetUp and then
    // removes a half-filled directory too.
    dir = tmpl;
    std::string what;
    ASSERT_EQ(create_demo_data(dir, &what), 0) << what;
  }
  void TearDown() override {
    // With an error code remove_all doesn't throw when a deletion fails.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

TEST_F(DemoData, EveryStoredBalanceIsTheSumOfTheEncounters) {
  DataFile master, service;
  ASSERT_EQ(master.open(dir + "/MASTER.DAT"), 0);
  ASSERT_EQ(service.open(dir + "/SERVICE.DAT"), 0);
  EXPECT_EQ(master.position_first(key_number("MAS:ID_KEY")), 0);
  int patients = 0, with_balance = 0;
  while (master.next() == 0) {
    RecordView m = buffer_view(master, kMasterFile);
    const int32_t id = m.get_long("MAS:ID_NO");
    const int64_t stored = m.get_money("MAS:UNOFF_BAL");
    // Starts at -1 so that a sum left unwritten can't pass for a stored balance of zero.
    int64_t sum = -1;
    ASSERT_EQ(sum_patient_balance(service, id, &sum), 0);
    EXPECT_EQ(stored, sum) << id;
    ++patients;
    with_balance += stored != 0;
  }
  EXPECT_GT(patients, 0);
  // If every balance were zero, the comparison above would prove little.
  EXPECT_GT(with_balance, 0);
}

// Visits carry report dates and dates of service; the postings made from the
// ledger (no charges) carry their posting date instead.
TEST_F(DemoData, EncountersCarryReportDatesAndDatesOfService) {
  DataFile service;
  ASSERT_EQ(service.open(dir + "/SERVICE.DAT"), 0);
  EXPECT_EQ(service.position_first(key_number("SER:ENC_KEY")), 0);
  int n = 0;
  while (service.next() == 0) {
    RecordView s = buffer_view(service, kServiceFile);
    // Both conditions are needed: a record with neither charge nor posting date is still checked.
    if (s.get_money("SER:HLD_CHG") == 0 && s.get_long("SER:POSTING_DATE") != 0) continue;
    EXPECT_NE(s.get_long("SER:REPORT_DATE"), 0) << s.get_long("SER:ENC_NO");
    EXPECT_NE(s.get_long("SER:DATE_SERV_1"), 0) << s.get_long("SER:ENC_NO");
    ++n;
  }
  EXPECT_GT(n, 0);
}

TEST_F(DemoData, LedgersHoldEveryKindOfEntry) {
  DataFile service;
  ASSERT_EQ(service.open(dir + "/SERVICE.DAT"), 0);
  EXPECT_EQ(service.position_first(key_number("SER:ENC_KEY")), 0);
  bool charge = false, paid = false, roa = false, adj = false, bal_fwd = false;
  while (service.next() == 0) {
    RecordView s = buffer_view(service, kServiceFile);
    // The flags accumulate over the whole file, so the kinds may come from different encounters.
    charge |= s.get_money("SER:HLD_CHG") != 0;
    paid |= s.get_money("SER:AMT_PAID") != 0;
    roa |= s.get_money("SER:ROA") != 0;
    adj |= s.get_money("SER:ADJ_OFF") != 0;
    bal_fwd |= s.get_money("SER:BAL_FWD") != 0;
  }
  EXPECT_TRUE(charge && paid && roa && adj && bal_fwd);
}

TEST_F(DemoData, InactiveReasonsComeFromTheDeclaredList) {
  DataFile inactive;
  ASSERT_EQ(inactive.open(dir + "/INACTIVE.DAT"), 0);
  EXPECT_EQ(inactive.position_first(key_number("INA:PT_LNAME_KEY")), 0);
  int n = 0;
  while (inactive.next() == 0) {
    std::string reason = buffer_view(inactive, kInactiveFile).get_string("INA:REASON");
    EXPECT_NE(std::find(std::begin(kInactiveReasons), std::end(kInactiveReasons), reason), std::end(kInactiveReasons))
        << reason;
    ++n;
  }
  EXPECT_GT(n, 0);
}

TEST_F(DemoData, TheProgramsFoldersExist) {
  for (const char* folder : {"LEDGER", "INSFRM", "FINANCE", "BKLDGR", "BACKUP"}) {
    struct stat st;
    EXPECT_EQ(::stat((dir + "/" + folder).c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
    // The mask keeps the permission bits for others: mode 0770 gives 0, while 0775 gives 5 and
    // fails.
    EXPECT_EQ(st.st_mode & 07, 0u) << folder << " open to every user";
  }
}

}  // namespace
}  // namespace zano::tots::testing
