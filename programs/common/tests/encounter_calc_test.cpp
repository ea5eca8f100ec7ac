// The encounter form's arithmetic on exact cents, the patient's balance over
// SERVICE.DAT and the master write with its refusals.
#include <gtest/gtest.h>

#include <cerrno>

#include "datafile/fileio.h"

#include "common/encounter_form.h"
#include "encounter_util.h"
#include "runtime/paths.h"

namespace zano {
namespace {

using encounter_test::EncounterFiles;

TEST(EncounterCalc, DiscountedFeeIsExactAndRoundsHalfAwayFromZero) {
  struct Case {
    int64_t total;
    int discount;
    int64_t fee;
  } cases[] = {
      {6500, 10, 5850},   // the worked example
      {1000, 33, 670},    // no rounding needed
      {50, 1, 50},        // 49.5 cents: half away from zero
      {150, 1, 149},      // 148.5 -> 149
      {1000, 100, 0},
      {0, 50, 0},
      {-50, 1, -50},      // a negative total rounds away from zero too
      {799992, 0, 799992},
  };
  for (const Case& c : cases)
    EXPECT_EQ(discounted_fee(c.total, c.discount), c.fee) << c.total << " at " << c.discount << "%";
}

TEST(EncounterCalc, WorkedExampleOfAnAdd) {
  EncounterInputs in;
  in.charges = {4000, 2500};
  in.discount = 10;
  in.prior_balance = 10000;
  in.amt_paid = 2000;
  in.adding = true;
  // The first pass: the record does not carry the prior balance yet.
  EncounterFigures f = calculate_encounter(in);
  EXPECT_EQ(f.total_fee, 6500);
  EXPECT_EQ(f.fee, 5850);
  EXPECT_EQ(f.amount_due, 5850);
  EXPECT_EQ(f.stored_prior, 10000);
  // From the second pass on, ENTR_PREVBAL holds it.
  in.entr_prevbal = f.stored_prior;
  f = calculate_encounter(in);
  EXPECT_EQ(f.prior_balance, 10000);
  EXPECT_EQ(f.amount_due, 15850);
  EXPECT_EQ(f.balance, 13850);
}

TEST(EncounterCalc, ChangeShowsTheEncountersOwnBalance) {
  EncounterInputs in;
  in.charges = {5000};
  in.entr_prevbal = 3000;
  in.prior_balance = 99999;  // not used for a change
  in.amt_paid = 5000;
  in.roa = 100;
  in.adj_off = 50;
  EncounterFigures f = calculate_encounter(in);
  EXPECT_EQ(f.fee, 5000);
  EXPECT_EQ(f.balance, 5000 - 5150);
  EXPECT_EQ(f.stored_prior, 3000);
}

class Balance : public ::testing::Test {
 protected:
  void SetUp() override { files_.open(); }
  EncounterFiles files_;
};

TEST_F(Balance, SumCoversOnlyThePatientsRecords) {
  files_.add_patient(7, "SMITH", 10);
  files_.add_encounter(1, 7, 10000, 0, 0);           // 100.00
  files_.add_encounter(2, 8, 5000, 0, 0);            // another patient
  files_.add_encounter(3, 7, 4000, 1000, 500, 250);  // 40 - 10 - 5 - 2.50
  int64_t sum = -1;
  ASSERT_EQ(sum_patient_balance(files_.service, 7, &sum), 0);
  EXPECT_EQ(sum, 10000 + 2250);
  ASSERT_EQ(sum_patient_balance(files_.service, 9, &sum), 0);
  EXPECT_EQ(sum, 0);
}

// A read that fails anywhere in the sum gives the error and no partial sum
// (one that would be stored as the patient's balance).
TEST_F(Balance, AReadFailingInTheSumGivesTheErrorAndNoPartialSum) {
  files_.add_patient(7, "SMITH", 10);
  for (int enc = 1; enc <= 6; ++enc) files_.add_encounter(enc, 7, 1000 * enc, 0, 0);
  const int64_t whole = 1000 * (1 + 2 + 3 + 4 + 5 + 6);
  int failed = 0, summed = 0;
  for (int nth = 1; nth <= 60; ++nth) {
    SCOPED_TRACE(nth);
    FaultFileIo faults(posix_file_io());
    faults.fail_at(FileOp::kRead, nth, EIO);
    int64_t sum = -1;
    int rc;
    {
      ScopedFileIo use(faults);
      rc = sum_patient_balance(files_.service, 7, &sum);
    }
    if (rc != 0) {
      ++failed;
      EXPECT_EQ(sum, 0);
    } else {
      ++summed;
      EXPECT_EQ(sum, whole);
    }
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(summed, 0);
}

TEST_F(Balance, StoreWritesOnlyTheBalanceAndKeepsTheServiceRecordCurrent) {
  uint32_t m = files_.add_patient(7, "SMITH", 10);
  files_.add_encounter(1, 7, 10000, 0, 0);
  uint32_t s = files_.add_encounter(2, 7, 5850, 2000, 0);
  ASSERT_EQ(files_.service.get(s), 0);
  BalanceResult r = store_patient_balance(files_.master, m, 7, files_.service, s);
  ASSERT_EQ(r.outcome, BalanceStore::kWritten) << r.message;
  EXPECT_EQ(r.balance, 13850);
  EXPECT_EQ(files_.service.record_number(), s);
  EXPECT_EQ(files_.ser().get_long("SER:ENC_NO"), 2);
  ASSERT_EQ(files_.read_patient(7), 0);
  EXPECT_EQ(files_.mas().get_money("MAS:UNOFF_BAL"), 13850);
  EXPECT_EQ(files_.mas().get_string("MAS:PT_LNAME"), "SMITH");
  EXPECT_EQ(files_.master.held(), 0u);
}

TEST_F(Balance, RefusalsWriteNothing) {
  uint32_t m = files_.add_patient(7, "SMITH", 10);
  // The patient record was replaced at another station: its place now holds
  // another patient.
  files_.replace_patient(m, 8, "JONES");
  files_.add_encounter(1, 7, 1000, 0, 0);
  BalanceResult r = store_patient_balance(files_.master, m, 7, files_.service, 0);
  EXPECT_EQ(r.outcome, BalanceStore::kReplaced);
  EXPECT_FALSE(r.message.empty());
  ASSERT_EQ(files_.read_patient(8), 0);
  EXPECT_EQ(files_.mas().get_money("MAS:UNOFF_BAL"), 0);

  r = store_patient_balance(files_.master, 0, 7, files_.service, 0);
  EXPECT_EQ(r.outcome, BalanceStore::kNoPatient);
  r = store_patient_balance(files_.master, 999, 7, files_.service, 0);
  EXPECT_EQ(r.outcome, BalanceStore::kReadFailed);
  EXPECT_EQ(files_.master.held(), 0u);
}

TEST_F(Balance, BalanceBeyondTheFieldIsNotWritten) {
  uint32_t m = files_.add_patient(7, "SMITH", 0);
  for (int i = 0; i < 11; ++i) files_.add_encounter(i + 1, 7, 999999, 0, 0);  // 11 x 9,999.99
  BalanceResult r = store_patient_balance(files_.master, m, 7, files_.service, 0);
  EXPECT_EQ(r.outcome, BalanceStore::kOutOfRange);
  EXPECT_FALSE(r.message.empty());
  ASSERT_EQ(files_.read_patient(7), 0);
  EXPECT_EQ(files_.mas().get_money("MAS:UNOFF_BAL"), 0);
  EXPECT_EQ(files_.master.held(), 0u);
}

TEST_F(Balance, RecordHeldAtAnotherStationIsWaitedFor) {
  uint32_t m = files_.add_patient(7, "SMITH", 0);
  files_.add_encounter(1, 7, 1000, 0, 0);
  // Another station holds the master record for the whole wait: the write
  // gives up with the hold's error and writes nothing.
  DataFile other;
  ASSERT_EQ(other.open(files_.dir / "MASTER.DAT"), 0);
  other.hold(0.1);
  ASSERT_EQ(other.get(m), 0);
  encounter_test::FastClock clock;
  files_.master.set_clock(&clock);
  BalanceResult r = store_patient_balance(files_.master, m, 7, files_.service, 0);
  EXPECT_EQ(r.outcome, BalanceStore::kReadFailed);
  EXPECT_EQ(r.error, record_error::kHeld);
  EXPECT_GE(clock.now, 120.0);
  other.release();
  r = store_patient_balance(files_.master, m, 7, files_.service, 0);
  EXPECT_EQ(r.outcome, BalanceStore::kWritten);
  EXPECT_EQ(r.balance, 1000);
}

}  // namespace
}  // namespace zano
