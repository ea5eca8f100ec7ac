// The utility program on the test backend: a fresh data directory with the
// program's files opened in it, keys from a script, the files read back.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/frame.h"
#include "runtime/runtime.h"
#include "runtime/test_backend.h"
#include "utilities/zanoutil.h"

namespace zano::utilities::testing {

// The test terminal, which can act when the script runs out.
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

class UtilityTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Types the script and runs the procedure; fails the test when the
  // procedure waits for a key after the script ran out.
  void run(std::string_view script, const std::function<void()>& procedure);
  // Types the script, runs the procedure and keeps the screen rows (from 1 at
  // index 1) as they stand when the script has run out; then types `leave`.
  std::vector<std::string> screen_after(std::string_view script, const std::function<void()>& procedure,
                                        std::string_view leave = "{CtrlEsc}");
  uint32_t add_patient(int32_t id, std::string_view last, std::string_view first = "",
                       std::string_view type = "PVT", int32_t dob = 80000);
  // An encounter whose balance is `cents` (as its charge); its record number.
  uint32_t add_encounter(int32_t id, int32_t enc, int64_t cents);
  void add_type(std::string_view type);
  bool read_patient(int32_t id);
  // The encounter numbers of a patient, in number order.
  std::vector<int32_t> encounters_of(int32_t id);
  std::string screen_text(int row) { return rt->screen().text_at(row, 1, 80); }
  bool screen_has(std::string_view text);
  // A file of the data directory as bytes ("" when missing).
  std::string file_bytes(const std::string& name);

  std::string dir;
  ProgramBackend backend;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<Program> prog;
};

}  // namespace zano::utilities::testing
