// The accounts program on the test backend: a fresh data directory with the
// program's files opened in it, keys from a script, the file read back.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/zanotots.h"
#include "common/frame.h"
#include "runtime/runtime.h"
#include "runtime/test_backend.h"

namespace zano::tots::testing {

// The test terminal, which can look at the screen when the script runs out.
class ProgramBackend : public TestBackend {
 public:
  int read_key(int timeout_ms) override {
    if (keys_left() == 0 && when_out) {
      auto f = std::move(when_out);
      when_out = nullptr;
      f();
    }
    return TestBackend::read_key(timeout_ms);
  }
  std::function<void()> when_out;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Types the script and runs the procedure; fails the test when the
  // procedure waits for a key after the script ran out.
  void run(std::string_view script, void (*procedure)());
  // Adds a patient (names blank for a placeholder).
  uint32_t add_patient(int32_t id, std::string_view last, std::string_view first = "",
                       std::string_view male = "X", std::string_view female = "");
  // Adds an encounter record of a patient with its money in cents.
  void add_encounter(int32_t id, int32_t enc, int64_t bal_fwd, int64_t hld_chg, int64_t amt_paid,
                     int64_t roa, int64_t adj_off);
  // Reads the patient with this number from MASTER.DAT into the buffer.
  bool read_patient(int32_t id);
  int master_count();
  std::string screen_text(int row) { return rt->screen().text_at(row, 1, 80); }
  // Types the script, runs the procedure and keeps the screen (rows from 1 at
  // index 1, CP437) as it stands when the script has run out; then types
  // `leave` to end the procedure.
  std::vector<std::string> screen_after(std::string_view script, void (*procedure)(),
                                        std::string_view leave = "{CtrlEsc}");

  std::string dir;
  ProgramBackend backend;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<Program> prog;
};

}  // namespace zano::tots::testing
