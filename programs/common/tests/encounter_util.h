// Fixtures of the encounter tests: MASTER.DAT and SERVICE.DAT in a fresh
// data directory, patients and encounters added directly, a hold clock whose
// waits pass at once.
#pragma once
#include <cstdint>
#include <string>

#include "common/record.h"
#include "runtime/records.h"
#include "test_util.h"

namespace zano::encounter_test {

class FastClock : public HoldClock {
 public:
  double seconds() override { return now; }
  void pause(double s) override { now += s; }
  double now = 0;
};

struct EncounterFiles {
  common_test::TempDir dir;
  DataFile master;
  DataFile service;

  // Creates both files in the temporary directory (also the data directory) and opens them.
  void open();
  RecordView mas() { return RecordView(kMasterFile, master.data(), master.data_length()); }
  RecordView ser() { return RecordView(kServiceFile, service.data(), service.data_length()); }
  // Adds a patient; returns its record number.
  uint32_t add_patient(int32_t id, const std::string& last, int discount, const std::string& first = "JOHN");
  // Adds an encounter with its stored fee, credits and first charge; returns
  // its record number.
  uint32_t add_encounter(int32_t enc_no, int32_t id, int64_t hld_chg, int64_t paid, int64_t roa,
                         int64_t adj = 0, int64_t charge = 0);
  // Another station deletes the patient record and adds another patient,
  // which takes the freed place.
  void replace_patient(uint32_t record, int32_t id, const std::string& last);
  // Reads a patient by number into the master buffer.
  int read_patient(int32_t id);
  // Reads an encounter by number into the service buffer.
  int read_encounter(int32_t enc_no);
  // The patient's balance summed over SERVICE.DAT.
  int64_t recomputed(int32_t id);
  int64_t stored_balance(int32_t id);
};

}  // namespace zano::encounter_test
