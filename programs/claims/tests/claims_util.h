// The claims program on the test backend: a fresh data directory with the
// program's files opened in it, keys from a script, records to start from.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "claims/zanosur.h"
#include "common/frame.h"
#include "runtime/runtime.h"
#include "runtime/test_backend.h"

namespace zano::claims::testing {

// The test backend that keeps every screen it was handed, to tell what a
// row showed at some moment (a message that a later pass replaced).
class RecordingBackend : public TestBackend {
 public:
  void present(const Screen& s) override;
  bool showed_in_row(int row, std::string_view text) const;
  std::vector<std::vector<std::string>> screens;
};

class ClaimsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Types the script and runs the procedure; fails the test when the
  // procedure waits for a key after the script ran out.
  void run(std::string_view script, void (*procedure)());
  uint32_t add_patient(int32_t id, std::string_view last, std::string_view first = "");
  // An encounter of a patient: one line with code 99213, 55.00, diagnosis 382.9.
  uint32_t add_encounter(int32_t id, int32_t enc);
  bool read_patient(int32_t id);
  bool read_encounter(int32_t enc);
  int encounter_count();
  void add_code(std::string_view cls, std::string_view code, std::string_view mod, int64_t charge);
  void add_ordered(ProgramDataFile f, IntegerLabel order, TextLabel field, int n, std::string_view value);
  std::string screen_text(int row) { return rt->screen().text_at(row, 1, 80); }
  std::string read_file(const std::string& path);

  std::string dir;
  RecordingBackend backend;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<Program> prog;
};

}  // namespace zano::claims::testing
