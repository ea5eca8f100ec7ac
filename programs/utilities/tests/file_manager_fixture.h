// A scratch data directory for the file manager's tests: the manager's
// interpreter starts anew in it, the printer writes to a file there, and
// files and folders are made with a chosen change time.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runtime/paths.h"
#include "runtime/runtime.h"
#include "runtime/settings.h"
#include "runtime/test_backend.h"
#include "utilities/dos_routines.h"

namespace zano::utilities::fm_test {

inline int64_t local_time(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return int64_t(std::mktime(&t));
}

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zano-fm-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    set_data_dir(dir);
    Settings st = settings();
    st.printer_file = dir + "/../" + std::filesystem::path(dir).filename().string() + ".prn";
    printer = st.printer_file;
    install_settings(st);
    reset_manager_shell();
    manager_shell().options().wait_before_screen = false;
    // What the commands write to the console is not the test's output.
    quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    manager_shell().options().console_out = quiet;
    manager_shell().options().console_in = quiet;
  }
  void TearDown() override {
    reset_manager_shell();
    if (quiet >= 0) ::close(quiet);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::remove(printer, ec);
  }
  void write(const std::string& rel, const std::string& bytes, int64_t when = 0) {
    std::ofstream(dir + "/" + rel, std::ios::binary) << bytes;
    if (when) stamp(rel, when);
  }
  void mkdir(const std::string& rel, int64_t when = 0) {
    ASSERT_EQ(::mkdir((dir + "/" + rel).c_str(), 0770), 0) << rel;
    if (when) stamp(rel, when);
  }
  void stamp(const std::string& rel, int64_t when) {
    struct utimbuf u{time_t(when), time_t(when)};
    ASSERT_EQ(::utime((dir + "/" + rel).c_str(), &u), 0);
  }
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& rel) { return std::filesystem::exists(dir + "/" + rel); }

  std::string dir;
  std::string printer;
  int quiet = -1;
};

// The test terminal, which can act when the script runs out (to look at a
// screen that waits for a key, then type the keys that leave it).
class SnapBackend : public TestBackend {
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

// The same with a run time on the test terminal.
class Screens : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    rt = std::make_unique<Runtime>(backend);
  }
  void TearDown() override {
    rt.reset();
    Scratch::TearDown();
  }
  std::string row(int r) { return rt->screen().text_at(r, 1, 80); }
  bool screen_has(const std::string& text) {
    for (int r = 1; r <= kScreenRows; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }
  // Types the script and runs the procedure; the test fails when it waits
  // for a key after the script ran out.
  template <class F>
  void run(const std::string& script, F procedure) {
    backend.type(script);
    try {
      procedure();
    } catch (const ScriptExhausted& e) {
      ADD_FAILURE() << "waited for a key after the script:\n" << e.what();
    }
    EXPECT_EQ(backend.keys_left(), 0u) << rt->screen().dump();
  }

  // The screen rows (index 1 = row 1) when the script has run out; then
  // `leave` is typed.
  template <class F>
  std::vector<std::string> screen_after(const std::string& script, F procedure, const std::string& leave) {
    std::vector<std::string> rows;
    backend.when_out = [&] {
      rows.push_back("");
      for (int r = 1; r <= kScreenRows; ++r) rows.push_back(row(r));
      backend.type(leave);
    };
    run(script, procedure);
    backend.when_out = nullptr;
    return rows;
  }

  SnapBackend backend;
  std::unique_ptr<Runtime> rt;
};

}  // namespace zano::utilities::fm_test
