/*
 * Checks how a program name is turned into a path, how the program is run, and what happens when
 * this program ends. The fixture builds a program directory, a PATH directory and a data directory
 * whose files differ in case, extension and execute permission. It then points the settings and
 * PATH at them. A run first closes the data files, then looks for the program, and hands over the
 * terminal if it is found. The tests that end the process do so in a child, so the test run itself
 * goes on.
 */
#include "runtime/run.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/installation.h"
#include "runtime/paths.h"
#include "runtime/runtime.h"
#include "runtime/settings.h"
#include "runtime/test_backend.h"
#include "temp_dir_util.h"

namespace zano {
namespace {

using testing::read_file;
using testing::write_file;

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"data", "prog", "onpath"}) testing::make_dir(t_ / d);
    // Names on disk vary in case and extension so that a match has to come from the search rules
    // and not from equal spelling.
    write_file(t_ / "prog/lgrgrp", "#!/bin/sh\nexit 0\n", 0755);
    write_file(t_ / "prog/OldStat.exe", "#!/bin/sh\nexit 0\n", 0755);
    write_file(t_ / "prog/mdata.bat", "exit 0\n", 0644);  // a batch file needs no x bit
    write_file(t_ / "prog/PLAIN.EXE", "#!/bin/sh\n", 0644);  // not executable
    // Leaves its working directory and arguments in a file and exits with 3, so a run can be
    // checked from outside. It has no execute permission, as a batch file needs none.
    write_file(t_ / "prog/where.bat",
               "pwd > where.txt\necho \"$@\" >> where.txt\nexit 3\n", 0644);
    write_file(t_ / "onpath/PATHPROG.EXE", "#!/bin/sh\nexit 0\n", 0755);
    write_file(t_ / "data/LOCAL.EXE", "#!/bin/sh\nexit 0\n", 0755);
    set_data_dir(t_ / "data");
    Settings s = default_settings();
    s.program_dir = t_ / "prog";
    install_settings(s);
    const char* p = std::getenv("PATH");
    // getenv gives null when PATH is not set. The value is copied because the setenv below may
    // make the pointer invalid.
    old_path_ = p ? p : "";
    // A relative entry and the data directory itself are never searched.
    std::string path = ".:" + (t_ / "data") + ":" + (t_ / "onpath") + ":" + old_path_;
    ::setenv("PATH", path.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    install_settings(default_settings());
    // The hooks set by the tests refer to local variables that are gone by now, so they must not
    // stay in place for a later test.
    set_terminal_handover({});
    set_data_files_closer({});
  }
  testing::TempDir t_;
  std::string old_path_;
};

TEST_F(RunTest, BareNamesResolve) {
  // Names the build has not registered (the build registers MDATA.BAT).
  struct NoNames {
    // Empties the list of registered names for this test. The destructor puts the old list back
    // even when an ASSERT leaves the test early.
    std::span<const ProgramName> old = set_program_names({});
    ~NoNames() { set_program_names(old); }
  } no_names;
  struct Case {
    const char* name;
    // The expected path shows which file was picked, and with it the spelling on disk: OLDSTAT
    // gives OldStat.exe.
    std::string path;  // "" = not found
    bool batch;
  } cases[] = {
      {"LGRGRP.EXE", t_ / "prog/lgrgrp", false},
      {"lgrgrp", t_ / "prog/lgrgrp", false},
      {"OLDSTAT.EXE", t_ / "prog/OldStat.exe", false},
      {"OLDSTAT", t_ / "prog/OldStat.exe", false},
      {"MDATA.BAT", t_ / "prog/mdata.bat", true},
      {"MDATA", t_ / "prog/mdata.bat", true},
      {"LGRGRP.EXE  ", t_ / "prog/lgrgrp", false},  // a 12-character field
      {"PATHPROG.EXE", t_ / "onpath/PATHPROG.EXE", false},
      {"sh", "/bin/sh", false},                     // along PATH
      {"PLAIN.EXE", "", false},
      {"LOCAL.EXE", "", false},                     // the data directory is not searched
      {"NOPE.EXE", "", false},
      {"..", "", false},
      {"PROG\\LGRGRP", "", false},
      {"C:LGRGRP.EXE", "", false},
      {"LONGERNAME.EXE", "", false},
  };
  for (const auto& c : cases) {
    auto f = find_program(c.name);
    if (c.path.empty()) {
      // The message reads f->path only if the check fails, which is when f holds a result.
      EXPECT_FALSE(f) << c.name << " found " << f->path;
      continue;
    }
    ASSERT_TRUE(f) << c.name;
    // The directory in which sh is found depends on the PATH of the machine, so just the end of
    // the path is compared.
    if (c.path == "/bin/sh") {
      EXPECT_EQ(f->path.substr(f->path.size() - 3), "/sh");
    } else {
      EXPECT_EQ(f->path, c.path) << c.name;
    }
    EXPECT_EQ(f->batch, c.batch) << c.name;
  }
  Settings s = settings();
  // With this setting on, the data directory is searched as well, and LOCAL.EXE, refused above, is
  // found whatever the case of the name.
  s.programs_in_data_dir = true;
  install_settings(s);
  auto f = find_program("local.exe");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->path, t_ / "data/LOCAL.EXE");
}

TEST_F(RunTest, RegisteredNamesFindOnlyTheirInstalledProgram) {
  // Static storage keeps the table alive while a span refers to it, as a span does not own its
  // elements.
  static constexpr ProgramName kNames[] = {{"EXTRACT.EXE", "zano-extract"},
                                           {"MDATA.BAT", "zano-mdata"}};
  auto old = set_program_names(kNames);
  // Another package's program under the DOS name, on PATH, and a file of
  // that name in the program directory: never started for a registered name.
  write_file(t_ / "onpath/extract", "#!/bin/sh\nexit 0\n", 0755);
  write_file(t_ / "prog/MDATA.BAT", "exit 0\n", 0644);
  // The extension plays no part in matching a registered name, so these four spellings lead to the
  // same entry. While zano-extract is missing the search fails and does not fall back on
  // onpath/extract.
  for (const char* name : {"EXTRACT.EXE", "extract", "Extract.com", "EXTRACT."}) {
    EXPECT_FALSE(find_program(name)) << name << ": the installed program is not there yet";
  }
  write_file(t_ / "prog/zano-extract", "#!/bin/sh\nexit 0\n", 0755);
  // This one is put on PATH alone, which shows that an installed program is looked for there too
  // when the program directory lacks it.
  write_file(t_ / "onpath/zano-mdata", "#!/bin/sh\nexit 0\n", 0755);
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"EXTRACT.EXE", t_ / "prog/zano-extract"},
      {"extract", t_ / "prog/zano-extract"},
      {"Extract.com", t_ / "prog/zano-extract"},
      {"MDATA.BAT", t_ / "onpath/zano-mdata"},  // not the MDATA.BAT in the program directory
      {"mdata", t_ / "onpath/zano-mdata"},
      {"LGRGRP.EXE", t_ / "prog/lgrgrp"},  // not registered: found by its own name
  };
  for (const auto& c : cases) {
    auto f = find_program(c.name);
    ASSERT_TRUE(f) << c.name;
    EXPECT_EQ(f->path, c.path) << c.name;
    // False even for MDATA.BAT, since what will run is the installed program and not a batch file.
    EXPECT_FALSE(f->batch) << c.name;
  }
  set_program_names(old);
}

TEST_F(RunTest, ChildRunsInTheDataDirectoryWithTheTerminalHandedOver) {
  std::vector<std::string> calls;
  set_data_files_closer([&] { calls.push_back("close files"); });
  set_terminal_handover({[&] { calls.push_back("suspend"); }, [&] { calls.push_back("resume"); }});
  // The files are closed before the child starts, so that it meets none of them held open, and the
  // terminal is suspended before the child and resumed after it. An exit code of 3 still counts as
  // finished.
  RunResult r = run_program("WHERE.BAT", {"a b", "c"});
  EXPECT_EQ(r.status, RunStatus::kFinished) << r.reason;
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(read_file(t_ / "data/where.txt"), (t_ / "data") + "\na b c\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"close files", "suspend", "resume"}));
}

TEST_F(RunTest, MissingProgramReturnsWithTheTerminalKept) {
  int closed = 0, handed = 0;
  set_data_files_closer([&] { ++closed; });
  set_terminal_handover({[&] { ++handed; }, [&] { ++handed; }});
  RunResult r = run_program("GRPRNT.EXE");
  EXPECT_EQ(r.status, RunStatus::kNotFound);
  // The closer runs before the search has failed, so a caller cannot take its files to be open
  // after kNotFound.
  EXPECT_EQ(closed, 1);  // the caller opens them again in every case
  EXPECT_EQ(handed, 0);
}

TEST(ExitProcedures, RunOnceLastFirst) {
  std::string order;
  register_exit_procedure([&] { order += "1"; });
  register_exit_procedure([&] { order += "2"; });
  register_exit_procedure(nullptr);
  run_exit_procedures();
  // The first run used up the list, so this one adds nothing and the order stays "21". The null
  // procedure, registered last, is skipped.
  run_exit_procedures();
  EXPECT_EQ(order, "21");
}

TEST(ExitProcedures, RunAtTheEndAndAfterAStop) {
  // The block runs in a child process whose exit code and stderr are checked; what it registers
  // does not reach the tests after it.
  EXPECT_EXIT(
      {
        register_exit_procedure([] { std::fputs("ENDLOGO\n", stderr); });
        end_program(0);
      },
      ::testing::ExitedWithCode(0), "ENDLOGO");
  EXPECT_EXIT(
      {
        set_stop_display([](std::string_view m) {
          // The view need not end in a zero byte, so its length is passed as the precision.
          std::fprintf(stderr, "shown: %.*s\n", static_cast<int>(m.size()), m.data());
        });
        register_exit_procedure([] { std::fputs("ENDLOGO\n", stderr); });
        stop("Cannot share MASTER.DAT - Error:Access denied");
      },
      ::testing::ExitedWithCode(1), "shown: Cannot share MASTER.DAT - Error:Access denied\nENDLOGO");
}

// One key is typed in advance. The exit procedure sees 0 keys left, which shows that stop() took
// the key first, and the terminal is given back after that procedure.
TEST(ExitProcedures, StopWaitsForAKeyOnTheScreenThenEnds) {
  EXPECT_EXIT(
      {
        TestBackend backend;
        Runtime rt(backend);
        backend.type("x");
        register_exit_procedure(
            [&] { std::fprintf(stderr, "ENDLOGO, keys left %zu\n", backend.keys_left()); });
        TerminalHandover screen_hooks = set_terminal_handover({});
        set_terminal_handover({[screen_hooks] {
                                 std::fputs("terminal back\n", stderr);
                                 // Passes the call on to the hook that was in place before, which
                                 // may be empty.
                                 if (screen_hooks.suspend) screen_hooks.suspend();
                               },
                               screen_hooks.resume});
        stop("Cannot share MASTER.DAT - Error:Access denied");
      },
      ::testing::ExitedWithCode(1), "ENDLOGO, keys left 0\nterminal back");
}

}  // namespace
}  // namespace zano
