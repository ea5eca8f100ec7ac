/*
 * Builds the MASTER.DAT and SERVICE.DAT that the encounter tests work on and reads them back.
 * open() must come first. After it, the add and read helpers clear the file's one record buffer
 * and fill it through a RecordView, so such a call replaces whatever record the buffer held. A
 * balance can be had two ways, summed over SERVICE.DAT or taken from the patient's record, so that
 * a test can compare them.
 */
#include "encounter_util.h"

#include <gtest/gtest.h>

#include "common/declarations.h"
#include "common/encounter_form.h"
#include "runtime/paths.h"

namespace zano::encounter_test {

void EncounterFiles::open() {
  set_data_dir(dir.path());
  for (const FileDecl* d : {&kMasterFile, &kServiceFile}) {
    DataFile f;
    ASSERT_EQ(f.create(declaration_layout(*d, dir / std::string(d->name))), 0);
  }
  ASSERT_EQ(master.open(dir / "MASTER.DAT"), 0);
  ASSERT_EQ(service.open(dir / "SERVICE.DAT"), 0);
}

uint32_t EncounterFiles::add_patient(int32_t id, const std::string& last, int discount,
                                     const std::string& first) {
  master.clear();
  RecordView m = mas();
  m.set_long("MAS:ID_NO", id);
  m.set_string("MAS:PT_LNAME", last);
  m.set_string("MAS:PT_FNAME", first);
  m.set_long("MAS:PROF_DISC", discount);
  EXPECT_EQ(master.add(), 0);
  return master.record_number();
}

uint32_t EncounterFiles::add_encounter(int32_t enc_no, int32_t id, int64_t hld_chg, int64_t paid,
                                       int64_t roa, int64_t adj, int64_t charge) {
  service.clear();
  RecordView s = ser();
  s.set_long("SER:ENC_NO", enc_no);
  s.set_long("SER:ID_NO", id);
  s.set_long("SER:REPORT_DATE", 80000);
  s.set_money("SER:HLD_CHG", hld_chg);
  s.set_money("SER:AMT_PAID", paid);
  s.set_money("SER:ROA", roa);
  s.set_money("SER:ADJ_OFF", adj);
  s.set_money("SER:CHARGE_1", charge);
  EXPECT_EQ(service.add(), 0);
  return service.record_number();
}

// Works through a handle of its own, so the master buffer of the fixture is not touched. The
// delete has to come before the add to free the place; the last check proves that the new patient
// got the same record number.
void EncounterFiles::replace_patient(uint32_t record, int32_t id, const std::string& last) {
  DataFile other;
  ASSERT_EQ(other.open(dir / "MASTER.DAT"), 0);
  ASSERT_EQ(other.get(record), 0);
  ASSERT_EQ(other.del(), 0);
  other.clear();
  RecordView m(kMasterFile, other.data(), other.data_length());
  m.set_long("MAS:ID_NO", id);
  m.set_string("MAS:PT_LNAME", last);
  ASSERT_EQ(other.add(), 0);
  ASSERT_EQ(other.record_number(), record);
}

int EncounterFiles::read_patient(int32_t id) {
  master.clear();
  mas().set_long("MAS:ID_NO", id);
  return master.get_by_key(key_number("MAS:ID_KEY"));
}

int EncounterFiles::read_encounter(int32_t enc_no) {
  service.clear();
  ser().set_long("SER:ENC_NO", enc_no);
  return service.get_by_key(key_number("SER:ENC_KEY"));
}

int64_t EncounterFiles::recomputed(int32_t id) {
  int64_t sum = 0;
  EXPECT_EQ(sum_patient_balance(service, id, &sum), 0);
  return sum;
}

// Goes through read_patient(), so the patient's record is left in the master buffer.
int64_t EncounterFiles::stored_balance(int32_t id) {
  EXPECT_EQ(read_patient(id), 0);
  return mas().get_money("MAS:UNOFF_BAL");
}

}  // namespace zano::encounter_test
