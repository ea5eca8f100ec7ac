// The customization program on the test backend: a fresh data directory with
// the program's files opened in it, keys from a script, the files read back.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codes/zanocstm.h"
#include "runtime/values.h"
#include "common/frame.h"
#include "runtime/runtime.h"
#include "runtime/test_backend.h"

namespace zano::cstm::testing {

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

// A fresh data directory, the settings (print jobs into a file of it), the
// settings groups at their initial values.
class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Types the script and runs the procedure; fails the test when the
  // procedure waits for a key after the script ran out.
  void run(std::string_view script, const std::function<void()>& procedure);
  // The screen (rows 1-25 at index 1) when the script has run out, then
  // `leave` is typed to end the procedure; empty when the procedure ended
  // before the script ran out.
  std::vector<std::string> screen_after(std::string_view script, const std::function<void()>& procedure,
                                        std::string_view leave = "{Ctrl-Esc}");
  std::string screen_text(int row) { return rt->screen().text_at(row, 1, 80); }
  std::string file_bytes(const std::string& name);
  std::string printed() { return file_bytes("printer.out"); }

  std::string dir;
  ProgramBackend backend;
  std::unique_ptr<Runtime> rt;
};

// The same with ZANOCSTM's files open.
class ProgramTest : public DataDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The records of a file in key order, each as its fields' value texts
  // joined by "/".
  std::vector<std::string> records(ProgramDataFile& f, std::vector<FieldLabel> fields);

  std::unique_ptr<Program> prog;
};

}  // namespace zano::cstm::testing
