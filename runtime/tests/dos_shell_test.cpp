/*
 * Drives a DosShell with DOS command lines over a scratch folder tree and checks exit codes,
 * console text and the files left behind. The fixture builds the tree, makes it the data directory
 * and gives the shell plain files as its console, so input is written beforehand and output read
 * back afterwards. One shell serves a whole test, so the current directory, environment and last
 * exit code carry over from line to line. Settings and hooks are installed outside the shell and
 * would outlive it, which is why the teardown puts defaults back. The last two tests call the
 * parsing helpers directly, without a shell.
 */
#include "runtime/dos_shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <memory>

#include "datafile/dates.h"
#include "datafile/station_lock.h"
#include "../src/dos_shell_internal.h"
#include "runtime/dos_dir.h"
#include "runtime/paths.h"
#include "runtime/printer.h"
#include "runtime/run.h"
#include "runtime/settings.h"
#include "temp_dir_util.h"

namespace zano {
namespace {

using testing::file_exists;
using testing::make_dir;
using testing::read_file;
using testing::write_file;

// Owns the two console descriptors and the shell. The shell is given only the descriptor numbers,
// so it has to go before they are closed, and a number it holds must keep working while it lives.
class DosShellTest : public ::testing::Test {
 protected:
  void SetUp() override { prepare(t_.path()); }
  // The scratch folders and a new interpreter under root.
  void prepare(const std::string& root) {
    // Set first, because at() and data() build their paths from it. The table test calls this
    // again with a new root for each case.
    root_ = root;
    make_dir(root_);
    // The old shell still holds out_fd_'s number, so it goes before the close. in_fd_ stays open
    // here because set_input() reuses its number.
    shell_.reset();
    if (out_fd_ >= 0) ::close(out_fd_);
    make_dir(at("data"));
    make_dir(at("data/LEDGER"));
    make_dir(at("data/BKLDGR"));
    make_dir(at("prog"));
    write_file(at("data/LEDGER/1001SMI.STM"), "Statement Smith\n");
    // The bytes after 0x1a tell the two kinds of copy apart: a binary copy keeps them, a text copy
    // stops at the mark. The literal is split because the a and f of "after" are hex digits and
    // would be read as part of the \x1a escape.
    write_file(at("data/LEDGER/1002jon.stm"), "Statement Jones\n\x1a" "after the mark");
    write_file(at("data/LEDGER/NOTE.TXT"), "note\n");
    write_file(at("data/mcaid.asc"), "CLAIM\r\n");
    set_data_dir(at("data"));
    Settings s = default_settings();
    s.printer_file = at("printer.out");
    s.program_dir = at("prog");
    install_settings(s);
    printer_finish();
    // Must come before the options are filled in, since in_fd_ is -1 until the first call. With
    // nothing to read, a command that asks a question meets end of file instead of waiting.
    set_input("");
    // O_TRUNC matters when the same root is prepared again: console() then starts empty.
    out_fd_ = ::open((at("console.out")).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    DosShellOptions o;
    o.console_in = in_fd_;
    o.console_out = out_fd_;
    shell_ = std::make_unique<DosShell>("", o);
  }
  void TearDown() override {
    shell_.reset();
    ::close(in_fd_);
    ::close(out_fd_);
    in_fd_ = out_fd_ = -1;
    printer_finish();
    install_settings(default_settings());
    // Tests install hooks that capture their local counters by reference, so a hook left in place
    // would point at variables that are gone.
    set_terminal_handover({});
    set_data_files_closer({});
  }
  // What the console will read from now on.
  void set_input(const std::string& text) {
    write_file(at("console.in"), text);
    int fd = ::open((at("console.in")).c_str(), O_RDONLY | O_CLOEXEC);
    // dup2 puts the new file behind the old number, so a shell already built with that number
    // reads the new text from its start. Input left unread from the earlier call is dropped.
    if (in_fd_ >= 0) {
      ::dup2(fd, in_fd_);
      ::close(fd);
    } else {
      in_fd_ = fd;
    }
  }
  DosResult run(const std::string& line) { return shell_->run(line); }
  // Everything printed since the last prepare(), not just the output of the last line. Checks
  // therefore search in it or compare its size before and after.
  std::string console() { return read_file(at("console.out")); }
  std::string data(const std::string& rel) { return at("data/" + rel); }
  std::string at(const std::string& rel) const { return root_ + "/" + rel; }

  testing::TempDir t_;
  std::string root_;
  int in_fd_ = -1, out_fd_ = -1;
  std::unique_ptr<DosShell> shell_;
};

// Command lines on the scratch folders, each from a fresh start.
TEST_F(DosShellTest, CommandLinesOnScratchFolders) {
  struct Case {
    // Earlier lines set the stage for the last one. In the claim case mcaid.asc goes into holdmcd
    // with /a, then back over the original by way of ../v, which is read as .. and /v. Its seven
    // bytes CLAIM\r\n end up as eight, with 0x1a last.
    std::vector<std::string> lines;  // run in order; the last one is checked
    int exit_code;
    // Paths below the data directory, with forward slashes and exact case, since they go straight
    // to the host's file system.
    std::vector<std::string> present, absent;
    std::vector<std::pair<std::string, std::string>> contents;
    // Looked for anywhere in the console text; an empty string is found at once and so checks
    // nothing.
    std::string console_has;
    std::string cwd;  // relative to the data directory; "-" not checked
  } cases[] = {
      {{"cd LEDGER", "copy *.STM ..\\BKLDGR"}, 0,
       {"BKLDGR/1001SMI.STM", "BKLDGR/1002jon.stm", "LEDGER/1001SMI.STM"}, {"BKLDGR/NOTE.TXT"},
       {{"BKLDGR/1002jon.stm", "Statement Jones\n\x1a" "after the mark"}}, "2 file(s) copied", "LEDGER"},
      {{"cd ledger", "del *.STM"}, 0, {"LEDGER/NOTE.TXT"}, {"LEDGER/1001SMI.STM", "LEDGER/1002jon.stm"}, {}, "",
       "LEDGER"},
      {{"cd LEDGER", "cd.."}, 0, {}, {}, {}, "", ""},
      {{"cd LEDGER\\..\\BKLDGR"}, 0, {}, {}, {}, "", "BKLDGR"},
      {{"cd NOWHERE"}, 1, {}, {}, {}, "Invalid directory", ""},
      {{"dir > LIST.TXT"}, 0, {"LIST.TXT"}, {}, {}, "", "-"},
      // The claim file's end marker, as the batch tool does it.
      {{"md holdmcd", "copy mcaid.asc holdmcd /a/v", "cd holdmcd", "copy mcaid.asc ../v", "del mcaid.asc",
        "cd ..", "rd holdmcd"},
       0, {}, {"holdmcd"}, {{"mcaid.asc", "CLAIM\r\n\x1a"}}, "", ""},
      // Joins are text copies: each source to its mark, one mark at the end.
      {{"copy LEDGER\\1001SMI.STM+LEDGER\\1002JON.STM JOINED.TXT"}, 0, {}, {},
       {{"JOINED.TXT", "Statement Smith\nStatement Jones\n\x1a"}}, "1 file(s) copied", ""},
      {{"copy /b LEDGER\\NOTE.TXT + LEDGER\\1001SMI.STM JOINED.TXT"}, 0, {}, {},
       {{"JOINED.TXT", "note\nStatement Smith\n"}}, "", ""},
      {{"copy LEDGER\\NOTE.TXT+LEDGER\\1001SMI.STM LEDGER\\1001SMI.STM"}, 1, {}, {},
       {{"LEDGER/1001SMI.STM", "Statement Smith\n"}}, "Content of destination lost before copy", ""},
      {{"copy LEDGER\\NOTE.TXT+LEDGER\\1001SMI.STM"}, 0, {}, {}, {{"LEDGER/NOTE.TXT", "note\nStatement Smith\n\x1a"}},
       "", ""},
      {{"copy mcaid.asc"}, 1, {}, {}, {{"mcaid.asc", "CLAIM\r\n"}}, "File cannot be copied onto itself", ""},
      {{"copy nothere.txt x.txt"}, 1, {}, {"x.txt"}, {}, "File not found - nothere.txt", ""},
      {{"copy mcaid.asc NUL"}, 0, {}, {"NUL"}, {}, "1 file(s) copied", ""},
      {{"copy mcaid.asc LEDGER\\*.BAK"}, 0, {"LEDGER/mcaid.BAK"}, {}, {}, "", ""},
      {{"copy LEDGER\\*.STM ALL.TXT"}, 0, {}, {}, {{"ALL.TXT", "Statement Smith\nStatement Jones\n\x1a"}}, "", ""},
      {{"copy mcaid.asc /x"}, 1, {}, {}, {}, "Invalid switch - /X", ""},
      {{"ren LEDGER\\*.STM *.OLD"}, 0, {"LEDGER/1001SMI.OLD", "LEDGER/1002jon.OLD"}, {"LEDGER/1001SMI.STM"}, {}, "",
       ""},
      {{"ren mcaid.asc LEDGER\\x"}, 1, {"mcaid.asc"}, {}, {}, "Invalid parameter", ""},
      {{"copy mcaid.asc LEDGER\\NOTE.OLD", "ren LEDGER\\NOTE.TXT note.old"}, 1, {"LEDGER/NOTE.TXT"}, {}, {},
       "Duplicate file name or file not found", ""},
      {{"type LEDGER\\*.stm"}, 0, {}, {}, {}, "Statement Smith\nStatement Jones\n", ""},
      {{"type LEDGER\\NONE.TXT"}, 1, {}, {}, {}, "File not found - LEDGER\\NONE.TXT", ""},
      {{"echo hello > OUT.TXT", "echo there>>out.txt", "echo.>>OUT.TXT"}, 0, {}, {},
       {{"OUT.TXT", "hello\nthere\n\n"}}, "", ""},
      {{"md NEW", "cd NEW", "rd ..\\NEW"}, 1, {"NEW"}, {}, {}, "Attempt to remove current directory", "NEW"},
      {{"rd LEDGER"}, 1, {"LEDGER/NOTE.TXT"}, {}, {}, "directory not empty", ""},
      {{"md LEDGER"}, 1, {}, {}, {}, "Unable to create directory", ""},
      {{"dir/w LEDGER"}, 0, {}, {}, {}, "1001SMI.STM", ""},
      {{"DIR ledger\\*.stm"}, 0, {}, {}, {}, "2 file(s)", ""},
      {{"dir LEDGER\\*.XYZ"}, 1, {}, {}, {}, "File not found", ""},
      {{"verify on", "verify"}, 0, {}, {}, {}, "VERIFY is on", ""},
      {{"break"}, 0, {}, {}, {}, "BREAK is off", ""},
      {{"echo"}, 0, {}, {}, {}, "ECHO is on", ""},
      {{"verify maybe"}, 1, {}, {}, {}, "Must specify ON or OFF", ""},
      {{"type LEDGER\\NOTE.TXT < NOFILE"}, 1, {}, {}, {}, "File not found - NOFILE", ""},
      {{"  "}, 0, {}, {}, {}, "", ""},
  };
  for (const auto& c : cases) {
    std::string label = c.lines.back();
    // c is a reference into the array, so the pointer difference is the row's index: the third row
    // works in case2. A folder of its own keeps one case's files out of the next.
    prepare(t_ / ("case" + std::to_string(&c - cases)));
    DosResult r;
    // Only the last result is kept. A failure in an earlier line shows up through the files, the
    // directory or the console text.
    for (const auto& l : c.lines) r = run(l);
    EXPECT_EQ(r.exit_code, c.exit_code) << label << "\n" << console();
    for (const auto& p : c.present) EXPECT_TRUE(file_exists(data(p))) << label << ": " << p;
    for (const auto& p : c.absent) EXPECT_FALSE(file_exists(data(p))) << label << ": " << p;
    for (const auto& [p, text] : c.contents) EXPECT_EQ(read_file(data(p)), text) << label << ": " << p;
    EXPECT_NE(console().find(c.console_has), std::string::npos) << label << "\n" << console();
    if (c.cwd != "-") {
      // The empty case is separate because data() would leave a slash at the end, which
      // current_dir() does not have.
      EXPECT_EQ(shell_->current_dir(), c.cwd.empty() ? at("data") : data(c.cwd)) << label;
    }
  }
}

TEST_F(DosShellTest, ListingToAFileShowsTheEntries) {
  run("cd LEDGER");
  // The redirect target is resolved from the shell's own directory, so ..\LIST.TXT in LEDGER lands
  // in the data directory.
  EXPECT_EQ(run("dir > ..\\LIST.TXT").exit_code, 0);
  std::string list = read_file(data("LIST.TXT"));
  EXPECT_NE(list.find("Directory of " + data("LEDGER")), std::string::npos) << list;
  // 16 is the length of "Statement Smith\n": 9 letters, a blank, 5 letters and the newline.
  EXPECT_NE(list.find("1001SMI  STM         16"), std::string::npos) << list;
  EXPECT_NE(list.find(".            <DIR>"), std::string::npos) << list;
  // The two dot entries plus 1001SMI.STM, 1002jon.stm and NOTE.TXT.
  EXPECT_NE(list.find("5 file(s)"), std::string::npos) << list;  // DOS counts the dots too
  EXPECT_EQ(console(), "");
  // The process never moved: the data files stay where they were.
  char here[PATH_MAX];
  ASSERT_TRUE(::getcwd(here, sizeof here));
  EXPECT_NE(std::string(here), data("LEDGER"));
}

TEST_F(DosShellTest, AFullDiskIsAFailedCommand) {
  // /dev/full opens normally and fails on writing with "no space left", so the error arises after
  // the redirect has been set up.
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  DosResult r = run("dir > /dev/full");
  EXPECT_EQ(r.status, DosStatus::kFailed);
  EXPECT_EQ(r.error, 29);
  // The message reaches the console although the command's output was redirected.
  EXPECT_NE(console().find("Write fault - /dev/full"), std::string::npos) << console();
}

TEST_F(DosShellTest, DeleteAllAsksFirst) {
  set_input("n\n");
  // Naming a folder means all the files in it, hence the question. Answering no is not a failure,
  // so the exit code is still 0.
  EXPECT_EQ(run("del LEDGER").exit_code, 0);
  EXPECT_TRUE(file_exists(data("LEDGER/NOTE.TXT")));
  EXPECT_NE(console().find("Are you sure (Y/N)?"), std::string::npos);
  set_input("y\n");
  run("cd ledger");
  EXPECT_EQ(run("del *.*").exit_code, 0);
  EXPECT_FALSE(file_exists(data("LEDGER/NOTE.TXT")));
  EXPECT_FALSE(file_exists(data("LEDGER/1001SMI.STM")));
}

TEST_F(DosShellTest, FilesAStationHasOpenAreRefused) {
  for (const char* f : {"MASTER.DAT", "MASTER.K01", "MASTER.MEM"}) write_file(data(f), "keep");
  int fd = ::open(data("MASTER.DAT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The lock is held by this same process, and the shell must still notice it. Classic fcntl
  // record locks never conflict within one process, so they could not serve here.
  ASSERT_EQ(ofd_lock(fd, kStationLockPresence, F_RDLCK, false), 0);
  // Only MASTER.DAT is locked, yet MASTER.K01 and MASTER.MEM are refused as well, in either letter
  // case. The lines cover deleting, renaming, overwriting, joining and both kinds of redirect.
  for (const char* line : {"del MASTER.DAT", "erase master.k01", "del MASTER.*", "ren MASTER.MEM OLD.MEM",
                           "copy mcaid.asc MASTER.DAT", "copy mcaid.asc+mcaid.asc master.dat",
                           "echo x > MASTER.DAT", "dir >> master.mem"}) {
    DosResult r = run(line);
    EXPECT_EQ(r.exit_code, 1) << line;
    EXPECT_EQ(r.error, 5) << line;
    EXPECT_NE(r.message.find("Access denied"), std::string::npos) << line << ": " << r.message;
  }
  // A refusal has to come before the target is opened for writing: a redirect that truncated first
  // would leave an empty file.
  for (const char* f : {"MASTER.DAT", "MASTER.K01", "MASTER.MEM"}) EXPECT_EQ(read_file(data(f)), "keep") << f;
  // Copying from it is no danger.
  EXPECT_EQ(run("copy MASTER.DAT BKLDGR").exit_code, 0);
  ::close(fd);
  // Closing the descriptor released the lock, so the line refused above now works.
  EXPECT_EQ(run("del MASTER.DAT").exit_code, 0);
  EXPECT_FALSE(file_exists(data("MASTER.DAT")));
}

TEST_F(DosShellTest, PrinterDevicesMakeOnePrintJob) {
  EXPECT_EQ(run("copy mcaid.asc PRN").exit_code, 0);
  EXPECT_EQ(read_file(at("printer.out")), "CLAIM\r\n");
  EXPECT_EQ(run("echo Printed line > LPT1:").exit_code, 0);
  // The second output is added to the first. Echo ends its line with \r\n on the printer, while in
  // a disk file it writes \n alone.
  EXPECT_EQ(read_file(at("printer.out")), "CLAIM\r\nPrinted line\r\n");
  EXPECT_FALSE(file_exists(data("LPT1")));
  EXPECT_FALSE(file_exists(data("PRN")));
}

TEST_F(DosShellTest, ConsoleDeviceInCopy) {
  // Console input ends at the 0x1a mark. Neither the mark nor the line after it reaches the file.
  set_input("first line\nsecond\n\x1a\nnot taken\n");
  EXPECT_EQ(run("copy con TYPED.TXT").exit_code, 0);
  EXPECT_EQ(read_file(data("TYPED.TXT")), "first line\nsecond\n");
  // The redirect takes the command's own output, but text copied to CON still goes to the console.
  EXPECT_EQ(run("copy LEDGER\\NOTE.TXT CON > NUL").exit_code, 0);
  EXPECT_NE(console().find("note\n"), std::string::npos) << console();
}

TEST_F(DosShellTest, ATerminalGetsFileTextAsUnicodeWithoutItsControls) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios t {};
  ::tcgetattr(slave, &t);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written
  ::tcsetattr(slave, TCSANOW, &t);
  // Byte 0x82 is é in CP437, and 0x1b[2J would clear a real terminal if it were passed through.
  write_file(data("CP.TXT"), "Caf\x82 \x1b[2J\n");
  shell_->options().console_out = slave;
  EXPECT_EQ(run("type CP.TXT").exit_code, 0);
  char buf[256];
  // The command has already returned, so its 13 bytes are waiting and the read does not block.
  ssize_t n = ::read(master, buf, sizeof buf);
  ASSERT_GT(n, 0);
  // The escape shows as its CP437 glyph and clears nothing.
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "Caf\u00e9 \u2190[2J\n");
  ::close(slave);
  ::close(master);
}

TEST_F(DosShellTest, DateAndTimeOnlyShow) {
  FixedClock clock(date_from_parts(3, 15, 2026), time_from_parts(13, 5, 9, 42));
  set_clock(&clock);
  EXPECT_EQ(run("date").exit_code, 0);
  EXPECT_EQ(run("time").exit_code, 0);
  EXPECT_EQ(run("date 01-01-99").exit_code, 1);
  // The clock is a local object, so the pointer to it has to be withdrawn before the test returns.
  set_clock(nullptr);
  std::string c = console();
  EXPECT_NE(c.find("Current date is Sun 03-15-2026\n"), std::string::npos) << c;
  EXPECT_NE(c.find("Current time is 13:05:09.42\n"), std::string::npos) << c;
}

TEST_F(DosShellTest, SetAndPathChangeTheCommandsEnvironment) {
  // Names are stored in upper case, so zano_test is found as ZANO_TEST. The value keeps its blank.
  EXPECT_EQ(run("set zano_test=one two").exit_code, 0);
  EXPECT_EQ(shell_->env_value("ZANO_TEST"), "one two");
  run("cd LEDGER");
  // An outside command runs in the interpreter's directory with its environment.
  EXPECT_EQ(run("printf '%s\\n' \"$ZANO_TEST\" > FROMSH.TXT; pwd >> FROMSH.TXT").exit_code, 0);
  EXPECT_EQ(read_file(data("LEDGER/FROMSH.TXT")), "one two\n" + data("LEDGER") + "\n");
  run("set ZANO_TEST=");
  EXPECT_EQ(shell_->env_value("ZANO_TEST"), "");
  run("path \\bin;/usr/bin");
  // DOS form is turned into the host's: backslashes become slashes and the semicolon a colon, so
  // outside commands can use the value.
  EXPECT_EQ(shell_->env_value("PATH"), "/bin:/usr/bin");
  run("path > ..\\P.TXT");
  EXPECT_EQ(read_file(data("P.TXT")), "PATH=/bin:/usr/bin\n");
}

TEST_F(DosShellTest, OutsideCommandsGiveTheirExitCodeAndHandOverTheTerminal) {
  int suspended = 0, resumed = 0, closed = 0;
  set_terminal_handover({[&] { ++suspended; }, [&] { ++resumed; }});
  set_data_files_closer([&] { ++closed; });
  // Not an internal command, so it goes to the outside shell, whose exit status becomes the
  // result.
  DosResult r = run("exit 3");
  EXPECT_EQ(r.status, DosStatus::kDone);
  EXPECT_FALSE(r.internal);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(shell_->last_exit_code(), 3);
  EXPECT_EQ(suspended, 1);
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(closed, 1);
  // An internal command to a file leaves the screen alone and the files open.
  EXPECT_EQ(run("dir > LIST.TXT").exit_code, 0);
  EXPECT_EQ(suspended, 1);
  EXPECT_EQ(closed, 1);
  // On the console it takes the terminal once for the whole line.
  run("dir");
  EXPECT_EQ(suspended, 2);
  EXPECT_EQ(resumed, 2);
}

TEST_F(DosShellTest, WaitsForAKeyBeforeTheScreenComesBack) {
  shell_->options().wait_before_screen = true;
  // The one key that answers the prompt after the first command.
  set_input("x");
  run("echo shown");
  EXPECT_NE(console().find("shown\n\nPress any key to continue . . ."), std::string::npos) << console();
  size_t before = console().size();
  // Nothing appeared on the console, so there is no prompt and no wait; the size check would catch
  // even the prompt's text.
  run("echo quiet > NUL");
  EXPECT_EQ(console().size(), before);
}

TEST_F(DosShellTest, ProgramSearchModeFindsProgramsAndSaysWhenItCannot) {
  write_file(at("prog/report.sh"), "#!/bin/sh\necho \"ran $1\"\npwd\nexit 4\n", 0755);
  // Executable, with an exit code of its own, so running it by mistake would show.
  write_file(at("data/planted"), "#!/bin/sh\nexit 9\n", 0755);
  shell_->options().outside = OutsideCommands::kProgramSearch;
  run("cd BKLDGR");
  // The name is found whatever its case, and the argument reaches the program with its backslashes
  // unchanged. The redirect is still the shell's work.
  DosResult r = run("REPORT.SH ..\\LEDGER\\A.STM > OUT.TXT");
  EXPECT_EQ(r.status, DosStatus::kDone);
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(read_file(data("BKLDGR/OUT.TXT")), "ran ..\\LEDGER\\A.STM\n" + data("BKLDGR") + "\n");
  r = run("nosuchprog arg");
  EXPECT_EQ(r.status, DosStatus::kNotFound);
  EXPECT_EQ(r.exit_code, 4) << "the last exit code stays";
  EXPECT_NE(console().find("Unable to run nosuchprog arg\n"), std::string::npos) << console();
  // Back in the folder that holds planted, so the next check also shows that the current directory
  // is not searched.
  run("cd ..");
  EXPECT_EQ(run("planted").status, DosStatus::kNotFound) << "the data directory is not searched";
  // Internal commands still set their own result.
  EXPECT_EQ(run("type nothing.txt").exit_code, 1);
  EXPECT_EQ(shell_->last_exit_code(), 1);
}

TEST_F(DosShellTest, VerifiedCopyLeavesNoTemporaryFile) {
  EXPECT_EQ(run("copy mcaid.asc BKLDGR /v").exit_code, 0);
  EXPECT_EQ(read_file(data("BKLDGR/mcaid.asc")), "CLAIM\r\n");
  std::vector<std::string> names;
  DosDirSearch s;
  DosDirEntry e;
  for (int c = s.first("*.*", dos_attr::kSearchAll, &e, data("BKLDGR")); c == 0; c = s.next(&e))
    names.push_back(e.name);
  // The exact list matters: a working file left behind by the verified copy would be one more
  // name.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "mcaid.asc"}));
}

TEST(DosShellParts, SwitchesPlusAndQuotes) {
  using dos_shell_detail::tokenize;
  // Turns the tokens into plain strings for comparison. A switch's text comes without its slash,
  // so the slash is put back.
  auto words = [](std::string_view args, std::string_view sw, bool plus) {
    std::vector<std::string> out;
    for (const auto& t : tokenize(args, sw, plus)) out.push_back(t.is_switch ? "/" + t.text : t.text);
    return out;
  };
  using V = std::vector<std::string>;
  // A slash before a lone switch letter ends the word even without a blank, so ../v gives the
  // parent folder and /v.
  EXPECT_EQ(words(" mcaid.asc ../v", "abv", true), (V{"mcaid.asc", "..", "/v"}));
  EXPECT_EQ(words(" mcaid.asc holdmcd /a/v", "abv", true), (V{"mcaid.asc", "holdmcd", "/a", "/v"}));
  // A plus is a word of its own with or without blanks around it, so copy sees the same join
  // either way.
  EXPECT_EQ(words(" a+b +c", "abv", true), (V{"a", "+", "b", "+", "c"}));
  // Here the slashes lead into longer names, so host paths stay whole.
  EXPECT_EQ(words(" LEDGER/SUB /tmp/x", "abv", true), (V{"LEDGER/SUB", "/tmp/x"}));
  EXPECT_EQ(words(" \"my report.txt\" /q", "abv", true), (V{"my report.txt", "/q"}));
  EXPECT_EQ(words(" /v", "", false), (V{"/v"}));  // a command without switches: a path
}

TEST(DosShellParts, WildcardNames) {
  using dos_shell_detail::apply_wildcard_name;
  EXPECT_EQ(apply_wildcard_name("1001SMI.STM", "*.BAK"), "1001SMI.BAK");
  // The two question marks keep 1 and 0, then 02 replaces the next two characters, and the star
  // copies SMI: 1001SMI becomes 1002SMI. The star after the dot keeps STM.
  EXPECT_EQ(apply_wildcard_name("1001SMI.STM", "??02*.*"), "1002SMI.STM");
  // A lone star keeps the extension too, while a plain name such as new replaces the whole name,
  // extension included.
  EXPECT_EQ(apply_wildcard_name("report.txt", "*"), "report.txt");
  EXPECT_EQ(apply_wildcard_name("report.txt", "new"), "new");
  EXPECT_EQ(apply_wildcard_name("readme", "*.old"), "readme.old");
}

}  // namespace
}  // namespace zano
