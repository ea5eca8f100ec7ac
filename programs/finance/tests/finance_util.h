// The finance program on the test backend: a fresh data directory with the
// program's files opened in it, keys from a script, records added directly.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "finance/zanofin.h"
#include "runtime/runtime.h"
#include "runtime/test_backend.h"

namespace zano::finance::testing {

class FinanceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Types the script and runs the procedure; fails the test when the
  // procedure waits for a key after the script ran out.
  void run(std::string_view script, void (*procedure)());
  // The screen (rows from 1 at index 1) when the script has run out; then
  // `leave` is typed to end the procedure.
  std::vector<std::string> screen_after(std::string_view script, void (*procedure)(),
                                        std::string_view leave = "{CtrlEsc}");
  void set_today(int month, int day, int year);

  // Records, money in cents.
  void add_receivable(int month, StandardDate date, int64_t prv, int64_t chg, int64_t pmt, int64_t roa, int64_t adj,
                      int64_t other);
  void add_cash(int month, StandardDate date, int64_t open, int64_t pmt, int64_t roa, int64_t out, int64_t bank,
                int64_t cc);
  void add_first_of_month(int month, int64_t cents);
  void add_income_account(int32_t id, std::string_view kind);
  int count(ProgramDataFile& f);
  std::string read_file(const std::string& relative);

  std::string dir;
  struct Backend : TestBackend {
    int read_key(int timeout_ms) override {
      if (keys_left() == 0 && when_out) {
        auto f = std::move(when_out);
        when_out = nullptr;
        f();
      }
      return TestBackend::read_key(timeout_ms);
    }
    std::function<void()> when_out;
  } backend;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<Program> prog;
};

StandardDate date(int month, int day, int year);

}  // namespace zano::finance::testing
